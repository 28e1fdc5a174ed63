/*
 * Runs one parameterised test per kind of input. The kind names the corpus folder and also selects
 * the harness method that receives each file's bytes; an empty answer means success.
 */
#include "fuzz/FuzzHarness.h"
#include "TestSupport.h"

// Replays the fuzzing corpus through the fuzz targets' own checks, so that every
// input once found interesting stays covered by the normal test run.

namespace
{
    juce::Array<juce::File> corpusFiles (const juce::String& kind)
    {
        const auto folder = juce::File (__FILE__).getSiblingFile ("corpus").getChildFile (kind);
        auto files = folder.findChildFiles (juce::File::findFiles, false);
        // Directory order varies between file systems; sorting keeps runs comparable.
        files.sort();
        return files;
    }

    class FuzzCorpus : public ::testing::TestWithParam<const char*>
    {
    protected:
        // Declared first, so it exists before the harness is built and outlasts it.
        TemporaryHome home;
        FuzzHarness harness;
    };
}

TEST_P (FuzzCorpus, EveryInputPassesTheChecks)
{
    const juce::String kind (GetParam());
    const auto files = corpusFiles (kind);
    ASSERT_FALSE (files.isEmpty()) << "no corpus for " << kind;

    for (const auto& file : files)
    {
        juce::MemoryBlock data;
        // An empty file is a valid input: it skips loading and feeds zero bytes.
        ASSERT_TRUE (file.getSize() == 0 || file.loadFileAsData (data)) << file.getFullPathName();

        const auto problem = kind == "state" ? harness.feedStateBlob (data.getData(), data.getSize())
                                             : harness.feedPresetFile (data.getData(), data.getSize());
        EXPECT_TRUE (problem.isEmpty()) << file.getFileName() << ": " << problem;
    }
}

INSTANTIATE_TEST_SUITE_P (Readers, FuzzCorpus, ::testing::Values ("state", "preset"));
