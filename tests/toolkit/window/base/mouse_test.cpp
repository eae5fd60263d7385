/*
 * Sends synthetic presses, moves, drags and scrolls to a window and compares the handler calls
 * they cause, written as text such as "down 10,9". The fixture opens one window and attaches a
 * logging handler to its content view; tests add child views, a second window, a capture or a
 * monitor to change who receives an event and in which coordinates. Handlers and views point at
 * each other, so a test detaches its own handlers before they go out of scope. Double clicks
 * depend on the time passed to a press and on a click count shared between presses.
 */
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/scroll_view.h"

#include <gtest/gtest.h>

namespace {

namespace hl = platform::headless;

struct LogHandler : LMouseHandler
{
    std::vector<std::string> log;
    bool answer = true;
    std::function<void()> onHover;
    // Most overrides return this result, so answer decides whether the event counts as handled;
    // the hover override ignores it.
    bool Add(const std::string& s)
    {
        log.push_back(s);
        return answer;
    }
    static std::string P(const char* n, int x, int y)
    {
        return std::string(n) + " " + std::to_string(x) + "," + std::to_string(y);
    }
    bool OnMouseEnter() override { return Add("enter"); }
    bool OnMouseLeave() override { return Add("leave"); }
    bool OnLButtonDown(int x, int y) override { return Add(P("down", x, y)); }
    bool OnLButtonDblClk(int x, int y) override { return Add(P("dbl", x, y)); }
    bool OnLButtonUp(int x, int y) override { return Add(P("up", x, y)); }
    bool OnRButtonDown(int x, int y) override { return Add(P("rdown", x, y)); }
    bool OnRButtonUp(int x, int y) override { return Add(P("rup", x, y)); }
    bool OnMouseMove(int x, int y) override { return Add(P("move", x, y)); }
    bool OnMouseHover(int x, int y) override
    {
        Add(P("hover", x, y));
        if (onHover)
            onHover();
        return true;
    }
    // The position is left out of the log, so wheel tests compare the delta and its direction
    // alone.
    bool OnMouseWheel(int, int, int d) override { return Add("wheel " + std::to_string(d)); }
    bool OnMouseHWheel(int, int, int d) override { return Add("hwheel " + std::to_string(d)); }
};

class ToolkitMouse : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        w.Open({100, 100, 400, 300});
        handler.Attach(&w);
        // Drops whatever attaching has logged, so the exact comparisons in the tests start from an
        // empty log.
        handler.log.clear();
        content = static_cast<LCocoaViewBase*>(w.view.get());
    }
    void TearDown() override
    {
        // Must run while the window and its view still exist.
        handler.Detach();
        w.DestroyWindow();
        ToolkitUi::TearDown();
    }
    platform::Point At(double x, double y) { return hl::ViewPoint(content, {x, y}); }

    RecordingWindow w;
    LogHandler handler;
    LCocoaViewBase* content = nullptr;
};

TEST_F(ToolkitMouse, ClicksMapToDownDoubleAndRightButtons)
{
    // The presses are 0.2 s apart at one point and form a series: the first is a down, the second
    // a double click, and the third counts as a plain down again.
    for (double t : {0.0, 0.2, 0.4}) {
        hl::Press(w.nsWindow.get(), At(10, 10), hl::Button::Left, 0, t);
        hl::Release(w.nsWindow.get(), At(10, 10));
    }
    // Starts a new series, so the control click below is counted on its own.
    hl::ResetClickCount();
    // A left press with control held reaches the handler as a right button, and so does its
    // release.
    hl::Press(w.nsWindow.get(), At(10, 10), hl::Button::Left, platform::kFlagControl, 5);
    hl::Release(w.nsWindow.get(), At(10, 10), hl::Button::Left, platform::kFlagControl);
    hl::Press(w.nsWindow.get(), At(10, 10), hl::Button::Right, 0, 9);
    hl::Release(w.nsWindow.get(), At(10, 10), hl::Button::Right);
    EXPECT_EQ(handler.log,
              (std::vector<std::string>{"down 10,9", "up 10,9", "dbl 10,9", "up 10,9", "down 10,9", "up 10,9",
                                        "rdown 10,9", "rup 10,9", "rdown 10,9", "rup 10,9"}));
}

TEST_F(ToolkitMouse, PixelPointsComeBackExactlyWithScaleAndToolbar)
{
    platform::headless::SetScreens({1920, 1080}, 2.0);
    w.nsWindow->SetToolbar(platform::MakeRef<platform::Toolbar>(38).get());
    EXPECT_EQ(GetBackingScaleFactor(content), 2.0);
    // The toolbar's 38 points are 76 pixels at scale 2. Handler points count from above the
    // toolbar, so pixel row 13 of the view is reported as 13 + 76 = 89.
    EXPECT_EQ(GetToolbarHeight(content), 76);
    struct Case
    {
        int c, r;
    } cases[] = {{0, 0}, {1, 1}, {7, 13}, {599, 399}};
    for (const Case& c : cases) {
        handler.log.clear();
        // The time grows with the column (100, 101, 107, 699), which keeps the presses too far
        // apart to become double clicks.
        hl::Press(w.nsWindow.get(), hl::PixelPoint(content, c.c, c.r), hl::Button::Left, 0, 100.0 + c.c);
        hl::Release(w.nsWindow.get(), hl::PixelPoint(content, c.c, c.r));
        ASSERT_FALSE(handler.log.empty());
        EXPECT_EQ(handler.log[0], LogHandler::P("down", c.c, c.r + 76)) << c.c << "," << c.r;
    }
    // Half a point above the content view: no point, nothing delivered.
    int x, y;
    platform::Event e;
    e.window = w.nsWindow.get();
    e.location = content->ConvertPointToWindow({10, -0.5});
    EXPECT_FALSE(handler.GetEventPoint(e, &x, &y));
}

TEST_F(ToolkitMouse, WheelDeltasRoundAwayFromZeroAndNotchesCountEight)
{
    // Precise deltas round away from zero, so 0.3 gives 1 and -0.3 gives -1. Others count in
    // notches of eight, so -2.0 gives -16. A horizontal delta goes to the other callback.
    struct Case
    {
        double dx, dy;
        bool precise;
        const char* expect;
    } cases[] = {
        {0, 0.3, true, "wheel 1"},     {0, -0.3, true, "wheel -1"}, {0, 1.0, false, "wheel 8"},
        {0, -2.0, false, "wheel -16"}, {0.5, 0, true, "hwheel 1"},  {-1.0, 0, false, "hwheel -8"},
    };
    for (const Case& c : cases) {
        handler.log.clear();
        hl::Scroll(w.nsWindow.get(), At(10, 10), c.dx, c.dy, c.precise);
        ASSERT_EQ(handler.log.size(), 1u);
        EXPECT_EQ(handler.log[0], c.expect);
    }
    handler.log.clear();
    // With no movement on either axis the handler is not called at all.
    hl::Scroll(w.nsWindow.get(), At(10, 10), 0, 0, true);
    EXPECT_TRUE(handler.log.empty());
}

TEST_F(ToolkitMouse, LeavingDuringADragWaitsForTheRelease)
{
    auto child = platform::MakeRef<LCocoaViewBase>(platform::Rect{0, 0, 100, 100}, &w);
    content->AddSubview(child.get());
    LogHandler inner;
    // Wired by hand, because Attach takes a window and the handler has to sit on the child view
    // instead.
    inner.window = &w;
    inner.view = child.get();
    child->SetMouseHandler(&inner);
    hl::Move(w.nsWindow.get(), hl::ViewPoint(child.get(), {10, 10}));
    hl::Press(w.nsWindow.get(), hl::ViewPoint(child.get(), {10, 10}));
    hl::Drag(w.nsWindow.get(), hl::ViewPoint(child.get(), {20, 10}));
    // The child is 100 wide, so x 150 is outside it. It still gets the move, because it holds the
    // drag, and no leave is logged yet.
    hl::Drag(w.nsWindow.get(), hl::ViewPoint(child.get(), {150, 10})); // outside the child
    EXPECT_EQ(LCocoaViewBase::DraggedView(), child.get());
    // The release ends the drag: the child first gets the up, still in its own coordinates, and
    // then the delayed leave.
    hl::Release(w.nsWindow.get(), hl::ViewPoint(child.get(), {150, 10}));
    EXPECT_EQ(inner.log, (std::vector<std::string>{"enter", "move 10,9", "down 10,9", "move 20,9",
                                                   "move 150,9", "up 150,9", "leave"}));
    EXPECT_EQ(LCocoaViewBase::DraggedView(), nullptr);
    // inner is a local variable, so the child must let go of it here.
    inner.Detach();
    EXPECT_EQ(child->MouseHandler(), nullptr);
}

TEST_F(ToolkitMouse, DocumentOfAScrolledPaneGetsScrollViewPoints)
{
    // The document of a scroll view hears points of the scroll view (what is
    // visible), not of the document: a click 39 points down a pane scrolled
    // by 300 is at y 38 (the usual point up), never 338.
    struct Case
    {
        double scale, scrollX, scrollY;
    } cases[] = {{1, 0, 300}, {1, 50, 300}, {1, 0, 0}, {2, 0, 300}, {2, 120, 7}};
    for (const Case& c : cases) {
        hl::SetScreens({1920, 1080}, c.scale);
        auto scroll = platform::MakeRef<platform::ScrollView>(platform::Rect{20, 30, 200, 100});
        content->AddSubview(scroll.get());
        auto doc = platform::MakeRef<LCocoaViewBase>(platform::Rect{0, 0, 600, 1000}, &w);
        scroll->SetDocumentView(doc.get());
        scroll->ScrollPoint({c.scrollX, c.scrollY});
        // If the pane had not scrolled, the case would pass without testing anything.
        ASSERT_EQ(scroll->ScrollPosition().y, c.scrollY);
        LogHandler inner;
        inner.window = &w;
        inner.view = doc.get();
        doc->SetMouseHandler(&inner);
        inner.log.clear();
        hl::Press(w.nsWindow.get(), hl::ViewPoint(scroll.get(), {10, 39}), hl::Button::Left, 0, 50);
        hl::Release(w.nsWindow.get(), hl::ViewPoint(scroll.get(), {10, 39}));
        // The next case presses at the same time, 50, and would otherwise be logged as a double
        // click.
        hl::ResetClickCount();
        // The scale is applied but the scroll position is not: at scale 2 the expected point is
        // 20,76 for any scroll offset.
        int x = int(10 * c.scale), y = int(38 * c.scale);
        EXPECT_EQ(inner.log,
                  (std::vector<std::string>{LogHandler::P("down", x, y), LogHandler::P("up", x, y)}))
            << c.scale << " " << c.scrollX << "," << c.scrollY;
        inner.Detach();
        scroll->RemoveFromSuperview();
    }
}

TEST_F(ToolkitMouse, CaptureTakesReleasesAnywhereAndKeepsThemFromThePlatform)
{
    RecordingWindow other;
    other.Open({700, 100, 200, 200});
    LogHandler otherHandler;
    otherHandler.Attach(&other);
    otherHandler.log.clear();
    auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    // Null means that nobody held the capture before.
    EXPECT_EQ(capture.SetCapture(&handler, content), nullptr);
    hl::Press(other.nsWindow.get(), hl::ViewPoint(other.view.get(), {5, 5}));
    hl::Release(other.nsWindow.get(), hl::ViewPoint(other.view.get(), {5, 5}));
    EXPECT_TRUE(otherHandler.log.empty());
    ASSERT_EQ(handler.log.size(), 2u);
    // x is 700 + 5 - 100 = 605. The capturing view's top is at 400 and the click at 300 - 5 = 295,
    // so it is 105 down, reported one row up as 104.
    EXPECT_EQ(handler.log[1], LogHandler::P("up", 605, 104)) << "in the capturing view's pixels";
    LogHandler second;
    second.Attach(&w);
    EXPECT_EQ(capture.SetCapture(&second, content), &handler) << "the old holder is handed back";
    capture.ReleaseCapture();
    // Releasing must also remove the application monitor, or it would go on taking events from
    // later tests.
    EXPECT_EQ(platform::Application::Shared().MonitorCount(), 0u);
    second.Detach();
    // second was attached to the same window, so the fixture's handler is put back before TearDown
    // detaches it.
    handler.Attach(&w);
    otherHandler.Detach();
    other.DestroyWindow();
}

TEST_F(ToolkitMouse, SecondKeyHandlerIsIgnoredUntilTheFirstIsCleared)
{
    LKeyHandler a, b;
    content->SetKeyHandler(&a);
    // The slot is taken, so this call changes nothing; a new handler needs a null in between.
    content->SetKeyHandler(&b);
    EXPECT_EQ(content->KeyHandler(), &a);
    content->SetKeyHandler(nullptr);
    content->SetKeyHandler(&b);
    EXPECT_EQ(content->KeyHandler(), &b);
    content->SetKeyHandler(nullptr);
}

TEST_F(ToolkitMouse, HoverFiresOnceAfterTheMovesStop)
{
    handler.hoverEnabled = true;
    bool fired = false;
    handler.onHover = [&] { fired = true; };
    hl::Move(w.nsWindow.get(), At(30, 40));
    auto started = std::chrono::steady_clock::now();
    platform::RunLoop::Id guard = platform::RunLoop::AddTimer(5000, [] {});
    while (!fired)
        platform::RunLoop::Step(true);
    platform::RunLoop::Cancel(guard);
    // The clock is read after the move, so the measured wait can come out a little shorter than
    // the hover delay itself.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(390));
    EXPECT_EQ(handler.log.back(), "hover 30,39");
    // Invalidated once fired: no second hover without a new move.
    fired = false;
    bool waited = false;
    // 900 ms is more than twice the wait measured above, long enough for a repeated hover to show.
    platform::RunLoop::AddTimer(900, [&] { waited = true; });
    while (!waited)
        platform::RunLoop::Step(true);
    EXPECT_FALSE(fired);
}

TEST_F(ToolkitMouse, MonitoringMarkRoutesThroughAMonitorInScreenPixels)
{
    handler.Detach();
    // The mark has to be in place before Attach, which then installs an event monitor and leaves
    // the view's handler slot empty.
    content->SetAssociatedValue(&kMonitoringMarkKey, 1);
    handler.Attach(&w);
    EXPECT_EQ(content->MouseHandler(), nullptr);
    EXPECT_NE(handler.eventMonitor, 0u);
    hl::Press(w.nsWindow.get(), At(10, 10));
    // The monitor path gives screen pixels: the press is at x 100 + 10 = 110 and y 1080 - (400 -
    // 10) = 690, without the one-row step of the view path. The scroll of 0.5 still rounds to 1.
    hl::Scroll(w.nsWindow.get(), At(10, 10), 0, 0.5, true);
    // Window content top-left is screen (100, 400); y from the screen's top.
    EXPECT_EQ(handler.log, (std::vector<std::string>{"down 110,690", "wheel 1"}));
    handler.Detach();
    EXPECT_EQ(platform::Application::Shared().MonitorCount(), 0u);
    // Without the mark, Attach puts the handler on the view again, as the other tests and TearDown
    // expect.
    content->RemoveAssociation(&kMonitoringMarkKey);
    handler.Attach(&w);
}

} // namespace

namespace {

TEST_F(ToolkitMouse, PressEndsTextEditingOncePerTurn)
{
    struct Field : LCocoaViewBase
    {
        using LCocoaViewBase::LCocoaViewBase;
        int commits = 0;
        bool IsEditableText() const override { return true; }
        bool AcceptsFirstResponder() const override { return true; }
        // Counts how often editing ends; returning true lets the focus move on.
        bool ResignFirstResponder() override
        {
            ++commits;
            return true;
        }
    };
    auto field = platform::MakeRef<Field>(platform::Rect{200, 200, 100, 20}, &w);
    content->AddSubview(field.get());
    ASSERT_TRUE(w.nsWindow->MakeFirstResponder(field.get()));
    // The press lands outside the field. It takes the focus away once and sets a per-window mark
    // that lasts until the posted work runs.
    hl::Press(w.nsWindow.get(), At(10, 10));
    hl::Release(w.nsWindow.get(), At(10, 10));
    EXPECT_EQ(field->commits, 1);
    EXPECT_EQ(w.nsWindow->FirstResponder(), content) << "the pressed view took over";
    EXPECT_TRUE(FirstResponderResignDone(w.nsWindow.get()));
    ASSERT_TRUE(w.nsWindow->MakeFirstResponder(field.get()));
    LoseEditControlFocus(content); // same turn: no effect
    EXPECT_EQ(w.nsWindow->FirstResponder(), field.get());
    // Running the posts ends the turn and clears the mark, after which the focus can be taken away
    // again.
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    EXPECT_FALSE(FirstResponderResignDone(w.nsWindow.get()));
    auto plain = platform::MakeRef<platform::View>();
    content->AddSubview(plain.get());
    LoseEditControlFocus(plain.get()); // a view that refuses: the field still ends
    // plain does not accept the focus, so the window is left without a first responder.
    EXPECT_EQ(w.nsWindow->FirstResponder(), nullptr);
    EXPECT_EQ(field->commits, 2);
    // Clears the mark set by the last call, so none of its posted work is left for a later test.
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
}

} // namespace
