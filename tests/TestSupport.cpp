#include "TestSupport.h"

#include <cstdlib>

TemporaryHome::TemporaryHome()
{
    home = juce::File::createTempFile ("home");
    home.createDirectory();
    home.getChildFile ("Documents").createDirectory();

    if (auto* current = std::getenv ("HOME"))
        previousHome = current;

    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

TemporaryHome::~TemporaryHome()
{
    ::setenv ("HOME", previousHome.toRawUTF8(), 1);
    home.deleteRecursively();
}

GestureRecorder::GestureRecorder (juce::AudioProcessor& processorToWatch)
    : processor (processorToWatch)
{
    processor.addListener (this);
}

GestureRecorder::~GestureRecorder()
{
    processor.removeListener (this);
}

void GestureRecorder::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    events.push_back ({ Event::set, index, newValue });
}

void GestureRecorder::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    events.push_back ({ Event::begin, index, 0.0f });
}

void GestureRecorder::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    events.push_back ({ Event::end, index, 0.0f });
}
