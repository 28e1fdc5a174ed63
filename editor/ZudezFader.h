#pragma once

#include <JuceHeader.h>

#include "kit/SharedGfx.h"

/** The gain readout: a thumb on a ±12 dB scale, the allowed range as a band
    around 0 dB, a fill from 0 dB to the thumb and the gain as a large number.
    It only draws what the editor tick stored in it. */
class ZudezFader : public juce::Component
{
public:
    /** A gain move up to this size is not worth a repaint. */
    static constexpr float refreshThresholdDb = 0.02f;

    ZudezFader() = default;

    void paint (juce::Graphics& g) override;

    /** The tick's refresh rule: when the gain moved by more than
        refreshThresholdDb, or the range changed at all, both values are stored
        and the parts of the readout that show them repaint. Returns true when
        it did. */
    bool showValues (float gainDb, float rangeDb);

    /** The y of a level on the scale: +12 dB at 40, 0 dB at 179, −12 dB at 318,
        levels beyond ±12 dB at the ends. */
    static float faderDbToY (float db) noexcept;

    /** The number under the fader, e.g. "+3.4 dB", "0.0 dB" or "−1.2 dB". */
    static juce::String formatFaderValue (float gainDb);

    /** The label of a major scale mark: "+12", "+6", "0", "−6", "−12". */
    static juce::String scaleLabelText (int db);

    float shownGainDb = 0.0f;
    float shownRangeDb = 6.0f;

private:
    /** Where the number is centred. */
    juce::Rectangle<float> valueArea() const noexcept;

    /** The number's width in valueFont, laid out again only for a new text. */
    float numberWidthOf (const juce::String& text);

    juce::Font valueFont { vav::makeFont (34.0f, vav::FontWeights::bold) };
    juce::String measuredText;
    float measuredWidth = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZudezFader)
};
