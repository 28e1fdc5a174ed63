#include "kit/Meter.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"
#include "TestSupport.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr uint32_t accentStart = productAccents.start;
    constexpr uint32_t accentEnd = productAccents.end;
    constexpr uint32_t hotRed = 0xffff4d6d;

    /** A meter that reports its repaints. */
    struct WatchedMeter
    {
        WatchedMeter()
        {
            meter.setVisible (true);
                meter.setCachedComponentImage (counter);   // the meter owns it
        }

        int repaints() const { return counter->count; }

        vav::Meter meter { "IN" };
        RepaintCounter* counter = new RepaintCounter();
    };

    constexpr int scale = paintScale;

    /** The top of segment i of a meter of the given height: 5 units apart, from the bottom up. */
    float segmentTop (int height, int i)
    {
        return (float) (height - 22) - (float) (i + 1) * 5.0f + 1.0f;
    }

    juce::Colour litColour (int i, int count)
    {
        const auto p = (float) i / (float) (count - 1);
        return p > 0.88f ? juce::Colour (hotRed)
                         : juce::Colour (accentStart).interpolatedWith (juce::Colour (accentEnd), p);
    }

    juce::Colour unlitColour (bool light)
    {
        return juce::Colour (light ? 0xffdfe4edu : 0xff161d29u);
    }
}

//==============================================================================
TEST (GainToMeterPosition, EdgeValues)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    struct Case { float gain, floorDb, position; };
    const Case cases[] = {
        { 1.0f, -60.0f, 1.0f },             // 0 dBFS
        { 2.0f, -60.0f, 1.0f },             // above full scale
        { infinity, -60.0f, 1.0f },
        { 0.1f, -60.0f, 2.0f / 3.0f },      // -20 dB
        { 0.5f, -60.0f, (20.0f * std::log10 (0.5f) + 60.0f) / 60.0f },
        { 0.001f, -60.0f, 0.0f },           // the floor
        { 0.0001f, -60.0f, 0.0f },          // below it
        { 1.0e-30f, -60.0f, 0.0f },
        { 0.0f, -60.0f, 0.0f },             // silence: no logarithm of 0
        { -1.0f, -60.0f, 0.0f },
        { nan, -60.0f, 0.0f },
        { 0.1f, -40.0f, 0.5f },             // other floors scale the same way
        { 0.01f, -40.0f, 0.0f },
        { 0.1f, -100.0f, 0.8f },
        { 0.5f, 0.0f, 0.0f },               // a floor at 0 dB leaves only full scale
        { 1.0f, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (vav::gainToMeterPosition (c.gain, c.floorDb), c.position, 1.0e-6f)
            << "gain " << c.gain << ", floor " << c.floorDb;
}

//==============================================================================
TEST (Meter, StartsEmptyAndLetsClicksThrough)
{
    vav::Meter meter ("OUT");
    EXPECT_EQ (meter.caption, "OUT");
    EXPECT_EQ (meter.level, 0.0f);
    EXPECT_EQ (meter.peak, -1.0f);

    bool self = true, children = true;
    meter.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    juce::Component behind;
    behind.setSize (100, 200);
    behind.setVisible (true);
    behind.addAndMakeVisible (meter);
    meter.setBounds (10, 20, 40, 112);
    EXPECT_EQ (behind.getComponentAt (30, 60), &behind);
}

TEST (Meter, SetLevelsStoresAndRepaintsOnlyStepsAboveTheThreshold)
{
    struct Step { float level, peak; bool stored; float storedLevel, storedPeak; };

    // One meter through the whole table: each step compares with what was stored last.
    const Step steps[] = {
        { 0.5f, -1.0f, true, 0.5f, -1.0f },        // a new meter takes a real level
        { 0.503f, -1.0f, false, 0.5f, -1.0f },     // within 0.004: nothing
        { 0.5035f, -0.997f, false, 0.5f, -1.0f },  // both within
        { 0.5041f, -1.0f, true, 0.5041f, -1.0f },  // small steps add up against the stored level
        { 0.5041f, 0.2f, true, 0.5041f, 0.2f },    // a peak step alone stores both
        { 0.501f, 0.2039f, false, 0.5041f, 0.2f },
        { 1.7f, 0.2f, true, 1.0f, 0.2f },          // clamped before the comparison
        { 1.0f, 3.0f, true, 1.0f, 1.0f },
        { 1.2f, 1.5f, false, 1.0f, 1.0f },         // clamped to what is stored: no change
        { -0.5f, -3.0f, true, 0.0f, -1.0f },
        { -0.1f, -7.0f, false, 0.0f, -1.0f },
    };

    WatchedMeter watched;
    auto& meter = watched.meter;
    auto repaints = watched.repaints();

    for (const auto& s : steps)
    {
        meter.setLevels (s.level, s.peak);
        const auto repainted = watched.repaints() > repaints;
        repaints = watched.repaints();

        EXPECT_EQ (repainted, s.stored) << s.level << ", " << s.peak;
        EXPECT_FLOAT_EQ (meter.level, s.storedLevel) << s.level << ", " << s.peak;
        EXPECT_FLOAT_EQ (meter.peak, s.storedPeak) << s.level << ", " << s.peak;
    }
}

TEST (Meter, ANewMeterIgnoresAPeakBelowMinusOne)
{
    WatchedMeter watched;
    const auto before = watched.repaints();

    watched.meter.setLevels (0.0f, -3.0f);
    EXPECT_EQ (watched.repaints(), before);
    EXPECT_EQ (watched.meter.peak, -1.0f);
}

//==============================================================================
TEST (Meter, SegmentsPeakMarkAndCaptionInBothThemes)
{
    // One meter for both themes: it picks its colours up at each paint.
    vav::Meter meter ("IN");
    meter.setSize (40, 112);
    meter.setLevels (0.5f, 0.75f);     // segments 0..8 lit, mark on segment 13

    for (const auto light : { false, true })
    {
        const ThemeScope theme (light);
        const auto markColour = juce::Colour (light ? 0xcc121826u : 0xe6ffffffu);

        meter.setSize (40, 112);
        const auto image = paintAtScale (meter);

        for (int i = 0; i < 18; ++i)
        {
            const auto top = segmentTop (112, i);
            auto expected = i <= 8 ? litColour (i, 18) : unlitColour (light);

            if (i == 13)
                expected = expected.overlaidWith (markColour);

            // Exact where one colour is drawn, within rounding where the mark lies over a segment.
            const auto tolerance = i == 13 ? 2 : 0;
            EXPECT_TRUE (closeTo (pixelAt (image, 20.0f, top + 1.5f), expected, tolerance)) << "light " << light << ", segment " << i;
            EXPECT_TRUE (closeTo (pixelAt (image, 12.25f, top + 1.5f), expected, tolerance)) << "light " << light << ", left end " << i;
            EXPECT_TRUE (closeTo (pixelAt (image, 27.75f, top + 1.5f), expected, tolerance)) << "light " << light << ", right end " << i;
            EXPECT_EQ (pixelAt (image, 11.75f, top + 1.5f).getAlpha(), 0) << "light " << light << ", left of " << i;
            EXPECT_EQ (pixelAt (image, 28.25f, top + 1.5f).getAlpha(), 0) << "light " << light << ", right of " << i;
            EXPECT_EQ (pixelAt (image, 20.0f, top - 1.0f).getAlpha(), 0) << "light " << light << ", gap above " << i;
        }

        EXPECT_EQ (segmentTop (112, 0), 86.0f);
        EXPECT_EQ (segmentTop (112, 17), 1.0f);
        EXPECT_EQ (pixelAt (image, 20.0f, 0.5f).getAlpha(), 0);

        // The mark is a plain rectangle: its corner is filled where the segment's is rounded.
        EXPECT_TRUE (closeTo (pixelAt (image, 12.0f, 21.0f), markColour, 2)) << "light " << light;
        EXPECT_EQ (pixelAt (image, 12.0f, 86.0f).getAlpha(), 0) << "light " << light;

        // The caption: "IN" tracked by 1.5 in textSecondary, bold 10, centred in (0, 96, 40, 14),
        // and nothing else below the column.
        juce::Image expected (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        {
            juce::Graphics g (expected);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            g.setColour (juce::Colour ((light ? vav::lightPalette() : vav::darkPalette()).textSecondary));
            vav::drawTrackedText (g, "IN", { 0.0f, 96.0f, 40.0f, 14.0f }, vav::makeFont (10.0f, vav::FontWeights::bold),
                                  1.5f, juce::Justification::centred);
        }

        int differing = 0, ink = 0;

        for (int y = 90 * scale; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                differing += image.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
                ink += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            }

        EXPECT_EQ (differing, 0) << "light " << light;
        EXPECT_GT (ink, 100) << "light " << light;
    }
}

TEST (Meter, FullScaleTurnsTheTopThreeRedAndTheColumnFollowsTheAccentPair)
{
    const vav::AccentPair pairs[] = { { accentStart, accentEnd }, { 0xff24c9ff, 0xffb46bff } };

    for (const auto& pair : pairs)
    {
        const ThemeScope theme (false, pair);
        vav::Meter meter ("OUT");
        meter.setSize (40, 112);
        meter.setLevels (1.0f, -1.0f);
        const auto image = paintAtScale (meter);

        for (int i = 0; i < 18; ++i)
        {
            const auto p = (float) i / 17.0f;
            const auto expected = i >= 15 ? juce::Colour (hotRed)
                                          : juce::Colour (pair.start).interpolatedWith (juce::Colour (pair.end), p);
            EXPECT_EQ (pixelAt (image, 20.0f, segmentTop (112, i) + 1.5f), expected) << "segment " << i;
        }
    }
}

TEST (Meter, LitSegmentsAndPeakMarkAtTheirThresholds)
{
    const ThemeScope theme (false);
    const auto mark = juce::Colour (0xe6ffffff);

    struct Case { float level, peak; int litSegments, markSegment; };
    const Case cases[] = {
        { 0.001f, -1.0f, 0, -1 },          // the lowest segment needs more than 0.001
        { 0.0011f, 0.0f, 1, -1 },          // a peak of exactly 0 shows no mark
        { 0.0f, 0.01f, 0, 0 },             // a small positive peak marks the lowest segment
        { 0.05f, 0.03f, 1, 1 },            // 17 x 0.03 = 0.51 rounds up
        { 8.0f / 17.0f, 1.0f, 9, 17 },     // a level exactly at a segment's position lights it
        { 8.0f / 17.0f - 0.0001f, 0.5f, 8, 8 },   // 17 x 0.5 = 8.5 rounds to 8
        { 0.999f, 0.97f, 17, 16 },         // the top segment only at position 1
    };

    for (const auto& c : cases)
    {
        vav::Meter meter ("IN");
        meter.setSize (40, 112);
        meter.level = c.level;     // straight in, so that steps below the threshold show too
        meter.peak = c.peak;
        const auto image = paintAtScale (meter);

        for (int i = 0; i < 18; ++i)
        {
            auto expected = i < c.litSegments ? litColour (i, 18) : unlitColour (false);

            if (i == c.markSegment)
                expected = expected.overlaidWith (mark);

            EXPECT_TRUE (closeTo (pixelAt (image, 20.0f, segmentTop (112, i) + 1.5f), expected, i == c.markSegment ? 2 : 0))
                << "level " << c.level << ", peak " << c.peak << ", segment " << i;
        }
    }
}

TEST (Meter, LayoutFollowsTheSize)
{
    const ThemeScope theme (true);

    struct Case { int width, height, count; };
    const Case cases[] = { { 40, 112, 18 }, { 30, 62, 8 }, { 16, 46, 4 }, { 40, 31, 1 }, { 40, 26, 0 } };

    for (const auto& c : cases)
    {
        vav::Meter meter ("IN");
        meter.setSize (c.width, c.height);
        meter.setLevels (1.0f, 1.0f);
        const auto image = paintAtScale (meter);
        const auto x = ((float) c.width - 16.0f) / 2.0f;

        int segments = 0;

        for (float y = 0.0f; y < (float) c.height - 22.0f; y += 0.25f)
            segments += (pixelAt (image, x + 8.0f, y).getAlpha() > 0 && pixelAt (image, x + 8.0f, y - 0.25f).getAlpha() == 0) ? 1 : 0;

        EXPECT_EQ (segments, c.count) << c.width << " x " << c.height;

        if (c.count == 0)
            continue;

        // The top segment carries the mark over its upper 3 units and, with more than one
        // segment, is red; a lone segment sits at the bottom of the scale in the accent start.
        const auto mark = juce::Colour (0xcc121826);
        const auto topColour = c.count > 1 ? juce::Colour (hotRed) : juce::Colour (accentStart);
        const auto top = segmentTop (c.height, c.count - 1);
        EXPECT_TRUE (closeTo (pixelAt (image, x + 8.0f, top + 1.5f), topColour.overlaidWith (mark), 2)) << c.width << " x " << c.height;
        EXPECT_TRUE (closeTo (pixelAt (image, x + 8.0f, top + 3.0f), topColour.withAlpha (0.8f), 2)) << c.width << " x " << c.height;

        // The column is centred: 16 wide at (width - 16) / 2.
        const auto bottom = c.count > 1 ? juce::Colour (accentStart) : juce::Colour (accentStart).overlaidWith (mark);
        EXPECT_TRUE (closeTo (pixelAt (image, x + 8.0f, segmentTop (c.height, 0) + 1.5f), bottom, 2)) << c.width << " x " << c.height;
        EXPECT_GT (pixelAt (image, x, segmentTop (c.height, 0) + 1.5f).getAlpha(), 200) << c.width << " x " << c.height;
        EXPECT_GT (pixelAt (image, x + 15.75f, segmentTop (c.height, 0) + 1.5f).getAlpha(), 200) << c.width << " x " << c.height;
        EXPECT_EQ (pixelAt (image, x - 0.25f, segmentTop (c.height, 0) + 1.5f).getAlpha(), 0) << c.width << " x " << c.height;
        EXPECT_EQ (pixelAt (image, x + 16.0f, segmentTop (c.height, 0) + 1.5f).getAlpha(), 0) << c.width << " x " << c.height;
    }
}

//==============================================================================
TEST (MeterBallistics, TheHeldPeakWaits45TicksThenFalls)
{
    float level = 0.0f, held = 0.0f;
    int ticks = 0;

    vav::advanceMeterBallistics (1.0f, level, held, ticks);
    EXPECT_EQ (level, 1.0f);
    EXPECT_EQ (held, 1.0f);
    EXPECT_EQ (ticks, 45);

    // Silence after the peak.
    struct Expect { int tick, ticksLeft; float held; };
    const Expect expectations[] = {
        { 1, 44, 1.0f }, { 44, 1, 1.0f }, { 45, 0, 0.9f }, { 46, -1, 0.81f }, { 50, -5, std::pow (0.9f, 6.0f) },
    };

    int tick = 0;

    for (const auto& e : expectations)
    {
        while (tick < e.tick)
        {
            vav::advanceMeterBallistics (0.0f, level, held, ticks);
            ++tick;
        }

        EXPECT_EQ (ticks, e.ticksLeft) << "tick " << tick;
        EXPECT_NEAR (held, e.held, 1.0e-6f) << "tick " << tick;
        EXPECT_NEAR (level, std::pow (0.86f, (float) tick), 1.0e-6f) << "tick " << tick;
    }
}

TEST (MeterBallistics, TheLevelFallsToTheBlockPeakAndAnEqualPeakReArmsTheHold)
{
    float level = 0.0f, held = 0.0f;
    int ticks = 0;
    vav::advanceMeterBallistics (1.0f, level, held, ticks);

    // Half scale from now on: the level falls by 0.86 a tick but not below 0.5.
    const float levels[] = { 0.86f, 0.7396f, 0.636056f, 0.547008f, 0.5f, 0.5f };

    for (const auto expected : levels)
    {
        vav::advanceMeterBallistics (0.5f, level, held, ticks);
        EXPECT_NEAR (level, expected, 1.0e-5f);
    }

    // The hold compares with the block peak, not with the shown level: it still holds 1
    // and falls only once its 45 ticks have run out.
    EXPECT_EQ (held, 1.0f);

    for (int i = 6; i < 44; ++i)
        vav::advanceMeterBallistics (0.5f, level, held, ticks);

    EXPECT_EQ (held, 1.0f);
    EXPECT_EQ (ticks, 1);

    // 0.9 per tick until it drops below the block peak: 1 x 0.9^7 = 0.478 ...
    for (int i = 1; i <= 7; ++i)
    {
        vav::advanceMeterBallistics (0.5f, level, held, ticks);
        EXPECT_NEAR (held, std::pow (0.9f, (float) i), 1.0e-6f);
    }

    // ... then the block peak takes over, and the same peak again re-arms the hold every tick.
    for (int i = 0; i < 3; ++i)
    {
        vav::advanceMeterBallistics (0.5f, level, held, ticks);
        EXPECT_EQ (held, 0.5f);
        EXPECT_EQ (ticks, 45);
    }
}

TEST (MeterBallistics, EndlessSilenceNeitherReArmsNorOverflowsTheCount)
{
    // The held peak settles on the smallest denormal: 0.9 of it rounds back up.
    float level = 0.0f, held = std::numeric_limits<float>::denorm_min();
    int ticks = std::numeric_limits<int>::min() + 1;

    for (int i = 0; i < 3; ++i)
    {
        vav::advanceMeterBallistics (0.0f, level, held, ticks);
        EXPECT_EQ (ticks, std::numeric_limits<int>::min());
        EXPECT_EQ (held, std::numeric_limits<float>::denorm_min());
        EXPECT_EQ (vav::gainToMeterPosition (held, vav::meterFloorDb), 0.0f);
    }
}

TEST (MeterBallistics, ASteadySignalStopsRepaintingTheMeter)
{
    WatchedMeter watched;
    float level = 0.0f, held = 0.0f;
    int ticks = 0;

    const auto tick = [&] (float blockPeak)
    {
        vav::advanceMeterBallistics (blockPeak, level, held, ticks);
        watched.meter.setLevels (vav::gainToMeterPosition (level, vav::meterFloorDb),
                                 vav::gainToMeterPosition (held, vav::meterFloorDb));
    };

    for (int i = 0; i < 10; ++i)
        tick (0.25f);

    const auto settled = watched.repaints();

    for (int i = 0; i < 100; ++i)
        tick (0.25f);

    EXPECT_EQ (watched.repaints(), settled);
    EXPECT_NEAR (watched.meter.level, vav::gainToMeterPosition (0.25f, -60.0f), 1.0e-6f);
    EXPECT_NEAR (watched.meter.peak, watched.meter.level, 1.0e-6f);

    // Silence: the level falls at once, the peak mark after the hold.
    tick (0.0f);
    EXPECT_GT (watched.repaints(), settled);
    EXPECT_LT (watched.meter.level, vav::gainToMeterPosition (0.25f, -60.0f));
    EXPECT_NEAR (watched.meter.peak, vav::gainToMeterPosition (0.25f, -60.0f), 1.0e-6f);
}
