#pragma once

// Exporting regions of the region list into one audio file each: the
// "Export Region(s)" dialog asks for the folder and the format, then every
// selected region (or every region) is written as "<region name><ext>" in
// that folder through the save registry. The first refusal ends the export;
// files already written stay.

#include "toolkit/window/base/window.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class KRBookmarkRegionHost;
class RegionDlg;
struct RegionNode;
namespace platform {
class View;
}

// Control ids of the dialog.
constexpr int32_t kExportFolderLabelId = 102;
constexpr int32_t kExportFolderId = 103;
constexpr int32_t kExportBrowseId = 104;
constexpr int32_t kExportFormatLabelId = 106;
constexpr int32_t kExportFormatListId = 107;
constexpr int32_t kExportFormatSettingsId = 108;
// The format pull-down changed.
constexpr int32_t kExportFormatChanged = 1002;

constexpr int kRegionExportFormatCount = 25;
// The pull-down's entry; any index outside 0..24 (the stored 25 among them) gives ".flac".
const char* RegionExportExtension(int index);
// "Settings"/"ExportRegionFormat" as an index into the list (0 when absent).
int StoredRegionExportFormat();

class ExportRegionsDialog : public LLayoutWindow
{
public:
    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    // The controls in points from (x, y), the client area 440 x 131.
    static void BuildLayout(LWindow* window, int x, int y, bool create);

    // "Format Settings": the save settings dialog of the extension.
    std::function<void(const char* extension)> formatSettings;
    // The message last shown by OnOK (tests read it).
    std::string lastMessage;

private:
    void UpdateFormatSettingsButton();
};

// Runs the dialog modally over owner; true when it ended with "Export".
bool RunExportRegionsDialog(platform::View* owner,
                            std::function<void(const char* extension)> formatSettings = {});

// The region list window's rows as the export walks them.
class KRRegionListRows
{
public:
    virtual ~KRRegionListRows() = default;
    virtual size_t RowCount() = 0;
    // The region of the row; null for a row without one.
    virtual const RegionNode* RowRegion(size_t row) = 0;
    virtual bool IsRowSelected(size_t row) = 0;
    virtual void SelectAllRows() = 0;
    // The list's view: the dialog and the questions belong to it.
    virtual platform::View* ListView() = 0;
};

// The export of the selected rows, or of every row when all is set; the
// number of files written.
int ExportRegionsToFolder(KRBookmarkRegionHost& host, KRRegionListRows& rows, bool all);
// The same over the rows of the region list window.
int ExportRegionListToFolder(KRBookmarkRegionHost& host, RegionDlg& list, bool all);
