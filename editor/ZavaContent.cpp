#include "ZavaContent.h"

#include "kit/SharedGfx.h"
#include "kit/Theme.h"
#include "processor/Parameters.h"
#include "processor/ZavaProcessor.h"

#include <cmath>
#include <cstring>

namespace
{
    /** A peak hold as a history value; silence never reaches the logarithm. */
    float holdToHistoryDb (float linearHold)
    {
        return linearHold > 0.0f ? juce::jmax (20.0f * std::log10 (linearHold), ZavaContent::historyFloorDb)
                                 : ZavaContent::historyFloorDb;
    }

    float rawValue (ZavaProcessor& processor, const char* parameterId)
    {
        return processor.parameters.getRawParameterValue (parameterId)->load();
    }
}

//==============================================================================
ZavaContent::ZavaContent (ZavaProcessor& processorToControl, std::function<void()> onThemeChanged)
    : processor (processorToControl),
      screen (processorToControl),
      targetKnob (processorToControl.parameters, ParameterIds::target, "TARGET", formatTargetValue),
      rangeKnob (processorToControl.parameters, ParameterIds::range, "RANGE", formatRangeValue),
      speedKnob (processorToControl.parameters, ParameterIds::speed, "SPEED", formatSpeedValue),
      musicKnob (processorToControl.parameters, ParameterIds::music, "MUSIC", formatMusicValue),
      outputKnob (processorToControl.parameters, ParameterIds::output, "OUTPUT", formatOutputValue, true),
      styleSelector (processorToControl.parameters, ParameterIds::style, { "SING", "RAP", "SPEECH" }),
      breathToggle (processorToControl.parameters, ParameterIds::breath, "BREATH GUARD"),
      sidechainToggle (processorToControl.parameters, ParameterIds::sidechain, "SIDECHAIN"),
      openWebSite ([] (const juce::URL& url) { url.launchInDefaultBrowser(); })
{
    // The order of adding is the z-order, bottom to top.
    for (auto* child : std::initializer_list<juce::Component*> { &header, &screen, &fader,
                                                                 &targetKnob, &rangeKnob, &speedKnob, &musicKnob, &outputKnob,
                                                                 &styleSelector, &breathToggle, &sidechainToggle,
                                                                 &inMeter, &outMeter })
        addAndMakeVisible (child);

    header.themeToggle.onClick = std::move (onThemeChanged);

    // The screen's background, grid, captions and target band are kept with
    // the content's, which fill every pixel of the canvas.
    screen.setPaintsFixedLayers (false);
    setOpaque (true);

    // A restored state may have brought a name that no recall has shown yet.
    header.presetBox.setName (processor.presetManager.currentPresetName);

    header.presetBox.onClick = [this] { onPresetBoxClicked(); };
    header.previousButton.onClick = [this] { onPreviousPresetClicked(); };
    header.nextButton.onClick = [this] { onNextPresetClicked(); };
    header.settingsButton.onClick = [this] { showSettingsMenu(); };

    setSize (1100, 700);
}

ZavaContent::~ZavaContent() = default;

//==============================================================================
void ZavaContent::resized()
{
    header.setBounds (0, 0, getWidth(), 92);
    screen.setBounds (32, 120, 735, 369);
    fader.setBounds (797, 112, 282, 400);

    int x = 44;

    for (auto* knob : { &targetKnob, &rangeKnob, &speedKnob, &musicKnob })
    {
        knob->setBounds (x, 522, 96, 116);
        x += 104;
    }

    styleSelector.setBounds (495, 556, 288, 38);
    breathToggle.setBounds (495, 610, 160, 22);
    sidechainToggle.setBounds (662, 610, 130, 22);
    outputKnob.setBounds (820, 522, 96, 116);
    inMeter.setBounds (933, 528, 40, 112);
    outMeter.setBounds (977, 528, 40, 112);
}

void ZavaContent::paint (juce::Graphics& g)
{
    // Every tick repaints the history display, and with it whatever lies
    // behind it here; the glows alone would cost more than everything else.
    // The display's own fixed layers are kept here with the content's, and
    // its target band over them, which moves only with the target.
    const auto& accents = vav::accentColours();
    const auto targetDb = screen.getHistory().targetDb;
    juce::uint32 targetBits = 0;
    std::memcpy (&targetBits, &targetDb, sizeof (targetBits));

    LayerCache::Layers layers;
    layers.bounds = getLocalBounds();
    layers.opaque = true;
    layers.key = { accents.start, accents.end, vav::lightTheme.load() ? 1u : 0u, processor.autoOut.load() ? 1u : 0u };
    layers.upperArea = screen.getBounds();
    layers.upperKey = { targetBits, 0, 0, 0 };

    fixedLayers.draw (g, layers,
                      [this] (juce::Graphics& lower)
                      {
                          paintFixedLayers (lower);
                          paintScreenLayers (lower, &ZavaScreen::paintFixedLayers);
                      },
                      [this] (juce::Graphics& upper) { paintScreenLayers (upper, &ZavaScreen::paintTargetLayers); });
}

void ZavaContent::paintScreenLayers (juce::Graphics& g, void (ZavaScreen::*paintLayers) (juce::Graphics&))
{
    // As the display's paint would draw them right after this one: only the
    // header comes between, and it lies apart.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOrigin (screen.getPosition());

    if (g.reduceClipRegion (screen.getLocalBounds()))
        (screen.*paintLayers) (g);
}

void ZavaContent::paintFixedLayers (juce::Graphics& g)
{
    const auto& palette = vav::currentPalette();
    const auto accentStart = juce::Colour (vav::accentColours().start);
    const auto accentEnd = juce::Colour (vav::accentColours().end);
    const bool light = vav::lightTheme.load();

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> all (0.0f, 0.0f, w, h);

    g.setColour (juce::Colour (palette.windowBackground));
    g.fillRect (all);

    // Two soft accent glows from the top-left and the bottom-right corners.
    g.setGradientFill (juce::ColourGradient (accentStart.withAlpha ((juce::uint8) (light ? 41 : 33)), 0.12f * w, 0.0f,
                                             accentStart.withAlpha ((juce::uint8) 0), 0.12f * w + 700.0f, 120.0f, true));
    g.fillRect (all);

    g.setGradientFill (juce::ColourGradient (accentEnd.withAlpha ((juce::uint8) 41), 0.92f * w, h,
                                             accentEnd.withAlpha ((juce::uint8) 0), 0.92f * w + 800.0f, h - 120.0f, true));
    g.fillRect (all);

    vav::drawPanel (g, { 21.0f, 109.0f, 757.0f, 391.0f }, 14.0f);
    vav::drawPanel (g, { 797.0f, 109.0f, 282.0f, 391.0f }, 14.0f);
    vav::drawPanel (g, { 21.0f, 518.0f, 1058.0f, 130.0f }, 14.0f);

    g.setColour (juce::Colour (palette.textSecondary));
    vav::drawTrackedText (g, "STYLE", { 495.0f, 536.0f, 200.0f, 14.0f },
                          vav::makeFont (10.0f, vav::FontWeights::bold), 3.0f, juce::Justification::centredLeft);

    g.setColour (juce::Colour (palette.outline));
    g.fillRect (469.0f, 532.0f, 1.0f, 104.0f);
    g.fillRect (803.0f, 532.0f, 1.0f, 104.0f);
    g.fillRect (0.0f, 664.0f, w, 1.0f);

    const juce::Rectangle<float> footer (26.0f, 664.0f, juce::jmax (w - 52.0f, 0.0f), 36.0f);
    const auto footerFont = vav::makeFont (10.5f, vav::FontWeights::regular);

    g.setColour (juce::Colour (palette.textSecondary));
    vav::drawTrackedText (g, "VAV-ZAVA   v1.0.0", footer, footerFont, 3.5f, juce::Justification::centredLeft);
    vav::drawTrackedText (g, "ALWAYS IN PLACE.", footer, footerFont, 3.5f, juce::Justification::centredRight);
}

//==============================================================================
void ZavaContent::pollProcessor()
{
    auto& engine = processor.engine;

    // Exchanging with 0 hands every peak since the last tick over exactly once:
    // the audio thread only ever raises the holds.
    const auto inputHold = engine.inputPeakHold.exchange (0.0f);
    const auto outputHold = engine.outputPeakHold.exchange (0.0f);

    const auto vocalDb = engine.vocalLevelDb.load();
    const auto gainDb = engine.gainDb.load();
    const auto leveledDb = vocalDb > vocalPresenceDb ? (gainDb + vocalDb) + rawValue (processor, ParameterIds::output)
                                                     : historyFloorDb;
    const auto targetDb = engine.effectiveTargetDb.load();

    screen.pushSample (holdToHistoryDb (inputHold), holdToHistoryDb (outputHold), gainDb, targetDb, leveledDb);
    screen.followAutomationOut();

    fader.showValues (gainDb, rawValue (processor, ParameterIds::range));

    vav::advanceMeterBallistics (engine.inputPeak.load(), inLevel, inPeakHold, inHoldTicks);
    vav::advanceMeterBallistics (engine.outputPeak.load(), outLevel, outPeakHold, outHoldTicks);

    inMeter.setLevels (vav::gainToMeterPosition (inLevel, vav::meterFloorDb),
                       vav::gainToMeterPosition (inPeakHold, vav::meterFloorDb));
    outMeter.setLevels (vav::gainToMeterPosition (outLevel, vav::meterFloorDb),
                        vav::gainToMeterPosition (outPeakHold, vav::meterFloorDb));

    // MUSIC only means something while a music bed comes in on the sidechain.
    const bool sidechainOn = rawValue (processor, ParameterIds::sidechain) > 0.5f;

    if (musicKnob.isEnabled() != sidechainOn)
    {
        musicKnob.setEnabled (sidechainOn);
        musicKnob.setAlpha (sidechainOn ? 1.0f : musicDisabledAlpha);
        repaint();
    }
}

//==============================================================================
juce::String ZavaContent::automationOutItemText()
{
    // "Zava (out)" is the display name of the automation output parameter.
    return "Automation out (write the zudez to \"Zava (out)\")";
}

juce::PopupMenu ZavaContent::buildSettingsMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (automationOutItemId, automationOutItemText(), true, processor.autoOut.load());
    menu.addSeparator();
    menu.addItem (webSiteItemId, webSiteItemText, true, false);
    return menu;
}

void ZavaContent::showSettingsMenu()
{
    auto menu = buildSettingsMenu();

    // JUCE draws a menu in its own look-and-feel, not in that of the component it opens at.
    menu.setLookAndFeel (&getLookAndFeel());

    // The editor may close while the menu is open.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&header.settingsButton),
                        [safeThis = juce::Component::SafePointer<ZavaContent> (this)] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->handleSettingsMenuResult (result);
                        });
}

void ZavaContent::handleSettingsMenuResult (int result)
{
    if (result == automationOutItemId)
    {
        processor.autoOut.exchange (! processor.autoOut.load());

        // The history's hint line tells whether the output is being written.
        screen.followAutomationOut();
    }
    else if (result == webSiteItemId)
    {
        if (openWebSite != nullptr)
            openWebSite (juce::URL (webSiteAddress));
    }
}

//==============================================================================
void ZavaContent::onPresetBoxClicked()
{
    // The save dialog that the menu can open may outlive the editor.
    processor.presetManager.showPresetMenu (&header.presetBox,
                                            [safeThis = juce::Component::SafePointer<ZavaContent> (this)]
                                            {
                                                if (safeThis != nullptr)
                                                    safeThis->onPresetMenuDone();
                                            });
}

void ZavaContent::onPresetMenuDone()
{
    header.presetBox.setName (processor.presetManager.currentPresetName);
}

void ZavaContent::onPreviousPresetClicked()
{
    processor.presetManager.stepPreset (-1);
    header.presetBox.setName (processor.presetManager.currentPresetName);
}

void ZavaContent::onNextPresetClicked()
{
    processor.presetManager.stepPreset (+1);
    header.presetBox.setName (processor.presetManager.currentPresetName);
}

//==============================================================================
juce::String ZavaContent::formatTargetValue (float value)
{
    return formatDecibels (value, 0);
}

juce::String ZavaContent::formatRangeValue (float value)
{
    // Whole steps read without a decimal; the half steps keep theirs.
    const auto decimals = std::abs (value - std::round (value)) < 0.01f ? 0 : 1;
    return juce::String (juce::CharPointer_UTF8 ("\xc2\xb1 ")) + juce::String (value, decimals) + " dB";
}

juce::String ZavaContent::formatSpeedValue (float value)
{
    if (value < 34.0f)
        return "SLOW";

    return value < 67.0f ? "MEDIUM" : "FAST";
}

juce::String ZavaContent::formatMusicValue (float value)
{
    return juce::String (juce::roundToInt (value)) + " %";
}

juce::String ZavaContent::formatOutputValue (float value)
{
    return formatDecibels (value, 1);
}
