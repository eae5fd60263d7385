// The time axis driven headless through injected mouse and wheel events: a
// 101-pixel control over 0..1000 samples, so one pixel is ten samples; the
// window's dialog unit is 8 pixels (handles 16 wide, marker 11, wheel edge 40).

#include "editor/filewindow/time_axis_control.h"
#include "editor/filewindow/view_range.h"
#include "platform/ui/cursor.h"
#include "platform/ui/menu.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/menus/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace hl = platform::headless;

// Writes each notification down as a string in the order it arrives, so a test can compare a whole
// gesture with one expected list. The three dragging callbacks go through Once, while the others
// add an entry for each call, so a second "range" or "cursor" would show up as a failure.
struct Log : ViewRangeListener
{
    std::vector<std::string> calls;
    void OnRangeChanged() override { calls.push_back("range"); }
    void OnCursorChanged() override { calls.push_back("cursor"); }
    void OnStartHandlePressed() override { calls.push_back("start-pressed"); }
    void OnEndHandlePressed() override { calls.push_back("end-pressed"); }
    void OnSelectionStartDragging() override { Once("start-dragging"); }
    void OnSelectionEndDragging() override { Once("end-dragging"); }
    void OnSelectionStartDropped() override { calls.push_back("start-dropped"); }
    void OnSelectionEndDropped() override { calls.push_back("end-dropped"); }
    void OnCursorMarkerPressed() override { calls.push_back("marker-pressed"); }
    void OnCursorMarkerClicked() override { calls.push_back("marker-clicked"); }
    void OnCursorDragging() override { Once("cursor-dragging"); }
    void OnCursorDropped() override { calls.push_back("cursor-dropped"); }
    void OnDragEnded() override { calls.push_back("drag-ended"); }
    // Repeated drag steps count once so the tables stay readable.
    void Once(const char* what)
    {
        // Only back-to-back repeats merge, since just the last entry is compared. A different
        // event in between starts a new entry, so a cursor drag that logs "cursor" at each step
        // would not collapse into one pair.
        if (calls.empty() || calls.back() != what)
            calls.push_back(what);
    }
};

// Hosts one axis in a real headless window, so input takes the toolkit's own route to the control.
// The tables reuse this one axis from case to case and call Show to put range, cursor, selection
// and log back to a known state.
class TimeAxis : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        win.Open({100, 100, 400, 300});
        // Fixed by hand so that the pixel areas in the tables do not depend on the font; it is set
        // before the axis attaches.
        win.charWidthPixels = 8;
        range.max = 1000;
        range.sampleRate = 44100;
        range.displayMode = kDisplayModeTime;
        // The axis is registered ahead of the log, as it has to hear of range changes itself.
        range.AddListener(&axis);
        range.AddListener(&log);
        AddPaintControlHost(&win, 7);
        axis.Attach(&win, 7);
        ASSERT_TRUE(axis.view);
        // A width of 101 gives 100 steps between the first and the last pixel, which is what makes
        // 1000 samples come out at ten per pixel.
        win.PlaceSubview(axis.view.get(), 10, 10, 101, 20);
        ASSERT_EQ(axis.width, 101);
        ASSERT_EQ(axis.height, 20);
        // Leaves the cursor at pixel 50 and the selection empty. Tests that never call Show
        // themselves, such as the one about leaving, rely on these values.
        Show(0, 1000, 500, 0, 0);
    }
    void TearDown() override
    {
        axis.Detach();
        win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    void Show(int64_t start, int64_t end, int64_t cursor, int64_t selStart, int64_t selEnd)
    {
        // The current and the notified value are written together, so the range holds no pending
        // difference that a later NotifyIfChanged could report as part of the gesture under test.
        range.start = range.notifiedStart = start;
        range.end = range.notifiedEnd = end;
        range.cursor = range.notifiedCursor = cursor;
        axis.SetSelection(selStart, selEnd);
        // Cleared last, so that nothing logged while setting up counts for the case. The range's
        // max is left alone here, and a test that needs another one sets it itself.
        log.calls.clear();
    }
    // Takes pixels of the axis, not of the window. The default row 5 lies where the handles, the
    // bar and the cursor marker can all be hit.
    platform::Point At(int x, int y = 5) { return hl::PixelPoint(axis.view.get(), x, y); }
    void Press(int x, int y = 5)
    {
        hl::ResetClickCount(); // each case a single click
        hl::Press(win.nsWindow.get(), At(x, y));
    }
    void DragTo(int x, int y = 5) { hl::Drag(win.nsWindow.get(), At(x, y)); }
    void Release(int x, int y = 5) { hl::Release(win.nsWindow.get(), At(x, y)); }
    void Wheel(int x, double dx, double dy, bool precise) { hl::Scroll(win.nsWindow.get(), At(x), dx, dy, precise); }

    RecordingWindow win;
    ViewRange range;
    LTimeAxisControl axis{&range};
    Log log;
};

TEST_F(TimeAxis, PixelAndSampleMappings)
{
    // Pixel 37 of 0..1000 is 37 x 1000 / 100 = 370. A pixel left of the control is held at the
    // range's first sample, and an empty range gives its start for a pixel such as 40.
    struct Case
    {
        int64_t start, end;
        int x;
        int64_t sample;
    } cases[] = {
        {0, 1000, 0, 0}, {0, 1000, 100, 1000}, {0, 1000, 37, 370}, {0, 1000, -5, 0},
        {300, 333, 100, 333}, {300, 333, 50, 317}, // (50 x 33 + 49) / 100 = 16
        {300, 333, 1, 300},   {1000, 1000, 40, 1000},
    };
    for (const Case& c : cases) {
        Show(c.start, c.end, c.start, 0, 0);
        EXPECT_EQ(axis.PixelToSample(c.x), c.sample) << c.start << ".." << c.end << " x " << c.x;
    }
    Show(300, 333, 300, 0, 0);
    EXPECT_EQ(axis.SampleToPixel(333), 100) << "the end is the last pixel";
    EXPECT_EQ(axis.SampleToPixel(300), 0);
    EXPECT_EQ(axis.SampleToPixel(316), 48); // 16 x 100 / 33 = 48.48
    // Samples outside the visible range are not clamped, unlike pixels in PixelToSample, so a mark
    // just off the left edge gets a negative position.
    EXPECT_EQ(axis.SampleToPixel(299), -3); // -100 / 33 = -3.03, halves away from zero
    Show(500, 500, 0, 0, 0);
    EXPECT_EQ(axis.SampleToPixel(900), 0) << "an empty range maps everything to 0";

    // With one pixel there are no steps between first and last, so width - 1 is 0 and cannot serve
    // as a divisor.
    win.PlaceSubview(axis.view.get(), 10, 10, 1, 20);
    ASSERT_EQ(axis.width, 1);
    // The start is 200 on purpose: the answer is 0 and not the start of the range, which differs
    // from the empty range above.
    Show(200, 900, 0, 0, 0);
    EXPECT_EQ(axis.PixelToSample(0), 0) << "a one-pixel control maps to 0";
}

TEST_F(TimeAxis, HitAreasInOrderAndFlippedWhenReversed)
{
    // The end handle's area lies within the bar's, so the order of the checks decides: pixel 50 is
    // in both and must give the handle, while 40 is in the bar alone. Right edges are exclusive,
    // as 59 and 60 show, and rows 0 and 14 miss the handle that row 5 hits.
    Show(0, 1000, 0, 200, 600); // cursor area [-5, 5), start [20, 36), bar [36, 60), end [44, 60)
    struct Case
    {
        int x, y;
        uint32_t part;
    } cases[] = {
        {2, 10, kAxisCursor},  {22, 5, kAxisStartHandle}, {40, 5, kAxisSelectionBar}, {50, 5, kAxisEndHandle},
        {59, 5, kAxisEndHandle}, {60, 5, kAxisNothing}, {22, 14, kAxisNothing}, {80, 5, kAxisNothing},
        {22, 0, kAxisNothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(axis.HitTest(c.x, c.y), c.part) << c.x << "," << c.y;
    // Reversed: the start handle lies left of its pixel, the end handle right.
    axis.SetSelection(600, 200);
    // The start now sits at pixel 60 and the end at 20, giving areas [44, 60) and [20, 36). Both
    // handles still lie inside the selection, so 62 hits nothing.
    EXPECT_EQ(axis.HitTest(50, 5), kAxisStartHandle);
    EXPECT_EQ(axis.HitTest(25, 5), kAxisEndHandle);
    EXPECT_EQ(axis.HitTest(62, 5), kAxisNothing);
}

TEST_F(TimeAxis, MouseGestures)
{
    // Handles take the pointer's own sample without keeping the grab offset: pressed at 25 and
    // dragged to 75, the start becomes 750, not 700. The bar instead keeps its 400 samples and is
    // stopped as a whole, at 600..1000 or 0..400. A plain click also collapses the selection to
    // the sample of the press, so the two-pixel move ends with the cursor at 220 and the selection
    // at 200.
    struct Case
    {
        const char* what;
        int64_t cursor, selStart, selEnd;
        int press;
        std::vector<int> moves; // drag steps, then release at the last one (or at press)
        int64_t wantCursor, wantStart, wantEnd;
        std::vector<std::string> calls;
    } cases[] = {
        {"click on empty space sets the cursor", 500, 0, 0, 20, {}, 200, 200, 200, {"cursor"}},
        {"a move under 3 pixels is still a click", 500, 0, 0, 20, {22}, 220, 200, 200, {"cursor"}},
        {"dragging on empty space draws a selection", 500, 0, 0, 20, {25, 30}, 500, 200, 300,
         {"end-dragging", "drag-ended", "end-dropped"}},
        {"with a selection, dragging moves the cursor", 500, 200, 600, 80, {90}, 900, 200, 600,
         {"cursor", "cursor-dragging", "drag-ended", "cursor-dropped"}},
        {"the start handle dragged past the end reverses", 0, 200, 600, 25, {75}, 0, 750, 600,
         {"start-pressed", "start-dragging", "drag-ended", "start-dropped"}},
        {"the end handle", 0, 200, 600, 55, {30}, 0, 200, 300,
         {"end-pressed", "end-dragging", "drag-ended", "end-dropped"}},
        {"the bar keeps its length and stops at max", 0, 200, 600, 40, {60, 100}, 0, 600, 1000,
         {"start-dragging", "drag-ended", "start-dropped", "end-dropped"}},
        {"the bar stops at 0", 0, 200, 600, 40, {0}, 0, 0, 400,
         {"start-dragging", "drag-ended", "start-dropped", "end-dropped"}},
        {"the cursor marker dragged", 500, 0, 0, 50, {70}, 700, 0, 0,
         {"marker-pressed", "cursor", "cursor-dragging", "drag-ended", "cursor-dropped"}},
        {"the cursor marker clicked", 500, 0, 0, 50, {}, 500, 0, 0, {"marker-pressed", "marker-clicked"}},
        {"a handle pressed and let go does nothing", 0, 200, 600, 25, {}, 0, 200, 600, {"start-pressed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show(0, 1000, c.cursor, c.selStart, c.selEnd);
        Press(c.press);
        for (int x : c.moves)
            DragTo(x);
        // Letting go where the last drag step ended keeps the release from adding a movement of
        // its own.
        Release(c.moves.empty() ? c.press : c.moves.back());
        EXPECT_EQ(range.cursor, c.wantCursor);
        EXPECT_EQ(axis.selectionStart, c.wantStart);
        EXPECT_EQ(axis.selectionEnd, c.wantEnd);
        EXPECT_EQ(log.calls, c.calls);
        // A button state or capture left behind would leak into the next case, since all of them
        // drive the same axis.
        EXPECT_FALSE(axis.buttonDown);
        EXPECT_FALSE(axis.HasCapture());
    }
}

TEST_F(TimeAxis, LeavingEndsADragWithoutADrop)
{
    Press(20);
    // Ten pixels are well past the three-pixel click limit, so a selection from 200 to 300 is
    // being drawn when the leave arrives.
    DragTo(30);
    axis.OnMouseLeave(); // the toolkit holds a leave back while dragging; the owner's exit comes here
    EXPECT_EQ(log.calls, (std::vector<std::string>{"end-dragging", "drag-ended"}));
    // Let go at pixel 60, away from the last drag step, so a release that still counted would show
    // as an end of 600 or a cursor that is no longer 500.
    Release(60);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"end-dragging", "drag-ended"})) << "no drop follows";
    EXPECT_EQ(axis.selectionStart, 200);
    EXPECT_EQ(axis.selectionEnd, 300) << "the values applied during the drag stay";
    EXPECT_EQ(range.cursor, 500);
}

TEST_F(TimeAxis, WheelZoom)
{
    // The anchor sample keeps its pixel while the length is scaled. With the cursor outside 0..500
    // the pointer at pixel 20 anchors sample 100, and half the length gives 100 - 50 = 50 up to
    // 300. The cursor at pixel 10 is within 40 pixels of the edge, so the start is held and 0..500
    // results instead of 50..550. The precise case scales by 0.7071, and 146.4 and 853.6 round to
    // 146 and 854.
    struct Case
    {
        const char* what;
        int64_t start, end, cursor;
        int x;
        double dy;
        bool precise;
        int64_t wantStart, wantEnd;
    } cases[] = {
        {"one notch in halves around the cursor", 0, 1000, 500, 70, 1, false, 250, 750},
        {"out with everything shown does nothing", 0, 1000, 500, 70, -1, false, 0, 1000},
        {"one notch out doubles", 250, 750, 500, 70, -1, false, 0, 1000},
        {"out near the end slides inside, keeping the length", 800, 1000, 950, 70, -1, false, 600, 1000},
        {"a step below 30 samples lands on 30", 100, 140, 120, 70, 1, false, 105, 135},
        {"at 30 samples nothing", 105, 135, 120, 70, 1, false, 105, 135},
        {"cursor outside: the pointer's sample", 0, 500, 900, 20, 1, false, 50, 300},
        {"cursor pixel inside the edge: the start", 0, 1000, 100, 70, 1, false, 0, 500},
        {"a precise half notch: f = 2^(-1/2)", 0, 1000, 500, 70, 4, true, 146, 854},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show(c.start, c.end, c.cursor, 0, 0);
        Wheel(c.x, 0, c.dy, c.precise);
        EXPECT_EQ(range.start, c.wantStart);
        EXPECT_EQ(range.end, c.wantEnd);
        bool changed = c.start != c.wantStart || c.end != c.wantEnd;
        // A wheel step that leaves the range as it was must stay silent, and one that changes it
        // must notify exactly once.
        EXPECT_EQ(log.calls, changed ? std::vector<std::string>{"range"} : std::vector<std::string>{});
    }
}

TEST_F(TimeAxis, HorizontalWheelScrollsSixteenths)
{
    // One notch moves a sixteenth of the visible length, 320 / 16 = 20. Precise deltas count 8 to
    // the notch and only whole ones move, so 7 does nothing and 16 moves 40. A length of 100 gives
    // 6.25, cut to 6, hence 856.
    struct Case
    {
        int64_t start, end;
        double dx;
        bool precise;
        int64_t wantStart;
    } cases[] = {
        {0, 320, 7, true, 0},   {0, 320, 8, true, 20},      {0, 320, 1, false, 20},   {0, 320, 16, true, 40},
        {100, 420, -1, false, 80}, {0, 320, -1, false, 0}, {900, 1000, 1, false, 900}, {850, 950, 1, false, 856},
    };
    for (const Case& c : cases) {
        Show(c.start, c.end, 0, 0, 0);
        Wheel(50, c.dx, 0, c.precise);
        EXPECT_EQ(range.start, c.wantStart) << c.start << " dx " << c.dx << (c.precise ? " precise" : "");
        // At either limit the view stops or stays put; it must not shrink to fit.
        EXPECT_EQ(range.end - range.start, c.end - c.start);
    }
}

TEST_F(TimeAxis, ContextMenuStatesAndChoice)
{
    std::vector<std::pair<int, bool>> items;
    // Replaces the real pop-up: it records each item's tag and enabled state and returns the
    // chosen item at once, so no menu waits for input.
    platform::SetMenuPopupPresenter([&](platform::Menu& m, platform::Window*, platform::Point) -> platform::MenuItem* {
        items.clear();
        platform::MenuItem* pick = nullptr;
        for (int i = 0; i < LCocoaMenuImpl::GetItemCount(&m); ++i) {
            items.push_back({m.ItemAt(i)->Tag(), m.ItemAt(i)->IsEnabled()});
            if (m.ItemAt(i)->Tag() == kAxisZoomToSelection && m.ItemAt(i)->IsEnabled())
                pick = m.ItemAt(i);
        }
        return pick;
    });
    // Item 20 is off at 30 visible samples and on at 31, the same minimum the wheel zoom keeps.
    // Items 30 and 40 are off while everything is shown. Items 50 and 51 need a selection, and
    // they are absent, not just disabled, when selection is turned off.
    struct Case
    {
        int64_t start, end, selStart, selEnd;
        bool selectionEnabled;
        std::vector<std::pair<int, bool>> items;
    } cases[] = {
        {0, 1000, 0, 0, true, {{20, true}, {30, false}, {40, false}, {50, false}, {51, false}}},
        {100, 130, 110, 120, true, {{20, false}, {30, true}, {40, true}, {50, true}, {51, true}}},
        {100, 131, 0, 0, false, {{20, true}, {30, true}, {40, true}}},
    };
    for (const Case& c : cases) {
        Show(c.start, c.end, 0, c.selStart, c.selEnd);
        range.selectionEnabled = c.selectionEnabled;
        win.log.clear();
        hl::Press(win.nsWindow.get(), At(50), hl::Button::Right);
        hl::Release(win.nsWindow.get(), At(50), hl::Button::Right);
        EXPECT_EQ(items, c.items) << c.start << ".." << c.end;
        // The presenter picks the zoom item only when it is enabled, so the window may receive
        // command 50 only in a case that has a selection.
        bool chosen = c.selectionEnabled && c.selStart != c.selEnd;
        EXPECT_EQ(!win.log.empty() && win.log.front() == "command 50", chosen);
    }
    // The presenter holds references to this test's locals and must be removed before they go out
    // of scope.
    platform::SetMenuPopupPresenter(nullptr);
}

TEST_F(TimeAxis, ReadoutsFollowTheHoveredPart)
{
    Show(0, 44100, 22050, 4851, 11025);
    range.max = 44100;
    // Set a second time because the call inside Show ran while max was still 1000, far below these
    // samples.
    axis.SetSelection(4851, 11025);
    hl::Move(win.nsWindow.get(), At(50));
    EXPECT_EQ(axis.lastReadout, "0.5s") << "the cursor's time";
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::PointingHand);
    LCocoaTooltipImpl* shown = GetTipWindow(&axis.tip);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), "0.5s");
    double before = shown->Frame().x;
    // Zoomed in, the cursor's marker lies further right: the same read-out moves along.
    range.SetRange(0, 30000);
    range.NotifyIfChanged();
    hl::Move(win.nsWindow.get(), At(74)); // 22050 of 30000 on 100 steps: 73.5
    EXPECT_EQ(axis.lastReadout, "0.5s");
    // The same window must be reused and moved, not replaced by a second one.
    EXPECT_EQ(GetTipWindow(&axis.tip), shown);
    EXPECT_DOUBLE_EQ(shown->Frame().x, before + 24) << "from pixel 50 to 74";
    range.SetRange(0, 44100);
    range.NotifyIfChanged();
    // The start, 4851 of 44100, lies at pixel 11, so 12 falls just inside its handle; 4851 / 44100
    // is 0.11 s.
    hl::Move(win.nsWindow.get(), At(12));
    EXPECT_EQ(axis.lastReadout, "110ms") << "the start handle's time";
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::ResizeLeftRight);
    // Pixel 85 is clear of the selection, which ends at 25, and of the cursor at 50, so both the
    // text and the cursor shape must go back to neutral.
    hl::Move(win.nsWindow.get(), At(85));
    EXPECT_EQ(axis.lastReadout, "");
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::Arrow);
}

} // namespace
