#include "BarFill.h"

#include "DevicePixels.h"

#include <algorithm>

#if VAV_RENDERER_FAST_PATHS
// The pixel loop that blends a column is built for the widest vectors the
// processor has, and the one it has is picked when the program loads.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
 #define VAV_WIDEST_VECTORS __attribute__ ((target_clones ("avx2", "default")))
#else
 #define VAV_WIDEST_VECTORS
#endif

namespace
{
    using Raster = juce::RenderingHelpers::FloatRectangleRasterisingInfo;

    /** Pixels of one row that the renderer treats alike: a lone edge pixel,
        blended with its coverage as an extra alpha, or a line, whose colour is
        first multiplied by its coverage. */
    struct Run
    {
        int x = 0, width = 0, alpha = 255;
        bool edgePixel = false;
    };

    /** Rows that get the same runs. */
    struct Band
    {
        int top = 0, bottom = 0;
        Run runs[3];
        int numRuns = 0;
        int fullRun = -1; // the run covering its pixels fully, if any

        void add (int x, int width, int alpha, bool edgePixel) noexcept { runs[numRuns++] = { x, width, alpha, edgePixel }; }
    };

    /** What filling one rectangle does inside one rectangle of the clip: the
        steps of the renderer's float-rectangle iterator, as bands of rows. */
    struct Plan
    {
        Band bands[3];
        int numBands = 0;
        int middle = -1; // the band of rows the rectangle covers fully

        void clear() noexcept
        {
            numBands = 0;
            middle = -1;
        }

        Band& addBand (int top, int bottom) noexcept
        {
            auto& band = bands[numBands++];
            band.top = top;
            band.bottom = bottom;
            band.numRuns = 0;
            band.fullRun = -1;
            return band;
        }

        /** The pixels this fill sets whatever was beneath, given its colour is opaque. */
        juce::Rectangle<int> fullArea() const noexcept
        {
            if (middle < 0 || bands[middle].fullRun < 0)
                return {};

            const auto& band = bands[middle];
            const auto& run = band.runs[band.fullRun];
            return { run.x, band.top, run.width, band.bottom - band.top };
        }
    };

    void makePlan (Plan& plan, const Raster& f, juce::Rectangle<int> clip) noexcept
    {
        plan.clear();
        const auto clipLeft = clip.getX(), clipRight = clip.getRight();
        const auto clipTop = clip.getY(), clipBottom = clip.getBottom();

        if (! (f.totalBottom > clipTop && f.totalTop < clipBottom && f.totalRight > clipLeft && f.totalLeft < clipRight))
            return;

        const auto y1 = juce::jmax (clipTop, f.top);
        const auto y2 = juce::jmin (f.bottom, clipBottom);

        if (f.isOnePixelWide())
        {
            if (f.topAlpha != 0 && f.totalTop >= clipTop)
                plan.addBand (f.totalTop, f.totalTop + 1).add (f.left, 1, f.topAlpha, true);

            if (y2 > y1)
            {
                plan.middle = plan.numBands;
                auto& band = plan.addBand (y1, y2);
                band.fullRun = 0;
                band.add (f.left, 1, 255, false);
            }

            if (f.bottomAlpha != 0 && f.bottom < clipBottom)
                plan.addBand (f.bottom, f.bottom + 1).add (f.left, 1, f.bottomAlpha, true);

            return;
        }

        const auto clippedLeft = juce::jmax (f.left, clipLeft);
        const auto clippedWidth = juce::jmin (f.right, clipRight) - clippedLeft;
        const bool doLeftAlpha = f.leftAlpha != 0 && f.totalLeft >= clipLeft;
        const bool doRightAlpha = f.rightAlpha != 0 && f.right < clipRight;

        auto addEdgeRow = [&] (int y, int rowAlpha, int leftCorner, int rightCorner)
        {
            auto& band = plan.addBand (y, y + 1);

            if (doLeftAlpha)
                band.add (f.totalLeft, 1, leftCorner, true);

            if (clippedWidth > 0)
                band.add (clippedLeft, clippedWidth, rowAlpha, false);

            if (doRightAlpha)
                band.add (f.right, 1, rightCorner, true);
        };

        if (f.topAlpha != 0 && f.totalTop >= clipTop)
            addEdgeRow (f.totalTop, f.topAlpha, f.getTopLeftCornerAlpha(), f.getTopRightCornerAlpha());

        if (y2 > y1)
        {
            // One full row has its side pixels blended as pixels, more rows as lines.
            const bool oneRow = y2 - y1 == 1;
            plan.middle = plan.numBands;
            auto& band = plan.addBand (y1, y2);

            if (doLeftAlpha)
                band.add (f.totalLeft, 1, f.leftAlpha, oneRow);

            if (clippedWidth > 0)
            {
                band.fullRun = band.numRuns;
                band.add (clippedLeft, clippedWidth, 255, false);
            }

            if (doRightAlpha)
                band.add (f.right, 1, f.rightAlpha, oneRow);
        }

        if (f.bottomAlpha != 0 && f.bottom < clipBottom)
            addEdgeRow (f.bottom, f.bottomAlpha, f.getBottomLeftCornerAlpha(), f.getBottomRightCornerAlpha());
    }

    /** The colour a run blends with. Each step of the renderer's solid filler
        is a blend with a colour that depends only on the run: a line multiplies
        its colour by its coverage first, and where that comes out opaque the
        filler's replacing gives what the blend would; a lone edge pixel blends
        with its coverage as extra alpha, which comes to multiplying the colour
        by one less. */
    juce::PixelARGB blendColourOf (juce::PixelARGB colour, const Run& run) noexcept
    {
        colour.multiplyAlpha (run.edgePixel ? run.alpha - 1 : run.alpha);
        return colour;
    }

    template <typename PixelType>
    class ColumnPainter
    {
    public:
        explicit ColumnPainter (juce::Image::BitmapData& pixels) noexcept : data (pixels) {}

        /** One bar's plan, but for the pixels in `mixedArea`'s rows and columns
            (which take `mixed` from the upper bar, and nothing from the lower)
            and those in `leftToNext`, which the next column sets. */
        void paint (const Plan& plan, juce::PixelARGB colour, bool isUpper,
                    juce::Rectangle<int> mixedArea, PixelType mixed, juce::Rectangle<int> leftToNext) const noexcept
        {
            for (int b = 0; b < plan.numBands; ++b)
            {
                const auto& band = plan.bands[b];
                const bool mayMix = b == plan.middle && ! mixedArea.isEmpty();

                // Rows alike in whether they mix and what they leave to the next column.
                int cuts[6] = { band.top, band.bottom, 0, 0, 0, 0 };
                int numCuts = 2;

                for (auto y : { mixedArea.getY(), mixedArea.getBottom(), leftToNext.getY(), leftToNext.getBottom() })
                    if (y > band.top && y < band.bottom)
                        cuts[numCuts++] = y;

                std::sort (cuts, cuts + numCuts);

                for (int c = 0; c + 1 < numCuts; ++c)
                {
                    const auto top = cuts[c], bottom = cuts[c + 1];

                    if (top == bottom)
                        continue;

                    const bool mixes = mayMix && top >= mixedArea.getY() && bottom <= mixedArea.getBottom();
                    const bool leaves = ! leftToNext.isEmpty() && top >= leftToNext.getY() && bottom <= leftToNext.getBottom();
                    paintRows (band, top, bottom, colour, mixes ? (isUpper ? 1 : 0) : -1, mixed, leaves ? leftToNext : juce::Rectangle<int>());
                }
            }
        }

    private:
        /** mixMode: -1 paint every run, 0 skip the full run, 1 set the full run to `mixed`. */
        void paintRows (const Band& band, int top, int bottom, juce::PixelARGB colour, int mixMode, PixelType mixed,
                        juce::Rectangle<int> leftToNext) const noexcept
        {
            Run runs[3];
            int numRuns = 0;
            int mixedRun = -1;

            for (int r = 0; r < band.numRuns; ++r)
            {
                auto run = band.runs[r];
                auto end = run.x + run.width;

                // The next column sets what lies under its full run; only a
                // part at this run's right end is left to it.
                if (! leftToNext.isEmpty() && end <= leftToNext.getRight())
                    end = juce::jmax (run.x, juce::jmin (end, leftToNext.getX()));

                run.width = end - run.x;

                if (run.width <= 0 || (r == band.fullRun && mixMode == 0))
                    continue;

                if (r == band.fullRun && mixMode == 1)
                    mixedRun = numRuns;

                runs[numRuns++] = run;
            }

            // A run at a time down the rows, as the renderer's rectangle filler
            // goes; a run one pixel wide is a column, which the compiler can
            // blend several rows of at once.
            const auto stride = data.lineStride;
            const auto numRows = bottom - top;

            for (int r = 0; r < numRuns; ++r)
            {
                const auto& run = runs[r];
                auto* first = reinterpret_cast<PixelType*> (data.getLinePointer (top)) + run.x;

                if (r == mixedRun)
                {
                    setRows (first, stride, numRows, run.width, mixed);
                    continue;
                }

                const auto c = blendColourOf (colour, run);

                if (c.getAlpha() >= 0xff)
                    setRows (first, stride, numRows, run.width, c);
                else if (run.width == 1)
                    blendColumn (first, stride, numRows, c);
                else
                    blendRows (first, stride, numRows, run.width, c);
            }
        }

        // The colours come by value, so that they stay in registers while
        // pixels are written.
        template <typename Colour>
        static void setRows (PixelType* p, int stride, int numRows, int width, const Colour colour) noexcept
        {
            for (int y = 0; y < numRows; ++y, p = juce::addBytesToPointer (p, stride))
                for (int x = 0; x < width; ++x)
                    p[x].set (colour);
        }

        static void blendRows (PixelType* p, int stride, int numRows, int width, const juce::PixelARGB colour) noexcept
        {
            for (int y = 0; y < numRows; ++y, p = juce::addBytesToPointer (p, stride))
                for (int x = 0; x < width; ++x)
                    p[x].blend (colour);
        }

        VAV_WIDEST_VECTORS static void blendColumn (PixelType* p, int stride, int numRows, const juce::PixelARGB colour) noexcept
        {
            for (int y = 0; y < numRows; ++y)
                juce::addBytesToPointer (p, y * stride)->blend (colour);
        }

        juce::Image::BitmapData& data;
    };

    template <typename PixelType, typename Columns>
    void paintColumns (juce::Image::BitmapData& data, const Columns& columns, const DevicePixels& target)
    {
        if (columns.empty())
            return;

        const ColumnPainter<PixelType> painter (data);

        // The bars as the renderer places them.
        auto plan = [&target] (Plan& dest, bool hasBar, const juce::Rectangle<float>& bar, juce::Rectangle<int> area)
        {
            if (hasBar)
                makePlan (dest, Raster (target.toDevice (bar)), area);
            else
                dest.clear();
        };

        // Parts of the clip that no bar reaches are passed over whole.
        juce::Rectangle<float> reach;

        for (const auto& column : columns)
            for (auto [has, bar] : { std::pair (column.hasUnder, column.under), std::pair (column.hasOver, column.over) })
                if (has)
                    reach = reach.isEmpty() ? target.toDevice (bar) : reach.getUnion (target.toDevice (bar));

        const auto imageBounds = target.getImage().getBounds();

        for (const auto& clipArea : target.getClip())
        {
            // A renderer made with a clip beyond its image would write past
            // it; these writes stay inside.
            const auto area = clipArea.getIntersection (imageBounds);

            if (! area.intersects (reach.getSmallestIntegerContainer()))
                continue;

            // Each column's lower bar is planned one column ahead.
            Plan lowerPlans[2], over;
            auto* under = lowerPlans;
            auto* nextUnder = lowerPlans + 1;
            plan (*under, columns[0].hasUnder, columns[0].under, area);

            for (size_t i = 0; i < columns.size(); ++i)
            {
                const auto& column = columns[i];
                plan (over, column.hasOver, column.over, area);
                const auto underColour = column.underColour.getPixelARGB();
                const auto overColour = column.overColour.getPixelARGB();

                // What the next column's opaque bar will set, whatever lies there.
                juce::Rectangle<int> leftToNext;
                const bool hasNext = i + 1 < columns.size();
                plan (*nextUnder, hasNext && columns[i + 1].hasUnder, hasNext ? columns[i + 1].under : juce::Rectangle<float>(), area);

                if (hasNext && columns[i + 1].underColour.isOpaque())
                    leftToNext = nextUnder->fullArea();

                // Where both bars cover pixels fully, what they leave there
                // does not depend on what was beneath.
                juce::Rectangle<int> mixedArea;
                PixelType mixed;
                mixed.set (underColour);
                const auto underFull = under->fullArea(), overFull = over.fullArea();

                if (column.underColour.isOpaque() && ! underFull.isEmpty() && ! overFull.isEmpty()
                    && underFull.getX() == overFull.getX() && underFull.getWidth() == overFull.getWidth())
                {
                    mixedArea = underFull.getIntersection (overFull);

                    if (overColour.getAlpha() >= 0xff)
                        mixed.set (overColour);
                    else
                        mixed.blend (overColour);
                }

                painter.paint (*under, underColour, false, mixedArea, mixed, leftToNext);
                painter.paint (over, overColour, true, mixedArea, mixed, leftToNext);
                std::swap (under, nextUnder);
            }
        }
    }
}
#endif

void BarFill::addColumn (const juce::Rectangle<float>* under, juce::Colour underColour,
                         const juce::Rectangle<float>* over, juce::Colour overColour)
{
    Column column;
    column.hasUnder = under != nullptr;
    column.hasOver = over != nullptr;
    column.under = column.hasUnder ? *under : juce::Rectangle<float>();
    column.over = column.hasOver ? *over : juce::Rectangle<float>();
    column.underColour = underColour;
    column.overColour = overColour;
    columns.push_back (column);

    // JUCE versions differ in what they fill for a rectangle of negative size.
    for (const auto* bar : { under, over })
        if (bar != nullptr && (bar->getWidth() < 0.0f || bar->getHeight() < 0.0f))
            hasNegativeBar = true;
}

void BarFill::draw (juce::Graphics& g) const
{
    if (drawIntoPixels (g))
        return;

    for (const auto& column : columns)
    {
        if (column.hasUnder)
        {
            g.setColour (column.underColour);
            g.fillRect (column.under);
        }

        if (column.hasOver)
        {
            g.setColour (column.overColour);
            g.fillRect (column.over);
        }
    }
}

bool BarFill::drawIntoPixels (juce::Graphics& g) const
{
   #if ! VAV_RENDERER_FAST_PATHS
    juce::ignoreUnused (g);
    return false;
   #else
    const DevicePixels target (g);

    if (! target.isValid() || hasNegativeBar)
        return false;

    juce::Image::BitmapData data (target.getImage(), juce::Image::BitmapData::readWrite);

    if (data.pixelFormat == juce::Image::ARGB && data.pixelStride == (int) sizeof (juce::PixelARGB))
        paintColumns<juce::PixelARGB> (data, columns, target);
    else if (data.pixelFormat == juce::Image::RGB && data.pixelStride == (int) sizeof (juce::PixelRGB))
        paintColumns<juce::PixelRGB> (data, columns, target);
    else
        return false;

    return true;
   #endif
}
