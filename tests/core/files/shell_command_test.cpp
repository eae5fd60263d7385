/*
 * Runs real shell commands and small programs and checks the result, the exit status and what
 * becomes of the processes. A result of 0 goes with a normal return, 1 with a cancel and 2 with a
 * time-out or a program that cannot be started; status is -1 where there is no exit status to
 * report. RunCommandAndWait goes through a shell and RunProgramAndWait does not. Both leave a
 * running program alone when the wait ends early, while RunProgramOrStop ends it together with its
 * children.
 */
#include "core/files/shell_command.h"

#include "child_process_probe.h"
#include "core/files/temp_folder_helper.h"
#include "core/threads/signal_object.h"
#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Cancels every wait at once.
class CancelledContext : public LNullTaskContext
{
public:
    bool IsCancelled() override { return true; }
    int Wait(const LSignalObject&, uint32_t) override { return kWaitCancelled; }
};

// Waits until the fifo at path is opened for writing and written to.
std::string ReadFifo(const std::string& path)
{
    // Opening a fifo for reading blocks until a writer opens it, and read gives 0 once the writer
    // has closed, so the loop collects everything written.
    int fd = open(path.c_str(), O_RDONLY);
    std::string out;
    char buf[64];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    close(fd);
    return out;
}

} // namespace

TEST(ShellCommandRun, ExitStatusesAndMissingCommand)
{
    struct Case
    {
        const char* command;
        int result;
        int status;
    } cases[] = {
        {"exit 3", 0, 3},
        {"true", 0, 0},
        {"klangor-no-such-command-xyz", 0, 127},
        {"kill -9 $$", 0, -1},
    };
    LNullTaskContext task;
    for (const auto& c : cases) {
        // 99 is neither expected nor a default, so a call that leaves status unset shows up.
        int32_t status = 99;
        // The shell itself starts and reports 127 for a command it cannot find, so the result is
        // still 0. A shell that kills itself has no exit status, hence -1.
        EXPECT_EQ(RunCommandAndWait(&task, c.command, 10000, &status), c.result) << c.command;
        EXPECT_EQ(status, c.status) << c.command;
    }
}

TEST(ShellCommandRun, ProgramVectorIsNotInterpretedByAShell)
{
    TempFolder dir;
    // A shell would split this name at the semicolon and run id; touch must receive it as one
    // argument and create a file of exactly this name.
    std::string hostile = dir.File("x; rm -rf y $(id) `id` 'q\"");
    const char* argv[] = {"touch", hostile.c_str(), nullptr};
    LNullTaskContext task;
    int32_t status = 99;
    EXPECT_EQ(RunProgramAndWait(&task, argv, 10000, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(access(hostile.c_str(), F_OK), 0);

    const char* missing[] = {"klangor-no-such-program-xyz", nullptr};
    // With no shell in between, a program that cannot be found gives result 2, where the same
    // mistake in a command gave 0 and 127.
    EXPECT_EQ(RunProgramAndWait(&task, missing, 10000, &status), 2);
    EXPECT_EQ(status, -1);
}

TEST(ShellCommandRun, NoWaitCancelAndTimeOutStillLetTheCommandFinish)
{
    TempFolder dir;
    LNullTaskContext task;
    CancelledContext cancelled;
    struct Case
    {
        LTaskContext* task;
        uint32_t ms;
        int result;
    } cases[] = {{&task, 0, 0}, {&cancelled, 10000, 1}, {&task, 20, 2}};
    int i = 0;
    for (const auto& c : cases) {
        // The command blocks until the test reads its fifo, so it is surely
        // still running when the starter returns.
        std::string fifo = dir.File("fifo" + std::to_string(i++));
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::string command = "echo finished > '" + fifo + "'";
        int32_t status = 99;
        // The rows are: 0 ms, which does not wait at all, a cancel, and a time-out after 20 ms.
        // None of them sees the command end, so status is -1 each time.
        EXPECT_EQ(RunCommandAndWait(c.task, command.c_str(), c.ms, &status), c.result);
        EXPECT_EQ(status, -1);
        // Opening the fifo lets the blocked echo go on. Getting its text proves that the command
        // outlived the early return.
        EXPECT_EQ(ReadFifo(fifo), "finished\n");
    }
}

// A program of ours (a decoder) is ended on a cancel or a time-out with what it
// started: the script leaves a child of its own running, as a wrapper script
// around a decoder would, and one row ignores SIGTERM.
TEST(ShellCommandRun, StoppableProgramEndsWithItsChildrenOnCancelAndTimeOut)
{
    struct Case
    {
        const char* what;
        bool cancel; // else a time-out
        bool ignoresTerm;
        int result;
    } cases[] = {
        {"cancelled", true, false, 1},
        {"timed out", false, false, 2},
        {"cancelled, deaf to SIGTERM", true, true, 1},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const std::string script = dir.File("decoder.sh");
        // "self" last: once it is there, both pids are written.
        std::ofstream(script) << "#!/bin/sh\n"
                              << (c.ignoresTerm ? "trap '' TERM\n" : "") << "sleep 5 &\n"
                              << "echo $! > '" << dir.File("child") << "'\n"
                              << "echo $$ > '" << dir.File("self") << ".new'\n"
                              << "mv '" << dir.File("self") << ".new' '" << dir.File("self") << "'\n"
                              << "wait\n";
        chmod(script.c_str(), 0755);
        const char* argv[] = {script.c_str(), nullptr};
        // The context is given the "self" file. The script moves that file into place complete, so
        // a pid in it is never half written.
        CancelAfterContext cancelled(100, dir.File("self"));
        LNullTaskContext plain;
        int32_t status = 99;
        int r = c.cancel ? RunProgramOrStop(&cancelled, argv, kWaitForever, &status)
                         : RunProgramOrStop(&plain, argv, 2000, &status);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(status, -1) << c.what;
        const pid_t self = ReadPidFile(dir.File("self"));
        const pid_t child = ReadPidFile(dir.File("child"));
        ASSERT_GT(self, 0) << c.what;
        ASSERT_GT(child, 0) << c.what;
        // The sleep lasts longer than the 2000 ms time-out and both 1000 ms checks together, so a
        // child that is gone in time was stopped and did not just finish.
        EXPECT_TRUE(ProcessEndsWithin(self, 1000)) << c.what;
        EXPECT_TRUE(ProcessEndsWithin(child, 1000)) << c.what;
    }
}

TEST(ShellCommandRun, StoppableProgramThatEndsByItselfReportsItsStatus)
{
    const char* argv[] = {"sh", "-c", "exit 4", nullptr};
    LNullTaskContext task;
    int32_t status = 99;
    EXPECT_EQ(RunProgramOrStop(&task, argv, 10000, &status), 0);
    EXPECT_EQ(status, 4);
}

// A decoder run quietly keeps its banner and complaints off our terminal; one
// run plainly still shows them.
TEST(ShellCommandRun, QuietProgramWritesNeitherToOurOutputNorError)
{
    TempFolder dir;
    for (bool quiet : {true, false}) {
        const std::string out = dir.File(quiet ? "out.quiet" : "out.plain");
        const std::string err = dir.File(quiet ? "err.quiet" : "err.plain");
        // Text still buffered by the test itself would otherwise be written after the switch and
        // land in the files compared below.
        fflush(stdout);
        fflush(stderr);
        const int savedOut = dup(STDOUT_FILENO), savedErr = dup(STDERR_FILENO);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        const char* argv[] = {"sh", "-c", "echo said; echo complained >&2", nullptr};
        LNullTaskContext task;
        int32_t status = 99;
        // The child inherits the redirected descriptors. The checks wait until both are restored,
        // because a failure message printed now would go into the file.
        const int r = RunProgramOrStop(&task, argv, 10000, &status, quiet);
        dup2(savedOut, STDOUT_FILENO);
        dup2(savedErr, STDERR_FILENO);
        close(savedOut);
        close(savedErr);
        close(outFd);
        close(errFd);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(status, 0);
        auto text = [](const std::string& path) {
            std::ifstream in(path);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        EXPECT_EQ(text(out), quiet ? "" : "said\n") << quiet;
        EXPECT_EQ(text(err), quiet ? "" : "complained\n") << quiet;
    }
}
