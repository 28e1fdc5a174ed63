#include "Theme.h"

#include "processor/Platform.h"

#include <limits>

namespace vav
{
    std::atomic<bool> lightTheme { false };

    namespace
    {
        // The product name is part of the window-size file's name, so that
        // the products of the family keep their widths apart.
        constexpr const char* productName = JucePlugin_Name;

        constexpr int defaultWindowWidth = 1100;
        constexpr int smallestWindowWidth = 660;
        constexpr int largestWindowWidth = 1760;

        // Either file holds a word or a number. Anything much larger is not one of
        // them, and reading it whole would only hold up the editor.
        constexpr size_t maxSettingsFileBytes = 4096;

        /** The leading decimal integer of the text: white space, an optional
            sign, then digits; 0 when there are none. Values beyond 32 bits are
            reported as not fitting instead of wrapping round into range. */
        bool parseLeadingInteger (const juce::String& text, int& result)
        {
            auto p = text.getCharPointer();

            while (p.isWhitespace())
                ++p;

            bool negative = false;

            if (*p == '-' || *p == '+')
            {
                negative = (*p == '-');
                ++p;
            }

            constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;
            juce::int64 magnitude = 0;

            while (p.isDigit())
            {
                magnitude = magnitude * 10 + (juce::int64) (*p - '0');

                if (magnitude > limit)
                    return false;

                ++p;
            }

            const auto value = negative ? -magnitude : magnitude;

            if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
                return false;

            result = (int) value;
            return true;
        }
    }

    const ThemePalette& lightPalette()
    {
        static const ThemePalette palette {
            0xff121826,   // textPrimary
            0xff667085,   // textSecondary
            0xff9aa3b5,   // muted
            0xffd6dce8,   // outline
            0xffffffff,   // panelTop
            0xfff5f7fc,   // panelBottom
            0xfff3f5fa,   // screenBackground
            0x13141e46,   // gridLine
            0xffdde2ec,   // trackOff
            0xffeef1f7,   // controlBackground
            0xffe7ebf3,   // windowBackground
            0xffc6cdda,   // tickOff
            0xffdfe4ed    // arcTrack
        };

        return palette;
    }

    const ThemePalette& darkPalette()
    {
        static const ThemePalette palette {
            0xffe9eef8,   // textPrimary
            0xff7c879a,   // textSecondary
            0xff4a5568,   // muted
            0xff1c2432,   // outline
            0xff10151f,   // panelTop
            0xff0a0d14,   // panelBottom
            0xff05080d,   // screenBackground
            0x0effffff,   // gridLine
            0xff1a2230,   // trackOff
            0xff0b1018,   // controlBackground
            0xff070a10,   // windowBackground
            0xff2b3546,   // tickOff
            0xff151c28    // arcTrack
        };

        return palette;
    }

    const ThemePalette& currentPalette()
    {
        return lightTheme.load() ? lightPalette() : darkPalette();
    }

    AccentPair& accentColours()
    {
        static AccentPair accents { 0xff24c9ff, 0xffb46bff };
        return accents;
    }

    juce::File getSettingsFolder()
    {
        // An undeterminable Documents folder leaves an empty base path; the
        // folder is then derived from it all the same and simply fails to
        // hold anything, which keeps every default in force.
        const auto folder = Platform::getDocumentsFolder().getChildFile ("RAROVUZ").getChildFile ("VAV");
        folder.createDirectory();
        return folder;
    }

    juce::File getWindowSizeFile()
    {
        return getSettingsFolder().getChildFile ("window_" + juce::String (productName) + ".txt");
    }

    juce::File getThemeFile()
    {
        return getSettingsFolder().getChildFile ("theme.txt");
    }

    void loadThemeFile (const juce::File& file)
    {
        // A file that is there but cannot be read counts as empty text: dark.
        juce::String text;

        if (Platform::readTextFile (file, maxSettingsFileBytes, text) == Platform::ReadResult::noFile)
            return;

        lightTheme.exchange (text.trim().compareIgnoreCase ("light") == 0);
    }

    void saveThemeFile (const juce::File& file)
    {
        file.replaceWithText (lightTheme.load() ? "light" : "dark", false, false, "\r\n");
    }

    int readWindowWidth (const juce::File& file)
    {
        juce::String text;

        if (Platform::readTextFile (file, maxSettingsFileBytes, text) != Platform::ReadResult::read)
            return defaultWindowWidth;

        int value = 0;

        if (! parseLeadingInteger (text.trim(), value))
            return defaultWindowWidth;

        return (value >= smallestWindowWidth && value <= largestWindowWidth) ? value : defaultWindowWidth;
    }
}
