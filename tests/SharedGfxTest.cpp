/*
 * Checks the text, panel, logo and repaint helpers of the vav namespace by drawing into small
 * images and reading pixels back. The helpers at the top turn an image into ink centres and column
 * runs, which the text tests compare with values worked out from font metrics. Panel tests run
 * once per theme through a global flag that the fixture sets and resets. The tests share one
 * SharedGfx instance within the process, so the check that its logos are still empty has to run
 * before the test that loads them.
 */
#include "TestSupport.h"

#include "kit/SharedGfx.h"
#include "kit/Theme.h"

#include <VavBinaryData.h>

namespace
{
    // The canvas leaves a margin of 20 columns and 10 rows around textArea, so text that strays a
    // little outside the area is still seen.
    constexpr int imageWidth = 200;
    constexpr int imageHeight = 80;

    juce::Image blankImage()
    {
        // The last argument clears the pixels to transparent. The ink helpers depend on that,
        // since they treat non-zero alpha as drawn.
        return juce::Image (juce::Image::ARGB, imageWidth, imageHeight, true);
    }

    /** Draws tracked text in opaque black into a fresh transparent image. */
    juce::Image drawTracked (const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                             float tracking, juce::Justification justification, float* width = nullptr)
    {
        auto image = blankImage();
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);
        const auto w = vav::drawTrackedText (g, text, area, font, tracking, justification);

        if (width != nullptr)
            *width = w;

        return image;
    }

    /** Alpha-weighted centre of the ink in the given columns. */
    juce::Point<double> inkCentre (const juce::Image& image, int fromX = 0, int toX = imageWidth)
    {
        // Weighting by alpha lets antialiased edges count in part, so the centre can show shifts
        // much smaller than a pixel. The added 0.5 measures from pixel centres: a single opaque
        // pixel at (3, 7) gives (3.5, 7.5).
        double sum = 0.0, sumX = 0.0, sumY = 0.0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = fromX; x < toX; ++x)
            {
                const auto a = image.getPixelAt (x, y).getFloatAlpha();
                sum += a;
                sumX += a * (x + 0.5);
                sumY += a * (y + 0.5);
            }
        }

        // Without ink the sum is zero, and the origin is returned instead of dividing by it.
        return sum > 0.0 ? juce::Point<double> (sumX / sum, sumY / sum) : juce::Point<double>();
    }

    bool hasInk (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;

        return false;
    }

    /** The column ranges of ink in one row, one range per separate stroke. */
    std::vector<juce::Range<int>> inkRuns (const juce::Image& image, int row)
    {
        std::vector<juce::Range<int>> runs;
        int start = -1;

        // The loop runs one column past the image, where ink is forced to false, so a stroke
        // touching the right edge is still closed. Ink in columns 198 and 199 of a 200 wide image
        // gives the range 198 to 200.
        for (int x = 0; x <= image.getWidth(); ++x)
        {
            const bool ink = x < image.getWidth() && image.getPixelAt (x, row).getAlpha() != 0;

            if (ink && start < 0)
                start = x;
            else if (! ink && start >= 0)
            {
                // The end is exclusive, which matches the toX argument of inkCentre, so a run can
                // be passed straight on.
                runs.push_back ({ start, x });
                start = -1;
            }
        }

        return runs;
    }

    // The area spans x 20 to 180 and y 10 to 70, with its centre at (100, 40). Row 40 is therefore
    // a row through the middle of the drawn text.
    const juce::Rectangle<float> textArea { 20.0f, 10.0f, 160.0f, 60.0f };
}

//==============================================================================
TEST (SharedGfxTest, OneInstanceWithThePoppinsFacesAndNoLogoYet)
{
    auto* gfx = vav::SharedGfx::getInstance();
    ASSERT_NE (gfx, nullptr);
    EXPECT_EQ (vav::SharedGfx::getInstance(), gfx);

    struct Face { juce::Typeface::Ptr typeface; const char* style; };

    for (const auto& face : { Face { gfx->regular, "Regular" }, Face { gfx->medium, "Medium" }, Face { gfx->bold, "Bold" } })
    {
        ASSERT_NE (face.typeface, nullptr);
        EXPECT_EQ (face.typeface->getName(), "Poppins");
        EXPECT_EQ (face.typeface->getStyle(), face.style);
    }

    EXPECT_EQ (vav::getMediumTypeface(), gfx->medium);
    // loadLogos fills these images on the shared instance and nothing here empties them again, so
    // this test must stay ahead of the one that calls it.
    EXPECT_FALSE (gfx->logo.isValid());
    EXPECT_FALSE (gfx->logoForLight.isValid());
}

TEST (SharedGfxTest, MakeFontPicksTheFaceByWeight)
{
    auto* gfx = vav::SharedGfx::getInstance();

    // The cases include weights outside 0 to 2: -1 has to fall to the regular face and 5 to the
    // bold one.
    struct Case { vav::FontWeight weight; juce::Typeface* expected; };

    const Case cases[] = {
        { -1, gfx->regular.get() },
        { 0,  gfx->regular.get() },
        { 1,  gfx->medium.get() },
        { 2,  gfx->bold.get() },
        { 5,  gfx->bold.get() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.weight);
        const auto font = vav::makeFont (12.0f, c.weight);
        // Comparing pointers proves that the font uses the very face held by SharedGfx, not
        // another typeface with the same name.
        EXPECT_EQ (font.getTypefacePtr().get(), c.expected);
        EXPECT_EQ (font.getTypefaceName(), "Poppins");
        EXPECT_EQ (font.getTypefaceStyle(), c.expected->getStyle());
        EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    }
}

//==============================================================================
TEST (SharedGfxTest, EmptyTextHasNoWidthAndDrawsNothing)
{
    // Starting at -1 makes sure that the zero checked below was really written by the call.
    float width = -1.0f;
    const auto image = drawTracked ({}, textArea, vav::makeFont (30.0f, 0), 5.0f, juce::Justification::centred, &width);

    EXPECT_EQ (width, 0.0f);
    EXPECT_FALSE (hasInk (image));
}

TEST (SharedGfxTest, TrackedWidthAddsTrackingBetweenCharactersOnly)
{
    const auto font = vav::makeFont (30.0f, 0);

    // The gaps field is how many times tracking is expected in the width, one less than the
    // character count. "A B" with tracking 3 has two gaps, so its width is the untracked width
    // plus 6. For "ABC" with tracking 0 the count makes no difference and is left at 0.
    struct Case { const char* text; float tracking; int gaps; };

    const Case cases[] = {
        { "W",   5.0f, 0 },
        { "ABC", 2.0f, 2 },
        { "ABC", 0.0f, 0 },
        { "A B", 3.0f, 2 },   // a space is a character like any other
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto untracked = vav::measureTextWidth (font, c.text);
        // A font that measured everything as zero would make the comparison below say very little,
        // so the test stops here in that case.
        ASSERT_GT (untracked, 0.0f);

        float width = 0.0f;
        drawTracked (c.text, textArea, font, c.tracking, juce::Justification::left, &width);
        EXPECT_FLOAT_EQ (width, untracked + (float) c.gaps * c.tracking);
    }
}

TEST (SharedGfxTest, MeasuredWidthCountsTrailingWhitespace)
{
    const auto font = vav::makeFont (30.0f, 0);

    EXPECT_EQ (vav::measureTextWidth (font, {}), 0.0f);
    EXPECT_GT (vav::measureTextWidth (font, "l "), vav::measureTextWidth (font, "l"));
    // Three equal letters must measure three times one letter, so neither rounding per glyph nor
    // spacing between them may creep into the width.
    EXPECT_NEAR (vav::measureTextWidth (font, "lll"), 3.0f * vav::measureTextWidth (font, "l"), 0.01f);
}

TEST (SharedGfxTest, GlyphJMovesByJTimesTracking)
{
    // "l" is a single vertical stroke, so each glyph is one run of ink per row.
    const auto font = vav::makeFont (40.0f, 0);
    const auto untracked = drawTracked ("lll", textArea, font, 0.0f, juce::Justification::left);
    const int row = 40;
    const auto baseRuns = inkRuns (untracked, row);
    // This must be an assertion that stops the test, because the loop below indexes three runs.
    ASSERT_EQ (baseRuns.size(), 3u);

    for (const float tracking : { 2.0f, 7.0f })
    {
        SCOPED_TRACE (tracking);
        const auto tracked = drawTracked ("lll", textArea, font, tracking, juce::Justification::left);
        const auto runs = inkRuns (tracked, row);
        ASSERT_EQ (runs.size(), 3u);

        for (int j = 0; j < 3; ++j)
        {
            // Each glyph's centre is taken only within its own run, so its neighbours do not
            // affect it. With tracking 7 the three glyphs must move by 0, 7 and 14 pixels; the
            // first one stays put because tracking is added after a character, not before it.
            const auto shift = inkCentre (tracked, runs[(size_t) j].getStart(), runs[(size_t) j].getEnd()).x
                             - inkCentre (untracked, baseRuns[(size_t) j].getStart(), baseRuns[(size_t) j].getEnd()).x;
            EXPECT_NEAR (shift, j * tracking, 0.02) << "glyph " << j;
        }
    }
}

TEST (SharedGfxTest, HorizontalJustificationPlacesTheTrackedWidth)
{
    const auto font = vav::makeFont (30.0f, 0);
    const float tracking = 4.0f;
    float width = 0.0f;
    // The left-aligned drawing supplies both the reference position and the tracked width from
    // which the other offsets are computed. Comparing ink centres of the same text cancels the
    // blank space at the sides of the glyphs.
    const auto left = drawTracked ("ABC", textArea, font, tracking, juce::Justification::left, &width);
    const auto leftX = inkCentre (left).x;

    struct Case { const char* name; juce::Justification justification; float offset; };

    // Offsets are relative to left alignment in an area 160 wide. If the text were 60 wide,
    // centred would move it by 80 - 30 = 50 and right by 160 - 60 = 100. A justification with no
    // flags behaves like left.
    const Case cases[] = {
        { "no flag",      juce::Justification (0),             0.0f },
        { "centredLeft",  juce::Justification::centredLeft,    0.0f },
        { "centred",      juce::Justification::centred,        textArea.getWidth() / 2.0f - width / 2.0f },
        { "centredTop",   juce::Justification::centredTop,     textArea.getWidth() / 2.0f - width / 2.0f },
        { "right",        juce::Justification::right,          textArea.getWidth() - width },
        { "bottomRight",  juce::Justification::bottomRight,    textArea.getWidth() - width },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = drawTracked ("ABC", textArea, font, tracking, c.justification);
        EXPECT_NEAR (inkCentre (image).x - leftX, c.offset, 0.05);
    }
}

TEST (SharedGfxTest, TextIsAlwaysCentredVertically)
{
    const auto font = vav::makeFont (30.0f, 0);
    const auto reference = drawTracked ("Hg", textArea, font, 1.0f, juce::Justification::centredLeft);

    for (const auto justification : { juce::Justification::topLeft, juce::Justification::bottomLeft,
                                      juce::Justification::left })
        EXPECT_TRUE (sameImage (drawTracked ("Hg", textArea, font, 1.0f, justification), reference));

    // The font box (ascent over descent) sits on the middle of the area: a
    // taller area with the same centre draws the very same pixels.
    EXPECT_TRUE (sameImage (drawTracked ("Hg", textArea.withSizeKeepingCentre (textArea.getWidth(), 20.0f), font, 1.0f,
                                         juce::Justification::topLeft),
                            reference));

    // Baseline = centre + (ascent - descent) / 2: the bottom of "H" rests on it.
    const auto onlyH = drawTracked ("H", textArea, font, 0.0f, juce::Justification::left);
    // The font box is ascent plus descent high and its top lies half of that above the centre;
    // going down by the ascent gives this formula. With ascent 30, descent 10 and centre 40 the
    // top is at 20 and the baseline at 50.
    const auto baseline = textArea.getCentreY() + (font.getAscent() - font.getDescent()) / 2.0f;
    // Rows are scanned downwards and each hit overwrites the last, so the final value is the
    // lowest row with ink. It stays -1 if nothing was drawn, which fails the check below.
    int lowestInkRow = -1;

    for (int y = 0; y < imageHeight; ++y)
        if (! inkRuns (onlyH, y).empty())
            lowestInkRow = y;

    // Row r covers y from r to r + 1, so the bottom edge of the ink is one more than the row
    // index.
    EXPECT_NEAR (lowestInkRow + 1, baseline, 1.0);
}

TEST (SharedGfxTest, TrackedBoldTextUsesItsColourAndTheBoldFace)
{
    const juce::Colour red (0xffff0000);
    auto image = blankImage();
    {
        juce::Graphics g (image);
        // Blue is set first so that the result can only match the red reference if the function
        // applies its own colour argument.
        g.setColour (juce::Colours::blue);
        vav::drawTrackedBoldText (g, "ABC", textArea, red, 30.0f, 3.0f, juce::Justification::centred);
    }

    auto expected = blankImage();
    {
        juce::Graphics g (expected);
        g.setColour (red);
        vav::drawTrackedText (g, "ABC", textArea, vav::makeFont (30.0f, vav::FontWeights::bold), 3.0f,
                              juce::Justification::centred);
    }

    EXPECT_TRUE (hasInk (image));
    EXPECT_TRUE (sameImage (image, expected));
}

//==============================================================================
TEST (SharedGfxTest, TextToPathLaysGlyphsOnTheBaselineFromX)
{
    const auto font = vav::makeFont (40.0f, vav::FontWeights::bold);
    // Here 50 is the y of the baseline and 10 the x where the text starts. The second path differs
    // only in x, so it must be the same shape moved by 20.
    const auto path = vav::textToPath (font, 50.0f, "HH", 10.0f);
    const auto moved = vav::textToPath (font, 50.0f, "HH", 30.0f);

    // With even-odd filling, overlapping outlines would cut holes into each other; non-zero
    // winding keeps them solid when they run in the same direction.
    EXPECT_TRUE (path.isUsingNonZeroWinding());

    const auto bounds = path.getBounds();
    EXPECT_NEAR (bounds.getBottom(), 50.0f, 0.5f);          // "H" has no descender
    EXPECT_GT (bounds.getX(), 10.0f);
    // The glyph starts with a little blank space, so the ink begins just right of x. The allowance
    // is 0.2 times the height of 40, so the left edge must lie between 10 and 18.
    EXPECT_LT (bounds.getX(), 10.0f + 0.2f * font.getHeight());
    EXPECT_NEAR (bounds.getRight() - 10.0f, vav::measureTextWidth (font, "HH"), 0.2f * font.getHeight());

    EXPECT_NEAR (moved.getBounds().getX() - bounds.getX(), 20.0f, 0.001f);
    EXPECT_NEAR (moved.getBounds().getWidth(), bounds.getWidth(), 0.001f);
}

//==============================================================================
namespace
{
    // The parameter is the value for the global lightTheme flag, true for light. It is set before
    // each test body reads the palette or draws, and TearDown puts it back to false so that tests
    // run afterwards do not inherit the light theme.
    class ThemedTest : public ::testing::TestWithParam<bool>
    {
    protected:
        void SetUp() override { vav::lightTheme = GetParam(); }
        void TearDown() override { vav::lightTheme = false; }
    };

    /** A panel of the example geometry on an opaque grey background. */
    juce::Image drawExamplePanel()
    {
        // The pixels need no clearing because fillAll covers the whole image. The opaque
        // background also keeps each alpha at 255, which expectColourNear compares exactly.
        juce::Image image (juce::Image::ARGB, 130, 90, false);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff808080));
        vav::drawPanel (g, { 10.0f, 20.0f, 100.0f, 50.0f }, 14.0f);
        return image;
    }

    // The tolerance applies to each colour channel separately and absorbs rounding in blending;
    // alpha gets none.
    void expectColourNear (juce::Colour actual, juce::Colour expected, int tolerance)
    {
        EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance);
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance);
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance);
        EXPECT_EQ (actual.getAlpha(), expected.getAlpha());
    }
}

TEST_P (ThemedTest, PanelShadowBodyOutlineAndHighlight)
{
    const bool light = GetParam();
    const auto& p = vav::currentPalette();
    const auto image = drawExamplePanel();

    const juce::Colour background (0xff808080);
    // Black at alpha 15 or 71 out of 255 darkens the grey level of 128 to about 120 in the light
    // theme and about 92 in the dark one.
    const auto shadow = background.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) (light ? 15 : 71)));
    const juce::Colour outline (p.outline);

    struct Probe { int x, y; juce::Colour expected; const char* what; };

    // Most probes sit in pairs on both sides of an edge: the shadow ends at x = 8 + 104 = 112 and
    // y = 24 + 54 = 78, so 111 and 77 are inside while 112 and 78 are outside. Pixel (11, 68) is
    // about 17.7 from the centre of the panel's corner arc, beyond its radius of 14, but only
    // about 14.1 from that of the shadow, within 16.
    const Probe probes[] = {
        // The shadow is the panel moved down by 6 and grown by 2: (8, 24, 104, 54), radius 16.
        { 60, 74,  shadow,     "shadow below the body" },
        { 60, 77,  shadow,     "last shadow row" },
        { 60, 78,  background, "below the shadow" },
        { 8,  50,  shadow,     "shadow left of the body" },
        { 7,  50,  background, "left of the shadow" },
        { 111, 50, shadow,     "shadow right of the body" },
        { 112, 50, background, "right of the shadow" },
        { 60, 19,  background, "above the panel" },
        { 11, 21,  background, "outside the rounded top-left corner" },
        { 11, 68,  shadow,     "shadow under the rounded bottom-left corner" },
        // The outline runs half a unit inside the edge, one unit wide.
        { 10, 45,  outline,    "left outline" },
        { 109, 45, outline,    "right outline" },
        { 60, 69,  outline,    "bottom outline" },
    };

    for (const auto& probe : probes)
    {
        SCOPED_TRACE (probe.what);
        expectColourNear (image.getPixelAt (probe.x, probe.y), probe.expected, 1);
    }

    // The body is a vertical gradient from panelTop at the top to panelBottom at the bottom.
    for (const int y : { 30, 45, 60 })
    {
        SCOPED_TRACE (y);
        // The position in the gradient is taken at the pixel's centre, relative to the panel's top
        // at 20 and height of 50. For y = 45 this is 25.5 / 50 = 0.51.
        const auto expected = juce::Colour (p.panelTop).interpolatedWith (juce::Colour (p.panelBottom),
                                                                          ((float) y + 0.5f - 20.0f) / 50.0f);
        expectColourNear (image.getPixelAt (60, y), expected, 2);
        // Equal colours far apart in one row show that the gradient has no horizontal part.
        EXPECT_EQ (image.getPixelAt (20, y), image.getPixelAt (100, y));
    }
}

TEST_P (ThemedTest, PanelHighlightLineSpansTheStraightTopEdge)
{
    const bool light = GetParam();
    const auto& p = vav::currentPalette();
    const auto image = drawExamplePanel();

    // The highlight is centred on y = 21, so it covers the top half of row 21.
    for (const int x : { 30, 60, 90 })
    {
        SCOPED_TRACE (x);
        // Row 21 has its centre 1.5 below the panel's top, so the body colour under the line is 3%
        // of the way through the gradient.
        const auto body = juce::Colour (p.panelTop).interpolatedWith (juce::Colour (p.panelBottom), 1.5f / 50.0f);
        const auto highlight = light ? juce::Colour (0xffffffff) : juce::Colour (0x0affffff);
        // The line is one unit thick and reaches from 20.5 to 21.5, so it covers half of this row
        // and its alpha is halved. In the light theme that is white at 50%, in the dark theme
        // about 2%.
        const auto expected = body.overlaidWith (highlight.withMultipliedAlpha (0.5f));
        expectColourNear (image.getPixelAt (x, 21), expected, 1);
    }

    if (! light)
    {
        // Dark theme: the faint white line is measurable against the row below.
        EXPECT_GT (image.getPixelAt (60, 21).getBrightness(), image.getPixelAt (60, 22).getBrightness());
        // Two equal rows directly below show that the line has ended and that the gradient itself
        // does not account for the brighter row 21.
        EXPECT_EQ (image.getPixelAt (60, 22), image.getPixelAt (60, 23));
    }
}

// The name generator gives the two instances readable suffixes instead of plain indices.
INSTANTIATE_TEST_SUITE_P (BothThemes, ThemedTest, ::testing::Bool(),
                          [] (const auto& info) { return info.param ? "Light" : "Dark"; });

//==============================================================================
TEST (SharedGfxTest, EmbeddedLogoDecodesAt500By200WithAlpha)
{
    const auto logo = vav::loadEmbeddedLogo();
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 500);
    EXPECT_EQ (logo.getHeight(), 200);
    EXPECT_TRUE (logo.hasAlphaChannel());
    // A transparent corner shows that the alpha channel carries real data and is not merely
    // present.
    EXPECT_EQ (logo.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (SharedGfxTest, LightLogoIsADarkenedSaturatedCopy)
{
    // The four pixels are a strong opaque blue, a pale opaque one, a half-transparent violet and a
    // fully transparent one, covering the saturation limit, a low saturation and both kinds of
    // alpha.
    juce::Image source (juce::Image::ARGB, 4, 1, true);
    const juce::Colour colours[] = { juce::Colour (0xff24c9ff), juce::Colour (0xffe9eef8),
                                     juce::Colour (0x80b46bff), juce::Colour (0x00000000) };

    for (int x = 0; x < 4; ++x)
        source.setPixelAt (x, 0, colours[x]);

    const auto darkened = vav::makeLogoForLight (source);
    ASSERT_TRUE (darkened.isValid());
    // Comparing juce::Image objects tests whether they share pixel data, not whether the pixels
    // look alike, so this proves that a separate image was made.
    EXPECT_FALSE (darkened == source);
    EXPECT_EQ (source.getPixelAt (0, 0), colours[0]);   // the source is left alone

    for (int x = 0; x < 4; ++x)
    {
        SCOPED_TRACE (x);
        const auto in = source.getPixelAt (x, 0);
        const auto out = darkened.getPixelAt (x, 0);
        EXPECT_EQ (out.getAlpha(), in.getAlpha());

        // ARGB pixels are stored premultiplied, so colours read back from translucent pixels are
        // rounded and fully transparent ones have no colour left. Only opaque pixels are precise
        // enough for these checks.
        if (in.getAlpha() == 0xff)
        {
            EXPECT_NEAR (out.getBrightness(), in.getBrightness() * 0.55f, 0.01f);
            // The limit matters for the first pixel: its saturation of about 0.86 times 1.4 is 1.2
            // and must stop at 1. The second rises from about 0.06 to 0.085.
            EXPECT_NEAR (out.getSaturation(), juce::jmin (in.getSaturation() * 1.4f, 1.0f), 0.02f);
            EXPECT_NEAR (out.getHue(), in.getHue(), 0.01f);
        }
    }

    EXPECT_FALSE (vav::makeLogoForLight ({}).isValid());
}

TEST (SharedGfxTest, LoadLogosFillsBothImagesOnce)
{
    auto* gfx = vav::SharedGfx::getInstance();
    gfx->loadLogos();
    ASSERT_TRUE (gfx->logo.isValid());
    ASSERT_TRUE (gfx->logoForLight.isValid());
    EXPECT_EQ (gfx->logoForLight.getBounds(), gfx->logo.getBounds());

    // An opaque pixel of the badge: darker, same alpha.
    const auto original = gfx->logo.getPixelAt (40, 60);
    const auto darkened = gfx->logoForLight.getPixelAt (40, 60);
    ASSERT_EQ (original.getAlpha(), 0xff);
    EXPECT_EQ (darkened.getAlpha(), 0xff);
    EXPECT_NEAR (darkened.getBrightness(), original.getBrightness() * 0.55f, 0.01f);

    // This copy is a handle to the same pixel data. After the second loadLogos the comparison
    // holds only if that data was kept; an image built again would fail even with identical
    // pixels.
    const auto first = gfx->logoForLight;
    gfx->loadLogos();
    EXPECT_TRUE (gfx->logoForLight == first);
}

//==============================================================================
namespace
{
    /** Records its owner's repaint requests and stops them there. */
    class RepaintRecorder : public juce::CachedComponentImage
    {
    public:
        // The log is kept by reference and shared by the recorders, so it has to outlive them.
        RepaintRecorder (juce::String nameToRecord, juce::StringArray& logToUse)
            : name (std::move (nameToRecord)), log (logToUse) {}

        void paint (juce::Graphics&) override {}
        // Returning false tells JUCE to stop the request at this component. Otherwise a child's
        // repaint would go on to its parents and add their names to the log again.
        bool invalidateAll() override { log.add (name); return false; }
        bool invalidate (const juce::Rectangle<int>&) override { log.add (name); return false; }
        void releaseResources() override {}

    private:
        juce::String name;
        juce::StringArray& log;
    };
}

TEST (SharedGfxTest, RepaintRecursivelyVisitsParentsBeforeChildrenInChildOrder)
{
    juce::StringArray log;
    juce::Component root, a, a1, a2, b;
    root.addChildComponent (a);
    root.addChildComponent (b);
    a.addChildComponent (a1);
    a.addChildComponent (a2);

    for (auto* c : { &root, &a, &a1, &a2, &b })
    {
        // JUCE ignores repaints of components that are empty or invisible, so without a size and
        // visibility nothing would be logged.
        c->setBounds (0, 0, 10, 10);
        c->setVisible (true);
    }

    root.setName ("root"); a.setName ("a"); a1.setName ("a1"); a2.setName ("a2"); b.setName ("b");

    // Each component takes ownership of its recorder and deletes it when another image, or null,
    // is set.
    for (auto* c : { &root, &a, &a1, &a2, &b })
        c->setCachedComponentImage (new RepaintRecorder (c->getName(), log));

    // Installing a cached image can itself cause a repaint, so entries from the setup are dropped
    // before the call under test.
    log.clear();
    vav::repaintRecursively (root);
    // The order is depth first: both children of a come before its sibling b.
    EXPECT_EQ (log.joinIntoString (" "), "root a a1 a2 b");

    // Removing the recorders here deletes them while the log and the components still exist.
    for (auto* c : { &root, &a, &a1, &a2, &b })
        c->setCachedComponentImage (nullptr);
}

TEST (SharedGfxFallback, SymbolsMissingFromTheFamilyAreNotDrawnAsBoxes)
{
    const auto font = vav::makeFont (24.0f, vav::FontWeights::bold);
    EXPECT_TRUE (vav::hasGlyphFor (font, 'A'));
    EXPECT_TRUE (vav::hasGlyphFor (font, ' '));
    // A character the family covers must give back the same font, so ordinary text never switches
    // face.
    EXPECT_TRUE (vav::fontForCharacter (font, 'A') == font);

    // What no face has stays with the family's font, which draws its missing-glyph box.
    EXPECT_FALSE (vav::hasGlyphFor (font, (juce::juce_wchar) 0xf0000));
    // The code point is in a Unicode private-use plane, where no standard character is assigned.
    EXPECT_TRUE (vav::fontForCharacter (font, (juce::juce_wchar) 0xf0000) == font);

    const auto render = [&font] (juce::juce_wchar character)
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        vav::drawTrackedText (g, juce::String::charToString (character), { 0.0f, 0.0f, 40.0f, 40.0f },
                              font, 0.0f, juce::Justification::centred);
        return image;
    };

    const auto countInk = [] (const juce::Image& image)
    {
        int ink = 0;
        // Only pixels more than half opaque are counted, which leaves out faint antialiased edges.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
        return ink;
    };

    // The arrow of the screen's hint and the triangle of the preset box.
    for (juce::juce_wchar symbol : { (juce::juce_wchar) 0x2192, (juce::juce_wchar) 0x25be })
    {
        const auto systemFace = fontNamed (juce::Font::getDefaultSansSerifFontName(), 24.0f, juce::Font::bold);

        // Whether a fallback exists depends on the fonts installed, so the test is skipped when
        // the system's sans serif face lacks the symbol. The skip ends the whole test, not just
        // this round of the loop.
        if (! vav::hasGlyphFor (systemFace, symbol))
            GTEST_SKIP() << "no face on this machine has U+" << juce::String::toHexString ((int) symbol);

        EXPECT_TRUE (vav::hasGlyphFor (vav::fontForCharacter (font, symbol), symbol));

        const auto drawn = render (symbol);
        // U+FFFF is a Unicode noncharacter, so its rendering serves as the picture of a missing
        // glyph to compare with.
        const auto box = render ((juce::juce_wchar) 0xffff);
        int differing = 0;

        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                differing += drawn.getPixelAt (x, y) != box.getPixelAt (x, y) ? 1 : 0;

        // Both checks are needed: an empty image would also differ from the box, and a box would
        // also have ink.
        EXPECT_GT (countInk (drawn), 0);
        EXPECT_GT (differing, 20) << "U+" << juce::String::toHexString ((int) symbol);
    }
}

TEST (SharedGfxFallback, TextAroundAFallbackCharacterKeepsItsPlace)
{
    const auto font = vav::makeFont (12.0f, vav::FontWeights::regular);
    const auto arrow = juce::String::charToString ((juce::juce_wchar) 0x2192);

    const auto whole = vav::measureTextWidth (font, "AB" + arrow + "CD");
    // The arrow is measured in the font chosen for it, while the letters use the original one. The
    // whole string must come to nearly the same sum, so a fallback in the middle neither changes
    // the font of the letters around it nor shifts them noticeably.
    const auto parts = vav::measureTextWidth (font, "AB") + vav::measureTextWidth (vav::fontForCharacter (font, 0x2192), arrow)
                       + vav::measureTextWidth (font, "CD");

    EXPECT_NEAR (whole, parts, 1.5f);
}
