#include "FuzzHarness.h"

#include <cstdio>
#include <cstdlib>

// Arbitrary bytes as a plug-in state blob: the processor must never crash, and a
// blob that the reader's rules reject must leave it exactly as it was.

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
    const auto problem = getHarness().feedStateBlob (data, size);

    if (problem.isNotEmpty())
    {
        std::fprintf (stderr, "%s\n", problem.toRawUTF8());
        std::abort();
    }

    return 0;
}
