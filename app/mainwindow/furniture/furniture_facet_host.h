#pragma once

// What the side bar, the guides and the help overlay's end need of the rest
// of the main window: the bar and overlay state it holds, the tool bar, the
// guide starter and menus, the start screen, and the file windows a tab
// moved into a window of its own joins.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class KRFileWindow;
class KRProject;
class KRTabbedFileWindow;
class LMenu;
class LTabbedToolBarModel;
class LWindowDeleteChildSafeListItemBase;

class MainDialogFurnitureHost
{
public:
    virtual ~MainDialogFurnitureHost() = default;

    // The help overlay's hold and the side bar's state the window holds.
    virtual void SetHelpOverlayHeld(bool held) = 0;
    virtual bool IsCommandBarAlive() = 0;
    virtual LTabbedToolBarModel* ToolBarModel() = 0;

    // Guides, their menu and what follows the overlay.
    virtual void StartAssistant(uint32_t id) = 0;
    virtual void PopUpUnderBarButton(LMenu* holder, std::initializer_list<int> commands) = 0;
    virtual void ShowStartScreen() = 0;
    // The transport's record stand-by start.
    virtual void CallStartRecordStandby() = 0;
    virtual void DeferDeletion(LWindowDeleteChildSafeListItemBase* item) = 0;

    // The file windows and the project.
    virtual KRTabbedFileWindow* CreateTabContainer() = 0;
    virtual KRProject* GetProject() = 0;
    virtual void SyncRegionOverlays(KRFileWindow* window) = 0;
};
