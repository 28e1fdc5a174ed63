/*
 * Draws the same randomly made bars by two routes and requires identical pixels. Bars holds one
 * list of columns; addTo hands it to a BarFill, while fillThroughGraphics paints it rectangle by
 * rectangle as the reference. Each route paints onto its own copy of a seeded noise background,
 * and firstDifference then compares the two pictures. Seeds make every run repeat the same bars
 * and noise, so a failure can be reproduced from the case name and seed it prints.
 */
#include "TestSupport.h"

#include "editor/BarFill.h"

#include <cstring>

// Bars filled straight into the renderer's pixels must come out exactly as
// the same rectangles filled one after another through Graphics.

namespace
{
    struct Bars
    {
        struct Column
        {
            // A false flag becomes a null pointer in addTo and a skipped fillRect in
            // fillThroughGraphics. The rectangle is filled in regardless.
            bool hasUnder, hasOver;
            juce::Rectangle<float> under, over;
            juce::Colour underColour, overColour;
        };

        std::vector<Column> columns;

        /** What becomes of one bar in ten. */
        enum class Missing
        {
            // The flag is cleared for a height of zero, so neither route is given that bar.
            leftOut,
            // The bar is still handed over, with a rectangle of height zero.
            noHeight,
            // The bar is handed over with a height below zero: a half height of -3 gives y = 48
            // and height -6.
            negativeHeight
        };

        /** Columns stepping across like the history's, overlapping a little,
            of random heights (some missing, some under a pixel). */
        static Bars random (int seed, float step, float width, juce::Colour underColour, juce::uint8 overAlpha, Missing missing = Missing::leftOut)
        {
            juce::Random random (seed);
            Bars bars;

            // With a step of 2.23 the last column starts at 3.3 + 59 * 2.23 = 134.87. At scale 1.6
            // that is about pixel 216, so the row also runs off the right edge of the 200 pixel
            // image.
            for (int i = 0; i < 60; ++i)
            {
                // The fractional start and step put the columns at changing offsets within a
                // pixel: 3.3, 5.53, 7.76 and so on. A width of 2.83 makes neighbours overlap by
                // 0.6.
                const auto x = 3.3f + (float) i * step;
                auto height = [&random, missing]
                {
                    const auto pick = random.nextInt (10);

                    // The negative case draws one more random number than the other two, so from
                    // the first such bar on, the same seed gives different columns there.
                    if (pick == 0)
                        return missing == Missing::negativeHeight ? -random.nextFloat() * 10.0f : 0.0f;

                    // These are half heights: one pick in ten gives a bar under 2 units tall, the
                    // rest reach up to 80.
                    return pick == 1 ? random.nextFloat() : random.nextFloat() * 40.0f;
                };
                const bool keepsMissing = missing != Missing::leftOut;
                // Two declarators in one declaration are evaluated left to right, so the lower bar
                // takes its random numbers first. As arguments of one call their order would be
                // unspecified, and a seed could give different bars with another compiler.
                const auto underHalf = height(), overHalf = height();
                // Neighbours get different hues, so overlapping bars blended in the wrong order
                // change the pixels.
                const auto overColour = juce::Colour::fromHSV (random.nextFloat(), 0.7f, 0.9f, 1.0f).withAlpha (overAlpha);

                // Bars are mirrored about y = 45: a half height of 10 gives y = 35 and height 20.
                bars.columns.push_back ({ keepsMissing || underHalf > 0.0f, keepsMissing || overHalf > 0.0f,
                                          { x, 45.0f - underHalf, width, 2.0f * underHalf },
                                          { x, 45.0f - overHalf, width, 2.0f * overHalf },
                                          underColour, overColour });
            }

            return bars;
        }

        void addTo (BarFill& fill) const
        {
            fill.clear();

            for (const auto& c : columns)
                fill.addColumn (c.hasUnder ? &c.under : nullptr, c.underColour, c.hasOver ? &c.over : nullptr, c.overColour);
        }

        void fillThroughGraphics (juce::Graphics& g) const
        {
            // The order is part of the expected result: a column's lower bar goes over the
            // previous column's upper bar where they overlap.
            for (const auto& c : columns)
            {
                if (c.hasUnder)
                {
                    g.setColour (c.underColour);
                    g.fillRect (c.under);
                }

                if (c.hasOver)
                {
                    g.setColour (c.overColour);
                    g.fillRect (c.over);
                }
            }
        }
    };

    juce::Image background (juce::Image::PixelFormat format, int seed)
    {
        // The pixels start out uninitialised, which is fine because the loop below writes each of
        // them.
        juce::Image image (format, 200, 110, false);
        juce::Random random (seed);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                data.setPixelColour (x, y, juce::Colour ((juce::uint32) random.nextInt()));

        return image;
    }

    /** Where the first differing byte is, or an empty string. */
    juce::String firstDifference (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

        // The size and pixel stride are taken from the first image, so both must have the same
        // size and format, as two results of background with one format do.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y), (size_t) da.pixelStride) != 0)
                    return "pixel " + juce::String (x) + ", " + juce::String (y) + ": " + da.getPixelColour (x, y).toString()
                           + " against " + db.getPixelColour (x, y).toString();

        return {};
    }
}

TEST (BarFillTest, FillsEveryPixelExactlyAsFillingTheRectanglesInTurn)
{
    struct Case
    {
        const char* name;
        juce::Image::PixelFormat format;
        // Bars are scaled first and then moved by origin, which is in whole image pixels: x = 3.3
        // at scale 1.6 with origin 1 lands at 6.28.
        float scale;
        juce::Point<int> origin;
        float step, width;
        juce::Colour underColour;
        juce::uint8 overAlpha;
        bool threeAreas;
        // The default lets most rows below stop after threeAreas.
        Bars::Missing missing = Bars::Missing::leftOut;
    };

    const juce::Colour opaque (0xffc3cad6);
    // Most rows give partly covered edge pixels. At scale 1.6 and no origin, the first bar runs
    // from 5.28 to 9.808, and the "one pixel wide" bar from 3.3 to 4.3 covers two pixels in part.
    const Case cases[] = {
        { "as at 1100", juce::Image::ARGB, 1.0f, { 0, 0 }, 2.23f, 2.83f, opaque, 235, false },
        { "as at 1760", juce::Image::ARGB, 1.6f, { 1, -3 }, 2.23f, 2.83f, opaque, 235, false },
        { "as at 660", juce::Image::ARGB, 0.6f, { 0, 2 }, 2.23f, 2.83f, opaque, 235, false },
        { "into RGB", juce::Image::RGB, 1.6f, { 0, 0 }, 2.23f, 2.83f, opaque, 235, false },
        { "clip cutting through the bars", juce::Image::ARGB, 1.3f, { 2, 0 }, 2.23f, 2.83f, opaque, 235, true },
        { "clip cutting through, RGB", juce::Image::RGB, 1.0f, { 0, 0 }, 2.23f, 2.83f, opaque, 235, true },
        { "opaque upper bars", juce::Image::ARGB, 1.6f, { 0, 0 }, 2.23f, 2.83f, opaque, 255, false },
        { "translucent lower bars", juce::Image::ARGB, 1.6f, { 0, 0 }, 2.23f, 2.83f, opaque.withAlpha ((juce::uint8) 200), 235, false },
        { "wide bars", juce::Image::ARGB, 1.2f, { 0, 0 }, 3.0f, 9.5f, opaque, 128, false },
        { "one pixel wide", juce::Image::ARGB, 1.0f, { 0, 0 }, 3.0f, 1.0f, opaque, 235, false },
        { "bars of no width", juce::Image::ARGB, 1.6f, { 0, 0 }, 2.23f, 0.0f, opaque, 235, false },
        { "bars of no height", juce::Image::ARGB, 1.6f, { 0, 0 }, 2.23f, 2.83f, opaque, 235, false, Bars::Missing::noHeight },
        { "bars of negative height", juce::Image::ARGB, 1.6f, { 0, 0 }, 2.23f, 2.83f, opaque, 235, false, Bars::Missing::negativeHeight },
        { "bars of negative height, unscaled", juce::Image::ARGB, 1.0f, { 0, 0 }, 2.23f, 2.83f, opaque, 235, false, Bars::Missing::negativeHeight },
    };

    for (const auto& c : cases)
    {
        for (int seed = 1; seed <= 3; ++seed)
        {
            const auto bars = Bars::random (seed, c.step, c.width, c.underColour, c.overAlpha, c.missing);
            // Declared after bars and so destroyed before it: the rectangles that addTo points at
            // outlive the fill.
            BarFill fill;
            bars.addTo (fill);

            juce::RectangleList<int> clip (juce::Rectangle<int> (0, 0, 200, 110));

            if (c.threeAreas)
            {
                // The areas are in image pixels. Rows 50 to 70 cross two of them, x 17 to 106 and
                // 130 to 190, so a row of bars is interrupted and taken up again, and the edges at
                // y = 31 and 71 cut through tall bars.
                clip.clear();
                clip.add ({ 0, 0, 200, 31 });
                clip.add ({ 17, 31, 90, 40 });
                clip.add ({ 130, 50, 61, 47 });
            }

            auto paint = [&] (auto&& drawBars)
            {
                // Made anew from the same seed on each call, so both routes start from equal
                // pixels and neither sees what the other drew.
                auto image = background (c.format, seed);
                juce::LowLevelGraphicsSoftwareRenderer context (image, c.origin, clip);
                juce::Graphics g (context);
                g.addTransform (juce::AffineTransform::scale (c.scale));
                drawBars (g);
                // A juce::Image is a handle to shared pixels, so this returns what the context
                // drew into.
                return image;
            };

            const auto direct = paint ([&] (juce::Graphics& g) { fill.draw (g); });
            const auto expected = paint ([&] (juce::Graphics& g) { bars.fillThroughGraphics (g); });

            EXPECT_EQ (firstDifference (direct, expected), juce::String()) << c.name << ", seed " << seed;
        }
    }
}

TEST (BarFillTest, DrawsThroughGraphicsWhereThePixelsAreOutOfReach)
{
    // A clip that is no longer whole rectangles leaves the fills to the renderer.
    const auto bars = Bars::random (7, 2.23f, 2.83f, juce::Colour (0xffc3cad6), 235);
    BarFill fill;
    bars.addTo (fill);

    auto paint = [&] (auto&& drawBars)
    {
        auto image = background (juce::Image::ARGB, 7);
        juce::Graphics g (image);
        juce::Path round;
        // The ellipse spans x 10 to 160 and y 5 to 95, so its curved edge crosses the bars, which
        // start at x = 3.3.
        round.addEllipse (10.0f, 5.0f, 150.0f, 90.0f);
        g.reduceClipRegion (round);
        drawBars (g);
        return image;
    };

    EXPECT_EQ (firstDifference (paint ([&] (juce::Graphics& g) { fill.draw (g); }),
                                paint ([&] (juce::Graphics& g) { bars.fillThroughGraphics (g); })),
               juce::String());
}
