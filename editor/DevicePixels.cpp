#include "DevicePixels.h"

#include <cstring>

namespace
{
    bool graphicsOnly = false;

   #if VAV_RENDERER_FAST_PATHS
    using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
    using RectangleListClip = SoftwareState::RectangleListRegionType;

    // The renderer keeps its state stack to itself and its subclasses. A
    // pointer to that member, formed in a subclass, reads it on any renderer
    // without changing it. No object of this type is ever made.
    struct RendererState : juce::LowLevelGraphicsSoftwareRenderer
    {
        static SoftwareState& of (juce::LowLevelGraphicsSoftwareRenderer& renderer) noexcept
        {
            return *(renderer.*&RendererState::stack);
        }
    };

    /** As the renderer expands an opaque RGB pixel into an ARGB one. */
    void expandRow (juce::uint8* dest, const juce::uint8* source, int width) noexcept
    {
        for (int x = 0; x < width; ++x)
        {
            reinterpret_cast<juce::PixelARGB*> (dest)->set (*reinterpret_cast<const juce::PixelRGB*> (source));
            dest += 4;
            source += 3;
        }
    }
   #endif
}

DevicePixels::ScopedGraphicsOnly::ScopedGraphicsOnly() noexcept : previous (graphicsOnly)
{
    graphicsOnly = true;
}

DevicePixels::ScopedGraphicsOnly::~ScopedGraphicsOnly() noexcept
{
    graphicsOnly = previous;
}

DevicePixels::DevicePixels (juce::Graphics& g) noexcept
{
   #if VAV_RENDERER_FAST_PATHS
    if (graphicsOnly)
        return;

    if (auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()))
    {
        auto& current = RendererState::of (*renderer);

        if (current.transform.isRotated || current.image.isNull())
            return;

        if (auto* list = dynamic_cast<const RectangleListClip*> (current.clip.get()))
        {
            state = &current;
            clip = &list->clip;
        }
    }
   #else
    juce::ignoreUnused (g);
   #endif
}

juce::Image& DevicePixels::getImage() const noexcept
{
    jassert (isValid());

   #if VAV_RENDERER_FAST_PATHS
    return state->image;
   #else
    static juce::Image none;
    return none;
   #endif
}

juce::Rectangle<float> DevicePixels::toDevice (juce::Rectangle<float> area) const noexcept
{
    jassert (isValid());

   #if VAV_RENDERER_FAST_PATHS
    const auto& transform = state->transform;
    return transform.isOnlyTranslated ? transform.translated (area) : transform.transformed (area);
   #else
    return area;
   #endif
}

bool DevicePixels::copyOpaqueImage (const juce::Image& source, const juce::AffineTransform& placement) const
{
    jassert (isValid());

   #if ! VAV_RENDERER_FAST_PATHS
    juce::ignoreUnused (source, placement);
    return false;
   #else
    const auto t = state->transform.getTransformWith (placement);

    // The renderer's own test for a plain blit, and its rounding of the offset.
    if (! SoftwareState::isOnlyTranslationAllowingError (t, 0.002f))
        return false;

    auto tx = (int) (t.getTranslationX() * 256.0f);
    auto ty = (int) (t.getTranslationY() * 256.0f);

    if (state->interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
        return false;

    tx = (tx + 128) >> 8;
    ty = (ty + 128) >> 8;

    const auto destFormat = state->image.getFormat();
    const auto sourceFormat = source.getFormat();
    const bool sameFormat = destFormat == sourceFormat && (destFormat == juce::Image::ARGB || destFormat == juce::Image::RGB);

    if (! sameFormat && ! (destFormat == juce::Image::ARGB && sourceFormat == juce::Image::RGB))
        return false;

    const auto area = juce::Rectangle<int> (tx, ty, source.getWidth(), source.getHeight()).getIntersection (state->image.getBounds());

    if (area.isEmpty())
        return true;

    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (state->image, juce::Image::BitmapData::readWrite);

    for (auto part : *clip)
    {
        part = part.getIntersection (area);

        for (int y = part.getY(); y < part.getBottom(); ++y)
        {
            auto* dest = to.getPixelPointer (part.getX(), y);
            const auto* src = from.getPixelPointer (part.getX() - tx, y - ty);

            if (sameFormat)
                std::memcpy (dest, src, (size_t) (part.getWidth() * from.pixelStride));
            else
                expandRow (dest, src, part.getWidth());
        }
    }

    return true;
   #endif
}
