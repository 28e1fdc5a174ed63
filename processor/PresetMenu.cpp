#include "PresetManager.h"
#include "Platform.h"

juce::PopupMenu PresetManager::buildPresetMenu (const juce::Array<juce::File>& userFiles) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("FACTORY");

    for (int i = 0; i < (int) factoryPresets.size(); ++i)
    {
        const auto& name = factoryPresets[(size_t) i].name;
        // The handler gets the index back by subtracting 1, so preset 0 needs id 1. Id 0 is not
        // free: JUCE reports it for a menu closed without a choice.
        menu.addItem (factoryPresetItemId (i), name, true, name == currentPresetName);
    }

    if (! userFiles.isEmpty())
    {
        menu.addSectionHeader ("MY PRESETS");

        // The cap bounds the ids given out below: the last is userPresetItemBase + numListed - 1.
        // It must stay under savePresetItemId, where the handler stops reading ids as files.
        const auto numListed = juce::jmin (userFiles.size(), maxUserPresetsInMenu);

        for (int j = 0; j < numListed; ++j)
        {
            const auto name = userFiles.getReference (j).getFileNameWithoutExtension();
            menu.addItem (userPresetItemBase + j, name, true, name == currentPresetName);
        }
    }

    menu.addSeparator();
    menu.addItem (savePresetItemId, "Save preset...");
    menu.addItem (openPresetFolderItemId, "Open presets folder");
    return menu;
}

void PresetManager::showPresetMenu (juce::Component* targetComponent, std::function<void()> onDone)
{
    const auto userFiles = listUserPresets();
    // Becomes null if the component is deleted while the menu is open, so the callback passes on
    // nullptr and not a dangling pointer.
    juce::Component::SafePointer<juce::Component> target (targetComponent);

    auto menu = buildPresetMenu (userFiles);

    // JUCE draws a menu in its own look-and-feel, not in that of the component it opens at.
    if (targetComponent != nullptr)
        menu.setLookAndFeel (&targetComponent->getLookAndFeel());

    // The callback keeps the list the menu was built from, so a choice always
    // means the file that was shown, even if the folder changed meanwhile.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (targetComponent),
                        [this, userFiles, target, onDone] (int itemId)
                        {
                            handlePresetMenuResult (itemId, userFiles, target.getComponent(), onDone);
                        });
}

void PresetManager::handlePresetMenuResult (int itemId,
                                            const juce::Array<juce::File>& userFiles,
                                            juce::Component* targetComponent,
                                            std::function<void()> onDone)
{
    if (itemId < 1)
        return;

    if (itemId < userPresetItemBase)
    {
        loadFactoryPreset (itemId - 1);
    }
    else if (itemId < savePresetItemId)
    {
        const auto index = itemId - userPresetItemBase;
        loadPresetFile (juce::isPositiveAndBelow (index, userFiles.size()) ? userFiles.getReference (index)
                                                                           : juce::File());
    }
    else if (itemId == savePresetItemId)
    {
        if (openSaveDialog != nullptr)
            openSaveDialog (targetComponent, std::move (onDone));

        return;
    }
    else
    {
        // Where the folder could not be made, its path may hold anything, a program
        // among them, and opening that would run it: such a path is left alone, as a
        // folder that cannot be found is.
        if (itemId == openPresetFolderItemId && openFolderInBrowser != nullptr)
            if (const auto folder = getPresetFolder(); Platform::isFolder (folder))
                openFolderInBrowser (folder);

        return;
    }

    if (onDone != nullptr)
        onDone();
}

PresetManager::SaveDialogContent PresetManager::getSaveDialogContent() const
{
    SaveDialogContent content;
    content.title = "Save preset";
    content.message = "Name for your preset:";
    content.textEditorName = "name";
    content.initialText = currentPresetName == "Default" ? juce::String ("My preset") : currentPresetName;
    content.buttons = { { "SAVE", saveButtonResult, juce::KeyPress (juce::KeyPress::returnKey) },
                        { "CANCEL", cancelButtonResult, juce::KeyPress (juce::KeyPress::escapeKey) } };
    return content;
}

std::unique_ptr<juce::AlertWindow> PresetManager::createSavePresetDialog (const SaveDialogContent& content,
                                                                          juce::Component* targetComponent)
{
    auto dialog = std::make_unique<juce::AlertWindow> (content.title, content.message,
                                                       juce::MessageBoxIconType::NoIcon, targetComponent);

    // Before anything is added: the window takes the text field's font and the
    // buttons' sizes from its look-and-feel as they come in.
    if (targetComponent != nullptr)
        dialog->setLookAndFeel (&targetComponent->getLookAndFeel());

    // The editor's name is the key by which showSavePresetDialog reads the text back.
    dialog->addTextEditor (content.textEditorName, content.initialText, {}, false);

    for (const auto& button : content.buttons)
        dialog->addButton (button.text, button.result, button.shortcut);

    return dialog;
}

void PresetManager::showSavePresetDialog (juce::Component* targetComponent, std::function<void()> onDone)
{
    const auto content = getSaveDialogContent();
    // Ownership passes to the modal state through the last argument of enterModalState, so nothing
    // here may delete the window.
    auto* dialog = createSavePresetDialog (content, targetComponent).release();

    // JUCE runs the callback when a button dismisses the window, then deletes it.
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create ([this, dialog, onDone, name = content.textEditorName] (int result)
                             {
                                 // Runs for CANCEL as well as SAVE, hence the result code goes
                                 // along. The field name is copied into the capture because
                                 // content is gone by then.
                                 savePresetFromDialog (result, dialog->getTextEditorContents (name), onDone);
                             }),
                             true);
}
