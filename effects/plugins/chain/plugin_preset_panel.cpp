/*
 * Shows a PluginPresetList as a bar of controls and carries its results to the enclosing window.
 * Commands from the buttons and the menu reach OnCommand, which passes them to the list and then
 * copies its rows and selection back into the pull-down. Results travel the other way: the list
 * calls Notify, which walks up the views to the next window and sends it a message. Create must
 * have run before the controls can be updated, and OnDestroy takes the bar back to the state
 * before it.
 */
#include "effects/plugins/chain/plugin_preset_panel.h"

#include "core/formats/rounding.h"

#include "audio/stream/sound_process.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/menus/menu.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int32_t kFirstPluginTypeId = 16384;
constexpr int32_t kAudioUnitTypeId = 32766;

} // namespace

// The callback holds this panel's address, so the panel must stay where it was built for as long
// as list_ may call it. The list has no owner view until Create supplies one.
PluginPresetPanel::PluginPresetPanel(LSoundProcess* effect)
    : effect_(effect),
      list_(effect, nullptr, [this](int32_t message, int32_t index, const LSoundPluginPreset* preset) {
          Notify(message, index, preset);
      })
{
}

PluginPresetPanel::~PluginPresetPanel()
{
    // Done here while the object is still a PluginPresetPanel: from the base destructor a virtual
    // OnDestroy would no longer reach this class's version.
    if (IsAlive())
        DestroyWindow();
}

bool PluginPresetPanel::ShowsSaveAndDelete(const LSoundProcess* effect)
{
    // One exact type id is asked for here, while the test for the advanced options takes in that
    // id and the whole range from kFirstPluginTypeId up.
    return effect && effect->GetTypeId() == kAudioUnitTypeId && effect->IsUsable();
}

bool PluginPresetPanel::ShowsAdvancedOptions(const LSoundProcess* effect)
{
    return effect && effect->GetTypeId() >= kFirstPluginTypeId && effect->IsUsable();
}

void PluginPresetPanel::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    list_.SetOwner(v);
    LTextStatic::CreateStyled(this, kPresetLabelId, "Presets:", LTextStaticStyle{});
    LPullDownList::Create(this, kPresetPopupId);
    LPullDownList::SetSelectionChangeCommand(v, kPresetPopupId, kPresetSelectionChanged);
    LButton::CreateCoolButton(this, kPresetSaveId, "Save As New Preset...");
    LButton::CreateCoolButton(this, kPresetDeleteId, "Delete Preset");
    LButton::CreateCoolButton(this, kPresetAdvancedId, "Advanced Options...");
    LButton::CreateCoolButton(this, kPresetResetId, "Reset");
    for (int32_t id : {kPresetSaveId, kPresetDeleteId, kPresetAdvancedId, kPresetResetId})
        LButton::SetBorderOnlyOnHover(this, id, true);
    // The layout measures the label text and the buttons' ideal widths, so the controls must exist
    // by now.
    BuildLayout();
    // Set before FillList, whose call to UpdateControls returns at once while built_ is false.
    built_ = true;
    FillList();
}

void PluginPresetPanel::BuildLayout()
{
    // Sizes follow the font. With characters 8 wide and 16 high, a row is 1.23 * 16 = 19.68, so 20
    // pixels high, the pull-down asks for 192 and a button gets at least 48, more if its text
    // needs it.
    const double C = charWidthPixels, L = charHeightPixels;
    char text[260];
    auto textWidth = [&](int32_t id) {
        return LControl::MeasureTextWidth(this, id, LControl::GetText(this, id, text)) +
               RoundAddHalfTruncate(C);
    };
    auto buttonWidth = [&](int32_t id) {
        return std::max(LButton::GetIdealWidth(this, id), RoundAddHalfTruncate(6 * C));
    };
    const int rowH = RoundAddHalfTruncate(1.23 * L);
    LGUILayoutTable* root =
        rootTable.ResetWithMargins(RoundAddHalfTruncate(C), RoundAddHalfTruncate(0.3 * L),
                                   RoundAddHalfTruncate(C), RoundAddHalfTruncate(0.3 * L));
    LGUILayoutTable* row = AddWeightedNestedTable(root, this, 0.3);
    row->BeginRow();
    row->AddControl(kPresetLabelId, textWidth(kPresetLabelId), rowH, 0, 0);
    row->AddControl(kPresetPopupId, RoundAddHalfTruncate(24 * C), rowH, 100, 0);
    row->AddStandardSpacing();
    // These three cells are kept because UpdateControls hides and shows them later; the label, the
    // pull-down and "Reset" stay visible.
    saveCell_ = row->AddControl(kPresetSaveId, buttonWidth(kPresetSaveId), rowH, 0, 0);
    deleteCell_ = row->AddControl(kPresetDeleteId, buttonWidth(kPresetDeleteId), rowH, 0, 0);
    advancedCell_ = row->AddControl(kPresetAdvancedId, buttonWidth(kPresetAdvancedId), rowH, 0, 0);
    row->AddControl(kPresetResetId, buttonWidth(kPresetResetId), rowH, 0, 0);
    row->CloseRow();
    root->CloseRow();
}

void PluginPresetPanel::OnDestroy()
{
    built_ = false;
    // The cells go with the table's rows, so the pointers are cleared too; ShowButton tests them
    // for null.
    saveCell_ = deleteCell_ = advancedCell_ = nullptr;
    rootTable.DeleteRows();
    list_.SetOwner(nullptr);
    LEmbeddedWindow::OnDestroy();
}

// Hides both the layout cell and the view. The cell decides whether the table leaves room, the
// view whether the button is drawn. An id other than save and delete is taken as the advanced
// button.
void PluginPresetPanel::ShowButton(int32_t id, bool show)
{
    LGUILayoutCell* cell = id == kPresetSaveId     ? saveCell_
                           : id == kPresetDeleteId ? deleteCell_
                                                   : advancedCell_;
    if (cell)
        cell->visible = show;
    if (platform::View* button = LControl::Find(view.get(), id))
        LControl::ShowView(button, show);
}

void PluginPresetPanel::UpdateControls()
{
    if (!built_ || !view)
        return;
    const bool saveDelete = ShowsSaveAndDelete(effect_);
    const bool advanced = ShowsAdvancedOptions(effect_);
    // Compared before the ShowButton calls below overwrite the cells' visible marks; afterwards no
    // difference would be left to find. The bar is laid out again only if the set of buttons
    // changed.
    const bool changed =
        saveCell_ && (saveCell_->visible != saveDelete || advancedCell_->visible != advanced);
    ShowButton(kPresetSaveId, saveDelete);
    ShowButton(kPresetDeleteId, saveDelete);
    ShowButton(kPresetAdvancedId, advanced);
    LControl::Enable(this, kPresetDeleteId, list_.CanDelete());
    if (changed && isOpen)
        RelayoutToViewSize();
}

void PluginPresetPanel::ShowRows()
{
    platform::View* v = view.get();
    if (!v)
        return;
    LPullDownList::DeleteAllItems(v, kPresetPopupId);
    for (const std::string& row : list_.Rows())
        LPullDownList::AddItem(v, kPresetPopupId, row.c_str());
    // A negative selection is not passed on to the pull-down.
    if (list_.Selected() >= 0)
        LPullDownList::SetSelectedIndex(v, kPresetPopupId, list_.Selected());
}

void PluginPresetPanel::FillList()
{
    // The list comes first: ShowRows copies its rows, and UpdateControls asks it whether the
    // selected row can be deleted.
    list_.FillList();
    ShowRows();
    UpdateControls();
}

void PluginPresetPanel::ShowAdvancedMenu()
{
    LMenu holder;
    holder.window = this;
    // The holder stores a plain pointer, so this reference has to live until TrackPopup returns.
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    holder.menu = menu.get();
    LMenu::AddCommand(&holder, kPresetExportId, "Export Preset");
    LMenu::AddCommand(&holder, kPresetImportId, "Import Preset");
    LPoint at;
    GetMouseScreenPosition(&at);
    LMenu::TrackPopup(&holder, this, nullptr, true, at.x, at.y);
}

void PluginPresetPanel::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kPresetAdvancedId:
        ShowAdvancedMenu();
        return;
    case kPresetSelectionChanged:
        // The pull-down already shows the new row, so only the list is told; it needs no refill.
        list_.OnSelectionChanged(LPullDownList::GetSelectedIndex(view.get(), kPresetPopupId));
        UpdateControls();
        return;
    case kPresetSaveId:
    case kPresetDeleteId:
    case kPresetExportId:
    case kPresetImportId:
    case kPresetResetId:
        list_.OnCommand(command);
        // The list may have been refilled or reselected; the pull-down follows it.
        ShowRows();
        UpdateControls();
        return;
    default:
        LEmbeddedWindow::OnCommand(command, extraDetail);
    }
}

void PluginPresetPanel::Notify(int32_t message, int32_t index, const LSoundPluginPreset* preset)
{
    // The settings pane: the nearest window above the panel's own view.
    platform::View* outer = OuterView();
    // The search starts above the outer view and skips this panel, so the message can't come back
    // to its sender.
    for (platform::View* v = outer ? outer->Superview() : nullptr; v; v = v->Superview())
        if (LWindow* owner = GetBoundWindow(v); owner && owner != this) {
            if (!owner->view)
                return;
            // For a user preset the pointer itself travels as the number. It refers to a local of
            // OnSelectionChanged, so the receiver must use or copy the preset during the call.
            const int64_t p1 = message == kPresetMessageUser ? reinterpret_cast<int64_t>(preset) : index;
            SendInterWinMessage(owner->view.get(), message, p1, 0);
            return;
        }
}
