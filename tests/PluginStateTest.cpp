/*
 * Checks that a processor's saved state survives the trip through getStateInformation and
 * setStateInformation, and that damaged data leaves the processor as it was. The helpers build
 * blobs by hand from XML text, with control over the magic number, the length field and the
 * closing zero byte, and takeSnapshot reduces a processor to values that can be compared. A
 * typical test brings the processor into a known condition, applies a blob and compares snapshots
 * or plain parameter values. Several loops set a marker such as the name "Before" ahead of a case,
 * so that a result cannot be left over from the case before.
 */
#include "processor/ZavaProcessor.h"
#include "TestSupport.h"

#include <optional>

namespace
{
    // Written little-endian this becomes the bytes 0x56 0x43 0x32 0x21, the "VC2!" that
    // BlobLayoutIsJuceBinaryXml finds at the start of a blob.
    constexpr juce::uint32 stateMagic = 0x21324356;

    // The part of a processor that a state has to bring back. The floats are compared with == and
    // no tolerance, so a restore that lands one rounding step away counts as a difference.
    struct Snapshot
    {
        std::vector<float> values;
        juce::String presetName;
        bool autoOut = false;

        bool operator== (const Snapshot& other) const
        {
            return values == other.values && presetName == other.presetName && autoOut == other.autoOut;
        }

        // GoogleTest finds this through argument-dependent lookup when a comparison fails; without
        // it the message would show raw bytes instead of the name, the switch and the values.
        friend void PrintTo (const Snapshot& s, std::ostream* os)
        {
            *os << "{ name \"" << s.presetName << "\", autoOut " << s.autoOut << ", values";

            for (auto v : s.values)
                *os << ' ' << v;

            *os << " }";
        }
    };

    // The values are normalised to 0..1 and stand in the order of getParameters(), so two
    // snapshots are comparable position by position as long as both processors list their
    // parameters in the same order.
    Snapshot takeSnapshot (ZavaProcessor& processor)
    {
        Snapshot s;

        for (auto* p : processor.getParameters())
            s.values.push_back (p->getValue());

        s.presetName = processor.presetManager.currentPresetName;
        s.autoOut = processor.autoOut.load();
        return s;
    }

    juce::MemoryBlock stateOf (ZavaProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Reads four bytes with no range check: the block must hold at least offset + 4 bytes. Offset
    // 4 is the length field, behind the magic number.
    juce::uint32 wordAt (const juce::MemoryBlock& block, size_t offset)
    {
        return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
    }

    /** A blob around the given bytes of XML text, UTF-8 or not; the length field
        defaults to their number. */
    juce::MemoryBlock makeBlobOfBytes (const std::string& xmlBytes,
                                       std::optional<int> lengthField = {},
                                       bool trailingZero = true,
                                       juce::uint32 magic = stateMagic)
    {
        juce::MemoryOutputStream out;
        // writeInt stores the low byte first on any platform, which is the order wordAt reads.
        out.writeInt ((int) magic);
        // The optional keeps an explicit 0 apart from "not given": makeBlob (text, 0) really
        // writes a length of 0, while {} writes the number of bytes.
        out.writeInt (lengthField.value_or ((int) xmlBytes.size()));
        out.write (xmlBytes.data(), xmlBytes.size());

        // The zero byte is not counted in the length field, so a whole blob is 4 + 4 + length + 1
        // bytes long. The 9 that the tests subtract comes from here.
        if (trailingZero)
            out.writeByte (0);

        return out.getMemoryBlock();
    }

    /** A blob around the given XML text; the length field defaults to the text's size. */
    juce::MemoryBlock makeBlob (const juce::String& xmlText,
                                std::optional<int> lengthField = {},
                                bool trailingZero = true,
                                juce::uint32 magic = stateMagic)
    {
        // toStdString gives UTF-8, so the default length counts bytes and not characters: an e
        // acute adds 2 to it.
        return makeBlobOfBytes (xmlText.toStdString(), lengthField, trailingZero, magic);
    }

    juce::String stateXml (const juce::String& rootAttributes, const juce::String& children = {})
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ZOZOZIR " + rootAttributes + ">" + children + "</ZOZOZIR>";
    }

    void apply (ZavaProcessor& processor, const juce::MemoryBlock& blob)
    {
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    // GoogleTest builds a new fixture for each TEST_F, so a test starts with a processor at its
    // defaults and leaves nothing behind for the next.
    class PluginState : public ::testing::Test
    {
    protected:
        /** Moves every parameter, the name and the switch away from their defaults. */
        void moveAwayFromDefaults()
        {
            // Plain values, not normalised ones. Breath goes to 0 because its default is 1,
            // whereas sidechain goes to 1 because its default is 0.
            const std::pair<const char*, float> values[] = {
                { "target", -27.5f }, { "range", 9.5f }, { "speed", 80.3f }, { "music", 42.1f },
                { "style", 2.0f }, { "breath", 0.0f }, { "sidechain", 1.0f }, { "output", -3.4f },
                { "mavoout", 5.25f },
            };

            for (const auto& [id, value] : values)
                setPlain (processor, id, value);

            // Markup characters and quotes make the name depend on correct escaping when it is
            // written as an attribute.
            processor.presetManager.currentPresetName = "Kept <&> \"name\"";
            processor.autoOut = true;
        }

        ZavaProcessor processor;
    };
}

TEST_F (PluginState, RoundTripRestoresParametersNameAndSwitch)
{
    moveAwayFromDefaults();
    const auto saved = takeSnapshot (processor);
    const auto blob = stateOf (processor);

    // A second processor still has its defaults, so it can match the saved snapshot only through
    // what the blob carries.
    ZavaProcessor restored;
    apply (restored, blob);

    EXPECT_EQ (takeSnapshot (restored), saved);
    // Equal snapshots would also result if moveAwayFromDefaults had moved nothing. These two fixed
    // numbers rule that out.
    EXPECT_FLOAT_EQ (plainValue (restored, "speed"), 80.3f);
    EXPECT_FLOAT_EQ (plainValue (restored, "mavoout"), 5.25f);
    EXPECT_EQ (stateOf (restored), blob);
}

TEST_F (PluginState, BlobLayoutIsJuceBinaryXml)
{
    const auto blob = stateOf (processor);
    const auto* bytes = static_cast<const char*> (blob.getData());

    // Has to come first and has to be an ASSERT: the lines below index into the block and subtract
    // 9 from an unsigned size, which would wrap round for a shorter blob.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    EXPECT_EQ ((size_t) wordAt (blob, 4), blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) blob.getSize() - 9);
    // Pins the exact start of the text: one space after the declaration instead of a line break,
    // and the attributes in the order preset, version, autoOut.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
                                  "<ZOZOZIR preset=\"Default\" version=\"1.0.0\" autoOut=\"0\"><PARAM id=\""))
        << text;
    EXPECT_TRUE (text.endsWith ("</ZOZOZIR>")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // One PARAM for each of the nine parameters that moveAwayFromDefaults lists, output and
    // mavoout included, although preset files leave those two out.
    EXPECT_EQ (xml->getNumChildElements(), 9);

    for (auto* child : xml->getChildIterator())
        EXPECT_TRUE (child->hasTagName ("PARAM") && child->hasAttribute ("id") && child->hasAttribute ("value"));
}

// The bytes may depend on the processor's values alone. A counter or a time in the text, or a
// first save that altered the processor, would make the second blob differ.
TEST_F (PluginState, UnchangedProcessorWritesIdenticalBlobs)
{
    moveAwayFromDefaults();
    const auto first = stateOf (processor);
    const auto second = stateOf (processor);

    EXPECT_EQ (first, second);
    EXPECT_EQ ((size_t) wordAt (second, 4) + 9, second.getSize());
}

TEST_F (PluginState, WritingReplacesOldContentOfTheBlock)
{
    // The block starts with 100000 zero bytes, far more than a state needs. A writer that appended
    // to it or kept its old size would not match a block that started empty.
    juce::MemoryBlock block (100000, true);
    processor.getStateInformation (block);

    EXPECT_EQ (block, stateOf (processor));
}

TEST_F (PluginState, RejectedBlobsChangeNothing)
{
    // The base for many of the cases below. They spoil one thing in it, and as the end of the test
    // applies it unspoilt, a refusal must come from the spoilt part.
    const auto validText = stateXml ("preset=\"Changed\" version=\"1.0.0\" autoOut=\"0\"",
                                     "<PARAM id=\"target\" value=\"-30.0\"/>");
    const auto valid = makeBlob (validText);

    auto truncatedTo = [&] (size_t size)
    {
        return juce::MemoryBlock (valid.getData(), size);
    };

    // Offsets count from the start of the blob, so a position in the text needs 8 added for the
    // header. "autoOut" begins at 81 in validText, which puts the zero byte at 89; the length
    // field cuts at the same place with a plain 81.
    auto withZeroAt = [&] (size_t offset)
    {
        auto copy = valid;
        copy[offset] = 0;
        return copy;
    };

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "header only", truncatedTo (8) },
        { "other magic number", makeBlob (validText, {}, true, 0x21324357) },
        { "magic number big-endian", makeBlob (validText, {}, true, 0x56433221) },
        { "length 0", makeBlob (validText, 0) },
        { "negative length", makeBlob (validText, -1) },
        { "most negative length", makeBlob (validText, std::numeric_limits<int>::min()) },
        { "text starts with a zero byte", withZeroAt (8) },
        { "attribute without a value", makeBlob ("<?xml version=\"1.0\"?> <ZOZOZIR preset \"Changed\"/>") },
        { "illegal character", makeBlob ("<ZOZOZIR preset=\"Changed\" %><PARAM id=\"target\" value=\"-30\"/></ZOZOZIR>") },
        { "no tag name", makeBlob ("< preset=\"Changed\"/>") },
        { "not XML", makeBlob ("preset=Changed") },
        { "other root tag", makeBlob ("<OTHER preset=\"Changed\" autoOut=\"0\"><PARAM id=\"target\" value=\"-30\"/></OTHER>") },
        { "root tag with a prefix", makeBlob ("<ZOZOZIRX preset=\"Changed\" autoOut=\"0\"/>") },
        { "document type declaration",
          makeBlob ("<!DOCTYPE ZOZOZIR [<!ENTITY n \"Changed\">]><ZOZOZIR preset=\"&n;\" autoOut=\"0\"/>") },
        { "not UTF-8", [&]
          {
              auto copy = valid;
              // Counted from the end: size - 1 is the zero byte, size - 2 the '>' and size - 3 the
              // last letter of the tag. 0xf0 announces three continuation bytes, which '>' and
              // zero are not.
              copy[valid.getSize() - 3] = (char) 0xf0; // a lead byte where the root's end tag closes
              return copy;
          }() },
        { "processing instruction before text",
          makeBlob ("<ZOZOZIR preset=\"Changed\" autoOut=\"0\"><?pi?>text<PARAM id=\"target\" value=\"-30\"/></ZOZOZIR>") },
        { "attribute repeated", makeBlob (stateXml ("preset=\"Changed\" autoOut=\"0\"",
                                                    "<PARAM id=\"target\" value=\"-30\" value=\"-20\"/>")) },
        { "nested too deeply", makeBlob ("<ZOZOZIR preset=\"Changed\" autoOut=\"0\">" + juce::String::repeatedString ("<a>", 300)
                                         + juce::String::repeatedString ("</a>", 300) + "</ZOZOZIR>") },
        // Text that ends before the root element is closed, which the parser takes
        // for a whole element; the parameters would all fall to their defaults.
        { "cut off after the root's tag name", makeBlob ("<ZOZOZIR") },
        { "cut off after the root's attribute", makeBlob ("<ZOZOZIR preset=\"Cut\"") },
        { "cut off after an equals sign", makeBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ZOZOZIR preset=") },
        { "cut off by the length field", makeBlob (validText, validText.indexOf ("autoOut")) },
        { "cut off by a zero byte", withZeroAt (8 + (size_t) validText.indexOf ("autoOut")) },
        { "cut off in the root's end tag", makeBlob (validText.dropLastCharacters (1)) },
        { "cut off in a child's end tag", makeBlob ("<ZOZOZIR preset=\"Cut\"><PARAM id=\"target\" value=\"-30\"></PARAM") },
        { "root closed only inside a comment", makeBlob ("<ZOZOZIR preset=\"Cut\"><!-- </ZOZOZIR> -->") },
        { "root closed only inside an attribute value", makeBlob ("<ZOZOZIR preset=\"/> </ZOZOZIR>\"") },
    };

    // Refused data must not reset anything either. On a processor at its defaults, a wrongful fall
    // back to the defaults would go unseen.
    moveAwayFromDefaults();
    const auto before = takeSnapshot (processor);

    // The cases share one processor without a reset, because each has to leave it exactly as it
    // was. Once a case fails, the ones after it are likely to report a difference too.
    for (const auto& [name, blob] : cases)
    {
        apply (processor, blob);
        EXPECT_EQ (takeSnapshot (processor), before) << name;
    }

    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (takeSnapshot (processor), before) << "null data";

    // The control for the whole table: without it, a setStateInformation that ignored all data
    // would pass.
    apply (processor, valid);
    EXPECT_EQ (processor.presetManager.currentPresetName, "Changed") << "the valid blob itself is applied";
    EXPECT_FLOAT_EQ (plainValue (processor, "target"), -30.0f);
}

TEST_F (PluginState, WholeTextIsStillAcceptedHoweverItIsWritten)
{
    // A processor of its own writes the blob, so that the fixture's processor gets the odd name
    // and the -30 through setStateInformation and not directly.
    ZavaProcessor writer;
    setPlain (writer, "target", -30.0f);
    // Holds control characters, a line break, quotes, markup and one character of three UTF-8
    // bytes. Raw line breaks or control characters would not survive as attribute text, so they
    // have to be written as references.
    const auto oddName = juce::String ("Odd\x01\x1f\t\n\r <\"'&>/> ") + juce::String::fromUTF8 ("\xe5\xa3\xb0");
    writer.presetManager.currentPresetName = oddName;

    const auto param = juce::String ("<PARAM id=\"target\" value=\"-30\"/>");

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
        juce::String expectedName;
        float expectedTarget = -30.0f;
    };

    // Most of the cases put a closing tag or "/>" where it closes nothing: in an attribute value,
    // a comment or a CDATA section. A search for the text of the end tag would get these wrong.
    // The literal "a\x01" "b" is split because the escape would otherwise take the b as a further
    // hex digit.
    const Case cases[] = {
        { "a whole blob as the processor writes it", stateOf (writer), oddName },
        { "a reference to a control character", makeBlob (stateXml ("preset=\"a&#1;b\"", param)), "a\x01" "b" },
        { "'>' and \"/>\" in attribute values",
          makeBlob ("<ZOZOZIR preset='a/>b' x=\"</ZOZOZIR>\">" + param + "</ZOZOZIR>"), "a/>b" },
        { "comments and a declaration around the root",
          makeBlob ("<?xml version=\"1.0\"?><!-- <ZOZOZIR> --> <ZOZOZIR preset=\"c\"><!-- </ZOZOZIR> -->" + param
                    + "<![CDATA[</ZOZOZIR>]]></ZOZOZIR>"),
          "c" },
        { "anything after the closed root", makeBlob (stateXml ("preset=\"after\"", param) + "<ZOZOZIR"), "after" },
        { "an empty root", makeBlob ("<ZOZOZIR preset=\"empty\" />"), "empty", -18.0f },
    };

    for (const auto& c : cases)
    {
        // The name is reset for each case, but target is not. The empty root comes last and
        // therefore has to bring target from -30 back to its default of -18.
        processor.presetManager.currentPresetName = "Before";
        apply (processor, c.blob);

        EXPECT_EQ (processor.presetManager.currentPresetName, c.expectedName) << c.name;
        EXPECT_FLOAT_EQ (plainValue (processor, "target"), c.expectedTarget) << c.name;
    }
}

// The tag's spelling is part of what a restore takes over: the next save writes "zozoZir" again.
// The version attribute was not in the blob, yet it is written as 1.0.0.
TEST_F (PluginState, RootTagMatchesIgnoringCaseAndIsKept)
{
    apply (processor, makeBlob ("<zozoZir preset=\"Ballad\" autoOut=\"1\"><PARAM id=\"range\" value=\"11.5\"/></zozoZir>"));

    EXPECT_EQ (processor.presetManager.currentPresetName, "Ballad");
    EXPECT_TRUE (processor.autoOut.load());
    EXPECT_FLOAT_EQ (plainValue (processor, "range"), 11.5f);

    const auto blob = stateOf (processor);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
    EXPECT_TRUE (text.contains ("<zozoZir preset=\"Ballad\" version=\"1.0.0\" autoOut=\"1\">")) << text;
}

// A missing preset attribute gives "Default", but an empty one gives an empty name, so the reader
// must tell the two apart.
TEST_F (PluginState, MissingAttributesGiveDefaultNameAndSwitchOff)
{
    struct Case
    {
        const char* attributes;
        juce::String expectedName;
        bool expectedAutoOut;
    };

    const Case cases[] = {
        { "version=\"1.0.0\"", "Default", false },
        { "preset=\"\" autoOut=\"1\"", "", true },
        { "autoOut=\"1\"", "Default", true },
        { "preset=\"Rap Steady\"", "Rap Steady", false },
    };

    for (const auto& c : cases)
    {
        processor.presetManager.currentPresetName = "Before";
        // Starting from the opposite of the expected value means the switch has to be set by the
        // blob, even where the attribute is missing and the result is off.
        processor.autoOut = ! c.expectedAutoOut;

        apply (processor, makeBlob (stateXml (c.attributes)));

        EXPECT_EQ (processor.presetManager.currentPresetName, c.expectedName) << c.attributes;
        EXPECT_EQ (processor.autoOut.load(), c.expectedAutoOut) << c.attributes;
    }
}

// The table fits a rule of two parts: a leading whole number other than 0 is true, as are "true"
// and "yes" in any case once trimmed. So "2" and "-1" switch it on, while "on" does not.
TEST_F (PluginState, AutoOutUsesTheFrameworksBooleanConversion)
{
    const std::pair<const char*, bool> cases[] = {
        { "1", true }, { "true", true }, { "YES", true }, { "True", true }, { " yes ", true }, { "2", true },
        { "-1", true }, { "0", false }, { "false", false }, { "", false }, { "no", false }, { "on", false },
    };

    for (const auto& [text, expected] : cases)
    {
        processor.autoOut = ! expected;
        apply (processor, makeBlob (stateXml ("preset=\"Default\" autoOut=\"" + juce::String (text) + "\"")));
        EXPECT_EQ (processor.autoOut.load(), expected) << '"' << text << '"';
    }
}

TEST_F (PluginState, LengthIsCutToTheDataAndTheZeroByteIsOptional)
{
    const auto text = stateXml ("preset=\"Audiobook\" autoOut=\"1\"", "<PARAM id=\"music\" value=\"12.5\"/>");

    // The length field is an upper bound and not a promise. With the largest int, adding the 8
    // header bytes would no longer fit an int, so this case also covers the arithmetic.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "length larger than the data", makeBlob (text, 100000) },
        { "no trailing zero", makeBlob (text, {}, false) },
        { "both", makeBlob (text, std::numeric_limits<int>::max(), false) },
    };

    for (const auto& [name, blob] : cases)
    {
        // All the cases expect the same result, so a shared processor would already hold it after
        // the first one.
        ZavaProcessor fresh;
        apply (fresh, blob);

        EXPECT_EQ (fresh.presetManager.currentPresetName, "Audiobook") << name;
        EXPECT_TRUE (fresh.autoOut.load()) << name;
        EXPECT_FLOAT_EQ (plainValue (fresh, "music"), 12.5f) << name;
    }
}

// A restore replaces the whole state. Range was moved to 9.5 and mavoout to 5.25, and both return
// to 6 and 0 because the blob does not name them; the unknown ID is passed over.
TEST_F (PluginState, ParametersMissingFromTheBlobReturnToTheirDefaults)
{
    moveAwayFromDefaults();
    apply (processor, makeBlob (stateXml ("preset=\"x\"", "<PARAM id=\"target\" value=\"-12\"/>"
                                                          "<PARAM id=\"nothing\" value=\"3\"/>")));

    EXPECT_FLOAT_EQ (plainValue (processor, "target"), -12.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "range"), 6.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "mavoout"), 0.0f);
}

// "nan" is replaced by the default before it can reach a parameter, while "inf" still has a
// direction and ends at the top of the range, 100 for speed. A preset file treats "nan"
// differently: there it counts as 0.
TEST_F (PluginState, ValuesThatAreNotNumbersGiveTheDefault)
{
    moveAwayFromDefaults();
    apply (processor, makeBlob (stateXml ("preset=\"x\"", "<PARAM id=\"target\" value=\"nan\"/>"
                                                          "<PARAM id=\"range\" value=\"-NaN\"/>"
                                                          "<PARAM id=\"speed\" value=\"inf\"/>"
                                                          "<PARAM id=\"music\" value=\"abc\"/>")));

    EXPECT_FLOAT_EQ (plainValue (processor, "target"), -18.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "range"), 6.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "speed"), 100.0f) << "infinity is clamped";
    EXPECT_FLOAT_EQ (plainValue (processor, "music"), 0.0f);

    for (auto* p : processor.getParameters())
        EXPECT_TRUE (std::isfinite (p->getValue())) << p->getName (20);
}

// The blob gives the attributes in another order with a stranger between them, and an
// older-looking version. The save puts the three known ones side by side again and writes its own
// version.
TEST_F (PluginState, RootAttributesAreAlwaysWrittenInOneOrder)
{
    apply (processor, makeBlob ("<ZOZOZIR autoOut=\"1\" extra=\"e\" version=\"0.1\" preset=\"Live Vocal\"/>"));

    const auto blob = stateOf (processor);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
    EXPECT_TRUE (text.contains ("preset=\"Live Vocal\" version=\"1.0.0\" autoOut=\"1\"")) << text;
}

TEST_F (PluginState, TruncatedUtf8AtTheEndOfTheBlobIsRead)
{
    // The last byte opens a two-byte sequence that the blob does not hold.
    auto blob = makeBlob (stateXml (juce::String::fromUTF8 ("preset=\"Caf\xc3\xa9\"")), {}, false);
    // Added after the length was written, so the length field does not count it; it stands where
    // the zero byte would be. The name must come through whole, with the stray byte ignored.
    blob.append ("\xc3", 1);
    apply (processor, blob);

    EXPECT_EQ (processor.presetManager.currentPresetName, juce::String::fromUTF8 ("Caf\xc3\xa9"));
}

// The counterpart of "nested too deeply": 100 levels, with 202 '<' in all, must pass, while 300
// levels with 602 must not. The limit may move between these but not below the first.
TEST_F (PluginState, ModerateNestingIsStillRead)
{
    apply (processor, makeBlob ("<ZOZOZIR preset=\"Nested\">" + juce::String::repeatedString ("<a>", 100)
                                + juce::String::repeatedString ("</a>", 100) + "</ZOZOZIR>"));

    EXPECT_EQ (processor.presetManager.currentPresetName, "Nested");
}

TEST_F (PluginState, RestoresWhatItSavedWhereverTheNameCameFrom)
{
    // Has to exist before getPresetFolder() is called below, so that the folder is found under the
    // temporary home and the files written there stay out of the real one.
    TemporaryHome home;
    auto& presets = processor.presetManager;
    const auto folder = PresetManager::getPresetFolder();
    const auto codePoint = [] (juce::juce_wchar c) { return juce::String::charToString (c); };

    /** A preset folder that holds one preset file under this name, beside one that a
        listing cannot take and that would come first, and a step onto the first file. */
    const auto stepOntoFile = [&] (const std::string& fileName)
    {
        // fileName is captured by copy because the returned lambda outlives the parameter. The
        // other captures are references to locals of the test body, which live as long as the
        // cases do.
        return [&, fileName]
        {
            removeRecursively (folder);
            folder.createDirectory();
            const auto* content = "<DARODIDEV><P id=\"target\" v=\"-13\"/></DARODIDEV>";
            writeFileNamedByBytes (folder, " Odd \xf5\x80\x80\x80 name.zovi", content);
            writeFileNamedByBytes (folder, fileName, content);
            // Audiobook is the last factory preset, so one step forward goes to the first user
            // file in the listing.
            presets.currentPresetName = "Audiobook";
            presets.stepPreset (1);
        };
    };

    const auto restore = [&] (const std::string& rootAttributes)
    {
        // Built from raw bytes, since passing through juce::String could alter the ill-formed
        // sequences that two of the cases need to deliver unchanged.
        return [&, rootAttributes] { apply (processor, makeBlobOfBytes ("<ZOZOZIR " + rootAttributes + "/>")); };
    };

    struct Case
    {
        const char* name;
        std::function<void()> giveName;
        juce::String expectedName;
    };

    const Case cases[] = {
        { "factory recall", [&] { presets.loadFactoryPreset (7); }, "Follow The Beat" },
        { "factory recall as the host's program", [&] { processor.setCurrentProgram (9); }, "Audiobook" },
        { "a user file named in UTF-8", stepOntoFile ("Caf\xc3\xa9 \xe5\xa3\xb0 \xf0\x9f\x8e\xa4.zovi"),
          juce::String::fromUTF8 ("Caf\xc3\xa9 \xe5\xa3\xb0 \xf0\x9f\x8e\xa4") },
        { "a user file with the last character there is", stepOntoFile ("Last \xf4\x8f\xbf\xbf.zovi"), "Last " + codePoint (0x10ffff) },
        { "a user file with control characters", stepOntoFile ("a\tb\x01" "c\x7f.zovi"), "a\tb\x01" "c\x7f" },
        { "a user file with markup", stepOntoFile ("<&> \"'.zovi"), "<&> \"'" },
        { "a save with a pasted name beyond U+10FFFF",
          [&] { presets.savePresetFromDialog (PresetManager::saveButtonResult, "Odd " + codePoint (0x140000) + " name", {}); },
          "Odd  name" },
        { "a save with a pasted surrogate",
          [&] { presets.savePresetFromDialog (PresetManager::saveButtonResult, codePoint (0xd800) + "Bob" + codePoint (0xdc00), {}); },
          "Bob" },
        { "a state restore", restore ("preset=\"Restored &#233;&#x10FFFF;&#9;&#1;\""),
          "Restored " + codePoint (0xe9) + codePoint (0x10ffff) + "\t\x01" },
        { "a state restore of a surrogate, written out", restore ("preset=\"half &#xD800;\""), "half " + codePoint (0xd800) },
        // Text that is not well-formed UTF-8 is refused whole, so the name stays.
        { "a state restore of a surrogate's bytes", restore ("preset=\"bytes \xed\xa0\x80\""), "Before" },
        { "a state restore of an overlong form", restore ("preset=\"slash \xc0\xaf\""), "Before" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.presetManager.currentPresetName = "Before";
        c.giveName();
        // Copied here because moveAwayFromDefaults overwrites the name; it is put back below so
        // that the round trip carries it together with values that are not defaults.
        const auto name = presets.currentPresetName;
        ASSERT_EQ (name, c.expectedName);

        moveAwayFromDefaults();
        presets.currentPresetName = name;
        const auto saved = takeSnapshot (processor);

        ZavaProcessor restored;
        apply (restored, stateOf (processor));
        EXPECT_EQ (takeSnapshot (restored), saved);
    }
}
