#pragma once

// A lock shared by every process of this user that names the same key: one
// System V semaphore (value 1 = free), created 0600, taken and given back
// with SEM_UNDO so a holder that dies hands it back. A set with the key that
// belongs to another user is never used (a user must not be able to hold our
// installs up, or see them); the lock then takes an exclusive flock on the
// fallback file instead, when one is given. Giving the lock back never
// removes the set: another process may be waiting on it. A waiter whose set
// was removed under it opens (or makes) it again.

#include "core/threads/thread.h"

#include <cstdint>
#include <string>

class LTaskContext;

class LProcessLock
{
public:
    // fallbackFile: a file in a folder of this user's own; null or empty for
    // none. The second form asks for it only when it is needed.
    explicit LProcessLock(int32_t key, const char* fallbackFile = nullptr);
    LProcessLock(int32_t key, std::string (*fallbackFile)(int32_t key));
    ~LProcessLock() { Release(); }
    LProcessLock(const LProcessLock&) = delete;
    LProcessLock& operator=(const LProcessLock&) = delete;

    // With a task: tries for up to 300 ms at a time (every 10 ms) and tests
    // the task for cancellation in between; 1 when cancelled, having taken
    // nothing. Without a task: waits until it is taken. 0 when held, 2 when
    // there is no lock to wait on and no task to end the wait.
    int Acquire(LTaskContext* task);
    // Gives the lock back when held; nothing otherwise.
    void Release();
    bool IsHeld() const { return held_; }
    // The semaphore set in use; -1 with the flock fallback or no lock.
    int32_t SetId() const { return semaphore_.id; }
    bool UsesFallbackFile() const { return fallbackFd_ >= 0 || usingFallback_; }

private:
    // Opens or makes the set; false when the key's set is another user's or
    // none can be had.
    bool OpenSet();
    bool TryFallback(uint32_t timeoutMs);

    LProcessSemaphore semaphore_;
    std::string fallbackFile_;
    std::string (*fallbackSource_)(int32_t) = nullptr;
    int fallbackFd_ = -1;
    bool usingFallback_ = false;
    bool held_ = false;
};

// The fallback file of a key in the user's components folder
// ("<folder>/.lock-<key in hex>"); empty when there is no such folder.
std::string UserComponentsLockFile(int32_t key);
