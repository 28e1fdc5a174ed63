#include "ScaledEditor.h"

#include "Theme.h"

#include <cmath>

namespace vav
{
    namespace
    {
        /** Menus and dialogs opened from the editor draw with its look-and-feel, which
            goes with the editor. An open menu closes as if dismissed; any other window,
            a save dialog among them, stays open in JUCE's own look. */
        void releaseWindowsUsing (juce::LookAndFeel& lookAndFeel, const juce::Component& editor)
        {
            auto& desktop = juce::Desktop::getInstance();

            for (int i = desktop.getNumComponents(); --i >= 0;)
            {
                auto* window = desktop.getComponent (i);

                if (window == nullptr || window == &editor || &window->getLookAndFeel() != &lookAndFeel)
                    continue;

                if (dynamic_cast<juce::AlertWindow*> (window) == nullptr && window->isCurrentlyModal (false))
                {
                    window->exitModalState (0);
                    window->setVisible (false);
                }

                window->setLookAndFeel (nullptr);
            }
        }
    }

    ScaledEditor::ScaledEditor (juce::AudioProcessor& processorToEdit)
        : juce::AudioProcessorEditor (processorToEdit)
    {
        // The colours go in once with the theme the process already has, and
        // again once "theme.txt" has had its say.
        applyThemeColours (lookAndFeel);
        loadThemeFile (getThemeFile());
        applyThemeColours (lookAndFeel);

        setLookAndFeel (&lookAndFeel);

        // paint() fills every pixel, so nothing behind the editor need be painted.
        setOpaque (true);
    }

    ScaledEditor::~ScaledEditor()
    {
        stopTimer();
        savePendingWidth();
        releaseWindowsUsing (lookAndFeel, *this);
        setLookAndFeel (nullptr);
    }

    void ScaledEditor::setContent (juce::Component* newContent)
    {
        content = newContent;
        addAndMakeVisible (content);

        setResizable (true, true);

        // Both of these can resize the editor already; sizeReady is still false,
        // so neither counts as a resize to remember.
        setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);

        if (auto* sizeRules = getConstrainer())
            sizeRules->setFixedAspectRatio (aspectRatio);

        const auto width = readWindowWidth (getWindowSizeFile());
        const auto height = juce::roundToInt ((float) width * (float) designHeight / (float) designWidth);
        setSize (width, height);

        sizeReady = true;
        startTimer (timerIntervalMs);
    }

    void ScaledEditor::paint (juce::Graphics& g)
    {
        // What an opaque content covers with whole pixels shows the content
        // only, so the background is filled around it. Where the window's own
        // scale could round that edge into a pixel that the content only partly
        // covers, a pixel more is left to the background.
        if (content != nullptr && content->isVisible() && content->isOpaque())
        {
            const auto area = content->getBounds().toFloat().transformedBy (content->getTransform());
            auto covered = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (area.getX()), (int) std::ceil (area.getY()),
                                                                    (int) std::floor (area.getRight()), (int) std::floor (area.getBottom()));

            if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
                covered = covered.reduced (1);

            g.excludeClipRegion (covered);
        }

        g.fillAll (juce::Colour (currentPalette().windowBackground));
    }

    void ScaledEditor::resized()
    {
        if (content == nullptr)
            return;

        // Only the width sets the scale: a host that forces another aspect ratio
        // shows background below the content or cuts its bottom off.
        content->setBounds (0, 0, designWidth, designHeight);
        content->setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) designWidth));

        if (sizeReady)
        {
            sizeDirty = true;
            saveCountdown = saveDelayTicks;
        }
    }

    void ScaledEditor::tick()
    {
    }

    void ScaledEditor::timerCallback()
    {
        tick();

        if (sizeDirty && saveCountdown > 0)
        {
            --saveCountdown;

            if (saveCountdown == 0)
                saveWidth();
        }
    }

    void ScaledEditor::savePendingWidth()
    {
        if (sizeDirty)
            saveWidth();
    }

    void ScaledEditor::saveWidth()
    {
        // A failed write is not retried: the next resize schedules a new one.
        getWindowSizeFile().replaceWithText (juce::String (getWidth()), false, false, "\r\n");
        sizeDirty = false;
    }
}
