// Under X (xvfb-run): a popup menu with a submenu opens as real borderless
// windows over its owner (photographed into the build folder). Resting the
// pointer on the submenu row opens the submenu; a person's click (XTest) on
// one of its commands reaches the owner window's OnCommand. A second menu is
// dismissed by a click outside, which posts its cancel id, and afterwards
// another window takes clicks as before: no capture is left behind.

#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/dialogs/popup_menu.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/view_base.h"

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;

struct Owner : RecordingWindow
{
    void OnCommand(int command, int extra) override
    {
        commands.push_back(command);
        RecordingWindow::OnCommand(command, extra);
    }
    std::vector<int> commands;
};

// Rows of 34 pixels, separators of 9 (units of 8 x 17 pixels).
constexpr int kRow = 34, kRule = 9;

class PopupMenuGui : public GtkDisplayGui
{
protected:
    void SetUp() override
    {
        GtkDisplayGui::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(scale, 1.0);
    }
    // Runs the menu at (x, y); `act` runs once its window is on screen.
    void Run(Owner& owner, LMenuRecord& menu, int x, int y, const std::function<void(platform::Window*)>& act)
    {
        bool acted = false;
        std::function<void()> poll;
        platform::RunLoop::Id timer{};
        poll = [&] {
            platform::Window* shown = ChildPopup(owner.nsWindow.get());
            int ox = 0, oy = 0;
            if (!acted && shown && Origin(shown, &ox, &oy)) {
                acted = true;
                EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(shown)))
                    << "the menu was never drawn";
                act(shown);
                return;
            }
            timer = platform::RunLoop::AddTimer(50, poll);
        };
        timer = platform::RunLoop::AddTimer(50, poll);
        // A guard: nothing may keep the menu up for ever.
        auto guard = platform::RunLoop::AddTimer(20000, [&] {
            if (platform::Window* shown = ChildPopup(owner.nsWindow.get()))
                if (LWindow* w = GetBoundWindow(shown->ContentView()))
                    w->EndDialog(kCmdCancel);
        });
        RunPopupMenu(&owner, &menu, x, y);
        platform::RunLoop::Cancel(guard);
        platform::RunLoop::Cancel(timer);
        EXPECT_TRUE(acted) << "the menu came up";
        EXPECT_TRUE(xtest::Await([&] {
            return !ChildPopup(owner.nsWindow.get()) && !platform::gtk::SyncPending();
        })) << "the menu's window stayed";
    }
};

TEST_F(PopupMenuGui, ASubmenuCommandChosenByRealClicksAndAClickOutside)
{
    Owner owner;
    // Everything fits xvfb-run's default 640 x 480 screen.
    owner.Open({10, 10, 380, 300});
    // Another window with a view tree, to click on once the menus are gone.
    Owner other;
    other.Open({420, 10, 200, 150});
    AddPaintControlHost(&other, 5);
    LViewWindow tree;
    tree.AttachToHost(&other, 5);
    other.PlaceSubview(tree.adapter.view.get(), 0, 0, 200, 150);
    std::vector<std::string> log;
    auto* target = tree.AddChild<viewtest::LogView>(40, &log, "target");
    target->SetBounds(0, 0, 199, 149);
    platform::gtk::Sync();

    LMenuRecord menu;
    menu.cancelCommand = 599;
    AddMenuItem(&menu, 501, "Open...");
    std::snprintf(AddMenuItem(&menu, 502, "Save")->rightText, 260, "Ctrl+S");
    AddMenuSeparator(&menu);
    LMenuRecord* recent = AddSubmenu(&menu, "Recent Files");
    AddMenuItem(recent, 511, "one.wav");
    AddMenuItem(recent, 512, "two.wav");

    std::string shot = testfonts::SnapshotPath("popup_menu_gui.png");
    bool shotTaken = false, submenuShown = false;
    int ownerX = 0, ownerY = 0;
    ASSERT_TRUE(Origin(owner.nsWindow.get(), &ownerX, &ownerY));
    Run(owner, menu, ownerX + 100, ownerY + 20, [&](platform::Window* top) {
        int ox = 0, oy = 0;
        Origin(top, &ox, &oy);
        // Rest on "Recent Files" until its submenu shows.
        input.MoveTo(ox + 20, oy + 2 * kRow + kRule + kRow / 2);
        submenuShown = xtest::Await([&] { return ChildPopup(top) != nullptr; }, 3000);
        platform::Window* sub = ChildPopup(top);
        int sx = 0, sy = 0;
        if (!sub || !xtest::Await([&] { return Origin(sub, &sx, &sy); }, 3000))
            return;
        // Into the submenu along the row, then photographed.
        input.MoveTo(sx + 20, sy + kRow / 2);
        platform::gtk::Sync();
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(sub))) << "the submenu was never drawn";
        shotTaken = platform::gtk::SaveScreenshot(shot.c_str());
        input.Click(sx + 20, sy + kRow + kRow / 2);
    });
    EXPECT_TRUE(submenuShown);
    EXPECT_TRUE(shotTaken);
    EXPECT_EQ(owner.commands, (std::vector<int>{512})) << "two.wav";

    // A click outside both menus posts the cancel id.
    owner.commands.clear();
    Run(owner, menu, ownerX + 100, ownerY + 20,
        [&](platform::Window*) { input.Click(ownerX + 30, ownerY + 250); });
    EXPECT_EQ(owner.commands, (std::vector<int>{599}));
    EXPECT_EQ(ChildPopup(owner.nsWindow.get()), nullptr);
    EXPECT_EQ(LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture(), nullptr);

    // The other window takes a click normally.
    int tx = 0, ty = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(platform::gtk::ControlWidget(tree.adapter.view.get()), &tx, &ty));
    log.clear();
    input.Click(tx + 50, ty + 50);
    EXPECT_TRUE(xtest::Await(
        [&] {
            for (const auto& l : log)
                if (l.rfind("target in 4401", 0) == 0)
                    return true;
            return false;
        },
        3000))
        << "a press reaches the other window's view";
    tree.DetachFromHost();
    other.DestroyWindow();
    owner.DestroyWindow();
}

} // namespace
