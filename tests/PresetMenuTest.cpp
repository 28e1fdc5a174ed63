/*
 * Tests the preset menu end to end: which entries it holds, what a chosen entry id does, and how
 * the save dialog's answer becomes a file. The fixture runs a real processor over a temporary home
 * and replaces the dialog and the folder opener with hooks that record their calls. Tests build a
 * menu or pass an id to the result handler, then compare the current preset name, the "target"
 * parameter, the recorded calls and the files on disk. Where the default folder opener itself is
 * under test, a second processor keeps its own hook and a script on the PATH plays xdg-open.
 */
#include "processor/Platform.h"
#include "processor/ZavaProcessor.h"
#include "TestSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    /** One line per menu entry: "[HEADER]", "-", or "<id> <text>" with " *" when ticked. */
    juce::StringArray describe (const juce::PopupMenu& menu)
    {
        juce::StringArray lines;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            // The tick comes before the disabled mark, so a ticked but disabled entry would read
            // "6 Ballad * (disabled)" and be missed by the tests that look for lines ending in "
            // *".
            if (item.isSectionHeader)
                lines.add ("[" + item.text + "]");
            else if (item.isSeparator)
                lines.add ("-");
            else
                lines.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : "")
                           + (item.isEnabled ? "" : " (disabled)"));
        }

        return lines;
    }

    // The expected factory part of the menu. Ids are the list position plus one, so "Default" is 1
    // and "Audiobook" is 10. Without an argument nothing is ticked, because no factory name is
    // empty.
    juce::StringArray factoryLines (const juce::String& tickedName = {})
    {
        const char* names[] = { "Default", "Pop Vocal", "Rap Steady", "Podcast Even", "Gentle Zava",
                                "Ballad", "Hard Control", "Follow The Beat", "Live Vocal", "Audiobook" };
        juce::StringArray lines { "[FACTORY]" };

        for (int i = 0; i < 10; ++i)
            lines.add (juce::String (i + 1) + " " + names[i] + (tickedName == names[i] ? " *" : ""));

        return lines;
    }

    // The separator belongs to the actions and is expected even when there are no user presets
    // above it.
    const juce::StringArray actionLines { "-", "5000 Save preset...", "5001 Open presets folder" };

    /** A stand-in for the desktop's opener, first on the PATH while the object lives:
        it writes down its arguments and stays a while, as a file browser would. */
    struct OpenerStandIn
    {
        // Expects an existing folder whose path has no single quote, since the script puts its
        // paths between single quotes. The old PATH is copied into a string before setenv replaces
        // it, as the pointer from getenv need not survive that call.
        explicit OpenerStandIn (const juce::File& folder)
            : bin (folder.getChildFile ("bin")),
              arguments (folder.getChildFile ("arguments")),
              finished (folder.getChildFile ("finished")),
              previousPath (std::getenv ("PATH"))
        {
            const auto quoted = [] (const juce::File& file) { return "'" + file.getFullPathName() + "'"; };
            const auto program = bin.getChildFile ("xdg-open");

            // The script writes the argument count, then one argument per line, into a ".part"
            // file and renames it, so "arguments" never appears half written. "finished" follows
            // after half a second, which gives tests a way to tell a caller that waits from one
            // that does not. The explicit "\n" keeps the "#!" line free of a carriage return.
            // EXPECT is used because the ASSERT macros return from the function and cannot be used
            // in a constructor.
            EXPECT_TRUE (bin.createDirectory()
                         && program.replaceWithText ("#!/bin/sh\n"
                                                     "printf '%s\\n' \"$#\" \"$@\" > " + quoted (arguments) + ".part\n"
                                                     "mv " + quoted (arguments) + ".part " + quoted (arguments) + "\n"
                                                     "sleep 0.5\n"
                                                     "touch " + quoted (finished) + "\n",
                                                     false, false, "\n")
                         && program.setExecutePermission (true));

            ::setenv ("PATH", (bin.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
        }

        // PATH belongs to the whole process, so without this later tests would still find the
        // script. Objects whose lives overlap must end in reverse order of creation.
        ~OpenerStandIn()
        {
            ::setenv ("PATH", previousPath.toRawUTF8(), 1);
        }

        // Members are initialised in this order, whatever the order of the initialiser list. The
        // constructor body relies on all four being set.
        const juce::File bin, arguments, finished;
        const juce::String previousPath;
    };

    /** Whether the condition holds within ten seconds. */
    bool waitFor (const std::function<bool()>& condition)
    {
        // A thousand pauses of 10 ms make up the ten seconds. The condition is asked again after
        // the loop, so it must bear being called once more after it has already returned true.
        for (int i = 0; i < 1000 && ! condition(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        return condition();
    }

    /** The processes whose parent is this one, finished ones not yet reaped among them. */
    int numberOfChildProcesses()
    {
        const auto self = (int) ::getpid();
        int count = 0;
        std::error_code error;

        // With the error code given, a /proc that cannot be opened yields an empty range and a
        // count of 0 instead of an exception.
        for (const auto& entry : std::filesystem::directory_iterator ("/proc", error))
        {
            // Entries that are not processes, and processes that ended since the listing, leave
            // the string empty. No bracket is then found and the entry is skipped.
            std::ifstream statFile (entry.path() / "stat");
            std::string stat;
            std::getline (statFile, stat);

            // The state and the parent follow the command name, which may hold anything.
            const auto nameEnd = stat.rfind (')');

            if (nameEnd == std::string::npos)
                continue;

            // Searching from the end copes with brackets in the name: "42 (a) b) S 17 ..." is cut
            // after the last bracket, leaving " S 17 ...", which reads as state S and parent 17.
            std::istringstream fields (stat.substr (nameEnd + 1));
            char state = 0;
            int parent = 0;

            if (fields >> state >> parent && parent == self)
                ++count;
        }

        return count;
    }

    // Gives every test its own home and processor, so names, files and recorded calls do not carry
    // over from one test to the next.
    class PresetMenu : public ::testing::Test
    {
    protected:
        PresetMenu()
        {
            // Keeps the done action instead of running it, so a test can decide when the dialog is
            // finished. The hooks hold a pointer to the fixture, which owns the processor they are
            // installed in.
            presets.openSaveDialog = [this] (juce::Component* target, std::function<void()> onDone)
            {
                ++saveDialogsOpened;
                saveDialogTarget = target;
                saveDialogDone = std::move (onDone);
            };

            presets.openFolderInBrowser = [this] (const juce::File& folder) { openedFolders.add (folder); };
        }

        // Works out the path without creating anything, so tests can start from a missing folder.
        juce::File presetFolder() const
        {
            return home.getDocuments().getChildFile ("RAROVUZ").getChildFile ("VAV-ZAVA").getChildFile ("Presets");
        }

        // Writes a preset that sets the "target" parameter alone, creating the folder on the way.
        // The file name without its extension becomes the preset name.
        juce::File writePreset (const juce::String& name, float target) const
        {
            presetFolder().createDirectory();
            auto file = presetFolder().getChildFile (name + ".zovi");
            file.replaceWithText ("<DARODIDEV product=\"VAV-ZAVA\"><P id=\"target\" v=\"" + juce::String (target)
                                  + "\"/></DARODIDEV>");
            return file;
        }

        // The order matters: the home is built before the processor and outlives it, and the
        // reference below needs the processor to exist.
        TemporaryHome home;
        ZavaProcessor processor;
        PresetManager& presets = processor.presetManager;

        int saveDialogsOpened = 0;
        juce::Component* saveDialogTarget = nullptr;
        std::function<void()> saveDialogDone;
        juce::Array<juce::File> openedFolders;
    };
}

// An empty file list gives no "[MY PRESETS]" header at all, and a fresh processor has "Default"
// ticked.
TEST_F (PresetMenu, WithoutUserFilesHoldsFactoryPresetsAndTheTwoActions)
{
    auto expected = factoryLines ("Default");
    expected.addArray (actionLines);

    EXPECT_EQ (describe (presets.buildPresetMenu ({})), expected);
}

TEST_F (PresetMenu, UserFilesFollowUnderTheirOwnHeader)
{
    // These files are never written, as the menu is built from names alone. "Live.Vocal.zovi"
    // shows that just the last extension is dropped, and "Pop Vocal.zovi" that a factory name is
    // still listed among the user's own.
    const juce::Array<juce::File> files { presetFolder().getChildFile ("Live.Vocal.zovi"),
                                          presetFolder().getChildFile ("Mine.zovi"),
                                          presetFolder().getChildFile ("Pop Vocal.zovi") };
    presets.currentPresetName = "Mine";

    auto expected = factoryLines();
    // User ids are 1000 plus the index in the file array, so the same array must be passed back
    // when the result is handled.
    expected.addArray ({ "[MY PRESETS]", "1000 Live.Vocal", "1001 Mine *", "1002 Pop Vocal" });
    expected.addArray (actionLines);

    EXPECT_EQ (describe (presets.buildPresetMenu (files)), expected);
}

TEST_F (PresetMenu, TicksMatchNamesExactly)
{
    const juce::Array<juce::File> files { presetFolder().getChildFile ("Pop Vocal.zovi") };

    // The tick goes by name, not by origin: "Pop Vocal" marks both the factory entry and the file.
    // A different case, an unknown name or an empty one marks nothing.
    const std::pair<const char*, juce::StringArray> cases[] = {
        { "Pop Vocal", { "2 Pop Vocal *", "1000 Pop Vocal *" } },
        { "Ballad", { "6 Ballad *" } },
        { "pop vocal", {} },
        { "Gone", {} },
        { "", {} },
    };

    for (const auto& [name, expectedTicked] : cases)
    {
        presets.currentPresetName = name;
        juce::StringArray ticked;

        for (const auto& line : describe (presets.buildPresetMenu (files)))
            if (line.endsWith (" *"))
                ticked.add (line);

        EXPECT_EQ (ticked, expectedTicked) << '"' << name << '"';
    }
}

TEST_F (PresetMenu, AUserFileWithAFactoryNameIsTickedWithItOnceLoaded)
{
    const juce::Array<juce::File> files { writePreset ("Ballad", -12.0f) };
    // Item 1000 is the first file. Loading it makes "Ballad" the current name, which is all the
    // menu compares, so both entries of that name end up ticked. A null target and an empty done
    // action are accepted here.
    presets.handlePresetMenuResult (PresetManager::userPresetItemBase, files, nullptr, {});

    juce::StringArray ticked;

    for (const auto& line : describe (presets.buildPresetMenu (files)))
        if (line.endsWith (" *"))
            ticked.add (line);

    EXPECT_EQ (ticked, juce::StringArray ({ "6 Ballad *", "1000 Ballad *" }));
}

TEST_F (PresetMenu, ListsAtMostTheUserItemsThatFitBelowTheActions)
{
    // Ids 1000 to 4999 leave room for 4000 files before the save action at 5000. The literal ids
    // expected below depend on this value.
    static_assert (PresetManager::maxUserPresetsInMenu == 4000);

    // The menu only needs the names; the files themselves need not exist.
    juce::Array<juce::File> files;

    // Three files more than fit, padded to five digits so that the last one listed is easy to
    // name: P03999, with P04000 to P04002 left out.
    for (int j = 0; j < PresetManager::maxUserPresetsInMenu + 3; ++j)
        files.add (presetFolder().getChildFile ("P" + juce::String (j).paddedLeft ('0', 5) + ".zovi"));

    const auto lines = describe (presets.buildPresetMenu (files));
    // indexOf gives -1 for a missing header, which becomes 0 here and is caught by the assertion.
    // Otherwise this is 12, after the factory header, ten presets and the user header, so the menu
    // has 12 + 4000 + 3 = 4015 lines.
    const auto firstUser = lines.indexOf ("[MY PRESETS]") + 1;

    ASSERT_GT (firstUser, 0);
    EXPECT_EQ (lines.size(), firstUser + PresetManager::maxUserPresetsInMenu + actionLines.size());
    EXPECT_EQ (lines[firstUser], "1000 P00000");
    EXPECT_EQ (lines[firstUser + PresetManager::maxUserPresetsInMenu - 1], "4999 P03999");
    EXPECT_EQ (lines[lines.size() - 2], "5000 Save preset...");
    EXPECT_EQ (lines[lines.size() - 1], "5001 Open presets folder");
}

// Ids 1 to 4999 run the done action once, even where no preset stands behind the number. Ids
// outside that range do not run it, and 5000 and 5001 lead to the hooks instead.
TEST_F (PresetMenu, ResultHandlerActsByRange)
{
    struct Case
    {
        int itemId;
        juce::String expectedName;
        float expectedTarget;
        bool expectDone;
        int expectedSaveDialogs;
        int expectedFolderOpenings;
    };

    // The rows sit on the edges of the ranges. With ten factory presets 11 and 999 match nothing,
    // and with two files 1002 and 4999 are past the end of the array. JUCE reports 0 for a menu
    // closed without a choice.
    const Case cases[] = {
        { 0, "Before", -25.0f, false, 0, 0 },
        { -1, "Before", -25.0f, false, 0, 0 },
        { 1, "Default", -18.0f, true, 0, 0 },
        { 3, "Rap Steady", -15.0f, true, 0, 0 },
        { 10, "Audiobook", -20.0f, true, 0, 0 },
        { 11, "Before", -25.0f, true, 0, 0 },
        { 999, "Before", -25.0f, true, 0, 0 },
        { 1000, "First", -10.0f, true, 0, 0 },
        { 1001, "Second", -11.0f, true, 0, 0 },
        { 1002, "Before", -25.0f, true, 0, 0 },
        { 4999, "Before", -25.0f, true, 0, 0 },
        { 5000, "Before", -25.0f, false, 1, 0 },
        { 5001, "Before", -25.0f, false, 0, 1 },
        { 5002, "Before", -25.0f, false, 0, 0 },
        { 100000, "Before", -25.0f, false, 0, 0 },
    };

    const juce::Array<juce::File> files { writePreset ("First", -10.0f), writePreset ("Second", -11.0f) };
    juce::Component target;

    for (const auto& c : cases)
    {
        // Each row starts from a name and a value that no preset in the table has, so an id that
        // should change nothing cannot pass by chance and the previous row leaves no trace.
        auto* parameter = processor.parameters.getParameter ("target");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (-25.0f));
        presets.currentPresetName = "Before";
        saveDialogsOpened = 0;
        openedFolders.clear();

        int done = 0;
        presets.handlePresetMenuResult (c.itemId, files, &target, [&done] { ++done; });

        EXPECT_EQ (presets.currentPresetName, c.expectedName) << c.itemId;
        EXPECT_FLOAT_EQ (plainValue (processor, "target"), c.expectedTarget) << c.itemId;
        EXPECT_EQ (done, c.expectDone ? 1 : 0) << c.itemId;
        EXPECT_EQ (saveDialogsOpened, c.expectedSaveDialogs) << c.itemId;
        EXPECT_EQ (openedFolders.size(), c.expectedFolderOpenings) << c.itemId;
    }
}

TEST_F (PresetMenu, SaveItemHandsTargetAndDoneActionToTheDialog)
{
    juce::Component target;
    int done = 0;
    presets.handlePresetMenuResult (PresetManager::savePresetItemId, {}, &target, [&done] { ++done; });

    ASSERT_EQ (saveDialogsOpened, 1);
    EXPECT_EQ (saveDialogTarget, &target);
    // Calling an empty std::function throws, so the test stops here if no action was handed over.
    // Up to this point the action must not have run: it belongs to the dialog's end, not its
    // opening.
    ASSERT_NE (saveDialogDone, nullptr);
    EXPECT_EQ (done, 0);

    saveDialogDone();
    EXPECT_EQ (done, 1);
}

TEST_F (PresetMenu, OpenFolderItemOpensAFolderOrALinkToOne)
{
    struct Case
    {
        const char* name;
        std::function<void()> make;
    };

    // An ASSERT inside these lambdas returns from the lambda alone. The failure is recorded, but
    // the loop goes on with that row.
    const Case cases[] = {
        { "a folder, created by the item", [this] { ASSERT_FALSE (presetFolder().exists()); } },
        { "a link to a folder",
          [this]
          {
              const auto elsewhere = home.getHome().getChildFile ("Elsewhere");
              ASSERT_TRUE (elsewhere.createDirectory());
              ASSERT_TRUE (presetFolder().getParentDirectory().createDirectory());
              // The link takes the place of the preset folder itself, so its parent has to exist
              // first.
              ASSERT_TRUE (elsewhere.createSymbolicLink (presetFolder(), true));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        removeRecursively (presetFolder());
        c.make();
        openedFolders.clear();

        int done = 0;
        presets.handlePresetMenuResult (PresetManager::openPresetFolderItemId, {}, nullptr, [&done] { ++done; });

        ASSERT_EQ (openedFolders.size(), 1);
        // For the link, the path handed over is still the preset folder's own and not that of the
        // folder it leads to.
        EXPECT_EQ (openedFolders[0], presetFolder());
        EXPECT_TRUE (Platform::isFolder (openedFolders[0]));
        // Opening a folder changes no preset, so the done action is not run.
        EXPECT_EQ (done, 0);
    }
}

TEST_F (PresetMenu, OpenFolderItemLeavesAnythingElseAlone)
{
    // Run, the program leaves this file behind.
    const auto ran = home.getHome().getChildFile ("ran");
    const auto program = "#!/bin/sh\ntouch '" + ran.getFullPathName() + "'\n";

    // Returns whether the set-up worked, so that a row whose file could not be made fails instead
    // of passing because there was nothing to run.
    const auto writeProgram = [&] (const juce::File& file)
    {
        return file.replaceWithText (program, false, false, "\n") && file.setExecutePermission (true);
    };

    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
    };

    const Case cases[] = {
        { "an executable file", writeProgram },
        { "a link to an executable file",
          [&] (const juce::File& path)
          {
              const auto target = home.getHome().getChildFile ("program");
              return writeProgram (target) && target.createSymbolicLink (path, true);
          } },
        { "a plain file", [] (const juce::File& path) { return path.replaceWithText ("not a folder"); } },
        // JUCE's File::isDirectory takes a socket for a folder.
        { "a socket",
          [] (const juce::File& path)
          {
              sockaddr_un address {};
              address.sun_family = AF_UNIX;
              const auto bytes = path.getFullPathName().toStdString();

              // The address is zero-filled and the path must be shorter than its field, which
              // leaves at least one zero byte to end it. A longer path fails the row's set-up.
              if (bytes.size() >= sizeof (address.sun_path))
                  return false;

              std::memcpy (address.sun_path, bytes.data(), bytes.size());
              const auto fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
              const auto bound = fd >= 0 && ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;

              // Closing the descriptor does not remove the socket's file, so the path still names
              // a socket when the item is chosen.
              if (fd >= 0)
                  ::close (fd);

              return bound;
          } },
        { "a link that leads nowhere",
          [this] (const juce::File& path) { return home.getHome().getChildFile ("gone").createSymbolicLink (path, true); } },
    };

    // The item as it is shipped, with the desktop's opener stood in for.
    const OpenerStandIn opener (home.getHome());
    // The fixture's processor has its opener replaced and so shows just whether the hook is
    // called. This one keeps the default hook, which would reach the script on the PATH.
    ZavaProcessor shipped;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clears what the previous row put at this path, then makes sure the parent exists for the
        // next one.
        removeRecursively (presetFolder());
        ASSERT_TRUE (presetFolder().getParentDirectory().createDirectory());
        ASSERT_TRUE (c.make (presetFolder()));
        openedFolders.clear();

        int done = 0;
        presets.handlePresetMenuResult (PresetManager::openPresetFolderItemId, {}, nullptr, [&done] { ++done; });
        shipped.presetManager.handlePresetMenuResult (PresetManager::openPresetFolderItemId, {}, nullptr, [&done] { ++done; });

        EXPECT_TRUE (openedFolders.isEmpty());
        EXPECT_EQ (numberOfChildProcesses(), 0) << "something was started";
        EXPECT_FALSE (ran.exists());
        EXPECT_FALSE (opener.arguments.exists());
        EXPECT_FALSE (Platform::isFolder (presetFolder())) << "the path is left as it was";
        EXPECT_EQ (done, 0);
    }
}

// Checks the default opener with a real child process: what it receives, that the caller does not
// wait, and that the child is collected once it ends.
TEST_F (PresetMenu, DefaultOpenerHandsTheFolderAloneToXdgOpenAndLeavesNoChildBehind)
{
    const OpenerStandIn opener (home.getHome());

    // A shell would expand, split or cut this name.
    const auto folder = home.getDocuments().getChildFile ("it's \"odd\" $(touch ran) ; a|b & <c> *");
    ASSERT_TRUE (folder.createDirectory());

    ZavaProcessor fresh;
    // The script takes at least half a second, so returning within 100 ms shows that the call does
    // not wait for it.
    EXPECT_LT (durationOf ([&] { fresh.presetManager.openFolderInBrowser (folder); }), std::chrono::milliseconds (100))
        << "the browser is not waited for";

    // "finished" is the last thing the script makes, so once it exists the arguments file is
    // complete. The leading "1" in that file is the argument count.
    EXPECT_TRUE (waitFor ([&] { return opener.finished.exists(); }));
    EXPECT_EQ (opener.arguments.loadFileAsString(), "1\n" + folder.getFullPathName() + "\n");
    // A process that has ended stays in /proc until its parent collects it, so reaching zero
    // proves more than that the script has stopped.
    EXPECT_TRUE (waitFor ([] { return numberOfChildProcesses() == 0; })) << "a zombie is left";
}

TEST_F (PresetMenu, ChoosingAFileThatVanishedChangesNothingButRunsTheDoneAction)
{
    // The array plays the list the menu was shown with, and the file disappears between showing
    // and choosing.
    const auto file = writePreset ("Gone Soon", -10.0f);
    const juce::Array<juce::File> shown { file };
    file.deleteFile();

    presets.currentPresetName = "Ballad";
    int done = 0;
    presets.handlePresetMenuResult (PresetManager::userPresetItemBase, shown, nullptr, [&done] { ++done; });

    EXPECT_EQ (presets.currentPresetName, "Ballad");
    // The name was set by hand without loading anything, so the parameter still has the -18 of the
    // "Default" preset.
    EXPECT_FLOAT_EQ (plainValue (processor, "target"), -18.0f);
    EXPECT_EQ (done, 1);
}

TEST_F (PresetMenu, ChoosingTheCurrentFactoryPresetRecallsItAgain)
{
    presets.loadFactoryPreset (1);
    // Attached after the first load, so the 13 * 3 = 39 events come from the second one alone.
    // Choosing the preset that is already current is therefore not skipped.
    GestureRecorder recorder (processor);
    presets.handlePresetMenuResult (PresetManager::factoryPresetItemId (1), {}, nullptr, {});

    EXPECT_EQ (presets.currentPresetName, "Pop Vocal");
    EXPECT_EQ (recorder.events.size(), 13u * 3u);
}

TEST_F (PresetMenu, HandlerWorksWithoutADoneAction)
{
    // factoryPresetItemId takes a zero-based index: 5 gives id 6, "Ballad". The empty done action
    // must be checked before it is called, or the call would throw.
    presets.handlePresetMenuResult (PresetManager::factoryPresetItemId (5), {}, nullptr, {});
    EXPECT_EQ (presets.currentPresetName, "Ballad");
}

TEST_F (PresetMenu, SaveDialogContent)
{
    // Just the exact name "Default" is replaced by a proposal of its own. "default" and the empty
    // name are passed on as they are.
    const std::pair<const char*, const char*> cases[] = {
        { "Default", "My preset" },
        { "Ballad", "Ballad" },
        { "default", "default" },
        { "", "" },
    };

    for (const auto& [current, proposed] : cases)
    {
        presets.currentPresetName = current;
        const auto content = presets.getSaveDialogContent();

        EXPECT_EQ (content.title, "Save preset");
        EXPECT_EQ (content.message, "Name for your preset:");
        EXPECT_EQ (content.textEditorName, "name");
        EXPECT_EQ (content.initialText, proposed) << '"' << current << '"';

        ASSERT_EQ (content.buttons.size(), 2u);
        // The result numbers are what the dialog hands to savePresetFromDialog, where 1 saves.
        // Return and Escape give the same results as the buttons.
        EXPECT_EQ (content.buttons[0].text, "SAVE");
        EXPECT_EQ (content.buttons[0].result, 1);
        EXPECT_EQ (content.buttons[0].shortcut, juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_EQ (content.buttons[1].text, "CANCEL");
        EXPECT_EQ (content.buttons[1].result, 0);
        EXPECT_EQ (content.buttons[1].shortcut, juce::KeyPress (juce::KeyPress::escapeKey));
    }
}

TEST_F (PresetMenu, SaveDialogPaths)
{
    struct Case
    {
        const char* name;
        int result;
        juce::String typed;
        juce::String expectedFile;
    };

    // A file appears only for result 1 with a name that is more than blanks. In the other rows the
    // current name stays and the done action is not run.
    const Case cases[] = {
        { "SAVE", 1, "Night Take", "Night Take.zovi" },
        { "CANCEL", 0, "Night Take", {} },
        { "dismissed otherwise", -1, "Night Take", {} },
        { "SAVE with an empty name", 1, "", {} },
        { "SAVE with a name of blanks", 1, "    ", {} },
    };

    for (const auto& c : cases)
    {
        // Removes the presets together with their parent folder, so a file found below was written
        // by this row. It also means that saving has to create the folders itself.
        presetFolder().getParentDirectory().deleteRecursively();
        presets.currentPresetName = "Before";
        int done = 0;

        presets.savePresetFromDialog (c.result, c.typed, [&done] { ++done; });

        const auto files = presetFolder().findChildFiles (juce::File::findFiles, false);

        if (c.expectedFile.isEmpty())
        {
            EXPECT_TRUE (files.isEmpty()) << c.name;
            EXPECT_EQ (presets.currentPresetName, "Before") << c.name;
            EXPECT_EQ (done, 0) << c.name;
        }
        else
        {
            ASSERT_EQ (files.size(), 1) << c.name;
            EXPECT_EQ (files[0].getFileName(), c.expectedFile) << c.name;
            EXPECT_EQ (presets.currentPresetName, files[0].getFileNameWithoutExtension()) << c.name;
            EXPECT_EQ (done, 1) << c.name;
        }
    }
}

// Follows the name through the whole chain: choosing the item sets it before the handler returns,
// the dialog proposes it, and saving writes "Ballad.zovi" although a factory preset has the same
// name.
TEST_F (PresetMenu, SavingAtOnceAfterChoosingAPresetUsesItsName)
{
    presets.handlePresetMenuResult (PresetManager::factoryPresetItemId (5), {}, nullptr, {});
    presets.savePresetFromDialog (PresetManager::saveButtonResult, presets.getSaveDialogContent().initialText, {});

    EXPECT_TRUE (presetFolder().getChildFile ("Ballad.zovi").existsAsFile());
    EXPECT_EQ (presets.currentPresetName, "Ballad");
}
