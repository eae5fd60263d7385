#include "platform/runloop/run_loop.h"

#include <glib-unix.h>

namespace {

gboolean QuitOnSignal(gpointer)
{
    platform::RunLoop::Quit();
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int, char**)
{
    platform::RunLoop::MarkMainThread();
    g_unix_signal_add(SIGINT, QuitOnSignal, nullptr);
    g_unix_signal_add(SIGTERM, QuitOnSignal, nullptr);
    platform::RunLoop::Run();
    return 0;
}
