/*
 * Declares the processor and the state that the audio callback, the state calls and the timer
 * share. Settings flow from the parameter tree through cached atomics into the engine, and the
 * gain flows back from the engine into one parameter on the timer.
 */
#pragma once

#include "LevelerEngine.h"
#include "Parameters.h"
#include "PresetManager.h"

/** The leveling processor: buses, parameters, presets, the engine and the
    automation output that mirrors the leveling gain. */
class ZavaProcessor : public juce::AudioProcessor,
                      private juce::Timer
{
public:
    /* About 30 ticks a second. */
    static constexpr int processorTimerIntervalMs = 33;
    /* In normalised units, so 0.2 percent of the parameter's range. */
    static constexpr float automationOutThreshold = 0.002f;

    ZavaProcessor();
    ~ZavaProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState parameters;
    /* Must stay declared after parameters: members are built in this order, and the constructor
       passes parameters to the preset manager. */
    PresetManager presetManager;
    LevelerEngine engine;
    /* Atomic because the timer and the state calls may use it from different threads. */
    std::atomic<bool> autoOut { false };

    /* The tree owns these values; the pointers are set in the constructor and are valid as long as
       parameters lives. */
    std::atomic<float>* targetValue = nullptr;
    std::atomic<float>* rangeValue = nullptr;
    std::atomic<float>* speedValue = nullptr;
    std::atomic<float>* musicValue = nullptr;
    std::atomic<float>* styleValue = nullptr;
    std::atomic<float>* breathValue = nullptr;
    std::atomic<float>* sidechainValue = nullptr;
    std::atomic<float>* outputValue = nullptr;
    juce::RangedAudioParameter* zavaOutParameter = nullptr;

    /** The automation-output tick; public so that tests can drive it. */
    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZavaProcessor)
};
