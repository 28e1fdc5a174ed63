#pragma once

#include "ZavaContent.h"
#include "kit/ScaledEditor.h"
#include "kit/Theme.h"

#include <memory>

class ZavaProcessor;

/** The product's editor: the kit's scaled editor with the product's accent
    colours, the control surface as its content and a tick that carries the
    engine's readings to the screen. */
class ZavaEditor : public vav::ScaledEditor
{
public:
    /** The product's accent pair; it replaces the kit's for the whole process. */
    static constexpr vav::AccentPair accentPair { 0xffa3f05a, 0xff2ec8ff };

    explicit ZavaEditor (ZavaProcessor& processorToEdit);
    ~ZavaEditor() override;

    void tick() override;

    ZavaContent& getZavaContent() noexcept    { return *ownedContent; }

private:
    /** Brings JUCE's colour table, the editor and every widget to the theme in force. */
    void recolour();

    std::unique_ptr<ZavaContent> ownedContent;
    bool colouredForLight = false; // the theme that recolour() last brought everything to

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZavaEditor)
};
