/*
 * Lets the user collect, order, tick and preview the pieces of a join, and edits the stored output
 * format. BatchJoinWindow keeps rows_ parallel to the list control, index for index, while
 * available_ holds the pieces its menus offer. OnReady moves the incoming items out of the
 * parameters, and OnOK puts the ticked rows back in row order for the join to use. Menus, keys and
 * clicks all arrive at OnCommand, and hovering sets the current row and cell that clicks, playing
 * and inserting work from. The settings dialog writes its choices straight into the same
 * parameters, and the preview dialog plays one piece unchanged.
 */
#include "batch/join_window.h"

#include "audio/io/open/openable_extensions.h"
#include "audio/storage/cache_streams.h"
#include "batch/folder_files.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "core/text/string_functions.h"
#include "core/text/string_list.h"
#include "core/text/string_long.h"
#include "editor/files/open_dialog.h"
#include "platform/ui/cursor.h"
#include "platform/ui/menu.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/dialogs/resizable_key_window.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/paint/picture_ids.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kJoinRowImage = 325;
constexpr int32_t kJoinPlayImage = 431;
constexpr int32_t kJoinRemoveImage = 678;
static_assert(IsListedPicture(kJoinRowImage) && IsListedPicture(kJoinPlayImage) &&
                  IsListedPicture(kJoinRemoveImage),
              "a join row picture is not in picture_table.inc");
// InsertRow refers to these by index: 2 is the play picture and 3 the remove picture. The 0 ends
// the list.
const unsigned kRowImages[] = {kJoinRowImage, kJoinRowImage, kJoinPlayImage, kJoinRemoveImage, 0};

// Name, "...", play and remove; no titles, no header.
const LVColDynamicGlobal kJoinColumns[] = {
    {"", 30, 0, true}, {"", 3, 2, false}, {"", 3, 2, false}, {"", 3, 2, false}, {nullptr, -1, 0, false}};

constexpr uint32_t kCmd = kLKeyCommand;
constexpr uint32_t kVkForwardDelete = 117;
// The window's key handler and its menus both use this table, so a shortcut changed here changes
// in both. Forward Delete is given by its key code in the top byte instead of a character.
const LKeyToCommandMap kJoinKeys[] = {
    {LKey::Raw('U' | kCmd), kJoinMoveUp},
    {LKey::Raw('L' | kCmd), kJoinMoveDown},
    {LKey::Raw(kVkForwardDelete << 24), kJoinRemove},
    {LKey::Raw('A' | kCmd), kJoinSelectAll},
    {LKey::Raw(' '), kJoinPlay},
    {LKey::Raw('D' | kCmd), kJoinDuplicate},
    {LKey::Raw('O' | kCmd), kJoinBrowseFiles},
};

constexpr const char* kProductName = "Klangor";

// Row texts are shortened to this many characters.
constexpr int32_t kRowTextChars = 50;

// stat follows links, so a link to a folder counts as a folder. A path that cannot be examined
// gives false, and AddDropped then treats it as a file.
bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Decides by the extension alone; the file is not opened, so a damaged one is noticed only when it
// is loaded.
bool IsJoinAudioPath(const std::string& path)
{
    return IsOpenableAudioExtension(LowerExtensionOf(path));
}

// Turns a kind into a mask bit so that several kinds can be asked for at once: a region gives 1, a
// disk file 2, a saved open file 4 and a modified one 8.
uint32_t KindBit(uint32_t kind)
{
    return 1u << kind;
}

} // namespace

// The table is static, so the returned pointer stays valid. count may be null when the size is not
// wanted.
const LKeyToCommandMap* BatchJoinWindowKeys(size_t* count)
{
    if (count)
        *count = sizeof kJoinKeys / sizeof kJoinKeys[0];
    return kJoinKeys;
}

// Holds a drop position within the rows. With 5 rows, -1 gives 0 and 7 gives 4. count must be at
// least 1, which DropRowAt makes sure of before calling.
int32_t JoinDropTarget(int32_t r, int32_t count)
{
    if (r < 1)
        return 0;
    return std::min(r, count - 1);
}

// ---- the window ----

BatchJoinWindow::BatchJoinWindow(BatchJoinParameters* parameters, LMP3LosslessContext* sharedContext)
    : parameters_(parameters), sharedContext_(sharedContext)
{
    // The join window keeps the light appearance.
    darkTheme = false;
    // The helper objects call back through owner, so it is set before Create attaches them to the
    // view and the list.
    keys_.owner = this;
    hover_.owner = this;
    drag_.owner = this;
    drop_.owner = this;
}

// OnDestroy detaches the hover helper as well; doing it here covers a window destroyed without
// that call.
BatchJoinWindow::~BatchJoinWindow()
{
    hover_.Detach();
}

void BatchJoinWindow::BuildLayout(LWindow* window, int x, int y, bool)
{
    // The controls span 524 units from x + 18, which leaves 18 on either side of the 560 wide
    // window.
    if (!window)
        return;
    const LTextStaticStyle style;
    LListFlags flags;
    LTextStatic::CreateAt(window, kJoinWindowLabelId, "Audio clips to join:", style, x + 18, y + 14, 524, 21);
    LListView::CreateAt(window, kJoinWindowListId, flags, kJoinColumns, nullptr, x + 18, y + 40, 524, 425);
    LButton::CreatePushButtonAt(window, kJoinWindowAddId, "+ Add...", x + 18, y + 475, 104, 21);
    LButton::CreateCheckBox(window, kJoinWindowSilenceOnId, "Insert silence between files (ms):", x + 168,
                            y + 478, 280, 21);
    LInputUpDown::CreateAt(window, kJoinWindowSilenceId, 0, x + 454, y + 475, 88, 21);
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 507, 524);
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 523, 21, 21);
    LButton::CreatePushButtonAt(window, kJoinWindowAdvancedId, "Advanced Settings", x + 116, y + 523, 200,
                                21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 330, y + 523, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Join", x + 444, y + 523, 100, 21);
    if (!window->view)
        return;
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    LButton::SetCancelKey(window->view.get());
    // The 560 by 560 here must match the size RunBatchJoinWindow gives the dialog.
    LWindow::LayoutDialogButtonsWithExtra(window, kJoinWindowAdvancedId, 0, 0, 560, 560);
}

void BatchJoinWindow::Create()
{
    CenterOnOwner();
    platform::View* v = view.get();
    if (!v)
        return;
    // The controls were made light; the native window still has the dark
    // background every new window starts with.
    darkTheme = true;
    ClearDarkTheme();
    // These columns and pictures must be in place before OnReady inserts the first rows, which use
    // the checkbox and the picture cells.
    if (LCocoaListViewManager* m = LListView::Manager(v, kJoinWindowListId)) {
        m->showHeader(false);
        m->setImages(kRowImages);
        m->setHasCheckboxColumn(true);
    }
    LListView::SetClickCommand(this, kJoinWindowListId, kJoinListClick);
    LListView::SetRightClickCommand(this, kJoinWindowListId, kJoinListRightClick);
    LListView::SetSelectionChangeCommand(this, kJoinWindowListId, 0);
    // The view is remembered in handlersView_ so that OnDestroy can take the handlers off the same
    // view again.
    if (auto* base = dynamic_cast<LCocoaViewBase*>(v)) {
        base->SetDragDropHandler(&drop_);
        keys_.window = this;
        keys_.view = v;
        base->SetKeyHandler(&keys_);
        handlersView_ = v;
    }
    hover_.Attach(this, kJoinWindowListId);
    LListView::SetDragHandler(this, kJoinWindowListId, &drag_);
    // A temporary record takes the stored values, so the caller's parameters do not change until
    // OnOK.
    BatchJoinParameters stored;
    ReadBatchJoinSilenceSettings(&stored);
    LButton::SetState(v, kJoinWindowSilenceOnId, stored.insertSilence ? 1 : 0);
    LInputUpDown::SetRange(v, kJoinWindowSilenceId, 0, double(kMaxJoinSilenceMs));
    LInputUpDown::SetStep(v, kJoinWindowSilenceId, 100);
    LInputUpDown::SetValue(v, kJoinWindowSilenceId, double(stored.silenceMs));
}

// Each incoming item goes to available_ for the menus and into the list as a ticked row. The
// parameters' list is emptied on the way, so that OnOK can fill it with the final choice without
// doubling anything.
void BatchJoinWindow::OnReady()
{
    // The name column takes what the three small columns leave.
    if (LCocoaListViewManager* m = view ? LListView::Manager(view.get(), kJoinWindowListId) : nullptr)
        m->resizeColumns(4, 0, 100);
    if (parameters_) {
        while (!parameters_->items.empty()) {
            available_.push_back(parameters_->items.front());
            InsertRow(parameters_->items.front(), -1, true);
            // The item is removed last, since both calls above read it in place.
            parameters_->items.pop_front();
        }
    }
    // With nothing to offer, the window begins with the same command as Browse Files.
    if (available_.empty())
        PostCommand(kJoinBrowseFiles, this);
    UpdateControls();
}

// Undoes what Create attached. The handlers are members of this window, so a view that still
// pointed to them afterwards would call into freed memory.
void BatchJoinWindow::OnDestroy()
{
    HideTip();
    if (auto* base = dynamic_cast<LCocoaViewBase*>(handlersView_)) {
        // Taken off only while it is still this window's handler, so one set by somebody else
        // stays.
        if (base->DragDropHandler() == &drop_)
            base->SetDragDropHandler(nullptr);
        if (base->KeyHandler() == &keys_)
            base->SetKeyHandler(nullptr);
    }
    handlersView_ = nullptr;
    hover_.Detach();
    if (view) {
        LListView::SetDragHandler(this, kJoinWindowListId, nullptr);
        LListView::DetachManager(view.get(), kJoinWindowListId);
    }
    dragSource = dropHighlight = -1;
    // The base class comes last because the steps above still need the view.
    LLayoutWindow::OnDestroy();
}

// Hands the choice back: the silence settings are updated and stored, and the ticked rows go to
// the parameters from top to bottom, which becomes the joining order.
bool BatchJoinWindow::OnOK()
{
    if (!parameters_)
        return true;
    platform::View* v = view.get();
    parameters_->insertSilence = v && LButton::GetState(v, kJoinWindowSilenceOnId) == 1;
    // With the box off, the length in the parameters is left alone and stored again as it was.
    // With it on, the field is held to 0 to 100000 ms.
    if (parameters_->insertSilence)
        parameters_->silenceMs =
            std::clamp<int64_t>(LInputUpDown::GetValue(v, kJoinWindowSilenceId), 0, kMaxJoinSilenceMs);
    WriteBatchJoinSilenceSettings(*parameters_);
    // Unticked rows are left out here; they exist only in the window. rows_ and the list must
    // still agree, as the ticks are read from the list.
    for (int32_t r = 0; r < RowCount(); ++r)
        if (IsRowChecked(r))
            parameters_->items.push_back(rows_[size_t(r)]);
    rows_.clear();
    return true;
}

// Closing without OnOK leaves the parameters' item list as OnReady left it, empty, so the rows
// dropped here are not joined.
bool BatchJoinWindow::CanClose()
{
    rows_.clear();
    return true;
}

// Called after changes to the rows or the silence box. Join needs at least one row, ticked or not,
// and the length field follows the box.
void BatchJoinWindow::UpdateControls()
{
    platform::View* v = view.get();
    if (!v)
        return;
    LControl::Enable(this, kCmdOK, RowCount() > 0);
    LInputUpDown::Enable(v, kJoinWindowSilenceId, LButton::GetState(v, kJoinWindowSilenceOnId) == 1);
}

void BatchJoinWindow::ShowHelp()
{
    OpenHelpTopic("batchjoin");
}

bool BatchJoinWindow::IsRowChecked(int32_t row)
{
    return view && LListView::IsRowChecked(view.get(), kJoinWindowListId, row);
}

// Rewrites the name cell from rows_. The view must exist and row must be a valid index; neither is
// tested here.
void BatchJoinWindow::SetRowText(int32_t row)
{
    char text[260];
    EllipsizeMiddle(text, rows_[size_t(row)].name.c_str(), kRowTextChars);
    LListView::SetItemText(view.get(), kJoinWindowListId, row, 0, text);
}

// Adds the piece to the list and to rows_ at the same index. A negative position, or one past the
// end, means the end. The new row is selected in addition to those already selected, so callers
// who want it alone deselect first.
void BatchJoinWindow::InsertRow(const BatchJoinItem& item, int32_t position, bool checked)
{
    platform::View* v = view.get();
    if (!v)
        return;
    if (position < 0 || position > RowCount())
        position = RowCount();
    char text[260];
    EllipsizeMiddle(text, item.name.c_str(), kRowTextChars);
    const int32_t row = LListView::InsertRow(v, kJoinWindowListId, position, text, -1, 0);
    // When the list refuses the row, rows_ stays untouched too, which keeps the two in step.
    if (row < 0)
        return;
    // The index the list returned is used, not the one asked for.
    rows_.insert(rows_.begin() + row, item);
    LListView::SetRowChecked(v, kJoinWindowListId, row, checked);
    LListView::SetItemText(v, kJoinWindowListId, row, 1, "...");
    if (LCocoaListViewManager* m = LListView::Manager(v, kJoinWindowListId)) {
        m->setItemImage(2, row, 2, false);
        m->setItemImage(3, row, 3, false);
    }
    LListView::SetRowSelected(v, kJoinWindowListId, row, true);
    LListView::EndUpdates(this, kJoinWindowListId);
}

// New pieces go below the current row: with row 2 current the answer is 3. Without a valid current
// row, for example after the pointer has left the list, -1 makes InsertRow append.
int32_t BatchJoinWindow::InsertionPoint() const
{
    return currentRow >= 0 && currentRow < RowCount() ? currentRow + 1 : -1;
}

void BatchJoinWindow::InsertKinds(uint32_t kindMask)
{
    int32_t at = InsertionPoint();
    for (const BatchJoinItem& item : available_) {
        if (!(KindBit(item.kind) & kindMask))
            continue;
        // at moves on with each piece so that they keep the order of available_: 3, 4, 5. With a
        // fixed index they would end up reversed. -1 stays as it is and appends each time.
        InsertRow(item, at, true);
        if (at >= 0)
            ++at;
    }
    UpdateControls();
}

// Serves the menu entries that stand for a single piece. An id that is no longer offered does
// nothing. The piece chosen also moves to the head of the menu.
void BatchJoinWindow::InsertOffered(uint64_t id)
{
    auto found = std::find_if(available_.begin(), available_.end(),
                              [id](const BatchJoinItem& item) { return item.id == id; });
    if (found == available_.end())
        return;
    const BatchJoinItem copy = *found;
    InsertRow(copy, InsertionPoint(), true);
    RememberAtHead(copy);
    UpdateControls();
}

// Keeps the latest choice first and lists a name once, upper and lower case being equal. A known
// name is moved with its old entry, including that entry's id and kind; the item passed in is
// stored only when its name is new.
void BatchJoinWindow::RememberAtHead(const BatchJoinItem& item)
{
    auto same = std::find_if(available_.begin(), available_.end(), [&item](const BatchJoinItem& a) {
        return strcasecmp(a.name.c_str(), item.name.c_str()) == 0;
    });
    if (same == available_.end())
        available_.push_front(item);
    else if (same != available_.begin())
        available_.splice(available_.begin(), available_, same);
}

// Files without an audio extension are passed over silently. The caller refreshes the controls
// afterwards, once for the whole batch.
void BatchJoinWindow::AddFile(const std::string& path, bool remember)
{
    if (!IsJoinAudioPath(path))
        return;
    BatchJoinItem item;
    item.name = path;
    item.kind = kJoinItemDiskFile;
    item.id = NextBatchJoinItemId();
    // With row 1 current, the first file goes to row 2 and becomes current, so the next one goes
    // to row 3. When appending, the current row is left alone.
    const int32_t at = InsertionPoint();
    InsertRow(item, at, true);
    // Further files of the same addition go after this one.
    if (at >= 0)
        currentRow = at;
    if (remember)
        RememberAtHead(item);
}

// Adds the audio files found below the folder, leaving the choice by extension to AddFile. They
// are not remembered, so a large folder does not flood the Add menu.
void BatchJoinWindow::AddFolder(const std::string& folder)
{
    // Hidden entries and the archivers' resource folders hold no pieces.
    auto skip = [](const std::string& name) { return name[0] == '.' || name.compare(0, 8, "__MACOSX") == 0; };
    for (const std::string& path : ListFilesBelow(folder, skip))
        AddFile(path, false);
}

void BatchJoinWindow::AddDropped(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        if (IsFolder(path))
            AddFolder(path);
        else
            AddFile(path, true);
    }
    UpdateControls();
}

// Returns the selected rows that also exist in rows_, in the order the list reports them. Callers
// that depend on ascending order sort for themselves.
std::vector<int32_t> BatchJoinWindow::SelectedRows()
{
    std::vector<int32_t> rows;
    if (!view)
        return rows;
    const int32_t count = RowCount();
    {
        LListViewSelectionIterator it(view.get(), kJoinWindowListId);
        for (size_t i = 0; it.selected && i < it.selected->size(); ++i) {
            it.position = int32_t(i);
            if (it.Row() >= 0 && it.Row() < count)
                rows.push_back(it.Row());
        }
        it.position = -1;
    }
    return rows;
}

// Swaps the row with its neighbour, both in rows_ and on screen, without inserting or deleting
// anything. The moved row becomes current and the only one selected, so repeating the command
// carries it further.
void BatchJoinWindow::MoveRow(bool up)
{
    platform::View* v = view.get();
    if (!v)
        return;
    // The current row when it is selected, else the first selected row.
    const std::vector<int32_t> selected = SelectedRows();
    int32_t row = currentRow;
    if (std::find(selected.begin(), selected.end(), row) == selected.end()) {
        row = LListView::GetFirstSelectedRow(v, kJoinWindowListId);
        currentRow = row;
    }
    // Moving row 0 up gives -1 and moving the last row down gives RowCount(); both end here with
    // no change.
    const int32_t other = up ? row - 1 : row + 1;
    if (row < 0 || other < 0 || other >= RowCount())
        return;
    // Both ticks are read before either is written, or the first write would destroy the value the
    // second one needs.
    const bool checkedRow = IsRowChecked(row), checkedOther = IsRowChecked(other);
    std::swap(rows_[size_t(row)], rows_[size_t(other)]);
    SetRowText(row);
    SetRowText(other);
    LListView::SetRowChecked(v, kJoinWindowListId, row, checkedOther);
    LListView::SetRowChecked(v, kJoinWindowListId, other, checkedRow);
    LListView::DeselectAll(v, kJoinWindowListId);
    currentRow = other;
    LListView::SetRowSelected(v, kJoinWindowListId, other, true);
    LListView::EndUpdates(this, kJoinWindowListId);
}

// Removes the row from rows_ and the list together. Callers finish with EndUpdates, and with
// UpdateControls where the row is not put back.
void BatchJoinWindow::RemoveRow(int32_t row)
{
    if (row < 0 || row >= RowCount())
        return;
    rows_.erase(rows_.begin() + row);
    LListView::DeleteRow(view.get(), kJoinWindowListId, row);
    // Otherwise the current row keeps its number and so refers to the row that moved up into the
    // gap.
    if (currentRow >= RowCount())
        currentRow = -1;
}

void BatchJoinWindow::RemoveSelected()
{
    if (RowCount() == 0)
        return;
    std::vector<int32_t> rows = SelectedRows();
    std::sort(rows.begin(), rows.end());
    // Works from the highest row down, because each removal shifts the rows below it. For rows 1
    // and 3, removing 1 first would turn 3 into 2 and the wrong piece would go.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r)
        RemoveRow(*r);
    LListView::EndUpdates(this, kJoinWindowListId);
    UpdateControls();
}

// A single selected row is copied in place: the copy takes its index and the original moves one
// down. Several rows are copied to the end, and with no selection the whole list is. Copies keep
// their ticks and end up selected instead of the originals.
void BatchJoinWindow::Duplicate()
{
    platform::View* v = view.get();
    if (!v)
        return;
    const std::vector<int32_t> selected = SelectedRows();
    struct Copy
    {
        BatchJoinItem item;
        bool checked;
    };
    // All copies are gathered before any is inserted, because InsertRow changes rows_ and the row
    // count that these loops read.
    std::vector<Copy> copies;
    if (selected.size() == 1) {
        const int32_t row = selected.front();
        const Copy c{rows_[size_t(row)], IsRowChecked(row)};
        LListView::DeselectAll(v, kJoinWindowListId);
        InsertRow(c.item, row, c.checked);
        UpdateControls();
        return;
    }
    if (selected.empty()) {
        for (int32_t r = 0; r < RowCount(); ++r)
            copies.push_back({rows_[size_t(r)], IsRowChecked(r)});
    } else {
        for (int32_t r : selected)
            copies.push_back({rows_[size_t(r)], IsRowChecked(r)});
    }
    LListView::DeselectAll(v, kJoinWindowListId);
    for (const Copy& c : copies)
        InsertRow(c.item, -1, c.checked);
    UpdateControls();
}

void BatchJoinWindow::HideTip()
{
    tipText.clear();
    if (view)
        LWindow::HideBubbleTip(this, &bubbleTip);
}

// Keeps track of the cell under the pointer for later commands: hoverPart tells OnCommand what a
// click means, and currentRow becomes the row to play, remove or insert after. It also sets the
// cursor and the tip.
void BatchJoinWindow::OnHover(int32_t row, int32_t part, const LPoint* point)
{
    const bool same = row == lastHoverRow_ && part == lastHoverPart_;
    const bool entered = part != lastHoverPart_ || row != lastHoverRow_;
    lastHoverRow_ = row;
    lastHoverPart_ = part;
    // PopUpRowMenu opens its menu at this point, so the last known position stays when a report
    // comes without one.
    if (point) {
        lastPointerX_ = int(point->x);
        lastPointerY_ = int(point->y);
    }
    hoverPart = part;
    currentRow = row;
    if (part < kJoinHoverName || part > kJoinHoverRemove || row < 0) {
        platform::Cursor::Set(platform::Cursor::Kind::Arrow);
        HideTip();
        return;
    }
    platform::Cursor::Set(platform::Cursor::Kind::PointingHand);
    // Indexed by part, so the texts must follow the order of the kJoinHover values. The name cell
    // has no fixed text; it shows the piece's full name below.
    static const char* const kTips[] = {"", "More Options", "Play", "Remove"};
    const int x = point ? int(point->x) : 0;
    const int y = point ? int(point->y) : 0;
    if (part == kJoinHoverName) {
        // The first report on a name cell only records it; the tip appears with a second report on
        // the same cell. Sweeping over the rows therefore does not flash a tip for each.
        if (!same)
            return;
        if (row >= RowCount()) {
            HideTip();
            return;
        }
        tipText = rows_[size_t(row)].name;
        // The offset is 10 points turned into pixels, so at a scale of 2 the tip stands 20 pixels
        // below the pointer.
        const int below = int(10 * GetBackingScaleFactor(view.get()));
        LWindow::ShowToolTipAt(this, &bubbleTip, tipText.c_str(), x, y + below);
        return;
    }
    // Button tips are placed once, on entering the cell, and do not follow the pointer inside it.
    if (entered) {
        tipText = kTips[part];
        LWindow::ShowToolTipAt(this, &bubbleTip, tipText.c_str(), x, y);
    }
}

// Without a current row, playing and moving fall back on the selection and new pieces go to the
// end. Resetting the last cell makes a return to it count as entering again.
void BatchJoinWindow::OnHoverLeft()
{
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
    hoverPart = kJoinHoverNone;
    currentRow = -1;
    lastHoverRow_ = -1;
    lastHoverPart_ = kJoinHoverNone;
    HideTip();
}

// Takes the first selected row as the one being dragged. The selection is then cleared because
// DragOverRow uses it to mark the row under the pointer.
void BatchJoinWindow::BeginRowDrag()
{
    platform::View* v = view.get();
    dragSource = v ? LListView::GetFirstSelectedRow(v, kJoinWindowListId) : -1;
    dropHighlight = dragSource;
    if (v)
        LListView::DeselectAll(v, kJoinWindowListId);
}

// Moves the mark from the previous row to r. Outside the rows nothing is selected, but r is still
// noted as the latest position.
void BatchJoinWindow::DragOverRow(int32_t r)
{
    platform::View* v = view.get();
    if (!v)
        return;
    if (dropHighlight >= 0)
        LListView::SetRowSelected(v, kJoinWindowListId, dropHighlight, false);
    dropHighlight = r;
    if (r >= 0 && r < RowCount())
        LListView::SetRowSelected(v, kJoinWindowListId, r, true);
}

// Moves the dragged row so that it ends at the index it was dropped on. With A B C D and row 0
// dropped on row 2, removal leaves B C D and inserting at 2 gives B C A D.
void BatchJoinWindow::DropRowAt(int32_t r)
{
    platform::View* v = view.get();
    // A drop without a valid source row changes nothing. The test also guarantees at least one row
    // for JoinDropTarget.
    if (!v || dragSource < 0 || dragSource >= RowCount()) {
        dragSource = dropHighlight = -1;
        return;
    }
    const int32_t target = JoinDropTarget(r, RowCount());
    if (target != dragSource) {
        // The piece and its tick are copied first, since RemoveRow erases both.
        const BatchJoinItem item = rows_[size_t(dragSource)];
        const bool checked = IsRowChecked(dragSource);
        RemoveRow(dragSource);
        LListView::DeselectAll(v, kJoinWindowListId);
        InsertRow(item, target, checked);
        currentRow = target;
    }
    // Clears a mark left on some other row; the target stays selected.
    if (dropHighlight >= 0 && dropHighlight < RowCount() && dropHighlight != target)
        LListView::SetRowSelected(v, kJoinWindowListId, dropHighlight, false);
    dragSource = dropHighlight = -1;
}

void BatchJoinWindow::Drag::OnDragMove(int32_t, int32_t x, int32_t y)
{
    // The list reports screen coordinates, so the row is looked up anew for each move.
    owner->DragOverRow(LListView::RowAtScreenPoint(owner, kJoinWindowListId, x, y));
}

void BatchJoinWindow::Drop::OnDragDrop(const LDragDropInfo& drop)
{
    // All paths are gathered first and added in one go, so the controls are refreshed once for the
    // whole drop.
    LDraggedFileIterator it;
    std::vector<std::string> paths;
    for (it.Init(drop); it.HasPath(); it.Next())
        paths.push_back(it.path);
    owner->AddDropped(paths);
}

bool BatchJoinWindow::Keys::OnKeyDown(LKey key)
{
    size_t count = 0;
    const LKeyToCommandMap* table = BatchJoinWindowKeys(&count);
    return owner && LWindow::TranslateKey(owner, key, table, count);
}

// Used for the Add button's own menu and for the submenu of the row menu. Up to 5 offered pieces
// are listed directly; from 6 on they are spread over submenus by kind. The submenu form leaves
// out Duplicate, which the row menu already has.
void BatchJoinWindow::BuildAddMenu(platform::Menu* menu, bool asSubmenu)
{
    size_t keyCount = 0;
    const LKeyToCommandMap* keys = BatchJoinWindowKeys(&keyCount);
    LMenu holder;
    holder.menu = menu;
    holder.window = this;
    holder.keys = keys;
    holder.keyCount = keyCount;
    auto add = [&](LMenu* h, int32_t command, const char* title) {
        return LMenu::AddTableItem(h, command, title, keys, keyCount, 0);
    };
    add(&holder, kJoinBrowseFiles, "Browse Files...");
    LCocoaMenuImpl::AddSeparator(menu);
    bool added = false;
    if (available_.size() <= 5) {
        for (const BatchJoinItem& item : available_) {
            // The id travels inside the command number, and OnCommand subtracts the base again to
            // find the piece.
            add(&holder, int32_t(kJoinAddItemBase + item.id), item.name.c_str());
            added = true;
        }
    } else {
        struct Group
        {
            const char* title;
            uint32_t kinds;
            int32_t addAll;
            const char* addAllTitle;
        };
        // The kinds overlap on purpose of the masks: a saved open file appears under both Recent
        // Files and Opened Files.
        const Group groups[] = {
            {"Recent Files", KindBit(kJoinItemDiskFile) | KindBit(kJoinItemSavedFile), kJoinAddAllRecent,
             "Add All Recent Files"},
            {"Opened Files", KindBit(kJoinItemSavedFile) | KindBit(kJoinItemModifiedFile), kJoinAddAllOpened,
             "Add All Opened Files"},
            {"Regions", KindBit(kJoinItemRegion), kJoinAddAllRegions, "Add All Regions"},
        };
        for (const Group& g : groups) {
            platform::Ref<platform::Menu> sub = LCocoaMenuImpl::CreateMenu(g.title);
            // The copy keeps the window and the keys; only the menu it fills differs.
            LMenu subHolder = holder;
            subHolder.menu = sub.get();
            int count = 0;
            for (const BatchJoinItem& item : available_) {
                if (!(KindBit(item.kind) & g.kinds))
                    continue;
                add(&subHolder, int32_t(kJoinAddItemBase + item.id), item.name.c_str());
                ++count;
            }
            // A group without pieces gets no submenu, and one with a single piece needs no entry
            // for adding them all.
            if (count == 0)
                continue;
            if (count > 1) {
                LCocoaMenuImpl::AddSeparator(sub.get());
                add(&subHolder, g.addAll, g.addAllTitle);
            }
            LCocoaMenuImpl::AddSubmenu(menu, g.title, sub.get());
            added = true;
        }
    }
    if (added)
        LCocoaMenuImpl::AddSeparator(menu);
    if (!asSubmenu) {
        add(&holder, kJoinDuplicate, "Duplicate");
        LCocoaMenuImpl::EnableItem(menu, kJoinDuplicate, RowCount() > 0);
    }
    add(&holder, kJoinAddFolder, "Add Folder...");
}

// Moving, removing and playing need a selected row. Duplicate needs only some row, because without
// a selection it copies the whole list.
void BatchJoinWindow::BuildRowMenu(platform::Menu* menu)
{
    size_t keyCount = 0;
    const LKeyToCommandMap* keys = BatchJoinWindowKeys(&keyCount);
    LMenu holder;
    holder.menu = menu;
    holder.window = this;
    holder.keys = keys;
    holder.keyCount = keyCount;
    const bool selected = view && LListView::GetSelectedCount(view.get(), kJoinWindowListId) > 0;
    const struct
    {
        int32_t command;
        const char* title;
        bool enabled;
    } items[] = {
        {kJoinMoveUp, "Move Up", selected},
        {kJoinMoveDown, "Move Down", selected},
        {kJoinRemove, "Remove", selected},
        {kJoinPlay, "Play", selected},
        {kJoinDuplicate, "Duplicate", RowCount() > 0},
    };
    for (const auto& i : items) {
        LMenu::AddTableItem(&holder, i.command, i.title, keys, keyCount, 0);
        LCocoaMenuImpl::EnableItem(menu, i.command, i.enabled);
    }
    LCocoaMenuImpl::AddSeparator(menu);
    // With nothing offered, a direct entry for browsing replaces the submenu.
    if (available_.empty()) {
        LMenu::AddTableItem(&holder, kJoinBrowseFiles, "Add Files...", keys, keyCount, 0);
        return;
    }
    platform::Ref<platform::Menu> sub = LCocoaMenuImpl::CreateMenu("Add...");
    BuildAddMenu(sub.get(), true);
    LCocoaMenuImpl::AddSubmenu(menu, "Add...", sub.get());
}

void BatchJoinWindow::PopUpAddMenu()
{
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    BuildAddMenu(menu.get(), false);
    platform::View* button = view ? LControl::Find(view.get(), kJoinWindowAddId) : nullptr;
    LMenu holder;
    holder.menu = menu.get();
    holder.window = this;
    int x = 0, y = 0;
    // Frames are in points and the menu position is in pixels. A frame at y 475 with height 21
    // gives (475 + 21) * 2 = 992 at a scale of 2, the button's lower edge. Without a button the
    // menu opens at 0, 0.
    if (button) {
        const platform::Rect f = button->Frame();
        const double s = GetBackingScaleFactor(view.get());
        x = int(f.x * s);
        y = int((f.y + f.height) * s);
    }
    LMenu::TrackPopup(&holder, this, nullptr, false, x, y);
}

void BatchJoinWindow::PopUpRowMenu()
{
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    BuildRowMenu(menu.get());
    LMenu holder;
    holder.menu = menu.get();
    holder.window = this;
    // At the pointer: where the list last reported it.
    LMenu::TrackPopup(&holder, this, nullptr, false, lastPointerX_, lastPointerY_);
}

// Loads one piece behind a progress window and opens it in the preview dialog. The row under the
// pointer comes first, then the first selected one, so the command works from the mouse and from
// the keyboard.
void BatchJoinWindow::Play()
{
    HideTip();
    platform::View* v = view.get();
    if (!v)
        return;
    int32_t row = currentRow;
    if (row < 0 || row >= RowCount())
        row = LListView::GetFirstSelectedRow(v, kJoinWindowListId);
    if (row < 0 || row >= RowCount())
        return;
    // A copy, so that loading and the preview's title do not depend on rows_ staying as it is.
    const BatchJoinItem item = rows_[size_t(row)];
    LCutListAudio sound;
    sound.SetFormat(44100, 1);
    LMP3LosslessContext* shared = sharedContext_;
    const int status = RunFunctionWithProgress(
        this, v, "Loading file",
        [&item, &sound, shared](LTaskContext* task) { return LoadBatchJoinItem(item, &sound, task, shared); },
        2);
    if (status == 2) {
        ShowErrorBox(v, "Failed to open the selected audio file.", kProductName);
        return;
    }
    // Cancelling returns without a message; only status 2 is reported as a failure.
    if (status != 0)
        return;
    // The dialog takes one source for playing and another for the waveform, both made from the
    // same sound. The player is declared after them and the sound before, so the player is
    // destroyed first and the sound last.
    LSoundSource playInput, waveformInput;
    CreateCutListSource(playInput, sound);
    CreateCutListSource(waveformInput, sound);
    LSoundPlayer player;
    {
        BatchJoinPreviewDialog preview(playInput, waveformInput, &player, item.name.c_str());
        CreateInDialogUnits(&preview, v, 60, 5);
    }
    player.Stop();
}

// Starts in the folder kept under "OpenFileDir" and stores the one the user ended in. The chosen
// files are inserted one below the other in the order the dialog lists them, and are remembered
// for the menus.
void BatchJoinWindow::BrowseFiles()
{
    std::string folder = ReadFolderSetting("OpenFileDir");
    LStringListTemplate<char> chosen;
    if (!ShowOpenFilesDialog(view.get(), &chosen, "Select Audio Files", &folder,
                             OpenAudioFilesFilter().c_str(), nullptr, true))
        return;
    if (!folder.empty())
        WriteSettingString(kSettingsCurrentUser, "Settings", "OpenFileDir", folder.c_str());
    for (uint64_t i = 0; i < chosen.Count(); ++i)
        AddFile(chosen[i], true);
    UpdateControls();
}

// Shares the "OpenFileDir" setting with BrowseFiles, so each starts where the other left off.
void BatchJoinWindow::ChooseFolder()
{
    std::string folder = ReadFolderSetting("OpenFileDir");
    if (!ShowChooseFolderDialog(view.get(), &folder, "Locate folder:"))
        return;
    WriteSettingString(kSettingsCurrentUser, "Settings", "OpenFileDir", folder.c_str());
    AddFolder(folder);
    UpdateControls();
}

// Handles the window's own commands and passes the rest to the base class. Commands for single
// offered pieces form a range and are resolved before the switch.
void BatchJoinWindow::OnCommand(int command, int extra)
{
    platform::View* v = view.get();
    if (command >= kJoinAddItemBase && command <= kJoinAddItemLast) {
        InsertOffered(uint64_t(command - kJoinAddItemBase));
        return;
    }
    switch (command) {
    case kJoinWindowAddId:
        if (available_.empty())
            BrowseFiles();
        else
            PopUpAddMenu();
        return;
    case kJoinWindowSilenceOnId:
        UpdateControls();
        return;
    case kJoinWindowSilenceId:
        // Replaces a length above the limit while it is being typed. OnOK clamps the value once
        // more, the lower bound included.
        if (v && LInputUpDown::GetRawValue(v, kJoinWindowSilenceId) > kMaxJoinSilenceMs)
            LInputUpDown::SetValue(v, kJoinWindowSilenceId, double(kMaxJoinSilenceMs));
        return;
    // The dialog changes parameters_ and the stored settings when it is applied, so those choices
    // remain even if this window is then cancelled.
    case kJoinWindowAdvancedId:
        RunBatchJoinSettingsDialog(v, parameters_);
        return;
    // A click carries no cell, so the last hover report decides what was hit. Clicks on the name
    // cell match no branch and leave the list to its normal selection.
    case kJoinListClick:
        if (currentRow < 0 || currentRow >= RowCount())
            return;
        if (hoverPart == kJoinHoverRemove) {
            // The tip belongs to the row that is about to go, so it is hidden first. This path
            // removes the row under the pointer, whereas the Remove command takes the selected
            // ones.
            HideTip();
            RemoveRow(currentRow);
            LListView::EndUpdates(this, kJoinWindowListId);
            UpdateControls();
        } else if (hoverPart == kJoinHoverPlay) {
            Play();
        } else if (hoverPart == kJoinHoverMore) {
            // Cleared before the menu opens, so that another click command does not open it again
            // until a new hover report arrives.
            hoverPart = kJoinHoverNone;
            PopUpRowMenu();
        }
        return;
    case kJoinListRightClick:
        PopUpRowMenu();
        return;
    case kJoinMoveUp:
    case kJoinMoveDown:
        MoveRow(command == kJoinMoveUp);
        return;
    case kJoinRemove:
        RemoveSelected();
        return;
    case kJoinSelectAll:
        if (v)
            LListView::SelectAll(v, kJoinWindowListId);
        return;
    case kJoinBrowseFiles:
        BrowseFiles();
        return;
    case kJoinAddAllOpened:
        InsertKinds(KindBit(kJoinItemSavedFile));
        return;
    case kJoinAddAllRegions:
        InsertKinds(KindBit(kJoinItemRegion));
        return;
    case kJoinAddAllRecent:
        InsertKinds(KindBit(kJoinItemDiskFile) | KindBit(kJoinItemSavedFile));
        return;
    case kJoinDuplicate:
        Duplicate();
        return;
    case kJoinPlay:
        Play();
        return;
    case kJoinAddFolder:
        ChooseFolder();
        return;
    default:
        LWindow::OnCommand(command, extra);
    }
}

bool RunBatchJoinWindow(platform::View* owner, BatchJoinParameters* parameters,
                        LMP3LosslessContext* sharedContext)
{
    // The window lives only for this call, while parameters and sharedContext belong to the caller
    // and must outlast it.
    BatchJoinWindow window(parameters, sharedContext);
    LDialogGenData record;
    SetDialogGenData(&record, 560, 560, "Batch Join", false, BatchJoinWindow::BuildLayout);
    return window.RunDialog(owner, record);
}

// ---- the settings dialog ----

void BatchJoinSettingsDialog::BuildLayout(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    const LTextStaticStyle style;
    LButton::CreateCheckBox(window, kJoinSettingsNormalizeId, "Auto Normalize", x + 18, y + 14, 284, 21);
    LTextStatic::CreateAt(window, kJoinSettingsRateLabelId, "Sample Rate:", style, x + 18, y + 42, 142, 21);
    LComboBox::CreateAt(window, kJoinSettingsRateId, x + 160, y + 40, 142);
    LTextStatic::CreateAt(window, kJoinSettingsChannelsLabelId, "Channels:", style, x + 18, y + 74, 141, 21);
    LPullDownList::CreateAt(window, kJoinSettingsChannelsId, x + 160, y + 72, 142);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 88, y + 102, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Apply", x + 202, y + 102, 100, 21);
    if (!window->view)
        return;
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    LButton::SetCancelKey(window->view.get());
}

void BatchJoinSettingsDialog::Create()
{
    platform::View* v = view.get();
    if (!v || !parameters_)
        return;
    // The rate list with "Auto" in place of its first entry, "Match Source".
    static const char* const kRates[] = {"Auto",     "6000 Hz",  "8000 Hz",  "11025 Hz",  "16000 Hz",
                                         "22050 Hz", "24000 Hz", "32000 Hz", "44100 Hz",  "48000 Hz",
                                         "64000 Hz", "88200 Hz", "96000 Hz", "176400 Hz", "192000 Hz"};
    for (const char* rate : kRates)
        LComboBox::AddItem(v, kJoinSettingsRateId, rate);
    // Auto is the starting choice. A fixed rate is shown as a bare number such as 44100, set as
    // text whether or not the list has that rate.
    LComboBox::SetSelectedIndex(v, kJoinSettingsRateId, 0);
    if (!parameters_->autoSampleRate) {
        char text[32];
        snprintf(text, sizeof text, "%d", parameters_->sampleRate);
        LComboBox::SetText(this, kJoinSettingsRateId, text);
    }
    for (const char* channels : {"Mono", "Stereo", "5.1", "7.1"})
        LPullDownList::AddItem(v, kJoinSettingsChannelsId, channels);
    // With Auto at index 0, the indexes 1 to 4 stand for 1, 2, 6 and 8 channels. The switch below
    // and the table in OnOK must both keep to this order.
    LPullDownList::InsertItem(v, kJoinSettingsChannelsId, "Auto", 0);
    LPullDownList::SetSelectedIndex(v, kJoinSettingsChannelsId, 0);
    if (!parameters_->autoChannels) {
        int index = 0;
        switch (parameters_->channels) {
        case 1:
            index = 1;
            break;
        case 2:
            index = 2;
            break;
        case 6:
            index = 3;
            break;
        case 8:
            index = 4;
            break;
        // A channel count that has no entry in the list is shown as Auto.
        default:
            break;
        }
        LPullDownList::SetSelectedIndex(v, kJoinSettingsChannelsId, index);
    }
    LButton::SetState(v, kJoinSettingsNormalizeId, parameters_->normalize ? 1 : 0);
}

// Checks the rate first and only then changes parameters_ and the stored settings. Returning false
// refuses the input and shows a message.
bool BatchJoinSettingsDialog::OnOK()
{
    platform::View* v = view.get();
    if (!v || !parameters_)
        return true;
    char text[260] = {};
    LComboBox::GetText(v, kJoinSettingsRateId, text);
    // Typing into the box leaves its selected entry as it was, so the text
    // decides: anything but "Auto" is a fixed rate.
    const bool fixedRate =
        LComboBox::GetSelectedIndex(v, kJoinSettingsRateId) != 0 || strcmp(text, "Auto") != 0;
    int32_t rate = 0;
    if (fixedRate) {
        // Leading digits: "22050 Hz" reads 22050; no digits read 0.
        rate = int32_t(std::clamp(strtoll(text, nullptr, 10), -1LL, 2147483647LL));
        if (rate <= 0) {
            // A rate the join cannot build a sound at is refused here rather
            // than stored.
            lastMessage = "Please enter a sample rate above 0 Hz.";
            ShowErrorBox(v, lastMessage.c_str(), kProductName);
            return false;
        }
    }
    char number[32];
    // Nothing has been changed up to this point, so a refused rate leaves the parameters and the
    // settings as they were.
    parameters_->autoSampleRate = !fixedRate;
    WriteSettingString(kSettingsCurrentUser, "BatchJoin", "AutoSampleRate", fixedRate ? "0" : "1");
    // With Auto the stored rate is not touched, so the last fixed rate survives. The channel count
    // below is treated the same way.
    if (fixedRate) {
        parameters_->sampleRate = rate;
        snprintf(number, sizeof number, "%d", rate);
        WriteSettingString(kSettingsCurrentUser, "BatchJoin", "SampleRate", number);
    }
    const int channelsIndex = LPullDownList::GetSelectedIndex(v, kJoinSettingsChannelsId);
    parameters_->autoChannels = channelsIndex == 0;
    WriteSettingString(kSettingsCurrentUser, "BatchJoin", "AutoChannels", channelsIndex == 0 ? "1" : "0");
    if (channelsIndex != 0) {
        static const uint8_t kChannels[] = {0, 1, 2, 6, 8};
        // Index 3 gives 6 channels, for example. An index outside the table, such as a negative
        // one, falls back to 2.
        parameters_->channels = channelsIndex > 0 && channelsIndex <= 4 ? kChannels[channelsIndex] : 2;
        snprintf(number, sizeof number, "%d", parameters_->channels);
        WriteSettingString(kSettingsCurrentUser, "BatchJoin", "Channels", number);
    }
    parameters_->normalize = LButton::GetState(v, kJoinSettingsNormalizeId) == 1;
    WriteSettingString(kSettingsCurrentUser, "BatchJoin", "Normalize", parameters_->normalize ? "1" : "0");
    return true;
}

// The result of OnOK is already in parameters when this returns; the return value only tells how
// the dialog ended.
bool RunBatchJoinSettingsDialog(platform::View* owner, BatchJoinParameters* parameters)
{
    BatchJoinSettingsDialog dialog(parameters);
    LDialogGenData record;
    SetDialogGenData(&record, 320, 139, "Batch Join Settings", false, BatchJoinSettingsDialog::BuildLayout);
    return dialog.RunDialog(owner, record);
}

// ---- the preview ----

BatchJoinPreviewDialog::BatchJoinPreviewDialog(const LSoundSource& playInput,
                                               const LSoundSource& waveformInput, LSoundPlayer* player,
                                               const char* title)
    : KREffectDialog(playInput, waveformInput, player, title, false)
{
}

// The base class must be ready before playing starts; the piece then plays without a further
// click.
void BatchJoinPreviewDialog::OnReady()
{
    KREffectDialog::OnReady();
    StartPreview();
}

// The effect dialog asks here for the processed sound. This one hands the input on unchanged, or
// an empty source when there is none.
void BatchJoinPreviewDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    out = input ? *input : LSoundSource();
}

void BatchJoinPreviewDialog::BuildControls()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // Nothing to bypass or reload: the piece plays as it is.
    for (int32_t id : {kEffectBypassButtonId, kEffectReloadButtonId})
        if (platform::View* c = LControl::Find(v, id))
            LControl::ShowView(c, false);
    platform::View* preview = LControl::Find(v, kEffectPreviewViewId);
    platform::View* play = LControl::Find(v, kEffectPlayButtonId);
    if (preview && play) {
        platform::Rect f = preview->Frame();
        // Widens the preview by the room of the two hidden buttons and their gaps. The character
        // width is in pixels and is divided by the scale to match the frame: a 30 point button, 16
        // pixels and a scale of 2 give 2 * (30 + 10) = 80 points.
        f.width += 2 * (play->Frame().width + 1.25 * charWidthPixels / GetBackingScaleFactor(v));
        preview->SetFrame(f);
    }
}

void BatchJoinPreviewDialog::ShowHelp()
{
    OpenHelpTopic("batchjoin");
}
