#pragma once

#include <JuceHeader.h>

/** Parameter IDs, shared by the processor, the presets and the editor. */
namespace ParameterIds
{
    inline constexpr const char* target    = "target";
    inline constexpr const char* range     = "range";
    inline constexpr const char* speed     = "speed";
    inline constexpr const char* music     = "music";
    inline constexpr const char* style     = "style";
    inline constexpr const char* breath    = "breath";
    inline constexpr const char* sidechain = "sidechain";
    inline constexpr const char* output    = "output";
    inline constexpr const char* zavaOut   = "mavoout";
}

/** Builds the nine parameters in host order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** A level or gain as text: "+" or U+2212 sign, magnitudes under 0.05 read as 0,
    and a trailing " dB". Callers pass 0 decimals for levels, 1 for gains. */
juce::String formatDecibels (float valueDb, int decimals);

juce::String targetToText (float value, int maximumStringLength);
juce::String rangeToText (float value, int maximumStringLength);
juce::String speedToText (float value, int maximumStringLength);
juce::String musicToText (float value, int maximumStringLength);
juce::String outputToText (float value, int maximumStringLength);
