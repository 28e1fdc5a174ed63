#pragma once

#include <JuceHeader.h>

namespace vav
{
    /** Typeface weights of makeFont: 0 regular, 1 medium, 2 or more bold. */
    using FontWeight = int;

    namespace FontWeights
    {
        inline constexpr FontWeight regular = 0;
        inline constexpr FontWeight medium = 1;
        inline constexpr FontWeight bold = 2;
    }

    /** The product family's embedded typefaces and the maker's logo, once per process.

        A character that Poppins lacks is drawn in an installed face that has it, so no
        text in the family's fonts shows the missing-glyph box where the system has the
        character. JUCE 8 finds that face itself; on JUCE 7 the three Poppins faces are
        FallbackTypefaces, which take it from DejaVu Sans in the nearest weight, then
        from Droid Sans Fallback (other installed faces on Windows).
    */
    class SharedGfx : public juce::DeletedAtShutdown
    {
    public:
        SharedGfx();
        ~SharedGfx() override;

        juce::Typeface::Ptr regular;
        juce::Typeface::Ptr medium;
        juce::Typeface::Ptr bold;

        /** Filled by the first header paint. */
        juce::Image logo;
        juce::Image logoForLight;

        /** Decodes the embedded logo and makes its light-theme copy, once; both
            stay invalid when the image cannot be decoded. */
        void loadLogos();

        JUCE_DECLARE_SINGLETON (SharedGfx, false)
    };

    /** The maker's logo decoded from the embedded PNG. */
    juce::Image loadEmbeddedLogo();

    /** A copy of the logo darkened for light backgrounds: saturation x 1.4 (at most 1),
        brightness x 0.55, hue and alpha kept. */
    juce::Image makeLogoForLight (const juce::Image& logo);

    juce::Typeface::Ptr getMediumTypeface();

    juce::Font makeFont (float height, FontWeight weight);

    /** True when the font draws a real glyph for the character, from any of its
        faces (on JUCE 8, from any installed face its fallback finds), rather than the
        missing-glyph box. White space counts as drawn. */
    bool hasGlyphFor (const juce::Font& font, juce::juce_wchar character);

    /** The font of the same size in the face that draws the character: the font
        itself unless one of its fallback faces stands in, and also where no face has
        the character. Text laid out with the font needs none of this; a lone symbol
        drawn with this font keeps that face's own ascent where JUCE centres it. */
    juce::Font fontForCharacter (const juce::Font& font, juce::juce_wchar character);

    /** Letter-spaced text on one line, always centred vertically; returns its tracked width. */
    float drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                           const juce::Font& font, float tracking, juce::Justification justification);

    /** What drawTrackedText draws, laid out but not drawn: its glyphs where they go, and
        its tracked width. Text that is painted again and again in one place can keep it,
        since laying text out costs more than drawing it. */
    struct TrackedText
    {
        juce::GlyphArrangement glyphs;
        float width = 0.0f;
    };

    TrackedText layOutTrackedText (const juce::String& text, juce::Rectangle<float> area,
                                   const juce::Font& font, float tracking, juce::Justification justification);

    void drawTrackedBoldText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                              juce::Colour colour, float height, float tracking, juce::Justification justification);

    /** The family's raised panel. */
    void drawPanel (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius);

    float measureTextWidth (const juce::Font& font, const juce::String& text);

    juce::Path textToPath (const juce::Font& font, float baselineY, const juce::String& text, float x);

    void repaintRecursively (juce::Component& component);
}
