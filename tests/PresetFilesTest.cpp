/*
 * Tests preset files from the folder listing through saving, loading and stepping to the menu,
 * using real files below a temporary home folder. The fixture writes files with chosen content,
 * PresetManager acts on them, and the results are read back as parameter values, currentPresetName
 * and the entries on disk. Stepping treats the factory presets and the sorted user files as one
 * ring, so many expectations are positions in that ring. Files written by writeValidPreset set
 * nothing but target, which lets its value tell which file was loaded. Two tests stand outside the
 * fixture, one for isSafeToParseAsXml and one for the shortening of names.
 */
#include "processor/ZavaProcessor.h"
#include "TestSupport.h"

#include <unistd.h>

namespace
{
    // Normalised values in parameter order. The seven that a preset holds come first, which
    // SaveThenLoadRestoresTheSevenValuesAndTheName relies on when it compares the indices 0 to 6.
    std::vector<float> allValues (ZavaProcessor& processor)
    {
        std::vector<float> values;

        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());

        return values;
    }

    // Wraps the body in a declaration and a root element. The root tag can be replaced to try
    // another spelling or a foreign document.
    juce::String presetDocument (const juce::String& body, const juce::String& rootTag = "DARODIDEV")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootTag + " product=\"VAV-ZAVA\">" + body
               + "</" + rootTag + ">";
    }

    class PresetFiles : public ::testing::Test
    {
    protected:
        // Works out the path from the temporary home without creating anything, unlike
        // PresetManager::getPresetFolder(), which creates the folder. Tests can therefore use it
        // to check that the folder is missing.
        juce::File presetFolder() const
        {
            return home.getDocuments().getChildFile ("RAROVUZ").getChildFile ("VAV-ZAVA").getChildFile ("Presets");
        }

        juce::File writePreset (const juce::String& fileName, const juce::String& content) const
        {
            // Several tests delete the folder between cases, so it is created again before each
            // write; for a folder that exists this does nothing.
            presetFolder().createDirectory();
            auto file = presetFolder().getChildFile (fileName);
            file.replaceWithText (content);
            return file;
        }

        juce::File writeValidPreset (const juce::String& name, float target) const
        {
            return writePreset (name + ".zovi", presetDocument ("<P id=\"target\" v=\"" + juce::String (target) + "\"/>"));
        }

        // Members are built in this order and destroyed in reverse: the temporary home exists
        // before the processor is created and outlasts it. presets refers into processor and so
        // has to follow it.
        TemporaryHome home;
        ZavaProcessor processor;
        PresetManager& presets = processor.presetManager;
    };
}

TEST_F (PresetFiles, FolderLivesUnderDocumentsAndIsCreatedOnEveryUse)
{
    // Shows that building the fixture, processor included, has not created the folder yet;
    // otherwise the checks below would prove nothing about getPresetFolder().
    ASSERT_FALSE (presetFolder().exists());

    EXPECT_EQ (PresetManager::getPresetFolder(), presetFolder());
    EXPECT_TRUE (presetFolder().isDirectory());

    // Removing the folder's grandparent checks that the whole path is made again on the next use,
    // and that a listing then comes back empty and does not fail.
    home.getDocuments().getChildFile ("RAROVUZ").deleteRecursively();
    EXPECT_TRUE (PresetManager::listUserPresets().isEmpty());
    EXPECT_TRUE (presetFolder().isDirectory());
}

TEST_F (PresetFiles, ListingTakesOnlyPresetFilesSortedIgnoringCase)
{
    // The content is no preset at all, so the listing must go by name alone; whether a file loads
    // is decided when it is opened. "zovi" has no dot and therefore no extension.
    for (const auto* name : { "beta.zovi", "Alpha.zovi", "gamma.zovi", "Delta.zovi", "notes.txt", "zovi" })
        writePreset (name, "x");

    // A folder with the right extension, and a preset file one level down: the first shows that
    // the type of entry counts, the second that subfolders are not searched.
    presetFolder().getChildFile ("Folder.zovi").createDirectory();
    presetFolder().getChildFile ("sub").getChildFile ("Inner.zovi").create();

    juce::StringArray names;

    for (const auto& file : PresetManager::listUserPresets())
        names.add (file.getFileName());

    // By character code the capitals would come first: Alpha, Delta, beta, gamma. Ignoring case
    // puts beta between them.
    EXPECT_EQ (names, juce::StringArray ({ "Alpha.zovi", "beta.zovi", "Delta.zovi", "gamma.zovi" }));
}

TEST_F (PresetFiles, SavedDefaultsAreTheExactFileLayout)
{
    ASSERT_TRUE (presets.savePreset ("Defaults"));

    const auto file = presetFolder().getChildFile ("Defaults.zovi");
    juce::MemoryBlock bytes;
    // Read as raw bytes so that the line ends and the blank line after the declaration take part
    // in the comparison.
    ASSERT_TRUE (file.loadFileAsData (bytes));

    // Seven of the nine parameters, in parameter order; output and mavoout stay out. Any change to
    // this text changes the files that users exchange, even if the reader would still accept them.
    const char* expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<DARODIDEV product=\"VAV-ZAVA\">\r\n"
        "  <P id=\"target\" v=\"-18.0\"/>\r\n"
        "  <P id=\"range\" v=\"6.0\"/>\r\n"
        "  <P id=\"speed\" v=\"50.0\"/>\r\n"
        "  <P id=\"music\" v=\"0.0\"/>\r\n"
        "  <P id=\"style\" v=\"0.0\"/>\r\n"
        "  <P id=\"breath\" v=\"1.0\"/>\r\n"
        "  <P id=\"sidechain\" v=\"0.0\"/>\r\n"
        "</DARODIDEV>\r\n";

    EXPECT_EQ (bytes.toString().toStdString(), std::string (expected));
    EXPECT_EQ (presets.currentPresetName, "Defaults");
}

TEST_F (PresetFiles, NumbersAreWrittenAsDoubles)
{
    // -17.5 has an exact binary form, so it is written short. 50.1f has not: widened to double it
    // is about 50.0999985, and the text keeps those digits, which is why it is compared with a
    // tolerance below.
    setPlain (processor, "target", -17.5f);
    setPlain (processor, "speed", 50.1f);
    const auto xml = presets.createPresetXml();

    EXPECT_EQ (xml->getChildByAttribute ("id", "target")->getStringAttribute ("v"), "-17.5");
    const auto speedText = xml->getChildByAttribute ("id", "speed")->getStringAttribute ("v");
    EXPECT_GT (speedText.length(), 10) << speedText << ": a float widened to double keeps its full digits";
    EXPECT_NEAR (speedText.getDoubleValue(), 50.1, 1.0e-5);
    EXPECT_EQ (xml->getChildByAttribute ("id", "output"), nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", "mavoout"), nullptr);
}

TEST_F (PresetFiles, SaveThenLoadRestoresTheSevenValuesAndTheName)
{
    // The order must stay that of the parameters, because the loop at the end uses index i both
    // for the value and for the ID in its message.
    const std::pair<const char*, float> values[] = {
        { "target", -31.5f }, { "range", 2.5f }, { "speed", 12.3f }, { "music", 77.7f },
        { "style", 1.0f }, { "breath", 0.0f }, { "sidechain", 1.0f },
    };

    for (const auto& [id, value] : values)
        setPlain (processor, id, value);

    ASSERT_TRUE (presets.savePreset ("Round Trip"));
    const auto saved = allValues (processor);

    // Recalling a factory preset moves the seven away from what was saved, so that equal values
    // afterwards have to come from the file.
    presets.loadFactoryPreset (7);
    setPlain (processor, "output", 4.0f);
    ASSERT_TRUE (presets.loadPresetFile (presetFolder().getChildFile ("Round Trip.zovi")));

    EXPECT_EQ (presets.currentPresetName, "Round Trip");

    const auto loaded = allValues (processor);

    // Compared without a tolerance: the digits written for a float widened to double are enough to
    // get the same normalised value back.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (loaded[i], saved[i]) << values[i].first;

    EXPECT_FLOAT_EQ (plainValue (processor, "output"), 4.0f) << "output is not part of a preset";
}

TEST_F (PresetFiles, LoadingSendsOneGesturePerAppliedParameter)
{
    // Output stands between two parameters that belong to a preset. It must be skipped without a
    // gesture of its own and without ending the load.
    const auto file = writePreset ("G.zovi", presetDocument ("<P id=\"range\" v=\"3\"/><P id=\"output\" v=\"3\"/>"
                                                             "<P id=\"style\" v=\"2\"/>"));
    GestureRecorder recorder (processor);
    ASSERT_TRUE (presets.loadPresetFile (file));

    // Two applied parameters with three events each: begin, the change itself, end. The ASSERT
    // also guards the indexing below, where events 0 to 2 belong to range (index 1) and events 3
    // to 5 to style (index 4).
    ASSERT_EQ (recorder.events.size(), 6u);
    EXPECT_EQ (recorder.events[0].kind, GestureRecorder::Event::begin);
    EXPECT_EQ (recorder.events[0].parameterIndex, 1);
    EXPECT_EQ (recorder.events[2].kind, GestureRecorder::Event::end);
    EXPECT_EQ (recorder.events[3].parameterIndex, 4);
}

TEST_F (PresetFiles, ReaderIsLenient)
{
    struct Case
    {
        const char* name;
        juce::String fileName;
        juce::String content;
        bool loads;
        // Holds just the parameters worth checking for a case. For a refused file it names target
        // with its starting value, which shows that the -30 in the file did not get through.
        std::vector<std::pair<const char*, float>> expected;
    };

    // Tags match in any case but IDs do not, so "Target" leaves target alone. Numbers are clamped
    // and put on the parameter's grid: target 5 becomes -6, speed 33.33 becomes 33.3, style 7
    // becomes 2. A missing v, "fast" and "nan" count as 0, which target clamps to -6. Parameters
    // that the file does not name keep their values, whereas a state restore returns them to their
    // defaults. A document that is malformed, cut off or too large is refused whole, even if a
    // good P element comes first.
    const Case cases[] = {
        { "tags in any case", "Case.zovi",
          presetDocument ("<p id=\"target\" v=\"-20\"/><P id=\"range\" v=\"4\"/>", "darodidev"),
          true, { { "target", -20.0f }, { "range", 4.0f } } },
        { "excluded and unknown IDs are skipped", "Skip.zovi",
          presetDocument ("<P id=\"output\" v=\"6\"/><P id=\"mavoout\" v=\"6\"/><P id=\"bogus\" v=\"1\"/>"
                          "<P id=\"Target\" v=\"-7\"/><P v=\"3\"/><P id=\"music\" v=\"25\"/>"),
          true, { { "output", 1.5f }, { "mavoout", -2.0f }, { "target", -24.0f }, { "music", 25.0f } } },
        { "missing v counts as 0, clamped", "NoValue.zovi",
          presetDocument ("<P id=\"target\"/><P id=\"range\"/><P id=\"speed\"/>"),
          true, { { "target", -6.0f }, { "range", 1.0f }, { "speed", 0.0f } } },
        { "out of range and off the grid", "Range.zovi",
          presetDocument ("<P id=\"target\" v=\"5\"/><P id=\"range\" v=\"-40\"/><P id=\"speed\" v=\"33.33\"/>"
                          "<P id=\"style\" v=\"7\"/>"),
          true, { { "target", -6.0f }, { "range", 1.0f }, { "speed", 33.3f }, { "style", 2.0f } } },
        { "leading number of v, not a number as 0", "Text.zovi",
          presetDocument ("<P id=\"music\" v=\"12.5 percent\"/><P id=\"speed\" v=\"fast\"/>"
                          "<P id=\"target\" v=\"nan\"/><P id=\"range\" v=\"inf\"/>"),
          true, { { "music", 12.5f }, { "speed", 0.0f }, { "target", -6.0f }, { "range", 12.0f } } },
        { "other children are ignored", "Other.zovi",
          presetDocument ("<Q id=\"target\" v=\"-30\"/>text<P id=\"music\" v=\"3\"><P id=\"range\" v=\"2\"/></P>"),
          true, { { "target", -24.0f }, { "music", 3.0f }, { "range", 9.5f } } },
        { "empty root", "Empty.zovi", "<DARODIDEV/>", true, { { "target", -24.0f } } },
        { "last dot starts the extension", "Live.Vocal.zovi", presetDocument (""), true, {} },
        { "other root tag", "Wrong.zovi", presetDocument ("<P id=\"target\" v=\"-30\"/>", "PRESET"), false,
          { { "target", -24.0f } } },
        { "not XML", "Broken.zovi", "<DARODIDEV><P id=\"target\" v=\"-30\"", false, { { "target", -24.0f } } },
        { "cut off in the root's start tag", "Cut.zovi", "<DARODIDEV", false, {} },
        { "cut off after the root's attribute", "Cut.zovi",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<DARODIDEV product=\"VAV-ZAVA\"", false, {} },
        { "cut off in the root's end tag", "Cut.zovi", presetDocument ("<P id=\"target\" v=\"-30\"/>").dropLastCharacters (1),
          false, { { "target", -24.0f } } },
        { "empty file", "Nothing.zovi", "", false, {} },
        { "document type declaration", "Declared.zovi",
          "<!DOCTYPE DARODIDEV SYSTEM \"/dev/zero\"><DARODIDEV><P id=\"target\" v=\"-30\"/></DARODIDEV>", false,
          { { "target", -24.0f } } },
        { "nested too deeply", "Deep.zovi",
          "<DARODIDEV><P id=\"target\" v=\"-30\"/>" + juce::String::repeatedString ("<P>", 300) + "</DARODIDEV>", false,
          { { "target", -24.0f } } },
        { "processing instruction before text", "Stuck.zovi",
          presetDocument ("<P id=\"target\" v=\"-30\"/><?pi?>text"), false, { { "target", -24.0f } } },
        { "undefined entity", "Entity.zovi", presetDocument ("<P id=\"target\" v=\"-30&x;\"/>"), false,
          { { "target", -24.0f } } },
        { "nothing but a byte-order mark", "Mark.zovi", juce::String::fromUTF8 ("\xef\xbb\xbf"), false, {} },
        { "attribute repeated", "Twice.zovi", presetDocument ("<P id=\"target\" v=\"-30\" v=\"-20\"/>"), false,
          { { "target", -24.0f } } },
        { "far larger than a preset", "Large.zovi",
          presetDocument ("<P id=\"target\" v=\"-30\"/>" + juce::String::repeatedString (" ", 1 << 20)), false,
          { { "target", -24.0f } } },
    };

    for (const auto& c : cases)
    {
        // Starting values that none of the files contain, set anew for each case. Those for output
        // and mavoout show that a preset leaves them alone; those for target and range show what a
        // skipped or refused element leaves behind.
        setPlain (processor, "target", -24.0f);
        setPlain (processor, "range", 9.5f);
        setPlain (processor, "output", 1.5f);
        setPlain (processor, "mavoout", -2.0f);
        presets.currentPresetName = "Before";

        const auto file = writePreset (c.fileName, c.content);
        EXPECT_EQ (presets.loadPresetFile (file), c.loads) << c.name;
        // The name follows the outcome: a loaded file gives its own name, a refused one leaves
        // "Before" in place.
        EXPECT_EQ (presets.currentPresetName, c.loads ? file.getFileNameWithoutExtension() : "Before") << c.name;

        for (const auto& [id, value] : c.expected)
            EXPECT_FLOAT_EQ (plainValue (processor, id), value) << c.name << ": " << id;
    }

    // Just the last dot starts the extension, so the name keeps its inner dot. The case above
    // compares with the same function and would not notice if it cut at the first dot.
    EXPECT_EQ (presetFolder().getChildFile ("Live.Vocal.zovi").getFileNameWithoutExtension(), "Live.Vocal");
}

TEST_F (PresetFiles, ReaderDecodesTheFileText)
{
    const auto xml = juce::String ("<DARODIDEV><P id=\"target\" v=\"-21\"/></DARODIDEV>");

    juce::MemoryOutputStream utf16le, utf16be, utf8, latin1;
    // The byte-order mark tells the reader which encoding follows: the same number is written as
    // FF FE here and as FE FF by the big-endian call.
    utf16le.writeShort ((short) 0xfeff);
    utf16be.writeShortBigEndian ((short) 0xfeff);

    for (auto p = xml.getCharPointer(); ! p.isEmpty();)
    {
        // The text is plain ASCII, so each character fits one 16-bit unit and the cast loses
        // nothing. A character beyond U+FFFF would need a surrogate pair.
        const auto c = (short) p.getAndAdvance();
        utf16le.writeShort (c);
        utf16be.writeShortBigEndian (c);
    }

    utf8.write ("\xef\xbb\xbf", 3);
    utf8 << xml;

    // 0xe9 followed by a space is not valid UTF-8, and there is no byte-order mark, so the reader
    // has to fall back to 8-bit text. An array and not a pointer, so that sizeof gives the length,
    // less 1 for the terminator.
    const char latin1Text[] = "<DARODIDEV><!-- caf\xe9 --><P id=\"target\" v=\"-21\"/></DARODIDEV>";
    latin1.write (latin1Text, sizeof (latin1Text) - 1);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool loads;
    };

    const Case cases[] = {
        { "UTF-16 little-endian", utf16le.getMemoryBlock(), true },
        { "UTF-16 big-endian", utf16be.getMemoryBlock(), true },
        { "UTF-8 with byte-order mark", utf8.getMemoryBlock(), true },
        { "8-bit text, read as Windows-1252", latin1.getMemoryBlock(), true },
    };

    for (const auto& c : cases)
    {
        // Set back to -24 before each case, because the files all carry -21 and a value left by
        // the case before would look like a successful load.
        setPlain (processor, "target", -24.0f);
        const auto file = presetFolder().getChildFile ("Encoded.zovi");
        presetFolder().createDirectory();
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        EXPECT_EQ (presets.loadPresetFile (file), c.loads) << c.name;
        EXPECT_FLOAT_EQ (plainValue (processor, "target"), c.loads ? -21.0f : -24.0f) << c.name;
    }
}

// Checks the test applied to text before it reaches the XML parser. It works on the characters and
// is not a full parse: text that is no proper XML, even an empty string, may pass as long as it
// holds nothing on the refused list.
TEST (XmlSafety, RefusesWhatTheParserCannotHandle)
{
    // The limit on '<' is inclusive: exactly maxXmlMarkupOpenings pass and one more does not.
    // "<!DOCTYPE" is matched to the letter and anywhere, so lower case or an inserted space
    // passes. A reference must be closed, known and between 1 and 0x10FFFF. A processing
    // instruction is accepted ahead of the root but not inside or after it. The byte counts given
    // to fromUTF8 cover the ill-formed sequences exactly: 3 + 2 + 8 = 13 for the first of them.
    const std::pair<juce::String, bool> cases[] = {
        { "<A><B/></A>", true },
        { juce::String::repeatedString ("<", maxXmlMarkupOpenings), true },
        { juce::String::repeatedString ("<", maxXmlMarkupOpenings + 1), false },
        { "<?xml version=\"1.0\"?><!DOCTYPE A><A/>", false },
        { "<A><!DOCTYPE A></A>", false },
        { "<<!DOCTYPE", false },
        { "<!doctype A><A/>", true },
        { "<!DOC TYPE A><A/>", true },
        { "<!-- DOCTYPE --><A/>", true },
        // An overlong encoding that the parser reads as '<' is not UTF-8, however few.
        { juce::String::fromUTF8 ("<A>\xc0\xbc!DOCTYPE", 13), false },
        { juce::String::repeatedString (juce::String::fromUTF8 ("\xc0\xbc", 2), maxXmlMarkupOpenings + 1), false },
        { juce::String::fromUTF8 ("\xc0\xbc", 2), false },
        { "", true },
        { "<A b=\"&amp;&AMP;&lt;&gt;&quot;&apos;&#60;&#x3C;&#x10FFFF;\">&amp;</A>", true },
        { "<A>&unknown;</A>", false },
        { "<A>&<B/>;</A>", false },
        { "<A>& </A>", false },
        { "<A>&#0;</A>", false },
        { "<A>&#x;</A>", false },
        { "<A>&#x110000;</A>", false },
        { "<A>&#123456789;</A>", false },
        { "<A>&#x3C</A>", false },
        { "<?xml version=\"1.0\"?><?other?>\n<A><!-- c -->b</A>", true },
        { "<A><?x?>b</A>", false },
        { "<A/><?x?>", false },
        { "< A><?x?></A>", false },
        { juce::String::fromUTF8 ("<A>caf\xc3\xa9</A>"), true },
        { juce::String::fromUTF8 ("<A>caf\xe9</A>", 11), false },
        { juce::String::fromUTF8 ("<A>\xed\xa0\x80</A>", 10), false },
        { juce::String::fromUTF8 ("<A>\xf0\x9f\x8e\xa4</A>", 11), true },
        { juce::String::fromUTF8 ("<A>\xc3", 4), false },
        { juce::String::fromUTF8 ("<A \x80/>", 6), false },
        { juce::String::fromUTF8 ("<A \xff\xff\xff\xff/>", 9), false },
    };

    // Cuts the text in the message to 40 characters, as some of the cases are long runs of
    // repeated markup.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (isSafeToParseAsXml (text), expected) << text.substring (0, 40);
}

TEST_F (PresetFiles, MissingFileChangesNothing)
{
    presets.currentPresetName = "Before";
    const auto before = allValues (processor);

    // Two kinds of nothing: a path in the preset folder with no file behind it, and a File with no
    // path at all. Both must return false before the name or a parameter is touched.
    EXPECT_FALSE (presets.loadPresetFile (presetFolder().getChildFile ("Gone.zovi")));
    EXPECT_FALSE (presets.loadPresetFile (juce::File()));
    EXPECT_EQ (presets.currentPresetName, "Before");
    EXPECT_EQ (allValues (processor), before);
}

TEST_F (PresetFiles, IndexMatchesFactoryNamesFirstThenFilesExactly)
{
    // None of these files is created. The lookup works on the names in the array it is given and
    // does not touch the disk.
    const juce::Array<juce::File> files { presetFolder().getChildFile ("Ballad.zovi"),
                                          presetFolder().getChildFile ("Mine.zovi"),
                                          presetFolder().getChildFile ("mine2.zovi") };

    // The ten factory presets take 0 to 9 and the files follow from 10, so Mine is 10 + 1 = 11 and
    // mine2 is 12. The file Ballad would be 10, but the factory preset of that name is found first
    // and gives 5. Case counts here, although the listing ignores it when sorting: "mine" is not
    // found.
    const std::pair<const char*, int> cases[] = {
        { "Default", 0 }, { "Ballad", 5 }, { "Audiobook", 9 }, { "Mine", 11 }, { "mine2", 12 },
        { "mine", -1 }, { "ballad", -1 }, { "", -1 }, { "Gone", -1 },
    };

    for (const auto& [name, expected] : cases)
    {
        presets.currentPresetName = name;
        EXPECT_EQ (presets.indexOfCurrentPreset (files), expected) << name;
    }
}

TEST_F (PresetFiles, StepOrderWrapsThroughFactoryAndUserPresets)
{
    struct Case
    {
        juce::String start;
        int delta;
        bool withFiles;
        juce::String expected;
    };

    // With files the ring has 13 places: 0 to 9 factory, then alpha 10, Ballad 11, Zed 12. From
    // Default, +15 is 15 - 13 = 2, Rap Steady, and -14 is -14 + 26 = 12, Zed. A name that is not
    // found leads to Default in both directions, not to the last entry.
    const Case cases[] = {
        { "Gone", 1, true, "Default" },
        { "Gone", -1, true, "Default" },
        { "Default", -1, false, "Audiobook" },
        { "Audiobook", 1, false, "Default" },
        { "Default", -1, true, "Zed" },
        { "Zed", 1, true, "Default" },
        { "Audiobook", 1, true, "alpha" },
        { "alpha", -1, true, "Audiobook" },
        { "alpha", 1, true, "Ballad" },       // the file, whose name is then the factory preset's
        { "Ballad", 1, true, "Hard Control" },
        { "Pop Vocal", 1, true, "Rap Steady" },
        { "Default", 15, true, "Rap Steady" },
        { "Default", -14, true, "Zed" },
    };

    for (const auto& c : cases)
    {
        presetFolder().deleteRecursively();

        if (c.withFiles)
        {
            // Written in another order than the listing gives, so the expected neighbours depend
            // on the sorting and not on the order of creation.
            writeValidPreset ("Zed", -10.0f);
            writeValidPreset ("alpha", -11.0f);
            writeValidPreset ("Ballad", -12.0f); // a factory name: the factory preset is meant
        }

        // Each start is a name as a state restore brings it back, not a file just loaded.
        presets.currentPresetName = c.start;
        // The case before may have landed on a file and left this set. For the start "Ballad" it
        // would then mean the file, and a step would go on to Zed instead of Hard Control.
        presets.currentPresetIsUserFile = false;
        presets.stepPreset (c.delta);
        EXPECT_EQ (presets.currentPresetName, c.expected) << c.start << " " << c.delta;
    }
}

TEST_F (PresetFiles, SteppingLoadsWhatItLandsOn)
{
    writeValidPreset ("alpha", -11.0f);
    // The last factory preset, so that a single step crosses over to the user files and the step
    // back crosses over again.
    presets.currentPresetName = "Audiobook";
    presets.stepPreset (1);
    EXPECT_FLOAT_EQ (plainValue (processor, "target"), -11.0f);

    presets.stepPreset (-1);
    // -20 and 9 are Audiobook's own values. The file alpha does not contain range, so the 9 shows
    // that the step back really recalled the factory preset and did not just change the name.
    EXPECT_FLOAT_EQ (plainValue (processor, "target"), -20.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "range"), 9.0f);
}

TEST_F (PresetFiles, SteppingSkipsFilesThatDoNotLoad)
{
    writeValidPreset ("A", -10.0f);
    // Cut off inside an element, yet it has the right extension, so it is listed between A and C
    // and the step has to try it.
    writePreset ("B.zovi", "<DARODIDEV><P id=\"target\"");
    writeValidPreset ("C", -12.0f);

    presets.currentPresetName = "A";
    presets.stepPreset (1);
    EXPECT_EQ (presets.currentPresetName, "C");
    EXPECT_FLOAT_EQ (plainValue (processor, "target"), -12.0f);

    // A skip continues in the direction of the step: coming back from C, the broken B leads on to
    // A and not back to C.
    presets.stepPreset (-1);
    EXPECT_EQ (presets.currentPresetName, "A");
    EXPECT_FLOAT_EQ (plainValue (processor, "target"), -10.0f);

    writePreset ("D.zovi", "not a preset");
    presets.currentPresetName = "C";
    presets.stepPreset (1);
    EXPECT_EQ (presets.currentPresetName, "Default") << "past the broken last file, wrapping to the start";

    // The same wrap the other way: from Default one step back lands on D first, which does not
    // load, and so goes on to C.
    presets.stepPreset (-1);
    EXPECT_EQ (presets.currentPresetName, "C");
}

TEST_F (PresetFiles, SavingNames)
{
    struct Case
    {
        juce::String typed;
        // An empty name means that nothing may be saved: no file, no new preset name and no call
        // of the callback.
        juce::String expectedFile;
    };

    const auto codePoint = [] (juce::juce_wchar c) { return juce::String::charToString (c); };

    // Characters that a file name cannot hold are dropped, not replaced, and the ends are trimmed:
    // "  My: Vocal? " becomes "My Vocal". What remains is cut to 128 characters. Dropping a code
    // point from the middle leaves the spaces on both sides, hence the two in "Odd  name". If
    // nothing is left, the save is given up.
    const Case cases[] = {
        { "  My: Vocal? ", "My Vocal.zovi" },
        { "Default", "Default.zovi" },
        { "a/b\\c", "abc.zovi" },
        // A leading '~' would otherwise name a path below the home folder.
        { "~", "~.zovi" },
        { "~tilde", "~tilde.zovi" },
        { "~/x", "~x.zovi" },
        { juce::String::repeatedString ("n", 200), juce::String::repeatedString ("n", 128) + ".zovi" },
        { "", {} },
        { "   \t ", {} },
        { "???", {} },
        { " \"*<>|\" ", {} },
        // Pasted text is decoded leniently and may hold code points that are no characters.
        { "Odd " + codePoint (0x140000) + " name", "Odd  name.zovi" },
        { "Sur" + codePoint (0xd800) + "rogate" + codePoint (0xdfff), "Surrogate.zovi" },
        { codePoint (0x110000) + codePoint (0xdc00), {} },
    };

    for (const auto& c : cases)
    {
        presetFolder().deleteRecursively();
        presets.currentPresetName = "Before";

        int done = 0;
        presets.savePresetFromDialog (PresetManager::saveButtonResult, c.typed, [&done] { ++done; });

        // Looks for folders as well as files and searches below them, so a name such as "a/b" that
        // created a subfolder would be noticed.
        const auto written = presetFolder().findChildFiles (juce::File::findFilesAndDirectories, true);

        if (c.expectedFile.isEmpty())
        {
            EXPECT_TRUE (written.isEmpty()) << '"' << c.typed << '"';
            EXPECT_EQ (presets.currentPresetName, "Before") << '"' << c.typed << '"';
            EXPECT_EQ (done, 0) << '"' << c.typed << '"';
        }
        else
        {
            // An ASSERT, as the next lines read written[0].
            ASSERT_EQ (written.size(), 1) << '"' << c.typed << '"';
            EXPECT_EQ (written[0].getFileName(), c.expectedFile);
            // Makes sure that a name which looks like a path did not put a second copy into the
            // working directory.
            EXPECT_FALSE (juce::File (juce::File::getCurrentWorkingDirectory().getFullPathName() + "/" + c.expectedFile).exists());
            EXPECT_EQ (presets.currentPresetName, written[0].getFileNameWithoutExtension());
            EXPECT_EQ (done, 1);
        }
    }
}

TEST_F (PresetFiles, SavingReplacesAnExistingFileWithoutAsking)
{
    // Content that is not even XML: saving must replace it without trying to read it.
    const auto file = writePreset ("Mine.zovi", "old content");
    setPlain (processor, "target", -33.0f);

    ASSERT_TRUE (presets.savePreset ("Mine"));
    EXPECT_TRUE (file.loadFileAsString().contains ("v=\"-33.0\""));
    // Replaced in place, so one file remains, with no numbered copy or left-over temporary file of
    // the same extension in the list.
    EXPECT_EQ (PresetManager::listUserPresets().size(), 1);
}

TEST_F (PresetFiles, FailedWriteChangesNothing)
{
    // A folder where the file should go makes the final move fail.
    presetFolder().getChildFile ("Blocked.zovi").getChildFile ("inside").create();
    presets.currentPresetName = "Before";

    // The preset name may change only once the file is in place; otherwise the current name would
    // stand for a preset that does not exist.
    EXPECT_FALSE (presets.savePreset ("Blocked"));
    EXPECT_EQ (presets.currentPresetName, "Before");
    // The folder in the way must still be there: a save may replace a file of that name but not
    // clear away a folder.
    EXPECT_TRUE (presetFolder().getChildFile ("Blocked.zovi").isDirectory());
}

TEST_F (PresetFiles, EntriesThatAreNotRegularFilesAreNeitherListedNorOpened)
{
    struct Case
    {
        const char* name;
        // Creates the entry at the given path and returns whether that worked. The caller asserts
        // the result, since without the entry the rest of the case would test nothing.
        std::function<bool (const juce::File&)> make;
        bool isPreset;
    };

    const Case cases[] = {
        { "a named pipe", [] (const juce::File& file) { return createNamedPipe (file); }, false },
        { "a link to /dev/null", [] (const juce::File& file) { return juce::File ("/dev/null").createSymbolicLink (file, true); },
          false },
        { "a link to a preset file",
          [this] (const juce::File& file)
          {
              // The link's target lies outside the preset folder, so it does not appear in the
              // listing itself. Captures this because home belongs to the fixture.
              const auto target = home.getHome().getChildFile ("Linked.zovi");
              return target.replaceWithText (presetDocument ("<P id=\"target\" v=\"-13\"/>"))
                  && target.createSymbolicLink (file, true);
          },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        presetFolder().deleteRecursively();
        const auto first = writeValidPreset ("A", -10.0f);
        writeValidPreset ("C", -12.0f);
        const auto entry = presetFolder().getChildFile ("B.zovi");
        ASSERT_TRUE (c.make (entry));

        juce::StringArray listed;

        for (const auto& file : PresetManager::listUserPresets())
            listed.add (file.getFileName());

        EXPECT_EQ (listed, c.isPreset ? juce::StringArray ({ "A.zovi", "B.zovi", "C.zovi" })
                                      : juce::StringArray ({ "A.zovi", "C.zovi" }));

        // Loaded from the file so that the step has a definite start: from A the next entry is B
        // if it counts as a preset, and C if not.
        ASSERT_TRUE (presets.loadPresetFile (first));
        // An ordinary open of a named pipe for reading waits until somebody opens it for writing,
        // which nobody does here. The time limit checks that the entry's type is examined before
        // it is opened.
        EXPECT_LT (durationOf ([&] { presets.stepPreset (1); }), std::chrono::milliseconds (100));
        EXPECT_EQ (presets.currentPresetName, c.isPreset ? "B" : "C");

        // A menu shows the list it was built from, in which the entry may still be.
        presets.currentPresetName = "Before";
        bool loaded = false;
        // Leaving the entry out of the listing is not enough, so loadPresetFile has to make the
        // same check itself. The link to a preset still loads and gives the link's name, B, not
        // that of its target.
        EXPECT_LT (durationOf ([&] { loaded = presets.loadPresetFile (entry); }), std::chrono::milliseconds (100));
        EXPECT_EQ (loaded, c.isPreset);
        EXPECT_EQ (presets.currentPresetName, c.isPreset ? "B" : "Before");
    }
}

TEST_F (PresetFiles, LongNamesAreShortenedSoThatTheSaveSucceeds)
{
    presetFolder().createDirectory();
    // pathconf needs an existing folder, which is why it is created first. It returns -1 if it
    // fails or if there is no limit, and the ASSERT below stops the test in both cases.
    const auto limit = (int) ::pathconf (presetFolder().getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    ASSERT_GT (limit, 100);

    // The name and the temporary file written first, the name with "_temp", up to 16
    // hex digits and the extension, must both fit; JUCE itself keeps 128 characters.
    const auto longestFitting = [limit] (int bytesPerCharacter)
    {
        // With a limit of 255 bytes, 255 - 26 = 229 are left for the name: 114 characters of two
        // bytes or 76 of three. At one byte per character 229 would fit, so there the 128 decides.
        return juce::jmin (128, (limit - 5 - 16 - 5) / bytesPerCharacter);
    };

    struct Case
    {
        const char* name;
        juce::String typed;
        int expectedLength;
        bool alreadySaved;
    };

    const auto e = juce::String::fromUTF8 ("\xc3\xa9");
    const auto sheng = juce::String::fromUTF8 ("\xe5\xa3\xb0");

    const Case cases[] = {
        { "120 two-byte characters", juce::String::repeatedString (e, 120), longestFitting (2), false },
        { "80 three-byte characters", juce::String::repeatedString (sheng, 80), longestFitting (3), false },
        { "the shortened name of a preset already saved", juce::String::repeatedString (e, 120), longestFitting (2), true },
        { "300 ASCII characters, as ever", juce::String::repeatedString ("a", 300), 128, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        presetFolder().deleteRecursively();
        // substring counts characters, as expectedLength does, so the expected name cannot end in
        // the middle of a multi-byte character.
        const auto expectedName = c.typed.substring (0, c.expectedLength);

        // The file that the shortened name leads to exists already. The save has to replace it, so
        // that one file is found below and it holds the new -31 instead of -10.
        if (c.alreadySaved)
            writeValidPreset (expectedName, -10.0f);

        setPlain (processor, "target", -31.0f);
        presets.currentPresetName = "Before";
        int done = 0;
        presets.savePresetFromDialog (PresetManager::saveButtonResult, c.typed, [&done] { ++done; });

        const auto written = presetFolder().findChildFiles (juce::File::findFiles, false);
        ASSERT_EQ (written.size(), 1);
        EXPECT_EQ (written[0].getFileName(), expectedName + ".zovi");
        EXPECT_EQ (presets.currentPresetName, expectedName);
        EXPECT_EQ (done, 1);

        // Moves target away from what was saved, so that the -31 below has to come out of the
        // file.
        setPlain (processor, "target", -20.0f);
        ASSERT_TRUE (presets.loadPresetFile (written[0]));
        EXPECT_FLOAT_EQ (plainValue (processor, "target"), -31.0f);
    }
}

// The limit is for the whole file name in bytes, so 29 leaves 3 for the preset name. An accented
// letter takes 2, so a second one does not fit and is dropped whole. The emoji needs 4: nothing is
// left at 29, all of it at 30. "ab cd" is cut to "ab " and trimmed again. Limits of 26 or less
// leave no room and give an empty name.
TEST (SavedPresetName, IsCutBetweenCharacters)
{
    // 26 bytes go to the extension and the temporary file's additions.
    const std::tuple<const char*, int, const char*> cases[] = {
        { "abc", 29, "abc" },
        { "abcd", 29, "abc" },
        { "\xc3\xa9\xc3\xa9", 29, "\xc3\xa9" },
        { "a\xe5\xa3\xb0", 29, "a" },
        { "\xf0\x9f\x8e\xa4", 29, "" },
        { "\xf0\x9f\x8e\xa4", 30, "\xf0\x9f\x8e\xa4" },
        { "ab cd", 29, "ab" },
        { "  a:b  ", 40, "ab" },
        { "abc", 26, "" },
        { "abc", 0, "" },
    };

    for (const auto& [name, limit, expected] : cases)
        EXPECT_EQ (PresetManager::getSavedPresetName (juce::String::fromUTF8 (name), limit), juce::String::fromUTF8 (expected))
            << name << " in " << limit << " bytes";
}

TEST_F (PresetFiles, SteppingGoesOnFromTheUserFileThatWasLoaded)
{
    // The two neighbours make the meaning of "Ballad" visible: from the file a step leads to Zzz
    // or Aaa, from the factory preset of the same name to Hard Control.
    const auto first = writeValidPreset ("Aaa", -10.0f);
    const auto ballad = writeValidPreset ("Ballad", -12.0f);
    writeValidPreset ("Zzz", -14.0f);

    // A state saved by another processor that had just the name set. The state holds the name but
    // not that it belonged to a file, so after a restore "Ballad" means the factory preset, even
    // if the file was loaded before.
    const auto restoredBallad = [this]
    {
        ZavaProcessor other;
        other.presetManager.currentPresetName = "Ballad";
        juce::MemoryBlock blob;
        other.getStateInformation (blob);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    };

    struct Case
    {
        const char* name;
        std::function<void()> reachBallad;
        int delta;
        juce::String expected;
    };

    // The menu case uses base + 1 because the listing is Aaa, Ballad, Zzz and the items count from
    // 0. Loading, choosing, stepping onto and saving a file all mark the name as a file's; a
    // factory recall, a change of program and a state restore take the mark away.
    const Case cases[] = {
        { "user Ballad loaded", [&] { presets.loadPresetFile (ballad); }, 1, "Zzz" },
        { "user Ballad chosen from the menu",
          [&] { presets.handlePresetMenuResult (PresetManager::userPresetItemBase + 1, PresetManager::listUserPresets(), nullptr, {}); },
          1, "Zzz" },
        { "user Ballad reached by a step", [&] { presets.loadPresetFile (first); presets.stepPreset (1); }, 1, "Zzz" },
        { "user Ballad saved", [&] { presets.savePreset ("Ballad"); }, 1, "Zzz" },
        { "back from user Ballad", [&] { presets.loadPresetFile (ballad); }, -1, "Aaa" },
        { "factory Ballad recalled after the file", [&] { presets.loadPresetFile (ballad); presets.loadFactoryPreset (5); },
          1, "Hard Control" },
        { "factory Ballad as the host's program after the file",
          [&] { presets.loadPresetFile (ballad); processor.setCurrentProgram (5); }, 1, "Hard Control" },
        { "Ballad restored with the state after the file", [&] { presets.loadPresetFile (ballad); restoredBallad(); },
          1, "Hard Control" },
        { "Ballad restored with the state alone", restoredBallad, 1, "Hard Control" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Ends whatever the case before left, above all the mark that the current preset is a user
        // file. Otherwise "Ballad restored with the state alone" would not begin without it.
        presets.loadFactoryPreset (0);
        c.reachBallad();
        // The name is the same in all the cases, so it cannot show which Ballad is meant. That
        // comes out in the step that follows.
        ASSERT_EQ (presets.currentPresetName, "Ballad");

        presets.stepPreset (c.delta);
        EXPECT_EQ (presets.currentPresetName, c.expected);
    }
}

namespace
{
    juce::StringArray fileNamesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;

        for (const auto& file : files)
            names.add (file.getFileName());

        return names;
    }

    /** The texts of the menu's user items, in menu order. */
    juce::StringArray userItemsOf (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;

        // User items are recognised by their ID: from userPresetItemBase up to, but not including,
        // savePresetItemId. Factory items, separators and the save item fall outside that range.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (const auto id = it.getItem().itemID; id >= PresetManager::userPresetItemBase && id < PresetManager::savePresetItemId)
                texts.add (it.getItem().text);

        return texts;
    }
}

TEST_F (PresetFiles, NamesThatAreNotUtf8AreNeitherListedNorSteppedOnto)
{
    // Each is a whole preset file of its own; only its name is wrong.
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        { "a Windows-1252 euro sign first", { "\x80" "50 lead vocal.zovi" } },
        { "a Latin-1 e acute", { "Caf\xe9 Vocal.zovi" } },
        { "a Windows-1252 apostrophe", { "Bob\x92s take.zovi" } },
        { "a lead byte beyond U+10FFFF", { "Odd \xf5\x80\x80\x80 name.zovi" } },
        { "U+110000", { "\xf4\x90\x80\x80.zovi" } },
        { "an overlong slash", { "\xc0\xaf.zovi" } },
        { "an overlong slash in three bytes", { "x\xe0\x80\xaf.zovi" } },
        { "an overlong euro sign in four bytes", { "\xf0\x82\x82\xac.zovi" } },
        { "a surrogate", { "\xed\xa0\x80.zovi" } },
        { "all of them in one folder",
          { "\x80" "50 lead vocal.zovi", "Caf\xe9 Vocal.zovi", "Bob\x92s take.zovi", "Odd \xf5\x80\x80\x80 name.zovi",
            "\xf4\x90\x80\x80.zovi", "\xc0\xaf.zovi", "x\xe0\x80\xaf.zovi", "\xf0\x82\x82\xac.zovi", "\xed\xa0\x80.zovi" } },
    };

    // A bound on time as well as on the result: a name that cannot be decoded must not keep the
    // listing, a step or the menu busy.
    const auto atOnce = std::chrono::milliseconds (100);

    for (const auto& [name, badNames] : cases)
    {
        SCOPED_TRACE (name);
        removeRecursively (presetFolder());
        // One good file on each side of the letters gives the steps below something to land on,
        // and shows that a bad name does not take its neighbours out of the listing.
        writeValidPreset ("Alpha", -10.0f);
        writeValidPreset ("Omega", -12.0f);

        for (const auto& badName : badNames)
            ASSERT_TRUE (writeFileNamedByBytes (presetFolder(), badName, presetDocument ("<P id=\"target\" v=\"-13\"/>")));

        juce::Array<juce::File> listed;
        EXPECT_LT (durationOf ([&] { listed = PresetManager::listUserPresets(); }), atOnce);
        EXPECT_EQ (fileNamesOf (listed), juce::StringArray ({ "Alpha.zovi", "Omega.zovi" }));

        presets.currentPresetName = "Audiobook";

        // With two files the ring has 12 places. From Audiobook at 9 the steps go to 10, 11, round
        // to 0, then back to 11 and 10. The badly named files carry -13, so landing on one of them
        // would show in target as well as in the name.
        for (const auto& [delta, expected, target] : { std::tuple (1, "Alpha", -10.0f), std::tuple (1, "Omega", -12.0f),
                                                       std::tuple (1, "Default", -18.0f), std::tuple (-1, "Omega", -12.0f),
                                                       std::tuple (-1, "Alpha", -10.0f) })
        {
            EXPECT_LT (durationOf ([&] { presets.stepPreset (delta); }), atOnce);
            EXPECT_EQ (presets.currentPresetName, expected);
            EXPECT_FLOAT_EQ (plainValue (processor, "target"), target);
        }

        // What the menu does when it opens, and a choice from it.
        juce::PopupMenu menu;
        EXPECT_LT (durationOf ([&] { menu = presets.buildPresetMenu (PresetManager::listUserPresets()); }), atOnce);
        EXPECT_EQ (userItemsOf (menu), juce::StringArray ({ "Alpha", "Omega" }));

        // The item's number is an index into the list passed along with it, so base + 1 is the
        // second file, Omega. The list must be the one that the menu shows.
        presets.handlePresetMenuResult (PresetManager::userPresetItemBase + 1, PresetManager::listUserPresets(), nullptr, {});
        EXPECT_EQ (presets.currentPresetName, "Omega");
    }
}

TEST_F (PresetFiles, NamesThatAreUtf8AreListedLoadedAndSavedBack)
{
    struct Case
    {
        const char* name;
        // Kept as bytes, so that the name reaches the file system unchanged and can be compared
        // byte for byte with what the listing returns.
        std::string fileName;
    };

    const Case cases[] = {
        { "an e acute", "Vocal \xc3\xa9.zovi" },
        { "a Chinese character", "\xe5\xa3\xb0 Vox.zovi" },
        { "an emoji", "\xf0\x9f\x8e\xa4 Take.zovi" },
        { "a tab", "Tab\tName.zovi" },
        { "another control character", "Esc\x1b Take.zovi" },
        { "the extension in capitals", "UPPER.ZOVI" },
        { "a hidden file", ".hidden.zovi" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        removeRecursively (presetFolder());
        presetFolder().createDirectory();
        ASSERT_TRUE (writeFileNamedByBytes (presetFolder(), c.fileName, presetDocument ("<P id=\"target\" v=\"-13\"/>")));

        const auto listed = PresetManager::listUserPresets();
        ASSERT_EQ (listed.size(), 1);
        EXPECT_EQ (listed[0].getFileName().toStdString(), c.fileName);

        const auto fileName = juce::String::fromUTF8 (c.fileName.data(), (int) c.fileName.size());
        // Drops the five characters of the extension in either case, so "UPPER.ZOVI" gives the
        // preset name "UPPER" and ".hidden.zovi" gives ".hidden".
        const auto presetName = fileName.dropLastCharacters (5);
        presets.currentPresetName = "Audiobook";
        // From the last factory preset one step leads to the single file in the folder, so the
        // name has to survive listing, loading and becoming the current name.
        presets.stepPreset (1);
        EXPECT_EQ (presets.currentPresetName, presetName);
        EXPECT_FLOAT_EQ (plainValue (processor, "target"), -13.0f);

        // Saved back at once, under the name the dialog proposes.
        setPlain (processor, "target", -21.0f);
        int done = 0;
        // Takes the text that the dialog would offer, so a name that came from a file must pass
        // the clean-up for typed names unchanged, tabs and other control characters included.
        presets.savePresetFromDialog (PresetManager::saveButtonResult, presets.getSaveDialogContent().initialText,
                                      [&done] { ++done; });
        EXPECT_EQ (done, 1);
        EXPECT_EQ (presets.currentPresetName, presetName);

        const auto saved = presetFolder().getChildFile (presetName + ".zovi");
        // Checks for the file and not for a count of one: the save writes the extension in small
        // letters, so next to "UPPER.ZOVI" a second file can appear where the file system tells
        // case apart.
        EXPECT_TRUE (PresetManager::listUserPresets().contains (saved));

        // A third value, neither the -13 first written nor the -21 just saved, so that the load
        // below has to bring back the saved one.
        setPlain (processor, "target", -30.0f);
        ASSERT_TRUE (presets.loadPresetFile (saved));
        EXPECT_FLOAT_EQ (plainValue (processor, "target"), -21.0f);
    }
}
