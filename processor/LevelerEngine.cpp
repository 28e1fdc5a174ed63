#include "LevelerEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Every formula below is evaluated in float and in the order it is written, so
// that the same input gives the same output bits on every build; keep it so
// when touching the arithmetic (no reassociation, no fused multiply-adds).

namespace
{
    float limit (float value, float lo, float hi) noexcept
    {
        return value < lo ? lo : (value > hi ? hi : value);
    }

    // A NaN never wins, so a bad sample cannot take over a running maximum.
    float larger (float candidate, float current) noexcept
    {
        return candidate > current ? candidate : current;
    }

    int styleIndex (int style) noexcept
    {
        return style == rap || style == speech ? style : sing;
    }

    float slowTimeSeconds (int style) noexcept
    {
        switch (styleIndex (style))
        {
            case rap:    return 0.12f;
            case speech: return 0.2f;
            default:     return 0.28f;
        }
    }

    float gainTimeFactor (int style) noexcept
    {
        switch (styleIndex (style))
        {
            case rap:    return 0.7f;
            case speech: return 1.2f;
            default:     return 1.0f;
        }
    }

    float finitePeak (float peak) noexcept
    {
        return peak > std::numeric_limits<float>::max() ? std::numeric_limits<float>::max() : peak;
    }

    constexpr float powerFloor = 1e-12f;
}

//==============================================================================
LevelerEngine::StepCoefficients LevelerEngine::makeStepCoefficients (double rate, int numStepSamples, int levelerStyle) noexcept
{
    const float fs = (float) rate;
    const float m = (float) numStepSamples;

    StepCoefficients c;
    c.dt = m / fs;
    c.cSlow = 1.0f - expf (-m / (fs * slowTimeSeconds (levelerStyle)));
    c.cFast = 1.0f - expf (-m / (fs * 0.03f));
    c.cSide = 1.0f - expf (-m / (fs * 0.4f));
    c.cAverage = 1.0f - expf (-m / (fs * 8.0f));
    return c;
}

float LevelerEngine::makeOutputCoefficient (double rate) noexcept
{
    const float fs = (float) rate;
    return 1.0f - expf (-1.0f / (fs * 0.03f));
}

void LevelerEngine::prepare (double newSampleRate, int newNumChannels) noexcept
{
    sampleRate = newSampleRate;
    numChannels = newNumChannels < 1 ? 1 : std::min (newNumChannels, 2);

    highPassCoeff = (float) std::exp (-(628.3185307179587 / sampleRate));
    lowPassCoeff = 1.0f - (float) std::exp (-5654.8667764616275 / sampleRate);

    resetDetectorAndGain();
    stepPosition = 0;

    outputGain = powf (10.0f, settings.outputDb / 20.0f);

    for (int style : { sing, rap, speech })
        fullStepCoefficients[style] = makeStepCoefficients (sampleRate, controlStepSamples, style);

    outputCoeff = makeOutputCoefficient (sampleRate);
}

void LevelerEngine::resetDetectorAndGain() noexcept
{
    fastLowPower = 0.0f;
    slowPower = 0.0f;
    sidechainPower = 0.0f;
    currentGainDb = 0.0f;
    highPassPrevInput = 0.0f;
    highPassState = 0.0f;
    stepLowSquares = 0.0f;
    fastPower = 0.0f;
    lowPassState = 0.0f;
    sidechainAverageDb = -30.0f;
    smoothedGain = 1.0f;
    targetGain = 1.0f;
}

//==============================================================================
void LevelerEngine::process (float* const* mainChannels, int numMainChannels, int numSamples,
                             const float* const* sidechainChannels, int numSidechainChannels) noexcept
{
    if (mainChannels == nullptr || numMainChannels < 1 || numSamples < 1)
        return;

    const bool stereo = std::min (numMainChannels, numChannels) >= 2;
    const int numSidechain = sidechainChannels == nullptr ? 0 : std::clamp (numSidechainChannels, 0, 2);

    if (stereo)
    {
        switch (numSidechain)
        {
            case 2:  processSteps<true, 2> (mainChannels, numSamples, sidechainChannels); break;
            case 1:  processSteps<true, 1> (mainChannels, numSamples, sidechainChannels); break;
            default: processSteps<true, 0> (mainChannels, numSamples, sidechainChannels); break;
        }
    }
    else
    {
        switch (numSidechain)
        {
            case 2:  processSteps<false, 2> (mainChannels, numSamples, sidechainChannels); break;
            case 1:  processSteps<false, 1> (mainChannels, numSamples, sidechainChannels); break;
            default: processSteps<false, 0> (mainChannels, numSamples, sidechainChannels); break;
        }
    }

    publishReadings();
}

template <bool stereo, int numSidechain>
void LevelerEngine::processSteps (float* const* mainChannels, int numSamples, const float* const* sidechainChannels) noexcept
{
    float* const ch0 = mainChannels[0];
    float* const ch1 = stereo ? mainChannels[1] : nullptr;
    const float* const sc0 = numSidechain >= 1 ? sidechainChannels[0] : nullptr;
    const float* const sc1 = numSidechain >= 2 ? sidechainChannels[1] : nullptr;

    const float outTarget = powf (10.0f, settings.outputDb / 20.0f);
    const float outCoef = outputCoeff;
    const float a = highPassCoeff;
    const float b = lowPassCoeff;

    for (int start = 0; start < numSamples;)
    {
        // A block that begins inside a step first finishes that step, so every
        // sample passes the detector whatever the host's block size.
        const int m = std::min (controlStepSamples - stepPosition, numSamples - start);

        {
            float prevInput = highPassPrevInput, y = highPassState, low = lowPassState;
            float squares = stepSquares, lowSquares = stepLowSquares, sideSquares = stepSidechainSquares;

            for (int j = start; j < start + m; ++j)
            {
                const float x = stereo ? (ch0[j] + ch1[j]) * 0.5f : ch0[j];
                y = ((x + y) - prevInput) * a;
                prevInput = x;
                squares += y * y;
                low = (y - low) * b + low;
                lowSquares += low * low;

                if constexpr (numSidechain == 2)
                {
                    const float s = (sc0[j] + sc1[j]) * 0.5f;
                    sideSquares += s * s;
                }
                else if constexpr (numSidechain == 1)
                {
                    const float s = sc0[j];
                    sideSquares += s * s;
                }
            }

            highPassPrevInput = prevInput;
            highPassState = y;
            lowPassState = low;
            stepSquares = squares;
            stepLowSquares = lowSquares;
            stepSidechainSquares = sideSquares;
        }

        moveGain (m, numSidechain > 0);

        {
            const float gainGoal = targetGain;
            float smoothed = smoothedGain, output = outputGain;
            float inPeak0 = blockInputPeak, outPeak0 = blockOutputPeak;
            float inPeak1 = 0.0f, outPeak1 = 0.0f;

            for (int j = start; j < start + m; ++j)
            {
                smoothed = (gainGoal - smoothed) * 0.03125f + smoothed;
                output = (outTarget - output) * outCoef + output;
                const float gain = output * smoothed;

                const float v0 = ch0[j];
                const float w0 = v0 * gain;
                inPeak0 = larger (std::abs (v0), inPeak0);
                outPeak0 = larger (std::abs (w0), outPeak0);
                ch0[j] = w0;

                if constexpr (stereo)
                {
                    const float v1 = ch1[j];
                    const float w1 = v1 * gain;
                    inPeak1 = larger (std::abs (v1), inPeak1);
                    outPeak1 = larger (std::abs (w1), outPeak1);
                    ch1[j] = w1;
                }
            }

            smoothedGain = smoothed;
            outputGain = output;
            blockInputPeak = larger (inPeak1, inPeak0);
            blockOutputPeak = larger (outPeak1, outPeak0);
        }

        stepPosition = (stepPosition + m) % controlStepSamples;
        start += m;
    }
}

void LevelerEngine::moveGain (int numStepSamples, bool sidechainPresent) noexcept
{
    const auto c = numStepSamples == controlStepSamples ? fullStepCoefficients[styleIndex (settings.style)]
                                                        : makeStepCoefficients (sampleRate, numStepSamples, settings.style);
    const float m = (float) numStepSamples;

    slowPower = (stepSquares / m - slowPower) * c.cSlow + slowPower;
    fastPower = (stepSquares / m - fastPower) * c.cFast + fastPower;
    fastLowPower = (stepLowSquares / m - fastLowPower) * c.cFast + fastLowPower;
    stepSquares = 0.0f;
    stepLowSquares = 0.0f;

    const float fastDb = 10.0f * log10f (fastPower + powerFloor);
    const bool voiced = fastLowPower > 0.3f * fastPower;

    currentLevelDb = 10.0f * log10f (slowPower + powerFloor);
    currentTargetDb = settings.targetDb;

    if (settings.sidechainOn && sidechainPresent)
    {
        sidechainPower = (stepSidechainSquares / m - sidechainPower) * c.cSide + sidechainPower;
        const float sideDb = 10.0f * log10f (sidechainPower + powerFloor);

        if (sideDb > -60.0f)
        {
            sidechainAverageDb = (sideDb - sidechainAverageDb) * c.cAverage + sidechainAverageDb;
            const float deviation = limit (sideDb - sidechainAverageDb, -9.0f, 9.0f);
            currentTargetDb = deviation * settings.music + settings.targetDb;
        }
    }

    stepSidechainSquares = 0.0f;

    const float rangeDb = settings.rangeDb;
    const float gate = (settings.targetDb - rangeDb) - 14.0f;
    const float dt = c.dt;
    const float gainTime = gainTimeFactor (settings.style) * (0.6f - settings.speed * 0.54f);
    const bool active = fastDb > gate && fastDb > currentLevelDb - 12.0f;

    if (active && (voiced || ! settings.breathGuard))
    {
        const float desired = limit (currentTargetDb - currentLevelDb, -rangeDb, rangeDb);
        const float k = std::min (dt / gainTime, 1.0f);
        currentGainDb = (desired - currentGainDb) * k + currentGainDb;
        inactiveSeconds = 0.0f;
    }
    else if (active)
    {
        // An unvoiced passage (a breath) must not be lifted; an existing cut is
        // kept, since letting it go would bring the breath up as well.
        if (currentGainDb > 0.0f)
        {
            const float k = std::min (dt / 0.03f, 1.0f);
            currentGainDb = (0.0f - currentGainDb) * k + currentGainDb;
        }
        else
        {
            inactiveSeconds = 0.0f;
        }
    }
    else
    {
        inactiveSeconds += dt;

        if (inactiveSeconds > 1.5f)
        {
            if (currentGainDb > 0.0f)
                currentGainDb = std::max (currentGainDb - 2.0f * dt, 0.0f);
            else
                currentGainDb = std::min (currentGainDb + 2.0f * dt, 0.0f);
        }
    }

    currentGainDb = limit (currentGainDb, -rangeDb, rangeDb);
    targetGain = powf (10.0f, currentGainDb / 20.0f);

    // One NaN or infinite sample would otherwise stay in the filters and powers
    // for good. Starting the detector afresh costs a moment of leveling; the bad
    // sample itself is passed on untouched.
    const bool finite = std::isfinite (highPassPrevInput) && std::isfinite (highPassState)
                        && std::isfinite (lowPassState) && std::isfinite (slowPower)
                        && std::isfinite (fastPower) && std::isfinite (fastLowPower)
                        && std::isfinite (sidechainPower) && std::isfinite (sidechainAverageDb)
                        && std::isfinite (currentLevelDb) && std::isfinite (currentTargetDb)
                        && std::isfinite (currentGainDb) && std::isfinite (targetGain);

    if (! finite)
    {
        resetDetectorAndGain();
        currentLevelDb = 10.0f * log10f (powerFloor);
        currentTargetDb = settings.targetDb;
    }
}

void LevelerEngine::publishReadings() noexcept
{
    const float inPeak = finitePeak (blockInputPeak);
    const float outPeak = finitePeak (blockOutputPeak);

    inputPeak.store (inPeak);
    outputPeak.store (outPeak);

    // A reader may take a hold (exchange with 0) at any moment; a failed
    // compare-exchange retries against what it found, so no block peak is lost.
    for (float held = inputPeakHold.load(); inPeak > held;)
        if (inputPeakHold.compare_exchange_weak (held, inPeak))
            break;

    for (float held = outputPeakHold.load(); outPeak > held;)
        if (outputPeakHold.compare_exchange_weak (held, outPeak))
            break;

    blockInputPeak = 0.0f;
    blockOutputPeak = 0.0f;

    gainDb.store (currentGainDb);
    effectiveTargetDb.store (currentTargetDb);
    vocalLevelDb.store (currentLevelDb);
}
