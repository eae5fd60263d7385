/*
 * Checks that a window's position, size and maximized state survive a trip through the settings
 * store, and that a restore fits them to the screen's work area. The usual path is to write values
 * under kSection, build a window with Make, call RestorePlacement and compare the resulting frame
 * and position in pixels. Round trips go on to SavePlacement and read the raw text back through
 * Stored. Order matters: settings and bars must be in place before the restore, because the bars
 * add to the height the frame is given.
 */
#include "core/settings/settings_store.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {

constexpr const char* kSection = "PlacementTestWindow";

struct PlacedWindow : LLayoutWindow
{
    // Closes the native window when a test leaves early through a failed assertion. The IsAlive
    // check is for windows a test has already destroyed itself, as the probes below are.
    ~PlacedWindow() override
    {
        if (IsAlive())
            DestroyWindow();
    }
};

struct Options
{
    bool toolbar = false;
    bool statusBar = false;
    uint32_t style = platform::kStyleTitled | platform::kStyleClosable | platform::kStyleResizable;
};

// A top-level window, optionally with a visible tool bar and a status bar
// (control 800), as the main window and the document frames have.
void Make(PlacedWindow& w, const Options& o)
{
    // A failed assertion returns from Make only, so the calling test would go on with a window
    // that was never created. The 640 by 480 given here is just a starting size; the tests that
    // restore a placement expect it to be replaced.
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, 640, 480, o.style, false, nullptr));
    if (o.toolbar)
        w.nsWindow->SetToolbar(platform::MakeRef<platform::Toolbar>().get());
    if (o.statusBar) {
        // The height of 30 is counted again in the expected height of
        // NothingStoredOpensAt200WithTheDefaultSize, so the two must change together.
        auto bar = platform::MakeRef<platform::View>(platform::Rect{0, 0, 100, 30});
        bar->SetTag(800);
        w.view->AddSubview(bar.get());
    }
}

std::string Stored(const char* name)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kSection, name, "<none>", text);
    return text;
}

// The area is looked up through the window's view, so the window must have been created. Tests
// that need the area before they can choose their settings open a probe window for it.
LRectangle WorkArea(const PlacedWindow& w)
{
    LRectangle area;
    GetScreenWorkArea(w.view.get(), &area);
    return area;
}

class WindowPlacement : public ToolkitUiWithSettings
{
};

// The stored height leaves out the bars: 400 is written, the frame opens taller when bars are
// present, and saving must take the same amount off again. Three rounds make a mismatch add up. If
// saving forgot a status bar of 30 pixels, the stored height would go from 400 to 430 and then
// 460.
TEST_F(WindowPlacement, SaveAndRestoreKeepTheSize)
{
    struct Case
    {
        double scale;
        bool toolbar, statusBar;
    } cases[] = {
        {1.0, false, false}, {1.0, true, false}, {1.0, false, true},
        {1.0, true, true},   {2.0, true, true},  {2.0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "scale " << c.scale << " toolbar " << c.toolbar << " status " << c.statusBar);
        platform::headless::SetScreens({1920, 1080}, c.scale);
        // Each case starts without a position, so one saved by the previous case cannot leak in.
        // Round 0 stores the position that rounds 1 and 2 must come back to.
        DeleteSetting(kSection, "X"), DeleteSetting(kSection, "Y");
        WriteSettingInt(kSection, "Width", 700);
        WriteSettingInt(kSection, "Height", 400);

        int firstW = 0, firstH = 0, firstX = 0, firstY = 0;
        for (int round = 0; round < 3; ++round) {
            PlacedWindow w;
            Make(w, {c.toolbar, c.statusBar});
            w.RestorePlacement(kSection, 500, 300, 100, 100);
            int fw, fh, x, y;
            w.GetFrameSize(&fw, &fh);
            w.GetScreenPosition(&x, &y);
            if (round == 0) {
                firstW = fw, firstH = fh, firstX = x, firstY = y;
                // Only the width can be compared with the stored number. The frame height also
                // holds the bars, so later rounds compare it with round 0 instead.
                EXPECT_EQ(fw, 700);
            } else {
                EXPECT_EQ(fw, firstW) << "round " << round;
                EXPECT_EQ(fh, firstH) << "round " << round;
                EXPECT_EQ(x, firstX);
                EXPECT_EQ(y, firstY);
            }
            w.SavePlacement(kSection);
            EXPECT_EQ(Stored("Height"), "400") << "round " << round;
            EXPECT_EQ(Stored("Width"), "700");
        }
    }
}

TEST_F(WindowPlacement, NothingStoredOpensAt200WithTheDefaultSize)
{
    PlacedWindow w;
    Make(w, {true, true});
    w.RestorePlacement(kSection, 500, 300, 100, 100);
    int x, y, fw, fh;
    w.GetScreenPosition(&x, &y);
    w.GetFrameSize(&fw, &fh);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(fw, 500);
    // The default height of 300 is for the window without its bars, just like a stored one. The
    // tool bar's height and the 30 of the status bar come on top of it.
    EXPECT_EQ(fh, 300 + GetToolbarHeight(w.view.get()) + 30);
    EXPECT_EQ(Stored("X"), "<none>"); // restoring writes nothing
}

TEST_F(WindowPlacement, RestoreKeepsTheWindowInsideTheWorkArea)
{
    PlacedWindow probe;
    Make(probe, {});
    LRectangle a = WorkArea(probe);
    int aw = a.right - a.left, ah = a.bottom - a.top;
    // The probe was needed only for the numbers, so it is closed before the windows under test
    // open.
    probe.DestroyWindow();

    struct Case
    {
        const char* what;
        int x, y, w, h, minW, minH;
        // The expected values show which rule wins. A stored 50 by 40 with a minimum of 200 by 150
        // opens at 200 by 150, but a minimum of 5000 still gives way to the work area. A window
        // that fits keeps its size and is moved instead: 600 wide and stored at x 5000, it opens
        // at the area's right edge less 600.
        int ex, ey, ew, eh;
    } cases[] = {
        {"inside", 300, 250, 600, 400, 100, 100, 300, 250, 600, 400},
        {"below the minimum", 300, 250, 50, 40, 200, 150, 300, 250, 200, 150},
        {"minimum above the work area", 300, 250, 50, 40, 5000, 5000, a.left, a.top, aw, ah},
        {"larger than the work area", 300, 250, 5000, 5000, 100, 100, a.left, a.top, aw, ah},
        {"past the right and bottom", 5000, 5000, 600, 400, 100, 100, a.right - 600, a.bottom - 400, 600,
         400},
        {"left of and above the area", -300, -50, 600, 400, 100, 100, a.left, a.top, 600, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettingInt(kSection, "X", c.x);
        WriteSettingInt(kSection, "Y", c.y);
        WriteSettingInt(kSection, "Width", c.w);
        WriteSettingInt(kSection, "Height", c.h);
        PlacedWindow w;
        Make(w, {});
        w.RestorePlacement(kSection, 500, 300, c.minW, c.minH);
        int x, y, fw, fh;
        w.GetScreenPosition(&x, &y);
        w.GetFrameSize(&fw, &fh);
        EXPECT_EQ(x, c.ex);
        EXPECT_EQ(y, c.ey);
        EXPECT_EQ(fw, c.ew);
        EXPECT_EQ(fh, c.eh);
    }
}

TEST_F(WindowPlacement, TheToolBarNeverGrowsTheWindowBeyondTheWorkArea)
{
    PlacedWindow probe;
    Make(probe, {});
    LRectangle a = WorkArea(probe);
    probe.DestroyWindow();
    // A stored height that already fills the work area leaves no room for the bars. Adding them
    // without a limit would push the frame past the area, so the sum has to be cut back to exactly
    // this height.
    WriteSettingInt(kSection, "Height", a.bottom - a.top);
    PlacedWindow w;
    Make(w, {true, true});
    w.RestorePlacement(kSection, 500, 300, 100, 100);
    int fw, fh;
    w.GetFrameSize(&fw, &fh);
    EXPECT_EQ(fh, a.bottom - a.top);
}

TEST_F(WindowPlacement, MaximizedZoomsAndIgnoresThePosition)
{
    WriteSettingInt(kSection, "X", 400);
    WriteSettingInt(kSection, "Y", 300);
    for (const char* value : {"1", "yes"}) {
        WriteSettingString(kSettingsCurrentUser, kSection, "Maximized", value);
        PlacedWindow w;
        Make(w, {});
        platform::Rect before = w.nsWindow->Frame();
        w.RestorePlacement(kSection, 500, 300, 100, 100);
        EXPECT_TRUE(w.nsWindow->IsZoomed()) << value;
        EXPECT_EQ(w.nsWindow->Frame(), platform::Screen::All()[0].VisibleFrame());
        // Shows that the zoom really changed the frame. Without it, a window that already filled
        // the visible area would pass the check above by accident.
        EXPECT_NE(w.nsWindow->Frame(), before);
        w.SavePlacement(kSection);
        EXPECT_EQ(Stored("Maximized"), "1");
    }
    for (const char* value : {"0", ""}) {
        WriteSettingString(kSettingsCurrentUser, kSection, "Maximized", value);
        WriteSettingInt(kSection, "X", 400); // the zoomed saves above moved them
        WriteSettingInt(kSection, "Y", 300);
        WriteSettingInt(kSection, "Width", 500);
        WriteSettingInt(kSection, "Height", 300);
        PlacedWindow w;
        Make(w, {});
        w.RestorePlacement(kSection, 500, 300, 100, 100);
        EXPECT_FALSE(w.nsWindow->IsZoomed()) << '"' << value << '"';
        int x, y;
        w.GetScreenPosition(&x, &y);
        EXPECT_EQ(x, 400);
        EXPECT_EQ(y, 300);
    }
}

TEST_F(WindowPlacement, OnlyAResizableZoomedWindowSavesMaximized)
{
    PlacedWindow fixed;
    // The style lacks the resizable flag, so the window can report itself zoomed and still has to
    // store 0.
    Make(fixed, {false, false, platform::kStyleTitled | platform::kStyleClosable});
    fixed.nsWindow->PerformZoom();
    ASSERT_TRUE(fixed.nsWindow->IsZoomed());
    fixed.SavePlacement(kSection);
    EXPECT_EQ(Stored("Maximized"), "0");

    PlacedWindow resizable;
    Make(resizable, {});
    // Saving once before the zoom shows that the later 1 comes from the zoom and not simply from
    // the window being resizable.
    resizable.SavePlacement(kSection);
    EXPECT_EQ(Stored("Maximized"), "0");
    resizable.nsWindow->PerformZoom();
    resizable.SavePlacement(kSection);
    EXPECT_EQ(Stored("Maximized"), "1");
}

TEST_F(WindowPlacement, ScreenPositionsFollowTheBackingScale)
{
    platform::headless::SetScreens({1440, 900}, 2.0);
    WriteSettingInt(kSection, "X", 600);
    WriteSettingInt(kSection, "Y", 400);
    PlacedWindow w;
    Make(w, {true, false});
    w.RestorePlacement(kSection, 800, 600, 100, 100);
    int x, y;
    w.GetScreenPosition(&x, &y);
    EXPECT_EQ(x, 600);
    EXPECT_EQ(y, 400);
    // The client origin is the frame's corner below the title bar.
    int cx, cy;
    w.ClientToScreen(0, 0, &cx, &cy);
    EXPECT_EQ(cx, 600);
    EXPECT_EQ(cy, 400 + int(LWindow::GetTitleBarHeight(w.view.get())));
    // The view's frame is in points and the positions are in pixels. At scale 2 the offset 10, 20
    // becomes 20, 40, and y also gains the tool bar's height because the view lies below the bar.
    auto sub = platform::MakeRef<platform::View>(platform::Rect{10, 20, 50, 50});
    w.view->AddSubview(sub.get());
    int sx, sy;
    w.GetViewScreenPosition(sub.get(), &sx, &sy);
    EXPECT_EQ(sx, cx + 20);
    EXPECT_EQ(sy, cy + GetToolbarHeight(w.view.get()) + 40);
}

} // namespace
