#include "app/components/components_folder.h"
#include "app/crash/crash_reports.h"
#include "app/entry/process_entry.h"
#include "app/startup/process_state.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"

#include <glib-unix.h>

#include <cstdlib>

namespace {

gboolean QuitOnSignal(gpointer)
{
    platform::RunLoop::Quit();
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char** argv)
{
    gCrashReportOffer = RunCrashHandlerJob;
    ProcessJob job = PrepareProcess(argc, argv);
    InitialiseProcessState(job != ProcessJob::kCrashHandler);
    if (job == ProcessJob::kCrashHandler) {
        // The question needs the run loop, and a window when there is a display.
        platform::RunLoop::MarkMainThread();
        if (getenv("DISPLAY") && *getenv("DISPLAY"))
            plat::gtk::Start();
    }
    if (job != ProcessJob::kNormalStart)
        return RunProcessJob(job);
    InstallShippedComponents();
    platform::RunLoop::MarkMainThread();
    g_unix_signal_add(SIGINT, QuitOnSignal, nullptr);
    g_unix_signal_add(SIGTERM, QuitOnSignal, nullptr);
    platform::RunLoop::Run();
    return 0;
}
