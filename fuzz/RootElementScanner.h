#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** Finds out, without any XML parser, whether a text closes its root element.

    The readers must reject text that ends before its root element is closed, by
    "/>" or by its end tag. A parser that stops at the end of its input may hand
    back what it has read so far as if it were whole, so the fuzz checks cannot ask
    the parser the readers use; this scanner is theirs alone. It follows the markup
    only as far as the rule needs: comments, processing instructions, CDATA and
    quoted attribute values are stepped over whole, and the text between tags is
    not looked at (references such as "&#1;", which JUCE writes for control
    characters, are text like any other).

    Where the markup is broken in a way that leaves open where an element ends (a
    start tag that is not a name with name="value" pairs, an end tag that names
    another element), the scanner gives no verdict, unless nothing after the root's
    '<' could close anything: no "/>" and no "</" with a '>' after it.

    Texts are sequences of character codes; anything outside ASCII is just a
    character that is not markup.
*/
class RootElementScanner
{
public:
    enum class Ending
    {
        closed, // the root is closed, by "/>" or by its own end tag
        cutOff, // the text ends first (or holds no root at all)
        unclear // broken markup leaves open where the root ends
    };

    static Ending scan (const std::u32string& text)
    {
        RootElementScanner scanner (text);
        return scanner.scanDocument();
    }

    /** The text of a state blob as the state reader takes it: after the eight header
        bytes, as many bytes as the length field says and the blob holds, up to the
        first zero byte. The header itself is not checked here. */
    static std::u32string stateBlobText (const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*> (data);

        if (bytes == nullptr || size <= 8)
            return {};

        const auto length = (int32_t) ((uint32_t) bytes[4] | (uint32_t) bytes[5] << 8
                                       | (uint32_t) bytes[6] << 16 | (uint32_t) bytes[7] << 24);
        const auto available = size - 8;
        const auto count = length <= 0 ? 0 : ((size_t) length < available ? (size_t) length : available);

        std::u32string text;

        for (size_t i = 8; i < 8 + count && bytes[i] != 0; ++i)
            text += (char32_t) bytes[i];

        return text;
    }

    /** The text of a preset file: UTF-16 in either byte order after its byte-order
        mark, otherwise 8-bit text with an optional UTF-8 mark; up to the first zero. */
    static std::u32string presetFileText (const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*> (data);
        std::u32string text;

        if (bytes == nullptr || size == 0)
            return text;

        const bool littleEndian = size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe;
        const bool bigEndian = size >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff;

        if (littleEndian || bigEndian)
        {
            for (size_t i = 2; i + 1 < size; i += 2)
            {
                const auto unit = littleEndian ? (char32_t) (bytes[i] | bytes[i + 1] << 8)
                                               : (char32_t) (bytes[i] << 8 | bytes[i + 1]);
                if (unit == 0)
                    break;

                text += unit;
            }

            return text;
        }

        const size_t start = size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;

        for (size_t i = start; i < size && bytes[i] != 0; ++i)
            text += (char32_t) bytes[i];

        return text;
    }

private:
    explicit RootElementScanner (const std::u32string& textToScan) : text (textToScan) {}

    Ending scanDocument()
    {
        // Before the root: a declaration, comments, processing instructions, a
        // document type, stray end tags and text are passed over.
        for (;;)
        {
            if (! skipTo ('<'))
                return Ending::cutOff;

            if (startsWith ("<?") || startsWith ("<!--"))
            {
                if (! skipCommentOrInstruction())
                    return Ending::cutOff;
            }
            else if (startsWith ("<!") || startsWith ("</"))
            {
                if (! skipMarkupDeclaration())
                    return Ending::cutOff;
            }
            else
            {
                break;
            }
        }

        const auto rootStart = position;
        std::vector<std::u32string> open;
        bool namesMatched = true;

        for (;;)
        {
            // At a '<' that opens a start tag or, inside the root, any markup.
            if (open.empty() || ! (startsWith ("</") || startsWith ("<!--") || startsWith ("<![CDATA[") || startsWith ("<?")))
            {
                const auto tag = scanStartTag();

                if (tag.ending == Ending::unclear)
                    return couldCloseAfter (rootStart) ? Ending::unclear : Ending::cutOff;

                if (tag.ending != Ending::closed)
                    return tag.ending;

                if (! tag.empty)
                    open.push_back (tag.name);
                else if (open.empty())
                    return Ending::closed;
            }
            else if (startsWith ("</"))
            {
                position += 2;
                const auto name = readName();

                if (! skipTo ('>'))
                    return Ending::cutOff;

                ++position;
                namesMatched = namesMatched && name == open.back();
                open.pop_back();

                if (open.empty())
                    return namesMatched ? Ending::closed : Ending::unclear;
            }
            else if (startsWith ("<![CDATA["))
            {
                position += 9;

                if (! skipPast ("]]>"))
                    return Ending::cutOff;
            }
            else if (! skipCommentOrInstruction())
            {
                return Ending::cutOff;
            }

            if (! skipTo ('<'))
                return Ending::cutOff;
        }
    }

    bool couldCloseAfter (size_t start) const
    {
        const auto endTag = text.find (U"</", start);
        return text.find (U"/>", start) != std::u32string::npos
               || (endTag != std::u32string::npos && text.find (U'>', endTag) != std::u32string::npos);
    }

    bool startsWith (const char* ascii) const
    {
        for (size_t i = 0; ascii[i] != 0; ++i)
            if (position + i >= text.size() || text[position + i] != (char32_t) (unsigned char) ascii[i])
                return false;

        return true;
    }

    bool skipTo (char32_t c)
    {
        while (position < text.size() && text[position] != c)
            ++position;

        return position < text.size();
    }

    bool skipPast (const char* ascii)
    {
        for (; position < text.size(); ++position)
        {
            if (startsWith (ascii))
            {
                position += std::char_traits<char>::length (ascii);
                return true;
            }
        }

        return false;
    }

    /** The closing mark is looked for after the opening one, so "<!-->" and "<?>" are not whole. */
    bool skipCommentOrInstruction()
    {
        const bool comment = startsWith ("<!--");
        position += comment ? 4 : 2;
        return skipPast (comment ? "-->" : "?>");
    }

    /** A document type may hold an internal subset in brackets, with '>' inside. */
    bool skipMarkupDeclaration()
    {
        for (bool inSubset = false; position < text.size(); ++position)
        {
            const auto c = text[position];

            if (c == '[')
                inSubset = true;
            else if (c == ']')
                inSubset = false;
            else if (c == '>' && ! inSubset)
                return ++position, true;
        }

        return false;
    }

    static bool isSpace (char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool isNameCharacter (char32_t c)
    {
        return ! (isSpace (c) || c == '<' || c == '>' || c == '/' || c == '=' || c == '"' || c == '\'' || c == '&');
    }

    std::u32string readName()
    {
        const auto start = position;

        while (position < text.size() && isNameCharacter (text[position]))
            ++position;

        return text.substr (start, position - start);
    }

    bool skipSpaces()
    {
        while (position < text.size() && isSpace (text[position]))
            ++position;

        return position < text.size();
    }

    struct StartTag
    {
        Ending ending; // closed: the tag is whole
        std::u32string name;
        bool empty = false;
    };

    /** From the '<' up to and including the '>'. Blanks between the '<' and the
        name are allowed, as JUCE's parser allows them. */
    StartTag scanStartTag()
    {
        ++position;

        if (! skipSpaces())
            return { Ending::cutOff, {} };

        const auto name = readName();

        if (name.empty())
            return { Ending::unclear, {} };

        for (;;)
        {
            if (! skipSpaces())
                return { Ending::cutOff, name };

            const auto c = text[position];

            if (c == '>')
            {
                ++position;
                return { Ending::closed, name, false };
            }

            if (c == '/')
            {
                if (++position == text.size())
                    return { Ending::cutOff, name };

                if (text[position] != '>')
                    return { Ending::unclear, name };

                ++position;
                return { Ending::closed, name, true };
            }

            if (readName().empty())
                return { Ending::unclear, name };

            if (! skipSpaces())
                return { Ending::cutOff, name };

            if (text[position] != '=')
                return { Ending::unclear, name };

            ++position;

            if (! skipSpaces())
                return { Ending::cutOff, name };

            const auto quote = text[position];

            if (quote != '"' && quote != '\'')
                return { Ending::unclear, name };

            ++position;

            if (! skipTo (quote))
                return { Ending::cutOff, name };

            ++position;
        }
    }

    const std::u32string& text;
    size_t position = 0;
};
