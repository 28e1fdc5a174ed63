#pragma once

#include <atomic>

/** Timing profiles of detection and gain movement; any other value behaves as sing. */
enum LevelerStyle
{
    sing = 0,
    rap = 1,
    speech = 2
};

/** The steering values of one block, copied from the parameters as a whole. */
struct EngineSettings
{
    float targetDb = -18.0f;
    float rangeDb = 6.0f;
    float speed = 0.5f;
    float music = 0.0f;
    float outputDb = 0.0f;
    int style = sing;
    bool breathGuard = true;
    bool sidechainOn = false;
};

/** Rides the gain of a voice toward a target level.

    Every 32 samples a control step analyses the input and moves the gain state;
    every sample the applied gain is smoothed toward it. Runs on the audio thread
    and publishes its readings through the atomics below.
*/
class LevelerEngine
{
public:
    static constexpr int controlStepSamples = 32;

    /** The time constants of one control step. They depend only on the number of
        samples the step analyses, the sample rate and the style. */
    struct StepCoefficients
    {
        float dt = 0.0f;       // seconds covered by the step
        float cSlow = 0.0f;    // slow level, time by style
        float cFast = 0.0f;    // fast levels, 30 ms
        float cSide = 0.0f;    // sidechain level, 0.4 s
        float cAverage = 0.0f; // sidechain average, 8 s
    };

    static StepCoefficients makeStepCoefficients (double rate, int numStepSamples, int levelerStyle) noexcept;

    /** The per-sample coefficient of the 30 ms output gain ramp. */
    static float makeOutputCoefficient (double rate) noexcept;

    void prepare (double newSampleRate, int newNumChannels) noexcept;

    /** Processes the first min (numMainChannels, numChannels) channels in place.
        sidechainChannels may be null when numSidechainChannels is 0. */
    void process (float* const* mainChannels, int numMainChannels, int numSamples,
                  const float* const* sidechainChannels, int numSidechainChannels) noexcept;

    // Readings, written by the audio thread at the end of each processed block.
    std::atomic<float> inputPeak { 0.0f };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<float> gainDb { 0.0f };
    std::atomic<float> effectiveTargetDb { -18.0f };
    std::atomic<float> vocalLevelDb { -100.0f };
    std::atomic<float> inputPeakHold { 0.0f };
    std::atomic<float> outputPeakHold { 0.0f };

    EngineSettings settings;

    double sampleRate = 48000.0;
    int numChannels = 2;
    int stepPosition = 0;

    float highPassCoeff = 0.99f;
    float highPassPrevInput = 0.0f;
    float highPassState = 0.0f;
    float lowPassCoeff = 0.1f;
    float lowPassState = 0.0f;
    float stepLowSquares = 0.0f;
    float fastPower = 0.0f;
    float fastLowPower = 0.0f;
    float slowPower = 0.0f;
    float stepSquares = 0.0f;
    float sidechainPower = 0.0f;
    float stepSidechainSquares = 0.0f;
    float sidechainAverageDb = -30.0f;
    float currentLevelDb = -100.0f;
    float currentTargetDb = -18.0f;
    float currentGainDb = 0.0f;
    float smoothedGain = 1.0f;
    float targetGain = 1.0f;
    float outputGain = 1.0f;
    float inactiveSeconds = 0.0f;
    float blockInputPeak = 0.0f;
    float blockOutputPeak = 0.0f;

    // Worked out by prepare: full steps are by far the most common, so their
    // coefficients are not recomputed every step.
    StepCoefficients fullStepCoefficients[3];
    float outputCoeff = 0.0f;

    // The coefficients of the last shortened step, kept for the next one of the
    // same length and style.
    StepCoefficients shortStepCoefficients;
    int shortStepLength = 0;
    int shortStepStyle = sing;

    // The last converted gains: a power of ten is only worked out again when
    // its decibels have changed.
    float targetGainDb = 0.0f;
    float outputTarget = 1.0f;
    float outputTargetDb = 0.0f;

private:
    template <bool stereo, int numSidechain>
    void processSteps (float* const* mainChannels, int numSamples, const float* const* sidechainChannels) noexcept;

    void resetDetectorAndGain() noexcept;

    /** The gain law of one analysed step. Returns true when the step found a
        non-finite value and started the detector and gain afresh, in which case
        the applied gain of the step starts again from 1 as well. */
    bool moveGain (int numStepSamples, bool sidechainPresent) noexcept;
    void publishReadings() noexcept;
};
