#pragma once

// The region and bookmark lists' keys: F2 renames the selected entry, and
// the bookmark list takes keys first while it has the keyboard. The regions
// facet answers them.

#include "toolkit/window/base/keys.h"

class MainDialogRegionKeyTargets
{
public:
    virtual ~MainDialogRegionKeyTargets() = default;

    virtual void BeginRegionRename() = 0;
    virtual void BeginBookmarkRename() = 0;
    // False when the bookmark list leaves the key to the window.
    virtual bool BookmarkListKey(LKey key) = 0;
};
