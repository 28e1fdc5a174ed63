#include "ZudezFader.h"

#include "kit/SharedGfx.h"
#include "kit/Theme.h"
#include "processor/Parameters.h"

#include <cmath>

namespace
{
    constexpr float scaleTopY = 40.0f;
    constexpr float scaleHeight = 278.0f;
    constexpr float scaleMaxDb = 12.0f;
    constexpr float zeroY = 179.0f;   // faderDbToY (0)
}

float ZudezFader::faderDbToY (float db) noexcept
{
    return (scaleMaxDb - juce::jlimit (-scaleMaxDb, scaleMaxDb, db)) / (2.0f * scaleMaxDb) * scaleHeight + scaleTopY;
}

juce::String ZudezFader::formatFaderValue (float gainDb)
{
    return formatDecibels (gainDb, 1);
}

juce::String ZudezFader::scaleLabelText (int db)
{
    if (db == 0)
        return "0";

    return (db > 0 ? juce::String ("+") : juce::String::charToString ((juce::juce_wchar) 0x2212))
             + juce::String (std::abs (db));
}

bool ZudezFader::showValues (float gainDb, float rangeDb)
{
    if (! (std::abs (gainDb - shownGainDb) > refreshThresholdDb) && rangeDb == shownRangeDb)
        return false;

    const auto rangeMoved = ! (rangeDb == shownRangeDb);
    const auto oldGainDb = shownGainDb;
    shownGainDb = gainDb;
    shownRangeDb = rangeDb;

    // Only the column of the band, the marks and the thumb, and the number,
    // move with the values; the caption, the ticks and their labels stay.
    // Within the column a gain move changes the fill, whose gradient spans it
    // from 0 dB to the thumb, and the thumb with its shadow and outline.
    const auto c = (float) getWidth() * 0.5f + 10.0f;
    juce::Rectangle<float> column (c - 36.0f, 24.0f, 66.0f, 316.0f);

    if (! rangeMoved)
    {
        const auto oldY = faderDbToY (oldGainDb);
        const auto newY = faderDbToY (gainDb);
        const auto top = juce::jmin (oldY, newY, zeroY) - 16.0f;
        const auto bottom = juce::jmax (oldY, newY, zeroY) + 19.0f;
        column = column.getIntersection ({ column.getX(), top, column.getWidth(), bottom - top });
    }

    repaint (column.getSmallestIntegerContainer());

    // The number is centred: where its text changed, the wider of the old and
    // the new text goes.
    const auto oldText = formatFaderValue (oldGainDb);
    const auto newText = formatFaderValue (gainDb);

    if (oldText != newText)
    {
        const auto numberWidth = juce::jmax (numberWidthOf (oldText), numberWidthOf (newText));
        const auto numberArea = valueArea().withSizeKeepingCentre (numberWidth + 8.0f, valueArea().getHeight() + 4.0f);
        repaint (numberArea.getSmallestIntegerContainer().getIntersection (getLocalBounds()));
    }

    return true;
}

float ZudezFader::numberWidthOf (const juce::String& text)
{
    // One tick's new text is the next tick's old one, so it is laid out once.
    if (text != measuredText)
    {
        measuredText = text;
        measuredWidth = vav::measureTextWidth (valueFont, text);
    }

    return measuredWidth;
}

juce::Rectangle<float> ZudezFader::valueArea() const noexcept
{
    return { 0.0f, 340.0f, (float) getWidth(), 40.0f };
}

void ZudezFader::paint (juce::Graphics& g)
{
    const auto& palette = vav::currentPalette();
    const auto& accents = vav::accentColours();
    const bool light = vav::lightTheme.load();
    const juce::Colour accentStart (accents.start), accentEnd (accents.end);
    const juce::Colour textSecondary (palette.textSecondary);

    // The scale sits 10 units right of the middle, leaving room for the labels.
    const auto c = (float) getWidth() * 0.5f + 10.0f;

    // A tick repaints only the thumb's column and the number, so the texts
    // around them are laid out only when they are to be drawn at all.
    const auto needsDrawing = [&g] (juce::Rectangle<float> textArea)
    {
        return g.clipRegionIntersects (textArea.expanded (4.0f).getSmallestIntegerContainer());
    };

    const juce::Rectangle<float> captionArea (c - 60.0f, 6.0f, 120.0f, 14.0f);
    g.setColour (textSecondary);

    if (needsDrawing (captionArea))
        vav::drawTrackedText (g, "ZUDEZ", captionArea, vav::makeFont (10.5f, vav::FontWeights::bold),
                              3.4f, juce::Justification::centred);

    g.setColour (textSecondary.withAlpha ((juce::uint8) 153));
    g.fillRect (juce::Rectangle<float> (c - 18.0f, 24.0f, 36.0f, 1.0f));

    g.setFont (vav::makeFont (10.0f, vav::FontWeights::regular));

    for (int d = -12; d <= 12; d += 2)
    {
        const auto y = faderDbToY ((float) d);
        const bool major = d % 6 == 0;

        g.setColour (textSecondary.withAlpha ((juce::uint8) (major ? 204 : 102)));

        // Ticks end 44 units either side of the centre line; the minor ones
        // are half as long on both sides.
        const auto tickLength = major ? 20.0f : 10.0f;
        g.fillRect (juce::Rectangle<float> (c - 44.0f - tickLength, y, tickLength, 1.0f));
        g.fillRect (juce::Rectangle<float> (c + 40.0f, y, tickLength, 1.0f));

        const juce::Rectangle<float> labelArea (c - 112.0f, y - 7.0f, 40.0f, 14.0f);

        if (major && needsDrawing (labelArea))
        {
            g.setColour (textSecondary);
            g.drawText (scaleLabelText (d), labelArea, juce::Justification::centredRight, true);
        }
    }

    // The range the leveler may move the gain in.
    const auto yTop = faderDbToY (shownRangeDb);
    const auto yBottom = faderDbToY (-shownRangeDb);
    const juce::Rectangle<float> band (c - 18.0f, yTop, 36.0f, yBottom - yTop);

    g.setColour (accentStart.withAlpha ((juce::uint8) 26));
    g.fillRoundedRectangle (band, 8.0f);
    g.setColour (accentStart.withAlpha ((juce::uint8) 115));
    g.drawRoundedRectangle (band, 8.0f, 1.2f);

    g.setColour (accentStart);

    for (auto y : { yTop, yBottom })
    {
        juce::Path mark;
        mark.addTriangle (c - 34.0f, y - 6.0f, c - 34.0f, y + 6.0f, c - 24.0f, y);
        g.fillPath (mark);
    }

    const juce::Rectangle<float> track (c - 5.0f, 34.0f, 10.0f, 290.0f);
    g.setColour (juce::Colour (palette.trackOff));
    g.fillRoundedRectangle (track, 5.0f);
    g.setColour (juce::Colour (palette.outline));
    g.drawRoundedRectangle (track, 5.0f, 1.0f);

    // The fill always runs from the 0 dB point to the thumb, accent start at
    // its upper end, for boosts and cuts alike.
    const auto yG = faderDbToY (shownGainDb);
    const auto fillTop = juce::jmin (yG, zeroY);
    const auto fillBottom = juce::jmax (yG, zeroY);

    // At 0 dB the gradient would have no length, which the renderer cannot
    // scale; the fill is then one unit high and shows its start colour.
    if (fillBottom - fillTop > 0.01f)
        g.setGradientFill (juce::ColourGradient (accentStart, c, fillTop, accentEnd, c, fillBottom, false));
    else
        g.setColour (accentStart);

    g.fillRoundedRectangle ({ c - 5.0f, fillTop, 10.0f, fillBottom - fillTop + 1.0f }, 5.0f);

    const juce::Rectangle<float> thumb (c - 26.0f, yG - 14.0f, 52.0f, 28.0f);

    g.setColour (juce::Colour (0x59000000));
    g.fillRoundedRectangle (thumb.translated (0.0f, 3.0f), 8.0f);

    g.setColour (juce::Colour (light ? 0xffffffff : 0xff141b26));
    g.fillRoundedRectangle (thumb, 8.0f);

    g.setColour (accentEnd);
    g.drawRoundedRectangle (thumb, 8.0f, 2.0f);
    g.fillRoundedRectangle ({ c - 15.0f, yG - 1.5f, 30.0f, 3.0f }, 1.5f);

    // The number is centred on the component, not on the scale.
    if (needsDrawing (valueArea()))
    {
        g.setColour (light ? accentEnd.interpolatedWith (juce::Colours::black, 0.3f) : accentEnd);
        g.setFont (valueFont);
        g.drawText (formatFaderValue (shownGainDb), valueArea(), juce::Justification::centred, true);
    }
}
