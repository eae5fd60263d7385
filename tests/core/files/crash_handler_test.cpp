/*
 * Forks a child that installs the handler and raises SIGSEGV, reads through a FIFO what the
 * started script wrote, and checks that the signal still ended the child.
 */
#include "core/files/crash_handler.h"

#include "core/files/temp_folder_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

TEST(CrashHandlerEntry, CrashStartsTheHandlerAndStillEndsBySignal)
{
    TempFolder dir;
    std::string fifo = dir.File("report");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string script = dir.File("handler.sh");
    dir.Write("handler.sh", "#!/bin/sh\necho \"$1\" > '" + fifo + "'\n");
    chmod(script.c_str(), 0755);

    pid_t child = fork();
    if (child == 0) {
        if (!InstallCrashHandler(script.c_str()))
            _exit(3);
        raise(SIGSEGV);
        _exit(4);
    }
    // Opening a FIFO for reading blocks until a writer opens it, so this waits for the script; the
    // loop ends once the script closes its end.
    int fd = open(fifo.c_str(), O_RDONLY);
    std::string got;
    char buf[64];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        got.append(buf, size_t(n));
    close(fd);
    EXPECT_EQ(got, "-crashhandler\n");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}
