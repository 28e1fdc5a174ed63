#include "FuzzHarness.h"

// Arbitrary bytes as a user preset file: loading must never crash, a file that does
// not load must change nothing, and a file that loads must leave every parameter
// finite and in range and the excluded parameters untouched.

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return stopOnFuzzProblem (getFuzzTargetHarness().feedPresetFile (data, size));
}
