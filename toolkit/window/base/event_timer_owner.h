#pragma once

// Numbered one-shot timers of an object on the main run loop, a single-timer
// member for owners that need just one, and the backing-scale observer of a
// custom-drawn control's window.

#include "platform/runloop/run_loop.h"
#include "platform/ui/object.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace platform {
class View;
}

class LEventTimerOwner
{
public:
    LEventTimerOwner() = default;
    LEventTimerOwner(const LEventTimerOwner&) = delete;
    LEventTimerOwner& operator=(const LEventTimerOwner&) = delete;
    virtual ~LEventTimerOwner() { KillAllTimers(); }

    // Arms a one-shot timer, or moves an armed one's firing to the delay from
    // now. Any thread may arm; the firing runs on the main thread.
    void SetTimer(uint32_t id, uint32_t delayMs);
    // A killed timer never reaches OnTimer, even when its firing is due.
    void KillTimer(uint32_t id);
    void KillAllTimers();
    // True while the timer with the id is armed (not yet fired or killed).
    bool HasTimer(uint32_t id) const;
    // The run loop's id of the armed timer; 0 when it is not armed.
    platform::RunLoop::Id TimerSource(uint32_t id) const;

protected:
    // Runs on the main thread when the timer with that id fires; it may arm or
    // kill timers of this owner, its own id included.
    virtual void OnTimer(uint32_t id) = 0;

private:
    struct Node
    {
        platform::RunLoop::Id source = 0; // 0 once fired: the id stays known, idle
        uint64_t arming = 0;              // tells a stale firing from the current one
    };
    void Fire(uint32_t id, uint64_t arming);

    mutable std::recursive_mutex lock_; // guards the timer list
    std::map<uint32_t, Node> timers_;
    uint64_t armings_ = 0;
};

// One timer owned by a member of T: Start arms it (or re-arms it when it is
// already installed), Stop removes it; the firing calls proc(owner) on the
// main thread. Owners stop it before the state the procedure touches goes.
template <class T> class LTimerCallBack
{
public:
    using Procedure = void (*)(T*);
    LTimerCallBack(T* owner, Procedure proc) : owner_(owner), proc_(proc) {}
    ~LTimerCallBack() { Stop(); }
    LTimerCallBack(const LTimerCallBack&) = delete;
    LTimerCallBack& operator=(const LTimerCallBack&) = delete;

    void Start(double seconds)
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (installed_)
            platform::RunLoop::Cancel(source_);
        uint64_t arming = ++armings_;
        unsigned ms = seconds > 0 ? unsigned(seconds * 1000.0 + 0.5) : 0;
        source_ = platform::RunLoop::AddTimer(ms, [this, arming] { Fire(arming); });
        installed_ = true;
    }
    void Stop()
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (!installed_)
            return;
        platform::RunLoop::Cancel(source_);
        source_ = 0;
        installed_ = false;
        ++armings_;
    }
    // The run loop's id of the pending firing; 0 when none is pending.
    platform::RunLoop::Id Source() const
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        return source_;
    }
    // Armed or fired, until Stop.
    bool IsInstalled() const
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        return installed_;
    }

private:
    void Fire(uint64_t arming)
    {
        {
            std::lock_guard<std::recursive_mutex> guard(lock_);
            if (!installed_ || arming != armings_)
                return;
            source_ = 0;
        }
        proc_(owner_);
    }

    T* owner_;
    Procedure proc_;
    mutable std::recursive_mutex lock_;
    platform::RunLoop::Id source_ = 0;
    bool installed_ = false;
    uint64_t armings_ = 0;
};

// Watches the backing scale of a view's window: when the whole-number scale
// (after adding 0.5) changes, calls onChange with the new scale (at least
// 1.0), marks the view for display when it has a window, and stores the
// scale in *scale.
class LBackingScaleObserver
{
public:
    LBackingScaleObserver(platform::View* view, double* scale, std::function<void(double)> onChange);
    ~LBackingScaleObserver();
    LBackingScaleObserver(const LBackingScaleObserver&) = delete;
    LBackingScaleObserver& operator=(const LBackingScaleObserver&) = delete;

private:
    platform::NotificationCenter::Token token_ = 0;
};
