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

// Events the list sends its host.
enum : int32_t
{
    kEventCopyRegionToNew = 85,
    kEventRefreshRegionViews = 93,
    kEventPlayRegion = 95,
    kEventStopTransport = 96,
    kEventExportRegionsToNew = 97,
    kEventDeleteRegions = 98,
    kEventSaveRegions = 99,
    kEventRenameRegion = 124,
};

inline constexpr const char* kRegionListPlacementKey = "KRRegionDlg";
inline constexpr const char* kRegionListColumnsKey = "Region List";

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
    plat::View* hostView = nullptr;
    // The question before a delete: true for "Delete" (the default asks
    // through a message box).
    std::function<bool(const char* text, const char* title)> confirm;
    // Exporting to a folder lives with the region export; unset, nothing.
    std::function<void(RegionDlg&, bool all)> exportToFolder;

private:
    void Post(int32_t code, int64_t p1, int64_t p2);
    RegionList* regions_;
};
