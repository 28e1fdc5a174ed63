#pragma once

#include <JuceHeader.h>

#include <array>

/** Layers that change only with the theme, the size or the scale, kept as an
    image so that a repaint copies pixels instead of filling gradients again.

    The image is made at the pixel scale of the context it is drawn into (the
    window's scale times any transform of the component), so it is copied
    pixel for pixel and never resampled. It is painted again whenever the key,
    the bounds or that scale differ from the last paint. */
class LayerCache
{
public:
    /** Whatever the layers depend on besides size and scale: theme, colours, flags. */
    using Key = std::array<juce::uint32, 4>;

    /** Draws the layers of the bounds from the image, first painting them into
        it with paintLayers (called with a Graphics in the component's own
        coordinates) when anything they depend on has changed. */
    template <typename PaintLayers>
    void draw (juce::Graphics& g, juce::Rectangle<int> bounds, const Key& key, PaintLayers&& paintLayers)
    {
        if (needsPainting (g, bounds, key))
        {
            juce::Graphics layers (image);
            layers.addTransform (juce::AffineTransform::translation ((float) -bounds.getX(), (float) -bounds.getY())
                                     .scaled (scale));
            paintLayers (layers);
        }

        copyTo (g);
    }

    /** Lets the image go; the next draw paints it again. */
    void reset();

private:
    bool needsPainting (juce::Graphics& g, juce::Rectangle<int> bounds, const Key& key);
    void copyTo (juce::Graphics& g) const;

    juce::Image image;
    Key imageKey {};
    juce::Rectangle<int> imageBounds;
    float scale = 0.0f;
};
