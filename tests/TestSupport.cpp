/*
 * Runs tests of an audio plug-in without a window of their own. Scoped objects change process-wide
 * state, HOME or the theme and accent, in their constructors and put it back in their destructors,
 * so they must be destroyed in reverse order of creation. Mouse helpers call a component's
 * handlers directly, and the painting helpers render into a software image that probes and
 * comparisons then read. The glyph check joins these parts: it paints one text several times
 * through a recording renderer, then compares the recorded outlines and the pixels.
 */
#include "TestSupport.h"

#include "kit/FallbackTypeface.h"
#include "processor/ZavaProcessor.h"

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <sys/stat.h>

TemporaryHome::TemporaryHome()
{
    // createTempFile only picks an unused name and creates nothing, so the folder has to be made
    // before Documents can go below it.
    home = juce::File::createTempFile ("home");
    home.createDirectory();
    home.getChildFile ("Documents").createDirectory();

    // The value is copied into a string before setenv runs, because the pointer that getenv
    // returns may not survive a change of the variable.
    if (auto* current = std::getenv ("HOME"))
        previousHome = current;

    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

TemporaryHome::~TemporaryHome()
{
    ::setenv ("HOME", previousHome.toRawUTF8(), 1);
    removeRecursively (home);
}

std::chrono::milliseconds durationOf (const std::function<void()>& call)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    // The call stays on the calling thread and only the wait runs here. A blocked call cannot be
    // interrupted from another thread, so the watchdog ends the whole process.
    std::thread watchdog ([&]
    {
        std::unique_lock<std::mutex> lock (mutex);

        // The predicate covers spurious wake-ups, and also a call that finishes before this thread
        // starts to wait: done is then already true and the wait returns at once.
        if (! finished.wait_for (lock, std::chrono::seconds (10), [&] { return done; }))
        {
            std::fprintf (stderr, "a call did not return within ten seconds\n");
            std::abort();
        }
    });

    const auto start = std::chrono::steady_clock::now();
    call();
    // Taken before the lock and the join, so that the watchdog's own shutdown is not counted.
    const auto elapsed = std::chrono::steady_clock::now() - start;

    {
        // Setting the flag under the mutex keeps the change from falling between the watchdog's
        // test of done and its sleep, where the notification would be lost.
        const std::lock_guard<std::mutex> lock (mutex);
        done = true;
    }

    finished.notify_one();
    // The watchdog uses this function's locals by reference, so it has to end before they go;
    // destroying a thread that is still joinable would also terminate the program.
    watchdog.join();
    // The cast truncates: a call of 1.9 ms is reported as 1 ms.
    return std::chrono::duration_cast<std::chrono::milliseconds> (elapsed);
}

bool createNamedPipe (const juce::File& file)
{
    // Fails if the path already exists. Opening such a pipe for reading normally blocks until
    // something opens it for writing, which durationOf can catch.
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

bool writeFileNamedByBytes (const juce::File& folder, const std::string& name, const juce::String& content)
{
    // The path is joined as plain bytes rather than through juce::File. If the folder does not
    // exist the stream fails to open, and good() below gives false.
    std::ofstream out (folder.getFullPathName().toStdString() + "/" + name, std::ios::binary);
    out << content.toStdString();
    return out.good();
}

void removeRecursively (const juce::File& file)
{
    // The standard library names entries by their bytes, whatever they are.
    std::error_code ignored;
    // With an error code the call reports failure without throwing, which matters because the
    // destructor of TemporaryHome comes through here. A path that does not exist is no error.
    std::filesystem::remove_all (file.getFullPathName().toStdString(), ignored);
}

//==============================================================================
GestureRecorder::GestureRecorder (juce::AudioProcessor& processorToWatch)
    : processor (processorToWatch)
{
    processor.addListener (this);
}

GestureRecorder::~GestureRecorder()
{
    // The processor is held by reference and must outlive the recorder, or this call would reach a
    // destroyed object.
    processor.removeListener (this);
}

void GestureRecorder::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // The value is the normalised one, from 0 to 1, not the plain value that setPlain takes.
    events.push_back ({ Event::set, index, newValue });
}

void GestureRecorder::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    // Gestures carry no value, so 0 only fills the field; events keep the order in which they
    // arrive.
    events.push_back ({ Event::begin, index, 0.0f });
}

void GestureRecorder::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    events.push_back ({ Event::end, index, 0.0f });
}

//==============================================================================
ThemeScope::ThemeScope (bool light, vav::AccentPair accent)
    : previousLight (vav::lightTheme.load()), previousAccent (vav::accentColours())
{
    // The initialiser list has already saved both old values by now, so nested scopes unwind
    // correctly.
    vav::lightTheme = light;
    vav::accentColours() = accent;
}

ThemeScope::~ThemeScope()
{
    vav::lightTheme = previousLight;
    vav::accentColours() = previousAccent;
}

//==============================================================================
juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition,
                             juce::ModifierKeys mods, bool dragged)
{
    return mouseEvent (component, position, downPosition, mods, 1, dragged);
}

juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition,
                             juce::ModifierKeys mods, int numberOfClicks, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    // Press time and event time are the same instant, so a handler that asks how long the button
    // was held gets zero.
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, downPosition, now, numberOfClicks, dragged };
}

void click (juce::Component& component, juce::Point<float> down, juce::Point<float> up)
{
    // The handlers are called directly, without hit testing, and the drag flag stays false even
    // when up and down differ.
    component.mouseDown (mouseEvent (component, down, down));
    component.mouseUp (mouseEvent (component, up, down));
}

void click (juce::Component& component)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const auto event = mouseEvent (component, centre, centre);
    component.mouseDown (event);
    component.mouseUp (event);
}

void pressAndRelease (juce::Component& component, juce::Point<float> down, juce::Point<float> up)
{
    const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
    component.mouseDown (mouseEvent (component, down, down, leftButton, false));
    // One unequal coordinate makes it a drag, however small the move: (10, 10) to (10, 10) is a
    // plain click, (10, 10) to (10.5, 10) a drag.
    component.mouseUp (mouseEvent (component, up, down, juce::ModifierKeys(), up != down));
}

//==============================================================================
juce::Image paintAtScale (juce::Component& component, int scale)
{
    // A 100 by 40 component at scale 4 gives a cleared 400 by 160 image; the transform below lets
    // the component go on drawing in its own units.
    juce::Image image (juce::Image::ARGB, component.getWidth() * scale, component.getHeight() * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    component.paintEntireComponent (g, false);
    return image;
}

juce::Colour pixelAt (const juce::Image& image, float designX, float designY, float scale)
{
    // Design x 10.6 at scale 4 is 42.4, hence pixel 42. Rounding down sends -0.1 to pixel -1,
    // outside the image and so transparent, where a bare cast would read pixel 0.
    return image.getPixelAt ((int) std::floor (designX * scale), (int) std::floor (designY * scale));
}

juce::Colour pixelAt (const juce::Image& image, juce::Point<float> designPoint, float scale)
{
    return pixelAt (image, designPoint.x, designPoint.y, scale);
}

void FillRecorder::setFill (const juce::FillType& newFill)
{
    current = newFill;
    juce::LowLevelGraphicsSoftwareRenderer::setFill (newFill);
}

void FillRecorder::fillPath (const juce::Path& path, const juce::AffineTransform& transform)
{
    // The bounds include the transform passed in but not the one set on the graphics context.
    // Under a rotation they enclose the turned box, which can be larger than the path.
    fills.push_back ({ current, path.getBounds().transformedBy (transform) });
    juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
}

void GlyphRecorder::setFill (const juce::FillType& newFill)
{
    colour = newFill.colour;
    juce::LowLevelGraphicsSoftwareRenderer::setFill (newFill);
}

namespace
{
    /** The outline of a glyph of the font, laid at (x, baseline). */
    juce::Path glyphOutline (const juce::Font& font, int glyphNumber, float x = 0.0f, float baseline = 0.0f)
    {
        // A positioned glyph scales the typeface's outline to the font as the renderer does,
        // in the font's own kind of metrics where the framework has more than one.
        juce::Path path;
        // The whitespace flag is false so that the outline is looked up whatever the glyph; a
        // blank one then shows itself by an empty path.
        juce::PositionedGlyph (font, 0, glyphNumber, x, baseline, 0.0f, false).createPath (path);
        return path;
    }
}

void GlyphRecorder::record (int number, juce::Point<float> position)
{
    // The renderer's own state knows where the current coordinates land in the image.
    glyphs.push_back ({ number, position.x, colour, getFont(), position.y, stack->transform.getTransform() });
}

#if VAV_GLYPH_RUNS
void GlyphRecorder::drawGlyphs (juce::Span<const uint16_t> glyphNumbers, juce::Span<const juce::Point<float>> positions,
                                const juce::AffineTransform& t)
{
    // White space comes along with the rest; it draws nothing, and JUCE 7 leaves it out.
    for (size_t i = 0; i < glyphNumbers.size(); ++i)
        if (! glyphOutline (getFont(), glyphNumbers[i]).isEmpty())
            record (glyphNumbers[i], positions[i].transformedBy (t));

    // The base class gets the complete run, blanks included, so recording does not alter the
    // picture.
    juce::LowLevelGraphicsSoftwareRenderer::drawGlyphs (glyphNumbers, positions, t);
}
#else
void GlyphRecorder::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    record (glyphNumber, { t.getTranslationX(), t.getTranslationY() });
    juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
}
#endif

juce::Font fontNamed (const juce::String& family, float height, int styleFlags)
{
   #if VAV_OWN_FONT_FALLBACK
    return juce::Font (family, height, styleFlags);
   #else
    return juce::Font (juce::FontOptions (family, height, styleFlags));
   #endif
}

juce::StringArray namesInOtherScripts()
{
    juce::StringArray names;

    // fromUTF8 is needed because these literals hold bytes beyond ASCII. The last two names
    // contain a space, which drawsEveryGlyph leaves out of its count.
    for (auto* utf8 : { "\xd0\x92\xd0\xbe\xd0\xba\xd0\xb0\xd0\xbb",   // Вокал
                        "\xce\xa6\xcf\x89\xce\xbd\xce\xae",           // Φωνή
                        "\xe5\xa3\xb0 Vox",                               // 声 Vox
                        "Caf\xc3\xa9 \xe2\x86\x92" })                     // Café →
        names.add (juce::String::fromUTF8 (utf8));

    return names;
}

namespace
{
    struct TextPainting
    {
        juce::Image image;
        std::vector<GlyphRecorder::Glyph> glyphs;   // those in the text's colour
    };

    TextPainting paintText (juce::Point<int> size, juce::Colour textColour, const juce::String& text, const TextPainter& painter)
    {
        TextPainting painting { juce::Image (juce::Image::ARGB, size.x * paintScale, size.y * paintScale, true), {} };
        GlyphRecorder recorder (painting.image);

        {
            juce::Graphics g (recorder);
            g.addTransform (juce::AffineTransform::scale ((float) paintScale));
            painter (g, text);
        }

        // A widget may draw other texts too, so only glyphs in exactly this colour, alpha
        // included, are kept.
        for (const auto& glyph : recorder.glyphs)
            if (glyph.colour == textColour)
                painting.glyphs.push_back (glyph);

        return painting;
    }

    /** The glyph's outline where it was drawn, in design units. */
    juce::Path outlineOf (const GlyphRecorder::Glyph& glyph)
    {
        return glyphOutline (glyph.font, glyph.number, glyph.x, glyph.baseline);
    }

    /** Every character but white space replaced by a private-use one from plane 15. */
    juce::String privateUseStandIns (const juce::String& text)
    {
        juce::String standIns;
        juce::juce_wchar next = 0xf0000;

        // The counter advances only for characters that are replaced: "AB C" becomes U+F0000,
        // U+F0001, a space and U+F0002, so words still break where they did.
        for (auto t = text.getCharPointer(); ! t.isEmpty(); ++t)
            standIns += juce::String::charToString (juce::CharacterFunctions::isWhitespace (*t) ? *t : next++);

        return standIns;
    }
}

::testing::AssertionResult drawsEveryGlyph (juce::Point<int> size, juce::Colour textColour,
                                            const juce::String& text, const TextPainter& painter)
{
    // One glyph per character is expected: "Café →" has six characters, one of them a space, so
    // five glyphs. The text needs at least one character that is not a space, since front() is
    // read below.
    const auto numGlyphs = (size_t) text.removeCharacters (" ").length();
    const auto standIns = paintText (size, textColour, privateUseStandIns (text), painter);

    if (standIns.glyphs.size() != numGlyphs)
        return ::testing::AssertionFailure() << "the stand-ins for \"" << text << "\" drew " << standIns.glyphs.size() << " glyphs";

    // Outlines are compared where they stand, so the box is taken at the origin.
    const auto boxAt = [] (const GlyphRecorder::Glyph& glyph)
    {
        // The same shape at two positions has different path coordinates, so a copy is moved to
        // the origin before shapes are compared.
        auto atOrigin = glyph;
        atOrigin.x = atOrigin.baseline = 0.0f;
        return outlineOf (atOrigin);
    };

    const auto box = boxAt (standIns.glyphs.front());

    for (const auto& glyph : standIns.glyphs)
        if (boxAt (glyph) != box)
            return ::testing::AssertionFailure() << "a stand-in for \"" << text << "\" is not drawn as the missing-glyph box";

    const auto shown = paintText (size, textColour, text, painter);
    // The same painting without text supplies the background, so that frames and fills drawn by
    // the widget do not pass for ink.
    const auto blank = paintText (size, textColour, {}, painter);

    if (shown.glyphs.size() != numGlyphs)
        return ::testing::AssertionFailure() << "\"" << text << "\" drew " << shown.glyphs.size() << " glyphs in its colour";

    for (size_t j = 0; j < shown.glyphs.size(); ++j)
    {
        const auto& glyph = shown.glyphs[j];

        // Glyph 0 of any face is its own missing-glyph box, which a face that lacks the
        // character would draw in place of the family's.
        auto missing = glyph;
        missing.number = 0;
        const auto faceBox = boxAt (missing);

        // An empty outline is tested here as well because the glyph-by-glyph branch of
        // GlyphRecorder records without looking at the outline.
        if (boxAt (glyph) == box || boxAt (glyph) == faceBox || boxAt (glyph).isEmpty())
            return ::testing::AssertionFailure() << "glyph " << (int) j << " of \"" << text << "\" is the missing-glyph box";

        // Outlines are in the units of the state they were drawn in; toImage takes them to pixels.
        // At scale 4, x from 2 to 4.6 covers 8 to 18.4, widened to 8 to 19. A glyph wholly outside
        // the image leaves an empty area and fails below.
        const auto area = outlineOf (glyph).getBounds().transformedBy (glyph.toImage).getSmallestIntegerContainer()
                              .getIntersection (shown.image.getBounds());
        int inked = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                inked += argbDifference (shown.image.getPixelAt (x, y), blank.image.getPixelAt (x, y)) > 64 ? 1 : 0;

        // A pixel counts only if some channel differs by more than 64 of 255, so faint antialiased
        // edges alone do not pass as a glyph.
        if (inked < 4)
            return ::testing::AssertionFailure() << "no ink where glyph " << (int) j << " of \"" << text << "\" lies";
    }

    return ::testing::AssertionSuccess();
}

//==============================================================================
int argbDifference (juce::Colour a, juce::Colour b)
{
    // With red, green and blue at most 5 apart and alpha 255 against 200, the result is 55.
    return juce::jmax (rgbDifference (a, b), std::abs (a.getAlpha() - b.getAlpha()));
}

int rgbDifference (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

bool closeTo (juce::Colour a, juce::Colour b, int tolerance)
{
    return argbDifference (a, b) <= tolerance;
}

::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    if (closeTo (actual, expected, tolerance))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "got " << actual.toString() << ", expected " << expected.toString();
}

bool sameRegion (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // The comparison is exact, and an empty area counts as equal.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // The sizes are compared first, because pixels read beyond the smaller image would come back
    // transparent rather than fail.
    return a.getBounds() == b.getBounds() && sameRegion (a, b, a.getBounds());
}

std::string themeName (const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Light" : "Dark";
}

//==============================================================================
void setPlain (ZavaProcessor& processor, const juce::String& parameterId, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (parameterId);
    // The host-facing call takes a normalised value, hence the conversion, which also snaps to the
    // parameter's legal range. Listeners see a set without a gesture around it. The ID must belong
    // to an existing parameter.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

float plainValue (ZavaProcessor& processor, const juce::String& parameterId)
{
    // The value the engine reads, without a round trip through the normalised one.
    return processor.parameters.getRawParameterValue (parameterId)->load();
}
