/*
 * Drives a segmented selector that is bound to the style parameter of a real processor and checks
 * both directions of that link, then the painting. A parameter change must move the selection at
 * once, and a click must reach the parameter as a begin, set and end gesture. The painting tests
 * render the selector at a fixed scale and compare single pixels with colours worked out from the
 * theme palettes. A selector is given its size before it is clicked or painted, because hit
 * testing and segment areas both derive from it.
 */
#include "kit/Segmented.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"
#include "processor/Parameters.h"
#include "processor/ZavaProcessor.h"
#include "TestSupport.h"

#include <cmath>

namespace
{
    constexpr uint32_t accentStart = productAccents.start;
    constexpr uint32_t accentEnd = productAccents.end;

    // Pixels per design unit in the painted images, so a design length has to be multiplied by it
    // before it can index pixels.
    constexpr int scale = paintScale;

    /** The colour of the diagonal gradient over a segment at a design point. */
    juce::Colour segmentGradientAt (juce::Rectangle<float> area, float x, float y)
    {
        // The position along the gradient is the point projected onto the diagonal d, divided by
        // its squared length. It is 0 at the top left, 0.5 at the centre and 1 at the bottom
        // right. For a segment of 91.667 x 31 the top right corner gives 8403 / (8403 + 961) =
        // 0.90, so the colour depends mostly on x.
        const auto d = area.getBottomRight() - area.getTopLeft();
        const auto t = ((x - area.getX()) * d.x + (y - area.getY()) * d.y) / (d.x * d.x + d.y * d.y);
        return juce::Colour (accentStart).interpolatedWith (juce::Colour (accentEnd), juce::jlimit (0.0f, 1.0f, t));
    }

    /** Counts pixels of exactly one colour in a design area. */
    int countPixels (const juce::Image& image, juce::Rectangle<float> area, juce::Colour colour)
    {
        int n = 0;

        // The far edges are exclusive, so two areas that share an edge never count a pixel twice.
        // The match is exact, which leaves antialiased edge pixels of text out of the count.
        for (int y = (int) (area.getY() * scale); y < (int) (area.getBottom() * scale); ++y)
            for (int x = (int) (area.getX() * scale); x < (int) (area.getRight() * scale); ++x)
                n += image.getPixelAt (x, y) == colour ? 1 : 0;

        return n;
    }

    // The position in this list is the plain value of the parameter, so with three choices the
    // valid indices are 0 to 2.
    const juce::StringArray styleChoices { "SING", "RAP", "SPEECH" };

    class SegmentedTest : public ::testing::Test
    {
    protected:
        // The lookup gives a pointer that is dereferenced unchecked, so the id must exist in the
        // processor's parameters.
        juce::RangedAudioParameter& style()
        {
            return *processor.parameters.getParameter (ParameterIds::style);
        }

        // Takes the plain choice index, not the normalised 0 to 1 value that the parameter's own
        // setValue expects.
        void setStyle (float index)
        {
            setPlain (processor, ParameterIds::style, index);
        }

        // Reads the processor's value and not the selector's, so a test can tell that a click got
        // through to the parameter.
        int styleIndex()
        {
            return juce::roundToInt (processor.styleValue->load());
        }

        // GoogleTest builds a new fixture for each test, so no selection carries over. As a member
        // it also outlives the selectors, which are locals of the test bodies and refer to its
        // parameters.
        ZavaProcessor processor;
    };
}

//==============================================================================
TEST_F (SegmentedTest, ShowsTheParameterFromTheStartAndFollowsIt)
{
    // Set before the selector exists, so the 2 below can only come from reading the parameter
    // during construction.
    setStyle (2.0f);
    vav::Segmented selector (processor.parameters, ParameterIds::style, styleChoices);

    EXPECT_EQ (selector.selected, 2);
    EXPECT_EQ (selector.choices, styleChoices);
    EXPECT_TRUE (selector.getMouseCursor() == juce::MouseCursor::PointingHandCursor);

    // No message loop runs between the change and the check, so the selector has to be updated
    // synchronously.
    setStyle (1.0f);
    EXPECT_EQ (selector.selected, 1);

    auto& p = style();
    // setValue alone stores the normalised value without telling the listeners; the second call
    // notifies them. Together they imitate a change that comes from the host.
    p.setValue (0.0f);
    p.sendValueChangedMessageToListeners (0.0f);
    EXPECT_EQ (selector.selected, 0);
}

TEST_F (SegmentedTest, TheSelectionIsThePlainValueRoundedHalvesToEven)
{
    vav::Segmented selector (processor.parameters, ParameterIds::style, styleChoices);

    struct Case { float plain; int selected; };
    // Halves go to the even neighbour: 0.5 becomes 0, while 1.5 and 2.5 both become 2. The result
    // is not clamped to the choices, so 3.2 gives 3 and -0.6 gives -1.
    const Case cases[] = { { 0.0f, 0 }, { 0.4f, 0 }, { 0.5f, 0 }, { 0.6f, 1 }, { 1.5f, 2 },
                           { 2.5f, 2 }, { 3.2f, 3 }, { -0.6f, -1 } };

    for (const auto& c : cases)
    {
        // Called directly, so that values outside the three choices reach the selector as well.
        selector.parameterCallback (c.plain);
        EXPECT_EQ (selector.selected, c.selected) << c.plain;
    }
}

TEST_F (SegmentedTest, AReleaseSelectsByEqualSharesOfTheWholeWidth)
{
    vav::Segmented selector (processor.parameters, ParameterIds::style, styleChoices);
    // 288 / 3 makes each share exactly 96 units wide, which puts the borders at x = 96 and x =
    // 192.
    selector.setSize (288, 38);
    const auto index = style().getParameterIndex();

    struct Case { float x, y; int index; };
    // The index is x times 3 over 288, rounded down: 191 gives 1.99 and so 1, while 192 gives 2.
    // Fractional positions are first rounded to whole units, so 95.4 becomes 95 and stays in
    // segment 0, but 95.5 becomes 96 and lands in segment 1.
    const Case cases[] = {
        { 0.0f, 19.0f, 0 }, { 95.0f, 19.0f, 0 },        // 95 / 288 x 3 = 0.99
        { 96.0f, 19.0f, 1 }, { 97.0f, 1.0f, 1 },        // in the gap and the margin: still by thirds
        { 191.0f, 37.0f, 1 }, { 192.0f, 19.0f, 2 },
        { 287.0f, 19.0f, 2 }, { 287.4f, 0.0f, 2 },      // the last column
        { -0.4f, 19.0f, 0 }, { 95.4f, 19.0f, 0 }, { 95.5f, 19.0f, 1 },   // the release position is rounded
    };

    for (const auto& c : cases)
    {
        // Start elsewhere, so that every release is a change.
        setStyle ((float) ((c.index + 1) % 3));
        // Created after the starting value is set, so that change is not among the recorded
        // events.
        GestureRecorder recorder (processor);

        // The press is at the same point in the first segment for every case, which shows that the
        // release position alone decides.
        click (selector, { 10.0f, 19.0f }, { c.x, c.y });

        // Has to be an assertion that stops the test, as the lines below index the three events.
        ASSERT_EQ (recorder.events.size(), 3u) << c.x << ", " << c.y;
        EXPECT_EQ (recorder.events[0].kind, GestureRecorder::Event::begin);
        EXPECT_EQ (recorder.events[1].kind, GestureRecorder::Event::set);
        EXPECT_EQ (recorder.events[2].kind, GestureRecorder::Event::end);

        for (const auto& e : recorder.events)
            EXPECT_EQ (e.parameterIndex, index);

        // The recorded value is normalised, so the plain index is converted before the comparison.
        EXPECT_FLOAT_EQ (recorder.events[1].value, style().convertTo0to1 ((float) c.index));
        EXPECT_EQ (styleIndex(), c.index) << c.x << ", " << c.y;
        EXPECT_EQ (selector.selected, c.index) << c.x << ", " << c.y;
    }
}

TEST_F (SegmentedTest, IndexAtClampsToTheChoices)
{
    vav::Segmented selector (processor.parameters, ParameterIds::style, styleChoices);
    selector.setSize (288, 38);

    struct Case { int x, index; };
    // Both ends are clamped: x = 288 would compute 288 x 3 / 288 = 3, one past the last choice,
    // and is brought back to 2.
    const Case cases[] = { { -300, 0 }, { -1, 0 }, { 0, 0 }, { 95, 0 }, { 96, 1 }, { 287, 2 }, { 288, 2 }, { 1000, 2 } };

    for (const auto& c : cases)
        EXPECT_EQ (selector.getIndexAt (c.x), c.index) << c.x;

    // With no width there is nothing to divide by, and the index must still be a valid one.
    selector.setSize (0, 38);
    EXPECT_EQ (selector.getIndexAt (0), 0);
}

TEST_F (SegmentedTest, ReleasesThatChangeNothing)
{
    vav::Segmented selector (processor.parameters, ParameterIds::style, styleChoices);
    selector.setSize (288, 38);
    setStyle (1.0f);

    // Off the widget once rounded to whole units, or on the segment already selected.
    const juce::Point<float> releases[] = { { -1.0f, 19.0f }, { -0.6f, 19.0f }, { 288.0f, 19.0f }, { 287.5f, 19.0f },
                                            { 10.0f, -1.0f }, { 10.0f, 38.0f }, { 250.0f, 37.6f }, { 150.0f, 19.0f },
                                            { 96.0f, 0.0f } };

    // Rounding decides here too: -0.6 becomes -1, 287.5 becomes 288 and y = 37.6 becomes 38, all
    // just outside the 288 x 38 widget. The last two points lie in segment 1, which is already
    // selected; 96 is its first column.
    for (const auto& up : releases)
    {
        GestureRecorder recorder (processor);
        click (selector, { 10.0f, 19.0f }, up);

        // Not even an empty begin and end pair may appear, since a host could take that for an
        // edit.
        EXPECT_TRUE (recorder.events.empty()) << up.toString();
        EXPECT_EQ (styleIndex(), 1) << up.toString();
        EXPECT_EQ (selector.selected, 1) << up.toString();
    }
}

TEST_F (SegmentedTest, WithoutChoicesOrParameterAClickDoesNothing)
{
    // Starting from 2 makes a wrong selection visible, because the click below falls where the
    // first of three segments would be.
    setStyle (2.0f);
    vav::Segmented empty (processor.parameters, ParameterIds::style, {});
    // No parameter has this id, so the selector must cope with having nothing to attach to.
    vav::Segmented unbound (processor.parameters, "nothing", styleChoices);

    for (auto* selector : { &empty, &unbound })
    {
        selector->setSize (288, 38);
        GestureRecorder recorder (processor);
        click (*selector, { 10.0f, 19.0f }, { 10.0f, 19.0f });

        EXPECT_TRUE (recorder.events.empty());
        EXPECT_EQ (styleIndex(), 2);
    }

    EXPECT_EQ (unbound.attachment, nullptr);
    EXPECT_EQ (unbound.selected, 0);
}

//==============================================================================
TEST_F (SegmentedTest, SegmentAreasAreEqualWithGapsInsideAMargin)
{
    vav::Segmented selector (processor.parameters, ParameterIds::style, styleChoices);
    selector.setSize (288, 38);

    struct Case { int index; float x; };
    // A margin of 3.5 and two gaps of 3 leave (288 - 7 - 6) / 3 = 91.6667 per segment. The second
    // then starts at 3.5 + 91.6667 + 3 = 98.1667 and the third at 192.8333.
    const Case cases[] = { { 0, 3.5f }, { 1, 98.1667f }, { 2, 192.8333f } };

    for (const auto& c : cases)
    {
        const auto area = selector.getSegmentArea (c.index);
        EXPECT_NEAR (area.getX(), c.x, 1.0e-3f) << c.index;
        EXPECT_FLOAT_EQ (area.getY(), 3.5f) << c.index;
        EXPECT_NEAR (area.getWidth(), 91.6667f, 1.0e-3f) << c.index;
        EXPECT_FLOAT_EQ (area.getHeight(), 31.0f) << c.index;
    }

    // 288 less the margin of 3.5: the rounding of the widths must not eat into the right margin.
    EXPECT_NEAR (selector.getSegmentArea (2).getRight(), 284.5f, 1.0e-3f);
}

TEST_F (SegmentedTest, BoxSelectedSegmentGlowAndTextsInBothThemes)
{
    // One selector for both themes: it picks its colours up at each paint.
    setStyle (1.0f);
    vav::Segmented selector (processor.parameters, ParameterIds::style, styleChoices);
    selector.setSize (288, 38);

    for (const auto light : { false, true })
    {
        const ThemeScope theme (light);
        const auto& palette = light ? vav::lightPalette() : vav::darkPalette();
        const juce::Colour background (palette.controlBackground), outline (palette.outline);
        const juce::Colour secondary (palette.textSecondary), white (0xffffffff), clear (0x00000000);
        // Alpha 0x4c is 76 of 255, so about 30 % of the accent colour lies over the box
        // background.
        const auto glow = background.overlaidWith (juce::Colour (accentStart).withAlpha ((juce::uint8) 0x4c));

        const auto image = paintAtScale (selector);
        const auto area = selector.getSegmentArea (1);   // 98.167 .. 189.833, 3.5 .. 34.5

        struct Probe { float x, y; juce::Colour colour; const char* what; };
        // The glow probes bracket its width. On the left, 96.5 is 1.67 units from the segment and
        // tinted, while 95.5 is 2.67 away and plain; on the right, 192 is 2.17 away and plain. The
        // gradient is evaluated at pixel centres, hence the added 0.125, half a pixel at four
        // pixels per unit.
        const Probe probes[] = {
            { 144.0f, 0.25f, outline, "box outline, top" },
            { 287.5f, 19.0f, outline, "box outline, right" },
            { 1.5f, 19.0f, background, "box inside the outline" },
            { 40.0f, 6.0f, background, "unselected segment: no fill" },
            { 240.0f, 32.0f, background, "unselected segment: no fill" },
            { 95.5f, 19.0f, background, "gap left of the glow" },
            { 96.5f, 19.0f, glow, "glow left of the selected segment" },
            { 144.0f, 2.0f, glow, "glow above the selected segment" },
            { 144.0f, 35.5f, glow, "glow below the selected segment" },
            { 190.0f, 19.0f, glow, "glow right of the selected segment" },
            { 192.0f, 19.0f, background, "gap right of the glow" },
            { 100.0f, 19.0f, segmentGradientAt (area, 100.125f, 19.125f), "selected segment, left" },
            { 144.0f, 4.0f, segmentGradientAt (area, 144.125f, 4.125f), "selected segment, top" },
            { 188.0f, 30.0f, segmentGradientAt (area, 188.125f, 30.125f), "selected segment, lower right" },
        };

        for (const auto& p : probes)
            EXPECT_TRUE (closeTo (pixelAt (image, p.x, p.y), p.colour, 3))
                << "light " << light << ", " << p.what << ": " << pixelAt (image, p.x, p.y).toDisplayString (true);

        // The rounded box leaves its corners clear.
        EXPECT_EQ (pixelAt (image, 0.25f, 0.25f), clear);
        EXPECT_EQ (pixelAt (image, 287.75f, 37.75f), clear);

        // An unselected segment's text: bold 11, tracked by 2, centred in the segment area.
        juce::Image expected (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        {
            juce::Graphics g (expected);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            // The text has to blend into the same background as in the selector, otherwise its
            // antialiased edges would differ.
            g.fillAll (background);
            g.setColour (secondary);
            vav::drawTrackedText (g, "SPEECH", selector.getSegmentArea (2), vav::makeFont (11.0f, vav::FontWeights::bold),
                                  2.0f, juce::Justification::centred);
        }

        int differing = 0;

        // Stays inside the third segment, which spans 192.83 to 284.5 across and 3.5 to 34.5 down,
        // so the outline, the glow and the other texts cannot add differences.
        for (int y = 6 * scale; y < 32 * scale; ++y)
            for (int x = 196 * scale; x < 282 * scale; ++x)
                differing += image.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0) << "light " << light;

        // Texts: white on the selected segment, textSecondary on the others.
        const juce::Rectangle<float> textBand (0.0f, 12.0f, 0.0f, 14.0f);
        // The band is centred on y = 19, the middle of the box, and 91 units is just short of the
        // segment width of 91.67, so no neighbour is counted.
        const auto segment = [&] (int i) { return textBand.withX (selector.getSegmentArea (i).getX()).withWidth (91.0f); };

        // Only fully covered pixels have the exact colour, so the threshold is kept low.
        EXPECT_GT (countPixels (image, segment (1), white), 20) << "light " << light;
        EXPECT_EQ (countPixels (image, segment (1), secondary), 0) << "light " << light;

        for (const auto i : { 0, 2 })
        {
            EXPECT_GT (countPixels (image, segment (i), secondary), 20) << "light " << light << ", segment " << i;
            EXPECT_EQ (countPixels (image, segment (i), white), 0) << "light " << light << ", segment " << i;
        }
    }
}

TEST_F (SegmentedTest, TheHighlightFollowsTheSelectionAndVanishesOutsideTheChoices)
{
    const ThemeScope theme (false);
    const juce::Colour background (vav::darkPalette().controlBackground);

    vav::Segmented selector (processor.parameters, ParameterIds::style, styleChoices);
    selector.setSize (288, 38);

    // The top band of each segment is free of text: filled only when selected.
    const auto highlighted = [&] (const juce::Image& image, int i)
    {
        // y = 5 is 1.5 units below the top edge of the segment, inside the fill but above the
        // letters.
        const auto area = selector.getSegmentArea (i);
        return ! closeTo (pixelAt (image, area.getCentreX(), 5.0f), background, 3);
    };

    for (const auto selection : { 0, 1, 2, 3, -1 })
    {
        // Bypasses the parameter because 3 and -1 are not choices. For both, the comparison below
        // requires all three segments to be plain.
        selector.parameterCallback ((float) selection);
        const auto image = paintAtScale (selector);

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (highlighted (image, i), i == selection) << "selected " << selection << ", segment " << i;
    }
}

TEST_F (SegmentedTest, WithoutChoicesOnlyTheBoxIsDrawn)
{
    const ThemeScope theme (true);
    const auto& palette = vav::lightPalette();

    vav::Segmented selector (processor.parameters, ParameterIds::style, {});
    selector.setSize (120, 38);
    const auto image = paintAtScale (selector);

    // Clear of the rounded corners, every pixel inside the outline is plain background.
    const juce::Rectangle<float> inside (12.0f, 1.0f, 96.0f, 36.0f);
    // The area is 96 x 36 = 3456 square units, each of scale x scale pixels, and a single pixel of
    // another colour breaks the equality.
    EXPECT_EQ (countPixels (image, inside, juce::Colour (palette.controlBackground)),
               (int) (inside.getWidth() * inside.getHeight()) * scale * scale);
    EXPECT_TRUE (closeTo (pixelAt (image, 60.0f, 0.25f), juce::Colour (palette.outline), 3));
}
