#pragma once

// Modal dialogs that browse a cloud service through its folder listing: a
// folder tree beside the selected folder's files. The download dialog picks
// one or several files, the upload dialogs a folder, a name and a format.
// They call nothing of the service but ListFolder.

#include "net/cloud/cloud_service.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/dialogs/resizable_key_window.h"

#include <cstdint>
#include <string>
#include <vector>

class LTaskWorker;
struct LTreeNode;
class LCocoaTreeViewManager;

// Controls and commands of the browser dialogs.
enum : int32_t
{
    kCloudFileListId = 101,
    kCloudFolderTreeId = 102,
    kCloudFormatListId = 201,
    kCloudNameFieldId = 202,
    kCloudNameLabelId = 203,
    kCloudFormatLabelId = 204,
    kCloudUploadAsGroupId = 301,
    kCloudPublicCheckId = 302,
    kCloudDownloadableCheckId = 303,
    kCloudBrowserSeparatorId = 2000,
    kCloudListDoubleClick = 1001,
    kCloudListSelectionChanged = 1002,
    kCloudFormatChanged = 1003,
    kCloudFolderSelected = 1004,
    kCloudRevealPath = 1005,
};

// Column 1 of a file row: "%zu kB" of whole kibibytes, or for SoundCloud
// (whose sizes are milliseconds) the duration as hh:mm:ss, hours wrapping at 24.
std::string CloudFileSizeText(uint32_t serviceKind, int64_t size);
// Whether the name's extension (from its last '.') is one of the formats,
// compared without regard to case.
bool CloudNameHasFormat(const std::string& name, const char* const* formats);

class KRCloudBrowserDlg : public LResizableKeyWindow, public LListViewSorter
{
public:
    KRCloudBrowserDlg();
    ~KRCloudBrowserDlg() override;

    // Sized 100 x 25 characters, no smaller than 85 x 25, placed as the
    // section last left it; true when it ended with OK.
    virtual bool DoModal(platform::View* ownerView, const char* placementSection);

    void Create() override;
    void OnReady() override;
    void OnDestroy() override;
    void OnCommand(int command, int extra) override;
    void RelayoutToSize(int width, int height) override;
    // The file list's order: the toolkit's natural order.
    int Compare(const char* textA, const char* textB) override;

    virtual void OnListDoubleClick();
    // Lists the folder selected in the tree into `items`, the tree and the list.
    virtual void RefreshFolder();
    virtual LListFlags GetListFlags();
    // Places the controls in the client area from y = top; returns the
    // bottom of the browser part.
    virtual void BuildLayout(int top, int width, int height);

    // The item of the first selected file row, null when none.
    CloudFileEntry* GetSelectedItem();
    // The tree's folder path of an item: "/" for none and for the top item.
    std::string FolderPathOf(LTreeNode* item);
    // The items handed to the caller, who frees them.
    CloudFileEntry* TakeItems();

    KRCloudService* service = nullptr;
    const char* caption = nullptr;
    std::string revealPath = "/";
    CloudFileEntry* items = nullptr;
    std::string currentFolder = "/";
    bool revealing = false;
    LTaskWorker* revealProgress = nullptr;
    double revealSteps = 0, revealDone = 0;
    // Result of the last listing (0 done, 1 cancelled, 2 failed).
    int lastListResult = 0;

protected:
    LCocoaTreeViewManager* Tree();
    // Runs the walk to revealPath (command 1005).
    void RevealPath();
    // A turn of the modal loop during the walk; false once the walk must stop.
    bool StepWalk();
    bool Gone();
    // The browser rows: separator, tree and list, from y down to bottom.
    void PlaceBrowser(int top, int width, int bottom);
    // OK and Cancel at the bottom right; returns the top of the button row.
    int PlaceButtonRow(int width, int height);
    int Px(double characters) const;
    int Py(double lines) const;

    bool refreshing_ = false;
};

class KRCloudDownloadDlg : public KRCloudBrowserDlg
{
public:
    KRCloudDownloadDlg();
    ~KRCloudDownloadDlg() override;

    void Create() override;
    void OnDestroy() override;
    void UpdateControls() override;
    bool OnOK() override;
    LListFlags GetListFlags() override;
    void BuildLayout(int top, int width, int height) override;

    // Ctrl+A (Command-A) with multiSelect selects every row; other keys go
    // to the standard translation (Escape and Ctrl+W cancel).
    class Keys : public LKeyHandler
    {
    public:
        bool OnKeyDown(LKey key) override;
        KRCloudDownloadDlg* owner = nullptr;
    };

    bool multiSelect = false;
    std::vector<uint32_t> selectedSerials;
    uint32_t selectedCount = 0;
    Keys keys;

private:
    platform::Ref<platform::View> keyView_;
};

class KRCloudUploadDlg : public KRCloudBrowserDlg
{
public:
    void Create() override;
    void UpdateControls() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void OnListDoubleClick() override;
    void BuildLayout(int top, int width, int height) override;

    // The cleaned name of the field (written back into it); empty when none.
    std::string GetFileName();
    // The selected format text, empty when none.
    std::string SelectedFormat();

    // Null-terminated list of extension texts such as ".wav".
    const char* const* formats = nullptr;
    std::string resultPath;
    const char* initialName = nullptr;

protected:
    // Character width of the name and format labels.
    double labelWidth = 16;
    // The name and format rows from y; returns the y below them.
    int PlaceNameRows(int y, int width);
    int NameRowsHeight() const;
};

class KRCloudUploadAsDlg : public KRCloudUploadDlg
{
public:
    KRCloudUploadAsDlg() { labelWidth = 12; }
    void Create() override;
    void OnCommand(int command, int extra) override;
    void BuildLayout(int top, int width, int height) override;

    bool isPublic = true;
    bool downloadable = true;
};
