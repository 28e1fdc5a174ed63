#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <cstdint>

namespace vav
{
    /** The process-wide theme: true for light. Starts dark. */
    extern std::atomic<bool> lightTheme;

    /** Thirteen colours of one theme, 0xAARRGGBB. */
    struct ThemePalette
    {
        uint32_t textPrimary;
        uint32_t textSecondary;
        uint32_t muted;
        uint32_t outline;
        uint32_t panelTop;
        uint32_t panelBottom;
        uint32_t screenBackground;
        uint32_t gridLine;
        uint32_t trackOff;
        uint32_t controlBackground;
        uint32_t windowBackground;
        uint32_t tickOff;
        uint32_t arcTrack;
    };

    /** The two colours of every accent gradient, glow and focus mark. */
    struct AccentPair
    {
        uint32_t start;
        uint32_t end;
    };

    const ThemePalette& lightPalette();
    const ThemePalette& darkPalette();

    /** The palette of the theme in force; ask for it at every paint. */
    const ThemePalette& currentPalette();

    /** The one process-wide accent pair; a product may overwrite it before it builds its editor. */
    AccentPair& accentColours();

    /** <Documents>/RAROVUZ/VAV, created when missing. */
    juce::File getSettingsFolder();

    /** The file that remembers the editor width. */
    juce::File getWindowSizeFile();

    /** Sets the theme flag from "theme.txt" when that file exists: light for the word
        "light", dark for anything else, including a file that is not a regular file
        of at most 4 KiB. A missing file or a folder leaves the flag as it is. */
    void loadThemeFile (const juce::File& file);

    /** Writes the theme in force to "theme.txt". */
    void saveThemeFile (const juce::File& file);

    juce::File getThemeFile();

    /** The remembered editor width: 660..1760, otherwise 1100, which is also the
        width for anything but a regular file of at most 4 KiB. */
    int readWindowWidth (const juce::File& file);
}
