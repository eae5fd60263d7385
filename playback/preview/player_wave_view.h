#pragma once

// The waveform strip of the preview player: one level byte per pixel column
// of the visible stretch, computed on the view's own worker. A whole-column
// scroll computes only the columns that came into view; a change of the
// visible length or of the size computes them all.
//
// Threads: the owner sets the request (start, length, play position) under
// the request lock and wakes the worker; the worker publishes levels under
// the columns lock and tells the main thread through its notifier. Painting
// takes the columns lock. The destructor stops and joins the worker first.

#include "audio/stream/sound_source.h"
#include "core/threads/main_thread_handoff.h"
#include "core/threads/signal_object.h"
#include "core/threads/thread.h"
#include "toolkit/paint/host/paint_control.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Inter-window message a click posts to the owner: (0, frame).
inline constexpr uint32_t kWaveViewPlayPositionMessage = 1;

class PlayerWaveView : public LPaintControl, public LThreadQueuedNotify
{
public:
    explicit PlayerWaveView(uint32_t columnCapacity = 4096);
    ~PlayerWaveView() override;

    // Binds to the owner's paint control with the id and starts the worker.
    void Create(LWindow* owner, int32_t id);
    // Main thread; the worker takes it with the next request.
    void SetSound(const LSoundSource& sound);
    // Main thread: what to show; wakes the worker.
    void SetRequest(int64_t start, int64_t length, int64_t position);
    void StopWorker();
    // Main thread: the worker stopped, the size taken from the view again,
    // every computed column and position forgotten, then the worker started
    // again at the priority on the sound (none: an empty strip).
    void RestartWorker(const LSoundSource* sound, int priority);
    int WorkerPriority() { return worker_.Priority(); }
    pid_t WorkerThreadId() { return worker_.ThreadId(); }

    void OnSize() override;
    void OnLButtonDown(int x, int y) override;
    void Paint(LPaintContext& context) override;

    // The waveform segment of a column: rows top .. bottom - 1.
    struct Segment
    {
        int top, bottom;
    };
    static Segment ColumnSegment(uint8_t level, int height);
    // A peak to a level byte: peak x 255, truncated, at most 255.
    static uint8_t LevelOf(float peak);

    int ColumnCount() const { return columnCount_.load(); }
    std::vector<uint8_t> Levels() const;
    // Columns computed since construction, for tests and benchmarks.
    uint64_t ColumnsComputed() const { return columnsComputed_.load(); }
    // Results of the worker's last computation.
    int64_t ComputedStart() const;
    double FramesPerColumn() const;
    // The play-line column this view drew last.
    int64_t PreviousPlayLineColumn() const { return previousPlayColumn_; }

    std::string caption;
    bool captionShown = false;
    LRGBColor waveColour{LRGBColor::FromBytes(64, 160, 255)};
    LRGBColor backgroundColour{LRGBColor::FromBytes(24, 24, 24)};
    LRGBColor playColour{LRGBColor::FromBytes(255, 255, 255)};
    LRGBColor centreColour{LRGBColor::FromBytes(96, 96, 96)};

protected:
    // The worker's body.
    void RunWorker();
    void OnNotify() override;
    // Marks columns x .. x + n - 1 for redrawing.
    virtual void InvalidateColumns(int x, int n);
    virtual void PostToOwner(uint32_t message, int64_t p1, int64_t p2);

private:
    // A member rather than a base: the worker never reads this object's
    // virtual table while the destructor stops it.
    struct Worker : LThread
    {
        explicit Worker(PlayerWaveView* v) : view(v) {}
        ~Worker() override { StopAndWait(); }
        void Run() override { view->RunWorker(); }
        PlayerWaveView* view;
    };

    const uint32_t capacity_;
    std::atomic<int> columnCount_{0};
    std::atomic<bool> attached_{false};
    std::atomic<uint64_t> columnsComputed_{0};

    // The request, guarded by requestLock_.
    mutable std::recursive_mutex requestLock_;
    LSoundSource requestedSound_;
    int64_t requestedStart_ = 0, requestedLength_ = 0, requestedPosition_ = 0;
    LSignalObject wake_;
    LSignalObject recompute_;

    // The published computation, guarded by columnsLock_.
    mutable std::recursive_mutex columnsLock_;
    std::vector<uint8_t> levels_;
    int64_t computedStart_ = 0, computedLength_ = 0, computedPosition_ = 0;
    double framesPerColumn_ = 0;
    bool hasSound_ = false;
    int64_t pendingPosition_ = 0;
    int64_t pendingShift_ = 0;

    // Worker only.
    LSoundSource sound_;
    std::vector<uint8_t> privateLevels_;
    std::vector<float> block_;

    // Main thread only: one per view, so two strips never redraw each
    // other's columns.
    int64_t previousPlayColumn_ = -1;

    Worker worker_{this};
};
