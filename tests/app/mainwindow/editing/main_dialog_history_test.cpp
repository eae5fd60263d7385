// The main window's undo history window, effect chain, chain target menu,
// file-modified alert, automatic split markers and context-menu mutes, over
// sox-made files opened into a real cache.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "effects/processors/amplify.h"
#include "effects/processors/sound_process_multi.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/menu.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/menus/menu.h"
#include "tools/history/history_manager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Reports cancellation from the very first poll, so work that is handed this context sees itself
// as cancelled before it has made any progress.
class CancelledTask : public LNullTaskContext
{
public:
    bool IsCancelled() override { return true; }
};

// A main window with taps on it: each override logs its call before passing it on, and two
// switches change what happens next. passEvents holds events back after they are logged, and
// cancelTasks makes every effect task run as cancelled.
class HistoryWindow : public MainDialog
{
public:
    void OnEvent(int32_t code, int64_t p1, int64_t p2) override
    {
        // For 822 the parameter is a pointer, so the log stores 0 in its place. Otherwise a
        // comparison of the event list would depend on an address.
        if (code >= 820 && code <= 822)
            events.emplace_back(code, code == 822 ? 0 : p1);
        // The name is copied into a string during the call, so the record does not depend on the
        // sender's buffer staying alive.
        if (code == 822)
            chosenNames.push_back(reinterpret_cast<const char*>(intptr_t(p1)));
        if (passEvents)
            MainDialog::OnEvent(code, p1, p2);
    }
    int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) override
    {
        taskTitles.push_back(title);
        // The effect still runs here, on the caller's stack and with a context that dies on
        // return. This exercises the code's own reaction to a cancel instead of skipping the work.
        if (cancelTasks) {
            CancelledTask task;
            return run(&task);
        }
        return MainDialog::RunEffectTask(title, run);
    }
    void OnCommand(int command, int extra) override
    {
        commands.push_back(command);
        MainDialog::OnCommand(command, extra);
    }

    bool passEvents = true;
    bool cancelTasks = false;
    std::vector<std::pair<int32_t, int64_t>> events;
    std::vector<std::string> chosenNames;
    std::vector<std::string> taskTitles;
    std::vector<int> commands;
};

// A missing setting comes back as "<absent>", which lets a test assert that nothing has been
// written yet.
std::string Setting(const char* section, const char* name)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<absent>", text);
    return text;
}

// Gives each test a shown main window, a sound cache inside the sandbox folder and an alert
// presenter that answers by itself. Tests steer the answer through alertAnswer_, tickBox_ and
// duringAlert_ before they trigger an alert, and read what was asked from the other alert fields.
class MainDialogHistory : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Alerts are answered inside the presenter call, so code that raises one carries on
        // without a user. The texts are stored as "message|details"; the buttons and the tick box
        // title are those of the latest alert only.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alertButtons_ = alert.buttons;
            alertSuppression_ = alert.suppressionTitle;
            // The tick box has to be set before Respond, since the answer is acted on with the
            // state it has then.
            alert.suppressionState = tickBox_;
            // The hook runs before Respond, so whatever it does happens while the alert is still
            // unanswered.
            if (duringAlert_)
                duringAlert_();
            alert.Respond(alertAnswer_);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        // The window is registered as the handler of its own events; TearDown undoes this before
        // the window is destroyed.
        RegisterWindowEventHandler(&window_, &window_);
    }
    void TearDown() override
    {
        // A history pane left open by the test is closed while its parent window still exists.
        if (KRHistoryManagerDlg* h = window_.playFacet.HistoryDialog(); h && h->view)
            window_.CloseMDIChild(h->view.get());
        // A test may have pointed this at a chain on its own stack, and that chain is gone by the
        // time TearDown runs. The pointer is dropped before closing the window can make use of it.
        window_.playFacet.effectChain = nullptr;
        UnregisterWindowEventHandler(&window_);
        window_.DestroyWindow();
        SetCacheFolder("");
        // The presenter captures the fixture, so it is removed before the fixture goes away.
        platform::SetAlertPresenter(nullptr);
        // Runs whatever the closing left queued while the sandbox is still in place.
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // Makes a 16-bit file from no input (-n), so the effect string, such as "synth 5 sine 440",
    // supplies the audio. Parent folders are created first, which allows names like
    // "one/take.wav". A sox failure is recorded as a test failure, but the path is returned all
    // the same.
    std::string Sox(const std::string& name, const char* format, const char* effect)
    {
        const std::string path = folder_ + "/" + name;
        system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
        EXPECT_EQ(
            system(("sox -n " + std::string(format) + " -b 16 '" + path + "' " + effect + " 2>/dev/null")
                       .c_str()),
            0)
            << "sox is missing";
        return path;
    }
    // Returns the active window and relies on a newly opened file becoming active. After a refused
    // open, the result can therefore be the window of an earlier file.
    KRFileWindow* Open(const std::string& path)
    {
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        return window_.Documents().GetActiveFileWindow();
    }
    KRFileWindow* OpenMono(const char* name) { return Open(Sox(name, "-r 44100 -c 1", "synth 5 sine 440")); }
    // Opens the pane through its menu command, as a user would. It may be called again while the
    // pane is up, and must then still yield a dialog with a view.
    KRHistoryManagerDlg* History()
    {
        window_.OnCommand(2072, 0);
        KRHistoryManagerDlg* h = window_.playFacet.HistoryDialog();
        EXPECT_TRUE(h && h->view);
        return h;
    }
    // Reads one column from top to bottom. The tests use 0 for the time, 1 for the action name, 2
    // for the state text and 3 for the slot's position in the ring.
    static std::vector<std::string> Column(KRHistoryManagerDlg* h, int column)
    {
        std::vector<std::string> out;
        const int rows = LListView::GetRowCount(h->view.get(), kHistoryListId);
        for (int r = 0; r < rows; ++r) {
            char text[260] = "";
            LListView::GetItemTextAt(h->view.get(), kHistoryListId, r, column, text);
            out.push_back(text);
        }
        return out;
    }
    // Gives the red part of a row's text colour on a 0 to 255 scale, or -1 if the row is missing
    // or has no colour of its own. Red alone is enough to tell the three row states apart.
    static int RowColour(KRHistoryManagerDlg* h, int row)
    {
        LCocoaListViewManager* m = LListView::Manager(h->view.get(), kHistoryListId);
        LCocoaListViewRowModel* r = m ? m->rowAtIndex(row) : nullptr;
        if (!r || !r->_textColorSet)
            return -1;
        // The colour is a fraction, and adding 0.5 rounds it. A stored 205/255 could come out a
        // hair under 205 and would be cut to 204 without it.
        return int(r->_textColor.red * 255 + 0.5);
    }
    // A click on a row's cell as the list reports it: hover, then the selection.
    static void Click(KRHistoryManagerDlg* h, int row, int column)
    {
        // The selection command carries no column, so the hover is the only way the dialog learns
        // which cell was meant. Without it, or with the order reversed, the click would be judged
        // by an earlier column.
        h->OnHover(row, column);
        LListView::SelectRow(h->view.get(), kHistoryListId, row);
        h->OnCommand(kHistorySelectionChanged, 0);
    }

    HistoryWindow window_;
    std::vector<std::string> alerts_;
    std::vector<std::string> alertButtons_;
    std::string alertSuppression_;
    bool tickBox_ = false;
    int alertAnswer_ = platform::kAlertFirstButton;
    std::function<void()> duringAlert_; // runs while an alert is up
};

// Writes the undo ring by hand for each case and compares all four columns and the row colours.
// Rows must follow ring order from oldestUndoSlot, wrap after slot 31, and stop at the first empty
// or "Redo" slot or after one full turn.
TEST_F(MainDialogHistory, TheListRunsFromTheRingStartAndEndsAtAnEmptyOrRedoEntry)
{
    KRFileWindow* w = OpenMono("a.wav");
    ASSERT_TRUE(w);
    KREditDocument* d = w->Document();
    const struct
    {
        const char* what;
        uint64_t start;
        uint32_t current;
        std::vector<uint32_t> filled; // named "Edit <p>"
        int32_t redoAt;               // -1 none
        std::vector<std::string> positions;
    } cases[] = {
        {"a ring starting at 5", 5, 10, {}, -1, {}},
        {"a ring starting at 5 with slot 2 empty", 5, 30, {}, -1, {}},
        {"a Redo marker ends the list", 0, 2, {0, 1, 2, 3, 4, 5, 6}, 4, {"0", "1", "2", "3"}},
        {"no undo points", 0, 0, {}, -1, {}},
    };
    for (const auto& c : cases) {
        // All cases share one document, so slots filled by the case before are cleared first.
        for (uint32_t p = 0; p < kUndoRingSize; ++p)
            d->undoRing[p].Empty();
        std::vector<uint32_t> filled = c.filled;
        std::vector<std::string> positions = c.positions;
        if (c.start == 5) {
            // Every slot (5..31, then 0..4), or all but 2 (5..31, 0, 1).
            const uint32_t empty = c.current == 30 ? 2 : kUndoRingSize;
            // When no slot is to stay empty, the value is the ring size, which no p equals, so
            // every slot is filled.
            for (uint32_t p = 0; p < kUndoRingSize; ++p)
                if (p != empty)
                    filled.push_back(p);
            for (uint32_t p = 5; p < 32; ++p)
                positions.push_back(std::to_string(p));
            // The wrapped part ends at the empty slot. With slot 2 empty only 0 and 1 follow,
            // giving 27 + 2 = 29 rows; slots 3 and 4 are filled but lie behind the gap. With no
            // gap it is 27 + 5 = 32.
            for (uint32_t p = 0; p < std::min<uint32_t>(5, empty); ++p)
                positions.push_back(std::to_string(p));
        }
        for (uint32_t p : filled) {
            std::snprintf(d->undoRing[p].actionName, kUndoTextSize, "Edit %u", p);
            // Month, day and hour are written without leading zeros on purpose, so the check on
            // the time column shows that the list pads them.
            std::snprintf(d->undoRing[p].timeText, kUndoTextSize, "2026-3-4 5:06:%u", p % 60);
        }
        // Overwrites the "Edit 4" written just above, so it must come after the fill loop. Slots 5
        // and 6 keep their names, which shows that the marker hides what is behind it.
        if (c.redoAt >= 0)
            std::snprintf(d->undoRing[c.redoAt].actionName, kUndoTextSize, "Redo");
        d->oldestUndoSlot = c.start;
        d->undoIndex = c.current;
        KRHistoryManagerDlg* h = History();
        ASSERT_TRUE(h);
        // The ring was changed behind the window's back, and the pane may still be open from the
        // last case, so the refresh is asked for explicitly.
        window_.playFacet.UpdateHistoryDialog();
        EXPECT_EQ(Column(h, 3), positions) << c.what;
        const std::vector<std::string> states = Column(h, 2);
        const std::vector<std::string> names = Column(h, 1);
        for (size_t r = 0; r < positions.size(); ++r) {
            const uint32_t p = uint32_t(std::stoul(positions[r]));
            EXPECT_EQ(names[r], "Edit " + positions[r]);
            // Ring order: the rows before the current one revert, after it restore.
            const size_t currentRow =
                std::find(positions.begin(), positions.end(), std::to_string(c.current)) - positions.begin();
            // Rows are compared by place in the list, not by slot number. With start 5 and current
            // 10 the current row is 5, so rows 0 to 4 revert. Slots 0 to 4 at the end of the list
            // restore, although their numbers are below 10.
            const char* expected = p == c.current   ? "Current State"
                                   : r < currentRow ? "Click to Revert"
                                                    : "Click to Restore";
            EXPECT_EQ(states[r], expected) << c.what << " row " << r;
            // The current row has red 255, rows that revert 205 and rows that restore 100.
            EXPECT_EQ(RowColour(h, int(r)), p == c.current ? 255 : r < currentRow ? 205 : 100) << c.what;
        }
        // The time column: the fixed date form, then the locale's time.
        for (const std::string& t : Column(h, 0))
            EXPECT_EQ(t.substr(0, 11), "2026-03-04 ") << c.what;
    }
}

// Three clicks on the state column of two rows must give two jump events, and a click on another
// column none.
TEST_F(MainDialogHistory, ClickingTheThirdCellJumpsOnceAndOnlyThere)
{
    KRFileWindow* w = OpenMono("a.wav");
    ASSERT_TRUE(w);
    KREditDocument* d = w->Document();
    for (uint32_t p = 0; p < kUndoRingSize; ++p) {
        std::snprintf(d->undoRing[p].actionName, kUndoTextSize, "Edit %u", p);
        d->undoRing[p].timeText[0] = 0;
    }
    d->oldestUndoSlot = 0;
    d->undoIndex = 5;
    KRHistoryManagerDlg* h = History();
    ASSERT_TRUE(h);
    // Jumps are logged but not carried out. The document stays at slot 5, and the list keeps its
    // 32 rows for the clicks that follow.
    window_.passEvents = false; // the slots hold names only
    ASSERT_EQ(LListView::GetRowCount(h->view.get(), kHistoryListId), 32);

    Click(h, 31, 1); // the "Action" column
    EXPECT_TRUE(window_.events.empty());
    // A click outside the state column must not leave the row selected either.
    EXPECT_EQ(LListView::GetSelectedCount(h->view.get(), kHistoryListId), 0);

    Click(h, 31, 2); // mapping index 31: the state after it is slot 0
    Click(h, 31, 2); // the same row again
    Click(h, 2, 2);
    // Event 821 carries the slot after the clicked one, wrapped to the ring: row 31 gives (31 + 1)
    // % 32 = 0 and row 2 gives 3. The second click on row 31 adds nothing.
    EXPECT_EQ(window_.events, (std::vector<std::pair<int32_t, int64_t>>{{821, 0}, {821, 3}}));
}

// Carries a jump through to the document, with real undo points in place of hand-written slots.
TEST_F(MainDialogHistory, AJumpRestoresTheStateAfterTheClickedAction)
{
    KRFileWindow* w = OpenMono("a.wav");
    ASSERT_TRUE(w);
    KREditDocument* d = w->Document();
    // Three recorded edits, each moving the cursor after its undo point.
    for (LSoundTime cursor : {1000, 2000, 3000}) {
        // The undo point is taken before the cursor moves, so each slot holds the state before its
        // own edit. That is why going to the state after an edit means asking for the next slot.
        ASSERT_TRUE(window_.CreateUndoPoint(w, "Move", true, true, nullptr));
        d->cursor = cursor;
        ASSERT_TRUE(window_.FinishEditAction(w, nullptr));
    }
    KRHistoryManagerDlg* h = History();
    ASSERT_TRUE(h);
    const std::vector<std::string> positions = Column(h, 3);
    ASSERT_GE(positions.size(), 3u);
    const size_t rows = positions.size();
    // The first edit's row: its slot holds the state before it.
    Click(h, 0, 2);
    ASSERT_FALSE(window_.events.empty());
    // If the first row is slot p, the event names (p + 1) % 32, yet the undo index ends up at p,
    // the slot of the edit just clicked. The two numbers differ by one by design.
    EXPECT_EQ(window_.events.back(),
              std::make_pair(int32_t(821), int64_t((std::stoi(positions[0]) + 1) % 32)));
    (void)rows;
    // The document now stands after the first edit, and the list shows it.
    EXPECT_EQ(d->UndoIndex(), uint32_t(std::stoi(positions[0])) % kUndoRingSize);
    const std::vector<std::string> states = Column(h, 2);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states[0], "Current State");
}

// The chooser works on bare file names, so two files called take.wav in different folders give two
// equal entries. Both must stay in the list, in the order of opening.
TEST_F(MainDialogHistory, TheChooserKeepsRepeatedNamesAndPicksAFileByName)
{
    KRFileWindow* a = Open(Sox("one/take.wav", "-r 44100 -c 1", "synth 2 sine 440"));
    KRFileWindow* b = Open(Sox("two/take.wav", "-r 44100 -c 1", "synth 3 sine 440"));
    KRFileWindow* c = Open(Sox("other.wav", "-r 44100 -c 1", "synth 1 sine 440"));
    ASSERT_TRUE(a && b && c);
    KRHistoryManagerDlg* h = History();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->fileNames, (std::vector<std::string>{"take.wav", "take.wav", "other.wav"}));
    EXPECT_EQ(LPullDownList::GetItemCount(h->view.get(), kHistoryFileChooserId), 3);
    EXPECT_EQ(LPullDownList::GetSelectedIndex(h->view.get(), kHistoryFileChooserId), 2);

    // The first take.wav becomes active, at index 0, but the chooser matches by name and lands on
    // the later equal entry, index 1.
    window_.creationFacet.ActivateFileWindow(a);
    window_.playFacet.UpdateHistoryDialog();
    EXPECT_EQ(LPullDownList::GetSelectedIndex(h->view.get(), kHistoryFileChooserId), 1)
        << "the last equal name stays selected";

    // The choice is made in code, so the command that reports it is sent by hand afterwards; the
    // dialog reads the selected index when it arrives.
    LPullDownList::SetSelectedIndex(h->view.get(), kHistoryFileChooserId, 2);
    h->OnCommand(kHistoryFileChosen, 0);
    // The name travels to the main window as event 822. passEvents is still on here, so the window
    // acts on it, activates the file and points the pane at its document.
    ASSERT_EQ(window_.chosenNames, std::vector<std::string>{"other.wav"});
    EXPECT_EQ(window_.Documents().GetActiveFileWindow(), c);
    EXPECT_EQ(h->document.Get(), c->Document());

    // Closing the pane keeps the list's column widths.
    EXPECT_EQ(Setting("HistoryList", "ColumnWidth1"), "<absent>");
    window_.CloseMDIChild(h->view.get());
    // Lets any work queued by the close finish before the setting is read.
    while (platform::RunLoop::Step(false)) {
    }
    EXPECT_NE(Setting("HistoryList", "ColumnWidth1"), "<absent>");
}

// Runs the same chain twice over one file, first cancelled and then to the end, and compares the
// document with a copy of its cut list taken beforehand.
TEST_F(MainDialogHistory, TheChainAppliesAsOneUndoStepAndAFailureLeavesNoTrace)
{
    KRFileWindow* w = OpenMono("a.wav");
    ASSERT_TRUE(w);
    KREditDocument* d = w->Document();
    KRSoundProcessMulti chain;
    auto* amplify = new AmplifyProcess;
    amplify->gain = 0.5f;
    chain.Append(amplify);
    window_.playFacet.effectChain = &chain;
    // This copy outlives both runs. It shows that a cancel changes nothing, and serves at the end
    // as the source of the untreated samples.
    const LCutListAudio before = d->sound;
    const uint32_t undo = d->UndoIndex();

    // Cancelled: no undo point, the sound as it was.
    window_.cancelTasks = true;
    window_.playFacet.ApplyEffectChain(w);
    EXPECT_EQ(window_.taskTitles, std::vector<std::string>{"Applying Effects"});
    EXPECT_EQ(d->UndoIndex(), undo);
    // The slot after the current one must be empty as well: an undo point that was made and then
    // stepped back from would leave the index right but the slot filled.
    EXPECT_FALSE(d->Slot(undo + 1).HoldsState());
    ASSERT_EQ(d->sound.GetSegments().size(), before.GetSegments().size());
    // An equal segment id means the sound still refers to the same stored audio. The finished run
    // below must show a different one.
    EXPECT_EQ(d->sound.GetSegments().front().id, before.GetSegments().front().id);
    EXPECT_EQ(Setting("UsageStats", "EffChApply"), "<absent>");

    // Done: the whole file (nothing was selected) through the chain, one step.
    window_.cancelTasks = false;
    window_.playFacet.ApplyEffectChain(w);
    // However many effects the chain holds, applying it moves the undo index by exactly one.
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Apply Effect Chain");
    EXPECT_EQ(d->sound.GetLength(), before.GetLength());
    EXPECT_NE(d->sound.GetSegments().front().id, before.GetSegments().front().id);
    EXPECT_EQ(d->selectionEnd, before.GetLength());
    EXPECT_EQ(Setting("UsageStats", "EffChApply"), "1");
    // Half the level through Amplify at 50 %.
    auto frames = [](const LCutListAudio& list) {
        LSoundSource source;
        CreateCutListSource(source, list);
        std::vector<float> out(1000);
        // Starts one second into the five-second tone, well away from both ends. The 1000 frames
        // read span about ten cycles of 440 Hz, so the peak is sure to be among them.
        source->Seek(44100);
        source->Read(out.data(), 1000);
        return out;
    };
    const std::vector<float> was = frames(before), now = frames(d->sound);
    // The buffers start out as zeros, and two silent ones would pass the comparison below, since 0
    // is half of 0. The peak proves that there was a signal.
    float peak = 0;
    for (size_t i = 0; i < was.size(); ++i) {
        EXPECT_NEAR(now[i], was[i] * 0.5f, 1e-3f) << i;
        peak = std::max(peak, std::fabs(was[i]));
    }
    EXPECT_GT(peak, 0.5f) << "the tone is there to compare";
}

TEST_F(MainDialogHistory, TheTargetMenuListsTheOpenFilesUpTo45)
{
    const std::string first = Sox("f0.wav", "-r 8000 -c 1", "synth 0.1 sine 440");
    for (int i = 0; i < 45; ++i) {
        const std::string path = folder_ + "/f" + std::to_string(i) + ".wav";
        // The first file is already there from sox, and cp fails when source and target are the
        // same file. The others are copies, which saves running sox 45 times.
        if (i) {
            ASSERT_EQ(system(("cp '" + first + "' '" + path + "'").c_str()), 0);
        }
        ASSERT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
    }
    // The open-files limit refuses a 46th.
    const std::string extra = folder_ + "/f45.wav";
    ASSERT_EQ(system(("cp '" + first + "' '" + extra + "'").c_str()), 0);
    EXPECT_FALSE(window_.filesFacet.OpenFile(extra.c_str()));
    window_.playFacet.ShowChainTargetMenu();
    ASSERT_EQ(window_.playFacet.chainTargetMenu.size(), 45u);
    EXPECT_EQ(window_.playFacet.chainTargetMenu.front(), std::make_pair(int32_t(501), std::string("f0.wav")));
    // Menu ids count up from 501 in the order of opening, so the 45th entry is 501 + 44 = 545.
    EXPECT_EQ(window_.playFacet.chainTargetMenu.back(), std::make_pair(int32_t(545), std::string("f44.wav")));
    // A closing window is no target.
    KRFileWindow* firstWindow = window_.filesFacet.OpenFileWindows().front().front();
    firstWindow->closing = true;
    window_.playFacet.ShowChainTargetMenu();
    ASSERT_EQ(window_.playFacet.chainTargetMenu.size(), 44u);
    // Ids are handed out after closing windows are left out. The second file moves up to 501, and
    // there is no gap where the first one was.
    EXPECT_EQ(window_.playFacet.chainTargetMenu.front(), std::make_pair(int32_t(501), std::string("f1.wav")));
    firstWindow->closing = false;
}

// Walks one file through the alert's life: no change, unsaved edits, ignore, reload, and opting
// out. The steps build on each other, because each depends on which file time counts as already
// seen.
TEST_F(MainDialogHistory, TheModifiedFileAlertAsksOnceForARealChange)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORFilemodv3on");
    const std::string path = Sox("song.wav", "-r 44100 -c 1", "synth 2 sine 440");
    KRFileWindow* w = Open(path);
    ASSERT_TRUE(w);
    // Unsaved edits hold the alert back, so the flag is cleared to start from a clean document.
    w->Document()->modified = 0;
    // Sets the file time to now plus the given seconds. Each call uses a larger number, 3, 6, 9
    // and then 12, so the time always differs from the last one seen, however fast the test runs.
    // An ASSERT in here leaves only the lambda.
    auto touchAhead = [&](int seconds) {
        ASSERT_EQ(system(("touch -d '+" + std::to_string(seconds) + " seconds' '" + path + "'").c_str()), 0);
    };

    // Nothing changed on disk: no alert.
    window_.playFacet.RefreshAfterActivation();
    EXPECT_TRUE(alerts_.empty());

    // A change while the document has unsaved edits: no alert.
    touchAhead(3);
    w->Document()->modified = 1;
    window_.playFacet.ShowFileModifiedAlert();
    EXPECT_TRUE(alerts_.empty());

    // Ignore.
    w->Document()->modified = 0;
    alertAnswer_ = (platform::kAlertFirstButton + 1);
    window_.playFacet.ShowFileModifiedAlert();
    // This is still the change made before the unsaved edits were cleared. The check that stayed
    // silent must not have marked that time as seen, or no alert would come now.
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0],
              "File modified alert|The file " + path +
                  " has been modified in another program. Would you like to reload it in Klangor?");
    EXPECT_EQ(alertButtons_, (std::vector<std::string>{"Reload", "Ignore"}));
    EXPECT_EQ(alertSuppression_, "Don't ask me again");
    EXPECT_EQ(window_.Documents().GetActiveFileWindow(), w);
    // The same time seen again: asked once.
    window_.playFacet.ShowFileModifiedAlert();
    EXPECT_EQ(alerts_.size(), 1u);

    // Reload: the window goes without questions and the file opens again.
    touchAhead(6);
    // A mark that exists only in memory. If it is gone afterwards, the document was really read
    // again and not just kept.
    w->Document()->firstMark = 12345;
    alertAnswer_ = platform::kAlertFirstButton;
    window_.playFacet.RefreshAfterActivation();
    ASSERT_EQ(alerts_.size(), 2u);
    EXPECT_EQ(alerts_.back().find("Save"), std::string::npos);
    KRFileWindow* again = window_.Documents().GetActiveFileWindow();
    ASSERT_TRUE(again && again->Document());
    EXPECT_EQ(again->Document()->path, path);
    EXPECT_EQ(again->Document()->firstMark, 0) << "a fresh document";
    // Counts windows over all groups: the reload has to replace the old window, not add a second
    // one for the same path.
    size_t open = 0;
    for (const auto& group : window_.filesFacet.OpenFileWindows())
        open += group.size();
    EXPECT_EQ(open, 1u);
    EXPECT_EQ(Setting("Settings", "FileModAlert"), "<absent>");

    // "Don't ask me again": written, and no alert after the next change.
    again->Document()->modified = 0;
    touchAhead(9);
    tickBox_ = true;
    alertAnswer_ = (platform::kAlertFirstButton + 1);
    window_.playFacet.RefreshAfterActivation();
    EXPECT_EQ(alerts_.size(), 3u);
    // The opt-out is stored even though the answer was "Ignore", so the tick box counts whichever
    // button is pressed.
    EXPECT_EQ(Setting("Settings", "FileModAlert"), "0");
    touchAhead(12);
    window_.playFacet.RefreshAfterActivation();
    EXPECT_EQ(alerts_.size(), 3u);
    // Turned back on so that the opt-out does not carry over into whatever runs next.
    SetFileModAlertEnabled(true);
}

TEST_F(MainDialogHistory, TheModifiedFileAlertIsNeverNestedAndFollowsItsVariant)
{
    const std::string path = Sox("song.wav", "-r 44100 -c 1", "synth 2 sine 440");
    KRFileWindow* w = Open(path);
    ASSERT_TRUE(w);
    w->Document()->modified = 0;
    // Grows by 3 with each touch, so the file time moves on to 3, 6 and 9 seconds ahead and every
    // touch counts as a new change.
    int ahead = 0;
    auto touchAhead = [&] {
        ahead += 3;
        ASSERT_EQ(system(("touch -d '+" + std::to_string(ahead) + " seconds' '" + path + "'").c_str()), 0);
    };
    alertAnswer_ = platform::kAlertFirstButton + 1; // "Ignore"

    // The off variant: the change is taken note of, nothing is asked.
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORFilemodv3off");
    touchAhead();
    // No alert appears, but the file time is still recorded. Otherwise turning the variant on
    // would at once ask about an old change.
    window_.playFacet.RefreshAfterActivation();
    EXPECT_TRUE(alerts_.empty());
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORFilemodv3on");
    window_.playFacet.RefreshAfterActivation();
    EXPECT_TRUE(alerts_.empty()) << "the time seen under the off variant counts as seen";

    // Another change and another activation while the alert is up: one alert.
    touchAhead();
    duringAlert_ = [&] {
        duringAlert_ = nullptr;
        touchAhead();
        window_.playFacet.RefreshAfterActivation();
        window_.playFacet.ShowFileModifiedAlert();
    };
    window_.playFacet.RefreshAfterActivation();
    EXPECT_EQ(alerts_.size(), 1u);
    // Once it is gone the check runs again.
    window_.playFacet.ShowFileModifiedAlert();
    // The second alert is for the touch made while the first was up. The nested calls were turned
    // away without marking that time as seen, so the change is not lost.
    EXPECT_EQ(alerts_.size(), 2u);
}

// Feeds silence ranges straight to the window and checks where markers go, which silences are long
// enough, and that markers no longer needed are kept and used again.
TEST_F(MainDialogHistory, SplitMarkersSitInTheMiddleOfLongSilencesAndAreReused)
{
    KRFileWindow* w = OpenMono("rec.wav");
    ASSERT_TRUE(w);
    const LSoundTime offset = 1000;
    // Takes the start and length in seconds and gives a range in samples at 44100 per second, the
    // rate of the opened file.
    auto silence = [](double from, double seconds) {
        SilenceRange r;
        r.start = LSoundTime(from * 44100);
        r.end = r.start + LSoundTime(seconds * 44100);
        return r;
    };
    // 2.5 s and 4 s: one marker in the middle of the 4-second one.
    w->UpdateAutoSplitMarkers(offset, {silence(0.5, 2.5), silence(10, 4)});
    ASSERT_EQ(w->markerItems.size(), 1u);
    const KRMarkerItem& m = w->markerItems.front();
    // The silence starts at 10 s, sample 441000, and lasts 176400 samples, half of which is 88200.
    // With the offset of 1000 the marker sits at 530200.
    EXPECT_EQ(m.position, offset + 441000 + 88200);
    EXPECT_TRUE(m.shown);
    EXPECT_EQ(m.title, "Split");
    EXPECT_EQ(m.toolTip, "Split Automatically");
    EXPECT_EQ(m.imageId, 836);
    EXPECT_EQ(m.pressedImageId, 837);
    // This test has not written bEnabled yet, so a marker is enabled when the setting is missing.
    EXPECT_TRUE(m.enabled);

    // Exactly 3 s counts; fewer points send markers to the spare list.
    w->UpdateAutoSplitMarkers(0, {silence(1, 3), silence(8, 5)});
    ASSERT_EQ(w->markerItems.size(), 2u);
    // The address is kept to compare identity later. This only works because items keep their
    // address while they move between the shown and the spare list.
    const KRMarkerItem* first = &w->markerItems.front();
    w->UpdateAutoSplitMarkers(0, {silence(8, 5)});
    EXPECT_EQ(w->markerItems.size(), 1u);
    ASSERT_EQ(w->pendingMarkerItems.size(), 1u);
    EXPECT_FALSE(w->pendingMarkerItems.front().shown);
    w->UpdateAutoSplitMarkers(0, {silence(1, 3), silence(8, 5)});
    EXPECT_EQ(w->markerItems.size(), 2u);
    EXPECT_TRUE(w->pendingMarkerItems.empty());
    EXPECT_EQ(&w->markerItems.front(), first) << "the kept marker came back";

    // New markers take their state from the automatic action.
    WriteSettingString(kSettingsCurrentUser, "AutoRecSplit", "bEnabled", "0");
    w->UpdateAutoSplitMarkers(0, {silence(1, 3), silence(8, 5), silence(20, 6)});
    ASSERT_EQ(w->markerItems.size(), 3u);
    // Two markers exist already, so the third silence is the one that needs a new marker, and only
    // that one is checked against the setting.
    EXPECT_FALSE(w->markerItems.back().enabled);
}

// Muting one side lifts the mute on the other, so the two items behave like a choice between left
// and right, with 4401 clearing both.
TEST_F(MainDialogHistory, MuteItemsMuteOneStereoSideAtATime)
{
    KRFileWindow* w = Open(Sox("st.wav", "-r 44100 -c 2", "synth 2 sine 440"));
    ASSERT_TRUE(w);
    window_.OnCommand(4402, 0); // left
    EXPECT_TRUE(w->IsChannelMuted(0));
    window_.OnCommand(4403, 0); // right: the left one comes back
    EXPECT_FALSE(w->IsChannelMuted(0));
    EXPECT_TRUE(w->IsChannelMuted(1));
    // Building the context menu also records it, so its items can be looked up by command without
    // a pop-up on screen.
    window_.playFacet.ShowEditContextMenu();
    const KRMenuNode* right = FindMenuNode(window_.playFacet.lastEditContextMenu, 4403);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->title, "Mute Right Channel");
    EXPECT_TRUE(right->checked);
    window_.OnCommand(4401, 0);
    EXPECT_FALSE(w->IsChannelMuted(1));

    // Flags made for another channel count are cleared when the menu is made.
    w->channelMuteCount = 6;
    w->channelMutes[0] = 1;
    window_.playFacet.ShowEditContextMenu();
    // The count follows the two channels of the file again, and the stale flag set on channel 0
    // must not show up as a tick on the left item.
    EXPECT_EQ(w->channelMuteCount, 2u);
    EXPECT_FALSE(FindMenuNode(window_.playFacet.lastEditContextMenu, 4402)->checked);
}

TEST_F(MainDialogHistory, ThePopUpCarriesTheEnableTableIntoEverySubMenu)
{
    // What the pop-up shows: every item's enabled state by command, sub-menus included.
    std::map<int, bool> shown;
    // A named std::function, because the lambda has to call itself for sub-menus. An item that
    // opens a sub-menu is not recorded, only the leaves below it.
    std::function<void(const platform::Menu&)> walk = [&](const platform::Menu& menu) {
        for (int i = 0; i < menu.ItemCount(); ++i) {
            const platform::MenuItem* item = menu.ItemAt(i);
            if (item->Submenu())
                walk(*item->Submenu());
            else if (!item->IsSeparator())
                shown[item->Tag()] = item->IsEnabled();
        }
    };
    // Returning null means nothing was chosen, so showing the menu runs no command. The presenter
    // refers to locals of this test and is taken out again at the end.
    platform::SetMenuPopupPresenter([&](platform::Menu& menu, platform::Window*, platform::Point) -> platform::MenuItem* {
        shown.clear();
        walk(menu);
        return nullptr;
    });
    KRFileWindow* w = Open(Sox("st.wav", "-r 44100 -c 2", "synth 2 sine 440"));
    ASSERT_TRUE(w);
    KREditDocument& d = *w->Document();
    // The bookmark at 0.5 s and the cursor at 1 s both lie inside the two-second file, so the
    // split items have places to work on.
    d.AddBookmark("mark", 22050);
    d.cursor = 44100;
    window_.SetActiveSelection(w, 1000, 2000, 44100);

    const struct
    {
        bool separate;
        std::map<int, bool> expected;
    } cases[] = {
        // Split at cursor, at bookmarks, into channels; cut; the Audio Unit item.
        {false, {{2021, true}, {2023, true}, {2038, true}, {0x63757420, true}, {4020, false}}},
        {true, {{2021, false}, {2023, false}, {2038, false}, {0x63757420, false}, {4020, false}}},
    };
    for (const auto& c : cases) {
        // The view flag and the edit mode are switched together, and the same document then has
        // its split and cut items disabled.
        w->separateChannelView = c.separate;
        d.channelEditMode = c.separate ? 2 : 0;
        window_.playFacet.ShowEditContextMenu();
        for (const auto& [id, enabled] : c.expected) {
            // The lookup below would insert false for an item that is not in the menu, and a
            // missing item would then pass as a disabled one.
            ASSERT_TRUE(shown.count(id)) << id;
            EXPECT_EQ(shown[id], enabled) << "separate " << c.separate << " item " << id;
        }
    }
    w->separateChannelView = false;
    d.channelEditMode = 0;
    platform::SetMenuPopupPresenter(nullptr);
}

TEST_F(MainDialogHistory, TheToolBarsEffectDropDownsCarryTheContextMenusEffects)
{
    // Lists the commands of the last effect menu built, in menu order, so the comparisons below
    // also check the order.
    auto ids = [&] {
        std::vector<int32_t> out;
        for (const EffectMenuItem& item : window_.effectMenuFacet.lastEffectMenu)
            if (item.id > 0) // not the sub-menus
                out.push_back(item.id);
        return out;
    };
    // Gives 1 or 0 for the item's state and -1 if it is not in the menu, so a missing item cannot
    // pass for a disabled one.
    auto enabled = [&](int32_t id) {
        for (const EffectMenuItem& item : window_.effectMenuFacet.lastEffectMenu)
            if (item.id == id)
                return item.enabled ? 1 : 0;
        return -1;
    };
    // The broadcast profile's sub-menu comes with its variant.
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORProfbcfxonHelp"); // "Held" off
    // Without a file the effects are there, disabled.
    {
        platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
        // The holder has only a bare pointer to the menu; the reference above keeps the menu alive
        // for the whole block.
        LMenu holder;
        holder.menu = menu.get();
        holder.window = &window_;
        window_.effectMenuFacet.Dialogs().ShowSpeedPitchMenu(&holder);
        EXPECT_EQ(LCocoaMenuImpl::GetItemCount(menu.get()), 25);
        EXPECT_NE(LCocoaMenuImpl::FindFirstItem(menu.get(), 4435), nullptr) << "Male, in the sub-menu";
        EXPECT_FALSE(LCocoaMenuImpl::IsItemEnabled(menu.get(), 4016));
    }

    ASSERT_TRUE(OpenMono("a.wav"));
    window_.OnCommand(4054, 0);
    const std::vector<int32_t> popular = ids();
    ASSERT_EQ(popular.size(), 24u) << "the broadcast profile is a sub-menu";
    EXPECT_EQ(std::vector<int32_t>(popular.begin(), popular.begin() + 4),
              (std::vector<int32_t>{4009, 4060, 4014, 4016}));
    EXPECT_EQ(popular.back(), 4037);
    EXPECT_EQ(enabled(4016), 1);

    window_.OnCommand(4055, 0);
    std::vector<int32_t> professional = {4042, 7007, 4021, 4020, 4011, 4045, 4601, 2083, 4018, 4047};
    // The variant adds one item just before the last, so the list would end 4018, 4450, 4047. The
    // flag is asked at run time, and the test holds with it on or off.
    if (IsFeatureVariantOn("ED7d"))
        professional.insert(professional.end() - 1, 4450);
    EXPECT_EQ(ids(), professional);
    EXPECT_EQ(enabled(4011), 1);
    EXPECT_EQ(enabled(4020), 0) << "no Audio Unit host";

    // Basic effects: the robot, the anonymous effect, swap and reverb; the
    // phase inversion only with its variant ("Held", off here).
    window_.OnCommand(4053, 0);
    EXPECT_EQ(ids(), (std::vector<int32_t>{4433, 4048, 4057, 4061}));
    EXPECT_EQ(enabled(4057), 1);
}

} // namespace
