#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "kit/Theme.h"

/** JUCE 8 hands a renderer each run of glyphs in one font at once, white space
    included; JUCE 7 hands it one glyph at a time and leaves white space out. */
#define VAV_GLYPH_RUNS (JUCE_MAJOR_VERSION >= 8)

class ZavaProcessor;

/** Points HOME at a fresh temporary folder for the life of the object, so that
    every file the product writes below the user's Documents folder lands there. The
    folder is removed with removeRecursively, so tests may leave any names in it. */
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    juce::File getHome() const { return home; }
    juce::File getDocuments() const { return home.getChildFile ("Documents"); }

private:
    juce::File home;
    juce::String previousHome;
};

/** How long a call takes on this thread. A call still running after ten seconds waits
    for something that will not come: the test program then ends with a message
    rather than stalling the whole run. */
std::chrono::milliseconds durationOf (const std::function<void()>& call);

/** What a reader of the user's files must cope with: a named pipe at the given path. */
bool createNamedPipe (const juce::File& file);

/** A file in folder whose name is exactly these bytes, UTF-8 or not, holding content.
    A juce::File cannot name a file whose name is not UTF-8. */
bool writeFileNamedByBytes (const juce::File& folder, const std::string& name, const juce::String& content);

/** Deletes a file, or a folder with everything in it, links left unfollowed. JUCE's
    deleteRecursively goes through its directory iterator, which a name that is not
    UTF-8 makes write past the end of a string. */
void removeRecursively (const juce::File& file);

/** Counts the begin/set/end calls that a processor's parameters send to a host. */
class GestureRecorder : public juce::AudioProcessorListener
{
public:
    struct Event
    {
        enum Kind { begin, set, end } kind;
        int parameterIndex;
        float value;
    };

    explicit GestureRecorder (juce::AudioProcessor& processorToWatch);
    ~GestureRecorder() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    std::vector<Event> events;

private:
    juce::AudioProcessor& processor;
};

//==============================================================================
/** The accent pair the kit starts with, for tests of the kit's own defaults. */
constexpr vav::AccentPair kitAccents { 0xff24c9ff, 0xffb46bff };

/** The product's accent pair, which most widgets are tested under. */
constexpr vav::AccentPair productAccents { 0xffa3f05a, 0xff2ec8ff };

/** Theme and accent are process-wide, so each test sets its own and leaves the previous ones behind. */
class ThemeScope
{
public:
    explicit ThemeScope (bool light, vav::AccentPair accent = productAccents);
    ~ThemeScope();

private:
    bool previousLight;
    vav::AccentPair previousAccent;
};

/** Repaints go to the peer, which a test has none of; installed as the cached image, this counts them instead. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
    void releaseResources() override {}

    int count = 0;
};

//==============================================================================
/** Builds events for a component's own mouse handlers, so that no window or peer is needed. */
juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition,
                             juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             bool dragged = false);

/** As above, for the double clicks that only a click count tells apart. */
juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition,
                             juce::ModifierKeys mods, int numberOfClicks, bool dragged);

/** Widgets act on the release, so their tests choose where the press and where the release land; both report the left button. */
void click (juce::Component& component, juce::Point<float> down, juce::Point<float> up);

/** A left press and release at the middle of a component, the way a user presses a control in the editor. */
void click (juce::Component& component);

/** A real release comes with the button up and counts as a drag once the mouse moved; buttons that check this are tested with it. */
void pressAndRelease (juce::Component& component, juce::Point<float> down, juce::Point<float> up);

//==============================================================================
/** Painting is tested at four times the design size, so that edges and thin lines cover whole pixels. */
constexpr int paintScale = 4;

/** Probes need a picture of the component as the editor paints it, children included, at the test's scale. */
juce::Image paintAtScale (juce::Component& component, int scale = paintScale);

/** Lets tests name the pixel by the design point it shows, whatever the scale of the image. */
juce::Colour pixelAt (const juce::Image& image, float designX, float designY, float scale = paintScale);
juce::Colour pixelAt (const juce::Image& image, juce::Point<float> designPoint, float scale);

/** Widgets are drawn with several fills of one path; the fills in paint order show what a picture cannot. */
class FillRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Fill
    {
        juce::FillType fill;
        juce::Rectangle<float> bounds;
    };

    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void setFill (const juce::FillType& newFill) override;
    void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override;

    std::vector<Fill> fills;

private:
    juce::FillType current;
};

/** Records each glyph that text leaves ink with: where it was drawn, its fill colour and its font.
    White space draws nothing and is not recorded. Positions are those of the graphics state the
    glyph was drawn in; a component's children and JUCE's own widgets draw theirs under origins and
    transforms of their own, which toImage takes to the image's pixels. */
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Glyph
    {
        int number;
        float x;
        juce::Colour colour;
        juce::Font font;
        float baseline;
        juce::AffineTransform toImage;
    };

    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void setFill (const juce::FillType& newFill) override;

   #if VAV_GLYPH_RUNS
    void drawGlyphs (juce::Span<const uint16_t> glyphNumbers, juce::Span<const juce::Point<float>> positions,
                     const juce::AffineTransform& t) override;
   #else
    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override;
   #endif

    std::vector<Glyph> glyphs;

private:
    void record (int number, juce::Point<float> position);

    juce::Colour colour;
};

/** A font asked for by family name, as JUCE code outside the kit asks for one. */
juce::Font fontNamed (const juce::String& family, float height, int styleFlags);

/** Paints one text the way a widget does, so that the same painting can be tried with other characters. */
using TextPainter = std::function<void (juce::Graphics&, const juce::String&)>;

/** Names in other scripts, of the kind users give their presets. */
juce::StringArray namesInOtherScripts();

/** Passes when the text that painter draws in textColour shows no missing-glyph box and leaves
    ink where each of its glyphs lies. The box is that of the same painting of private-use
    characters, which no face has; that painting must show a box for each of them. The painting
    covers the given size in design units and is made at paintScale. */
::testing::AssertionResult drawsEveryGlyph (juce::Point<int> size, juce::Colour textColour,
                                            const juce::String& text, const TextPainter& painter);

//==============================================================================
/** Antialiasing and rounding move colours slightly; this is the largest move in any channel, alpha included. */
int argbDifference (juce::Colour a, juce::Colour b);

/** As argbDifference, for colours whose coverage differs but whose hue is what matters. */
int rgbDifference (juce::Colour a, juce::Colour b);

/** For colours that may differ by rounding: every channel, alpha included, within the tolerance. */
bool closeTo (juce::Colour a, juce::Colour b, int tolerance);

/** As closeTo, but reports both colours when it fails. */
::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 2);

/** For painting that must not change: the same pixels in one area of two images. */
bool sameRegion (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

/** For painting that must not change: the same size and the same pixels. */
bool sameImage (const juce::Image& a, const juce::Image& b);

/** Names the instances of a test run once per theme, so that a failure says which theme. */
std::string themeName (const ::testing::TestParamInfo<bool>& info);

//==============================================================================
/** Tests set parameters by plain value and ID, as a host or a user sees them. */
void setPlain (ZavaProcessor& processor, const juce::String& parameterId, float plainValue);

/** The plain value of a parameter, for comparing with what a test set. */
float plainValue (ZavaProcessor& processor, const juce::String& parameterId);
