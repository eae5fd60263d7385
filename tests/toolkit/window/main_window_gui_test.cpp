// Under X (xvfb-run): the main window frame shows as a GTK window with its
// tool bar, message bar and status bar, is photographed into the build
// folder, and input through GTK reaches the frame's OnCommand.

#include "platform/runloop/run_loop.h"
#include "platform/ui/controls.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "toolkit/window/controls.h"
#include "toolkit/window/geometry.h"
#include "toolkit/window/main_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class MainWindowGuiSmoke : public testing::Test
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        plat::headless::SetScreens({1024, 768}, 1.0);
        if (!plat::gtk::Start())
            GTEST_SKIP() << "no X display";
    }
    void TearDown() override { plat::gtk::Stop(); }
};

constexpr int32_t kCmdOpenFile = 1101, kCmdSaveFile = 1102, kCmdRecord = 1103, kCmdPlay = 1104;

struct GuiFrame : LDocumentHostMainWindow
{
    std::vector<int> commands;
    void ShowPreferences() override {}
    void ProcessCommandLine(const char* const*, int) override {}
    void OpenDocument(const char*) override {}
    void OnCommand(int command, int extraDetail) override
    {
        commands.push_back(command);
        LDocumentHostMainWindow::OnCommand(command, extraDetail);
    }
    ~GuiFrame() override
    {
        if (IsAlive())
            DestroyWindow();
    }
};

// A tool bar of push buttons in the tool bar's place at the top.
void BuildToolBar(GuiFrame& w, LTabbedToolBarPrivate& bar)
{
    bar.window = &w;
    bar.view = plat::MakeRef<plat::View>();
    w.view->AddSubview(bar.view.get());
    bar.tabRowHeight = 6;
    bar.buttonRowHeight = 36;
    const struct
    {
        int32_t id;
        const char* title;
    } buttons[] = {
        {kCmdOpenFile, "Open"}, {kCmdSaveFile, "Save"}, {kCmdRecord, "Record"}, {kCmdPlay, "Play"}};
    int x = 8;
    for (const auto& b : buttons) {
        LButton::CreatePushButtonAt(&w, b.id, b.title, x, 6, 80, 28);
        plat::Ref<plat::View> button = LControl::Find(w.view.get(), b.id);
        ASSERT_NE(button, nullptr);
        button->RemoveFromSuperview();
        bar.view->AddSubview(button.get());
        x += 88;
    }
    w.toolBar = &bar;
}

TEST_F(MainWindowGuiSmoke, FrameShowsToolBarMessageBarAndStatusBar)
{
    GuiFrame w;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(
        &w, 900, 560, plat::kStyleTitled | plat::kStyleClosable | plat::kStyleResizable, false, nullptr));
    w.SetTitle("Klangor");
    w.AttachResizeHandler();
    LTabbedToolBarPrivate bar;
    BuildToolBar(w, bar);
    w.statusBar.Create(w.view.get());
    const int edges[] = {520, 720, -1};
    w.statusBar.SetParts(3, edges);
    w.statusBar.SetText(0, "Ready");
    w.statusBar.SetText(1, "44100 Hz, 16-bit, Stereo");
    w.statusBar.SetText(2, "00:00:12.480");
    w.ShowMessageBar("The file was opened read-only.");
    w.isOpen = true;
    LWindow::Show(&w, true);
    LResizable::FitToScreen(&w, &w);

    // The frame stacks its bars: tool bar at the top, status bar at the
    // bottom, the message bar right above it.
    int W, H;
    w.GetSize(&W, &H);
    plat::View* status = w.statusBar.BarView();
    plat::View* message = w.messageBar.BarView();
    EXPECT_DOUBLE_EQ(bar.view->Frame().y, 0);
    EXPECT_DOUBLE_EQ(status->Frame().MaxY(), H);
    EXPECT_DOUBLE_EQ(message->Frame().MaxY(), status->Frame().y);
    EXPECT_FALSE(message->IsHidden());

    plat::gtk::Sync();
    std::string shot = testfonts::SnapshotPath("main_window_frame_gui.png");
    ASSERT_TRUE(plat::gtk::SaveScreenshot(shot.c_str()));
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);

    // A tool bar button pressed through GTK reaches OnCommand.
    auto* record = dynamic_cast<plat::Button*>(LControl::Find(bar.view.get(), kCmdRecord));
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(plat::gtk::ClickButton(record));
    for (int i = 0; i < 200 && w.commands.empty(); ++i)
        platform::RunLoop::Step(true);
    EXPECT_EQ(w.commands, std::vector<int>{kCmdRecord});
    w.toolBar = nullptr;
}

} // namespace
