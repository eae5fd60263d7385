#pragma once

// A window without controls that answers a burst of message 1 once: each
// message re-arms a 50 ms timer, and its firing calls the callback and sends
// message 1 to the window of the owner view. The effect chain window holds
// one so that many change requests in a row rebuild its list only once.

#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/frames/embedded_window.h"

class DelayedNotifyCallback
{
public:
    virtual void OnDelayedNotify(int32_t argument) = 0;

protected:
    ~DelayedNotifyCallback() = default;
};

class DelayedNotifyWindow : public LEmbeddedWindow, public LWindowEventHandler, public LEventTimerOwner
{
public:
    static constexpr int32_t kNotifyMessage = 1;
    static constexpr uint32_t kNotifyTimer = 1;
    static constexpr uint32_t kDelayMs = 50;

    DelayedNotifyWindow() = default;
    ~DelayedNotifyWindow() override;

    void Create() override;
    void OnDestroy() override;
    void EndDialog(int) override { DestroyWindow(); }

    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;

    bool IsRegistered() const { return registered != nullptr; }

    DelayedNotifyWindow* registered = nullptr;
    DelayedNotifyCallback* callback = nullptr;

protected:
    void OnTimer(uint32_t id) override;

private:
    void Unregister();
};
