// Under X (xvfb-run): the main window frame shows as a GTK window with its
// tool bar, message bar and status bar, is photographed into the build
// folder, and input through GTK reaches the frame's OnCommand.

#include "platform/runloop/run_loop.h"
#include "platform/ui/controls.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

class MainWindowGuiSmoke : public testing::Test
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1024, 768}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
    }
    void TearDown() override
    {
        SetMainMenuWindow(nullptr);
        SetMainMenu(nullptr);
        platform::gtk::Stop();
    }

    // Turns the run loop until the condition holds; false after 5 s.
    static bool RunUntil(const std::function<bool()>& done)
    {
        bool late = false;
        auto timer = platform::RunLoop::AddTimer(5000, [&] { late = true; });
        while (!done() && !late)
            platform::RunLoop::Step(true);
        if (!late)
            platform::RunLoop::Cancel(timer);
        return done();
    }
};

constexpr int32_t kCmdOpenFile = 1101, kCmdSaveFile = 1102, kCmdRecord = 1103, kCmdPlay = 1104;

constexpr int32_t kCmdCloseFile = 1105, kCmdLoop = 1201, kCmdMenuOpening = 1062;

struct GuiFrame : LDocumentHostMainWindow
{
    std::vector<int> commands;
    bool looping = false;
    // Menu states come from here alone, through the frame's menu operations.
    void UpdateControls() override
    {
        EnableMenuItem(kCmdCloseFile, false);
        CheckMenuItem(kCmdLoop, looping);
    }
    void ShowPreferences() override {}
    void ProcessCommandLine(const char* const*, int) override {}
    void OpenDocument(const char*) override {}
    void OnCommand(int command, int extraDetail) override
    {
        commands.push_back(command);
        if (command == kCmdLoop)
            looping = !looping;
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
    bar.view = platform::MakeRef<platform::View>();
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
        platform::Ref<platform::View> button = LControl::Find(w.view.get(), b.id);
        ASSERT_NE(button, nullptr);
        button->RemoveFromSuperview();
        bar.view->AddSubview(button.get());
        x += 88;
    }
    w.toolBar = &bar;
}

const LMenuTableEntry kMenuBar[] = {
    {-1, "&File", 0}, {kCmdOpenFile, "&Open...", 0}, {kCmdSaveFile, "&Save", 0}, {kCmdCloseFile, "&Close", 0},
    {-1, nullptr, 0}, {-1, "&Transport", 0},         {kCmdPlay, "&Play", 0},     {kCmdLoop, "&Loop", 0},
    {-1, nullptr, 0},
};

bool Has(const std::vector<int>& commands, int command)
{
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

TEST_F(MainWindowGuiSmoke, FrameShowsMenuBarToolBarMessageBarAndStatusBar)
{
    GuiFrame w;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(
        &w, 900, 560, platform::kStyleTitled | platform::kStyleClosable | platform::kStyleResizable, false, nullptr));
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
    auto menuBar = LCocoaMenuImpl::CreateMenu("Klangor");
    SetMainMenu(menuBar.get());
    LMenu holder{false, menuBar.get(), &w, nullptr, 0};
    constexpr size_t n = sizeof kMenuBar / sizeof kMenuBar[0];
    for (size_t i = 0; i < n;)
        i = LMenu::AddSubmenuFromTable(&holder, kMenuBar, i, n, nullptr, 0);
    auto delegate = InstallMainMenuDelegate(&w, kCmdMenuOpening);
    SetMainMenuWindow(&w);
    w.isOpen = true;
    LWindow::Show(&w, true);
    LResizable::FitToScreen(&w, &w);

    // The frame stacks its bars: tool bar at the top, status bar at the
    // bottom, the message bar right above it.
    int W, H;
    w.GetSize(&W, &H);
    platform::View* status = w.statusBar.BarView();
    platform::View* message = w.messageBar.BarView();
    EXPECT_DOUBLE_EQ(bar.view->Frame().y, 0);
    EXPECT_DOUBLE_EQ(status->Frame().MaxY(), H);
    EXPECT_DOUBLE_EQ(message->Frame().MaxY(), status->Frame().y);
    EXPECT_FALSE(message->IsHidden());

    platform::gtk::Sync();
    std::string shot = testfonts::SnapshotPath("main_window_frame_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);

    // A menu item chosen through GTK reaches OnCommand; opening the menu
    // refreshed the states first.
    ASSERT_TRUE(platform::gtk::ChooseMenuItem(LCocoaMenuImpl::FindFirstItem(menuBar.get(), kCmdLoop)));
    EXPECT_TRUE(RunUntil([&] { return Has(w.commands, kCmdLoop); }));
    EXPECT_TRUE(Has(w.commands, kCmdMenuOpening));
    EXPECT_TRUE(RunUntil([&] { return LCocoaMenuImpl::FindFirstItem(menuBar.get(), kCmdLoop)->IsChecked(); }))
        << "the frame's UpdateControls checked the item";

    // The item the frame disabled does not send its command.
    w.commands.clear();
    ASSERT_TRUE(platform::gtk::ChooseMenuItem(LCocoaMenuImpl::FindFirstItem(menuBar.get(), kCmdCloseFile)));
    RunUntil([&] { return platform::RunLoop::PendingPosts() == 0; });
    EXPECT_FALSE(Has(w.commands, kCmdCloseFile));
    EXPECT_FALSE(w.IsMenuItemEnabled(kCmdCloseFile));

    // A tool bar button pressed through GTK reaches OnCommand too.
    w.commands.clear();
    auto* record = dynamic_cast<platform::Button*>(LControl::Find(bar.view.get(), kCmdRecord));
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(platform::gtk::ClickButton(record));
    EXPECT_TRUE(RunUntil([&] { return Has(w.commands, kCmdRecord); }));
    delegate->SetWindow(nullptr);
    SetMainMenuWindow(nullptr);
    w.toolBar = nullptr;
}

} // namespace
