#include "BenchVoice.h"
#include "editor/ZavaEditor.h"
#include "kit/Theme.h"
#include "processor/ZavaProcessor.h"
#include "tests/DirtyAreas.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
    /** The editor reads and writes its theme and width files below HOME. */
    class ScopedTemporaryHome
    {
    public:
        ScopedTemporaryHome()
        {
            home = juce::File::createTempFile ("bench-home");
            home.getChildFile ("Documents").createDirectory();

            if (auto* current = std::getenv ("HOME"))
                previousHome = current;

            ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        }

        ~ScopedTemporaryHome()
        {
            ::setenv ("HOME", previousHome.toRawUTF8(), 1);
            home.deleteRecursively();
        }

    private:
        juce::File home;
        juce::String previousHome;
    };

    /** What the engine publishes, as one tick finds it. */
    struct Readings
    {
        float inputPeak, outputPeak, gainDb, effectiveTargetDb, vocalLevelDb, inputPeakHold, outputPeakHold;
    };

    /** The readings of the real engine on a voice whose loudness swells and
        fades from second to second, one set per 33 ms tick, fed in blocks of
        256 as a JACK server of that period does. */
    std::vector<Readings> recordVoiceReadings (int numTicks)
    {
        constexpr int blockSize = 256;
        ZavaProcessor processor;
        processor.setPlayConfigDetails (2, 2, bench::sampleRate, blockSize);
        processor.prepareToPlay (bench::sampleRate, blockSize);

        juce::AudioBuffer<float> second (2, (int) bench::sampleRate);
        bench::fillWithVoice (second, 0, 2, 180.0f);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        auto& engine = processor.engine;

        std::vector<Readings> readings;
        readings.reserve ((size_t) numTicks);
        int64_t samplesDone = 0;

        for (int tick = 0; tick < numTicks; ++tick)
        {
            const auto tickEnd = (int64_t) (tick + 1) * (int64_t) bench::sampleRate * 33 / 1000;

            while (samplesDone < tickEnd)
            {
                const auto secondIndex = (int) (samplesDone / (int64_t) bench::sampleRate);
                const auto loudness = 0.4f + 0.8f * std::abs (std::sin ((float) secondIndex * 1.3f));
                const auto offset = (int) (samplesDone % (int64_t) bench::sampleRate);
                const auto n = juce::jmin (blockSize, second.getNumSamples() - offset);

                block.clear();

                for (int channel = 0; channel < 2; ++channel)
                    block.copyFrom (channel, 0, second.getReadPointer (channel, offset), n, loudness);

                processor.processBlock (block, midi);
                samplesDone += n;
            }

            readings.push_back ({ engine.inputPeak.load(), engine.outputPeak.load(), engine.gainDb.load(), engine.effectiveTargetDb.load(), engine.vocalLevelDb.load(), engine.inputPeakHold.exchange (0.0f), engine.outputPeakHold.exchange (0.0f) });
        }

        processor.releaseResources();
        return readings;
    }

    const std::vector<Readings>& voiceReadings()
    {
        static const auto readings = recordVoiceReadings (900);
        return readings;
    }

    /** The editor at the pixel size that the window has at a width, with a
        history full of the voice, painted as the Linux peer paints. */
    class EditorUnderTest
    {
    public:
        EditorUnderTest (int width, bool light)
            : previousLight (vav::lightTheme.load())
        {
            vav::lightTheme = light;
            editor = std::make_unique<ZavaEditor> (processor);
            editor->setVisible (true);
            editor->setSize (width, juce::roundToInt ((float) width * 700.0f / 1100.0f));

            dirtyAreas = &DirtyAreas::installOn (*editor);

            // A full history and warm caches, as in a window that has been open a while.
            for (int i = 0; i < ZavaScreen::historySize + 20; ++i)
                tickAndPaint (false);
        }

        ~EditorUnderTest()
        {
            editor.reset();
            vav::lightTheme = previousLight;
        }

        /** One tick of the editor on the next readings of the voice, then a paint
            of what it invalidated, or of the whole window. Returns the pixels painted. */
        int tickAndPaint (bool wholeWindow)
        {
            const auto& readings = voiceReadings();
            const auto& r = readings[next];
            next = (next + 1) % readings.size();

            auto& engine = processor.engine;
            engine.inputPeak = r.inputPeak;
            engine.outputPeak = r.outputPeak;
            engine.gainDb = r.gainDb;
            engine.effectiveTargetDb = r.effectiveTargetDb;
            engine.vocalLevelDb = r.vocalLevelDb;
            engine.inputPeakHold = r.inputPeakHold;
            engine.outputPeakHold = r.outputPeakHold;

            editor->tick();

            if (wholeWindow)
                editor->repaint();

            return dirtyAreas->paintAsPeer();
        }

    private:
        ScopedTemporaryHome home;
        bool previousLight;
        ZavaProcessor processor;
        std::unique_ptr<ZavaEditor> editor;
        DirtyAreas* dirtyAreas = nullptr; // owned by the editor
        size_t next = 0;
    };

    void runEditorTicks (benchmark::State& state, bool wholeWindow)
    {
        EditorUnderTest editor ((int) state.range (0), state.range (1) != 0);
        double pixels = 0.0;

        for (auto _ : state)
            pixels += editor.tickAndPaint (wholeWindow);

        state.counters["painted_kpx"] = benchmark::Counter (pixels / 1000.0, benchmark::Counter::kAvgIterations);
    }

    /** One editor tick and the paint of exactly the areas it invalidated. */
    void editorTick (benchmark::State& state)
    {
        runEditorTicks (state, false);
    }

    /** The same tick followed by a repaint of the whole window, for comparison. */
    void editorTickFullRepaint (benchmark::State& state)
    {
        runEditorTicks (state, true);
    }
}

BENCHMARK (editorTick)
    ->ArgNames ({ "width", "light" })
    ->ArgsProduct ({ { 1100, 1760 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (editorTickFullRepaint)
    ->ArgNames ({ "width", "light" })
    ->ArgsProduct ({ { 1100, 1760 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);
