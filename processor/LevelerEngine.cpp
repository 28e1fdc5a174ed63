#include "LevelerEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define VAV_ENGINE_SSE 1
#else
 #define VAV_ENGINE_SSE 0
#endif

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

    /** 10 log10 (power) for a positive normal power, within 0.001 dB. */
    float approximateDecibels (float power) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &power, sizeof (bits));
        const int exponent = (int) ((bits >> 23) & 0xff) - 127;
        bits = (bits & 0x007fffffu) | 0x3f800000u;
        float mantissa;
        std::memcpy (&mantissa, &bits, sizeof (mantissa));

        // log2 of the mantissa (1 ... 2) by the series of atanh.
        const float t = (mantissa - 1.0f) / (mantissa + 1.0f);
        const float t2 = t * t;
        const float log2Mantissa = t * (2.8853901f + t2 * (0.9617967f + t2 * (0.5770780f + t2 * 0.4121986f)));
        return ((float) exponent + log2Mantissa) * 3.0103000f;
    }

    /** Whether 10 log10f (power) is above both limits. The logarithm is only
        worked out when the power is too close to a limit to tell without it. */
    bool isAboveBoth (float power, float limitA, float limitB) noexcept
    {
        const float limit = limitA > limitB ? limitA : limitB;

        if (power <= std::numeric_limits<float>::max() && power >= std::numeric_limits<float>::min())
        {
            constexpr float margin = 0.01f;
            const float estimate = approximateDecibels (power);

            if (estimate > limit + margin)
                return true;

            if (estimate < limit - margin)
                return false;
        }

        const float decibels = 10.0f * log10f (power);
        return decibels > limitA && decibels > limitB;
    }

    /** The detector's running values, held in registers over one step. */
    struct DetectorState
    {
        float prevInput, highPass, lowPass, squares, lowSquares, sideSquares;
        float highPassCoeff, lowPassCoeff;
    };

    /** The applied gains' running values and goals over one step. */
    struct RampState
    {
        float smoothed, output, goal, outTarget, outCoef;
    };

    /** Runs the detector over one step's input, or the gain ramps over one step,
        or both side by side; the gains applied to each sample go to gains. */
    template <bool analyse, bool apply, bool withSide, bool moveOutput>
    void runChains (const float* x, const float* sideSquares, int m, DetectorState& d, RampState& r, float* gains) noexcept
    {
        float prevInput = d.prevInput, y = d.highPass, low = d.lowPass;
        float squares = d.squares, lowSquares = d.lowSquares, side = d.sideSquares;
        const float a = d.highPassCoeff, b = d.lowPassCoeff;
        float smoothed = r.smoothed, output = r.output;
        const float goal = r.goal, outTarget = r.outTarget, outCoef = r.outCoef;

        for (int j = 0; j < m; ++j)
        {
            if constexpr (analyse)
            {
                const float input = x[j];
                y = ((input + y) - prevInput) * a;
                prevInput = input;
                squares += y * y;
                low = (y - low) * b + low;
                lowSquares += low * low;

                if constexpr (withSide)
                    side += sideSquares[j];
            }

            if constexpr (apply)
            {
                smoothed = (goal - smoothed) * 0.03125f + smoothed;

                // Once the output gain has arrived it no longer changes at all.
                if constexpr (moveOutput)
                    output = (outTarget - output) * outCoef + output;

                gains[j] = output * smoothed;
            }
        }

        d.prevInput = prevInput;
        d.highPass = y;
        d.lowPass = low;
        d.squares = squares;
        d.lowSquares = lowSquares;
        d.sideSquares = side;
        r.smoothed = smoothed;
        r.output = output;
    }

    /** Multiplies the samples by their gains and keeps the largest magnitudes
        before and after. A maximum does not depend on the order it is taken in. */
    template <bool stereo>
    void applyGains (float* c0, float* c1, const float* gains, int m, float& inPeak, float& outPeak) noexcept
    {
        int j = 0;
        float in = inPeak, out = outPeak;

       #if VAV_ENGINE_SSE
        const __m128 magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        __m128 inMax = _mm_setzero_ps(), outMax = _mm_setzero_ps();

        for (; j + 4 <= m; j += 4)
        {
            const __m128 g = _mm_loadu_ps (gains + j);
            const __m128 v0 = _mm_loadu_ps (c0 + j);
            const __m128 w0 = _mm_mul_ps (v0, g);
            _mm_storeu_ps (c0 + j, w0);
            // The magnitude goes first: a NaN in it loses against the maximum so far.
            inMax = _mm_max_ps (_mm_and_ps (v0, magnitudeMask), inMax);
            outMax = _mm_max_ps (_mm_and_ps (w0, magnitudeMask), outMax);

            if constexpr (stereo)
            {
                const __m128 v1 = _mm_loadu_ps (c1 + j);
                const __m128 w1 = _mm_mul_ps (v1, g);
                _mm_storeu_ps (c1 + j, w1);
                inMax = _mm_max_ps (_mm_and_ps (v1, magnitudeMask), inMax);
                outMax = _mm_max_ps (_mm_and_ps (w1, magnitudeMask), outMax);
            }
        }

        alignas (16) float lanes[8];
        _mm_store_ps (lanes, inMax);
        _mm_store_ps (lanes + 4, outMax);

        for (int lane = 0; lane < 4; ++lane)
        {
            in = larger (lanes[lane], in);
            out = larger (lanes[lane + 4], out);
        }
       #endif

        for (; j < m; ++j)
        {
            const float v0 = c0[j];
            const float w0 = v0 * gains[j];
            c0[j] = w0;
            in = larger (std::abs (v0), in);
            out = larger (std::abs (w0), out);

            if constexpr (stereo)
            {
                const float v1 = c1[j];
                const float w1 = v1 * gains[j];
                c1[j] = w1;
                in = larger (std::abs (v1), in);
                out = larger (std::abs (w1), out);
            }
        }

        inPeak = in;
        outPeak = out;
    }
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
    smoothedGain = 1.0f;
    stepPosition = 0;

    outputGain = powf (10.0f, settings.outputDb / 20.0f);

    for (int style : { sing, rap, speech })
        fullStepCoefficients[style] = makeStepCoefficients (sampleRate, controlStepSamples, style);

    outputCoeff = makeOutputCoefficient (sampleRate);
    shortStepLength = 0;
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
    targetGain = 1.0f;
    targetGainDb = 0.0f;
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
    constexpr bool withSide = numSidechain > 0;

    if (! (settings.outputDb == outputTargetDb))
    {
        outputTarget = powf (10.0f, settings.outputDb / 20.0f);
        outputTargetDb = settings.outputDb;
    }

    const float outTarget = outputTarget;
    const float outCoef = outputCoeff;

    // The detector of a step and the gain ramp of the step two before it are
    // separate chains of dependent arithmetic; running them side by side lets the
    // processor overlap them, and leaves the gain law of the step in between time
    // to finish. Within each chain the arithmetic is that of the plain
    // sample-by-sample description, in the same order, so the results are too.
    float detectorInput[controlStepSamples];
    float sideSquares[controlStepSamples];
    float gains[controlStepSamples];

    auto loadStep = [&] (int start, int m) -> const float*
    {
        if constexpr (numSidechain == 2)
        {
            for (int j = 0; j < m; ++j)
            {
                const float s = (sc0[start + j] + sc1[start + j]) * 0.5f;
                sideSquares[j] = s * s;
            }
        }
        else if constexpr (numSidechain == 1)
        {
            for (int j = 0; j < m; ++j)
                sideSquares[j] = sc0[start + j] * sc0[start + j];
        }

        if constexpr (stereo)
        {
            for (int j = 0; j < m; ++j)
                detectorInput[j] = (ch0[start + j] + ch1[start + j]) * 0.5f;

            return detectorInput;
        }
        else
        {
            return ch0 + start;
        }
    };

    /** A step analysed whose gain is still to be applied. */
    struct PendingStep
    {
        int start, length;
        float goal;
        bool restart;
    };

    // Analyses x over analyseLength samples when x is given, and applies the gain
    // of toApply when that is given; both at once when both are.
    auto run = [&] (const float* x, int analyseLength, const PendingStep* toApply)
    {
        DetectorState detector { highPassPrevInput, highPassState, lowPassState, stepSquares, stepLowSquares,
                                 stepSidechainSquares, highPassCoeff, lowPassCoeff };
        RampState ramp { smoothedGain, outputGain, 0.0f, outTarget, outCoef };
        bool outputMoving = false;

        if (toApply != nullptr)
        {
            if (toApply->restart)
                ramp.smoothed = 1.0f;

            ramp.goal = toApply->goal;
            outputMoving = (outTarget - outputGain) * outCoef + outputGain != outputGain;
        }

        if (toApply == nullptr)
            runChains<true, false, withSide, false> (x, sideSquares, analyseLength, detector, ramp, gains);
        else if (x == nullptr)
            outputMoving ? runChains<false, true, false, true> (x, sideSquares, toApply->length, detector, ramp, gains)
                         : runChains<false, true, false, false> (x, sideSquares, toApply->length, detector, ramp, gains);
        else
            outputMoving ? runChains<true, true, withSide, true> (x, sideSquares, analyseLength, detector, ramp, gains)
                         : runChains<true, true, withSide, false> (x, sideSquares, analyseLength, detector, ramp, gains);

        if (x != nullptr)
        {
            highPassPrevInput = detector.prevInput;
            highPassState = detector.highPass;
            lowPassState = detector.lowPass;
            stepSquares = detector.squares;
            stepLowSquares = detector.lowSquares;
            stepSidechainSquares = detector.sideSquares;
        }

        if (toApply != nullptr)
        {
            smoothedGain = ramp.smoothed;
            outputGain = ramp.output;
            applyGains<stereo> (ch0 + toApply->start, stereo ? ch1 + toApply->start : nullptr, gains,
                                toApply->length, blockInputPeak, blockOutputPeak);
        }
    };

    // Short blocks have too few steps to gain from the longer lead.
    const int firstStep = std::min (controlStepSamples - stepPosition, numSamples);
    const int lead = numSamples - firstStep > 2 * controlStepSamples ? 2 : 1;
    PendingStep pending[2];
    int numPending = 0;

    for (int position = 0; position < numSamples;)
    {
        // A block that begins inside a step first finishes that step, so every
        // sample passes the detector whatever the host's block size.
        const int m = std::min (controlStepSamples - (position == 0 ? stepPosition : 0), numSamples - position);
        const float* const x = loadStep (position, m);

        if (numPending == lead)
        {
            if (pending[0].length == m)
            {
                run (x, m, pending);
            }
            else
            {
                run (nullptr, 0, pending);
                run (x, m, nullptr);
            }

            pending[0] = pending[1];
            --numPending;
        }
        else
        {
            run (x, m, nullptr);
        }

        const bool restart = moveGain (m, withSide);
        pending[numPending++] = { position, m, targetGain, restart };
        position += m;
    }

    for (int i = 0; i < numPending; ++i)
        run (nullptr, 0, pending + i);

    stepPosition = (stepPosition + numSamples) % controlStepSamples;
}

bool LevelerEngine::moveGain (int numStepSamples, bool sidechainPresent) noexcept
{
    const int style = styleIndex (settings.style);

    // With a steady block size the shortened steps come in the same few lengths.
    if (numStepSamples != controlStepSamples && (numStepSamples != shortStepLength || style != shortStepStyle))
    {
        shortStepCoefficients = makeStepCoefficients (sampleRate, numStepSamples, style);
        shortStepLength = numStepSamples;
        shortStepStyle = style;
    }

    const auto& c = numStepSamples == controlStepSamples ? fullStepCoefficients[style] : shortStepCoefficients;
    const float m = (float) numStepSamples;

    // Dividing by 32 and multiplying by 1/32 give the same bits; the multiply is quicker.
    const bool fullStep = numStepSamples == controlStepSamples;
    const float meanSquare = fullStep ? stepSquares * 0.03125f : stepSquares / m;
    const float meanLowSquare = fullStep ? stepLowSquares * 0.03125f : stepLowSquares / m;

    slowPower = (meanSquare - slowPower) * c.cSlow + slowPower;
    fastPower = (meanSquare - fastPower) * c.cFast + fastPower;
    fastLowPower = (meanLowSquare - fastLowPower) * c.cFast + fastLowPower;
    stepSquares = 0.0f;
    stepLowSquares = 0.0f;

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
    const bool active = isAboveBoth (fastPower + powerFloor, gate, currentLevelDb - 12.0f);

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

    // A gain that has not moved (held, or at the edge of the range) has the same
    // linear value as before.
    if (! (currentGainDb == targetGainDb))
    {
        targetGain = powf (10.0f, currentGainDb / 20.0f);
        targetGainDb = currentGainDb;
    }

    // One NaN or infinite sample would otherwise stay in the filters and powers
    // for good. Starting the detector afresh costs a moment of leveling; the bad
    // sample itself is passed on untouched.
    const bool finite = std::isfinite (highPassPrevInput) && std::isfinite (highPassState)
                        && std::isfinite (lowPassState) && std::isfinite (slowPower)
                        && std::isfinite (fastPower) && std::isfinite (fastLowPower)
                        && std::isfinite (sidechainPower) && std::isfinite (sidechainAverageDb)
                        && std::isfinite (currentLevelDb) && std::isfinite (currentTargetDb)
                        && std::isfinite (currentGainDb) && std::isfinite (targetGain);

    if (finite)
        return false;

    resetDetectorAndGain();
    currentLevelDb = 10.0f * log10f (powerFloor);
    currentTargetDb = settings.targetDb;
    return true;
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
