#pragma once

// The "Orvo Sound Library" window: the folder tree of the stock catalogue,
// the sound list of the chosen folder, a preview on the main window's player
// (position, level meter) and the download of sounds, handed to the opener.
// Runs modally on the main thread; catalogue loads and downloads run in
// progress windows inside its loop.

#include "playback/player/player.h"
#include "promo/stock/stock_catalogue.h"
#include "toolkit/window/layout/layout_table.h"
#include "toolkit/paint/meters/level_meter.h"
#include "toolkit/window/dialogs/resizable_key_window.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LTreeNode;
class StockDialog;

enum : int32_t
{
    kStockReady = 101,
    kStockTreeId = 105,
    kStockListId = 106,
    kStockFolderSelected = 107,
    kStockPlayId = 108,
    kStockStopId = 111,
    kStockDownloadId = 114,
    kStockPreviewGroupId = 115,
    kStockPositionId = 116,
    kStockStatusId = 117,
    kStockMeterId = 118,
    kStockRowSelected = 119,
    kStockListRightClick = 120,
    kStockDownloadFromMenu = 121,
    kStockTreeRightClick = 123,
    kStockRefresh = 124,
    kStockPartnerDownloadId = 201,
    kStockPartnerLabelId = 202,
};

inline constexpr const char* kStockWindowTitle = "Orvo Sound Library";
inline constexpr const char* kStockEmptyListText = "Select the sounds you want and press download.";

// Position text of the preview: h:mm:ss.t, rounded to tenths.
std::string FormatStockPosition(int64_t milliseconds);

// Places the embedded page in the window's layout table.
class KRSoundLibraryPanelCell : public LGUILayoutCell
{
public:
    explicit KRSoundLibraryPanelCell(StockDialog* page);
    void Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void Show(LWindow* window, bool show) override;
    bool IsShown(LWindow* window) override;
    LGUILayoutCell* Clone() const override { return new KRSoundLibraryPanelCell(*this); }

    StockDialog* page;
};

class KRSoundLibraryWindow : public LResizableKeyWindow, public LSoundPlayerNotify, private StockLoadSink
{
public:
    KRSoundLibraryWindow(LSoundPlayer* player, StockService service);
    ~KRSoundLibraryWindow() override;

    // Opens modally over ownerView; returns when the window has closed.
    void Run(platform::View* ownerView);

    void Create() override;
    void OnReady() override;
    void OnDestroy() override;
    bool OnOK() override { return false; }
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;

    void OnPlayStopped(int64_t context) override;
    void OnPlayTime(const int64_t* milliseconds, int64_t context) override;
    void OnPlayLevels(const LPlayerLevels* levels, int64_t context) override;

    // The folder path of a tree item ("" for the root "Sounds").
    std::string FolderPathOf(LTreeNode* item) const;
    LTreeNode* RootItem() const { return root_; }
    LTreeNode* PartnerItem() const { return partnerRoot_; }
    LTreeNode* FindItem(const std::string& path) const;
    // The rows' names in display order.
    std::vector<std::string> RowNames() const;

    // Set by the opener.
    bool multipleFiles = false;
    std::function<void(const char* path)> consumer;
    // For the opener.
    uint64_t downloadCount = 0;
    std::string resultPath;
    std::string resultList; // paths separated by ","
    bool loadFailed = false; // the first load failed: the window closed

    // Context menus: entries {command, title, enabled}; a test may answer
    // them instead of the pop-up (the chosen command, 0 for none).
    struct MenuEntry
    {
        int32_t command;
        std::string title;
        bool enabled;
    };
    std::function<int32_t(const std::vector<MenuEntry>&)> runMenu;
    std::vector<MenuEntry> ListMenuEntries() const;

    bool busy = false;
    bool partnerLayout = false;
    // The embedded page holding the controls (null before Create).
    StockDialog* Page() const { return page_.get(); }

private:
    class Keys : public LKeyHandler
    {
    public:
        bool OnKeyDown(LKey key) override;
        KRSoundLibraryWindow* owner = nullptr;
    };

    // The catalogue load's hand-over.
    uint64_t AddFolderItem(uint64_t parent, const std::string& name) override;
    void AddSoundRow(uint64_t parent, const std::string& folder, const StockSoundLine& sound,
                     const char* status) override;
    void SetBusy(bool on) override { busy = on; }
    void ShowConnectionFailure() override;

    void FirstLoad();
    void LoadSelectedFolder(bool refresh);
    uint32_t RunLoad(const char* title, StockLoadRequest& request);
    void AddPartnerLibrary(StockLoadRequest& caller);
    void SetPartnerLayout(bool partner);
    bool SelectedSound(std::string* folder, std::string* name, int32_t* row) const;
    void DownloadSelected(bool closeAfter);
    void PlayPreview();
    void StopPreview();
    void RowSelected();
    void ShowMenu(const std::vector<MenuEntry>& entries);
    void SetMeterOff();

    platform::View* PageView() const;

    std::unique_ptr<StockDialog> page_;
    LSoundPlayer* player_;
    LSoundPlayerNotify* previousListener_ = nullptr;
    bool listening_ = false;
    StockService service_;
    LDBDisplayHorizontal meter_{false};
    Keys keys_;
    platform::Ref<platform::View> keyView_;
    LTreeNode* root_ = nullptr;
    LTreeNode* partnerRoot_ = nullptr;
    std::map<LTreeNode*, std::string> itemPaths_;
    std::vector<std::string> rowFolders_; // by row data
    bool previewing_ = false;
};
