#pragma once

#include <JuceHeader.h>

#include <memory>

namespace vav
{
    /** A selector for a choice parameter: a rounded box divided into equal segments,
        one per choice, the selected one filled with the accent gradient. It shows the
        parameter, whoever changes it, and selects on a mouse release. */
    class Segmented : public juce::Component
    {
    public:
        /** The choices are in the order of the parameter's choice indices. */
        Segmented (juce::AudioProcessorValueTreeState& state, const juce::String& paramID, juce::StringArray choices);
        ~Segmented() override;

        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        /** Receives the parameter's plain value (the choice index) from the attachment. */
        void parameterCallback (float plainValue);

        /** The drawn area of segment i: equal segments with gaps of 3 inside a margin of 3.5. */
        juce::Rectangle<float> getSegmentArea (int index) const;

        /** The segment a release at x selects. It follows equal shares of the whole width,
            not the drawn segments and gaps. */
        int getIndexAt (int x) const;

        const juce::StringArray choices;

        /** Null only when the state has no parameter of the given ID; such a selector
            ignores the mouse. Declared after the choices so that it goes first. */
        std::unique_ptr<juce::ParameterAttachment> attachment;

        /** The highlighted segment; it follows the parameter. An index outside the choices
            highlights none. */
        int selected = 0;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
    };
}
