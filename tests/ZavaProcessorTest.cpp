/*
 * Checks the processor from the host's side: buses, programs, preset recall and the parameter that
 * mirrors the gain. Bus layouts are built with makeLayout and either offered to
 * isBusesLayoutSupported or applied before prepareToPlay, whose effect is read from the engine.
 * The recall and mirror tests attach a GestureRecorder after their setup, so that it sees only the
 * events under test. The timer callback is called directly, which makes each write to the mirror
 * parameter traceable to one call.
 */
#include "processor/ZavaProcessor.h"
#include "TestSupport.h"

namespace
{
    using Set = juce::AudioChannelSet;

    // The position in each list is the bus index: the main bus comes first, the sidechain second.
    // An empty list gives a layout with no bus on that side, which differs from a bus that is
    // present but disabled.
    juce::AudioProcessor::BusesLayout makeLayout (std::vector<Set> inputs, std::vector<Set> outputs)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.addArray (inputs.data(), (int) inputs.size());
        layout.outputBuses.addArray (outputs.data(), (int) outputs.size());
        return layout;
    }
}

TEST (ZavaProcessor, NameMidiTailAndEditor)
{
    ZavaProcessor processor;
    EXPECT_EQ (processor.getName(), "VAV-ZAVA");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
}

TEST (ZavaProcessor, DeclaresItsBuses)
{
    ZavaProcessor processor;
    // The counts are asserted, not just expected, because the lines below dereference these buses.
    ASSERT_EQ (processor.getBusCount (true), 2);
    ASSERT_EQ (processor.getBusCount (false), 1);

    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");

    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    // The sidechain exists from the start but is off; stereo is its default layout, not its
    // current one.
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabled());
    EXPECT_EQ (processor.getBus (true, 1)->getDefaultLayout(), Set::stereo());
}

TEST (ZavaProcessor, AcceptsOnlyMatchingMonoOrStereoMainBuses)
{
    ZavaProcessor processor;

    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };

    // The sidechain may be absent, off, mono or stereo whatever the main buses are, while main
    // input and output must be equal and mono or stereo. Equality alone is not enough: the 5.1
    // case and the one with both buses disabled match and are still refused.
    const Case cases[] = {
        { "stereo, sidechain off", makeLayout ({ Set::stereo(), Set::disabled() }, { Set::stereo() }), true },
        { "stereo, sidechain stereo", makeLayout ({ Set::stereo(), Set::stereo() }, { Set::stereo() }), true },
        { "stereo, sidechain mono", makeLayout ({ Set::stereo(), Set::mono() }, { Set::stereo() }), true },
        { "mono, sidechain off", makeLayout ({ Set::mono(), Set::disabled() }, { Set::mono() }), true },
        { "mono without sidechain bus", makeLayout ({ Set::mono() }, { Set::mono() }), true },
        { "stereo in, mono out", makeLayout ({ Set::stereo(), Set::disabled() }, { Set::mono() }), false },
        { "5.1 main bus", makeLayout ({ Set::create5point1(), Set::disabled() }, { Set::create5point1() }), false },
        { "three-channel sidechain", makeLayout ({ Set::stereo(), Set::createLCR() }, { Set::stereo() }), false },
        { "no input bus", makeLayout ({}, { Set::stereo() }), false },
        { "both main buses disabled", makeLayout ({ Set::disabled() }, { Set::disabled() }), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

TEST (ZavaProcessor, PreparesTheEngineForTheMainOutputChannels)
{
    ZavaProcessor processor;
    // The engine already has two channels and 48 kHz before prepareToPlay has been called.
    EXPECT_EQ (processor.engine.numChannels, 2);
    EXPECT_EQ (processor.engine.sampleRate, 48000.0);

    // The layout has to be set before prepareToPlay, which takes the engine's channel count from
    // the main output at that moment.
    ASSERT_TRUE (processor.setBusesLayout (makeLayout ({ Set::mono(), Set::disabled() }, { Set::mono() })));
    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor.engine.numChannels, 1);
    EXPECT_EQ (processor.engine.sampleRate, 44100.0);

    // With the sidechain on there are four input channels, yet the engine gets two, because the
    // sidechain does not count.
    ASSERT_TRUE (processor.setBusesLayout (makeLayout ({ Set::stereo(), Set::stereo() }, { Set::stereo() })));
    processor.prepareToPlay (96000.0, 256);
    EXPECT_EQ (processor.engine.numChannels, 2);
}

TEST (ZavaProcessor, PreparesTheEngineForOneChannelAtLeastAndTwoAtMost)
{
    // The product refuses these layouts, but a host may still prepare with them.
    struct AnyLayoutProcessor : ZavaProcessor
    {
        // setBusesLayout asks this method first, so accepting everything lets the test apply
        // layouts that ZavaProcessor itself turns down.
        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    };

    struct Case
    {
        const char* what;
        Set mainSet;
        int expectedChannels;
    };

    const Case cases[] = {
        { "disabled main output", Set::disabled(), 1 },
        { "six-channel main output", Set::create5point1(), 2 },
    };

    for (const auto& c : cases)
    {
        AnyLayoutProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout (makeLayout ({ c.mainSet, Set::disabled() }, { c.mainSet }))) << c.what;
        // Makes sure the odd layout really took effect: 0 channels in the first case, which
        // prepareToPlay raises to 1, and 6 in the second, which it lowers to 2.
        ASSERT_EQ (processor.getBus (false, 0)->getNumberOfChannels(), c.mainSet.size()) << c.what;

        // From the other count, so that the count seen is the one prepareToPlay set.
        processor.engine.prepare (48000.0, c.expectedChannels == 1 ? 2 : 1);
        processor.prepareToPlay (44100.0, 512);
        EXPECT_EQ (processor.engine.numChannels, c.expectedChannels) << c.what;
        EXPECT_EQ (processor.engine.sampleRate, 44100.0) << c.what;
    }
}

TEST (ZavaProcessor, ProgramsAreTheFactoryPresets)
{
    ZavaProcessor processor;
    const char* names[] = { "Default", "Pop Vocal", "Rap Steady", "Podcast Even", "Gentle Zava",
                            "Ballad", "Hard Control", "Follow The Beat", "Live Vocal", "Audiobook" };

    ASSERT_EQ (processor.getNumPrograms(), 10);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (processor.getProgramName (i), names[i]);

    // An index just outside either end, or far outside, gives an empty name.
    for (int index : { -1, 10, 1000 })
        EXPECT_EQ (processor.getProgramName (index), juce::String()) << index;

    // Renaming is ignored, since the program names are those of the factory presets.
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST (ZavaProcessor, SelectingAProgramRecallsItButCurrentProgramStaysZero)
{
    ZavaProcessor processor;
    // Program numbers are zero-based preset indices, so 3 is the fourth preset, "Podcast Even".
    processor.setCurrentProgram (3);

    EXPECT_EQ (processor.presetManager.currentPresetName, "Podcast Even");
    EXPECT_FLOAT_EQ (plainValue (processor, "range"), 10.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "style"), 2.0f);
    // The recall shows in the preset name and the parameters only; the program number reported to
    // the host does not follow it.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (FactoryRecall, SendsThirteenGesturesResetThenValues)
{
    ZavaProcessor processor;
    // These three values show what a recall touches. The preset has no value for breath, so only
    // the reset can bring it back to 1; output and mavoout take part in neither pass and must keep
    // 4 and -3.
    setPlain (processor, "breath", 0.0f);
    setPlain (processor, "output", 4.0f);
    setPlain (processor, "mavoout", -3.0f);

    GestureRecorder recorder (processor);
    processor.presetManager.loadFactoryPreset (7);

    // Parameter indices: target 0, range 1, speed 2, music 3, style 4, breath 5, sidechain 6.
    const int expectedOrder[] = { 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 6 };

    // Seven parameters are reset first, then the preset's six values are set, with breath (5)
    // missing from the second pass. That makes 13 gestures of begin, set and end, or 39 events,
    // and e moves on by three for each.
    size_t e = 0;
    for (int index : expectedOrder)
    {
        // Guards the reads at e to e + 2, so a recall that sends too little fails here instead of
        // reading past the end.
        ASSERT_LT (e + 2, recorder.events.size());
        EXPECT_EQ (recorder.events[e].kind, GestureRecorder::Event::begin);
        EXPECT_EQ (recorder.events[e].parameterIndex, index);
        EXPECT_EQ (recorder.events[e + 1].kind, GestureRecorder::Event::set);
        EXPECT_EQ (recorder.events[e + 1].parameterIndex, index);
        EXPECT_EQ (recorder.events[e + 2].kind, GestureRecorder::Event::end);
        EXPECT_EQ (recorder.events[e + 2].parameterIndex, index);
        e += 3;
    }
    // Having matched the expected gestures, e must also be the total, so any extra event fails the
    // test.
    EXPECT_EQ (recorder.events.size(), e);

    EXPECT_EQ (processor.presetManager.currentPresetName, "Follow The Beat");
    EXPECT_FLOAT_EQ (plainValue (processor, "music"), 60.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "sidechain"), 1.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "breath"), 1.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "output"), 4.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "mavoout"), -3.0f);
}

TEST (FactoryRecall, EveryPresetAppliesItsTable)
{
    ZavaProcessor processor;

    for (int index = 0; index < 10; ++index)
    {
        // Music and sidechain are moved before each recall, so it has to overwrite values that it
        // did not leave there itself.
        setPlain (processor, "music", 33.0f);
        setPlain (processor, "sidechain", 1.0f);
        processor.presetManager.loadFactoryPreset (index);
        const auto& preset = processor.presetManager.factoryPresets[(size_t) index];

        // Each preset lists six values, one fewer than the seven parameters that a recall resets.
        ASSERT_EQ (preset.values.size(), 6u);
        for (const auto& value : preset.values)
            EXPECT_FLOAT_EQ (plainValue (processor, value.id.toRawUTF8()), value.value) << preset.name << " " << value.id;

        EXPECT_EQ (processor.presetManager.currentPresetName, preset.name);
    }
}

TEST (FactoryRecall, DefaultRestoresEveryDefaultAndOutOfRangeDoesNothing)
{
    ZavaProcessor processor;
    // Recalling another preset first moves parameters away from their defaults, so that the recall
    // of preset 0 has something to restore.
    processor.presetManager.loadFactoryPreset (6);
    processor.presetManager.loadFactoryPreset (0);

    // Goes through all parameters, including output and mavoout. A recall leaves those two alone;
    // they are at their defaults here because nothing has moved them.
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (ranged, nullptr);
        EXPECT_FLOAT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->getParameterID();
    }

    // A name that belongs to no factory preset shows whether a refused index still changes it. The
    // indices -1 and 10 lie just outside the ten presets.
    processor.presetManager.currentPresetName = "Mine";
    GestureRecorder recorder (processor);

    for (int index : { -1, 10 })
        processor.presetManager.loadFactoryPreset (index);

    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (processor.presetManager.currentPresetName, "Mine");
}

TEST (AutomationOutput, SendsOnlyPastTheThresholdAndStopsWhenSwitchedOff)
{
    ZavaProcessor processor;
    auto* out = processor.zavaOutParameter;
    ASSERT_NE (out, nullptr);

    GestureRecorder recorder (processor);
    // Counts only the value changes, so that gesture events could not hide a missing or repeated
    // write.
    const auto sets = [&recorder]
    {
        return std::count_if (recorder.events.begin(), recorder.events.end(),
                              [] (const auto& e) { return e.kind == GestureRecorder::Event::set; });
    };

    // Off: the gain is not mirrored.
    processor.engine.gainDb = 5.0f;
    // The engine's gain is 5 dB while the parameter still stands at 0, so only the switch being
    // off keeps this call from writing.
    processor.timerCallback();
    EXPECT_EQ (sets(), 0);

    processor.autoOut = true;

    // A gain of +0.04 dB against 0 dB is below the threshold.
    processor.engine.gainDb = 0.04f;
    processor.timerCallback();
    EXPECT_EQ (sets(), 0);

    processor.engine.gainDb = -3.0f;
    processor.timerCallback();
    EXPECT_EQ (sets(), 1);
    // The parameter holds a normalised value from 0 to 1, so it is converted back to decibels
    // before comparing.
    EXPECT_FLOAT_EQ (out->convertFrom0to1 (out->getValue()), -3.0f);

    // A steady gain is sent once.
    processor.timerCallback();
    processor.timerCallback();
    EXPECT_EQ (sets(), 1);

    // The gain is clamped to the parameter's range.
    processor.engine.gainDb = 20.0f;
    processor.timerCallback();
    // 20 dB is above the range, so the normalised value ends at 1.0, the top.
    EXPECT_FLOAT_EQ (out->getValue(), 1.0f);

    // No gesture surrounds the writes.
    for (const auto& e : recorder.events)
        EXPECT_EQ (e.kind, GestureRecorder::Event::set);

    // Brings the parameter back to -3 dB while the mirror is still on. After switching off, it
    // must neither follow the gain to 6 dB nor return to its default, but keep the last value
    // sent.
    processor.engine.gainDb = -3.0f;
    processor.timerCallback();
    processor.autoOut = false;
    processor.engine.gainDb = 6.0f;
    processor.timerCallback();
    EXPECT_FLOAT_EQ (out->convertFrom0to1 (out->getValue()), -3.0f);
}

TEST (AutomationOutput, OverwritesHostAutomationThatDiffers)
{
    ZavaProcessor processor;
    processor.autoOut = true;
    processor.engine.gainDb = 2.0f;

    // The host's -8 dB is 10 dB away from the engine's gain, far past the threshold, so the next
    // callback writes 2 dB over it. While the mirror is on, the engine's gain wins.
    setPlain (processor, "mavoout", -8.0f);
    processor.timerCallback();
    EXPECT_NEAR (plainValue (processor, "mavoout"), 2.0f, 1.0e-4f);
}
