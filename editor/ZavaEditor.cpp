#include "ZavaEditor.h"

#include "kit/LookAndFeel.h"
#include "kit/SharedGfx.h"
#include "processor/ZavaProcessor.h"

ZavaEditor::ZavaEditor (ZavaProcessor& processorToEdit)
    : vav::ScaledEditor (processorToEdit)
{
    auto& accents = vav::accentColours();
    accents.start = accentPair.start;
    accents.end = accentPair.end;

    // Again, so the JUCE colours that take the accent carry the product's.
    vav::applyThemeColours (lookAndFeel);
    colouredForLight = vav::lightTheme.load();

    // Built only now, so every widget paints in the final colours from the start.
    ownedContent = std::make_unique<ZavaContent> (processorToEdit, [this] { recolour(); });
    setContent (ownedContent.get());
}

ZavaEditor::~ZavaEditor()
{
    // No tick may reach the content while it goes, and a pending width is
    // written here so that the base finds nothing left to save.
    stopTimer();
    savePendingWidth();

    removeChildComponent (ownedContent.get());
    content = nullptr;
    ownedContent.reset();
}

void ZavaEditor::tick()
{
    // The theme is the whole process's: the switch of any other editor turns it
    // too, and this one then follows it here.
    if (vav::lightTheme.load() != colouredForLight)
        recolour();

    ownedContent->pollProcessor();
}

void ZavaEditor::recolour()
{
    colouredForLight = vav::lightTheme.load();
    vav::applyThemeColours (lookAndFeel);
    sendLookAndFeelChange();
    repaint();

    if (content != nullptr)
        vav::repaintRecursively (*content);
}
