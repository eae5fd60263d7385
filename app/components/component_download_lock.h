#pragma once

// One component download at a time among all threads and processes of this
// user: the process lock of core/threads over the key (a System V semaphore
// created 0600, SEM_UNDO so a holder that dies hands its unit back; a file
// lock in the components folder when the key's set is another user's).

#include "core/threads/process_lock.h"

constexpr int kComponentDownloadLockKey = 0x1800C412;

class ComponentDownloadLock
{
public:
    // Takes the lock, waiting as long as it takes; when no lock can be had,
    // goes on without one.
    explicit ComponentDownloadLock(int key = kComponentDownloadLockKey);
    ComponentDownloadLock(const ComponentDownloadLock&) = delete;
    ComponentDownloadLock& operator=(const ComponentDownloadLock&) = delete;

    bool IsHeld() const { return lock_.IsHeld(); }

private:
    LProcessLock lock_;
};
