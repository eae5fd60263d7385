/*
 * Keeps an owner's numbered timers on the platform run loop and follows a view's backing scale
 * through window notifications. SetTimer stamps an entry with a new arming number, and the run
 * loop hands that number back to Fire, which calls OnTimer only when it still matches. The timer
 * list and the counter are touched only under the recursive lock.
 */
#include "toolkit/window/base/event_timer_owner.h"

#include "platform/ui/view.h"
#include "platform/ui/window.h"

void LEventTimerOwner::SetTimer(uint32_t id, uint32_t delayMs)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    Node& node = timers_[id];
    if (node.source)
        platform::RunLoop::Cancel(node.source);
    // One counter serves all ids, so an id killed and armed again gets a new number: armed as 4
    // and re-armed as 5, a late firing that carries 4 is dropped.
    uint64_t arming = ++armings_;
    node.arming = arming;
    node.source = platform::RunLoop::AddTimer(delayMs, [this, id, arming] { Fire(id, arming); });
}

void LEventTimerOwner::Fire(uint32_t id, uint64_t arming)
{
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        auto it = timers_.find(id);
        // A firing already under way when another thread re-armed or killed the id.
        if (it == timers_.end() || it->second.arming != arming)
            return;
        it->second.source = 0;
    }
    // Called after the lock is released, so a slow handler does not block other threads that arm
    // or kill timers.
    OnTimer(id);
}

void LEventTimerOwner::KillTimer(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    platform::RunLoop::Cancel(it->second.source);
    timers_.erase(it);
}

void LEventTimerOwner::KillAllTimers()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (auto& [id, node] : timers_)
        platform::RunLoop::Cancel(node.source);
    timers_.clear();
}

bool LEventTimerOwner::HasTimer(uint32_t id) const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto it = timers_.find(id);
    return it != timers_.end() && it->second.source != 0;
}

platform::RunLoop::Id LEventTimerOwner::TimerSource(uint32_t id) const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto it = timers_.find(id);
    return it == timers_.end() ? 0 : it->second.source;
}

LBackingScaleObserver::LBackingScaleObserver(platform::View* view, double* scale,
                                             std::function<void(double)> onChange)
{
    // Without a window here nothing is registered, even if the view joins one later.
    platform::Window* window = view ? view->GetWindow() : nullptr;
    if (!window)
        return;
    token_ = platform::NotificationCenter::Default().AddObserver(
        platform::notify::kWindowDidChangeBacking, window, [view, scale, onChange](const platform::Notification&) {
            platform::Window* w = view->GetWindow();
            double now = w ? w->BackingScale() : 1.0;
            if (now < 1.0)
                now = 1.0;
            // Scales 1.0 and 1.25 both round to 1, so that move changes nothing, not even *scale.
            if (int(*scale + 0.5) == int(now + 0.5))
                return;
            if (onChange)
                onChange(now);
            if (w)
                view->SetNeedsDisplay();
            *scale = now;
        });
}

LBackingScaleObserver::~LBackingScaleObserver()
{
    if (token_)
        platform::NotificationCenter::Default().RemoveObserver(token_);
}
