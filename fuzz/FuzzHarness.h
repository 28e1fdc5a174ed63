#pragma once

#include "RootElementScanner.h"
#include "processor/ZavaProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

/** Feeds untrusted bytes to the two readers of outside data, the plug-in state and
    the preset files, and checks what they did with them.

    Shared by the libFuzzer targets and by the unit test that replays the corpus, so
    that both check the same things. Every feed returns an empty string when all
    checks hold, or a description of the first one that failed. Needs a JUCE GUI
    runtime; message thread only.
*/
class FuzzHarness
{
public:
    FuzzHarness()
    {
        // Start every input from settings that differ from the defaults, so that a
        // reader falling back to defaults shows up as a change.
        const std::pair<const char*, float> values[] = {
            { "target", -27.5f }, { "range", 9.5f }, { "speed", 80.3f }, { "music", 42.1f },
            { "style", 2.0f }, { "breath", 0.0f }, { "sidechain", 1.0f }, { "output", -3.4f },
            { "mavoout", 5.25f },
        };

        for (const auto& [id, value] : values)
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        processor.presetManager.currentPresetName = "Baseline";
        processor.autoOut = true;
        processor.getStateInformation (baseline);
    }

    /** Hands the bytes to setStateInformation. */
    juce::String feedStateBlob (const void* data, size_t size)
    {
        const auto problem = restoreBaseline();

        if (problem.isNotEmpty())
            return problem;

        const auto numBytes = (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max());
        const auto before = capture();
        const auto accepted = isAcceptableState (data, numBytes);
        const auto ending = RootElementScanner::scan (RootElementScanner::stateBlobText (data, (size_t) numBytes));

        processor.setStateInformation (data, numBytes);
        const auto after = capture();

        if (ending == RootElementScanner::Ending::cutOff && ! (after == before))
            return "a state blob whose text ends before its root element is closed changed the processor";

        if (! accepted)
            return after == before ? juce::String() : "a rejected state blob changed the processor";

        if (const auto p = checkParameterValues(); p.isNotEmpty())
            return p;

        if (const auto p = checkBlobLayout (after.blob); p.isNotEmpty())
            return p;

        // What the processor writes now must bring back the same settings. (Foreign
        // children of the tree are carried along as the framework writes them,
        // which need not be byte for byte what it read.)
        processor.setStateInformation (after.blob.getData(), (int) after.blob.getSize());

        return capture().hasSameSettingsAs (after) ? juce::String()
                                                   : "a written state blob does not restore the settings it was written from";
    }

    /** Writes the bytes to a preset file and hands it to loadPresetFile. */
    juce::String feedPresetFile (const void* data, size_t size)
    {
        const auto problem = restoreBaseline();

        if (problem.isNotEmpty())
            return problem;

        const juce::TemporaryFile temporary (presetFileExtension);
        const auto& file = temporary.getFile();

        if (! file.replaceWithData (data, size))
            return "could not write the preset file";

        const auto before = capture();
        const auto expectLoad = isAcceptablePresetFile (file);
        const auto ending = RootElementScanner::scan (RootElementScanner::presetFileText (data, size));
        const auto loaded = processor.presetManager.loadPresetFile (file);
        const auto after = capture();
        file.deleteFile();

        if (loaded && ending == RootElementScanner::Ending::cutOff)
            return "a preset file whose text ends before its root element is closed loaded";

        // Whether a file whose broken markup leaves open where its root ends loads
        // is left to the reader; one that does not load must still change nothing.
        if (loaded != expectLoad && ending == RootElementScanner::Ending::closed)
            return loaded ? "a preset file with no preset root loaded" : "a preset file with a preset root did not load";

        if (! loaded)
            return after == before ? juce::String() : "a preset file that did not load changed the processor";

        if (after.presetName != file.getFileNameWithoutExtension())
            return "a loaded preset file did not make its name current";

        if (after.autoOut != before.autoOut)
            return "a preset file changed the automation output switch";

        for (auto index : { 7, 8 })
            if (after.values[(size_t) index] != before.values[(size_t) index])
                return "a preset file changed an excluded parameter";

        return checkParameterValues();
    }

private:
    struct Snapshot
    {
        juce::MemoryBlock blob;
        juce::String presetName;
        bool autoOut = false;
        std::vector<float> values;

        bool hasSameSettingsAs (const Snapshot& other) const
        {
            return presetName == other.presetName && autoOut == other.autoOut && values == other.values;
        }

        bool operator== (const Snapshot& other) const
        {
            return blob == other.blob && hasSameSettingsAs (other);
        }
    };

    Snapshot capture()
    {
        Snapshot s;
        processor.getStateInformation (s.blob);
        s.presetName = processor.presetManager.currentPresetName;
        s.autoOut = processor.autoOut.load();

        for (auto* p : processor.getParameters())
            s.values.push_back (p->getValue());

        return s;
    }

    juce::String restoreBaseline()
    {
        processor.setStateInformation (baseline.getData(), (int) baseline.getSize());
        juce::MemoryBlock now;
        processor.getStateInformation (now);
        return now == baseline ? juce::String() : "the baseline state does not restore";
    }

    juce::String checkParameterValues()
    {
        for (auto* p : processor.getParameters())
        {
            const auto value = p->getValue();

            if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
                return "parameter " + p->getName (100) + " holds " + juce::String (value);
        }

        return {};
    }

    static juce::String checkBlobLayout (const juce::MemoryBlock& blob)
    {
        const auto* bytes = static_cast<const char*> (blob.getData());

        if (blob.getSize() < 10 || juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
            return "a written blob lacks its header";

        if ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4) + 9 != blob.getSize() || bytes[blob.getSize() - 1] != 0)
            return "a written blob's length field does not match its size";

        return {};
    }

    /** The reader's rules, worked out apart from the reader. */
    static bool isAcceptableState (const void* data, int size)
    {
        if (data == nullptr || size <= 8)
            return false;

        const auto* bytes = static_cast<const char*> (data);

        if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
            return false;

        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (length <= 0)
            return false;

        std::string text (bytes + 8, (size_t) juce::jmin (size - 8, length));
        text.resize (std::strlen (text.c_str()));

        // The sized form copies the bytes as they are; the unsized one re-encodes
        // them and is not safe on malformed UTF-8.
        const auto xml = parseXmlFromOutside (juce::String::fromUTF8 (text.data(), (int) text.size()));
        return xml != nullptr && xml->getTagName().equalsIgnoreCase ("ZOZOZIR");
    }

    static bool isAcceptablePresetFile (const juce::File& file)
    {
        if (file.getSize() > (juce::int64) PresetManager::maxPresetFileBytes)
            return false;

        juce::MemoryBlock data;
        file.loadFileAsData (data);
        const auto numBytes = (int) data.getSize();
        data.setSize (data.getSize() + 1, true);

        const auto xml = parseXmlFromOutside (juce::String::createStringFromData (data.getData(), numBytes));
        return xml != nullptr && xml->getTagName().equalsIgnoreCase ("DARODIDEV");
    }

    static constexpr const char* presetFileExtension = ".zovi";

    ZavaProcessor processor;
    juce::MemoryBlock baseline;

    JUCE_DECLARE_NON_COPYABLE (FuzzHarness)
};

/** The harness of a fuzz target, made on the first input. Never destroyed: the
    fuzzer ends the process from its own exit handlers, after some of JUCE's
    statics are already gone. */
inline FuzzHarness& getFuzzTargetHarness()
{
    static auto* runtime = new juce::ScopedJuceInitialiser_GUI();
    static auto* harness = new FuzzHarness();
    juce::ignoreUnused (runtime);
    return *harness;
}

/** A failed check ends the run, so that the fuzzer keeps the input. */
inline int stopOnFuzzProblem (const juce::String& problem)
{
    if (problem.isNotEmpty())
    {
        std::fprintf (stderr, "%s\n", problem.toRawUTF8());
        std::abort();
    }

    return 0;
}
