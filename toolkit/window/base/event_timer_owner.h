#pragma once

// Numbered one-shot timers of an object on the main run loop, and the
// backing-scale observer of a custom-drawn control's window.

#include "platform/runloop/run_loop.h"
#include "platform/ui/object.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace plat {
class View;
}

class LEventTimerOwner
{
public:
    LEventTimerOwner() = default;
    LEventTimerOwner(const LEventTimerOwner&) = delete;
    LEventTimerOwner& operator=(const LEventTimerOwner&) = delete;
    virtual ~LEventTimerOwner() { KillAllTimers(); }

    // Installs a one-shot timer, or moves an armed one's firing to the
    // delay from now.
    void SetTimer(uint32_t id, uint32_t delayMs);
    void KillTimer(uint32_t id);
    void KillAllTimers();
    bool HasTimer(uint32_t id) const;

protected:
    // Runs on the main thread when the timer with that id fires.
    virtual void OnTimer(uint32_t id) = 0;

private:
    mutable std::mutex lock_; // guards the timer list
    std::map<uint32_t, platform::RunLoop::Id> timers_;
};

// Watches the backing scale of a view's window: when the whole-number scale
// (after adding 0.5) changes, calls onChange with the new scale (at least
// 1.0), marks the view for display when it has a window, and stores the
// scale in *scale.
class LBackingScaleObserver
{
public:
    LBackingScaleObserver(plat::View* view, double* scale, std::function<void(double)> onChange);
    ~LBackingScaleObserver();
    LBackingScaleObserver(const LBackingScaleObserver&) = delete;
    LBackingScaleObserver& operator=(const LBackingScaleObserver&) = delete;

private:
    plat::NotificationCenter::Token token_ = 0;
};
