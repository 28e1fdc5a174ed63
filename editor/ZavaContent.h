#pragma once

#include "editor/LayerCache.h"
#include "editor/ZavaScreen.h"
#include "editor/ZudezFader.h"
#include "kit/Header.h"
#include "kit/Knob.h"
#include "kit/Meter.h"
#include "kit/Segmented.h"
#include "kit/Toggle.h"

#include <functional>

class ZavaProcessor;

/** The whole control surface on the 1100 x 700 design canvas: header, level
    history, gain readout, knobs, style selector, switches and meters, in front
    of the painted glows, panels and footer. The editor owns it, scales it and
    drives pollProcessor() from its tick. */
class ZavaContent : public juce::Component
{
public:
    /** The maker's web site and the settings menu's entry for it. */
    static constexpr const char* webSiteAddress = "https://www.rarovuz.com";
    static constexpr const char* webSiteItemText = "Visit rarovuz.com";

    static constexpr int automationOutItemId = 1;
    static constexpr int webSiteItemId = 5;

    // What the tick works with. Levels are dB, alphas fractions.
    static constexpr float historyFloorDb = -100.0f;
    static constexpr float vocalPresenceDb = -90.0f;
    static constexpr float musicDisabledAlpha = 0.45f;

    /** onThemeChanged runs after the theme switch has flipped the theme. */
    ZavaContent (ZavaProcessor& processorToControl, std::function<void()> onThemeChanged);
    ~ZavaContent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One editor tick: carries the engine's readings into the history, the
        gain readout and the meters, and lets the MUSIC knob follow "sidechain". */
    void pollProcessor();

    /** The gear button's menu, ticked as automation output is now. */
    juce::PopupMenu buildSettingsMenu() const;
    void showSettingsMenu();
    void handleSettingsMenuResult (int result);

    /** Shows the preset manager's current name in the preset box; the preset
        menu's done action. */
    void onPresetMenuDone();

    static juce::String automationOutItemText();

    // The knobs' value texts.
    static juce::String formatTargetValue (float value);
    static juce::String formatRangeValue (float value);
    static juce::String formatSpeedValue (float value);
    static juce::String formatMusicValue (float value);
    static juce::String formatOutputValue (float value);

    ZavaProcessor& processor;

    vav::Header header { "VAV-ZAVA", "AUTOMATIC VOCAL LEVELER" };
    ZavaScreen screen;
    ZudezFader fader;
    vav::Knob targetKnob, rangeKnob, speedKnob, musicKnob, outputKnob;
    vav::Segmented styleSelector;
    vav::Toggle breathToggle, sidechainToggle;
    vav::Meter inMeter { "IN" }, outMeter { "OUT" };

    // Meter ballistics, kept across ticks.
    float inLevel = 0.0f, outLevel = 0.0f;
    float inPeakHold = 0.0f, outPeakHold = 0.0f;
    int inHoldTicks = 0, outHoldTicks = 0;

    /** Opens the web-site entry's address; replaceable where no browser may start. */
    std::function<void (const juce::URL&)> openWebSite;

private:
    LayerCache fixedLayers;

    /** The content's own drawing: it depends only on the theme, the accents,
        the size and the scale. */
    void paintFixedLayers (juce::Graphics& g);

    /** Layers of the history display, drawn where and as it would draw them. */
    void paintScreenLayers (juce::Graphics& g, void (ZavaScreen::*paintLayers) (juce::Graphics&));

    void onPresetBoxClicked();
    void onPreviousPresetClicked();
    void onNextPresetClicked();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZavaContent)
};
