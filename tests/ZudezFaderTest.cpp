/*
 * Tests a gain readout in three ways: it calls the text, scale and refresh functions directly,
 * paints the readout into off-screen images and reads pixels back, and records the fills that
 * paint issues. The painting helpers write the shown gain and range straight into the fader, so
 * the images don't depend on the refresh threshold, which has tests of its own. Many pixel probes
 * are placed with faderDbToY, and that mapping is itself pinned against literal positions.
 * Expected colours come partly from the current palette, so a theme has to be in force before a
 * test paints or compares.
 */
#include "editor/ZudezFader.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"
#include "processor/Parameters.h"
#include "processor/ZavaProcessor.h"

#include "TestSupport.h"

#include <cmath>

namespace
{
    constexpr uint32_t productAccentStart = productAccents.start;
    constexpr uint32_t productAccentEnd = productAccents.end;
    constexpr int faderWidth = 282;
    constexpr int faderHeight = 400;
    constexpr int centreX = 151;   // the scale's centre line: width / 2 + 10

    // U+2212 is the true minus sign, not the ASCII hyphen, so an expected text typed with "-"
    // would not match.
    const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);

    juce::Colour accentStart() { return juce::Colour (productAccentStart); }
    juce::Colour accentEnd() { return juce::Colour (productAccentEnd); }
    // Looks the palette up on each call, so the expected colour follows the theme of the running
    // test. A constant would keep the colour of whichever theme was current at start-up.
    juce::Colour textSecondary() { return juce::Colour (vav::currentPalette().textSecondary); }

    /** The readout at its laid-out size, painted onto a transparent image. */
    juce::Image paintFader (float gainDb, float rangeDb)
    {
        ZudezFader fader;
        fader.setSize (faderWidth, faderHeight);
        // Set directly rather than through showValues, which would ignore a gain within 0.02 dB of
        // the one already shown.
        fader.shownGainDb = gainDb;
        fader.shownRangeDb = rangeDb;

        // The image starts cleared, so an alpha read back later is the opacity that paint itself
        // left there.
        juce::Image image (juce::Image::ARGB, faderWidth, faderHeight, true);
        juce::Graphics g (image);
        fader.paint (g);
        return image;
    }

    /** The alpha a one-unit line leaves in a pixel column around y, however
        the line straddles the rows. */
    int alphaAcross (const juce::Image& image, int x, float y)
    {
        int sum = 0;

        // Four rows are enough for either case: a line filling one row at alpha 204 sums to 204,
        // and one lying half in row 178 and half in row 179 leaves about 102 in each, which sums
        // to the same.
        for (int row = (int) std::floor (y) - 1; row <= (int) std::floor (y) + 2; ++row)
            sum += image.getPixelAt (x, row).getAlpha();

        return sum;
    }

    /** The pixels of an area that are at least this opaque. */
    juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area, int minimumAlpha)
    {
        // Stays empty when no pixel qualifies, which callers use to check that nothing was drawn.
        // The right edge is one past the last inked column: ink ending in column 78 gives
        // getRight() 79.
        juce::Rectangle<int> bounds;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() >= minimumAlpha)
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                              : bounds.getUnion ({ x, y, 1, 1 });

        return bounds;
    }

    /** The gain fill: the only path filled 10 wide on the track's left edge
        that is not the track itself. */
    FillRecorder::Fill recordGainFill (float gainDb)
    {
        ZudezFader fader;
        fader.setSize (faderWidth, faderHeight);
        fader.shownGainDb = gainDb;

        juce::Image image (juce::Image::ARGB, faderWidth, faderHeight, true);
        // Painting goes through a recording context because bounds and gradient points can be
        // checked there exactly, while pixels would show them only after anti-aliasing.
        FillRecorder context (image);
        {
            juce::Graphics g (context);
            fader.paint (g);
        }

        std::vector<FillRecorder::Fill> candidates;

        // The fill's left edge is at 151 - 5 = 146. Its highest possible top is 40, the clamped
        // end of the scale, so the limit of 34.5 keeps every gain fill and drops the track, which
        // shares its left edge and width.
        for (const auto& f : context.fills)
            if (std::abs (f.bounds.getX() - (float) (centreX - 5)) < 0.01f && std::abs (f.bounds.getWidth() - 10.0f) < 0.01f
                && f.bounds.getY() > 34.5f)
                candidates.push_back (f);

        // An ASSERT can't be used in a function that returns a value. With no candidate the test
        // is marked as failed and an empty fill is returned, so front() is never called on an
        // empty vector.
        EXPECT_EQ (candidates.size(), 1u);
        return candidates.empty() ? FillRecorder::Fill {} : candidates.front();
    }

    // Runs each of its tests once per theme, with true meaning light. The scope is a member, so
    // the theme is set before the test body starts and lasts until the body has ended.
    class ZudezFaderThemeTest : public ::testing::TestWithParam<bool>
    {
    protected:
        ThemeScope theme { GetParam() };
    };
}

//==============================================================================
TEST (ZudezFaderText, GainReadsWithSignAndOneDecimalAndZeroWithout)
{
    // The sign is decided after rounding: -0.049 rounds to zero and reads "0.0 dB" without a
    // minus, while -0.05 rounds to 0.1 and gets one.
    const struct { float gainDb; juce::String text; } cases[] = {
        { 0.0f, "0.0 dB" },           { 0.04f, "0.0 dB" },          { -0.049f, "0.0 dB" },
        { 0.05f, "+0.1 dB" },         { -0.05f, minus + "0.1 dB" }, { 3.44f, "+3.4 dB" },
        { -7.5f, minus + "7.5 dB" },  { 12.0f, "+12.0 dB" },        { 15.26f, "+15.3 dB" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ZudezFader::formatFaderValue (c.gainDb), c.text) << c.gainDb;
        // The readout has to agree with the shared decibel formatter at one decimal, so the same
        // gain reads alike wherever that formatter is used.
        EXPECT_EQ (ZudezFader::formatFaderValue (c.gainDb), formatDecibels (c.gainDb, 1)) << c.gainDb;
    }
}

TEST (ZudezFaderText, ScaleLabelsCarryPlusOrTheMinusSign)
{
    // Labels take whole decibels and carry neither a unit nor a decimal, unlike the value text.
    EXPECT_EQ (ZudezFader::scaleLabelText (12), "+12");
    EXPECT_EQ (ZudezFader::scaleLabelText (6), "+6");
    EXPECT_EQ (ZudezFader::scaleLabelText (0), "0");
    EXPECT_EQ (ZudezFader::scaleLabelText (-6), minus + "6");
    EXPECT_EQ (ZudezFader::scaleLabelText (-12), minus + "12");
}

TEST (ZudezFaderScale, DecibelsMapOntoTheScaleAndClampAtItsEnds)
{
    // 24 dB span 278 units, about 11.583 per dB, with y growing downwards from +12 dB at 40. So 6
    // dB lies at 179 - 69.5 = 109.5, and 20 dB is held at 40.
    const struct { float db, y; } cases[] = {
        { 12.0f, 40.0f },  { 0.0f, 179.0f },        { -12.0f, 318.0f },      { 6.0f, 109.5f },
        { 1.0f, 167.41667f }, { -1.0f, 190.58333f }, { 20.0f, 40.0f },       { -40.0f, 318.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ZudezFader::faderDbToY (c.db), c.y, 1.0e-4f) << c.db << " dB";
}

TEST (ZudezFaderRefresh, OnlyAGainMoveBeyond0_02DecibelsOrARangeChangeRefreshes)
{
    // A new fader shows 0 dB and a range of 6, so each case is a move from there. A step of
    // exactly 0.02 is still ignored and 0.0201 is not. In the last case the gain moves by only
    // 0.01, but the changed range forces a refresh that stores both values.
    const struct { float gainDb, rangeDb; bool refreshes; } cases[] = {
        { 0.0f, 6.0f, false },    { 0.02f, 6.0f, false },  { -0.02f, 6.0f, false },
        { 0.0201f, 6.0f, true },  { -0.03f, 6.0f, true },  { 0.0f, 6.5f, true },
        { 0.01f, 1.0f, true },
    };

    for (const auto& c : cases)
    {
        // Each case needs a fresh fader, because an accepted reading becomes the base for the next
        // comparison.
        ZudezFader fader;
        EXPECT_EQ (fader.showValues (c.gainDb, c.rangeDb), c.refreshes) << c.gainDb << " dB, range " << c.rangeDb;
        EXPECT_FLOAT_EQ (fader.shownGainDb, c.refreshes ? c.gainDb : 0.0f);
        EXPECT_FLOAT_EQ (fader.shownRangeDb, c.refreshes ? c.rangeDb : 6.0f);
    }
}

// If ignored readings moved the base, a slow drift in steps of 0.015 dB would never pass the
// threshold and the readout would stay behind the real gain.
TEST (ZudezFaderRefresh, SmallStepsAreMeasuredFromTheShownGainNotTheLastReading)
{
    ZudezFader fader;

    // Three readings 0.015 dB apart: the third is 0.03 from what is shown.
    EXPECT_FALSE (fader.showValues (0.015f, 6.0f));
    EXPECT_TRUE (fader.showValues (0.03f, 6.0f));
    EXPECT_FLOAT_EQ (fader.shownGainDb, 0.03f);
    // The base is now 0.03, so 0.045 is again only 0.015 away and is ignored.
    EXPECT_FALSE (fader.showValues (0.045f, 6.0f));

    // A range change with a steady gain stores both.
    EXPECT_TRUE (fader.showValues (0.045f, 12.0f));
    // This is the gain that was ignored a moment ago; the refresh caused by the range takes it
    // along.
    EXPECT_FLOAT_EQ (fader.shownGainDb, 0.045f);
    EXPECT_FLOAT_EQ (fader.shownRangeDb, 12.0f);
}

TEST (ZudezFaderRefresh, FollowsTheRangeParameterOfTheProcessor)
{
    ZavaProcessor processor;
    ZudezFader fader;
    auto* range = processor.parameters.getParameter (ParameterIds::range);
    const auto rawRange = [&processor] { return processor.parameters.getRawParameterValue (ParameterIds::range)->load(); };

    // The default range is what a new readout shows.
    EXPECT_FALSE (fader.showValues (0.0f, rawRange()));

    // The host-facing setter takes a value from 0 to 1, so 9.5 dB is converted first. The raw
    // value read by the lambda is in decibels again.
    range->setValueNotifyingHost (range->convertTo0to1 (9.5f));
    EXPECT_TRUE (fader.showValues (0.0f, rawRange()));
    EXPECT_FLOAT_EQ (fader.shownRangeDb, 9.5f);
}

//==============================================================================
TEST_P (ZudezFaderThemeTest, ThumbBodySitsOnTheGainInTheThemesColour)
{
    const auto body = juce::Colour (GetParam() ? 0xffffffff : 0xff141b26);

    // The body is 28 high about the gain; x 131 lies left of the grip.
    for (const auto gainDb : { 0.0f, 6.0f, -12.0f, 20.0f, -3.3f })
    {
        const auto image = paintFader (gainDb, 6.0f);
        // At 20 dB the position is clamped to 40, so the thumb is expected at the top of the scale
        // and not beyond it.
        const auto y = ZudezFader::faderDbToY (gainDb);

        // With 14 units of body on each side of the gain, y - 8 and y + 7 fall inside it and y -
        // 20 falls clear above. At 0 dB those are rows 171, 186 and 159.
        EXPECT_EQ (image.getPixelAt (131, (int) (y - 8.0f)), body) << gainDb << " dB";
        EXPECT_EQ (image.getPixelAt (131, (int) (y + 7.0f)), body) << gainDb << " dB";
        EXPECT_EQ (image.getPixelAt (centreX, (int) y), accentEnd()) << "grip at " << gainDb << " dB";
        EXPECT_NE (image.getPixelAt (131, (int) (y - 20.0f)), body) << gainDb << " dB";
    }
}

TEST_P (ZudezFaderThemeTest, GainFillRunsFromZeroToTheThumbWithAccentStartOnTop)
{
    const auto trackOff = juce::Colour (vav::currentPalette().trackOff);
    auto colourAt = [] (float y, float top, float bottom)
    {
        // Colours are sampled at the pixel's centre, hence the 0.5. Row 140 in a fill from 109.5
        // to 179 lies at 31 / 69.5, about 0.45 of the way from start to end colour.
        return accentStart().interpolatedWith (accentEnd(), (y + 0.5f - top) / (bottom - top));
    };

    // A boost of 6 dB fills from y 109.5 down to the 0 dB point at 179.
    const auto boost = paintFader (6.0f, 6.0f);
    // The thumb at +6 dB covers 95.5 to 123.5, so rows 140 and 170 show the bare fill. The
    // tolerance of 4 leaves room for rounding in the gradient.
    EXPECT_LE (rgbDifference (boost.getPixelAt (centreX, 140), colourAt (140.0f, 109.5f, 179.0f)), 4);
    EXPECT_LE (rgbDifference (boost.getPixelAt (centreX, 170), colourAt (170.0f, 109.5f, 179.0f)), 4);
    EXPECT_EQ (boost.getPixelAt (centreX, 220), trackOff);

    // A cut of 6 dB fills from 179 down to 248.5, again accent start at the top.
    const auto cut = paintFader (-6.0f, 6.0f);
    EXPECT_LE (rgbDifference (cut.getPixelAt (centreX, 185), colourAt (185.0f, 179.0f, 248.5f)), 4);
    EXPECT_LE (rgbDifference (cut.getPixelAt (centreX, 225), colourAt (225.0f, 179.0f, 248.5f)), 4);
    EXPECT_EQ (cut.getPixelAt (centreX, 150), trackOff);

    // Beyond +12 dB the fill reaches the top of the scale.
    const auto beyond = paintFader (14.0f, 6.0f);
    // The gain is clamped to y 40 and the thumb ends at 54, so row 70 is clear of it and lies
    // about 0.22 down the gradient.
    EXPECT_LE (rgbDifference (beyond.getPixelAt (centreX, 70), colourAt (70.0f, 40.0f, 179.0f)), 4);
}

TEST (ZudezFaderGeometry, GainFillSpansZeroToTheThumbPlusOneUnit)
{
    ThemeScope theme (false);

    // The height is the distance from the thumb to 179 plus one unit: 69.5 + 1 for 6 dB, 139 + 1
    // for the clamped 20 dB. At 0 dB just that one unit remains.
    const struct { float gainDb, top, height; } cases[] = {
        { 6.0f, 109.5f, 70.5f }, { -6.0f, 179.0f, 70.5f }, { 20.0f, 40.0f, 140.0f }, { 0.0f, 179.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto fill = recordGainFill (c.gainDb);
        EXPECT_NEAR (fill.bounds.getY(), c.top, 1.0e-3f) << c.gainDb << " dB";
        EXPECT_NEAR (fill.bounds.getHeight(), c.height, 1.0e-3f) << c.gainDb << " dB";

        if (c.gainDb == 0.0f)
        {
            // No length to grade over: the one-unit line shows the start colour.
            EXPECT_TRUE (fill.fill.isColour());
            EXPECT_EQ (fill.fill.colour, accentStart());
            continue;
        }

        // Has to stop the test on failure, since the gradient pointer is dereferenced next.
        ASSERT_TRUE (fill.fill.isGradient()) << c.gainDb << " dB";
        const auto& gradient = *fill.fill.gradient;
        EXPECT_EQ (gradient.getColour (0), accentStart());
        EXPECT_EQ (gradient.getColour (gradient.getNumColours() - 1), accentEnd());
        EXPECT_FLOAT_EQ (gradient.point1.y, c.top);
        // The gradient ends one unit before the fill does. At 6 dB it reaches the end colour at
        // 179, while the fill goes on to 180.
        EXPECT_FLOAT_EQ (gradient.point2.y, c.top + c.height - 1.0f);
        EXPECT_FLOAT_EQ (gradient.point1.x, (float) centreX);
    }
}

TEST_P (ZudezFaderThemeTest, RangeBandAndMarksSpanPlusMinusTheRange)
{
    // The thumb is parked low at -10 dB, out of the way of the band.
    for (const auto rangeDb : { 1.0f, 6.0f, 12.0f })
    {
        const auto image = paintFader (-10.0f, rangeDb);
        // For a range of 12 the edges lie at 40 and 318. The thumb at -10 dB covers roughly 281 to
        // 309, so it hides neither of them.
        const auto yTop = ZudezFader::faderDbToY (rangeDb);
        const auto yBottom = ZudezFader::faderDbToY (-rangeDb);

        // Band fill beside the track: accent start at alpha 26.
        const auto inside = image.getPixelAt (139, 175);
        // Row 175 lies inside even the narrowest band, which runs from about 167.4 to 190.6 for 1
        // dB, so one probe serves all three ranges.
        EXPECT_EQ (inside.getAlpha(), 26) << "range " << rangeDb;
        // At alpha 26 a premultiplied pixel has only 26 steps per channel, so a colour read back
        // can be off by nearly 10.
        EXPECT_LE (rgbDifference (inside, accentStart()), 10) << "range " << rangeDb;
        EXPECT_EQ (image.getPixelAt (139, (int) yTop - 4).getAlpha(), 0) << "range " << rangeDb;

        // Triangular marks on the band's edges, pointing at the track.
        EXPECT_EQ (image.getPixelAt (119, (int) yTop), accentStart()) << "range " << rangeDb;
        EXPECT_EQ (image.getPixelAt (119, (int) yBottom), accentStart()) << "range " << rangeDb;
        EXPECT_EQ (image.getPixelAt (119, (int) yTop - 8).getAlpha(), 0) << "range " << rangeDb;
    }

    // Row 130 tells the ranges apart: the 1 dB band starts near 167, below this row, while the 6
    // dB band starts at 109.5 and covers it.
    const auto narrow = paintFader (-10.0f, 1.0f);
    EXPECT_EQ (narrow.getPixelAt (139, 130).getAlpha(), 0);
    EXPECT_EQ (paintFader (-10.0f, 6.0f).getPixelAt (139, 130).getAlpha(), 26);
}

TEST_P (ZudezFaderThemeTest, ScaleHasLongTicksEvery6DecibelsAndShortOnesBetween)
{
    const auto image = paintFader (0.0f, 6.0f);

    for (int d = -12; d <= 12; d += 2)
    {
        // The remainder also works below zero: -12 % 6 is 0, and -8 % 6 is -2, which is not.
        const bool major = d % 6 == 0;
        const auto y = ZudezFader::faderDbToY ((float) d);
        // Long ticks are twice as opaque as short ones, so both length and alpha tell them apart.
        const int tickAlpha = major ? 204 : 102;

        // Left: long ticks from c - 64, short ones from c - 54, all ending at c - 44.
        EXPECT_NEAR (alphaAcross (image, centreX - 60, y), major ? 204 : 0, 4) << d << " dB";
        EXPECT_NEAR (alphaAcross (image, centreX - 50, y), tickAlpha, 4) << d << " dB";
        EXPECT_EQ (alphaAcross (image, centreX - 43, y), 0) << d << " dB";

        // Right: from c + 40, the long ticks 20 wide and the short ones 10.
        EXPECT_NEAR (alphaAcross (image, centreX + 45, y), tickAlpha, 4) << d << " dB";
        EXPECT_NEAR (alphaAcross (image, centreX + 55, y), major ? 204 : 0, 4) << d << " dB";
        EXPECT_EQ (alphaAcross (image, centreX + 61, y), 0) << d << " dB";

        EXPECT_LE (rgbDifference (image.getPixelAt (centreX - 50, (int) std::round (y)), textSecondary()), 6);

        // Labels on the long ticks only, ending at c - 72.
        const auto label = inkBounds (image, { 20, (int) y - 8, 65, 16 }, 40);

        // The searched area ends at x 85 and the long ticks begin at 87, so a tick can't be taken
        // for label ink.
        if (major)
        {
            EXPECT_FALSE (label.isEmpty()) << d << " dB";
            EXPECT_LE (label.getRight(), centreX - 71) << d << " dB";
            // The label box ends at 151 - 72 = 79, but the ink of the last glyph may stop a little
            // short of it, so a right edge from 75 to 80 passes.
            EXPECT_GE (label.getRight(), centreX - 76) << d << " dB";
        }
        else
        {
            // The nearest labels are 2 dB away, about 23 units, so these six rows stay clear of
            // their text.
            EXPECT_TRUE (inkBounds (image, { 20, (int) y - 3, 65, 6 }, 40).isEmpty()) << d << " dB";
        }
    }
}

TEST_P (ZudezFaderThemeTest, CaptionRuleTrackAndValueColours)
{
    const bool light = GetParam();
    const auto image = paintFader (3.4f, 6.0f);

    EXPECT_FALSE (inkBounds (image, { centreX - 60, 6, 120, 14 }, 128).isEmpty());
    const auto rule = image.getPixelAt (centreX, 24);
    EXPECT_EQ (rule.getAlpha(), 153);
    EXPECT_LE (rgbDifference (rule, textSecondary()), 3);

    // At 3.4 dB the thumb is near y 140 and the fill ends at 180, so row 300 shows the bare track.
    EXPECT_EQ (image.getPixelAt (centreX, 300), juce::Colour (vav::currentPalette().trackOff));

    // The number is centred on the component (x 141), not on the scale.
    const auto number = inkBounds (image, { 0, 340, faderWidth, 40 }, 128);
    ASSERT_FALSE (number.isEmpty());
    // The scale's centre is 10 units further right, so a tolerance of 3 still tells the two
    // centres apart.
    EXPECT_NEAR (number.getCentreX(), faderWidth / 2, 3);

    // The light theme darkens the accent by 30 percent towards black for the number; the dark
    // theme uses it as it is.
    const auto valueColour = light ? accentEnd().interpolatedWith (juce::Colours::black, 0.3f) : accentEnd();
    // Counts exact matches, which leaves out the blended edge pixels of the glyphs, so the colour
    // is judged on their solid insides.
    int solid = 0;

    for (int y = number.getY(); y < number.getBottom(); ++y)
        for (int x = number.getX(); x < number.getRight(); ++x)
            if (image.getPixelAt (x, y) == valueColour)
                ++solid;

    EXPECT_GT (solid, 50);
}

INSTANTIATE_TEST_SUITE_P (Themes, ZudezFaderThemeTest, ::testing::Values (false, true), themeName);

//==============================================================================
TEST (ZudezFaderSnapshot, DarkReadoutOnItsPanel)
{
    ThemeScope theme (false);
    ZudezFader fader;
    fader.setSize (faderWidth, faderHeight);
    fader.showValues (3.4f, 6.0f);

    // The readout stands 3 units below the top of its panel.
    juce::Image image (juce::Image::ARGB, faderWidth, faderHeight, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (vav::currentPalette().windowBackground));
        // The panel starts at -3 and is 391 high, so its top edge falls outside the image and its
        // bottom lies at 388.
        vav::drawPanel (g, { 0.0f, -3.0f, (float) faderWidth, 391.0f }, 14.0f);
        fader.paint (g);
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("zudez-fader-dark.png");
    // JUCE opens an existing file for appending, so an old picture would stay in front of the new
    // one.
    file.deleteFile();

    {
        // The inner scope closes the stream, which flushes it before the file size is read.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    EXPECT_GT (file.getSize(), 0);
}
