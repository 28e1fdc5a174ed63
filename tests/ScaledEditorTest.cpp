/*
 * Tests the scaling editor base: reading the remembered theme and width, scaling fixed-size
 * content to the window's width, and saving a changed width after a delay. Two small subclasses
 * drive it, one bare and one that owns a content component and counts ticks. The tests call the
 * timer callback by hand, so the delay is measured in exact ticks without waiting. A resize marks
 * the width as pending and starts a countdown, and the file is written when that runs out or when
 * the editor is destroyed first.
 */
#include "TestSupport.h"

#include "kit/ScaledEditor.h"
#include "kit/Theme.h"
#include "processor/ZavaProcessor.h"

namespace
{
    /** An editor base with nothing added: what the base constructor alone leaves. */
    class BareEditor : public vav::ScaledEditor
    {
    public:
        using vav::ScaledEditor::ScaledEditor;
    };

    /** The smallest complete editor: a plain content component that it owns and
        deletes itself, and a count of the ticks it receives. */
    class TestEditor : public vav::ScaledEditor
    {
    public:
        explicit TestEditor (juce::AudioProcessor& p)
            : vav::ScaledEditor (p)
        {
            // The content must exist before setContent(), which gives the editor its size and
            // starts its timer.
            ownedContent = std::make_unique<juce::Component>();
            setContent (ownedContent.get());
        }

        // The pending width is left to the base's destructor, which is what these tests watch.
        ~TestEditor() override
        {
            // Detaches the content and clears the base's pointer before deleting it, because the
            // base's destructor still runs after this one and must not find a dangling pointer.
            removeChildComponent (ownedContent.get());
            content = nullptr;
            ownedContent.reset();
        }

        void tick() override
        {
            ++ticks;
            // Notes whether a save was still pending during the tick, which reveals the order of
            // tick and save within one timer callback.
            sizeDirtyAtLastTick = isSizeDirty();
        }

        int ticks = 0;
        bool sizeDirtyAtLastTick = false;
        std::unique_ptr<juce::Component> ownedContent;
    };

    class ScaledEditorTest : public ::testing::Test
    {
    protected:
        // The theme is a global of the whole process, so a light theme left behind would leak into
        // later tests.
        void TearDown() override { vav::lightTheme = false; }

        static void writeText (const juce::File& file, const juce::String& text)
        {
            ASSERT_TRUE (file.replaceWithText (text, false, false, "\r\n"));
        }

        static juce::String readWidthFile()
        {
            return vav::getWindowSizeFile().loadFileAsString();
        }

        static float contentScale (const vav::ScaledEditor& editor)
        {
            // The horizontal scale factor of the transform.
            return editor.getContent()->getTransform().mat00;
        }

        void tickTimes (TestEditor& editor, int count)
        {
            for (int i = 0; i < count; ++i)
                editor.timerCallback();
        }

        // Declared before the processor, so it is set up first and torn down last.
        TemporaryHome home;
        ZavaProcessor processor;
    };
}

//==============================================================================
TEST_F (ScaledEditorTest, ConstructionInstallsTheLookAndFeelAndNothingElse)
{
    // Without setContent() there is no size, no timer and nothing to save.
    BareEditor editor (processor);

    EXPECT_EQ (&editor.getLookAndFeel(), &editor.getKitLookAndFeel());
    EXPECT_EQ (editor.getContent(), nullptr);
    EXPECT_EQ (editor.getWidth(), 0);
    EXPECT_EQ (editor.getHeight(), 0);
    EXPECT_EQ (editor.getNumChildComponents(), 0);
    EXPECT_FALSE (editor.isTimerRunning());
    EXPECT_FALSE (editor.isSizeReady());
    EXPECT_FALSE (editor.isSizeDirty());
    EXPECT_EQ (editor.getSaveCountdown(), 0);
}

TEST_F (ScaledEditorTest, ThemeFileIsReadAndTheColoursFollowIt)
{
    struct Case { const char* contents; bool initial; bool expected; };

    // In the cases with a file the initial theme is the opposite of the expected one, so a file
    // that was not read would show.
    const Case cases[] = {
        { "light", false, true },
        { "dark",  true,  false },
        { nullptr, true,  true },     // no file: the process keeps its theme
        { nullptr, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.contents != nullptr ? c.contents : "no file") + (c.initial ? ", was light" : ", was dark"));
        const auto themeFile = vav::getThemeFile();
        // Removes what the previous case wrote; the cases without a file depend on it.
        themeFile.deleteFile();

        if (c.contents != nullptr)
            writeText (themeFile, c.contents);

        // Must be set before the editor is built, since its constructor reads the theme.
        vav::lightTheme = c.initial;
        BareEditor editor (processor);

        EXPECT_EQ (vav::lightTheme.load(), c.expected);
        const auto& palette = c.expected ? vav::lightPalette() : vav::darkPalette();
        EXPECT_EQ (editor.getKitLookAndFeel().findColour (juce::Label::textColourId), juce::Colour (palette.textPrimary));
    }
}

TEST_F (ScaledEditorTest, RememberedWidthGivesSizeAndScale)
{
    struct Case { const char* contents; int width; int height; float scale; };

    // The height is the width times 700 / 1100, rounded: 900 gives 572.7 and so 573, and the scale
    // is 900 / 1100. Widths outside 660 to 1760 are not clamped but replaced by the default 1100.
    const Case cases[] = {
        { "660",   660,  420,  0.6f },
        { "900",   900,  573,  0.8181818f },
        { "1000",  1000, 636,  0.9090909f },
        { "1100",  1100, 700,  1.0f },
        { "1200",  1200, 764,  1.0909091f },
        { "1500",  1500, 955,  1.3636364f },
        { "1760",  1760, 1120, 1.6f },
        { "659",   1100, 700,  1.0f },
        { "1761",  1100, 700,  1.0f },
        { nullptr, 1100, 700,  1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.contents != nullptr ? c.contents : "no file");
        vav::getWindowSizeFile().deleteFile();

        if (c.contents != nullptr)
            writeText (vav::getWindowSizeFile(), c.contents);

        TestEditor editor (processor);

        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
        EXPECT_NEAR (contentScale (editor), c.scale, 1.0e-6f);
        // The content keeps its design size at any window size; only its transform changes.
        EXPECT_EQ (editor.getContent()->getBounds(), juce::Rectangle<int> (0, 0, 1100, 700));
        EXPECT_TRUE (editor.getContent()->isVisible());
    }
}

TEST_F (ScaledEditorTest, SetContentAppliesTheSizeRulesWithoutSchedulingASave)
{
    TestEditor editor (processor);

    EXPECT_TRUE (editor.isSizeReady());
    EXPECT_FALSE (editor.isSizeDirty());
    EXPECT_EQ (editor.getSaveCountdown(), 0);
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), 33);
    EXPECT_TRUE (editor.isResizable());
    EXPECT_EQ (editor.getChildComponent (0), editor.ownedContent.get());

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 660);
    EXPECT_EQ (constrainer->getMinimumHeight(), 420);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1760);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1120);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1100.0 / 700.0);

    // Well past the 30 ticks of a save delay, so a save wrongly scheduled by setContent() would
    // have happened by now.
    tickTimes (editor, 100);
    EXPECT_FALSE (vav::getWindowSizeFile().exists());
}

TEST_F (ScaledEditorTest, ContentScaleFollowsTheWidthOnly)
{
    TestEditor editor (processor);

    // Sizes a host may force on the editor, ignoring its aspect ratio.
    editor.setSize (880, 900);
    EXPECT_NEAR (contentScale (editor), 0.8f, 1.0e-6f);
    EXPECT_NEAR (editor.getContent()->getTransform().mat11, 0.8f, 1.0e-6f);
    EXPECT_EQ (editor.getContent()->getBounds(), juce::Rectangle<int> (0, 0, 1100, 700));

    editor.setSize (1320, 300);
    EXPECT_NEAR (contentScale (editor), 1.2f, 1.0e-6f);
}

TEST_F (ScaledEditorTest, BurstOfResizesIsWrittenOnceThirtyTicksAfterTheLast)
{
    TestEditor editor (processor);
    const auto sizeFile = vav::getWindowSizeFile();

    // A drag: a resize every few ticks, each one restarting the count.
    for (int width = 700; width <= 1000; width += 50)
    {
        // Seven resizes, from 700 to 1000 in steps of 50. Ten ticks after each leave 20 on the
        // countdown, and the next resize sets it back to 30.
        editor.setSize (width, juce::roundToInt (width * 700.0 / 1100.0));
        EXPECT_TRUE (editor.isSizeDirty());
        EXPECT_EQ (editor.getSaveCountdown(), 30);
        tickTimes (editor, 10);
        EXPECT_FALSE (sizeFile.exists());
    }

    // The last resize left 20 ticks, so 19 more stop just short of the save.
    tickTimes (editor, 19);
    EXPECT_FALSE (sizeFile.exists());
    EXPECT_EQ (editor.getSaveCountdown(), 1);

    tickTimes (editor, 1);
    EXPECT_EQ (readWidthFile(), "1000");
    EXPECT_FALSE (editor.isSizeDirty());
    EXPECT_EQ (editor.getSaveCountdown(), 0);

    // The tick runs before the save step: on the saving tick a save was still pending.
    EXPECT_TRUE (editor.sizeDirtyAtLastTick);
    // Ten ticks for each of the seven resizes and 20 after the drag: 90 in all.
    EXPECT_EQ (editor.ticks, 7 * 10 + 20);

    // With the file gone, any further write would bring it back and be noticed.
    ASSERT_TRUE (sizeFile.deleteFile());
    tickTimes (editor, 100);
    EXPECT_FALSE (sizeFile.exists());
}

TEST_F (ScaledEditorTest, DestructionWritesAPendingWidthAtOnceAndOtherwiseNothing)
{
    const auto sizeFile = vav::getWindowSizeFile();

    {
        TestEditor editor (processor);
        editor.setSize (1320, 840);
        // Half of the delay, so the width is still pending when the editor is destroyed at the end
        // of the block.
        tickTimes (editor, 15);
        EXPECT_FALSE (sizeFile.exists());
    }

    EXPECT_EQ (readWidthFile(), "1320");

    {
        TestEditor editor (processor);
        // Picks up the width that the first editor wrote on destruction. Restoring it must not
        // count as a change, so destroying this editor leaves the deleted file absent.
        EXPECT_EQ (editor.getWidth(), 1320);
        ASSERT_TRUE (sizeFile.deleteFile());
    }

    EXPECT_FALSE (sizeFile.exists());

    {
        TestEditor editor (processor);
        editor.setSize (900, 573);
        // Here the delay runs out and the width is saved, which clears the pending state.
        // Destruction then has nothing left to write.
        tickTimes (editor, 30);
        ASSERT_EQ (readWidthFile(), "900");
        ASSERT_TRUE (sizeFile.deleteFile());
    }

    EXPECT_FALSE (sizeFile.exists());
}

TEST_F (ScaledEditorTest, TheBaseAloneSavesWidthsToo)
{
    // An editor without a tick of its own, and with its content left to the base's rules.
    juce::Component plainContent;
    {
        BareEditor editor (processor);
        editor.setContent (&plainContent);
        editor.setSize (990, 630);

        for (int i = 0; i < 30; ++i)
            editor.timerCallback();

        EXPECT_EQ (readWidthFile(), "990");
        // The component belongs to the test and outlives the editor, so it is only detached here,
        // not deleted.
        editor.removeChildComponent (&plainContent);
    }
}

TEST_F (ScaledEditorTest, PaintFillsTheWindowBackgroundOfTheTheme)
{
    for (const bool light : { false, true })
    {
        SCOPED_TRACE (light ? "light" : "dark");
        vav::lightTheme = light;
        BareEditor editor (processor);

        // Starts out cleared to transparent, so a pixel that was not painted cannot pass for the
        // background.
        juce::Image image (juce::Image::ARGB, 20, 10, true);
        {
            juce::Graphics g (image);
            editor.paint (g);
        }

        const juce::Colour expected (light ? 0xffe7ebf3u : 0xff070a10u);
        // Two opposite corners show that the whole image is filled. The editor itself never gets a
        // size, so the fill must not depend on its bounds.
        EXPECT_EQ (image.getPixelAt (0, 0), expected);
        EXPECT_EQ (image.getPixelAt (19, 9), expected);
    }
}
