/*
 * Declares the host parameters with their ranges and defaults, and turns float values into display
 * text. createParameterLayout gives each float parameter a text function as a plain function
 * pointer, and target and output texts share formatDecibels. The maximum length JUCE passes to
 * these functions is ignored, so the full text comes back even when a shorter one was requested.
 */
#include "Parameters.h"

#include <cmath>

namespace
{
    // Built during static initialisation, so the text functions must not be called from another
    // file's static initialiser. fromUTF8 is needed because the plain char constructor expects
    // ASCII.
    const juce::String minusSign = juce::String::fromUTF8 ("\xe2\x88\x92");
    const juce::String plusMinusSign = juce::String::fromUTF8 ("\xc2\xb1");

    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name,
                                                          float start, float end, float step, float defaultValue,
                                                          juce::String (*toText) (float, int))
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 },
                                                            name,
                                                            juce::NormalisableRange<float> (start, end, step),
                                                            defaultValue,
                                                            juce::AudioParameterFloatAttributes().withStringFromValueFunction (toText));
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeFloat (ParameterIds::target, "Target", -36.0f, -6.0f, 0.5f, -18.0f, targetToText));
    layout.add (makeFloat (ParameterIds::range, "Range", 1.0f, 12.0f, 0.5f, 6.0f, rangeToText));
    layout.add (makeFloat (ParameterIds::speed, "Speed", 0.0f, 100.0f, 0.1f, 50.0f, speedToText));
    layout.add (makeFloat (ParameterIds::music, "Music", 0.0f, 100.0f, 0.1f, 0.0f, musicToText));
    // The choice index follows LevelerStyle: 0 is sing, 1 rap, 2 speech. Reordering the names
    // would break that match.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParameterIds::style, 1 },
                                                              "Style",
                                                              juce::StringArray { "SING", "RAP", "SPEECH" },
                                                              0));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParameterIds::breath, 1 }, "Breath Guard", true));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParameterIds::sidechain, 1 }, "Sidechain", false));
    layout.add (makeFloat (ParameterIds::output, "Output", -12.0f, 12.0f, 0.1f, 0.0f, outputToText));
    layout.add (makeFloat (ParameterIds::zavaOut, "Zava (out)", -12.0f, 12.0f, 0.01f, 0.0f, outputToText));

    return layout;
}

juce::String formatDecibels (float valueDb, int decimals)
{
    // Zeroing comes before the sign is chosen, so -0.04 with one decimal reads "0.0 dB" without a
    // minus.
    if (std::abs (valueDb) < 0.05f)
        valueDb = 0.0f;

    const auto digits = juce::String ((double) std::abs (valueDb), decimals);
    const auto sign = valueDb < 0.0f ? minusSign : (valueDb > 0.0f ? juce::String ("+") : juce::String());

    return sign + digits + " dB";
}

juce::String targetToText (float value, int)
{
    return formatDecibels (value, 0);
}

juce::String outputToText (float value, int)
{
    return formatDecibels (value, 1);
}

juce::String rangeToText (float value, int)
{
    // The exact comparison works because steps of 0.5 have exact float values: 6.0 gives "± 6 dB",
    // 6.5 gives "± 6.5 dB".
    const int decimals = value == std::floor (value) ? 0 : 1;
    return plusMinusSign + " " + juce::String ((double) value, decimals) + " dB";
}

juce::String speedToText (float value, int)
{
    // The bounds belong to the upper word: 33.9 is SLOW, 34 is MEDIUM, 67 is FAST.
    if (value < 34.0f)
        return "SLOW";

    return value < 67.0f ? "MEDIUM" : "FAST";
}

juce::String musicToText (float value, int)
{
    return juce::String (juce::roundToInt (value)) + " %";
}
