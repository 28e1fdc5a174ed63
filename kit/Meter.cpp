#include "kit/Meter.h"

#include "kit/SharedGfx.h"
#include "kit/Theme.h"

#include <cmath>
#include <limits>

namespace vav
{
    namespace
    {
        constexpr float captionSpace = 22.0f;   // below the segment column
        constexpr float pitch = 5.0f;
        constexpr float segmentWidth = 16.0f;
        constexpr float segmentHeight = 3.2f;
        constexpr float markHeight = 3.0f;
        constexpr float redAbove = 0.88f;
        constexpr float repaintThreshold = 0.004f;

        const juce::Colour hotColour (0xffff4d6d);
    }

    Meter::Meter (juce::String captionText)
        : caption (std::move (captionText))
    {
        setInterceptsMouseClicks (false, false);
    }

    void Meter::setLevels (float newLevel, float newPeak)
    {
        newLevel = juce::jlimit (0.0f, 1.0f, newLevel);
        newPeak = juce::jlimit (-1.0f, 1.0f, newPeak);

        if (std::abs (newLevel - level) > repaintThreshold || std::abs (newPeak - peak) > repaintThreshold)
        {
            level = newLevel;
            peak = newPeak;
            repaint();
        }
    }

    void Meter::paint (juce::Graphics& g)
    {
        const auto light = lightTheme.load();
        const auto& palette = currentPalette();
        const juce::Colour accentStart (accentColours().start), accentEnd (accentColours().end);

        const auto w = (float) getWidth();
        const auto columnHeight = (float) getHeight() - captionSpace;
        const auto count = (int) (columnHeight / pitch);
        const auto x = (w - segmentWidth) / 2.0f;

        const auto segmentTop = [columnHeight] (int i) { return columnHeight - (float) (i + 1) * pitch + 1.0f; };

        for (int i = 0; i < count; ++i)
        {
            // A lone segment sits at the bottom of the scale: it lights for any signal.
            const auto p = count > 1 ? (float) i / (float) (count - 1) : 0.0f;
            const auto lit = level >= p && level > 0.001f;

            if (! lit)
                g.setColour (juce::Colour (light ? 0xffdfe4edu : 0xff161d29u));
            else if (p > redAbove)
                g.setColour (hotColour);
            else
                g.setColour (accentStart.interpolatedWith (accentEnd, juce::jlimit (0.0f, 1.0f, p)));

            g.fillRoundedRectangle (x, segmentTop (i), segmentWidth, segmentHeight, 1.0f);
        }

        if (peak > 0.0f && count > 0)
        {
            const auto k = juce::roundToInt ((float) (count - 1) * peak);
            g.setColour (juce::Colour (light ? 0xcc121826u : 0xe6ffffffu));
            g.fillRect (x, segmentTop (k), segmentWidth, markHeight);
        }

        // Every change of level paints the whole meter; the caption's layout
        // changes only with the size.
        const juce::Rectangle<float> captionBox (0.0f, columnHeight + 6.0f, w, 14.0f);

        if (captionBox != captionLaidOutIn)
        {
            captionLayout = layOutTrackedText (caption, captionBox, makeFont (10.0f, FontWeights::bold), 1.5f,
                                               juce::Justification::centred);
            captionLaidOutIn = captionBox;
        }

        g.setColour (juce::Colour (palette.textSecondary));
        captionLayout.glyphs.draw (g);
    }

    float gainToMeterPosition (float linearGain, float floorDb)
    {
        // Without a scale below 0 dB the meter can only say full scale or not.
        if (floorDb >= 0.0f)
            return linearGain >= 1.0f ? 1.0f : 0.0f;

        // Written so that NaN reads as silence too.
        const auto db = linearGain > 0.0f ? juce::jmax (20.0f * std::log10 (linearGain), floorDb) : floorDb;
        return juce::jlimit (0.0f, 1.0f, (db - floorDb) / -floorDb);
    }

    void advanceMeterBallistics (float blockPeak, float& shownLevel, float& heldPeak, int& holdTicks)
    {
        shownLevel = juce::jmax (shownLevel * meterDecay, blockPeak);

        // The hold is compared with the block peak itself, not with the decayed level.
        if (blockPeak >= heldPeak)
        {
            heldPeak = blockPeak;
            holdTicks = peakHoldTicks;
        }
        else
        {
            // The count keeps falling while no new peak comes. Under endless silence a held
            // peak decays to the smallest denormal and stays there (0.9 of it rounds back), so
            // without a new peak the count would one day run off the end of int.
            if (holdTicks > std::numeric_limits<int>::min())
                --holdTicks;

            if (holdTicks <= 0)
                heldPeak *= peakHoldDecay;
        }
    }
}
