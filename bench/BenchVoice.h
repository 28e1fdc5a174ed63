#pragma once

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>

namespace bench
{
    constexpr double sampleRate = 48000.0;

    /** One second of a voice: syllables of a voiced sound whose loudness drifts,
        with a pause, so that the gain keeps moving as it does in use. */
    inline void fillWithVoice (juce::AudioBuffer<float>& buffer, int firstChannel, int numChannels, float frequency)
    {
        const float twoPi = juce::MathConstants<float>::twoPi;

        for (int channel = firstChannel; channel < firstChannel + numChannels; ++channel)
        {
            auto* data = buffer.getWritePointer (channel);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float t = (float) i / (float) sampleRate;
                const float syllable = std::max (0.0f, std::sin (twoPi * 3.5f * t));
                const float phrase = t < 0.8f ? 0.2f + t : 0.0f;
                const float voice = std::sin (twoPi * frequency * t) + 0.5f * std::sin (twoPi * 2.0f * frequency * t);
                data[i] = 0.3f * phrase * syllable * voice * (channel % 2 == 0 ? 1.0f : 0.8f);
            }
        }
    }
}
