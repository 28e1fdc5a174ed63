#include "BenchVoice.h"
#include "processor/ZavaProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
    using bench::fillWithVoice;
    constexpr double benchSampleRate = bench::sampleRate;

    /** Counters that are plain numbers: a rate counter would print with a time
        or "/s" unit. The time is the thread's CPU time over the loop, as the
        library's own figures are. */
    class CpuStopwatch
    {
    public:
        CpuStopwatch() : start (now()) {}

        double elapsedSeconds() const { return now() - start; }

    private:
        static double now()
        {
            timespec ts {};
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
            return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
        }

        double start;
    };

    void setPerFrameCounters (benchmark::State& state, double seconds, double framesPerIteration, bool withRealtime)
    {
        const auto frames = framesPerIteration * (double) state.iterations();

        if (frames <= 0.0 || seconds <= 0.0)
            return;

        state.counters["ns_per_frame"] = seconds * 1.0e9 / frames;

        if (withRealtime)
            state.counters["x_realtime"] = frames / benchSampleRate / seconds;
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
        const CpuStopwatch stopwatch;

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

        const auto seconds = stopwatch.elapsedSeconds();
        state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
        setPerFrameCounters (state, seconds, (double) blockSize, true);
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

        const CpuStopwatch stopwatch;

        for (auto _ : state)
        {
            for (const float x : input)
            {
                y = ((x + y) - previous) * a;
                previous = x;
            }

            benchmark::DoNotOptimize (y);
        }

        setPerFrameCounters (state, stopwatch.elapsedSeconds(), (double) input.size(), false);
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
