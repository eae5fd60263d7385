// Under X (xvfb-run): the main menu shows as a GTK menu bar in its window
// (photographed into the build folder); items chosen through GTK, and key
// presses sent through GTK, reach the window's OnCommand; a pop-up menu shows
// as a GTK menu and its choice goes to the pop-up window.

#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/menus/menu.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

struct MenuFrame : RecordingWindow
{
    bool canUndo = false;
    void OnCommand(int command, int) override { log.push_back("command " + std::to_string(command)); }
    void UpdateControls() override
    {
        log.push_back("update");
        LCocoaMenuImpl::EnableItem(GetMainMenu(), 10, canUndo);
    }
    bool Saw(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
};

class MenuGuiSmoke : public testing::Test
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1024, 768}, 1.0);
        platform::KeyboardLayout::Select("us");
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
    }
    void TearDown() override
    {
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

const LMenuTableEntry kBar[] = {
    {-1, "&File", 0},   {1, "&Open...", 0}, {2, "&Save", 0},  {0, nullptr, 0},
    {-1, "E&xport", 0}, {3, "As &Text", 0}, {-1, nullptr, 0}, {-1, nullptr, 0},
    {-1, "&Edit", 0},   {10, "&Undo", 0},   {11, "Cu&t", 0},  {-1, nullptr, 0},
};
const LKeyToCommandMap kKeys[] = {
    {LKey::Raw(kLKeyCommand | 'O'), 1},
    {LKey::Raw(kLKeyCommand | 'Z'), 10},
};

TEST_F(MenuGuiSmoke, MenuBarChoicesAndKeysThroughGtkReachOnCommand)
{
    MenuFrame w;
    w.Open({100, 300, 520, 240});
    auto bar = LCocoaMenuImpl::CreateMenu("Klangor");
    SetMainMenu(bar.get());
    BuildMainMenuBar(&w, kBar, sizeof kBar / sizeof kBar[0], kKeys, 2);
    auto delegate = InstallMainMenuDelegate(&w, 1062);
    SetMainMenuWindow(&w);

    platform::gtk::Sync();
    EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("menu_bar_gui.png").c_str()));

    // A nested item chosen with the pointer: the menus open (the window
    // refreshes them first), then the command arrives.
    w.log.clear();
    platform::MenuItem* asText = LCocoaMenuImpl::FindFirstItem(bar.get(), 3);
    ASSERT_TRUE(platform::gtk::ChooseMenuItem(asText));
    EXPECT_TRUE(RunUntil([&] { return w.Saw("command 3"); }));
    EXPECT_TRUE(w.Saw("command 1062"));

    // Undo is off until UpdateControls turns it on.
    w.log.clear();
    ASSERT_TRUE(platform::gtk::ChooseMenuItem(LCocoaMenuImpl::FindFirstItem(bar.get(), 10)));
    RunUntil([&] { return platform::RunLoop::PendingPosts() == 0; });
    EXPECT_FALSE(w.Saw("command 10"));

    // Ctrl is the Command key: Ctrl+O through GTK is the Open item.
    w.log.clear();
    ASSERT_TRUE(platform::gtk::PressKeyInWindow(w.view->GetWindow(), GDK_KEY_o, true, false));
    EXPECT_TRUE(RunUntil([&] { return w.Saw("command 1"); }));
    w.canUndo = true;
    ASSERT_TRUE(platform::gtk::PressKeyInWindow(w.view->GetWindow(), GDK_KEY_z, true, false));
    EXPECT_TRUE(RunUntil([&] { return w.Saw("command 10"); }));

    delegate->SetWindow(nullptr);
    SetMainMenuWindow(nullptr);
    w.DestroyWindow();
}

TEST_F(MenuGuiSmoke, PopupMenuChoiceGoesToThePopupWindow)
{
    MenuFrame w;
    w.Open({200, 300, 400, 240});
    platform::gtk::Sync();
    auto menu = LCocoaMenuImpl::CreateMenu("context");
    LMenu holder{true, menu.get(), nullptr, nullptr, 0};
    LMenu::AddCommand(&holder, 31, "Copy");
    LMenu::AddCommand(&holder, 32, "Paste");

    bool shown = false;
    auto poll = platform::RunLoop::AddRepeatingTimer(20, [&] {
        if (!platform::gtk::IsPopupShowing())
            return true;
        shown = true;
        platform::gtk::ChoosePopupItem(1);
        return false;
    });
    w.log.clear();
    LMenu::TrackPopup(&holder, &w, nullptr, false, 40, 30);
    if (!shown)
        platform::RunLoop::Cancel(poll);
    ASSERT_TRUE(shown) << "the pop-up never showed";
    EXPECT_TRUE(w.Saw("command 32"));
    EXPECT_FALSE(w.Saw("command 31"));
    w.DestroyWindow();
}

} // namespace
