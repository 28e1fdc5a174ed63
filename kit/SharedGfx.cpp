#include "SharedGfx.h"
#include "Theme.h"

#include <map>

#include <VavBinaryData.h>

namespace vav
{
    JUCE_IMPLEMENT_SINGLETON (SharedGfx)

    SharedGfx::SharedGfx()
        : regular (juce::Typeface::createSystemTypefaceFor (VavBinaryData::PoppinsRegular_ttf,
                                                             (size_t) VavBinaryData::PoppinsRegular_ttfSize)),
          medium (juce::Typeface::createSystemTypefaceFor (VavBinaryData::PoppinsMedium_ttf,
                                                            (size_t) VavBinaryData::PoppinsMedium_ttfSize)),
          bold (juce::Typeface::createSystemTypefaceFor (VavBinaryData::PoppinsBold_ttf,
                                                          (size_t) VavBinaryData::PoppinsBold_ttfSize))
    {
    }

    SharedGfx::~SharedGfx()
    {
        // The members then go in reverse order: the logos first, the regular face last.
        clearSingletonInstance();
    }

    void SharedGfx::loadLogos()
    {
        if (logo.isValid())
            return;

        logo = loadEmbeddedLogo();
        logoForLight = makeLogoForLight (logo);
    }

    juce::Image loadEmbeddedLogo()
    {
        return juce::ImageCache::getFromMemory (VavBinaryData::Logo_png, VavBinaryData::Logo_pngSize);
    }

    juce::Image makeLogoForLight (const juce::Image& source)
    {
        if (! source.isValid())
            return {};

        auto copy = source.createCopy();

        {
            // The bitmap data hands out un-premultiplied colours, so the
            // darkening works on the colour actually seen, not on one dimmed by its alpha.
            juce::Image::BitmapData pixels (copy, juce::Image::BitmapData::readWrite);

            for (int y = 0; y < pixels.height; ++y)
            {
                for (int x = 0; x < pixels.width; ++x)
                {
                    const auto c = pixels.getPixelColour (x, y);
                    pixels.setPixelColour (x, y, juce::Colour (c.getHue(),
                                                               juce::jmin (c.getSaturation() * 1.4f, 1.0f),
                                                               c.getBrightness() * 0.55f,
                                                               c.getAlpha()));
                }
            }
        }

        return copy;
    }

    juce::Typeface::Ptr getMediumTypeface()
    {
        return SharedGfx::getInstance()->medium;
    }

    juce::Font makeFont (float height, FontWeight weight)
    {
        auto* gfx = SharedGfx::getInstance();

        juce::Typeface::Ptr typeface;

        if (weight >= FontWeights::bold)
            typeface = gfx->bold;
        else if (weight == FontWeights::medium)
            typeface = getMediumTypeface();
        else
            typeface = gfx->regular;

        return juce::Font (typeface).withHeight (height);
    }

    bool hasGlyphFor (const juce::Font& font, juce::juce_wchar character)
    {
        auto typeface = font.getTypefacePtr();

        if (typeface == nullptr)
            return false;

        // Asked for every character of every caption at every paint, so the answer
        // is kept per face; the faces live as long as the process.
        static std::map<std::pair<const juce::Typeface*, juce::juce_wchar>, bool> known;
        const auto key = std::make_pair (typeface.get(), character);

        if (const auto found = known.find (key); found != known.end())
            return found->second;

        // A face without the character draws its missing-glyph box, the same shape
        // that it draws for a non-character.
        juce::Array<int> glyphNumbers;
        juce::Array<float> offsets;
        typeface->getGlyphPositions (juce::String::charToString (character)
                                         + juce::String::charToString ((juce::juce_wchar) 0xffff),
                                     glyphNumbers, offsets);

        bool has = false;
        juce::Path glyph, missing;

        if (glyphNumbers.size() == 2 && glyphNumbers[0] != glyphNumbers[1]
            && typeface->getOutlineForGlyph (glyphNumbers[0], glyph))
        {
            typeface->getOutlineForGlyph (glyphNumbers[1], missing);
            has = ! glyph.isEmpty() && glyph != missing;
        }

        // White space has no outline of its own but is never missing.
        if (juce::CharacterFunctions::isWhitespace (character))
            has = true;

        known[key] = has;
        return has;
    }

    juce::Font fontForCharacter (const juce::Font& font, juce::juce_wchar character)
    {
        if (hasGlyphFor (font, character))
            return font;

        juce::StringArray candidates;
       #if JUCE_WINDOWS
        candidates.add ("Segoe UI Symbol");
       #endif
        candidates.add (juce::Font::getDefaultSansSerifFontName());

        for (const auto& name : candidates)
        {
            const juce::Font candidate (name, font.getHeight(), font.getStyleFlags());

            if (hasGlyphFor (candidate, character))
                return candidate;
        }

        return font;
    }

    namespace
    {
        /** One unbroken line of text from (x, baseline), never curtailed. The family's
            faces lack arrows and other symbols, and JUCE 7 does not fall back to
            another face by itself, so such characters are set in a face that has them. */
        juce::GlyphArrangement layOutLine (const juce::Font& font, const juce::String& text, float x, float baseline)
        {
            juce::GlyphArrangement glyphs;
            auto runStart = text.getCharPointer();

            while (! runStart.isEmpty())
            {
                const auto runFont = fontForCharacter (font, *runStart);
                auto runEnd = runStart;

                do
                    ++runEnd;
                while (! runEnd.isEmpty() && fontForCharacter (font, *runEnd) == runFont);

                const auto numGlyphs = glyphs.getNumGlyphs();
                const auto runX = numGlyphs > 0 ? glyphs.getGlyph (numGlyphs - 1).getRight() : x;
                glyphs.addCurtailedLineOfText (runFont, juce::String (runStart, runEnd), runX, baseline, 1.0e10f, false);
                runStart = runEnd;
            }

            return glyphs;
        }
    }

    float measureTextWidth (const juce::Font& font, const juce::String& text)
    {
        return layOutLine (font, text, 0.0f, 0.0f).getBoundingBox (0, -1, true).getWidth();
    }

    float drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                           const juce::Font& font, float tracking, juce::Justification justification)
    {
        // The width counts characters, the shift below counts glyphs: where
        // shaping merges characters the two differ, and callers lay out by
        // the width.
        const auto numCharacters = text.length();
        const auto trackedWidth = measureTextWidth (font, text)
                                    + (float) juce::jmax (numCharacters - 1, 0) * tracking;

        float x = area.getX();

        if (justification.testFlags (juce::Justification::horizontallyCentred))
            x = area.getX() + area.getWidth() / 2.0f - trackedWidth / 2.0f;
        else if (justification.testFlags (juce::Justification::right))
            x = area.getX() + area.getWidth() - trackedWidth;

        // Captions sit on the middle of their area whatever vertical flag the caller passed.
        const auto baseline = area.getY() + area.getHeight() / 2.0f
                                + (font.getAscent() - font.getDescent()) / 2.0f;

        auto glyphs = layOutLine (font, text, x, baseline);

        for (int j = 1; j < glyphs.getNumGlyphs(); ++j)
            glyphs.moveRangeOfGlyphs (j, 1, (float) j * tracking, 0.0f);

        glyphs.draw (g);
        return trackedWidth;
    }

    void drawTrackedBoldText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                              juce::Colour colour, float height, float tracking, juce::Justification justification)
    {
        g.setColour (colour);
        drawTrackedText (g, text, area, makeFont (height, FontWeights::bold), tracking, justification);
    }

    void drawPanel (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius)
    {
        const auto& p = currentPalette();
        const bool light = lightTheme.load();

        g.setColour (juce::Colours::black.withAlpha (light ? 0.06f : 0.28f));
        g.fillRoundedRectangle ({ r.getX() - 2.0f, r.getY() + 4.0f,
                                  juce::jmax (r.getWidth() + 4.0f, 0.0f), juce::jmax (r.getHeight() + 4.0f, 0.0f) },
                                cornerRadius + 2.0f);

        g.setGradientFill (juce::ColourGradient (juce::Colour (p.panelTop), 0.0f, r.getY(),
                                                 juce::Colour (p.panelBottom), 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, cornerRadius);

        g.setColour (juce::Colour (p.outline));
        g.drawRoundedRectangle ({ r.getX() + 0.5f, r.getY() + 0.5f,
                                  juce::jmax (r.getWidth() - 1.0f, 0.0f), juce::jmax (r.getHeight() - 1.0f, 0.0f) },
                                cornerRadius, 1.0f);

        g.setColour (juce::Colour (light ? 0xffffffffu : 0x0affffffu));
        g.drawLine (r.getX() + cornerRadius, r.getY() + 1.0f, r.getRight() - cornerRadius, r.getY() + 1.0f, 1.0f);
    }

    juce::Path textToPath (const juce::Font& font, float baselineY, const juce::String& text, float x)
    {
        juce::Path path;
        layOutLine (font, text, x, baselineY).createPath (path);
        path.setUsingNonZeroWinding (true);
        return path;
    }

    void repaintRecursively (juce::Component& component)
    {
        component.repaint();

        for (auto* child : component.getChildren())
            repaintRecursively (*child);
    }
}
