#pragma once

#include <JuceHeader.h>

#include <memory>

namespace vav
{
    /** An on/off switch for a boolean parameter: a pill-shaped track with a round
        thumb and a caption to its right. It shows the parameter, whoever changes it,
        and flips it on a mouse release anywhere over the widget. */
    class Toggle : public juce::Component
    {
    public:
        Toggle (juce::AudioProcessorValueTreeState& state, const juce::String& paramID, juce::String label);
        ~Toggle() override;

        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        /** Receives the parameter's plain value from the attachment, on the message thread. */
        void parameterCallback (float plainValue);

        /** The caption, drawn as passed. */
        const juce::String label;

        /** Null only when the state has no parameter of the given ID; such a Toggle stays
            off and ignores the mouse. Declared after the caption so that it goes first:
            no callback can reach a half-destroyed widget. */
        std::unique_ptr<juce::ParameterAttachment> attachment;

        /** The state shown. It follows the parameter and is never set by the widget itself. */
        bool on = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
    };
}
