/*
 * Runs a task without a window and lets its own progress reports decide when one is needed.
 * RunDelayed records the start time, and SetProgress measures against it until a window exists.
 * Status lines set earlier are stored and replayed into the window when it appears.
 */
#include "editor/commands/effects/delayed_progress_task.h"

#include <ctime>

namespace {

constexpr uint32_t kMinimumElapsedMs = 11;
constexpr double kShowAfterProjectedMs = 2000.0;

uint32_t MonotonicMilliseconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint32_t(uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec) / 1000000u);
}

DelayedProgressClock gClock = MonotonicMilliseconds;

} // namespace

void LDelayedProgressTask::SetClock(DelayedProgressClock clock)
{
    gClock = clock ? clock : MonotonicMilliseconds;
}

LDelayedProgressTask::LDelayedProgressTask(platform::View* ownerView, const char* title)
    : LTaskWorker(nullptr, title, 0), ownerView_(ownerView)
{
}

void LDelayedProgressTask::RunDelayed()
{
    startMs_ = gClock();
    shown_ = false;
    Run();
    if (shown_)
        EndProgress();
    done = true;
}

void LDelayedProgressTask::SetProgress(double fraction)
{
    if (!shown_) {
        const uint32_t now = gClock();
        const uint32_t elapsed = now - startMs_;
        // The projected total is elapsed / fraction, compared here without dividing. At fraction
        // 0.1 and 300 ms elapsed, 2000 x 0.1 = 200 is below 300, so the window is due; at 0.5 it
        // takes more than 1000 ms. A wrapped clock also reads as having gone back.
        const bool due = now < startMs_ || (fraction > 0 && elapsed >= kMinimumElapsedMs &&
                                            kShowAfterProjectedMs * fraction < elapsed);
        if (!due || !CreateProgressWindow(ownerView_))
            return;
        BeginProgress();
        shown_ = true;
        for (int line = 0; line < 2; ++line)
            if (!lines_[line].empty())
                LTaskWorker::SetStatusText(lines_[line].c_str(), line);
    }
    LTaskWorker::SetProgress(fraction);
}

bool LDelayedProgressTask::IsCancelled()
{
    return shown_ && LTaskWorker::IsCancelled();
}

void LDelayedProgressTask::SetStatusText(const char* text, int line)
{
    lines_[line == 0 ? 0 : 1] = text ? text : "";
    if (shown_)
        LTaskWorker::SetStatusText(text, line);
}
