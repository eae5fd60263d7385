#include "platform/system/process_start.h"

#include <signal.h>
#include <string.h>

namespace platform {

void SetUpProcessSignals()
{
    struct sigaction ignore;
    memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    // A write past the file-size limit then fails with EFBIG and the save
    // reports it, instead of the signal ending the program with unsaved work.
    sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace platform
