/*
 * Pins down the texts and ranges that the plugin's parameters report. The first tests call the
 * formatting functions directly with plain values, many of them at rounding points and word
 * boundaries. The later ones build a ZavaProcessor and look its parameters up by position or by
 * ID, so a changed order, ID, default or step fails here. Those tests each make their own
 * processor, so no state passes between them.
 */
#include "processor/ZavaProcessor.h"
#include "TestSupport.h"

namespace
{
    const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92");
    const juce::String plusMinus = juce::String::fromUTF8 ("\xc2\xb1");

    struct DecibelCase
    {
        float value;
        int decimals;
        juce::String expected;
    };
}

TEST (FormatDecibels, SignsDecimalsAndZeroThreshold)
{
    // With 0 decimals a needed fraction still shows (-17.5), while 1 always prints one digit
    // (12.0). The sign follows the rounded value: -0.04 becomes 0.0 and loses its minus, 0.05
    // becomes +0.1.
    const DecibelCase cases[] = {
        { -18.0f, 0, minus + "18 dB" },
        { -17.5f, 0, minus + "17.5 dB" },
        { 0.0f, 0, "0 dB" },
        { -6.0f, 0, minus + "6 dB" },
        { 0.04f, 1, "0.0 dB" },
        { -0.04f, 1, "0.0 dB" },
        { 0.1f, 1, "+0.1 dB" },
        { -12.0f, 1, minus + "12.0 dB" },
        { 12.0f, 1, "+12.0 dB" },
        { 0.05f, 1, "+0.1 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatDecibels (c.value, c.decimals), c.expected) << c.value << " / " << c.decimals;
}

TEST (FormatDecibels, UsesTheUnicodeMinusSign)
{
    const auto text = formatDecibels (-6.0f, 0);
    // The literal is split because a hex escape takes every hex digit that follows: written as
    // one, the 6 would join \x92.
    EXPECT_EQ (text.toStdString(), "\xe2\x88\x92" "6 dB");
    EXPECT_FALSE (text.containsChar ('-'));
}

TEST (ValueTexts, RangeSpeedMusicAndOutput)
{
    const std::pair<float, juce::String> rangeCases[] = {
        { 1.0f, plusMinus + " 1 dB" }, { 6.0f, plusMinus + " 6 dB" }, { 6.5f, plusMinus + " 6.5 dB" },
        { 12.0f, plusMinus + " 12 dB" }, { 6.3f, plusMinus + " 6.3 dB" },
    };
    for (const auto& [value, expected] : rangeCases)
        EXPECT_EQ (rangeToText (value, 0), expected) << value;

    // The limits 34 and 67 belong to the faster word. With steps of 0.1, 33.9 and 66.9 are the
    // last values below them.
    const std::pair<float, const char*> speedCases[] = {
        { 0.0f, "SLOW" }, { 33.9f, "SLOW" }, { 34.0f, "MEDIUM" }, { 66.9f, "MEDIUM" }, { 67.0f, "FAST" }, { 100.0f, "FAST" },
    };
    for (const auto& [value, expected] : speedCases)
        EXPECT_EQ (speedToText (value, 0), expected) << value;

    // Halves go to the even neighbour: 12.5 gives 12 but 13.5 gives 14. Rounding halves up would
    // give 13 for the first.
    const std::pair<float, const char*> musicCases[] = {
        { 0.0f, "0 %" }, { 12.5f, "12 %" }, { 13.5f, "14 %" }, { 99.6f, "100 %" },
    };
    for (const auto& [value, expected] : musicCases)
        EXPECT_EQ (musicToText (value, 0), expected) << value;

    EXPECT_EQ (outputToText (0.004f, 0), "0.0 dB");
    EXPECT_EQ (outputToText (-0.26f, 0), minus + "0.3 dB");
}

TEST (Parameters, OrderNamesDefaultsAndTexts)
{
    ZavaProcessor processor;

    struct Expected
    {
        const char* id;
        const char* name;
        juce::String defaultText;
    };

    // Rows stand in the processor's own parameter order, since the loop below matches them by
    // index.
    const Expected expected[] = {
        { "target", "Target", minus + "18 dB" },
        { "range", "Range", plusMinus + " 6 dB" },
        { "speed", "Speed", "MEDIUM" },
        { "music", "Music", "0 %" },
        { "style", "Style", "SING" },
        { "breath", "Breath Guard", "On" },
        { "sidechain", "Sidechain", "Off" },
        { "output", "Output", "0.0 dB" },
        { "mavoout", "Zava (out)", "0.0 dB" },
    };

    const auto& list = processor.getParameters();
    // A wrong count ends the test here; the loop would otherwise index past the nine rows.
    ASSERT_EQ (list.size(), 9);

    for (int i = 0; i < list.size(); ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected[i].id);
        EXPECT_EQ (parameter->getName (100), expected[i].name);
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected[i].defaultText) << expected[i].id;
        // Both sides are normalised to 0..1, so this shows that a new processor starts at its
        // defaults.
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << expected[i].id;
    }
}

TEST (Parameters, RangesAndSteps)
{
    ZavaProcessor processor;

    struct Expected
    {
        const char* id;
        float start, end, interval, defaultValue;
    };

    // Looked up by ID, so the row order is free here. The two switches, breath and sidechain, are
    // left out.
    const Expected expected[] = {
        { "target", -36.0f, -6.0f, 0.5f, -18.0f }, { "range", 1.0f, 12.0f, 0.5f, 6.0f },
        { "speed", 0.0f, 100.0f, 0.1f, 50.0f },     { "music", 0.0f, 100.0f, 0.1f, 0.0f },
        { "style", 0.0f, 2.0f, 1.0f, 0.0f },        { "output", -12.0f, 12.0f, 0.1f, 0.0f },
        { "mavoout", -12.0f, 12.0f, 0.01f, 0.0f },
    };

    for (const auto& e : expected)
    {
        auto* parameter = processor.parameters.getParameter (e.id);
        ASSERT_NE (parameter, nullptr) << e.id;
        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.start) << e.id;
        EXPECT_FLOAT_EQ (range.end, e.end) << e.id;
        EXPECT_FLOAT_EQ (range.interval, e.interval) << e.id;
        EXPECT_FLOAT_EQ (range.skew, 1.0f) << e.id;
        // The default is stored normalised and has to be converted back: target's -18 in -36..-6
        // is (-18 + 36) / 30 = 0.6.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), e.defaultValue) << e.id;
    }
}

TEST (Parameters, TextIsNeverShortenedForTheHost)
{
    ZavaProcessor processor;
    // The limit of 4 is shorter than the six characters expected, so a text cut to the limit would
    // fail.
    EXPECT_EQ (processor.parameters.getParameter ("target")->getText (processor.parameters.getParameter ("target")->getValue(), 4),
               minus + "18 dB");
}
