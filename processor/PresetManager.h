#pragma once

#include "FactoryPresets.h"

/** Sets one parameter, clamped and snapped to its grid, as one complete host gesture. */
void setParameterAsGesture (juce::RangedAudioParameter& parameter, float plainValue);

/** Keeps the factory presets and the name of the current preset, and recalls presets.
    Message thread only.
*/
class PresetManager
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& state, std::vector<FactoryPreset> presets);

    /** Resets every preset-controlled parameter to its default, then applies the
        preset; an index outside the list is ignored. */
    void loadFactoryPreset (int index);

    /** IDs that no preset operation touches. */
    juce::StringArray excludedIds;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    std::vector<FactoryPreset> factoryPresets;
    juce::String currentPresetName { "Default" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
