/*
 * Turns a stretch of sound into one peak level per pixel column on a worker thread and draws the
 * result on the main thread. SetRequest, SetSound and OnSize store what is wanted and signal the
 * worker; RunWorker waits a moment, takes a snapshot, computes the missing columns in private
 * storage and publishes them with the start and position they belong to. The notification then
 * reaches OnNotify, which marks the changed columns, and Paint draws from the published copy.
 * Where both locks are held, the request lock is taken before the columns lock.
 */
#include "playback/preview/player_wave_view.h"

#include "audio/stream/device_adapters.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>

namespace {

// Bounds the read buffer however long a column is: a column of 20000 frames is read as 8192, 8192
// and 3616.
constexpr int64_t kBlockFrames = 8192;

void Fill(LPaintContext& c, LRGBColor colour, int x, int y, int w, int h)
{
    if (w > 0 && h > 0)
        c.FillRectRGBA(colour.red, colour.green, colour.blue, 255, float(x), float(y), float(w), float(h));
}

// First frame of column c (relative to the start).
int64_t ColumnFrame(int64_t c, double framesPerColumn)
{
    // Rounding up gives neighbouring columns a shared boundary, with no frame skipped or read
    // twice. At 220.5 frames per column the boundaries are 0, 221, 441, so column 0 has 221 frames
    // and column 1 has 220.
    return int64_t(std::ceil(double(c) * framesPerColumn));
}

} // namespace

PlayerWaveView::PlayerWaveView(uint32_t columnCapacity) : capacity_(std::max<uint32_t>(1, columnCapacity))
{
    LThreadQueuedNotify::Create();
}

PlayerWaveView::~PlayerWaveView()
{
    // The worker posts through the notifier, so it has to be gone before the notifier is
    // destroyed.
    StopWorker();
    LThreadQueuedNotify::Destroy();
    Detach();
}

void PlayerWaveView::Create(LWindow* owner, int32_t id)
{
    Attach(owner, id);
    attached_ = view != nullptr;
    // The worker blocks on its first wait until OnSize below has stored a column count and
    // signalled it.
    worker_.Start(kThreadPriorityLow);
    OnSize();
}

void PlayerWaveView::SetSound(const LSoundSource& sound)
{
    std::lock_guard<std::recursive_mutex> hold(requestLock_);
    requestedSound_ = sound;
    // Set under the request lock, so the worker that sees the flag also sees the sound stored with
    // it. Without the flag it would keep reading its old source.
    recompute_.Signal();
    wake_.Signal();
}

void PlayerWaveView::SetRequest(int64_t start, int64_t length, int64_t position)
{
    {
        std::lock_guard<std::recursive_mutex> hold(requestLock_);
        requestedStart_ = start;
        requestedLength_ = length;
        requestedPosition_ = position;
    }
    wake_.Signal();
}

void PlayerWaveView::StopWorker()
{
    worker_.StopAndWait();
    std::lock_guard<std::recursive_mutex> hold(requestLock_);
    requestedSound_.Release();
}

void PlayerWaveView::RestartWorker(const LSoundSource* sound, int priority)
{
    StopWorker();
    UpdateSizeFromView();
    {
        std::lock_guard<std::recursive_mutex> hold(requestLock_);
        std::lock_guard<std::recursive_mutex> columns(columnsLock_);
        requestedStart_ = requestedLength_ = requestedPosition_ = 0;
        computedStart_ = computedLength_ = computedPosition_ = 0;
        std::fill(levels_.begin(), levels_.end(), uint8_t(0));
        framesPerColumn_ = 0;
        hasSound_ = false;
        pendingPosition_ = pendingShift_ = 0;
    }
    previousPlayColumn_ = -1;
    // Has to follow StopWorker, which releases the requested sound. With no sound given, the
    // recompute signal from OnSize makes the worker take the empty source.
    if (sound)
        SetSound(*sound);
    worker_.Start(priority);
    OnSize();
    Redraw();
}

void PlayerWaveView::OnSize()
{
    UpdateSizeFromView();
    int w = width < 2 ? 1 : std::min<int>(width, int(capacity_));
    {
        std::lock_guard<std::recursive_mutex> hold(requestLock_);
        std::lock_guard<std::recursive_mutex> columns(columnsLock_);
        requestedStart_ = computedStart_;
    }
    // Stored before the worker is woken, because a count below 1 ends its loop. A very narrow view
    // still gets one column, and a wide one at most the capacity.
    columnCount_ = w;
    wake_.Signal();
    recompute_.Signal();
    wake_.Signal();
}

PlayerWaveView::Segment PlayerWaveView::ColumnSegment(uint8_t level, int height)
{
    // The segment is symmetric about the middle row and at least one row high. With height 100,
    // level 0 gives rows 50..50 and level 255 gives h = 49, rows 1..99.
    int h = int(level) * height / 512;
    return {height / 2 - h, height / 2 + h + 1};
}

uint8_t PlayerWaveView::LevelOf(float peak)
{
    double v = double(peak) * 255.0;
    // The limits are tested before the cast, since converting an out-of-range value to a byte is
    // undefined. A peak of 0.5 gives 127.
    return v >= 255.0 ? 255 : v <= 0 ? 0 : uint8_t(v);
}

std::vector<uint8_t> PlayerWaveView::Levels() const
{
    std::lock_guard<std::recursive_mutex> hold(columnsLock_);
    return levels_;
}

int64_t PlayerWaveView::ComputedStart() const
{
    std::lock_guard<std::recursive_mutex> hold(columnsLock_);
    return computedStart_;
}

double PlayerWaveView::FramesPerColumn() const
{
    std::lock_guard<std::recursive_mutex> hold(columnsLock_);
    return framesPerColumn_;
}

// ---- worker ----

void PlayerWaveView::RunWorker()
{
    LThread& t = worker_;
    if (t.Wait(wake_, kWaitForever) == kWaitCancelled)
        return;
    // Fresh on each start of the worker; the zero frames per column forces the first pass to
    // compute every column.
    double lastFramesPerColumn = 0;
    int64_t lastStart = 0, lastLength = -1, lastPosition = -1;
    int lastCount = 0;
    while (!t.IsCancelled()) {
        if (!attached_) {
            t.Sleep(10);
            continue;
        }
        int n = columnCount_.load();
        if (n < 1)
            break;
        if (t.Wait(wake_, 1000) == kWaitCancelled)
            break;
        // Drained before the request is read: a request stored later signals again and gets
        // another round. The short sleep lets a burst of requests, as from a moving play position,
        // end in one computation.
        wake_.Drain();
        if (t.Sleep(70) == kWaitCancelled)
            break;
        int64_t start, length, position;
        bool force;
        {
            std::lock_guard<std::recursive_mutex> hold(requestLock_);
            start = requestedStart_;
            length = requestedLength_;
            position = requestedPosition_;
            force = recompute_.IsSet();
            recompute_.Drain();
            if (force)
                sound_ = requestedSound_;
        }
        n = columnCount_.load();
        // A timed-out wait or a leftover signal ends here when nothing changed. A forced pass goes
        // on even with equal numbers, because the sound itself may differ.
        if (!force && start == lastStart && length == lastLength && position == lastPosition &&
            n == lastCount)
            continue;

        double fpc = n > 0 ? double(length) / n : 0;
        if (privateLevels_.size() != size_t(n))
            privateLevels_.assign(size_t(n), 0);
        int first = 0, last = n; // columns to compute
        int64_t shift = n;
        // Old columns can be reused only at the same scale and count. The test for a zero scale
        // also keeps the division below from dividing by zero.
        bool full = force || n != lastCount || fpc != lastFramesPerColumn || lastFramesPerColumn <= 0;
        if (!full) {
            int64_t s = int64_t(double(start - lastStart) / fpc);
            if (s >= n || s <= -n) {
                full = true;
            } else if (s > 0) {
                // With 10 columns and a shift of 3, columns 3..9 move to 0..6 and only 7..9 are
                // computed.
                std::copy(privateLevels_.begin() + s, privateLevels_.end(), privateLevels_.begin());
                std::fill(privateLevels_.end() - s, privateLevels_.end(), privateLevels_[size_t(n - 1 - s)]);
                first = int(n - s);
                shift = s;
            } else if (s < 0) {
                // Scrolling back by 3 moves columns 0..6 to 3..9 and computes 0..2. The ranges
                // overlap, hence the copy from the end.
                std::copy_backward(privateLevels_.begin(), privateLevels_.end() + s, privateLevels_.end());
                std::fill(privateLevels_.begin(), privateLevels_.begin() - s, privateLevels_[size_t(-s)]);
                last = int(-s);
                shift = s;
            } else {
                first = last = 0;
                shift = 0;
            }
        }
        if (full) {
            first = 0;
            last = n;
            shift = n;
        }

        bool haveSound = !sound_.IsEmpty() && sound_->GetStatus() == kStreamOk;
        uint32_t channels = haveSound ? std::max<uint32_t>(1, sound_->GetChannels()) : 1;
        if (block_.size() < size_t(kBlockFrames) * channels)
            block_.assign(size_t(kBlockFrames) * channels, 0.0f);
        // One seek is enough: the columns to compute are adjacent and the reads below run straight
        // through them.
        if (haveSound && first < last)
            sound_->Seek(start + ColumnFrame(first, fpc));
        int64_t readPos = start + ColumnFrame(first, fpc);
        bool cancelled = false;
        for (int c = first; c < last; ++c) {
            if (t.IsCancelled()) {
                cancelled = true;
                break;
            }
            int64_t frames = start + ColumnFrame(c + 1, fpc) - readPos;
            float peak = 0;
            while (frames > 0) {
                int64_t k = std::min(frames, kBlockFrames);
                if (haveSound) {
                    sound_->Read(block_.data(), k);
                    peak = std::max(peak, PeakAbsValue(block_.data(), uint64_t(k), channels));
                }
                frames -= k;
                readPos += k;
            }
            privateLevels_[size_t(c)] = LevelOf(peak);
            columnsComputed_.fetch_add(1);
        }
        // A half-computed pass is dropped, never published.
        if (cancelled)
            break;
        lastStart = start;
        lastLength = length;
        lastPosition = position;
        lastFramesPerColumn = fpc;
        lastCount = n;
        {
            std::lock_guard<std::recursive_mutex> hold(columnsLock_);
            computedStart_ = start;
            computedLength_ = length;
            computedPosition_ = position;
            framesPerColumn_ = fpc;
            hasSound_ = haveSound;
            pendingPosition_ = position;
            // Shifts that pile up before the main thread looks add up; past
            // the width they mean "everything".
            pendingShift_ = std::clamp<int64_t>(pendingShift_ + shift, -int64_t(n) - 1, int64_t(n) + 1);
            levels_ = privateLevels_;
        }
        // Posted after the results are stored, so OnNotify finds them.
        LThreadQueuedNotify::Post();
    }
    // Reached on cancellation or a column count below 1; a cancel during the very first wait
    // returns earlier and leaves the published values alone.
    std::lock_guard<std::recursive_mutex> hold(columnsLock_);
    std::fill(levels_.begin(), levels_.end(), 0);
    computedStart_ = 0;
    computedPosition_ = 0;
}

// ---- main thread ----

void PlayerWaveView::OnNotify()
{
    int64_t position, shift, start;
    double fpc;
    {
        std::lock_guard<std::recursive_mutex> hold(columnsLock_);
        position = pendingPosition_;
        shift = pendingShift_;
        // Cleared under the lock the worker adds to it under, so no shift is lost or counted
        // twice.
        pendingShift_ = 0;
        start = computedStart_;
        fpc = framesPerColumn_;
    }
    int n = columnCount_.load();
    if (shift > n || shift < -n) {
        InvalidateColumns(0, n);
    } else if (shift > 0) {
        InvalidateColumns(int(n - shift), int(shift));
    } else if (shift < 0) {
        InvalidateColumns(0, int(-shift));
    }
    int64_t column = fpc > 0 ? int64_t(double(position - start) / fpc) : 0;
    if (previousPlayColumn_ >= 0 && previousPlayColumn_ != column) {
        int64_t a = std::min(previousPlayColumn_, column), b = std::max(previousPlayColumn_, column);
        // Covers the old and new play line and all between, clipped to the strip: a move from 100
        // to 103 marks four columns. A range wholly outside gives a count of zero or less, which
        // InvalidateColumns ignores.
        InvalidateColumns(int(std::max<int64_t>(0, a)),
                          int(std::min<int64_t>(n, b + 1) - std::max<int64_t>(0, a)));
    } else if (previousPlayColumn_ < 0) {
        InvalidateColumns(int(std::clamp<int64_t>(column, 0, n)), 1);
    }
    previousPlayColumn_ = column;
}

void PlayerWaveView::InvalidateColumns(int x, int n)
{
    if (n > 0)
        InvalidateRect(x, 0, n, height);
}

void PlayerWaveView::PostToOwner(uint32_t message, int64_t p1, int64_t p2)
{
    if (window && window->view)
        PostCommandToViewWindow(window->view.get(), int32_t(message), p1, p2);
}

void PlayerWaveView::OnLButtonDown(int x, int)
{
    int64_t start;
    double fpc;
    bool hasColumns;
    {
        std::lock_guard<std::recursive_mutex> hold(columnsLock_);
        start = computedStart_;
        fpc = framesPerColumn_;
        hasColumns = !levels_.empty() && fpc > 0;
    }
    if (!hasColumns)
        return;
    // Uses the computed start and scale rather than the requested ones, so the click matches the
    // published columns. Column 100 at 220.5 frames per column and start 44100 gives frame 66150.
    PostToOwner(kWaveViewPlayPositionMessage, 0, int64_t(double(x) * fpc) + start);
}

void PlayerWaveView::Paint(LPaintContext& c)
{
    // Held for the whole paint, so levels, start and position come from one computation.
    std::lock_guard<std::recursive_mutex> hold(columnsLock_);
    const int W = width, H = height;
    if (W <= 0 || H <= 0)
        return;
    Fill(c, backgroundColour, 0, 0, W, H);
    if (!hasSound_ || captionShown) {
        if (!caption.empty()) {
            int tw = 0, th = 0;
            c.font.MeasureText(caption.c_str(), -1, &tw, &th);
            c.DrawText(caption.c_str(), 1, 1, 0, 3, true, float((W - tw) / 2), float((H - th) / 2),
                       float(tw + 1), float(std::max(th, 1)));
        }
        return;
    }
    // After a resize the published levels may still have the old count, so neither number alone is
    // a valid limit.
    const int n = std::min<int>(W, int(levels_.size()));
    for (int x = 0; x < n; ++x) {
        Segment s = ColumnSegment(levels_[size_t(x)], H);
        Fill(c, waveColour, x, s.top, 1, s.bottom - s.top);
    }
    Fill(c, centreColour, 0, H / 2, n, 1);
    if (framesPerColumn_ > 0) {
        // The inverse of the click: frame 66150 with start 44100 and 220.5 frames per column falls
        // in column 100. A position outside the strip draws no line here.
        int64_t column = int64_t(double(computedPosition_ - computedStart_) / framesPerColumn_);
        if (column >= 0 && column < n)
            Fill(c, playColour, int(column), 0, 1, H);
    }
    if (n > 0)
        Fill(c, playColour, n - 1, 0, 1, H);
}
