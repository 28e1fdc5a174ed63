#include "Platform.h"

namespace Platform
{
    juce::File getDocumentsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    bool isExistingFile (const juce::File& file)
    {
        return file.existsAsFile();
    }
}
