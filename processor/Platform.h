#pragma once

#include <JuceHeader.h>

/** The few places where the product asks the operating system something directly. */
namespace Platform
{
    /** The user's Documents folder, or an empty path when it cannot be determined. */
    juce::File getDocumentsFolder();

    /** True for an existing file; false when it is missing or a folder. */
    bool isExistingFile (const juce::File& file);
}
