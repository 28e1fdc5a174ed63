/*
 * Builds the table of built-in presets, turning each row of six plain numbers into a list of
 * parameter IDs with their values.
 */
#include "FactoryPresets.h"
#include "Parameters.h"

// The six values share one type, so swapping two of them still compiles; their order must match
// the pairs built below.
FactoryPreset makeFactoryPreset (const char* name, float target, float range, float speed,
                                 float music, float style, float sidechain)
{
    return { name,
             { { ParameterIds::target, target },
               { ParameterIds::range, range },
               { ParameterIds::speed, speed },
               { ParameterIds::music, music },
               { ParameterIds::style, style },
               { ParameterIds::sidechain, sidechain } } };
}

std::vector<FactoryPreset> createFactoryPresets()
{
    // Columns after the name are target, range, speed, music, style and sidechain. Only "Follow
    // The Beat" has music and sidechain above zero. Each call builds a new list.
    return {
        makeFactoryPreset ("Default",         -18.0f,  6.0f, 50.0f,  0.0f, 0.0f, 0.0f),
        makeFactoryPreset ("Pop Vocal",       -16.0f,  6.0f, 55.0f,  0.0f, 0.0f, 0.0f),
        makeFactoryPreset ("Rap Steady",      -15.0f,  8.0f, 75.0f,  0.0f, 1.0f, 0.0f),
        makeFactoryPreset ("Podcast Even",    -18.0f, 10.0f, 50.0f,  0.0f, 2.0f, 0.0f),
        makeFactoryPreset ("Gentle Zava",     -18.0f,  3.0f, 35.0f,  0.0f, 0.0f, 0.0f),
        makeFactoryPreset ("Ballad",          -20.0f,  6.0f, 30.0f,  0.0f, 0.0f, 0.0f),
        makeFactoryPreset ("Hard Control",    -16.0f, 12.0f, 80.0f,  0.0f, 1.0f, 0.0f),
        makeFactoryPreset ("Follow The Beat", -18.0f,  6.0f, 50.0f, 60.0f, 0.0f, 1.0f),
        makeFactoryPreset ("Live Vocal",      -18.0f,  6.0f, 65.0f,  0.0f, 0.0f, 0.0f),
        makeFactoryPreset ("Audiobook",       -20.0f,  9.0f, 45.0f,  0.0f, 2.0f, 0.0f),
    };
}
