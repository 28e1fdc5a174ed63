#include "FuzzHarness.h"

// Arbitrary bytes as a plug-in state blob: the processor must never crash, and a
// blob that the reader's rules reject must leave it exactly as it was.

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return stopOnFuzzProblem (getFuzzTargetHarness().feedStateBlob (data, size));
}
