#pragma once

#include <JuceHeader.h>

/** The few places where the product asks the operating system something directly. */
namespace Platform
{
    /** The user's Documents folder, or an empty path when it cannot be determined. */
    juce::File getDocumentsFolder();

    /** What readRegularFile found at a path. */
    enum class ReadResult
    {
        read,       ///< a regular file of at most the allowed size, now read whole
        noFile,     ///< nothing there, or a folder
        unreadable  ///< anything else: a device, a pipe, a socket, too large, or an error
    };

    /** Reads a whole file, but only a regular one of at most maxBytes, and never blocks.

        The user's folders may hold pipes, devices or links to them under any name. A
        pipe blocks an ordinary open or read for good, and a device can deliver data
        without end, so the file is opened without blocking and its type is checked on
        the open file itself, where no other process can swap it between check and open.
        Links are followed: a link to a regular file counts as that file.
    */
    ReadResult readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data);

    /** As readRegularFile, decoding the bytes as JUCE decodes a text file (byte-order
        marks, UTF-16, 8-bit text). text is empty unless the file was read. */
    ReadResult readTextFile (const juce::File& file, size_t maxBytes, juce::String& text);

    /** True when the bytes up to numBytes, or up to a zero byte, are well-formed UTF-8:
        every sequence complete and in its shortest form, no surrogates, nothing above
        U+10FFFF. JUCE's own test differs between its versions: 7 lets overlong forms and
        surrogates through, 8 takes whatever follows a lead byte for its continuation. */
    bool isWellFormedUtf8 (const char* bytes, size_t numBytes);

    /** True when the path, links followed, names a regular file. Looks without opening. */
    bool isRegularFile (const juce::File& file);

    /** The longest file name, in bytes, that the folder takes; 255 where that is not known. */
    int getMaxFileNameBytes (const juce::File& folder);

    /** The entries directly inside a folder, hidden ones too, without "." and "..";
        nothing when it cannot be read.

        Outside Windows a name is whatever bytes the file system holds. JUCE's own
        directory iterator decodes them as UTF-8 without checking them, and a name that
        is not UTF-8 there overruns the string it builds. The entries are therefore
        read here, and one whose name is not strictly valid UTF-8 is left out: a
        juce::String cannot hold that name, so no juce::File could name the entry back
        to the file system. On Windows the names are UTF-16 and every entry is found.
    */
    juce::Array<juce::File> findChildEntries (const juce::File& folder);

    /** True when the path, links followed, names a folder, and nothing else. */
    bool isFolder (const juce::File& file);

    /** Shows a folder in the desktop's file browser and returns at once. Give it only
        a path that isFolder accepts: a file would be opened with whatever program
        its type calls for.

        On Linux the path goes to xdg-open as its one argument, and no shell sees it;
        JUCE's own ways of opening a path hand it to /bin/sh there, which runs a
        program where the path names one. Nothing is reported when no file browser
        could be started.
    */
    void showFolderInFileBrowser (const juce::File& folder);
}
