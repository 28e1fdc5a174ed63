#pragma once

#include "FactoryPresets.h"

#include <functional>

/** Sets one parameter, clamped and snapped to its grid, as one complete host gesture. */
void setParameterAsGesture (juce::RangedAudioParameter& parameter, float plainValue);

/** The most '<' characters that isSafeToParseAsXml lets through. The product's own
    documents hold about a dozen tags. */
inline constexpr int maxXmlMarkupOpenings = 256;

/** Whether text from outside (a state blob, a preset file) may go to JUCE's XML parser.

    The parser reads past the end of text that is not well-formed UTF-8; it recurses
    once per level of nesting, so a small file of deeply nested tags exhausts the
    stack; it loops for ever on a processing instruction followed by text inside an
    element; and it follows document type declarations, whose entity code can name
    other files. None of these belongs in this product's documents, so text is
    refused when it is not valid UTF-8, holds a "<!DOCTYPE", has a "<?" after the
    first element has begun, has more than maxXmlMarkupOpenings '<' characters
    (which bounds the nesting), or has an '&' that does not begin one of the
    references that JUCE writes (the five named ones and numeric ones). All but the
    first are looked for in the characters as the parser decodes them.
*/
bool isSafeToParseAsXml (const juce::String& text);

/** Parses text from outside when isSafeToParseAsXml allows it, and returns its
    document element, or nullptr. The parser works on a copy of the text (up to its
    first zero character) followed by spare zero bytes: on some malformed input, a
    character reference cut short at the end for one, it steps a character past the
    end of its text, and the spare bytes keep it in memory of ours, where it stops.
    A document with an attribute repeated on one element is not well-formed XML and
    is refused too, and so is text that ends before its document element is closed,
    which the parser would return cut short without complaint. */
std::unique_ptr<juce::XmlElement> parseXmlFromOutside (const juce::String& text);

/** Keeps the factory presets and the name of the current preset, recalls presets,
    reads and writes the user preset files and runs the preset menu and its save dialog.

    The current preset is held as a name only: stepping and the menu's ticks find it
    again by comparing names, factory presets first. Message thread only.
*/
class PresetManager
{
public:
    /** Menu item IDs: factory preset i is i + 1, user file j is userPresetItemBase + j. */
    static constexpr int userPresetItemBase = 1000;
    static constexpr int savePresetItemId = 5000;
    static constexpr int openPresetFolderItemId = 5001;

    /** User items beyond this many would take the IDs of the two actions, so the
        menu lists only the first ones; stepping still reaches every file. */
    static constexpr int maxUserPresetsInMenu = savePresetItemId - userPresetItemBase;

    static constexpr int factoryPresetItemId (int index) noexcept    { return index + 1; }

    static constexpr const char* presetFileExtension = ".zovi";
    static constexpr const char* presetRootTag = "DARODIDEV";
    static constexpr const char* presetParameterTag = "P";

    /** A preset file holds a few hundred bytes; anything far larger is not one. */
    static constexpr size_t maxPresetFileBytes = 1 << 20;

    /** Return values of the save dialog's buttons. */
    static constexpr int saveButtonResult = 1;
    static constexpr int cancelButtonResult = 0;

    PresetManager (juce::AudioProcessorValueTreeState& state, std::vector<FactoryPreset> presets);

    //==============================================================================
    /** Resets every preset-controlled parameter to its default, then applies the
        preset; an index outside the list is ignored. */
    void loadFactoryPreset (int index);

    //==============================================================================
    /** <Documents>/RAROVUZ/VAV-ZAVA/Presets, created anew whenever it is missing. */
    static juce::File getPresetFolder();

    /** The preset files of the preset folder, sorted by name ignoring case. A file
        whose name is not UTF-8 is left out (see Platform::findChildEntries). */
    static juce::Array<juce::File> listUserPresets();

    /** Applies a preset file and makes its name current. Returns false, changing
        nothing, for a file that is missing, malformed or not a preset file. */
    bool loadPresetFile (const juce::File& file);

    /** Position of the current preset among the factory presets followed by
        userFiles, or -1 when the name matches none of them. The name is looked for
        among the factory presets first, unless the current preset came from a user
        file and one of userFiles still bears its name. */
    int indexOfCurrentPreset (const juce::Array<juce::File>& userFiles) const;

    /** Moves to the previous (-1) or next (+1) preset, wrapping at both ends. */
    void stepPreset (int delta);

    /** The preset document for the current settings, without the excluded parameters. */
    std::unique_ptr<juce::XmlElement> createPresetXml() const;

    /** Writes the current settings as a user preset and makes it current, under the
        name that getSavedPresetName makes of name; a file of that name is replaced.
        Returns false, changing nothing, when that name is empty or the write failed. */
    bool savePreset (const juce::String& name);

    /** The name a preset is saved under: name trimmed, without the characters that
        file names may not hold nor the code points that are no characters (beyond
        U+10FFFF, surrogates), and cut between characters so that its file and the
        temporary file written first both fit maxFileNameBytes. */
    static juce::String getSavedPresetName (const juce::String& name, int maxFileNameBytes);

    //==============================================================================
    /** The preset menu for the given user files, as showPresetMenu shows it. */
    juce::PopupMenu buildPresetMenu (const juce::Array<juce::File>& userFiles) const;

    /** Opens the preset menu next to targetComponent and returns at once; onDone
        (which may be empty) runs after a preset was recalled, loaded or saved. */
    void showPresetMenu (juce::Component* targetComponent, std::function<void()> onDone);

    /** Acts on the item chosen from a menu built from userFiles; 0 means dismissed. */
    void handlePresetMenuResult (int itemId,
                                 const juce::Array<juce::File>& userFiles,
                                 juce::Component* targetComponent,
                                 std::function<void()> onDone);

    /** What the save dialog shows. It is kept apart from the window because a
        juce::AlertWindow cannot even be constructed where there is no display. */
    struct SaveDialogContent
    {
        struct Button
        {
            juce::String text;
            int result;
            juce::KeyPress shortcut;
        };

        juce::String title, message, textEditorName, initialText;
        std::vector<Button> buttons;
    };

    /** The save dialog for the current preset name. */
    SaveDialogContent getSaveDialogContent() const;

    /** Builds the window for the given content, not yet shown. */
    static std::unique_ptr<juce::AlertWindow> createSavePresetDialog (const SaveDialogContent& content,
                                                                      juce::Component* targetComponent);

    /** Shows the save dialog asynchronously; JUCE deletes it when it is dismissed. */
    void showSavePresetDialog (juce::Component* targetComponent, std::function<void()> onDone);

    /** The save dialog's callback, given the button's result and the text typed
        into the name field: saves under that name when SAVE was pressed. */
    void savePresetFromDialog (int result, const juce::String& typedName, const std::function<void()>& onDone);

    //==============================================================================
    /** IDs that no preset operation touches. */
    juce::StringArray excludedIds;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    std::vector<FactoryPreset> factoryPresets;
    juce::String currentPresetName { "Default" };

    /** Whether the current preset was loaded from or saved to a user file, rather than
        recalled from the factory presets or restored by name with the state. Stepping
        then goes on from that file, also when a factory preset bears the same name. */
    bool currentPresetIsUserFile = false;

    /** What the menu's "Save preset..." and "Open presets folder" items do. They
        default to the save dialog and the system's file browser; replacing them lets
        the menu be driven where no window can be opened. The menu hands the opener
        the preset folder only when its path, links followed, is a folder. */
    std::function<void (juce::Component* targetComponent, std::function<void()> onDone)> openSaveDialog;
    std::function<void (const juce::File& folder)> openFolderInBrowser;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
