#pragma once

#include <JuceHeader.h>

#include <array>

/** Layers that change only with the theme, the size or the scale, kept as an
    image so that a repaint copies pixels instead of filling gradients again.

    The image is made at the pixel scale of the context it is drawn into (the
    window's scale times any transform of the component), so it is copied
    pixel for pixel and never resampled. It is painted again whenever the key,
    the bounds or that scale differ from the last paint.

    An upper stage may cover part of the bounds with layers that change more
    often: when only its key changes, the pixels beneath it are put back from
    a copy and just the upper layers are painted over them again. */
class LayerCache
{
public:
    /** Whatever the layers depend on besides size and scale: theme, colours, flags. */
    using Key = std::array<juce::uint32, 4>;

    struct Layers
    {
        juce::Rectangle<int> bounds; // in the component's coordinates
        bool opaque = false; // the lower layers fill every pixel of the bounds
        Key key {};
        juce::Rectangle<int> upperArea; // where the upper layers may draw, inside the bounds
        Key upperKey {};
    };

    /** Draws the layers from the image, first painting what changed into it:
        paintLower and paintUpper are called with a Graphics in the component's
        own coordinates; paintUpper is clipped to the upper area. */
    template <typename PaintLower, typename PaintUpper>
    void draw (juce::Graphics& g, const Layers& layers, PaintLower&& paintLower, PaintUpper&& paintUpper)
    {
        const auto stage = prepare (g, layers);

        if (stage == Stage::all)
        {
            juce::Graphics context (image);
            toComponentCoordinates (context, image.getBounds());
            paintLower (context);
            keepBeneathUpper();
        }

        if (stage != Stage::none)
        {
            restoreBeneathUpper();
            juce::Graphics context (image);
            toComponentCoordinates (context, upperPixels);
            paintUpper (context);
        }

        copyTo (g);
    }

    /** Lets the image go; the next draw paints everything again. */
    void reset();

private:
    enum class Stage
    {
        none,
        upper,
        all
    };

    Stage prepare (juce::Graphics& g, const Layers& layers);
    void toComponentCoordinates (juce::Graphics& context, juce::Rectangle<int> pixelClip) const;
    void keepBeneathUpper();
    void restoreBeneathUpper();
    void copyTo (juce::Graphics& g) const;

    juce::Image image, beneathUpper;
    Layers current;
    juce::Rectangle<int> upperPixels;
    float scale = 0.0f;
    bool opaquePixels = false; // every pixel of the image has full alpha
};
