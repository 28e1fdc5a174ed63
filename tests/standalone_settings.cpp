// Writes and reads the settings file of the standalone application the way JUCE's
// standalone wrapper does, with the processor's own state blob in it, so that
// scripts can start the application with chosen settings and check what it saved.
//
//   standalone_settings write FILE [ID=VALUE ...]
//       A settings file for a JACK device, with the input unmuted and a plug-in
//       state in which the given parameters have the given plain values and all
//       others their defaults.
//
//   standalone_settings check FILE [ID=VALUE ...]
//       Restores the saved plug-in state into a fresh processor, prints every
//       parameter's plain value and exits with 0 when the given ones match.

#include "processor/ZavaProcessor.h"

#include <iostream>

namespace
{
    struct Assignment
    {
        juce::String id;
        float value;
    };

    bool parseAssignments (int argc, char** argv, std::vector<Assignment>& assignments)
    {
        for (int i = 3; i < argc; ++i)
        {
            const juce::String text (argv[i]);

            if (! text.containsChar ('='))
                return false;

            assignments.push_back ({ text.upToFirstOccurrenceOf ("=", false, false),
                                     text.fromFirstOccurrenceOf ("=", false, false).getFloatValue() });
        }

        return true;
    }

    juce::RangedAudioParameter* findParameter (ZavaProcessor& processor, const juce::String& id)
    {
        auto* parameter = processor.parameters.getParameter (id);

        if (parameter == nullptr)
            std::cerr << "no parameter \"" << id << "\"\n";

        return parameter;
    }

    float plainValueOf (const juce::RangedAudioParameter& parameter)
    {
        return parameter.convertFrom0to1 (parameter.getValue());
    }

    /** The file as the wrapper keeps it: a PropertiesFile in its default XML form. */
    juce::PropertiesFile openSettings (const juce::File& file)
    {
        return juce::PropertiesFile (file, juce::PropertiesFile::Options());
    }

    int write (const juce::File& file, const std::vector<Assignment>& assignments)
    {
        ZavaProcessor processor;

        for (const auto& a : assignments)
        {
            auto* parameter = findParameter (processor, a.id);

            if (parameter == nullptr)
                return 2;

            parameter->setValueNotifyingHost (parameter->convertTo0to1 (a.value));
        }

        juce::MemoryBlock state;
        processor.getStateInformation (state);

        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.setAttribute ("audioOutputDeviceName", "system");
        setup.setAttribute ("audioInputDeviceName", "system");
        setup.setAttribute ("audioDeviceRate", 48000.0);
        setup.setAttribute ("audioDeviceBufferSize", 256);

        file.getParentDirectory().createDirectory();
        auto settings = openSettings (file);
        settings.setValue ("audioSetup", &setup);
        settings.setValue ("shouldMuteInput", false);
        settings.setValue ("filterState", state.toBase64Encoding());

        if (! settings.save())
        {
            std::cerr << "could not write " << file.getFullPathName() << "\n";
            return 2;
        }

        return 0;
    }

    int check (const juce::File& file, const std::vector<Assignment>& assignments)
    {
        if (! file.existsAsFile())
        {
            std::cerr << "no settings file " << file.getFullPathName() << "\n";
            return 1;
        }

        auto settings = openSettings (file);
        juce::MemoryBlock state;

        if (! state.fromBase64Encoding (settings.getValue ("filterState")) || state.isEmpty())
        {
            std::cerr << "the settings file holds no plug-in state\n";
            return 1;
        }

        ZavaProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());

        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                std::cout << ranged->getParameterID() << "=" << plainValueOf (*ranged) << "\n";

        int status = 0;

        for (const auto& a : assignments)
        {
            auto* parameter = findParameter (processor, a.id);

            if (parameter == nullptr)
                return 2;

            if (std::abs (plainValueOf (*parameter) - a.value) > 1.0e-3f)
            {
                std::cerr << a.id << " is " << plainValueOf (*parameter) << ", not " << a.value << "\n";
                status = 1;
            }
        }

        return status;
    }
}

int main (int argc, char** argv)
{
    std::vector<Assignment> assignments;
    const juce::String command (argc > 1 ? argv[1] : "");

    if (argc < 3 || (command != "write" && command != "check") || ! parseAssignments (argc, argv, assignments))
    {
        std::cerr << "usage: standalone_settings write|check FILE [ID=VALUE ...]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI runtime;
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    return command == "write" ? write (file, assignments) : check (file, assignments);
}
