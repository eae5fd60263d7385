#pragma once

// Runs a script inside the crossfade dialog's modal loop once the dialog is
// up in its host window.

#include "editor/commands/fades/crossfade_dialog.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/window/base/window.h"

#include <functional>
#include <memory>

namespace crossfadetest {

inline void Respond(std::function<void(CrossfadeDialog&)> script)
{
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [script, step](int tries) {
        plat::Window* modal = plat::Application::Shared().ModalWindow();
        auto* host =
            modal ? dynamic_cast<LViewDialogHostWindow*>(GetBoundWindow(modal->ContentView())) : nullptr;
        auto* dialog = host ? dynamic_cast<CrossfadeDialog*>(host->dialog) : nullptr;
        if (dialog) {
            script(*dialog);
            *step = nullptr;
            return;
        }
        if (tries < 10000)
            platform::RunLoop::Post([step, tries] {
                if (*step)
                    (*step)(tries + 1);
            });
    };
    platform::RunLoop::Post([step] { (*step)(0); });
}

} // namespace crossfadetest
