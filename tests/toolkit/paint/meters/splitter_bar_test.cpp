// The splitter bar on the headless backend: the band it stays in, the pointer
// shapes at and between its limits, the extent it measures against, its
// thickness and length, its place above its siblings, and a drag through
// real (injected) mouse events that lays the window out as it goes.

#include "platform/ui/cursor.h"
#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/meters/splitter_bar.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/menus/status_bar.h"

#include <memory>

namespace {

constexpr int kBarId = 600;

// Counts layout passes and then runs the real one, so a test can tell that a drag laid the window
// out while the siblings still move as they would in use.
struct Host : LLayoutWindow
{
    int layouts = 0;
    void OnLayout(int x, int y, int width, int height) override
    {
        ++layouts;
        LLayoutWindow::OnLayout(x, y, width, height);
    }
    ~Host() override
    {
        // TearDown has normally destroyed the window by now; the check keeps this from destroying
        // it twice and covers a test that ends with it still alive.
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

class SplitterBarTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        // The pointer shape is process-wide state, so a shape left by an earlier test would
        // otherwise carry over into this one.
        platform::Cursor::Set(platform::Cursor::Kind::Arrow);
    }
    void TearDown() override
    {
        // The bar is attached to the host, so it goes first, while the window and its view still
        // exist.
        bar.reset();
        if (host.IsAlive())
            host.DestroyWindow();
        ToolkitUi::TearDown();
    }
    // The ASSERT macros in here only return from Make itself, not from the test that called it.
    // Callers therefore check HasFatalFailure() before they touch the bar.
    void Make(int width, int height)
    {
        host.darkTheme = false;
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&host, width, height, platform::kStyleTitled, false, nullptr));
        host.isOpen = true;
        host.nsWindow->MakeKeyAndOrderFront();
        // Attach receives only the window and the id, so the control host with that id has to be
        // in place before it; the assertion below catches a bar that ended up without a view.
        AddPaintControlHost(&host, kBarId);
        bar = std::make_unique<LHorizontalSplitterBar>();
        bar->Attach(&host, kBarId);
        ASSERT_NE(bar->view.get(), nullptr);
    }

    Host host;
    std::unique_ptr<LHorizontalSplitterBar> bar;
};

TEST_F(SplitterBarTest, PositionsStayInsideFifteenToEightyFivePerCentOfTheExtent)
{
    Make(500, 300);
    ASSERT_FALSE(HasFatalFailure());
    // With an extent of 400 the limits are 60 (15 per cent) and 340 (85 per cent). The rows sit
    // on, just inside and just outside both: 61 and 339 pass unchanged, while 341 falls back to
    // 340 and -30 rises to 60.
    bar->extentOverride = 400;
    struct Case
    {
        int asked, placed;
    } cases[] = {{-30, 60},  {0, 60},    {60, 60},   {61, 61},  {200, 200},
                 {339, 339}, {340, 340}, {341, 340}, {900, 340}};
    for (const Case& c : cases) {
        bar->SetPosition(c.asked);
        EXPECT_EQ(bar->position, c.placed) << "asked " << c.asked;
    }
}

TEST_F(SplitterBarTest, PointerShapesTellWhichWaysTheBarCanStillMove)
{
    Make(500, 300);
    ASSERT_FALSE(HasFatalFailure());
    using K = platform::Cursor::Kind;
    struct Case
    {
        bool vertical;
        int extent, position;
        K shape;
        bool resizeShown;
    } cases[] = {
        {false, 400, 60, K::ResizeDown, true},
        {false, 400, 200, K::ResizeUpDown, true},
        {false, 400, 340, K::ResizeUp, true},
        {true, 400, 60, K::ResizeRight, true},
        {true, 400, 200, K::ResizeLeftRight, true},
        {true, 400, 340, K::ResizeLeft, true},
        // 15 and 85 per cent of 1 are both 0: nowhere to go.
        {false, 1, 0, K::Arrow, false},
    };
    for (const Case& c : cases) {
        bar->vertical = c.vertical;
        // The extent goes in before the position because SetPosition clamps against it; the other
        // way round a row would be held to the limits of the row before.
        bar->extentOverride = c.extent;
        bar->SetPosition(c.position);
        // No row expects the I-beam, so a move that failed to set any shape would show up, also in
        // the last row, where the plain arrow is wanted.
        platform::Cursor::Set(K::IBeam);
        bar->OnMouseMove(3, 2);
        EXPECT_EQ(platform::Cursor::Current(), c.shape)
            << "position " << c.position << " vertical " << c.vertical;
        EXPECT_EQ(bar->resizeCursorShown, c.resizeShown);
    }
    bar->OnMouseLeave();
    EXPECT_EQ(platform::Cursor::Current(), K::Arrow);
    EXPECT_FALSE(bar->resizeCursorShown);
}

TEST_F(SplitterBarTest, ExtentIsTheClientHeightLessAStatusBar)
{
    Make(500, 300);
    ASSERT_FALSE(HasFatalFailure());
    // The native frame holds the title bar; the extent leaves it out.
    EXPECT_EQ(bar->GetExtent(), 300);
    auto status = platform::MakeRef<platform::View>(platform::Rect{0, 270, 500, 30});
    status->SetTag(kStatusBarControlId);
    host.view->AddSubview(status.get());
    // The status bar is recognised by its tag among the host view's children, and its 30 pixels
    // come off the client height at the next call, without a new Attach.
    EXPECT_EQ(bar->GetExtent(), 300 - 30);
    // An override replaces the measured extent altogether: neither the client height nor the
    // status bar counts any more.
    bar->extentOverride = 123;
    EXPECT_EQ(bar->GetExtent(), 123);
    // A bar that was never attached has no window to measure, so its extent is 0, while its
    // thickness falls back to a fixed 8.
    LHorizontalSplitterBar loose;
    EXPECT_EQ(loose.GetExtent(), 0);
    EXPECT_EQ(loose.Thickness(), 8);
}

TEST_F(SplitterBarTest, AZeroLengthBarSpansTheWindowAndGoesAboveItsSiblings)
{
    Make(500, 300);
    ASSERT_FALSE(HasFatalFailure());
    auto pane = platform::MakeRef<platform::View>(platform::Rect{0, 0, 500, 300});
    // The pane is added after the bar's view and so lies above it. SetPosition has to bring the
    // bar back to the end of the list, or the pane would cover it.
    host.view->AddSubview(pane.get());
    ASSERT_EQ(host.view->Subviews().back().get(), pane.get());
    bar->SetPosition(150);
    EXPECT_EQ(host.view->Subviews().back().get(), bar->view.get());
    // Frames are in points and the bar's numbers in pixels. Multiplying by the backing scale and
    // adding 0.5 before the cut to int rounds to the nearest pixel: at scale 2, a y of 75 points
    // is pixel 150.
    const double s = GetBackingScaleFactor(host.view.get());
    platform::Rect f = bar->view->Frame();
    EXPECT_EQ(int(f.width * s + 0.5), 500);
    // An attached bar is as thick as one character cell of its window is wide, rounded to a whole
    // pixel.
    EXPECT_EQ(int(f.height * s + 0.5), int(host.charWidthPixels + 0.5));
    EXPECT_EQ(int(f.y * s + 0.5), 150);
    // A length other than 0 is used as it stands, together with x, in place of the full window
    // width.
    bar->length = 120;
    bar->x = 30;
    bar->SetPosition(100);
    f = bar->view->Frame();
    EXPECT_EQ(int(f.x * s + 0.5), 30);
    EXPECT_EQ(int(f.width * s + 0.5), 120);
}

TEST_F(SplitterBarTest, ADragPastTheEndsKeepsTheBarAtItsLimitsAndLaysTheWindowOut)
{
    Make(500, 400);
    ASSERT_FALSE(HasFatalFailure());
    bar->extentOverride = 400;
    bar->SetPosition(200);
    platform::Window* w = host.nsWindow.get();
    // Window points of a pixel of the window's view.
    auto at = [&](int yPixels) { return platform::headless::PixelPoint(host.view.get(), 250, yPixels); };
    // The press lands 3 pixels below the bar's edge at 200, yet the drag to 250 below gives 250
    // and not 247: the bar's edge goes to the pointer and the grab offset is not kept.
    platform::headless::Move(w, at(203));
    platform::headless::Press(w, at(203));
    ASSERT_TRUE(bar->HasCapture());
    // Read after the press, so that only layouts caused by the drag can raise the count.
    int before = host.layouts;
    platform::headless::Drag(w, at(250));
    EXPECT_EQ(bar->position, 250);
    // The ratio is the placed position over the extent, here 0.625. After the drag to 5 it is 60 /
    // 400 = 0.15, so it follows the clamped position and not the pointer.
    EXPECT_DOUBLE_EQ(bar->ratio, 250 / 400.0);
    EXPECT_GT(host.layouts, before);
    platform::headless::Drag(w, at(395));
    EXPECT_EQ(bar->position, 340);
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::ResizeUp);
    platform::headless::Drag(w, at(5));
    EXPECT_EQ(bar->position, 60);
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::ResizeDown);
    platform::headless::Release(w, at(5));
    EXPECT_FALSE(bar->HasCapture());
    EXPECT_DOUBLE_EQ(bar->ratio, 60 / 400.0);
}

} // namespace
