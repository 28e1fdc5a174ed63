#include "PresetManager.h"

void setParameterAsGesture (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.beginChangeGesture();
    const auto& range = parameter.getNormalisableRange();
    parameter.setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    parameter.endChangeGesture();
}

bool isSafeToParseAsXml (const juce::String& text)
{
    static constexpr juce::juce_wchar declaration[] = { '<', '!', 'D', 'O', 'C', 'T', 'Y', 'P', 'E' };
    constexpr int declarationLength = (int) std::size (declaration);

    int openings = 0;
    int matched = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '<' && ++openings > maxXmlMarkupOpenings)
            return false;

        // '<' occurs only at the start of the declaration, so a mismatch can only
        // restart the match at a '<'.
        matched = c == declaration[matched] ? matched + 1 : (c == '<' ? 1 : 0);

        if (matched == declarationLength)
            return false;
    }

    return true;
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, std::vector<FactoryPreset> presets)
    : parameters (&state), factoryPresets (std::move (presets))
{
    openSaveDialog = [this] (juce::Component* targetComponent, std::function<void()> onDone)
    {
        showSavePresetDialog (targetComponent, std::move (onDone));
    };

    openFolderInBrowser = [] (const juce::File& folder)
    {
        folder.startAsProcess();
    };
}

void PresetManager::loadFactoryPreset (int index)
{
    if (index < 0 || index >= (int) factoryPresets.size())
        return;

    for (auto* p : parameters->processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr || excludedIds.contains (ranged->getParameterID()))
            continue;

        const auto& range = ranged->getNormalisableRange();
        const auto defaultValue = juce::jlimit (0.0f, 1.0f, ranged->getDefaultValue());
        setParameterAsGesture (*ranged, range.snapToLegalValue (range.convertFrom0to1 (defaultValue)));
    }

    const auto& preset = factoryPresets[(size_t) index];

    for (const auto& entry : preset.values)
        if (auto* parameter = parameters->getParameter (entry.id))
            setParameterAsGesture (*parameter, entry.value);

    currentPresetName = preset.name;
}
