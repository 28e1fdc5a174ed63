#include "LayerCache.h"

#include "DevicePixels.h"

#include <cmath>
#include <cstring>

namespace
{
    /** Whole pixels that a length at a scale reaches into; a last row or column
        that it only partly covers counts. */
    int pixelsFor (int length, float scale)
    {
        return juce::jmax (1, (int) std::ceil ((float) length * scale - 0.001f));
    }

    bool isWholePixels (int length, float scale)
    {
        const auto pixels = (float) length * scale;
        return std::abs (pixels - std::round (pixels)) < 0.001f;
    }

    /** A plain copy of the pixels, which drawing one image over another is not
        where it has partly transparent pixels. */
    void copyPixels (juce::Image source, juce::Rectangle<int> sourceArea, juce::Image& dest, juce::Point<int> destPosition)
    {
        const juce::Image::BitmapData from (source, sourceArea.getX(), sourceArea.getY(), sourceArea.getWidth(), sourceArea.getHeight(), juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (dest, destPosition.x, destPosition.y, sourceArea.getWidth(), sourceArea.getHeight(), juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < sourceArea.getHeight(); ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (sourceArea.getWidth() * from.pixelStride));
    }
}

void LayerCache::reset()
{
    image = {};
    beneathUpper = {};
}

LayerCache::Stage LayerCache::prepare (juce::Graphics& g, const Layers& layers)
{
    const auto contextScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto& bounds = layers.bounds;

    // Opaque layers that end on whole pixels are copied as they are, which is
    // cheapest in the format of the image they are copied onto; where that
    // image is out of reach, the renderer copies RGB without blending.
    const DevicePixels target (g);
    const bool opaque = layers.opaque && isWholePixels (bounds.getWidth(), contextScale)
                        && isWholePixels (bounds.getHeight(), contextScale);
    const bool ontoArgb = target.isValid() && target.getImage().getFormat() == juce::Image::ARGB;
    const auto format = opaque && ! ontoArgb ? juce::Image::RGB : juce::Image::ARGB;

    if (image.isValid() && image.getFormat() == format && layers.key == current.key && layers.bounds == current.bounds
        && layers.opaque == current.opaque && layers.upperArea == current.upperArea && contextScale == scale)
    {
        if (layers.upperKey == current.upperKey)
            return Stage::none;

        current.upperKey = layers.upperKey;
        return Stage::upper;
    }

    const auto width = pixelsFor (bounds.getWidth(), contextScale);
    const auto height = pixelsFor (bounds.getHeight(), contextScale);

    if (image.isValid() && image.getFormat() == format && image.getWidth() == width && image.getHeight() == height)
        image.clear (image.getBounds());
    else
        image = juce::Image (format, width, height, true);

    current = layers;
    scale = contextScale;
    opaquePixels = opaque;

    const auto upper = (layers.upperArea - bounds.getPosition()).toFloat() * contextScale;
    upperPixels = upper.getSmallestIntegerContainer().getIntersection (image.getBounds());
    return Stage::all;
}

void LayerCache::toComponentCoordinates (juce::Graphics& context, juce::Rectangle<int> pixelClip) const
{
    context.reduceClipRegion (pixelClip);
    context.addTransform (juce::AffineTransform::translation ((float) -current.bounds.getX(), (float) -current.bounds.getY())
                              .scaled (scale));
}

void LayerCache::keepBeneathUpper()
{
    if (upperPixels.isEmpty())
        return;

    if (! beneathUpper.isValid() || beneathUpper.getFormat() != image.getFormat()
        || beneathUpper.getBounds() != upperPixels.withZeroOrigin())
        beneathUpper = juce::Image (image.getFormat(), upperPixels.getWidth(), upperPixels.getHeight(), false);

    copyPixels (image, upperPixels, beneathUpper, {});
}

void LayerCache::restoreBeneathUpper()
{
    if (! upperPixels.isEmpty() && beneathUpper.isValid())
        copyPixels (beneathUpper, beneathUpper.getBounds(), image, upperPixels.getPosition());
}

void LayerCache::copyTo (juce::Graphics& g) const
{
    // The inverse of the context's scale leaves a whole-pixel offset, so the
    // pixels are copied as they are. The renderer copies them one at a time
    // and only after turning its clip into coverage lines; opaque pixels
    // need neither.
    const auto placement = juce::AffineTransform::scale (1.0f / scale).translated ((float) current.bounds.getX(), (float) current.bounds.getY());

    if (opaquePixels)
        if (const DevicePixels target (g); target.isValid() && target.copyOpaqueImage (image, placement))
            return;

    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, placement);
}
