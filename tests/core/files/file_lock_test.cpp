/*
 * Checks lock waits with a time-out and the lock files that keep two instances off one document. A
 * holder in another process takes the lock first, and the code under test then has to give up,
 * share or wait. Lock files are named by appending ".lck" to the whole document path and are
 * removed on release. Two later parts cover the race between releasing and opening, and a thread
 * that ends its wait when it is asked to stop.
 */
#include "core/files/file_lock.h"

#include "core/files/temp_folder_helper.h"
#include "core/threads/thread.h"
#include "tests/lock_holder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(FileLockRetry, GivesUpOnLockHeldByAnotherProcessAfterTheSchedule)
{
    TempFolder dir;
    std::string path = dir.File("side.audinfo");
    ForeignLockHolder holder(path, LOCK_EX);
    ASSERT_TRUE(holder.held());
    int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LockFileWithRetry(fd, LOCK_EX | LOCK_NB, 300), -1);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // 300 ms: sleeps of 10, 20, 40, 80 and 160 ms.
    EXPECT_GE(ms.count(), 310);
    // The doubled sleeps add up to 310 ms, which gives the lower bound; this upper one is wide
    // because a sleep may overrun on a busy machine.
    EXPECT_LT(ms.count(), 2000);
    // Readers share with readers but not with a writer.
    EXPECT_EQ(LockFileWithRetry(fd, LOCK_SH | LOCK_NB, 50), -1);
    // Without LOCK_NB the caller still gets the time-out, never a blocking wait.
    EXPECT_EQ(LockFileWithRetry(fd, LOCK_EX, 50), -1);
    close(fd);
    EXPECT_EQ(LockFileWithRetry(-1, LOCK_EX | LOCK_NB, 3000), -1);
}

TEST(FileLockRetry, SharedLocksCoexistAndExclusiveWaits)
{
    TempFolder dir;
    std::string path = dir.File("f");
    ForeignLockHolder reader(path, LOCK_SH);
    ASSERT_TRUE(reader.held());
    int fd = open(path.c_str(), O_RDONLY);
    EXPECT_EQ(LockFileWithRetry(fd, LOCK_SH | LOCK_NB, 100), 0);
    close(fd);
    // A shared lock held elsewhere already counts as locked.
    EXPECT_TRUE(IsFileLocked(path.c_str()));
    int w = OpenLocked(path.c_str(), O_RDWR, 0, LOCK_EX, 50);
    EXPECT_EQ(w, -1);
    // errno has to survive the clean-up after the failed lock, so that a caller can tell a held
    // lock from a file that could not be opened.
    EXPECT_EQ(errno, EWOULDBLOCK);
}

TEST(FileLockOpen, TruncatesOnlyOnceTheLockIsHeld)
{
    TempFolder dir;
    dir.Write("doc", "precious data");
    std::string path = dir.File("doc");
    {
        ForeignLockHolder holder(path, LOCK_EX);
        ASSERT_TRUE(holder.held());
        // O_TRUNC handed straight to open would empty the file before the lock was tried, so the
        // old text must still be there after this failure.
        EXPECT_EQ(OpenLocked(path.c_str(), O_RDWR | O_TRUNC, 0644, LOCK_EX, 20), -1);
        EXPECT_EQ(dir.Read("doc"), "precious data");
    }
    int fd = OpenLocked(path.c_str(), O_RDWR | O_TRUNC, 0644, LOCK_EX, 20);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dir.Read("doc"), "");
    EXPECT_FALSE(IsFileLocked(dir.File("missing").c_str()));
    close(fd);
    // Closing the descriptor gave up the lock, and asking about the file does not leave it locked.
    EXPECT_FALSE(IsFileLocked(path.c_str()));
}

TEST(FileLockDocument, SecondInstanceIsRefusedAndLockFileRemovedOnRelease)
{
    TempFolder dir;
    std::string doc = dir.File("song.wav");
    {
        // The inner block ends this holder's lock, so that the Acquire after it can succeed.
        ForeignLockHolder other(dir.File("song.wav.lck"), LOCK_EX);
        ASSERT_TRUE(other.held());
        LLockFile lock;
        EXPECT_FALSE(lock.Acquire(doc.c_str()));
        EXPECT_FALSE(lock.IsHeld());
    }
    LLockFile lock;
    ASSERT_TRUE(lock.Acquire(doc.c_str()));
    EXPECT_STREQ(lock.Path(), dir.File("song.wav.lck").c_str());
    EXPECT_TRUE(IsFileLocked(lock.Path()));
    lock.Release();
    EXPECT_NE(access(dir.File("song.wav.lck").c_str(), F_OK), 0);
    // No lock can be taken in a missing folder: that must not block the user.
    EXPECT_TRUE(lock.Acquire((dir.Path() + "/nofolder/x.wav").c_str()));
}

// Only a dot in the last component starts an extension, and a backslash separates folders as a
// slash does: "/a.b/c" gains ".lck" while "x.tar.gz" loses just ".gz".
TEST(FileLockPaths, ReplaceExtension)
{
    struct Case
    {
        const char* path;
        const char* ext;
        const char* want;
    } cases[] = {
        {"/a.b/c", ".lck", "/a.b/c.lck"},
        {"x.wav", ".lck", "x.lck"},
        {"dir\\a.b\\c", ".lck", "dir\\a.b\\c.lck"},
        {"/p/x.tar.gz", ".lck", "/p/x.tar.lck"},
    };
    for (const Case& c : cases) {
        char out[260];
        ReplaceExtension(out, c.path, c.ext);
        EXPECT_STREQ(out, c.want) << c.path;
    }
    std::string longPath(300, 'a');
    char out[260];
    // The result is cut to the 259 characters that fit before the terminator, so here the new
    // extension is lost altogether.
    ReplaceExtension(out, longPath.c_str(), ".lck");
    EXPECT_EQ(std::string(out), longPath.substr(0, 259));
}

TEST(FileLockDocument, LongPathsKeepTheirWholeName)
{
    // A document path of 259 characters and more: the lock path is never cut
    // back to something that could name the document itself.
    TempFolder dir;
    std::string sub = dir.File(std::string(200, 'd'));
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    std::string doc = sub + "/" + std::string(100, 'n') + ".wav";
    ASSERT_GT(doc.size(), 300u);
    {
        // The document gets its contents before the lock is taken; reading them back after the
        // release shows that the lock file was not opened over it.
        FILE* f = fopen(doc.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("audio", f);
        fclose(f);
    }
    LLockFile lock;
    EXPECT_TRUE(lock.Acquire(doc.c_str()));
    EXPECT_TRUE(lock.IsHeld());
    EXPECT_EQ(std::string(lock.Path()), doc + ".lck");
    lock.Release();
    char text[8] = {};
    FILE* f = fopen(doc.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fread(text, 1, sizeof text - 1, f), 5u);
    fclose(f);
    EXPECT_STREQ(text, "audio");
}

TEST(FileLockDocument, DocumentsThatDifferInTheirExtensionLockApart)
{
    TempFolder dir;
    LLockFile wav, flac;
    // Replacing the extension would give both documents "song.lck", and the second Acquire would
    // be refused.
    ASSERT_TRUE(wav.Acquire(dir.File("song.wav").c_str()));
    ASSERT_TRUE(wav.IsHeld());
    EXPECT_TRUE(flac.Acquire(dir.File("song.flac").c_str()));
    EXPECT_TRUE(flac.IsHeld());
    EXPECT_STREQ(flac.Path(), dir.File("song.flac.lck").c_str());
}

TEST(FileLockDocument, LockFileIsPrivateToTheUser)
{
    TempFolder dir;
    // With no umask the 0600 must come from the mode the lock file is created with. The old umask
    // is put back before the assertion, which may leave the test early.
    mode_t old = umask(0);
    LLockFile lock;
    bool held = lock.Acquire(dir.File("song.wav").c_str());
    umask(old);
    ASSERT_TRUE(held);
    struct stat st;
    ASSERT_EQ(stat(lock.Path(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The race of two openers: B opens the lock file, A releases it (unlink, then
// close) before B's flock, so B's lock lands on a file no longer in the
// folder. B must notice, and a third opener must then find the document held.
LLockFile* gReleasedWhileOpening = nullptr;

void ReleaseTheHolder(const char*)
{
    // The pointer is cleared after use, so the hook acts on the first open and leaves the retry
    // alone.
    if (gReleasedWhileOpening)
        gReleasedWhileOpening->Release();
    gReleasedWhileOpening = nullptr;
}

TEST(FileLockDocument, OpenerThatLockedAReleasedFileTriesAgain)
{
    TempFolder dir;
    std::string doc = dir.File("song.wav");
    LLockFile a, b, c;
    ASSERT_TRUE(a.Acquire(doc.c_str()));
    ASSERT_TRUE(a.IsHeld());
    // Set after a has its lock, so that a's own opening does not trigger the hook; b's first open
    // then does.
    gReleasedWhileOpening = &a;
    SetLockFileOpenedHookForTesting(ReleaseTheHolder);
    bool bHeld = b.Acquire(doc.c_str());
    SetLockFileOpenedHookForTesting(nullptr);
    ASSERT_TRUE(bHeld);
    ASSERT_TRUE(b.IsHeld());
    EXPECT_EQ(access(b.Path(), F_OK), 0) << "the held lock file is the one in the folder";
    EXPECT_FALSE(c.Acquire(doc.c_str())) << "two openers must not both hold the document";
}

} // namespace

namespace {

// Waits for the file's lock on its own thread, with or without giving up at
// its stop request.
class LockWaiter : public LThread
{
public:
    LockWaiter(int fd, bool endOnStop) : fd_(fd), endOnStop_(endOnStop) {}
    // The thread uses the members of this class, so it has to end before they are destroyed.
    ~LockWaiter() override { StopAndWait(); }
    // Starts at a value other than the expected -1, so a thread that did not run would be noticed.
    std::atomic<int> result{1};
    std::atomic<int> error{0};
    std::atomic<long long> ms{0};

protected:
    void Run() override
    {
        SetLockWaitsEndOnStop(endOnStop_);
        auto start = std::chrono::steady_clock::now();
        result = LockFileWithRetry(fd_, LOCK_EX | LOCK_NB, 1200);
        // errno belongs to the thread, so it is copied here at once for the test thread to read.
        error = errno;
        ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                 .count();
    }

private:
    int fd_;
    bool endOnStop_;
};

TEST(FileLockRetry, AThreadThatOptsInGivesUpItsWaitAtItsStopRequest)
{
    TempFolder dir;
    std::string path = dir.File("side.audinfo");
    ForeignLockHolder holder(path, LOCK_EX);
    ASSERT_TRUE(holder.held());
    struct Case
    {
        bool endOnStop;
        int error;
        long long atLeastMs, belowMs;
    } cases[] = {
        // 1200 ms: sleeps of 38, 76, 152, 304 and 608 ms, whatever the stop.
        {false, EWOULDBLOCK, 1100, 5000},
        {true, EINTR, 0, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endOnStop);
        int fd = open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        {
            LockWaiter waiter(fd, c.endOnStop);
            waiter.Start(kThreadPriorityNormal);
            // Gives the thread time to be well into its wait before the stop request comes.
            usleep(100 * 1000);
            waiter.StopAndWait();
            EXPECT_EQ(waiter.result, -1);
            EXPECT_EQ(waiter.error, c.error);
            // Without the opt-in the sleeps add up to 1178 ms, so the stop after about 100 ms
            // changes nothing. With it the wait ends below 700 ms, and EINTR tells this from a
            // time-out.
            EXPECT_GE(waiter.ms, c.atLeastMs);
            EXPECT_LT(waiter.ms, c.belowMs);
        }
        close(fd);
    }
}

} // namespace
