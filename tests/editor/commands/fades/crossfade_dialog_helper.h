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
#include <memory>
#include <string>

namespace crossfadetest {

// The crossfade dialog in the modal host window, if that is the modal one.
inline CrossfadeDialog* ModalCrossfadeDialog(LViewDialogHostWindow** hostOut = nullptr)
{
    platform::Window* modal = platform::Application::Shared().ModalWindow();
    auto* host = modal ? dynamic_cast<LViewDialogHostWindow*>(GetBoundWindow(modal->ContentView())) : nullptr;
    if (hostOut)
        *hostOut = host;
    return host ? dynamic_cast<CrossfadeDialog*>(host->dialog) : nullptr;
}

namespace detail {

// The responder behind Respond and MayRespond. Once *withdrawn is set its
// retries stop without a word.
inline void Respond(std::function<void(CrossfadeDialog&)> script, std::string step,
                    std::shared_ptr<bool> withdrawn)
{
    xtest::PostUntil(
        [script, step, withdrawn] {
            if (withdrawn && *withdrawn)
                return true;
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
        30000,
        [step, withdrawn] {
            if (withdrawn)
                ADD_FAILURE() << step << ": the call the dialog may come from has not returned";
            else
                ADD_FAILURE() << step << ": the dialog never showed";
        });
}

} // namespace detail

// The test fails, naming `step`, when the dialog never comes or the script
// leaves it open (at once when the script failed, else after a guard for a
// click on its way); the responder then closes it, so its modal loop ends.
inline void Respond(std::function<void(CrossfadeDialog&)> script,
                    std::string step = "the crossfade editor's script")
{
    detail::Respond(std::move(script), std::move(step), nullptr);
}

// For an editor that rightly does not open in some cases (a refused clip):
// while the object lives, an editor that opens is answered as Respond does;
// none opening is no failure, so the script records whether it came for the
// test to check. Scope it to the call that may open the editor, so its
// retries end with that call rather than answer a later editor.
class MayRespond
{
public:
    explicit MayRespond(std::function<void(CrossfadeDialog&)> script,
                        std::string step = "the crossfade editor's script")
    {
        detail::Respond(std::move(script), std::move(step), withdrawn_);
    }
    ~MayRespond() { *withdrawn_ = true; }
    MayRespond(const MayRespond&) = delete;
    MayRespond& operator=(const MayRespond&) = delete;

private:
    std::shared_ptr<bool> withdrawn_ = std::make_shared<bool>(false);
};

} // namespace crossfadetest
