#include "DirtyAreas.h"
#include "TestSupport.h"

#include "editor/ZavaEditor.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"
#include "processor/Parameters.h"
#include "processor/ZavaProcessor.h"

#include <algorithm>
#include <cmath>
#include <map>

/** JUCE 8 keeps its message pump in its detail namespace. */
#define VAV_MESSAGE_PUMP_IN_DETAIL (JUCE_MAJOR_VERSION >= 8)

namespace juce
{
    // JUCE's own message pump; the tests are built without modal loops, so
    // MessageManager::runDispatchLoopUntil is not available to them.
   #if VAV_MESSAGE_PUMP_IN_DETAIL
    namespace detail
    {
        bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
    }

    using detail::dispatchNextMessageOnSystemQueue;
   #else
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
   #endif
}

namespace
{
    /** The test's own connection to the X server, opened on first use and kept open
        for the whole run. */
    class TestXConnection
    {
    public:
        static TestXConnection& get()
        {
            static TestXConnection connection;
            return connection;
        }

        /** JUCE looks the window manager's atoms up without creating them and, where
            they do not exist yet, uses atom 0: JUCE 7 sets WM_PROTOCOLS on a new window
            with it, JUCE 8 also reads _NET_WM_STATE with it, and a bare X server answers
            either with a fatal BadAtom. A window manager would have created them; here
            the test does, over this connection, which stays open so that the server does
            not reset and forget them. */
        void createWindowManagerAtoms()
        {
            if (display == nullptr)
                return;

            for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_STATE",
                                "WM_CHANGE_STATE", "_NET_WM_PING", "_NET_WM_STATE" })
                internAtom (display, name, 0);
        }

        /** JUCE reads X events only when its connection to the server becomes readable.
            A round trip of its own (isMouseOver asks the server where the pointer is) can
            take events into Xlib's queue, where they wait for the next arrival, and a bare
            server may send none for a long time. A property changed on the window sends one. */
        void wakeUp (juce::Component& window)
        {
            if (display == nullptr || window.getWindowHandle() == nullptr)
                return;

            constexpr unsigned long stringType = 31; // XA_STRING
            constexpr int replace = 0; // PropModeReplace
            const unsigned char nothing[1] {};
            changeProperty (display, (unsigned long) (juce::pointer_sized_uint) window.getWindowHandle(), wakeUpAtom, stringType, 8, replace, nothing, 0);
            flush (display);
        }

    private:
        TestXConnection()
        {
            if (! xlib.open ("libX11.so.6"))
                return;

            auto openDisplay = reinterpret_cast<void* (*) (const char*)> (xlib.getFunction ("XOpenDisplay"));
            internAtom = reinterpret_cast<InternAtom> (xlib.getFunction ("XInternAtom"));
            changeProperty = reinterpret_cast<ChangeProperty> (xlib.getFunction ("XChangeProperty"));
            flush = reinterpret_cast<Flush> (xlib.getFunction ("XFlush"));

            if (openDisplay != nullptr && internAtom != nullptr && changeProperty != nullptr && flush != nullptr)
                display = openDisplay (nullptr);

            if (display != nullptr)
                wakeUpAtom = internAtom (display, "VAV_TEST_WAKE_UP", 0);
        }

        using InternAtom = unsigned long (*) (void*, const char*, int);
        using ChangeProperty = int (*) (void*, unsigned long, unsigned long, unsigned long, int, int, const unsigned char*, int);
        using Flush = int (*) (void*);

        juce::DynamicLibrary xlib;
        void* display = nullptr;
        InternAtom internAtom = nullptr;
        ChangeProperty changeProperty = nullptr;
        Flush flush = nullptr;
        unsigned long wakeUpAtom = 0;
    };

    /** Delivers messages (repaints, timers, menu callbacks) for the given time. */
    void pumpMessages (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    /** Takes steps of pumping until the condition holds or the time is up. */
    template <typename Condition, typename Step>
    bool pumpInStepsUntil (Condition condition, Step step, int timeoutMilliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            step();
        }

        return true;
    }

    template <typename Condition>
    bool pumpUntil (Condition condition, int timeoutMilliseconds = 3000)
    {
        const auto step = []
        { pumpMessages (10); };
        return pumpInStepsUntil (condition, step, timeoutMilliseconds);
    }

    /** The open popup menu, which runs modally while it is shown. */
    juce::Component* findOpenMenu()
    {
        auto* modal = juce::ModalComponentManager::getInstance();
        return modal->getNumModalComponents() > 0 ? modal->getModalComponent (0) : nullptr;
    }

    /** Moves down the open menu and picks the item reached. */
    void chooseFromOpenMenu (int downSteps)
    {
        auto* menu = findOpenMenu();
        ASSERT_NE (menu, nullptr);

        for (int i = 0; i < downSteps; ++i)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }

    /** The colour that most pixels of the area have. */
    juce::Colour mostCommonColour (const juce::Image& image, juce::Rectangle<int> area)
    {
        std::map<juce::uint32, int> counts;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                ++counts[image.getPixelAt (x, y).getARGB()];

        const auto most = std::max_element (counts.begin(), counts.end(),
                                            [] (const auto& a, const auto& b) { return a.second < b.second; });
        return most != counts.end() ? juce::Colour (most->first) : juce::Colour();
    }

    /** The pixel of the area that differs most from the background: the solid middle of a stroke. */
    juce::Colour mostInkedColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
    {
        juce::Colour most = background;
        int largest = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const auto distance = std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                                    + std::abs (c.getBlue() - background.getBlue());

                if (distance > largest)
                {
                    largest = distance;
                    most = c;
                }
            }
        }

        return most;
    }

    /** A menu or dialog window draws with the editor's look-and-feel: its own texts in the
        family's faces, its background the palette's surface, its text in textArea the
        primary text colour. A picture of it goes to the working folder. */
    void expectTheEditorsLook (juce::Component& window, juce::LookAndFeel& editorLook, juce::Colour surface,
                               juce::Colour text, juce::Rectangle<int> textArea, const juce::String& fileName)
    {
        SCOPED_TRACE (fileName);
        EXPECT_EQ (&window.getLookAndFeel(), &editorLook);

        juce::Image plain (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
        GlyphRecorder recorder (plain);

        {
            juce::Graphics g (recorder);
            window.paintEntireComponent (g, false);
        }

        EXPECT_FALSE (recorder.glyphs.empty());

        auto* gfx = vav::SharedGfx::getInstance();
        const juce::Typeface* familyFaces[] = { gfx->regular.get(), gfx->medium.get(), gfx->bold.get() };

        for (const auto& glyph : recorder.glyphs)
        {
            EXPECT_EQ (glyph.font.getTypefaceName(), "Poppins");
            EXPECT_NE (std::find (std::begin (familyFaces), std::end (familyFaces), glyph.font.getTypefacePtr().get()),
                       std::end (familyFaces));
        }

        // Large enough for strokes of text to have solid middles.
        constexpr int scale = 3;
        const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, (float) scale);
        auto file = juce::File::getCurrentWorkingDirectory().getChildFile (fileName);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);

        EXPECT_TRUE (near (mostCommonColour (image, image.getBounds()), surface, 0)) << "background";
        EXPECT_TRUE (near (mostInkedColour (image, textArea * scale, surface), text, 8)) << "text";
    }

    /** A sung phrase: a tone that swells and breaks off, so every part of the
        history display has something to show. */
    class VoiceSource
    {
    public:
        void feed (ZavaProcessor& processor, int blocks)
        {
            for (int b = 0; b < blocks; ++b, ++blockIndex)
            {
                const auto swell = 0.5f + 0.45f * std::sin ((float) blockIndex * 0.05f);
                const bool voiced = (blockIndex / 40) % 4 != 3;

                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const auto sample = voiced ? 0.4f * swell * (float) std::sin (phase) : 0.0f;
                    phase += juce::MathConstants<double>::twoPi * 220.0 / 48000.0;
                    buffer.setSample (0, i, sample);
                    buffer.setSample (1, i, sample);
                }

                processor.processBlock (buffer, midi);
            }
        }

    private:
        juce::AudioBuffer<float> buffer { 2, 512 };
        juce::MidiBuffer midi;
        double phase = 0.0;
        int blockIndex = 0;
    };

    /** The window as its peer keeps it: painted whole once, then only where a
        repaint invalidated it, soon after the repaint, as the peer paints. */
    class ShownWindow
    {
    public:
        explicit ShownWindow (juce::Component& editorToShow)
            : editor (editorToShow), picture (wholePaint()), dirty (DirtyAreas::installOn (editorToShow, true))
        {
        }

        /** Delivers messages for a while and paints what they invalidate. */
        void pumpFor (int milliseconds)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

            do
            {
                TestXConnection::get().wakeUp (editor);
                pumpMessages (5);
                dirty.paintInto (picture);
            } while (juce::Time::getMillisecondCounter() < end);
        }

        template <typename Condition>
        bool pumpUntil (Condition condition, int timeoutMilliseconds = 3000)
        {
            const auto step = [this]
            { pumpFor (5); };
            return pumpInStepsUntil (condition, step, timeoutMilliseconds);
        }

        juce::Image wholePaint() const
        {
            juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
            juce::Graphics g (image);
            editor.paintEntireComponent (g, true);
            return image;
        }

        /** Whether the window shows a component as a paint of the whole window would. */
        bool showsAsWholePaint (juce::Component& component) const
        {
            return sameRegion (picture, wholePaint(), editor.getLocalArea (&component, component.getLocalBounds()));
        }

    private:
        juce::Component& editor;
        juce::Image picture;
        DirtyAreas& dirty; // owned by the editor
    };

    /** Moves the pointer as a person does, so that the X server tells each window
        what it entered and left, and waits until JUCE has it over the target. */
    bool movePointerOnto (juce::Component& target, ShownWindow& window)
    {
        juce::Desktop::setMousePosition (target.getScreenBounds().getCentre());
        const auto source = juce::Desktop::getInstance().getMainMouseSource();

        return window.pumpUntil ([&]
                                 {
                                     auto* under = source.getComponentUnderMouse();
                                     return under != nullptr && (under == &target || target.isParentOf (under)); });
    }

    class ZavaEditorWindowTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite() { TestXConnection::get().createWindowManagerAtoms(); }

        void SetUp() override
        {
            previousLight = vav::lightTheme.load();
            processor.setPlayConfigDetails (2, 2, 48000.0, 512);
            processor.prepareToPlay (48000.0, 512);

            editor = std::make_unique<ZavaEditor> (processor);
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable | juce::ComponentPeer::windowAppearsOnTaskbar);
            editor->setTopLeftPosition (40, 40);
            editor->setVisible (true);
            ASSERT_TRUE (pumpUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }));
        }

        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            pumpMessages (50);
            editor.reset();
            processor.releaseResources();
            vav::lightTheme = previousLight;
        }

        /** Runs audio and editor ticks for a few seconds of history, then saves a picture. */
        juce::Image playAndSnapshot (const juce::String& fileName)
        {
            for (int tick = 0; tick < 300; ++tick)
            {
                voice.feed (processor, 3);
                editor->tick();
            }

            pumpMessages (200);
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            auto file = juce::File::getCurrentWorkingDirectory().getChildFile (fileName);
            file.deleteFile();
            juce::FileOutputStream stream (file);
            juce::PNGImageFormat().writeImageToStream (image, stream);
            return image;
        }

        /** Opens the menu of a header control, then closes the editor under it: the menu
            goes with the editor, as if dismissed. */
        void closeTheEditorWithTheMenuOf (juce::Component& control)
        {
            click (control);
            ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));

            editor.reset();
            ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() == nullptr; }));
            pumpMessages (50);
        }

        TemporaryHome home;
        ZavaProcessor processor;
        std::unique_ptr<ZavaEditor> editor;
        VoiceSource voice;
        bool previousLight = false;
    };
}

TEST_F (ZavaEditorWindowTest, ShowsTheWholeEditorInBothThemes)
{
    ASSERT_EQ (editor->getWidth(), 1100);
    ASSERT_EQ (editor->getHeight(), 700);

    for (const bool light : { false, true })
    {
        if (vav::lightTheme.load() != light)
            click (editor->getZavaContent().header.themeToggle);

        const auto image = playAndSnapshot (light ? "ZavaEditorWindow-light.png" : "ZavaEditorWindow-dark.png");
        ASSERT_EQ (image.getWidth(), 1100);
        ASSERT_EQ (image.getHeight(), 700);

        // The window behind the controls shows the theme's background.
        const juce::Colour window (vav::currentPalette().windowBackground);
        const auto corner = image.getPixelAt (6, 695);
        EXPECT_LT (std::abs (corner.getRed() - window.getRed()) + std::abs (corner.getGreen() - window.getGreen())
                       + std::abs (corner.getBlue() - window.getBlue()), 40);

        // The history has filled up with output bars in the accent colours.
        EXPECT_GE (editor->getZavaContent().screen.getHistory().count, 300);
        EXPECT_GT (editor->getZavaContent().outLevel, 0.0f);
    }
}

TEST_F (ZavaEditorWindowTest, ScalesTheWholeCanvasWithTheWindow)
{
    editor->setSize (660, 420);
    const auto image = playAndSnapshot ("ZavaEditorWindow-small.png");

    ASSERT_EQ (image.getWidth(), 660);
    ASSERT_EQ (image.getHeight(), 420);
    EXPECT_FLOAT_EQ (editor->getZavaContent().getTransform().mat00, 0.6f);

    // The content still ends at the window's edges: the footer line lies at 664 * 0.6.
    const auto& palette = vav::currentPalette();
    const auto footer = image.getPixelAt (330, 398), below = image.getPixelAt (330, 402);
    EXPECT_NE (footer, below);
    EXPECT_LT (std::abs (below.getBrightness() - juce::Colour (palette.windowBackground).getBrightness()), 0.1f);
}

TEST_F (ZavaEditorWindowTest, PresetBoxMenuRecallsAPresetAndShowsItsName)
{
    auto& content = editor->getZavaContent();
    processor.presetManager.currentPresetName = "Unsaved Take";

    click (content.header.presetBox);
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));

    // The first item under the "FACTORY" header is the first factory preset, the next one the second.
    chooseFromOpenMenu (2);
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() == nullptr; }));
    pumpMessages (50);

    EXPECT_EQ (processor.presetManager.currentPresetName, processor.presetManager.factoryPresets[1].name);
    EXPECT_EQ (content.header.presetBox.presetName, processor.presetManager.factoryPresets[1].name);
}

TEST_F (ZavaEditorWindowTest, DismissedMenusChangeNothing)
{
    auto& content = editor->getZavaContent();

    for (auto* button : { static_cast<juce::Component*> (&content.header.presetBox),
                          static_cast<juce::Component*> (&content.header.settingsButton) })
    {
        click (*button);
        ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() == nullptr; }));
        pumpMessages (50);
    }

    EXPECT_EQ (content.header.presetBox.presetName, "Default");
    EXPECT_FALSE (processor.autoOut.load());
}

TEST_F (ZavaEditorWindowTest, GearMenuSwitchesAutomationOut)
{
    auto& content = editor->getZavaContent();

    for (const bool expected : { true, false })
    {
        click (content.header.settingsButton);
        ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
        chooseFromOpenMenu (1);
        ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() == nullptr; }));
        pumpMessages (50);
        EXPECT_EQ (processor.autoOut.load(), expected);
    }
}

TEST_F (ZavaEditorWindowTest, MenusAndTheSaveDialogDrawInTheEditorsLookInBothThemes)
{
    auto& content = editor->getZavaContent();
    auto& lookAndFeel = editor->getKitLookAndFeel();

    for (const bool light : { false, true })
    {
        // The theme switch recolours the look-and-feel, so the next menu shows the new theme.
        if (vav::lightTheme.load() != light)
            click (content.header.themeToggle);

        const juce::String theme (light ? "light" : "dark");
        const juce::Colour surface (light ? 0xffffffffu : 0xff0b1018u);
        const juce::Colour text (vav::currentPalette().textPrimary);

        click (content.header.presetBox);
        ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
        auto* presetMenu = findOpenMenu();
        expectTheEditorsLook (*presetMenu, lookAndFeel, surface, text, presetMenu->getLocalBounds(), "PresetMenu-" + theme + ".png");

        // "Save preset..." follows the ten factory presets.
        chooseFromOpenMenu ((int) processor.presetManager.factoryPresets.size() + 1);
        ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::AlertWindow*> (findOpenMenu()) != nullptr; }));
        auto* dialog = dynamic_cast<juce::AlertWindow*> (findOpenMenu());
        auto* nameField = dialog->getTextEditor ("name");
        ASSERT_NE (nameField, nullptr);

        // The title and the message stand above the name field, inside the rounded outline.
        expectTheEditorsLook (*dialog, lookAndFeel, surface, text, dialog->getLocalBounds().withBottom (nameField->getY()).reduced (10),
                              "SaveDialog-" + theme + ".png");

        dialog->exitModalState (PresetManager::cancelButtonResult);
        ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() == nullptr; }));

        click (content.header.settingsButton);
        ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
        auto* settingsMenu = findOpenMenu();
        expectTheEditorsLook (*settingsMenu, lookAndFeel, surface, text, settingsMenu->getLocalBounds(), "SettingsMenu-" + theme + ".png");

        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() == nullptr; }));
        pumpMessages (50);
    }

    EXPECT_EQ (processor.presetManager.currentPresetName, "Default");
}

TEST_F (ZavaEditorWindowTest, AHeaderControlDrawsNoHoverOnceItsMenuHasClosedAndThePointerHasLeft)
{
    auto& content = editor->getZavaContent();
    auto& presets = processor.presetManager;

    // The preset menu's rows: its "FACTORY" header, the factory presets, a
    // separator, "Save preset...". The first preset is the current one, so that
    // recalling it leaves the name, and with it the box, as they were.
    const int currentPresetRow = 1;
    const int savePresetRow = (int) presets.factoryPresets.size() + 2;
    ASSERT_EQ (presets.currentPresetName, presets.factoryPresets[0].name);

    struct Case
    {
        const char* what;
        juce::Component& control;
        int menuRow;
        bool opensSaveDialog;
    };

    const Case cases[] = { { "the current preset from the preset menu", content.header.presetBox, currentPresetRow, false },
                           { "Save preset... and then Cancel", content.header.presetBox, savePresetRow, true },
                           { "automation out from the settings menu", content.header.settingsButton, 0, false } };

    // A window manager gives the window the focus when it is clicked; a bare
    // server lets the focus follow the pointer, and a menu closes itself when
    // the pointer takes the focus away from the application.
    editor->getPeer()->grabFocus();
    ShownWindow window (*editor);
    ASSERT_TRUE (window.pumpUntil ([]
                                   { return juce::Process::isForegroundProcess(); }));

    for (const bool light : { false, true })
    {
        if (vav::lightTheme.load() != light)
            click (content.header.themeToggle);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (light ? ", light" : ", dark"));

            ASSERT_TRUE (movePointerOnto (c.control, window));
            window.pumpFor (50);
            ASSERT_TRUE (c.control.isMouseOver());
            ASSERT_TRUE (window.showsAsWholePaint (c.control)) << "the hover outline shows";

            // Into the menu while it blocks the control, and a choice there.
            click (c.control);
            ASSERT_TRUE (window.pumpUntil ([]
                                           { return findOpenMenu() != nullptr; }));
            window.pumpFor (50);
            ASSERT_TRUE (window.showsAsWholePaint (c.control)) << "the hover outline shows while the menu is open";
            juce::Component::SafePointer<juce::Component> menu (findOpenMenu());
            ASSERT_LT (c.menuRow, menu->getNumChildComponents());
            ASSERT_TRUE (movePointerOnto (*menu->getChildComponent (c.menuRow), window));
            window.pumpFor (100);
            ASSERT_NE (menu, nullptr) << "the menu is still open";
            menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            ASSERT_TRUE (window.pumpUntil ([&menu]
                                           { return menu == nullptr; }));

            if (c.opensSaveDialog)
            {
                ASSERT_TRUE (window.pumpUntil ([]
                                               { return dynamic_cast<juce::AlertWindow*> (findOpenMenu()) != nullptr; }));
                window.pumpFor (50);
                dynamic_cast<juce::AlertWindow*> (findOpenMenu())->triggerButtonClick ("CANCEL");
            }

            ASSERT_TRUE (window.pumpUntil ([]
                                           { return findOpenMenu() == nullptr; }));

            // Away, over the gain readout.
            ASSERT_TRUE (movePointerOnto (content.fader, window));
            window.pumpFor (100);
            EXPECT_FALSE (c.control.isMouseOver());
            EXPECT_TRUE (window.showsAsWholePaint (c.control)) << "the hover outline is gone";
        }
    }

    // Automation out was chosen once in each theme.
    EXPECT_FALSE (processor.autoOut.load());
}

TEST_F (ZavaEditorWindowTest, TheSaveDialogShowsNamesInOtherScripts)
{
    for (const auto& name : namesInOtherScripts())
    {
        // The dialog proposes the current preset's name.
        processor.presetManager.currentPresetName = name;
        const auto dialog = PresetManager::createSavePresetDialog (processor.presetManager.getSaveDialogContent(), editor.get());
        auto* nameField = dialog->getTextEditor ("name");
        ASSERT_NE (nameField, nullptr);
        ASSERT_EQ (nameField->getText(), name);

        EXPECT_TRUE (drawsEveryGlyph ({ nameField->getWidth(), nameField->getHeight() },
                                      nameField->findColour (juce::TextEditor::textColourId), name,
                                      [nameField] (juce::Graphics& g, const juce::String& text)
                                      {
                                          nameField->setText (text, false);
                                          nameField->paintEntireComponent (g, false);
                                      }));
    }
}

// The tests below reach freed memory if a menu callback holds the content
// itself; that shows as a crash, or under valgrind or a sanitizer.
TEST_F (ZavaEditorWindowTest, ClosingWithTheSettingsMenuOpenIsSafe)
{
    closeTheEditorWithTheMenuOf (editor->getZavaContent().header.settingsButton);
    EXPECT_FALSE (processor.autoOut.load());
}

TEST_F (ZavaEditorWindowTest, ClosingWithThePresetMenuOpenIsSafe)
{
    closeTheEditorWithTheMenuOf (editor->getZavaContent().header.presetBox);
    EXPECT_EQ (processor.presetManager.currentPresetName, "Default");
}

TEST_F (ZavaEditorWindowTest, TheSaveDialogOutlivesTheEditorAndStillSaves)
{
    click (editor->getZavaContent().header.presetBox);
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
    chooseFromOpenMenu ((int) processor.presetManager.factoryPresets.size() + 1);
    ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::AlertWindow*> (findOpenMenu()) != nullptr; }));

    // The editor's look-and-feel goes with the editor; the dialog stays, in JUCE's look.
    editor.reset();
    pumpMessages (50);
    auto* dialog = dynamic_cast<juce::AlertWindow*> (findOpenMenu());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (&dialog->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());

    dialog->getTextEditor ("name")->setText ("After Closing");
    dialog->triggerButtonClick ("SAVE");
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() == nullptr; }));
    pumpMessages (50);

    EXPECT_EQ (processor.presetManager.currentPresetName, "After Closing");
    EXPECT_TRUE (PresetManager::getPresetFolder().getChildFile ("After Closing.zovi").existsAsFile());
}

TEST_F (ZavaEditorWindowTest, SaveDialogFinishingAfterTheEditorClosedIsSafe)
{
    auto& presets = processor.presetManager;
    std::function<void()> pendingDone;
    presets.openSaveDialog = [&] (juce::Component*, std::function<void()> onDone) { pendingDone = std::move (onDone); };

    click (editor->getZavaContent().header.presetBox);
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));

    // "Save preset..." follows the ten factory presets.
    chooseFromOpenMenu ((int) presets.factoryPresets.size() + 1);
    ASSERT_TRUE (pumpUntil ([&] { return pendingDone != nullptr; }));

    editor.reset();
    ASSERT_TRUE (presets.savePreset ("Late Save"));
    pendingDone();
    EXPECT_EQ (presets.currentPresetName, "Late Save");
}
