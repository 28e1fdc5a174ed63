/*
 * Checks how a vav::Header places its controls and paints its bar, tab, title, subtitle and logo,
 * in both themes and at several widths. Two paths lead from a header to the assertions.
 * renderHeader paints at double size over grey, and probe reads pixels that are compared with
 * colours worked out by backgroundAt and tabAt. recordHeader paints into a RecordingContext, which
 * keeps the title as path fills and the subtitle as glyphs. Theme, accents and logos are shared
 * state, so a ThemeScope or LogoScope has to be in place before the paint and outlive it.
 */
#include "kit/Header.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"
#include "TestSupport.h"

#include <cmath>

namespace
{
    constexpr uint32_t defaultAccentStart = kitAccents.start;
    constexpr uint32_t defaultAccentEnd = kitAccents.end;

    const char* themeName (bool light)    { return light ? "light" : "dark"; }

    /** Puts stand-in images where the logos live, and the real ones back afterwards. */
    class LogoScope
    {
    public:
        LogoScope (juce::Image dark, juce::Image light)
        {
            auto* gfx = vav::SharedGfx::getInstance();
            // Has to run before the two saves: otherwise they could store null images, and the
            // destructor would put those back instead of the real logos.
            gfx->loadLogos();
            previousLogo = gfx->logo;
            previousLogoForLight = gfx->logoForLight;
            gfx->logo = dark;
            gfx->logoForLight = light;
        }

        ~LogoScope()
        {
            auto* gfx = vav::SharedGfx::getInstance();
            gfx->logo = previousLogo;
            gfx->logoForLight = previousLogoForLight;
        }

    private:
        juce::Image previousLogo, previousLogoForLight;
    };

    juce::Image solidImage (int width, int height, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, width, height, false);
        image.clear (image.getBounds(), colour);
        return image;
    }

    //==============================================================================
    constexpr float scale = 2.0f;

    /** The bar is translucent; an opaque grey under it keeps the probed colours exact
        and shows both the darkening and the lightening gradients. */
    const juce::Colour backdrop (0xff808080u);

    /** The header alone (without its controls) at the given width, 92 high, over the backdrop. */
    juce::Image renderHeader (int width, const juce::String& title = "VAV-ZAVA")
    {
        vav::Header header (title, "AUTOMATIC VOCAL LEVELER");
        header.setBounds (0, 0, width, 92);

        // Two pixels per unit: width 1100 gives an image of 2200 x 184. Edges on whole units fall
        // between pixels, and a coordinate ending in .25 or .75 names a pixel's centre, for
        // example 2.25 * 2 = 4.5.
        juce::Image image (juce::Image::ARGB, (int) ((float) width * scale), (int) (92 * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.fillAll (backdrop);
        // Calling paint directly, not paintEntireComponent, is what leaves the child controls out;
        // they would otherwise cover parts of the bar.
        header.paint (g);
        return image;
    }

    juce::Colour probe (const juce::Image& image, float x, float y)
    {
        return pixelAt (image, x, y, scale);
    }

    /** A translucent colour over an opaque one, computed exactly. */
    juce::Colour over (juce::Colour under, juce::Colour top)
    {
        // Blends channel by channel and assumes an opaque colour underneath, so the result's alpha
        // is fixed at 255. Example: black with alpha 0x59 is 89 / 255 = 0.349 opaque; over grey
        // 128 it leaves 128 * 0.651 = 83.3, rounded to 83.
        const auto a = top.getFloatAlpha();
        const auto mix = [a] (juce::uint8 u, juce::uint8 t) { return (juce::uint8) juce::roundToInt ((float) u * (1.0f - a) + (float) t * a); };
        return juce::Colour (mix (under.getRed(), top.getRed()), mix (under.getGreen(), top.getGreen()),
                             mix (under.getBlue(), top.getBlue()), (juce::uint8) 255);
    }

    /** The background gradient of the header at height y, over the backdrop. */
    juce::Colour backgroundAt (bool light, float y)
    {
        // Within a theme both stops have the same RGB, so interpolating the alpha alone gives the
        // gradient. Light theme at y = 46: halfway between alpha 217 and 89 is 153, or 0.6, and
        // white over grey 128 gives 128 * 0.4 + 255 * 0.6 = 204.
        const juce::Colour top (light ? 0xd9ffffffu : 0x59000000u), bottom (light ? 0x59ffffffu : 0x00000000u);
        return over (backdrop, top.withAlpha (juce::jmap (y / 92.0f, top.getFloatAlpha(), bottom.getFloatAlpha())));
    }

    /** The background with the centre tab's tint over it, at height y; the tint fades
        towards transparent without changing its hue. */
    juce::Colour tabAt (bool light, float y)
    {
        const juce::Colour tint (light ? 0x0a141e46u : 0x09ffffffu);
        return over (backgroundAt (light, y), tint.withMultipliedAlpha (1.0f - y / 92.0f));
    }

    //==============================================================================
    /** A software renderer that also records the fill of every path and every glyph. */
    class RecordingContext : public GlyphRecorder
    {
    public:
        // One fillPath call. bounds has the transform of that call applied, while path keeps the
        // coordinates it was handed over in, so the two can differ when a transform comes along.
        struct Fill
        {
            juce::FillType fill;
            juce::Rectangle<float> bounds;
            juce::Path path;
        };

        using GlyphRecorder::GlyphRecorder;

        // A path arrives without its colour: the fill is set first and the path follows in a
        // separate call. Keeping the latest fill here lets fillPath store the two together.
        void setFill (const juce::FillType& newFill) override
        {
            current = newFill;
            GlyphRecorder::setFill (newFill);
        }

        void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override
        {
            fills.push_back ({ current, path.getBounds().transformedBy (transform), path });
            GlyphRecorder::fillPath (path, transform);
        }

        std::vector<Fill> fills;

    private:
        juce::FillType current;
    };

    struct Recording
    {
        std::vector<RecordingContext::Fill> fills;
        std::vector<GlyphRecorder::Glyph> glyphs;
    };

    // Paints at one pixel per unit, so recorded bounds compare directly with layout numbers,
    // without the factor of two in renderHeader. The result holds copies, because the context and
    // its image end with this function.
    Recording recordHeader (int width, const juce::String& title)
    {
        vav::Header header (title, "AUTOMATIC VOCAL LEVELER");
        header.setBounds (0, 0, width, 92);

        juce::Image image (juce::Image::ARGB, width, 92, true);
        RecordingContext context (image);
        juce::Graphics g (context);
        header.paint (g);
        return { context.fills, context.glyphs };
    }
}

//==============================================================================
TEST (HeaderTest, OwnsTheFiveControlsInPaintOrder)
{
    vav::Header header ("VAV-ZAVA", "AUTOMATIC VOCAL LEVELER");

    EXPECT_EQ (header.title, "VAV-ZAVA");
    EXPECT_EQ (header.subtitle, "AUTOMATIC VOCAL LEVELER");
    EXPECT_TRUE (header.getBounds().isEmpty()) << "the editor gives the size";

    const juce::Component* expectedOrder[] = { &header.presetBox, &header.previousButton, &header.nextButton,
                                               &header.themeToggle, &header.settingsButton };
    ASSERT_EQ (header.getNumChildComponents(), 5);

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (header.getChildComponent (i), expectedOrder[i]) << "child " << i;
        EXPECT_TRUE (expectedOrder[i]->isVisible()) << "child " << i;
    }

    EXPECT_EQ (header.previousButton.kind, vav::IconKind::chevronLeft);
    EXPECT_EQ (header.nextButton.kind, vav::IconKind::chevronRight);
    EXPECT_EQ (header.settingsButton.kind, vav::IconKind::gear);
    EXPECT_EQ (header.presetBox.presetName, "Default");
}

TEST (HeaderTest, PlacesTheControlsAgainstTheRightEdge)
{
    struct Expected { const char* name; juce::Rectangle<int> bounds; };

    for (const int width : { 1100, 800, 1500 })
    {
        vav::Header header ("VAV-ZAVA", "AUTOMATIC VOCAL LEVELER");
        header.setBounds (0, 0, width, 92);

        // The positions on the 1100-unit canvas; other widths keep the distances to the right edge.
        const auto shift = width - 1100;
        // shift is negative for narrower headers. At width 800 it is -300: the settings button
        // moves from 1044 to 744 and ends at 778, again 22 short of the edge. Neighbouring
        // controls are 8 units apart, for example 1044 - (974 + 62) = 8.
        const std::pair<const juce::Component*, Expected> cases[] = {
            { &header.settingsButton, { "settings", { 1044, 28, 34, 34 } } },
            { &header.themeToggle, { "theme", { 974, 28, 62, 34 } } },
            { &header.nextButton, { "next", { 932, 28, 34, 34 } } },
            { &header.previousButton, { "previous", { 890, 28, 34, 34 } } },
            { &header.presetBox, { "preset box", { 732, 28, 150, 34 } } },
        };

        for (const auto& [control, expected] : cases)
            EXPECT_EQ (control->getBounds(), expected.bounds.translated (shift, 0)) << expected.name << " at width " << width;

        EXPECT_EQ (header.settingsButton.getRight(), width - 22);
    }
}

TEST (HeaderTest, KeyColoursInBothThemes)
{
    const auto middleOfAccent = juce::Colour (defaultAccentStart).interpolatedWith (juce::Colour (defaultAccentEnd), 0.5f);

    for (const bool light : { false, true })
    {
        ThemeScope theme (light, kitAccents);
        const auto& palette = vav::currentPalette();
        const auto image = renderHeader (1100);
        const auto* name = themeName (light);

        // Background gradient, outside the tab and clear of logo and title.
        for (const float y : { 2.25f, 46.25f, 88.25f })
            EXPECT_TRUE (near (probe (image, 200.0f, y), backgroundAt (light, y))) << "background at " << y << ", " << name;

        // Bottom line, and its left end.
        EXPECT_TRUE (near (probe (image, 200.0f, 91.25f), juce::Colour (palette.outline))) << name;
        EXPECT_TRUE (near (probe (image, 0.25f, 91.25f), juce::Colour (palette.outline))) << name;
        EXPECT_TRUE (near (probe (image, 200.0f, 90.25f), backgroundAt (light, 90.25f))) << "the line is one row, " << name;

        // The tab spans 330..770 at the top, 361..739 at the bottom.
        EXPECT_TRUE (near (probe (image, 340.25f, 2.25f), tabAt (light, 2.25f))) << "tab, " << name;
        // The tab's sides lean inwards by 31 units over the height of 92. At y = 2.25 the left
        // side is at 330 + 31 * 2.25 / 92 = 330.8, so 340.25 lies inside and 320.25 outside; the
        // right side is near 769.2.
        EXPECT_TRUE (near (probe (image, 320.25f, 2.25f), backgroundAt (light, 2.25f))) << "left of the tab, " << name;
        EXPECT_TRUE (near (probe (image, 779.25f, 2.25f), backgroundAt (light, 2.25f))) << "right of the tab, " << name;

        // Accent line: the two bottom rows, 360..740, the same in both themes.
        EXPECT_TRUE (near (probe (image, 550.0f, 90.25f), middleOfAccent)) << name;
        EXPECT_TRUE (near (probe (image, 550.0f, 91.25f), middleOfAccent)) << name;
        // The line is 380 units long, from 360 to 740, so the 0.3 stop is at 360 + 114 = 474 and
        // the 0.7 stop at 360 + 266 = 626. The colour runs from start to end between them, which
        // puts the halfway mix at 550.
        EXPECT_TRUE (near (probe (image, 474.0f, 91.25f), juce::Colour (defaultAccentStart))) << "0.3 stop, " << name;
        EXPECT_TRUE (near (probe (image, 626.0f, 91.25f), juce::Colour (defaultAccentEnd))) << "0.7 stop, " << name;
        // 361.5 is 1.5 units into the 114-unit fade, so about 1.3 percent of the accent may
        // already show; the tolerance of 3 leaves room for that.
        EXPECT_TRUE (near (probe (image, 361.5f, 90.25f), backgroundAt (light, 90.25f), 3)) << "fades out at the left, " << name;
        EXPECT_TRUE (near (probe (image, 745.0f, 91.25f), juce::Colour (palette.outline))) << "bottom line again, " << name;
        EXPECT_FALSE (near (probe (image, 550.0f, 89.25f), middleOfAccent, 40)) << "two rows only, " << name;
    }
}

TEST (HeaderTest, TabAccentAndControlsStayPutOnOtherWidths)
{
    ThemeScope theme (false, kitAccents);
    const auto middleOfAccent = juce::Colour (defaultAccentStart).interpolatedWith (juce::Colour (defaultAccentEnd), 0.5f);

    for (const int width : { 800, 1500 })
    {
        const auto t = (float) width / 2.0f;
        const auto image = renderHeader (width);

        EXPECT_TRUE (near (probe (image, t, 91.25f), middleOfAccent)) << width;
        EXPECT_TRUE (near (probe (image, t - 76.0f, 91.25f), juce::Colour (defaultAccentStart))) << width;
        EXPECT_TRUE (near (probe (image, t - 210.25f, 2.25f), tabAt (false, 2.25f))) << width;
        EXPECT_TRUE (near (probe (image, t - 230.25f, 2.25f), backgroundAt (false, 2.25f))) << width;
    }
}

TEST (HeaderTest, ControlsPaintOverTheBar)
{
    ThemeScope theme (true, kitAccents);
    vav::Header header ("VAV-ZAVA", "AUTOMATIC VOCAL LEVELER");
    header.setBounds (0, 0, 1100, 92);

    juce::Image image (juce::Image::ARGB, 1100, 92, true);
    {
        juce::Graphics g (image);
        header.paintEntireComponent (g, false);
    }

    const juce::Colour controlBackground (vav::currentPalette().controlBackground);

    for (const auto* control : std::initializer_list<const juce::Component*> { &header.presetBox, &header.previousButton,
                                                                                 &header.nextButton, &header.themeToggle,
                                                                                 &header.settingsButton })
    {
        // Three pixels in from the left edge and halfway down a 34-high control; for the settings
        // button that is (1047, 45). The spot has to be plain background in the five controls, so
        // a change to their inner layout may need another probe.
        const auto p = control->getBounds().getTopLeft() + juce::Point<int> (3, 17);
        EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), controlBackground)) << p.toString();
    }
}

//==============================================================================
TEST (HeaderTest, DrawsTheThemesLogoIntoItsBox)
{
    // Stand-ins of two aspect ratios: 500 x 200 gives 90 x 36, 200 x 100 gives 72 x 36.
    const auto red = juce::Colour (0xffff0000u), green = juce::Colour (0xff00ff00u);
    const LogoScope logos (solidImage (500, 200, red), solidImage (200, 100, green));

    struct Case { bool light; juce::Colour colour; float right; };

    for (const auto& c : { Case { false, red, 116.0f }, Case { true, green, 98.0f } })
    {
        ThemeScope theme (c.light, kitAccents);
        const auto image = renderHeader (1100);
        const auto* name = themeName (c.light);

        // Two opposite corners and a point in the middle. The corner probes take the first and
        // last pixel inside the logo, 0.25 units from its edges, so a shift of half a unit is
        // noticed.
        for (const auto& p : { juce::Point<float> (26.25f, 27.25f), juce::Point<float> (c.right - 0.25f, 62.75f),
                               juce::Point<float> (60.0f, 45.0f) })
            EXPECT_TRUE (near (probe (image, p.x, p.y), c.colour)) << p.toString() << ", " << name;

        for (const auto& p : { juce::Point<float> (25.75f, 45.0f), juce::Point<float> (c.right + 0.25f, 45.0f),
                               juce::Point<float> (60.0f, 26.75f), juce::Point<float> (60.0f, 63.25f) })
            EXPECT_TRUE (near (probe (image, p.x, p.y), backgroundAt (c.light, p.y))) << p.toString() << ", " << name;
    }
}

TEST (HeaderTest, TheRealLogoIsDarkenedInTheLightTheme)
{
    auto* gfx = vav::SharedGfx::getInstance();
    gfx->loadLogos();
    ASSERT_TRUE (gfx->logo.isValid());

    // A point inside the badge, left of its bars, where the artwork changes slowly.
    const juce::Point<int> source (25, 100);
    // Maps an image pixel to where the header draws it: the logo starts at (26, 27) and is scaled
    // by 0.18, the factor that brings 200 rows down to 36. Pixel (25, 100) lands at (30.5, 45).
    // Artwork of another height needs another factor.
    const juce::Point<float> drawn (26.0f + (float) source.x * 0.18f, 27.0f + (float) source.y * 0.18f);
    // The pixel has to be opaque, otherwise the bar would show through and the drawn colour would
    // differ from the source.
    ASSERT_EQ (gfx->logo.getPixelAt (source.x, source.y).getAlpha(), 255);

    for (const bool light : { false, true })
    {
        ThemeScope theme (light, kitAccents);
        const auto image = renderHeader (1100);
        // Comparing with both images in both themes catches swapped logos. It also demands that
        // the darkened copy differs from the original at this point by more than the tolerance of
        // 8.
        const auto expected = (light ? gfx->logoForLight : gfx->logo).getPixelAt (source.x, source.y);
        const auto other = (light ? gfx->logo : gfx->logoForLight).getPixelAt (source.x, source.y);

        EXPECT_TRUE (near (probe (image, drawn.x, drawn.y), expected, 8)) << themeName (light);
        EXPECT_FALSE (near (probe (image, drawn.x, drawn.y), other, 8)) << themeName (light);
    }
}

TEST (HeaderTest, FirstPaintMakesBothLogosOnceEvenInTheDarkTheme)
{
    auto* gfx = vav::SharedGfx::getInstance();
    gfx->logo = {};
    gfx->logoForLight = {};

    ThemeScope theme (false, kitAccents);
    renderHeader (1100);

    ASSERT_TRUE (gfx->logo.isValid());
    ASSERT_TRUE (gfx->logoForLight.isValid());
    EXPECT_EQ (gfx->logoForLight.getBounds(), gfx->logo.getBounds());
    // juce::Image compares the identity of the pixel data, not the pixels. Two handles on one
    // buffer would be equal, and darkening one would then change the other as well.
    EXPECT_FALSE (gfx->logoForLight == gfx->logo) << "a copy of its own";

    // These handles keep the pixel data alive, so an image made anew by the second paint cannot
    // reuse its address and pass for the old one.
    const auto logo = gfx->logo, logoForLight = gfx->logoForLight;
    renderHeader (1100);
    EXPECT_TRUE (gfx->logo == logo);
    EXPECT_TRUE (gfx->logoForLight == logoForLight) << "a second header does not decode and darken again";
}

//==============================================================================
namespace
{
    bool isSolid (const juce::FillType& fill, juce::Colour colour)
    {
        return ! fill.isGradient() && ! fill.isTiledImage() && fill.colour == colour;
    }

    // Both indices are inclusive, and first must exist. For a three-piece title in the light
    // theme, first = 1 and last = 3 leave out the tab at index 0.
    juce::Rectangle<float> unionOf (const std::vector<RecordingContext::Fill>& fills, size_t first, size_t last)
    {
        auto r = fills[first].bounds;

        for (auto i = first + 1; i <= last; ++i)
            r = r.getUnion (fills[i].bounds);

        return r;
    }
}

TEST (HeaderTest, TitleColoursShadowAndGlowingMiddlePiece)
{
    const juce::Colour start (defaultAccentStart), end (defaultAccentEnd);

    for (const bool light : { false, true })
    {
        ThemeScope theme (light, kitAccents);
        const auto* name = themeName (light);
        const auto fills = recordHeader (1100, "VAV-ZAVA").fills;

        // The tab, then the title's pieces; the dark theme adds two shadows first.
        ASSERT_EQ (fills.size(), light ? 4u : 6u) << name;
        const auto titleColour = light ? juce::Colour (vav::currentPalette().textPrimary) : juce::Colour (0xffe6e9f0u);
        // Index 0 is the tab. In the light theme the pieces follow at 1 to 3; in the dark theme
        // the shadows take 1 and 2, and the pieces 3 to 5.
        const auto first = light ? 1u : 3u;
        const auto& piece1 = fills[first];
        const auto& piece2 = fills[first + 1];
        const auto& piece3 = fills[first + 2];

        // The glowing middle piece has no shadow, hence two shadows for three pieces. They come
        // before the title in the list, so the letters cover them. Alpha 0x99 is 153 / 255, or 60
        // percent black.
        if (! light)
        {
            EXPECT_TRUE (isSolid (fills[1].fill, juce::Colour (0x99000000u)));
            EXPECT_TRUE (isSolid (fills[2].fill, juce::Colour (0x99000000u)));
            EXPECT_EQ (fills[1].bounds, piece1.bounds.translated (0.0f, 2.0f)) << "shadow of the first piece";
            EXPECT_EQ (fills[2].bounds, piece3.bounds.translated (0.0f, 2.0f)) << "shadow of the last piece";
        }

        EXPECT_TRUE (isSolid (piece1.fill, titleColour)) << name;
        EXPECT_TRUE (isSolid (piece3.fill, titleColour)) << name;

        ASSERT_TRUE (piece2.fill.isGradient()) << name;
        // The gradient pointer is null for a solid fill, so the ASSERT above has to come before
        // this dereference.
        const auto& gradient = *piece2.fill.gradient;
        EXPECT_EQ (gradient.getColour (0), start);
        EXPECT_EQ (gradient.getColour (gradient.getNumColours() - 1), end);
        // The gradient is vertical and spans exactly the ink of this piece, so the two end colours
        // are reached at the top and bottom of its own outline, not at those of the whole title.
        EXPECT_FLOAT_EQ (gradient.point1.y, piece2.bounds.getY());
        EXPECT_FLOAT_EQ (gradient.point2.y, piece2.bounds.getBottom());
        EXPECT_FLOAT_EQ (gradient.point1.x, gradient.point2.x);

        // Left to right and touching: "VA", "V-", "ZAVA".
        EXPECT_LT (piece1.bounds.getX(), piece2.bounds.getX());
        EXPECT_LT (piece2.bounds.getRight(), piece3.bounds.getX() + 2.0f);
        EXPECT_GT (piece3.bounds.getWidth(), piece1.bounds.getWidth());
    }
}

TEST (HeaderTest, TabIsATrapezoidCentredOnTheHeader)
{
    ThemeScope theme (false, kitAccents);

    for (const int width : { 1100, 800 })
    {
        const auto fills = recordHeader (width, "VAV-ZAVA").fills;
        ASSERT_FALSE (fills.empty());
        const auto& tab = fills.front();
        const auto t = (float) width / 2.0f;

        ASSERT_TRUE (tab.fill.isGradient());
        EXPECT_EQ (tab.fill.gradient->getColour (0), juce::Colour (0x09ffffffu));
        // The end stop is transparent black, while tabAt keeps the white of the tint and lowers
        // its alpha. The two agree as long as colours are blended premultiplied, where a fully
        // transparent stop has no hue.
        EXPECT_EQ (tab.fill.gradient->getColour (1), juce::Colour (0x00000000u));
        EXPECT_FLOAT_EQ (tab.fill.gradient->point2.y, 92.0f);

        // 440 wide at the top, 378 at the bottom.
        EXPECT_EQ (tab.bounds, juce::Rectangle<float> (t - 220.0f, 0.0f, 440.0f, 92.0f));
        EXPECT_TRUE (tab.path.contains (t - 219.0f, 0.5f));
        EXPECT_TRUE (tab.path.contains (t + 219.0f, 0.5f));
        // At y = 91.5 the left side is at t - 220 + 31 * 91.5 / 92 = t - 189.2, so 188 is inside
        // and 190 outside. The probes stay half a unit off the top and bottom edges.
        EXPECT_TRUE (tab.path.contains (t - 188.0f, 91.5f));
        EXPECT_TRUE (tab.path.contains (t + 188.0f, 91.5f));
        EXPECT_FALSE (tab.path.contains (t - 190.0f, 91.5f));
        EXPECT_FALSE (tab.path.contains (t + 190.0f, 91.5f));
    }
}

TEST (HeaderTest, TitleAndSubtitleAreCentred)
{
    // The light theme paints no title shadows, so the title's pieces directly follow the tab in
    // the list of fills.
    ThemeScope theme (true, kitAccents);

    struct Case { int width; const char* title; size_t pieces; };

    for (const auto& c : { Case { 1100, "VAV-ZAVA", 3 }, Case { 800, "VAV-ZAVA", 3 }, Case { 1500, "VAV-ZAVA", 3 },
                           Case { 1100, "VAVZAVA", 2 } })
    {
        const auto fills = recordHeader (c.width, c.title).fills;
        ASSERT_EQ (fills.size(), 1 + c.pieces) << c.title << " at " << c.width;

        const auto title = unionOf (fills, 1, c.pieces);
        const auto t = (float) c.width / 2.0f;

        // Ink bounds differ from advance widths by the side bearings only.
        EXPECT_NEAR (title.getCentreX(), t, 2.0f) << c.title << " at " << c.width;
        EXPECT_NEAR (title.getCentreY(), 34.0f, 4.0f) << c.title << " at " << c.width;
    }

    const auto font = vav::makeFont (11.5f, vav::FontWeights::medium);
    const juce::String subtitle ("AUTOMATIC VOCAL LEVELER");
    // The 23 characters have 22 gaps of 6 units, which adds 132 to the plain width. The spaces
    // count here although they leave no glyph: 9 + 5 + 7 letters make the 21 expected below.
    const auto trackedWidth = vav::measureTextWidth (font, subtitle) + (float) (subtitle.length() - 1) * 6.0f;

    for (const int width : { 1100, 800 })
    {
        const auto glyphs = recordHeader (width, "VAV-ZAVA").glyphs;
        ASSERT_EQ (glyphs.size(), 21u) << "letters only";
        // The line is centred 3 units to the right of the header's middle: at width 1100 its
        // centre is 553, and the first glyph starts half the tracked width before that.
        EXPECT_NEAR (glyphs.front().x, (float) width / 2.0f + 3.0f - trackedWidth / 2.0f, 0.01f) << width;
    }
}

TEST (HeaderTest, SubtitleColourFollowsTheTheme)
{
    const juce::Colour start (defaultAccentStart);

    for (const bool light : { false, true })
    {
        ThemeScope theme (light, kitAccents);
        // The light theme mixes in 35 percent black, so a channel keeps about 65 percent of its
        // value: 200 would become 130.
        const auto expected = light ? start.interpolatedWith (juce::Colour (0xff000000u), 0.35f) : start;

        // The loop extends the life of the whole temporary Recording, so the glyphs stay valid
        // while they are visited.
        for (const auto& glyph : recordHeader (1100, "VAV-ZAVA").glyphs)
            EXPECT_EQ (glyph.colour, expected) << themeName (light);
    }
}
