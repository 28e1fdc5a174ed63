/*
 * Drives the leveling engine with generated tones, speech-like audio and broken samples, then
 * compares its internal state and output with values worked out by hand. Most engine tests go
 * through a rig that owns one engine, feeds it block by block and keeps a running sample position,
 * so several play calls form one unbroken signal. Others call the engine directly where they need
 * odd pointers, channel counts or single blocks. A second, plainly written leveler serves as a
 * bit-exact reference, and the last tests send audio through the whole processor. Results depend
 * on order: settings made before prepare apply at once, while later ones ramp or wait for the next
 * step.
 */
#include "processor/ZavaProcessor.h"
#include "TestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

namespace
{
    // At this rate one engine step of 32 samples lasts 0.667 ms, and the 30 ms times used below
    // are 1440 samples or 45 steps.
    constexpr double testRate = 48000.0;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    using Source = std::function<float (int64_t)>;

    /** A sine whose RMS level is levelDb. 1 kHz passes the detector's voiced test;
        5 kHz is mostly above its 900 Hz low-pass, so it reads as a breath. */
    Source tone (float frequency, float levelDb)
    {
        // A sine's RMS is its peak divided by the square root of 2, so −30 dB (0.0316) needs a
        // peak of about 0.0447. The −200 dB floor keeps very quiet levels from being turned into
        // zero.
        const float amplitude = std::sqrt (2.0f) * juce::Decibels::decibelsToGain (levelDb, -200.0f);
        // Wrapping n each second keeps the float argument small and precise. The wrap is seamless
        // only for whole-number frequencies, which finish a whole number of cycles in a second.
        return [=] (int64_t n) { return amplitude * std::sin (twoPi * frequency * (float) (n % 48000) / (float) testRate); };
    }

    Source silence()
    {
        return [] (int64_t) { return 0.0f; };
    }

    /** Syllables of a voiced tone with short pauses and a breath between phrases. */
    Source speechLike()
    {
        return [] (int64_t n)
        {
            // The pattern repeats every 2 s: 1.6 s of phrase, a gap, a breath from 1.7 to 1.9 s,
            // and a gap again.
            const float t = (float) (n % 96000) / (float) testRate;
            // Keeping just the positive half of a 3.5 Hz sine gives syllables of about 143 ms with
            // equal pauses between them.
            const float syllable = std::max (0.0f, std::sin (twoPi * 3.5f * t));
            const float phrase = t < 1.6f ? 1.0f : 0.0f;
            const float breath = t > 1.7f && t < 1.9f ? 0.01f * std::sin (twoPi * 5200.0f * t) : 0.0f;
            const float voice = std::sin (twoPi * 220.0f * t) + 0.6f * std::sin (twoPi * 660.0f * t);
            // The factor 0.2 + t makes each phrase grow from 0.01 to 0.09 in scale, about 19 dB,
            // so the leveler has to keep moving.
            return 0.05f * (0.2f + t) * syllable * phrase * voice + breath;
        };
    }

    /** Runs an engine over generated audio, block by block, as the processor would. */
    class EngineRig
    {
    public:
        // Settings go in before prepare, because prepare takes the output gain straight from them
        // instead of ramping to it.
        explicit EngineRig (const EngineSettings& initialSettings = {}, int channels = 1, int blockSizeToUse = 512)
            : numChannels (channels), blockSize (blockSizeToUse)
        {
            engine.settings = initialSettings;
            engine.prepare (testRate, channels);
        }

        /** Plays the voice on every main channel and, when given, the music on a
            stereo sidechain. Calls afterBlock after each processed block. */
        void play (double seconds, const Source& voice, const Source& music = {},
                   const std::function<void()>& afterBlock = {})
        {
            // Rounding matters for short plays: 32.0 / testRate times testRate may land just under
            // 32, and truncation would then drop a sample and leave a step unfinished.
            const auto total = (int64_t) std::llround (seconds * testRate);
            std::vector<std::vector<float>> main ((size_t) numChannels, std::vector<float> ((size_t) blockSize));
            std::vector<std::vector<float>> side (2, std::vector<float> ((size_t) blockSize));

            for (int64_t done = 0; done < total;)
            {
                // The last block is shorter when the duration is not a whole number of blocks.
                const int n = (int) std::min<int64_t> (blockSize, total - done);

                for (int i = 0; i < n; ++i)
                {
                    // sampleIndex carries on from earlier play calls, so a tone continues in phase
                    // and a change of source is the only break in the signal.
                    const float v = voice (sampleIndex + i);

                    for (auto& channel : main)
                        channel[(size_t) i] = v;

                    if (music)
                        side[0][(size_t) i] = side[1][(size_t) i] = music (sampleIndex + i);
                }

                // There is room for two pointers, so numChannels must be 1 or 2.
                float* mainPointers[2] = { main[0].data(), numChannels > 1 ? main[1].data() : nullptr };
                const float* sidePointers[2] = { side[0].data(), side[1].data() };
                // Without music the engine gets a null sidechain and a count of 0, the same as a
                // missing bus, and not a silent one.
                engine.process (mainPointers, numChannels, n, music ? sidePointers : nullptr, music ? 2 : 0);

                // The engine works in place, so main now holds its output. Only the n samples just
                // processed are copied, as a short final block leaves old audio behind them.
                lastOutput.assign (main[0].begin(), main[0].begin() + n);
                // Moved on before the callback, so afterBlock sees the position at the end of the
                // block it follows.
                sampleIndex += n;
                done += n;

                if (afterBlock)
                    afterBlock();
            }
        }

        LevelerEngine engine;
        int numChannels;
        int blockSize;
        int64_t sampleIndex = 0;
        // First main channel of the latest block, after processing; each block replaces it.
        std::vector<float> lastOutput;
    };

    float rmsDb (const std::vector<float>& samples)
    {
        // Summed in double so that long blocks lose no precision. The 1e-30 below turns digital
        // silence into −300 dB instead of minus infinity; an empty vector would give NaN.
        double sum = 0.0;

        for (auto s : samples)
            sum += (double) s * s;

        return (float) (10.0 * std::log10 (sum / (double) samples.size() + 1e-30));
    }

    /** Every value the engine keeps, readings included, for before/after comparisons. */
    std::vector<float> snapshot (const LevelerEngine& e)
    {
        // The "field" number in a failure message is a position in this list: 0 is inputPeak, 7 is
        // stepPosition. A field added to the engine has to be added here too, or the comparisons
        // will not notice it changing.
        return { e.inputPeak.load(), e.outputPeak.load(), e.gainDb.load(), e.effectiveTargetDb.load(),
                 e.vocalLevelDb.load(), e.inputPeakHold.load(), e.outputPeakHold.load(),
                 (float) e.stepPosition, e.highPassPrevInput, e.highPassState, e.lowPassState,
                 e.stepLowSquares, e.fastPower, e.fastLowPower, e.slowPower, e.stepSquares,
                 e.sidechainPower, e.stepSidechainSquares, e.sidechainAverageDb, e.currentLevelDb,
                 e.currentTargetDb, e.currentGainDb, e.smoothedGain, e.targetGain, e.outputGain,
                 e.inactiveSeconds, e.blockInputPeak, e.blockOutputPeak };
    }

    bool sameBits (float a, float b)
    {
        // Stricter than ==, since 0.0f and −0.0f differ here, but a NaN equals a copy of itself.
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }
}

//==============================================================================
TEST (LevelerEngine, CoefficientsAt48kHz)
{
    LevelerEngine engine;
    engine.prepare (testRate, 2);

    const auto sing = LevelerEngine::makeStepCoefficients (testRate, 32, LevelerStyle::sing);
    const auto rap = LevelerEngine::makeStepCoefficients (testRate, 32, LevelerStyle::rap);
    const auto speech = LevelerEngine::makeStepCoefficients (testRate, 32, LevelerStyle::speech);
    // Style 7 has no times of its own and must fall back to those of sing.
    const auto unknownStyle = LevelerEngine::makeStepCoefficients (testRate, 32, 7);

    struct Case
    {
        const char* name;
        float actual, expected, tolerance;
    };

    // Each smoothing value is 1 − exp(−samples / (rate × time)). For sing the time is 0.28 s, so
    // 32 / 13440 = 0.002381 gives 0.002378; for the 30 ms average 32 / 1440 gives 0.02198. outCoef
    // works per sample: 1 / 1440 gives 0.000694.
    const Case cases[] = {
        { "highPassCoeff", engine.highPassCoeff, 0.98700f, 1e-5f },
        { "lowPassCoeff", engine.lowPassCoeff, 0.11113f, 1e-5f },
        { "outCoef", engine.outputCoeff, 0.000694f, 1e-6f },
        { "dt", sing.dt, 0.000667f, 1e-6f },
        { "cSlow sing", sing.cSlow, 0.002378f, 1e-6f },
        { "cSlow rap", rap.cSlow, 0.005540f, 1e-6f },
        { "cSlow speech", speech.cSlow, 0.003328f, 1e-6f },
        { "cSlow other style", unknownStyle.cSlow, 0.002378f, 1e-6f },
        { "cFast", sing.cFast, 0.02198f, 1e-5f },
        { "cSide", sing.cSide, 0.001665f, 1e-6f },
        { "cAverage", sing.cAverage, 0.0000833f, 1e-7f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.actual, c.expected, c.tolerance) << c.name;

    // Full steps use the coefficients worked out in prepare; they must be the
    // very same numbers a step would compute for itself.
    EXPECT_TRUE (sameBits (engine.fullStepCoefficients[LevelerStyle::rap].cSlow, rap.cSlow));
    // Compared bit for bit because a last-digit difference would let full and partial steps drift
    // apart over time.
    EXPECT_TRUE (sameBits (engine.fullStepCoefficients[LevelerStyle::speech].cFast, speech.cFast));
}

TEST (LevelerEngine, PrepareLimitsChannelsAndResetsOnlyTheDetectorAndGain)
{
    // Counts below 1 are raised to 1 and counts above 2 are lowered to 2.
    const std::pair<int, int> channelCases[] = { { 0, 1 }, { -3, 1 }, { 1, 1 }, { 2, 2 }, { 6, 2 } };

    for (const auto& [requested, expected] : channelCases)
    {
        LevelerEngine engine;
        engine.prepare (44100.0, requested);
        EXPECT_EQ (engine.numChannels, expected) << requested;
    }

    EngineSettings settings;
    settings.rangeDb = 12.0f;
    EngineRig rig (settings);
    // Two seconds of a quiet voice fill the detector and build up a boost, so the zeros expected
    // after prepare are a real change.
    rig.play (2.0, tone (1000.0f, -30.0f));
    rig.engine.settings.outputDb = 6.0f;
    // 10 ms is a third of the output gain's 30 ms time, so prepare catches the ramp only about 28%
    // of the way to 6 dB.
    rig.play (0.01, tone (1000.0f, -30.0f));

    // The level and the published readings are meant to survive prepare, so a display keeps its
    // last values until new audio arrives.
    const float level = rig.engine.currentLevelDb;
    const float gainReading = rig.engine.gainDb.load();
    rig.engine.prepare (96000.0, 2);

    EXPECT_EQ (rig.engine.currentGainDb, 0.0f);
    EXPECT_EQ (rig.engine.smoothedGain, 1.0f);
    EXPECT_EQ (rig.engine.slowPower, 0.0f);
    EXPECT_EQ (rig.engine.stepPosition, 0);
    // The average starts from −30 dB, not from zero, which would read as full-scale music.
    EXPECT_EQ (rig.engine.sidechainAverageDb, -30.0f);
    EXPECT_FLOAT_EQ (rig.engine.outputGain, juce::Decibels::decibelsToGain (6.0f)); // no ramp after prepare
    EXPECT_EQ (rig.engine.currentLevelDb, level);
    EXPECT_EQ (rig.engine.gainDb.load(), gainReading);
}

TEST (LevelerEngine, SteadyVoicedToneSettlesWithinTheRange)
{
    struct Case
    {
        float rangeDb, expectedGainDb;
    };

    // Target −18 dB and a voice at −30 dB: 12 dB short, limited by the range.
    const Case cases[] = { { 6.0f, 6.0f }, { 12.0f, 12.0f }, { 3.0f, 3.0f } };

    for (const auto& c : cases)
    {
        EngineSettings settings;
        settings.rangeDb = c.rangeDb;
        EngineRig rig (settings);
        // Four seconds is over five times the longest gain time and far more than the 0.28 s level
        // average, so what is left is the settled value.
        rig.play (4.0, tone (1000.0f, -30.0f));

        EXPECT_NEAR (rig.engine.gainDb.load(), c.expectedGainDb, 0.1f) << c.rangeDb;
        EXPECT_NEAR (rig.engine.vocalLevelDb.load(), -30.1f, 0.05f); // the high-pass takes 0.1 dB at 1 kHz
        // An exact match is fair because, with no sidechain, the target is copied from the
        // settings and not computed.
        EXPECT_EQ (rig.engine.effectiveTargetDb.load(), -18.0f);
        EXPECT_NEAR (rmsDb (rig.lastOutput), -30.0f + c.expectedGainDb, 0.1f) << c.rangeDb;
        // These bounds have no tolerance: the gain is clamped at the end of each step, so it may
        // reach the range but not pass it.
        EXPECT_GE (rig.engine.gainDb.load(), -c.rangeDb);
        EXPECT_LE (rig.engine.gainDb.load(), c.rangeDb);
    }
}

TEST (LevelerEngine, LoweredRangeLimitsTheGainAtTheNextStep)
{
    EngineSettings settings;
    settings.rangeDb = 12.0f;
    // With blocks of 32 samples each block is exactly one step, so the test can look at the engine
    // between two steps.
    EngineRig rig (settings, 1, 32);
    rig.play (4.0, tone (1000.0f, -30.0f));
    // The gain has to start well above 3 dB, or lowering the range would prove nothing.
    ASSERT_GT (rig.engine.gainDb.load(), 10.0f);

    const float applied = rig.engine.smoothedGain;
    rig.engine.settings.rangeDb = 3.0f;
    // Exactly one step. The clamp cuts the decibel gain from 12 to 3 at once, while the gain
    // applied to the audio is still on its way.
    rig.play (32.0 / testRate, tone (1000.0f, -30.0f));

    EXPECT_EQ (rig.engine.gainDb.load(), 3.0f);

    // The applied gain glides there by 1/32 of the distance per sample.
    const float goal = std::pow (10.0f, 3.0f / 20.0f);
    // After 32 samples 0.362 of the distance is left: starting near 3.98 with a goal of 1.41, the
    // applied gain should be about 2.34.
    const float expected = goal + (applied - goal) * std::pow (31.0f / 32.0f, 32.0f);
    EXPECT_NEAR (rig.engine.smoothedGain, expected, 1e-4f);
    EXPECT_GT (rig.engine.smoothedGain, goal);
}

TEST (LevelerEngine, SilenceReturnsTheGainToZeroAfterADelay)
{
    struct Case
    {
        float voiceDb, startGainDb;
    };

    // Against the −18 dB target the first voice is 12 dB too quiet and the second 12 dB too loud.
    // The default range limits both to 6 dB, which covers the return from either side.
    const Case cases[] = { { -30.0f, 6.0f }, { -6.0f, -6.0f } };

    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.play (4.0, tone (1000.0f, c.voiceDb));
        ASSERT_NEAR (rig.engine.gainDb.load(), c.startGainDb, 0.05f);

        // Held while the voice pauses...
        rig.play (1.4, silence());
        EXPECT_NEAR (rig.engine.gainDb.load(), c.startGainDb, 0.05f) << c.voiceDb;

        // ...then back toward 0 dB at 2 dB per second...
        rig.play (0.6, silence());
        // After 2 s of silence the delay is over and the gain is already moving, so the next
        // second measures the slope alone.
        const float before = rig.engine.gainDb.load();
        rig.play (1.0, silence());
        const float after = rig.engine.gainDb.load();
        // Absolute values let one check serve both a boost falling to 0 and a cut rising to it.
        EXPECT_NEAR (std::abs (before) - std::abs (after), 2.0f, 0.01f) << c.voiceDb;

        // ...and never past it.
        rig.play (4.0, silence());
        // A little over 3 dB was left, which takes under 2 s. The move stops at 0 instead of
        // swinging around it, so the match is exact.
        EXPECT_EQ (rig.engine.gainDb.load(), 0.0f) << c.voiceDb;
    }
}

TEST (LevelerEngine, BreathGuardLetsABoostFallButHoldsACut)
{
    struct Case
    {
        bool breathGuard;
        float voiceDb;
        float expectedGainDb;
    };

    // Range 4: a quiet voice is boosted to +4 dB, a loud one cut to −4 dB.
    const Case cases[] = {
        { true, -30.0f, 0.0f },
        { true, -10.0f, -4.0f },
        { false, -30.0f, 4.0f },
        { false, -10.0f, -4.0f },
    };

    for (const auto& c : cases)
    {
        EngineSettings settings;
        settings.rangeDb = 4.0f;
        settings.breathGuard = c.breathGuard;
        EngineRig rig (settings);
        rig.play (4.0, tone (1000.0f, c.voiceDb));
        // Both gains sit at the range limit before the breath begins, so any later change comes
        // from the switch to 5 kHz.
        ASSERT_NEAR (std::abs (rig.engine.gainDb.load()), 4.0f, 0.05f);

        // An unvoiced passage at the same level: the leveler stays active.
        rig.play (0.3, tone (5000.0f, c.voiceDb));
        rig.play (3.0, tone (5000.0f, c.voiceDb));
        // With the guard on, a boost drains to 0 so that breaths are not raised, but a cut stays,
        // since releasing it would make them louder. With the guard off the 5 kHz tone is leveled
        // like a voice.
        EXPECT_NEAR (rig.engine.gainDb.load(), c.expectedGainDb, 0.01f)
            << "breath guard " << c.breathGuard << ", voice " << c.voiceDb;
    }
}

TEST (LevelerEngine, BreathBoostFallsWithA30msTime)
{
    EngineSettings settings;
    settings.rangeDb = 4.0f;
    // One block per step, so the callback sees each gain value the engine computes.
    EngineRig rig (settings, 1, 32);
    rig.play (4.0, tone (1000.0f, -30.0f));

    // Wait until the detector has stopped calling it voiced, then time the fall.
    float previous = rig.engine.gainDb.load();
    int stepsFalling = 0;
    float atFallStart = 0.0f;

    rig.play (0.5, tone (5000.0f, -30.0f), {}, [&]
    {
        const float now = rig.engine.gainDb.load();

        // The first falling step takes about 0.09 dB off 4 dB, far above this 0.01 dB threshold.
        // The value before that step is kept as the start.
        if (stepsFalling == 0 && now < previous - 0.01f)
            atFallStart = previous;

        // Once the start is set this counts on every later block, and the first falling step
        // itself counts as 1.
        if (atFallStart > 0.0f)
            ++stepsFalling;

        if (stepsFalling == 45) // 45 steps of 32 samples = 30 ms
        {
            // Each step keeps 1 − 0.0222 of the boost, and 45 of them leave 0.364, close to the
            // ideal 1/e of 0.368.
            EXPECT_NEAR (now / atFallStart, std::exp (-1.0f), 0.02f);
        }

        previous = now;
    });

    // Proves that the check inside the callback really ran; without a detected fall the test would
    // pass with nothing measured.
    ASSERT_GT (stepsFalling, 45);
    EXPECT_LT (rig.engine.gainDb.load(), 0.01f);
}

TEST (LevelerEngine, MusicFollowMovesTheTargetWithinNineDecibels)
{
    struct Case
    {
        float music;
        float musicBeforeDb, musicAfterDb;
        float expectedTargetDb;
    };

    // The music jumps 20 dB away from the level it kept for a minute.
    const Case cases[] = {
        { 1.0f, -50.0f, -30.0f, -9.0f },
        { 0.5f, -50.0f, -30.0f, -13.5f },
        { 0.0f, -50.0f, -30.0f, -18.0f },
        { 1.0f, -30.0f, -50.0f, -27.0f },
    };

    for (const auto& c : cases)
    {
        EngineSettings settings;
        settings.sidechainOn = true;
        settings.music = c.music;
        EngineRig rig (settings);
        // The average moves with an 8 s time. After 60 s the 20 dB between its −30 dB start and
        // −50 dB has shrunk to about 0.01 dB.
        rig.play (60.0, tone (1000.0f, -30.0f), tone (200.0f, c.musicBeforeDb));
        EXPECT_NEAR (rig.engine.sidechainAverageDb, c.musicBeforeDb, 0.05f);
        EXPECT_NEAR (rig.engine.effectiveTargetDb.load(), -18.0f, 0.05f);

        // Three seconds lets the music's 0.4 s level arrive, while its average has covered only
        // about a third of the jump. Some 14 dB of difference remains, still over the 9 dB limit,
        // so the target can be compared exactly.
        rig.play (3.0, tone (1000.0f, -30.0f), tone (200.0f, c.musicAfterDb));
        EXPECT_EQ (rig.engine.effectiveTargetDb.load(), c.expectedTargetDb) << c.music << " " << c.musicAfterDb;
    }
}

TEST (LevelerEngine, MusicBelowTheFloorFreezesItsAverage)
{
    EngineSettings settings;
    settings.sidechainOn = true;
    settings.music = 1.0f;
    EngineRig rig (settings);
    rig.play (20.0, tone (1000.0f, -30.0f), tone (200.0f, -40.0f));
    const float average = rig.engine.sidechainAverageDb;

    // The music's level needs about 1.8 s to decay from −40 to below −60 dB. After that the target
    // goes back to the plain setting.
    rig.play (5.0, tone (1000.0f, -30.0f), tone (200.0f, -80.0f));
    EXPECT_EQ (rig.engine.effectiveTargetDb.load(), -18.0f);
    // Only the steps before the music's own level fell under −60 dB moved it.
    EXPECT_LT (rig.engine.sidechainAverageDb, average);
    // Had the average gone on following the −80 dB music, loud music coming back would look like a
    // far larger jump than it is.
    EXPECT_GT (rig.engine.sidechainAverageDb, -60.0f);
    const float frozen = rig.engine.sidechainAverageDb;

    rig.play (5.0, tone (1000.0f, -30.0f), tone (200.0f, -80.0f));
    EXPECT_EQ (rig.engine.sidechainAverageDb, frozen);
}

TEST (LevelerEngine, MusicFollowNeedsBothTheSwitchAndASidechain)
{
    EngineSettings settings;
    // Full music follow, so if the sidechain were used by mistake the target would clearly move.
    settings.music = 1.0f;

    for (const bool switchOn : { false, true })
    {
        settings.sidechainOn = switchOn;
        EngineRig rig (settings);
        // Taken right after prepare, so the checks below ask that the sidechain state has not
        // moved at all.
        const float power = rig.engine.sidechainPower;
        const float average = rig.engine.sidechainAverageDb;

        if (switchOn)
            rig.play (3.0, tone (1000.0f, -30.0f)); // no sidechain bus
        else
            rig.play (3.0, tone (1000.0f, -30.0f), tone (200.0f, -10.0f));

        EXPECT_EQ (rig.engine.effectiveTargetDb.load(), -18.0f);
        EXPECT_EQ (rig.engine.sidechainPower, power);
        EXPECT_EQ (rig.engine.sidechainAverageDb, average);
        // Three seconds is exactly 4500 steps, so no unfinished step can account for a leftover
        // sum.
        EXPECT_EQ (rig.engine.stepSidechainSquares, 0.0f);
    }
}

TEST (LevelerEngine, OutputGainRampsWith30ms)
{
    EngineRig rig;
    // Silence keeps the leveling gain at rest, so only the output gain can move.
    rig.play (0.1, silence());
    ASSERT_EQ (rig.engine.outputGain, 1.0f);

    rig.engine.settings.outputDb = 6.0f;
    const float goal = juce::Decibels::decibelsToGain (6.0f);

    rig.play (0.03, silence());
    // 0.03 s is one time constant, so the gain must have covered 1 − 1/e, or 63%, of the way from
    // 1 to 1.995: about 1.63.
    EXPECT_NEAR ((rig.engine.outputGain - 1.0f) / (goal - 1.0f), 1.0f - std::exp (-1.0f), 0.002f);

    // Together with the first 30 ms this makes ten time constants, leaving about 0.00005 of the
    // distance, within the tolerance below.
    rig.play (0.27, silence());
    EXPECT_NEAR (rig.engine.outputGain, goal, 1e-4f);

    // With the leveling gain held at 0 dB, the output gain alone sets the level.
    rig.engine.settings.rangeDb = 0.0f;
    rig.play (0.1, tone (1000.0f, -30.0f));
    EXPECT_EQ (rig.engine.smoothedGain, 1.0f);
    EXPECT_NEAR (rmsDb (rig.lastOutput), -24.0f, 0.1f);
}

TEST (LevelerEngine, EmptyBlockChangesNothing)
{
    EngineSettings settings;
    settings.sidechainOn = true;
    EngineRig rig (settings, 2, 48);
    // Voice and music both run first, so the filters, averages and readings hold values that an
    // accidental update would alter.
    rig.play (1.0, tone (1000.0f, -20.0f), tone (200.0f, -30.0f));
    const auto before = snapshot (rig.engine);

    float left = 0.5f, right = 0.5f;
    float* channels[] = { &left, &right };
    const float* side[] = { &left, &right };

    // Three ways for a block to be empty: no samples, no channels, and no channel pointers
    // although the counts say otherwise. Each must return before touching any state.
    rig.engine.process (channels, 2, 0, side, 2);
    rig.engine.process (channels, 0, 1, side, 2);
    rig.engine.process (nullptr, 2, 1, nullptr, 0);

    const auto after = snapshot (rig.engine);
    ASSERT_EQ (before.size(), after.size());

    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE (sameBits (before[i], after[i])) << "field " << i;

    // The second call does carry one sample, so the audio itself must also stay as it was.
    EXPECT_EQ (left, 0.5f);
    EXPECT_EQ (right, 0.5f);
}

TEST (LevelerEngine, ChannelsBeyondThePreparedCountPassUnchanged)
{
    struct Case
    {
        int preparedChannels, blockChannels;
        bool secondChannelChanged;
    };

    // Only channels that were both prepared and present in the block are processed: one in the
    // first and last case, two in the middle one.
    const Case cases[] = { { 1, 2, false }, { 2, 2, true }, { 2, 1, false } };

    for (const auto& c : cases)
    {
        LevelerEngine engine;
        engine.settings.rangeDb = 12.0f;
        engine.prepare (testRate, c.preparedChannels);

        std::vector<float> left (512), right (512);
        const auto source = tone (1000.0f, -30.0f);

        for (int block = 0; block < 400; ++block)
        {
            // Refilled for each block because process overwrites the buffers; otherwise the gain
            // would pile up from block to block.
            for (int i = 0; i < 512; ++i)
                left[(size_t) i] = right[(size_t) i] = source (block * 512 + i);

            float* channels[] = { left.data(), right.data() };
            engine.process (channels, c.blockChannels, 512, nullptr, 0);
        }

        EXPECT_NEAR (engine.gainDb.load(), 12.0f, 0.1f);
        EXPECT_NEAR (rmsDb (left), -18.0f, 0.1f);
        // The left channel gets the gain, so the two buffers differ exactly when the right one was
        // left alone.
        EXPECT_EQ (right != left, ! c.secondChannelChanged) << c.preparedChannels << "/" << c.blockChannels;
    }
}

TEST (LevelerEngine, StereoDetectorHearsTheMidSignal)
{
    // Opposite channels cancel in the detector: silence to the leveler.
    LevelerEngine engine;
    engine.settings.rangeDb = 12.0f;
    engine.prepare (testRate, 2);

    std::vector<float> left (480), right (480);
    const auto source = tone (1000.0f, -30.0f);

    for (int block = 0; block < 200; ++block)
    {
        for (int i = 0; i < 480; ++i)
        {
            left[(size_t) i] = source (block * 480 + i);
            right[(size_t) i] = -left[(size_t) i];
        }

        float* channels[] = { left.data(), right.data() };
        engine.process (channels, 2, 480, nullptr, 0);
    }

    // With zero power the level is 10 × log10(1e-12), the small constant that keeps the logarithm
    // finite, hence −120 dB.
    EXPECT_NEAR (engine.vocalLevelDb.load(), -120.0f, 1e-3f);
    EXPECT_EQ (engine.gainDb.load(), 0.0f);
}

TEST (LevelerEngine, EverySampleIsAnalysedWhateverTheBlockSize)
{
    // The filters run sample by sample, so when no sample is skipped they end
    // in exactly the same state however the audio was cut into blocks.
    EngineRig reference (EngineSettings {}, 2, 4800);
    reference.play (0.5, speechLike());

    // Except for 512 these sizes leave a step unfinished at the end of some blocks, which is where
    // samples could be skipped.
    for (const int blockSize : { 1, 16, 48, 100, 512 })
    {
        EngineRig rig (EngineSettings {}, 2, blockSize);
        rig.play (0.5, speechLike());

        EXPECT_TRUE (sameBits (rig.engine.highPassPrevInput, reference.engine.highPassPrevInput)) << blockSize;
        EXPECT_TRUE (sameBits (rig.engine.highPassState, reference.engine.highPassState)) << blockSize;
        EXPECT_TRUE (sameBits (rig.engine.lowPassState, reference.engine.lowPassState)) << blockSize;
    }

    // A block of 48 analyses all of its 48 samples, including the 16 that
    // finish the step the previous block began.
    LevelerEngine engine;
    engine.prepare (testRate, 1);
    std::vector<float> block (48, 0.0f);
    float* channels[] = { block.data() };
    engine.process (channels, 1, 48, nullptr, 0);
    // 48 samples are one full step of 32 and the first 16 of the next.
    ASSERT_EQ (engine.stepPosition, 16);

    // An impulse on the first sample of the next block reaches the detector.
    block.assign (48, 0.0f);
    block[0] = 1.0f;
    // This block first finishes the open step with 16 samples and then runs a full one, so the
    // position comes back to 0.
    engine.process (channels, 1, 48, nullptr, 0);
    const float a = engine.highPassCoeff;
    EXPECT_EQ (engine.stepPosition, 0);
    // The impulse first gives a, then a × (a − 1), and each later sample multiplies by a again.
    // After 47 more samples that is a^47 × (a − 1), about −0.0070; had the first 16 samples been
    // skipped, no impulse would show up.
    EXPECT_NEAR (engine.highPassState, std::pow (a, 47.0f) * (a - 1.0f), 1e-6f);
    EXPECT_GT (engine.slowPower, 0.0f);
}

TEST (LevelerEngine, GainTrajectoryDoesNotDependOnTheBlockSize)
{
    EngineSettings settings;
    settings.rangeDb = 9.0f;
    settings.speed = 0.8f;

    std::vector<std::vector<float>> trajectories;

    // The first size is the reference that the others are compared with.
    for (const int blockSize : { 512, 1, 16, 48 })
    {
        EngineRig rig (settings, 2, blockSize);
        std::vector<float> trajectory;

        // 1536 samples is a whole number of blocks of every size here.
        rig.play (6.0, speechLike(), {}, [&]
        {
            // Sampling at shared positions gives the same number of points for all sizes, 187 in 6
            // s, and lets them be compared index by index.
            if (rig.sampleIndex % 1536 == 0)
                trajectory.push_back (rig.engine.gainDb.load());
        });

        trajectories.push_back (trajectory);
    }

    const auto& reference = trajectories.front();
    float largestMovement = 0.0f;

    for (size_t i = 1; i < reference.size(); ++i)
        largestMovement = std::max (largestMovement, std::abs (reference[i] - reference[i - 1]));

    ASSERT_GT (largestMovement, 0.05f); // the signal does make the gain move

    for (size_t t = 1; t < trajectories.size(); ++t)
    {
        ASSERT_EQ (trajectories[t].size(), reference.size());
        float worst = 0.0f;

        for (size_t i = 0; i < reference.size(); ++i)
            worst = std::max (worst, std::abs (trajectories[t][i] - reference[i]));

        // A block that ends inside a step splits its update into shorter ones, each with
        // coefficients for its own length. The curves therefore agree closely but not bit for bit.
        EXPECT_LT (worst, 0.15f) << "trajectory " << t;
    }
}

TEST (LevelerEngine, NonFiniteInputDoesNotPoisonTheEngine)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    for (const float badSample : bad)
    {
        EngineSettings settings;
        settings.rangeDb = 6.0f;
        settings.sidechainOn = true;
        EngineRig rig (settings, 2, 64);
        // Three seconds is a whole number of 64-sample blocks, so n % 64 in the next call is the
        // position within the block.
        rig.play (3.0, tone (1000.0f, -30.0f));
        ASSERT_NEAR (rig.engine.gainDb.load(), 6.0f, 0.05f);

        // One block with a burst of bad samples in the voice and the music.
        rig.play (64.0 / testRate, [&] (int64_t n) { return n % 64 > 40 && n % 64 < 44 ? badSample : 0.01f; },
                  [&] (int64_t n) { return n % 64 == 3 ? badSample : 0.0f; });

        // A single NaN left in a filter or average would feed back into itself forever, so the
        // check covers the state as well as the readings.
        for (const float reading : snapshot (rig.engine))
            EXPECT_TRUE (std::isfinite (reading)) << badSample;

        // The next step is clean again.
        rig.play (32.0 / testRate, tone (1000.0f, -30.0f));

        for (const float sample : rig.lastOutput)
            ASSERT_TRUE (std::isfinite (sample)) << badSample;

        // Leveling resumes from 0 dB.
        rig.play (3.0, tone (1000.0f, -30.0f));
        EXPECT_NEAR (rig.engine.gainDb.load(), 6.0f, 0.05f) << badSample;
        // With the output gain at 0 dB the two peaks differ by the leveling gain alone: 6 dB is a
        // factor of 1.995.
        EXPECT_NEAR (rig.engine.outputPeak.load() / rig.engine.inputPeak.load(), std::pow (10.0f, 6.0f / 20.0f), 0.01f) << badSample;
    }
}

TEST (LevelerEngine, BadSamplesPassAsTheyCame)
{
    LevelerEngine engine;
    engine.prepare (testRate, 1);

    std::vector<float> block (64, 0.1f);
    // Positions 40 and 41 lie in the second step, so the first one runs on normal audio.
    block[40] = std::numeric_limits<float>::quiet_NaN();
    block[41] = std::numeric_limits<float>::infinity();
    float* channels[] = { block.data() };
    engine.process (channels, 1, 64, nullptr, 0);

    EXPECT_TRUE (std::isnan (block[40]));
    EXPECT_EQ (block[41], std::numeric_limits<float>::infinity());
    // The sample right after the bad ones shows that the applied gain was not spoiled by them.
    EXPECT_TRUE (std::isfinite (block[42]));
    EXPECT_TRUE (std::isfinite (engine.inputPeak.load()));
    EXPECT_TRUE (std::isfinite (engine.outputPeakHold.load()));
    // A step with bad samples puts the leveling gain back at rest, 0 dB and a factor of 1.
    EXPECT_EQ (engine.currentGainDb, 0.0f);
    EXPECT_EQ (engine.smoothedGain, 1.0f);
}

//==============================================================================
TEST (LevelerEngineReadings, PeaksAndHoldsOfEachBlock)
{
    LevelerEngine engine;
    engine.prepare (testRate, 2);
    engine.settings.outputDb = -6.0f;
    // Prepared again so that the output gain starts at −6 dB; otherwise it would still be ramping
    // and the expected output peak would not hold.
    engine.prepare (testRate, 2);

    std::vector<float> left (100, 0.1f), right (100, -0.1f);
    // One negative sample in the second channel: the peak must be an absolute value taken over all
    // channels.
    right[37] = -0.8f;
    float* channels[] = { left.data(), right.data() };
    engine.process (channels, 2, 100, nullptr, 0);

    EXPECT_EQ (engine.inputPeak.load(), 0.8f);
    EXPECT_FLOAT_EQ (engine.outputPeak.load(), 0.8f * juce::Decibels::decibelsToGain (-6.0f));
    EXPECT_EQ (engine.inputPeakHold.load(), 0.8f);
    // The running maxima are emptied after publishing, so one block's peak cannot leak into the
    // next.
    EXPECT_EQ (engine.blockInputPeak, 0.0f);
    EXPECT_EQ (engine.blockOutputPeak, 0.0f);

    // A quieter block lowers the peak but not the hold, which only a reader takes.
    left.assign (100, 0.2f);
    right.assign (100, 0.2f);
    engine.process (channels, 2, 100, nullptr, 0);
    EXPECT_EQ (engine.inputPeak.load(), 0.2f);
    EXPECT_EQ (engine.inputPeakHold.load(), 0.8f);

    // This is how a reader takes the hold: reading and clearing are one atomic step, so no block
    // can add a peak between them. The next block then starts a new hold at 0.2.
    EXPECT_EQ (engine.inputPeakHold.exchange (0.0f), 0.8f);
    left.assign (100, 0.2f);
    engine.process (channels, 2, 100, nullptr, 0);
    EXPECT_EQ (engine.inputPeakHold.load(), 0.2f);
}

TEST (LevelerEngineReadings, AReaderTakingTheHoldsNeverLosesAPeak)
{
    // Block k peaks at a value that falls with k. A take that starts after
    // block k was published and after the previous take ended must therefore
    // hold at least block k's peak, whatever the interleaving.
    constexpr int numBlocks = 200000;
    constexpr int blockSize = 4;
    // Falls from just under 1 to 0.6 in steps that a float can tell apart, so a missing block
    // shows up as a lower value.
    auto peakOf = [] (int k) { return 1.0f - (float) k * 2.0e-6f; };

    LevelerEngine engine;
    engine.prepare (testRate, 1);
    std::atomic<int> started { 0 }, published { 0 };
    std::atomic<bool> writerDone { false };

    std::thread audio ([&]
    {
        float block[blockSize];
        float* channels[] = { block };

        for (int k = 1; k <= numBlocks; ++k)
        {
            std::fill (block, block + blockSize, peakOf (k));
            // started goes up before the block and published after it, so at any moment the blocks
            // whose peaks may be in the hold lie between the two.
            started.store (k);
            engine.process (channels, 1, blockSize, nullptr, 0);
            published.store (k);
        }

        writerDone.store (true);
    });

    // Blocks after startedAtPreviousTake began after the previous exchange, so
    // they cannot have gone into it.
    int startedAtPreviousTake = 0;
    int violations = 0;
    int takes = 0;
    juce::Random random (7);

    auto take = [&]
    {
        // Read before the exchange: these blocks have finished, so their peaks are in the hold or
        // went into an earlier take.
        const int publishedBefore = published.load();
        const float taken = engine.inputPeakHold.exchange (0.0f);
        // Read after the exchange: any block with a higher number cannot have been in this take.
        const int startedAfter = started.load();

        // Of the blocks since the last take the first has the highest peak. If that take saw 10
        // started and 12 are published now, this one must hold at least the peak of block 11.
        if (publishedBefore > startedAtPreviousTake && taken < peakOf (startedAtPreviousTake + 1))
            ++violations;

        startedAtPreviousTake = startedAfter;
        ++takes;
    };

    while (! writerDone.load())
    {
        take();

        // Takes at irregular moments, sometimes several blocks apart.
        for (volatile int spin = random.nextInt (400); spin > 0; spin = spin - 1)
        {
        }
    }

    // Joined before the last take, so nothing can refill the hold and it must read 0 afterwards.
    audio.join();
    take();

    EXPECT_EQ (violations, 0);
    // Makes sure the reader did run alongside the writer and not just once at the end.
    EXPECT_GT (takes, 10);
    EXPECT_EQ (engine.inputPeakHold.load(), 0.0f);
}

//==============================================================================
namespace
{
    /** The leveling law written out plainly, one sample at a time, as a check on
        the engine's faster arrangement of the same arithmetic. */
    struct PlainLeveler
    {
        EngineSettings settings;
        double sampleRate = 48000.0;
        int numChannels = 2, stepPosition = 0;
        // fast and fastLow average the full and the low-passed power over 30 ms; slow averages the
        // full power over the style's time. sum and sumLow collect a step and are empty again when
        // it ends.
        float hpA = 0, lpB = 0, hpPrev = 0, hp = 0, lp = 0, sumLow = 0, fast = 0, fastLow = 0, slow = 0, sum = 0;
        // level and target start at −100 and −18 dB. prepare leaves them alone, as it does
        // inactive and the peaks, so the engine has to carry them over a restart as well.
        float side = 0, sumSide = 0, sideAverage = -30, level = -100, target = -18, gain = 0, smoothed = 1;
        float goal = 1, output = 1, inactive = 0, peakIn = 0, peakOut = 0, holdIn = 0, holdOut = 0;

        void prepare (double rate, int channels)
        {
            sampleRate = rate;
            numChannels = channels < 1 ? 1 : std::min (channels, 2);
            // Both filter coefficients depend on the rate; at 48 kHz they come to about 0.98700
            // and 0.11113.
            hpA = (float) std::exp (-(628.3185307179587 / rate));
            lpB = 1.0f - (float) std::exp (-5654.8667764616275 / rate);
            fastLow = slow = side = gain = 0;
            stepPosition = 0;
            hpPrev = hp = sumLow = fast = lp = 0;
            sideAverage = -30;
            smoothed = goal = 1;
            output = powf (10.0f, settings.outputDb / 20.0f);
        }

        static float clampTo (float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

        // Analyses m samples from i and sets the gain goal for those same samples. It must run
        // before they are multiplied, because the audio is changed in place.
        void step (float* const* ch, int count, int i, int m, const float* const* sc, int numSide)
        {
            const float fs = (float) sampleRate;
            const float slowTime = settings.style == 1 ? 0.12f : (settings.style == 2 ? 0.2f : 0.28f);
            // Uses the real length m, so a step cut short by the end of a block moves the average
            // by a smaller share.
            const float cSlow = 1.0f - expf (-(float) m / (fs * slowTime));

            for (int j = i; j < i + m; ++j)
            {
                const float x = count >= 2 ? (ch[0][j] + ch[1][j]) * 0.5f : ch[0][j];
                // The order of these operations is part of the check: regrouping them could change
                // the last bit and break the exact comparison.
                const float y = ((x + hp) - hpPrev) * hpA;
                hpPrev = x;
                hp = y;
                sum += y * y;
                lp = (y - lp) * lpB + lp;
                sumLow += lp * lp;

                if (numSide > 0)
                {
                    const float s = numSide == 2 ? (sc[0][j] + sc[1][j]) * 0.5f : sc[0][j];
                    sumSide += s * s;
                }
            }

            const float cFast = 1.0f - expf (-(float) m / (fs * 0.03f));
            slow = (sum / (float) m - slow) * cSlow + slow;
            fast = (sum / (float) m - fast) * cFast + fast;
            fastLow = (sumLow / (float) m - fastLow) * cFast + fastLow;
            sum = sumLow = 0;
            const float fastDb = 10.0f * log10f (fast + 1e-12f);
            // Voiced means that over 30% of the power survives the low-pass. At 48 kHz a 1 kHz
            // sine keeps about 45%, a 5 kHz one about 3%.
            const bool voiced = fastLow > 0.3f * fast;
            level = 10.0f * log10f (slow + 1e-12f);
            // The plain target stands unless the music below is switched on, present and above −60
            // dB.
            target = settings.targetDb;

            if (settings.sidechainOn && numSide > 0)
            {
                const float cSide = 1.0f - expf (-(float) m / (fs * 0.4f));
                side = (sumSide / (float) m - side) * cSide + side;
                const float sideDb = 10.0f * log10f (side + 1e-12f);

                if (sideDb > -60.0f)
                {
                    const float cAverage = 1.0f - expf (-(float) m / (fs * 8.0f));
                    // The average moves first and the difference is taken from the new value; the
                    // other order would give slightly different targets.
                    sideAverage = (sideDb - sideAverage) * cAverage + sideAverage;
                    target = clampTo (sideDb - sideAverage, -9.0f, 9.0f) * settings.music + settings.targetDb;
                }
            }

            // Cleared even when the music was not used, so what came in with the switch off cannot
            // count once it is turned on.
            sumSide = 0;
            // With a target of −18 and a range of 6 the gate is −38 dB.
            const float gate = (settings.targetDb - settings.rangeDb) - 14.0f;
            const float dt = (float) m / fs;
            const float factor = settings.style == 1 ? 0.7f : (settings.style == 2 ? 1.2f : 1.0f);
            // Speed 0 gives 0.6 s and speed 1 gives 0.06 s before the style factor, so the time
            // stays above zero and the division below is sound.
            const float gainTime = factor * (0.6f - settings.speed * 0.54f);
            // Besides the gate, the 30 ms level must be within 12 dB of the slow one. In a pause
            // the fast level drops first, so the gain stops moving before the slow level has sunk
            // far.
            const bool active = fastDb > gate && fastDb > level - 12.0f;

            if (active && (voiced || ! settings.breathGuard))
            {
                const float desired = clampTo (target - level, -settings.rangeDb, settings.rangeDb);
                // The share is limited to 1, so even a long step at a short gain time lands on the
                // goal and does not overshoot.
                gain = (desired - gain) * std::min (dt / gainTime, 1.0f) + gain;
                inactive = 0;
            }
            else if (active && gain > 0)
            {
                // A breath under a boost: the gain falls with a 30 ms time. Unlike its neighbours,
                // this branch leaves the inactive count as it is.
                gain = (0.0f - gain) * std::min (dt / 0.03f, 1.0f) + gain;
            }
            else if (active)
            {
                inactive = 0;
            }
            else
            {
                inactive += dt;

                // After 1.5 s the gain moves 2 dB per second toward 0 from either side, and the
                // max or min stops it there.
                if (inactive > 1.5f)
                    gain = gain > 0 ? std::max (gain - 2.0f * dt, 0.0f) : std::min (gain + 2.0f * dt, 0.0f);
            }

            // Repeated for all branches, so a range lowered during a hold or a pause takes effect
            // at once.
            gain = clampTo (gain, -settings.rangeDb, settings.rangeDb);
            goal = powf (10.0f, gain / 20.0f);
        }

        void process (float* const* ch, int n, int numSamples, const float* const* sc, int numSide)
        {
            // Channels beyond the prepared or the offered count are neither measured nor changed.
            const int count = std::min (n, numChannels);
            const float outTarget = powf (10.0f, settings.outputDb / 20.0f);
            const float outCoef = 1.0f - expf (-1.0f / ((float) sampleRate * 0.03f));

            for (int i = 0; i < numSamples; ++i)
            {
                // A step starts at a step boundary or at the start of a block. From position 16, a
                // block of 48 gives steps of 16 and 32 samples.
                if (stepPosition == 0 || i == 0)
                    step (ch, count, i, std::min (32 - stepPosition, numSamples - i), sc, numSide);

                smoothed = (goal - smoothed) * 0.03125f + smoothed;
                stepPosition = (stepPosition + 1) % 32;
                output = (outTarget - output) * outCoef + output;
                const float g = output * smoothed;

                for (int c = 0; c < count; ++c)
                {
                    // Read before the write below, so the input peak is that of the untouched
                    // sample.
                    const float v = ch[c][i];
                    peakIn = std::max (std::abs (v), peakIn);
                    ch[c][i] = v * g;
                    peakOut = std::max (std::abs (v * g), peakOut);
                }
            }

            holdIn = std::max (holdIn, peakIn);
            holdOut = std::max (holdOut, peakOut);
        }
    };
}

TEST (LevelerEngine, MatchesThePlainLevelerBitForBit)
{
    // A mix of whole steps (32, 64, 512), blocks shorter than a step (1, 16) and blocks that shift
    // against the steps (48, 333).
    const int blockSizes[] = { 32, 512, 48, 1, 16, 333, 64 };

    for (const int blockSize : blockSizes)
    {
        for (const int channels : { 1, 2 })
        {
            LevelerEngine engine;
            PlainLeveler plain;
            engine.prepare (testRate, channels);
            plain.prepare (testRate, channels);

            // The seed depends on the case, so each gets its own settings, yet a failure can be
            // repeated.
            juce::Random random (blockSize * 10 + channels);
            const auto voice = speechLike();
            const auto music = tone (330.0f, -35.0f);
            std::vector<float> a0 (blockSize), a1 (blockSize), b0 (blockSize), b1 (blockSize), s0 (blockSize), s1 (blockSize);
            int64_t n = 0;
            int mismatches = 0;

            bool restarted = false;

            // Runs 240000 samples and stops at the first block that differs, since later ones
            // would only repeat the error.
            for (int block = 0; n < 240000 && mismatches == 0; ++block)
            {
                // Halfway through, the device restarts at another rate.
                if (! restarted && n >= 120000)
                {
                    engine.prepare (44100.0, channels);
                    plain.prepare (44100.0, channels);
                    restarted = true;
                }

                if (block % 50 == 0)
                {
                    // New settings now and then, as a user turning knobs would.
                    EngineSettings s;
                    s.targetDb = -36.0f + 30.0f * random.nextFloat();
                    s.rangeDb = 1.0f + 11.0f * random.nextFloat();
                    s.speed = random.nextFloat();
                    s.music = random.nextFloat();
                    s.outputDb = -12.0f + 24.0f * random.nextFloat();
                    // Values 0 to 3: style 3 has no times of its own and takes the fallback.
                    s.style = random.nextInt (4);
                    s.breathGuard = random.nextBool();
                    s.sidechainOn = random.nextBool();
                    engine.settings = plain.settings = s;
                }

                // Goes through no sidechain, mono and stereo, changing every 80 blocks, so it also
                // changes while the averages are filled.
                const int numSide = (block / 80) % 3;

                for (int i = 0; i < blockSize; ++i, ++n)
                {
                    a0[(size_t) i] = b0[(size_t) i] = voice (n);
                    // Half the level and 100 samples ahead, so the mid signal differs from both
                    // channels and a mix-up would be heard by the detector.
                    a1[(size_t) i] = b1[(size_t) i] = 0.5f * voice (n + 100);
                    s0[(size_t) i] = music (n);
                    s1[(size_t) i] = 0.3f * music (n + 7);
                }

                float* engineChannels[] = { a0.data(), a1.data() };
                float* plainChannels[] = { b0.data(), b1.data() };
                const float* side[] = { s0.data(), s1.data() };
                // Two channels are offered even when one was prepared, so the second must then
                // come out unchanged in both versions.
                engine.process (engineChannels, 2, blockSize, side, numSide);
                plain.process (plainChannels, 2, blockSize, side, numSide);

                mismatches += std::memcmp (a0.data(), b0.data(), sizeof (float) * (size_t) blockSize) != 0;
                mismatches += std::memcmp (a1.data(), b1.data(), sizeof (float) * (size_t) blockSize) != 0;
                mismatches += ! sameBits (engine.gainDb.load(), plain.gain);
                mismatches += ! sameBits (engine.effectiveTargetDb.load(), plain.target);
                mismatches += ! sameBits (engine.vocalLevelDb.load(), plain.level);
                mismatches += ! sameBits (engine.inputPeakHold.load(), plain.holdIn);
                mismatches += ! sameBits (engine.outputPeakHold.load(), plain.holdOut);
                // The plain version does not empty its block maxima itself, so it is done here
                // between blocks.
                plain.peakIn = plain.peakOut = 0;
            }

            EXPECT_EQ (mismatches, 0) << "block size " << blockSize << ", channels " << channels;
        }
    }
}

//==============================================================================
TEST (ProcessorAudio, ParametersAndSidechainReachTheEngine)
{
    ZavaProcessor processor;
    auto layout = processor.getBusesLayout();
    // Input bus 1 is the sidechain. It is made stereo before prepareToPlay, which gives the four
    // channels used below: 0 and 1 for the voice, 2 and 3 for the music.
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (testRate, 480);

    // In the parameters' own units: speed 25 and music 40 are percentages that must reach the
    // engine as 0.25 and 0.4.
    const std::pair<const char*, float> values[] = {
        { "target", -24.0f }, { "range", 9.0f }, { "speed", 25.0f }, { "music", 40.0f },
        { "style", 2.0f }, { "breath", 0.0f }, { "sidechain", 1.0f }, { "output", -3.0f },
    };

    for (const auto& [id, value] : values)
    {
        auto* parameter = processor.parameters.getParameter (id);
        // The host call takes a normalised value from 0 to 1, so the real value is converted
        // first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::AudioBuffer<float> buffer (4, 480);
    const auto voice = tone (1000.0f, -30.0f);
    const auto music = tone (200.0f, -20.0f);
    juce::MidiBuffer midi;

    // 400 blocks of 480 samples are 4 s, half the average's 8 s time. It should cover about 39% of
    // the way from −30 to −20 dB and end near −26.
    constexpr int numBlocks = 400;

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int i = 0; i < 480; ++i)
        {
            buffer.setSample (0, i, voice (block * 480 + i));
            buffer.setSample (1, i, voice (block * 480 + i));
            buffer.setSample (2, i, music (block * 480 + i));
            buffer.setSample (3, i, music (block * 480 + i));
        }

        processor.processBlock (buffer, midi);
    }

    const auto& s = processor.engine.settings;
    EXPECT_EQ (s.targetDb, -24.0f);
    EXPECT_EQ (s.rangeDb, 9.0f);
    EXPECT_FLOAT_EQ (s.speed, 0.25f);
    EXPECT_FLOAT_EQ (s.music, 0.4f);
    EXPECT_EQ (s.style, LevelerStyle::speech);
    EXPECT_FALSE (s.breathGuard);
    EXPECT_TRUE (s.sidechainOn);
    EXPECT_EQ (s.outputDb, -3.0f);

    // The music bed was heard: its average moved from the −30 dB start.
    EXPECT_GT (processor.engine.sidechainAverageDb, -28.0f);
    // The sidechain channels are inputs only; they pass through untouched.
    EXPECT_EQ (buffer.getSample (2, 100), music ((numBlocks - 1) * 480 + 100));
}

TEST (ProcessorAudio, AnEmptyBlockPublishesNothing)
{
    ZavaProcessor processor;
    processor.prepareToPlay (testRate, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto voice = tone (1000.0f, -20.0f);

    // Some real audio first, so the readings are not all at their starting values when the empty
    // block comes.
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            buffer.setSample (0, i, voice (block * 512 + i));
            buffer.setSample (1, i, voice (block * 512 + i));
        }

        processor.processBlock (buffer, midi);
    }

    const auto before = snapshot (processor.engine);
    // Two channels but no samples, as a host may send; the processor has to pass this on without
    // any reading or state changing.
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    const auto after = snapshot (processor.engine);

    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE (sameBits (before[i], after[i])) << "field " << i;
}
