/*
 * Runs an alert as a modal loop and has the one process-wide presenter show it from inside that
 * loop, which Respond then ends.
 */
#include "platform/ui/alert.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace platform {

namespace {
AlertPresenter& Presenter()
{
    static AlertPresenter presenter;
    return presenter;
}
} // namespace

void SetAlertPresenter(AlertPresenter presenter)
{
    Presenter() = std::move(presenter);
}

Alert::Alert() : window_(MakeRef<Window>(Rect{0, 0, 420, 150}, kStyleTitled, true))
{
    window_->SetLevel(kLevelModalPanel);
}

Alert::~Alert()
{
    if (window_)
        window_->Close();
}

int Alert::RunModal()
{
    if (buttons.empty())
        buttons.push_back("OK");
    // Keeps the alert alive until the loop is over, even if a handler drops the last other
    // reference.
    Ref<Alert> keep(this);
    running_ = true;
    // Posted ahead of the loop so that it runs within it; if the run ended first, the presenter is
    // skipped.
    platform::RunLoop::Post([keep] {
        if (!keep->running_)
            return;
        if (Presenter())
            Presenter()(*keep);
        else
            keep->Respond(kAlertDismissed);
    });
    int result = Application::Shared().RunModalForWindow(window_.get());
    running_ = false;
    window_->OrderOut();
    return result;
}

void Alert::Respond(int result)
{
    if (running_)
        Application::Shared().StopModal(window_.get(), result);
}

} // namespace platform
