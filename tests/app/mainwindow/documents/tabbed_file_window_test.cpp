// The tab containers without a display: the tab menu and its enabling, what
// the container's commands report, closing tabs, reusing an untouched empty
// window, and unique names among the main window's files.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/paint/dialogs/popup_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a window on a document at `path` whose sound is `frames` frames of 44.1 kHz stereo
// silence. One segment under kSilenceCacheId gives the sound its length, so these tests need no
// audio files. `sound` is a local passed by address and is gone once this returns.
std::unique_ptr<KRFileWindow> Window(const char* path, LSoundTime frames = 100)
{
    LCutListAudio sound;
    sound.SetFormat(44100, 2);
    // A count of 0 adds no segment, so the sound has a format but no audio. The reuse test depends
    // on that for its empty window.
    if (frames > 0) {
        LCutListSegment silence;
        silence.id = kSilenceCacheId;
        silence.length = frames;
        sound.SetSingleSegment(silence, 44100, 2);
    }
    return std::make_unique<KRFileWindow>(nullptr, path, &sound);
}

// Stands in for the main window and only writes down what the container reports. An event becomes
// its number, followed by the window's path when there is one: "125" or "108 /music/a.wav". The
// container argument is dropped, so two containers with the same owner write into one list.
struct RecordingOwner : KRTabContainerOwner
{
    void OnContainerEvent(int32_t event, KRTabbedFileWindow*, KRFileWindow* window) override
    {
        // The path is copied as text at the time of the event, so the record stays readable
        // whatever happens to the window later.
        events.push_back(std::to_string(event) + (window ? " " + window->Document()->path : ""));
    }
    void OnContainerCommand(int32_t command) override { commands.push_back(command); }
    std::vector<std::string> events;
    std::vector<int32_t> commands;
};

// Paths handed to the reveal function. It sits at namespace level because the lambda that fills it
// captures nothing; the test clears it before use.
std::vector<std::string> gRevealed;

// The strip's record of the container's tab i.
DocumentTab* StripTab(const KRTabbedFileWindow& container, size_t i)
{
    // The strip knows a tab by its window's address taken as an integer, so the lookup follows the
    // window and not the position in the strip. `i` must be a valid index into container.tabs.
    return container.tabStrip.FindTab(uint64_t(reinterpret_cast<uintptr_t>(container.tabs[i].window)));
}

using TabbedFileWindow = ShellSandbox;

TEST_F(TabbedFileWindow, TheTabMenuListsItsCommandsInOrderEnabledAsTheTabAllows)
{
    KRTabbedFileWindow container;
    container.Append(Window("/music/a.wav"));
    // Cleared by hand so that "Save File" is expected off; the second half of the test sets the
    // flag to see it on.
    container.windows.back()->Document()->modified = 0;
    // Flattens a tab's menu into one string per row: "-" for a separator, otherwise command number
    // and text, with " (off)" when disabled. One comparison then covers order, numbers, wording
    // and enabling.
    auto menuOf = [&container](int tab) {
        LMenuRecord menu;
        container.BuildTabMenu(tab, &menu);
        std::vector<std::string> rows;
        for (LMenuItemRecord* item = menu.first; item; item = item->next)
            rows.push_back(item->kind == kMenuItemSeparator
                               ? "-"
                               : std::to_string(item->command) + " " + item->text +
                                     (item->enabled ? "" : " (off)"));
        return rows;
    };
    // Two rows are off for different reasons: the file is unmodified, and there is no other tab to
    // close. Reveal is on because the path has a folder.
    EXPECT_EQ(menuOf(0),
              (std::vector<std::string>{"10680 Save File (off)", "10671 New File", "10672 Close File",
                                        "10676 Close All Tabs But This (off)", "-", "10673 Reveal in Finder",
                                        "10677 Copy Tab Audio To Clipboard", "-", "10678 Tile Tab Horizontal",
                                        "10679 Tile Tab Vertical"}));
    // A second, modified tab without a folder flips the three rows checked below. Separators count
    // as rows, so Reveal is at index 5, after the "-" at 4.
    container.Append(Window("Untitled_1"));
    container.windows.back()->Document()->modified = 1;
    const std::vector<std::string> second = menuOf(1);
    EXPECT_EQ(second[0], "10680 Save File");
    EXPECT_EQ(second[3], "10676 Close All Tabs But This");
    EXPECT_EQ(second[5], "10673 Reveal in Finder (off)"); // no folder: never saved
}

TEST_F(TabbedFileWindow, CommandsReportToTheMainWindowAndTheOnlyTabClosesTheContainer)
{
    // Declared before the containers that point to it, so it is destroyed after them.
    RecordingOwner owner;
    KRTabbedFileWindow container;
    container.owner = &owner;
    container.Append(Window("/music/a.wav"));
    container.Append(Window("/music/b.wav"));
    // Appending makes the new tab current, so selecting tab 0 below is a real change.
    EXPECT_EQ(container.current, container.tabs[1].window);

    // The strip selects and records its tabs before it sends the commands.
    EXPECT_EQ(container.tabStrip.selected, StripTab(container, 1));
    container.tabStrip.SelectTab(StripTab(container, 0));
    container.OnCommand(kTabSelectedCommand, 0);
    EXPECT_EQ(container.current, container.tabs[0].window);
    // The command carries no tab of its own: the container reads closeClicked for the close button
    // and contextTab for the menu commands. Each must be set before its OnCommand call.
    container.tabStrip.closeClicked = StripTab(container, 1);
    container.OnCommand(kTabCloseButtonCommand, 0);
    container.tabStrip.contextTab = StripTab(container, 0);
    gRevealed.clear();
    SetRevealFunction([](const char* path) {
        gRevealed.push_back(path);
        return true;
    });
    container.OnCommand(kTabMenuReveal, 0);
    // The reveal function is shared by the whole process, so it is taken out again as soon as the
    // one command that needs it has run.
    SetRevealFunction(nullptr);
    container.OnCommand(kTabMenuCloseOthers, 0);
    container.OnCommand(kTabMenuCopyAudio, 0);
    container.OnCommand(kTabNewButtonCommand, 0);
    container.OnCommand(kTabDragEnded, 0);
    container.OnCommand(0, 0); // the new-tab button's Command alternative: nothing
    // The close button reports 107 with b.wav, the tab clicked, although a.wav is current. Close
    // Others and Copy Audio report 139 and 140 with a.wav, the right-clicked tab.
    EXPECT_EQ(owner.events, (std::vector<std::string>{"125", "108 /music/a.wav", "107 /music/b.wav",
                                                      "139 /music/a.wav", "140 /music/a.wav"}));
    EXPECT_EQ(gRevealed, std::vector<std::string>{"/music/a.wav"});
    // The new-tab button and the end of a drag reach the owner as plain commands, without a
    // window, so they are in this list and not among the events.
    EXPECT_EQ(owner.commands, (std::vector<int32_t>{1001, 1057}));

    // Without a right-clicked tab the menu commands do nothing.
    owner.events.clear();
    container.tabStrip.contextTab = nullptr;
    for (int command : {kTabMenuCloseFile, kTabMenuCloseOthers, kTabMenuCopyAudio, kTabMenuSaveFile})
        container.OnCommand(command, 0);
    EXPECT_TRUE(owner.events.empty());

    // One tab: the whole container goes.
    KRTabbedFileWindow single;
    single.owner = &owner;
    single.Append(Window("/music/c.wav"));
    // With two tabs a close was reported as 107 for the one file; here the same wish becomes 72,
    // the container's own close event.
    single.CloseTabFile(0);
    EXPECT_EQ(owner.events, std::vector<std::string>{"72 /music/c.wav"});
}

TEST_F(TabbedFileWindow, TabsFollowTheContainersWindowsTitlesAndRemovals)
{
    KRTabbedFileWindow container;
    container.Append(Window("/music/a.wav"));
    container.Append(Window("/music/b.wav"));
    ASSERT_NE(StripTab(container, 0), nullptr);
    // The label is the path's last part, while the tooltip keeps the whole path.
    EXPECT_STREQ(StripTab(container, 0)->title, "a.wav");
    EXPECT_STREQ(StripTab(container, 1)->toolTip, "/music/b.wav");
    EXPECT_TRUE(StripTab(container, 1)->hasCloseButton);
    EXPECT_EQ(container.tabStrip.selected, StripTab(container, 1));

    // Passing true puts "*" before the name, the mark of a modified file.
    EXPECT_TRUE(container.SetTabTitle(container.tabs[0].window, true));
    EXPECT_STREQ(StripTab(container, 0)->title, "*a.wav");

    // A closed window's tab goes with every state pointer at it.
    DocumentTab* gone = StripTab(container, 1);
    // Points two more of the strip's state pointers at the tab about to go; `selected` is on it
    // already. After the removal `gone` must not be followed.
    container.tabStrip.hovered = container.tabStrip.closePressed = gone;
    // The flag alone removes nothing: RemoveClosedWindows collects the flagged windows and returns
    // how many it took.
    container.windows[1]->closing = true;
    EXPECT_EQ(container.RemoveClosedWindows(), 1);
    EXPECT_EQ(container.tabStrip.tabs, StripTab(container, 0));
    EXPECT_EQ(container.tabStrip.tabs->next, nullptr);
    // Removing the selected tab leaves nothing selected; the neighbour is not picked until
    // SetCurrentFileWindow is called.
    EXPECT_EQ(container.tabStrip.selected, nullptr);
    EXPECT_EQ(container.tabStrip.hovered, nullptr);
    EXPECT_EQ(container.tabStrip.closePressed, nullptr);
    container.SetCurrentFileWindow(container.tabs[0].window);
    EXPECT_EQ(container.tabStrip.selected, StripTab(container, 0));
}

TEST_F(TabbedFileWindow, ALoadedFileTakesOverAnUntouchedEmptyWindowOnly)
{
    MainDialog window;
    window.creationFacet.AttachFileWindow(Window("/tmp/Untitled_1", 0));
    KRFileWindow* empty = window.Documents().GetActiveFileWindow();
    ASSERT_NE(empty, nullptr);
    // The project holds the empty document too, so a takeover has to replace it in two places: the
    // window and the project's list.
    window.filesFacet.project.AddDocument(empty->document, true);

    // Modified: not taken.
    LCutListAudio sound;
    KREditDocumentPtr loaded = KREditDocumentPtr::Adopt(new KREditDocument("/music/song.wav", sound));
    EXPECT_FALSE(window.filesFacet.ReuseEmptyActiveWindow(loaded));

    // The refusal above came while the flag was still set; clearing it is what makes this window
    // count as untouched.
    empty->Document()->modified = 0;
    // The window object stays and only its document changes, hence one open file, the same window
    // pointer and a project count still at 1.
    EXPECT_TRUE(window.filesFacet.ShowLoadedDocument(loaded, false, false));
    EXPECT_EQ(window.creationFacet.GetOpenFileCount(), 1);
    EXPECT_EQ(window.Documents().GetActiveFileWindow(), empty);
    EXPECT_EQ(empty->Document(), loaded.Get());
    ASSERT_EQ(window.filesFacet.project.Count(), 1u);
    EXPECT_EQ(window.filesFacet.project.documents[0].Get(), loaded.Get());
    EXPECT_EQ(window.creationFacet.activeContainer->tabs[0].fileName, "song.wav");

    // A window with audio is not taken: the next file gets its own.
    KREditDocumentPtr next = KREditDocumentPtr::Adopt(new KREditDocument("/music/next.wav", sound));
    // Ten frames are enough to make the active window non-empty. The helper window is a temporary
    // that dies at the end of this statement, so its sound has to be taken here.
    loaded->sound = Window("/x", 10)->Document()->sound;
    EXPECT_TRUE(window.filesFacet.ShowLoadedDocument(next, false, true));
    EXPECT_EQ(window.creationFacet.GetOpenFileCount(), 2);
    EXPECT_EQ(window.Documents().GetActiveFileWindow()->Document(), next.Get());
    // Follows from the last argument of ShowLoadedDocument, which was true for this file only.
    EXPECT_EQ(next->readOnly, 1);
    EXPECT_EQ(window.filesFacet.project.Count(), 2u);

    // A new container on request; closing it (72 with its serial) takes its windows away.
    KREditDocumentPtr third = KREditDocumentPtr::Adopt(new KREditDocument("/music/third.wav", sound));
    third->sound = loaded->sound;
    third->modified = 0; // unchanged since loading: no save question
    EXPECT_TRUE(window.filesFacet.ShowLoadedDocument(third, true, false));
    ASSERT_EQ(window.creationFacet.containerList.size(), 2u);
    // The container is named by its serial, not its index. Closing it also takes third.wav out of
    // the project, which is back to two documents.
    EXPECT_TRUE(window.filesFacet.HandleContainerCommand(kContainerCloseEvent, window.creationFacet.containerList[1]->serial));
    EXPECT_EQ(window.creationFacet.containerList.size(), 1u);
    EXPECT_EQ(window.creationFacet.GetOpenFileCount(), 2);
    EXPECT_EQ(window.filesFacet.project.Count(), 2u);
}

TEST_F(TabbedFileWindow, UniqueNamesLookAtEveryOpenWindow)
{
    MainDialog window;
    window.creationFacet.AttachFileWindow(Window("Untitled_1"));
    window.creationFacet.AttachFileWindow(Window("/music/Song_12.wav"));
    std::string out;
    // True means the wanted name was taken and `out` holds another. The number need not go up:
    // Untitled_1 yields Untitled_0, while song_12 yields song_13.
    EXPECT_TRUE(window.filesFacet.MakeUniqueFileName(&out, "Untitled_1", false));
    EXPECT_EQ(out, "Untitled_0");
    // The clash is with "/music/Song_12.wav": folder and letter case are ignored in the
    // comparison, yet the result keeps the case that was asked for.
    EXPECT_TRUE(window.filesFacet.MakeUniqueFileName(&out, "song_12.wav", false));
    EXPECT_EQ(out, "song_13.wav");
    // No open window has this name, so there is nothing to change and the answer is false.
    EXPECT_FALSE(window.filesFacet.MakeUniqueFileName(&out, "Song_13.wav", false));
    EXPECT_EQ(window.filesFacet.FindWindowByFileName("SONG_12.WAV"), window.Documents().GetActiveFileWindow());

    // A sound without a file: a free untitled name.
    LCutListAudio sound;
    window.filesFacet.NewFileWindowForSound(sound);
    EXPECT_EQ(window.Documents().GetActiveFileWindow()->Document()->path, "Untitled"); // free as it is
    // Only the new sound's document is counted: the two windows attached directly at the top were
    // never added to the project.
    EXPECT_EQ(window.filesFacet.project.Count(), 1u);
}

} // namespace
