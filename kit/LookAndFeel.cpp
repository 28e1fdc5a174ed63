/*
 * Paints buttons, popup menus and the knob face for JUCE's components, chooses their fonts, and
 * fills the colour table that the rest of JUCE's drawing reads. Colour arrives by two routes.
 * Button painting asks currentPalette() and accentColours() on every call, so it follows a theme
 * switch at the next repaint, while menu surfaces and text, labels, editors and alert windows keep
 * the copies that applyThemeColours() stored last. The background and text methods both sort a
 * button with isPrimary() and isDark(), which keeps fill and text colour in agreement. Rotary
 * sliders are passed on to drawKnob().
 */
#include "kit/LookAndFeel.h"

#include "kit/Knob.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"

namespace vav
{
    namespace
    {
        // The dark button look is the same in both themes.
        const juce::Colour darkButtonFill { 0xff0b1018 };
        const juce::Colour darkButtonOutline { 0xff2c3444 };

        // A toggle button that is switched on reads as primary too.
        bool isPrimary (const juce::Button& button)
        {
            // A missing property reads as a void var, which converts to false, so an unmarked
            // button is primary only while it is toggled on.
            return static_cast<bool> (button.getProperties()["primary"]) || button.getToggleState();
        }

        bool isDark (const juce::Button& button)
        {
            // The value is not looked at: a "dark" property set to false still selects the dark
            // look.
            return button.getProperties().contains ("dark");
        }
    }

    //==============================================================================
    juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
    {
        auto* gfx = SharedGfx::getInstance();
        return font.isBold() ? gfx->bold : gfx->regular;
    }

    //==============================================================================
    void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
    {
        const auto& palette = currentPalette();
        const auto& accent = accentColours();
        const juce::Colour start (accent.start), end (accent.end);

        // One unit stays free on each side of the button. The clamp keeps a button narrower than
        // two units from producing a negative size.
        const auto w = (float) juce::jmax (button.getWidth() - 2, 0);
        const auto h = (float) juce::jmax (button.getHeight() - 2, 0);
        const juce::Rectangle<float> inner (1.0f, 1.0f, w, h);

        // Tested before the dark look and left by an early return, so a dark button that is
        // toggled on shows the accent look until it is switched off.
        if (isPrimary (button))
        {
            g.setColour (start.withAlpha (shouldDrawButtonAsHighlighted ? 0.45f : 0.3f));
            // The glow reaches two units past the button on every side: at width 100, w is 98 and
            // the glow runs from -2 to 102. Under JUCE's normal clipping only the part inside the
            // bounds shows, as a thin rim around the inner shape. It has to be filled first, or it
            // would tint the button face.
            g.fillRoundedRectangle (-2.0f, -2.0f, juce::jmax (w + 6.0f, 0.0f), juce::jmax (h + 6.0f, 0.0f), 12.0f);

            auto c0 = start, c1 = end;

            if (shouldDrawButtonAsDown)
            {
                c0 = c0.darker (0.2f);
                c1 = c1.darker (0.2f);
            }

            // The gradient runs between opposite corners of the inner rectangle, so both accent
            // colours are reached in full at any button size.
            g.setGradientFill (juce::ColourGradient (c0, 1.0f, 1.0f, c1, w + 1.0f, h + 1.0f, false));
            g.fillRoundedRectangle (inner, 10.0f);
            return;
        }

        const auto dark = isDark (button);
        auto fill = dark ? darkButtonFill : juce::Colour (palette.controlBackground);

        if (shouldDrawButtonAsHighlighted)
            fill = fill.interpolatedWith (start, 0.08f);

        g.setColour (fill);
        g.fillRoundedRectangle (inner, 10.0f);

        // Hovering replaces the outline in both looks, so the accent edge wins over the fixed dark
        // outline as well.
        g.setColour (shouldDrawButtonAsHighlighted ? start.withAlpha (0.6f)
                                                   : (dark ? darkButtonOutline : juce::Colour (palette.outline)));
        // The stroke is centred on the edge of the inner rectangle and reaches half a unit
        // outwards; the one-unit inset keeps it from being clipped.
        g.drawRoundedRectangle (inner, 10.0f, 1.0f);
    }

    juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
    {
        // The text grows with the button between the two limits: a height of 40 gives 12.8, 30
        // would give 9.6 and is raised to 10, and 50 would give 16 and is held at 13.
        return makeFont (juce::jlimit (10.0f, 13.0f, (float) buttonHeight * 0.32f), FontWeights::bold);
    }

    void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
    {
        // Must use the same tests as the background: textPrimary is meant for the palette's own
        // control fill, not for the accent gradient or the fixed dark fill.
        const auto white = isPrimary (button) || isDark (button);
        g.setColour (white ? juce::Colours::white : juce::Colour (currentPalette().textPrimary));

        const auto font = getTextButtonFont (button, button.getHeight());
        drawTrackedText (g, button.getButtonText(), button.getLocalBounds().toFloat(), font, 2.2f,
                         juce::Justification::centred);
    }

    //==============================================================================
    void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
    {
        // The fill comes from the stored table but the border from the live accent pair, so after
        // an accent change the two match only once applyThemeColours() has run.
        g.fillAll (findColour (juce::PopupMenu::backgroundColourId));

        g.setColour (juce::Colour (accentColours().start).withAlpha (0.5f));
        g.drawRect (0, 0, width, height, 1);
    }

    juce::Font LookAndFeel::getPopupMenuFont()
    {
        return makeFont (14.0f, FontWeights::regular);
    }

    void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
    {
        g.setFont (makeFont (getPopupMenuFont().getHeight(), FontWeights::bold));
        g.setColour (findColour (juce::PopupMenu::headerTextColourId));

        // The text is inset by 12 on the left and 4 on the right, and sits at the bottom of the
        // upper four fifths of the area. In a row 20 high it rests on 16, leaving a small space
        // above the first item.
        g.drawFittedText (sectionName,
                          area.getX() + 12, area.getY(), area.getWidth() - 16, (int) ((float) area.getHeight() * 0.8f),
                          juce::Justification::bottomLeft, 1);
    }

    //==============================================================================
    juce::Font LookAndFeel::getAlertWindowTitleFont()
    {
        return makeFont (18.0f, FontWeights::bold);
    }

    juce::Font LookAndFeel::getAlertWindowMessageFont()
    {
        return makeFont (16.0f, FontWeights::regular);
    }

    juce::Font LookAndFeel::getAlertWindowFont()
    {
        return makeFont (14.0f, FontWeights::regular);
    }

    juce::Font LookAndFeel::getLabelFont (juce::Label& label)
    {
        // Follows the label's height within limits: 20 gives 12, while 30 would give 18 and is
        // held at 14.
        return makeFont (juce::jlimit (10.0f, 14.0f, (float) label.getHeight() * 0.6f), FontWeights::medium);
    }

    //==============================================================================
    void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float, float, juce::Slider& slider)
    {
        // The sweep is the knob's own; the slider's rotary angles only steer the mouse.
        drawKnob (g, juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height),
                  sliderPosProportional,
                  slider.getProperties().contains ("bipolar"),
                  slider.isMouseOverOrDragging (true),
                  slider.isEnabled());
    }

    //==============================================================================
    void applyThemeColours (juce::LookAndFeel& lookAndFeel)
    {
        const auto& palette = currentPalette();
        const auto light = lightTheme.load();
        const juce::Colour start (accentColours().start);

        const juce::Colour textPrimary (palette.textPrimary);
        // Menus and alert windows share the dark buttons' fill in the dark theme, so changing that
        // constant changes them too.
        const juce::Colour surface = light ? juce::Colours::white : darkButtonFill;

        lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, surface);
        lookAndFeel.setColour (juce::PopupMenu::textColourId, textPrimary);
        // A translucent tint over the surface rather than a solid fill, which is why highlighted
        // text can keep the normal text colour.
        lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, start.withAlpha (light ? 0.18f : 0.22f));
        lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, textPrimary);
        lookAndFeel.setColour (juce::PopupMenu::headerTextColourId, juce::Colour (palette.textSecondary));
        lookAndFeel.setColour (juce::Label::textColourId, textPrimary);
        lookAndFeel.setColour (juce::TextEditor::textColourId, textPrimary);
        lookAndFeel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (palette.controlBackground));
        lookAndFeel.setColour (juce::TextEditor::outlineColourId, juce::Colour (palette.outline));
        lookAndFeel.setColour (juce::TextEditor::focusedOutlineColourId, start);
        lookAndFeel.setColour (juce::TextEditor::highlightColourId, start.withAlpha (0.35f));
        lookAndFeel.setColour (juce::CaretComponent::caretColourId, start);
        // drawButtonText() picks its own colour and does not read these two entries; changing them
        // here leaves text buttons as they are.
        lookAndFeel.setColour (juce::TextButton::textColourOffId, textPrimary);
        lookAndFeel.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        // Transparent, so a slider's text box is drawn without a frame.
        lookAndFeel.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        lookAndFeel.setColour (juce::AlertWindow::backgroundColourId, surface);
        lookAndFeel.setColour (juce::AlertWindow::textColourId, textPrimary);
        lookAndFeel.setColour (juce::AlertWindow::outlineColourId, start);
    }
}
