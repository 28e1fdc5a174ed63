#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

/** Points HOME at a fresh temporary folder for the life of the object, so that
    every file the product writes below the user's Documents folder lands there. */
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    juce::File getHome() const { return home; }
    juce::File getDocuments() const { return home.getChildFile ("Documents"); }

private:
    juce::File home;
    juce::String previousHome;
};

/** Counts the begin/set/end calls that a processor's parameters send to a host. */
class GestureRecorder : public juce::AudioProcessorListener
{
public:
    struct Event
    {
        enum Kind { begin, set, end } kind;
        int parameterIndex;
        float value;
    };

    explicit GestureRecorder (juce::AudioProcessor& processorToWatch);
    ~GestureRecorder() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    std::vector<Event> events;

private:
    juce::AudioProcessor& processor;
};
