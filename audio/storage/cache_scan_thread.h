#pragma once

// The thread the main window starts after it opens: it rebuilds the set of
// cache ids on disk from the cache folder, so later allocations find it ready.
// Its own stop pipe cancels the scan between files.

#include "core/threads/thread.h"

class KRInitScanCacheThread : public LThread
{
public:
    ~KRInitScanCacheThread() override { StopAndWait(); }

protected:
    void Run() override;
};
