/*
 * Connects the host to the leveling engine. On each block the current parameter values are copied
 * into the engine's settings and the main bus is processed in place, with the sidechain as an
 * optional extra input. A timer carries the engine's gain the other way, into an output parameter,
 * while autoOut is on. Saved state is the parameter tree plus a few root properties, and loading
 * checks the blob before any of the current state is touched.
 */
#include "ZavaProcessor.h"

#include "editor/ZavaEditor.h"

ZavaProcessor::ZavaProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)),
      parameters (*this, nullptr, "ZOZOZIR", createParameterLayout()),
      presetManager (parameters, createFactoryPresets())
{
    // Looked up once, so that processBlock needs no search by id. It dereferences these pointers
    // unchecked, so every id here must exist in the parameter layout.
    targetValue = parameters.getRawParameterValue (ParameterIds::target);
    rangeValue = parameters.getRawParameterValue (ParameterIds::range);
    speedValue = parameters.getRawParameterValue (ParameterIds::speed);
    musicValue = parameters.getRawParameterValue (ParameterIds::music);
    styleValue = parameters.getRawParameterValue (ParameterIds::style);
    breathValue = parameters.getRawParameterValue (ParameterIds::breath);
    sidechainValue = parameters.getRawParameterValue (ParameterIds::sidechain);
    outputValue = parameters.getRawParameterValue (ParameterIds::output);
    zavaOutParameter = parameters.getParameter (ParameterIds::zavaOut);

    presetManager.excludedIds = { ParameterIds::output, ParameterIds::zavaOut };

    // Gives the engine a prepared state before the host has called prepareToPlay, which replaces
    // these values with the real rate and channel count.
    engine.prepare (48000.0, 2);
    startTimer (processorTimerIntervalMs);
}

ZavaProcessor::~ZavaProcessor()
{
    // The Timer base is destroyed after the members, so ticks have to end while the engine and the
    // parameters still exist.
    stopTimer();
}

const juce::String ZavaProcessor::getName() const
{
    return "VAV-ZAVA";
}

void ZavaProcessor::prepareToPlay (double sampleRate, int)
{
    const auto* mainOutput = getBus (false, 0);
    const int channels = mainOutput != nullptr ? mainOutput->getNumberOfChannels() : 0;
    // A missing or disabled main output counts as 0 channels; the engine is still prepared for
    // one.
    engine.prepare (sampleRate, juce::jmax (1, channels));
}

void ZavaProcessor::releaseResources() {}

void ZavaProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    auto mainInput = getBusBuffer (buffer, true, 0);
    const auto* mainOutputBus = getBus (false, 0);
    // Processing is in place, so a channel takes part if it exists on both the main input and the
    // main output.
    const int numMain = juce::jmin (mainInput.getNumChannels(),
                                    mainOutputBus != nullptr ? mainOutputBus->getNumberOfChannels() : 0);
    const int numSamples = buffer.getNumSamples();

    // Channels past the inputs may hold stale data that would reach the output. With two inputs
    // and a four-channel buffer, channels 2 and 3 are cleared.
    for (int channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    if (numMain < 1 || numSamples == 0)
        return;

    EngineSettings newSettings;
    newSettings.targetDb = targetValue->load();
    newSettings.rangeDb = rangeValue->load();
    // From percent to a fraction: a stored 25 becomes 0.25.
    newSettings.speed = speedValue->load() * 0.01f;
    newSettings.music = musicValue->load() * 0.01f;
    newSettings.outputDb = outputValue->load();
    // The choice is stored as a float. Rounding turns 1.9999 into 2, where a plain cast would give
    // 1.
    newSettings.style = juce::roundToInt (styleValue->load());
    newSettings.breathGuard = breathValue->load() > 0.5f;
    newSettings.sidechainOn = sidechainValue->load() > 0.5f;
    engine.settings = newSettings;

    // Stays at null pointers and a count of 0 if the bus is absent or disabled. The sidechainOn
    // setting is independent of this, so the engine can see it on with no sidechain channels.
    const float* sidechain[2] = { nullptr, nullptr };
    int numSidechain = 0;

    if (getBusCount (true) >= 2)
        if (auto* sidechainBus = getBus (true, 1); sidechainBus != nullptr && sidechainBus->isEnabled()
                                                   && sidechainBus->getNumberOfChannels() > 0)
        {
            auto sidechainBuffer = getBusBuffer (buffer, true, 1);
            numSidechain = juce::jmin (sidechainBuffer.getNumChannels(), 2);

            for (int channel = 0; channel < numSidechain; ++channel)
                sidechain[channel] = sidechainBuffer.getReadPointer (channel);
        }

    engine.process (mainInput.getArrayOfWritePointers(), numMain, numSamples, sidechain, numSidechain);
}

double ZavaProcessor::getTailLengthSeconds() const { return 0.0; }
bool ZavaProcessor::acceptsMidi() const { return false; }
bool ZavaProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* ZavaProcessor::createEditor()
{
    return new ZavaEditor (*this);
}

bool ZavaProcessor::hasEditor() const { return true; }

int ZavaProcessor::getNumPrograms()
{
    return (int) presetManager.factoryPresets.size();
}

int ZavaProcessor::getCurrentProgram() { return 0; }

void ZavaProcessor::setCurrentProgram (int index)
{
    presetManager.loadFactoryPreset (index);
}

const juce::String ZavaProcessor::getProgramName (int index)
{
    if (juce::isPositiveAndBelow (index, getNumPrograms()))
        return presetManager.factoryPresets[(size_t) index].name;

    return {};
}

void ZavaProcessor::changeProgramName (int, const juce::String&) {}

void ZavaProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    // A restored tree keeps the root attributes of the blob it came from, in that
    // blob's order; clearing them first keeps every written blob in one layout.
    for (const auto* name : { "preset", "version", "autoOut" })
        state.removeProperty (name, nullptr);

    // These values are not parameters, so they travel as root properties. Loading reads back the
    // preset name and autoOut, but not the version.
    state.setProperty ("preset", presetManager.currentPresetName, nullptr);
    state.setProperty ("version", "1.0.0", nullptr);
    state.setProperty ("autoOut", autoOut.load(), nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ZavaProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The checks of getXmlFromBinary, whose own parse of the text is not safe on
    // malformed input (see parseXmlFromOutside).
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;

    // The header takes 8 bytes, 4 for the magic number and 4 for the text length, so a blob of 8
    // bytes or fewer holds no text.
    if (data == nullptr || sizeInBytes <= 8)
        return;

    const auto* bytes = static_cast<const char*> (data);
    // A stored length above the int range turns negative in this cast and is refused by the check
    // below.
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic || length <= 0)
        return;

    // The read is bounded by the real size: a 100-byte blob that claims 500 bytes of text yields
    // at most 92.
    const auto xml = parseXmlFromOutside (juce::String::fromUTF8 (bytes + 8, juce::jmin (sizeInBytes - 8, length)));

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    // "nan" reads as a number and survives the parameters' clamping; such a value
    // is treated as missing, so the parameter takes its default.
    for (auto child : tree)
        if (child.hasProperty ("value") && std::isnan (static_cast<float> (child["value"])))
            child.removeProperty ("value", nullptr);

    // Sets the name without loading that preset, since the values come from the tree itself.
    presetManager.currentPresetName = tree.hasProperty ("preset") ? tree["preset"].toString()
                                                                  : juce::String ("Default");
    presetManager.currentPresetIsUserFile = false;
    autoOut.store (static_cast<bool> (tree.getProperty ("autoOut", false)));
    parameters.replaceState (tree);
}

bool ZavaProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.getMainOutputChannelSet();

    if (layouts.getMainInputChannelSet() != mainOutput)
        return false;

    // Two disabled main buses match each other and pass the check above; this one turns them down.
    if (mainOutput != juce::AudioChannelSet::mono() && mainOutput != juce::AudioChannelSet::stereo())
        return false;

    // The sidechain need not match the main bus: a mono main with a stereo sidechain is accepted.
    if (layouts.inputBuses.size() >= 2)
    {
        const auto sidechain = layouts.getChannelSet (true, 1);

        if (! sidechain.isDisabled() && sidechain != juce::AudioChannelSet::mono()
            && sidechain != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

void ZavaProcessor::timerCallback()
{
    if (! autoOut.load() || zavaOutParameter == nullptr)
        return;

    const float gain = engine.gainDb.load();
    const auto& range = zavaOutParameter->getNormalisableRange();
    const float normalised = range.convertTo0to1 (range.snapToLegalValue (gain));

    // The comparison is with the parameter's present value, not the last tick's gain, so a slow
    // drift adds up until it is sent. On a linear 50 dB range the threshold is 0.1 dB; smaller
    // changes do not reach the host.
    if (std::abs (normalised - zavaOutParameter->getValue()) > automationOutThreshold)
        zavaOutParameter->setValueNotifyingHost (normalised);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZavaProcessor();
}
