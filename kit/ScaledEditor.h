#pragma once

#include "LookAndFeel.h"

namespace vav
{
    /** The family's editor base: the user interface is laid out once on a fixed
        1100 x 700 design canvas and shown through a scale transform of
        width / 1100, so resizing never lays anything out again.

        The base owns the look-and-feel, applies the theme remembered in
        "theme.txt", remembers the editor width about a second after the last
        resize, and calls tick() every 33 ms.

        A derived editor builds its content, hands it over with setContent(), and
        removes and deletes it in its own destructor: the base never owns it.

        Menus and dialogs opened with the editor's look-and-feel must not outlive it
        in that look: the destructor dismisses open menus that use it and hands any
        other window that still uses it (a save dialog) back to JUCE's look.
    */
    class ScaledEditor : public juce::AudioProcessorEditor,
                         public juce::Timer
    {
    public:
        static constexpr int designWidth = 1100;
        static constexpr int designHeight = 700;
        static constexpr int minWidth = 660;
        static constexpr int maxWidth = 1760;
        static constexpr int minHeight = 420;
        static constexpr int maxHeight = 1120;
        static constexpr double aspectRatio = (double) designWidth / (double) designHeight;
        static constexpr int timerIntervalMs = 33;
        static constexpr int saveDelayTicks = 30;

        explicit ScaledEditor (juce::AudioProcessor& processorToEdit);
        ~ScaledEditor() override;

        /** Shows the content, sets the size rules, restores the remembered width
            and starts the timer. Call once, after the content is built. */
        void setContent (juce::Component* newContent);

        void paint (juce::Graphics& g) override;
        void resized() override;

        /** Called first in every timer callback; the product editor's periodic work. */
        virtual void tick();

        void timerCallback() override;

        juce::Component* getContent() const noexcept    { return content; }
        bool isSizeReady() const noexcept               { return sizeReady; }
        bool isSizeDirty() const noexcept               { return sizeDirty; }
        int getSaveCountdown() const noexcept           { return saveCountdown; }
        LookAndFeel& getKitLookAndFeel() noexcept       { return lookAndFeel; }

    protected:
        /** Writes the current width when a resize has not been saved yet. */
        void savePendingWidth();

        LookAndFeel lookAndFeel;
        juce::Component* content = nullptr;
        bool sizeReady = false;
        bool sizeDirty = false;
        int saveCountdown = 0;

    private:
        void saveWidth();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaledEditor)
    };
}
