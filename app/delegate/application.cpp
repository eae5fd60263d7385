#include "app/delegate/application.h"

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "platform/prefs/preferences.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "toolkit/window/base/top_level_window.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Long enough for the first paint and the steps queued right after it.
constexpr unsigned kStartupSettingsDelayMs = 250;

LAppDelegate* gDelegate = nullptr;

gboolean QuitOnSignal(gpointer)
{
    if (gDelegate)
        gDelegate->EndOnSignal();
    else
        platform::RunLoop::QuitAll();
    return G_SOURCE_CONTINUE;
}

void OnMainWindowClosed()
{
    if (gDelegate && gDelegate->ShouldTerminateAfterLastWindowClosed())
        gDelegate->RequestTermination();
}

void OnTerminateRequest()
{
    if (gDelegate)
        gDelegate->RequestTermination();
}

} // namespace

int RunApplication()
{
    if (!plat::gtk::Start()) {
        const char* display = getenv("DISPLAY");
        if (display && display[0])
            fprintf(stderr,
                    "klangor: cannot open the display \"%s\". Klangor needs a running X11 display "
                    "(or XWayland) to show its windows.\n",
                    display);
        else
            fprintf(stderr, "klangor: no display: DISPLAY is not set. Klangor is a desktop program and "
                            "needs an X11 display (or XWayland) to show its windows.\n");
        return kExitNoDisplay;
    }
    plat::gtk::UseDisplayScreens();
    LAppDelegate delegate;
    gDelegate = &delegate;
    SetMainWindowClosedHandler(OnMainWindowClosed);
    SetTerminateRequestHandler(OnTerminateRequest);
    guint sigint = g_unix_signal_add(SIGINT, QuitOnSignal, nullptr);
    guint sigterm = g_unix_signal_add(SIGTERM, QuitOnSignal, nullptr);

    // Start-up changes dozens of settings; each rewrite would wait for the
    // disk before the first window. They are written together once the
    // window is up (or on the way out when start-up ends the program).
    platform::prefs::BeginWriteBatch();
    delegate.WillFinishLaunching();
    if (!delegate.TerminationRequested())
        delegate.DidFinishLaunching();
    bool batchOpen = true;
    platform::RunLoop::Id endBatch = platform::RunLoop::AddTimer(kStartupSettingsDelayMs, [&batchOpen] {
        batchOpen = false;
        platform::prefs::EndWriteBatch();
    });
    if (!delegate.TerminationRequested())
        platform::RunLoop::Run();
    if (batchOpen) {
        platform::RunLoop::Cancel(endBatch);
        platform::prefs::EndWriteBatch();
    }
    delegate.WillTerminate();

    g_source_remove(sigint);
    g_source_remove(sigterm);
    SetTerminateRequestHandler(nullptr);
    SetMainWindowClosedHandler(nullptr);
    gDelegate = nullptr;
    plat::gtk::Stop();
    return 0;
}
