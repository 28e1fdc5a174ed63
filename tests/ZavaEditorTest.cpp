/*
 * Drives the product editor against a real processor and checks what each tick() makes of the
 * engine's values. Each test opens the editor through the fixture, writes levels or parameters
 * into the processor, calls tick() by hand instead of waiting for the timer, then reads the
 * history, fader, meters or knob inside the content. Other tests cover what lies outside a tick:
 * the accent, the remembered window width and the theme switch. The accent, the theme and the
 * width file live outside the editor, so they can carry over from one editor to the next.
 */
#include "TestSupport.h"

#include "editor/ZavaEditor.h"
#include "kit/LookAndFeel.h"
#include "kit/Theme.h"
#include "processor/Parameters.h"
#include "processor/ZavaProcessor.h"

#include <cmath>

namespace
{
    /** Counts the look-and-feel changes that reach a component inside the content. */
    struct LookAndFeelProbe : public juce::Component
    {
        void lookAndFeelChanged() override { ++changes; }
        int changes = 0;
    };

    class ZavaEditorTest : public ::testing::Test
    {
    protected:
        // Replaces an open editor by assignment: the new one is built before the old one is
        // destroyed, so both share the processor for a moment. Tests that need the old one gone
        // first call editor.reset().
        ZavaEditor& openEditor()
        {
            editor = std::make_unique<ZavaEditor> (processor);
            return *editor;
        }

        ZavaContent& content() { return editor->getZavaContent(); }

        // The newest column has index count - 1, which slotOf turns into a position in the ring.
        // At least one tick must have run, or the index would be -1.
        float newestColumn (const float (&ring)[ZavaScreen::historySize])
        {
            const auto& history = content().screen.getHistory();
            return ring[history.slotOf (history.count - 1)];
        }

        TemporaryHome home;
        // Stands before the processor and the editor, so it is destroyed after both. Starting from
        // the kit's accents lets a test tell that the editor put the product's own in force.
        ThemeScope theme { false, kitAccents };
        ZavaProcessor processor;
        // Declared last and so destroyed first, while the processor it was built on still exists.
        std::unique_ptr<ZavaEditor> editor;
    };
}

//==============================================================================
TEST_F (ZavaEditorTest, ProcessorOpensTheProductEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    EXPECT_NE (dynamic_cast<ZavaEditor*> (created.get()), nullptr);
}

TEST_F (ZavaEditorTest, ConstructionPutsTheProductAccentInForceBeforeTheContent)
{
    auto& ed = openEditor();

    EXPECT_EQ (vav::accentColours().start, 0xffa3f05au);
    EXPECT_EQ (vav::accentColours().end, 0xff2ec8ffu);

    // The look-and-feel got the product's accent, not the kit's.
    auto& lookAndFeel = ed.getKitLookAndFeel();
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xffa3f05a));
    EXPECT_EQ (lookAndFeel.findColour (juce::CaretComponent::caretColourId), juce::Colour (0xffa3f05a));
    EXPECT_EQ (&ed.getLookAndFeel(), &lookAndFeel);

    EXPECT_EQ (ed.getContent(), &content());
    EXPECT_EQ (content().getParentComponent(), &ed);
    EXPECT_TRUE (ed.isTimerRunning());
    // 33 ms gives about 30 ticks a second. Everything counted in ticks depends on it: a meter hold
    // of 45 ticks lasts about 1.5 s.
    EXPECT_EQ (ed.getTimerInterval(), 33);
    // Taking the opening size must not count as a resize, or merely opening and closing would
    // write the width file.
    EXPECT_FALSE (ed.isSizeDirty());

    // The accent outlives the editor.
    editor.reset();
    EXPECT_EQ (vav::accentColours().start, 0xffa3f05au);
}

TEST_F (ZavaEditorTest, OpensAtTheRememberedWidth)
{
    // The height follows from 1100:700, so 900 gives 900 * 700 / 1100 = 572.7, rounded to 573. The
    // limits 660 and 1760 are themselves accepted; one pixel beyond either, or text that is no
    // number, gives the default width and not the nearest limit.
    const struct { const char* fileText; int width, height; } cases[] =
    {
        { nullptr, 1100, 700 },
        { "900",   900,  573 },
        { "660",   660,  420 },
        { "1760",  1760, 1120 },
        { "659",   1100, 700 },
        { "1761",  1100, 700 },
        { "wide",  1100, 700 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileText != nullptr ? c.fileText : "no file");
        const auto file = vav::getWindowSizeFile();
        file.deleteFile();

        if (c.fileText != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (c.fileText));
        }

        auto& ed = openEditor();
        EXPECT_EQ (ed.getWidth(), c.width);
        EXPECT_EQ (ed.getHeight(), c.height);
        // The content keeps its 1100 x 700 layout at every window size; only its transform scales,
        // here by c.width / 1100, about 0.818 for 900.
        EXPECT_EQ (content().getBounds(), juce::Rectangle<int> (0, 0, 1100, 700));
        EXPECT_FLOAT_EQ (content().getTransform().mat00, (float) c.width / 1100.0f);
        EXPECT_FALSE (ed.isSizeDirty());
        editor.reset();
    }
}

TEST_F (ZavaEditorTest, ClosingWritesAPendingWidthAndNothingElse)
{
    const auto file = vav::getWindowSizeFile();

    openEditor();
    editor.reset();
    EXPECT_FALSE (file.exists());

    // The editor closes straight after the resize, with no tick between, so the pending width has
    // to be written on closing. Only the width is stored, as the height can be derived from it.
    openEditor().setSize (900, 573);
    ASSERT_TRUE (editor->isSizeDirty());
    editor.reset();
    EXPECT_EQ (file.loadFileAsString(), "900");
}

//==============================================================================
TEST_F (ZavaEditorTest, TickTakesThePeakHoldsAndAddsOneColumn)
{
    auto& ed = openEditor();
    auto& engine = processor.engine;
    const auto& history = content().screen.getHistory();

    // The holds are linear gains and the history is in decibels: 20 * log10 (0.5) is -6.0206 and
    // 20 * log10 (0.25) is -12.0412.
    engine.inputPeakHold = 0.5f;
    engine.outputPeakHold = 0.25f;
    engine.gainDb = 2.5f;
    engine.effectiveTargetDb = -21.0f;
    ed.tick();

    // A tick leaves the holds at zero, so each column covers only the audio since the tick before.
    EXPECT_EQ (engine.inputPeakHold.load(), 0.0f);
    EXPECT_EQ (engine.outputPeakHold.load(), 0.0f);
    ASSERT_EQ (history.count, 1);
    EXPECT_NEAR (newestColumn (history.inputDb), -6.0206f, 1.0e-3f);
    EXPECT_NEAR (newestColumn (history.outputDb), -12.0412f, 1.0e-3f);
    EXPECT_FLOAT_EQ (newestColumn (history.gainDb), 2.5f);
    EXPECT_FLOAT_EQ (history.targetDb, -21.0f);

    // Nothing new since the last tick reads as silence, never as log (0);
    // a hold below the floor stops at it.
    ed.tick();
    EXPECT_EQ (history.count, 2);
    EXPECT_FLOAT_EQ (newestColumn (history.inputDb), -100.0f);
    EXPECT_FLOAT_EQ (newestColumn (history.outputDb), -100.0f);

    // 1.0e-7 would be -140 dB, well under the floor of -100.
    engine.inputPeakHold = 1.0e-7f;
    ed.tick();
    EXPECT_FLOAT_EQ (newestColumn (history.inputDb), -100.0f);
}

TEST_F (ZavaEditorTest, LeveledValueNeedsAVoice)
{
    auto& ed = openEditor();

    // With a voice, the leveled value is vocal level plus gain plus output: -89.9 + 3 + 2 = -84.9.
    // The vocal level must be above -90; at exactly -90 the column gets the floor of -100,
    // whatever the gain and output are.
    const struct { float vocalDb, gainDb, outputDb, leveledDb; } cases[] =
    {
        { -100.0f, 3.0f,  0.0f, -100.0f },
        { -90.0f,  3.0f,  6.0f, -100.0f },
        { -89.9f,  3.0f,  2.0f, -84.9f },
        { -30.0f, -2.5f, -1.0f, -33.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.vocalDb);
        processor.engine.vocalLevelDb = c.vocalDb;
        processor.engine.gainDb = c.gainDb;
        setPlain (processor, ParameterIds::output, c.outputDb);
        ed.tick();
        EXPECT_NEAR (newestColumn (content().screen.getHistory().leveledDb), c.leveledDb, 1.0e-4f);
    }
}

TEST_F (ZavaEditorTest, GainReadoutRefreshesOnlyPastTheThresholdOrOnARangeChange)
{
    auto& ed = openEditor();
    auto& fader = content().fader;

    // Binary fractions keep the differences exact.
    const struct { float gainDb, rangeDb, shownGainDb, shownRangeDb; } steps[] =
    {
        { 0.0f,      6.0f, 0.0f,      6.0f },
        { 0.015625f, 6.0f, 0.0f,      6.0f },   // below the threshold
        { 0.02f,     6.0f, 0.0f,      6.0f },   // exactly the threshold is not past it
        { 0.25f,     6.0f, 0.25f,     6.0f },
        { 0.265625f, 6.0f, 0.25f,     6.0f },
        { 0.265625f, 9.0f, 0.265625f, 9.0f },   // a range change takes the small move along
        { -3.0f,     9.0f, -3.0f,     9.0f },
    };

    // The rows build on each other, since each gain is compared with the value still shown, not
    // with the previous row's. In the fifth row 0.265625 is only 0.015625 away from the shown
    // 0.25, so the readout stays.
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.gainDb);
        processor.engine.gainDb = s.gainDb;
        setPlain (processor, ParameterIds::range, s.rangeDb);
        ed.tick();
        EXPECT_EQ (fader.shownGainDb, s.shownGainDb);
        EXPECT_EQ (fader.shownRangeDb, s.shownRangeDb);
    }
}

TEST_F (ZavaEditorTest, MetersFallSlowlyAndHoldTheirPeak)
{
    auto& ed = openEditor();
    auto& engine = processor.engine;
    auto& c = content();

    engine.inputPeak = 1.0f;
    engine.outputPeak = 0.5f;
    ed.tick();

    EXPECT_FLOAT_EQ (c.inMeter.level, 1.0f);
    EXPECT_FLOAT_EQ (c.inMeter.peak, 1.0f);
    EXPECT_NEAR (c.outMeter.level, vav::gainToMeterPosition (0.5f, -60.0f), 1.0e-6f);
    EXPECT_EQ (c.inHoldTicks, 45);

    engine.inputPeak = 0.001f;
    engine.outputPeak = 0.0f;

    // The first tick set the hold to 45. The peak still stands after 44 more ticks, and from the
    // 45th on it loses a tenth per tick: 1.0, 0.9, 0.81.
    for (int tick = 1; tick <= 44; ++tick)
        ed.tick();

    // The level falls by a factor of 0.86 per tick but not below the current input. After 44 ticks
    // it is about 0.0013, still just above the input of 0.001.
    EXPECT_NEAR (c.inLevel, juce::jmax (std::pow (0.86f, 44.0f), 0.001f), 1.0e-6f);
    EXPECT_FLOAT_EQ (c.inPeakHold, 1.0f);
    EXPECT_FLOAT_EQ (c.inMeter.peak, 1.0f);

    ed.tick();
    EXPECT_FLOAT_EQ (c.inPeakHold, 0.9f);
    ed.tick();
    EXPECT_FLOAT_EQ (c.inPeakHold, 0.81f);
    EXPECT_NEAR (c.inMeter.peak, vav::gainToMeterPosition (0.81f, -60.0f), 0.005f);
    EXPECT_FLOAT_EQ (c.outPeakHold, 0.5f * 0.81f);

    // Silence maps to the floor: no peak mark.
    engine.inputPeak = 0.0f;
    // Falling by a factor only approaches zero, so the level and the hold are cleared by hand to
    // reach the floor in one tick.
    c.inPeakHold = 0.0f;
    c.inLevel = 0.0f;
    ed.tick();
    EXPECT_EQ (c.inMeter.level, 0.0f);
    EXPECT_LE (c.inMeter.peak, 0.0f);
}

TEST_F (ZavaEditorTest, MusicKnobFollowsTheSidechain)
{
    auto& ed = openEditor();
    auto& knob = content().musicKnob;

    EXPECT_TRUE (knob.isEnabled());
    EXPECT_FLOAT_EQ (knob.getAlpha(), 1.0f);

    // The repeated first row checks that a tick without a change keeps the knob's state.
    const struct { float sidechain; bool enabled; float alpha; } steps[] =
    {
        { 0.0f, false, 0.45f },
        { 0.0f, false, 0.45f },
        { 1.0f, true,  1.0f },
        { 0.0f, false, 0.45f },
    };

    for (const auto& s : steps)
    {
        setPlain (processor, ParameterIds::sidechain, s.sidechain);
        ed.tick();
        EXPECT_EQ (knob.isEnabled(), s.enabled);
        // JUCE keeps a component's alpha in eight bits, so 0.45 reads back as 115 / 255, about
        // 0.451.
        EXPECT_NEAR (knob.getAlpha(), s.alpha, 0.003f);
    }
}

TEST_F (ZavaEditorTest, ReopenedEditorStartsWithAnEmptyHistoryAndStillMeters)
{
    processor.engine.inputPeak = 0.7f;
    openEditor();

    for (int i = 0; i < 5; ++i)
        editor->tick();

    // History, levels and holds belong to the editor's content, so a new editor starts from zero
    // although the engine still has an input peak of 0.7.
    openEditor();
    EXPECT_EQ (content().screen.getHistory().count, 0);
    EXPECT_EQ (content().inLevel, 0.0f);
    EXPECT_EQ (content().inPeakHold, 0.0f);
    EXPECT_EQ (content().inHoldTicks, 0);
}

//==============================================================================
TEST_F (ZavaEditorTest, ThemeSwitchRecoloursTheLookAndFeelAndEveryChild)
{
    auto& ed = openEditor();
    auto& lookAndFeel = ed.getKitLookAndFeel();
    LookAndFeelProbe probe;
    // Added without being made visible, so the probe stays out of the snapshots. It sits two
    // levels below the editor, so a change has to travel down through the content to reach it.
    content().screen.addChildComponent (probe);

    const auto snapshot = [&] { return ed.createComponentSnapshot (ed.getLocalBounds(), true, 1.0f); };
    const auto before = snapshot();

    click (content().header.themeToggle);
    ASSERT_TRUE (vav::lightTheme.load());

    const auto& light = vav::lightPalette();
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::textColourId), juce::Colour (light.textPrimary));
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::backgroundColourId), juce::Colour (light.controlBackground));
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xffa3f05a));
    EXPECT_GE (probe.changes, 1);

    // The window behind the controls and a child's face both change.
    const auto after = snapshot();
    const juce::Colour lightWindow (light.windowBackground), darkWindow (vav::darkPalette().windowBackground);
    // Adds up the differences of the three channels and allows less than 40, so the window need
    // not have exactly the palette's colour at that pixel.
    const auto nearTo = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) < 40;
    };

    EXPECT_TRUE (nearTo (before.getPixelAt (8, 690), darkWindow));
    EXPECT_TRUE (nearTo (after.getPixelAt (8, 690), lightWindow));
    EXPECT_NE (before.getPixelAt (60, 250), after.getPixelAt (60, 250));     // inside the history display

    content().screen.removeChildComponent (&probe);
    click (content().header.themeToggle);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::textColourId), juce::Colour (vav::darkPalette().textPrimary));
}
