#pragma once

// Runs a view dialog modally under X and acts on it once it shows: its
// drawing area mapped and painted at least once.

#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/views/view_window.h"
#include "toolkit/window/base/command_routing.h"

#include <functional>

// `act` gets the origin of the drawing area in screen pixels (points times
// the scale); the dialog ends after it, or is cancelled after guardMs. False
// when the dialog never came up.
inline bool RunViewDialogWhenShown(LViewWindow& dialog, const std::function<bool()>& painted, double scale,
                                   int unitsWide, int unitsHigh, unsigned guardMs,
                                   const std::function<void(int, int)>& act)
{
    bool acted = false;
    std::function<void()> poll;
    platform::RunLoop::Id timer{};
    poll = [&] {
        GtkWidget* area = dialog.adapter.view ? platform::gtk::ControlWidget(dialog.adapter.view.get()) : nullptr;
        int ox = 0, oy = 0;
        if (!acted && area && gtk_widget_get_mapped(area) && painted() && xtest::WidgetOrigin(area, &ox, &oy)) {
            acted = true;
            act(int(ox * scale), int(oy * scale));
            if (dialog.host)
                dialog.host->EndDialog(kCmdOK);
            return;
        }
        timer = platform::RunLoop::AddTimer(50, poll);
    };
    timer = platform::RunLoop::AddTimer(50, poll);
    auto guard = platform::RunLoop::AddTimer(guardMs, [&] {
        if (dialog.host)
            dialog.host->EndDialog(kCmdCancel);
    });
    RunViewDialogModal(&dialog, nullptr, unitsWide, unitsHigh);
    platform::RunLoop::Cancel(guard);
    platform::RunLoop::Cancel(timer);
    return acted;
}
