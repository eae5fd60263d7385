#pragma once

// What the side bar, the guides and the help overlay's end need of the rest
// of the main window: the start screen, and the file windows a tab moved
// into a window of its own joins.

#include <cstdint>
#include <memory>
#include <vector>

class KRFileWindow;
class KRProject;
class KRTabbedFileWindow;
class LWindowDeleteChildSafeListItemBase;

class MainDialogFurnitureHost
{
public:
    virtual ~MainDialogFurnitureHost() = default;

    // What follows the overlay.
    virtual void ShowStartScreen() = 0;
    virtual void DeferDeletion(LWindowDeleteChildSafeListItemBase* item) = 0;

    // The file windows.
    virtual KRTabbedFileWindow* CreateTabContainer() = 0;
};
