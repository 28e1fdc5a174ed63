#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

namespace vav
{
    /** The sizes a knob face derives from its bounds. All lengths are design units,
        angles radians with 0 at 12 o'clock, growing clockwise. */
    struct KnobGeometry
    {
        explicit KnobGeometry (juce::Rectangle<float> bounds);

        /** The angle of a proportion of the 270-degree sweep (-135 to +135 degrees). */
        static float angleFor (float proportion);

        /** Whether the tick at proportion k is lit for a value at the given proportion.
            A bipolar knob lights the ticks between the centre and the value, so its
            centre tick is always lit. */
        static bool isTickLit (float k, float proportion, bool bipolar);

        /** The point at the given angle and distance from the centre. */
        juce::Point<float> pointAt (float angle, float distance) const;

        float size;             // smaller side of the bounds
        juce::Point<float> centre;
        float radius;
        int divisions;          // ticks are 0..divisions inclusive
        float tickThickness;
        float arcWidth;
        float arcRadius;
        float bodyRadius;
        float pointerThickness;
        float dotSize;
    };

    /** Paints a complete knob face into bounds: ticks, arcs, body, cap, pointer and dot.
        The proportion is the value's position in the sweep, 0 to 1. A disabled knob is
        dimmed; a highlighted one (under the mouse or dragged) has a stronger ring. */
    void drawKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float proportion,
                   bool bipolar, bool highlighted, bool enabled);

    //==============================================================================
    /** A rotary control bound to one processor parameter, with a caption and its
        value text below. The face is drawn by vav::LookAndFeel through drawKnob(). */
    class Knob : public juce::Component
    {
    public:
        /** The formatter turns the slider value into the value text; when it is empty
            the parameter's own text is shown. Empty end labels show none. */
        Knob (juce::AudioProcessorValueTreeState& state, const juce::String& paramID,
              juce::String label, std::function<juce::String (float)> formatter,
              bool bipolar = false, juce::String minLabel = {}, juce::String maxLabel = {});

        ~Knob() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        /** The text shown below the caption for the slider's present value. */
        juce::String getValueText() const;

        juce::Slider slider;

    private:
        juce::RangedAudioParameter* param = nullptr;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
        juce::String label;
        std::function<juce::String (float)> formatter;
        juce::String minLabel, maxLabel;
        int knobSize = 76;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
    };
}
