#pragma once

// Modal loops on the main thread: the menu suspension every modal loop takes
// part in, and the task context whose cancellation test turns a modal
// session one step, so a long operation on the main thread keeps its
// progress window (and only it) responsive.

#include "core/threads/task_context.h"

#include <cstdint>

class LWindow;
namespace platform {
class ModalSession;
}

// The main menu, once it exists, enables or disables all its items here.
using MainMenuEnabler = void (*)(bool enabled);
void SetMainMenuEnabler(MainMenuEnabler enabler);
// Counted: the menus go off when the first modal loop starts and come back
// when the outermost ends.
void EnterMenuSuspension();
void LeaveMenuSuspension();
int MenuSuspensionCount();

// Milliseconds since the start, by the wall clock, in unsigned 32-bit arithmetic.
uint32_t ElapsedMilliseconds(const struct timeval& start);

class LSessionMark;

class LModalTaskContext : public LTaskContext
{
public:
    LModalTaskContext() = default;
    ~LModalTaskContext() override;

    bool IsCancelled() override;
    int Sleep(uint32_t ms) override;
    int Wait(const LSignalObject& signal, uint32_t ms) override;
    int WaitAny(LPollSet* set, uint32_t ms) override;

    // Makes modalWindow modal (joining a session already marked on its
    // content view) and suspends the menus.
    virtual void BeginModalSession();
    virtual void EndModalSession();

    // A turn of the session (nothing once it has ended).
    void StepSession();

    LWindow* modalWindow = nullptr;
    LSessionMark* session = nullptr;
    bool done = false;

private:
    int WaitDescriptors(const int* fds, int count, uint32_t ms);
    bool suspended_ = false;
};
