#include "SharedGfx.h"
#include "FallbackTypeface.h"
#include "Theme.h"

#include <map>

#include <VavBinaryData.h>

namespace vav
{
    JUCE_IMPLEMENT_SINGLETON (SharedGfx)

   #if VAV_OWN_FONT_FALLBACK
    namespace
    {
        /** The weight that a style name stands for, or -1 for slanted and narrowed
            styles, which never stand in for upright text. */
        int weightOfStyle (const juce::String& style)
        {
            // Slant and width are tested before any weight, so "Bold Italic" gives -1 and not 700.
            for (auto* shape : { "Italic", "Oblique", "Condensed", "Narrow" })
                if (style.containsIgnoreCase (shape))
                    return -1;

            struct Named
            {
                const char* name;
                int weight;
            };

            // A name that holds another comes before it: "ExtraBold" before "Bold".
            static constexpr Named names[] = { { "Thin", 100 }, { "Hairline", 100 },
                                               { "ExtraLight", 200 }, { "UltraLight", 200 }, { "Light", 300 },
                                               { "Medium", 500 }, { "SemiBold", 600 }, { "DemiBold", 600 },
                                               { "ExtraBold", 800 }, { "UltraBold", 800 }, { "Black", 900 },
                                               { "Heavy", 900 }, { "Bold", 700 } };

            // Without the squeezing, "Semi Bold" would miss "SemiBold" and match "Bold", giving
            // 700 instead of 600.
            const auto squeezed = style.removeCharacters (" -");

            for (const auto& named : names)
                if (squeezed.containsIgnoreCase (named.name))
                    return named.weight;

            // Names with no known weight word, such as "Regular" or "Book", count as normal
            // weight.
            return 400;
        }

        /** The installed faces that stand in for characters the embedded family lacks,
            each family in the style nearest to a weight. A family that is not
            installed is left out. */
        class SystemFallbackFaces
        {
        public:
            // The result keeps the order of the family list and holds no null entries; it is empty
            // when none of the families is installed.
            juce::Array<juce::Typeface::Ptr> forWeight (int weight)
            {
                // Symbols, Latin, Greek and Cyrillic come before the faces that
                // cover Chinese, Japanese and Korean.
               #if JUCE_WINDOWS
                static const char* const families[] = { "DejaVu Sans", "Segoe UI Symbol", "Segoe UI", "Droid Sans Fallback", "Microsoft YaHei" };
               #else
                static const char* const families[] = { "DejaVu Sans", "Droid Sans Fallback" };
               #endif

                juce::Array<juce::Typeface::Ptr> result;

                for (auto* family : families)
                    if (auto face = nearestStyle (family, weight))
                        result.add (face);

                return result;
            }

        private:
            // Picks the upright style with the smallest weight difference. For weight 500 and the
            // styles "Book" (400) and "Bold" (700) the distances are 100 and 200, so "Book" wins;
            // for 700 it is "Bold".
            juce::Typeface::Ptr nearestStyle (const juce::String& family, int weight)
            {
                juce::String best;
                int bestDistance = std::numeric_limits<int>::max();

                for (const auto& style : juce::Font::findAllTypefaceStyles (family))
                {
                    const auto styleWeight = weightOfStyle (style);

                    // The comparison is strict, so of two equally distant styles the one listed
                    // first is kept. The test for -1 must stay, or slanted styles would compete as
                    // if they were very light.
                    if (styleWeight >= 0 && std::abs (styleWeight - weight) < bestDistance)
                    {
                        best = style;
                        bestDistance = std::abs (styleWeight - weight);
                    }
                }

                // Reached when the family has no styles, as when it is not installed, or only
                // slanted and narrowed ones.
                if (best.isEmpty())
                    return {};

                // The weights share faces: regular and medium text both fall back to a book weight.
                auto& face = created[family + "/" + best];

                // The map lookup has just inserted a null entry if the key was new. Because face
                // is a reference into the map, assigning to it also fills the cache, and the next
                // weight that settles on the same style gets the same object.
                if (face == nullptr)
                    face = juce::Typeface::createSystemTypefaceFor (juce::Font (family, best, 12.0f));

                // A face without a name is treated as not found, so the caller leaves it out.
                return face != nullptr && face->getName().isNotEmpty() ? face : nullptr;
            }

            std::map<juce::String, juce::Typeface::Ptr> created;
        };

        juce::Typeface::Ptr makeFamilyFace (const void* data, int size, int weight, SystemFallbackFaces& fallbacks)
        {
            // The new object goes straight into a reference-counted pointer, which owns it from
            // here on.
            return new FallbackTypeface (juce::Typeface::createSystemTypefaceFor (data, (size_t) size),
                                         fallbacks.forWeight (weight));
        }
    }

    SharedGfx::SharedGfx()
    {
        // One finder serves all three weights so that they can share faces. It lasts only for this
        // constructor, so installed fonts are searched once per SharedGfx object.
        SystemFallbackFaces fallbacks;
        regular = makeFamilyFace (VavBinaryData::PoppinsRegular_ttf, VavBinaryData::PoppinsRegular_ttfSize, 400, fallbacks);
        medium = makeFamilyFace (VavBinaryData::PoppinsMedium_ttf, VavBinaryData::PoppinsMedium_ttfSize, 500, fallbacks);
        bold = makeFamilyFace (VavBinaryData::PoppinsBold_ttf, VavBinaryData::PoppinsBold_ttfSize, 700, fallbacks);
    }
   #else
    SharedGfx::SharedGfx()
        : regular (juce::Typeface::createSystemTypefaceFor (VavBinaryData::PoppinsRegular_ttf, (size_t) VavBinaryData::PoppinsRegular_ttfSize)),
          medium (juce::Typeface::createSystemTypefaceFor (VavBinaryData::PoppinsMedium_ttf, (size_t) VavBinaryData::PoppinsMedium_ttfSize)),
          bold (juce::Typeface::createSystemTypefaceFor (VavBinaryData::PoppinsBold_ttf, (size_t) VavBinaryData::PoppinsBold_ttfSize))
    {
    }
   #endif

    // DeletedAtShutdown objects are deleted when JUCE shuts down. Clearing the instance pointer
    // keeps getInstance() from handing out the deleted object.
    SharedGfx::~SharedGfx()
    {
        // The members then go in reverse order: the logos first, the regular face last.
        clearSingletonInstance();
    }

    void SharedGfx::loadLogos()
    {
        // Only a successful decode ends the work for good: after a failure the logo is still
        // invalid, and the next call tries again.
        if (logo.isValid())
            return;

        logo = loadEmbeddedLogo();
        // Needs the line above to have run, since the light version is derived from the decoded
        // logo. An invalid logo gives an invalid copy.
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

        // juce::Image is a handle to shared pixels. Without a real copy the darkening would also
        // change the source, and with it the image held by the ImageCache.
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
                    // A saturation of 0.5 becomes 0.7, while 0.8 would become 1.12 and is held at
                    // 1. Pure white has no saturation to raise and turns into a grey of brightness
                    // 0.55.
                    pixels.setPixelColour (x, y, juce::Colour (c.getHue(),
                                                               juce::jmin (c.getSaturation() * 1.4f, 1.0f),
                                                               c.getBrightness() * 0.55f,
                                                               c.getAlpha()));
                }
            }
        }

        // The inner block has ended, so the BitmapData has given up its write access before the
        // image is handed out.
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

        // Weights above 2 count as bold, and anything that is neither medium nor bold, negative
        // values included, falls through to regular.
        if (weight >= FontWeights::bold)
            typeface = gfx->bold;
        else if (weight == FontWeights::medium)
            typeface = getMediumTypeface();
        else
            typeface = gfx->regular;

       #if VAV_OWN_FONT_FALLBACK
        return juce::Font (typeface).withHeight (height);
       #else
        return juce::Font (juce::FontOptions (typeface).withHeight (height));
       #endif
    }

   #if VAV_OWN_FONT_FALLBACK
    bool hasGlyphFor (const juce::Font& font, juce::juce_wchar character)
    {
        auto typeface = font.getTypefacePtr();

        if (typeface == nullptr)
            return false;

        // The face picked for the character is itself asked for the glyph; being picked is not
        // taken as proof that it has one.
        if (auto* family = dynamic_cast<FallbackTypeface*> (typeface.get()))
            return faceHasGlyph (*family->getFaceFor (character), character);

        return faceHasGlyph (*typeface, character);
    }

    juce::Font fontForCharacter (const juce::Font& font, juce::juce_wchar character)
    {
        auto* family = dynamic_cast<FallbackTypeface*> (font.getTypefacePtr().get());

        if (family == nullptr)
            return font;

        auto face = family->getFaceFor (character);

        // The primary face needs no substitute, so the caller's font goes back with all its
        // settings intact.
        if (face == family->getPrimary())
            return font;

        // A font made from a bare face starts with default settings, so the height and horizontal
        // scale are carried over explicitly.
        return juce::Font (face).withHeight (font.getHeight()).withHorizontalScale (font.getHorizontalScale());
    }
   #else
    namespace
    {
        bool faceHasCharacter (const juce::Font& font, juce::juce_wchar character)
        {
            const auto face = font.getTypefacePtr();
            return face != nullptr && face->getNominalGlyphForCodepoint (character).has_value();
        }
    }

    bool hasGlyphFor (const juce::Font& font, juce::juce_wchar character)
    {
        // This may be the caller's own font, returned because no substitute has the character. The
        // face is therefore checked again below, and that case gives false unless the character is
        // white space.
        const auto drawing = fontForCharacter (font, character);

        return drawing.getTypefacePtr() != nullptr
            && (juce::CharacterFunctions::isWhitespace (character) || faceHasCharacter (drawing, character));
    }

    juce::Font fontForCharacter (const juce::Font& font, juce::juce_wchar character)
    {
        // JUCE's layout asks the same of the text it sets. Where even the installed face
        // it is offered lacks the character, it keeps the font and draws its missing-glyph
        // box, and so does this.
        const auto suitable = font.findSuitableFontForText (juce::String::charToString (character));
        return faceHasCharacter (suitable, character) ? suitable : font;
    }
   #endif

    namespace
    {
        /** One unbroken line of text from (x, baseline), never curtailed. */
        juce::GlyphArrangement layOutLine (const juce::Font& font, const juce::String& text, float x, float baseline)
        {
            juce::GlyphArrangement glyphs;
            // The method shortens text at a maximum width, so the limit is set far beyond any real
            // line; the last argument turns the ellipsis off.
            glyphs.addCurtailedLineOfText (font, text, x, baseline, 1.0e10f, false);
            return glyphs;
        }
    }

    float measureTextWidth (const juce::Font& font, const juce::String& text)
    {
        // The count of -1 takes in all glyphs, and the final true includes white space, so
        // trailing spaces add to the width.
        return layOutLine (font, text, 0.0f, 0.0f).getBoundingBox (0, -1, true).getWidth();
    }

    float drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                           const juce::Font& font, float tracking, juce::Justification justification)
    {
        // Nothing here sets a colour: the text is drawn in whatever the graphics context currently
        // holds.
        const auto laidOut = layOutTrackedText (text, area, font, tracking, justification);
        laidOut.glyphs.draw (g);
        return laidOut.width;
    }

    TrackedText layOutTrackedText (const juce::String& text, juce::Rectangle<float> area,
                                   const juce::Font& font, float tracking, juce::Justification justification)
    {
        // The width counts characters, the shift below counts glyphs: where
        // shaping merges characters the two differ, and callers lay out by
        // the width.
        const auto numCharacters = text.length();
        // Tracking goes between characters, not after the last one: three characters measuring 30
        // with a tracking of 2 give 30 + 2 * 2 = 34. The jmax keeps empty text at zero gaps
        // instead of minus one.
        const auto trackedWidth = measureTextWidth (font, text)
                                    + (float) juce::jmax (numCharacters - 1, 0) * tracking;

        // Left is the default. For an area starting at 10 and 100 wide, a tracked width of 34
        // starts at 10 when left-aligned, 43 when centred and 76 when right-aligned. Centred text
        // wider than its area sticks out equally on both sides.
        float x = area.getX();

        if (justification.testFlags (juce::Justification::horizontallyCentred))
            x = area.getX() + area.getWidth() / 2.0f - trackedWidth / 2.0f;
        else if (justification.testFlags (juce::Justification::right))
            x = area.getX() + area.getWidth() - trackedWidth;

        // Captions sit on the middle of their area whatever vertical flag the caller passed.
        const auto baseline = area.getY() + area.getHeight() / 2.0f
                                + (font.getAscent() - font.getDescent()) / 2.0f;

        // The baseline centres ascent and descent together: in an area from 0 to 20, an ascent of
        // 12 and a descent of 4 put it at 14, so the text spans 2 to 18.
        TrackedText laidOut { layOutLine (font, text, x, baseline), trackedWidth };

        // Each glyph moves alone, so its shift must hold all the gaps before it: with a tracking
        // of 2, glyph 1 moves by 2 and glyph 2 by 4. Glyph 0 stays at x.
        for (int j = 1; j < laidOut.glyphs.getNumGlyphs(); ++j)
            laidOut.glyphs.moveRangeOfGlyphs (j, 1, (float) j * tracking, 0.0f);

        return laidOut;
    }

    void drawTrackedBoldText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                              juce::Colour colour, float height, float tracking, juce::Justification justification)
    {
        g.setColour (colour);
        drawTrackedText (g, text, area, makeFont (height, FontWeights::bold), tracking, justification);
    }

    // The layers are painted back to front: shadow, body, outline, top highlight. Changing the
    // order would let the body cover the lines or the shadow darken the panel.
    void drawPanel (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius)
    {
        const auto& p = currentPalette();
        const bool light = lightTheme.load();

        g.setColour (juce::Colours::black.withAlpha (light ? 0.06f : 0.28f));
        // The shadow reaches 2 beyond each side and sits lower than the panel: for a panel from 0
        // to 50 in height it runs from 4 to 58. Callers need that much room around the panel or it
        // is clipped.
        g.fillRoundedRectangle ({ r.getX() - 2.0f, r.getY() + 4.0f,
                                  juce::jmax (r.getWidth() + 4.0f, 0.0f), juce::jmax (r.getHeight() + 4.0f, 0.0f) },
                                cornerRadius + 2.0f);

        g.setGradientFill (juce::ColourGradient (juce::Colour (p.panelTop), 0.0f, r.getY(),
                                                 juce::Colour (p.panelBottom), 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, cornerRadius);

        g.setColour (juce::Colour (p.outline));
        // Moving the outline in by half its thickness keeps the whole stroke inside the panel. The
        // jmax calls stop a panel smaller than one unit from giving a negative size.
        g.drawRoundedRectangle ({ r.getX() + 0.5f, r.getY() + 0.5f,
                                  juce::jmax (r.getWidth() - 1.0f, 0.0f), juce::jmax (r.getHeight() - 1.0f, 0.0f) },
                                cornerRadius, 1.0f);

        // The light theme uses opaque white; the dark one uses white at an alpha of 10 out of 255,
        // a faint sheen.
        g.setColour (juce::Colour (light ? 0xffffffffu : 0x0affffffu));
        // The line stops one corner radius short of each side, so it stays on the straight part of
        // the top edge.
        g.drawLine (r.getX() + cornerRadius, r.getY() + 1.0f, r.getRight() - cornerRadius, r.getY() + 1.0f, 1.0f);
    }

    juce::Path textToPath (const juce::Font& font, float baselineY, const juce::String& text, float x)
    {
        juce::Path path;
        layOutLine (font, text, x, baselineY).createPath (path);
        // With non-zero winding, overlapping contours that run the same way stay filled; the
        // even-odd rule would cut holes where they cross.
        path.setUsingNonZeroWinding (true);
        return path;
    }

    void repaintRecursively (juce::Component& component)
    {
        // Each component is marked dirty itself, because a child buffered to an image keeps its
        // old picture when only its parent is repainted. Painting happens later, not in this call.
        component.repaint();

        for (auto* child : component.getChildren())
            repaintRecursively (*child);
    }
}
