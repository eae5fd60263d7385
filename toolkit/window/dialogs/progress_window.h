#pragma once

// Long operations on the main thread with a progress window: the task is its
// own task context and its own window. Each cancellation test turns the
// window's modal session one step; Cancel (button, Escape or closing the
// window) makes the next test report true.

#include "toolkit/window/dialogs/modal_loop.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <functional>

namespace platform {
class View;
}

// Control ids of the progress window.
enum : int32_t
{
    kProgressStatusLine1 = 101,
    kProgressStatusLine2 = 102,
    kProgressBar = 104,
    kProgressIcon = 110,
};

class LTaskWorker : public LModalTaskContext, public LLayoutWindow
{
public:
    LTaskWorker(LWindow* owner, const char* title, int32_t iconId);
    ~LTaskWorker() override;

    // Shows the window, runs the task in its session and ends it; the task
    // does not run when the window could not be made.
    void RunWithProgress(platform::View* ownerView);
    // False when the owner is being resized.
    bool CreateProgressWindow(platform::View* ownerView);
    void BeginProgress();
    void EndProgress();

    // The progress window's closing cancels the task.
    void EndDialog(int code) override;
    void Close() override;

    void ShowMessage(const char* text) override;
    void SetStatusText(const char* text, int line) override;
    void SetProgress(double fraction) override;
    void BeginIndeterminateProgress() override;
    void EndIndeterminateProgress() override;

    // The task itself.
    virtual void Run() {}

    LWindow* owner;
    platform::View* ownerView = nullptr;
    const char* title;
    int32_t iconId;
};

// Runs run in a progress window owned by owner (shown over ownerView) and
// returns its status; notRun when the window could not be made.
int RunFunctionWithProgress(LWindow* owner, platform::View* ownerView, const char* title,
                            const std::function<int(LTaskContext*)>& run, int notRun);
