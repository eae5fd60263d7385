#include "app/components/component_download_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A key of the test's own, so a running program's downloads are never blocked.
int TestKey()
{
    return 0x2E570000 | (getpid() & 0xFFFF);
}

// Each round marks the critical section with a file that must not exist yet.
int HoldRounds(int key, const std::string& marker, int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        ComponentDownloadLock lock(key);
        if (!lock.IsHeld())
            return 2;
        int fd = open(marker.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0)
            return 1; // the other process was inside too
        close(fd);
        unlink(marker.c_str());
    }
    return 0;
}

} // namespace

TEST(ComponentDownloadLockRace, TwoProcessesNeverHoldItTogether)
{
    int key = TestKey();
    char tmpl[] = "/tmp/component_lock_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string marker = std::string(tmpl) + "/inside";
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(HoldRounds(key, marker, 2000));
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    int set = semget(key_t(key), 0, 0);
    if (set >= 0) {
        EXPECT_EQ(semctl(set, 0, GETVAL), 1); // every unit handed back
        semctl(set, 0, IPC_RMID);
    }
    rmdir(tmpl);
}

TEST(ComponentDownloadLockRace, DeadHolderGivesTheUnitBack)
{
    int key = TestKey() ^ 0x100000;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* lock = new ComponentDownloadLock(key);
        _exit(lock->IsHeld() ? 0 : 1); // dies holding it
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    {
        ComponentDownloadLock lock(key);
        EXPECT_TRUE(lock.IsHeld());
    }
    int set = semget(key_t(key), 0, 0);
    if (set >= 0)
        semctl(set, 0, IPC_RMID);
}
