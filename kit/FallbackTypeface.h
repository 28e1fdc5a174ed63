#pragma once

#include <JuceHeader.h>

#include <array>
#include <unordered_map>
#include <vector>

/** JUCE 8's fonts find a face of their own for a character that their typeface
    lacks; JUCE 7's draw the missing-glyph box, so there the kit brings its own. */
#define VAV_OWN_FONT_FALLBACK (JUCE_MAJOR_VERSION < 8)

#if VAV_OWN_FONT_FALLBACK
namespace vav
{
    /** True when the face draws a glyph of its own for the character rather than its
        missing-glyph box. White space always counts as drawn. */
    bool faceHasGlyph (juce::Typeface& face, juce::juce_wchar character);

    /** A typeface that sets each character in the first of its faces that has it.

        The primary face draws every character it has, with its own metrics, kerning and
        glyph numbers, so text that it can draw comes out exactly as with the primary
        alone. Any other character comes from the first fallback face that has it, at the
        same font height and in that face's own proportions (JUCE scales every face to
        its ascent plus descent), just as a font of that face would draw it. A character
        that no face has is drawn as the primary's missing-glyph box.

        Font metrics (ascent, descent, point size) are the primary's throughout. Glyph
        numbers carry their face in the top byte, 0 being the primary, so that the
        primary's glyphs keep their own numbers.

        JUCE 7's own faces show the box for a character they lack; this one is what
        makes the product's fonts fall back as its text needs.
    */
    class FallbackTypeface : public juce::Typeface
    {
    public:
        FallbackTypeface (juce::Typeface::Ptr primaryFace, const juce::Array<juce::Typeface::Ptr>& fallbackFaces);

        /** The face that draws the character: the primary when it has the character
            or when no face has it. */
        juce::Typeface::Ptr getFaceFor (juce::juce_wchar character);

        juce::Typeface::Ptr getPrimary() const      { return faces.front(); }
        int getNumFallbacks() const noexcept        { return (int) faces.size() - 1; }

        float getAscent() const override;
        float getDescent() const override;
        float getHeightToPointsFactor() const override;
        float getStringWidth (const juce::String& text) override;
        void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
        bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
        juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
        bool isHinted() const override;

    private:
        static constexpr int faceShift = 24;
        static constexpr int glyphMask = (1 << faceShift) - 1;

        /** A stretch of text that one face draws. */
        struct Run
        {
            int face;
            juce::String text;
        };

        int faceIndexFor (juce::juce_wchar character);

        /** The runs of the text, or none when the primary draws all of it. */
        std::vector<Run> splitIntoRuns (const juce::String& text);

        /** The face and its own glyph number for one of this typeface's glyph numbers. */
        std::pair<juce::Typeface*, int> decode (int glyphNumber) const;

        std::vector<juce::Typeface::Ptr> faces;

        // Which face draws a character is worked out once; text is laid out from the
        // message thread, but nothing stops a renderer on another thread.
        juce::SpinLock cacheLock;
        std::array<signed char, 128> asciiFaces;
        std::unordered_map<juce::juce_wchar, int> otherFaces;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FallbackTypeface)
    };
}
#endif
