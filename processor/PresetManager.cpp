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
    // The parser steps over a multi-byte character by its lead byte alone, so a
    // lead byte without its continuation bytes walks it over the end of the text.
    const auto* utf8 = text.toRawUTF8();

    if (! juce::CharPointer_UTF8::isValidString (utf8, (int) std::strlen (utf8)))
        return false;

    static constexpr juce::juce_wchar declaration[] = { '<', '!', 'D', 'O', 'C', 'T', 'Y', 'P', 'E' };
    constexpr int declarationLength = (int) std::size (declaration);

    int openings = 0;
    int matched = 0;
    bool inElement = false;
    juce::juce_wchar previous = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); )
    {
        const auto c = p.getAndAdvance();

        if (c == '<' && ++openings > maxXmlMarkupOpenings)
            return false;

        // Inside an element, a processing instruction followed by text sends the
        // parser round in a loop for ever; only the declaration may have one.
        if (previous == '<')
        {
            if (c == '?' && inElement)
                return false;

            if (c != '?' && c != '!')
                inElement = true;
        }

        previous = c;

        // '<' occurs only at the start of the declaration, so a mismatch can only
        // restart the match at a '<'.
        matched = c == declaration[matched] ? matched + 1 : (c == '<' ? 1 : 0);

        if (matched == declarationLength)
            return false;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parseXmlFromOutside (const juce::String& text)
{
    if (! isSafeToParseAsXml (text))
        return {};

    constexpr size_t spareZeroBytes = 16;
    const auto* utf8 = text.toRawUTF8();
    juce::MemoryBlock padded (utf8, std::strlen (utf8));
    padded.setSize (padded.getSize() + spareZeroBytes, true);

    // This takes the bytes as they are, spare zeros included.
    const auto paddedText = juce::String::fromUTF8 (static_cast<const char*> (padded.getData()), (int) padded.getSize());
    return juce::XmlDocument (paddedText).getDocumentElement();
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
