#include "promo/stock/sound_library_window.h"

#include "audio/io/mp3/mp3_file_source.h"
#include "audio/stream/sound_source.h"
#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "platform/ui/application.h"
#include "platform/ui/event_keys.h"
#include "platform/ui/menu.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/tree_view.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/menus/menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include <sys/stat.h>

namespace {

// The preview strip's play and stop pictures (dark variants).
constexpr int kPlayPicture = 445;
constexpr int kStopPicture = 447;

const LVColDynamicGlobal kColumns[] = {
    {"Name", 33, 0, false},      {"Length", 11, 0, false},    {"Size", 13, 0, false},
    {"Composer", 12, 0, true},   {"Publisher", 12, 0, true},  {"Downloaded", 12, 0, false},
    {nullptr, 0, 0, false},
};

LTreeNode* AsItem(uint64_t handle)
{
    return reinterpret_cast<LTreeNode*>(static_cast<uintptr_t>(handle));
}

uint64_t AsHandle(LTreeNode* item)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(item));
}

} // namespace

std::string FormatStockPosition(int64_t milliseconds)
{
    const int64_t tenths = std::max<int64_t>(0, (milliseconds + 50) / 100);
    char text[64];
    snprintf(text, sizeof text, "%lld:%02lld:%02lld.%lld", static_cast<long long>(tenths / 36000),
             static_cast<long long>(tenths / 600 % 60), static_cast<long long>(tenths / 10 % 60),
             static_cast<long long>(tenths % 10));
    return text;
}

KRSoundLibraryWindow::KRSoundLibraryWindow(LSoundPlayer* player, StockService service)
    : player_(player), service_(std::move(service))
{
    keys_.owner = this;
}

KRSoundLibraryWindow::~KRSoundLibraryWindow()
{
    if (auto* base = dynamic_cast<LCocoaViewBase*>(keyView_.get()); base && base->KeyHandler() == &keys_)
        base->SetKeyHandler(nullptr);
    if (listening_ && player_) {
        player_->listener = previousListener_;
        listening_ = false;
    }
    if (IsAlive())
        DestroyWindow();
}

void KRSoundLibraryWindow::Run(platform::View* ownerView)
{
    LLayoutKeyWindow::RunModalResizable(this, ownerView, "StockDialog", 110, 34, 80, 26);
}

void KRSoundLibraryWindow::Create()
{
    LResizableKeyWindow::Create();
    SetTitle(kStockWindowTitle);

    const LTreeFlags treeFlags = 0;
    LTreeView::Create(this, kStockTreeId, &treeFlags);
    LTreeView::InitManager(this, kStockTreeId);
    LTreeView::SetRightClickCommand(this, kStockTreeId, kStockTreeRightClick);

    LListFlags flags;
    flags.sortableHeader = true;
    // Made without columns and given them after, so the rows follow the
    // list's placed size.
    if (LCocoaListViewImpl* list = LListView::Create(this, kStockListId, &flags))
        list->setDefaultText(kStockEmptyListText);
    LListView::InitColumns(this, kStockListId, kColumns, "StockDialog");
    LListView::SetSelectionChangeCommand(this, kStockListId, kStockRowSelected);
    LListView::SetDoubleClickCommand(this, kStockListId, kStockPlayId);
    LListView::SetRightClickCommand(this, kStockListId, kStockListRightClick);

    LGroup::Create(this, kStockPreviewGroupId, "Preview Sound");
    LTextStatic::CreateStyled(this, kStockStatusId, "", LTextStaticStyle{2, 0});
    LTextStatic::CreateStyled(this, kStockPositionId, "0:00:00.0", LTextStaticStyle{});
    for (auto [id, picture, tip] : {std::tuple{kStockPlayId, kPlayPicture, "Play (Space)"},
                                    std::tuple{kStockStopId, kStopPicture, "Stop"}}) {
        LButton::CreateCoolImageButton(this, id);
        if (auto* button = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(view.get(), id)))
            button->setImageWithResourceID(picture);
        LButton::SetBorderOnlyOnHover(this, id, true);
        LControl::SetToolTip(this, id, tip, nullptr, 0);
    }
    AddPaintControlHost(this, kStockMeterId);
    meter_.Attach(this, kStockMeterId);
    SetMeterOff();
    LButton::CreatePushButton(this, kStockDownloadId, "Download");
    LButton::CreatePushButton(this, kStockPartnerDownloadId, "Download");
    LTextStatic::CreateStyled(this, kStockPartnerLabelId,
                              (service_.partnerName + " music and SFX library").c_str(), LTextStaticStyle{2, 0});

    if (player_ && !listening_) {
        previousListener_ = player_->listener;
        player_->listener = this;
        listening_ = true;
    }

    // In place of the standard handler (a view keeps the first one it is given).
    keyView_ = view;
    if (auto* base = dynamic_cast<LCocoaViewBase*>(view.get())) {
        base->SetKeyHandler(nullptr);
        base->SetKeyHandler(&keys_);
    }
    if (!keepRestoredPosition)
        CenterOnOwner();
    int w = 0, h = 0;
    GetSize(&w, &h);
    RelayoutToSize(w, h);
    UpdateControls();
}

void KRSoundLibraryWindow::RelayoutToSize(int width, int height)
{
    const int top = view && isTopLevel ? GetToolbarHeight(view.get()) : 0;
    const double cw = charWidthPixels, ch = charHeightPixels;
    const int m = RoundHalfAwayFromZero(1.25 * cw);
    const int gap = RoundHalfAwayFromZero(0.59 * ch);
    const int lh = RoundHalfAwayFromZero(1.23 * ch);
    const int button = lh + RoundHalfAwayFromZero(0.4 * ch);

    const int treeW = std::max(RoundHalfAwayFromZero(22 * cw), width * 28 / 100);
    MoveControl(this, kStockTreeId, m, top + m, treeW, std::max(0, height - top - 2 * m));

    const int x = m + treeW + m;
    const int w = std::max(0, width - x - m);
    const int bottomRow = height - m - button;
    const int groupH = RoundHalfAwayFromZero(1.0 * ch) + lh + gap + button + gap;
    const int groupY = bottomRow - gap - groupH;
    MoveControl(this, kStockListId, x, top + m, w, std::max(0, groupY - gap - top - m));

    MoveControl(this, kStockPreviewGroupId, x, groupY, w, groupH);
    const int inner = x + m;
    const int innerW = std::max(0, w - 2 * m);
    const int statusY = groupY + RoundHalfAwayFromZero(1.0 * ch);
    MoveControl(this, kStockStatusId, inner, statusY, innerW, lh);
    const int rowY = statusY + lh + gap;
    MoveControl(this, kStockPlayId, inner, rowY, button, button);
    MoveControl(this, kStockStopId, inner + button + RoundHalfAwayFromZero(0.5 * cw), rowY, button, button);
    const int posX = inner + 2 * button + RoundHalfAwayFromZero(1.5 * cw);
    const int posW = RoundHalfAwayFromZero(10 * cw);
    MoveControl(this, kStockPositionId, posX, rowY + (button - lh) / 2, posW, lh);
    const int meterX = posX + posW + cw;
    MoveControl(this, kStockMeterId, meterX, rowY, std::max(0, inner + innerW - meterX), button);

    const int downloadW = RoundHalfAwayFromZero(14 * cw);
    for (int32_t id : {kStockDownloadId, kStockPartnerDownloadId})
        MoveControl(this, id, x + w - downloadW, bottomRow, downloadW, button);
    MoveControl(this, kStockPartnerLabelId, x, bottomRow + (button - lh) / 2, std::max(0, w - downloadW - m), lh);
    LControl::ShowView(LControl::Find(view.get(), kStockDownloadId), !partnerLayout);
    LControl::ShowView(LControl::Find(view.get(), kStockPartnerDownloadId), partnerLayout);
    LControl::ShowView(LControl::Find(view.get(), kStockPartnerLabelId), partnerLayout);
}

void KRSoundLibraryWindow::OnReady()
{
    PostCommand(kStockReady, this);
}

void KRSoundLibraryWindow::OnDestroy()
{
    StopPreview();
    if (listening_ && player_) {
        player_->listener = previousListener_;
        listening_ = false;
    }
    if (view) {
        const int32_t row = LListView::GetFirstSelectedRow(view.get(), kStockListId);
        WriteSettingInt("StockDialog", "CurIndex", row);
        LTreeNode* item = LTreeView::GetSelectedItem(view.get(), kStockTreeId);
        WriteSettingString(kSettingsCurrentUser, "StockDialog", "CurrentFolder", FolderPathOf(item).c_str());
    }
    if (auto* base = dynamic_cast<LCocoaViewBase*>(keyView_.get()); base && base->KeyHandler() == &keys_)
        base->SetKeyHandler(nullptr);
    if (LMacWindowManager* manager = GetWindowManager(this))
        manager->SetResizableHandler(nullptr);
    SavePlacement(section);
}

void KRSoundLibraryWindow::ShowHelp()
{
    OpenHelpTopic("soundlibrary");
}

bool KRSoundLibraryWindow::Keys::OnKeyDown(LKey key)
{
    if (!owner)
        return false;
    // A bare Space (Shift aside) previews; with Command it stays a shortcut.
    const bool space = key.Character() == ' ' || key.KeyCode() == platform::kKeySpace;
    if (space && !(key.code & (kLKeyCommand | kLKeyOption | kLKeyControl))) {
        owner->OnCommand(kStockPlayId, 0);
        return true;
    }
    return owner->TranslateStandardKey(key);
}

void KRSoundLibraryWindow::SetMeterOff()
{
    meter_.Reset();
    meter_.levels.count = 2;
    meter_.levels.levels[0] = LdB<signed char>(LdB<signed char>::kSilence);
    meter_.levels.levels[1] = LdB<signed char>(LdB<signed char>::kSilence);
    if (meter_.view)
        meter_.Redraw();
}

void KRSoundLibraryWindow::UpdateControls()
{
    if (!view)
        return;
    platform::View* v = view.get();
    const int32_t rows = LListView::GetRowCount(v, kStockListId);
    const int32_t selected = rows > 0 ? LListView::GetSelectedCount(v, kStockListId) : 0;
    if (selected == 0 && previewing_ && player_ && player_->IsPlaying()) {
        StopPreview();
        LTextStatic::SetText(this, kStockPositionId, "0:00:00.0");
    }
    LControl::Enable(this, kStockPlayId, rows > 0 && selected == 1);
    LControl::Enable(this, kStockStopId, rows > 0 && selected == 1);
    LControl::Enable(this, kStockDownloadId, rows > 0 && selected >= 1);
    LControl::Enable(this, kStockPartnerDownloadId, rows > 0 && selected >= 1);
    LButton::SetToggled(this, kStockPlayId, previewing_ && player_ && player_->IsPlaying());
}

// ---- the catalogue load's hand-over ----

uint64_t KRSoundLibraryWindow::AddFolderItem(uint64_t parent, const std::string& name)
{
    LCocoaTreeViewManager* tree = view ? LTreeView::Manager(view.get(), kStockTreeId) : nullptr;
    if (!tree)
        return 0;
    LTreeNode* parentItem = parent ? AsItem(parent) : root_;
    LTreeNode* item = tree->addItemLast(name.c_str(), parentItem, -1, 0);
    const std::string parentPath = FolderPathOf(parentItem);
    itemPaths_[item] = parentPath.empty() ? name : parentPath + "/" + name;
    return AsHandle(item);
}

void KRSoundLibraryWindow::AddSoundRow(uint64_t, const std::string& folder, const StockSoundLine& sound,
                                       const char* status)
{
    const int32_t row = LListView::AddRow(this, kStockListId, sound.name.c_str(), sound.length.c_str(),
                                          sound.sizeText.c_str(), sound.composer.c_str(),
                                          sound.publisher.c_str(), status, nullptr);
    if (row < 0)
        return;
    // Each row keeps its own folder: a load along a path lists the sounds of
    // every catalogue on it.
    rowFolders_.push_back(folder);
    LListView::SetItemData(view.get(), kStockListId, row, rowFolders_.size());
}

void KRSoundLibraryWindow::ShowConnectionFailure()
{
    if (IsBuiltInStockService(service_)) {
        LMessageBox box(view.get(),
                        "The sound library's built-in service is the maker's and is not available to this build. "
                        "\"StockData\"/\"BaseURL\" in the settings can name another service.",
                        "Sound Library Not Available");
        box.style = 0;
        box.Show();
        return;
    }
    LMessageBox box(view.get(),
                    "Could not connect to server. Please check your internet connection and try again.",
                    "Connection Failure");
    box.style = 0;
    box.Show();
}

std::string KRSoundLibraryWindow::FolderPathOf(LTreeNode* item) const
{
    if (!item || item == root_)
        return {};
    auto it = itemPaths_.find(item);
    return it == itemPaths_.end() ? std::string() : it->second;
}

LTreeNode* KRSoundLibraryWindow::FindItem(const std::string& path) const
{
    if (path.empty())
        return root_;
    for (const auto& [item, itemPath] : itemPaths_)
        if (itemPath == path)
            return item;
    return nullptr;
}

std::vector<std::string> KRSoundLibraryWindow::RowNames() const
{
    std::vector<std::string> names;
    if (!view)
        return names;
    const int32_t rows = LListView::GetRowCount(view.get(), kStockListId);
    for (int32_t r = 0; r < rows; ++r) {
        char text[260];
        LListView::GetItemTextAt(view.get(), kStockListId, r, 0, text);
        names.push_back(text);
    }
    return names;
}

uint32_t KRSoundLibraryWindow::RunLoad(const char* title, StockLoadRequest& request)
{
    request.sink = this;
    return uint32_t(RunFunctionWithProgress(
        this, view.get(), title,
        [this, &request](LTaskContext* task) { return int(LoadStockFolder(task, service_, request)); }, 2));
}

// ---- commands ----

void KRSoundLibraryWindow::FirstLoad()
{
    LCocoaTreeViewManager* tree = view ? LTreeView::Manager(view.get(), kStockTreeId) : nullptr;
    if (!tree)
        return;
    root_ = tree->addItemLast("Sounds", nullptr, -1, 0);
    char remembered[260];
    ReadSettingString(kSettingsCurrentUser, "StockDialog", "CurrentFolder", "", remembered);
    StockLoadRequest request;
    request.parent = AsHandle(root_);
    request.target = remembered;
    request.hasTarget = remembered[0] != 0;
    busy = true;
    const uint32_t result = RunLoad("Loading Sounds", request);
    busy = false;
    if (result != 0) {
        loadFailed = true;
        PostCommand(kCmdCancel, this);
        return;
    }
    AddPartnerLibrary(request);
    LTreeNode* found = request.found ? AsItem(request.found) : root_;
    tree->expandItem(root_);
    tree->expandAncestors(found);
    tree->selectItem(found);
    if (found == partnerRoot_ || (partnerRoot_ && FolderPathOf(found).rfind(service_.partnerFolder + "/", 0) == 0))
        SetPartnerLayout(true);
    if (LCocoaListViewManager* list = LListView::Manager(view.get(), kStockListId))
        list->sortRowsUsingColumn(0, true);
    if (request.found) {
        const int32_t row = ReadSettingInt("StockDialog", "CurIndex", -1);
        if (row >= 0 && row < LListView::GetRowCount(view.get(), kStockListId))
            LListView::SelectRow(view.get(), kStockListId, row);
    }
    LTreeView::SetSelectionChangeCommand(view.get(), kStockTreeId, kStockFolderSelected);
    RowSelected();
    UpdateControls();
}

void KRSoundLibraryWindow::AddPartnerLibrary(StockLoadRequest& caller)
{
    LCocoaTreeViewManager* tree = LTreeView::Manager(view.get(), kStockTreeId);
    if (!tree)
        return;
    partnerRoot_ = tree->addItemLast((service_.partnerName + " Music/SFX").c_str(), root_, -1, 0);
    itemPaths_[partnerRoot_] = service_.partnerFolder;
    char remembered[260];
    ReadSettingString(kSettingsCurrentUser, "StockDialog", "CurrentFolder", "", remembered);
    const std::string target = remembered;
    const std::string& p = service_.partnerFolder;
    if (target != p && target.rfind(p + "/", 0) != 0)
        return;
    StockLoadRequest request;
    request.parent = AsHandle(partnerRoot_);
    request.folder = p;
    request.target = target;
    request.hasTarget = true;
    busy = true;
    const std::string title = "Loading " + service_.partnerName + " music and SFX library";
    RunLoad(title.c_str(), request);
    busy = false;
    if (target == p)
        request.found = AsHandle(partnerRoot_);
    if (request.found)
        caller.found = request.found;
}

void KRSoundLibraryWindow::SetPartnerLayout(bool partner)
{
    if (partner == partnerLayout)
        return;
    partnerLayout = partner;
    int w = 0, h = 0;
    GetSize(&w, &h);
    RelayoutToSize(w, h);
}

void KRSoundLibraryWindow::LoadSelectedFolder(bool refresh)
{
    platform::View* v = view.get();
    LCocoaTreeViewManager* tree = LTreeView::Manager(v, kStockTreeId);
    if (!tree || !root_)
        return;
    StopPreview();
    LListView::DeleteAllRows(v, kStockListId);
    rowFolders_.clear();
    LTextStatic::SetText(this, kStockPositionId, "0:00:00.0");
    LTextStatic::SetText(this, kStockStatusId, "");
    LTreeNode* item = tree->getSelectedItem();
    if (!item)
        item = root_;
    const std::string path = FolderPathOf(item);
    SetPartnerLayout(item == partnerRoot_ ||
                     (partnerRoot_ && path.rfind(service_.partnerFolder + "/", 0) == 0));
    if (tree->firstChildOfItem(item)) {
        if (!refresh) {
            UpdateControls();
            return;
        }
        while (LTreeNode* child = tree->firstChildOfItem(item)) {
            // The child and everything below it ("Music" but not "Musical").
            const std::string gone = FolderPathOf(child);
            for (auto it = itemPaths_.begin(); it != itemPaths_.end();) {
                const std::string& p = it->second;
                const bool below = p == gone || p.compare(0, gone.size() + 1, gone + "/") == 0;
                it = below ? itemPaths_.erase(it) : std::next(it);
            }
            tree->deleteItem(child);
        }
        if (item == root_)
            partnerRoot_ = nullptr;
    }
    StockLoadRequest request;
    request.parent = AsHandle(item);
    request.folder = path;
    request.target = path;
    request.hasTarget = !path.empty();
    request.refresh = refresh;
    busy = true;
    const uint32_t result = RunLoad("Loading Sounds", request);
    if (item == root_ && !partnerRoot_ && result == 0)
        AddPartnerLibrary(request);
    tree->expandItem(item);
    if (LCocoaListViewManager* list = LListView::Manager(v, kStockListId))
        list->sortRowsUsingColumn(0, true);
    busy = false;
    UpdateControls();
}

bool KRSoundLibraryWindow::SelectedSound(std::string* folder, std::string* name, int32_t* row) const
{
    if (!view)
        return false;
    const int32_t r = LListView::GetFirstSelectedRow(view.get(), kStockListId);
    if (r < 0)
        return false;
    char text[260];
    LListView::GetItemTextAt(view.get(), kStockListId, r, 0, text);
    const uint64_t data = LListView::GetItemData(view.get(), kStockListId, r);
    if (data == 0 || data > rowFolders_.size())
        return false;
    *folder = rowFolders_[data - 1];
    *name = text;
    *row = r;
    return true;
}

void KRSoundLibraryWindow::DownloadSelected(bool closeAfter)
{
    std::string folder, name;
    int32_t row = -1;
    if (!SelectedSound(&folder, &name, &row))
        return;
    struct Runner
    {
        KRSoundLibraryWindow* window;
        std::string name;
        static int Run(void* context, const std::string& remote, const std::string& local)
        {
            auto* self = static_cast<Runner*>(context);
            return RunFunctionWithProgress(
                self->window, self->window->view.get(), "Downloading..",
                [&](LTaskContext* task) {
                    task->SetStatusText("Downloading..", 0);
                    task->SetStatusText(self->name.c_str(), 1);
                    return DownloadStockFile(task, remote, local);
                },
                2);
        }
    } runner{this, name};
    std::string status, wav;
    const int result = FetchStockSound(service_, folder, name, &Runner::Run, &runner, &status, &wav);
    if (result == 1)
        return;
    if (result != 0) {
        LMessageBox box(view.get(), "An error occurred while trying to download the file.", "Download Error");
        box.style = 0;
        box.Show();
        PostCommand(kStockRefresh, this);
        return;
    }
    if (!status.empty())
        LListView::SetItemText(view.get(), kStockListId, row, 5, status.c_str());
    if (consumer)
        consumer(wav.c_str());
    resultPath = wav;
    ++downloadCount;
    if (multipleFiles) {
        if (!resultList.empty())
            resultList += ",";
        resultList += wav;
        resultPath.clear();
    }
    LButton::SetText(view.get(), kStockDownloadId, "Add");
    LButton::SetText(view.get(), kStockPartnerDownloadId, "Add");
    if (closeAfter)
        PostCommand(kCmdCancel, this);
}

void KRSoundLibraryWindow::PlayPreview()
{
    std::string folder, name;
    int32_t row = -1;
    if (!SelectedSound(&folder, &name, &row) || !player_)
        return;
    LTextStatic::SetText(this, kStockStatusId, "Downloading ");
    struct Runner
    {
        KRSoundLibraryWindow* window;
        static int Run(void* context, const std::string& remote, const std::string& local)
        {
            auto* self = static_cast<Runner*>(context);
            return RunFunctionWithProgress(
                self->window, self->window->view.get(), "Downloading File",
                [&](LTaskContext* task) {
                    task->SetStatusText("Downloading..", 0);
                    return DownloadStockFile(task, remote, local);
                },
                2);
        }
    } runner{this};
    std::string mp3;
    const int result = FetchStockPreviewFile(service_, folder, name, &Runner::Run, &runner, &mp3);
    if (result == 1) {
        LTextStatic::SetText(this, kStockStatusId, "");
        return;
    }
    if (result != 0) {
        LMessageBox box(view.get(), "An error occurred while trying to download the preview.", "Download Error");
        box.style = 0;
        box.Show();
        LTextStatic::SetText(this, kStockStatusId, "");
        PostCommand(kStockRefresh, this);
        return;
    }
    LSoundSource source;
    OpenMP3File(source, mp3.c_str());
    if (source.IsEmpty() || source->GetStatus() != 0) {
        LMessageBox box(view.get(), "An error occurred while trying to download the preview.", "Download Error");
        box.style = 0;
        box.Show();
        LTextStatic::SetText(this, kStockStatusId, "");
        return;
    }
    previewing_ = player_->Play(source, LSoundPlayer::kPlayNow);
    source.Release();
    LTextStatic::SetText(this, kStockStatusId, previewing_ ? ("Playing " + name).c_str() : "");
    LButton::SetToggled(this, kStockPlayId, previewing_);
}

void KRSoundLibraryWindow::StopPreview()
{
    if (player_ && previewing_)
        player_->Stop();
    previewing_ = false;
    SetMeterOff();
    if (view)
        LButton::SetToggled(this, kStockPlayId, false);
}

void KRSoundLibraryWindow::RowSelected()
{
    std::string folder, name;
    int32_t row = -1;
    bool cached = false;
    if (SelectedSound(&folder, &name, &row)) {
        struct stat st;
        cached = stat(GetStockSoundPaths(service_, folder, name).wav.c_str(), &st) == 0;
    }
    LButton::SetText(view.get(), kStockDownloadId, cached ? "Add" : "Download");
    LButton::SetText(view.get(), kStockPartnerDownloadId, cached ? "Add" : "Download");
}

std::vector<KRSoundLibraryWindow::MenuEntry> KRSoundLibraryWindow::ListMenuEntries() const
{
    std::vector<MenuEntry> entries;
    const int32_t selected = view ? LListView::GetSelectedCount(view.get(), kStockListId) : 0;
    std::string title = "Download File(s)";
    if (selected == 1) {
        char name[260];
        LListView::GetItemTextAt(view.get(), kStockListId, LListView::GetFirstSelectedRow(view.get(), kStockListId),
                                 0, name);
        title = std::string("Download File \"") + name + "\"";
    }
    entries.push_back({kStockDownloadFromMenu, title, selected > 0});
    entries.push_back({kStockRefresh, "Refresh File List", true});
    return entries;
}

void KRSoundLibraryWindow::ShowMenu(const std::vector<MenuEntry>& entries)
{
    int32_t chosen = 0;
    if (runMenu) {
        chosen = runMenu(entries);
    } else {
        platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
        LMenu holder;
        holder.menu = menu.get();
        holder.window = this;
        holder.flag = true;
        for (const MenuEntry& e : entries) {
            LMenu::AddCommand(&holder, e.command, e.title.c_str());
            LCocoaMenuImpl::EnableItem(menu.get(), e.command, e.enabled);
        }
        // The choice comes back through OnCommand.
        LMenu::TrackPopupAtMouse(&holder, this);
    }
    if (chosen)
        OnCommand(chosen, 0);
}

void KRSoundLibraryWindow::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kStockReady:
        FirstLoad();
        return;
    case kStockFolderSelected:
        LoadSelectedFolder(false);
        return;
    case kStockRefresh:
        LoadSelectedFolder(true);
        return;
    case kStockPlayId:
        if (view && LListView::GetSelectedCount(view.get(), kStockListId) == 1)
            PlayPreview();
        return;
    case kStockStopId:
        StopPreview();
        return;
    case kStockDownloadId:
    case kStockDownloadFromMenu:
    case kStockPartnerDownloadId:
        DownloadSelected(!multipleFiles);
        return;
    case kStockRowSelected:
        RowSelected();
        UpdateControls();
        return;
    case kStockListRightClick:
        if (!busy)
            ShowMenu(ListMenuEntries());
        return;
    case kStockTreeRightClick:
        if (!busy)
            ShowMenu({{kStockRefresh, "Refresh File List", true}});
        return;
    default:
        LResizableKeyWindow::OnCommand(command, extraDetail);
    }
}

// ---- the player's reports ----

void KRSoundLibraryWindow::OnPlayStopped(int64_t)
{
    previewing_ = false;
    SetMeterOff();
    if (view)
        LButton::SetToggled(this, kStockPlayId, false);
}

void KRSoundLibraryWindow::OnPlayTime(const int64_t* milliseconds, int64_t)
{
    if (milliseconds && view)
        LTextStatic::SetText(this, kStockPositionId, FormatStockPosition(*milliseconds).c_str());
}

void KRSoundLibraryWindow::OnPlayLevels(const LPlayerLevels* levels, int64_t)
{
    if (!levels)
        return;
    meter_.levels = *levels;
    if (meter_.view)
        meter_.Redraw();
}
