/*
 * Checks how the status bar and the message bar take their height from a window's client area, and
 * how the status bar keeps its texts as its parts change. Window and client sizes are in pixels,
 * while view frames are in points, so the layout tests run at scales 1 and 2 to catch a mix-up of
 * the two. Both bars are attached to a created window and found again by control id. Their
 * positioning calls lower a height or bottom edge passed by pointer, and only while the bar is
 * shown.
 */
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/menus/info_bar.h"
#include "toolkit/window/menus/status_bar.h"

#include <gtest/gtest.h>

namespace {

struct BarWindow : LLayoutWindow
{
    ~BarWindow() override
    {
        // A failed ASSERT leaves the test early, so the window is closed here. The check skips
        // windows never created or already destroyed.
        if (IsAlive())
            DestroyWindow();
    }
};

class StatusAndMessageBars : public ToolkitUi
{
};

TEST_F(StatusAndMessageBars, StatusBarTakesItsHeightOffTheClientSize)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // The scale is set before the window is created, so the window and its bar are laid out
        // with it.
        platform::headless::SetScreens({1920, 1080}, scale);
        BarWindow w;
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, 640 * int(scale), 480 * int(scale),
                                                  platform::kStyleTitled | platform::kStyleResizable, false,
                                                  nullptr));
        int cw, ch;
        LStatusBar::GetClientSize(&w, &cw, &ch);
        EXPECT_EQ(cw, 640 * int(scale));
        EXPECT_EQ(ch, 480 * int(scale)) << "no control 800 yet";

        LStatusBar bar;
        bar.Create(w.view.get());
        ASSERT_NE(LControl::Find(w.view.get(), kStatusBarControlId), nullptr);
        EXPECT_EQ(GetStatusBarOfView(w.view.get()), &bar);
        LStatusBar::GetClientSize(&w, &cw, &ch);
        // At scale 2 the client height is 960 - 60 = 900 pixels, while the frame checked below
        // stays at 450 points.
        EXPECT_EQ(ch, 480 * int(scale) - 30 * int(scale));
        EXPECT_EQ(w.GetStatusBarHeight(), 30 * int(scale));
        // Created at the bottom, one part across the width.
        EXPECT_DOUBLE_EQ(bar.BarView()->Frame().y, 480 - 30);
        EXPECT_DOUBLE_EQ(bar.BarView()->Frame().width, 640);
        EXPECT_EQ(bar.PartCount(), 1);

        // A hidden bar is placed but leaves the height alone.
        bar.Show(false);
        // The hidden pass must leave height unchanged, which lets the same variables serve the
        // visible pass.
        int width = 640 * int(scale), height = 480 * int(scale);
        LStatusBar::PositionInWindow(w.view.get(), &width, &height);
        EXPECT_EQ(height, 480 * int(scale));
        bar.Show(true);
        LStatusBar::PositionInWindow(w.view.get(), &width, &height);
        EXPECT_EQ(height, 480 * int(scale) - 30 * int(scale));

        // Destroying the bar has to clear both ways of finding it, by control id and by view.
        bar.Destroy();
        EXPECT_EQ(LControl::Find(w.view.get(), kStatusBarControlId), nullptr);
        EXPECT_EQ(GetStatusBarOfView(w.view.get()), nullptr);
    }
}

TEST_F(StatusAndMessageBars, StatusBarPartsKeepTheirTexts)
{
    BarWindow w;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, 600, 400, platform::kStyleTitled, false, nullptr));
    LStatusBar bar;
    // Setting text before Create must be harmless.
    bar.SetText(0, "before the bar exists");
    bar.Create(w.view.get());
    bar.SetText(0, "Ready");
    // Each value is a right edge, and -1 runs to the end of the bar: 0-200, 200-400 and 400-600
    // give three widths of 200.
    const int edges[] = {200, 400, -1};
    bar.SetParts(3, edges);
    bar.SetText(2, "44100 Hz");
    // With three parts the valid indexes are 0 to 2; writes outside them are dropped and reads
    // give "".
    bar.SetText(3, "ignored");
    bar.SetText(-1, "ignored");
    EXPECT_EQ(bar.PartCount(), 3);
    EXPECT_STREQ(bar.GetText(0), "Ready");
    EXPECT_STREQ(bar.GetText(1), "");
    EXPECT_STREQ(bar.GetText(2), "44100 Hz");
    EXPECT_STREQ(bar.GetText(7), "");

    // The parts run by their right edges across the 600-pixel bar.
    EXPECT_EQ(bar.PartWidth(0), 200);
    EXPECT_EQ(bar.PartWidth(1), 200);
    EXPECT_EQ(bar.PartWidth(2), 200);

    const int tooMany[12] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, -1};
    bar.SetParts(12, tooMany);
    EXPECT_EQ(bar.PartCount(), LStatusBar::kMaxParts);
    // Zero parts falls back to one, and the text of part 0 survives each change of layout.
    bar.SetParts(0, nullptr);
    EXPECT_EQ(bar.PartCount(), 1);
    EXPECT_STREQ(bar.GetText(0), "Ready");
}

TEST_F(StatusAndMessageBars, MessageBarHeightFollowsTheCharacterCell)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        platform::headless::SetScreens({1920, 1080}, scale);
        BarWindow w;
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, 600, 400, platform::kStyleTitled, false, nullptr));
        LInfoBar<BarWindow> bar;
        EXPECT_EQ(bar.Height(), 0) << "no window yet";
        bar.Create(&w);
        EXPECT_EQ(bar.Owner(), &w);
        // 17 points x scale x 2.375, rounded.
        EXPECT_EQ(bar.Height(), int(17 * scale * 2.375 + 0.5));
        ASSERT_NE(LControl::Find(w.view.get(), kInfoBarControlId), nullptr);

        // Still 400 after the hidden call, it drops to 360 at scale 1 or 319 at scale 2 once a
        // message is shown.
        int bottom = 400;
        bar.Position(0, &bottom, 600);
        EXPECT_EQ(bottom, 400) << "a hidden bar takes no room";
        bar.ShowMessage("Saved");
        EXPECT_TRUE(bar.IsShown());
        EXPECT_EQ(bar.Text(), "Saved");
        bar.Position(0, &bottom, 600);
        EXPECT_EQ(bottom, 400 - bar.Height());
        bar.Hide();
        EXPECT_FALSE(bar.IsShown());
        EXPECT_TRUE(bar.BarView()->IsHidden());
    }
}

} // namespace
