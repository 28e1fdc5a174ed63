#pragma once

#include <JuceHeader.h>

namespace vav
{
    /** The product family's look for JUCE's own components: text buttons, popup
        menus, labels, text editors, alert windows and the knob's rotary slider.

        Colours come from the table that applyThemeColours() fills, so a theme
        switch reaches these components only once that has run again.

        Component properties read here:
        - "primary" on a button (as bool): the accent look with white text; a
          button whose toggle state is on gets the same look.
        - "dark" on a button (presence): the fixed dark look with white text.
        - "bipolar" on a slider (presence): the knob is shown from its centre.
    */
    class LookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        LookAndFeel() = default;

        /** Every font is drawn in the embedded family: Bold for bold fonts, Regular
            for the rest, whatever typeface name the font asks for. */
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
        void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
        juce::Font getPopupMenuFont() override;

        /** JUCE's header layout in the bold face at the menu font's height: JUCE's own
            bold version of the menu font has lost its typeface. */
        void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                         const juce::String& sectionName) override;

        // JUCE's alert-window heights in the family's faces.
        juce::Font getAlertWindowTitleFont() override;
        juce::Font getAlertWindowMessageFont() override;
        juce::Font getAlertWindowFont() override;

        juce::Font getLabelFont (juce::Label& label) override;

        void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                               float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                               juce::Slider& slider) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
    };

    /** Copies the theme in force and the accent pair into the look-and-feel's colour
        table. The colours are copied, not linked: run it again after every change
        of the theme or the accent pair. */
    void applyThemeColours (juce::LookAndFeel& lookAndFeel);
}
