#include "app/components/components_folder.h"
#include "app/entry/process_entry.h"
#include "platform/runloop/run_loop.h"

#include <glib-unix.h>

namespace {

gboolean QuitOnSignal(gpointer)
{
    platform::RunLoop::Quit();
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char** argv)
{
    ProcessJob job = PrepareProcess(argc, argv);
    if (job != ProcessJob::kNormalStart)
        return RunProcessJob(job);
    InstallShippedComponents();
    platform::RunLoop::MarkMainThread();
    g_unix_signal_add(SIGINT, QuitOnSignal, nullptr);
    g_unix_signal_add(SIGTERM, QuitOnSignal, nullptr);
    platform::RunLoop::Run();
    return 0;
}
