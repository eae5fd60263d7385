#pragma once

// Runs a script inside the crossfade dialog's modal loop once the dialog is
// up in its host window.

#include "editor/commands/fades/crossfade_dialog.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "tests/run_loop_wait.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace crossfadetest {

// The crossfade dialog in the modal host window, if that is the modal one.
inline CrossfadeDialog* ModalCrossfadeDialog(LViewDialogHostWindow** hostOut = nullptr)
{
    plat::Window* modal = plat::Application::Shared().ModalWindow();
    auto* host = modal ? dynamic_cast<LViewDialogHostWindow*>(GetBoundWindow(modal->ContentView())) : nullptr;
    if (hostOut)
        *hostOut = host;
    return host ? dynamic_cast<CrossfadeDialog*>(host->dialog) : nullptr;
}

// The test fails, naming `step`, when the dialog never comes or the script
// leaves it open (at once when the script failed, else after a guard for a
// click on its way); the responder then closes it, so its modal loop ends.
inline void Respond(std::function<void(CrossfadeDialog&)> script,
                    std::string step = "the crossfade editor's script")
{
    xtest::PostUntil(
        [script, step] {
            LViewDialogHostWindow* host = nullptr;
            CrossfadeDialog* dialog = ModalCrossfadeDialog(&host);
            if (!dialog)
                return false;
            const bool failedBefore = ::testing::Test::HasFailure();
            script(*dialog);
            auto open = [dialog, host] {
                LViewDialogHostWindow* now = nullptr;
                return ModalCrossfadeDialog(&now) == dialog && now == host && host->inModalLoop;
            };
            if (!open())
                return true;
            if (!failedBefore && ::testing::Test::HasFailure())
                ADD_FAILURE() << step << " failed with the dialog open; the responder closes it";
            else if (!xtest::AwaitPolling([&] { return !open(); }, 10000))
                ADD_FAILURE() << step << " ended with the dialog still open; the responder closes it";
            if (open())
                host->EndDialog(kCmdCancel);
            return true;
        },
        30000, [step] { ADD_FAILURE() << step << ": the dialog never showed"; });
}

} // namespace crossfadetest
