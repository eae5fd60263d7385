#pragma once

// The region list window refilled from the project's regions (nothing while
// it is closed). The regions facet answers; a test hands the frame facet a
// stand-in to hear a rename refresh it.

class MainDialogRegionList
{
public:
    virtual ~MainDialogRegionList() = default;

    virtual void RefreshRegionListDialog() = 0;
};
