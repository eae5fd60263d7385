/*
 * Builds and runs two dialogs that share one look: a list of command rows above a help button,
 * Cancel and OK. A launcher puts the dialog on the stack and hands its static BuildLayout to
 * RunDialog through a record; BuildLayout makes the controls, Create fills the list and OnOK
 * carries the result out. Select Effect posts the chosen row's id to the owner's window, while
 * Customize Context Menu edits a private copy of the checks and gives it back on OK. Both borrow
 * the caller's rows and use a list row number as an index into them.
 */
#include "tools/menus/command_dialogs.h"

#include "core/settings/settings_store.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// No count is passed with a column table; the entry with the null title closes it.
const LVColDynamicGlobal kEffectColumns[] = {
    {"Effect", 35, 0, false}, {"Description", 55, 0, true}, {nullptr, -1, 0, false}};
const LVColDynamicGlobal kMenuColumns[] = {
    {"Name", 35, 0, false}, {"Description", 55, 0, true}, {nullptr, -1, 0, false}};

// The launchers give the dialog this size and BuildListDialog places the controls by it, so both
// must use the same constants.
constexpr int kClientWidth = 1040;
constexpr int kClientHeight = 500;

// Only the Select Effect list is limited to one selected row. The buttons are placed from the
// right edge of the list: with at.x = 16, OK spans 924 to 1024 and Cancel 810 to 910.
void BuildListDialog(LWindow* window, int32_t listId, const LVColDynamicGlobal* columns, const char* key)
{
    const CommandListLayout at =
        LayoutCommandList(kClientWidth, kClientHeight, window->charWidthPixels, window->charHeightPixels);
    LListFlags flags;
    flags.singleSelection = listId == kSelectEffectListId;
    LListView::CreateAt(window, listId, flags, columns, key, at.x, at.y, at.width, at.height);
    LButton::CreatePushButtonAt(window, kCmdHelp, "", at.x, at.buttonY, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", kClientWidth - at.x - 100, at.buttonY, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", kClientWidth - at.x - 214, at.buttonY, 100, 21);
    if (!window->view)
        return;
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    LButton::SetCancelKey(window->view.get());
}

} // namespace

// The height is shared between three gaps of at.y, the button row and the list, which takes what
// is left. For 1040 x 500 and a cell of 8 x 16: x = 16, y = 15, width = 1008, button row 20,
// height = 500 - 20 - 45 = 435, buttonY = 465.
CommandListLayout LayoutCommandList(int width, int height, float unitWidth, float unitHeight)
{
    CommandListLayout at;
    at.x = int(std::lround(2 * unitWidth));
    at.y = int(std::lround(0.94 * unitHeight));
    at.width = width - 2 * at.x;
    const int buttons = int(std::lround(1.23 * unitHeight));
    at.height = height - buttons - 3 * at.y;
    at.buttonY = at.y + at.height + at.y;
    return at;
}

// ---- Select Effect ----

SelectEffectDlg::SelectEffectDlg(const std::vector<CommandListRow>* rows, int32_t recentId)
    : rows_(rows), recentId_(recentId)
{
}

void SelectEffectDlg::BuildLayout(LWindow* window, int, int, bool)
{
    if (window)
        BuildListDialog(window, kSelectEffectListId, kEffectColumns, "SelectEffect");
}

void SelectEffectDlg::Create()
{
    // Row 0 stands in when no row has the recent id.
    int32_t selected = 0;
    for (size_t i = 0; rows_ && i < rows_->size(); ++i) {
        const CommandListRow& row = (*rows_)[i];
        // Rows go in unfiltered and in the order of rows_, because OnOK uses the selected row
        // number as an index into it.
        LListView::AddRow(this, kSelectEffectListId, row.name.c_str(), row.description.c_str(), nullptr);
        if (row.id == recentId_ && selected == 0)
            selected = int32_t(i);
    }
    LListView::EndUpdates(this, kSelectEffectListId);
    if (rows_ && !rows_->empty()) {
        LListView::SelectRow(view.get(), kSelectEffectListId, selected);
        // The chosen row at the top: one row down for every row above it.
        if (LCocoaListViewImpl* list = LListView::Find(view.get(), kSelectEffectListId))
            list->scrollToRow(selected);
    }
}

void SelectEffectDlg::OnDestroy()
{
    if (view)
        LListView::Destroy(this, kSelectEffectListId);
    LLayoutWindow::OnDestroy();
}

// Without a selected row that lies inside rows_, nothing is posted and chosen keeps its value.
bool SelectEffectDlg::OnOK()
{
    const int32_t row = LListView::GetFirstSelectedRow(view.get(), kSelectEffectListId);
    if (!rows_ || row < 0 || size_t(row) >= rows_->size())
        return false;
    chosen = (*rows_)[size_t(row)].id;
    if (owner)
        PostCommandToViewWindow(owner, -1, chosen, 0);
    return true;
}

// ---- Customize Context Menu ----

CustomizeContextMenuDlg::CustomizeContextMenuDlg(const std::vector<CommandListRow>* rows,
                                                 std::vector<uint8_t>* checks)
    : rows_(rows), checks_(checks)
{
}

void CustomizeContextMenuDlg::BuildLayout(LWindow* window, int, int, bool)
{
    if (window)
        BuildListDialog(window, kCustomizeMenuListId, kMenuColumns, "CustomizeContextMenu");
}

void CustomizeContextMenuDlg::Create()
{
    // The copy has one byte per row whatever the length of checks: four rows with checks {1, 0}
    // start as {1, 0, 0, 0}, and surplus bytes are ignored.
    working_.assign(rows_ ? rows_->size() : 0, 0);
    for (size_t i = 0; checks_ && i < working_.size() && i < checks_->size(); ++i)
        working_[i] = (*checks_)[i] ? 1 : 0;
    LListView::SetHasCheckboxColumn(view.get(), kCustomizeMenuListId);
    for (size_t i = 0; rows_ && i < rows_->size(); ++i) {
        const CommandListRow& row = (*rows_)[i];
        const int32_t at =
            LListView::AddRow(this, kCustomizeMenuListId, row.name.c_str(), row.description.c_str(), nullptr);
        if (at >= 0)
            LListView::SetRowChecked(view.get(), kCustomizeMenuListId, at, working_[i] != 0);
    }
    LListView::EndUpdates(this, kCustomizeMenuListId);
    // Set after the initial checks, so that filling the list cannot reach OnCheckChanged.
    LListView::SetCheckStateChangeCommand(this, kCustomizeMenuListId, kCustomizeMenuChecked);
}

void CustomizeContextMenuDlg::OnDestroy()
{
    if (view)
        LListView::Destroy(this, kCustomizeMenuListId);
    LLayoutWindow::OnDestroy();
}

// The command does not tell which row changed, so every row is compared with working_, the last
// accepted state. A cleared box frees a place at once; a new one is accepted only while fewer than
// kSelectionMenuLimit are set.
void CustomizeContextMenuDlg::OnCheckChanged()
{
    int count = 0;
    for (uint8_t b : working_)
        count += b ? 1 : 0;
    for (size_t i = 0; i < working_.size(); ++i) {
        const bool checked = LListView::IsRowChecked(view.get(), kCustomizeMenuListId, int32_t(i));
        if (checked == (working_[i] != 0))
            continue;
        if (!checked) {
            working_[i] = 0;
            --count;
        } else if (count < kSelectionMenuLimit) {
            working_[i] = 1;
            ++count;
        } else {
            // With three boxes accepted, a fourth is cleared again and working_ stays as it was.
            // List and copy then agree, so a further report for this row would change nothing.
            LListView::SetRowChecked(view.get(), kCustomizeMenuListId, int32_t(i), false);
            char text[128];
            snprintf(text, sizeof text, "You are not allowed to add more than %d items", kSelectionMenuLimit);
            LMessageBox box(view.get(), text, "Checked Items Limit Exceeded");
            box.style = 1;
            box.Show();
        }
    }
}

void CustomizeContextMenuDlg::OnCommand(int command, int extra)
{
    if (command == kCustomizeMenuChecked) {
        OnCheckChanged();
        return;
    }
    LWindow::OnCommand(command, extra);
}

bool CustomizeContextMenuDlg::OnOK()
{
    // The caller's vector takes over the size of the row list as well as the values.
    if (checks_)
        *checks_ = working_;
    return true;
}

// ---- the launchers ----

bool RunSelectEffectDialog(platform::View* owner, const std::vector<CommandListRow>& rows)
{
    // The dialog keeps a pointer to rows, which must stay unchanged until RunDialog returns.
    SelectEffectDlg dialog(&rows, ReadSettingInt("ContextMenu", "RecentEffect0", 0));
    dialog.owner = owner;
    LDialogGenData record;
    SetDialogGenData(&record, kClientWidth, kClientHeight, "Select Effect", false,
                     SelectEffectDlg::BuildLayout);
    return dialog.RunDialog(owner, record);
}

bool RunCustomizeContextMenuDialog(platform::View* owner, const std::vector<CommandListRow>& rows,
                                   std::vector<uint8_t>* checks)
{
    CustomizeContextMenuDlg dialog(&rows, checks);
    LDialogGenData record;
    SetDialogGenData(&record, kClientWidth, kClientHeight, "Customize Context Menu", false,
                     CustomizeContextMenuDlg::BuildLayout);
    return dialog.RunDialog(owner, record);
}
