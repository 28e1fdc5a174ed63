/*
 * Checks the kit's palettes, its shared accent pair, and the two small settings files that hold
 * the theme and the window width. Each test gets its own temporary HOME from the fixture, so the
 * real Documents folder is left alone. The file tests share one pattern: put known content at the
 * path, set the flag to a value that would reveal a loader doing nothing, load, and compare.
 * Together they fix what happens for missing, malformed, oversized and endless files.
 */
#include "TestSupport.h"

#include "kit/Theme.h"

#include <cstring>
#include <unistd.h>

namespace
{
    /** Restores the process-wide theme flag, which every test here may flip. */
    class ThemeTest : public ::testing::Test
    {
    protected:
        // Dark is the start-up state the first test expects. The accent pair is not reset here, so
        // a test that changes it must restore it.
        void TearDown() override { vav::lightTheme = false; }

        TemporaryHome home;
    };

    struct PaletteEntry
    {
        const char* name;
        // A pointer to member lets one loop read the same field from both palettes.
        uint32_t vav::ThemePalette::* field;
        uint32_t light;
        uint32_t dark;
    };

    const PaletteEntry paletteTable[] = {
        { "textPrimary",       &vav::ThemePalette::textPrimary,       0xff121826, 0xffe9eef8 },
        { "textSecondary",     &vav::ThemePalette::textSecondary,     0xff667085, 0xff7c879a },
        { "muted",             &vav::ThemePalette::muted,             0xff9aa3b5, 0xff4a5568 },
        { "outline",           &vav::ThemePalette::outline,           0xffd6dce8, 0xff1c2432 },
        { "panelTop",          &vav::ThemePalette::panelTop,          0xffffffff, 0xff10151f },
        { "panelBottom",       &vav::ThemePalette::panelBottom,       0xfff5f7fc, 0xff0a0d14 },
        { "screenBackground",  &vav::ThemePalette::screenBackground,  0xfff3f5fa, 0xff05080d },
        { "gridLine",          &vav::ThemePalette::gridLine,          0x13141e46, 0x0effffff },
        { "trackOff",          &vav::ThemePalette::trackOff,          0xffdde2ec, 0xff1a2230 },
        { "controlBackground", &vav::ThemePalette::controlBackground, 0xffeef1f7, 0xff0b1018 },
        { "windowBackground",  &vav::ThemePalette::windowBackground,  0xffe7ebf3, 0xff070a10 },
        { "tickOff",           &vav::ThemePalette::tickOff,           0xffc6cdda, 0xff2b3546 },
        { "arcTrack",          &vav::ThemePalette::arcTrack,          0xffdfe4ed, 0xff151c28 },
    };

    void writeFile (const juce::File& file, const char* bytes)
    {
        // FileOutputStream appends to an existing file, so old content must go first. This also
        // removes a folder left at the path.
        file.deleteRecursively();

        // replaceWithData deletes the file for empty data, and an empty file is a case of its own.
        juce::FileOutputStream out (file);
        // A failure here leaves only this helper; the calling test carries on.
        ASSERT_TRUE (out.openedOk());
        out.write (bytes, std::strlen (bytes));
    }
}

TEST_F (ThemeTest, ProcessStartsDarkWithTheKitAccentPair)
{
    // Each test runs in its own process under ctest, so this sees the start-up state.
    EXPECT_FALSE (vav::lightTheme.load());
    // Addresses are compared, so currentPalette() has to return the palette object itself, not a
    // copy.
    EXPECT_EQ (&vav::currentPalette(), &vav::darkPalette());

    EXPECT_EQ (vav::accentColours().start, 0xff24c9ffu);
    EXPECT_EQ (vav::accentColours().end, 0xffb46bffu);
}

TEST_F (ThemeTest, PalettesHoldEveryColourOfBothThemes)
{
    // Ties the struct to the 13 rows of paletteTable: adding a colour stops the build here until
    // the count is changed, a reminder to add its row too.
    static_assert (sizeof (vav::ThemePalette) == 13 * sizeof (uint32_t));

    for (const auto& entry : paletteTable)
    {
        SCOPED_TRACE (entry.name);
        EXPECT_EQ (vav::lightPalette().*entry.field, entry.light);
        EXPECT_EQ (vav::darkPalette().*entry.field, entry.dark);
    }
}

TEST_F (ThemeTest, CurrentPaletteFollowsTheFlagAtEveryCall)
{
    const auto& before = vav::currentPalette();
    vav::lightTheme = true;
    // The reference taken earlier still names the dark palette, so code that holds one across a
    // theme change keeps the old colours.
    const auto& after = vav::currentPalette();

    EXPECT_EQ (&before, &vav::darkPalette());
    EXPECT_EQ (&after, &vav::lightPalette());
    EXPECT_EQ (after.windowBackground, 0xffe7ebf3u);
}

TEST_F (ThemeTest, AccentPairIsOneSharedWritableInstance)
{
    auto& accents = vav::accentColours();
    // This is a copy, while accents is a reference to the shared pair. EXPECT failures do not
    // leave the test, so the restore at the end is reached.
    const auto saved = accents;

    accents.start = 0xff112233;
    EXPECT_EQ (vav::accentColours().start, 0xff112233u);
    EXPECT_EQ (&vav::accentColours(), &accents);

    accents = saved;
}

TEST_F (ThemeTest, SettingsFolderIsCreatedBelowDocumentsOnEveryCall)
{
    const auto expected = home.getDocuments().getChildFile ("RAROVUZ").getChildFile ("VAV");

    EXPECT_EQ (vav::getSettingsFolder(), expected);
    EXPECT_TRUE (expected.isDirectory());

    // Removing the parent as well shows that the second call builds the whole path again and does
    // not rely on the first.
    home.getDocuments().getChildFile ("RAROVUZ").deleteRecursively();
    ASSERT_FALSE (expected.exists());

    EXPECT_EQ (vav::getSettingsFolder(), expected);
    EXPECT_TRUE (expected.isDirectory());
}

TEST_F (ThemeTest, SettingsFilesLiveInTheSettingsFolder)
{
    const auto folder = home.getDocuments().getChildFile ("RAROVUZ/VAV");

    EXPECT_EQ (vav::getWindowSizeFile(), folder.getChildFile ("window_VAV-ZAVA.txt"));
    EXPECT_EQ (vav::getThemeFile(), folder.getChildFile ("theme.txt"));
}

TEST_F (ThemeTest, ThemeFileContentsSetTheFlag)
{
    struct Case { const char* contents; bool light; };

    // Only the word itself counts, in any case and with white space around it; "lights" and "light
    // mode" mean dark.
    const Case cases[] = {
        { "light",        true },
        { "LIGHT",        true },
        { "Light",        true },
        { "light\n  ",    true },
        { "  light\r\n",  true },
        { "light mode",   false },
        { "dark",         false },
        { "DARK",         false },
        { "",             false },
        { "lights",       false },
    };

    const auto file = vav::getThemeFile();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("contents: \"") + c.contents + "\"");
        writeFile (file, c.contents);

        // Start from the opposite theme so that every case has to store its answer.
        vav::lightTheme = ! c.light;
        vav::loadThemeFile (file);
        EXPECT_EQ (vav::lightTheme.load(), c.light);
    }
}

TEST_F (ThemeTest, MissingThemeFileOrFolderInItsPlaceLeavesTheFlag)
{
    const auto file = vav::getThemeFile();

    for (const bool asFolder : { false, true })
    {
        file.deleteRecursively();

        if (asFolder)
        {
            ASSERT_TRUE (file.createDirectory().wasOk());
        }

        // Both starting values are needed: a loader that always stored the same theme would pass
        // with one of them.
        for (const bool initial : { false, true })
        {
            SCOPED_TRACE (juce::String (asFolder ? "folder" : "missing") + ", initially " + (initial ? "light" : "dark"));
            vav::lightTheme = initial;
            vav::loadThemeFile (file);
            EXPECT_EQ (vav::lightTheme.load(), initial);
        }
    }
}

TEST_F (ThemeTest, SavedThemeFileIsTheBareWordAndReadsBack)
{
    const auto file = vav::getThemeFile();

    for (const bool light : { true, false })
    {
        vav::lightTheme = light;
        vav::saveThemeFile (file);

        // Raw bytes are compared, so a trailing newline would fail. The second round writes the
        // shorter word over the longer: without truncation, "dark" over "light" would leave
        // "darkt".
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        EXPECT_EQ (bytes.toString(), light ? "light" : "dark");

        vav::lightTheme = ! light;
        vav::loadThemeFile (file);
        EXPECT_EQ (vav::lightTheme.load(), light);
    }
}

TEST_F (ThemeTest, WindowSizeFileContentsGiveTheWidth)
{
    struct Case { const char* contents; int width; };

    // Widths from 660 to 1760 are accepted, both ends included; the rest gives 1100. 4294968196 is
    // 2^32 + 900 and -4294966396 is -2^32 + 900, so either would become 900 if cut to 32 bits.
    const Case cases[] = {
        { "900",          900 },
        { "660",          660 },
        { "1760",         1760 },
        { "659",          1100 },
        { "1761",         1100 },
        { "-800",         1100 },
        { "+900",         900 },
        { "1200abc",      1200 },
        { "abc",          1100 },
        { "",             1100 },
        { " 900 \n",      900 },
        { "\t1000\r\n",   1000 },
        { "9.5e2",        1100 },
        // Wider than 32 bits: these must not wrap round into the accepted range.
        { "4294968196",   1100 },
        { "-4294966396",  1100 },
        { "99999999999999999999999999", 1100 },
    };

    const auto file = vav::getWindowSizeFile();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("contents: \"") + c.contents + "\"");
        writeFile (file, c.contents);
        EXPECT_EQ (vav::readWindowWidth (file), c.width);
    }
}

TEST_F (ThemeTest, MissingWindowSizeFileOrFolderInItsPlaceGivesTheDefaultWidth)
{
    const auto file = vav::getWindowSizeFile();
    file.deleteRecursively();
    EXPECT_EQ (vav::readWindowWidth (file), 1100);

    ASSERT_TRUE (file.createDirectory().wasOk());
    // The folder holds an entry named like an acceptable width, which must not be taken for
    // content.
    ASSERT_TRUE (file.getChildFile ("900").create().wasOk());
    EXPECT_EQ (vav::readWindowWidth (file), 1100);
}

TEST_F (ThemeTest, SettingsFilesThatAreNotSmallRegularFilesReadAtOnceAsUnreadable)
{
    // Each case makes the file at the given path; where it holds text, that text says
    // "light" or 900, so a file that was read shows in the result.
    using Maker = std::function<bool (const juce::File& file, const juce::String& text)>;

    auto padded = [] (int size)
    {
        // size is captured by value because the returned lambda outlives this call. For 4097 and
        // "light" it adds 4092 spaces, which are ignored when read, so only the size decides.
        return [size] (const juce::File& file, const juce::String& text)
        {
            return file.replaceWithText (text + juce::String::repeatedString (" ", size - text.length()));
        };
    };

    struct Case
    {
        const char* name;
        Maker make;
        bool read;
    };

    // Reading /dev/zero to its end would never finish, and opening a pipe for reading normally
    // blocks until a writer comes. The sizes 4096 and 4097 sit on either side of the limit.
    const Case cases[] = {
        { "a link to /dev/zero",
          [] (const juce::File& file, const juce::String&) { return juce::File ("/dev/zero").createSymbolicLink (file, true); },
          false },
        { "a named pipe", [] (const juce::File& file, const juce::String&) { return createNamedPipe (file); }, false },
        { "a file of 50 MB",
          [] (const juce::File& file, const juce::String& text)
          {
              // truncate extends the file with zero bytes to 52428800, keeping the text at the
              // front.
              return file.replaceWithText (text) && ::truncate (file.getFullPathName().toRawUTF8(), 50 << 20) == 0;
          },
          false },
        { "4097 bytes", padded (4097), false },
        { "4096 bytes", padded (4096), true },
        { "a link to a regular file",
          [] (const juce::File& file, const juce::String& text)
          {
              const auto target = file.getSiblingFile (file.getFileName() + ".real");
              return target.replaceWithText (text) && target.createSymbolicLink (file, true);
          },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        const auto themeFile = vav::getThemeFile();
        const auto sizeFile = vav::getWindowSizeFile();
        // The previous case's file, pipe or link must go, or createNamedPipe would fail on the
        // existing path.
        themeFile.deleteRecursively();
        sizeFile.deleteRecursively();
        ASSERT_TRUE (c.make (themeFile, "light"));
        ASSERT_TRUE (c.make (sizeFile, "900"));

        // The flag starts opposite to the expected result. An unreadable file therefore has to
        // switch it from light to dark, unlike a missing file, which leaves it alone.
        vav::lightTheme = ! c.read;
        // 0 is neither possible answer, so the comparison below cannot pass by accident.
        int width = 0;

        EXPECT_LT (durationOf ([&] { vav::loadThemeFile (themeFile); }), std::chrono::milliseconds (100));
        EXPECT_LT (durationOf ([&] { width = vav::readWindowWidth (sizeFile); }), std::chrono::milliseconds (100));

        EXPECT_EQ (vav::lightTheme.load(), c.read);
        EXPECT_EQ (width, c.read ? 900 : 1100);
    }
}
