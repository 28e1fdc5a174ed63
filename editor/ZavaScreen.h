#pragma once

#include <JuceHeader.h>

#include "BarFill.h"

#include <limits>

class ZavaProcessor;

/** The scrolling level history: input and output peak bars about a centre
    line, the leveled vocal line, the target band and, below them, the gain
    strip. The editor tick adds one column per tick; paint draws straight from
    the ring, so the history costs nothing but its fixed arrays. */
class ZavaScreen : public juce::Component
{
public:
    /** Ticks kept: about 11 seconds at the editor's 33 ms tick. */
    static constexpr int historySize = 330;

    /** Four parallel rings of columns plus the newest target. Slot k of every
        ring belongs to the same column; only the newest `count` are valid. */
    struct ScreenHistory
    {
        float inputDb[historySize];
        float outputDb[historySize];
        float gainDb[historySize];
        float leveledDb[historySize];
        int writeIndex = 0;
        int count = 0;
        float targetDb = -18.0f;

        /** The ring slot of valid column i, 0 being the oldest. */
        int slotOf (int column) const noexcept
        {
            return (writeIndex - count + historySize + column) % historySize;
        }
    };

    explicit ZavaScreen (ZavaProcessor& processorToShow);
    ~ZavaScreen() override;

    /** Adds one column (all levels in dB, −100 for none) and repaints what it
        moves: the bars, the leveled line and the gain strip, or the whole
        screen when the target moved. */
    void pushSample (float inputDb, float outputDb, float gainDb, float targetDb, float leveledDb);

    void paint (juce::Graphics& g) override;

    /* paint() draws three groups of layers, in this order. Where two groups
       overlap, the later one is drawn over the earlier, as in the single paint
       they make up; so a parent may keep the first two as an image behind the
       screen. */

    /** What moves with nothing but the theme, the size and the automation-output
        flag: background, vignette, outline, grid, the gain strip's zero line,
        label and caption, and the hint line. */
    void paintFixedLayers (juce::Graphics& g);

    /** What moves only with the newest target: the band, its label, and the
        legends, which lie over the label. */
    void paintTargetLayers (juce::Graphics& g);

    /** What every new column moves: bars, the leveled line and the gain curve. */
    void paintHistory (juce::Graphics& g);

    /** Off when the parent paints the fixed and target layers behind the
        screen; paint() then draws only the history. On by default. */
    void setPaintsFixedLayers (bool shouldPaintThem);

    const ScreenHistory& getHistory() const noexcept { return history; }

    /** Half the height of a bar at this level: 0 at −48 dB or less, 96 at 0 dB or more. */
    static float dbToBarHalfHeight (float db) noexcept;

    /** The y of a gain in the strip below the bars, for a screen of this height
        and the live "range" value; the strip never shows less than ±3 dB. */
    static float gainToStripY (float gainDb, float screenHeight, float rangeDb) noexcept;

    /** The caption above the target band, e.g. "TARGET  −18 dB". */
    static juce::String targetLabelText (float targetDb);

    /** The bottom line, which tells how to record the gain moves. */
    const juce::String& getHintText (bool automationOutOn) const noexcept;

    /** The row the hint line draws in, across the whole screen, with room for
        its antialiased edges. */
    juce::Rectangle<int> getHintArea() const noexcept;

    /** Repaints the hint line when automation output is no longer what the line
        was last repainted for. A restored state switches the flag without a
        word to the editor, so the tick asks every time. */
    void followAutomationOut();

private:
    /** How far above and below the centre line the columns draw now. */
    float columnsReach() const noexcept;
    float liveRangeDb() const noexcept;

    /** The rows the gain curve lies between now, at the live range; empty
        while it has fewer than two columns. */
    juce::Range<float> curveRows (float rangeDb) const noexcept;

    /** The hint line's text box, right-aligned in it. */
    juce::Rectangle<float> hintBox() const noexcept;

    /** The strip the gain curve may take, with room for its wide stroke. */
    juce::Rectangle<int> stripArea() const noexcept;

    void repaintColumns();

    void updateSizeDependentShapes (float w, float h);
    void strokeWithin (juce::Graphics& g, const juce::Path& line, const juce::PathStrokeType& type, float top, float bottom);
    float drawLegend (juce::Graphics& g, float x, const juce::String& text, bool accent) const;

    ZavaProcessor& processor;
    ScreenHistory history;
    bool paintsFixedLayers = true;
    bool hintShowsAutomationOut = false;
    float lastColumnsReach = 0.0f;

    // The rows the gain curve took when the last column was added, at that
    // range and that size; a paint at any other range draws it elsewhere.
    juce::Range<float> lastCurveRows;
    float lastCurveRangeDb = std::numeric_limits<float>::quiet_NaN();
    juce::Rectangle<int> lastCurveSize;

    // Everything below is paint scratch: kept between paints so that a frame
    // reuses the storage of the last one instead of allocating anew.
    juce::Font captionFont, legendFont, hintFont, zeroLabelFont;
    const juce::String zeroLabel { "0 dB" }, stripCaption { "ZAVA (dB)" };
    const juce::String originalLegend { "ORIGINAL" }, leveledLegend { "LEVELED" };
    juce::String hintOn, hintOff;
    juce::String targetLabel;
    float targetLabelDb = std::numeric_limits<float>::quiet_NaN();

    juce::Rectangle<int> shapesSize;
    juce::Path frame, outlineFrame, targetDashes, zeroDashes;
    juce::ColourGradient vignette;

    juce::Path leveledLine, gainCurve, strokeOutline;
    BarFill bars;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZavaScreen)
};
