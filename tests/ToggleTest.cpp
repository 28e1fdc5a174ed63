/*
 * Checks a switch widget that is bound to one plug-in parameter: its state, its mouse gesture and
 * its pixels. The tests build a processor, attach a toggle to its parameters and work from either
 * end, setting the parameter and reading the switch, or clicking the switch and reading the
 * parameter and the recorded events. The painting tests render the widget enlarged and compare
 * single points with colours taken from the palette. The toggles are locals that refer to the
 * fixture's processor, so they are gone before it is destroyed.
 */
#include "kit/SharedGfx.h"
#include "kit/Theme.h"
#include "kit/Toggle.h"
#include "processor/Parameters.h"
#include "processor/ZavaProcessor.h"
#include "TestSupport.h"

#include <cmath>

namespace
{
    constexpr uint32_t accentStart = productAccents.start;
    constexpr uint32_t accentEnd = productAccents.end;

    // The number of image pixels to one widget unit. The caption test compares two images pixel by
    // pixel, so its own drawing has to use the same factor as paintAtScale.
    constexpr int scale = paintScale;

    // GoogleTest builds a new fixture object for each test, so parameters start from their
    // defaults. The tests count on that: sidechain begins off and Breath Guard begins on.
    class ToggleTest : public ::testing::Test
    {
    protected:
        juce::RangedAudioParameter& parameter (const char* id)
        {
            // The result is dereferenced unchecked, so the id has to be a registered one;
            // getParameter returns null for an id it does not know.
            return *processor.parameters.getParameter (id);
        }

        int indexOf (const char* id)
        {
            return parameter (id).getParameterIndex();
        }

        ZavaProcessor processor;
    };
}

//==============================================================================
TEST_F (ToggleTest, ShowsTheParameterFromTheStartAndFollowsItFromAnySide)
{
    vav::Toggle breath (processor.parameters, ParameterIds::breath, "BREATH GUARD");
    vav::Toggle sidechain (processor.parameters, ParameterIds::sidechain, "SIDECHAIN");

    // Defaults: Breath Guard on, sidechain off.
    EXPECT_TRUE (breath.on);
    EXPECT_FALSE (sidechain.on);
    EXPECT_EQ (sidechain.label, "SIDECHAIN");
    EXPECT_TRUE (sidechain.getMouseCursor() == juce::MouseCursor::PointingHandCursor);

    // A host, a preset or automation: anything that sets the parameter.
    setPlain (processor, ParameterIds::sidechain, 1.0f);
    setPlain (processor, ParameterIds::breath, 0.0f);
    // Read straight after the set with no message loop run in between, so the change has to reach
    // the switch within the call.
    EXPECT_TRUE (sidechain.on);
    EXPECT_FALSE (breath.on);

    // A host's own setter, as the plug-in wrappers call it.
    auto& p = parameter (ParameterIds::sidechain);
    // JUCE's setValue stores the value without telling the listeners; the message sent after it is
    // what reaches the switch.
    p.setValue (0.0f);
    p.sendValueChangedMessageToListeners (0.0f);
    EXPECT_FALSE (sidechain.on);
}

TEST_F (ToggleTest, OnOnlyAboveOneHalf)
{
    vav::Toggle toggle (processor.parameters, ParameterIds::sidechain, "SIDECHAIN");

    struct Case { float plain; bool on; };
    // The limit is strict: 0.5 is still off, 0.5001 is on. The switch is on just before -1 and
    // just before 0.4999, so both have to turn it off and not merely leave it alone.
    const Case cases[] = { { 0.0f, false }, { 0.5f, false }, { 0.5001f, true }, { 1.0f, true },
                           { -1.0f, false }, { 2.0f, true }, { 0.4999f, false } };

    for (const auto& c : cases)
    {
        // Calling the callback directly hands over the value as it is, including -1 and 2, which
        // lie outside the parameter's range.
        toggle.parameterCallback (c.plain);
        EXPECT_EQ (toggle.on, c.on) << c.plain;
    }
}

TEST_F (ToggleTest, AReleaseAnywhereOverTheWidgetFlipsTheParameterAsOneGesture)
{
    vav::Toggle toggle (processor.parameters, ParameterIds::sidechain, "SIDECHAIN");
    toggle.setSize (130, 22);
    const auto index = indexOf (ParameterIds::sidechain);

    // Track, thumb, caption, the corners, and positions that round onto the widget.
    const juce::Point<float> releases[] = { { 10.0f, 11.0f }, { 25.0f, 11.0f }, { 100.0f, 11.0f },
                                            { 0.0f, 0.0f }, { 129.0f, 21.0f }, { -0.4f, 11.0f },
                                            { 129.4f, 21.4f }, { 60.0f, -0.5f } };
    // Sidechain starts off, so the first release turns it on and the expectation swaps after each
    // one. The toggle is built outside the loop to carry its state along. The fractional points
    // count as hits because they are rounded first: -0.4 becomes 0, and 129.4 becomes 129, the
    // last column of a width of 130.
    auto expectOn = true;

    for (const auto& up : releases)
    {
        // A new recorder for each release, so the three events counted below belong to this click
        // alone.
        GestureRecorder recorder (processor);
        click (toggle, { 10.0f, 11.0f }, up);

        // This has to be an ASSERT: the lines below index three events and would read past the end
        // of a shorter vector.
        ASSERT_EQ (recorder.events.size(), 3u) << up.toString();
        EXPECT_EQ (recorder.events[0].kind, GestureRecorder::Event::begin);
        EXPECT_EQ (recorder.events[1].kind, GestureRecorder::Event::set);
        EXPECT_EQ (recorder.events[2].kind, GestureRecorder::Event::end);

        for (const auto& e : recorder.events)
            EXPECT_EQ (e.parameterIndex, index);

        EXPECT_FLOAT_EQ (recorder.events[1].value, expectOn ? 1.0f : 0.0f) << up.toString();
        EXPECT_EQ (*processor.sidechainValue > 0.5f, expectOn) << up.toString();
        EXPECT_EQ (toggle.on, expectOn) << up.toString();

        expectOn = ! expectOn;
    }
}

TEST_F (ToggleTest, AReleaseOffTheWidgetChangesNothing)
{
    vav::Toggle toggle (processor.parameters, ParameterIds::breath, "BREATH GUARD");
    toggle.setSize (160, 22);

    // Rounded to whole units, each of these lies just outside.
    const juce::Point<float> releases[] = { { -1.0f, 11.0f }, { -0.6f, 11.0f }, { 160.0f, 11.0f }, { 159.5f, 11.0f },
                                            { 20.0f, -1.0f }, { 20.0f, 22.0f }, { 20.0f, 21.6f }, { 300.0f, 300.0f } };

    // With a width of 160 the last column is 159, so 159.5 rounds to 160 and misses, as -0.6 does
    // by rounding to -1. The last row is 21, so 21.6 misses too. Breath Guard starts on and has to
    // stay on throughout.
    for (const auto& up : releases)
    {
        GestureRecorder recorder (processor);
        click (toggle, { 10.0f, 11.0f }, up);

        EXPECT_TRUE (recorder.events.empty()) << up.toString();
        EXPECT_TRUE (toggle.on) << up.toString();
        EXPECT_GT (processor.breathValue->load(), 0.5f) << up.toString();
    }
}

TEST_F (ToggleTest, AnUnknownParameterLeavesAnInertSwitch)
{
    vav::Toggle toggle (processor.parameters, "nothing", "NONE");
    toggle.setSize (100, 22);

    // This click would flip a bound switch. Without an attachment there is nothing to carry the
    // gesture, so neither the flag nor the processor may change.
    GestureRecorder recorder (processor);
    click (toggle, { 10.0f, 11.0f }, { 10.0f, 11.0f });

    EXPECT_EQ (toggle.attachment, nullptr);
    EXPECT_FALSE (toggle.on);
    EXPECT_TRUE (recorder.events.empty());
}

//==============================================================================
TEST_F (ToggleTest, TrackThumbAndCaptionInBothThemes)
{
    // One switch for both themes: it picks its colours up at each paint.
    vav::Toggle toggle (processor.parameters, ParameterIds::sidechain, "SIDECHAIN");
    toggle.setSize (130, 22);   // track (0, 2, 34, 18), thumb at y 5

    for (const auto light : { false, true })
    {
        const ThemeScope theme (light);
        const auto& palette = light ? vav::lightPalette() : vav::darkPalette();
        const juce::Colour start (accentStart), end (accentEnd), white (0xffffffff), clear (0x00000000);
        const juce::Colour trackOff (palette.trackOff), outline (palette.outline), muted (palette.muted);


        struct Probe { float x, y; juce::Colour colour; const char* what; };

        // On: accent gradient across the track, white thumb (19, 5, 12, 12).
        setPlain (processor, ParameterIds::sidechain, 1.0f);
        const auto onImage = paintAtScale (toggle);

        // The gradient is evaluated 0.125 to the right of the probe, the middle of a quarter-unit
        // pixel: x 17 gives 17.125 / 34, about 0.504. The thumb spans x 19 to 31, so 19.25 and
        // 30.5 lie just inside it and 18.5 just outside.
        const Probe onProbes[] = {
            { 2.0f, 11.0f, start.interpolatedWith (end, 2.125f / 34.0f), "track near its left end" },
            { 17.0f, 3.0f, start.interpolatedWith (end, 17.125f / 34.0f), "track near its top" },
            { 25.0f, 11.0f, white, "thumb centre" },
            { 19.25f, 11.0f, white, "thumb left edge" },
            { 30.5f, 11.0f, white, "thumb right edge" },
            { 25.0f, 5.25f, white, "thumb top" },
            { 18.5f, 11.0f, start.interpolatedWith (end, 18.625f / 34.0f), "left of the thumb" },
            { 25.0f, 4.5f, start.interpolatedWith (end, 25.125f / 34.0f), "above the thumb" },
            { 17.0f, 1.5f, clear, "above the track" },
            { 17.0f, 20.25f, clear, "below the track" },
            { 38.0f, 11.0f, clear, "between track and caption" },
        };

        for (const auto& p : onProbes)
            EXPECT_TRUE (closeTo (pixelAt (onImage, p.x, p.y), p.colour, 3))
                << "light " << light << ", on, " << p.what << ": " << pixelAt (onImage, p.x, p.y).toDisplayString (true);

        // Off: trackOff with an outline, muted thumb (3, 5, 12, 12).
        setPlain (processor, ParameterIds::sidechain, 0.0f);
        const auto offImage = paintAtScale (toggle);

        // The track covers y 2 to 20, so 2.5 and 19.5 hit the outline while 3.5 is already fill.
        // The first probe shows that the thumb has left its on position.
        const Probe offProbes[] = {
            { 25.0f, 11.0f, trackOff, "track where the on thumb would be" },
            { 9.0f, 11.0f, muted, "thumb centre" },
            { 3.25f, 11.0f, muted, "thumb left edge" },
            { 14.5f, 11.0f, muted, "thumb right edge" },
            { 15.5f, 11.0f, trackOff, "right of the thumb" },
            { 17.0f, 2.5f, outline, "outline along the top" },
            { 17.0f, 19.5f, outline, "outline along the bottom" },
            { 33.5f, 11.0f, outline, "outline at the right end" },
            { 17.0f, 3.5f, trackOff, "inside the outline" },
            { 17.0f, 1.5f, clear, "above the track" },
            { 38.0f, 11.0f, clear, "between track and caption" },
        };

        for (const auto& p : offProbes)
            EXPECT_TRUE (closeTo (pixelAt (offImage, p.x, p.y), p.colour, 3))
                << "light " << light << ", off, " << p.what << ": " << pixelAt (offImage, p.x, p.y).toDisplayString (true);

        // The caption: tracked by 2 in textPrimary, bold 10.5, from x 43 and centred vertically.
        juce::Image expected (juce::Image::ARGB, offImage.getWidth(), offImage.getHeight(), true);
        {
            juce::Graphics g (expected);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            g.setColour (juce::Colour (palette.textPrimary));
            vav::drawTrackedText (g, "SIDECHAIN", { 43.0f, 0.0f, 87.0f, 22.0f },
                                  vav::makeFont (10.5f, vav::FontWeights::bold), 2.0f, juce::Justification::centredLeft);
        }

        // The scan starts at x 35, one unit past the track, so the empty gap before the caption
        // has to match as well. Counting ink keeps two blank images from passing as equal.
        int differing = 0, ink = 0;

        for (int y = 0; y < offImage.getHeight(); ++y)
            for (int x = 35 * scale; x < offImage.getWidth(); ++x)
            {
                differing += offImage.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
                ink += offImage.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            }

        EXPECT_EQ (differing, 0) << "light " << light;
        EXPECT_GT (ink, 200) << "light " << light;
    }
}

TEST_F (ToggleTest, TheTrackStaysCentredVerticallyAtOtherHeights)
{
    const ThemeScope theme (false);
    const juce::Colour muted (vav::darkPalette().muted);

    for (const auto height : { 18, 30, 40 })
    {
        vav::Toggle toggle (processor.parameters, ParameterIds::sidechain, {});
        toggle.setSize (34, height);
        const auto image = paintAtScale (toggle);
        // Half of the height left over by the 18 unit track lies above it: 0 for height 18, 6 for
        // 30 and 11 for 40.
        const auto ty = ((float) height - 18.0f) * 0.5f;

        // The switch is off, so its thumb is centred on x 9 and runs from ty + 3 to ty + 15. At
        // height 30 the two probes are at y 9.25 and 20.5.
        EXPECT_TRUE (closeTo (pixelAt (image, 9.0f, ty + 3.25f), muted, 3)) << height;
        EXPECT_TRUE (closeTo (pixelAt (image, 9.0f, ty + 14.5f), muted, 3)) << height;
        EXPECT_EQ (pixelAt (image, 17.0f, ty - 0.5f).getAlpha(), 0) << height;
        EXPECT_EQ (pixelAt (image, 17.0f, ty + 18.25f).getAlpha(), 0) << height;
    }
}
