/*
 * Looks up and adjusts the window behind a dialog's controls, starting from either a view or the
 * window object. The view-based calls first find the bound window or the native one; without it
 * they change nothing or report the window as gone. The two waiting calls let events run before
 * they look, so handlers can run inside them and change the dialog's state.
 */
#include "toolkit/window/dialogs/dialog_services.h"

#include "core/threads/main_thread_handoff.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

LWindow* WindowOf(platform::View* view)
{
    return view ? GetBoundWindow(view) : nullptr;
}

// Null counts as gone. A non-null pointer is read here, so it must still refer to an existing
// LWindow, even after events have run.
bool Gone(const LWindow* window)
{
    return !window || !window->IsAlive();
}

} // namespace

bool IsViewWindowValid(platform::View* view)
{
    return !Gone(WindowOf(view));
}

bool PumpAndIsGone(LWindow* window)
{
    DispatchPendingEvents();
    return Gone(window);
}

bool IsStillValid(LWindow* window)
{
    RunLoopWaitUntil([window] { return Gone(window); }, 1000);
    return !Gone(window);
}

void RedrawViewWindow(platform::View* view)
{
    if (LWindow* window = WindowOf(view))
        window->Redraw();
}

void SetWindowFloating(platform::View* view)
{
    if (platform::Window* native = view ? view->GetWindow() : nullptr)
        native->SetLevel(platform::kLevelFloating);
}

void GetWindowTitle(platform::View* view, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    // Cleared first, so the early return below leaves an empty string.
    buffer[0] = 0;
    platform::Window* native = view ? view->GetWindow() : nullptr;
    LWindow* window = WindowOf(view);
    if (!native || !window || !(native->Style() & platform::kStyleTitled))
        return;
    const bool ownLabel = CaptionToolbarViewForWindow(window) || (window->darkTheme && window->darkTitleLabel);
    const std::string& title = ownLabel ? window->title : native->Title();
    // One byte is kept for the terminator: a size of 10 copies at most 9 bytes.
    size_t n = std::min({title.size(), size - 1, size_t(259)});
    std::memcpy(buffer, title.data(), n);
    buffer[n] = 0;
}

void AddOkCancelWithText(LWindow* window, const char* okCaption)
{
    if (!window || !window->view)
        return;
    LButton::CreatePushButton(window, kCmdOK, okCaption ? okCaption : "OK");
    LButton::CreatePushButton(window, kCmdCancel, "Cancel");
    // The keys are assigned after both buttons have been created in the view.
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    LButton::SetCancelKey(window->view.get());
}

void AddOkCancel(LWindow* window)
{
    AddOkCancelWithText(window, "OK");
}
