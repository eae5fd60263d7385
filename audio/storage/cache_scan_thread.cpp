#include "audio/storage/cache_scan_thread.h"

#include "audio/storage/cache_ids.h"
#include "core/files/file_lock.h"

void KRInitScanCacheThread::Run()
{
    // The thread is its own task context: a stop request ends the scan and
    // leaves the rescan pending for the next allocation, also while it waits
    // for a side file's lock.
    SetLockWaitsEndOnStop(true);
    ScanCacheFolder(this);
}
