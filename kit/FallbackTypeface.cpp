/*
 * Text is cut into runs by the face that has each character, each run is laid out by its own face,
 * and the results are joined into one row of glyphs. Layout goes through splitIntoRuns to
 * faceIndexFor, which probes the faces with faceHasGlyph and caches the answer. Drawing goes the
 * other way: decode reads the face back out of the glyph number that getGlyphPositions packed. The
 * face list is filled in the constructor and only read afterwards, so an index stays valid in the
 * caches and in glyph numbers already handed out.
 */
#include "FallbackTypeface.h"

#if VAV_OWN_FONT_FALLBACK

namespace vav
{
    bool faceHasGlyph (juce::Typeface& face, juce::juce_wchar character)
    {
        // White space has no outline of its own but is never missing.
        if (juce::CharacterFunctions::isWhitespace (character))
            return true;

        // A face without the character draws its missing-glyph box, the same shape
        // that it draws for a non-character.
        juce::Array<int> glyphNumbers;
        juce::Array<float> offsets;
        face.getGlyphPositions (juce::String::charToString (character) + juce::String::charToString ((juce::juce_wchar) 0xffff),
                                glyphNumbers, offsets);

        // Any count other than two means the pair cannot be compared, so the character counts as
        // missing.
        if (glyphNumbers.size() != 2 || glyphNumbers[0] == glyphNumbers[1])
            return false;

        juce::Path glyph, missing;

        if (! face.getOutlineForGlyph (glyphNumbers[0], glyph))
            return false;

        face.getOutlineForGlyph (glyphNumbers[1], missing);
        // The outlines are compared too, because a box may come under two different numbers. An
        // invisible character that is not white space has an empty outline and so counts as
        // missing.
        return ! glyph.isEmpty() && glyph != missing;
    }

    //==============================================================================
    FallbackTypeface::FallbackTypeface (juce::Typeface::Ptr primaryFace, const juce::Array<juce::Typeface::Ptr>& fallbackFaces)
        : juce::Typeface (primaryFace->getName(), primaryFace->getStyle())
    {
        // The primary must not be null and must stay at index 0, which stands for it everywhere
        // below. Null fallbacks take up no index.
        faces.push_back (primaryFace);

        for (const auto& face : fallbackFaces)
            if (face != nullptr)
                faces.push_back (face);

        // -1 marks a character not looked up yet, as 0 is a real answer.
        asciiFaces.fill (-1);
    }

    int FallbackTypeface::faceIndexFor (juce::juce_wchar character)
    {
        const auto isAscii = juce::isPositiveAndBelow ((int) character, (int) asciiFaces.size());

        {
            const juce::SpinLock::ScopedLockType lock (cacheLock);

            if (isAscii && asciiFaces[(size_t) character] >= 0)
                return asciiFaces[(size_t) character];

            if (! isAscii)
                if (const auto found = otherFaces.find (character); found != otherFaces.end())
                    return found->second;
        }

        // The primary also keeps what no face has: its box is the one to show.
        int index = 0;

        for (size_t i = 0; i < faces.size(); ++i)
        {
            if (faceHasGlyph (*faces[i], character))
            {
                index = (int) i;
                break;
            }
        }

        // The lock is not held while the faces are probed. Two threads may both work out the same
        // character, but they store the same index.
        const juce::SpinLock::ScopedLockType lock (cacheLock);

        if (isAscii)
            asciiFaces[(size_t) character] = (signed char) index;
        else
            otherFaces[character] = index;

        return index;
    }

    juce::Typeface::Ptr FallbackTypeface::getFaceFor (juce::juce_wchar character)
    {
        return faces[(size_t) faceIndexFor (character)];
    }

    std::vector<FallbackTypeface::Run> FallbackTypeface::splitIntoRuns (const juce::String& text)
    {
        std::vector<Run> runs;

        // An empty result tells the callers to hand the whole text to the primary in one call.
        if (faces.size() < 2)
            return runs;

        auto runStart = text.getCharPointer();
        bool allPrimary = true;

        while (! runStart.isEmpty())
        {
            const auto face = faceIndexFor (*runStart);
            auto runEnd = runStart;

            // Stepping before testing puts at least one character in every run, so the outer loop
            // always moves on.
            do
                ++runEnd;
            while (! runEnd.isEmpty() && faceIndexFor (*runEnd) == face);

            allPrimary = allPrimary && face == 0;
            runs.push_back ({ face, juce::String (runStart, runEnd) });
            runStart = runEnd;
        }

        if (allPrimary)
            runs.clear();

        return runs;
    }

    std::pair<juce::Typeface*, int> FallbackTypeface::decode (int glyphNumber) const
    {
        const auto face = (size_t) ((juce::uint32) glyphNumber >> faceShift);

        // A negative number, or one whose top byte names no face, goes to the primary unchanged.
        if (glyphNumber < 0 || face == 0 || face >= faces.size())
            return { faces.front().get(), glyphNumber };

        return { faces[face].get(), glyphNumber & glyphMask };
    }

    //==============================================================================
    float FallbackTypeface::getAscent() const                 { return faces.front()->getAscent(); }
    float FallbackTypeface::getDescent() const                { return faces.front()->getDescent(); }
    float FallbackTypeface::getHeightToPointsFactor() const   { return faces.front()->getHeightToPointsFactor(); }
    bool FallbackTypeface::isHinted() const                   { return faces.front()->isHinted(); }

    float FallbackTypeface::getStringWidth (const juce::String& text)
    {
        const auto runs = splitIntoRuns (text);

        if (runs.empty())
            return faces.front()->getStringWidth (text);

        float width = 0.0f;

        for (const auto& run : runs)
            width += faces[(size_t) run.face]->getStringWidth (run.text);

        return width;
    }

    void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
    {
        const auto runs = splitIntoRuns (text);

        if (runs.empty())
        {
            faces.front()->getGlyphPositions (text, glyphs, xOffsets);
            return;
        }

        // Every face measures in units of the font height, so each run continues
        // where the one before it ended.
        xOffsets.add (0.0f);
        float runX = 0.0f;

        for (const auto& run : runs)
        {
            juce::Array<int> runGlyphs;
            juce::Array<float> runOffsets;
            faces[(size_t) run.face]->getGlyphPositions (run.text, runGlyphs, runOffsets);

            // A run without one offset more than its glyphs is left out and takes up no width.
            if (runOffsets.size() != runGlyphs.size() + 1)
                continue;

            for (int i = 0; i < runGlyphs.size(); ++i)
            {
                // Glyph 5 of face 2 becomes (2 << 24) | 5 = 33554437, which decode splits into 2
                // and 5 again.
                glyphs.add (run.face == 0 ? runGlyphs[i] : ((run.face << faceShift) | (runGlyphs[i] & glyphMask)));
                // The run's first offset is skipped, as the previous end already stands for it:
                // runs with offsets 0, 0.5, 1 and 0, 0.8 give 0, 0.5, 1, 1.8.
                xOffsets.add (runX + runOffsets[i + 1]);
            }

            runX += runOffsets.getLast();
        }
    }

    bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
    {
        // The packed number means nothing to a fallback face, so it has to be decoded before the
        // call.
        const auto [face, glyph] = decode (glyphNumber);
        return face->getOutlineForGlyph (glyph, path);
    }

    juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
    {
        const auto [face, glyph] = decode (glyphNumber);
        return face->getEdgeTableForGlyph (glyph, transform, fontHeight);
    }
}
#endif
