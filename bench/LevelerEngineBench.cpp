#include "processor/ZavaProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
    constexpr double benchSampleRate = 48000.0;

    /** A voiced tone at about −30 dB whose loudness comes and goes like syllables. */
    void fillWithVoice (juce::AudioBuffer<float>& buffer, int firstChannel, int numChannels, float frequency)
    {
        for (int channel = firstChannel; channel < firstChannel + numChannels; ++channel)
        {
            auto* data = buffer.getWritePointer (channel);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float t = (float) i / (float) benchSampleRate;
                const float syllable = 0.6f + 0.4f * std::sin (2.0f * juce::MathConstants<float>::pi * 4.0f * t);
                const float voice = std::sin (2.0f * juce::MathConstants<float>::pi * frequency * t)
                                    + 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 2.0f * frequency * t);
                data[i] = 0.03f * syllable * voice;
            }
        }
    }

    /** Arguments: main channels (1 or 2), sidechain (0 off, 1 a stereo music bed
        that the target follows), block size in samples. */
    void processBlock (benchmark::State& state)
    {
        const int mainChannels = (int) state.range (0);
        const bool withSidechain = state.range (1) != 0;
        const int blockSize = (int) state.range (2);

        auto processor = std::make_unique<ZavaProcessor>();

        auto layout = processor->getBusesLayout();
        const auto mainSet = mainChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        layout.inputBuses.getReference (0) = mainSet;
        layout.outputBuses.getReference (0) = mainSet;
        layout.inputBuses.getReference (1) = withSidechain ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();

        if (! processor->setBusesLayout (layout))
        {
            state.SkipWithError ("layout refused");
            return;
        }

        if (withSidechain)
        {
            processor->parameters.getParameter (ParameterIds::sidechain)->setValueNotifyingHost (1.0f);
            processor->parameters.getParameter (ParameterIds::music)->setValueNotifyingHost (0.5f);
        }

        processor->prepareToPlay (benchSampleRate, blockSize);

        const int totalChannels = juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (totalChannels, blockSize);
        fillWithVoice (buffer, 0, mainChannels, 180.0f);

        if (withSidechain)
            fillWithVoice (buffer, mainChannels, 2, 97.0f);

        juce::MidiBuffer midi;

        // The block is processed in place again and again: the engine's cost does
        // not depend on the sample values (denormals are off inside processBlock),
        // and the leveled voice stays near the target.
        for (auto _ : state)
        {
            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            benchmark::ClobberMemory();
        }

        const auto frames = (double) blockSize;
        state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
        state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9,
                                                             benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        state.counters["x_realtime"] = benchmark::Counter (frames / benchSampleRate, benchmark::Counter::kIsIterationInvariantRate);
    }
}

BENCHMARK (processBlock)
    ->ArgNames ({ "channels", "sidechain", "block" })
    ->ArgsProduct ({ { 1, 2 }, { 0, 1 }, { 32, 64, 512, 48 } });

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
