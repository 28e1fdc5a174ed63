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
    ownedContent->pollProcessor();
}

void ZavaEditor::recolour()
{
    vav::applyThemeColours (lookAndFeel);
    sendLookAndFeelChange();
    repaint();

    if (content != nullptr)
        vav::repaintRecursively (*content);
}
