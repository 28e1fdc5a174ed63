#include "PresetManager.h"
#include "Platform.h"

#include <cmath>

namespace
{
    struct FileNameOrder
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            const auto& pathA = a.getFullPathName();
            const auto& pathB = b.getFullPathName();

            if (const auto order = pathA.compareIgnoreCase (pathB); order != 0)
                return order;

            // Names that differ only in case can live side by side on some file
            // systems; keep their order independent of the directory's.
            return pathA.compare (pathB);
        }
    };

    int wrapPosition (int position, int total)
    {
        return ((position % total) + total) % total;
    }

    /** Without the code points that are not characters at all: those above U+10FFFF and
        the surrogates. Text pasted from outside is decoded leniently and may hold them,
        but no state blob can hold the first, and neither belongs in a file name. */
    juce::String withoutInvalidCodePoints (const juce::String& text)
    {
        juce::String result;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (c <= 0x10ffff && ! (c >= 0xd800 && c <= 0xdfff))
                result += c;
        }

        return result;
    }
}

juce::File PresetManager::getPresetFolder()
{
    const auto productFolder = Platform::getDocumentsFolder().getChildFile ("RAROVUZ")
                                                             .getChildFile ("VAV-ZAVA");
    productFolder.createDirectory();

    const auto presetFolder = productFolder.getChildFile ("Presets");
    presetFolder.createDirectory();
    return presetFolder;
}

juce::Array<juce::File> PresetManager::listUserPresets()
{
    // Not findChildFiles: a name that is not UTF-8, as an archive from another system
    // leaves them, makes JUCE's iterator write past the string it builds.
    auto files = Platform::findChildEntries (getPresetFolder());

    // A pipe or a device under a preset's name is no preset, and opening one could
    // hold up the menu or a step.
    files.removeIf ([] (const juce::File& file)
                    { return ! file.getFileName().endsWithIgnoreCase (presetFileExtension) || ! Platform::isRegularFile (file); });

    FileNameOrder order;
    files.sort (order);
    return files;
}

bool PresetManager::loadPresetFile (const juce::File& file)
{
    // Read a bounded amount and parse it from memory: the parser, given the file,
    // would follow a declaration in it to other files.
    juce::String text;

    if (Platform::readTextFile (file, maxPresetFileBytes, text) != Platform::ReadResult::read)
        return false;

    const auto root = parseXmlFromOutside (text);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (presetRootTag))
        return false;

    for (auto* child : root->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase (presetParameterTag))
            continue;

        const auto id = child->getStringAttribute ("id");
        auto* parameter = parameters->getParameter (id);

        if (parameter == nullptr || excludedIds.contains (id))
            continue;

        auto value = child->hasAttribute ("v") ? child->getStringAttribute ("v").getDoubleValue() : 0.0;

        // "nan" parses as a number, and clamping lets it through: read it like
        // any other text that holds no number.
        if (std::isnan (value))
            value = 0.0;

        setParameterAsGesture (*parameter, (float) value);
    }

    currentPresetName = file.getFileNameWithoutExtension();
    currentPresetIsUserFile = true;
    return true;
}

int PresetManager::indexOfCurrentPreset (const juce::Array<juce::File>& userFiles) const
{
    const auto numFactory = (int) factoryPresets.size();

    auto findUserFile = [&]
    {
        for (int j = 0; j < userFiles.size(); ++j)
            if (userFiles.getReference (j).getFileNameWithoutExtension() == currentPresetName)
                return numFactory + j;

        return -1;
    };

    // A user file saved under a factory preset's name would otherwise send every
    // step from it back among the factory presets, out of reach of the files after it.
    if (currentPresetIsUserFile)
        if (const auto index = findUserFile(); index >= 0)
            return index;

    for (int i = 0; i < numFactory; ++i)
        if (factoryPresets[(size_t) i].name == currentPresetName)
            return i;

    return findUserFile();
}

void PresetManager::stepPreset (int delta)
{
    const auto userFiles = listUserPresets();
    const auto numFactory = (int) factoryPresets.size();
    const auto total = numFactory + userFiles.size();

    if (total == 0)
        return;

    const auto current = indexOfCurrentPreset (userFiles);
    auto next = current < 0 ? 0 : wrapPosition (current + delta, total);
    const auto direction = delta < 0 ? -1 : 1;

    // A user file that does not load must not trap the user: move on past it in
    // the same direction. Factory presets always load, so the search ends there.
    for (int attempt = 0; attempt < total; ++attempt)
    {
        if (next < numFactory)
        {
            loadFactoryPreset (next);
            return;
        }

        if (loadPresetFile (userFiles.getReference (next - numFactory)))
            return;

        next = wrapPosition (next + direction, total);
    }
}

std::unique_ptr<juce::XmlElement> PresetManager::createPresetXml() const
{
    auto root = std::make_unique<juce::XmlElement> (presetRootTag);
    root->setAttribute ("product", "VAV-ZAVA");

    for (auto* p : parameters->processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr || excludedIds.contains (ranged->getParameterID()))
            continue;

        const auto& range = ranged->getNormalisableRange();
        const auto plain = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, ranged->getValue())));

        auto* child = root->createNewChildElement (presetParameterTag);
        child->setAttribute ("id", ranged->getParameterID());
        child->setAttribute ("v", (double) plain);
    }

    return root;
}

juce::String PresetManager::getSavedPresetName (const juce::String& name, int maxFileNameBytes)
{
    // The file is written through a temporary one beside it, which JUCE names after
    // it with "_temp" and up to 16 hex digits before the extension; both names have
    // to fit. The cut falls between characters, never inside one.
    constexpr int temporaryNameExtraBytes = 5 + 16;
    const auto maxNameBytes = (size_t) juce::jmax (0, maxFileNameBytes - temporaryNameExtraBytes
                                                          - (int) std::strlen (presetFileExtension));

    const auto legal = juce::File::createLegalFileName (withoutInvalidCodePoints (name.trim()));
    auto p = legal.getCharPointer();
    size_t numBytes = 0;

    while (! p.isEmpty())
    {
        const auto bytes = juce::CharPointer_UTF8::getBytesRequiredFor (*p);

        if (numBytes + bytes > maxNameBytes)
            break;

        numBytes += bytes;
        ++p;
    }

    return juce::String (legal.getCharPointer(), p).trimEnd();
}

bool PresetManager::savePreset (const juce::String& name)
{
    const auto folder = getPresetFolder();
    const auto savedName = getSavedPresetName (name, Platform::getMaxFileNameBytes (folder));

    if (savedName.isEmpty())
        return false;

    // Not getChildFile, which takes a name starting with '~' for a path below the
    // home folder.
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + savedName
                           + presetFileExtension);

    if (file.getParentDirectory() != folder)
        return false;

    // writeTo goes through a temporary file, so a failed write leaves an older
    // preset of the same name intact.
    if (! createPresetXml()->writeTo (file))
        return false;

    currentPresetName = savedName;
    currentPresetIsUserFile = true;
    return true;
}

void PresetManager::savePresetFromDialog (int result, const juce::String& typedName,
                                          const std::function<void()>& onDone)
{
    if (result == saveButtonResult && savePreset (typedName) && onDone != nullptr)
        onDone();
}
