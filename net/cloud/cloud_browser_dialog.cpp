/*
 * Shows a cloud service's folders in a tree and the chosen folder's files in a list, with dialogs
 * built on top for picking files to load and for naming an upload. Selecting a tree node sends a
 * command that lists the folder into items, a linked list the dialog owns; rows and nodes refer to
 * its entries by serial. At the start a posted command walks the tree down to the wanted path,
 * level by level. The window can close while a listing or a progress check runs, so the code after
 * one tests Gone() or fetches the tree again. Layout works from the bottom edge up, and the
 * browser gets what remains.
 */
#include "net/cloud/cloud_browser_dialog.h"

#include "core/files/folders.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/tree_view.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/menus/status_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char kRetrieving[] = "Retrieving file information...";

// The file list's and the folder tree's image lists (ids ending in 0); every
// row shows its list's first picture beside its name.
constexpr unsigned kFileImages[] = {385, 0};
constexpr unsigned kFolderImages[] = {386, 0};
constexpr int kRowPicture = 0;

// Other code addresses these columns by position: column 1 is retitled for SoundCloud and column 0
// is the default sort. The null title ends the table.
const LVColDynamicGlobal kColumns[] = {
    {"File Name", 50, 0, true},
    {"Size", 20, 0, false},
    {nullptr, 0, 0, false},
};

// "/Music/2020" gives "2020". A path that ends in a separator has nothing after the cut and comes
// back whole, so the root still shows as "/".
std::string LastComponent(const std::string& path)
{
    size_t cut = path.find_last_of("/\\");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    return name.empty() ? path : name;
}

// Gives null for a serial that the current listing does not hold.
CloudFileEntry* FindBySerial(CloudFileEntry* list, uint64_t serial)
{
    for (CloudFileEntry* e = list; e; e = e->next)
        if (e->serial == serial)
            return e;
    return nullptr;
}

// The extension of the name from its last '.', empty when it has none.
std::string ExtensionOf(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

} // namespace

// SoundCloud sizes are taken as milliseconds: 3725000 becomes 3725 seconds and reads "01:02:05".
// Other sizes are bytes, rounded down to whole kB, so 1023 reads "0 kB". A negative size counts as
// zero.
std::string CloudFileSizeText(uint32_t serviceKind, int64_t size)
{
    char text[64];
    if (serviceKind == kCloudSoundCloud) {
        const int64_t seconds = std::max<int64_t>(0, size) / 1000;
        snprintf(text, sizeof text, "%.2d:%.2d:%.2d", int(seconds / 3600 % 24), int(seconds / 60 % 60),
                 int(seconds % 60));
    } else {
        snprintf(text, sizeof text, "%zu kB", size_t(std::max<int64_t>(0, size) / 1024));
    }
    return text;
}

// The formats are a null-terminated array of extensions written with their dot, and case is
// ignored: "Take.MP3" matches ".mp3". A name without a dot, or a null array, matches nothing.
bool CloudNameHasFormat(const std::string& name, const char* const* formats)
{
    const std::string ext = ExtensionOf(name);
    if (ext.empty() || !formats)
        return false;
    for (const char* const* f = formats; *f; ++f)
        if (strcasecmp(*f, ext.c_str()) == 0)
            return true;
    return false;
}

// ---- the browser ----

KRCloudBrowserDlg::KRCloudBrowserDlg() = default;

// Frees the last listing unless TakeItems has handed it to the caller.
KRCloudBrowserDlg::~KRCloudBrowserDlg()
{
    FreeCloudFileList(&items);
    if (IsAlive())
        DestroyWindow();
}

bool KRCloudBrowserDlg::DoModal(platform::View* ownerView, const char* placementSection)
{
    return LLayoutKeyWindow::RunModalResizable(this, ownerView, placementSection, 100, 25, 85, 25);
}

// Layout sizes are given in character widths and rounded to the nearest pixel: with 8-pixel
// characters Px(1.25) is 10.
int KRCloudBrowserDlg::Px(double characters) const
{
    return int(std::lround(characters * charWidthPixels));
}

int KRCloudBrowserDlg::Py(double lines) const
{
    return int(std::lround(lines * charHeightPixels));
}

// Asked for again after steps that may run the event loop, because the view can be gone by then
// and a pointer fetched earlier would not show it.
LCocoaTreeViewManager* KRCloudBrowserDlg::Tree()
{
    return view ? LTreeView::Manager(view.get(), kCloudFolderTreeId) : nullptr;
}

// Create asks for these flags before it makes the list, so a derived dialog changes the selection
// mode by overriding this.
LListFlags KRCloudBrowserDlg::GetListFlags()
{
    LListFlags flags;
    flags.sortableHeader = true;
    flags.singleSelection = true;
    return flags;
}

// The dialog is installed as the list's sorter in Create; it passes each pair of cell texts to a
// default sorter that works with the same list manager.
int KRCloudBrowserDlg::Compare(const char* textA, const char* textB)
{
    DefaultListSorter natural;
    natural.manager = LListViewSorter::manager;
    return natural.Compare(textA, textB);
}

// Derived dialogs call this first and then set their own title and OK text and add controls, so
// the texts given here are defaults.
void KRCloudBrowserDlg::Create()
{
    LResizableKeyWindow::Create();
    ClearDarkTheme();
    if (caption)
        SetTitle(caption);

    LSeparator::Create(this, kCloudBrowserSeparatorId);
    const LTreeFlags treeFlags = 0;
    LTreeView::Create(this, kCloudFolderTreeId, &treeFlags);
    LTreeView::InitManager(this, kCloudFolderTreeId);
    LTreeView::SetSelectionChangeCommand(view.get(), kCloudFolderTreeId, kCloudFolderSelected);
    LTreeView::SetImages(view.get(), kCloudFolderTreeId, kFolderImages);

    const LListFlags flags = GetListFlags();
    LListView::Create(this, kCloudFileListId, &flags);
    LListView::InitColumns(this, kCloudFileListId, kColumns, nullptr);
    if (LCocoaListViewManager* list = LListView::Manager(view.get(), kCloudFileListId)) {
        // SoundCloud lists tracks, whose "size" is their length.
        if (service && service->kind == kCloudSoundCloud)
            list->setColumnHeaderTitle("Duration", 1);
        list->setLvSorter(this);
    }
    LListView::SetImages(view.get(), kCloudFileListId, kFileImages);
    LControl::SetToolTip(this, kCloudFileListId, "Files already on Cloud", nullptr, 0);
    LListView::SetDoubleClickCommand(this, kCloudFileListId, kCloudListDoubleClick);
    LListView::SetSelectionChangeCommand(this, kCloudFileListId, kCloudListSelectionChanged);

    LButton::CreatePushButton(this, kCmdOK, "Load File");
    LButton::CreatePushButton(this, kCmdCancel, "Cancel");
    LButton::SetDefaultKey(view.get(), kCmdOK);
    LButton::SetCancelKey(view.get());
}

// The status bar gets pointers to the width and height and may change them, so it is placed before
// the layout uses them.
void KRCloudBrowserDlg::RelayoutToSize(int width, int height)
{
    const int top = view && isTopLevel ? GetToolbarHeight(view.get()) : 0;
    if (view)
        LStatusBar::PositionInWindow(view.get(), &width, &height);
    BuildLayout(top, width, std::max(0, height));
}

// The gap of Px(1) comes off before the split: an inner width of 800 gives the tree 300 and the
// list 500. Sizes are held at zero or more, so a very small window yields empty controls and not
// negative ones.
void KRCloudBrowserDlg::PlaceBrowser(int top, int width, int bottom)
{
    const int m = Px(1.25);
    MoveControl(this, kCloudBrowserSeparatorId, m, top + m, std::max(0, width - 2 * m), 1);
    const int y = top + m + Py(0.5);
    const int h = std::max(0, bottom - y);
    const int inner = std::max(0, width - 2 * m - Px(1));
    // The tree's column weighs 0.6 against the list's 1.
    const int treeW = int(inner * 0.6 / 1.6);
    MoveControl(this, kCloudFolderTreeId, m, y, treeW, h);
    MoveControl(this, kCloudFileListId, m + treeW + Px(1), y, std::max(0, inner - treeW), h);
}

// Places the buttons from the bottom right corner and returns the top of the row, the edge from
// which the layouts stack everything else upwards. The OK button widens to fit its text, but
// Cancel stays at Px(12).
int KRCloudBrowserDlg::PlaceButtonRow(int width, int height)
{
    const int m = Px(1.25);
    const int bh = Py(1.23) + Py(0.4);
    const int bw = std::max(Px(12), LButton::GetIdealWidth(this, kCmdOK));
    const int y = height - m - bh;
    MoveControl(this, kCmdOK, width - m - bw, y, bw, bh);
    MoveControl(this, kCmdCancel, width - m - bw - Px(1.5) - Px(12), y, Px(12), bh);
    return y;
}

void KRCloudBrowserDlg::BuildLayout(int top, int width, int height)
{
    const int buttons = PlaceButtonRow(width, height);
    PlaceBrowser(top, width, buttons - Py(0.59));
}

// Leaves the tree with a single "/" node, where RevealPath starts and where FolderPathOf stops
// climbing. The walk is posted, not called, so this method returns before the first listing
// begins.
void KRCloudBrowserDlg::OnReady()
{
    LCocoaTreeViewManager* tree = Tree();
    if (tree) {
        tree->deleteAllRows();
        tree->addItemFirst("/", nullptr, kRowPicture, 0);
        tree->reloadAndRestoreSelections();
    }
    if (LCocoaListViewManager* list = view ? LListView::Manager(view.get(), kCloudFileListId) : nullptr)
        list->sortRowsUsingColumn(0, true);
    PostCommand(kCloudRevealPath, this);
}

void KRCloudBrowserDlg::OnDestroy()
{
    if (LMacWindowManager* manager = GetWindowManager(this))
        manager->SetResizableHandler(nullptr);
    SavePlacement(section);
}

void KRCloudBrowserDlg::OnCommand(int command, int extra)
{
    switch (command) {
    case kCloudRevealPath:
        RevealPath();
        break;
    case kCloudFolderSelected:
        // The tree reports its own changes while a listing rebuilds it, and
        // a selection is cleared on the way to a new one: neither chooses a
        // folder.
        if (!refreshing_ && Tree() && Tree()->getSelectedItem())
            RefreshFolder();
        break;
    case kCloudListDoubleClick:
        OnListDoubleClick();
        break;
    default:
        LResizableKeyWindow::OnCommand(command, extra);
        return;
    }
    // The handlers above can run a listing, during which the user may close the dialog; its
    // controls are updated only if it is still open.
    if (IsAlive() && !closing)
        UpdateControls();
}

bool KRCloudBrowserDlg::Gone()
{
    return closing || !IsAlive() || !view;
}

// False means the walk must stop, because the dialog closed or the user cancelled. Gone() is asked
// a second time since the turn of the loop inside IsCancelled may itself have closed the window.
bool KRCloudBrowserDlg::StepWalk()
{
    if (Gone())
        return false;
    // The progress window's cancellation test turns the modal loop once.
    if (revealProgress && revealProgress->IsCancelled())
        return false;
    return !Gone();
}

// Walks from the root to revealPath by selecting one node after another; each selection leads to
// RefreshFolder through kCloudFolderSelected, which adds the children that the next step searches.
// For "/Music/2020" the root, Music and 2020 are listed in turn, and only the last one fills the
// file list.
void KRCloudBrowserDlg::RevealPath()
{
    LCocoaTreeViewManager* tree = Tree();
    if (!tree)
        return;
    LTreeNode* item = tree->getRoot();
    if (revealPath.empty() || revealPath == "/") {
        if (item) {
            tree->selectItem(item);
            if (!Gone() && Tree() && Tree()->firstChildOfItem(item))
                Tree()->expandItem(item);
        }
        return;
    }

    LTaskWorker progress(this, kRetrieving, 0);
    const bool shown = view && progress.CreateProgressWindow(view.get());
    if (shown)
        progress.BeginProgress();
    // While this is set, RefreshFolder reports into the one window instead of opening its own for
    // each level. It points at a local object, so it must be null again before this method
    // returns.
    revealProgress = shown ? &progress : nullptr;
    revealing = true;
    const std::string path = revealPath.substr(0, std::min<size_t>(revealPath.size(), 260));
    // One step for the root and one for each slash: "/Music/2020" makes 3, so each listing fills a
    // third of the progress.
    revealSteps = 1 + double(std::count(path.begin(), path.end(), '/'));
    revealDone = 0;

    std::vector<std::string> parts;
    // Empty parts from doubled or trailing slashes are dropped: "/a//b/" gives "a" and "b".
    for (size_t at = path[0] == '/' ? 1 : 0; at <= path.size();) {
        size_t next = path.find('/', at);
        if (next == std::string::npos)
            next = path.size();
        if (next > at)
            parts.push_back(path.substr(at, next - at));
        at = next + 1;
    }

    bool stopped = false;
    if (item)
        tree->selectItem(item);
    stopped = !StepWalk();
    // Whether the last listing ran with its files left out.
    bool listedWhileRevealing = true;
    for (size_t i = 0; !stopped && item && i < parts.size(); ++i) {
        tree = Tree();
        if (!tree || !tree->firstChildOfItem(item))
            break; // a leaf: nothing below to walk into
        if (i + 1 == parts.size())
            revealing = false; // the last listing fills the file list
        LTreeNode* found = nullptr;
        for (LTreeNode* child = tree->firstChildOfItem(item); child; child = tree->nextSiblingOfItem(child)) {
            char text[260];
            tree->getText(text, child);
            if (parts[i] == text) {
                found = child;
                break;
            }
            // Tested for each sibling passed over, so a level with many folders can still be
            // cancelled. The tree is fetched again below because this turn of the loop may have
            // closed the window.
            if (!StepWalk()) {
                stopped = true;
                break;
            }
            tree = Tree();
            if (!tree)
                break;
        }
        if (stopped || !Tree())
            break;
        if (!found) {
            // The deepest folder reached is listed again, its files shown.
            revealing = false;
            RefreshFolder();
            listedWhileRevealing = false;
            break;
        }
        item = found;
        // Noted before the selection starts the listing. If "/Music/2020" is wanted but Music has
        // no subfolders, the loop breaks with this still true, and the code after it lists Music
        // again with its files. It starts out true because the root is also listed without files.
        listedWhileRevealing = revealing;
        Tree()->selectItem(item);
        stopped = !StepWalk();
    }
    // A walk that ended early (a folder without subfolders) would leave the
    // file list empty: the folder reached is listed with its files.
    if (!stopped && listedWhileRevealing && !Gone() && Tree()) {
        revealing = false;
        RefreshFolder();
    }
    if (!Gone() && item && Tree() && Tree()->firstChildOfItem(item))
        Tree()->expandItem(item);
    revealing = false;
    revealProgress = nullptr;
    if (shown)
        progress.EndProgress();
}

// Climbs from the node to the root, putting each name in front: "2020", then "Music/2020", then
// "/Music/2020". The root itself, or no node at all, gives "/".
std::string KRCloudBrowserDlg::FolderPathOf(LTreeNode* item)
{
    LCocoaTreeViewManager* tree = Tree();
    if (!tree || !item)
        return "/";
    LTreeNode* top = tree->getRoot();
    std::string joined;
    for (LTreeNode* n = item; n && n != top && n->parent; n = n->parent) {
        char text[260];
        tree->getText(text, n);
        joined = joined.empty() ? std::string(text) : std::string(text) + "/" + joined;
        if (n->parent == nullptr)
            break;
    }
    if (joined.empty())
        return "/";
    return "/" + joined;
}

// Replaces items with a new listing of the selected folder, then brings the tree and the file list
// into line with it. Pointers into the previous listing are dead once it is freed below, so
// callers must not keep them across this call.
void KRCloudBrowserDlg::RefreshFolder()
{
    LCocoaTreeViewManager* tree = Tree();
    if (!tree || !service)
        return;
    // Covers both the listing and the rebuild. Both ways out clear it again; left set, it would
    // make OnCommand ignore every later choice of a folder.
    refreshing_ = true;
    LTreeNode* selected = tree->getSelectedItem();
    const std::string path = FolderPathOf(selected);
    FreeCloudFileList(&items);
    const std::string display = LastComponent(path);

    int result;
    if (!revealProgress) {
        result = RunFunctionWithProgress(
            this, view.get(), kRetrieving,
            [&](LTaskContext* task) {
                task->SetStatusText(display.c_str(), 0);
                return service->ListFolder(task, path.c_str(), &items);
            },
            kCloudFailed);
    } else {
        revealProgress->SetStatusText(display.c_str(), 0);
        // With 3 steps and one listing done, the two figures are 1/3 and 1/3: the share already
        // used and the share for this call.
        LSubTaskContext part(revealProgress, revealDone / revealSteps, 1 / revealSteps);
        result = service->ListFolder(&part, path.c_str(), &items);
        revealDone += 1;
    }
    lastListResult = result;
    // Closed during the listing: the entries stay in items for the destructor or TakeItems, but no
    // control may be touched.
    if (Gone()) {
        refreshing_ = false;
        return;
    }
    tree = Tree();
    currentFolder = path;
    LListView::DeleteAllRows(view.get(), kCloudFileListId);
    if (!tree->getRoot())
        tree->addItemFirst("/", nullptr, kRowPicture, 0);
    // With nothing selected FolderPathOf gave "/", so the entries belong under the root.
    LTreeNode* parent = selected ? selected : tree->getRoot();

    // Folders gone from the service leave the tree; a listing that failed
    // says nothing about them, so the tree stays as it was.
    if (result == kCloudDone) {
        // Collected first and deleted afterwards, because deleting a node during the walk would
        // break the sibling chain that the loop follows.
        std::vector<LTreeNode*> stale;
        for (LTreeNode* child = tree->firstChildOfItem(parent); child;
             child = tree->nextSiblingOfItem(child)) {
            char text[260];
            tree->getText(text, child);
            bool kept = false;
            // Only a folder entry keeps a node; a file of the same name does not.
            for (CloudFileEntry* e = items; e && !kept; e = e->next)
                kept = e->isFolder && e->name == text;
            if (!kept)
                stale.push_back(child);
        }
        for (LTreeNode* child : stale)
            tree->deleteItem(child);
    }

    bool added = false;
    for (CloudFileEntry* e = items; e; e = e->next) {
        if (!e->isFolder) {
            if (revealing)
                continue;
            const std::string size = CloudFileSizeText(service->kind, e->size);
            const int32_t row = LListView::AddRow(this, kCloudFileListId, e->name.c_str(), size.c_str(), nullptr);
            if (row >= 0) {
                // Sorting changes row numbers, so the row carries its entry's serial, which
                // GetSelectedItem uses to find the entry again.
                LListView::SetItemData(view.get(), kCloudFileListId, row, e->serial);
                if (LCocoaListViewManager* list = LListView::Manager(view.get(), kCloudFileListId))
                    list->setItemImage(kRowPicture, row, 0, false);
            }
            continue;
        }
        // A folder already in the tree keeps its node, and with it the children from earlier
        // listings; only its serial is brought up to date.
        LTreeNode* match = nullptr;
        for (LTreeNode* child = tree->firstChildOfItem(parent); child && !match;
             child = tree->nextSiblingOfItem(child)) {
            char text[260];
            tree->getText(text, child);
            if (e->name == text)
                match = child;
        }
        if (match) {
            tree->setData(e->serial, match);
        } else {
            tree->addItemLast(e->name.c_str(), parent, kRowPicture, e->serial);
            added = true;
        }
    }
    if (added)
        tree->sortRows();
    tree->reloadAndRestoreSelections();
    // Rows come in the service's order; the list shows them in its own.
    if (LCocoaListViewManager* list = LListView::Manager(view.get(), kCloudFileListId)) {
        // A negative column means that no sort is set, and the list then goes by file name.
        const int column = list->getSortColumn();
        list->sortRowsUsingColumn(column >= 0 ? column : 0);
    }
    // A new listing starts with no file chosen. When a command led here, the UpdateControls that
    // follows it then disables OK in the download dialog.
    LListView::DeselectAll(view.get(), kCloudFileListId);
    refreshing_ = false;
}

// With several rows selected this gives the first one. The entry still belongs to items and lives
// only until the next listing frees it.
CloudFileEntry* KRCloudBrowserDlg::GetSelectedItem()
{
    if (!view)
        return nullptr;
    const int32_t row = LListView::GetFirstSelectedRow(view.get(), kCloudFileListId);
    if (row < 0)
        return nullptr;
    return FindBySerial(items, LListView::GetItemData(view.get(), kCloudFileListId, row));
}

// Passes ownership to the caller, who must free the list. GetSelectedItem finds nothing
// afterwards, so the selection has to be read before this call.
CloudFileEntry* KRCloudBrowserDlg::TakeItems()
{
    CloudFileEntry* list = items;
    items = nullptr;
    return list;
}

void KRCloudBrowserDlg::OnListDoubleClick()
{
    CloudFileEntry* item = GetSelectedItem();
    // Posting the OK command lets the click finish before the dialog acts on it, and takes the
    // same route as the button.
    if (item && !item->isFolder)
        PostCommand(kCmdOK, this);
}

// ---- Download File ----

KRCloudDownloadDlg::KRCloudDownloadDlg()
{
    keys.owner = this;
}

// When the base destructor destroys the window, this class's OnDestroy can no longer be reached
// and keys no longer exists, so the handler is detached here. The comparison with &keys leaves any
// other handler in place.
KRCloudDownloadDlg::~KRCloudDownloadDlg()
{
    if (auto* base = dynamic_cast<LCocoaViewBase*>(keyView_.get()); base && base->KeyHandler() == &keys)
        base->SetKeyHandler(nullptr);
}

void KRCloudDownloadDlg::Create()
{
    KRCloudBrowserDlg::Create();
    SetTitle(caption ? caption : "Download File");
    LButton::SetText(view.get(), kCmdOK, multiSelect ? "Load File(s)" : "Load File");
    // In place of the standard handler (a view keeps the first one it is given).
    keyView_ = view;
    // keyView_ holds on to the view so that the handler can still be detached from it after view
    // has been reset.
    if (auto* base = dynamic_cast<LCocoaViewBase*>(view.get())) {
        base->SetKeyHandler(nullptr);
        base->SetKeyHandler(&keys);
    }
}

void KRCloudDownloadDlg::OnDestroy()
{
    if (auto* base = dynamic_cast<LCocoaViewBase*>(keyView_.get()); base && base->KeyHandler() == &keys)
        base->SetKeyHandler(nullptr);
    KRCloudBrowserDlg::OnDestroy();
}

LListFlags KRCloudDownloadDlg::GetListFlags()
{
    LListFlags flags = KRCloudBrowserDlg::GetListFlags();
    // Read while the list is being created, so multiSelect must be set before Create runs.
    flags.singleSelection = !multiSelect;
    return flags;
}

void KRCloudDownloadDlg::BuildLayout(int top, int width, int height)
{
    KRCloudBrowserDlg::BuildLayout(top, width, height);
}

void KRCloudDownloadDlg::UpdateControls()
{
    if (!view)
        return;
    CloudFileEntry* item = GetSelectedItem();
    LControl::Enable(this, kCmdOK, item && !item->isFolder);
}

// Copies the choice out as serials, so it can be read once the list control is gone and matched
// against the entries from TakeItems. The old serials are cleared first, so a repeated OK does not
// add to them.
bool KRCloudDownloadDlg::OnOK()
{
    selectedSerials.clear();
    if (LCocoaListViewImpl* list = view ? LListView::Find(view.get(), kCloudFileListId) : nullptr) {
        // Display order, as the user sees the rows.
        std::vector<int> rows = list->SelectedRows();
        std::sort(rows.begin(), rows.end());
        for (int row : rows)
            selectedSerials.push_back(uint32_t(LListView::GetItemData(view.get(), kCloudFileListId, row)));
    }
    selectedCount = uint32_t(selectedSerials.size());
    return true;
}

bool KRCloudDownloadDlg::Keys::OnKeyDown(LKey key)
{
    if (!owner)
        return false;
    // With Control held, the A key can arrive as control character 1 instead of a letter. Other
    // keys go on to the standard handling, whose place this handler has taken.
    const uint16_t c = key.Character();
    const bool command = (key.code & (kLKeyCommand | kLKeyControl)) != 0;
    if (owner->multiSelect && command && (c == 'a' || c == 'A' || c == 1) && owner->view) {
        LListView::SelectAll(owner->view.get(), kCloudFileListId);
        owner->UpdateControls();
        return true;
    }
    return owner->TranslateStandardKey(key);
}

// ---- Upload File ----

void KRCloudUploadDlg::Create()
{
    KRCloudBrowserDlg::Create();
    SetTitle(caption ? caption : "Upload File");
    LTextInput::Create(this, kCloudNameFieldId, 0);
    LControl::SetToolTip(this, kCloudNameFieldId, "Please specify a file name you want to upload.", nullptr,
                         0);
    LTextInput::SetCommand(this, kCloudNameFieldId, &kCommandKeyTextChange, kCloudNameFieldId);
    LPullDownList::Create(this, kCloudFormatListId);
    LTextStatic::CreateStyled(this, kCloudNameLabelId, "File name:", LTextStaticStyle{0, 2});
    LTextStatic::CreateStyled(this, kCloudFormatLabelId, "Save as type:", LTextStaticStyle{0, 2});
    LButton::SetText(view.get(), kCmdOK, "Upload");

    if (formats)
        for (const char* const* f = formats; *f; ++f)
            LPullDownList::AddItem(view.get(), kCloudFormatListId, *f);
    char stored[kSettingTextSize];
    // The format saved by the last successful OnOK is selected again; if none was saved, the first
    // one in the list is.
    ReadSettingString(kSettingsCurrentUser, "Cloud", "FileFormat", "", stored);
    if (stored[0])
        LPullDownList::SelectItemWithText(view.get(), kCloudFormatListId, stored);
    else if (LPullDownList::GetItemCount(view.get(), kCloudFormatListId) > 0)
        LPullDownList::SetSelectedIndex(view.get(), kCloudFormatListId, 0);
    // Attached after the starting format is selected, so that this selection does not run the
    // kCloudFormatChanged handler, which rewrites the name field.
    LPullDownList::SetSelectionChangeCommand(view.get(), kCloudFormatListId, kCloudFormatChanged);

    LTextField::SetText(this, kCloudNameFieldId, initialName ? initialName : "");
    LControl::SetFocus(this, kCloudNameFieldId);
}

// Empty when no format is selected, so appending the result then leaves a name as it is.
std::string KRCloudUploadDlg::SelectedFormat()
{
    char text[260] = {};
    if (view && LPullDownList::GetSelectedIndex(view.get(), kCloudFormatListId) >= 0)
        LPullDownList::GetSelectedText(this, kCloudFormatListId, text);
    return text;
}

// Writes the cleaned name back to the field, so the user sees the name that will be used. An empty
// field gives an empty string and is left alone.
std::string KRCloudUploadDlg::GetFileName()
{
    char text[260] = {};
    LTextField::GetText(this, kCloudNameFieldId, text, sizeof text);
    if (!text[0])
        return {};
    const std::string clean = SanitizeFileName(text);
    if (clean != text)
        LTextField::SetText(this, kCloudNameFieldId, clean.c_str());
    return clean;
}

// Reads the raw text instead of calling GetFileName, which could rewrite the field while the user
// is typing in it.
void KRCloudUploadDlg::UpdateControls()
{
    if (!view)
        return;
    char text[260] = {};
    LTextField::GetText(this, kCloudNameFieldId, text, sizeof text);
    LControl::Enable(this, kCmdOK, text[0] != 0);
}

// OnOK takes its name from the field and not from the list, so the clicked file's name has to be
// in the field before OK is posted.
void KRCloudUploadDlg::OnListDoubleClick()
{
    OnCommand(kCloudListSelectionChanged, 0);
    KRCloudBrowserDlg::OnListDoubleClick();
}

void KRCloudUploadDlg::OnCommand(int command, int extra)
{
    switch (command) {
    case kCloudListSelectionChanged: {
        CloudFileEntry* item = GetSelectedItem();
        if (item && !item->isFolder) {
            char title[260];
            GetFileTitle(title, item->path.c_str());
            LTextField::SetText(this, kCloudNameFieldId, title);
        }
        UpdateControls();
        return;
    }
    case kCloudFormatChanged: {
        // Only a known extension is replaced. With formats ".mp3" and ".wav", choosing ".wav"
        // turns "song.mp3" into "song.wav", but "my.song" into "my.song.wav".
        std::string name = GetFileName();
        if (!name.empty()) {
            if (CloudNameHasFormat(name, formats))
                name.erase(name.rfind('.'));
            name += SelectedFormat();
            LTextField::SetText(this, kCloudNameFieldId, name.c_str());
        }
        UpdateControls();
        return;
    }
    case kCloudNameFieldId:
        UpdateControls();
        return;
    default:
        KRCloudBrowserDlg::OnCommand(command, extra);
    }
}

bool KRCloudUploadDlg::OnOK()
{
    std::string name = GetFileName();
    if (name.empty()) {
        ShowCriticalMessage(view.get(), "Please enter a valid name for the file you are saving.",
                            "No valid file name provided.");
        LControl::SetFocus(this, kCloudNameFieldId);
        return false;
    }
    const std::string format = SelectedFormat();
    // A known extension that the user typed wins over the selected format: "song.mp3" stays so
    // even with ".wav" selected.
    if (!CloudNameHasFormat(name, formats))
        name += format;
    // currentFolder is the folder that RefreshFolder last showed, so the upload goes where the
    // user is looking. Backslashes become '/', the separator that FolderPathOf uses.
    resultPath = JoinPath(currentFolder.c_str(), name.c_str(), "");
    std::replace(resultPath.begin(), resultPath.end(), '\\', '/');
    WriteSettingString(kSettingsCurrentUser, "Cloud", "FileFormat", format.c_str());
    return true;
}

// Labels are centred against their taller fields: with 16-pixel lines a row is 27 and a label 20,
// so the label sits 3 pixels lower.
int KRCloudUploadDlg::PlaceNameRows(int y, int width)
{
    const int m = Px(1.25);
    const int labelW = Px(labelWidth);
    // The fields' own frames are taller than a line of text.
    const int rowH = Py(1.7);
    const int fieldX = m + labelW + Px(1);
    const int fieldW = std::max(0, width - m - fieldX);
    const int labelY = (rowH - Py(1.23)) / 2;
    MoveControl(this, kCloudNameLabelId, m, y + labelY, labelW, Py(1.23));
    MoveControl(this, kCloudNameFieldId, fieldX, y, fieldW, rowH);
    y += rowH + Py(0.59);
    MoveControl(this, kCloudFormatLabelId, m, y + labelY, labelW, Py(1.23));
    MoveControl(this, kCloudFormatListId, fieldX, y, fieldW, rowH);
    return y + rowH;
}

// Must add up to what PlaceNameRows uses, or the rows run into their neighbours. With 16-pixel
// lines both make 27 + 9 + 27 = 63.
int KRCloudUploadDlg::NameRowsHeight() const
{
    return 2 * Py(1.7) + Py(0.59);
}

// Stacks upwards: with 16-pixel lines and the buttons at 500, the name rows start at 500 - 9 - 63
// = 428 and the browser ends at 419.
void KRCloudUploadDlg::BuildLayout(int top, int width, int height)
{
    const int buttons = PlaceButtonRow(width, height);
    const int y = buttons - Py(0.59) - NameRowsHeight();
    PlaceBrowser(top, width, y - Py(0.59));
    PlaceNameRows(y, width);
}

// ---- Upload As ----

void KRCloudUploadAsDlg::Create()
{
    KRCloudUploadDlg::Create();
    SetTitle(caption ? caption : "Upload File");
    LGroup::Create(this, kCloudUploadAsGroupId, "Upload As:");
    // The boxes are created at 0, 0 because BuildLayout positions them. Their first states come
    // from isPublic and downloadable, which must be set before Create.
    LButton::CreateCheckBox(this, kCloudPublicCheckId, "Public", 0, 0, Px(14), Py(1.23));
    LButton::CreateCheckBox(this, kCloudDownloadableCheckId, "Downloadable", 0, 0, Px(14), Py(1.23));
    LButton::SetState(view.get(), kCloudPublicCheckId, isPublic ? 1 : 0);
    LButton::SetState(view.get(), kCloudDownloadableCheckId, downloadable ? 1 : 0);
}

void KRCloudUploadAsDlg::OnCommand(int command, int extra)
{
    // A check box sends its own id as the command. The members follow each click, so they hold the
    // answer without the controls being read on OK.
    if (command == kCloudPublicCheckId || command == kCloudDownloadableCheckId) {
        const bool on = view && LButton::GetState(view.get(), command) == 1;
        (command == kCloudPublicCheckId ? isPublic : downloadable) = on;
        return;
    }
    KRCloudUploadDlg::OnCommand(command, extra);
}

// The group goes between the buttons and the name rows. With 16-pixel lines it is 24 + 20 + 13 =
// 57 high, so buttons at 500 put it at 434, the name rows at 362 and the browser's lower edge at
// 353.
void KRCloudUploadAsDlg::BuildLayout(int top, int width, int height)
{
    const int m = Px(1.25);
    const int buttons = PlaceButtonRow(width, height);
    const int lh = Py(1.23);
    // Room for the group's title above the check boxes.
    const int titleH = Py(1.5);
    const int groupH = titleH + lh + Py(0.8);
    const int groupY = buttons - Py(0.59) - groupH;
    MoveControl(this, kCloudUploadAsGroupId, m, groupY, std::max(0, width - 2 * m), groupH);
    const int checkY = groupY + titleH;
    MoveControl(this, kCloudPublicCheckId, m + Px(1.5), checkY, Px(14), lh);
    MoveControl(this, kCloudDownloadableCheckId, m + Px(1.5) + Px(14) + Px(1), checkY, Px(14), lh);
    const int y = groupY - Py(0.59) - NameRowsHeight();
    PlaceBrowser(top, width, y - Py(0.59));
    PlaceNameRows(y, width);
}
