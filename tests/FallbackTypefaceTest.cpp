/*
 * These tests hold a fallback typeface against the faces it is built from, comparing names,
 * metrics, glyph numbers, offsets, outlines and finally pixels. The typeface is taken from a font
 * that makeFont returns, and getPrimary and getFaceFor then give the single faces that serve as
 * the expected result. Glyph numbers belong to the face that returned them, so an outline is asked
 * of the same face that did the layout. The tests are compiled only where VAV_OWN_FONT_FALLBACK is
 * set, and the one on missing characters needs two fallback fonts installed.
 */
#include "TestSupport.h"

#include "kit/FallbackTypeface.h"
#include "kit/SharedGfx.h"

#if VAV_OWN_FONT_FALLBACK

namespace
{
    // The font and its typeface pointer are temporaries here, so the returned reference relies on
    // another owner keeping the typeface alive.
    vav::FallbackTypeface& familyFace (vav::FontWeight weight)
    {
        auto* face = dynamic_cast<vav::FallbackTypeface*> (vav::makeFont (12.0f, weight).getTypefacePtr().get());

        // Throws because the ASSERT macros of GoogleTest return without a value and cannot be used
        // in a function that returns a reference.
        if (face == nullptr)
            throw std::runtime_error ("the family's fonts have no fallback typeface");

        return *face;
    }

    struct Layout
    {
        // One glyph number per character, and one offset more than there are glyphs: offsets[i] is
        // where glyph i starts and the last one is the advance of the whole text, for a font of
        // height 1.
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
    };

    Layout layOut (juce::Typeface& face, const juce::String& text)
    {
        Layout layout;
        face.getGlyphPositions (text, layout.glyphs, layout.offsets);
        return layout;
    }

    juce::Path outlineOf (juce::Typeface& face, int glyph)
    {
        juce::Path path;
        face.getOutlineForGlyph (glyph, path);
        return path;
    }

    // Takes code points, so characters outside ASCII need no encoding in the source.
    juce::String text (std::initializer_list<juce::juce_wchar> characters)
    {
        juce::String s;

        for (auto c : characters)
            s += juce::String::charToString (c);

        return s;
    }

    // The last one lies in a private use plane, where Unicode assigns no characters, so no
    // ordinary font is expected to have it.
    constexpr juce::juce_wchar rightArrow = 0x2192, downTriangle = 0x25be, cyrillicVe = 0x0412,
                               greekEtaTonos = 0x03ae, cjkVoice = 0x58f0, privateUse = 0xf0000;

    const vav::FontWeight allWeights[] = { vav::FontWeights::regular, vav::FontWeights::medium, vav::FontWeights::bold };
}

//==============================================================================
TEST (FallbackTypefaceTest, TextThePrimaryCanDrawKeepsItsMetricsGlyphsAndPositions)
{
    // The escaped bytes are the UTF-8 form of an accented e, and pairs such as AV make kerning
    // show in the offsets.
    const auto sample = juce::String::fromUTF8 ("Default Pop Vocal, AVATAR & Waffle: 0123456789 % + dB. Caf\xc3\xa9");

    for (const auto weight : allWeights)
    {
        SCOPED_TRACE (weight);
        auto& family = familyFace (weight);
        auto primary = family.getPrimary();

        EXPECT_EQ (family.getName(), "Poppins");
        EXPECT_EQ (family.getStyle(), primary->getStyle());
        // Line height must follow the primary alone, or text would shift as soon as a fallback
        // with other metrics is attached.
        EXPECT_EQ (family.getAscent(), primary->getAscent());
        EXPECT_EQ (family.getDescent(), primary->getDescent());
        EXPECT_EQ (family.getHeightToPointsFactor(), primary->getHeightToPointsFactor());
        EXPECT_EQ (family.isHinted(), primary->isHinted());

        const auto ours = layOut (family, sample), theirs = layOut (*primary, sample);
        // Exact equality, floats included: text without missing characters must pass through with
        // no renumbering and no rounding.
        EXPECT_EQ (ours.glyphs, theirs.glyphs);
        EXPECT_EQ (ours.offsets, theirs.offsets);   // kerning included
        EXPECT_EQ (family.getStringWidth (sample), primary->getStringWidth (sample));

        for (const auto glyph : ours.glyphs)
            EXPECT_TRUE (outlineOf (family, glyph) == outlineOf (*primary, glyph)) << "glyph " << glyph;
    }
}

TEST (FallbackTypefaceTest, EachMissingCharacterComesFromTheFirstFaceThatHasIt)
{
    struct Case
    {
        juce::juce_wchar character;
        const char* family;         // nullptr: no face has it, the primary shows its box
    };

    const Case cases[] = {
        { 'A', "Poppins" },
        { ' ', "Poppins" },
        { rightArrow, "DejaVu Sans" },
        { downTriangle, "DejaVu Sans" },
        { cyrillicVe, "DejaVu Sans" },
        { greekEtaTonos, "DejaVu Sans" },
        { cjkVoice, "Droid Sans Fallback" },
        { privateUse, nullptr },
    };

    for (const auto weight : allWeights)
    {
        auto& family = familyFace (weight);
        ASSERT_EQ (family.getNumFallbacks(), 2) << "DejaVu Sans and Droid Sans Fallback are installed with the build dependencies";

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String::toHexString ((int) c.character) + " weight " + juce::String (weight));
            const auto face = family.getFaceFor (c.character);

            if (c.family == nullptr)
            {
                // Compares the pointers, so it must be the primary itself and not an equal copy.
                EXPECT_EQ (face, family.getPrimary());
                EXPECT_FALSE (vav::faceHasGlyph (*face, c.character));
            }
            else
            {
                EXPECT_EQ (face->getName(), c.family);
                EXPECT_TRUE (vav::faceHasGlyph (*face, c.character));
            }
        }

        // DejaVu Sans in the weight nearest to the family's: book for regular and medium.
        EXPECT_EQ (family.getFaceFor (rightArrow)->getStyle(), weight == vav::FontWeights::bold ? "Bold" : "Book");
    }
}

TEST (FallbackTypefaceTest, MixedTextAdvancesByEachFacesOwnWidths)
{
    auto& family = familyFace (vav::FontWeights::regular);
    auto primary = family.getPrimary();
    auto symbols = family.getFaceFor (rightArrow);
    auto cjk = family.getFaceFor (cjkVoice);
    // If a fallback were missing, getFaceFor would give the primary and the comparisons below
    // would prove nothing.
    ASSERT_NE (symbols, primary);
    ASSERT_NE (cjk, primary);

    // Makes four runs: AV, the arrow, the CJK character, VA. The offsets at their borders are
    // therefore 0, 2, 3, 4 and 6.
    const auto mixed = text ({ 'A', 'V', rightArrow, cjkVoice, 'V', 'A' });
    const auto layout = layOut (family, mixed);
    ASSERT_EQ (layout.glyphs.size(), 6);
    ASSERT_EQ (layout.offsets.size(), 7);

    // Each run is laid out by its own face and starts where the one before ended.
    const auto start = layOut (*primary, "AV"), arrow = layOut (*symbols, text ({ rightArrow })),
               voice = layOut (*cjk, text ({ cjkVoice })), end = layOut (*primary, "VA");

    EXPECT_EQ (layout.offsets[1], start.offsets[1]);
    EXPECT_EQ (layout.offsets[2], start.offsets[2]);    // the pair's kerning is kept
    EXPECT_FLOAT_EQ (layout.offsets[3] - layout.offsets[2], arrow.offsets[1]);
    EXPECT_FLOAT_EQ (layout.offsets[4] - layout.offsets[3], voice.offsets[1]);
    // Spans both glyphs of the last run, so the kerning of VA must survive after the fallback runs
    // too.
    EXPECT_FLOAT_EQ (layout.offsets[6] - layout.offsets[4], end.offsets[2]);
    EXPECT_FLOAT_EQ (family.getStringWidth (mixed), layout.offsets.getLast());

    // And each glyph is that face's own outline.
    EXPECT_TRUE (outlineOf (family, layout.glyphs[0]) == outlineOf (*primary, start.glyphs[0]));
    EXPECT_TRUE (outlineOf (family, layout.glyphs[2]) == outlineOf (*symbols, arrow.glyphs[0]));
    EXPECT_TRUE (outlineOf (family, layout.glyphs[3]) == outlineOf (*cjk, voice.glyphs[0]));
    // Two empty outlines would also compare equal, so this makes sure there was something to
    // compare.
    EXPECT_FALSE (outlineOf (family, layout.glyphs[2]).isEmpty());

    // A font scales the whole line by its height.
    const auto font = vav::makeFont (20.0f, vav::FontWeights::regular);
    EXPECT_FLOAT_EQ (font.getStringWidthFloat (mixed), 20.0f * layout.offsets.getLast());
}

TEST (FallbackTypefaceTest, AFallbackGlyphIsDrawnAsAFontOfItsOwnFaceDrawsIt)
{
    for (const auto weight : allWeights)
    {
        SCOPED_TRACE (weight);
        const auto font = vav::makeFont (13.0f, weight);

        for (const auto character : { rightArrow, downTriangle, cjkVoice })
        {
            // The reference font is made straight from the fallback face, so no fallback takes
            // part in its drawing.
            const auto own = juce::Font (familyFace (weight).getFaceFor (character)).withHeight (13.0f);

            const auto draw = [&] (const juce::Font& f)
            {
                // At four times the size the image holds 30 by 15 units, with the baseline at 10.
                juce::Image image (juce::Image::ARGB, 120, 60, true);
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (4.0f));
                g.setColour (juce::Colours::black);
                g.setFont (f);
                g.drawSingleLineText (juce::String::charToString (character), 7, 10);
                return image;
            };

            EXPECT_TRUE (sameImage (draw (font), draw (own))) << juce::String::toHexString ((int) character);
        }
    }
}

TEST (FallbackTypefaceTest, WithoutFallbacksItIsThePrimary)
{
    auto primary = familyFace (vav::FontWeights::regular).getPrimary();
    // A null entry in the list is dropped and not counted, which leaves zero fallbacks.
    vav::FallbackTypeface alone (primary, { nullptr });
    EXPECT_EQ (alone.getNumFallbacks(), 0);

    // The arrow between two letters is what would split the text into runs if a fallback existed.
    // Here the primary lays out all three characters.
    const auto withArrow = text ({ 'A', rightArrow, 'B' });
    const auto ours = layOut (alone, withArrow), theirs = layOut (*primary, withArrow);
    EXPECT_EQ (ours.glyphs, theirs.glyphs);
    EXPECT_EQ (ours.offsets, theirs.offsets);
    EXPECT_EQ (alone.getFaceFor (rightArrow), primary);
}

#endif
