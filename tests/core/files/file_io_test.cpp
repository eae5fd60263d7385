/*
 * Exercises reading, writing, copying and replacing files through real descriptors, pipes and
 * child processes. Most tests write a file in a temporary folder, call one function and compare
 * bytes, mode or time with what was set up. Where a lock, a signal or a slow writer is needed, a
 * forked child supplies it and the parent reaps it before the test ends.
 */
#include "core/files/file_io.h"

#include "core/files/file_handle.h"
#include "core/files/temp_folder_helper.h"
#include "core/text/string_long.h"
#include "core/threads/task_context.h"
#include "file_mode_cases.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Stands in for a task without any waiting: it counts the cancellation tests and keeps each
// progress value in order.
class RecordingTask : public LTaskContext
{
public:
    // The count goes up before the comparison, so cancelAfter = 1 lets the first test pass and
    // cancels at the second.
    bool IsCancelled() override { return ++tests > cancelAfter; }
    int Sleep(uint32_t) override { return 0; }
    int Wait(const LSignalObject&, uint32_t) override { return 0; }
    int WaitAny(LPollSet*, uint32_t) override { return 0; }
    void SetProgress(double f) override { progress.push_back(f); }
    int tests = 0;
    int cancelAfter = 1000;
    std::vector<double> progress;
};

TEST(ShortStringRecord, LongStringKeeps259AndSkipsTheRest)
{
    TempFolder dir;
    std::string long300(300, 'L');
    {
        LFileHandle f(open(dir.File("s").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
        WriteShortString(f, "short");
        WriteShortString(f, long300.c_str());
        WriteShortString(f, "");
        WriteLine(f, "end");
    }
    std::string bytes = dir.Read("s");
    // One length byte and "short", then a marker byte, a four-byte length and 300 characters, then
    // one byte for the empty string, then "end" with its line break.
    ASSERT_EQ(bytes.size(), 1 + 5 + 5 + 300 + 1 + 4u);
    EXPECT_EQ((unsigned char)bytes[6], 255);
    // 300 is 0x12C, stored with the low byte first: 2C 01 00 00.
    EXPECT_EQ(bytes.substr(7, 4), std::string("\x2C\x01\0\0", 4));
    LFileHandle f(open(dir.File("s").c_str(), O_RDONLY));
    char out[260];
    ReadShortString(f, out);
    EXPECT_STREQ(out, "short");
    // The buffer takes 259 characters and a terminator. The other 41 must still be read past, or
    // the next record would start in the middle of the L's.
    ReadShortString(f, out);
    EXPECT_EQ(std::string(out), std::string(259, 'L'));
    ReadShortString(f, out);
    EXPECT_STREQ(out, "");
    LFileHandle closed;
    ReadShortString(closed, out);
    EXPECT_STREQ(out, "");
}

TEST(TransferWithProgress, PiecesProgressAndCancellation)
{
    TempFolder dir;
    std::vector<char> data(25000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    RecordingTask task;
    {
        LFileHandle f(open(dir.File("t").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
        EXPECT_EQ(WriteFileWithProgress(&task, f, data.data(), data.size()), 0);
    }
    // The data goes in pieces of 10240 bytes: 10240, 20480, then the last 4520 to reach 25000.
    // Progress is reported after each piece.
    EXPECT_EQ(task.progress, (std::vector<double>{10240 / 25000.0, 20480 / 25000.0, 1.0}));
    std::vector<char> back(25000);
    LFileHandle r(open(dir.File("t").c_str(), O_RDONLY));
    EXPECT_EQ(ReadFileWithProgress(nullptr, r, back.data(), back.size()), 0);
    EXPECT_EQ(back, data);
    EXPECT_EQ(ReadFileWithProgress(nullptr, r, back.data(), 1), 2); // at the end: short
    RecordingTask cancel;
    // The first piece passes its test, is written and reports progress; the second test cancels,
    // hence the result 1 with a single progress value.
    cancel.cancelAfter = 1;
    LFileHandle w(open(dir.File("u").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
    EXPECT_EQ(WriteFileWithProgress(&cancel, w, data.data(), data.size()), 1);
    EXPECT_EQ(cancel.progress.size(), 1u);
    // Nothing to write is a success, even with a task that by now answers that it is cancelled.
    EXPECT_EQ(WriteFileWithProgress(&cancel, w, data.data(), 0), 0);
    LFileHandle closed;
    EXPECT_EQ(WriteFileWithProgress(nullptr, closed, data.data(), 10), 2);
}

TEST(WholeFile, ReadsEverythingFromAPipeLikeSource)
{
    TempFolder dir;
    std::string content(200000, 'w');
    content[12345] = 'x';
    dir.Write("w", content);
    LStringLongTemplate<char> out;
    ASSERT_TRUE(ReadWholeFile(dir.File("w").c_str(), &out));
    EXPECT_EQ(out.Length(), content.size());
    EXPECT_EQ(std::string(out.Text(), out.Length()), content);
    EXPECT_FALSE(ReadWholeFile(dir.File("missing").c_str(), &out));
    dir.Write("empty", "");
    // An empty file succeeds with length 0, which sets it apart from the missing file above.
    ASSERT_TRUE(ReadWholeFile(dir.File("empty").c_str(), &out));
    EXPECT_EQ(out.Length(), 0u);
}

TEST(WholeFile, WaitsForAWriterHoldingTheLock)
{
    TempFolder dir;
    dir.Write("w", "data");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child opens the file itself, since flock belongs to the open file description and
        // not to the path.
        int fd = open(dir.File("w").c_str(), O_RDWR);
        flock(fd, LOCK_EX);
        (void)!write(ready[1], "r", 1);
        for (;;)
            pause();
    }
    char c;
    // The byte arrives after the child's flock call, so the read below cannot run ahead of the
    // lock.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    LStringLongTemplate<char> out;
    // Blocked by another process's exclusive lock until the time-out.
    EXPECT_FALSE(ReadWholeFile(dir.File("w").c_str(), &out));
    // The child's death closes its descriptor and so drops the lock; waiting for it makes sure
    // this has happened before the second read.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(ReadWholeFile(dir.File("w").c_str(), &out));
}

TEST(TextLine, StopsAtLineBreaks)
{
    LStringLongTemplate<char> out;
    EXPECT_EQ(ReadLine("first\r\nsecond", &out), 5u);
    EXPECT_STREQ(out.Text(), "first");
    EXPECT_EQ(ReadLine("", &out), 0u);
    EXPECT_STREQ(out.Text(), "");
    std::string big(1000, 'b');
    EXPECT_EQ(ReadLine(big.c_str(), &out), 1000u);
    EXPECT_EQ(out.Length(), 1000u);
}

TEST(CopyReplacing, ReplacesAtomicallyKeepingTheTargetsModeAndTheSourcesTime)
{
    TempFolder dir;
    dir.Write("src", "new content");
    chmod(dir.File("src").c_str(), 0640);
    // The first entry is the access time and the second the modification time, which is the one
    // compared below.
    timespec times[2] = {{1000000, 0}, {1234567, 0}};
    utimensat(AT_FDCWD, dir.File("src").c_str(), times, 0);
    dir.Write("dst", "old");
    // The mode differs from the source's 0640, so the check shows which of the two files it came
    // from.
    chmod(dir.File("dst").c_str(), 0604);
    ASSERT_TRUE(CopyFileReplacing(dir.File("src").c_str(), dir.File("dst").c_str()));
    EXPECT_EQ(dir.Read("dst"), "new content");
    struct stat st;
    ASSERT_EQ(stat(dir.File("dst").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567);
    ASSERT_TRUE(CopyFileReplacing(dir.File("src").c_str(), dir.File("fresh").c_str()));
    EXPECT_EQ(dir.Read("fresh"), "new content");
    ASSERT_EQ(symlink("src", dir.File("link").c_str()), 0);
    ASSERT_TRUE(CopyFileReplacing(dir.File("link").c_str(), dir.File("linkcopy").c_str()));
    // lstat looks at the copy itself; stat would follow it to "src" and miss that a link was
    // copied as a link.
    ASSERT_EQ(lstat(dir.File("linkcopy").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_FALSE(CopyFileReplacing(dir.File("missing").c_str(), dir.File("dst").c_str()));
    EXPECT_EQ(dir.Read("dst"), "new content");
}

TEST(CopyReplacing, FollowsTheFileModeRule)
{
    TempFolder dir;
    // A private source, as the temporary files moved across volumes are.
    dir.Write("src", "copied bytes");
    chmod(dir.File("src").c_str(), 0600);
    ExpectFileModeRule([&](int n) { return dir.File("copy" + std::to_string(n) + ".wav"); },
                       [&](const std::string& path) { return CopyFileReplacing(dir.File("src").c_str(), path.c_str()); });
    EXPECT_EQ(dir.Read("copy3.wav-linked"), "copied bytes");
}

TEST(CopyReplacing, ANewCopyOfAProgramStaysAProgram)
{
    TempFolder dir;
    dir.Write("tool", "#!/bin/sh\n");
    chmod(dir.File("tool").c_str(), 0711);
    // The source's 0711 contributes its execute bits: 0666 | 0111 = 0777, less 022 gives 0755. The
    // copy is thus readable by group and others although the source is not.
    UmaskScope mask(022);
    ASSERT_TRUE(CopyFileReplacing(dir.File("tool").c_str(), dir.File("copy").c_str()));
    EXPECT_EQ(FileModeOf(dir.File("copy")), 0755u); // 0666 and the execute bits, less the umask
}

TEST(ReplaceContents, KeepsModeOfOpenFileAndLeavesNoTemporary)
{
    TempFolder dir;
    dir.Write("f", "old");
    chmod(dir.File("f").c_str(), 0604);
    int fd = open(dir.File("f").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(ReplaceFileContents(fd, dir.File("f").c_str(), "replaced", 8));
    EXPECT_EQ(dir.Read("f"), "replaced");
    struct stat st;
    ASSERT_EQ(stat(dir.File("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    // ls -A lists hidden names too, so a leftover temporary with a leading dot would also fail
    // this.
    EXPECT_EQ(system(("test \"$(ls -A '" + dir.Path() + "')\" = f").c_str()), 0);
    // A folder that cannot take the sibling: the call fails.
    EXPECT_FALSE(ReplaceFileContents(fd, (dir.Path() + "/missing/f").c_str(), "x", 1));
    EXPECT_FALSE(ReplaceFileContents(-1, dir.File("f").c_str(), "x", 1));
    EXPECT_EQ(dir.Read("f"), "replaced");
    close(fd);
}

TEST(FolderWritable, ProbeLeavesNothingBehind)
{
    TempFolder dir;
    EXPECT_TRUE(IsFolderWritable(dir.Path().c_str()));
    EXPECT_EQ(system(("test -z \"$(ls -A '" + dir.Path() + "')\"").c_str()), 0);
    EXPECT_FALSE(IsFolderWritable((dir.Path() + "/missing").c_str()));
}

// A signal that interrupts the read, and pieces that trickle in, still give
// every byte; the end of the data gives what there was.
TEST(FullReads, ResumeAfterSignalsAndShortPieces)
{
    struct sigaction quiet
    {
    };
    // SIGUSR1 needs a handler, even an empty one, because its default action would end the test
    // process.
    quiet.sa_handler = [](int) {};
    struct sigaction saved
    {
    };
    ASSERT_EQ(sigaction(SIGUSR1, &quiet, &saved), 0); // no SA_RESTART: read returns EINTR
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const pid_t parent = getpid();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(p[0]);
        for (int i = 0; i < 10; ++i) {
            // The pause before each signal and each piece gives the parent time to block in read
            // again, so that the signals find it waiting.
            usleep(20000);
            kill(parent, SIGUSR1);
            usleep(20000);
            WriteFully(p[1], "0123456789", 10);
        }
        _exit(0);
    }
    // The parent's copy of the write end must go, or the pipe would never report its end and
    // ReadFully would wait for 20 more bytes.
    close(p[1]);
    char got[120];
    // 120 bytes are asked for, but ten pieces of ten bytes arrive, so the end of the data sets the
    // count.
    EXPECT_EQ(ReadFully(p[0], got, sizeof got), 100u);
    EXPECT_EQ(std::string(got, 10), "0123456789");
    close(p[0]);
    waitpid(pid, nullptr, 0);
    sigaction(SIGUSR1, &saved, nullptr);
}

TEST(PipeWrites, EverythingArrives)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::string data(30000, 'p');
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(p[0]);
        WriteAllToPipe(p[1], data.data(), data.size());
        WriteStringToFd(p[1], "!");
        _exit(0);
    }
    // Without this close the read loop below would not see the end of the pipe after the child
    // exits.
    close(p[1]);
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = read(p[0], buf, sizeof buf)) > 0)
        got.append(buf, n);
    close(p[0]);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(got, data + "!");
}

} // namespace
