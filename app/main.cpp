#include "core/threads/helper_process_channel.h"
#include "platform/runloop/run_loop.h"

#include <glib-unix.h>

#include <cstring>

namespace {

gboolean QuitOnSignal(gpointer)
{
    platform::RunLoop::Quit();
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char** argv)
{
    // A helper process: risky work for the running editor, no user interface.
    if (argc >= 2 && strcmp(argv[1], "-exe") == 0)
        return RunHelperProcess(argc, argv);
    platform::RunLoop::MarkMainThread();
    g_unix_signal_add(SIGINT, QuitOnSignal, nullptr);
    g_unix_signal_add(SIGTERM, QuitOnSignal, nullptr);
    platform::RunLoop::Run();
    return 0;
}
