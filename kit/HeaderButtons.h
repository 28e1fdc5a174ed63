#pragma once

#include <JuceHeader.h>

#include <functional>

namespace vav
{
    /** The glyph an IconButton shows. */
    enum class IconKind : int
    {
        chevronLeft = 0,    // previous preset
        chevronRight = 1,   // next preset
        gear = 2            // settings
    };

    /** The rounded box the header controls share: the bounds inset by half a unit,
        so that a one-unit outline lands on whole pixels at scale 1. */
    juce::Rectangle<float> getControlBox (int width, int height);

    /** The face of an icon button of the given size; the hover outline is drawn
        when highlighted is set. */
    void drawIconButton (juce::Graphics& g, int width, int height, IconKind kind, bool highlighted);

    /** The face of the light/dark switch for the theme in force. */
    void drawThemeToggle (juce::Graphics& g, int width, int height);

    /** The face of the preset field showing the given name. */
    void drawPresetBox (juce::Graphics& g, int width, int height, const juce::String& name, bool highlighted);

    //==============================================================================
    /** A square header button with a chevron or a gear. A click counts only when the
        mouse is released over the button, so a press can still be dragged away. When
        the click opens a menu or dialog, the button is painted again once it closes. */
    class IconButton : public juce::Component
    {
    public:
        explicit IconButton (IconKind kindToShow);

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        std::function<void()> onClick;
        const IconKind kind;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
    };

    //==============================================================================
    /** The two-segment light/dark switch. Every release flips the process-wide theme
        and remembers it in "theme.txt"; recolouring the editor is left to onClick. */
    class ThemeToggle : public juce::Component
    {
    public:
        ThemeToggle();

        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics& g) override;

        std::function<void()> onClick;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeToggle)
    };

    //==============================================================================
    /** The field that shows the current preset and opens the preset menu on any release;
        it is painted again once that menu, and any dialog opened from it, has closed.
        setName() sets the name shown; the component's own name stays as it is. */
    class PresetBox : public juce::Component
    {
    public:
        PresetBox();

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void setName (const juce::String& newName) override;
        void paint (juce::Graphics& g) override;

        std::function<void()> onClick;
        juce::String presetName { "Default" };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
    };
}
