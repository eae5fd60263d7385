#pragma once

// One component download at a time among all threads and processes: a
// System V semaphore set of one semaphore, created 0666 with the value 1.
// SEM_UNDO hands the unit back when a holder dies.

constexpr int kComponentDownloadLockKey = 0x1800C412;

class ComponentDownloadLock
{
public:
    // Takes the lock; when no set can be had, goes on without one.
    explicit ComponentDownloadLock(int key = kComponentDownloadLockKey);
    ~ComponentDownloadLock();
    ComponentDownloadLock(const ComponentDownloadLock&) = delete;
    ComponentDownloadLock& operator=(const ComponentDownloadLock&) = delete;

    bool IsHeld() const { return held_; }

private:
    int set_ = -1;
    bool held_ = false;
};
