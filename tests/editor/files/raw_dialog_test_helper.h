#pragma once

// Answers the next modal dialog from inside its loop: the script is posted
// before the dialog runs and finds the dialog among the open windows.

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/window.h"
#include "tests/run_loop_wait.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <functional>
#include <string>

namespace rawdialogs {

// The window object of the front-most window of type T; null when none.
template <class T> T* FindOpenDialog()
{
    for (plat::Window* w : plat::Application::Shared().Windows())
        if (w && w->ContentView())
            if (auto* d = dynamic_cast<T*>(GetBoundWindow(w->ContentView())))
                return d;
    return nullptr;
}

// Runs the script once the dialog of type T is showing. The script is
// retried from the loop until the dialog exists (a bounded number of times:
// when none comes, the test's own checks fail).
template <class T> void Respond(std::function<void(T&)> script)
{
    xtest::PostUntil([script] {
        T* d = FindOpenDialog<T>();
        if (!d || !d->IsShown())
            return false;
        script(*d);
        return true;
    });
}

inline void Press(LWindow& window, int32_t id)
{
    if (auto* b = dynamic_cast<plat::Button*>(LControl::Find(window.view.get(), id)))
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
