/*
 * Runs a modal window that browses a remote sound catalogue in a folder tree and a sound list,
 * plays previews and fetches sounds for its opener. User actions and the commands the window posts
 * to itself meet in OnCommand, which starts the loads, previews and downloads. A load runs
 * LoadStockFolder with the window as its sink, which adds tree items and list rows; itemPaths_ and
 * rowFolders_ later turn a selection back into a catalogue path. From Create until it closes, the
 * window holds the player's listener slot, then puts the earlier listener back. The controls sit
 * on an embedded page, so most methods first test PageView.
 */
#include "promo/stock/sound_library_window.h"

#include "promo/stock/stock_dialog.h"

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

// The catalogue code handles tree items as plain integers and needs no tree type. Zero and null
// convert into each other, and a handle is good only as long as its tree item exists.
LTreeNode* AsItem(uint64_t handle)
{
    return reinterpret_cast<LTreeNode*>(static_cast<uintptr_t>(handle));
}

uint64_t AsHandle(LTreeNode* item)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(item));
}

} // namespace

// Rounds to tenths first and derives all the fields from that one number, so a carry reaches the
// minutes: 59960 ms gives 600 tenths and "0:01:00.0", never sixty seconds. Likewise 61250 ms gives
// 613 tenths and "0:01:01.3".
std::string FormatStockPosition(int64_t milliseconds)
{
    // Adding 50 before the division rounds half up; the clamp turns negative positions into zero.
    const int64_t tenths = std::max<int64_t>(0, (milliseconds + 50) / 100);
    char text[64];
    snprintf(text, sizeof text, "%lld:%02lld:%02lld.%lld", static_cast<long long>(tenths / 36000),
             static_cast<long long>(tenths / 600 % 60), static_cast<long long>(tenths / 10 % 60),
             static_cast<long long>(tenths % 10));
    return text;
}

// The player is borrowed, must outlive the window and may be null, in which case nothing can be
// previewed. The service is kept for the window's whole life, so settings changed meanwhile do not
// reach it.
KRSoundLibraryWindow::KRSoundLibraryWindow(LSoundPlayer* player, StockService service)
    : player_(player), service_(std::move(service))
{
    keys_.owner = this;
}

// Undoes the same links as OnDestroy, for a window that goes away without it. The tests let both
// run: the key handler is removed only while it is still this window's, and listening_ is cleared
// so that the earlier listener is put back once.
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

// The cell borrows the page, which the window owns; a clone points to the same page.
KRSoundLibraryPanelCell::KRSoundLibraryPanelCell(StockDialog* page) : LGUILayoutCell(0, 0, 100, 100), page(page) {}

void KRSoundLibraryPanelCell::Layout(LWindow*, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (page)
        page->SetRect(x, y, width, height);
}

void KRSoundLibraryPanelCell::Show(LWindow*, bool show)
{
    if (page)
        LControl::ShowView(page->OuterView(), show);
}

// A page without an outer view counts as not shown.
bool KRSoundLibraryPanelCell::IsShown(LWindow*)
{
    platform::View* outer = page ? page->OuterView() : nullptr;
    return outer && !outer->IsHidden();
}

// Null until Create has made the page, so methods that can run earlier or during closing must test
// it.
platform::View* KRSoundLibraryWindow::PageView() const
{
    return page_ ? page_->view.get() : nullptr;
}

// Builds from the inside out: the page first, then the meter on one of its controls, then the
// layout cell that points to the page, and last the size and the state of the controls.
void KRSoundLibraryWindow::Create()
{
    LResizableKeyWindow::Create();
    SetTitle(kStockWindowTitle);

    page_ = std::make_unique<StockDialog>(this);
    // Set before the page is created, so the page can ask for paths from its first moment.
    // Capturing this is sound because the window owns the page.
    page_->folderPathOf = [this](LTreeNode* item) { return FolderPathOf(item); };
    page_->CreateAtPlaceholder(this, -1);
    meter_.Attach(page_.get(), kStockMeterId);
    SetMeterOff();

    // The player has a single listener slot. The former holder is remembered and gets no reports
    // while this window is listening, since the OnPlay methods do not pass them on.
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
    rootTable.Reset(this);
    rootTable.BeginRow();
    rootTable.AddCell(new KRSoundLibraryPanelCell(page_.get()));
    rootTable.EndRow();
    // A position restored from an earlier session wins over centring.
    if (!keepRestoredPosition)
        CenterOnOwner();
    // The table was filled after the window got its size, so the layout is run once by hand to
    // give the page its rectangle.
    int w = 0, h = 0;
    GetSize(&w, &h);
    RelayoutToSize(w, h);
    UpdateControls();
}

void KRSoundLibraryWindow::OnReady()
{
    // Posted rather than called, so the first load starts when the command is delivered and not
    // inside OnReady.
    PostCommand(kStockReady, this);
}

// The order matters: the preview stops while the page and the listener are still in place, and the
// meter and the layout cell let go of the page before it is destroyed.
void KRSoundLibraryWindow::OnDestroy()
{
    StopPreview();
    if (listening_ && player_) {
        player_->listener = previousListener_;
        listening_ = false;
    }
    // The page remembers its folder and row as it goes.
    meter_.Detach();
    rootTable.DeleteRows();
    if (page_)
        page_->DestroyWindow();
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

// True means the key was used up; other keys go to the window's standard handling.
bool KRSoundLibraryWindow::Keys::OnKeyDown(LKey key)
{
    if (!owner)
        return false;
    // A bare Space (Shift aside) previews; with Command it stays a shortcut.
    const bool space = key.Character() == ' ' || key.KeyCode() == platform::kKeySpace;
    // Shift is not in the mask, so Shift with Space previews too. The key goes through OnCommand
    // and so obeys the same test for exactly one selected row as the button.
    if (space && !(key.code & (kLKeyCommand | kLKeyOption | kLKeyControl))) {
        owner->OnCommand(kStockPlayId, 0);
        return true;
    }
    return owner->TranslateStandardKey(key);
}

// Puts both channels at silence. Create calls it right after attaching the meter, and StopPreview
// and OnPlayStopped call it so that no last level stays on display.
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
    platform::View* v = PageView();
    if (!v)
        return;
    const int32_t rows = LListView::GetRowCount(v, kStockListId);
    const int32_t selected = rows > 0 ? LListView::GetSelectedCount(v, kStockListId) : 0;
    // A preview belongs to the selected row; once nothing is selected it is stopped and the
    // position goes back to zero. This comes before the page's playing flag is computed, so the
    // buttons show the new state.
    if (selected == 0 && previewing_ && player_ && player_->IsPlaying()) {
        StopPreview();
        LTextStatic::SetText(page_.get(), kStockPositionId, "0:00:00.0");
    }
    page_->playing = previewing_ && player_ && player_->IsPlaying();
    page_->UpdateControls();
}

// ---- the catalogue load's hand-over ----

uint64_t KRSoundLibraryWindow::AddFolderItem(uint64_t parent, const std::string& name)
{
    // Without a tree there is nothing to add to, and the returned 0 stands for no item.
    LCocoaTreeViewManager* tree = view ? LTreeView::Manager(PageView(), kStockTreeId) : nullptr;
    if (!tree)
        return 0;
    // A parent of 0 means the root, which FirstLoad must have created before any load starts.
    LTreeNode* parentItem = parent ? AsItem(parent) : root_;
    LTreeNode* item = tree->addItemLast(name.c_str(), parentItem, -1, 0);
    const std::string parentPath = FolderPathOf(parentItem);
    // Full paths are stored because the tree shows just the last name: "Drums" below "Music" is
    // kept as "Music/Drums", while a folder below the root keeps its bare name, as the root's path
    // is empty.
    itemPaths_[item] = parentPath.empty() ? name : parentPath + "/" + name;
    return AsHandle(item);
}

void KRSoundLibraryWindow::AddSoundRow(uint64_t, const std::string& folder, const StockSoundLine& sound,
                                       const char* status)
{
    const int32_t row = LListView::AddRow(page_.get(), kStockListId, sound.name.c_str(), sound.length.c_str(),
                                          sound.sizeText.c_str(), sound.composer.c_str(),
                                          sound.publisher.c_str(), status, nullptr);
    // Leaving here before the push keeps rowFolders_ free of entries without a row.
    if (row < 0)
        return;
    // Each row keeps its own folder: a load along a path lists the sounds of
    // every catalogue on it.
    rowFolders_.push_back(folder);
    // The stored number is the index plus one: the first row gets 1 and refers to rowFolders_[0],
    // which leaves 0 to mean no data. SelectedSound subtracts the one again. Being tied to the row
    // and not to its position, it still fits after the list is sorted.
    LListView::SetItemData(PageView(), kStockListId, row, rowFolders_.size());
}

// LoadStockFolder calls this when the root index cannot be had, but not after a cancel. The
// built-in service gets its own text, as checking the connection would not help there.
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

// An item that is not in the map gives the same empty path as the root, so the result alone does
// not tell the two apart.
std::string KRSoundLibraryWindow::FolderPathOf(LTreeNode* item) const
{
    if (!item || item == root_)
        return {};
    auto it = itemPaths_.find(item);
    return it == itemPaths_.end() ? std::string() : it->second;
}

// Searches the whole map, which is keyed by item and not by path. The empty path gives the root,
// which is null before the first load.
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
    if (!PageView())
        return names;
    const int32_t rows = LListView::GetRowCount(PageView(), kStockListId);
    for (int32_t r = 0; r < rows; ++r) {
        char text[260];
        LListView::GetItemTextAt(PageView(), kStockListId, r, 0, text);
        names.push_back(text);
    }
    return names;
}

// Blocks until the load is over and returns its result: 0 for done, 1 for cancelled, others for
// failure. The request is passed by reference, so the caller finds the item of the wanted folder
// in request.found afterwards.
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
    LCocoaTreeViewManager* tree = view ? LTreeView::Manager(PageView(), kStockTreeId) : nullptr;
    if (!tree)
        return;
    // Created before the load, because AddFolderItem hangs folders without a parent on root_.
    root_ = tree->addItemLast("Sounds", nullptr, -1, 0);
    char remembered[260];
    ReadSettingString(kSettingsCurrentUser, "StockDialog", "CurrentFolder", "", remembered);
    StockLoadRequest request;
    request.parent = AsHandle(root_);
    // With a remembered folder the load does not stop at the top level but follows the path down.
    // For "Music/Drums" it lists the root, then "Music", then "Drums", and reports that last item
    // as found.
    request.target = remembered;
    request.hasTarget = remembered[0] != 0;
    busy = true;
    const uint32_t result = RunLoad("Loading Sounds", request);
    busy = false;
    // A cancelled first load ends here too: the window closes through the posted cancel command,
    // and loadFailed tells the opener why.
    if (result != 0) {
        loadFailed = true;
        PostCommand(kCmdCancel, this);
        return;
    }
    // Comes before request.found is read, since a remembered folder inside the partner library is
    // found by this call and not by the load above.
    AddPartnerLibrary(request);
    LTreeNode* found = request.found ? AsItem(request.found) : root_;
    tree->expandItem(root_);
    tree->expandAncestors(found);
    tree->selectItem(found);
    // The added slash keeps a folder whose name merely begins like the partner folder's from
    // getting the partner layout.
    if (found == partnerRoot_ || (partnerRoot_ && FolderPathOf(found).rfind(service_.partnerFolder + "/", 0) == 0))
        SetPartnerLayout(true);
    // Sorted before the remembered row is selected, because that row is a position in the sorted
    // list.
    if (LCocoaListViewManager* list = LListView::Manager(PageView(), kStockListId))
        list->sortRowsUsingColumn(0, true);
    // The row number means something only in the folder it was saved with, so it is ignored when
    // that folder was not found, and also when the list is now shorter.
    if (request.found) {
        const int32_t row = ReadSettingInt("StockDialog", "CurIndex", -1);
        if (row >= 0 && row < LListView::GetRowCount(PageView(), kStockListId))
            LListView::SelectRow(PageView(), kStockListId, row);
    }
    // Set only now: were it set earlier, selecting the remembered folder above would trigger
    // LoadSelectedFolder, which empties the list that has just been filled.
    LTreeView::SetSelectionChangeCommand(PageView(), kStockTreeId, kStockFolderSelected);
    RowSelected();
    UpdateControls();
}

// Adds the partner's item below the root, and loads its contents only when the remembered folder
// is the partner folder or lies below it. Otherwise the contents wait until the user selects the
// item.
void KRSoundLibraryWindow::AddPartnerLibrary(StockLoadRequest& caller)
{
    LCocoaTreeViewManager* tree = LTreeView::Manager(PageView(), kStockTreeId);
    if (!tree)
        return;
    partnerRoot_ = tree->addItemLast((service_.partnerName + " Music/SFX").c_str(), root_, -1, 0);
    // The item shows the partner's display name but stands for the folder on the service, so its
    // path is entered by hand here.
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
    // A load reports only folders that it finds listed in an index, never the one it starts from,
    // so the partner folder itself has to be filled in here.
    if (target == p)
        request.found = AsHandle(partnerRoot_);
    // Hands the find to the caller's request, where FirstLoad picks it up to select the item.
    if (request.found)
        caller.found = request.found;
}

void KRSoundLibraryWindow::SetPartnerLayout(bool partner)
{
    partnerLayout = partner;
    if (page_)
        page_->SetPartnerLayout(partner);
}

// Empties the list and loads the selected folder, or the root when nothing is selected. With
// refresh the folder's subtree is thrown away and its index is fetched again.
void KRSoundLibraryWindow::LoadSelectedFolder(bool refresh)
{
    platform::View* v = PageView();
    LCocoaTreeViewManager* tree = LTreeView::Manager(v, kStockTreeId);
    if (!tree || !root_)
        return;
    StopPreview();
    // Rows and rowFolders_ are emptied together, as the row data are positions in that vector.
    LListView::DeleteAllRows(v, kStockListId);
    rowFolders_.clear();
    LTextStatic::SetText(page_.get(), kStockPositionId, "0:00:00.0");
    LTextStatic::SetText(page_.get(), kStockStatusId, "");
    LTreeNode* item = tree->getSelectedItem();
    if (!item)
        item = root_;
    const std::string path = FolderPathOf(item);
    SetPartnerLayout(item == partnerRoot_ ||
                     (partnerRoot_ && path.rfind(service_.partnerFolder + "/", 0) == 0));
    // Children in the tree mean the folder was loaded before; loading it again without clearing
    // them would add each of them twice.
    if (tree->firstChildOfItem(item)) {
        if (!refresh) {
            UpdateControls();
            return;
        }
        // Takes the first child until none is left. The child's path is read before its map
        // entries go, and the entries go before the item is deleted, so the map keeps no pointers
        // to deleted items.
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
        // The partner item was among the deleted children of the root. Null marks it as gone, so
        // that it is added again after the load.
        if (item == root_)
            partnerRoot_ = nullptr;
    }
    StockLoadRequest request;
    request.parent = AsHandle(item);
    request.folder = path;
    // Target and folder are the same here, so no listed subfolder can match the target and the
    // load stays on one level.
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

// Reads the first selected row, even when several are selected. On false the three outputs are
// left as they were.
bool KRSoundLibraryWindow::SelectedSound(std::string* folder, std::string* name, int32_t* row) const
{
    if (!PageView())
        return false;
    const int32_t r = LListView::GetFirstSelectedRow(PageView(), kStockListId);
    if (r < 0)
        return false;
    char text[260];
    LListView::GetItemTextAt(PageView(), kStockListId, r, 0, text);
    const uint64_t data = LListView::GetItemData(PageView(), kStockListId, r);
    // Zero means a row without data, and a number above the size would read past the end of
    // rowFolders_.
    if (data == 0 || data > rowFolders_.size())
        return false;
    *folder = rowFolders_[data - 1];
    *name = text;
    *row = r;
    return true;
}

// Fetches the selected sound unless it is already in the cache, then hands its path to the opener
// through consumer and the result fields. A cancel ends it silently; a failure shows a message and
// posts a refresh of the folder.
void KRSoundLibraryWindow::DownloadSelected(bool closeAfter)
{
    std::string folder, name;
    int32_t row = -1;
    if (!SelectedSound(&folder, &name, &row))
        return;
    // FetchStockSound takes a plain function and a context pointer, so this struct carries what a
    // capturing lambda would. It lives on the stack, which suffices because the runner is used
    // only during that call.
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
                    return DownloadStockFile(task, remote, local, kStockSoundLimit);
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
    // An empty status means the sound was already unpacked in the cache, so the row keeps its
    // text. Column 5 is the status, the sixth text that AddSoundRow passes.
    if (!status.empty())
        LListView::SetItemText(PageView(), kStockListId, row, 5, status.c_str());
    if (consumer)
        consumer(wav.c_str());
    resultPath = wav;
    ++downloadCount;
    // With several files the paths collect in resultList, such as "a.wav,b.wav", and resultPath is
    // emptied; otherwise resultPath holds the one path.
    if (multipleFiles) {
        if (!resultList.empty())
            resultList += ",";
        resultList += wav;
        resultPath.clear();
    }
    // The sound is in the cache now, so both download buttons, the standard and the partner one,
    // change as RowSelected would set them.
    LButton::SetText(PageView(), kStockDownloadId, "Add");
    LButton::SetText(PageView(), kStockPartnerDownloadId, "Add");
    if (closeAfter)
        PostCommand(kCmdCancel, this);
}

// Fetches the preview file if the cache lacks it, opens it as an MP3 source and gives it to the
// player. Each early way out after this point also clears the status text, so "Downloading" does
// not stay behind.
void KRSoundLibraryWindow::PlayPreview()
{
    std::string folder, name;
    int32_t row = -1;
    if (!SelectedSound(&folder, &name, &row) || !player_)
        return;
    LTextStatic::SetText(page_.get(), kStockStatusId, "Downloading ");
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
                    return DownloadStockFile(task, remote, local, kStockSoundLimit);
                },
                2);
        }
    } runner{this};
    std::string mp3;
    const int result = FetchStockPreviewFile(service_, folder, name, &Runner::Run, &runner, &mp3);
    if (result == 1) {
        LTextStatic::SetText(page_.get(), kStockStatusId, "");
        return;
    }
    if (result != 0) {
        LMessageBox box(view.get(), "An error occurred while trying to download the preview.", "Download Error");
        box.style = 0;
        box.Show();
        LTextStatic::SetText(page_.get(), kStockStatusId, "");
        PostCommand(kStockRefresh, this);
        return;
    }
    LSoundSource source;
    OpenMP3File(source, mp3.c_str());
    // The test for an empty source comes first, because GetStatus is called through it.
    if (source.IsEmpty() || source->GetStatus() != 0) {
        LMessageBox box(view.get(), "An error occurred while trying to download the preview.", "Download Error");
        box.style = 0;
        box.Show();
        LTextStatic::SetText(page_.get(), kStockStatusId, "");
        return;
    }
    // The player's answer decides: when it refuses, previewing_ stays false, the status is cleared
    // and the play button is not left pressed.
    previewing_ = player_->Play(source, LSoundPlayer::kPlayNow);
    source.Release();
    LTextStatic::SetText(page_.get(), kStockStatusId, previewing_ ? ("Playing " + name).c_str() : "");
    LButton::SetToggled(page_.get(), kStockPlayId, previewing_);
}

// Can be called at any time, also when nothing plays: the buttons and the meter are reset either
// way.
void KRSoundLibraryWindow::StopPreview()
{
    // The player belongs to the opener, so it is stopped only when this window started the sound.
    if (player_ && previewing_)
        player_->Stop();
    previewing_ = false;
    SetMeterOff();
    if (PageView())
        LButton::SetToggled(page_.get(), kStockPlayId, false);
}

// The buttons say "Add" when the unpacked sound is already in the cache, where fetching needs no
// download, and "Download" otherwise, also when no row is selected.
void KRSoundLibraryWindow::RowSelected()
{
    std::string folder, name;
    int32_t row = -1;
    bool cached = false;
    if (SelectedSound(&folder, &name, &row)) {
        struct stat st;
        cached = stat(GetStockSoundPaths(service_, folder, name).wav.c_str(), &st) == 0;
    }
    LButton::SetText(PageView(), kStockDownloadId, cached ? "Add" : "Download");
    LButton::SetText(PageView(), kStockPartnerDownloadId, cached ? "Add" : "Download");
}

// The sound's name appears in the title only when exactly one row is selected. The download entry
// is always listed, but disabled without a selection.
std::vector<KRSoundLibraryWindow::MenuEntry> KRSoundLibraryWindow::ListMenuEntries() const
{
    std::vector<MenuEntry> entries;
    const int32_t selected = view ? LListView::GetSelectedCount(PageView(), kStockListId) : 0;
    std::string title = "Download File(s)";
    if (selected == 1) {
        char name[260];
        LListView::GetItemTextAt(PageView(), kStockListId, LListView::GetFirstSelectedRow(PageView(), kStockListId),
                                 0, name);
        title = std::string("Download File \"") + name + "\"";
    }
    entries.push_back({kStockDownloadFromMenu, title, selected > 0});
    entries.push_back({kStockRefresh, "Refresh File List", true});
    return entries;
}

// A choice made through runMenu is returned and dispatched at the end. The real pop-up sends its
// command to OnCommand itself, so chosen stays 0 there and the command does not run twice.
void KRSoundLibraryWindow::ShowMenu(const std::vector<MenuEntry>& entries)
{
    int32_t chosen = 0;
    if (runMenu) {
        chosen = runMenu(entries);
    } else {
        // This reference keeps the menu alive while the pop-up is tracked; the holder has just a
        // bare pointer.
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
        // A preview needs exactly one row; with none or several the command does nothing.
        if (view && LListView::GetSelectedCount(PageView(), kStockListId) == 1)
            PlayPreview();
        return;
    case kStockStopId:
        StopPreview();
        return;
    case kStockDownloadId:
    case kStockDownloadFromMenu:
    case kStockPartnerDownloadId:
        // An opener that wants one file gets the window closed after the download; with
        // multipleFiles it stays open for more.
        DownloadSelected(!multipleFiles);
        return;
    case kStockRowSelected:
        RowSelected();
        UpdateControls();
        return;
    case kStockListRightClick:
        // A refresh or download chosen from a menu during a load would change the tree and list
        // that the load is filling.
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
    // Like StopPreview but without the call to Stop, as the player has already stopped by itself.
    previewing_ = false;
    SetMeterOff();
    if (PageView())
        LButton::SetToggled(page_.get(), kStockPlayId, false);
}

// Positions are shown as they come; a null one leaves the last text in place.
void KRSoundLibraryWindow::OnPlayTime(const int64_t* milliseconds, int64_t)
{
    if (milliseconds && PageView())
        LTextStatic::SetText(page_.get(), kStockPositionId, FormatStockPosition(*milliseconds).c_str());
}

void KRSoundLibraryWindow::OnPlayLevels(const LPlayerLevels* levels, int64_t)
{
    if (!levels)
        return;
    // Copies the levels into the meter, so the player's structure is needed only during the call.
    meter_.levels = *levels;
    if (meter_.view)
        meter_.Redraw();
}
