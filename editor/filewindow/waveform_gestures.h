#pragma once

// The gestures of a waveform view: one small object at a time receives the
// pointer moves between a press and its release and finishes its work in its
// destructor. Between presses the idle gesture chooses the pointer and the
// tips.

#include "editor/filewindow/waveform_view.h"
#include "platform/runloop/run_loop.h"

#include <mutex>
#include <utility>

class WaveformGesture
{
public:
    WaveformGesture(KRWaveformView* view, int32_t kind) : view(view), kind(kind) {}
    virtual ~WaveformGesture() = default;
    WaveformGesture(const WaveformGesture&) = delete;
    WaveformGesture& operator=(const WaveformGesture&) = delete;
    virtual void OnMouseMove(int32_t, int32_t) {}

    KRWaveformView* view;
    int32_t kind;
};

// Kind 0: hover only.
class IdleGesture : public WaveformGesture
{
public:
    explicit IdleGesture(KRWaveformView* view) : WaveformGesture(view, 0) {}
    void OnMouseMove(int32_t x, int32_t y) override;
};

// Ignores moves for the first 0.1 s after the press, so a click on a marker
// does not nudge it.
class DelayedGesture : public WaveformGesture
{
public:
    static constexpr unsigned kDelayMs = 100;
    DelayedGesture(KRWaveformView* view, int32_t kind);
    ~DelayedGesture() override;
    virtual void OnDelayElapsed() { waiting = false; }

    platform::RunLoop::Id timer = 0;
    std::recursive_mutex timerLock;
    bool waiting = true;
};

class BookmarkDragGesture : public DelayedGesture
{
public:
    BookmarkDragGesture(KRWaveformView* view, int32_t index, int32_t x);
    ~BookmarkDragGesture() override;
    void OnMouseMove(int32_t x, int32_t y) override;
    int32_t index;
    int32_t pressX;
    LSoundTime pressPosition;
};

class CursorDragGesture : public WaveformGesture
{
public:
    explicit CursorDragGesture(KRWaveformView* view);
    ~CursorDragGesture() override;
    void OnMouseMove(int32_t x, int32_t y) override;
};

// Kinds 3 and 4: one end of the overview's window.
class OverviewEdgeGesture : public WaveformGesture
{
public:
    OverviewEdgeGesture(KRWaveformView* view, int32_t kind);
    ~OverviewEdgeGesture() override;
    void OnMouseMove(int32_t x, int32_t y) override;
};
class OverviewStartEdgeGesture : public OverviewEdgeGesture
{
public:
    explicit OverviewStartEdgeGesture(KRWaveformView* view) : OverviewEdgeGesture(view, 3) {}
};
class OverviewEndEdgeGesture : public OverviewEdgeGesture
{
public:
    explicit OverviewEndEdgeGesture(KRWaveformView* view) : OverviewEdgeGesture(view, 4) {}
};

class SelectionDragGesture : public WaveformGesture
{
public:
    SelectionDragGesture(KRWaveformView* view, int32_t x, LSoundTime position, LSoundTime anchor,
                         bool pending);
    ~SelectionDragGesture() override;
    void OnMouseMove(int32_t x, int32_t y) override;
    int32_t pressX;
    bool dragging;
    bool dragReported = false;
};

class SampleDrawGesture : public WaveformGesture
{
public:
    SampleDrawGesture(KRWaveformView* view, int32_t x, int32_t y);
    ~SampleDrawGesture() override;
    void OnMouseMove(int32_t x, int32_t y) override;
};

// Kinds 7 and 14 (Shift held too).
class InsertDragGesture : public WaveformGesture
{
public:
    InsertDragGesture(KRWaveformView* view, int32_t kind);
    ~InsertDragGesture() override;
    void OnMouseMove(int32_t x, int32_t y) override;
    LWindow* hostWindow = nullptr;
    uint32_t controlId = 0;
};

class HandScrollGesture : public WaveformGesture
{
public:
    HandScrollGesture(KRWaveformView* view, int32_t x);
    ~HandScrollGesture() override;
    void OnMouseMove(int32_t x, int32_t y) override;
    int32_t pressX;
    LSoundTime pressStart;
};

// Kinds 10 (whole region), 11 (its start) and 12 (its end).
class RegionDragGesture : public DelayedGesture
{
public:
    RegionDragGesture(KRWaveformView* view, int32_t kind, WaveformRegion* region, int32_t x);
    ~RegionDragGesture() override;
    void OnMouseMove(int32_t x, int32_t y) override;
    WaveformRegion* region;
    LSoundTime pressPosition;
    LSoundTime startAtPress, endAtPress;
};
class RegionMoveGesture : public RegionDragGesture
{
public:
    RegionMoveGesture(KRWaveformView* view, WaveformRegion* region, int32_t x)
        : RegionDragGesture(view, 10, region, x)
    {
    }
};
class RegionStartGesture : public RegionDragGesture
{
public:
    RegionStartGesture(KRWaveformView* view, WaveformRegion* region, int32_t x)
        : RegionDragGesture(view, 11, region, x)
    {
    }
};
class RegionEndGesture : public RegionDragGesture
{
public:
    RegionEndGesture(KRWaveformView* view, WaveformRegion* region, int32_t x)
        : RegionDragGesture(view, 12, region, x)
    {
    }
};

// Kinds 15 (a trim suggestion's start), 16 (its end), 17 (either edge of a
// delete suggestion; edge 1 start, 2 end).
class SuggestionDragGesture : public DelayedGesture
{
public:
    SuggestionDragGesture(KRWaveformView* view, int32_t kind, WaveformSuggestion* item, int32_t edge,
                          int32_t x);
    ~SuggestionDragGesture() override;
    void OnMouseMove(int32_t x, int32_t y) override;
    WaveformSuggestion* item;
    LSoundTime pressPosition;
    int32_t edge;
    LSoundTime valueAtPress;
};

template <class G, class... A> G* KRWaveformView::StartGesture(A&&... args)
{
    // The old gesture's destructor finishes its work before the new one starts.
    gesture.reset();
    auto* next = new G(this, std::forward<A>(args)...);
    gesture.reset(next);
    return next;
}
