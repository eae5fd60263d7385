#include "app/delegate/application.h"

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/unattended_run.h"
#include "platform/prefs/preferences.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "toolkit/window/base/top_level_window.h"

#include <gio/gio.h>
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

// logind says the machine is about to shut down or restart: the quit is a
// system one (only the run's minutes are counted, the login entry offered).
void OnPrepareForShutdown(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer)
{
    gboolean starting = FALSE;
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        g_variant_get(parameters, "(b)", &starting);
    if (starting && gDelegate)
        gDelegate->Quit(true);
}

struct SystemQuitWatch
{
    GDBusConnection* bus = nullptr;
    guint subscription = 0;

    SystemQuitWatch()
    {
        bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
        if (bus)
            subscription = g_dbus_connection_signal_subscribe(
                bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForShutdown",
                "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnPrepareForShutdown, nullptr,
                nullptr);
    }
    ~SystemQuitWatch()
    {
        if (bus && subscription)
            g_dbus_connection_signal_unsubscribe(bus, subscription);
        if (bus)
            g_object_unref(bus);
    }
};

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
    if (!platform::gtk::Start()) {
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
    platform::gtk::UseDisplayScreens();
    LAppDelegate delegate;
    gDelegate = &delegate;
    SetMainWindowClosedHandler(OnMainWindowClosed);
    SetTerminateRequestHandler(OnTerminateRequest);
    guint sigint = g_unix_signal_add(SIGINT, QuitOnSignal, nullptr);
    guint sigterm = g_unix_signal_add(SIGTERM, QuitOnSignal, nullptr);
    SystemQuitWatch systemQuit;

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
    // The documents are gone: an unattended run's own caches go with them.
    RemoveRunCacheFolder();

    g_source_remove(sigint);
    g_source_remove(sigterm);
    SetTerminateRequestHandler(nullptr);
    SetMainWindowClosedHandler(nullptr);
    gDelegate = nullptr;
    platform::gtk::Stop();
    // A person saw how it went; a script reads it from the status.
    return IsUnattendedRun() ? UnattendedExitStatus() : 0;
}
