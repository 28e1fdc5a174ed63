/*
 * Checks the editor's main component against a real processor: where its children sit, how they
 * follow parameters, what the menus and preset buttons do, and what it paints behind the children.
 * Most tests act on one side, by setting a parameter, clicking a header button or passing in a
 * menu result, and then read the other side directly. Menu results go straight to their handlers,
 * so no popup has to open. The painting tests call paint on its own and sample pixels, with the
 * global theme flag choosing the palette.
 */
#include "TestSupport.h"

#include "editor/ZavaContent.h"
#include "kit/Theme.h"
#include "processor/Parameters.h"
#include "processor/ZavaProcessor.h"

#include <cmath>

namespace
{
    constexpr uint32_t productAccentStart = productAccents.start;
    constexpr uint32_t productAccentEnd = productAccents.end;

    // Members are built in the order written and destroyed in reverse. The temporary home
    // therefore exists before the theme and the processor and outlasts them, and the content,
    // which holds a reference to the processor, goes first.
    class ZavaContentTest : public ::testing::Test
    {
    protected:
        /** The content's own painting, without its children. */
        juce::Image paintBackground()
        {
            // One pixel per design unit, so the tests can use layout coordinates as pixel
            // positions.
            juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
            juce::Graphics g (image);
            content.paint (g);
            return image;
        }

        TemporaryHome home;
        ThemeScope theme { false };
        ZavaProcessor processor;
        int themeChanges = 0;
        // The callback captures the fixture and counts its calls, so themeChanges has to be
        // declared, and so initialised, ahead of the content.
        ZavaContent content { processor, [this] { ++themeChanges; } };
    };
}

//==============================================================================
TEST_F (ZavaContentTest, LaysOutEveryChildOnTheDesignCanvasInZOrder)
{
    // Row order matters as much as the bounds: JUCE keeps children from back to front, so index 0
    // is the rearmost. The first four knobs are 96 wide and start 104 apart, which leaves gaps of
    // 8.
    const struct { juce::Component* child; juce::Rectangle<int> bounds; } expected[] =
    {
        { &content.header,          { 0, 0, 1100, 92 } },
        { &content.screen,          { 32, 120, 735, 369 } },
        { &content.fader,           { 797, 112, 282, 400 } },
        { &content.targetKnob,      { 44, 522, 96, 116 } },
        { &content.rangeKnob,       { 148, 522, 96, 116 } },
        { &content.speedKnob,       { 252, 522, 96, 116 } },
        { &content.musicKnob,       { 356, 522, 96, 116 } },
        { &content.outputKnob,      { 820, 522, 96, 116 } },
        { &content.styleSelector,   { 495, 556, 288, 38 } },
        { &content.breathToggle,    { 495, 610, 160, 22 } },
        { &content.sidechainToggle, { 662, 610, 130, 22 } },
        { &content.inMeter,         { 933, 528, 40, 112 } },
        { &content.outMeter,        { 977, 528, 40, 112 } },
    };

    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 1100, 700));
    // The count is checked first because the loop visits just the rows above and would not notice
    // an extra child.
    ASSERT_EQ (content.getNumChildComponents(), (int) std::size (expected));

    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (content.getChildComponent (i), expected[i].child);
        EXPECT_EQ (expected[i].child->getBounds(), expected[i].bounds);
        EXPECT_TRUE (expected[i].child->isVisible());
    }
}

TEST_F (ZavaContentTest, WidgetsCarryTheirCaptionsAndFollowTheirParameters)
{
    EXPECT_EQ (content.header.title, "VAV-ZAVA");
    EXPECT_EQ (content.header.subtitle, "AUTOMATIC VOCAL LEVELER");
    EXPECT_EQ (content.styleSelector.choices, juce::StringArray ({ "SING", "RAP", "SPEECH" }));
    EXPECT_EQ (content.breathToggle.label, "BREATH GUARD");
    EXPECT_EQ (content.sidechainToggle.label, "SIDECHAIN");
    EXPECT_EQ (content.inMeter.caption, "IN");
    EXPECT_EQ (content.outMeter.caption, "OUT");

    // Only the presence of the property is tested, not its value. The output knob has it because
    // its values run to both sides of zero, such as -12 and +3.5 below.
    EXPECT_TRUE (content.outputKnob.slider.getProperties().contains ("bipolar"));

    for (auto* knob : { &content.targetKnob, &content.rangeKnob, &content.speedKnob, &content.musicKnob })
        EXPECT_FALSE (knob->slider.getProperties().contains ("bipolar"));

    // Plain values, not normalised ones: 2 is the zero-based index of the third style, SPEECH.
    setPlain (processor, ParameterIds::style, 2.0f);
    setPlain (processor, ParameterIds::breath, 0.0f);
    setPlain (processor, ParameterIds::sidechain, 1.0f);

    EXPECT_EQ (content.styleSelector.selected, 2);
    EXPECT_FALSE (content.breathToggle.on);
    EXPECT_TRUE (content.sidechainToggle.on);
}

TEST_F (ZavaContentTest, KnobsShowTheirParameterInTheirOwnWords)
{
    // The speed words change at exactly 34 and 67, so 33.9 still reads SLOW and 66.9 MEDIUM.
    // Target and range drop the decimal of a whole number, while output keeps it and adds a plus
    // sign. The literals are split after the minus sign because a hex escape takes in every hex
    // digit that follows, and would swallow the 18.
    const struct { vav::Knob& knob; const char* parameterId; float value; const char* text; } cases[] =
    {
        { content.targetKnob, ParameterIds::target, -18.0f,  "\xe2\x88\x92" "18 dB" },
        { content.targetKnob, ParameterIds::target, -17.5f,  "\xe2\x88\x92" "17.5 dB" },
        { content.rangeKnob,  ParameterIds::range,  6.0f,    "\xc2\xb1 6 dB" },
        { content.rangeKnob,  ParameterIds::range,  6.5f,    "\xc2\xb1 6.5 dB" },
        { content.rangeKnob,  ParameterIds::range,  12.0f,   "\xc2\xb1 12 dB" },
        { content.speedKnob,  ParameterIds::speed,  33.9f,   "SLOW" },
        { content.speedKnob,  ParameterIds::speed,  34.0f,   "MEDIUM" },
        { content.speedKnob,  ParameterIds::speed,  66.9f,   "MEDIUM" },
        { content.speedKnob,  ParameterIds::speed,  67.0f,   "FAST" },
        { content.musicKnob,  ParameterIds::music,  0.0f,    "0 %" },
        { content.musicKnob,  ParameterIds::music,  42.6f,   "43 %" },
        { content.outputKnob, ParameterIds::output, 0.0f,    "0.0 dB" },
        { content.outputKnob, ParameterIds::output, -12.0f,  "\xe2\x88\x92" "12.0 dB" },
        { content.outputKnob, ParameterIds::output, 3.5f,    "+3.5 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameterId) + " " + juce::String (c.value));
        setPlain (processor, c.parameterId, c.value);
        // The expected text holds bytes beyond ASCII, so it has to be wrapped as UTF-8; the plain
        // const char* constructor of juce::String is meant for ASCII.
        EXPECT_EQ (c.knob.getValueText(), juce::String (juce::CharPointer_UTF8 (c.text)));
    }
}

//==============================================================================
TEST_F (ZavaContentTest, SettingsMenuTicksAutomationOutWhileItIsOn)
{
    const auto automationText = juce::String ("Automation out (write the zudez to \"Zava (out)\")");

    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on);
        // Set before the menu is built, because the tick is taken from the flag at that moment.
        processor.autoOut = on;

        struct Entry { int id; juce::String text; bool separator, enabled, ticked; };
        std::vector<Entry> entries;
        // Kept in a named local because the iterator below refers to the menu's items and needs it
        // alive for the whole walk.
        const auto menu = content.buildSettingsMenu();

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            entries.push_back ({ item.itemID, item.text, item.isSeparator, item.isEnabled, item.isTicked });
        }

        ASSERT_EQ (entries.size(), 3u);
        EXPECT_EQ (entries[0].id, 1);
        EXPECT_EQ (entries[0].text, automationText);
        EXPECT_TRUE (entries[0].enabled);
        EXPECT_EQ (entries[0].ticked, on);
        EXPECT_TRUE (entries[1].separator);
        EXPECT_EQ (entries[2].id, 5);
        EXPECT_EQ (entries[2].text, ZavaContent::webSiteItemText);
        EXPECT_TRUE (entries[2].enabled);
        EXPECT_FALSE (entries[2].ticked);
    }
}

TEST_F (ZavaContentTest, SettingsMenuResultsFlipAutomationOutOrOpenTheSite)
{
    juce::StringArray opened;
    // Replacing the hook records the address as text, so the test opens no browser.
    content.openWebSite = [&] (const juce::URL& url) { opened.add (url.toString (false)); };

    // Result 1 inverts the flag and 5 opens the site without touching it. Ids with no entry, here
    // 2 and -1, have to be ignored just like a dismissed menu. Both flag states are tried for 0, 1
    // and 5, so a handler that sets a fixed value would be caught.
    const struct { int result; bool autoOutBefore, autoOutAfter; bool opensSite; } cases[] =
    {
        { 1,  false, true,  false },
        { 1,  true,  false, false },
        { 0,  true,  true,  false },    // dismissed
        { 0,  false, false, false },
        { 5,  true,  true,  true },
        { 5,  false, false, true },
        { 2,  true,  true,  false },
        { -1, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        processor.autoOut = c.autoOutBefore;
        opened.clear();

        content.handleSettingsMenuResult (c.result);

        EXPECT_EQ (processor.autoOut.load(), c.autoOutAfter);
        EXPECT_EQ (opened, c.opensSite ? juce::StringArray (ZavaContent::webSiteAddress) : juce::StringArray());
        // Settings results must not disturb the preset display, which still shows the starting
        // name.
        EXPECT_EQ (content.header.presetBox.presetName, "Default");
    }
}

TEST_F (ZavaContentTest, WebSiteEntryWithoutAnOpenerDoesNothing)
{
    // This empties the std::function. Calling an empty one throws std::bad_function_call, so the
    // handler has to test it first.
    content.openWebSite = nullptr;
    content.handleSettingsMenuResult (ZavaContent::webSiteItemId);
    EXPECT_FALSE (processor.autoOut.load());
}

//==============================================================================
TEST_F (ZavaContentTest, PresetBoxShowsTheCurrentNameFromTheStart)
{
    processor.presetManager.currentPresetName = "Restored Take";
    // The fixture's content was built before the name changed, so a second one is needed to show
    // that the constructor reads the name.
    ZavaContent reopened (processor, {});
    EXPECT_EQ (reopened.header.presetBox.presetName, "Restored Take");
}

TEST_F (ZavaContentTest, PreviousAndNextStepThePresetsAndShowTheName)
{
    auto& presets = processor.presetManager;
    const auto& factory = presets.factoryPresets;

    // With no user presets the list wraps from its start to the last factory preset. The two
    // clicks on next then wrap to index 0 and go on to index 1.
    click (content.header.previousButton);
    EXPECT_EQ (presets.currentPresetName, factory.back().name);
    EXPECT_EQ (content.header.presetBox.presetName, factory.back().name);

    click (content.header.nextButton);
    click (content.header.nextButton);
    EXPECT_EQ (presets.currentPresetName, factory[1].name);
    EXPECT_EQ (content.header.presetBox.presetName, factory[1].name);
    // Shows that the preset's values were loaded too, not just its name.
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (ParameterIds::target)->load(), -16.0f);
}

TEST_F (ZavaContentTest, PreviousFromTheFirstFactoryPresetReachesTheLastUserFile)
{
    auto& presets = processor.presetManager;
    ASSERT_TRUE (presets.savePreset ("A Take"));
    ASSERT_TRUE (presets.savePreset ("Z Take"));
    // Sets a known starting point, whatever preset the two saves left current. User presets come
    // after the factory ones, so one step back from index 0 wraps to the last user file, and one
    // step forward returns to index 0.
    presets.loadFactoryPreset (0);

    click (content.header.previousButton);
    EXPECT_EQ (content.header.presetBox.presetName, "Z Take");

    click (content.header.nextButton);
    EXPECT_EQ (content.header.presetBox.presetName, presets.factoryPresets.front().name);
}

TEST_F (ZavaContentTest, PresetMenuDoneActionShowsTheRecalledPreset)
{
    auto& presets = processor.presetManager;
    // Passes in the item id that the menu would report for index 3, so at least four factory
    // presets are needed. The name reaches the box through the done callback.
    presets.handlePresetMenuResult (PresetManager::factoryPresetItemId (3), {}, &content.header.presetBox,
                                    [this] { content.onPresetMenuDone(); });
    EXPECT_EQ (content.header.presetBox.presetName, presets.factoryPresets[3].name);
}

TEST_F (ZavaContentTest, ThemeSwitchFlipsTheThemeAndCallsTheEditorsAction)
{
    // The fixture starts in the dark theme, so one click has to give light. The flag, the editor's
    // callback and the saved file are checked separately, as each could fail without the others.
    click (content.header.themeToggle);

    EXPECT_TRUE (vav::lightTheme.load());
    EXPECT_EQ (themeChanges, 1);
    EXPECT_EQ (vav::getThemeFile().loadFileAsString(), "light");
}

//==============================================================================
TEST_F (ZavaContentTest, GlowsSitInTheCornersWithTheThemesStrength)
{
    // Alpha is out of 255, so 41 is about 16 % and 33 about 13 %. Only the first glow depends on
    // the theme; the second is expected at 41 in both.
    const struct { bool light; int firstGlowAlpha; } cases[] = { { true, 41 }, { false, 33 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.light);
        vav::lightTheme = c.light;
        const auto image = paintBackground();
        const juce::Colour background (vav::currentPalette().windowBackground);

        // Each glow's centre, where the other one does not reach.
        const auto topLeft = background.overlaidWith (juce::Colour (productAccentStart).withAlpha ((juce::uint8) c.firstGlowAlpha));
        // The cast picks the uint8 overload of withAlpha. A plain int would be ambiguous between
        // that one and the float overload, which expects 0 to 1.
        const auto bottomRight = background.overlaidWith (juce::Colour (productAccentEnd).withAlpha ((juce::uint8) 41));

        EXPECT_LE (rgbDifference (image.getPixelAt (132, 0), topLeft), 1);
        EXPECT_LE (rgbDifference (image.getPixelAt (1012, 699), bottomRight), 1);

        // Far from both centres only the background is left.
        EXPECT_LE (rgbDifference (image.getPixelAt (0, 699), background), 1);
    }
}

TEST_F (ZavaContentTest, PaintsPanelsDividersFooterAndCaptions)
{
    for (const bool light : { false, true })
    {
        SCOPED_TRACE (light);
        vav::lightTheme = light;
        const auto image = paintBackground();
        // Fetched after the flag is set, since currentPalette follows it.
        const auto& palette = vav::currentPalette();
        const juce::Colour outline (palette.outline);

        // A one-unit line over whatever lies to its right or below it.
        EXPECT_LE (rgbDifference (image.getPixelAt (469, 580), image.getPixelAt (470, 580).overlaidWith (outline)), 1);
        // The dividers stand in gaps between children: x 469 between the music knob, ending at
        // 452, and the style selector at 495; x 803 between the selector, ending at 783, and the
        // output knob at 820.
        EXPECT_LE (rgbDifference (image.getPixelAt (803, 580), image.getPixelAt (804, 580).overlaidWith (outline)), 1);
        EXPECT_LE (rgbDifference (image.getPixelAt (550, 664), image.getPixelAt (550, 666).overlaidWith (outline)), 2);

        // The panels stand out from the window behind them.
        EXPECT_GT (rgbDifference (image.getPixelAt (400, 115), image.getPixelAt (400, 104)), 0);
        // This point lies within the fader's bounds and shows the panel only because
        // paintBackground leaves the children out.
        EXPECT_GT (rgbDifference (image.getPixelAt (900, 115), image.getPixelAt (900, 104)), 0);
        EXPECT_GT (rgbDifference (image.getPixelAt (300, 640), image.getPixelAt (300, 652)), 0);

        // Ink in the caption and at both ends of the footer, none between them.
        const auto hasInk = [&] (juce::Rectangle<int> area)
        {
            // The area's top left pixel serves as the background, so an area has to be chosen with
            // no ink in that corner. The threshold of 40 lets the slight shading of the glows pass
            // without counting as ink.
            const auto reference = image.getPixelAt (area.getX(), area.getY());

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (rgbDifference (image.getPixelAt (x, y), reference) > 40)
                        return true;

            return false;
        };

        EXPECT_TRUE (hasInk ({ 495, 536, 60, 14 }));
        EXPECT_TRUE (hasInk ({ 26, 670, 120, 24 }));
        EXPECT_TRUE (hasInk ({ 954, 670, 120, 24 }));
        // The empty middle also shows that hasInk does not simply report ink everywhere.
        EXPECT_FALSE (hasInk ({ 400, 670, 300, 24 }));
    }
}
