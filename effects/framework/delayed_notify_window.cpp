/*
 * Ties message registration and the timer to the window's life: Create registers once, and
 * OnDestroy or the destructor, whichever comes first, takes both back.
 */
#include "effects/framework/delayed_notify_window.h"

DelayedNotifyWindow::~DelayedNotifyWindow()
{
    // Destroyed without OnDestroy: nothing may reach the freed object.
    Unregister();
    KillAllTimers();
}

void DelayedNotifyWindow::Create()
{
    if (registered)
        return;
    RegisterWindowEventHandler(this, this);
    registered = this;
}

void DelayedNotifyWindow::Unregister()
{
    if (!registered)
        return;
    UnregisterWindowEventHandler(this);
    // Cleared so that the destructor's call after OnDestroy does nothing.
    registered = nullptr;
}

void DelayedNotifyWindow::OnDestroy()
{
    Unregister();
    KillAllTimers();
}

void DelayedNotifyWindow::OnMessage(int32_t id, int64_t, int64_t)
{
    if (id == kNotifyMessage)
        SetTimer(kNotifyTimer, kDelayMs);
}

void DelayedNotifyWindow::OnTimer(uint32_t id)
{
    // Without a callback the owner view's window gets no message either.
    if (id != kNotifyTimer || !callback)
        return;
    callback->OnDelayedNotify(0);
    if (platform::View* owner = GetOwnerView(view.get()))
        SendInterWinMessage(owner, kNotifyMessage, 0, 0);
}
