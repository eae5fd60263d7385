/*
 * Drives a resizable top-level window on the headless platform and checks the table's place
 * between the bars, the saved size, and what happens after full screen. SizedWindow records the
 * rectangle handed to OnLayout before passing it on, so a test can compare the table's area with
 * the window's own size. Make has to run before the other calls, since it creates the native
 * window, attaches the resize handling and adds the bars. Full screen changes finish in the run
 * loop, so that test steps the loop until the new state is reached.
 */
#include "core/settings/settings_store.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/resizable_layout_window.h"
#include "toolkit/window/menus/status_bar.h"
#include "toolkit/window/base/window_manager.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {

struct Area
{
    // Starting at -1 makes a layout that never ran differ from a real one at x = 0.
    int x = -1, y = -1, w = -1, h = -1;
    bool operator==(const Area&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Area& a)
{
    return os << "(" << a.x << ", " << a.y << ", " << a.w << ", " << a.h << ")";
}

struct SizedWindow : LResizableLayoutWindow
{
    Area laidOut;
    void OnLayout(int x, int y, int width, int height) override
    {
        laidOut = {x, y, width, height};
        LResizableLayoutWindow::OnLayout(x, y, width, height);
    }
    ~SizedWindow() override
    {
        // A test may already have destroyed the window. The status member is still alive here,
        // because members go after the destructor body.
        if (IsAlive())
            DestroyWindow();
    }
    void Make(bool toolBar, bool statusBar)
    {
        // A failed ASSERT leaves Make but not the calling test.
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(
            this, 800, 600, platform::kStyleTitled | platform::kStyleClosable | platform::kStyleResizable, false,
            nullptr));
        AttachResizeHandler();
        isOpen = true;
        Show(this, true);
        if (toolBar)
            nsWindow->SetToolbar(platform::MakeRef<platform::Toolbar>().get());
        if (statusBar)
            status.Create(view.get());
    }
    LStatusBar status;
};

class ResizableLayoutWindow : public ToolkitUiWithSettings
{
};

TEST_F(ResizableLayoutWindow, TableLiesBetweenToolBarAndStatusBar)
{
    struct Case
    {
        double scale;
        bool toolBar, statusBar, statusShown;
    } cases[] = {
        {1.0, false, false, false}, {1.0, true, false, false}, {1.0, false, true, true},
        {1.0, true, true, true},    {2.0, true, true, true},   {1.0, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " tool bar " << c.toolBar << " status "
                                        << c.statusBar << " shown " << c.statusShown);
        platform::headless::SetScreens({1920, 1080}, c.scale);
        SizedWindow w;
        w.Make(c.toolBar, c.statusBar);
        w.status.Show(c.statusShown);
        // A resize by the user reaches the table through the window manager.
        platform::Rect f = w.nsWindow->Frame();
        // The size has to change after the bars are in place, so that the recorded layout takes
        // them into account.
        w.nsWindow->LiveResize({f.x, f.y, f.width + 40, f.height + 20});
        int W, H;
        w.GetSize(&W, &H);
        int tb = GetToolbarHeight(w.view.get());
        // A shown bar takes 30 units, thus 30 pixels at scale 1 and 60 at scale 2; a hidden one
        // gives its room to the table.
        int sb = c.statusShown ? int(30 * c.scale) : 0;
        EXPECT_EQ(tb > 0, c.toolBar);
        EXPECT_EQ(w.laidOut, (Area{0, tb, W, H - tb - sb}));
        if (c.statusBar) {
            // The status bar sits right below the table.
            platform::View* bar = w.status.BarView();
            // The bar's frame is in unscaled units, so it is scaled and rounded to the nearest
            // pixel. This is checked for a hidden bar too: it keeps its place.
            EXPECT_EQ(int(bar->Frame().y * c.scale + 0.5) + tb, H - int(30 * c.scale));
        }
    }
}

TEST_F(ResizableLayoutWindow, SaveAndRestoreKeepTheSize)
{
    for (bool toolBar : {false, true}) {
        SCOPED_TRACE(toolBar);
        // Without this the pass with a tool bar would start from the height saved by the pass
        // without one.
        DeleteSetting("ResizableLayoutTest", "Height");
        int firstH = 0;
        // Round 0 sets the reference height and the later rounds restore what the round before
        // saved, so a bar's height wrongly added or dropped would show as drift.
        for (int round = 0; round < 3; ++round) {
            SizedWindow w;
            w.Make(toolBar, true);
            w.RestorePlacement("ResizableLayoutTest", 700, 500, 200, 200);
            int fw, fh;
            w.GetFrameSize(&fw, &fh);
            if (round == 0)
                firstH = fh;
            EXPECT_EQ(fh, firstH) << "round " << round;
            EXPECT_EQ(fw, 700);
            w.SavePlacement("ResizableLayoutTest");
        }
    }
}

// What the window manager does once a window has left full screen.
TEST_F(ResizableLayoutWindow, FollowUpsAfterLeavingFullScreen)
{
    enum Action
    {
        kHide,
        kFrame,
        kRedraw,
    };
    for (Action action : {kHide, kFrame, kRedraw}) {
        SCOPED_TRACE(int(action));
        SizedWindow w;
        w.Make(false, false);
        platform::Rect before = w.nsWindow->Frame();
        w.nsWindow->ToggleFullScreen();
        // The limit of 20 steps turns a transition that never ends into a failed assertion instead
        // of a hang.
        for (int i = 0; i < 20 && !w.nsWindow->IsInFullScreen(); ++i)
            platform::RunLoop::Step(false);
        ASSERT_TRUE(w.nsWindow->IsInFullScreen());
        LMacWindowManager* manager = GetWindowManager(&w);
        platform::Rect remembered{150, 120, 500, 400};
        if (action == kHide)
            manager->HideWindowOnExitingFullScreen();
        if (action == kFrame)
            manager->SetWindowFrameOnExitingFullScreen(remembered);
        if (action == kRedraw)
            manager->RedrawWindowOnExitingFullScreen();
        w.nsWindow->ToggleFullScreen();
        // Cleared after the toggle, so a flag found set later was set while the loop below ran.
        w.view->SetNeedsDisplay(false);
        // Having left full screen is not enough: work posted to the run loop must have run as well
        // before the results are read.
        for (int i = 0; i < 20 && (w.nsWindow->IsInFullScreen() || platform::RunLoop::PendingPosts() > 0);
             ++i)
            platform::RunLoop::Step(false);
        ASSERT_FALSE(w.nsWindow->IsInFullScreen());
        EXPECT_EQ(w.nsWindow->IsVisible(), action != kHide);
        EXPECT_EQ(w.nsWindow->Frame(), action == kFrame ? remembered : before);
        if (action == kRedraw) {
            EXPECT_TRUE(w.view->NeedsDisplay());
        }
        EXPECT_TRUE(w.IsAlive());

        // Each follow-up runs once: another round trip does nothing more.
        if (action == kHide)
            w.nsWindow->MakeKeyAndOrderFront();
        w.nsWindow->ToggleFullScreen();
        for (int i = 0; i < 20 && !w.nsWindow->IsInFullScreen(); ++i)
            platform::RunLoop::Step(false);
        w.nsWindow->ToggleFullScreen();
        for (int i = 0; i < 20 && (w.nsWindow->IsInFullScreen() || platform::RunLoop::PendingPosts() > 0);
             ++i)
            platform::RunLoop::Step(false);
        EXPECT_TRUE(w.nsWindow->IsVisible());
        // For kFrame the window entered full screen the second time from the remembered frame, so
        // that is where it returns.
        EXPECT_EQ(w.nsWindow->Frame(), action == kFrame ? remembered : before);
    }
}

} // namespace
