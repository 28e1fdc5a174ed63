#pragma once

#include <JuceHeader.h>

#include <vector>

/** One stored value of a preset, in the parameter's plain unit. */
struct ParameterValue
{
    juce::String id;
    float value = 0.0f;
};

struct FactoryPreset
{
    juce::String name;
    std::vector<ParameterValue> values;
};

FactoryPreset makeFactoryPreset (const char* name, float target, float range, float speed,
                                 float music, float style, float sidechain);

std::vector<FactoryPreset> createFactoryPresets();
