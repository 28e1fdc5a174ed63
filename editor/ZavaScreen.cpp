#include "ZavaScreen.h"

#include "kit/SharedGfx.h"
#include "kit/Theme.h"
#include "processor/Parameters.h"
#include "processor/ZavaProcessor.h"

namespace
{
    // Bars and the target band are centred on this line; the strip of the
    // gain curve lies between stripTop and the screen height less stripBottomInset.
    constexpr float centreY = 140.0f;
    constexpr float barFullHalfHeight = 96.0f;
    constexpr float barFloorDb = -48.0f;
    constexpr float stripTop = 262.0f;
    constexpr float stripBottomInset = 34.0f;
    constexpr float smallestStripScaleDb = 3.0f;

    // Below this a leveled value counts as "no voice" and breaks the line.
    constexpr float leveledBreakDb = -60.0f;

    constexpr float cornerRadius = 12.0f;
    constexpr float legendLeft = 16.0f;

    juce::Colour towardBlack (juce::Colour c, float proportion)
    {
        return c.interpolatedWith (juce::Colours::black, proportion);
    }

    void makeDashedLine (juce::Path& dest, float y, float w, float on, float off)
    {
        juce::Path line;
        line.startNewSubPath (0.0f, y);
        line.lineTo (w, y);

        const float dashes[] = { on, off };
        dest.clear();
        juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (dest, line, dashes, 2);
    }
}

ZavaScreen::ZavaScreen (ZavaProcessor& processorToShow)
    : processor (processorToShow),
      captionFont (vav::makeFont (10.5f, vav::FontWeights::bold)),
      legendFont (vav::makeFont (10.0f, vav::FontWeights::bold)),
      hintFont (vav::makeFont (9.0f, vav::FontWeights::bold)),
      zeroLabelFont (vav::makeFont (9.5f, vav::FontWeights::regular))
{
    setInterceptsMouseClicks (false, false);

    const auto arrow = juce::String::charToString ((juce::juce_wchar) 0x2192);

    // The hint names the automation output as the host lists it.
    juce::String outName ("ZAVA (OUT)");

    if (auto* parameter = processor.parameters.getParameter (ParameterIds::zavaOut))
        outName = parameter->getName (64).toUpperCase();

    hintOn = "AUTOMATION OUT ON  " + arrow + "  ARM \"" + outName + "\" IN YOUR DAW TO RECORD THE MOVES";
    hintOff = "GEAR  " + arrow + "  AUTOMATION OUT TO RECORD THE MOVES IN YOUR DAW";
    hintShowsAutomationOut = processor.autoOut.load();
}

ZavaScreen::~ZavaScreen() = default;

void ZavaScreen::pushSample (float inputDb, float outputDb, float gainDb, float targetDb, float leveledDb)
{
    const bool targetMoved = ! (targetDb == history.targetDb);
    const auto slot = history.writeIndex;
    history.inputDb[slot] = inputDb;
    history.outputDb[slot] = outputDb;
    history.gainDb[slot] = gainDb;
    history.leveledDb[slot] = leveledDb;
    history.targetDb = targetDb;
    history.writeIndex = (history.writeIndex + 1) % historySize;
    history.count = juce::jmin (history.count + 1, historySize);

    // The band and its label move with the target, and then everything is
    // painted again; otherwise a new column moves only what the columns draw.
    if (targetMoved)
        repaint();
    else
        repaintColumns();
}

float ZavaScreen::columnsReach() const noexcept
{
    // The bars and the leveled line rise from the centre line as far as their
    // loudest column: bars above -47.75 dB, the line from -60 dB up.
    auto loudest = barFloorDb;

    for (int i = 0; i < history.count; ++i)
    {
        const auto slot = history.slotOf (i);
        loudest = juce::jmax (loudest, history.inputDb[slot], history.outputDb[slot]);

        if (history.leveledDb[slot] >= leveledBreakDb)
            loudest = juce::jmax (loudest, history.leveledDb[slot]);
    }

    return dbToBarHalfHeight (loudest);
}

void ZavaScreen::repaintColumns()
{
    const auto w = (float) getWidth();

    // What the last paint drew there goes as well as what comes; the margin
    // covers the line's width and the antialiased edges.
    const auto reach = columnsReach();
    const auto repaintReach = juce::jmax (reach, lastColumnsReach) + 2.0f;
    lastColumnsReach = reach;

    repaint (juce::Rectangle<float> (0.0f, centreY - repaintReach, w, 2.0f * repaintReach).getSmallestIntegerContainer());

    // The gain curve's rows, the ones it left and the ones it takes. Another
    // range or size moves it anywhere in its strip.
    const auto rangeDb = liveRangeDb();
    const auto rows = curveRows (rangeDb);
    auto area = stripArea();

    if (rangeDb == lastCurveRangeDb && getLocalBounds() == lastCurveSize)
    {
        // An empty range is no curve at all, not a row at zero.
        const auto changed = lastCurveRows.isEmpty() ? rows
                           : rows.isEmpty()          ? lastCurveRows
                                                     : rows.getUnionWith (lastCurveRows);

        // Room for the wide stroke's half width and its antialiased edge.
        area = changed.isEmpty() ? juce::Rectangle<int>()
                                 : area.getIntersection (juce::Rectangle<float> (0.0f, changed.getStart() - 5.0f, w, changed.getLength() + 10.0f)
                                                             .getSmallestIntegerContainer());
    }

    if (! area.isEmpty())
        repaint (area);

    lastCurveRows = rows;
    lastCurveRangeDb = rangeDb;
    lastCurveSize = getLocalBounds();
}

float ZavaScreen::liveRangeDb() const noexcept
{
    return processor.parameters.getRawParameterValue (ParameterIds::range)->load();
}

juce::Range<float> ZavaScreen::curveRows (float rangeDb) const noexcept
{
    if (history.count < 2)
        return {};

    const auto h = (float) getHeight();
    auto top = std::numeric_limits<float>::max();
    auto bottom = std::numeric_limits<float>::lowest();

    for (int i = 0; i < history.count; ++i)
    {
        const auto y = gainToStripY (history.gainDb[history.slotOf (i)], h, rangeDb);
        top = juce::jmin (top, y);
        bottom = juce::jmax (bottom, y);
    }

    // A flat curve still takes its row.
    return { top, juce::jmax (bottom, std::nextafter (top, std::numeric_limits<float>::max())) };
}

juce::Rectangle<int> ZavaScreen::stripArea() const noexcept
{
    const auto stripBottom = (float) getHeight() - stripBottomInset;
    return juce::Rectangle<float> (0.0f, stripTop - 5.0f, (float) getWidth(), stripBottom - stripTop + 10.0f)
        .getSmallestIntegerContainer();
}

float ZavaScreen::dbToBarHalfHeight (float db) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (db - barFloorDb) / -barFloorDb) * barFullHalfHeight;
}

float ZavaScreen::gainToStripY (float gainDb, float screenHeight, float rangeDb) noexcept
{
    const auto bottom = screenHeight - stripBottomInset;
    const auto centre = (stripTop + bottom) * 0.5f;
    const auto scale = juce::jmax (rangeDb, smallestStripScaleDb);

    return centre - juce::jlimit (-scale, scale, gainDb) / scale * (bottom - stripTop) * 0.5f;
}

juce::String ZavaScreen::targetLabelText (float targetDb)
{
    return "TARGET  " + formatDecibels (targetDb, 0);
}

const juce::String& ZavaScreen::getHintText (bool automationOutOn) const noexcept
{
    return automationOutOn ? hintOn : hintOff;
}

juce::Rectangle<float> ZavaScreen::hintBox() const noexcept
{
    return { 16.0f, (float) getHeight() - 24.0f, (float) getWidth() - 32.0f, 14.0f };
}

juce::Rectangle<int> ZavaScreen::getHintArea() const noexcept
{
    const auto box = hintBox();
    return juce::Rectangle<float> (0.0f, box.getY() - 2.0f, (float) getWidth(), box.getHeight() + 4.0f).getSmallestIntegerContainer();
}

void ZavaScreen::followAutomationOut()
{
    const bool automationOut = processor.autoOut.load();

    if (automationOut != hintShowsAutomationOut)
    {
        hintShowsAutomationOut = automationOut;
        repaint (getHintArea());
    }
}

void ZavaScreen::updateSizeDependentShapes (float w, float h)
{
    if (shapesSize == getLocalBounds())
        return;

    shapesSize = getLocalBounds();

    frame.clear();
    frame.addRoundedRectangle (0.0f, 0.0f, w, h, cornerRadius);

    outlineFrame.clear();
    outlineFrame.addRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), cornerRadius);

    // The radius reaches the corners, so the corners get the full darkening.
    vignette = juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0), w * 0.5f, h * 0.5f,
                                     juce::Colours::black.withAlpha ((juce::uint8) 140), 0.0f, 0.0f, true);

    makeDashedLine (targetDashes, centreY, w, 6.0f, 5.0f);
    makeDashedLine (zeroDashes, gainToStripY (0.0f, h, smallestStripScaleDb), w, 4.0f, 4.0f);
}

void ZavaScreen::strokeWithin (juce::Graphics& g, const juce::Path& line, const juce::PathStrokeType& type, float top, float bottom)
{
    // What Graphics::strokePath does, into an outline kept between paints, and
    // under a clip of the rows the line reaches with room to spare: the
    // renderer's coverage table then spans those rows only, not every row of
    // the area being repainted.
    juce::Graphics::ScopedSaveState saved (g);
    const auto margin = type.getStrokeThickness() + 2.0f;
    const auto lineBounds = line.getBounds();
    const auto from = juce::jmax (top, lineBounds.getY()) - margin;
    const auto to = juce::jmin (bottom, lineBounds.getBottom()) + margin;

    if (line.isEmpty() || ! g.reduceClipRegion (juce::Rectangle<float> (0.0f, from, (float) getWidth(), to - from)
                                                    .getSmallestIntegerContainer()))
        return;

    type.createStrokedPath (strokeOutline, line, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
    g.fillPath (strokeOutline);
}

float ZavaScreen::drawLegend (juce::Graphics& g, float x, const juce::String& text, bool accent) const
{
    const auto& accents = vav::accentColours();
    const juce::Rectangle<float> swatch (x, 18.0f, 10.0f, 10.0f);

    if (accent)
        g.setGradientFill (juce::ColourGradient (juce::Colour (accents.start), x, 18.0f,
                                                 juce::Colour (accents.end), x + 10.0f, 28.0f, false));
    else
        g.setColour (juce::Colour (vav::lightTheme.load() ? 0xff9ea6b8 : 0xff4c5568));

    g.fillRoundedRectangle (swatch, 3.0f);

    g.setColour (juce::Colour (vav::currentPalette().textSecondary));
    const auto textWidth = vav::drawTrackedText (g, text, { x + 16.0f, 16.0f, 200.0f, 14.0f },
                                                 legendFont, 2.4f, juce::Justification::centredLeft);

    return x + 16.0f + textWidth + 18.0f;
}

void ZavaScreen::setPaintsFixedLayers (bool shouldPaintThem)
{
    paintsFixedLayers = shouldPaintThem;
    repaint();
}

void ZavaScreen::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    if (paintsFixedLayers)
    {
        paintFixedLayers (g);
        paintTargetLayers (g);
    }

    paintHistory (g);
}

void ZavaScreen::paintFixedLayers (juce::Graphics& g)
{
    const auto& palette = vav::currentPalette();
    const auto& accents = vav::accentColours();
    const bool light = vav::lightTheme.load();
    const juce::Colour accentEnd (accents.end);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (w <= 0.0f || h <= 0.0f)
        return;

    updateSizeDependentShapes (w, h);

    g.setColour (juce::Colour (palette.screenBackground));
    g.fillPath (frame);

    if (! light)
    {
        g.setGradientFill (vignette);
        g.fillPath (frame);
    }

    g.setColour (juce::Colour (palette.outline));
    g.strokePath (outlineFrame, juce::PathStrokeType (1.0f));

    g.setColour (juce::Colour (palette.gridLine));

    for (int i = 1; i <= 15; ++i)
        g.fillRect (juce::Rectangle<float> ((float) i * w * 0.0625f, 0.0f, 1.0f, h));

    // The gain strip's zero line, its label and caption, and the hint line lie
    // where no bar, band, label or line ever reaches, so they belong here
    // although those are drawn after them. The zero line sits at the strip's
    // centre whatever the range.
    const auto zeroY = gainToStripY (0.0f, h, smallestStripScaleDb);

    g.setColour (juce::Colour (palette.textPrimary).withAlpha ((juce::uint8) 64));
    g.fillPath (zeroDashes);

    g.setColour (juce::Colour (palette.textSecondary));
    g.setFont (zeroLabelFont);
    g.drawText (zeroLabel, juce::Rectangle<float> (w - 60.0f, zeroY - 15.0f, 50.0f, 12.0f),
                juce::Justification::centredRight, true);

    g.setColour (light ? towardBlack (accentEnd, 0.3f) : accentEnd);
    vav::drawTrackedText (g, stripCaption, { 16.0f, 236.0f, 200.0f, 14.0f },
                          captionFont, 3.0f, juce::Justification::centredLeft);

    g.setColour (juce::Colour (palette.textSecondary));
    vav::drawTrackedText (g, getHintText (processor.autoOut.load()), hintBox(), hintFont, 1.8f, juce::Justification::centredRight);
}

void ZavaScreen::paintTargetLayers (juce::Graphics& g)
{
    const auto& accents = vav::accentColours();
    const bool light = vav::lightTheme.load();
    const juce::Colour accentStart (accents.start);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (w <= 0.0f || h <= 0.0f)
        return;

    updateSizeDependentShapes (w, h);

    // Target band: as tall as a bar at the target level.
    const auto half = dbToBarHalfHeight (history.targetDb);
    const auto bandEdge = accentStart.withAlpha ((juce::uint8) 140);

    g.setColour (accentStart.withAlpha ((juce::uint8) (light ? 26 : 20)));
    g.fillRect (juce::Rectangle<float> (0.0f, centreY - half, w, 2.0f * half));

    g.setColour (bandEdge);
    g.fillRect (juce::Rectangle<float> (0.0f, centreY - half, w, 1.0f));
    g.fillRect (juce::Rectangle<float> (0.0f, centreY + half, w, 1.0f));
    g.fillPath (targetDashes);

    if (! (targetLabelDb == history.targetDb))
    {
        targetLabel = targetLabelText (history.targetDb);
        targetLabelDb = history.targetDb;
    }

    // The same as drawTrackedBoldText at 10.5, without building the font every frame.
    g.setColour (light ? towardBlack (accentStart, 0.42f) : accentStart);
    vav::drawTrackedText (g, targetLabel, { 16.0f, centreY - half - 22.0f, 260.0f, 14.0f },
                          captionFont, 3.0f, juce::Justification::centredLeft);

    auto legendX = drawLegend (g, legendLeft, originalLegend, false);
    drawLegend (g, legendX, leveledLegend, true);
}

void ZavaScreen::paintHistory (juce::Graphics& g)
{
    const auto& accents = vav::accentColours();
    const bool light = vav::lightTheme.load();
    const juce::Colour accentStart (accents.start), accentEnd (accents.end);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    updateSizeDependentShapes (w, h);

    // An atomic written elsewhere: one load per paint.
    const float rangeDb = liveRangeDb();

    // The range moved after the last column said which rows of the strip to
    // repaint, so this paint may put the curve outside them: the whole strip
    // goes again, and the next column takes it for where the curve was.
    if (! (rangeDb == lastCurveRangeDb) && history.count > 1)
    {
        lastCurveRangeDb = rangeDb;
        lastCurveRows = { stripTop, h - stripBottomInset };
        repaint (stripArea());
    }

    // Columns, oldest first; the newest ends at the right edge.
    const auto count = history.count;
    const auto step = w / (float) historySize;
    const auto barWidth = step + 0.6f;
    const juce::Colour inputBar (light ? 0xffc3cad6 : 0xff2a3241);

    auto columnX = [&] (int i) { return w - (float) (count - i) * step; };

    bars.clear();
    bars.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        const auto slot = history.slotOf (i);
        const auto x = columnX (i);
        const auto inH = dbToBarHalfHeight (history.inputDb[slot]);
        const auto outH = dbToBarHalfHeight (history.outputDb[slot]);
        const juce::Rectangle<float> inputArea (x, centreY - inH, barWidth, 2.0f * inH);
        const juce::Rectangle<float> outputArea (x, centreY - outH, barWidth, 2.0f * outH);

        // The hue follows the position on screen, not the age of the column.
        const auto t = juce::jlimit (0.0f, 1.0f, x / w);
        bars.addColumn (inH > 0.5f ? &inputArea : nullptr, inputBar,
                        outH > 0.5f ? &outputArea : nullptr, accentStart.interpolatedWith (accentEnd, t).withAlpha ((juce::uint8) 235));
    }

    bars.draw (g);

    // The leveled line traces the top edge a bar at the leveled level would
    // have; columns without voice break it.
    leveledLine.clear();
    bool startNewStretch = true;

    for (int i = 0; i < count; ++i)
    {
        const auto leveled = history.leveledDb[history.slotOf (i)];

        if (leveled < leveledBreakDb)
        {
            startNewStretch = true;
            continue;
        }

        const auto x = columnX (i);
        const auto y = centreY - dbToBarHalfHeight (leveled);

        if (startNewStretch)
            leveledLine.startNewSubPath (x, y);
        else
            leveledLine.lineTo (x, y);

        startNewStretch = false;
    }

    g.setColour (juce::Colour (light ? 0xff121826 : 0xffffffff).withAlpha ((juce::uint8) 217));
    strokeWithin (g, leveledLine, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  centreY - barFullHalfHeight, centreY);

    if (count > 1)
    {
        gainCurve.clear();

        for (int i = 0; i < count; ++i)
        {
            const juce::Point<float> p (columnX (i), gainToStripY (history.gainDb[history.slotOf (i)], h, rangeDb));

            if (i == 0)
                gainCurve.startNewSubPath (p);
            else
                gainCurve.lineTo (p);
        }

        const juce::PathStrokeType wide (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        const juce::PathStrokeType narrow (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        const auto stripBottom = h - stripBottomInset;
        g.setColour (accentEnd.withAlpha ((juce::uint8) 64));
        strokeWithin (g, gainCurve, wide, stripTop, stripBottom);
        g.setColour (accentEnd);
        strokeWithin (g, gainCurve, narrow, stripTop, stripBottom);
    }
}
