/*
 * Lets the user pick audio from a list of available items, put it in order and set the silence
 * between the pieces. Create moves the caller's items into available_, which leaves
 * parameters_->items empty to serve as the join list. From then on row n of the right-hand list
 * view stands for item n of that list, so each edit has to change both. Buttons, list
 * notifications and popup menu choices arrive as commands in OnCommand, while dragging reorders
 * through BeginRowDrag, DragOverRow and DropRowAt. OnOK has only the silence settings left to
 * store, as the items are already in place.
 */
#include "batch/join_dialog.h"

#include "audio/io/open/openable_extensions.h"
#include "batch/folder_files.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "core/text/string_list.h"
#include "core/text/string_long.h"
#include "editor/files/open_dialog.h"
#include "platform/ui/menu.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/paint/picture_ids.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

constexpr int32_t kJoinListRowImage = 325;
constexpr int32_t kJoinListPieceImage = 429;
static_assert(IsListedPicture(kJoinListRowImage) && IsListedPicture(kJoinListPieceImage),
              "a join list picture is not in picture_table.inc");
const unsigned kListImages[] = {kJoinListRowImage, kJoinListPieceImage, 0};

// The entry with a null title and width -1 closes the table, which is handed over without a count.
const LVColDynamicGlobal kFileColumns[] = {{"File", 40, 0, true}, {nullptr, -1, 0, false}};

} // namespace

// Cuts after the last slash of either kind, so "/a/b.wav*" shows as "b.wav*"; a name without one
// is shown whole.
std::string JoinRowText(const BatchJoinItem& item)
{
    const size_t cut = item.name.find_last_of("/\\");
    return cut == std::string::npos ? item.name : item.name.substr(cut + 1);
}

BatchJoinDialog::BatchJoinDialog(BatchJoinParameters* parameters) : parameters_(parameters)
{
    // The drag handler uses owner without a null check, so it is set here, before Create attaches
    // the handler to the list.
    drag_.owner = this;
}

BatchJoinDialog::~BatchJoinDialog() = default;

// Both lists are 388 wide, with the add buttons between them: the left list ends at 18 + 388 =
// 406, the buttons run from 412 to 559 and the right list starts at 565. The Join button ends at
// 842 + 100 = 942, level with the separator's end at 18 + 924.
void BatchJoinDialog::BuildLayout(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    const LTextStaticStyle style;
    LListFlags flags;
    LTextStatic::CreateAt(window, kJoinDialogAudioLabelId, "Audio List", style, x + 18, y + 14, 388, 21);
    LListView::CreateAt(window, kJoinDialogAudioListId, flags, kFileColumns, "BatchJoin", x + 18, y + 40, 388,
                        425);
    // This caption and the one of the "Remove" button last only until Create puts the menu symbol
    // in front.
    LButton::CreatePushButtonAt(window, kJoinDialogAddMenuId, "Add File(s)...", x + 18, y + 475, 194, 21);
    LButton::CreatePushButtonAt(window, kJoinDialogAddId, "Add >", x + 412, y + 182, 147, 21);
    LButton::CreatePushButtonAt(window, kJoinDialogAddAllId, "Add All >>", x + 412, y + 214, 147, 21);
    LTextStatic::CreateAt(window, kJoinDialogJoinLabelId, "Audio Files to Join", style, x + 565, y + 14, 388,
                          21);
    LListView::CreateAt(window, kJoinDialogJoinListId, flags, kFileColumns, "BatchJoining", x + 565, y + 40,
                        388, 425);
    LButton::CreateCheckBox(window, kJoinDialogSilenceOnId, "Insert silence between files (ms):", x + 565,
                            y + 478, 294, 21);
    LInputUpDown::CreateAt(window, kJoinDialogSilenceId, 0, x + 865, y + 475, 88, 21);
    LButton::CreatePushButtonAt(window, kJoinDialogRemoveMenuId, "Remove", x + 565, y + 507, 194, 21);
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 539, 924);
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 555, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 728, y + 555, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Join", x + 842, y + 555, 100, 21);
    if (!window->view)
        return;
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    LButton::SetCancelKey(window->view.get());
}

void BatchJoinDialog::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    for (int32_t list : {kJoinDialogAudioListId, kJoinDialogJoinListId})
        if (LCocoaListViewManager* m = LListView::Manager(v, list))
            m->setImages(kListImages);
    // Selection changes and double clicks get command ids of their own, so OnCommand can treat
    // them like button presses.
    LListView::SetSelectionChangeCommand(this, kJoinDialogAudioListId, kJoinDialogAudioSelection);
    LListView::SetDoubleClickCommand(this, kJoinDialogAudioListId, kJoinDialogAudioDoubleClick);
    LListView::SetSelectionChangeCommand(this, kJoinDialogJoinListId, kJoinDialogJoinSelection);
    LListView::SetDoubleClickCommand(this, kJoinDialogJoinListId, kJoinDialogJoinDoubleClick);
    drag_.Attach(this, kJoinDialogJoinListId);
    LListView::SetDragHandler(this, kJoinDialogJoinListId, &drag_);

    // The stored settings are read into a temporary; the caller's silence fields stay untouched
    // until OnOK.
    BatchJoinParameters stored;
    ReadBatchJoinSilenceSettings(&stored);
    LButton::SetState(v, kJoinDialogSilenceOnId, stored.insertSilence ? 1 : 0);
    LInputUpDown::SetRange(v, kJoinDialogSilenceId, 0, double(kMaxJoinSilenceMs));
    LInputUpDown::SetStep(v, kJoinDialogSilenceId, 100);
    LInputUpDown::SetValue(v, kJoinDialogSilenceId, double(stored.silenceMs));

    // The splice moves the nodes without copying and empties parameters_->items. Left there, the
    // candidates would already count as chosen for joining.
    if (parameters_)
        available_.splice(available_.end(), parameters_->items);
    for (const BatchJoinItem& item : available_)
        LListView::AddRowWithImage(v, kJoinDialogAudioListId, JoinRowText(item).c_str(), 1, 0);
    // With a first row selected, the UpdateControls call at the end can enable "Add >" right away.
    if (!available_.empty())
        LListView::SelectRow(v, kJoinDialogAudioListId, 0);
    LListView::EndUpdates(this, kJoinDialogAudioListId);
    LListView::DeleteAllRows(v, kJoinDialogJoinListId);

    char text[64];
    snprintf(text, sizeof text, "%s Add", "\xE2\x98\xB0"); // U+2630
    LButton::SetText(v, kJoinDialogAddMenuId, text);
    snprintf(text, sizeof text, "%s Remove", "\xE2\x98\xB0");
    LButton::SetText(v, kJoinDialogRemoveMenuId, text);
    // Comes last because it reads the rows, the selection and the check box set up above.
    UpdateControls();
}

void BatchJoinDialog::OnDestroy()
{
    // The lists are taken down before the base class does its own teardown, and the row indexes
    // are reset because they mean nothing without the rows.
    if (view) {
        LListView::Destroy(this, kJoinDialogAudioListId);
        LListView::Destroy(this, kJoinDialogJoinListId);
    }
    dragSource = -1;
    highlight_ = -1;
    LLayoutWindow::OnDestroy();
}

bool BatchJoinDialog::OnOK()
{
    if (!parameters_)
        return true;
    platform::View* v = view.get();
    // This can be true only when there is a view, so the read of the silence field below needs no
    // check of its own.
    parameters_->insertSilence = v && LButton::GetState(v, kJoinDialogSilenceOnId) == 1;
    // With the box off, silenceMs keeps the value it already had. With it on, a value outside the
    // range is pulled to the nearer end: -5 becomes 0.
    if (parameters_->insertSilence)
        parameters_->silenceMs =
            std::clamp<int64_t>(LInputUpDown::GetValue(v, kJoinDialogSilenceId), 0, kMaxJoinSilenceMs);
    WriteBatchJoinSilenceSettings(*parameters_);
    return true;
}

// Derives the enabled states afresh from the lists and the check box, so it has to run after a
// change to any of them. Join needs at least one row in the right-hand list.
void BatchJoinDialog::UpdateControls()
{
    platform::View* v = view.get();
    if (!v)
        return;
    const int32_t joinRows = LListView::GetRowCount(v, kJoinDialogJoinListId);
    LControl::Enable(this, kCmdOK, joinRows > 0);
    LControl::Enable(this, kJoinDialogAddId, LListView::GetSelectedCount(v, kJoinDialogAudioListId) > 0);
    LControl::Enable(this, kJoinDialogAddAllId, LListView::GetRowCount(v, kJoinDialogAudioListId) > 0);
    LInputUpDown::Enable(v, kJoinDialogSilenceId, LButton::GetState(v, kJoinDialogSilenceOnId) == 1);
    // Depends on rows, not on a selection, because the menu behind the button also offers "Remove
    // All"; the menu disables its "Remove" entry separately.
    LControl::Enable(this, kJoinDialogRemoveMenuId, joinRows > 0);
}

void BatchJoinDialog::ShowHelp()
{
    OpenHelpTopic("batchjoin");
}

std::vector<int32_t> BatchJoinDialog::SelectedRows(int32_t list)
{
    return LListView::GetSelectedRows(view.get(), list);
}

// Stores a copy, so the item stays available and can be added more than once. The item and its row
// are appended together to keep their positions equal; callers run EndUpdates after the last one.
void BatchJoinDialog::AppendToJoinList(const BatchJoinItem& item)
{
    if (!parameters_ || !view)
        return;
    parameters_->items.push_back(item);
    LListView::AddRowWithImage(view.get(), kJoinDialogJoinListId, JoinRowText(item).c_str(), 1, 0);
}

// Rebuilds every row from the items after a change of order. The old selection goes with the old
// rows, so a caller that wants one sets it afterwards.
void BatchJoinDialog::FillJoinList()
{
    if (!view || !parameters_)
        return;
    LListView::DeleteAllRows(view.get(), kJoinDialogJoinListId);
    for (const BatchJoinItem& item : parameters_->items)
        LListView::AddRowWithImage(view.get(), kJoinDialogJoinListId, JoinRowText(item).c_str(), 1, 0);
    LListView::EndUpdates(this, kJoinDialogJoinListId);
}

void BatchJoinDialog::AddSelected()
{
    const std::vector<int32_t> rows = SelectedRows(kJoinDialogAudioListId);
    int32_t index = 0;
    auto next = rows.begin();
    // Steps through the items and the selected rows side by side, which relies on ascending row
    // numbers. With rows {1, 3} the items at 1 and 3 are appended and the loop ends there; a row
    // out of order would never match and would hold up those after it.
    for (auto it = available_.begin(); it != available_.end() && next != rows.end(); ++it, ++index)
        if (*next == index) {
            AppendToJoinList(*it);
            ++next;
        }
    LListView::EndUpdates(this, kJoinDialogJoinListId);
    UpdateControls();
}

void BatchJoinDialog::RemoveSelected()
{
    if (!parameters_ || !view)
        return;
    const std::vector<int32_t> rows = SelectedRows(kJoinDialogJoinListId);
    if (rows.empty())
        return;
    // Goes from the last row to the first so that the remaining numbers stay valid. With rows {1,
    // 3}, removing 1 first would turn item 3 into item 2.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        if (*r >= int32_t(parameters_->items.size()))
            continue;
        parameters_->items.erase(std::next(parameters_->items.begin(), *r));
        LListView::DeleteRow(view.get(), kJoinDialogJoinListId, *r);
    }
    LListView::EndUpdates(this, kJoinDialogJoinListId);
    UpdateControls();
}

// Files with other extensions are passed over silently, which lets AddFolder offer everything it
// finds. The item holds just the path and a new id, and the same path may be added twice. Callers
// run UpdateControls once after their last file.
void BatchJoinDialog::AddFile(const std::string& path)
{
    if (!IsOpenableAudioExtension(LowerExtensionOf(path)) || !view)
        return;
    BatchJoinItem item;
    item.name = path;
    item.kind = kJoinItemDiskFile;
    item.id = NextBatchJoinItemId();
    available_.push_back(item);
    const int32_t row =
        LListView::AddRowWithImage(view.get(), kJoinDialogAudioListId, JoinRowText(item).c_str(), 1, 0);
    // Only the newest row stays selected, so after a batch that is the last file accepted.
    LListView::DeselectAll(view.get(), kJoinDialogAudioListId);
    LListView::SelectRow(view.get(), kJoinDialogAudioListId, row);
    LListView::EndUpdates(this, kJoinDialogAudioListId);
}

void BatchJoinDialog::AddFolder(const std::string& folder)
{
    // No skip function is given, so hidden files and folders are visited as well.
    for (const std::string& path : ListFilesBelow(folder))
        AddFile(path);
}

void BatchJoinDialog::BeginRowDrag(int32_t list)
{
    const std::vector<int32_t> rows = SelectedRows(kJoinDialogJoinListId);
    // Only the first selected row is moved, even when several are selected. A drag from the other
    // list, or one without a selection, leaves -1, which makes DropRowAt do nothing.
    dragSource = list == kJoinDialogJoinListId && !rows.empty() ? rows.front() : -1;
}

void BatchJoinDialog::DragOverRow(int32_t r)
{
    if (!view)
        return;
    // The drop position is shown by selecting its row, so during a drag the selection no longer
    // tells which row is being moved; dragSource keeps that. A negative r just clears the last
    // highlight.
    if (highlight_ >= 0)
        LListView::SetRowSelected(view.get(), kJoinDialogJoinListId, highlight_, false);
    highlight_ = r;
    if (r >= 0)
        LListView::SetRowSelected(view.get(), kJoinDialogJoinListId, r, true);
}

void BatchJoinDialog::DropRowAt(int32_t r)
{
    if (!parameters_ || !view)
        return;
    const int32_t count = int32_t(parameters_->items.size());
    if (dragSource < 0 || dragSource >= count) {
        dragSource = -1;
        return;
    }
    // A drop above the first row, or with a negative row, goes to the top, and one past the end
    // goes to the last place: with 4 items, row 9 becomes 3.
    const int32_t target = r < 1 ? 0 : std::min(r, count - 1);
    if (target != dragSource) {
        auto& items = parameters_->items;
        auto source = std::next(items.begin(), dragSource);
        // Linked in so that it ends at the target index.
        auto before = std::next(items.begin(), target > dragSource ? target + 1 : target);
        // Relinks the node without copying it. In A B C D, moving 0 to 2 links A before index 3
        // and gives B C A D; moving 3 to 1 links D before B and gives A D B C. The extra 1 on the
        // way down makes up for the source leaving its place.
        items.splice(before, items, source);
        FillJoinList();
        LListView::SelectRow(view.get(), kJoinDialogJoinListId, target);
    }
    // Forgotten without deselecting the row: its number may now belong to another item, and the
    // next drag must not clear that one's selection.
    highlight_ = -1;
    dragSource = -1;
}

void BatchJoinDialog::Drag::OnDragMove(int32_t, int32_t x, int32_t y)
{
    owner->DragOverRow(LListView::RowAtScreenPoint(owner, kJoinDialogJoinListId, x, y));
}

void BatchJoinDialog::PopUpMenu(int32_t button, const std::vector<std::pair<int32_t, const char*>>& items,
                                const std::vector<bool>& enabled)
{
    // This reference keeps the menu alive until TrackPopup returns; holder has only the raw
    // pointer.
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    LMenu holder;
    holder.menu = menu.get();
    holder.window = this;
    for (size_t i = 0; i < items.size(); ++i) {
        LMenu::AddCommand(&holder, items[i].first, items[i].second);
        // An entry without a flag counts as enabled, so the "Add" menu can pass an empty list.
        LCocoaMenuImpl::EnableItem(menu.get(), items[i].first, i < enabled.size() ? bool(enabled[i]) : true);
    }
    // Opens at the lower left corner of the button, in scaled pixels: a frame at 18, 475 with
    // height 21 and scale 2 gives x 36 and y 992. If the button is not found the position stays 0,
    // 0.
    int x = 0, y = 0;
    if (platform::View* b = view ? LControl::Find(view.get(), button) : nullptr) {
        const platform::Rect f = b->Frame();
        const double s = GetBackingScaleFactor(view.get());
        x = int(f.x * s);
        y = int((f.y + f.height) * s);
    }
    LMenu::TrackPopup(&holder, this, nullptr, false, x, y);
}

void BatchJoinDialog::BrowseFiles()
{
    std::string folder = ReadFolderSetting("OpenFileDir");
    LStringListTemplate<char> chosen;
    // folder goes in as the starting place and is read back below. A cancelled dialog returns
    // before the setting or the lists are touched.
    if (!ShowOpenFilesDialog(view.get(), &chosen, "Select Audio Files", &folder,
                             OpenAudioFilesFilter().c_str(), nullptr, false))
        return;
    if (!folder.empty())
        WriteSettingString(kSettingsCurrentUser, "Settings", "OpenFileDir", folder.c_str());
    for (uint64_t i = 0; i < chosen.Count(); ++i)
        AddFile(chosen[i]);
    UpdateControls();
}

void BatchJoinDialog::ChooseFolder()
{
    std::string folder = ReadFolderSetting("OpenFileDir");
    if (!ShowChooseFolderDialog(view.get(), &folder, "Locate folder:"))
        return;
    // The same setting serves BrowseFiles, so each of the two dialogs starts from the folder last
    // used in either.
    WriteSettingString(kSettingsCurrentUser, "Settings", "OpenFileDir", folder.c_str());
    AddFolder(folder);
    UpdateControls();
}

void BatchJoinDialog::OnCommand(int command, int extra)
{
    platform::View* v = view.get();
    switch (command) {
    case kJoinDialogAddMenuId:
        PopUpMenu(kJoinDialogAddMenuId,
                  {{kJoinDialogAddFiles, "Add File(s)..."}, {kJoinDialogAddFolder, "Add Folder..."}}, {});
        return;
    case kJoinDialogAddId:
    case kJoinDialogAudioDoubleClick:
        AddSelected();
        return;
    case kJoinDialogAddAllId:
        // Every press appends the whole list again, including items already chosen.
        for (const BatchJoinItem& item : available_)
            AppendToJoinList(item);
        LListView::EndUpdates(this, kJoinDialogJoinListId);
        UpdateControls();
        return;
    case kJoinDialogRemoveMenuId: {
        const bool selected = v && LListView::GetSelectedCount(v, kJoinDialogJoinListId) > 0;
        const bool rows = v && LListView::GetRowCount(v, kJoinDialogJoinListId) > 0;
        // The flags follow the order of the entries: "Remove" needs a selection, "Remove All" just
        // a row.
        PopUpMenu(kJoinDialogRemoveMenuId,
                  {{kJoinDialogRemove, "Remove"}, {kJoinDialogRemoveAll, "Remove All"}}, {selected, rows});
        return;
    }
    // A double click goes through the selection too, so it removes all selected rows.
    case kJoinDialogJoinDoubleClick:
    case kJoinDialogRemove:
        RemoveSelected();
        return;
    case kJoinDialogAudioSelection:
    case kJoinDialogJoinSelection:
    case kJoinDialogSilenceOnId:
        UpdateControls();
        return;
    case kJoinDialogAddFiles:
        BrowseFiles();
        return;
    case kJoinDialogAddFolder:
        ChooseFolder();
        return;
    case kJoinDialogRemoveAll:
        // Rows and items are cleared together; leaving either behind would break the match between
        // row numbers and list positions.
        if (v)
            LListView::DeleteAllRows(v, kJoinDialogJoinListId);
        if (parameters_)
            parameters_->items.clear();
        UpdateControls();
        return;
    default:
        // Ids without a case above, kCmdOK and kCmdCancel among them, are left to the base window.
        LWindow::OnCommand(command, extra);
    }
}

// The dialog works directly on parameters, which must outlive the call. Its item list has been
// emptied and refilled by the time this returns, whatever the answer, so the caller has to check
// the result before using it.
bool RunBatchJoinDialog(platform::View* owner, BatchJoinParameters* parameters)
{
    BatchJoinDialog dialog(parameters);
    LDialogGenData record;
    SetDialogGenData(&record, 960, 592, "Batch Join", false, BatchJoinDialog::BuildLayout);
    return dialog.RunDialog(owner, record);
}
