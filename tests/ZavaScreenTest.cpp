/*
 * Checks what the level history screen stores and paints. A bench builds a processor and a screen
 * in one theme, pushes columns of decibel readings, then paints into an image in memory, with no
 * window. The tests read that image by pixel, by counting near colours, or by comparing a region
 * with a second bench that differs only in the feature under test. Expected positions come from
 * the same layout numbers throughout: centre line at y 140, 2 units per dB, 330 columns across 735
 * units. The picture written by the last test is compared with nothing.
 */
#include "editor/ZavaScreen.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"
#include "processor/Parameters.h"
#include "processor/ZavaProcessor.h"

#include "TestSupport.h"

#include <cmath>

namespace
{
    // Taken from the product's own accents, so the expected colours below move with them.
    constexpr uint32_t productAccentStart = productAccents.start;
    constexpr uint32_t productAccentEnd = productAccents.end;
    // The pixel positions in the tests hold for this size only: a column is 735 / 330 = 2.227
    // wide, and a height of 369 puts the middle of the gain strip at y 298.5.
    constexpr int screenWidth = 735;
    constexpr int screenHeight = 369;
    // Lies under both floors, -48 dB for bars and -60 dB for the leveled line, so a reading of
    // this value draws neither. As a target it folds the band onto the centre line.
    constexpr float silentDb = -100.0f;

    /** Pixels of the area within the tolerance of the colour. */
    int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
    {
        int n = 0;

        // The right and bottom edges are exclusive: an area at x 711 with width 8 covers pixels
        // 711 to 718.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (argbDifference (image.getPixelAt (x, y), colour) <= tolerance)
                    ++n;

        return n;
    }

    juce::Colour accentStart() { return juce::Colour (productAccentStart); }
    juce::Colour accentEnd() { return juce::Colour (productAccentEnd); }

    // Both colours are opaque, so a plain input bar can be compared exactly, without a tolerance.
    juce::Colour inputBarColour (bool light) { return juce::Colour (light ? 0xffc3cad6 : 0xff2a3241); }

    /** A screen at its laid-out size on a real parameter tree, in one theme. */
    struct ScreenBench
    {
        explicit ScreenBench (bool light)
            : theme (light), isLight (light)
        {
            screen.setSize (screenWidth, screenHeight);
        }

        juce::Image render()
        {
            // Starts out cleared, so pixels that paint leaves alone are equal in two renders and
            // can be compared.
            juce::Image image (juce::Image::ARGB, screenWidth, screenHeight, true);
            juce::Graphics g (image);
            screen.paint (g);
            return image;
        }

        // All five values are floats, so a swapped pair compiles without complaint: the order is
        // input, output, gain, target, leveled.
        void push (float inputDb, float outputDb, float gainDb, float targetDb, float leveledDb, int times = 1)
        {
            for (int i = 0; i < times; ++i)
                screen.pushSample (inputDb, outputDb, gainDb, targetDb, leveledDb);
        }

        /** A silent column that only sets the target. */
        void pushSilent (float targetDb = -18.0f, int times = 1)
        {
            // The gain of 0 still counts as a reading: from two columns on, a flat gain curve runs
            // along the middle of the strip. A reference must therefore have as many columns as
            // the image it is compared with.
            push (silentDb, silentDb, 0.0f, targetDb, silentDb, times);
        }

        void setRange (float rangeDb)
        {
            // Goes through the processor's parameter and not the screen, so columns already pushed
            // are drawn at the new scale by the next render.
            setPlain (processor, ParameterIds::range, rangeDb);
        }

        /** The left edge of column i of n, as the screen lays columns out. */
        static float columnX (int i, int n)
        {
            // Counts back from the right edge, where the newest column ends. Column 0 of 100
            // starts at 735 - 100 * 735 / 330 = 512.27, and column 0 of a full history at 0.
            return (float) screenWidth - (float) (n - i) * (float) screenWidth / (float) ZavaScreen::historySize;
        }

        // The order of these members matters: the theme is set before the processor and the screen
        // are built, and the screen, built from the processor, is destroyed before it.
        ThemeScope theme;
        bool isLight;
        ZavaProcessor processor;
        ZavaScreen screen { processor };
    };

    // Each test gets a new bench with an empty history, in the dark theme.
    class ZavaScreenTest : public ::testing::Test
    {
    protected:
        ScreenBench bench { false };
    };

    // The parameter is the theme, true for light. Expected colours that depend on it are chosen
    // with GetParam().
    class ZavaScreenThemeTest : public ::testing::TestWithParam<bool>
    {
    protected:
        ScreenBench bench { GetParam() };
    };
}

//==============================================================================
TEST_F (ZavaScreenTest, ANewScreenIsEmptyAndLetsClicksThrough)
{
    const auto& history = bench.screen.getHistory();
    EXPECT_EQ (history.count, 0);
    EXPECT_EQ (history.writeIndex, 0);
    EXPECT_FLOAT_EQ (history.targetDb, -18.0f);

    // Both start as true, so a false result can only have been written by the call.
    bool self = true, children = true;
    bench.screen.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST_F (ZavaScreenTest, TheRingKeepsTheNewest330ColumnsInOrder)
{
    // Column n carries n in every field, so any slot shows which push it holds.
    auto pushNumbered = [this] (int n)
    {
        // The offsets of 0.25 and 0.5 tell input, output and leveled apart, so a value stored in
        // the wrong field fails as well as one in the wrong slot.
        const auto v = (float) n;
        bench.screen.pushSample (-v, -v - 0.25f, v * 0.01f, -20.0f - v * 0.01f, -v - 0.5f);
    };

    const auto& history = bench.screen.getHistory();

    auto expectColumn = [&history] (int column, int pushed)
    {
        // Columns are numbered by age, 0 being the oldest, and slotOf turns that into a position
        // in the ring.
        const auto slot = history.slotOf (column);
        const auto v = (float) pushed;
        EXPECT_FLOAT_EQ (history.inputDb[slot], -v) << "column " << column;
        EXPECT_FLOAT_EQ (history.outputDb[slot], -v - 0.25f) << "column " << column;
        EXPECT_FLOAT_EQ (history.gainDb[slot], v * 0.01f) << "column " << column;
        EXPECT_FLOAT_EQ (history.leveledDb[slot], -v - 0.5f) << "column " << column;
    };

    pushNumbered (0);
    EXPECT_EQ (history.count, 1);
    EXPECT_EQ (history.writeIndex, 1);
    EXPECT_EQ (history.slotOf (0), 0);
    expectColumn (0, 0);

    for (int n = 1; n < ZavaScreen::historySize; ++n)
        pushNumbered (n);

    EXPECT_EQ (history.count, 330);
    // After 330 pushes the write position has wrapped to 0, but nothing has been overwritten yet,
    // so column n still holds push n.
    EXPECT_EQ (history.writeIndex, 0);
    expectColumn (0, 0);
    expectColumn (329, 329);
    // The target is a single value and not kept per column; the last push sets it, here n = 329.
    EXPECT_FLOAT_EQ (history.targetDb, -20.0f - 3.29f);

    // The 331st column overwrites the first; the second is now the oldest.
    pushNumbered (330);
    EXPECT_EQ (history.count, 330);
    EXPECT_EQ (history.writeIndex, 1);
    // The oldest column now sits in slot 1, so the newest, column 329, is found at (1 + 329) mod
    // 330 = 0. Every column holds a push one higher than its own number.
    EXPECT_EQ (history.slotOf (329), 0);
    expectColumn (0, 1);
    expectColumn (164, 165);
    expectColumn (329, 330);
    EXPECT_FLOAT_EQ (history.targetDb, -20.0f - 3.30f);
}

TEST (ZavaScreenMapping, BarHalfHeightRunsFromMinus48To0Decibels)
{
    // The half-height is (dB + 48) * 2, held between 0 and 96: -36 dB gives 12 * 2 = 24, while 6
    // dB stays at the 96 of 0 dB.
    const struct { float db, halfHeight; } cases[] = {
        { -100.0f, 0.0f }, { -48.0f, 0.0f }, { -47.75f, 0.5f }, { -36.0f, 24.0f },
        { -18.0f, 60.0f }, { -12.0f, 72.0f }, { 0.0f, 96.0f }, { 6.0f, 96.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (ZavaScreen::dbToBarHalfHeight (c.db), c.halfHeight) << c.db << " dB";
}

TEST (ZavaScreenMapping, GainStripSpansPlusMinusTheRangeButNeverLessThan3Decibels)
{
    // The strip's middle is y 298.5 and it reaches 36.5 either way. 3 dB at range 6 gives 298.5 -
    // 3 / 6 * 36.5 = 280.25. At range 1 the scale is 3 dB, so the same gain reaches the top at
    // 262, and gains beyond the scale stop at the edges.
    const struct { float gainDb, rangeDb, y; } cases[] = {
        { 0.0f, 6.0f, 298.5f },     { 6.0f, 6.0f, 262.0f },   { -6.0f, 6.0f, 335.0f },
        { 3.0f, 6.0f, 280.25f },    { 20.0f, 6.0f, 262.0f },  { -20.0f, 6.0f, 335.0f },
        { 3.0f, 1.0f, 262.0f },     { -1.5f, 1.0f, 316.75f }, { 3.0f, 12.0f, 289.375f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (ZavaScreen::gainToStripY (c.gainDb, 369.0f, c.rangeDb), c.y)
            << c.gainDb << " dB at range " << c.rangeDb;
}

TEST (ZavaScreenMapping, TargetLabelWritesWholeDecibels)
{
    // The label uses the true minus sign, U+2212, and not a hyphen, so a text typed with "-" would
    // not match.
    const auto minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    EXPECT_EQ (ZavaScreen::targetLabelText (-18.0f), "TARGET  " + minus + "18 dB");
    // A half decibel keeps its decimal, and zero is written without a sign.
    EXPECT_EQ (ZavaScreen::targetLabelText (-17.5f), "TARGET  " + minus + "17.5 dB");
    EXPECT_EQ (ZavaScreen::targetLabelText (0.0f), "TARGET  0 dB");
    EXPECT_EQ (ZavaScreen::targetLabelText (-18.0f), "TARGET  " + formatDecibels (-18.0f, 0));
}

//==============================================================================
TEST_P (ZavaScreenThemeTest, AnInputBarSpansItsHalfHeightAboveAndBelowTheCentreLine)
{
    // Rows are 140 minus and plus the half-height, with the bottom exclusive: -36 dB has 24, so
    // rows 116 to 163 are filled and 164 is not.
    const struct { float db; int top, bottom; } cases[] = {
        { -36.0f, 116, 164 }, { -12.0f, 68, 212 }, { 0.0f, 44, 236 }, { 6.0f, 44, 236 },
    };

    const auto barColour = inputBarColour (GetParam());

    for (const auto& c : cases)
    {
        // A new bench per case, so that the bar under test is the only column.
        ScreenBench local (GetParam());
        // The silent target keeps the band's fill away from the rows above and below the bar.
        local.push (c.db, silentDb, 0.0f, silentDb, silentDb);
        const auto image = local.render();

        // The newest column ends at the right edge.
        for (int y = c.top; y < c.bottom; ++y)
            ASSERT_EQ (image.getPixelAt (734, y), barColour) << c.db << " dB, row " << y;

        EXPECT_NE (image.getPixelAt (734, c.top - 1), barColour) << c.db << " dB";
        EXPECT_NE (image.getPixelAt (734, c.bottom), barColour) << c.db << " dB";
    }
}

TEST_F (ZavaScreenTest, TheHistoryFillsFromTheRightEdge)
{
    bench.push (-24.0f, silentDb, 0.0f, -18.0f, silentDb, 100);
    auto image = bench.render();

    const auto left = ScreenBench::columnX (0, 100);   // 512.27
    // The first column starts at 512.27, so pixel 512 is only partly covered; the checks take 513
    // and 511 on either side of it. At -24 dB the bar spans rows 92 to 187, which includes 140.
    EXPECT_EQ (image.getPixelAt ((int) left + 1, 140), inputBarColour (false));
    EXPECT_NE (image.getPixelAt ((int) left - 1, 140), inputBarColour (false));

    bench.push (-24.0f, silentDb, 0.0f, -18.0f, silentDb, 230);
    image = bench.render();
    EXPECT_EQ (image.getPixelAt (1, 140), inputBarColour (false));
}

TEST_F (ZavaScreenTest, LevelsAtOrBelowMinus47_75DecibelsDrawNoBar)
{
    // No column is pushed here, yet the band matches the later renders, because a new history has
    // the same -18 dB target that they push.
    const auto empty = bench.render();
    const juce::Rectangle<int> newestColumn (720, 40, 15, 200);

    // -47.75 dB has a half-height of exactly 0.5 and is still left out; -47.5 dB has 1 and is
    // drawn.
    const struct { float db; bool drawn; } cases[] = {
        { -100.0f, false }, { -48.0f, false }, { -47.75f, false }, { -47.5f, true },
    };

    for (const auto& c : cases)
    {
        // Input and output go on separate benches, so a bar of one cannot hide that the other is
        // absent.
        ScreenBench inputOnly (false), outputOnly (false);
        inputOnly.push (c.db, silentDb, 0.0f, -18.0f, silentDb);
        outputOnly.push (silentDb, c.db, 0.0f, -18.0f, silentDb);

        EXPECT_EQ (! sameRegion (inputOnly.render(), empty, newestColumn), c.drawn) << "input " << c.db;
        EXPECT_EQ (! sameRegion (outputOnly.render(), empty, newestColumn), c.drawn) << "output " << c.db;
    }
}

TEST_P (ZavaScreenThemeTest, OutputBarsLieOverInputBarsAndTakeTheirHueFromThePosition)
{
    // Input at -6 dB (half 84), output at -12 dB (half 72) in every column.
    bench.push (-6.0f, -12.0f, 0.0f, silentDb, silentDb, ZavaScreen::historySize);
    const auto image = bench.render();
    const auto input = inputBarColour (GetParam());

    auto outputOver = [&input] (float x)
    {
        // The hue comes from the column's left edge and is the same across the whole bar. Column
        // 164 starts at 365.27, so t is about 0.497. An alpha of 235 lets a little of the input
        // bar through.
        const auto t = juce::jlimit (0.0f, 1.0f, x / (float) screenWidth);
        return input.overlaidWith (accentStart().interpolatedWith (accentEnd(), t).withAlpha ((juce::uint8) 235));
    };

    // Neighbouring bars overlap by 0.6; pixels 1, 366 and 734 each lie in
    // one column only (the first, column 164 at x 365.27 and the last).
    EXPECT_LE (argbDifference (image.getPixelAt (1, 140), outputOver (0.0f)), 2);
    EXPECT_LE (argbDifference (image.getPixelAt (366, 100), outputOver (ScreenBench::columnX (164, 330))), 2);
    EXPECT_LE (argbDifference (image.getPixelAt (734, 140), outputOver (ScreenBench::columnX (329, 330))), 2);

    // Between the output's and the input's top edge only the input bar shows.
    EXPECT_EQ (image.getPixelAt (366, 60), input);
    // Output bars cover rows 68 to 211 and input bars 56 to 223, so row 60 above and row 220 below
    // show input alone.
    EXPECT_EQ (image.getPixelAt (366, 220), input);
}

TEST_F (ZavaScreenTest, LeveledLineTracesTheBarTopAndBreaksWhereNoVoiceWas)
{
    // Has the same target, gain and column count as the bench under test, so the leveled line is
    // the only difference between the two images.
    ScreenBench noLine (false);
    noLine.pushSilent (-18.0f, ZavaScreen::historySize);
    const auto reference = noLine.render();

    for (int i = 0; i < ZavaScreen::historySize; ++i)
        bench.push (silentDb, silentDb, 0.0f, -18.0f, (i >= 100 && i < 150) ? silentDb : -24.0f);

    const auto image = bench.render();
    // The line is white at alpha 217 over the background. The wide tolerance of 70 below allows
    // for antialiased pixels, which mix in more of the background.
    const auto lineColour = juce::Colour (vav::currentPalette().screenBackground)
                                .overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 217));

    auto rowsAround = [] (float x) { return juce::Rectangle<int> ((int) x - 2, 88, 5, 8); };

    // -24 dB puts the line at y 92, the top of a bar at that level.
    const auto x50 = ScreenBench::columnX (50, 330);
    EXPECT_GT (countNear (image, rowsAround (x50), lineColour, 70), 0);
    EXPECT_FALSE (sameRegion (image, reference, rowsAround (x50)));
    // Column 125 is in the middle of the silent stretch from 100 to 149, far enough from its ends
    // that no part of the line reaches the sampled area.
    EXPECT_TRUE (sameRegion (image, reference, rowsAround (ScreenBench::columnX (125, 330))));
}

TEST_F (ZavaScreenTest, ExactlyMinus60DecibelsIsDrawnAndAnythingBelowBreaksTheLine)
{
    ScreenBench noLine (false);
    noLine.pushSilent (-18.0f, ZavaScreen::historySize);
    const auto reference = noLine.render();

    // The line's limit is inclusive and lower than the bars' floor: a level between -60 and -48 dB
    // draws no bar but keeps the line connected along the centre.
    const struct { float db; bool dip; } cases[] = { { -60.0f, true }, { -60.1f, false }, { silentDb, false } };

    for (const auto& c : cases)
    {
        ScreenBench local (false);

        for (int i = 0; i < ZavaScreen::historySize; ++i)
            local.push (silentDb, silentDb, 0.0f, -18.0f, i == 165 ? c.db : -24.0f);

        // -60 dB has half-height 0: the line dips from y 92 to the centre line and back.
        const auto x = (int) ScreenBench::columnX (165, 330);
        // The area covers rows 118 to 133, between the line's usual y 92 and the centre line at
        // 140, so only a line on its way down or up changes it. With the column left out, the line
        // just stops on either side.
        EXPECT_EQ (! sameRegion (local.render(), reference, { x - 1, 118, 4, 16 }), c.dip) << c.db << " dB";
    }
}

TEST_F (ZavaScreenTest, ALoneVoicedColumnDrawsNoLine)
{
    ScreenBench noLine (false);
    noLine.pushSilent (-18.0f, ZavaScreen::historySize);

    // A line needs two neighbouring voiced columns. Column 200 has silent ones on both sides, so
    // the whole image must equal the one without a voice.
    for (int i = 0; i < ZavaScreen::historySize; ++i)
        bench.push (silentDb, silentDb, 0.0f, -18.0f, i == 200 ? -24.0f : silentDb);

    EXPECT_TRUE (sameRegion (bench.render(), noLine.render(), { 0, 0, screenWidth, screenHeight }));
}

TEST_F (ZavaScreenTest, GainCurveNeedsTwoColumnsAndFollowsTheLiveRange)
{
    const auto empty = bench.render();

    bench.push (silentDb, silentDb, 3.0f, -18.0f, silentDb);
    EXPECT_TRUE (sameRegion (bench.render(), empty, { 0, 0, screenWidth, screenHeight }));

    // A full history of one gain makes the curve a level line across the screen, so one pixel near
    // the middle is enough to find its height.
    bench.push (silentDb, silentDb, 3.0f, -18.0f, silentDb, ZavaScreen::historySize);

    // The narrow stroke is 2.4 wide, so the row holding its centre is fully accent end.
    const struct { float rangeDb, gainDb; int row; } cases[] = {
        { 6.0f, 3.0f, 280 },   // 280.25
        { 12.0f, 3.0f, 289 },  // 289.375
        { 1.0f, 3.0f, 262 },   // the strip never shows less than +-3 dB: at the top
    };

    for (const auto& c : cases)
    {
        // Nothing is pushed between the cases, so the curve can move only because the range is
        // read again when painting.
        bench.setRange (c.rangeDb);
        const auto image = bench.render();
        EXPECT_EQ (image.getPixelAt (367, c.row), accentEnd()) << "range " << c.rangeDb;
        EXPECT_NE (image.getPixelAt (367, c.row - 6), accentEnd()) << "range " << c.rangeDb;
        EXPECT_NE (image.getPixelAt (367, c.row + 6), accentEnd()) << "range " << c.rangeDb;
    }

    // Beyond the scale the curve runs along the strip's bottom edge.
    bench.setRange (6.0f);
    // These 330 columns replace every 3 dB column. -20 dB is held at the scale's -6 dB, which is y
    // 298.5 + 36.5 = 335.
    bench.push (silentDb, silentDb, -20.0f, -18.0f, silentDb, ZavaScreen::historySize);
    EXPECT_EQ (bench.render().getPixelAt (367, 335), accentEnd());
}

TEST_F (ZavaScreenTest, HintLineFollowsTheAutomationOutputFlag)
{
    const auto arrow = juce::String::charToString ((juce::juce_wchar) 0x2192);
    EXPECT_EQ (bench.screen.getHintText (false),
               "GEAR  " + arrow + "  AUTOMATION OUT TO RECORD THE MOVES IN YOUR DAW");
    EXPECT_EQ (bench.screen.getHintText (true),
               "AUTOMATION OUT ON  " + arrow + "  ARM \"ZAVA (OUT)\" IN YOUR DAW TO RECORD THE MOVES");
    // Counts what follows the arrow, including the two spaces before ARM.
    EXPECT_EQ (bench.screen.getHintText (true).fromFirstOccurrenceOf (arrow, false, false).length(), 50);

    // Both images come from one bench with an unchanged history, so the flag alone accounts for
    // any difference.
    bench.processor.autoOut = false;
    const auto off = bench.render();
    bench.processor.autoOut = true;
    const auto on = bench.render();

    const juce::Rectangle<int> hintRow (16, screenHeight - 24, screenWidth - 32, 14);
    EXPECT_FALSE (sameRegion (on, off, hintRow));
    // Stops 2 rows above the hint's area, and shows that the flag changes nothing else.
    EXPECT_TRUE (sameRegion (on, off, { 0, 0, screenWidth, screenHeight - 26 }));

    // Right-aligned: the text ends at 16 units from the right edge.
    const auto textColour = juce::Colour (vav::currentPalette().textSecondary);
    EXPECT_GT (countNear (on, { screenWidth - 24, screenHeight - 24, 8, 14 }, textColour, 60), 0);
    // The first area ends at pixel 718 and this one starts at 720. Pixel 719, the last before the
    // margin, is left out of both.
    EXPECT_EQ (countNear (on, { screenWidth - 15, screenHeight - 24, 15, 14 }, textColour, 60), 0);
}

TEST_P (ZavaScreenThemeTest, TargetBandIsAsTallAsABarAtTheTarget)
{
    // A target at or below -48 dB collapses the band onto the centre line.
    ScreenBench collapsed (GetParam());
    // One silent column, as in the bench under test, so the two images differ by the band alone.
    collapsed.pushSilent (silentDb);
    const auto reference = collapsed.render();

    bench.pushSilent (-18.0f);
    const auto image = bench.render();

    // The fill is a little stronger in the light theme, 26 against 20; the edge lines have the
    // same alpha in both.
    const auto fill = accentStart().withAlpha ((juce::uint8) (GetParam() ? 26 : 20));
    const auto edge = accentStart().withAlpha ((juce::uint8) 140);
    auto at = [] (const juce::Image& im, int y) { return im.getPixelAt (30, y); };

    // -18 dB: half-height 60, so the band runs from y 80 to 200.
    EXPECT_EQ (at (image, 79), at (reference, 79));
    EXPECT_LE (argbDifference (at (image, 80), at (reference, 80).overlaidWith (fill).overlaidWith (edge)), 2);
    EXPECT_LE (argbDifference (at (image, 100), at (reference, 100).overlaidWith (fill)), 2);
    // The fill covers rows 80 to 199. The top edge line at row 80 therefore lies over the fill,
    // while the bottom one at row 200 lies just past it, over the background alone.
    EXPECT_LE (argbDifference (at (image, 200), at (reference, 200).overlaidWith (edge)), 2);
    EXPECT_EQ (at (image, 201), at (reference, 201));

    // The centre line is dashed 6 on, 5 off from the left edge.
    EXPECT_GT (argbDifference (image.getPixelAt (3, 140), image.getPixelAt (8, 140)), 20);
    // One period of 11 further on: 14 falls in a dash as 3 does, and 19 in a gap as 8 does.
    EXPECT_GT (argbDifference (image.getPixelAt (14, 140), image.getPixelAt (19, 140)), 20);
}

TEST_P (ZavaScreenThemeTest, CaptionsTakeTheirAccentColours)
{
    const bool light = GetParam();
    bench.pushSilent (-18.0f);
    const auto image = bench.render();

    // The light theme mixes black into both accents, 42 % for the target label and 30 % for the
    // other caption; the dark theme uses them as they are.
    const auto label = light ? accentStart().interpolatedWith (juce::Colours::black, 0.42f) : accentStart();
    const auto caption = light ? accentEnd().interpolatedWith (juce::Colours::black, 0.3f) : accentEnd();

    // The target label's area starts 22 units above the band: y 58 at -18 dB.
    EXPECT_GT (countNear (image, { 16, 58, 200, 14 }, label, 12), 10);
    // Tolerances are strict both ways: text must be found within 12 of its colour, but here not
    // even a pixel within 40 may appear. These rows, 34 to 55, lie above the label's area.
    EXPECT_EQ (countNear (image, { 16, 34, 200, 22 }, label, 40), 0);
    EXPECT_GT (countNear (image, { 16, 236, 200, 14 }, caption, 12), 10);
}

TEST_P (ZavaScreenThemeTest, LegendSwatchesAndVignette)
{
    const bool light = GetParam();
    const auto image = bench.render();
    const auto background = juce::Colour (vav::currentPalette().screenBackground);

    EXPECT_EQ (image.getPixelAt (21, 23), juce::Colour (light ? 0xff9ea6b8 : 0xff4c5568));

    // "LEVELED" follows "ORIGINAL" after its tracked width and an 18-unit gap.
    const auto originalWidth = vav::measureTextWidth (vav::makeFont (10.0f, vav::FontWeights::bold), "ORIGINAL")
                                 + 7.0f * 2.4f;
    const auto leveledSwatch = 16.0f + 16.0f + originalWidth + 18.0f;
    const auto px = (int) leveledSwatch + 5;

    // The swatch's gradient runs diagonally from (x, 18) to (x + 10, 28).
    const auto t = (((float) px + 0.5f - leveledSwatch) + (23.5f - 18.0f)) / 20.0f;
    // On this diagonal the position is (dx + dy) / 20. The pixel's centre is at most 5.5 across
    // and exactly 5.5 down, so t lies between 0.5 and 0.55.
    EXPECT_LE (argbDifference (image.getPixelAt (px, 23), accentStart().interpolatedWith (accentEnd(), t)), 4);

    // Only the dark theme darkens toward the corners; the radius reaches them.
    const auto centre = juce::Point<float> (screenWidth * 0.5f, screenHeight * 0.5f);
    const auto share = centre.getDistanceFrom ({ 40.5f, 40.5f }) / centre.getDistanceFromOrigin();
    // Pixel (40, 40) has its centre 357.3 from the middle of the screen, and the corner is 411.2
    // away. The share is 0.869, so black is laid over at alpha 140 * 0.869, rounded to 122.
    const auto expected = light ? background
                                : background.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) juce::roundToInt (140.0f * share)));
    EXPECT_LE (argbDifference (image.getPixelAt (40, 40), expected), 2);

    if (! light)
    {
        EXPECT_NE (image.getPixelAt (40, 40), background);
    }
}

INSTANTIATE_TEST_SUITE_P (Themes, ZavaScreenThemeTest, ::testing::Values (false, true), themeName);

//==============================================================================
TEST_F (ZavaScreenTest, SnapshotOfAPlausibleHistory)
{
    // Sung phrases with breaths between them: the detected level swings, the
    // leveler moves the gain against it within +-6 dB, and the peaks ride a
    // few dB above the level.
    juce::Random random (7);
    const float targetDb = -18.0f;
    // Carried from column to column, so that the gain glides instead of jumping.
    float gainDb = 0.0f;

    for (int i = 0; i < ZavaScreen::historySize; ++i)
    {
        // Columns 79 to 89 of every 90 are a breath.
        const bool breath = (i % 90) > 78;
        const auto phrase = std::sin ((float) i * 0.035f) * 7.0f;
        const auto syllable = std::sin ((float) i * 0.7f) * 2.5f + random.nextFloat() * 1.5f;
        const auto vocalDb = -25.0f + phrase + syllable;

        // Each column covers 8 % of the remaining way to the wanted gain. The syllable is taken
        // out first, so the gain follows the slow phrase only. At i = 0 the distance is -18 + 25 =
        // 7, limited to 6, so the gain becomes 0.48. During a breath it holds its last value.
        if (! breath)
            gainDb += (juce::jlimit (-6.0f, 6.0f, targetDb - (vocalDb - syllable)) - gainDb) * 0.08f;

        // A breath's input stays below -49 dB and so draws no input bar. The random parts repeat
        // on every run because the seed is fixed.
        const auto inputDb = breath ? -54.0f + random.nextFloat() * 5.0f : vocalDb + 5.0f;
        const auto outputDb = inputDb + gainDb;

        // The silent level during a breath is what breaks the leveled line between phrases.
        bench.push (inputDb, outputDb, gainDb, targetDb, breath ? silentDb : vocalDb + gainDb);
    }

    const auto image = bench.render();
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("zava-screen-dark.png");
    // A juce::FileOutputStream starts writing at the end of an existing file, so the picture of an
    // earlier run has to go first.
    file.deleteFile();

    {
        // The block closes the stream, which writes out its buffer, before the file's size is
        // read.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    EXPECT_GT (file.getSize(), 0);
}
