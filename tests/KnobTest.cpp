/*
 * Tests the knob on three levels: the arithmetic of vav::KnobGeometry, the drawing done by
 * vav::drawKnob, and the vav::Knob component bound to parameters of a ZavaProcessor. Drawing is
 * checked in two ways: recordKnob returns the list of fills in paint order, which gives exact
 * colours, alphas and bounds, while paintKnob returns real pixels for questions of what covers
 * what. Tests on the fill list depend on the drawing order, so adding, dropping or reordering a
 * paint step in drawKnob shifts the indices they use. Colours come from the current palette, so
 * tests that compare them create a ThemeScope before painting or reading the palette. Component
 * tests share one processor per test and drive the slider with synthetic mouse events.
 */
#include "kit/Knob.h"
#include "kit/LookAndFeel.h"
#include "kit/Theme.h"
#include "processor/Parameters.h"
#include "processor/ZavaProcessor.h"
#include "TestSupport.h"

#include <cmath>

namespace
{
    // The colour tests pass kitAccents to ThemeScope, so these are the colours expected at the two
    // ends of the accent run.
    constexpr uint32_t defaultAccentStart = kitAccents.start;
    constexpr uint32_t defaultAccentEnd = kitAccents.end;

    // Fields stand in the order of drawKnob's last four arguments, and tests fill them by
    // position: { 0.25f, true } is an enabled, unhighlighted bipolar knob at a quarter of its
    // sweep. Three of the four are bools, so swapping fields would still compile while changing
    // what the cases mean.
    struct KnobState
    {
        float proportion = 0.5f;
        bool bipolar = false;
        bool highlighted = false;
        bool enabled = true;
    };

    // Paints through a FillRecorder without any transform, so recorded bounds can be compared
    // directly with KnobGeometry coordinates. The square starts at the origin and has to fit the
    // 200 by 200 image; the largest size used here is 151. The list is returned by value and so
    // outlives the recorder.
    std::vector<FillRecorder::Fill> recordKnob (float size, KnobState state)
    {
        juce::Image image (juce::Image::ARGB, 200, 200, true);
        FillRecorder context (image);
        juce::Graphics g (context);
        vav::drawKnob (g, { 0.0f, 0.0f, size, size }, state.proportion, state.bipolar, state.highlighted, state.enabled);
        return context.fills;
    }

    /** The knob painted at the given scale onto a transparent image. */
    juce::Image paintKnob (float size, KnobState state, float scale)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (size * scale), juce::roundToInt (size * scale), true);
        juce::Graphics g (image);
        // The transform lets drawKnob keep working in knob units while the image gains resolution:
        // 76 units at scale 4 become 304 pixels. Callers must hand the same scale to pixelAt when
        // they look up a point.
        g.addTransform (juce::AffineTransform::scale (scale));
        vav::drawKnob (g, { 0.0f, 0.0f, size, size }, state.proportion, state.bipolar, state.highlighted, state.enabled);
        return image;
    }

    /** The alpha of a plain fill, or of a gradient's first stop. */
    int alphaOf (const juce::FillType& fill)
    {
        // A plain fill has no gradient object, so the kind is checked before the pointer is
        // followed. For a gradient the first stop stands for the whole fill, which is why the
        // shadow's transparent edge needs a check of its own.
        return fill.isGradient() ? fill.gradient->getColour (0).getAlpha() : fill.colour.getAlpha();
    }

    bool sameRgb (juce::Colour a, juce::Colour b)
    {
        // Both colours are made opaque first, so a dimmed or glowing variant still matches its
        // base colour. The cast picks the 8-bit overload of withAlpha; a plain int would be
        // ambiguous between that and the float one.
        return a.withAlpha ((juce::uint8) 255) == b.withAlpha ((juce::uint8) 255);
    }

    /** Ops are drawn as ticks, then the background arc in arcTrack; the ticks are the
        fills before it. A lit tick is two fills (glow and line), an unlit one is one. */
    int countLitTicks (const std::vector<FillRecorder::Fill>& fills)
    {
        // Works for enabled knobs only: a lit line is recognised by its full alpha of 255, and
        // disabling drops that to 115, which would make the count 0.
        const juce::Colour tickOff (vav::currentPalette().tickOff), arcTrack (vav::currentPalette().arcTrack);
        int lit = 0;

        for (const auto& f : fills)
        {
            if (f.fill.isGradient() || sameRgb (f.fill.colour, arcTrack))
                break;

            // The glow of a lit tick has the accent colour too, but at alpha 71, so the alpha test
            // keeps each lit tick from being counted twice.
            if (! sameRgb (f.fill.colour, tickOff) && f.fill.colour.getAlpha() == 255)
                ++lit;
        }

        return lit;
    }

    // The ops that follow the ticks, in drawing order, when a value arc is drawn.
    enum TailOp
    {
        // The order must match the painting order in drawKnob, since tailOp turns these values
        // into indices. numTailOps has to stay last so that it equals the number of ops, 13.
        backgroundArc, valueGlow, valueArc, shadow, body, ring, cap, rim, gloss, pointer, dotGlow, dot, dotOutline,
        numTailOps
    };

    // Counts back from the end because the number of tick fills before the tail varies with the
    // value. With 54 fills, body (4) is at 54 - 13 + 4 = 45. If no value arc is drawn, the entries
    // from shadow onwards are still found correctly, but the first three are not. The result
    // refers into fills, which must stay alive.
    const FillRecorder::Fill& tailOp (const std::vector<FillRecorder::Fill>& fills, TailOp op)
    {
        return fills[fills.size() - (size_t) numTailOps + (size_t) op];
    }
}

//==============================================================================
TEST (KnobGeometry, LitTickRules)
{
    // k is a tick's place along the sweep, from 0 to 1 on the same scale as proportion. On a
    // 26-division knob tick i has k = i / 26, so the centre tick, 13, is exactly 0.5 and its
    // neighbours are 12 / 26 and 14 / 26.
    struct Case { float k, proportion; bool bipolar, lit; };

    // The last group brackets the tolerance from both sides: a gap of 0.00005 must still light the
    // tick and one of 0.0002 must not. It is tried at the upper end of the lit range and, for
    // bipolar knobs, at the lower end as well.
    const Case cases[] = {
        // not bipolar: everything up to the value
        { 0.0f, 0.0f, false, true },
        { 1.0f / 26.0f, 0.0f, false, false },
        { 0.5f, 0.5f, false, true },
        { 1.0f, 1.0f, false, true },
        // bipolar at the centre: only the centre tick
        { 0.5f, 0.5f, true, true },
        { 12.0f / 26.0f, 0.5f, true, false },
        { 14.0f / 26.0f, 0.5f, true, false },
        { 0.0f, 0.5f, true, false },
        // bipolar below the centre: from the value up to the centre
        { 0.25f, 0.25f, true, true },
        { 0.375f, 0.25f, true, true },
        { 0.5f, 0.25f, true, true },
        { 0.24f, 0.25f, true, false },
        { 0.51f, 0.25f, true, false },
        // bipolar above the centre: from the centre up to the value
        { 0.5f, 0.75f, true, true },
        { 0.75f, 0.75f, true, true },
        { 0.49f, 0.75f, true, false },
        { 0.76f, 0.75f, true, false },
        // a value a hair short of a tick still lights it, a bit more does not
        { 0.5f, 0.5f - 0.00005f, false, true },
        { 0.5f, 0.5f - 0.0002f, false, false },
        { 0.75f, 0.75f - 0.00005f, true, true },
        { 0.25f, 0.25f + 0.00005f, true, true },
        { 0.25f, 0.25f + 0.0002f, true, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vav::KnobGeometry::isTickLit (c.k, c.proportion, c.bipolar), c.lit)
            << "k " << c.k << ", proportion " << c.proportion << ", bipolar " << c.bipolar;
}

TEST (KnobGeometry, SizesOfTheSeventySixUnitKnob)
{
    // The rectangle is neither square nor at the origin, so the shorter side must give the size
    // while the centre comes from the full area: 10 + 38 = 48 and 20 + 48 = 68. The radius of 35
    // found here is the literal that the drawing tests multiply by.
    const vav::KnobGeometry geo ({ 10.0f, 20.0f, 76.0f, 96.0f });

    EXPECT_FLOAT_EQ (geo.size, 76.0f);
    EXPECT_EQ (geo.centre, juce::Point<float> (48.0f, 68.0f));
    EXPECT_FLOAT_EQ (geo.radius, 35.0f);
    EXPECT_EQ (geo.divisions, 26);
    EXPECT_FLOAT_EQ (geo.tickThickness, 1.8f);
    EXPECT_FLOAT_EQ (geo.arcWidth, 3.04f);
    EXPECT_FLOAT_EQ (geo.pointerThickness, 3.42f);
    EXPECT_FLOAT_EQ (geo.dotSize, 2.5f);
    EXPECT_FLOAT_EQ (geo.bodyRadius, 22.4f);
}

TEST (KnobGeometry, SweepRunsClockwiseFromMinus135Degrees)
{
    EXPECT_FLOAT_EQ (vav::KnobGeometry::angleFor (0.0f), -2.3561945f);
    EXPECT_NEAR (vav::KnobGeometry::angleFor (0.5f), 0.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (vav::KnobGeometry::angleFor (1.0f), 2.3561945f);

    const vav::KnobGeometry geo ({ 0.0f, 0.0f, 76.0f, 76.0f });
    // Angles are measured from 12 o'clock and y grows downwards, so angle 0 lies straight above
    // the centre (38 - 10 = 28) and a quarter turn lies to its right (38 + 10 = 48).
    const auto top = geo.pointAt (0.0f, 10.0f);
    const auto right = geo.pointAt (juce::MathConstants<float>::halfPi, 10.0f);
    EXPECT_NEAR (top.x, 38.0f, 1.0e-4f);
    EXPECT_NEAR (top.y, 28.0f, 1.0e-4f);
    EXPECT_NEAR (right.x, 48.0f, 1.0e-4f);
    EXPECT_NEAR (right.y, 38.0f, 1.0e-4f);
}

//==============================================================================
TEST (DrawKnob, TickCountAndThicknessSwitchAbove150)
{
    const ThemeScope theme (false, kitAccents);

    // 150 is the last size with 26 divisions and thin ticks; 151 already has 40 divisions and
    // thicker ones. There is one tick more than there are divisions because both ends of the sweep
    // carry one.
    struct Case { float size; int ticks; float thickness; };
    const Case cases[] = { { 150.0f, 27, 1.8f }, { 151.0f, 41, 2.6f } };

    for (const auto& c : cases)
    {
        // Count the ticks where they are: on a circle through all of them, with only
        // tick 0 lit so that no glow joins two neighbours.
        constexpr float scale = 2.0f;
        const auto image = paintKnob (c.size, { 0.0f, false, false, true }, scale);
        const vav::KnobGeometry geo ({ 0.0f, 0.0f, c.size, c.size });

        int runs = 0;
        bool inTick = false;

        // Walks slightly past both ends of the sweep (2.5 against 2.356 radians), so the walk
        // starts off any tick and the first and last ticks are counted whole. Neighbouring ticks
        // are at least 0.118 radians apart, about 141 steps, so none can be stepped over. Each
        // change from clear to opaque counts as one tick.
        for (int step = 0; step <= 6000; ++step)
        {
            const auto angle = juce::jmap ((float) step / 6000.0f, -2.5f, 2.5f);
            const auto on = pixelAt (image, geo.pointAt (angle, 0.94f * geo.radius), scale).getAlpha() > 128;
            runs += (on && ! inTick) ? 1 : 0;
            inTick = on;
        }

        EXPECT_EQ (runs, c.ticks) << "size " << c.size;

        // The centre tick stands upright at 12 o'clock: its width is the line thickness.
        const auto fills = recordKnob (c.size, { 0.0f, false, false, true });
        // Tick 0 is lit and takes fills 0 and 1; every later tick is unlit and takes one fill, so
        // tick i sits at index i + 1. For 27 ticks the centre is tick 13 at index 14, for 41 ticks
        // it is tick 20 at index 21.
        const auto centreTick = fills[(size_t) (2 + (c.ticks - 1) / 2 - 1)];
        EXPECT_TRUE (sameRgb (centreTick.fill.colour, juce::Colour (vav::currentPalette().tickOff)));
        EXPECT_NEAR (centreTick.bounds.getWidth(), c.thickness, 1.0e-3f) << "size " << c.size;
    }
}

TEST (DrawKnob, NothingBelowTenUnits)
{
    // The limit is inclusive: 10 units still paint, 9.9 do not. The 40 by 9 area further down
    // shows that the shorter side decides, not the width.
    EXPECT_TRUE (recordKnob (9.9f, {}).empty());
    EXPECT_FALSE (recordKnob (10.0f, {}).empty());

    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    vav::drawKnob (g, { 0.0f, 0.0f, 40.0f, 9.0f }, 0.5f, false, false, true);
    EXPECT_EQ (image.getPixelAt (20, 4).getAlpha(), 0);
}

TEST (DrawKnob, LitTicksAndValueArcFollowTheMode)
{
    const ThemeScope theme (false, kitAccents);

    struct Case { KnobState state; int litTicks; bool valueArc; };
    // The counts follow from the tick places. At 0.25 the value falls at 0.25 * 26 = 6.5, so the
    // first lit tick is 7, and the centre tick 13 closes the range. A bipolar knob at 0.5 and a
    // plain one at 0 have an arc of no length, so both of its fills are absent.
    const Case cases[] = {
        { { 0.0f, false }, 1, false },
        { { 1.0f, false }, 27, true },
        { { 0.5f, true }, 1, false },
        { { 0.25f, true }, 7, true },   // i = 7 .. 13 of 26
        { { 0.75f, true }, 7, true },   // i = 13 .. 19
    };

    for (const auto& c : cases)
    {
        const auto fills = recordKnob (76.0f, c.state);
        const auto unlit = 27 - c.litTicks;
        // Two fills per lit tick, one per unlit tick, one background arc, two for the value arc
        // and its glow if present, and the ten ops from shadow to dotOutline. For { 0.25f, true }
        // that is 14 + 20 + 1 + 2 + 10 = 47.
        const auto expectedFills = 2 * c.litTicks + unlit + 1 + (c.valueArc ? 2 : 0) + 10;

        EXPECT_EQ (countLitTicks (fills), c.litTicks) << c.state.proportion << " bipolar " << c.state.bipolar;
        EXPECT_EQ ((int) fills.size(), expectedFills) << c.state.proportion << " bipolar " << c.state.bipolar;
    }
}

TEST (DrawKnob, LitTicksRunThroughTheAccentPair)
{
    const ThemeScope theme (true, kitAccents);
    const auto fills = recordKnob (76.0f, { 1.0f, false });

    // Tick 0 glow and line in accent start, the last one in accent end.
    EXPECT_EQ (fills[0].fill.colour, juce::Colour (defaultAccentStart).withAlpha (0.28f));
    // At full value every tick is lit, so tick i has its glow at index 2i and its line at 2i + 1.
    // The last tick, 26, has its line at 53, and the centre tick, 13, has its line at 27, halfway
    // between the two accents.
    EXPECT_EQ (fills[1].fill.colour, juce::Colour (defaultAccentStart));
    EXPECT_EQ (fills[53].fill.colour, juce::Colour (defaultAccentEnd));
    EXPECT_EQ (fills[27].fill.colour, juce::Colour (defaultAccentStart).interpolatedWith (juce::Colour (defaultAccentEnd), 0.5f));
}

TEST (DrawKnob, ValueArcCoversTheValueOnly)
{
    const ThemeScope theme (false, kitAccents);
    constexpr float scale = 4.0f;

    struct Case { KnobState state; float angle; bool accent; };
    // Angles are in radians from 12 o'clock. A proportion p lies at (p - 0.5) * 4.712, so 0.25
    // gives -1.178 and 0.8 gives 1.414. Each probe point is well clear of the ends of the arc, so
    // antialiasing cannot decide the result.
    const Case cases[] = {
        { { 0.25f, true }, -0.6f, true },       // inside -1.178 .. 0
        { { 0.25f, true }, -1.6f, false },
        { { 0.25f, true }, 0.3f, false },
        { { 0.8f, true }, 1.0f, true },         // inside 0 .. 1.414
        { { 0.8f, true }, -0.3f, false },
        { { 0.0f, false }, -2.0f, false },      // no arc at the start of the sweep
        { { 0.5f, false }, -1.0f, true },
        { { 0.5f, false }, 0.3f, false },
    };

    for (const auto& c : cases)
    {
        const auto image = paintKnob (76.0f, c.state, scale);
        const vav::KnobGeometry geo ({ 0.0f, 0.0f, 76.0f, 76.0f });
        const auto pixel = pixelAt (image, geo.pointAt (c.angle, geo.arcRadius), scale);

        // The accent colour varies along the arc with the gradient, so a high blue value is enough
        // to tell it from the track. The track is one flat colour and can be compared directly,
        // with a small tolerance.
        if (c.accent)
            EXPECT_GT (pixel.getBlue(), 200) << c.state.proportion << " at " << c.angle;
        else   // the body shadow reaches over the arc and darkens it a little
            EXPECT_TRUE (closeTo (pixel, juce::Colour (vav::darkPalette().arcTrack), 4)) << c.state.proportion << " at " << c.angle;
    }
}

TEST (DrawKnob, PointerAndDotSitOnTheValueAngle)
{
    const ThemeScope theme (false, kitAccents);
    const vav::KnobGeometry geo ({ 0.0f, 0.0f, 76.0f, 76.0f });

    for (const auto proportion : { 0.0f, 0.3f, 0.5f, 1.0f })
    {
        const auto fills = recordKnob (76.0f, { proportion, false });
        const auto angle = vav::KnobGeometry::angleFor (proportion);
        // The dot's centre is 27.3 units from the knob's centre, the radius of the value arc.
        const auto dotCentre = geo.pointAt (angle, 0.78f * 35.0f);

        // The TailOp:: prefix is needed here: the local variable is already in scope in its own
        // initialiser and would hide the enumerator of the same name.
        const auto& dot = tailOp (fills, TailOp::dot).bounds;
        EXPECT_NEAR (dot.getCentreX(), dotCentre.x, 0.01f) << proportion;
        EXPECT_NEAR (dot.getCentreY(), dotCentre.y, 0.01f) << proportion;
        EXPECT_NEAR (dot.getWidth(), 5.0f, 0.01f) << proportion;
        EXPECT_NEAR (tailOp (fills, TailOp::dotGlow).bounds.getWidth(), 10.5f, 0.01f) << proportion;

        // The bounds are an upright box around the line, so these checks cover how far the pointer
        // reaches: past 17.5 units but short of 21. Rectangle::contains treats the right and
        // bottom edges as outside, so the small margin keeps a point lying on an edge from
        // failing.
        const auto& pointer = tailOp (fills, TailOp::pointer).bounds.expanded (0.01f);
        EXPECT_TRUE (pointer.contains (geo.pointAt (angle, 0.2f * 35.0f))) << proportion;
        EXPECT_TRUE (pointer.contains (geo.pointAt (angle, 0.5f * 35.0f))) << proportion;
        EXPECT_FALSE (pointer.contains (geo.pointAt (angle, 0.6f * 35.0f))) << proportion;
    }
}

TEST (DrawKnob, DisabledDimsEverythingButShadowRimAndGloss)
{
    struct ThemeCase
    {
        bool light;
        int shadow, ring, ringDisabled, ringHighlighted, rim, gloss;
        uint32_t pointer;
    };

    // Alpha values from 0 to 255 for each theme. A disabled ring has 0.45 times its normal alpha
    // (115 becomes 52, 89 becomes 40), and a highlighted one about 1.6 times (184 and 143).
    // Shadow, rim and gloss have one value because disabling leaves them alone.
    const ThemeCase themes[] = {
        { false, 0xb2, 115, 52, 184, 0x12, 0x0f, 0xffffffff },
        { true, 0x33, 89, 40, 143, 0xe6, 0xe6, 0xff1a2133 },
    };

    for (const auto& t : themes)
    {
        const ThemeScope theme (t.light, kitAccents);
        const auto& palette = vav::currentPalette();

        const auto on = recordKnob (76.0f, { 0.5f, false, false, true });
        const auto off = recordKnob (76.0f, { 0.5f, false, false, false });
        const auto hot = recordKnob (76.0f, { 0.5f, false, true, true });
        // The same fill index is read from both lists below, which makes sense only if disabling
        // changes alphas and not the number of paint steps.
        ASSERT_EQ (on.size(), off.size());

        // Ticks: the lit glow, the lit line and the last (unlit) tick.
        EXPECT_EQ (alphaOf (on[0].fill), 71);
        EXPECT_EQ (alphaOf (off[0].fill), 32);
        EXPECT_EQ (alphaOf (on[1].fill), 255);
        EXPECT_EQ (alphaOf (off[1].fill), 115);
        // At 0.5 ticks 0 to 13 are lit and take fills 0 to 27; the 13 unlit ticks follow as fills
        // 28 to 40, so 40 is the last tick.
        EXPECT_EQ (off[40].fill.colour, juce::Colour (palette.tickOff).withAlpha (0.45f));

        struct Expect { TailOp op; int enabled, disabled; };
        // Dimming multiplies each op's own alpha by 0.45 instead of setting a fixed one: 255
        // becomes 115 and the glow's 76 becomes 34. The value arc starts from 253, not 255, hence
        // 113. A value of 0.5 on a plain knob guarantees that the arc is drawn, so all 13 entries
        // are valid.
        const Expect expectations[] = {
            { backgroundArc, 255, 115 },
            { valueGlow, 76, 34 },
            { valueArc, 253, 113 },
            { shadow, t.shadow, t.shadow },
            { body, 255, 115 },
            { ring, t.ring, t.ringDisabled },
            { cap, 255, 115 },
            { rim, t.rim, t.rim },
            { gloss, t.gloss, t.gloss },
            { pointer, 255, 115 },
            { dotGlow, 115, 52 },
            { dot, 255, 115 },
            { dotOutline, 255, 115 },
        };

        for (const auto& e : expectations)
        {
            EXPECT_EQ (alphaOf (tailOp (on, e.op).fill), e.enabled) << "light " << t.light << ", op " << e.op;
            EXPECT_EQ (alphaOf (tailOp (off, e.op).fill), e.disabled) << "light " << t.light << ", op " << e.op;
        }

        EXPECT_EQ (alphaOf (tailOp (hot, ring).fill), t.ringHighlighted) << "light " << t.light;
        EXPECT_TRUE (sameRgb (tailOp (on, backgroundArc).fill.colour, juce::Colour (palette.arcTrack)));
        EXPECT_EQ (tailOp (on, pointer).fill.colour, juce::Colour (t.pointer));
        EXPECT_TRUE (sameRgb (tailOp (on, ring).fill.colour, juce::Colour (defaultAccentStart)));
        EXPECT_TRUE (sameRgb (tailOp (on, dotGlow).fill.colour, juce::Colour (defaultAccentEnd)));

        // The shadow's edge is transparent; the value arc's gradient spans the whole sweep.
        const auto& shadowFill = *tailOp (on, shadow).fill.gradient;
        EXPECT_EQ (shadowFill.getColour (shadowFill.getNumColours() - 1).getAlpha(), 0);

        const auto& arcFill = *tailOp (on, valueArc).fill.gradient;
        // The gradient ends lie at the x positions of the two sweep ends, 38 -/+ 19.3, although
        // the arc drawn here stops at 12 o'clock. A given place on the arc therefore keeps its
        // colour whatever the value is.
        EXPECT_NEAR (arcFill.point1.x, 38.0f - 27.3f * std::sin (2.3561945f), 1.0e-3f);
        EXPECT_NEAR (arcFill.point2.x, 38.0f + 27.3f * std::sin (2.3561945f), 1.0e-3f);
        EXPECT_EQ (arcFill.getColour (1).getAlpha(), 253);
    }
}

TEST (DrawKnob, BodyAndCapGradientsFollowTheTheme)
{
    struct Case { bool light; uint32_t body[3]; uint32_t cap[2]; };
    const Case cases[] = {
        { true, { 0xffffffff, 0xfff1f3f8, 0xffcfd5e2 }, { 0xffffffff, 0xffe6eaf2 } },
        { false, { 0xff3a4558, 0xff1a2130, 0xff05070b }, { 0xff262f42, 0xff090c13 } },
    };

    for (const auto& c : cases)
    {
        const ThemeScope theme (c.light, kitAccents);
        const auto fills = recordKnob (76.0f, { 0.5f });

        // The stop count is asserted before the stops are indexed. The body is a radial gradient
        // with its middle colour halfway out.
        const auto& body = *tailOp (fills, TailOp::body).fill.gradient;
        ASSERT_EQ (body.getNumColours(), 3);
        EXPECT_TRUE (body.isRadial);

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (body.getColour (i), juce::Colour (c.body[i])) << "light " << c.light << ", stop " << i;

        EXPECT_DOUBLE_EQ (body.getColourPosition (1), 0.5);

        const auto& cap = *tailOp (fills, TailOp::cap).fill.gradient;
        ASSERT_EQ (cap.getNumColours(), 2);
        EXPECT_EQ (cap.getColour (0), juce::Colour (c.cap[0]));
        EXPECT_EQ (cap.getColour (1), juce::Colour (c.cap[1]));
        // The cap runs from top to bottom over 0.52 of the radius each way: y from 19.8 to 56.2 on
        // this knob.
        EXPECT_FLOAT_EQ (cap.point1.y, 38.0f - 0.52f * 35.0f);
        EXPECT_FLOAT_EQ (cap.point2.y, 38.0f + 0.52f * 35.0f);
    }
}

//==============================================================================
namespace
{
    const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

    // googletest builds a new fixture for each test, so parameters start from the processor's
    // initial state every time, but they keep their values between loop passes within one test.
    // Knobs are locals of the test body and so are destroyed before the processor they are
    // attached to.
    class KnobTest : public ::testing::Test
    {
    protected:
        juce::RangedAudioParameter& parameter (const char* id)
        {
            // getParameter returns null for an unknown ID, so only IDs that exist may be passed.
            return *processor.parameters.getParameter (id);
        }

        ZavaProcessor processor;
    };
}

TEST_F (KnobTest, SliderSetup)
{
    for (const auto bipolar : { false, true })
    {
        vav::Knob knob (processor.parameters, ParameterIds::output, "OUTPUT", {}, bipolar);
        const auto& slider = knob.slider;

        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        // JUCE's rotary angles are clockwise from 12 o'clock, here 225 to 495 degrees. That is the
        // -135 to 135 degree sweep of KnobGeometry moved on by one full turn.
        EXPECT_FLOAT_EQ (slider.getRotaryParameters().startAngleRadians, 3.926991f);
        EXPECT_FLOAT_EQ (slider.getRotaryParameters().endAngleRadians, 8.63938f);
        EXPECT_TRUE (slider.getRotaryParameters().stopAtEnd);
        EXPECT_EQ (slider.getMouseDragSensitivity(), 240);
        EXPECT_FALSE (slider.getVelocityBasedMode());
        // A bipolar knob is marked by the presence of the property; a plain knob must not have it
        // at all.
        EXPECT_EQ (slider.getProperties().contains ("bipolar"), bipolar);
        EXPECT_EQ (slider.getParentComponent(), &knob);
        EXPECT_TRUE (slider.isVisible());

        EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
        // The return value and the range belong to the output parameter, so these lines also show
        // that the slider took them over from it.
        EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), 0.0);
        EXPECT_DOUBLE_EQ (slider.getMinimum(), -12.0);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), 12.0);

        EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (0, 0, 96, 116));
        EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (10, 0, 76, 76));
    }

    vav::Knob withEnds (processor.parameters, ParameterIds::range, "RANGE", {}, false, "1", "12");
    EXPECT_EQ (withEnds.getHeight(), 128);

    // The slider is centred in whole units: (121 - 76) / 2 is 22.5 and becomes 22. The end labels
    // add 12 to the height and leave the slider at the top.
    withEnds.setSize (121, 128);
    EXPECT_EQ (withEnds.slider.getBounds(), juce::Rectangle<int> (22, 0, 76, 76));
}

TEST_F (KnobTest, ValueTextFallsBackFromFormatterToParameterToNumber)
{
    setPlain (processor, ParameterIds::target, -24.0f);

    vav::Knob formatted (processor.parameters, ParameterIds::target, "TARGET",
                         [] (float v) { return "at " + juce::String (v, 1); });
    vav::Knob parameterText (processor.parameters, ParameterIds::target, "TARGET", {});
    // No parameter has this ID and no formatter is given, so the text can come only from the
    // slider's own number. There is no default to return to either, so double-click return stays
    // off. The 2.5 set below lies within the 0 to 10 range of an unattached JUCE slider.
    vav::Knob unknown (processor.parameters, "nothing", "NONE", {});

    EXPECT_EQ (formatted.getValueText(), "at -24.0");
    EXPECT_EQ (parameterText.getValueText(), juce::String::fromUTF8 ("\xe2\x88\x92") + "24 dB");

    unknown.slider.setValue (2.5);
    EXPECT_EQ (unknown.getValueText(), "2.5");
    EXPECT_FALSE (unknown.slider.isDoubleClickReturnEnabled());

    // The text follows the parameter, whoever moves it.
    setPlain (processor, ParameterIds::target, -12.5f);
    EXPECT_EQ (formatted.getValueText(), "at -12.5");
    EXPECT_EQ (parameterText.getValueText(), juce::String::fromUTF8 ("\xe2\x88\x92") + "12.5 dB");
}

TEST_F (KnobTest, ValueTextWithAnArrowShowsNoBox)
{
    ThemeScope theme (false);
    // Declared before the knob because the formatter holds a reference to it. The formatter
    // returns whatever it contains at that moment, which lets the paint callback change the text
    // without building a new knob.
    juce::String shown;
    vav::Knob knob (processor.parameters, ParameterIds::target, "TARGET", [&shown] (float) { return shown; });

    // "\u2212" "6 \u2192 +6 dB"
    const auto text = juce::String::fromUTF8 ("\xe2\x88\x92" "6 \xe2\x86\x92 +6 dB");

    EXPECT_TRUE (drawsEveryGlyph ({ knob.getWidth(), knob.getHeight() }, juce::Colour (vav::currentPalette().textSecondary), text,
                                  [&] (juce::Graphics& g, const juce::String& valueText)
                                  {
                                      shown = valueText;
                                      knob.paint (g);
                                  }));
}

TEST_F (KnobTest, DoubleClickAndAltClickReturnToTheDefault)
{
    enum class Gesture { doubleClick, altClick };

    for (const auto gesture : { Gesture::doubleClick, Gesture::altClick })
    {
        vav::Knob knob (processor.parameters, ParameterIds::target, "TARGET", {});
        setPlain (processor, ParameterIds::target, -30.0f);
        ASSERT_DOUBLE_EQ (knob.slider.getValue(), -30.0);

        // Created after the parameter has been moved to -30, so that move is not among the events.
        // The checks below want the reset to reach the host as a complete gesture, opened by a
        // begin and closed by an end.
        GestureRecorder recorder (processor);
        const juce::Point<float> centre (38.0f, 38.0f);

        if (gesture == Gesture::doubleClick)
        {
            knob.slider.mouseDoubleClick (mouseEvent (knob.slider, centre, centre, leftButton, 2, false));
        }
        else
        {
            const auto altClick = leftButton.withFlags (juce::ModifierKeys::altModifier);
            knob.slider.mouseDown (mouseEvent (knob.slider, centre, centre, altClick, 1, false));
            knob.slider.mouseUp (mouseEvent (knob.slider, centre, centre, altClick, 1, false));
        }

        // getValue returns the normalised 0 to 1 value, so it is converted back to compare with
        // the plain default of -18.
        EXPECT_FLOAT_EQ (parameter (ParameterIds::target).convertFrom0to1 (parameter (ParameterIds::target).getValue()), -18.0f);
        ASSERT_FALSE (recorder.events.empty());
        EXPECT_EQ (recorder.events.front().kind, GestureRecorder::Event::begin);
        EXPECT_EQ (recorder.events.back().kind, GestureRecorder::Event::end);
    }
}

TEST_F (KnobTest, A240UnitDragCoversTheWholeRange)
{
    struct Case { float dx, dy, expected; };
    // Offsets are in units, with negative dy meaning upwards, and expected is the normalised
    // value: 120 / 240 = 0.5 and 60 / 240 = 0.25. The 400 unit drag overshoots and has to stop at
    // 1.
    const Case cases[] = {
        { 120.0f, 0.0f, 0.5f },
        { 0.0f, -60.0f, 0.25f },    // up counts as much as right
        { 240.0f, 0.0f, 1.0f },
        { 400.0f, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        vav::Knob knob (processor.parameters, ParameterIds::speed, "SPEED", {});
        // The parameter keeps the result of the previous case, so each drag has to start again
        // from 0.
        setPlain (processor, ParameterIds::speed, 0.0f);

        const juce::Point<float> start (38.0f, 38.0f), end (38.0f + c.dx, 38.0f + c.dy);
        knob.slider.mouseDown (mouseEvent (knob.slider, start, start, leftButton, 1, false));
        knob.slider.mouseDrag (mouseEvent (knob.slider, end, start, leftButton, 1, true));
        knob.slider.mouseUp (mouseEvent (knob.slider, end, start, juce::ModifierKeys(), 1, true));

        EXPECT_NEAR (parameter (ParameterIds::speed).getValue(), c.expected, 0.001f) << c.dx << ", " << c.dy;
    }
}

TEST_F (KnobTest, EndLabelsOnlyWithAMinimumLabel)
{
    const ThemeScope theme (false, kitAccents);

    const auto paintTexts = [] (vav::Knob& knob)
    {
        juce::Image image (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
        juce::Graphics g (image);
        knob.paint (g);     // the Knob's own texts, without the slider
        return image;
    };

    // Counts painted pixels in rows 66 to 77, where the end labels go. The slider reaches down to
    // row 75, so its face would be counted too if paintTexts painted child components.
    const auto endLabelInk = [] (const juce::Image& image)
    {
        int ink = 0;
        for (int y = 66; y < 78; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return ink;
    };

    vav::Knob none (processor.parameters, ParameterIds::range, "RANGE", {});
    // A maximum label alone is ignored: no label is painted and the height stays at 116, the same
    // as without labels.
    vav::Knob maxOnly (processor.parameters, ParameterIds::range, "RANGE", {}, false, {}, "MAX");
    vav::Knob both (processor.parameters, ParameterIds::range, "RANGE", {}, false, "MIN", "MAX");

    EXPECT_EQ (maxOnly.getHeight(), 116);
    EXPECT_EQ (endLabelInk (paintTexts (none)), 0);
    EXPECT_EQ (endLabelInk (paintTexts (maxOnly)), 0);
    EXPECT_GT (endLabelInk (paintTexts (both)), 0);

    // The caption moves down by 10 with the end labels: rows 78..87 are empty then.
    const auto withEnds = paintTexts (both);
    const auto withoutEnds = paintTexts (none);
    int captionInkTop = 0, captionInkTopWithEnds = 0;

    for (int y = 78; y < 86; ++y)
        for (int x = 0; x < 96; ++x)
        {
            captionInkTop += withoutEnds.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            captionInkTopWithEnds += withEnds.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        }

    EXPECT_GT (captionInkTop, 0);
    EXPECT_EQ (captionInkTopWithEnds, 0);
}

TEST_F (KnobTest, ADisabledParentDimsTheFaceButNotTheTexts)
{
    const ThemeScope theme (false, kitAccents);
    // Declared ahead of the components so that it outlives them. It is set on the parent only; the
    // knob and its slider find it through their parent chain.
    vav::LookAndFeel lookAndFeel;

    juce::Component parent;
    vav::Knob knob (processor.parameters, ParameterIds::target, "TARGET", {});
    parent.addAndMakeVisible (knob);
    parent.setLookAndFeel (&lookAndFeel);

    const auto snapshot = [&]
    {
        juce::Image image (juce::Image::ARGB, 96, 116, true);
        juce::Graphics g (image);
        // paintEntireComponent includes the child slider, unlike a direct call to paint, and so
        // brings the knob's face into the image.
        knob.paintEntireComponent (g, false);
        return image;
    };

    const auto enabled = snapshot();
    parent.setEnabled (false);
    const auto disabled = snapshot();

    // The rectangle is the slider's place inside the knob, hence the offset of 10. The probed tick
    // is the last one, at about (71, 61). It is unlit at this value and its colour is opaque, so
    // dimming shows as 255 falling to 115, which is 0.45 of it.
    const vav::KnobGeometry geo ({ 10.0f, 0.0f, 76.0f, 76.0f });
    const auto lastTick = geo.pointAt (2.3561945f, 0.94f * geo.radius).roundToInt();
    EXPECT_EQ (enabled.getPixelAt (lastTick.x, lastTick.y).getAlpha(), 255);
    EXPECT_EQ (disabled.getPixelAt (lastTick.x, lastTick.y).getAlpha(), 115);

    // The caption and value rows are painted the same either way.
    for (int y = 78; y < 112; ++y)
        for (int x = 0; x < 96; ++x)
            ASSERT_EQ (enabled.getPixelAt (x, y), disabled.getPixelAt (x, y)) << x << ", " << y;

    parent.setLookAndFeel (nullptr);
}

TEST_F (KnobTest, PaintsThroughTheLookAndFeelAndSavesASnapshotPerTheme)
{
    for (const auto light : { false, true })
    {
        const ThemeScope theme (light, kitAccents);
        vav::LookAndFeel lookAndFeel;
        // Comes after ThemeScope, so the theme under test is already in force when the colours are
        // applied.
        vav::applyThemeColours (lookAndFeel);

        vav::Knob knob (processor.parameters, ParameterIds::target, "TARGET", {});
        knob.setLookAndFeel (&lookAndFeel);
        setPlain (processor, ParameterIds::target, -12.0f);

        constexpr int scale = 2;
        juce::Image image (juce::Image::ARGB, 96 * scale, 116 * scale, true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            g.fillAll (juce::Colour (vav::currentPalette().windowBackground));
            knob.paintEntireComponent (g, false);
        }

        // The face was drawn by drawKnob: the unlit last tick sits at the sweep's right end.
        const vav::KnobGeometry geo ({ 10.0f, 0.0f, 76.0f, 76.0f });
        const auto lastTick = geo.pointAt (2.3561945f, 0.94f * geo.radius);
        // The window background was filled first, so matching tickOff exactly means that an opaque
        // tick was painted over it. At scale 2 the point is near pixel (143, 123).
        EXPECT_EQ (image.getPixelAt (juce::roundToInt (lastTick.x * scale), juce::roundToInt (lastTick.y * scale)),
                   juce::Colour (vav::currentPalette().tickOff)) << "light " << light;

        const auto file = juce::File::getCurrentWorkingDirectory()
                              .getChildFile (light ? "knob-light@2x.png" : "knob-dark@2x.png");
        // FileOutputStream opens an existing file at its end, so without this a second run would
        // append its image to the old one.
        file.deleteFile();
        {
            // The inner block destroys the stream, which flushes and closes the file before its
            // size is read.
            juce::FileOutputStream stream (file);
            ASSERT_TRUE (stream.openedOk());
            EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
        }
        EXPECT_GT (file.getSize(), 0);

        knob.setLookAndFeel (nullptr);
    }
}
