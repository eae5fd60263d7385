#pragma once

// The region list: one row per user region of the project, in list order,
// several rows selectable. It acts on the selected rows by sending numbered
// events to its host (the main window), which carries them out.

#include "editor/filewindow/edit_document.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/frames/mdi_window.h"

#include <cstdint>
#include <functional>
#include <vector>

enum : int32_t
{
    kRegionListId = 101,
};

// The list's commands: its context menu, double click, right click and
// selection change.
enum : int32_t
{
    kRegionCmdPlay = 1002,
    kRegionCmdRename = 1003,
    kRegionCmdDelete = 1004,
    kRegionCmdDeleteAll = 1005,
    kRegionCmdSave = 1006,
    kRegionCmdCopyToNew = 1007,
    kRegionCmdAssemble = 1008,
    kRegionCmdHelp = 1009,
    kRegionCmdStop = 1011,
    kRegionCmdExportToFolder = 1042,
    kRegionCmdExportAllToFolder = 1043,
    kRegionCmdExportToNew = 1044,
    kRegionCmdExportAllToNew = 1045,
    kRegionCmdRightClick = 1200,
    kRegionCmdDoubleClick = 1201,
    kRegionCmdSelectionChanged = 1202,
};

// Events the list sends its host.
enum : int32_t
{
    kEventRegionListActivated = 80,
    kEventRegionListDeactivated = 81,
    kEventRegionListClosed = 84,
    kEventCopyRegionToNew = 85,
    kEventRegionMenuShown = 86,
    kEventRegionRowChosen = 87,
    kEventRefreshRegionViews = 93,
    kEventPlayRegion = 95,
    kEventStopTransport = 96,
    kEventExportRegionsToNew = 97,
    kEventDeleteRegions = 98,
    kEventSaveRegions = 99,
    kEventRenameRegion = 124,
    kEventRegionListResized = 226,
};

inline constexpr const char* kRegionListPlacementKey = "Region List";
inline constexpr const char* kRegionListColumnsKey = "RegionList";

class RegionDlg : public LMDIWindow
{
public:
    // regions: the editor frame's list; the silence suggestions in it are
    // not shown.
    explicit RegionDlg(RegionList* regions);
    ~RegionDlg() override;

    void Create() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    void OnCommand(int command, int extra) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void RequestClose() override;
    void ShowHelp() override;

    // One context-menu item; command 0 is a separator.
    struct MenuEntry
    {
        int32_t command;
        const char* title;
        bool enabled;
    };
    // The menu in its order with the states of the selection and rows now.
    std::vector<MenuEntry> BuildMenu();
    // The command states as the menu has them.
    void UpdateControls() override;
    // UpdateControls, then event 93.
    void RefreshState();
    // A row's name edited in place: the first selected row's region gets the
    // trimmed text (blanks only change nothing), then the rows are refilled
    // with the same row selected.
    void OnRenameDone(const char* text);
    // Any event on to the host.
    void ForwardMessage(int32_t id, int64_t p1, int64_t p2) { Post(id, p1, p2); }

    // Refills the rows from the region list.
    void RefreshList();
    // The rows, first to last, that are selected.
    std::vector<int32_t> SelectedRows();
    // The node shown in row (null past the list); row order is list order.
    RegionNode* NodeAtRow(int32_t row);
    // The node of the first selected row, or null.
    RegionNode* GetSelectedRegionNode();
    // Selects the row showing the region named name, if any.
    void SelectRegionNamed(const char* name);

    void PlaySelected();
    void RenameSelected();
    void SaveSelected();
    void CopySelectedToNew();
    void ConfirmDeleteSelected();
    void ConfirmDeleteAll();
    void DeleteRegions(bool all);
    void ExportToNewFiles(bool all);
    void ExportToFolder(bool all);

    // The main window's view: every event goes there.
    platform::View* hostView = nullptr;
    // The question before a delete: true for "Delete" (the default asks
    // through a message box).
    std::function<bool(const char* text, const char* title)> confirm;
    // Exporting to a folder lives with the region export; unset, nothing.
    std::function<void(RegionDlg&, bool all)> exportToFolder;
    // The region assembly dialog; while unset "Asse&mble..." is disabled.
    std::function<void()> assemble;
    // Shows the context menu and answers the chosen command (0: none); unset,
    // the menu pops up at the mouse.
    std::function<int32_t(const std::vector<MenuEntry>&)> runMenu;

private:
    void Post(int32_t code, int64_t p1, int64_t p2);
    RegionList* regions_;
    int lastWidth_ = -1, lastHeight_ = -1;
};
