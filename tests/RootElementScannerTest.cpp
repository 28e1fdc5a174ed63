/*
 * Checks the scanner that judges whether a text's root element is closed, cut off or unclear, and
 * the helpers that extract this text from raw bytes. The first test runs a table of short texts
 * through the scan. The second builds state blobs and preset files byte by byte and compares what
 * is extracted, in one case passing the result on to the scan.
 */
#include "fuzz/RootElementScanner.h"
#include "TestSupport.h"

// The fuzz checks' own judgement of cut-off text: if it were wrong, the fuzzers
// would miss the fault they look for, or report faults that are not there.

namespace
{
    using Ending = RootElementScanner::Ending;

    // Widens each char on its own, which is right for ASCII only.
    std::u32string ascii (const std::string& s)
    {
        return std::u32string (s.begin(), s.end());
    }
}

TEST (RootElementScanner, TellsClosedFromCutOffText)
{
    struct Case
    {
        const char* text;
        Ending ending;
    };

    // Tags inside comments, CDATA, processing instructions and quoted values do not count, nor
    // does text after the root. Unclear covers texts whose tags balance but whose names differ, as
    // in <R><P></Q></S>, and some malformed markup.
    const Case cases[] = {
        { R"(<R/>)", Ending::closed },
        { R"(<?xml version="1.0" encoding="UTF-8"?> <R a="1" b='2'/>)", Ending::closed },
        { R"(< R a="&#1;"></R>)", Ending::closed },
        { R"(<!-- <R> --><R><P v="/>"/>text &amp; more<![CDATA[</R>]]><!-- </R> --><?pi </R>?></R> trailing)", Ending::closed },
        { R"(<!DOCTYPE R [<!ENTITY e "x">]><R/>)", Ending::closed },
        { R"(<R a = "1" b='2'c="3" ></R>)", Ending::closed },
        { R"(<R><P></Q></S>)", Ending::unclear },
        { R"(<R></r>)", Ending::unclear },
        { R"(<R a=w></R>)", Ending::unclear },
        { R"(<R a></R>)", Ending::unclear },
        { R"(<R a="/>" b=w)", Ending::unclear },
        { R"(<R><></R>)", Ending::unclear },
        { R"(<R / >)", Ending::cutOff },
        { R"(<R preset=Cut)", Ending::cutOff },
        { R"(<R a="1"><P b=2>text)", Ending::cutOff },
        { R"(<)", Ending::cutOff },
        { R"(<R a)", Ending::cutOff },
        { R"(<R a=)", Ending::cutOff },
        { "", Ending::cutOff },
        { "no markup", Ending::cutOff },
        { R"(<?xml version="1.0"?>)", Ending::cutOff },
        { R"(<R)", Ending::cutOff },
        { R"(<R preset="Cut")", Ending::cutOff },
        { R"(<R preset="Cut)", Ending::cutOff },
        { R"(<R preset="a/>b")", Ending::cutOff },
        { R"(<R/)", Ending::cutOff },
        { R"(<R>)", Ending::cutOff },
        { R"(<R><P/>)", Ending::cutOff },
        { R"(<R><P/></R)", Ending::cutOff },
        { R"(<R><P></P>)", Ending::cutOff },
        { R"(<R><!-- </R>)", Ending::cutOff },
        { R"(<R><![CDATA[</R>)", Ending::cutOff },
        { R"(<!-- <R/>)", Ending::cutOff },
        { R"(<R><!--></R>)", Ending::cutOff },
        { R"(<R><?></R>)", Ending::cutOff },
    };

    for (const auto& c : cases)
        EXPECT_EQ (RootElementScanner::scan (ascii (c.text)), c.ending) << c.text;
}

TEST (RootElementScanner, TakesTheTextTheReadersTake)
{
    // A state blob: the length field cuts the text, the end of the data cuts it, and so does a zero byte.
    const std::string blob = std::string ("VC2!") + std::string ("\x07\0\0\0", 4) + "<R/><P/>";
    // The length field says 7 while the text has 8 characters, so the last ">" is lost.
    EXPECT_EQ (RootElementScanner::stateBlobText (blob.data(), blob.size()), ascii ("<R/><P/>").substr (0, 7));
    // Dropping 5 of the 16 bytes leaves 3 after the 8-byte header: "<R/", which is cut off.
    EXPECT_EQ (RootElementScanner::scan (RootElementScanner::stateBlobText (blob.data(), blob.size() - 5)), Ending::cutOff);

    // The field claims 64 bytes, more than there are, so here the zero byte ends the text. The
    // explicit 8 keeps the string constructor from stopping at that zero.
    const std::string withZero = std::string ("VC2!") + std::string ("\x40\0\0\0", 4) + std::string ("<R>\0</R>", 8);
    EXPECT_EQ (RootElementScanner::stateBlobText (withZero.data(), withZero.size()), ascii ("<R>"));

    // Preset files: both UTF-16 byte orders and the UTF-8 mark.
    const std::string utf16le ("\xff\xfe<\0R\0/\0>\0", 10);
    const std::string utf16be ("\xfe\xff\0<\0R\0/\0>", 10);
    const std::string utf8 ("\xef\xbb\xbf<R/>");

    for (const auto& file : { utf16le, utf16be, utf8 })
        EXPECT_EQ (RootElementScanner::presetFileText (file.data(), file.size()), ascii ("<R/>"));

    // Seven bytes are the mark, two whole units and half of a third; the half is dropped.
    EXPECT_EQ (RootElementScanner::presetFileText (utf16le.data(), 7), ascii ("<R"));
}
