#include "PresetManager.h"
#include "Platform.h"

void setParameterAsGesture (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.beginChangeGesture();
    const auto& range = parameter.getNormalisableRange();
    parameter.setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    parameter.endChangeGesture();
}

namespace
{
    /** Whether the text after an '&' is one of the references that JUCE's writer
        produces: the five named ones, or a number naming a real character. The
        parser takes any other name for text or markup of its own, which it then
        parses from a string that has no spare bytes after it. */
    bool isKnownReference (juce::CharPointer_UTF8 p)
    {
        for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), (int) std::strlen (name)) == 0)
                return true;

        if (p.getAndAdvance() != '#')
            return false;

        const auto isHex = *p == 'x' || *p == 'X';

        if (isHex)
            ++p;

        juce::int64 code = 0;
        int numDigits = 0;

        for (;;)
        {
            const auto c = p.getAndAdvance();

            if (c == ';')
                return numDigits > 0 && code > 0 && code <= 0x10ffff;

            const auto digit = isHex ? juce::CharacterFunctions::getHexDigitValue (c)
                                     : (c >= '0' && c <= '9' ? (int) (c - '0') : -1);

            if (digit < 0 || ++numDigits > 8)
                return false;

            code = code * (isHex ? 16 : 10) + digit;
        }
    }
}

bool isSafeToParseAsXml (const juce::String& text)
{
    // The parser steps over a multi-byte character by its lead byte alone, so a
    // lead byte without its continuation bytes walks it over the end of the text.
    const auto* utf8 = text.toRawUTF8();

    if (! Platform::isWellFormedUtf8 (utf8, std::strlen (utf8)))
        return false;

    static constexpr juce::juce_wchar declaration[] = { '<', '!', 'D', 'O', 'C', 'T', 'Y', 'P', 'E' };
    constexpr int declarationLength = (int) std::size (declaration);

    int openings = 0;
    int matched = 0;
    bool inElement = false;
    juce::juce_wchar previous = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); )
    {
        const auto c = p.getAndAdvance();

        if (c == '<' && ++openings > maxXmlMarkupOpenings)
            return false;

        if (c == '&' && ! isKnownReference (p))
            return false;

        // Inside an element, a processing instruction followed by text sends the
        // parser round in a loop for ever; only the declaration may have one.
        if (previous == '<')
        {
            if (c == '?' && inElement)
                return false;

            if (c != '?' && c != '!')
                inElement = true;
        }

        previous = c;

        // '<' occurs only at the start of the declaration, so a mismatch can only
        // restart the match at a '<'.
        matched = c == declaration[matched] ? matched + 1 : (c == '<' ? 1 : 0);

        if (matched == declarationLength)
            return false;
    }

    return true;
}

namespace
{
    /** XML forbids an attribute twice on one element, but JUCE's parser keeps both,
        and a tree made from such an element reads the first while writing the last. */
    bool hasRepeatedAttribute (const juce::XmlElement& root)
    {
        std::vector<const juce::XmlElement*> pending { &root };

        while (! pending.empty())
        {
            const auto* element = pending.back();
            pending.pop_back();

            juce::StringArray names;

            for (int i = 0; i < element->getNumAttributes(); ++i)
                names.add (element->getAttributeName (i));

            names.sort (false);

            for (int i = 1; i < names.size(); ++i)
                if (names[i] == names[i - 1])
                    return true;

            for (auto* child : element->getChildIterator())
                pending.push_back (child);
        }

        return false;
    }
}

namespace
{
    /** Steps through XML text the way JUCE's parser does, far enough to tell whether
        the text goes on until the document element is closed, by "/>" or by an end
        tag. The parser itself returns an element cut off inside its start tag, or
        inside its own end tag or a child's, as if it were whole.

        Like the parser, it skips comments and processing instructions wherever white
        space may stand, finds an attribute value's end only at its closing quote, and
        takes any end tag for the end of the innermost open element. Where the parser
        gives up on a start tag, at a value without quotes, the tag is taken to go on
        up to the next '>'.
    */
    class RootElementScanner
    {
    public:
        explicit RootElementScanner (const juce::String& text) : p (text.getCharPointer()) {}

        bool rootIsClosed()
        {
            skipSpaceAndMarkup();

            if (*p != '<')
                return false;

            for (int depth = 0;;)
            {
                ++p;
                const auto tag = readStartTag();

                if (tag == Tag::cutOff)
                    return false;

                if (tag == Tag::opened)
                    ++depth;
                else if (depth == 0)
                    return true;

                for (;;)
                {
                    while (*p != '<')
                        if (p.getAndAdvance() == 0)
                            return false;

                    if (startsWith ("</"))
                    {
                        if (! skipPast (">"))
                            return false;

                        if (--depth == 0)
                            return true;
                    }
                    else if (isAtMarkup())
                    {
                        if (! skipMarkup())
                            return false;
                    }
                    else
                    {
                        break;
                    }
                }
            }
        }

    private:
        enum class Tag { opened, empty, cutOff };

        bool startsWith (const char* s) const
        {
            return p.compareUpTo (juce::CharPointer_ASCII (s), (int) std::strlen (s)) == 0;
        }

        /** Moves past the next occurrence of s; false, at the end, when there is none. */
        bool skipPast (const char* s)
        {
            const auto index = p.indexOf (juce::CharPointer_ASCII (s));

            if (index < 0)
            {
                p = p.findTerminatingNull();
                return false;
            }

            p += index + (int) std::strlen (s);
            return true;
        }

        /** At a comment, a processing instruction or a CDATA section. */
        bool isAtMarkup() const
        {
            return startsWith ("<!--") || startsWith ("<?") || startsWith ("<![CDATA[");
        }

        /** At a comment, a processing instruction or a CDATA section: moves past it;
            false, at the end, when it is not closed. */
        bool skipMarkup()
        {
            for (const auto& [start, end] : { std::pair { "<!--", "-->" }, { "<?", "?>" }, { "<![CDATA[", "]]>" } })
            {
                if (startsWith (start))
                {
                    p += (int) std::strlen (start);
                    return skipPast (end);
                }
            }

            return false;
        }

        /** White space, comments and processing instructions, as the parser skips them. */
        void skipSpaceAndMarkup()
        {
            for (;;)
            {
                p.incrementToEndOfWhitespace();

                if (! (startsWith ("<!--") || startsWith ("<?")) || ! skipMarkup())
                    return;
            }
        }

        static bool isNameCharacter (juce::juce_wchar c)
        {
            return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
        }

        bool skipName()
        {
            const auto start = p;

            while (isNameCharacter (*p))
                ++p;

            return p != start;
        }

        /** Just after the '<' of a start tag: moves past the tag. */
        Tag readStartTag()
        {
            skipSpaceAndMarkup();

            if (skipName())
            {
                for (;;)
                {
                    skipSpaceAndMarkup();

                    if (*p == 0)
                        return Tag::cutOff;

                    if (startsWith ("/>"))
                    {
                        p += 2;
                        return Tag::empty;
                    }

                    if (*p == '>')
                    {
                        ++p;
                        return Tag::opened;
                    }

                    if (! skipName())
                        break;

                    skipSpaceAndMarkup();

                    if (*p != '=')
                        break;

                    ++p;
                    skipSpaceAndMarkup();
                    const auto quote = *p;

                    if (quote != '"' && quote != '\'')
                        break;

                    ++p;
                    const auto index = p.indexOf (quote);

                    if (index < 0)
                        return Tag::cutOff;

                    p += index + 1;
                }
            }

            for (juce::juce_wchar previous = 0;;)
            {
                const auto c = p.getAndAdvance();

                if (c == 0)
                    return Tag::cutOff;

                if (c == '>')
                    return previous == '/' ? Tag::empty : Tag::opened;

                previous = c;
            }
        }

        juce::String::CharPointerType p;
    };
}

std::unique_ptr<juce::XmlElement> parseXmlFromOutside (const juce::String& text)
{
    if (! isSafeToParseAsXml (text) || ! RootElementScanner (text).rootIsClosed())
        return {};

    constexpr size_t spareZeroBytes = 16;
    const auto* utf8 = text.toRawUTF8();
    juce::MemoryBlock padded (utf8, std::strlen (utf8));
    padded.setSize (padded.getSize() + spareZeroBytes, true);

    // This takes the bytes as they are, spare zeros included.
    const auto paddedText = juce::String::fromUTF8 (static_cast<const char*> (padded.getData()), (int) padded.getSize());
    auto root = juce::XmlDocument (paddedText).getDocumentElement();

    if (root != nullptr && hasRepeatedAttribute (*root))
        return {};

    return root;
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, std::vector<FactoryPreset> presets)
    : parameters (&state), factoryPresets (std::move (presets))
{
    openSaveDialog = [this] (juce::Component* targetComponent, std::function<void()> onDone)
    {
        showSavePresetDialog (targetComponent, std::move (onDone));
    };

    openFolderInBrowser = Platform::showFolderInFileBrowser;
}

void PresetManager::loadFactoryPreset (int index)
{
    if (index < 0 || index >= (int) factoryPresets.size())
        return;

    for (auto* p : parameters->processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr || excludedIds.contains (ranged->getParameterID()))
            continue;

        const auto& range = ranged->getNormalisableRange();
        const auto defaultValue = juce::jlimit (0.0f, 1.0f, ranged->getDefaultValue());
        setParameterAsGesture (*ranged, range.snapToLegalValue (range.convertFrom0to1 (defaultValue)));
    }

    const auto& preset = factoryPresets[(size_t) index];

    for (const auto& entry : preset.values)
        if (auto* parameter = parameters->getParameter (entry.id))
            setParameterAsGesture (*parameter, entry.value);

    currentPresetName = preset.name;
    currentPresetIsUserFile = false;
}
