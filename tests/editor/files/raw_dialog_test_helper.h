#pragma once

// Answers the next modal dialog from inside its loop: the script is posted
// before the dialog runs and finds the dialog among the open windows.

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/window.h"
#include "tests/run_loop_wait.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace rawdialogs {

// The window object of the front-most window of type T; null when none.
template <class T> T* FindOpenDialog()
{
    for (platform::Window* w : platform::Application::Shared().Windows())
        if (w && w->ContentView())
            if (auto* d = dynamic_cast<T*>(GetBoundWindow(w->ContentView())))
                return d;
    return nullptr;
}

// The dialog type's name for messages.
template <class T> std::string DialogName()
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : typeid(T).name();
    std::free(name);
    return text;
}

namespace detail {

// The responder behind Respond and MayRespond. Once *withdrawn is set its
// retries stop without a word.
template <class T>
void Respond(std::function<void(T&)> script, std::string step, std::shared_ptr<bool> withdrawn)
{
    if (step.empty())
        step = "the script for " + DialogName<T>();
    xtest::PostUntil(
        [script, step, withdrawn] {
            if (withdrawn && *withdrawn)
                return true;
            T* d = FindOpenDialog<T>();
            if (!d || !d->IsShown())
                return false;
            const bool failedBefore = ::testing::Test::HasFailure();
            script(*d);
            auto open = [d] { return FindOpenDialog<T>() == d && d->inModalLoop && !d->closing; };
            if (!open())
                return true;
            if (!failedBefore && ::testing::Test::HasFailure())
                ADD_FAILURE() << step << " failed with the dialog open; the responder closes it";
            else if (!xtest::AwaitPolling([&] { return !open(); }, 10000))
                ADD_FAILURE() << step << " ended with the dialog still open; the responder closes it";
            if (open())
                d->EndDialog(kCmdCancel);
            return true;
        },
        30000,
        [step, withdrawn] {
            if (withdrawn)
                ADD_FAILURE() << step << ": the call the dialog may come from has not returned";
            else
                ADD_FAILURE() << step << ": the dialog never showed";
        });
}

} // namespace detail

// Runs the script once the dialog of type T is showing (retried from the
// loop until it is). The test fails, naming `step`, when no such dialog
// comes, and when the script ends with the dialog still in its modal loop:
// at once when the script failed, else once it has not closed within a guard
// (a click the script sent may still be on its way); the responder then
// closes it, so a modal loop no script ends does not wait for ever.
template <class T> void Respond(std::function<void(T&)> script, std::string step = {})
{
    detail::Respond<T>(std::move(script), std::move(step), nullptr);
}

// A responder for a dialog that rightly does not show in some cases (a
// format whose settings pass their quiet check, a save that must not ask).
// While the object lives, a dialog that comes is answered as Respond does;
// none coming is no failure, so the test checks itself whether it came (the
// script records it). Scope it to the call: once that has returned, the
// modal dialog has come and gone or never will, and the retries end here
// rather than answer a later dialog.
template <class T> class MayRespond
{
public:
    explicit MayRespond(std::function<void(T&)> script, std::string step = {})
    {
        detail::Respond<T>(std::move(script), std::move(step), withdrawn_);
    }
    ~MayRespond() { *withdrawn_ = true; }
    MayRespond(const MayRespond&) = delete;
    MayRespond& operator=(const MayRespond&) = delete;

private:
    std::shared_ptr<bool> withdrawn_ = std::make_shared<bool>(false);
};

inline void Press(LWindow& window, int32_t id)
{
    if (auto* b = dynamic_cast<platform::Button*>(LControl::Find(window.view.get(), id)))
        b->PerformClick();
}

// The bubble tip's text when it points at the control `id`, else "".
inline std::string TipAt(LWindow& window, int32_t id)
{
    LCocoaTooltipImpl* tip = GetTipWindow(&window.bubbleTip);
    if (!tip || window.bubbleTip.control.get() != LControl::Find(window.view.get(), id))
        return "";
    return tip->text();
}

} // namespace rawdialogs
