/*
 * The constructor acquires the lock, so declaring the object starts the guarded section.
 */
#include "app/components/component_download_lock.h"

ComponentDownloadLock::ComponentDownloadLock(int key) : lock_(key, UserComponentsLockFile)
{
    lock_.Acquire(nullptr);
}
