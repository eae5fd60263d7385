// The cross-process lock between real processes (fork): never held by two
// at once, a dead holder's unit comes back, a cancelled waiter takes and
// gives back nothing, giving back never removes the set, a removed set is
// made again, and a set of another user is left alone for a file lock.

#include "core/threads/process_lock.h"

#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// Cancels once asked `after` times.
class CountingTask : public LNullTaskContext
{
public:
    explicit CountingTask(int after) : after_(after) {}
    bool IsCancelled() override { return ++asked > after_; }
    int asked = 0;

private:
    int after_;
};

class ProcessLockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Keys of the test's own, so no running program is held up.
        key_ = 0x3E500000 | ((getpid() & 0xFFF) << 8) | (counter_++ & 0xFF);
        char tmpl[] = "/tmp/process_lock_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
    }
    void TearDown() override
    {
        const int set = semget(key_t(key_), 0, 0);
        if (set >= 0)
            semctl(set, 0, IPC_RMID);
        (void)system(("rm -rf '" + folder_ + "'").c_str());
    }
    int Set() const { return semget(key_t(key_), 0, 0); }

    // A child that takes the lock, tells the parent through a pipe, and
    // gives it back (or dies) when the parent writes to it.
    pid_t HoldInChild(bool dieHolding = false)
    {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0)
            return -1;
        const pid_t child = fork();
        if (child == 0) {
            LProcessLock lock(key_, fallback_.empty() ? nullptr : fallback_.c_str());
            const int r = lock.Acquire(nullptr);
            char c = r == 0 ? 'h' : 'x';
            (void)!write(up[1], &c, 1);
            (void)!read(down[0], &c, 1);
            if (dieHolding)
                _exit(3);
            lock.Release();
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        char c = 0;
        EXPECT_EQ(read(up[0], &c, 1), 1);
        EXPECT_EQ(c, 'h') << "the child holds the lock";
        close(up[0]);
        releaseFd_ = down[1];
        return child;
    }
    int LetGo(pid_t child)
    {
        char c = 'r';
        (void)!write(releaseFd_, &c, 1);
        close(releaseFd_);
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static inline int counter_ = 0;
    int key_ = 0;
    int releaseFd_ = -1;
    std::string folder_;
    std::string fallback_;
};

// Each round marks the critical section with a file that must not exist yet.
int HoldRounds(int key, const char* fallback, const std::string& marker, int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        CountingTask patient(1 << 30);
        LProcessLock lock(key, fallback);
        if (lock.Acquire(i % 2 ? &patient : nullptr) != 0)
            return 2;
        const int fd = open(marker.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0)
            return 1; // the other process was inside too
        close(fd);
        unlink(marker.c_str());
    }
    return 0;
}

} // namespace

TEST_F(ProcessLockTest, TwoProcessesNeverHoldItTogetherAndTheSetIsPrivate)
{
    const std::string marker = folder_ + "/inside";
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(HoldRounds(key_, nullptr, marker, 1000));
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    const int set = Set();
    ASSERT_GE(set, 0) << "giving the lock back never removes the set";
    EXPECT_EQ(semctl(set, 0, GETVAL), 1);
    semid_ds info{};
    ASSERT_EQ(semctl(set, 0, IPC_STAT, &info), 0);
    EXPECT_EQ(info.sem_perm.mode & 0777, 0600);
}

TEST_F(ProcessLockTest, ACancelledWaiterTakesAndGivesBackNothing)
{
    const pid_t child = HoldInChild();
    ASSERT_GT(child, 0);
    {
        CountingTask cancelNow(0);
        LProcessLock lock(key_);
        // One wait of at most 300 ms, then the first cancellation test ends it.
        EXPECT_EQ(lock.Acquire(&cancelNow), 1);
        EXPECT_EQ(cancelNow.asked, 1);
        EXPECT_FALSE(lock.IsHeld());
    }
    EXPECT_EQ(semctl(Set(), 0, GETVAL), 0) << "the holder still holds it";
    EXPECT_EQ(LetGo(child), 0);
    ASSERT_GE(Set(), 0);
    EXPECT_EQ(semctl(Set(), 0, GETVAL), 1);

    // A patient waiter gets it once the holder lets go (a helper process
    // tells the holder to a while later).
    const pid_t again = HoldInChild();
    ASSERT_GT(again, 0);
    const pid_t helper = fork();
    if (helper == 0) {
        usleep(700 * 1000);
        char c = 'r';
        _exit(write(releaseFd_, &c, 1) == 1 ? 0 : 1);
    }
    CountingTask patient(1 << 30);
    LProcessLock lock(key_);
    EXPECT_EQ(lock.Acquire(&patient), 0);
    EXPECT_TRUE(lock.IsHeld());
    waitpid(helper, nullptr, 0);
    EXPECT_EQ(LetGo(again), 0);
    lock.Release();
    EXPECT_EQ(semctl(Set(), 0, GETVAL), 1);
}

TEST_F(ProcessLockTest, ADeadHoldersUnitComesBack)
{
    const pid_t child = HoldInChild(true);
    ASSERT_GT(child, 0);
    EXPECT_EQ(LetGo(child), 3);
    LProcessLock lock(key_);
    CountingTask once(0);
    EXPECT_EQ(lock.Acquire(&once), 0);
}

TEST_F(ProcessLockTest, AWaiterWhoseSetWasRemovedMakesItAgain)
{
    const pid_t child = HoldInChild();
    ASSERT_GT(child, 0);
    const int old = Set();
    ASSERT_GE(old, 0);
    const pid_t remover = fork();
    if (remover == 0) {
        usleep(400 * 1000);
        _exit(semctl(old, 0, IPC_RMID) == 0 ? 0 : 1);
    }
    CountingTask patient(1 << 30);
    LProcessLock lock(key_);
    EXPECT_EQ(lock.Acquire(&patient), 0);
    const int now = Set();
    EXPECT_GE(now, 0);
    EXPECT_NE(now, old);
    int status = 0;
    waitpid(remover, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    lock.Release();
    LetGo(child);
}

TEST_F(ProcessLockTest, AnotherUsersSetIsLeftForTheFileLock)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a set to another user needs root";
    const int foreign = semget(key_t(key_), 1, IPC_CREAT | IPC_EXCL | 0666);
    ASSERT_GE(foreign, 0);
    ASSERT_EQ(semctl(foreign, 0, SETVAL, 0), 0); // would block us for ever
    semid_ds info{};
    ASSERT_EQ(semctl(foreign, 0, IPC_STAT, &info), 0);
    info.sem_perm.uid = 65534;
    ASSERT_EQ(semctl(foreign, 0, IPC_SET, &info), 0);

    fallback_ = folder_ + "/.lock";
    const pid_t child = HoldInChild();
    ASSERT_GT(child, 0);
    {
        LProcessLock lock(key_, fallback_.c_str());
        CountingTask cancelSoon(1);
        EXPECT_EQ(lock.Acquire(&cancelSoon), 1) << "the child holds the file lock";
        EXPECT_TRUE(lock.UsesFallbackFile());
    }
    EXPECT_EQ(LetGo(child), 0);
    LProcessLock lock(key_, fallback_.c_str());
    CountingTask once(0);
    EXPECT_EQ(lock.Acquire(&once), 0);
    EXPECT_TRUE(lock.UsesFallbackFile());
    EXPECT_EQ(semctl(foreign, 0, GETVAL), 0) << "the other user's set was not touched";
    struct stat st{};
    ASSERT_EQ(stat(fallback_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
}
