#pragma once

// A progress task whose window appears only when the work is projected to
// take longer than two seconds: a quick operation never flashes a window.
// Until the window is shown nothing can cancel the task.

#include "toolkit/window/dialogs/progress_window.h"

#include <cstdint>
#include <string>

namespace platform {
class View;
}

// Milliseconds of a monotonic clock in 32 bits; wraps.
using DelayedProgressClock = uint32_t (*)();

class LDelayedProgressTask : public LTaskWorker
{
public:
    LDelayedProgressTask(platform::View* ownerView, const char* title);

    // Runs the task without a window; one is shown by SetProgress when due.
    void RunDelayed();
    bool WindowShown() const { return shown_; }

    // Shows the window once more than 11 ms have passed and the elapsed time
    // exceeds 2000 ms x fraction (or the clock went back); then moves its bar.
    void SetProgress(double fraction) override;
    // False until the window is shown; then Cancel ends the task.
    bool IsCancelled() override;
    // Kept until the window is shown, then shown in it.
    void SetStatusText(const char* text, int line) override;

    // Tests replace the clock; null restores the monotonic one.
    static void SetClock(DelayedProgressClock clock);

private:
    platform::View* ownerView_;
    uint32_t startMs_ = 0;
    bool shown_ = false;
    std::string lines_[2];
};
