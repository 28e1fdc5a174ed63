#include "FuzzHarness.h"

#include <cstdio>
#include <cstdlib>

// Arbitrary bytes as a user preset file: loading must never crash, a file that does
// not load must change nothing, and a file that loads must leave every parameter
// finite and in range and the excluded parameters untouched.

namespace
{
    FuzzHarness& getHarness()
    {
        // Never destroyed: the fuzzer ends the process from its own exit handlers,
        // after some of JUCE's statics are already gone.
        static auto* runtime = new juce::ScopedJuceInitialiser_GUI();
        static auto* harness = new FuzzHarness();
        juce::ignoreUnused (runtime);
        return *harness;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto problem = getHarness().feedPresetFile (data, size);

    if (problem.isNotEmpty())
    {
        std::fprintf (stderr, "%s\n", problem.toRawUTF8());
        std::abort();
    }

    return 0;
}
