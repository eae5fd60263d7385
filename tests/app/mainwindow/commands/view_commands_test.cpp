// The view, window and selection commands through the dispatcher over files
// sox made and opened into real caches: channel mutes by id, the View
// toggles' settings and usage counts, closing a tool window or the n-th
// container, select all while playing on the null device, the selection
// menu's stored commands, and the sound settings program started by
// argument vector (or the message that none is installed).

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/dispatch/command_table.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "core/threads/main_thread_handoff.h"
#include "editor/commands/clipboard/paste_mix_dialog.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/mainwindow/editor_transport_over.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"
#include "tools/menus/command_dialogs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

// The main window under test. It runs the real MainDialog code but records what the tests need to
// see: requests to stop playback, and settings pages asked for, which are noted instead of opened.
// It also stands in for the dialog that chooses the selection menu's commands.
class ViewDialog : public MainDialog
{
public:
    // The facet is given the address of a member, which is already constructed when this body
    // runs. The destructor takes it back in its own body, before the members are destroyed, so the
    // base class never holds a pointer to a dead Dialogs while it shuts down.
    ViewDialog() { viewCommandsFacet.SetDialogs(&dialogs_); }
    ~ViewDialog() override { viewCommandsFacet.SetDialogs(nullptr); }
    void UpdateControls() override {}
    bool StopTransport(bool user) override
    {
        // Logged before the base class acts, because afterwards the player may have stopped and
        // the entry could no longer tell a stop during playback from an idle one.
        log.push_back(IsPlayerPlaying() ? "stop while playing" : "stop");
        return MainDialog::StopTransport(user);
    }
    // The stop an edit or a command asks of the editor frame reaches the one above.
    StopThroughWindow stopOver{*this};
    KREditorTransport& EditorTransport() override { return stopOver; }
    void CallTransport(TransportCall call, int value) override
    {
        // Transport calls other than the settings dialog go on to the real window unchanged. A
        // settings call ends here, so no dialog opens and the test goes straight on.
        if (call != TransportCall::kShowSettingsDialog) {
            MainDialog::CallTransport(call, value);
            return;
        }
        // The bubble is looked up at the moment the page is asked for, so the record shows whether
        // the command hid it before opening the page. There may be no tip window at all, which
        // counts as not shown.
        const LCocoaTooltipImpl* tip = GetTipWindow(&bubbleTip);
        settingsPages.push_back({value, tip && tip->isShown()});
    }
    std::vector<std::string> log;
    // The settings pages opened, with whether the main window's bubble still showed.
    std::vector<std::pair<int, bool>> settingsPages;
    // Dialogs hands out pointers to these elements, so the vector must not be changed while a
    // command is still using its chosen list.
    std::vector<KRContextMenuItem> rows;
    bool confirm = true;
    bool realDialog = false; // 5028 runs Customize Context Menu itself

private:
    // Customize Context Menu answers with the rows above unless the real one runs.
    class Dialogs : public ShownViewDialogs
    {
    public:
        explicit Dialogs(ViewDialog& owner) : ShownViewDialogs(owner, owner.creationFacet), owner_(owner) {}
        bool RunSelectionCommandsDialog(std::vector<const KRContextMenuItem*>* chosen) override
        {
            if (owner_.realDialog)
                return ShownViewDialogs::RunSelectionCommandsDialog(chosen);
            // The rows are handed over even when confirm is false. A caller that ignored the
            // returned answer would then store them, which is what the cancelled case checks for.
            for (const KRContextMenuItem& row : owner_.rows)
                chosen->push_back(&row);
            return owner_.confirm;
        }

    private:
        ViewDialog& owner_;
    };
    Dialogs dialogs_{*this};
};

// A tool window that reports its own destruction by raising a counter of the test. The counter
// must outlive the window, since the destructor writes through the pointer.
class ToolWindow : public LWindow
{
public:
    explicit ToolWindow(int* deaths) : deaths_(deaths) {}
    ~ToolWindow() override { ++*deaths_; }

private:
    int* deaths_;
};

std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    // The fallback text makes a value that was never written or was removed readable as "<unset>",
    // so tests can tell it from a stored "0".
    ReadSettingString(kSettingsCurrentUser, section, name, "<unset>", value);
    return value;
}

// A null value removes the setting instead of writing one. The case tables use this for "never
// written", which several commands treat differently from "0".
void Store(const char* section, const char* name, const char* value)
{
    if (value)
        WriteSettingString(kSettingsCurrentUser, section, name, value);
    else
        RemoveSettingValue(kSettingsCurrentUser, section, name);
}

// Gives each test a fresh main window on a headless 1920 by 1080 screen, with one stereo output
// device, a cache folder of its own and alerts that answer themselves. Tests open files with Open,
// send command ids with Command, and then look at the windows and stored settings.
class ViewCommands : public ShellSandbox
{
protected:
    void SetUp() override
    {
        // The sandbox is set up first and torn down last, so the folder used for sound files,
        // caches and scripts is there for everything in between.
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Each alert is answered at once with its first button, so no command waits for a user,
        // and its text is kept as "message|informative text". The lambda captures this fixture, so
        // TearDown has to remove the presenter.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        pa::testing::ResetAll();
        pa::Device d;
        d.id = 30;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        table_ = {d};
        // The device table is passed by address. It is a member so that it stays alive until
        // TearDown sets the pointer back to null.
        pa::testing::SetDeviceTable(&table_);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 1200, 800, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        // getenv returns null for an unset variable, and a std::string must not be built from
        // null, hence the empty string in that case.
        savedPath_ = getenv("PATH") ? getenv("PATH") : "";
    }
    void TearDown() override
    {
        // The order matters from here on. Playback is stopped and waited for before the player is
        // released, the player goes before its window, and the device table is withdrawn once
        // neither needs it. Pump then runs work that was still posted, while the cache folder is
        // still set.
        window_.StopPlayback();
        WaitFor([&] { return !window_.IsPlayerPlaying(); });
        window_.notificationsFacet.player.reset();
        window_.DestroyWindow();
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        Pump();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        setenv("PATH", savedPath_.c_str(), 1);
        ShellSandbox::TearDown();
    }
    static void Pump()
    {
        // Runs the loop without waiting until a step reports that it had nothing to do. Work
        // posted by other work is run too, as the loop goes on after each successful step.
        while (platform::RunLoop::Step(false)) {
        }
    }
    bool WaitFor(const std::function<bool()>& done)
    {
        // Gives up after 20000 rounds. With 500 microseconds of sleep in each round, that is at
        // least ten seconds. The condition is evaluated several times a round, so it should be
        // cheap and have no side effects.
        for (int i = 0; i < 20000 && !done(); ++i) {
            DispatchPendingEvents();
            platform::RunLoop::Step(false);
            if (!done())
                usleep(500);
        }
        return done();
    }
    KRFileWindow* Open(const std::string& name, int channels, double seconds = 2, bool newContainer = true)
    {
        const std::string path = folder_ + "/" + name;
        // The rate is 8000 frames a second, so positions are easy to work out: a file of 2 seconds
        // has 16000 frames, and Open("long.wav", 2, 20) gives 160000 frames in each of two
        // channels. The quotes keep a path with spaces in one piece for the shell.
        const std::string command = "sox -n -r 8000 -c " + std::to_string(channels) + " -b 16 '" + path +
                                    "' synth " + std::to_string(seconds) + " sine 440 2>/dev/null";
        // These checks are EXPECT because fatal assertions can't be used in a function that
        // returns a value. A failed open therefore carries on and returns whichever file is
        // active, possibly an earlier one or null.
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str(), false, newContainer));
        Pump();
        return window_.Documents().GetActiveFileWindow();
    }
    void Command(int id) { window_.OnCommand(id, 0); }
    // PATH holds only a folder of the given programs (shell scripts).
    void OnlyPrograms(const std::vector<std::string>& names)
    {
        // Each call makes a new folder, bin1, bin2 and so on, so a program from an earlier case
        // can't be found in a later one.
        const std::string bin = folder_ + "/bin" + std::to_string(++binCount_);
        mkdir(bin.c_str(), 0700);
        for (const std::string& name : names) {
            const std::string path = bin + "/" + name;
            FILE* f = fopen(path.c_str(), "w");
            ASSERT_NE(f, nullptr);
            // The script writes the path it was started by and then each argument, each followed
            // by a bar. Started with the argument "sound" it leaves
            // ".../gnome-control-center|sound|", which shows how the arguments were split. The
            // interpreter is named by its full path, so the reduced PATH doesn't keep it from
            // running.
            fprintf(f, "#!/bin/sh\nprintf '%%s|' \"$0\" \"$@\" > '%s/started'\n", folder_.c_str());
            fclose(f);
            chmod(path.c_str(), 0700);
        }
        setenv("PATH", bin.c_str(), 1);
    }
    std::string ReadFile(const std::string& path)
    {
        std::string text;
        // A file that doesn't exist gives an empty string rather than a failure, which lets a test
        // poll for a file another process has yet to write.
        if (FILE* f = fopen(path.c_str(), "r")) {
            char buffer[512];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
                text.append(buffer, n);
            fclose(f);
        }
        return text;
    }

    ViewDialog window_;
    std::vector<pa::Device> table_;
    std::vector<std::string> alerts_;
    std::string savedPath_;
    int binCount_ = 0;
};

std::vector<uint8_t> Mutes(const KRFileWindow* w)
{
    // Copies just the first channelMuteCount entries, the ones that belong to channels of the
    // file, so the result can be compared with a vector of exactly that length.
    return std::vector<uint8_t>(w->channelMutes.begin(), w->channelMutes.begin() + long(w->channelMuteCount));
}

} // namespace

TEST_F(ViewCommands, MuteCommandsNameChannelIndexesFromZero)
{
    KRFileWindow* w = Open("many.wav", 31, 1);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->channelMuteCount, 31u);
    struct Case
    {
        int command;
        int mutedIndex;
    };
    // The index is the command id less 4402: 4410 gives 8 and 4432 gives 30. The file has 31
    // channels so that index 30 is its last one. 4401 clears all mutes.
    const Case cases[] = {{4402, 0}, {4410, 8}, {4432, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Command(4401); // nothing muted: changes nothing
        Command(c.command);
        std::vector<uint8_t> expected(31, 0);
        expected[size_t(c.mutedIndex)] = 1;
        EXPECT_EQ(Mutes(w), expected);
        Command(4401);
        EXPECT_EQ(Mutes(w), std::vector<uint8_t>(31, 0));
    }
    // Three mute commands give a count of three, although 4401 ran six times in the loop, so
    // clearing the mutes isn't counted as a use.
    EXPECT_EQ(ReadSettingInt("UsageStats", "MuteChan", 0), 3);
    // A channel the file lacks changes nothing and counts nothing.
    KRFileWindow* stereo = Open("stereo.wav", 2);
    ASSERT_NE(stereo, nullptr);
    // This id means index 8, and a stereo file has just 0 and 1. The count must stay at 3 from the
    // first half of the test.
    Command(4410);
    EXPECT_EQ(Mutes(stereo), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(ReadSettingInt("UsageStats", "MuteChan", 0), 3);
}

TEST_F(ViewCommands, DbLinesTwiceRestoreTheSettingAndCountEachDirectionOnce)
{
    KRFileWindow* w = Open("one.wav", 1);
    ASSERT_NE(w, nullptr);
    struct Case
    {
        const char* before; // null: never written
        const char* first;
        const char* second;
    };
    // An unset and an empty value both count as off, so the first press writes "1". Starting from
    // "1", the presses write "0" and then "1". Either way one press shows the lines and one hides
    // them.
    const Case cases[] = {{nullptr, "1", "0"}, {"1", "0", "1"}, {"0", "1", "0"}, {"", "1", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before ? c.before : "(unset)");
        Store("Settings", "ShowDBLines", c.before);
        // Both counters are removed for each case, so one use in each direction is expected
        // whatever the earlier cases did.
        Store("UsageStats", "DBLineHide", nullptr);
        Store("UsageStats", "DBLineShow", nullptr);
        Command(5015);
        EXPECT_EQ(Setting("Settings", "ShowDBLines"), c.first);
        // The file that is already open must follow the new setting at once, not just the stored
        // value.
        EXPECT_EQ(w->mainView.showDbLines, std::string(c.first) == "1");
        Command(5015);
        EXPECT_EQ(Setting("Settings", "ShowDBLines"), c.second);
        EXPECT_EQ(w->mainView.showDbLines, std::string(c.second) == "1");
        EXPECT_EQ(ReadSettingInt("UsageStats", "DBLineHide", 0), 1);
        EXPECT_EQ(ReadSettingInt("UsageStats", "DBLineShow", 0), 1);
    }
}

TEST_F(ViewCommands, TogglesWriteTheirOwnRule)
{
    struct Case
    {
        int command;
        const char* section;
        const char* name;
        const char* before; // null: never written
        const char* after;
    };
    // The rows differ in what an unset value means. MulticolorMode and AutoArrangeWindows count it
    // as off, so a toggle writes "1", while ShowMagnifyWin, the spectrum's Show, ShowEditMarkers
    // and ColoringClipTypes count it as on, so it writes "0". 5001 to 5003 turn automatic
    // arranging off, and 5004 toggles it.
    const Case cases[] = {
        {5004, "Settings", "AutoArrangeWindows", nullptr, "1"},
        {5004, "Settings", "AutoArrangeWindows", "0", "1"},
        {5004, "Settings", "AutoArrangeWindows", "1", "0"},
        {5001, "Settings", "AutoArrangeWindows", "1", "0"},
        {5002, "Settings", "AutoArrangeWindows", "1", "0"},
        {5003, "Settings", "AutoArrangeWindows", "1", "0"},
        {5020, "Settings", "MulticolorMode", nullptr, "1"},
        {5020, "Settings", "MulticolorMode", "0", "1"},
        {5020, "Settings", "MulticolorMode", "1", "0"},
        {5025, "Settings", "ShowMagnifyWin", "0", "1"},
        {5025, "Settings", "ShowMagnifyWin", nullptr, "0"},
        {5025, "Settings", "ShowMagnifyWin", "1", "0"},
        {5026, "Settings", "MSelContextMenu", "1", "0"},
        {5027, "FreqSpectrum", "Show", "0", "1"},
        {5027, "FreqSpectrum", "Show", nullptr, "0"},
        {10008, "Settings", "ShowEditMarkers", "0", "1"},
        {10008, "Settings", "ShowEditMarkers", nullptr, "0"},
        {10002, "Settings", "ShowCommandBarLeft", "0", "1"},
        {10003, "Settings", "ShowCommandBarLeft", "1", "0"},
        {10010, "Settings", "ColoringClipTypes", nullptr, "0"},
        {10010, "Settings", "ColoringClipTypes", "0", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.name + " from " + (c.before ? c.before : "(unset)"));
        // The starting value is written or removed for each row, so a row doesn't depend on what
        // the row before it left behind.
        Store(c.section, c.name, c.before);
        Command(c.command);
        EXPECT_EQ(Setting(c.section, c.name), c.after);
    }
}

TEST_F(ViewCommands, ColourModesTurnEachOtherOff)
{
    KRFileWindow* w = Open("stereo.wav", 2);
    ASSERT_NE(w, nullptr);
    // Unique channel colours on while clip-type colouring is on (its empty value).
    Store("Settings", "MulticolorMode", nullptr);
    Store("Settings", "ColoringClipTypes", nullptr);
    // Turning this mode on must also write "0" for the other, which had no stored value, and the
    // open view must take up both changes.
    Command(5020);
    EXPECT_EQ(Setting("Settings", "MulticolorMode"), "1");
    EXPECT_EQ(Setting("Settings", "ColoringClipTypes"), "0");
    EXPECT_TRUE(w->mainView.multicolour);
    EXPECT_FALSE(w->mainView.clipTypeColouring);
    // And back: clip-type colouring on turns unique colours off.
    Command(10010);
    EXPECT_EQ(Setting("Settings", "ColoringClipTypes"), "1");
    EXPECT_EQ(Setting("Settings", "MulticolorMode"), "0");
    EXPECT_FALSE(w->mainView.multicolour);
    EXPECT_TRUE(w->mainView.clipTypeColouring);
    // With unique colours already off, clip-type colouring leaves them be and
    // counts no use of them.
    Command(10010);
    // The press just above turned clip-type colouring off, so the next one turns it on again. With
    // the other mode stored as "0" and its counter removed, any needless toggle of it would leave
    // a visible count.
    Store("Settings", "MulticolorMode", "0");
    Store("UsageStats", "Multicolor", nullptr);
    Command(10010);
    EXPECT_EQ(Setting("Settings", "ColoringClipTypes"), "1");
    EXPECT_EQ(Setting("Settings", "MulticolorMode"), "0");
    EXPECT_EQ(Setting("UsageStats", "Multicolor"), "<unset>");
    EXPECT_TRUE(w->mainView.clipTypeColouring);
}

TEST_F(ViewCommands, CloseWindowByDocumentAreaId)
{
    int deaths = 0;
    auto fft = std::make_unique<ToolWindow>(&deaths);
    fft->view = platform::MakeRef<platform::View>();
    // Each tool window gets a view inside the main window's view, so closing it has a real view to
    // deal with and not just an owning pointer to clear.
    window_.view->AddSubview(fft->view.get());
    window_.eventsFacet.fftWindow = std::move(fft);
    auto regions = std::make_unique<ToolWindow>(&deaths);
    regions->view = platform::MakeRef<platform::View>();
    window_.view->AddSubview(regions->view.get());
    window_.eventsFacet.regionListWindow = std::move(regions);

    // Command 6022 closes whatever this id names: 203 is the frequency analysis window, 201 the
    // region list, and 400 plus n the container at index n. The id has to be set before each
    // press.
    window_.dispatchFacet.tabMenuWindowId = 203;
    Command(6022);
    EXPECT_EQ(window_.eventsFacet.fftWindow, nullptr);
    EXPECT_NE(window_.eventsFacet.regionListWindow, nullptr) << "only the frequency analysis window closes";
    window_.dispatchFacet.tabMenuWindowId = 201;
    Command(6022);
    EXPECT_EQ(window_.eventsFacet.regionListWindow, nullptr);
    // The owning pointers are already null here, but destruction may be left to the run loop, so
    // the count is read after the loop has run dry.
    Pump();
    EXPECT_EQ(deaths, 2);

    std::vector<KRFileWindow*> files;
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
        files.push_back(Open(name, 1));
    ASSERT_EQ(window_.creationFacet.containerList.size(), 4u);
    // A copy of the pointers, taken to compare the order later. The one for the closed container
    // must not be dereferenced afterwards.
    std::vector<KRTabbedFileWindow*> before = window_.creationFacet.containerList;
    // No container at that place: nothing happens.
    window_.dispatchFacet.tabMenuWindowId = 404;
    Command(6022);
    EXPECT_EQ(window_.creationFacet.containerList, before);
    // 402 means index 2, the container with c.wav, so the containers at 0, 1 and 3 must remain in
    // their order. The 404 tried before meant index 4, one past the last of four.
    window_.dispatchFacet.tabMenuWindowId = 402;
    Command(6022);
    Pump();
    EXPECT_EQ(window_.creationFacet.containerList, (std::vector<KRTabbedFileWindow*>{before[0], before[1], before[3]}));
    std::vector<std::string> left;
    for (KRTabbedFileWindow* c : window_.creationFacet.containerList)
        for (auto& w : c->windows)
            left.push_back(w->Document()->path.substr(folder_.size() + 1));
    EXPECT_EQ(left, (std::vector<std::string>{"a.wav", "b.wav", "d.wav"}));
}

TEST_F(ViewCommands, SelectAllWhilePlayingStopsSelectsAndResumesFromTheCursor)
{
    KRFileWindow* w = Open("long.wav", 2, 20);
    ASSERT_NE(w, nullptr);
    // Without playing: selected, nothing stopped.
    Command(9403);
    EXPECT_EQ(w->Document()->selectionStart, 0);
    EXPECT_EQ(w->Document()->selectionEnd, w->Length());
    // The log is still empty, so selecting all in an idle window asks for no stop at all. The
    // entry expected further down must therefore come from the second press.
    EXPECT_TRUE(window_.log.empty());
    // The whole-file selection is cleared and the cursor set one second in, at frame 8000.
    // Resuming from the start of the new selection, frame 0, could then be told from resuming at
    // the cursor.
    SelectionRange none;
    w->SetSelection(none, 4);
    w->MoveCursor(8000);
    window_.Play(-1);
    ASSERT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); }));
    Command(9403);
    // Exactly one stop is expected, and it must be asked for while sound is still playing. The
    // file lasts 20 seconds so that it doesn't run out before this.
    EXPECT_EQ(window_.log, (std::vector<std::string>{"stop while playing"}));
    EXPECT_EQ(w->Document()->selectionStart, 0);
    EXPECT_EQ(w->Document()->selectionEnd, w->Length());
    EXPECT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); })) << "resumed";
    // From the cursor (which may have followed the play position), not the start.
    EXPECT_GE(window_.playFacet.playFrom, 8000);
    EXPECT_LT(window_.playFacet.playFrom, w->Length());
    EXPECT_EQ(ReadSettingInt("UsageStats", "SelectAll", 0), 2);
}

TEST_F(ViewCommands, CustomizeContextMenuChecksBecomeTheStoredListAndTheMenu)
{
    const int32_t ids[] = {4001, 4005, 4030};
    std::vector<KRContextMenuItem> table;
    for (int32_t id : ids) {
        KRContextMenuItem row;
        row.id = id;
        row.name = "row";
        table.push_back(row);
    }
    // The table and the flags run in parallel, one flag for each row, so both are set to the same
    // length before the dialog is opened.
    window_.creationFacet.commandTable = table;
    window_.creationFacet.selectionMenuFlags.assign(table.size(), false);
    window_.realDialog = true;
    // Cancel first: nothing stored, nothing checked.
    rawdialogs::Respond<CustomizeContextMenuDlg>([](CustomizeContextMenuDlg& d) {
        LListView::SetRowChecked(d.view.get(), kCustomizeMenuListId, 0, true);
        d.OnCommand(kCustomizeMenuChecked, 0);
        rawdialogs::Press(d, kCmdCancel);
    });
    // The answer is registered before the command is sent, since the dialog runs inside the
    // command and needs its responder by then.
    Command(5028);
    EXPECT_EQ(Setting("ContextMenu", "SelectionCheckedCommands"), "<unset>");
    EXPECT_EQ(window_.creationFacet.selectionMenuFlags, (std::vector<bool>{false, false, false}));
    rawdialogs::Respond<CustomizeContextMenuDlg>([](CustomizeContextMenuDlg& d) {
        for (int32_t row : {1, 2})
            LListView::SetRowChecked(d.view.get(), kCustomizeMenuListId, row, true);
        d.OnCommand(kCustomizeMenuChecked, 0);
        rawdialogs::Press(d, kCmdOK);
    });
    Command(5028);
    // Rows 1 and 2 were ticked, giving ids 4005 and 4030. Each id is followed by a comma, the last
    // one too.
    EXPECT_EQ(Setting("ContextMenu", "SelectionCheckedCommands"), "4005,4030,");
    EXPECT_EQ(ReadSettingInt("ContextMenu", "SelectionCheckedCount", 0), 2);
    EXPECT_EQ(window_.creationFacet.selectionMenuFlags, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(SelectionMenuCommands[0].id, 4005);
    EXPECT_EQ(SelectionMenuCommands[1].id, 4030);
    // An id of 0 marks a slot that isn't in use, here the third, as just two commands were chosen.
    EXPECT_EQ(SelectionMenuCommands[2].id, 0);
}

TEST_F(ViewCommands, SelectionMenuCommandsAreStoredAsItemsAndAtMostThreeCopied)
{
    const int32_t ids[] = {2001, 2002, 2010, 4001};
    for (int32_t id : ids) {
        KRContextMenuItem row;
        row.id = id;
        row.name = "row";
        window_.rows.push_back(row);
    }
    // The rows are already filled in, so the refusal alone has to keep them from being stored.
    window_.confirm = false;
    Command(5028);
    EXPECT_EQ(Setting("ContextMenu", "SelectionCheckedCommands"), "<unset>") << "cancelled: nothing stored";
    window_.confirm = true;
    Command(5028);
    // All four ids are stored and counted, but the array for the menu takes just the first three,
    // so 4001 is in the setting and not in the array.
    EXPECT_EQ(Setting("ContextMenu", "SelectionCheckedCommands"), "2001,2002,2010,4001,");
    EXPECT_EQ(ReadSettingInt("ContextMenu", "SelectionCheckedCount", 0), 4);
    EXPECT_EQ(SelectionMenuCommands[0].id, 2001);
    EXPECT_EQ(SelectionMenuCommands[1].id, 2002);
    EXPECT_EQ(SelectionMenuCommands[2].id, 2010);
    // What start-up restores from the stored list is the same three.
    SetSelectionMenuCommands(nullptr, 0);
    // The array was emptied just before, so what it holds afterwards comes from the stored list.
    // The fourth flag stays false although its id is stored, because the limit of three applies
    // here too.
    const std::vector<bool> flags = RestoreSelectionMenuCommands(window_.rows);
    EXPECT_EQ(flags, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(SelectionMenuCommands[2].id, 2010);
    // The array isn't part of the fixture, so it is emptied here to keep these entries out of
    // later tests.
    SetSelectionMenuCommands(nullptr, 0);
}

TEST_F(ViewCommands, SoundSettingsStartAProgramByArgumentsOrSayNoneIsInstalled)
{
    struct Case
    {
        std::vector<std::string> programs;
        const char* started; // null: nothing starts, the message shows
    };
    // With both programs present pavucontrol is taken, without arguments. gnome-control-center is
    // the second choice and gets the argument "sound" to open the right panel. With an empty PATH
    // folder the message must appear instead.
    const Case cases[] = {
        {{}, nullptr},
        {{"gnome-control-center"}, "gnome-control-center|sound|"},
        {{"pavucontrol", "gnome-control-center"}, "pavucontrol|"},
    };
    for (int command : {9093, 9095, 11101}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(command) + " with " + std::to_string(c.programs.size()) +
                         " programs");
            // Removes what an earlier case wrote, which the polling below would otherwise take for
            // the output of this one.
            unlink((folder_ + "/started").c_str());
            OnlyPrograms(c.programs);
            alerts_.clear();
            Command(command);
            if (!c.started) {
                ASSERT_EQ(alerts_.size(), 1u);
                EXPECT_NE(alerts_[0].find("No sound settings program is installed"), std::string::npos);
                continue;
            }
            EXPECT_TRUE(alerts_.empty());
            std::string started;
            // The program runs as a process of its own and writes when it gets there, so the file
            // is polled for up to 400 times 5 milliseconds, about two seconds.
            for (int i = 0; i < 400 && started.empty(); ++i) {
                usleep(5000);
                started = ReadFile(folder_ + "/started");
            }
            // The script records the full path it was started by, such as ".../bin3/pavucontrol|",
            // so the expected text is searched for within it rather than compared as a whole.
            EXPECT_NE(started.find(c.started), std::string::npos) << started;
        }
        setenv("PATH", savedPath_.c_str(), 1);
    }
}

TEST_F(ViewCommands, MixTheNthOpenFileOfTheContainerIntoTheActiveOne)
{
    // A loud tone on the first tab, two seconds of silence on the second (active).
    KRFileWindow* tone = Open("tone.wav", 1, 1, false);
    // Open makes files with a tone in them, so the silent one is made here: two seconds at 8000
    // frames a second in one channel, 16000 frames.
    const std::string bedPath = folder_ + "/bed.wav";
    ASSERT_EQ(system(("sox -n -r 8000 -c 1 -b 16 '" + bedPath + "' trim 0 2").c_str()), 0);
    ASSERT_TRUE(window_.filesFacet.OpenFile(bedPath.c_str(), false, false));
    Pump();
    KRFileWindow* bed = window_.Documents().GetActiveFileWindow();
    ASSERT_TRUE(tone && bed && tone != bed);
    ASSERT_EQ(window_.creationFacet.activeContainer->windows.size(), 2u);
    // Returns the highest absolute sample of the active file. It builds a new source from the
    // document's sound on each call, so it sees the result of the mix. One float per frame is
    // enough because the file is mono.
    auto loudest = [&] {
        float peak = 0;
        std::vector<float> buffer(size_t(bed->Length()));
        LSoundSource source;
        CreateCutListSource(source, bed->Document()->sound);
        source->Read(buffer.data(), bed->Length());
        for (float v : buffer)
            peak = std::max(peak, std::fabs(v));
        return peak;
    };
    ASSERT_LT(loudest(), 0.01f); // silence, dithered
    int dialogs = 0;
    // No third file: nothing is asked or mixed.
    rawdialogs::Respond<PasteMixModeDialog>([&](PasteMixModeDialog& d) {
        ++dialogs;
        rawdialogs::Press(d, kCmdOK);
    });
    // 4651 stands for the first file of the container, so 4653 asks for a third where there are
    // two. The responder isn't used up by this and goes on to answer the dialog of 4651.
    Command(4653);
    EXPECT_EQ(dialogs, 0);
    // The flag is set and the cursor moved to frame 4000 so that the command has something to
    // undo: it must clear the highlight and mix from frame 0 rather than from the cursor.
    bed->multipleFilesHighlight = true;
    bed->MoveCursor(4000);
    Command(4651);
    EXPECT_EQ(dialogs, 1);
    EXPECT_GT(loudest(), 0.5f) << "the tone was mixed into the silence";
    EXPECT_EQ(bed->Document()->selectionStart, 0) << "from the start of the file";
    EXPECT_FALSE(bed->multipleFilesHighlight);
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmMixFile", 0), 1);
}

TEST_F(ViewCommands, SettingsCommandsOpenTheirPagesAndClearWhatTheyAnswer)
{
    struct Case
    {
        int command;
        int page;
    };
    // Three commands lead to page 2, so the page alone can't tell them apart. What sets 9097 off
    // is that the bubble is already hidden when its page is asked for.
    const Case cases[] = {{9091, 4}, {9092, 2}, {11010, 2}, {9096, 1}, {9097, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        window_.settingsPages.clear();
        LWindow::ShowToolTipAt(&window_, &window_.bubbleTip, "Recording settings", 200, 200);
        const LCocoaTooltipImpl* tip = GetTipWindow(&window_.bubbleTip);
        ASSERT_TRUE(tip && tip->isShown());
        Command(c.command);
        ASSERT_EQ(window_.settingsPages.size(), 1u);
        EXPECT_EQ(window_.settingsPages[0].first, c.page);
        // Only the recording settings put the main window's bubble away first.
        EXPECT_EQ(window_.settingsPages[0].second, c.command != 9097);
        // Takes down the bubble that most of these commands leave up, so the next round starts
        // with its own.
        LWindow::HideBubbleTip(&window_, &window_.bubbleTip);
    }
    // 9096 hides the low-disk-space message it links from, and no other.
    window_.frameFacet.ShowLowDiskSpaceMessage();
    ASSERT_TRUE(window_.messageBar.IsShown());
    Command(9096);
    EXPECT_FALSE(window_.messageBar.IsShown());
    // A message of another kind is shown to make sure 9096 doesn't simply hide whatever is in the
    // bar.
    window_.clipboardFacet.ShowPlainMessageBar("Playlist file created successfully.", 0);
    ASSERT_TRUE(window_.messageBar.IsShown());
    Command(9096);
    EXPECT_TRUE(window_.messageBar.IsShown());
}

TEST_F(ViewCommands, MoveFilesToTabsGathersEveryFileIntoTheFirstContainer)
{
    // One file alone: nothing to move.
    KRFileWindow* a = Open("a.wav", 1);
    // With a single file the command must leave its one container in place.
    Command(5023);
    ASSERT_EQ(window_.creationFacet.containerList.size(), 1u);
    KRFileWindow* b = Open("b.wav", 2);
    KRFileWindow* c = Open("c.wav", 1, 3);
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(window_.creationFacet.containerList.size(), 3u);
    KRTabbedFileWindow* first = window_.creationFacet.containerList[0];
    // The middle file is made active, neither the first nor the one opened last, so a move that
    // simply activated either end would be noticed.
    window_.creationFacet.ActivateFileWindow(b);
    ASSERT_EQ(window_.Documents().GetActiveFileWindow(), b);

    Command(5023);
    Pump();

    ASSERT_EQ(window_.creationFacet.containerList.size(), 1u);
    EXPECT_EQ(window_.creationFacet.containerList[0], first);
    EXPECT_EQ(window_.creationFacet.activeContainer, first);
    std::vector<KRFileWindow*> order;
    for (auto& w : first->windows)
        order.push_back(w.get());
    // The files keep the order of the containers they came from, even though the active one, b, is
    // in the middle.
    EXPECT_EQ(order, (std::vector<KRFileWindow*>{a, b, c}));
    EXPECT_EQ(first->TabCount(), 3u);
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), 3);
    for (KRFileWindow* w : {a, b, c}) {
        // A moved file must change hands twice over: its parent pointer and its view's superview
        // both have to name the first container.
        EXPECT_EQ(w->parent, first);
        ASSERT_NE(w->OuterView(), nullptr);
        EXPECT_EQ(w->OuterView()->Superview(), first->view.get());
    }
    // The file that was active stays active and in view; the others wait behind their tabs.
    EXPECT_EQ(window_.Documents().GetActiveFileWindow(), b);
    EXPECT_TRUE(b->IsShown());
    EXPECT_FALSE(a->IsShown());
    EXPECT_FALSE(c->IsShown());
    // The moved files still work as tabs: another one taken up, then closed.
    window_.creationFacet.ActivateFileWindow(c);
    Command(9403);
    EXPECT_EQ(c->Document()->selectionEnd, c->Length());
    // Closes all files, so a, b and c must not be used from here on. What remains is looked up
    // afresh.
    Command(9404);
    Pump();
    // Close All leaves only the new empty file it makes.
    ASSERT_EQ(window_.creationFacet.GetOpenFileCount(), 1);
    KRFileWindow* left = window_.Documents().GetActiveFileWindow();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->Length(), 0);
}
