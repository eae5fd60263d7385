/*
 * Exercises the life of a top-level window and the operations on its controls: creation, hiding
 * and showing, full screen, sizing, closing, then enabling, progress, text, colours and the dark
 * theme. Windows are made through CreateTopLevelWindow, and the results are read from the native
 * window and its views, which count in points while the toolkit calls count in pixels. Some
 * effects, such as full-screen changes, finish only in posted run-loop work, so those tests call
 * Drain before they look at the outcome. A last test measures the system font with a pinned font.
 */
#include "toolkit/window/base/top_level_window.h"

#include "platform/graphics/font.h"
#include "platform/ui/controls.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/cocoa_window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/system_font.h"
#include "toolkit/window/base/window_manager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct PlainWindow : LLayoutWindow
{
    // Windows that a test closed through TryClose are no longer alive and are left alone here. The
    // others are destroyed now, including those of a test that stopped at a failed assertion.
    ~PlainWindow() override
    {
        if (IsAlive())
            DestroyWindow();
    }
};

void Drain()
{
    // Work that runs may post more work, so the queue is checked again after each step. The limit
    // of 20 steps keeps a callback that posts itself again from hanging the test.
    for (int i = 0; i < 20 && platform::RunLoop::PendingPosts() > 0; ++i)
        platform::RunLoop::Step(false);
}

class TopLevelWindowTest : public ToolkitUi
{
protected:
    void TearDown() override
    {
        // Posts left behind by closing windows or running transitions are worked off before the
        // base class tears its surroundings down, so that they do not fire in a later test.
        Drain();
        ToolkitUi::TearDown();
    }
};

TEST_F(TopLevelWindowTest, CreationSizesInPixelsAndCentresOnTheWorkArea)
{
    // Sizes go in as pixels and come out as points: 800 by 600 at scale 2 gives 400 by 300. A zero
    // side is raised to one pixel, which is 1 point at scale 1 but 0.5 at scale 2, so 0 by 300 at
    // scale 2 gives 0.5 by 150.
    struct Case
    {
        double scale;
        int w, h;
        double pointsW, pointsH;
    } cases[] = {
        {2.0, 800, 600, 400, 300},
        {1.0, 800, 600, 800, 600},
        {1.0, 0, 0, 1, 1},
        {2.0, 0, 300, 0.5, 150},
    };
    for (const auto& c : cases) {
        platform::headless::SetScreens({1920, 1080}, c.scale);
        PlainWindow w;
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, c.w, c.h, platform::kStyleTitled, false, nullptr));
        platform::Rect content = w.nsWindow->ContentRectForFrame(w.nsWindow->Frame());
        EXPECT_DOUBLE_EQ(content.width, c.pointsW) << c.scale << " " << c.w;
        EXPECT_DOUBLE_EQ(content.height, c.pointsH) << c.scale << " " << c.h;
        platform::Rect area = platform::Screen::All()[0].VisibleFrame();
        // The centre may be off by half a point, which leaves room for an origin rounded to whole
        // units.
        EXPECT_NEAR(content.x + content.width / 2, area.x + area.width / 2, 0.5);
        EXPECT_NEAR(content.y + content.height / 2, area.y + area.height / 2, 0.5);
        EXPECT_TRUE(w.isTopLevel);
        EXPECT_EQ(GetBoundWindow(w.view.get()), &w);
        EXPECT_NE(dynamic_cast<LCocoaWindowContentView*>(w.view.get()), nullptr);
        EXPECT_NE(GetWindowManager(&w), nullptr);
        // The manager has to be the native window's delegate, because that is how platform events
        // find their way to the window object.
        EXPECT_EQ(w.nsWindow->Delegate(), GetWindowManager(&w));
    }
}

TEST_F(TopLevelWindowTest, PanelsAndTheDarkTheme)
{
    PlainWindow panel;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&panel, 200, 100, platform::kStyleTitled, true, nullptr));
    EXPECT_TRUE(panel.isPanel);
    EXPECT_NE(dynamic_cast<LCocoaPanelImpl*>(panel.nsWindow.get()), nullptr);
    EXPECT_TRUE(panel.nsWindow->Style() & platform::kStyleTextured) << "dark by default";
    EXPECT_TRUE(static_cast<LCocoaWindowContentView*>(panel.view.get())->HasDarkBackground());

    PlainWindow light;
    // The flag must be cleared before creation, since the native style and the content view's
    // background are settled there. Later changes go through ApplyDarkTheme.
    light.darkTheme = false;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&light, 200, 100, platform::kStyleTitled, false, nullptr));
    EXPECT_FALSE(light.nsWindow->Style() & platform::kStyleTextured);
    EXPECT_FALSE(static_cast<LCocoaWindowContentView*>(light.view.get())->HasDarkBackground());

    LGuiColor colour;
    GetDarkThemeBackgroundColour(&colour);
    EXPECT_EQ(colour.rgb.Red8(), 55);
    EXPECT_EQ(colour.rgb.Green8(), 56);
    EXPECT_EQ(colour.rgb.Blue8(), 64);
}

TEST_F(TopLevelWindowTest, HiddenChildComesBackAboveItsParent)
{
    RecordingWindow parent;
    parent.Open();
    PlainWindow child;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&child, 200, 100, platform::kStyleTitled, false, nullptr));
    parent.nsWindow->AddChildWindow(child.nsWindow.get());
    child.nsWindow->OrderFront();
    // Hiding also detaches the child from its parent. The Show that follows is given only the
    // child, so the parent has to be remembered across the hide for the link to be restored.
    LWindow::Show(&child, false);
    EXPECT_FALSE(child.nsWindow->IsVisible());
    EXPECT_EQ(child.nsWindow->Parent(), nullptr);
    LWindow::Show(&child, true);
    EXPECT_TRUE(child.nsWindow->IsVisible());
    EXPECT_EQ(child.nsWindow->Parent(), parent.nsWindow.get());
    EXPECT_EQ(platform::Application::Shared().OrderedWindows().front(), child.nsWindow.get());
}

TEST_F(TopLevelWindowTest, FullScreenTransitionsDeferHidingAndSizing)
{
    PlainWindow w;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, 400, 300, platform::kStyleTitled | platform::kStyleResizable, false,
                                              nullptr));
    w.nsWindow->MakeKeyAndOrderFront();
    w.nsWindow->ToggleFullScreen();
    // ToggleFullScreen only starts the change; the posted work run here completes it. Without the
    // drain the window would still be in transition and the assertion below would fail.
    Drain();
    ASSERT_TRUE(w.nsWindow->IsInFullScreen());

    // Sizing in full screen leaves it and applies the size at the end.
    LWindow::SetClientSize(&w, 640, 480, false);
    // SetClientSize has only asked the window to leave full screen at this point. The 640 by 480
    // must be kept until the transition ends, because the check after the drain expects that size.
    EXPECT_TRUE(w.nsWindow->IsInFullScreen()) << "the transition is still running";
    Drain();
    EXPECT_FALSE(w.nsWindow->IsInFullScreen());
    int cw, ch;
    w.GetSize(&cw, &ch);
    EXPECT_EQ(cw, 640);
    EXPECT_EQ(ch, 480);

    // Hiding in full screen hides once it has been left.
    w.nsWindow->ToggleFullScreen();
    Drain();
    LWindow::Show(&w, false);
    EXPECT_TRUE(w.nsWindow->IsVisible());
    Drain();
    EXPECT_FALSE(w.nsWindow->IsInFullScreen());
    EXPECT_FALSE(w.nsWindow->IsVisible());
}

TEST_F(TopLevelWindowTest, ClientSizeKeepsTheTopLeftCorner)
{
    PlainWindow w;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, 400, 300, platform::kStyleTitled, false, nullptr));
    platform::Rect before = w.nsWindow->Frame();
    EXPECT_EQ(LWindow::GetTitleBarHeight(w.view.get()), uint32_t(platform::Window::kTitleBarHeight));
    LWindow::SetClientSize(&w, 500, 200, false);
    platform::Rect after = w.nsWindow->Frame();
    EXPECT_DOUBLE_EQ(after.x, before.x);
    // The platform's y axis points up, so the top edge is MaxY and not y. When the client height
    // shrinks from 300 to 200 pixels at scale 1, y has to rise by 100 points for the top to stay
    // where it was.
    EXPECT_DOUBLE_EQ(after.MaxY(), before.MaxY());
    int cw, ch;
    w.GetSize(&cw, &ch);
    EXPECT_EQ(cw, 500);
    EXPECT_EQ(ch, 200);
    // Without a view the title bar height is 0, so callers may ask before a window exists.
    EXPECT_EQ(LWindow::GetTitleBarHeight(nullptr), 0u);
}

TEST_F(TopLevelWindowTest, VisibleOnScreenCountsNeverSeenWindowsAsVisible)
{
    PlainWindow w;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, 400, 300, platform::kStyleTitled, false, nullptr));
    w.nsWindow->SetOcclusionVisible(false);
    // An occluded window that has never been on screen still counts as visible. Once it has been
    // seen, the same occlusion makes the answer false, as the check after the second
    // SetOcclusionVisible(false) shows.
    EXPECT_TRUE(IsWindowVisibleOnScreen(w.view.get())) << "never seen unoccluded";
    w.nsWindow->OrderFront();
    w.nsWindow->SetOcclusionVisible(true);
    EXPECT_TRUE(IsWindowVisibleOnScreen(w.view.get()));
    w.nsWindow->SetOcclusionVisible(false);
    EXPECT_FALSE(IsWindowVisibleOnScreen(w.view.get()));
    // Occlusion is set back to visible first, so that the false below can only come from
    // miniaturising.
    w.nsWindow->SetOcclusionVisible(true);
    w.nsWindow->Miniaturize();
    EXPECT_FALSE(IsWindowVisibleOnScreen(w.view.get()));
}

// Being at namespace scope, the counter can be raised by a handler that captures nothing. It is
// set back to 0 for each case.
int gTerminations = 0;

TEST_F(TopLevelWindowTest, TryCloseTerminatesOnlyForWindowsOnceSeenAndGone)
{
    SetTerminateRequestHandler([] { ++gTerminations; });
    // Closing asks for termination only when the window was seen at some time and is off the
    // screen when it closes. Both parts are needed: a hidden window that was never seen gives 0,
    // and so does one that is still showing.
    struct Case
    {
        const char* state;
        bool seen, hide, miniaturise;
        int terminations;
    } cases[] = {
        {"never seen, hidden", false, true, false, 0},
        {"seen, then miniaturised", true, false, true, 1},
        {"seen, then hidden", true, true, false, 1},
        {"seen and shown", true, false, false, 0},
    };
    for (const auto& c : cases) {
        gTerminations = 0;
        PlainWindow w;
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, 400, 300, platform::kStyleTitled, false, nullptr));
        if (c.seen) {
            w.nsWindow->OrderFront();
            // The result is dropped on purpose. The call is made while the window is on screen so
            // that the window is noted as having been seen.
            IsWindowVisibleOnScreen(w.view.get());
        }
        if (c.hide)
            w.nsWindow->OrderOut();
        if (c.miniaturise)
            w.nsWindow->Miniaturize();
        EXPECT_TRUE(LWindow::TryClose(&w)) << c.state;
        EXPECT_FALSE(w.IsAlive()) << c.state;
        // The count is read only after posted work has run, so a termination request that arrives
        // through the run loop is included.
        Drain();
        EXPECT_EQ(gTerminations, c.terminations) << c.state;
    }
    // The handler belongs to the whole process, so it is removed before other tests close windows
    // of their own.
    SetTerminateRequestHandler(nullptr);
}

TEST_F(TopLevelWindowTest, TryCloseRefusedWhileAnotherWindowIsModal)
{
    PlainWindow w, modal;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, 400, 300, platform::kStyleTitled, false, nullptr));
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&modal, 200, 100, platform::kStyleTitled, false, nullptr));
    auto& app = platform::Application::Shared();
    app.PushModal(modal.nsWindow.get());
    EXPECT_EQ(GetOtherModalView(&w), modal.view.get());
    EXPECT_EQ(GetOtherModalView(&modal), nullptr);
    EXPECT_FALSE(LWindow::TryClose(&w));
    EXPECT_TRUE(w.IsAlive());
    // The application object outlives this test, so the modal entry must be taken off before the
    // modal window is destroyed at the end of the scope.
    app.PopModal(modal.nsWindow.get());
}

class ControlOperationsTest : public TopLevelWindowTest
{
};

TEST_F(ControlOperationsTest, EnablingWaitsForTheWindowDisablingNever)
{
    PlainWindow w;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, 400, 300, platform::kStyleTitled, false, nullptr));
    LButton::Create(&w, 5, "Play", {});
    auto* button = dynamic_cast<platform::Button*>(LControl::Find(w.view.get(), 5));
    ASSERT_NE(button, nullptr);
    struct Case
    {
        // Disabling works whatever the state of the window, while enabling needs an enabled
        // window. In the third row the button is off, the window is off, and the request to enable
        // leaves the button off.
        bool windowEnabled, buttonBefore, enable, buttonAfter;
    } cases[] = {
        {true, false, true, true},
        {true, true, false, false},
        {false, false, true, false}, // skipped: the window is disabled
        {false, true, false, false},
    };
    for (const auto& c : cases) {
        w.nsWindow->SetEnabled(c.windowEnabled);
        // The button is set after the window, so that a change of the window's state cannot
        // overwrite the starting state of the case.
        button->SetEnabled(c.buttonBefore);
        LControl::Enable(&w, 5, c.enable);
        EXPECT_EQ(button->enabled, c.buttonAfter) << c.windowEnabled << c.buttonBefore << c.enable;
    }
    LControl::Enable(&w, 999, true); // no such control: nothing
}

TEST_F(ControlOperationsTest, ProgressTextsAndColours)
{
    PlainWindow w;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, 400, 300, platform::kStyleTitled, false, nullptr));
    LProgressBar::Create(&w, 104);
    LTextStatic::CreateStyled(&w, 101, "Reading", {2, 0});
    auto* bar = dynamic_cast<platform::ProgressIndicator*>(LControl::Find(w.view.get(), 104));
    auto* label = dynamic_cast<platform::TextLabel*>(LControl::Find(w.view.get(), 101));
    ASSERT_TRUE(bar && label);
    // A fraction from 0 to 1 is shown on a scale of 0 to 100 and held within it: 0.5 gives 50, 1.7
    // gives 100 and -0.2 gives 0. NaN has a row of its own because comparisons with it are false,
    // so a plain limit check can let it through; it must show as 0.
    struct Case
    {
        double fraction, shown;
    } cases[] = {{0.5, 50}, {0, 0}, {1, 100}, {1.7, 100}, {-0.2, 0}, {std::nan(""), 0}};
    for (const auto& c : cases) {
        LProgressBar::SetValue(w.view.get(), 104, c.fraction);
        EXPECT_DOUBLE_EQ(bar->value, c.shown) << c.fraction;
    }
    LProgressBar::SetIndeterminate(w.view.get(), 104);
    EXPECT_TRUE(bar->indeterminate);
    LProgressBar::SetDeterminate(w.view.get(), 104);
    EXPECT_FALSE(bar->indeterminate);
    LProgressBar::SetValue(w.view.get(), 101, 0.5); // a label is no progress bar
    EXPECT_EQ(label->text, "Reading");

    // A null text means no change rather than an empty label.
    LTextStatic::SetText(&w, 101, nullptr);
    EXPECT_EQ(label->text, "Reading");
    LTextStatic::SetText(&w, 101, "Writing");
    EXPECT_EQ(label->text, "Writing");
    // The bytes become fractions of 255, so 51 must arrive as 51 / 255 = 0.2.
    LTextStatic::SetTextColor(w.view.get(), 101, LGuiColor{LRGBColor::FromBytes(255, 51, 0)});
    EXPECT_TRUE(label->hasTextColor);
    EXPECT_DOUBLE_EQ(label->textRed, 1.0);
    EXPECT_DOUBLE_EQ(label->textGreen, 0.2);
    EXPECT_DOUBLE_EQ(label->textBlue, 0.0);
}

TEST_F(ControlOperationsTest, DarkThemeReachesEveryControl)
{
    PlainWindow w;
    w.darkTheme = false;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, 400, 300, platform::kStyleTitled, false, nullptr));
    LTextStatic::CreateStyled(&w, 101, "Level", {});
    AddOkCancelHelpButtons(&w, "OK");
    ApplyDarkTheme(&w);
    auto* label = dynamic_cast<platform::TextLabel*>(LControl::Find(w.view.get(), 101));
    EXPECT_FALSE(label->darkTheme) << "a light window stays light";
    w.darkTheme = true;
    // ApplyDarkTheme reads the flag when it is called. The first call found it cleared and left
    // the label alone; this one reaches controls that were created while the window was still
    // light.
    ApplyDarkTheme(&w);
    EXPECT_TRUE(label->darkTheme);
    EXPECT_TRUE(dynamic_cast<platform::Button*>(LControl::Find(w.view.get(), kCmdOK))->darkTheme);
    EXPECT_TRUE(static_cast<LCocoaWindowContentView*>(w.view.get())->HasDarkBackground());
}

TEST_F(ControlOperationsTest, LabelWidthsGrowWithTheText)
{
    int empty = LControl::MeasureLabelTextWidth("");
    int shortText = LControl::MeasureLabelTextWidth("OK");
    int longText = LControl::MeasureLabelTextWidth("Remove DC offset before normalising");
    EXPECT_EQ(empty, 0);
    EXPECT_GT(shortText, 0);
    // The long text has 35 characters against 2, so a factor of four is a loose bound that holds
    // for fonts with quite different letter widths.
    EXPECT_GT(longText, 4 * shortText);
}

} // namespace

namespace {

TEST(SystemFontSample, MeasuresTheSampleAndCachesTheRatio)
{
    // The font is pinned before anything is measured, because the limits below depend on which
    // font the system would otherwise supply.
    testfonts::PinDejaVu();
    LFontSample sample = MeasureSystemFontSample();
    EXPECT_GT(sample.averageCharWidth, 4.0);
    EXPECT_LT(sample.averageCharWidth, 12.0);
    EXPECT_GT(sample.lineHeight, platform::SystemFontSize()) << "a line is taller than the font size";
    float ratio = GetFontHeightScale();
    // The ratio is kept as a float while the sample holds wider values, so the quotient is
    // narrowed before the comparison. The second call below must return the same ratio.
    EXPECT_FLOAT_EQ(ratio, float(sample.lineHeight / platform::SystemFontSize()));
    EXPECT_FLOAT_EQ(GetFontHeightScale(), ratio);
}

} // namespace
