#pragma once

#include "kit/SharedGfx.h"

namespace vav
{
    /** A vertical level meter: a column of small rounded segments lit from the bottom
        up in the accent colours, red near the top, with a held-peak mark and a caption
        underneath. It keeps no ballistics of its own; it shows the positions it is given.
        It never takes the mouse, so clicks reach whatever lies behind it. */
    class Meter : public juce::Component
    {
    public:
        explicit Meter (juce::String caption);

        void paint (juce::Graphics& g) override;

        /** Positions in meter units: level 0..1, peak -1..1 (0 or below shows no mark);
            out-of-range values are clamped. Steps of 0.004 or less are ignored, so a
            steady meter does not repaint on every tick; small steps add up against the
            last stored values. */
        void setLevels (float newLevel, float newPeak);

        const juce::String caption;

        /** What is shown, in meter positions; both change only through setLevels. */
        float level = 0.0f;
        float peak = -1.0f;

    private:
        TrackedText captionLayout;
        juce::Rectangle<float> captionLaidOutIn;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
    };

    /** The meter position of a linear amplitude on a decibel scale from floorDb (negative)
        to 0 dB: 0 at or below the floor, 1 at or above full scale. */
    float gainToMeterPosition (float linearGain, float floorDb);

    //==============================================================================
    /** The editor's per-tick meter arithmetic, kept here with the meter it feeds. */
    inline constexpr float meterDecay = 0.86f;       // per-tick multiplier of a shown level
    inline constexpr int peakHoldTicks = 45;         // about 1.5 s at 33 ms per tick
    inline constexpr float peakHoldDecay = 0.9f;     // per-tick multiplier once the hold has run out
    inline constexpr float meterFloorDb = -60.0f;

    /** One tick of a meter's ballistics, given the peak of the last processed block
        (linear). The shown level falls by meterDecay per tick but never below the block
        peak; a block peak at or above the held peak takes its place and re-arms the hold,
        otherwise the hold counts down and, once run out, the held peak falls by
        peakHoldDecay on every tick until a new peak comes. */
    void advanceMeterBallistics (float blockPeak, float& shownLevel, float& heldPeak, int& holdTicks);
}
