#include "LayerCache.h"

#include <cmath>

void LayerCache::reset()
{
    image = {};
}

bool LayerCache::needsPainting (juce::Graphics& g, juce::Rectangle<int> bounds, const Key& key)
{
    const auto contextScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (image.isValid() && key == imageKey && bounds == imageBounds && contextScale == scale)
        return false;

    // Enough whole pixels for the bounds at this scale; a last row or column
    // that the layers only partly cover keeps the coverage in its alpha.
    const auto pixels = [contextScale] (int length)
    {
        return juce::jmax (1, (int) std::ceil ((float) length * contextScale - 0.001f));
    };

    const auto width = pixels (bounds.getWidth());
    const auto height = pixels (bounds.getHeight());

    if (image.isValid() && image.getWidth() == width && image.getHeight() == height)
        image.clear (image.getBounds());
    else
        image = juce::Image (juce::Image::ARGB, width, height, true);

    imageKey = key;
    imageBounds = bounds;
    scale = contextScale;
    return true;
}

void LayerCache::copyTo (juce::Graphics& g) const
{
    // The inverse of the context's scale leaves a whole-pixel offset, which
    // the renderer turns into a plain copy of the pixels.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale)
                                       .translated ((float) imageBounds.getX(), (float) imageBounds.getY()));
}
