/*
 * Manages the filter settings windows behind an equaliser panel's built-in shapes and builds the
 * preset row that chooses among them. Eight shape numbers share four window objects, which belong
 * to EQPanelOptionWindows and are reused, so one shape's window may have to be closed before
 * another opens. Numbers collects a shape's values from the same objects. The preset functions
 * depend on the order of the list: built-in shapes, user presets, then the save and delete
 * entries.
 */
#include "effects/framework/equaliser/eq_panel_options.h"

#include "effects/framework/base/effect_presets.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/controls.h"

#include <cstdio>

EQPanelOptionWindows::~EQPanelOptionWindows()
{
    CloseAll();
}

// Shapes 1, 2 and 6 share the band window, 3 and 4 the pass window, and 7 and 8 the shelf window.
// Null means that the preset has no options.
EQFilterSettingsWindow* EQPanelOptionWindows::For(int k)
{
    switch (k) {
    case 1:
    case 2:
    case 6:
        return &bandPass;
    case 5:
        return &notch;
    case 3:
    case 4:
        return &highPass;
    case 7:
    case 8:
        return &highShelf;
    default:
        return nullptr;
    }
}

EQFilterSettingsWindow* EQPanelOptionWindows::Open(int k, LWindow* owner)
{
    EQFilterSettingsWindow* w = For(k);
    if (!w)
        return nullptr;
    // The band window serves three shapes with three key families: it is
    // made again rather than left showing another shape's numbers.
    if (w->IsAlive())
        w->DestroyWindow();
    // The shape has to be set before the window is created.
    if (w == &bandPass)
        bandPass.shapeIndex = k;
    // For has accepted k by now, so it lies between 1 and 8 and can index the preset table.
    std::snprintf(w->title, sizeof w->title, "%s Options", kEQBuiltInPresets[k].text);
    w->owner = owner;
    if (!w->CreateFromGenData(w->Record()))
        return nullptr;
    w->PrepareAndShow(kPositionOnScreen, true);
    return w;
}

// Values a shape doesn't use are passed as 0, such as the slope and amplitude of shape 5. A preset
// without options gives an empty result.
EQShapeNumbers EQPanelOptionWindows::Numbers(int k)
{
    switch (k) {
    case 1:
    case 2:
    case 6:
        return MakeShapeNumbers(k, bandPass.StartFrequency(), bandPass.EndFrequency(), bandPass.Slope(),
                                bandPass.Amplitude());
    case 5:
        return MakeShapeNumbers(k, notch.StartFrequency(), notch.EndFrequency(), 0, 0);
    case 3:
    case 4:
        return MakeShapeNumbers(k, highPass.Frequency(), 0, highPass.Slope(), 0);
    case 7:
    case 8:
        return MakeShapeNumbers(k, highShelf.Frequency(), 0, highShelf.Slope(), highShelf.Amplitude());
    default:
        return {};
    }
}

void EQPanelOptionWindows::CloseAll()
{
    for (EQFilterSettingsWindow* w :
         {static_cast<EQFilterSettingsWindow*>(&bandPass), static_cast<EQFilterSettingsWindow*>(&notch),
          static_cast<EQFilterSettingsWindow*>(&highPass),
          static_cast<EQFilterSettingsWindow*>(&highShelf)}) {
        // The owner is cleared first, so the window no longer points to the panel while it is
        // being destroyed.
        w->owner = nullptr;
        if (w->IsAlive())
            w->DestroyWindow();
    }
}

int CreateEQPanelPresetRow(EQDialogBase* panel, const char* listName, int32_t processPreset)
{
    platform::View* v = panel->view.get();
    panel->AttachPresetOwner(panel, listName, "equalizer");
    LTextStatic::CreateStyled(panel, kEQPanelPresetLabelId, "Preset:", LTextStaticStyle{});
    LPullDownList::Create(panel, kEQPanelPresetListId);
    // The built-in presets go in first, so that a preset's number is also its position in the
    // list.
    for (const EQBuiltInPreset& p : kEQBuiltInPresets)
        LPullDownList::AddItem(v, kEQPanelPresetListId, p.text);
    panel->AddUserPresets();
    LPullDownList::AddItem(v, kEQPanelPresetListId, kPresetSaveEntry);
    LPullDownList::AddItem(v, kEQPanelPresetListId, kPresetDeleteEntry);
    panel->UpdateSeparators();
    LPullDownList::SetSelectionChangeCommand(v, kEQPanelPresetListId, kEQPanelPresetCommand);
    // A number outside the built-in range, such as -1, selects the first entry.
    const int index = processPreset >= 0 && processPreset < kEQBuiltInPresetCount ? int(processPreset) : 0;
    LPullDownList::SetSelectedIndex(v, kEQPanelPresetListId, index);
    panel->selectedPreset = index;
    LButton::CreateCoolButton(panel, kEQPanelSettingsId, "Settings...");
    LButton::CreateCoolButton(panel, kEQPanelResetId, "Reset");
    LControl::SetToolTip(panel, kEQPanelSettingsId, kEQPanelSettingsTip, nullptr, 0);
    LControl::SetToolTip(panel, kEQPanelResetId, kEQPanelResetTip, nullptr, 0);
    return index;
}

void ChooseEQPanelUserEntry(EQDialogBase* panel, int i)
{
    LControl::Enable(panel, kEQPanelSettingsId, false);
    // The last two entries are the save and delete commands. In a list of 12, entries up to 9 are
    // applied as presets, while 10 and 11 go to OnComboChanged.
    if (i < LPullDownList::GetItemCount(panel->view.get(), kEQPanelPresetListId) - 2)
        panel->ApplySelectedPreset();
    else
        panel->OnComboChanged();
}
