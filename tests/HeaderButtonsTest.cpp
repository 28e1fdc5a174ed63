/*
 * The header controls are tested from three sides: mouse events sent straight to them, pixels
 * probed in a picture painted at eight times the size, and glyphs caught by a recording renderer.
 * Positions are in design units, which render scales up and probe converts back, so both must use
 * the same scale. The theme is global state, so each test that checks colours sets it with
 * ThemeScope before it reads the palette or paints. Tests that press the theme switch also create
 * a TemporaryHome first, because every flip writes a settings file.
 */
#include "kit/HeaderButtons.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"
#include "TestSupport.h"

#include <cmath>

namespace
{
    // Taken from the same accents that ThemeScope is given, so the expected colours follow if
    // those change.
    constexpr uint32_t defaultAccentStart = kitAccents.start;
    constexpr uint32_t defaultAccentEnd = kitAccents.end;

    const char* themeName (bool light)    { return light ? "light" : "dark"; }

    //==============================================================================
    constexpr float scale = 8.0f;

    template <typename PaintFunction>
    juce::Image render (int width, int height, PaintFunction&& paint)
    {
        // The image starts out transparent, which lets a test tell unpainted corners from painted
        // ones by their alpha. A 34 by 34 control becomes 272 by 272 pixels.
        juce::Image image (juce::Image::ARGB, (int) ((float) width * scale), (int) ((float) height * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        paint (g);
        return image;
    }

    /** The pixel that holds the design point. */
    juce::Colour probe (const juce::Image& image, float x, float y)
    {
        return pixelAt (image, x, y, scale);
    }

    /** The colour of the accent gradient that runs from the top-left to the bottom-right corner of r. */
    juce::Colour thumbColourAt (juce::Rectangle<float> r, juce::Point<float> p)
    {
        // Projects the point onto the diagonal, so all points on a line perpendicular to it share
        // a colour. The centre of a 25.5 by 27 rectangle gives (12.75 * 25.5 + 13.5 * 27) / (25.5
        // * 25.5 + 27 * 27) = 0.5, the middle of the gradient. The rectangle must not be empty, as
        // its squared diagonal is the divisor.
        const auto along = r.getBottomRight() - r.getTopLeft();
        const auto d = p - r.getTopLeft();
        const auto proportion = (d.x * along.x + d.y * along.y) / (along.x * along.x + along.y * along.y);
        return juce::Colour (defaultAccentStart).interpolatedWith (juce::Colour (defaultAccentEnd), proportion);
    }

    /** The text laid out on one line with the font, as JUCE lays out any line of it. */
    juce::GlyphArrangement lineOf (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement line;
        line.addLineOfText (font, text, 0.0f, 0.0f);
        return line;
    }

    // Drops the positions, so that text drawn anywhere can be compared with text laid out at the
    // origin. Numbers are comparable only within the same face.
    std::vector<int> numbersOf (const std::vector<GlyphRecorder::Glyph>& glyphs)
    {
        std::vector<int> numbers;

        for (const auto& glyph : glyphs)
            numbers.push_back (glyph.number);

        return numbers;
    }

    /** The glyphs that a laid-out line leaves, as a renderer is given them. */
    std::vector<GlyphRecorder::Glyph> drawnGlyphsOf (const juce::GlyphArrangement& line)
    {
        // The picture itself is thrown away; the recorder only needs something to draw on. The
        // shift by 20 puts the baseline inside it. White space is not drawn and so leaves no
        // glyph.
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        GlyphRecorder recorder (image);
        juce::Graphics g (recorder);
        line.draw (g, juce::AffineTransform::translation (0.0f, 20.0f));
        return recorder.glyphs;
    }

    std::vector<int> glyphNumbersOf (const juce::Font& font, const juce::String& text)
    {
        return numbersOf (drawnGlyphsOf (lineOf (font, text)));
    }

    /** How far a line of the text advances: its glyphs' boxes, white space included. */
    float advanceOf (const juce::Font& font, const juce::String& text)
    {
        // The arguments mean from the first glyph, through to the last, with white space counted.
        return lineOf (font, text).getBoundingBox (0, -1, true).getWidth();
    }

    /** What JUCE ends a line of the font with where it cuts the line short, and how
        far that advances. JUCE 7 writes three dots, JUCE 8 one ellipsis character. */
    struct Ellipsis
    {
        // Glyph numbers in drawing order: three or one, depending on how JUCE writes the ellipsis.
        std::vector<int> numbers;
        float width = 0.0f;
    };

    Ellipsis ellipsisIn (const juce::Font& font)
    {
        // A line of one letter cut short: what is not that letter is the ellipsis.
        juce::GlyphArrangement line;
        // Twenty letters are forced into the room of six, so the line is certain to be cut.
        line.addCurtailedLineOfText (font, juce::String::repeatedString ("x", 20), 0.0f, 0.0f, advanceOf (font, "xxxxxx"), true);
        const auto letter = glyphNumbersOf (font, "x").front();

        Ellipsis ellipsis;
        float start = 0.0f;

        for (const auto& glyph : drawnGlyphsOf (line))
        {
            if (glyph.number == letter)
                continue;

            // Remembers where the first glyph of the ellipsis starts; later dots must not move it.
            if (ellipsis.numbers.empty())
                start = glyph.x;

            ellipsis.numbers.push_back (glyph.number);
        }

        // The ellipsis stands last, so its advance is what remains from its start to the right end
        // of the line.
        ellipsis.width = line.getBoundingBox (0, -1, true).getRight() - start;
        return ellipsis;
    }

    const juce::String downArrow = juce::String::charToString ((juce::juce_wchar) 0x25be);

    /** The advance of the arrow in the font it was drawn with. */
    float arrowAdvance (const GlyphRecorder::Glyph& arrow)
    {
        // The recorded font is used because the arrow may come from a fallback face whose widths
        // differ from those of the caption's font.
        return advanceOf (arrow.font, downArrow);
    }

    // Drawn without scaling, so the recorded positions are already in design units.
    std::vector<GlyphRecorder::Glyph> recordPresetBox (const juce::String& name)
    {
        juce::Image image (juce::Image::ARGB, 150, 34, true);
        GlyphRecorder recorder (image);
        juce::Graphics g (recorder);
        vav::drawPresetBox (g, 150, 34, name, false);
        return recorder.glyphs;
    }
}

//==============================================================================
TEST (HeaderButtonsTest, IconButtonReportsAClickOnlyWhenReleasedInside)
{
    struct Case { juce::Point<float> release; bool reported; };

    // The bounds are half open: for a width of 34, 0 and 33 are inside while 34 and -1 are
    // outside. Both axes are tried, so a check of only one of them would fail.
    const Case cases[] = {
        { { 17.0f, 17.0f }, true },
        { { 0.0f, 0.0f }, true },
        { { 33.0f, 33.0f }, true },
        { { 34.0f, 17.0f }, false },
        { { 17.0f, 34.0f }, false },
        { { -1.0f, 17.0f }, false },
        { { 17.0f, -1.0f }, false },
        { { 90.0f, 60.0f }, false },
    };

    vav::IconButton button (vav::IconKind::chevronRight);
    button.setBounds (0, 0, 34, 34);

    for (const auto& c : cases)
    {
        int clicks = 0;
        // Set anew in each round, as the handler refers to a counter that lives for that round
        // only.
        button.onClick = [&clicks] { ++clicks; };

        button.mouseDown (mouseEvent (button, { 17.0f, 17.0f }, { 17.0f, 17.0f },
                                      juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), false));
        EXPECT_EQ (clicks, 0) << "a press alone reports nothing";

        // The release carries no button modifier, since the button is already up by then.
        button.mouseUp (mouseEvent (button, c.release, { 17.0f, 17.0f }, juce::ModifierKeys(), true));
        EXPECT_EQ (clicks, c.reported ? 1 : 0) << "release at " << c.release.toString();
    }

    // Also removes the last handler, whose counter is gone. The click below must then pass without
    // a call, as calling an empty std::function throws.
    button.onClick = nullptr;
    pressAndRelease (button, { 17.0f, 17.0f }, { 17.0f, 17.0f });
}

TEST (HeaderButtonsTest, PresetBoxAndThemeToggleReportEveryRelease)
{
    // The theme switch writes its settings on each release, which must not reach the real
    // documents folder.
    TemporaryHome home;
    ThemeScope theme (false, kitAccents);

    vav::PresetBox presetBox;
    presetBox.setBounds (0, 0, 150, 34);
    vav::ThemeToggle themeToggle;
    themeToggle.setBounds (0, 0, 62, 34);

    for (auto* control : std::initializer_list<juce::Component*> { &presetBox, &themeToggle })
    {
        int clicks = 0;
        // Both controls share one counter, so a control that reported twice, or set off the other
        // one, would spoil the count of four.
        presetBox.onClick = themeToggle.onClick = [&clicks] { ++clicks; };

        // Only the first point is inside both controls. The last one lies exactly on the lower
        // bound, which already counts as outside. Unlike an icon button, these controls report all
        // four.
        const juce::Point<float> releases[] = { { 20.0f, 17.0f }, { -20.0f, 5.0f }, { 400.0f, 300.0f }, { 20.0f, 34.0f } };

        for (const auto release : releases)
            pressAndRelease (*control, { 20.0f, 17.0f }, release);

        EXPECT_EQ (clicks, 4) << (control == &presetBox ? "preset box" : "theme switch");
    }
}

TEST (HeaderButtonsTest, ThemeToggleFlipsTheThemeAndWritesItsWordBeforeReporting)
{
    TemporaryHome home;
    // Starts in the dark theme, so the first press must give the word light.
    ThemeScope theme (false, kitAccents);

    const auto folder = home.getDocuments().getChildFile ("RAROVUZ").getChildFile ("VAV");
    const auto themeFile = folder.getChildFile ("theme.txt");

    vav::ThemeToggle toggle;
    toggle.setBounds (0, 0, 62, 34);

    struct Seen { bool light; juce::String fileText; };
    std::vector<Seen> seen;
    // Records the theme and the file as they are during the call. Looking at them after the press
    // could not show whether the handler ran before or after the flip and the write.
    toggle.onClick = [&] { seen.push_back ({ vav::lightTheme.load(), themeFile.loadFileAsString() }); };

    // Alternates in both directions, so a file that was appended to instead of replaced would show
    // up on the second press.
    const char* expectedWords[] = { "light", "dark", "light" };

    for (const auto* word : expectedWords)
    {
        pressAndRelease (toggle, { 10.0f, 10.0f }, { 10.0f, 10.0f });

        // Reads raw bytes, because loading the file as a string would hide a byte order mark.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (themeFile.loadFileAsData (bytes));
        EXPECT_EQ (bytes, juce::MemoryBlock (word, std::strlen (word))) << "the bare word, no mark, no line end";
        EXPECT_EQ (vav::lightTheme.load(), juce::String (word) == "light");

        // Must stop the test when nothing was recorded, as back() on an empty vector is undefined.
        ASSERT_FALSE (seen.empty());
        EXPECT_EQ (seen.back().light, vav::lightTheme.load()) << "onClick comes after the flip";
        EXPECT_EQ (seen.back().fileText, word) << "onClick comes after the write";
    }

    // One report for each of the three presses.
    EXPECT_EQ (seen.size(), 3u);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1)
        << "no temporary file left behind";
}

TEST (HeaderButtonsTest, ThemeToggleFlipsWithoutAHandlerOrAWritableFolder)
{
    TemporaryHome home;
    ThemeScope theme (true, kitAccents);

    // A plain file where the maker's folder belongs: the settings folder cannot exist.
    const auto blocker = home.getDocuments().getChildFile ("RAROVUZ");
    // Without the blocking file the write could succeed, and the test would no longer cover the
    // failure.
    ASSERT_TRUE (blocker.replaceWithText ("in the way"));

    vav::ThemeToggle toggle;
    toggle.setBounds (0, 0, 62, 34);
    // The release at x = 100 is outside the 62 units of the control and no handler is set; the
    // flip must happen all the same.
    pressAndRelease (toggle, { 10.0f, 10.0f }, { 100.0f, 10.0f });

    EXPECT_FALSE (vav::lightTheme.load());
    // The failed write must neither delete nor replace what stands in the folder's place.
    EXPECT_TRUE (blocker.existsAsFile());
    EXPECT_EQ (blocker.loadFileAsString(), "in the way");
}

TEST (HeaderButtonsTest, ControlsPointAndTakeNoFocus)
{
    vav::IconButton previous (vav::IconKind::chevronLeft), next (vav::IconKind::chevronRight), gear (vav::IconKind::gear);
    vav::ThemeToggle toggle;
    vav::PresetBox presetBox;

    EXPECT_EQ (previous.kind, vav::IconKind::chevronLeft);
    EXPECT_EQ (next.kind, vav::IconKind::chevronRight);
    EXPECT_EQ (gear.kind, vav::IconKind::gear);
    EXPECT_EQ (presetBox.presetName, "Default");

    for (auto* control : std::initializer_list<juce::Component*> { &previous, &next, &gear, &toggle, &presetBox })
    {
        EXPECT_TRUE (control->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
        EXPECT_FALSE (control->getWantsKeyboardFocus());
    }

    // Pins the numeric values, so that reordering the enumerators fails here even though all names
    // still compile.
    EXPECT_EQ ((int) vav::IconKind::chevronLeft, 0);
    EXPECT_EQ ((int) vav::IconKind::chevronRight, 1);
    EXPECT_EQ ((int) vav::IconKind::gear, 2);
}

//==============================================================================
TEST (HeaderButtonsTest, SetNameStoresAndRepaintsOnlyANewName)
{
    vav::PresetBox box;
    box.setBounds (0, 0, 150, 34);
    // JUCE ignores repaint requests on an invisible component, so without this the count would
    // stay at zero.
    box.setVisible (true);

    // The component takes ownership, so the pointer may be used only until the cached image is
    // replaced below.
    auto* counter = new RepaintCounter();
    box.setCachedComponentImage (counter);
    // Installing the cached image can itself cause a repaint, which must not be counted.
    counter->count = 0;

    // The box already has this name from its construction, so even the first call changes nothing.
    box.setName ("Default");
    EXPECT_EQ (counter->count, 0);

    box.setName ("Podcast Voice");
    EXPECT_EQ (box.presetName, "Podcast Voice");
    EXPECT_EQ (counter->count, 1);
    EXPECT_TRUE (box.getName().isEmpty()) << "the component's own name stays";

    box.setName ("Podcast Voice");
    EXPECT_EQ (counter->count, 1);

    // Deletes the counter, so it must come after its last use.
    box.setCachedComponentImage (nullptr);
}

//==============================================================================
TEST (HeaderButtonsTest, PresetBoxLaysOutCaptionNameAndArrow)
{
    for (const bool light : { false, true })
    {
        ThemeScope theme (light, kitAccents);
        const auto& palette = vav::currentPalette();
        const auto font = vav::makeFont (12.0f, vav::FontWeights::regular);

        const auto glyphs = recordPresetBox ("Default");
        std::vector<GlyphRecorder::Glyph> captionAndArrow, name;

        for (const auto& glyph : glyphs)
        {
            // Sorts the glyphs by colour alone: caption and arrow share the secondary colour, the
            // name has the primary one. This works as long as the two palette colours differ.
            if (glyph.colour == juce::Colour (palette.textSecondary))
                captionAndArrow.push_back (glyph);
            else if (glyph.colour == juce::Colour (palette.textPrimary))
                name.push_back (glyph);
            else
                ADD_FAILURE() << "a glyph in " << glyph.colour.toString() << " (" << themeName (light) << ")";
        }

        // Six letters of PRESET and the arrow. The split below takes the last glyph as the arrow,
        // so it relies on this count and on the arrow being drawn after the caption.
        ASSERT_EQ (captionAndArrow.size(), 7u) << themeName (light);
        const std::vector<GlyphRecorder::Glyph> caption (captionAndArrow.begin(), captionAndArrow.end() - 1);
        const auto& arrow = captionAndArrow.back();

        EXPECT_EQ (numbersOf (caption), glyphNumbersOf (font, "PRESET"));
        EXPECT_NEAR (caption.front().x, 12.5f, 0.01f);

        EXPECT_EQ (numbersOf (name), glyphNumbersOf (font, "Default"));
        ASSERT_FALSE (name.empty());
        EXPECT_NEAR (name.front().x, 66.5f, 0.01f);

        // The arrow is right-aligned: its start differs with the face that draws it, but start
        // plus advance must give 137.5.
        EXPECT_NEAR (arrow.x + arrowAdvance (arrow), 137.5f, 0.01f) << "the arrow ends at the text area's right edge";
        // A face that steps in for the arrow must keep the height of the line's font.
        EXPECT_FLOAT_EQ (arrow.font.getHeight(), 12.0f);
    }
}

TEST (HeaderButtonsTest, LongNameEndsInAnEllipsisAndTheArrowStays)
{
    ThemeScope theme (false, kitAccents);
    const auto& palette = vav::currentPalette();
    const auto font = vav::makeFont (12.0f, vav::FontWeights::regular);

    // Too wide for the 55 units that the name may take.
    const auto glyphs = recordPresetBox ("Warm Broadcast Narration");
    std::vector<GlyphRecorder::Glyph> name, secondary;

    // The conditional picks one of the two vectors by reference, so the glyph lands in the
    // original and not in a copy.
    for (const auto& glyph : glyphs)
        (glyph.colour == juce::Colour (palette.textPrimary) ? name : secondary).push_back (glyph);

    const auto ellipsis = ellipsisIn (font);
    ASSERT_FALSE (ellipsis.numbers.empty());
    // At least one letter must remain before the ellipsis. It also keeps the iterator arithmetic
    // below within the vector.
    ASSERT_GT (name.size(), ellipsis.numbers.size());

    const std::vector<GlyphRecorder::Glyph> end (name.end() - (std::ptrdiff_t) ellipsis.numbers.size(), name.end());
    EXPECT_EQ (numbersOf (end), ellipsis.numbers) << "ellipsis";
    // The right limit is 66.5 + 55 = 121.5. The last part is tolerance for rounding.
    EXPECT_LE (end.front().x + ellipsis.width, 66.5f + 55.0f + 0.01f) << "the name stays inside its 55 units";
    // The spaces are left out because they draw no glyph, which leaves 22 letters. Fewer glyphs
    // than that, ellipsis included, shows that letters were dropped.
    EXPECT_LT (name.size(), (size_t) juce::String ("WarmBroadcastNarration").length());

    ASSERT_EQ (secondary.size(), 7u);
    EXPECT_NEAR (secondary.back().x + arrowAdvance (secondary.back()), 137.5f, 0.01f);
}

TEST (HeaderButtonsTest, NamesInOtherScriptsShowNoBoxes)
{
    ThemeScope theme (false, kitAccents);

    // The size matches the box that the lambda draws, and the colour is the one the preset name is
    // drawn in, unlike the caption and the arrow.
    for (const auto& name : namesInOtherScripts())
        EXPECT_TRUE (drawsEveryGlyph ({ 150, 34 }, juce::Colour (vav::currentPalette().textPrimary), name,
                                      [] (juce::Graphics& g, const juce::String& text)
                                      {
                                          vav::drawPresetBox (g, 150, 34, text, false);
                                      }));
}

//==============================================================================
TEST (HeaderButtonsTest, ArrowIsDrawnAsADownwardTriangle)
{
    for (const bool light : { false, true })
    {
        ThemeScope theme (light, kitAccents);
        const juce::Colour background (vav::currentPalette().controlBackground);
        const auto image = render (150, 34, [] (juce::Graphics& g) { vav::drawPresetBox (g, 150, 34, "Default", false); });

        // Ink widths, row by row, right of the name area (which ends at 121.5).
        std::vector<int> widths;
        // The rightmost inked column over all rows, in image pixels.
        int right = 0;

        // Leaves out two units at the top and the bottom, so that the outline of the box is not
        // taken for ink.
        for (int y = (int) (2 * scale); y < (int) (32 * scale); ++y)
        {
            int width = 0;

            // Runs from pixel column 976 to 1119, which is past the name and well before the
            // outline at the right edge.
            for (int x = (int) (122 * scale); x < (int) (140 * scale); ++x)
            {
                // The tolerance keeps faint blending at the edges of the triangle from counting as
                // ink.
                if (! near (image.getPixelAt (x, y), background, 24))
                {
                    ++width;
                    right = juce::jmax (right, x);
                }
            }

            // Rows without ink are skipped, so the first entry is the top row of the triangle and
            // the last one its tip.
            if (width > 0)
                widths.push_back (width);
        }

        ASSERT_GE (widths.size(), 4u) << themeName (light);
        EXPECT_GT (widths.front(), 3 * widths.back()) << "wide at the top, a point at the bottom (" << themeName (light) << ")";
        // Divided by the scale to get back to design units. The lower limit below makes sure that
        // the arrow sits at the right end and not just somewhere before it.
        EXPECT_LE ((float) right / scale, 137.5f);
        EXPECT_GE ((float) right / scale, 134.0f);
    }
}

TEST (HeaderButtonsTest, OutlinesFollowTheHover)
{
    struct Control
    {
        const char* name;
        int width;
        // Gives the two drawing functions one signature, so the same probes run over both.
        std::function<void (juce::Graphics&, bool)> draw;
    };

    const Control controls[] = {
        { "icon button", 34, [] (juce::Graphics& g, bool hover) { vav::drawIconButton (g, 34, 34, vav::IconKind::gear, hover); } },
        { "preset box", 150, [] (juce::Graphics& g, bool hover) { vav::drawPresetBox (g, 150, 34, "Default", hover); } },
    };

    for (const bool light : { false, true })
    {
        ThemeScope theme (light, kitAccents);
        const auto& palette = vav::currentPalette();

        for (const auto& control : controls)
        {
            for (const bool hover : { false, true })
            {
                const auto image = render (control.width, 34, [&] (juce::Graphics& g) { control.draw (g, hover); });
                // The hovered outline is translucent, 0xb2 of 255 or about 70 percent. On the
                // transparent image the edge pixel keeps that alpha, so the expected colour
                // carries it too.
                const auto outline = hover ? juce::Colour (defaultAccentStart).withAlpha ((juce::uint8) 0xb2)
                                           : juce::Colour (palette.outline);

                // Outside the half-unit inset only the outline covers the edge.
                EXPECT_TRUE (near (probe (image, 0.3f, 17.0f), outline)) << control.name << ", hover " << hover << ", " << themeName (light);
                EXPECT_TRUE (near (probe (image, (float) control.width - 0.3f, 17.0f), outline)) << control.name;
                // At x = 5 there is only the fill: the gear stays within 8.6 units of the centre
                // at 17, and the caption starts at 12.5.
                EXPECT_TRUE (near (probe (image, 5.0f, 17.0f), juce::Colour (palette.controlBackground))) << control.name;
                // This point is inside the bounds but outside the rounded corner, so nothing may
                // be painted there.
                EXPECT_EQ (probe (image, 0.3f, 0.3f).getAlpha(), 0) << "rounded corner, " << control.name;
            }
        }
    }

    ThemeScope theme (false, kitAccents);
    vav::ThemeToggle toggle;
    toggle.setBounds (0, 0, 62, 34);
    // Calls paint directly, so the switch needs neither a parent nor a window.
    const auto image = render (62, 34, [&] (juce::Graphics& g) { toggle.paint (g); });
    EXPECT_TRUE (near (probe (image, 0.3f, 17.0f), juce::Colour (vav::currentPalette().outline)));
}

TEST (HeaderButtonsTest, IconGlyphsInBothThemes)
{
    // The flag tells which colour is expected: the glyph's where true, the control's background
    // where false.
    struct Probe { float x, y; bool glyph; };
    struct Case { vav::IconKind kind; std::vector<Probe> probes; };

    // Eight teeth stand 45 degrees apart, so the valley is halfway at 22.5 degrees. Angles run
    // clockwise from the top, hence x adds the sine and y subtracts the cosine. At radius 7 the
    // next tooth is near (21.95, 12.05) and the valley near (19.68, 10.53).
    const auto valley = juce::MathConstants<float>::pi / 8.0f;
    const auto tooth = juce::MathConstants<float>::pi / 4.0f;

    // The probes of the right chevron mirror those of the left one about x = 17, so 14.6 becomes
    // 19.4 and 12 becomes 22. A swapped direction therefore fails on the point and on the ends.
    const Case cases[] = {
        { vav::IconKind::gear, {
            { 17.0f, 17.0f - 7.0f, true },                                                    // top tooth
            { 17.0f + 7.0f * std::sin (tooth), 17.0f - 7.0f * std::cos (tooth), true },      // next tooth, clockwise
            { 17.0f + 7.0f * std::sin (valley), 17.0f - 7.0f * std::cos (valley), false },   // valley between them
            { 17.0f, 17.0f + 4.4f, true },                                                    // ring
            { 17.0f, 17.0f, false },                                                          // hole
            { 17.0f, 17.0f - 8.6f, false } } },                                               // beyond the teeth
        { vav::IconKind::chevronLeft, {
            { 14.6f, 17.0f, true },      // the point, on the left
            { 19.5f, 12.0f, true },      // upper end
            { 19.5f, 22.0f, true },      // lower end
            { 19.6f, 17.0f, false },     // open side
            { 12.0f, 17.0f, false } } },
        { vav::IconKind::chevronRight, {
            { 19.4f, 17.0f, true },
            { 14.5f, 12.0f, true },
            { 14.5f, 22.0f, true },
            { 14.4f, 17.0f, false },
            { 22.0f, 17.0f, false } } },
    };

    for (const bool light : { false, true })
    {
        ThemeScope theme (light, kitAccents);
        // Written out here and not read from the palette, so a changed icon colour fails the test
        // instead of passing unnoticed.
        const juce::Colour glyphColour (light ? 0xff3b4458u : 0xffc9d1dfu);
        const juce::Colour background (vav::currentPalette().controlBackground);

        for (const auto& c : cases)
        {
            vav::IconButton button (c.kind);
            button.setBounds (0, 0, 34, 34);
            const auto image = render (34, 34, [&] (juce::Graphics& g) { button.paint (g); });

            for (const auto& p : c.probes)
                EXPECT_TRUE (near (probe (image, p.x, p.y), p.glyph ? glyphColour : background))
                    << "kind " << (int) c.kind << " at " << p.x << ", " << p.y << " (" << themeName (light) << ")";
        }
    }
}

TEST (HeaderButtonsTest, ThemeToggleThumbSitsUnderTheActiveSymbol)
{
    // The halves span x from 4.5 to 30 and from 32 to 57.5, which leaves a gap of two units and
    // equal margins in the 62 units of the control. Their centres are (17.25, 17) and (44.75, 17).
    const juce::Rectangle<float> moonHalf (4.5f, 3.5f, 25.5f, 27.0f), sunHalf (32.0f, 3.5f, 25.5f, 27.0f);
    const auto moon = moonHalf.getCentre(), sun = sunHalf.getCentre();

    for (const bool light : { false, true })
    {
        ThemeScope theme (light, kitAccents);
        const juce::Colour background (vav::currentPalette().controlBackground);

        vav::ThemeToggle toggle;
        toggle.setBounds (0, 0, 62, 34);
        const auto image = render (62, 34, [&] (juce::Graphics& g) { toggle.paint (g); });

        const auto underAt = [&] (juce::Rectangle<float> half, juce::Point<float> p)
        {
            // True when both sides agree: the sun half in the light theme, the moon half in the
            // dark one. In the dark theme the sun half gives true == false, so the plain
            // background is expected there.
            const bool onThumb = (half == sunHalf) == light;
            return onThumb ? thumbColourAt (half, p) : background;
        };

        // The symbol on the thumb is white in either theme, while the other one has a grey that
        // differs between the themes.
        const juce::Colour moonColour (light ? 0xff8a93a6u : 0xffffffffu);
        const juce::Colour sunColour (light ? 0xffffffffu : 0xff6b7487u);
        const auto* themeText = themeName (light);

        // The thumb fills its half up to the half's edge, not beyond.
        for (const auto& p : { juce::Point<float> (6.5f, 17.0f), juce::Point<float> (28.0f, 12.0f) })
            EXPECT_TRUE (near (probe (image, p.x, p.y), underAt (moonHalf, p), 3)) << "moon half " << themeText;

        // Both points lie two units inside the half's left and right edges, clear of the sun, so
        // they show only the thumb or the background.
        for (const auto& p : { juce::Point<float> (34.0f, 17.0f), juce::Point<float> (55.5f, 22.0f) })
            EXPECT_TRUE (near (probe (image, p.x, p.y), underAt (sunHalf, p), 3)) << "sun half " << themeText;

        // x = 31 is the middle of the gap, so a thumb that reached beyond either half would colour
        // it.
        EXPECT_TRUE (near (probe (image, 31.0f, 17.0f), background)) << "gap between the halves " << themeText;

        // Crescent: the lower left of the disc is lit, the bite at the upper right shows what is under it.
        const juce::Point<float> crescent (moon.x - 4.0f, moon.y + 2.0f), bite (moon.x + 2.0f, moon.y - 2.0f);
        // The point is (13.25, 19) and the bite (19.25, 15). A full disc would pass here but fail
        // at the bite, which must show the thumb or the background.
        EXPECT_TRUE (near (probe (image, crescent.x, crescent.y), moonColour)) << "moon " << themeText;
        EXPECT_TRUE (near (probe (image, bite.x, bite.y), underAt (moonHalf, bite), 3)) << "bite " << themeText;

        // Sun: core and rays at the eight compass points, gaps between them.
        EXPECT_TRUE (near (probe (image, sun.x, sun.y), sunColour)) << "sun " << themeText;

        for (int i = 0; i < 8; ++i)
        {
            // Steps of 45 degrees, clockwise from the top. For i = 2 the ray is probed at (50.95,
            // 17), straight to the right of the centre.
            const auto a = (float) i * juce::MathConstants<float>::twoPi / 8.0f;
            const juce::Point<float> ray (sun.x + 6.2f * std::sin (a), sun.y - 6.2f * std::cos (a));
            // 0.39 radians is about 22.3 degrees, half the distance between two rays. The radius
            // is the same as for the ray, so a solid ring instead of separate rays would fail.
            const juce::Point<float> gap (sun.x + 6.2f * std::sin (a + 0.39f), sun.y - 6.2f * std::cos (a + 0.39f));

            // The tolerance is much wider than for the gaps, as a thin ray can blend with what
            // lies under it at its edges.
            EXPECT_TRUE (near (probe (image, ray.x, ray.y), sunColour, 24)) << "ray " << i << " " << themeText;
            EXPECT_TRUE (near (probe (image, gap.x, gap.y), underAt (sunHalf, gap), 3)) << "gap " << i << " " << themeText;
        }
    }
}
