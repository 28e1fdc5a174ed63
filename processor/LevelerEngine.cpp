#include "LevelerEngine.h"

#include <algorithm>
#include <cmath>

// Placeholder until the leveling law lands: passes audio through unchanged.
void LevelerEngine::prepare (double newSampleRate, int newNumChannels) noexcept
{
    sampleRate = newSampleRate;
    numChannels = newNumChannels < 1 ? 1 : std::min (newNumChannels, 2);
    stepPosition = 0;
}

void LevelerEngine::process (float* const*, int, int, const float* const*, int) noexcept
{
}
