/*
 * Checks DevicePixels, which writes into the pixels behind a Graphics, against the renderer's own
 * output. The helpers make seeded noise images, paint into a copy of one under a given origin,
 * scale and clip, and compare the stored bytes. The first test expects copies that match the
 * renderer, the second expects refusals, and the last follows isValid through the compile-time
 * switch and the scoped one.
 */
#include "TestSupport.h"

#include "editor/DevicePixels.h"

#include <cstring>

// Drawing straight into the renderer's pixels must leave exactly the pixels
// that drawing through Graphics would: every case is done both ways and
// compared byte for byte.

namespace
{
    // With opaque set, the alpha byte is forced to 0xff and the colour stays random; otherwise
    // alpha is random too.
    juce::Image noise (juce::Image::PixelFormat format, int w, int h, int seed, bool opaque)
    {
        juce::Image image (format, w, h, false);
        juce::Random random (seed);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                data.setPixelColour (x, y, juce::Colour ((juce::uint32) random.nextInt() | (opaque ? 0xff000000u : 0u)));

        return image;
    }

    bool sameBytes (const juce::Image& a, const juce::Image& b)
    {
        // Must come first: the row comparison below takes its height and row length from the first
        // image and would misread one of another size or format.
        if (a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
            return false;

        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

        // Goes row by row and stops at the last pixel of each, because a row may be followed by
        // padding bytes that are no part of the picture.
        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
                return false;

        return true;
    }

    /** The clip a peer paints three separate areas with, one of them partly off the image. */
    juce::RectangleList<int> threeAreas()
    {
        juce::RectangleList<int> areas;
        areas.add ({ 2, 3, 40, 7 });
        areas.add ({ 10, 20, 25, 14 });
        // On the 64 by 48 backgrounds only 14 by 18 pixels of this area exist, so a direct copy
        // has to stop at the image's edge as well as at the clip's.
        areas.add ({ 50, 30, 30, 30 });
        return areas;
    }

    /** Paints into a copy of the background with the origin, scale and clip a
        window's paint would set up for a component. */
    template <typename Paint>
    juce::Image paintInto (const juce::Image& background, juce::Point<int> origin, float scale, Paint&& paint)
    {
        // A plain assignment would share the pixels, and painting would then alter the background
        // that the tests compare with afterwards.
        auto image = background.createCopy();
        juce::LowLevelGraphicsSoftwareRenderer context (image, origin, threeAreas());
        juce::Graphics g (context);
        // Comes after the origin is set, so a component point p lands at p * scale + origin, with
        // the origin itself unscaled.
        g.addTransform (juce::AffineTransform::scale (scale));
        paint (g);
        return image;
    }
}

TEST (DevicePixelsTest, CopiesAnOpaqueImageExactlyAsTheRendererDraws)
{
    // Without the direct paths a DevicePixels is expected to be invalid, so the check on copied
    // below would fail.
    if (! VAV_RENDERER_FAST_PATHS)
        GTEST_SKIP() << "no direct paths into this JUCE's renderer";

    struct Case
    {
        juce::Image::PixelFormat dest, source;
        float scale;
        juce::Point<float> position; // of the image, in the component's coordinates
    };

    // With the origin (1, -2), the position (5, 10) at 1.6 lands on pixel (9, 14), and (-4, 2) at
    // 1.0 on (-3, 0), which cuts off the source's first three columns. In the last row (3.06, 5.1)
    // lies slightly off the grid and must still be copied.
    const Case cases[] = {
        { juce::Image::ARGB, juce::Image::RGB, 1.0f, { 3.0f, 5.0f } },
        { juce::Image::ARGB, juce::Image::ARGB, 1.0f, { -4.0f, 2.0f } },
        { juce::Image::RGB, juce::Image::RGB, 1.0f, { 3.0f, 5.0f } },
        { juce::Image::ARGB, juce::Image::RGB, 1.6f, { 5.0f, 10.0f } }, // whole pixels at 1.6
        { juce::Image::ARGB, juce::Image::ARGB, 1.6f, { 0.0f, 0.0f } },
        { juce::Image::ARGB, juce::Image::RGB, 1.0f, { 3.06f, 5.1f } }, // the renderer rounds these
    };

    for (const auto& c : cases)
    {
        const auto background = noise (c.dest, 64, 48, 1, c.dest == juce::Image::RGB);
        const auto source = noise (c.source, 70, 44, 2, true);
        // The shrinking cancels the context's scale, so one source pixel covers one device pixel.
        // Translating after it keeps the position in component coordinates.
        const auto placement = juce::AffineTransform::scale (1.0f / c.scale).translated (c.position);
        // Carries the result out of the lambda, as paintInto returns only the image.
        bool copied = false;

        const auto direct = paintInto (background, { 1, -2 }, c.scale, [&] (juce::Graphics& g)
                                       {
                                           const DevicePixels target (g);
                                           copied = target.isValid() && target.copyOpaqueImage (source, placement);
                                       });

        const auto drawn = paintInto (background, { 1, -2 }, c.scale, [&] (juce::Graphics& g)
                                      { g.drawImageTransformed (source, placement); });

        const auto where = "scale " + juce::String (c.scale) + " at " + c.position.toString();
        EXPECT_TRUE (copied) << where;
        EXPECT_TRUE (sameBytes (direct, drawn)) << where;
        // Two routes that both drew nothing would also match each other; this rules that out.
        EXPECT_FALSE (sameBytes (direct, background)) << where;
    }
}

TEST (DevicePixelsTest, LeavesToTheRendererWhatItCannotDoExactly)
{
    if (! VAV_RENDERER_FAST_PATHS)
        GTEST_SKIP() << "no direct paths into this JUCE's renderer";

    const auto background = noise (juce::Image::ARGB, 64, 48, 3, false);
    const auto source = noise (juce::Image::RGB, 40, 40, 4, true);

    // A copy between pixels is resampled, and RGB cannot take ARGB unblended.
    const auto halfPixel = paintInto (background, {}, 1.0f, [&] (juce::Graphics& g)
                                      {
                                          const DevicePixels target (g);
                                          // A failed ASSERT leaves just this lambda, so the rest
                                          // of the test still runs.
                                          ASSERT_TRUE (target.isValid());
                                          EXPECT_FALSE (target.copyOpaqueImage (source, juce::AffineTransform::translation (2.5f, 3.0f)));
                                          // At 1.5 the 40 source pixels would spread over 60, so
                                          // there is no one-to-one copy.
                                          EXPECT_FALSE (target.copyOpaqueImage (source, juce::AffineTransform::scale (1.5f)));
                                      });
    // A refusal must also leave the pixels untouched, so that the caller can still draw the image
    // the ordinary way.
    EXPECT_TRUE (sameBytes (halfPixel, background));

    const auto rgbBackground = noise (juce::Image::RGB, 64, 48, 5, true);
    // The source has full alpha throughout and sits on whole pixels, so neither translucency nor
    // placement explains the refusal.
    paintInto (rgbBackground, {}, 1.0f, [&] (juce::Graphics& g)
               { EXPECT_FALSE (DevicePixels (g).copyOpaqueImage (noise (juce::Image::ARGB, 8, 8, 6, true), {})); });

    // A clip that is no longer whole rectangles, or a rotation, is not taken on.
    paintInto (background, {}, 1.0f, [] (juce::Graphics& g)
               {
                   juce::Path round;
                   round.addEllipse (0.0f, 0.0f, 30.0f, 30.0f);
                   // Has to precede the DevicePixels, which is built from the state g is in at
                   // that moment.
                   g.reduceClipRegion (round);
                   EXPECT_FALSE (DevicePixels (g).isValid());
               });

    paintInto (background, {}, 1.0f, [] (juce::Graphics& g)
               {
                   g.addTransform (juce::AffineTransform::rotation (0.3f));
                   EXPECT_FALSE (DevicePixels (g).isValid());
               });
}

TEST (DevicePixelsTest, FoundOnlyWhereTheDirectPathsAreCompiledAndNotSwitchedOff)
{
    juce::Image picture (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (picture);
    EXPECT_EQ (DevicePixels (g).isValid(), (bool) VAV_RENDERER_FAST_PATHS);

    {
        // Needs a name: an unnamed temporary would end at the semicolon, before the check.
        const DevicePixels::ScopedGraphicsOnly graphicsOnly;
        EXPECT_FALSE (DevicePixels (g).isValid());

        {
            const DevicePixels::ScopedGraphicsOnly nested;
        }

        // The end of the nested guard must not switch the direct paths back on while the outer one
        // still lives.
        EXPECT_FALSE (DevicePixels (g).isValid());
    }

    // The same g gives its first answer again once the outer guard is gone.
    EXPECT_EQ (DevicePixels (g).isValid(), (bool) VAV_RENDERER_FAST_PATHS);
}
