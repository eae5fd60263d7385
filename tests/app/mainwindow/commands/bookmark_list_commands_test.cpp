// Set Bookmark's name prompt and duplicate check across the open files, the
// bookmark list's opening after a bookmark, and the region list: its rows,
// the events it sends the main window and the region commands with the list
// open or closed. Documents are sox-made files opened into a real cache.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/commands/shown_tool_dialogs.h"

#include "audio/storage/bookmark_side_file.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/commands/bookmarks/bookmark_list.h"
#include "editor/commands/regions/region_export.h"
#include "editor/commands/regions/region_list_dialog.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/suggestion_overlays.h"
#include "image/processing/image_buffer.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/paint/paint_surfaces.h"
#include "tools/regions/region_assembly_dialog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

// The main window with its bookmark prompts and questions scripted and the
// region list's events noted before they are carried out.
class ScriptedDialog : public MainDialog
{
public:
    // Only the region list's own events are noted.
    void OnEvent(int32_t code, int64_t p1, int64_t p2) override
    {
        // Each event becomes its code, then a colon and its ids, rows or single value, such as
        // "98:12,14,15"; codes 93 and 96 stand alone. One string comparison then checks kind,
        // contents and order together.
        std::string e = std::to_string(code);
        if (code == 98 || code == 99) {
            // For 98 and 99 the first parameter points to region ids and the second is their
            // count. The ids are copied into the text here, so nothing of the sender's array is
            // kept after the call.
            const auto* ids = reinterpret_cast<const uint32_t*>(p1);
            for (int64_t i = 0; ids && i < p2; ++i)
                e += (i ? "," : ":") + std::to_string(ids[i]);
        } else if (code == 97) {
            // Event 97 has the same shape but carries row numbers of the list, as signed integers,
            // instead of region ids.
            const auto* rows = reinterpret_cast<const int32_t*>(p1);
            for (int64_t i = 0; rows && i < p2; ++i)
                e += (i ? "," : ":") + std::to_string(rows[i]);
        } else if (code == 85 || code == 95 || code == 124) {
            e += ":" + std::to_string(p1);
        }
        // The window receives other events too, which are passed on without a note, so that the
        // expected lists hold nothing but the region list's own.
        static const int32_t kListEvents[] = {85, 93, 95, 96, 97, 98, 99, 124};
        if (std::find(std::begin(kListEvents), std::end(kListEvents), code) != std::end(kListEvents))
            events.push_back(e);
        // Events 93, 96, 97 and 98 still reach the real window after being noted. That is what
        // makes a delete in the list remove the regions from the project.
        if (code != 85 && code != 95 && code != 99 && code != 124) // those open files, play or ask
            MainDialog::OnEvent(code, p1, p2);
    }
    // Notes the position and plays nothing, so no sound output is needed.
    void Play(LSoundTime position) override { plays.push_back(position); }
    // Names and answers are taken from the front, one for each prompt or question. What the
    // program offered or asked is kept beside them for comparison.
    std::deque<std::string> names;
    std::deque<int> answers;
    std::vector<std::string> offered, questions, events;
    std::vector<LSoundTime> plays;

    // The facets belong to the base class and are already built here, and so are the two dialog
    // members, which are initialised before this body runs.
    ScriptedDialog()
    {
        editCommandsFacet.SetDialogs(&dialogs_);
        toolCommandsFacet.SetDialogs(&namePrompt_);
    }
    ~ScriptedDialog() override
    {
        // The members are destroyed after this body but before the base class, so the facets would
        // otherwise hold pointers to dialogs that no longer exist while MainDialog is torn down.
        toolCommandsFacet.SetDialogs(nullptr);
        editCommandsFacet.SetDialogs(nullptr);
    }

private:
    // The bookmark questions, noted and answered in turn (2 when none is left).
    class Dialogs : public ShownEditDialogs
    {
    public:
        explicit Dialogs(ScriptedDialog& window) : ShownEditDialogs(window, window), window_(window) {}
        int AskBookmarkQuestion(const char* text, const char* title, const char* button1, const char* button2,
                                const char* button3) override
        {
            // Kept as title, text and the three buttons parted by commas. A button that is not
            // given leaves an empty place, so a question with two buttons ends in a comma.
            window_.questions.push_back(std::string(title) + "|" + text + "|" + button1 + "," +
                                        (button2 ? button2 : "") + "," + (button3 ? button3 : ""));
            // 2 is the second button, "Cancel" or "Don't Show" in the questions of this file, so
            // an unexpected question never replaces a bookmark. It still shows up in the list of
            // questions.
            if (window_.answers.empty())
                return 2;
            const int a = window_.answers.front();
            window_.answers.pop_front();
            return a;
        }

    private:
        ScriptedDialog& window_;
    };
    Dialogs dialogs_{*this};
    // The bookmark name prompts, noted and answered from the names in turn
    // (cancelled when none is left).
    class NamePrompt : public ShownToolDialogs
    {
    public:
        explicit NamePrompt(ScriptedDialog& window)
            : ShownToolDialogs(window, window, window.Documents(), window.toolCommandsFacet), window_(window)
        {
        }
        bool AskBookmarkName(std::string* name) override
        {
            // On entry the string holds the name the program proposes; on success it is
            // overwritten with the scripted one. When the script is empty the proposal is left as
            // it was and the prompt counts as cancelled.
            window_.offered.push_back(*name);
            if (window_.names.empty())
                return false;
            *name = window_.names.front();
            window_.names.pop_front();
            return true;
        }

    private:
        ScriptedDialog& window_;
    };
    NamePrompt namePrompt_{*this};
};

class BookmarkListCommands : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Answers each alert with its first button, which is the one that goes ahead in the
        // questions asked here, such as "Delete", "Create" and "Replace". A test that wants a
        // refusal sets its own presenter.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        // The window is entered as the handler of its own events. TearDown takes the entry out
        // before the window is destroyed.
        RegisterWindowEventHandler(&window_, &window_);
        // The bookmark list stays closed unless a case asks for it.
        WriteSettingString(kSettingsCurrentUser, "Settings", "ShowBookmarkList", "0");
    }
    void TearDown() override
    {
        // The lists are closed first, while their parent window and its event handler still exist.
        // Both the dialog and its view are checked, because a test may never have opened the list.
        if (BookmarkDlg* list = window_.regionsFacet.BookmarkListDialog(); list && list->view)
            window_.CloseMDIChild(list->view.get());
        if (RegionDlg* list = window_.editCommandsFacet.RegionListDialog(); list && list->view)
            window_.CloseMDIChild(list->view.get());
        UnregisterWindowEventHandler(&window_);
        window_.DestroyWindow();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        // Queued work left by the closing windows is run out before the base fixture cleans up.
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // Makes a tone of 2 s at 8000 Hz, 16000 frames, and returns its window. The file opened last
    // is the active one, so the order of calls decides which document a command acts on.
    KRFileWindow* Open(const char* name)
    {
        const std::string path = folder_ + "/" + name;
        EXPECT_EQ(system(("sox -n -r 8000 -c 1 -b 16 '" + path + "' synth 2 sine 440").c_str()), 0);
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        return window_.Documents().GetActiveFileWindow();
    }
    static std::vector<std::string> Names(KRFileWindow* w)
    {
        std::vector<std::string> names;
        for (const BookmarkNode& b : w->Document()->bookmarks)
            names.push_back(b.name);
        return names;
    }
    // A setting that was never written reads as an empty string, so it cannot be told from one
    // stored empty.
    static std::string Setting(const char* section, const char* name)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, name, "", text);
        return text;
    }
    // Puts a region straight into the project, without an undo step or an event. It is always tied
    // to "c.wav", so the tests that use it open a file of that name. At 8000 Hz one millisecond is
    // 8 frames: a start of 2000 gives 250.
    RegionNode& AddRegion(const char* name, uint32_t id, LSoundTime start, LSoundTime end)
    {
        RegionNode r;
        r.name = name;
        r.fileName = "c.wav";
        r.id = id;
        r.start = start;
        r.end = end;
        r.rate = 8000;
        r.startMilliseconds = start / 8;
        r.endMilliseconds = end / 8;
        window_.filesFacet.project.regions.push_back(r);
        return window_.filesFacet.project.regions.back();
    }

    ScriptedDialog window_;
    std::vector<std::string> alerts_;
};

// Written in the form AskBookmarkQuestion notes: title, text, then the buttons.
const char* const kExists =
    "Bookmark Exists|A Bookmark by this name already exists.|Replace,Cancel,Edit Name";
const char* const kInvalid = "Bookmarks|Please input a valid name.|New Name,Cancel,";

} // namespace

TEST_F(BookmarkListCommands, DuplicatesInEveryOpenFileAndEmptyNames)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> names;        // typed at each prompt
        std::vector<int> answers;              // to the questions, in turn
        std::vector<std::string> questions;    // asked
        std::vector<std::string> active, a, b; // bookmarks afterwards
        int undoSteps;                         // undo points the command left: one per change
    };
    // The typed name is compared without regard to case, as "chorus" meets "Chorus", and the
    // blanks around " Verse  " are cut off. A name of nothing but blanks counts as empty and
    // brings the other question.
    const std::vector<Case> cases = {
        {"a new name", {" Verse  "}, {}, {}, {"Verse"}, {"Chorus"}, {"Chorus"}, 1},
        {"replace in both other files", {"chorus"}, {1, 1}, {kExists, kExists}, {"chorus"}, {}, {}, 1},
        {"cancel drops the undo point", {"Chorus"}, {2}, {kExists}, {}, {"Chorus"}, {"Chorus"}, 0},
        {"edit name asks again and scans again",
         {"Chorus", "Bridge"},
         {3, 3},
         {kExists, kExists},
         {"Bridge"},
         {"Chorus"},
         {"Chorus"},
         1},
        {"blank, then new name", {"   ", "Outro"}, {1}, {kInvalid}, {"Outro"}, {"Chorus"}, {"Chorus"}, 1},
        {"blank, then cancel", {"   "}, {2}, {kInvalid}, {}, {"Chorus"}, {"Chorus"}, 0},
    };
    // "c.wav" is opened last and so becomes the active file, which gets the new bookmark. The
    // other two only hold the names it can collide with.
    KRFileWindow* a = Open("a.wav");
    KRFileWindow* b = Open("b.wav");
    KRFileWindow* active = Open("c.wav");
    ASSERT_TRUE(a && b && active);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (KRFileWindow* w : {a, b, active})
            w->Document()->bookmarks.clear();
        a->Document()->AddBookmark("Chorus", 100);
        b->Document()->AddBookmark("Chorus", 200);
        active->Document()->cursor = 4000;
        // Read after the bookmarks are set up and before the command, so the difference below
        // counts the command's steps alone.
        const uint32_t undoBefore = active->Document()->UndoIndex();
        window_.names.assign(c.names.begin(), c.names.end());
        window_.answers.assign(c.answers.begin(), c.answers.end());
        window_.questions.clear();
        window_.offered.clear();
        window_.OnCommand(8001, 0);
        EXPECT_EQ(window_.questions, c.questions);
        EXPECT_EQ(Names(active), c.active);
        EXPECT_EQ(Names(a), c.a);
        EXPECT_EQ(Names(b), c.b);
        // Whatever name was settled on in the end, the bookmark must sit at the cursor position
        // set before the command.
        if (!c.active.empty()) {
            EXPECT_EQ(active->Document()->bookmarks.front().position, 4000);
        }
        // Replacing bookmarks in two other files still adds a single step to the active file, and
        // a cancelled prompt adds none.
        EXPECT_EQ(int(active->Document()->UndoIndex() - undoBefore), c.undoSteps);
        if (c.undoSteps) {
            EXPECT_STREQ(active->Document()->Slot(active->Document()->UndoIndex()).actionName, "Bookmark");
        }
        ASSERT_FALSE(window_.offered.empty());
        const std::string proposal = window_.offered.front();
        EXPECT_FALSE(proposal.empty());
        // Only the case "blank, then new name" gets here. The second prompt must offer the
        // program's first proposal again, not the blanks that were typed.
        if (c.questions == std::vector<std::string>{kInvalid} && c.names.size() == 2) {
            EXPECT_EQ(window_.offered, (std::vector<std::string>{proposal, proposal})) << "the same proposal";
        }
    }
}

TEST_F(BookmarkListCommands, TheListOpensAfterABookmarkUnlessSwitchedOffAndAsksOnItsFirstRun)
{
    KRFileWindow* w = Open("a.wav");
    ASSERT_NE(w, nullptr);
    window_.names = {"One"};
    window_.OnCommand(8001, 0);
    EXPECT_EQ(window_.regionsFacet.BookmarkListDialog(), nullptr) << "\"ShowBookmarkList\" is \"0\"";
    EXPECT_EQ(Setting("UsageStats", "SetBkmark"), "1");

    // An empty setting stands for a choice not made yet: the list opens and asks once, then stores
    // the answer. "0", which SetUp writes, keeps it closed.
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowBookmarkList", "");
    window_.names = {"Two"};
    window_.answers = {1}; // "Always Show"
    window_.questions.clear();
    window_.OnCommand(8001, 0);
    BookmarkDlg* list = window_.regionsFacet.BookmarkListDialog();
    ASSERT_TRUE(list && list->view);
    EXPECT_EQ(window_.questions,
              (std::vector<std::string>{
                  "Bookmark List|Do you want this list to be shown every time a new bookmark is "
                  "created? This can always be changed in Options.|Always Show,Don't Show,"}));
    EXPECT_EQ(Setting("Settings", "ShowBookmarkList"), "1");
    EXPECT_EQ(Setting("UsageStatsChoice", "ShowBMList"), "1");
    EXPECT_EQ(LListView::GetRowCount(list->view.get(), kBookmarkListId), 2);
    EXPECT_EQ(Setting("UsageStats", "SetBkmark"), "2");

    // Open already: refilled, nothing asked.
    window_.names = {"Three"};
    window_.questions.clear();
    window_.OnCommand(8001, 0);
    EXPECT_TRUE(window_.questions.empty());
    // The pointer from the first opening is still used here: the list stayed open and was filled
    // again with the third bookmark.
    EXPECT_EQ(LListView::GetRowCount(list->view.get(), kBookmarkListId), 3);
}

TEST_F(BookmarkListCommands, MenuCommandsGoToRenameAndDeleteTheChosenBookmark)
{
    KRFileWindow* w = Open("g.wav");
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    // Without a bookmark there is no list to open.
    for (int32_t id : {8006, 8007, 8008})
        window_.OnCommand(id, 0);
    EXPECT_EQ(window_.regionsFacet.BookmarkListDialog(), nullptr);

    // Two bookmarks, the list kept closed ("ShowBookmarkList" "0").
    d->cursor = 4000;
    // "Late" is added first but lies further on, so the order of adding and the order of position
    // differ. The test looks its row up by text and relies on neither.
    window_.names = {"Late"};
    window_.OnCommand(8001, 0);
    d->cursor = 1000;
    window_.names = {"Early"};
    window_.OnCommand(8001, 0);
    ASSERT_EQ(window_.regionsFacet.BookmarkListDialog(), nullptr);
    // The command opens it; nothing in it is chosen, so nothing moves.
    window_.OnCommand(8006, 0);
    while (platform::RunLoop::Step(false)) {
    }
    // The cursor was left at 1000 by the second bookmark. Opening the list with nothing selected
    // must not move it.
    EXPECT_EQ(d->cursor, 1000);
    EXPECT_EQ(Names(w).size(), 2u);
    BookmarkDlg* list = window_.regionsFacet.BookmarkListDialog();
    ASSERT_TRUE(list && list->view) << "8006 opens the list";
    platform::View* v = list->view.get();
    ASSERT_EQ(LListView::GetRowCount(v, kBookmarkListId), 2);
    int32_t late = -1;
    for (int32_t row = 0; row < 2; ++row) {
        char text[260];
        LListView::GetItemTextAt(v, kBookmarkListId, row, 0, text);
        if (std::string(text) == "Late")
            late = row;
    }
    ASSERT_GE(late, 0);
    // Run before each command, because the command before may have changed or refilled the
    // selection. Clearing first leaves exactly one row chosen.
    auto chooseLate = [&] {
        LListView::DeselectAll(v, kBookmarkListId);
        LListView::SetRowSelected(v, kBookmarkListId, late, true);
    };

    // 8006: to the chosen bookmark.
    chooseLate();
    // Moved away from both bookmarks, so that arriving at 4000 proves the jump.
    d->cursor = 0;
    window_.OnCommand(8006, 0);
    while (platform::RunLoop::Step(false)) {
    }
    EXPECT_EQ(d->cursor, 4000);
    // 8007: its name is edited in place.
    chooseLate();
    EXPECT_FALSE(list->renaming);
    window_.OnCommand(8007, 0);
    EXPECT_TRUE(list->renaming);
    // Reset by hand to end the rename without typing a name, so the delete below does not meet a
    // list that is still editing.
    list->renaming = false;
    // 8008: deleted after the question ("Delete").
    chooseLate();
    window_.OnCommand(8008, 0);
    while (platform::RunLoop::Step(false)) {
    }
    EXPECT_EQ(Names(w), std::vector<std::string>{"Early"});
}

TEST_F(BookmarkListCommands, RegionListRowsEventsAndDeletingThreeOfFive)
{
    KRFileWindow* w = Open("c.wav");
    ASSERT_NE(w, nullptr);
    const uint32_t ids[5] = {11, 12, 13, 14, 15};
    const char* names[5] = {"A", "B", "C", "D", "E"};
    // The regions cover [0, 1000), [2000, 3000) and so on up to [8000, 9000). Ids start at 11 and
    // rows at 0, so an id can never pass for a row number in the noted events.
    for (int i = 0; i < 5; ++i)
        AddRegion(names[i], ids[i], i * 2000, i * 2000 + 1000);
    RegionNode trim = window_.filesFacet.project.regions.front();
    trim.colourId = kSilenceSuggestionType; // a silence suggestion is no row
    trim.value1 = -1;
    trim.name.clear();
    trim.id = 99;
    // Inserted between B and C, so from there on the row and the place in the project differ: row
    // 3 is D, while the fourth region of the project is C. Code that mixed up the two would pick
    // the wrong region.
    window_.filesFacet.project.regions.insert(std::next(window_.filesFacet.project.regions.begin(), 2), trim);

    window_.OnCommand(8000, 0);
    RegionDlg* list = window_.editCommandsFacet.RegionListDialog();
    ASSERT_TRUE(list && list->view);
    platform::View* v = list->view.get();
    ASSERT_EQ(LListView::GetRowCount(v, kRegionListId), 5);
    char text[260];
    LListView::GetItemTextAt(v, kRegionListId, 3, 0, text);
    EXPECT_STREQ(text, "D");
    EXPECT_EQ(Setting("UsageStats", "OpRegLst"), "1");
    int width = 0, height = 0;
    list->frame->GetFrameSize(&width, &height);
    // The list has to be at least 93 characters wide and 23 high in the window's character size.
    // Adding 0.5 before the cut to an integer rounds to the nearest pixel.
    EXPECT_GE(width, int(93 * window_.charWidthPixels + 0.5f));
    EXPECT_GE(height, int(23 * window_.charHeightPixels + 0.5f));

    // Rows 1, 3 and 4 chosen: the region commands act on them in row order.
    auto choose = [&](std::vector<int32_t> rows) {
        // The events are cleared last, so any that the selecting itself causes are not counted
        // with the command's.
        LListView::DeselectAll(v, kRegionListId);
        for (int32_t r : rows)
            LListView::SetRowSelected(v, kRegionListId, r, true);
        window_.events.clear();
    };
    choose({1, 3, 4});
    EXPECT_EQ(list->GetSelectedRegionNode()->id, 12u);
    window_.OnCommand(8011, 0); // play: the first selected
    EXPECT_EQ(window_.events, (std::vector<std::string>{"95:12"}));
    choose({1, 3, 4});
    window_.OnCommand(8012, 0); // rename
    EXPECT_EQ(window_.events, (std::vector<std::string>{"124:12"}));
    choose({1, 3, 4});
    window_.OnCommand(8013, 0); // save
    // Event 96 comes before the ids, here as well as in the deletes below. Event 99 is only noted
    // and not carried out, as the real window would ask where to save.
    EXPECT_EQ(window_.events, (std::vector<std::string>{"96", "99:12,14,15"}));
    choose({1, 3, 4});
    window_.OnCommand(8014, 0); // copy to new files
    // Copying sends one event for each region, where saving puts all ids into one.
    EXPECT_EQ(window_.events, (std::vector<std::string>{"85:12", "85:14", "85:15"}));
    choose({1, 3, 4});
    window_.OnCommand(8021, 0); // export the selected to new files
    // These are row numbers: B, D and E stand in rows 1, 3 and 4 but have the ids 12, 14 and 15.
    EXPECT_EQ(window_.events, (std::vector<std::string>{"97:1,3,4"}));

    // Delete: asked, then event 98 with the three ids in list order.
    choose({1, 3, 4});
    alerts_.clear();
    window_.OnCommand(8015, 0);
    EXPECT_EQ(alerts_, (std::vector<std::string>{"Confirm Delete|Delete the selected region(s)?"}));
    EXPECT_EQ(window_.events, (std::vector<std::string>{"96", "98:12,14,15", "93"}));
    ASSERT_EQ(LListView::GetRowCount(v, kRegionListId), 2);
    LListView::GetItemTextAt(v, kRegionListId, 0, 0, text);
    EXPECT_STREQ(text, "A");
    LListView::GetItemTextAt(v, kRegionListId, 1, 0, text);
    EXPECT_STREQ(text, "C");
    std::vector<uint32_t> left;
    for (const RegionNode& r : window_.filesFacet.project.regions)
        left.push_back(r.id);
    // The silence suggestion, id 99, keeps its place between A and C: it has no row, so it could
    // not be selected.
    EXPECT_EQ(left, (std::vector<uint32_t>{11, 99, 13})) << "the main window deleted them";

    // Cancel deletes nothing; Delete All takes every row.
    platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton + 1); });
    // Cleared so that the empty list below shows the refusal stopped the command before it sent
    // anything, event 96 included.
    window_.events.clear();
    window_.OnCommand(8016, 0);
    EXPECT_TRUE(window_.events.empty());
    platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
    window_.OnCommand(8016, 0);
    // Delete All takes the rows and not the whole project: 99 is not among the ids.
    EXPECT_EQ(window_.events, (std::vector<std::string>{"96", "98:11,13", "93"}));
    EXPECT_EQ(LListView::GetRowCount(v, kRegionListId), 0);
}

TEST_F(BookmarkListCommands, RegionCommandsWithTheListClosedGoToTheFileWindow)
{
    KRFileWindow* w = Open("c.wav");
    ASSERT_NE(w, nullptr);
    w->Document()->cursor = 1234;
    window_.OnCommand(8011, 0);
    // With no list there is no selected region to play, so the window's own playback is started
    // with -1 in place of a position.
    EXPECT_EQ(window_.plays, std::vector<LSoundTime>{-1}) << "ordinary playback from the cursor";
    EXPECT_EQ(window_.editCommandsFacet.RegionListDialog(), nullptr);
    // Rename, save, copy and delete go to the window as 131, 132, 143 and 133;
    // none of them opens the list.
    for (int command : {8012, 8013, 8014, 8015})
        window_.OnCommand(command, 0);
    EXPECT_EQ(window_.editCommandsFacet.RegionListDialog(), nullptr);
    // Delete All needs the list: it opens first.
    window_.OnCommand(8016, 0);
    RegionDlg* list = window_.editCommandsFacet.RegionListDialog();
    ASSERT_TRUE(list && list->view);
}

TEST_F(BookmarkListCommands, RegionsOfTheOpenListAreExportedToAFolder)
{
    KRFileWindow* w = Open("c.wav");
    ASSERT_NE(w, nullptr);
    // The characters that cannot stand in a file name are dropped on export, so this region is
    // expected as "ab.aiff".
    AddRegion("a/b:", 11, 0, 4000);
    AddRegion("Two", 12, 8000, 12000);
    AddRegion("Three", 13, 12000, 14000);
    window_.OnCommand(8000, 0);
    RegionDlg* list = window_.editCommandsFacet.RegionListDialog();
    ASSERT_TRUE(list && list->view);
    platform::View* v = list->view.get();
    // The folder is only named here and not created, which is what brings up the question about
    // creating it.
    const std::string out = folder_ + "/out";
    // Prepares the answer to an export dialog that is not open yet, so it has to be called before
    // the command that opens it, once for each command.
    auto answer = [&out] {
        rawdialogs::Respond<ExportRegionsDialog>([&out](ExportRegionsDialog& d) {
            LTextField::SetText(&d, kExportFolderId, out.c_str());
            LPullDownList::SetSelectedIndex(d.view.get(), kExportFormatListId, 15); // .aiff
            rawdialogs::Press(d, kCmdOK);
        });
    };
    // Returns what a command prints for a file, without trailing line ends and blanks. Error
    // output is thrown away, so a file that was not written gives an empty string and fails the
    // comparison.
    auto probe = [](const std::string& path, const char* command) {
        std::string text;
        if (FILE* f = popen((std::string(command) + " '" + path + "' 2>/dev/null").c_str(), "r")) {
            char line[256];
            while (fgets(line, sizeof line, f))
                text += line;
            pclose(f);
        }
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    };
    const char* const kCodec = "ffprobe -v error -show_entries stream=codec_name -of csv=p=0";
    struct stat st;

    // 8017: the selected rows 0 and 2; the missing folder is created ("Create").
    LListView::DeselectAll(v, kRegionListId);
    LListView::SetRowSelected(v, kRegionListId, 0, true);
    LListView::SetRowSelected(v, kRegionListId, 2, true);
    alerts_.clear();
    answer();
    window_.OnCommand(8017, 0);
    EXPECT_EQ(alerts_, std::vector<std::string>{
                           "Destination Folder|The destination folder does not exist. Create it?"});
    EXPECT_EQ(probe(out + "/ab.aiff", kCodec), "pcm_s16be");
    EXPECT_EQ(probe(out + "/ab.aiff", "soxi -s"), "4000");
    // The third region runs from 12000 to 14000, which are 2000 frames.
    EXPECT_EQ(probe(out + "/Three.aiff", "soxi -s"), "2000");
    EXPECT_NE(stat((out + "/Two.aiff").c_str(), &st), 0) << "row 1 was not selected";

    // 8018: every row; the files already there are replaced ("Replace").
    LListView::DeselectAll(v, kRegionListId);
    alerts_.clear();
    answer();
    window_.OnCommand(8018, 0);
    // Two questions, for "ab.aiff" and "Three.aiff" from the first export. "Two.aiff" is new and
    // the folder exists by now, so neither asks.
    EXPECT_EQ(alerts_.size(), 2u);
    EXPECT_EQ(probe(out + "/Two.aiff", "soxi -s"), "4000");
    EXPECT_EQ(probe(out + "/Two.aiff", kCodec), "pcm_s16be");
}

namespace {

// Whether the main view paints a bookmark flag at the column of a position:
// the flag's box (0,191,255) starts at the line's column, a pixel above the
// view's bottom edge, its outline black around it.
bool FlagDrawnAt(KRFileWindow* w, LSoundTime position)
{
    KRWaveformView& v = w->mainView;
    LImageFormat f;
    // In this format the bytes of a pixel lie in the order blue, green, red, alpha, so the test at
    // the end reads red from the third byte and blue from the first.
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = v.width;
    f.height = v.height;
    LImageBuffer buffer;
    if (!buffer.Create(f))
        return false;
    {
        // The inner block ends the paint context, after its flush, before the pixels of the buffer
        // are read.
        LImageBufferPaintContext surface(&buffer);
        v.PaintToContext(surface.paint, 0, 0, v.width, v.height);
        surface.Flush();
    }
    // One column to the right of the line and a little above the bottom edge lies inside the box,
    // past its black outline, where the pure fill colour is expected.
    const int x = v.SampleToColumn(position) + 1, y = v.height - 3;
    const uint8_t* p = buffer.PrepareAndGetPixels() + y * buffer.format.rowStride + x * 4;
    return p[2] == 0 && p[1] == 191 && p[0] == 255;
}

} // namespace

TEST_F(BookmarkListCommands, FlagsAreDrawnFromTheFileAndFollowAddDeleteAndUndo)
{
    // a.wav comes with a bookmark at half a second in its side file.
    const std::string path = folder_ + "/a.wav";
    // The sound and its side file are both written before the file is opened, because the
    // bookmarks are taken from the side file at opening. The 4000 frames are 500 ms at 8000 Hz.
    ASSERT_EQ(system(("sox -n -r 8000 -c 1 -b 16 '" + path + "' synth 2 sine 440").c_str()), 0);
    BookmarkNode saved;
    saved.name = "Intro";
    saved.fileName = "a.wav";
    saved.position = 4000;
    saved.rate = 8000;
    saved.milliseconds = 500;
    ASSERT_TRUE(WriteBookmarkSideFile({saved}, path.c_str()));
    ASSERT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
    KRFileWindow* w = window_.Documents().GetActiveFileWindow();
    ASSERT_NE(w, nullptr);
    // The two positions, 4000 and 12000 of 16000 frames, lie at a quarter and three quarters of
    // the sound. A view of some width keeps their flags well apart.
    ASSERT_GT(w->mainView.width, 100);
    EXPECT_TRUE(FlagDrawnAt(w, 4000));
    EXPECT_FALSE(FlagDrawnAt(w, 12000));

    // Quick Bookmark at the cursor.
    w->SetCursorPosition(12000, 4);
    window_.OnCommand(8047, 0);
    ASSERT_EQ(w->Document()->bookmarks.size(), 2u);
    EXPECT_TRUE(FlagDrawnAt(w, 12000));
    EXPECT_TRUE(FlagDrawnAt(w, 4000));
    // The overview keeps a bookmark list of its own, so it is checked apart from the document's
    // and from the flags painted in the main view.
    EXPECT_EQ(w->overviewView.bookmarks.size(), 2u);

    // Delete from the flag's menu: the flag under the pointer, then its
    // Delete item.
    KRWaveformView& v = w->mainView;
    // Stands in for the right click: the menu command acts on the bookmark noted in this field.
    // The hit test returns an index, and 1 is the one at 12000, after the saved one at 4000.
    v.menuBookmark = v.HitBookmark(v.SampleToColumn(12000) + 1, v.height - 2);
    ASSERT_EQ(v.menuBookmark, 1);
    w->OnCommand(162, 0);
    // The delete is given time to finish in the run loop before the document and the flags are
    // looked at.
    while (platform::RunLoop::Step(false)) {
    }
    ASSERT_EQ(w->Document()->bookmarks.size(), 1u);
    EXPECT_FALSE(FlagDrawnAt(w, 12000));
    EXPECT_TRUE(FlagDrawnAt(w, 4000));

    // Undo brings it back, in both views.
    window_.OnCommand(9401, 0);
    ASSERT_EQ(w->Document()->bookmarks.size(), 2u);
    EXPECT_TRUE(FlagDrawnAt(w, 12000));
    EXPECT_EQ(w->overviewView.bookmarks.size(), 2u);
}

TEST_F(BookmarkListCommands, AssembleRegionsOpensTheJoinedSoundAsANewFile)
{
    KRFileWindow* w = Open("c.wav");
    ASSERT_NE(w, nullptr);
    AddRegion("A", 21, 0, 4000);
    AddRegion("B", 22, 8000, 10000);
    // 500 ms at 8000 Hz are 4000 frames, put between the two regions. The joined sound is 4000 +
    // 4000 + 2000 = 10000 frames long.
    WriteSettingString(kSettingsCurrentUser, "Settings", "AutoGapTime", "500"); // 4,000 frames at 8 kHz
    // Flattens the groups of file windows into one list, so a new file is counted whichever group
    // it opens in.
    auto windows = [this] {
        std::vector<KRFileWindow*> all;
        for (const auto& group : window_.filesFacet.OpenFileWindows())
            all.insert(all.end(), group.begin(), group.end());
        return all;
    };
    const size_t before = windows().size();
    // Set up before the command, since the dialog is answered while the command runs. All regions
    // are selected and added to the assembly before OK is pressed.
    rawdialogs::Respond<RegionAssemblyDialog>([](RegionAssemblyDialog& d) {
        LListView::SelectAll(d.view.get(), kAssemblyRegionListId);
        d.OnCommand(kAssemblyAddId, 0);
        rawdialogs::Press(d, kCmdOK);
    });
    window_.OnCommand(8005, 0);
    const std::vector<KRFileWindow*> after = windows();
    ASSERT_EQ(after.size(), before + 1);
    // Just two windows are open, so the new one is whichever end of the list is not the source;
    // its place in the order is not assumed.
    const KRFileWindow* made = after.back() == w ? after.front() : after.back();
    ASSERT_NE(made->Document(), nullptr);
    EXPECT_EQ(made->Document()->sound.GetLength(), 4000 + 4000 + 2000);
    EXPECT_EQ(made->Document()->sound.GetRate(), 8000);
    EXPECT_EQ(Setting("UsageStats", "AssmRegs"), "1");
    EXPECT_EQ(Setting("UsageStats", "EvRegAssm"), "1");

    // Cancelled: no file, no count.
    rawdialogs::Respond<RegionAssemblyDialog>(
        [](RegionAssemblyDialog& d) { rawdialogs::Press(d, kCmdCancel); });
    window_.OnCommand(8005, 0);
    EXPECT_EQ(windows().size(), before + 1);
    // Still 1 from the first run: opening the dialog is not counted, only an assembly that was
    // confirmed.
    EXPECT_EQ(Setting("UsageStats", "AssmRegs"), "1");
}
