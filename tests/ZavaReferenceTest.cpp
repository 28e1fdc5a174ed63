#include "DirtyAreas.h"
#include "TestSupport.h"

#include "editor/DevicePixels.h"
#include "editor/ZavaEditor.h"
#include "kit/Meter.h"
#include "kit/Theme.h"
#include "processor/ZavaProcessor.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

// The editor's rendering compared with pictures kept in tests/references. Run
// with VAV_WRITE_REFERENCES=1 to write the pictures from the rendering instead
// (only when what is drawn is meant to change).

namespace
{
    /** JUCE 8 sets text with metrics and shaping of its own, so every JUCE
        after 7 keeps its pictures in a folder named after its major version. */
    juce::File referenceFile (const juce::String& name)
    {
        auto folder = juce::File (__FILE__).getSiblingFile ("references");

        if (JUCE_MAJOR_VERSION != 7)
            folder = folder.getChildFile ("juce" + juce::String (JUCE_MAJOR_VERSION));

        return folder.getChildFile (name + ".png");
    }

    bool writingReferences()
    {
        return std::getenv ("VAV_WRITE_REFERENCES") != nullptr;
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }

    /** The picture in another format, every pixel converted on its own. JUCE's
        conversion from RGB to ARGB draws into memory it has not cleared, and
        the first pixel of every row comes out of what that memory held, so
        that a comparison could fail or pass by chance. */
    juce::Image converted (const juce::Image& image, juce::Image::PixelFormat format)
    {
        if (image.getFormat() == format)
            return image;

        jassert ((format == juce::Image::ARGB || format == juce::Image::RGB)
                 && (image.getFormat() == juce::Image::ARGB || image.getFormat() == juce::Image::RGB));

        juce::Image result (format, image.getWidth(), image.getHeight(), false);
        const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (result, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto* source = from.getPixelPointer (x, y);
                auto* dest = to.getPixelPointer (x, y);

                if (format == juce::Image::ARGB)
                    reinterpret_cast<juce::PixelARGB*> (dest)->set (*reinterpret_cast<const juce::PixelRGB*> (source));
                else
                    reinterpret_cast<juce::PixelRGB*> (dest)->set (*reinterpret_cast<const juce::PixelARGB*> (source));
            }
        }

        return result;
    }

    /** Antialiasing may round a little differently where the drawing is done
        another way: at most 2 in any channel on all but one pixel in a
        thousand, and never more than 16. */
    ::testing::AssertionResult matchesPicture (const juce::Image& rendered, const juce::Image& expected, const juce::String& name)
    {
        const auto reference = converted (expected, juce::Image::ARGB);
        const auto actual = converted (rendered, juce::Image::ARGB);

        if (reference.getBounds() != actual.getBounds())
            return ::testing::AssertionFailure() << name << ": " << actual.getWidth() << " x " << actual.getHeight()
                                                 << ", reference " << reference.getWidth() << " x " << reference.getHeight();

        // Premultiplied values, so that nearly transparent pixels count by what they show.
        const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData r (reference, juce::Image::BitmapData::readOnly);
        int beyondTwo = 0, largest = 0;
        juce::Point<int> worst;

        for (int y = 0; y < a.height; ++y)
        {
            for (int x = 0; x < a.width; ++x)
            {
                const auto* pa = reinterpret_cast<const juce::PixelARGB*> (a.getPixelPointer (x, y));
                const auto* pr = reinterpret_cast<const juce::PixelARGB*> (r.getPixelPointer (x, y));
                const auto difference = juce::jmax (std::abs (pa->getAlpha() - pr->getAlpha()), std::abs (pa->getRed() - pr->getRed()), std::abs (pa->getGreen() - pr->getGreen()), std::abs (pa->getBlue() - pr->getBlue()));

                if (difference > 2)
                    ++beyondTwo;

                if (difference > largest)
                {
                    largest = difference;
                    worst = { x, y };
                }
            }
        }

        const auto allowed = a.width * a.height / 1000;

        if (beyondTwo <= allowed && largest <= 16)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << name << ": " << beyondTwo << " pixels differ by more than 2 (at most "
                                             << allowed << " may), the largest difference is " << largest << " at ("
                                             << worst.x << ", " << worst.y << ")";
    }

    /** The rendering compared with the stored picture of that name, as matchesPicture compares. */
    ::testing::AssertionResult matchesReference (const juce::Image& rendered, const juce::String& name)
    {
        const auto file = referenceFile (name);

        // Opaque pictures are kept without an alpha channel, which halves nothing
        // but saves a quarter.
        const auto stored = rendered.getFormat() == juce::Image::RGB ? rendered : converted (rendered, juce::Image::ARGB);

        if (writingReferences())
        {
            if (! writePng (stored, file))
                return ::testing::AssertionFailure() << "could not write " << file.getFullPathName();

            return ::testing::AssertionSuccess();
        }

        if (! file.existsAsFile())
            return ::testing::AssertionFailure() << "no reference " << file.getFullPathName()
                                                 << "; VAV_WRITE_REFERENCES=1 writes it";

        const auto reference = juce::ImageFileFormat::loadFrom (file);
        auto result = matchesPicture (rendered, reference, name);

        if (! result)
        {
            const auto actualFile = juce::File::getCurrentWorkingDirectory().getChildFile (name + "-actual.png");
            writePng (stored, actualFile);
            return result << "; the rendering is in " << actualFile.getFullPathName();
        }

        return result;
    }

    /** One tick of readings from a sung take: phrases that swell and fade, a
        breath every 70 ticks that breaks the leveled line, a gain that rides
        against the level, the target held at -18 dB. Plain functions of the
        tick number, so every run draws the same history. */
    void setReadings (LevelerEngine& engine, int tick)
    {
        const auto t = (float) tick;
        const bool breath = tick % 70 >= 60;
        const auto vocalDb = -26.0f + 8.0f * std::sin (t * 0.045f) + 3.0f * std::sin (t * 0.61f);
        const auto gainDb = juce::jlimit (-6.0f, 6.0f, -18.0f - (-26.0f + 8.0f * std::sin ((t - 12.0f) * 0.045f)));
        const auto inputDb = breath ? -52.0f + 2.0f * std::sin (t) : vocalDb + 6.0f + 2.0f * std::sin (t * 1.7f);
        const auto outputDb = inputDb + gainDb;
        const auto toGain = [] (float db)
        { return std::pow (10.0f, db / 20.0f); };

        engine.inputPeakHold = toGain (inputDb);
        engine.outputPeakHold = toGain (outputDb);
        engine.inputPeak = toGain (inputDb - 1.0f);
        engine.outputPeak = toGain (outputDb - 1.0f);
        engine.gainDb = gainDb;
        engine.vocalLevelDb = breath ? -100.0f : vocalDb;
        engine.effectiveTargetDb = -18.0f;
    }

    /** The editor at the pixel size that the window has at a width, without a
        window: a picture of it is painted straight from the components. */
    class ReferenceEditor
    {
    public:
        ReferenceEditor (int width, bool light)
        {
            vav::lightTheme = light;
            editor = std::make_unique<ZavaEditor> (processor);
            editor->setVisible (true);
            editor->setSize (width, juce::roundToInt ((float) width * 700.0f / 1100.0f));
        }

        void tick (int count)
        {
            for (int i = 0; i < count; ++i, ++ticks)
            {
                setReadings (processor.engine, ticks);
                editor->tick();
            }
        }

        /** What loading a saved state does: the processor's own state, with
            automation output as given, restored. */
        void restoreWithAutomationOut (bool on)
        {
            juce::MemoryBlock saved, switched;
            processor.getStateInformation (saved);
            auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
            ASSERT_NE (xml, nullptr);
            xml->setAttribute ("autoOut", on);
            juce::AudioProcessor::copyXmlToBinary (*xml, switched);
            processor.setStateInformation (switched.getData(), (int) switched.getSize());
            ASSERT_EQ (processor.autoOut.load(), on);
        }

        juce::Image paintWhole() const
        {
            juce::Image image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
            return image;
        }

        static juce::String name (int width, bool light)
        {
            return "editor-" + juce::String (width) + (light ? "-light" : "-dark");
        }

        TemporaryHome home;
        ThemeScope theme { false };
        ZavaProcessor processor;
        std::unique_ptr<ZavaEditor> editor;
        int ticks = 0;
    };

    /** A history that has filled the screen and scrolled on, with breaks. */
    constexpr int historyTicks = ZavaScreen::historySize + 40;

    struct EditorCase
    {
        int width;
        bool light;
        bool graphicsOnly = false; // the renderer's pixels left alone, as on a JUCE the direct paths do not know
    };

    /** Every width the pictures are kept for, in both themes. */
    std::vector<EditorCase> editorCases (bool graphicsOnly)
    {
        std::vector<EditorCase> cases;

        for (const int width : { 660, 1100, 1760 })
            for (const bool light : { false, true })
                cases.push_back ({ width, light, graphicsOnly });

        return cases;
    }

    std::string editorCaseName (const ::testing::TestParamInfo<EditorCase>& info)
    {
        return std::to_string (info.param.width) + (info.param.light ? "Light" : "Dark");
    }

    class ZavaReferenceEditorTest : public ::testing::TestWithParam<EditorCase>
    {
    protected:
        void SetUp() override
        {
            if (! GetParam().graphicsOnly)
                return;

            if (writingReferences())
                GTEST_SKIP() << "the pictures are written from the usual drawing";

            graphicsOnly.emplace();
        }

        std::optional<DevicePixels::ScopedGraphicsOnly> graphicsOnly;
    };
}

//==============================================================================
TEST_P (ZavaReferenceEditorTest, WholeEditorWithAHistory)
{
    ReferenceEditor reference (GetParam().width, GetParam().light);
    reference.tick (historyTicks);
    EXPECT_TRUE (matchesReference (reference.paintWhole(), ReferenceEditor::name (GetParam().width, GetParam().light)));
}

TEST_P (ZavaReferenceEditorTest, AWindowThatRepaintsOnlyWhatEachTickInvalidatedShowsTheSame)
{
    if (writingReferences())
        GTEST_SKIP() << "compares with the pictures written by the test above";

    // Opened in the other theme and switched, as a user would; from then on
    // only the areas that the ticks invalidate are painted again.
    const bool light = GetParam().light;
    ReferenceEditor reference (GetParam().width, ! light);
    reference.tick (20);

    auto window = converted (reference.paintWhole(), juce::Image::ARGB);
    auto& dirty = DirtyAreas::installOn (*reference.editor);

    click (reference.editor->getZavaContent().header.themeToggle);
    ASSERT_EQ (vav::lightTheme.load(), light);

    auto tickAndShow = [&]
    {
        reference.tick (1);
        dirty.paintInto (window);
    };

    while (reference.ticks < historyTicks / 2)
        tickAndShow();

    // A restored state switches automation output, which the editor is not
    // told of; the hint line follows within a tick, each way.
    for (const bool automationOut : { true, false })
    {
        reference.restoreWithAutomationOut (automationOut);
        tickAndShow();
        EXPECT_TRUE (matchesPicture (window, reference.paintWhole(), automationOut ? "automation out on" : "automation out off"));
    }

    while (reference.ticks < historyTicks)
        tickAndShow();

    EXPECT_TRUE (matchesReference (converted (window, juce::Image::RGB), ReferenceEditor::name (GetParam().width, light)));
}

INSTANTIATE_TEST_SUITE_P (Sizes, ZavaReferenceEditorTest, ::testing::ValuesIn (editorCases (false)), editorCaseName);

// Where the renderer's pixels are out of reach (on a JUCE whose renderer the
// direct paths were not checked on, or in another renderer), everything is
// drawn through Graphics, and the same pictures must come out.
INSTANTIATE_TEST_SUITE_P (ThroughGraphicsOnly, ZavaReferenceEditorTest, ::testing::ValuesIn (editorCases (true)), editorCaseName);

TEST (ZavaReferenceRepaintTest, ARangeMovedBetweenATickAndItsPaintLeavesNoCurveBehind)
{
    // The range knob turned after a tick said what to repaint and before the
    // paint: the gain curve moves away from the areas the tick gave.
    ReferenceEditor reference (1100, false);
    reference.tick (historyTicks);

    auto window = converted (reference.paintWhole(), juce::Image::ARGB);
    auto& dirty = DirtyAreas::installOn (*reference.editor);

    // A range held for two ticks lets the curve's rows narrow; the next one
    // then spreads the curve beyond them, or gathers it back.
    for (const auto rangeDb : { 12.0f, 12.0f, 3.0f, 3.0f, 9.0f, 9.0f, 1.0f, 12.0f })
    {
        reference.tick (1);
        setPlain (reference.processor, ParameterIds::range, rangeDb);

        // The first paint may find more to do; the window is whole once it is done.
        dirty.paintInto (window);
        dirty.paintInto (window);

        EXPECT_TRUE (matchesPicture (window, reference.paintWhole(), "range " + juce::String (rangeDb)));
    }
}

TEST (ZavaReferenceRepaintTest, AThemeSwitchedInAnotherEditorShowsWithinOneTick)
{
    // The theme is the process's: another editor's switch turns it for this
    // one too, whose ticks repaint only what their columns move.
    ReferenceEditor shown (1100, false);
    shown.tick (historyTicks);

    auto window = converted (shown.paintWhole(), juce::Image::ARGB);
    auto& dirty = DirtyAreas::installOn (*shown.editor);
    ReferenceEditor other (660, false);

    for (const bool light : { true, false })
    {
        click (other.editor->getZavaContent().header.themeToggle);
        ASSERT_EQ (vav::lightTheme.load(), light);

        shown.tick (1);
        dirty.paintInto (window);
        EXPECT_TRUE (matchesPicture (window, shown.paintWhole(), light ? "light" : "dark"));
    }
}

//==============================================================================
namespace
{
    class ZavaReferenceWidgetTest : public ::testing::TestWithParam<bool>
    {
    protected:
        /** Several states of one widget side by side, at the largest window's scale. */
        template <typename Widget, typename State, typename Apply>
        juce::Image paintStates (Widget& widget, const std::vector<State>& states, Apply apply)
        {
            constexpr float scale = 1.6f;
            const auto cellWidth = juce::roundToInt ((float) widget.getWidth() * scale);
            const auto cellHeight = juce::roundToInt ((float) widget.getHeight() * scale);
            juce::Image strip (juce::Image::ARGB, cellWidth * (int) states.size(), cellHeight, true);
            juce::Graphics g (strip);

            for (size_t i = 0; i < states.size(); ++i)
            {
                apply (widget, states[i]);

                juce::Graphics::ScopedSaveState saved (g);
                g.setOrigin ((int) i * cellWidth, 0);
                g.reduceClipRegion (0, 0, cellWidth, cellHeight);
                g.addTransform (juce::AffineTransform::scale (scale));
                widget.paintEntireComponent (g, true);
            }

            return strip;
        }

        static juce::String name (const char* widget)
        {
            return juce::String (widget) + (GetParam() ? "-light" : "-dark");
        }

        ThemeScope theme { GetParam() };
    };
}

TEST_P (ZavaReferenceWidgetTest, GainReadout)
{
    ZudezFader fader;
    fader.setSize (282, 400);

    struct Values
    {
        float gainDb, rangeDb;
    };
    const std::vector<Values> states { { 0.0f, 6.0f }, { 7.3f, 12.0f }, { -4.56f, 1.0f }, { 15.0f, 3.0f }, { -0.04f, 9.5f } };

    const auto image = paintStates (fader, states, [] (ZudezFader& f, const Values& v)
                                    { f.showValues (v.gainDb, v.rangeDb); });
    EXPECT_TRUE (matchesReference (image, name ("gain-readout")));
}

TEST_P (ZavaReferenceWidgetTest, Meters)
{
    vav::Meter meter ("OUT");
    meter.setSize (40, 112);

    struct Levels
    {
        float level, peak;
    };
    const std::vector<Levels> states { { 0.0f, -1.0f }, { 0.5f, -1.0f }, { 0.5f, 0.8f }, { 0.9f, 0.95f }, { 1.0f, 1.0f }, { 0.2f, 0.01f } };

    const auto image = paintStates (meter, states, [] (vav::Meter& m, const Levels& l)
                                    {
        // Through the threshold of setLevels from whatever the last state was.
        m.setLevels (-1.0f, -1.0f);
        m.setLevels (l.level, l.peak); });

    EXPECT_TRUE (matchesReference (image, name ("meter")));
}

INSTANTIATE_TEST_SUITE_P (Themes, ZavaReferenceWidgetTest, ::testing::Values (false, true), themeName);
