#pragma once

#include <JuceHeader.h>

#include <vector>

/** Columns of two bars each, an opaque one and one laid over it, filled in
    order as Graphics::fillRect would fill them one after another.

    The history draws hundreds of such narrow columns a tick, and the renderer
    spends most of that on blending pixels that a later fill covers anyway.
    Where the renderer's pixels can be reached (see DevicePixels), every pixel
    here gets exactly the blends that those fills would give it, in the same
    order and with the same arithmetic, except where the outcome is already
    known:
    - where a column's opaque bar and the bar over it both cover a pixel fully,
      the pixel takes at once the one colour those two give;
    - where the next column's opaque bar covers a pixel fully, this column
      leaves that pixel to it.
    Elsewhere the bars are filled through Graphics as before. */
class BarFill
{
public:
    void clear() noexcept
    {
        columns.clear();
        hasNegativeBar = false;
    }

    void reserve (size_t numColumns) { columns.reserve (numColumns); }

    /** The next column: either bar may be left out. */
    void addColumn (const juce::Rectangle<float>* under, juce::Colour underColour,
                    const juce::Rectangle<float>* over, juce::Colour overColour);

    void draw (juce::Graphics& g) const;

private:
    struct Column
    {
        juce::Rectangle<float> under, over;
        juce::Colour underColour, overColour;
        bool hasUnder = false, hasOver = false;
    };

    bool drawIntoPixels (juce::Graphics& g) const;

    std::vector<Column> columns;
    bool hasNegativeBar = false;
};
