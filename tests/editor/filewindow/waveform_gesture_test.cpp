// The waveform view's mouse handling and gestures in a real file window on
// the headless backend: injected mouse events, the GLib loop for the delay
// timer and the posted messages, and real cache files of sox-made samples.
// The host window records the events the file window passes on.

#include "editor/filewindow/waveform_gestures.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_point.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace hl = platform::headless;

struct HostWindow : LLayoutWindow
{
    void Make(int w, int h)
    {
        ASSERT_TRUE(
            CreateTopLevelWindow(this, w, h, platform::kStyleTitled | platform::kStyleResizable, false, nullptr));
        isOpen = true;
        nsWindow->MakeKeyAndOrderFront();
    }
    ~HostWindow() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

using Event = std::array<int64_t, 3>;

struct HostEvents : LWindowEventHandler
{
    std::vector<Event> events;
    std::function<void(int32_t, int64_t, int64_t)> act;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override
    {
        events.push_back({id, p1, p2});
        if (act)
            act(id, p1, p2);
    }
    int Count(int64_t code) const
    {
        int n = 0;
        for (const Event& e : events)
            n += e[0] == code;
        return n;
    }
};

struct MenuHooks : WaveformOverlayHooks
{
    int presses = 0;
    void OnContextMenu(KRWaveformView&, int32_t, int32_t, bool press) override { presses += press; }
};

std::vector<int16_t> Sine(size_t frames, double period)
{
    std::vector<int16_t> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = int16_t(std::lround(16000 * std::sin(2 * M_PI * double(i) / period)));
    return s;
}

// The upward crossing nearest p within [a, b) read off the samples; the
// earlier of two equally near; p when there is none.
LSoundTime NearestCrossing(const std::vector<int16_t>& s, LSoundTime p, LSoundTime a, LSoundTime b)
{
    LSoundTime best = -1;
    for (LSoundTime f = std::max<LSoundTime>(a, 1); f < b && f < LSoundTime(s.size()); ++f)
        if (s[size_t(f)] > 0 && s[size_t(f - 1)] <= 0 &&
            (best < 0 || std::llabs(f - p) < std::llabs(best - p)))
            best = f;
    return best < 0 ? p : best;
}

// Records when its delay ends.
struct DelayProbe : DelayedGesture
{
    DelayProbe(KRWaveformView* v, bool* elapsed) : DelayedGesture(v, 1), elapsed(elapsed) {}
    void OnDelayElapsed() override
    {
        DelayedGesture::OnDelayElapsed();
        *elapsed = true;
    }
    bool* elapsed;
};

// Notes whether the view still held a gesture while this one was deleted.
struct OrderProbe : WaveformGesture
{
    OrderProbe(KRWaveformView* v, std::vector<std::string>* log, const char* name)
        : WaveformGesture(v, 0), log(log), name(name)
    {
        log->push_back(std::string("new ") + name + (v->gesture ? " while another lives" : ""));
    }
    ~OrderProbe() override { log->push_back(std::string("delete ") + name); }
    std::vector<std::string>* log;
    const char* name;
};

class WaveformMouse : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Attaching views adjusts the process's shared theme; later tests
        // paint with the first one.
        savedTheme = SharedWaveformTheme();
        hl::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
        RegisterWindowEventHandler(&host, &events);
        samples = Sine(441000, 1000.0);
        MakeTakeFromSamples(samples, 1, &take, "sine");
        window = std::make_unique<KRFileWindow>(host.view.get(), (root_ + "/sine.wav").c_str(), &take);
        window->AttachToParent(&host);
        window->SetRect(0, 0, 800, 600);
        window->Create();
        window->isOpen = true;
        window->SetRect(0, 0, 800, 600);
        ASSERT_GT(view().width, 700);
        Pump();
        events.events.clear();
    }
    void TearDown() override
    {
        SharedInsertionDrag() = InsertionDragState();
        if (window) {
            window->DestroyWindow();
            window.reset();
        }
        UnregisterWindowEventHandler(&host);
        if (host.IsAlive())
            host.DestroyWindow();
        Pump();
        SharedWaveformTheme() = savedTheme;
        DocumentFixture::TearDown();
    }
    WaveformTheme savedTheme;
    static void Pump()
    {
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }
    KRWaveformView& view() { return window->mainView; }
    KREditDocument& doc() { return *window->Document(); }
    platform::Point At(int x, int y) { return hl::PixelPoint(view().view.get(), x, y); }
    void Press(int x, int y, uint32_t flags = 0)
    {
        hl::ResetClickCount();
        hl::Move(host.nsWindow.get(), At(x, y), flags);
        hl::Press(host.nsWindow.get(), At(x, y), hl::Button::Left, flags);
    }
    void Drag(int x, int y, uint32_t flags = 0)
    {
        hl::Drag(host.nsWindow.get(), At(x, y), hl::Button::Left, flags);
    }
    void Release(int x, int y, uint32_t flags = 0)
    {
        hl::Release(host.nsWindow.get(), At(x, y), hl::Button::Left, flags);
    }
    // A press snaps to a good place to cut within a column's worth of
    // samples either side: an upward zero crossing of this tone.
    LSoundTime Snapped(LSoundTime p)
    {
        LSoundSource source;
        CreateCutListSource(source, take);
        LSoundTime out = 0;
        SnapToCutPoint(take, source.Get(), p, p - Spp(), p + Spp(), {}, &out);
        EXPECT_LE(std::llabs(out - p), Spp()) << p;
        EXPECT_TRUE(out > 0 && samples[size_t(out)] > 0 && samples[size_t(out - 1)] <= 0) << out;
        return out;
    }
    LSoundTime Spp() { return RoundDiv(view().visibleLength, view().columnCount); }

    HostWindow host;
    HostEvents events;
    std::unique_ptr<KRFileWindow> window;
    std::vector<int16_t> samples;
    LCutListAudio take;
};

TEST_F(WaveformMouse, ASelectionDragStartsAtTheSixthPixelAndTheReleaseSnapsBothEnds)
{
    KRWaveformView& v = view();
    const int x0 = 200, y = 100;
    const LSoundTime p = Snapped(v.ColumnToSample(x0));
    Press(x0, y);
    ASSERT_EQ(v.Gesture().kind, 5);
    EXPECT_TRUE(v.HasCapture());
    EXPECT_EQ(events.Count(229), 1); // message 32
    EXPECT_EQ(events.Count(7), 1);   // message 29
    EXPECT_EQ(doc().cursor, p);
    EXPECT_EQ(doc().selectionStart, p);
    EXPECT_EQ(doc().selectionEnd, p);
    Drag(x0 + 5, y);
    EXPECT_EQ(doc().selectionEnd, p) << "five pixels do not select";
    EXPECT_EQ(events.Count(104), 1); // message 44: the pointer left the anchor
    EXPECT_EQ(events.Count(7), 1);
    Drag(x0 + 6, y);
    EXPECT_EQ(events.Count(7), 2);
    EXPECT_EQ(doc().selectionStart, p);
    EXPECT_EQ(doc().selectionEnd, v.ColumnToSample(x0 + 6));
    Drag(x0 + 300, y);
    EXPECT_EQ(doc().selectionEnd, v.ColumnToSample(x0 + 300));
    EXPECT_EQ(events.Count(104), 1);
    Release(x0 + 300, y);
    EXPECT_EQ(v.Gesture().kind, 0);
    EXPECT_FALSE(v.HasCapture());
    const LSoundTime end = Snapped(v.ColumnToSample(x0 + 300));
    EXPECT_EQ(v.selection.start, p);
    EXPECT_EQ(v.selection.end, end);
    EXPECT_EQ(v.cursor, end);
    Pump(); // the posted message 16 hands the snapped selection to the document
    EXPECT_EQ(doc().selectionStart, p);
    EXPECT_EQ(doc().selectionEnd, end);
    EXPECT_EQ(events.Count(230), 1); // message 33 at the release
}

TEST_F(WaveformMouse, EdgeScrollPostsFourAndSixWhichBringTheMovingEndIntoView)
{
    window->SetVisibleRange(100000, 200000, kSourceOther, false);
    KRWaveformView& v = view();
    const int W = v.width;
    Press(400, 100);
    Drag(W + 10, 100);
    const LSoundTime right = v.ColumnToSample(W + 10) + 1;
    EXPECT_EQ(v.selection.end, right);
    EXPECT_EQ(doc().viewEnd, 200000) << "4 is posted, not sent";
    Pump();
    EXPECT_EQ(doc().viewEnd, right);
    const LSoundTime left = v.ColumnToSample(-25);
    Drag(-5, 100);
    EXPECT_EQ(v.selection.start, std::min(v.ColumnToSample(-5) - 1, left));
    const LSoundTime start = v.selection.start;
    EXPECT_NE(doc().viewStart, start);
    Pump();
    EXPECT_EQ(doc().viewStart, start);
    Release(-5, 100);
}

TEST_F(WaveformMouse, ABookmarkDraggedWithinATenthOfASecondStaysThenFollowsThePointer)
{
    BookmarkNode mark;
    mark.position = 100000;
    doc().bookmarks.push_back(mark);
    KRWaveformView& v = view();
    const int x0 = v.SampleToColumn(100000);
    Press(x0, 2);
    ASSERT_EQ(v.Gesture().kind, 1);
    auto& drag = static_cast<BookmarkDragGesture&>(v.Gesture());
    const int64_t due = platform::RunLoop::TimerRemainingMs(drag.timer);
    EXPECT_GT(due, 0);
    EXPECT_LE(due, 100);
    Drag(x0 + 60, 2);
    EXPECT_EQ(doc().bookmarks.front().position, 100000);
    EXPECT_EQ(events.Count(64), 0);
    ASSERT_TRUE(platform::RunLoop::FireTimerSoon(drag.timer));
    platform::RunLoop::Step(false);
    EXPECT_FALSE(drag.waiting);
    Drag(x0 + 60, 2);
    const LSoundTime s = v.ColumnToSample(x0 + 60);
    const LSoundTime want = NearestCrossing(samples, s, s - Spp(), s + Spp()) - v.ColumnToSample(x0) + 100000;
    EXPECT_EQ(doc().bookmarks.front().position, want);
    EXPECT_EQ(doc().bookmarks.front().milliseconds, want * 1000 / 44100);
    // The flags the paint draws follow, in both views.
    for (const KRWaveformView* shown : {&v, &window->overviewView}) {
        ASSERT_EQ(shown->bookmarks.size(), 1u);
        EXPECT_EQ(shown->bookmarks.front().milliseconds, want * 1000 / 44100);
    }
    EXPECT_EQ(events.Count(64), 1); // message 11
    // Beyond the end the pointer snaps to the end; the press lay left of
    // the bookmark, so the bookmark would pass the end and stops short of it.
    ASSERT_LT(v.ColumnToSample(x0), 100000);
    Drag(v.width + 400, 2);
    EXPECT_EQ(doc().bookmarks.front().position, 441000 - 1);
    Drag(-400, 2); // the pointer at 0 less the press's offset left of the bookmark
    EXPECT_EQ(doc().bookmarks.front().position, 100000 - v.ColumnToSample(x0));
    Release(-400, 2);
    EXPECT_EQ(v.Gesture().kind, 0);
    // Pressed right of it, the same drag would take it below 0: it stops at 0.
    doc().bookmarks.front().position = 100000;
    ASSERT_GT(v.ColumnToSample(x0 + 3), 100000);
    Press(x0 + 3, 2);
    ASSERT_EQ(v.Gesture().kind, 1);
    platform::RunLoop::FireTimerSoon(static_cast<DelayedGesture&>(v.Gesture()).timer);
    platform::RunLoop::Step(false);
    Drag(-400, 2);
    EXPECT_EQ(doc().bookmarks.front().position, 0);
    Release(-400, 2);
}

TEST_F(WaveformMouse, AGestureDeletedBeforeItsDelayNeverHearsTheTimer)
{
    KRWaveformView& v = view();
    bool early = false, late = false;
    auto* probe = v.StartGesture<DelayProbe>(&early);
    const platform::RunLoop::Id id = probe->timer;
    ASSERT_NE(id, 0u);
    // Due now, but deleted before the loop turns: like a release at 50 ms.
    ASSERT_TRUE(platform::RunLoop::FireTimerSoon(id));
    v.CancelGesture();
    EXPECT_EQ(platform::RunLoop::TimerRemainingMs(id), -1);
    platform::RunLoop::Step(false);
    platform::RunLoop::Step(false);
    EXPECT_FALSE(early);
    auto* kept = v.StartGesture<DelayProbe>(&late);
    ASSERT_TRUE(platform::RunLoop::FireTimerSoon(kept->timer));
    platform::RunLoop::Step(false);
    EXPECT_TRUE(late);
    EXPECT_FALSE(kept->waiting);
    v.CancelGesture();
}

TEST_F(WaveformMouse, TheOverviewWindowsHandlesMoveItsEndsThroughPostedMessages)
{
    window->SetVisibleRange(100000, 200000, kSourceOther, false);
    KRWaveformView& o = window->overviewView;
    ASSERT_EQ(o.overviewStart, 100000);
    const int t = int(std::lround(1.85 * o.DialogUnitX())) / 2;
    ASSERT_GT(t, 0);
    auto at = [&](int x, int y) { return hl::PixelPoint(o.view.get(), x, y); };
    const int handle = o.SampleToColumn(100000) - t;
    hl::ResetClickCount();
    hl::Move(host.nsWindow.get(), at(handle, 5));
    hl::Press(host.nsWindow.get(), at(handle, 5));
    ASSERT_EQ(o.Gesture().kind, 3);
    const int to = o.SampleToColumn(50000);
    hl::Drag(host.nsWindow.get(), at(to, 5));
    EXPECT_EQ(o.overviewStart, o.ColumnToSample(to)) << "the overview never snaps";
    EXPECT_EQ(doc().viewStart, 100000) << "30 is posted";
    Pump();
    EXPECT_EQ(doc().viewStart, o.ColumnToSample(to));
    EXPECT_EQ(doc().viewEnd, 200000);
    hl::Release(host.nsWindow.get(), at(to, 5));
    EXPECT_EQ(o.Gesture().kind, 0);

    const int end = o.SampleToColumn(200000) + t;
    hl::ResetClickCount();
    hl::Move(host.nsWindow.get(), at(end, 5));
    hl::Press(host.nsWindow.get(), at(end, 5));
    ASSERT_EQ(o.Gesture().kind, 4);
    hl::Drag(host.nsWindow.get(), at(o.SampleToColumn(300000), 5));
    Pump();
    EXPECT_EQ(doc().viewEnd, o.ColumnToSample(o.SampleToColumn(300000)));
    hl::Release(host.nsWindow.get(), at(o.SampleToColumn(300000), 5));
}

TEST_F(WaveformMouse, AHandScrollStaysInsideTheSoundAndSendsNothingWhenTheStartStays)
{
    window->SetVisibleRange(100000, 200000, kSourceOther, false);
    KRWaveformView& v = view();
    v.BeginScrollDrag(400);
    ASSERT_EQ(v.Gesture().kind, 8);
    EXPECT_TRUE(v.HasCapture());
    // The start moves by the pointer's way in samples (snapped), counted in
    // the range shown at each move.
    const LSoundTime moved =
        v.ColumnToSample(400) - v.SnapPosition(v.ColumnToSample(300), false, false) + 100000;
    v.Gesture().OnMouseMove(300, 50);
    EXPECT_EQ(v.visibleStart, moved);
    EXPECT_GT(moved, 100000);
    for (int i = 0; i < 8; ++i)
        v.Gesture().OnMouseMove(-5000, 50);
    EXPECT_EQ(v.visibleStart, 441000 - 100000);
    // At the end another move would not change the start: nothing is sent.
    events.events.clear();
    v.Gesture().OnMouseMove(-5000, 50);
    EXPECT_TRUE(events.events.empty());
    for (int i = 0; i < 8; ++i)
        v.Gesture().OnMouseMove(5000, 50);
    EXPECT_EQ(v.visibleStart, 0);
    v.CancelGesture();
    EXPECT_FALSE(v.HasCapture());
}

TEST_F(WaveformMouse, TheOldGestureIsDeletedBeforeTheNewOneExists)
{
    KRWaveformView& v = view();
    std::vector<std::string> log;
    v.StartGesture<OrderProbe>(&log, "a");
    v.StartGesture<OrderProbe>(&log, "b");
    v.CancelGesture();
    EXPECT_EQ(log, (std::vector<std::string>{"new a", "delete a", "new b", "delete b"}));
    EXPECT_EQ(v.Gesture().kind, 0);
}

TEST_F(WaveformMouse, RegionsAreClampedAndExchangedBeforeTheirEvents)
{
    KRWaveformView& v = view();
    v.regions.resize(1);
    WaveformRegion& r = v.regions.front();
    r.start = 100000;
    r.end = 200000;
    v.UpdateRegionExtent(&r);
    ASSERT_GT(r.bar.Width(), 0);
    std::vector<std::array<LSoundTime, 3>> seen; // event, start, end
    events.act = [&](int32_t id, int64_t p1, int64_t) {
        if ((id == 56 || id == 49) && p1 == int64_t(intptr_t(&r)))
            seen.push_back({id, r.start, r.end});
    };
    // Move the whole region past the end: the end stops, the start goes on.
    const int bar = (r.bar.left + r.bar.right) / 2;
    hl::Move(host.nsWindow.get(), At(bar, 3));
    ASSERT_TRUE(r.barHovered);
    Press(bar, 3);
    ASSERT_EQ(v.Gesture().kind, 10);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0][0], 49);
    platform::RunLoop::FireTimerSoon(static_cast<DelayedGesture&>(v.Gesture()).timer);
    platform::RunLoop::Step(false);
    const int to = v.SampleToColumn(400000);
    Drag(to, 3);
    const LSoundTime d = v.SnapPosition(v.ColumnToSample(to), false, false) -
                         v.SnapPosition(v.ColumnToSample(bar), false, false);
    EXPECT_EQ(r.start, 100000 + d);
    EXPECT_EQ(r.end, 441000);
    EXPECT_LT(r.end - r.start, 100000) << "a region past the end shrinks";
    Release(to, 3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1][0], 56);
    EXPECT_EQ(seen[2][0], 49);

    // Its start dragged beyond its end is exchanged before 56 and 49.
    r.start = 100000;
    r.end = 200000;
    v.UpdateRegionExtent(&r);
    seen.clear();
    const int handle = (r.startHandle.left + r.startHandle.right) / 2;
    hl::Move(host.nsWindow.get(), At(handle, 3));
    ASSERT_TRUE(r.startHovered);
    Press(handle, 3);
    ASSERT_EQ(v.Gesture().kind, 11);
    platform::RunLoop::FireTimerSoon(static_cast<DelayedGesture&>(v.Gesture()).timer);
    platform::RunLoop::Step(false);
    Drag(v.SampleToColumn(300000), 3);
    EXPECT_GT(r.start, r.end);
    Release(v.SampleToColumn(300000), 3);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0][0], 56);
    EXPECT_LT(seen[0][1], seen[0][2]);
    EXPECT_EQ(seen[0][1], 200000);
}

TEST_F(WaveformMouse, SuggestionEdgesKeepATenthOfASecondAndTrimEndsDoNotMove)
{
    KRWaveformView& v = view();
    v.suggestions.resize(3);
    WaveformSuggestion& trimStart = v.suggestions[0];
    trimStart.type = 1;
    trimStart.start = 0;
    trimStart.end = 44100;
    WaveformSuggestion& cut = v.suggestions[1];
    cut.type = 0;
    cut.start = 100000;
    cut.end = 150000;
    WaveformSuggestion& trimEnd = v.suggestions[2];
    trimEnd.type = 2;
    trimEnd.start = 400000;
    trimEnd.end = 441000;
    struct Case
    {
        WaveformSuggestion* item;
        int kind; // 15 start, 16 end, 17 either
        int edge;
        LSoundTime value;
        LSoundTime start, end; // afterwards
    } cases[] = {
        {&cut, 17, 1, 0, 44100 + 4410, 150000},           // stops short of the trim's end
        {&cut, 17, 2, 50000, 44100 + 4410, 44100 + 8820}, // of its own start
        {&cut, 17, 2, 441000, 44100 + 4410, 400000 - 4410},
        {&trimStart, 15, 1, 30000, 0, 44100},      // a trim-start's start never moves
        {&trimStart, 16, 2, 10, 0, 4410},          // its end stays off the file's start
        {&trimEnd, 16, 2, 300000, 400000, 441000}, // a trim-end's end never moves
        {&trimEnd, 15, 1, 441000, 441000 - 4410, 441000},
    };
    for (const Case& c : cases) {
        if (c.kind == 15)
            v.SetSuggestionStart(c.item, c.value, c.edge);
        else if (c.kind == 16)
            v.SetSuggestionEnd(c.item, c.value, c.edge);
        else
            v.SetSuggestionEdge(c.item, c.value, c.edge);
        EXPECT_EQ(c.item->start, c.start) << c.kind << " " << c.value;
        EXPECT_EQ(c.item->end, c.end) << c.kind << " " << c.value;
    }
    SetSuggestionDragTip(&cut, v, 5, 6);
    EXPECT_TRUE(cut.dragTip.shown);
    EXPECT_STREQ(cut.dragTip.text, "0:00:08.970"); // its end, 400000 - 4410 samples
    EXPECT_EQ(cut.dragTip.rect.right, 6);
}

TEST_F(WaveformMouse, APressStartsTheGestureOfTheFirstTestThatMatches)
{
    KRWaveformView& v = view();
    MenuHooks hooks;
    v.overlayHooks = &hooks;
    const LSoundTime s = 44100;
    BookmarkNode mark;
    mark.position = 2 * s;
    doc().bookmarks.push_back(mark);
    window->SetSelection({2 * s, 4 * s, 0, 0, 0}, kSourceOther);
    window->SetCursorPosition(6 * s, kSourceOther);
    const int mark0 = v.SampleToColumn(2 * s), cursor = v.SampleToColumn(6 * s);
    const int inside = v.SampleToColumn(3 * s), after = v.SampleToColumn(5 * s);
    struct Case
    {
        const char* what;
        int x, y;
        uint32_t flags;
        int kind;
    } cases[] = {
        {"a bookmark flag over the selection start", mark0 + 1, 2, 0, 1},
        {"the cursor marker 4 px off at y 8", cursor + 4, 8, 0, 2},
        {"y 9 is below the marker", cursor + 4, 9, 0, 5},
        {"5 px off is beside the marker", cursor + 5, 8, 0, 5},
        {"near the selection start", mark0 + 3, 100, 0, 5},
        {"Caps Lock inside the selection", inside, 100, platform::kFlagCapsLock, 7},
        {"Caps Lock and Shift", inside, 100, platform::kFlagCapsLock | platform::kFlagShift, 14},
        {"Shift right of the selection", after, 100, platform::kFlagShift, 5},
        {"Ctrl (Command) is no right click", after, 100, platform::kFlagCommand, 5},
        {"a plain press", after, 100, 0, 5},
    };
    for (const Case& c : cases) {
        v.SetSelection({2 * s, 4 * s, 0, 0, 0});
        Press(c.x, c.y, c.flags);
        EXPECT_EQ(v.Gesture().kind, c.kind) << c.what;
        Release(c.x, c.y, c.flags);
        EXPECT_EQ(v.Gesture().kind, 0) << c.what;
        Pump();
        window->SetSelection({2 * s, 4 * s, 0, 0, 0}, kSourceOther);
        window->SetCursorPosition(6 * s, kSourceOther);
    }
    EXPECT_EQ(hooks.presses, 0);
    // Shift right of the selection extends it from its start.
    Press(after, 100, platform::kFlagShift);
    EXPECT_EQ(v.selection.start, 2 * s);
    EXPECT_EQ(v.selection.end, v.SnapToPoint(v.ColumnToSample(after), false));
    Release(after, 100, platform::kFlagShift);
    Pump();
    // Control (the Super key here) is the right button: the menu hook.
    Press(after, 100, platform::kFlagControl);
    EXPECT_EQ(hooks.presses, 1);
    EXPECT_EQ(v.Gesture().kind, 0);
    Release(after, 100, platform::kFlagControl);
    // While recording a press only reports 42.
    v.recordingLock = true;
    events.events.clear();
    Press(after, 100);
    EXPECT_EQ(v.Gesture().kind, 0);
    EXPECT_EQ(events.Count(42), 1);
    Release(after, 100);
    v.recordingLock = false;
    v.overlayHooks = nullptr;
}

TEST_F(WaveformMouse, ACapsLockDragDropsAtTheRelease)
{
    KRWaveformView& v = view();
    window->SetSelection({44100, 88200, 0, 0, 0}, kSourceOther);
    const int inside = v.SampleToColumn(60000);
    Press(inside, 100, platform::kFlagCapsLock);
    ASSERT_EQ(v.Gesture().kind, 7);
    EXPECT_TRUE(SharedInsertionDrag().active);
    EXPECT_EQ(SharedInsertionDrag().source, window.get());
    Drag(inside + 200, 100, platform::kFlagCapsLock);
    EXPECT_EQ(v.toolTip, "Insert here");
    events.events.clear();
    Release(inside + 200, 100, platform::kFlagCapsLock);
    ASSERT_EQ(events.Count(223), 1); // message 19 with both windows
    EXPECT_EQ(events.events[0][1], int64_t(intptr_t(window.get())));
    EXPECT_EQ(events.events[0][2], int64_t(intptr_t(window.get())));
    EXPECT_FALSE(SharedInsertionDrag().active);
}

TEST_F(WaveformMouse, LeavingKeepsOnlyASelectionDrag)
{
    KRWaveformView& v = view();
    Press(300, 100);
    ASSERT_EQ(v.Gesture().kind, 5);
    v.OnMouseLeave();
    EXPECT_EQ(v.Gesture().kind, 5);
    EXPECT_TRUE(v.HasCapture());
    Release(300, 100);
    window->SetCursorPosition(200000, kSourceOther);
    const int marker = v.SampleToColumn(200000);
    Press(marker, 4);
    ASSERT_EQ(v.Gesture().kind, 2);
    v.OnMouseLeave();
    EXPECT_EQ(v.Gesture().kind, 0);
    EXPECT_FALSE(v.HasCapture());
    Release(marker, 4);
}

TEST_F(WaveformMouse, TheWheelZoomsTheFileWindowAroundThePointer)
{
    KRWaveformView& v = view();
    struct Case
    {
        double dy; // a notched wheel: 8 x 15 = 120
        double factor;
    } cases[] = {{15, 1.12}, {-15, 0.88}};
    for (const Case& c : cases) {
        const float factor = float(c.dy * 8) / 1000.0f + 1.0f;
        ASSERT_NEAR(factor, c.factor, 1e-6);
        window->SetVisibleRange(100000, 300000, kSourceOther, false);
        const LSoundTime L = 200000;
        const int x = 200;
        const LSoundTime at = v.ColumnToSample(x);
        hl::Scroll(host.nsWindow.get(), At(x, 100), 0, c.dy, false);
        const LSoundTime n = LSoundTime(std::trunc(double(1.0f / factor) * double(L)));
        EXPECT_EQ(doc().viewEnd - doc().viewStart, n) << c.dy;
        // The sample under the pointer keeps its place.
        const double f = double(at - 100000) / double(L);
        EXPECT_EQ(doc().viewStart, at - LSoundTime(std::trunc(f * double(n)))) << c.dy;
    }
}

TEST_F(WaveformMouse, TheQuickMenuFlagFollowsItsSettingAtTheRelease)
{
    KRWaveformView& v = view();
    for (const char* value : {"0", "1"}) {
        WriteSettingString(kSettingsCurrentUser, "Settings", "MSelContextMenu", value);
        v.quickMenuFlag = false;
        window->SetSelection({0, 0, 0, 0, 0}, kSourceOther);
        window->SetCursorPosition(0, kSourceOther);
        Press(100, 100);
        Drag(300, 100);
        Release(300, 100);
        EXPECT_EQ(v.quickMenuFlag, value[0] == '1') << value;
        Pump();
    }
    // A double click anywhere in the overview asks the file window for 102.
    KREditDocument& d = doc();
    d.selectionStart = d.selectionEnd = 0;
    events.events.clear();
    window->overviewView.OnLButtonDblClk(5, 5);
    EXPECT_EQ(events.Count(224), d.GetProcessEnd() > 0 ? 1 : 0);
}

TEST_F(WaveformMouse, AReleaseByASuggestionEdgeTypesItsTimeWithinItsBounds)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "Ytxd");
    KRWaveformView& v = view();
    v.suggestions.resize(1);
    WaveformSuggestion& cut = v.suggestions[0];
    cut.id = 7;
    cut.start = 100000;
    cut.end = 150000;
    const int edge = v.SampleToColumn(150000);
    hl::Move(host.nsWindow.get(), At(edge + 2, 200));
    ASSERT_EQ(v.currentSuggestion, &cut);
    ASSERT_TRUE(cut.nearEnd);
    auto digit = [](char c) {
        static const uint16_t kCodes[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
        return kCodes[c - '0'];
    };
    auto type = [&](const char* text) {
        return [text, digit] {
            for (int i = 0; i < 4; ++i)
                hl::KeyDown(platform::kKeyDelete);
            for (const char* p = text; *p; ++p)
                hl::KeyDown(digit(*p));
        };
    };
    auto ret = [] { hl::KeyDown(platform::kKeyReturn); };
    // 3.5 s: seconds 3, milliseconds 500, typed from inside the pop-up's
    // loop (under 10 s the hours and minutes are not offered).
    std::vector<std::function<void()>> steps = {type("3"), ret, type("500"), ret};
    size_t next = 0;
    // No timer is left once the steps are through: it would outlive them.
    std::function<void()> tick = [&] {
        if (next < steps.size())
            steps[next++]();
        if (next < steps.size())
            platform::RunLoop::AddTimer(1, tick);
    };
    Press(edge + 2, 200);
    ASSERT_EQ(v.Gesture().kind, 17);
    platform::RunLoop::AddTimer(20, tick);
    events.events.clear();
    Release(edge + 2, 200);
    EXPECT_EQ(next, steps.size()) << "the pop-up did not run";
    EXPECT_EQ(cut.end, 3 * 44100 + 44100 / 2);
    EXPECT_EQ(events.Count(129), 2); // the edge gesture's end, then the typed time
}

} // namespace
