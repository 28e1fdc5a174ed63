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
};
