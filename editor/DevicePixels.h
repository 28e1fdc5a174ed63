#pragma once

#include <JuceHeader.h>

/** The JUCE versions whose software renderer the direct pixel paths below, and
    the drawing built on them, were checked against byte for byte. They read the
    renderer's private state, so any other version draws through Graphics alone,
    and none of that state is even named there. */
#define VAV_RENDERER_FAST_PATHS ((JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5) \
                                 || (JUCE_MAJOR_VERSION == 8 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 12))

/** Where a paint through JUCE's software renderer lands: the image, the
    renderer's transform from the component's coordinates to that image's
    pixels, and the clip as whole rectangles of those pixels.

    Drawing that the renderer would do as many small fills, or as a copy one
    pixel at a time, can then be done a line at a time with the renderer's own
    arithmetic, so that every pixel comes out as it would have. It is found
    only where the context is that renderer, its clip is a list of rectangles
    and its transform neither rotates nor shears; everywhere else isValid() is
    false and the caller draws through Graphics as usual.

    It reads the renderer's current state, so it is made after any change to
    the clip or transform that it should see, and not kept past the paint. */
class DevicePixels
{
public:
    explicit DevicePixels (juce::Graphics& g) noexcept;

    bool isValid() const noexcept { return clip != nullptr; }

    juce::Image& getImage() const noexcept;

    /** The clip, in the image's pixels. */
    const juce::RectangleList<int>& getClip() const noexcept { return *clip; }

    /** Where the renderer puts a rectangle filled in the component's coordinates. */
    juce::Rectangle<float> toDevice (juce::Rectangle<float> area) const noexcept;

    /** Copies an image whose pixels are all opaque as drawImageTransformed at
        full opacity would, where the placement comes to a whole-pixel offset
        in the image and the formats allow a plain copy; returns false, having
        drawn nothing, where it does not. */
    bool copyOpaqueImage (const juce::Image& source, const juce::AffineTransform& placement) const;

    /** While one of these exists, no DevicePixels is valid, so that everything
        is drawn through Graphics as on a JUCE version the direct paths do not
        know. For tests, which compare the two; message thread only. */
    class ScopedGraphicsOnly
    {
    public:
        ScopedGraphicsOnly() noexcept;
        ~ScopedGraphicsOnly() noexcept;

    private:
        const bool previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedGraphicsOnly)
    };

private:
   #if VAV_RENDERER_FAST_PATHS
    juce::RenderingHelpers::SoftwareRendererSavedState* state = nullptr;
   #endif
    const juce::RectangleList<int>* clip = nullptr;
};
