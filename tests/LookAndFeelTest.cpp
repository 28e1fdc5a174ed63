/*
 * Checks the colours, fonts and drawing that vav::LookAndFeel gives to JUCE's menus, buttons,
 * labels, alert windows and rotary sliders. In a typical drawing test a ThemeScope puts a theme
 * and the traced accents in force, paintScaled runs one draw method on a transparent image, and
 * single pixels are compared with computed colours. Typefaces are compared by pointer with those
 * held in SharedGfx. applyThemeColours stores a snapshot in the look-and-feel, so it has to run
 * after the theme is set, and again after a change.
 */
#include "kit/Knob.h"
#include "kit/LookAndFeel.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"
#include "TestSupport.h"

#include <cmath>
#include <optional>

namespace
{
    // An accent pair unlike the kit's default, so that every accent colour can be
    // traced to the pair in force.
    constexpr vav::AccentPair tracedAccents { 0xff10a0f0, 0xffe040a0 };
    const juce::Colour accentStart { tracedAccents.start };
    const juce::Colour accentEnd { tracedAccents.end };

    /** The most opaque pixel: for text, a pixel fully inside a stroke. */
    juce::Colour inkColour (const juce::Image& image)
    {
        // Starts fully transparent, so an image without ink returns alpha 0 and cannot be taken
        // for an opaque text colour. On equal alpha the first pixel in reading order wins.
        juce::Colour best;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt (x, y);

        return best;
    }

    // At four pixels per unit a 120 x 40 button becomes 480 x 160 and a one-unit outline is four
    // pixels thick, so a probe can land inside it.
    constexpr float buttonScale = 4.0f;

    // The callback draws in units and the transform enlarges the result. The image starts out
    // transparent, so a pixel's alpha tells whether something was drawn there, and how strongly.
    template <typename Paint>
    juce::Image paintScaled (int width, int height, float scale, Paint&& paint)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                           juce::roundToInt ((float) height * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        paint (g);
        return image;
    }

    const uint32_t lightTextPrimary = 0xff121826, darkTextPrimary = 0xffe9eef8;
}

//==============================================================================
TEST (ThemeColours, EighteenIdsInBothThemes)
{
    struct Case { int id; const char* name; juce::Colour light, dark; };

    // The accent entries derive from the traced pair, some with a fixed alpha: 46 / 255 is about
    // 18 percent, 56 about 22 and 89 about 35. The menu highlight is the one accent entry that
    // differs between the themes.
    const Case cases[] = {
        { juce::PopupMenu::backgroundColourId, "menu background", juce::Colour (0xffffffff), juce::Colour (0xff0b1018) },
        { juce::PopupMenu::textColourId, "menu text", juce::Colour (lightTextPrimary), juce::Colour (darkTextPrimary) },
        { juce::PopupMenu::highlightedBackgroundColourId, "menu highlight", accentStart.withAlpha ((juce::uint8) 46), accentStart.withAlpha ((juce::uint8) 56) },
        { juce::PopupMenu::highlightedTextColourId, "menu highlighted text", juce::Colour (lightTextPrimary), juce::Colour (darkTextPrimary) },
        { juce::PopupMenu::headerTextColourId, "menu header", juce::Colour (0xff667085), juce::Colour (0xff7c879a) },
        { juce::Label::textColourId, "label text", juce::Colour (lightTextPrimary), juce::Colour (darkTextPrimary) },
        { juce::TextEditor::textColourId, "editor text", juce::Colour (lightTextPrimary), juce::Colour (darkTextPrimary) },
        { juce::TextEditor::backgroundColourId, "editor background", juce::Colour (0xffeef1f7), juce::Colour (0xff0b1018) },
        { juce::TextEditor::outlineColourId, "editor outline", juce::Colour (0xffd6dce8), juce::Colour (0xff1c2432) },
        { juce::TextEditor::focusedOutlineColourId, "editor focus", accentStart, accentStart },
        { juce::TextEditor::highlightColourId, "editor selection", accentStart.withAlpha ((juce::uint8) 89), accentStart.withAlpha ((juce::uint8) 89) },
        { juce::CaretComponent::caretColourId, "caret", accentStart, accentStart },
        { juce::TextButton::textColourOffId, "button text off", juce::Colour (lightTextPrimary), juce::Colour (darkTextPrimary) },
        { juce::TextButton::textColourOnId, "button text on", juce::Colour (0xffffffff), juce::Colour (0xffffffff) },
        { juce::Slider::textBoxOutlineColourId, "slider text box outline", juce::Colour (0x00000000), juce::Colour (0x00000000) },
        { juce::AlertWindow::backgroundColourId, "alert background", juce::Colour (0xffffffff), juce::Colour (0xff0b1018) },
        { juce::AlertWindow::textColourId, "alert text", juce::Colour (lightTextPrimary), juce::Colour (darkTextPrimary) },
        { juce::AlertWindow::outlineColourId, "alert outline", accentStart, accentStart },
    };

    for (const auto light : { true, false })
    {
        const ThemeScope theme (light, tracedAccents);
        // A new object per theme, so a colour that applyThemeColours failed to set could not be
        // left over from the round before.
        vav::LookAndFeel lookAndFeel;
        vav::applyThemeColours (lookAndFeel);

        for (const auto& c : cases)
            EXPECT_EQ (lookAndFeel.findColour (c.id), light ? c.light : c.dark)
                << c.name << (light ? " (light)" : " (dark)");
    }
}

TEST (ThemeColours, AreCopiedWhenAppliedAndFollowOnlyWhenAppliedAgain)
{
    const ThemeScope theme (false, tracedAccents);
    vav::LookAndFeel lookAndFeel;
    vav::applyThemeColours (lookAndFeel);

    // Changes the globals without telling the look-and-feel. The next two checks still expect the
    // old colours, because findColour returns what was stored in the object and not the live
    // theme; the second apply call then overwrites the stored values.
    vav::lightTheme = true;
    vav::accentColours().start = 0xff00ff00;

    EXPECT_EQ (lookAndFeel.findColour (juce::Label::textColourId), juce::Colour (darkTextPrimary));
    EXPECT_EQ (lookAndFeel.findColour (juce::CaretComponent::caretColourId), accentStart);

    vav::applyThemeColours (lookAndFeel);
    EXPECT_EQ (lookAndFeel.findColour (juce::Label::textColourId), juce::Colour (lightTextPrimary));
    EXPECT_EQ (lookAndFeel.findColour (juce::CaretComponent::caretColourId), juce::Colour (0xff00ff00));
}

//==============================================================================
TEST (LookAndFeelFonts, ButtonLabelAndMenuHeightsAndWeights)
{
    vav::LookAndFeel lookAndFeel;
    auto* gfx = vav::SharedGfx::getInstance();
    juce::TextButton button;
    juce::Label label;

    // Heights 40 and 35 give 0.32 of the height, 12.8 and 11.2. By the same factor 20 would give
    // 6.4, but 10 is expected, and 60 would give 19.2, but 13 is expected. Height 0 also ends at
    // 10.
    const std::pair<int, float> buttonCases[] = { { 40, 12.8f }, { 20, 10.0f }, { 60, 13.0f }, { 35, 11.2f }, { 0, 10.0f } };

    for (const auto& [height, expected] : buttonCases)
    {
        const auto font = lookAndFeel.getTextButtonFont (button, height);
        EXPECT_FLOAT_EQ (font.getHeight(), expected) << "button " << height;
        EXPECT_EQ (font.getTypefacePtr(), gfx->bold) << "button " << height;
    }

    const std::pair<int, float> labelCases[] = { { 10, 10.0f }, { 30, 14.0f }, { 20, 12.0f } };

    for (const auto& [height, expected] : labelCases)
    {
        // getLabelFont takes no height argument and has to find it from the label itself, so the
        // size must be set before the call.
        label.setSize (100, height);
        const auto font = lookAndFeel.getLabelFont (label);
        EXPECT_FLOAT_EQ (font.getHeight(), expected) << "label " << height;
        EXPECT_EQ (font.getTypefacePtr(), gfx->medium) << "label " << height;
    }

    const auto menuFont = lookAndFeel.getPopupMenuFont();
    EXPECT_FLOAT_EQ (menuFont.getHeight(), 14.0f);
    EXPECT_EQ (menuFont.getTypefacePtr(), gfx->regular);
}

TEST (LookAndFeelFonts, BoldIsPoppinsBoldWhateverNameIsAsked)
{
    vav::LookAndFeel lookAndFeel;
    auto* gfx = vav::SharedGfx::getInstance();

    struct Case { juce::String name; int style; bool bold; };
    // In these cases the name has no influence, not even one that does not exist, and italic is
    // dropped. The bold flag alone picks the face, so "Poppins" in plain style gives regular, and
    // bold with italic gives bold.
    const Case cases[] = {
        { "Arial", juce::Font::bold, true },
        { "Arial", juce::Font::plain, false },
        { "Courier New", juce::Font::bold | juce::Font::italic, true },
        { "Courier New", juce::Font::italic, false },
        { juce::Font::getDefaultSansSerifFontName(), juce::Font::bold, true },
        { juce::Font::getDefaultSansSerifFontName(), juce::Font::plain, false },
        { "Poppins", juce::Font::plain, false },
        { "No Such Typeface", juce::Font::bold, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (fontNamed (c.name, 12.0f, c.style)), c.bold ? gfx->bold : gfx->regular)
            << c.name << " style " << c.style;

    // And wherever JUCE itself resolves a font through the default look-and-feel.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // JUCE caches the typefaces it has resolved. Without this a face found earlier could be
    // returned without the new default look-and-feel being asked.
    juce::Typeface::clearTypefaceCache();

    EXPECT_EQ (fontNamed ("Arial", 20.0f, juce::Font::bold).getTypefacePtr(), gfx->bold);
    EXPECT_EQ (fontNamed ("Times", 20.0f, juce::Font::plain).getTypefacePtr(), gfx->regular);

    // The look-and-feel is a local object, so the default must stop pointing at it before the test
    // ends. Clearing the cache once more keeps the faces resolved here from reaching later tests.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

//==============================================================================
namespace
{
    // The three inputs that choose a button's look. The default arguments let a case be written as
    // {}, { true } or { {}, std::nullopt, true }; the inner {} is a void var, which means that the
    // primary property is not set at all.
    struct ButtonSetup
    {
        ButtonSetup (juce::var primaryValue = {}, std::optional<juce::var> darkValue = std::nullopt, bool toggleState = false)
            : primary (std::move (primaryValue)), dark (std::move (darkValue)), toggle (toggleState)
        {
        }

        juce::var primary;          // void: no property
        // Optional, because the mere presence of this property selects the dark look: false and
        // absent are two different inputs. primary goes by its value instead.
        std::optional<juce::var> dark;
        bool toggle;
    };

    juce::Image paintButtonBackground (vav::LookAndFeel& lookAndFeel, const ButtonSetup& setup, bool highlighted, bool down)
    {
        juce::TextButton button ("GO");
        button.setSize (120, 40);

        if (! setup.primary.isVoid())
            button.getProperties().set ("primary", setup.primary);

        if (setup.dark.has_value())
            button.getProperties().set ("dark", *setup.dark);

        button.setToggleState (setup.toggle, juce::dontSendNotification);

        return paintScaled (120, 40, buttonScale, [&] (juce::Graphics& g)
        {
            // The red background colour appears in none of the expected colours, so a look that
            // made use of this argument would fail the probes.
            lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
        });
    }

    // Probes, in pixels of the 4x image of a 120 x 40 button.
    const juce::Point<int> centreProbe { 240, 80 };     // the middle of the inner box
    // Divided by the scale of four, this is the point (60, 1), one unit below the top of the
    // button. The glow probe is at a quarter of a unit, still outside the inner box.
    const juce::Point<int> edgeProbe { 240, 4 };        // inside the one-unit outline on the top edge
    const juce::Point<int> glowProbe { 240, 1 };        // above the inner box, where only the glow reaches
}

TEST (LookAndFeelButtons, PlainDarkAndPrimaryLooks)
{
    const auto midGradient = accentStart.interpolatedWith (accentEnd, 0.5f);
    const auto lightFill = juce::Colour (0xffeef1f7);
    // Eight percent of the accent mixed into the fill: red goes from 238 to about 220, far beyond
    // the tolerance of 2, so a missing highlight is noticed.
    const auto hotFill = lightFill.interpolatedWith (accentStart, 0.08f);

    struct Case
    {
        const char* name;
        bool light;
        ButtonSetup setup;
        bool highlighted;
        juce::Colour centre;
        // An empty optional skips the check, while a transparent colour is a demand that nothing
        // is painted there. This is how the first two plain cases show that they have no glow.
        std::optional<juce::Colour> edge, glow;
    };

    // The cases fix the precedence. A true primary or a toggle that is on gives the accent
    // gradient, and primary wins over dark. primary set to false counts as plain. A dark property
    // gives the dark fill even in the light theme and with the value false. Highlighting raises
    // the primary glow from alpha 76 to 115 and leaves the centre alone, but it tints the plain
    // and dark fills by 8 percent.
    const Case cases[] = {
        { "plain, dark theme", false, {}, false, juce::Colour (0xff0b1018), juce::Colour (0xff1c2432), juce::Colour (0x00000000) },
        { "plain, light theme", true, {}, false, lightFill, juce::Colour (0xffd6dce8), juce::Colour (0x00000000) },
        { "plain, highlighted", true, {}, true, hotFill, hotFill.overlaidWith (accentStart.withAlpha (0.6f)), std::nullopt },
        { "primary false", true, { false }, false, lightFill, juce::Colour (0xffd6dce8), std::nullopt },
        { "dark set to false, light theme", true, { {}, juce::var (false) }, false, juce::Colour (0xff0b1018), juce::Colour (0xff2c3444), std::nullopt },
        { "dark, highlighted", false, { {}, juce::var (true) }, true, juce::Colour (0xff0b1018).interpolatedWith (accentStart, 0.08f), std::nullopt, std::nullopt },
        { "primary", true, { true }, false, midGradient, std::nullopt, accentStart.withAlpha ((juce::uint8) 76) },
        { "primary, highlighted", false, { true }, true, midGradient, std::nullopt, accentStart.withAlpha ((juce::uint8) 115) },
        { "toggle on", false, { {}, std::nullopt, true }, false, midGradient, std::nullopt, accentStart.withAlpha ((juce::uint8) 76) },
        { "primary beats dark", false, { true, juce::var (true) }, false, midGradient, std::nullopt, accentStart.withAlpha ((juce::uint8) 76) },
    };

    for (const auto& c : cases)
    {
        const ThemeScope theme (c.light, tracedAccents);
        vav::LookAndFeel lookAndFeel;
        const auto image = paintButtonBackground (lookAndFeel, c.setup, c.highlighted, false);

        const auto centre = image.getPixelAt (centreProbe.x, centreProbe.y);
        EXPECT_TRUE (closeTo (centre, c.centre, 2)) << c.name << ": centre " << centre.toString() << ", expected " << c.centre.toString();

        if (c.edge.has_value())
        {
            const auto edge = image.getPixelAt (edgeProbe.x, edgeProbe.y);
            EXPECT_TRUE (closeTo (edge, *c.edge, 2)) << c.name << ": edge " << edge.toString() << ", expected " << c.edge->toString();
        }

        if (c.glow.has_value())
        {
            const auto glow = image.getPixelAt (glowProbe.x, glowProbe.y);
            // Premultiplied storage costs a few steps of colour at this alpha.
            EXPECT_TRUE (closeTo (glow, *c.glow, 4)) << c.name << ": glow " << glow.toString() << ", expected " << c.glow->toString();
        }
    }
}

TEST (LookAndFeelButtons, PressingDarkensOnlyThePrimaryLook)
{
    const ThemeScope theme (false, tracedAccents);
    vav::LookAndFeel lookAndFeel;

    const auto up = paintButtonBackground (lookAndFeel, { true }, false, false);
    const auto down = paintButtonBackground (lookAndFeel, { true }, false, true);

    const auto upCentre = up.getPixelAt (centreProbe.x, centreProbe.y);
    const auto downCentre = down.getPixelAt (centreProbe.x, centreProbe.y);
    EXPECT_LT (downCentre.getRed(), upCentre.getRed());
    EXPECT_LT (downCentre.getGreen(), upCentre.getGreen());
    EXPECT_LT (downCentre.getBlue(), upCentre.getBlue());
    // Both ends are darkened before they are mixed. darker (0.2f) divides a channel by 1.2, so the
    // start's blue of 240 becomes 200 and the end's 160 becomes 133, with about 166 in the middle.
    EXPECT_TRUE (closeTo (downCentre, accentStart.darker (0.2f).interpolatedWith (accentEnd.darker (0.2f), 0.5f), 2))
        << downCentre.toString();

    // The glow stays as it was.
    EXPECT_EQ (up.getPixelAt (glowProbe.x, glowProbe.y), down.getPixelAt (glowProbe.x, glowProbe.y));

    // For the plain and dark looks the down flag may not change a single pixel, so whole images
    // are compared here instead of probes.
    for (const auto highlighted : { false, true })
    {
        EXPECT_TRUE (sameImage (paintButtonBackground (lookAndFeel, {}, highlighted, false),
                                paintButtonBackground (lookAndFeel, {}, highlighted, true))) << "plain, highlighted " << highlighted;
        EXPECT_TRUE (sameImage (paintButtonBackground (lookAndFeel, { {}, juce::var (1) }, highlighted, false),
                                paintButtonBackground (lookAndFeel, { {}, juce::var (1) }, highlighted, true))) << "dark, highlighted " << highlighted;
    }
}

TEST (LookAndFeelButtons, TextIsWhiteOnPrimaryAndDarkButtons)
{
    struct Case { const char* name; bool light; ButtonSetup setup; juce::Colour text; };

    const Case cases[] = {
        { "plain, light theme", true, {}, juce::Colour (lightTextPrimary) },
        { "plain, dark theme", false, {}, juce::Colour (darkTextPrimary) },
        { "primary, light theme", true, { true }, juce::Colours::white },
        { "toggle on, light theme", true, { {}, std::nullopt, true }, juce::Colours::white },
        { "dark, light theme", true, { {}, juce::var (false) }, juce::Colours::white },
        { "primary false, light theme", true, { false }, juce::Colour (lightTextPrimary) },
    };

    for (const auto& c : cases)
    {
        const ThemeScope theme (c.light, tracedAccents);
        vav::LookAndFeel lookAndFeel;

        juce::TextButton button ("MENU");
        button.setSize (120, 40);

        if (! c.setup.primary.isVoid())
            button.getProperties().set ("primary", c.setup.primary);

        if (c.setup.dark.has_value())
            button.getProperties().set ("dark", *c.setup.dark);

        button.setToggleState (c.setup.toggle, juce::dontSendNotification);

        const auto image = paintScaled (120, 40, buttonScale, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawButtonText (g, button, false, false);
        });

        // Exact equality also asks for alpha 255, so at least one pixel must lie fully inside a
        // stroke; the scale of four helps to get one. The background is not drawn, so no other
        // colour mixes in.
        EXPECT_EQ (inkColour (image), c.text) << c.name;
    }
}

TEST (LookAndFeelButtons, TextIsTrackedAndCentred)
{
    const ThemeScope theme (false, tracedAccents);
    vav::LookAndFeel lookAndFeel;

    juce::TextButton button ("SAVE");
    button.setSize (120, 40);

    const auto image = paintScaled (120, 40, 1.0f, [&] (juce::Graphics& g)
    {
        lookAndFeel.drawButtonText (g, button, false, false);
    });

    // The extremes start inverted, so the first inked pixel sets all four. If nothing is drawn,
    // left stays 120 and right stays -1, which the ASSERT_GE below catches.
    int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    ASSERT_GE (right, left);

    // Four letters of bold 12.8 with 2.2 units between them, centred on the button.
    const auto font = lookAndFeel.getTextButtonFont (button, 40);
    // Tracking goes between the letters and not after the last one: four letters have three gaps,
    // 6.6 units in total.
    const auto expectedWidth = vav::measureTextWidth (font, "SAVE") + 3.0f * 2.2f;
    // right is the last inked column, so the + 1 turns the pair into a width: columns 30 to 89
    // would be 60 pixels wide, with their centre at (30 + 89 + 1) / 2 = 60. The tolerances allow
    // for side bearings and antialiasing.
    EXPECT_NEAR ((float) (right + 1 - left), expectedWidth, 3.0f);
    EXPECT_NEAR ((float) (left + right + 1) / 2.0f, 60.0f, 2.0f);
    EXPECT_NEAR ((float) (top + bottom + 1) / 2.0f, 20.0f, 2.0f);
}

//==============================================================================
TEST (LookAndFeelMenus, BackgroundAndAccentOutline)
{
    for (const auto light : { true, false })
    {
        const ThemeScope theme (light, tracedAccents);
        vav::LookAndFeel lookAndFeel;
        vav::applyThemeColours (lookAndFeel);

        const auto image = paintScaled (100, 60, 1.0f, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawPopupMenuBackground (g, 100, 60);
        });

        const auto surface = juce::Colour (light ? 0xffffffff : 0xff0b1018);
        // The outline is half transparent, so the expected colour is a blend with the surface. The
        // corner check below therefore also shows that the sides do not overlap: two layers would
        // give 75 percent accent instead of 50.
        const auto outline = surface.overlaidWith (accentStart.withAlpha (0.5f));

        EXPECT_EQ (image.getPixelAt (50, 30), surface) << "light " << light;

        for (const auto& edge : { juce::Point<int> (50, 0), juce::Point<int> (0, 30), juce::Point<int> (99, 30), juce::Point<int> (50, 59) })
            EXPECT_TRUE (closeTo (image.getPixelAt (edge.x, edge.y), outline, 1))
                << "light " << light << " at " << edge.x << ", " << edge.y << ": " << image.getPixelAt (edge.x, edge.y).toString();

        // Square corners, a single pixel line.
        EXPECT_TRUE (closeTo (image.getPixelAt (0, 0), outline, 1));
        EXPECT_EQ (image.getPixelAt (1, 1), surface);
    }
}

TEST (LookAndFeelMenus, ItemsInOtherScriptsShowNoBoxes)
{
    const ThemeScope theme (true, tracedAccents);
    vav::LookAndFeel lookAndFeel;
    vav::applyThemeColours (lookAndFeel);

    for (const auto& name : namesInOtherScripts())
        EXPECT_TRUE (drawsEveryGlyph ({ 200, 24 }, juce::Colour (lightTextPrimary), name,
                                      [&] (juce::Graphics& g, const juce::String& text)
                                      {
                                          // An active item that is no separator and is not
                                          // highlighted, not ticked and without a submenu. The two
                                          // null pointers mean no icon and no text colour of its
                                          // own, so the ink has to be the theme's text colour.
                                          lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, false, false,
                                                                         text, {}, nullptr, nullptr);
                                      }));
}

TEST (LookAndFeelMenus, SectionHeadersAndAlertWindowTextsUseTheFamilysFaces)
{
    const ThemeScope theme (false, tracedAccents);
    vav::LookAndFeel lookAndFeel;
    vav::applyThemeColours (lookAndFeel);
    auto* gfx = vav::SharedGfx::getInstance();

    // JUCE's own heights: 18 bold for the title, 16 for the message and text fields, 14 for the rest.
    struct Case { const char* what; juce::Font font; float height; juce::Typeface::Ptr face; };
    const Case cases[] = {
        { "alert title", lookAndFeel.getAlertWindowTitleFont(), 18.0f, gfx->bold },
        { "alert message", lookAndFeel.getAlertWindowMessageFont(), 16.0f, gfx->regular },
        { "alert window", lookAndFeel.getAlertWindowFont(), 14.0f, gfx->regular },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.what;
        EXPECT_EQ (c.font.getTypefacePtr(), c.face) << c.what;
    }

    // The header's text, in bold at the menu font's height and in the header colour.
    juce::Image image (juce::Image::ARGB, 200, 24, true);
    // Recording the glyphs gives the font, colour and position of single letters, which could not
    // be read back reliably from pixels.
    GlyphRecorder recorder (image);

    {
        juce::Graphics g (recorder);
        lookAndFeel.drawPopupMenuSectionHeader (g, { 0, 0, 200, 24 }, "FACTORY");
    }

    ASSERT_EQ (recorder.glyphs.size(), 7u);

    for (const auto& glyph : recorder.glyphs)
    {
        EXPECT_EQ (glyph.font.getTypefacePtr(), gfx->bold);
        EXPECT_FLOAT_EQ (glyph.font.getHeight(), 14.0f);
        EXPECT_EQ (glyph.colour, lookAndFeel.findColour (juce::PopupMenu::headerTextColourId));
    }

    EXPECT_NEAR (recorder.glyphs.front().x, 12.0f, 1.0f);
}

//==============================================================================
TEST (LookAndFeelSliders, RotarySliderHandsOverToTheKnob)
{
    const ThemeScope theme (false, tracedAccents);
    vav::LookAndFeel lookAndFeel;

    // The two angles go to drawRotarySlider but not to the direct drawKnob call, so equal images
    // show that they have no influence on the knob.
    struct Case { bool bipolar, enabled; float startAngle, endAngle; };
    const Case cases[] = {
        { false, true, 3.926991f, 8.63938f },
        { false, true, 0.0f, 1.0f },            // the slider's angles change nothing
        { true, true, 3.926991f, 8.63938f },
        { false, false, 3.926991f, 8.63938f },
        { true, false, 2.0f, 3.0f },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider;
        // This size differs from the rectangle passed below, 76 x 70 at (2, 3), so the drawing has
        // to follow the arguments and not the slider's own bounds.
        slider.setBounds (0, 0, 76, 76);
        slider.setEnabled (c.enabled);

        // As with dark on buttons, a value of false still switches the look on; a slider that is
        // not bipolar must not have the property at all.
        if (c.bipolar)
            slider.getProperties().set ("bipolar", false);    // presence is what counts

        const auto viaLookAndFeel = paintScaled (80, 80, 1.0f, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawRotarySlider (g, 2, 3, 76, 70, 0.3f, c.startAngle, c.endAngle, slider);
        });

        const auto direct = paintScaled (80, 80, 1.0f, [&] (juce::Graphics& g)
        {
            vav::drawKnob (g, { 2.0f, 3.0f, 76.0f, 70.0f }, 0.3f, c.bipolar, false, c.enabled);
        });

        // The reference is a direct drawKnob call with the same rectangle and value. The test thus
        // covers the handing over of the arguments and does not pin the look of the knob itself.
        EXPECT_TRUE (sameImage (viaLookAndFeel, direct)) << "bipolar " << c.bipolar << ", enabled " << c.enabled
                                                          << ", angles " << c.startAngle << " .. " << c.endAngle;
    }
}
