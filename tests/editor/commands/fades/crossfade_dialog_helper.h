#pragma once

// Runs a script inside the crossfade dialog's modal loop once the dialog is
// up in its host window.

#include "editor/commands/fades/crossfade_dialog.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "tests/run_loop_wait.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/window/base/window.h"

#include <functional>

namespace crossfadetest {

inline void Respond(std::function<void(CrossfadeDialog&)> script)
{
    xtest::PostUntil([script] {
        plat::Window* modal = plat::Application::Shared().ModalWindow();
        auto* host =
            modal ? dynamic_cast<LViewDialogHostWindow*>(GetBoundWindow(modal->ContentView())) : nullptr;
        auto* dialog = host ? dynamic_cast<CrossfadeDialog*>(host->dialog) : nullptr;
        if (dialog)
            script(*dialog);
        return dialog != nullptr;
    });
}

} // namespace crossfadetest
