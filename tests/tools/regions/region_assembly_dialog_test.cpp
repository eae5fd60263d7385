// The "Assemble Region(s)" dialog run headless over a host window that
// hears the result, with real documents made by sox.

#include "tools/regions/region_assembly_dialog.h"

#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "editor/commands/regions/region_commands.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/commands/quiet_editor_frame.h"
#include "tests/editor/commands/sox_sound_fixture.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the assembly dialog and its options dialog headless, scripted by callbacks that are set up
// before each blocking run call. The fixture opens one file window on song.wav and lays three
// regions over it. Pressing OK makes the dialog join the chosen regions and send the sound to the
// host window, which notes its length. The tests then compare that length, the names in the order
// list and the stored settings.
struct ResultWindow : LLayoutWindow, LWindowEventHandler
{
    ~ResultWindow() override
    {
        // TearDown has normally destroyed the window by now; the check keeps it from being
        // destroyed twice. The qualified call goes straight to the base version instead of through
        // virtual dispatch.
        if (IsAlive())
            LWindow::DestroyWindow();
    }
    void OnMessage(int32_t id, int64_t p1, int64_t) override
    {
        if (id != kAssembledSoundMessage || !p1)
            return;
        // The message carries the sound's address in p1. Just the length is kept, so nothing here
        // depends on how long the sound lives after the message.
        const auto* sound = reinterpret_cast<const LCutListAudio*>(p1);
        lengths.push_back(sound->GetLength());
    }
    std::vector<LSoundTime> lengths;
};

// Answers the region code's questions from plain fields, with no main window behind it. The file
// windows it lists are raw pointers; the fixture owns them.
class Host : public KRBookmarkRegionHost
{
public:
    KREditorFrame& EditorFrame() override { return frame; }
    RegionList* Regions() override { return &regions; }
    void MarkProjectModified() override {}
    std::vector<std::vector<KRFileWindow*>> OpenFileWindows() override { return frame.containers; }
    platform::View* CommandView() override { return view; }
    void ActivateFileWindow(KRFileWindow* w) override { frame.active = w; }
    void Play(LSoundTime) override {}
    void MoveCursorTo(LSoundTime) override {}
    BookmarkDlg* BookmarkListWindow() override { return nullptr; }
    int SaveSoundToFile(const LCutListAudio&, const char*) override { return 2; }
    void OpenSoundAsNewFile(const LCutListAudio&, const char*) override {}

    QuietEditorFrame frame;
    RegionList regions;
    platform::View* view = nullptr;
};

class AssemblyDialog : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // The window comes before the line that copies its view pointer into the host, because the
        // view is made along with it.
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 1200, 800, platform::kStyleTitled, false, nullptr));
        window_.isOpen = true;
        // The window hears its own messages. TearDown takes this registration back before the
        // window is destroyed.
        RegisterWindowEventHandler(&window_, &window_);
        host_.view = window_.view.get();
        host_.frame.containers.push_back({});
        LCutListAudio sound;
        soxsound::Make(root_, "-r 44100 -c 1", "synth 1 sine 440", &sound, "song");
        // The file name has to match the regions' fileName, since that is how a region finds its
        // open document.
        file_ = std::make_unique<KRFileWindow>(nullptr, (root_ + "/song.wav").c_str(), &sound);
        host_.frame.containers[0].push_back(file_.get());
        const char* names[] = {"A", "B", "C"};
        for (uint32_t i = 0; i < 3; ++i) {
            RegionNode r;
            r.id = 10 + i;
            r.name = names[i];
            r.fileName = "song.wav";
            // Region i holds 1000 x (i + 1) frames: A is 0 to 1000, B is 4410 to 6410 and C is
            // 8820 to 11820. Three different lengths let a total show which regions went in.
            r.start = 4410 * i;
            r.end = 4410 * i + 1000 * (i + 1);
            // The times are set apart from the frames and serve the list's text: A ends at 1234 ms
            // here although it is only 1000 frames long.
            r.startMilliseconds = 100 * i;
            r.endMilliseconds = 100 * i + 1234;
            host_.regions.push_back(r);
        }
    }
    void TearDown() override
    {
        UnregisterWindowEventHandler(&window_);
        window_.LWindow::DestroyWindow();
        // Runs posts left over from the closed windows while the fixture's objects still exist.
        // The limit of 20 steps keeps a post that posts again from hanging the test.
        for (int i = 0; i < 20 && platform::RunLoop::PendingPosts() > 0; ++i)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }
    // Reads the names from the list itself and not from Order(), so the tests see what the user
    // would see.
    static std::vector<std::string> OrderNames(RegionAssemblyDialog& d)
    {
        std::vector<std::string> out;
        for (int32_t r = 0; r < LListView::GetRowCount(d.view.get(), kAssemblyOrderListId); ++r) {
            char text[260] = {};
            LListView::GetItemTextAt(d.view.get(), kAssemblyOrderListId, r, 0, text);
            out.push_back(text);
        }
        return out;
    }
    // Replaces the selection in one of the two lists, then sends that list's selection command by
    // hand so that the dialog's handler runs and sets its buttons.
    static void Choose(RegionAssemblyDialog& d, int32_t list, std::vector<int32_t> rows)
    {
        LListView::DeselectAll(d.view.get(), list);
        for (int32_t r : rows)
            LListView::SetRowSelected(d.view.get(), list, r, true);
        d.OnCommand(list == kAssemblyRegionListId ? kAssemblyRegionSelectionCommand
                                                  : kAssemblyOrderSelectionCommand,
                    0);
    }
    // The control has to exist in the dialog: the result of Find is used without a null check.
    static bool Enabled(RegionAssemblyDialog& d, int32_t id)
    {
        return LControl::Find(d.view.get(), id)->IsEnabled();
    }

    ResultWindow window_;
    Host host_;
    std::unique_ptr<KRFileWindow> file_;
};

TEST_F(AssemblyDialog, OrderIsBuiltAndRemovedRowByRowThenAssembled)
{
    // With the gap off, the length of the result is the plain sum of the region lengths.
    WriteSettingString(kSettingsCurrentUser, "Settings", "AutoGap", "0");
    std::string title, firstTime;
    // These start out as the opposite of what is expected, so a callback that never ran would fail
    // the checks below.
    int32_t firstSelected = -1;
    bool okWhileEmpty = true, playWithTwo = true;
    std::vector<std::vector<std::string>> orders;
    rawdialogs::Respond<RegionAssemblyDialog>([&](RegionAssemblyDialog& d) {
        title = d.view->GetWindow() ? d.view->GetWindow()->Title() : "";
        char text[260] = {};
        LListView::GetItemTextAt(d.view.get(), kAssemblyRegionListId, 0, 1, text);
        firstTime = text;
        firstSelected = LListView::GetFirstSelectedRow(d.view.get(), kAssemblyRegionListId);
        okWhileEmpty = Enabled(d, kCmdOK);
        Choose(d, kAssemblyRegionListId, {0, 1});
        // Play is for a single region: with A and B both selected it is disabled, while Add takes
        // them both in list order.
        playWithTwo = Enabled(d, kAssemblyPlayId);
        d.OnCommand(kAssemblyAddId, 0);
        Choose(d, kAssemblyRegionListId, {0});
        d.OnCommand(kAssemblyAddId, 0);
        orders.push_back(OrderNames(d)); // A, B, A
        // The second A goes, not the first.
        Choose(d, kAssemblyOrderListId, {2});
        // Removal goes by row and not by region id. The order is 10, 11, 10 and row 2 goes,
        // leaving 10, 11; removing by id would have left 11 alone.
        d.OnCommand(kAssemblyRemoveId, 0);
        orders.push_back(OrderNames(d));
        EXPECT_EQ(d.Order(), (std::vector<uint32_t>{10, 11}));
        Choose(d, kAssemblyRegionListId, {2});
        d.OnCommand(kAssemblyAddId, 0);
        Choose(d, kAssemblyOrderListId, {0});
        d.OnCommand(kAssemblyRemoveId, 0);
        orders.push_back(OrderNames(d));
        rawdialogs::Press(d, kCmdOK);
    });
    // Returns after the callback has pressed OK, so the captured values are filled in by the time
    // they are checked.
    EXPECT_TRUE(RunAssembleRegionsDialog(window_.view.get(), &host_.regions, &host_));
    EXPECT_EQ(title, "Assemble Region(s)");
    // 1234 ms is shown in hundredths of a second.
    EXPECT_EQ(firstTime, "0:00:00.00-0:00:01.23");
    EXPECT_EQ(firstSelected, 0);
    EXPECT_FALSE(okWhileEmpty);
    EXPECT_FALSE(playWithTwo);
    EXPECT_EQ(orders, (std::vector<std::vector<std::string>>{{"A", "B", "A"}, {"A", "B"}, {"B", "C"}}));
    // B and C back to back (the gap is off): 2,000 + 3,000 frames.
    EXPECT_EQ(window_.lengths, (std::vector<LSoundTime>{5000}));
}

TEST_F(AssemblyDialog, AMissingFirstRegionClosesWithNothingMade)
{
    // No open window has this name, so the audio of region A cannot be found, while B and C still
    // can.
    host_.regions.front().fileName = "closed.wav";
    rawdialogs::Respond<RegionAssemblyDialog>([&](RegionAssemblyDialog& d) {
        Choose(d, kAssemblyRegionListId, {0, 1});
        d.OnCommand(kAssemblyAddId, 0);
        rawdialogs::Press(d, kCmdOK);
    });
    // The return value tells OK from Cancel, not whether a sound was made: it is true here
    // although the window received nothing.
    EXPECT_TRUE(RunAssembleRegionsDialog(window_.view.get(), &host_.regions, &host_));
    EXPECT_TRUE(window_.lengths.empty());
}

TEST_F(AssemblyDialog, OptionsStoreTheGapAndClampIt)
{
    // The second case shows that the time is stored even while the gap is off. The third types
    // 25000, which is stored as 10000, the upper limit.
    const struct
    {
        bool on;
        int typed;
        const char* autoGap;
        const char* time;
    } cases[] = {{true, 1500, "1", "1500"}, {false, 300, "0", "300"}, {true, 25000, "1", "10000"}};
    for (const auto& c : cases) {
        bool fieldEnabled = !c.on;
        rawdialogs::Respond<RegionAssemblyOptionsDialog>([&](RegionAssemblyOptionsDialog& d) {
            // Control 103 switches the gap and 104 holds its time. The state is set first and the
            // command sent after it, so the handler reads the new state when it enables or
            // disables the field.
            LButton::SetState(d.view.get(), 103, c.on ? 1 : 0);
            d.OnCommand(103, 0);
            auto* field = dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(d.view.get(), 104));
            ASSERT_NE(field, nullptr);
            fieldEnabled = field->isEnabled();
            // The value is also set while the field is disabled, as in the second case, and OK
            // still stores it.
            LInputUpDown::SetValue(d.view.get(), 104, c.typed);
            rawdialogs::Press(d, kCmdOK);
        });
        // A new dialog for each case, so nothing but the stored settings carries over.
        RegionAssemblyOptionsDialog options;
        LDialogGenData record;
        SetDialogGenData(&record, 456, 123, "Assemble Options", false,
                         RegionAssemblyOptionsDialog::BuildLayout);
        EXPECT_TRUE(options.RunDialog(window_.view.get(), record));
        EXPECT_EQ(fieldEnabled, c.on);
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", "AutoGap", "", text);
        EXPECT_STREQ(text, c.autoGap);
        ReadSettingString(kSettingsCurrentUser, "Settings", "AutoGapTime", "", text);
        EXPECT_STREQ(text, c.time);
    }
}

} // namespace
