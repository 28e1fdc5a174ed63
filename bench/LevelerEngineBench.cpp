#include "processor/ZavaProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr double benchSampleRate = 48000.0;

    /** One second of a voice: syllables of a voiced sound whose loudness drifts,
        with a pause, so that the gain keeps moving as it does in use. */
    void fillWithVoice (juce::AudioBuffer<float>& buffer, int firstChannel, int numChannels, float frequency)
    {
        const float twoPi = juce::MathConstants<float>::twoPi;

        for (int channel = firstChannel; channel < firstChannel + numChannels; ++channel)
        {
            auto* data = buffer.getWritePointer (channel);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float t = (float) i / (float) benchSampleRate;
                const float syllable = std::max (0.0f, std::sin (twoPi * 3.5f * t));
                const float phrase = t < 0.8f ? 0.2f + t : 0.0f;
                const float voice = std::sin (twoPi * frequency * t) + 0.5f * std::sin (twoPi * 2.0f * frequency * t);
                data[i] = 0.3f * phrase * syllable * voice * (channel % 2 == 0 ? 1.0f : 0.8f);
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
        juce::AudioBuffer<float> source (totalChannels, (int) benchSampleRate);
        source.clear();
        fillWithVoice (source, 0, mainChannels, 180.0f);

        if (withSidechain)
            fillWithVoice (source, mainChannels, 2, 97.0f);

        juce::AudioBuffer<float> buffer (totalChannels, blockSize);
        juce::MidiBuffer midi;
        int position = 0;

        // Every block is fresh audio, copied from the source as a host would fill
        // its buffer; the copy is a small part of the time measured.
        for (auto _ : state)
        {
            if (position + blockSize > source.getNumSamples())
                position = 0;

            for (int channel = 0; channel < totalChannels; ++channel)
                buffer.copyFrom (channel, 0, source, channel, position, blockSize);

            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            benchmark::ClobberMemory();
            position += blockSize;
        }

        const auto frames = (double) blockSize;
        state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
        state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9,
                                                             benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        state.counters["x_realtime"] = benchmark::Counter (frames / benchSampleRate, benchmark::Counter::kIsIterationInvariantRate);
    }

    /** The detector's high-pass alone: one recurrence of three dependent float
        operations per sample, the least that any leveling of a frame can cost
        while the arithmetic keeps its order. A yardstick for the figures above. */
    void recurrenceFloor (benchmark::State& state)
    {
        std::vector<float> input (512);

        for (size_t i = 0; i < input.size(); ++i)
            input[i] = 0.1f * std::sin ((float) i * 0.05f);

        float a = 0.987f, y = 0.0f, previous = 0.0f;
        benchmark::DoNotOptimize (a);

        for (auto _ : state)
        {
            for (const float x : input)
            {
                y = ((x + y) - previous) * a;
                previous = x;
            }

            benchmark::DoNotOptimize (y);
        }

        state.counters["ns_per_frame"] = benchmark::Counter ((double) input.size() * 1.0e-9,
                                                             benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (recurrenceFloor);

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
