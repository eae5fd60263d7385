#include "core/threads/process_lock.h"

#include "core/files/app_folders.h"
#include "core/threads/task_context.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr uint32_t kWaitSliceMs = 300;
constexpr uint32_t kRetryMs = 10;

void SleepMs(uint32_t ms)
{
    timespec t{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

} // namespace

LProcessLock::LProcessLock(int32_t key, const char* fallbackFile) : fallbackFile_(fallbackFile ? fallbackFile : "")
{
    semaphore_.key = key;
}

LProcessLock::LProcessLock(int32_t key, std::string (*fallbackFile)(int32_t)) : fallbackSource_(fallbackFile)
{
    semaphore_.key = key;
}

bool LProcessLock::OpenSet()
{
    semaphore_.id = -1;
    int id = semget(key_t(semaphore_.key), 1, IPC_CREAT | IPC_EXCL | 0600);
    if (id >= 0) {
        if (semctl(id, 0, SETVAL, 1) != 0) {
            semctl(id, 0, IPC_RMID);
            return false;
        }
        semaphore_.id = id;
        return true;
    }
    if (errno != EEXIST)
        return false;
    id = semget(key_t(semaphore_.key), 1, 0);
    if (id < 0)
        return false;
    semid_ds info{};
    if (semctl(id, 0, IPC_STAT, &info) != 0)
        return false;
    // Another user's set (possibly made 0666 to be shared): not ours to use.
    if (info.sem_perm.uid != geteuid() || info.sem_perm.cuid != geteuid())
        return false;
    semaphore_.id = id;
    return true;
}

bool LProcessLock::TryFallback(uint32_t timeoutMs)
{
    if (fallbackFile_.empty())
        return false;
    if (fallbackFd_ < 0)
        fallbackFd_ = open(fallbackFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fallbackFd_ < 0)
        return false;
    for (uint32_t waited = 0;; waited += kRetryMs) {
        if (flock(fallbackFd_, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (waited >= timeoutMs)
            return false;
        SleepMs(kRetryMs);
    }
}

int LProcessLock::Acquire(LTaskContext* task)
{
    if (held_)
        return 0;
    for (;;) {
        if (!usingFallback_ && semaphore_.id < 0 && !OpenSet()) {
            if (fallbackFile_.empty() && fallbackSource_)
                fallbackFile_ = fallbackSource_(semaphore_.key);
            usingFallback_ = !fallbackFile_.empty();
        }
        if (usingFallback_) {
            if (TryFallback(task ? kWaitSliceMs : 0xFFFFFFFFu)) {
                held_ = true;
                return 0;
            }
        } else if (semaphore_.id >= 0) {
            if (task) {
                if (semaphore_.Wait(kWaitSliceMs)) {
                    held_ = true;
                    return 0;
                }
            } else {
                sembuf take{0, -1, SEM_UNDO};
                if (semop(semaphore_.id, &take, 1) == 0) {
                    held_ = true;
                    return 0;
                }
            }
            // Removed under us (or never really there): open it afresh.
            if (errno == EIDRM || errno == EINVAL)
                semaphore_.id = -1;
            else if (errno != EAGAIN && errno != EINTR && !task)
                return 2;
        } else if (!task) {
            return 2;
        } else {
            // No lock at all: only the user can end the wait.
            SleepMs(kWaitSliceMs);
        }
        if (task && task->IsCancelled())
            return 1;
    }
}

void LProcessLock::Release()
{
    if (!held_)
        return;
    held_ = false;
    if (usingFallback_) {
        if (fallbackFd_ >= 0) {
            flock(fallbackFd_, LOCK_UN);
            close(fallbackFd_);
            fallbackFd_ = -1;
        }
        return;
    }
    // Only the unit goes back; the set stays for whoever waits on it.
    sembuf give{0, 1, SEM_UNDO};
    semop(semaphore_.id, &give, 1);
}

std::string UserComponentsLockFile(int32_t key)
{
    std::string folder;
    if (!GetUserComponentsFolder(folder))
        return {};
    char name[32];
    snprintf(name, sizeof name, "/.lock-%08X", unsigned(key));
    return folder + name;
}
