#pragma once

#include <JuceHeader.h>

#include "HeaderButtons.h"

namespace vav
{
    /** The bar across the top of every editor of the family: branding on the left and
        in the middle, the preset and theme controls at the right. It reacts to nothing
        itself; the editor wires the controls' onClick members and sets its bounds
        (1100 x 92 on the design canvas). */
    class Header : public juce::Component
    {
    public:
        Header (juce::String titleText, juce::String subtitleText);

        void paint (juce::Graphics& g) override;
        void resized() override;

        PresetBox presetBox;
        IconButton previousButton { IconKind::chevronLeft };
        IconButton nextButton { IconKind::chevronRight };
        IconButton settingsButton { IconKind::gear };
        ThemeToggle themeToggle;

        juce::String title;
        juce::String subtitle;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
    };
}
