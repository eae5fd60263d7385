/*
 * Runs one pull-down that applies, saves and deletes presets, knowing its first three rows by
 * position and the others by text. BuildPresetRow fills it, and a change of selection arrives as a
 * command that leads to OnPresetSelected, which hands the chosen row to one of the derived
 * dialog's virtual methods. The rows on screen and builtInRows have to change together, because
 * the separator positions and the test for a user preset are worked out from builtInRows.
 * currentName holds the text of the row last taken or saved and is empty after a deletion.
 */
#include "effects/framework/dialogs/preset_effect_dialog.h"

#include "core/formats/rounding.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/text/string_functions.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kProduct = "Klangor";
constexpr size_t kBuiltInRowRoom = 255;

} // namespace

KRPresetEffectDialog::KRPresetEffectDialog(const LSoundSource& play, const LSoundSource& waveform,
                                           LSoundPlayer* player, const char* title, bool regenerate,
                                           int32_t restoreButton)
    : KREffectDialog(play, waveform, player, title, regenerate), restoreButtonId(restoreButton)
{
}

void KRPresetEffectDialog::Create()
{
    if (restoreButtonId > 0 && view) {
        LButton::CreatePushButton(this, restoreButtonId, kPresetRestoreRow);
        // The base learns of the button through extraButtonId, so this is set before its Create
        // runs.
        extraButtonId = restoreButtonId;
    }
    KREffectDialog::Create();
}

void KRPresetEffectDialog::AddBuiltInRow(const char* text)
{
    LPullDownList::AddItem(view.get(), kPresetRowComboId, text);
    if (builtInRows.size() < kBuiltInRowRoom)
        builtInRows.emplace_back(text);
}

bool KRPresetEffectDialog::IsBuiltInRow(const char* text) const
{
    // A null text is compared as an empty string. The match is exact, so a name that differs only
    // in case does not count as built in.
    return std::find(builtInRows.begin(), builtInRows.end(), text ? text : "") != builtInRows.end();
}

// Rows are added strictly in pull-down order: OnPresetSelected knows rows 0, 1 and 2 by index, and
// SavePreset inserts in front of the last two. builtInRows is emptied first so that a second build
// does not count its rows twice.
void KRPresetEffectDialog::BuildPresetRow(const char* const* factoryNames)
{
    platform::View* v = view.get();
    offersPresets = true;
    LTextStatic::CreateStyled(this, kPresetRowLabelId, "Preset:", LTextStaticStyle{});
    LPullDownList::Create(this, kPresetRowComboId);
    builtInRows.clear();
    AddBuiltInRow(kPresetSelectRow);
    AddBuiltInRow(kPresetRestoreRow);
    AddBuiltInRow(kPresetPreviousRow);
    for (const char* const* name = factoryNames; name && *name; ++name)
        AddBuiltInRow(*name);

    const int32_t count = GetUserPresetCount();
    if (count > 0) {
        char list[260];
        MakeListKey(list);
        // The user's names are stored under the numbers 0 to count - 1. An empty entry is passed
        // over, so a gap in the numbering adds no blank row.
        for (int32_t i = 0; i < count; ++i) {
            char number[16], stored[260], name[260];
            snprintf(number, sizeof number, "%d", i);
            ReadSettingString(kSettingsCurrentUser, list, number, "", stored);
            if (stored[0])
                LPullDownList::AddItem(v, kPresetRowComboId, UnescapePresetName(name, stored));
        }
    }
    AddBuiltInRow(kPresetSaveEntry);
    AddBuiltInRow(kPresetDeleteEntry);
    UpdateSeparators();
    LPullDownList::SetSelectedIndex(v, kPresetRowComboId, 0);
    LPullDownList::SetSelectionChangeCommand(v, kPresetRowComboId, kPresetRowChangedCommand);
}

void KRPresetEffectDialog::UpdateSeparators()
{
    platform::View* v = view.get();
    if (!v || builtInRows.size() < 3)
        return;
    LPullDownList::ClearSeparators(v, kPresetRowComboId);
    // Two of the built-in rows close the list, so count - 3 is the last row before the user
    // presets. With 4 factory and 2 user presets there are 9 built-in rows and 11 items: the
    // separators go to row 6, the last factory row, and row 8, the last user row. Without user
    // presets both would be row 6, so the second is left out.
    LPullDownList::InsertSeparator(v, kPresetRowComboId, BuiltInRowCount() - 3);
    const int items = LPullDownList::GetItemCount(v, kPresetRowComboId);
    // The rows between the built-in ones are the user presets.
    if (items - BuiltInRowCount() >= 1)
        LPullDownList::InsertSeparator(v, kPresetRowComboId, items - 3);
}

// Swaps the text of row 1 for the flat entry, once per dialog, when flatWanted is set and
// flatBlocked is not. The number of rows stays the same, so no separator has to move.
void KRPresetEffectDialog::ShowFlatEntry()
{
    if (flatEntryShown || !flatWanted || flatBlocked || !view)
        return;
    platform::View* v = view.get();
    const int selected = LPullDownList::GetSelectedIndex(v, kPresetRowComboId);
    // The new entry goes in at 1 and pushes the old one to 2, where it is deleted. The selected
    // index is read before and set again after, as both steps shift rows.
    LPullDownList::InsertItem(v, kPresetRowComboId, kPresetFlatEntry, 1);
    LPullDownList::DeleteItem(v, kPresetRowComboId, 2);
    LPullDownList::SetSelectedIndex(v, kPresetRowComboId, selected);
    // Keeps the record in step, so that IsBuiltInRow knows the new text.
    if (builtInRows.size() > 1)
        builtInRows[1] = kPresetFlatEntry;
    flatEntryShown = true;
}

// Falls back to row 0 when no preset is current or its name is no longer in the list.
void KRPresetEffectDialog::SelectCurrentRow()
{
    const int row = currentName[0] ? LPullDownList::FindItem(view.get(), kPresetRowComboId, currentName) : -1;
    LPullDownList::SetSelectedIndex(view.get(), kPresetRowComboId, std::max(row, 0));
}

void KRPresetEffectDialog::OnPresetSelected()
{
    platform::View* v = view.get();
    if (!offersPresets || !v)
        return;
    const int row = LPullDownList::GetSelectedIndex(v, kPresetRowComboId);
    if (row < 0) {
        LPullDownList::SetSelectedIndex(v, kPresetRowComboId, 0);
        return;
    }
    char text[260] = {};
    LPullDownList::GetItemText(v, kPresetRowComboId, row, text);
    // The save and delete rows are recognised by text because their index moves with the number of
    // user presets.
    if (strcmp(text, kPresetSaveEntry) == 0) {
        SavePreset();
        return;
    }
    if (strcmp(text, kPresetDeleteEntry) == 0) {
        DeletePreset();
        // The pull-down still shows the delete row here. This brings back the current preset, or
        // row 0 when the deletion went through and emptied currentName.
        SelectCurrentRow();
        return;
    }
    // Row 1 applies again when chosen again, whichever text it shows.
    if (strcmp(text, currentName) == 0 && row != 1)
        return;
    // The name is recorded before anything is applied, and also for row 0, which applies no
    // values. Choosing a preset again after row 0 therefore applies it again.
    FormatToBuffer(currentName, sizeof currentName, "%s", text);
    if (row == 0)
        return;
    waveformStale = true;
    if (row == 2) {
        RestorePreviouslyUsed();
    } else if (row == 1) {
        RestoreDefaults();
    } else if (IsBuiltInRow(text)) {
        ApplyFactoryPreset(text);
    } else {
        char key[260];
        ReadPresetValues(MakePresetKey(key, text));
    }
    ShowFlatEntry();
}

// Asks again until a name is saved or the prompt is cancelled: a blank name, a built-in name and a
// declined overwrite all lead back to the prompt.
void KRPresetEffectDialog::SavePreset()
{
    platform::View* v = view.get();
    if (!v)
        return;
    for (;;) {
        char name[260] = {};
        if (!AskForText(name, kPresetNamePrompt, v, nullptr, promptHelpTopic, "OK")) {
            // Nothing saved: the row of the current preset comes back.
            SelectCurrentRow();
            return;
        }
        TrimSpaces(name);
        if (!name[0])
            continue;
        char text[1024];
        // Tested before the search for an existing row, so a built-in row is never offered for
        // overwriting. A user preset with such a name would be taken for the built-in row in
        // OnPresetSelected.
        if (IsBuiltInRow(name)) {
            FormatToBuffer(
                text, sizeof text,
                "You are not allowed to have a user preset name '%s' same as %s's given preset name", name,
                kProduct);
            LMessageBox box(v, text, "Invalid Preset Name");
            box.Show();
            continue;
        }
        const int existing = LPullDownList::FindItem(v, kPresetRowComboId, name);
        if (existing >= 0) {
            FormatToBuffer(text, sizeof text, "The preset '%s' already exists. Do you want to overwrite it?",
                           name);
            LMessageBox box(v, text, "Preset Already Exists");
            FormatToBuffer(box.button1, sizeof box.button1, "%s", "Overwrite");
            FormatToBuffer(box.button2, sizeof box.button2, "%s", "No");
            if (box.Show() != 1)
                continue;
        }
        FormatToBuffer(currentName, sizeof currentName, "%s", name);
        // Only a new name is entered in the stored list; overwriting replaces just the values.
        // With a count of 3, the count becomes 4 and the name goes under "3", the last number
        // BuildPresetRow will read.
        if (existing < 0) {
            char list[260], number[16], escaped[260];
            MakeListKey(list);
            const int32_t count = ReadSettingInt(list, "PresetCount", 0);
            WriteSettingInt(list, "PresetCount", count + 1);
            snprintf(number, sizeof number, "%d", count);
            WriteSettingString(kSettingsCurrentUser, list, number, EscapePresetName(escaped, name));
        }
        char key[260];
        WritePresetValues(MakePresetKey(key, name));
        if (existing >= 0) {
            LPullDownList::SetSelectedIndex(v, kPresetRowComboId, existing);
        } else {
            const int items = LPullDownList::GetItemCount(v, kPresetRowComboId);
            // items - 2 is the index of the save row, so the new preset lands after the other user
            // presets. With 11 items it becomes row 9.
            const int row = LPullDownList::InsertItem(v, kPresetRowComboId, name, items - 2);
            LPullDownList::SetSelectedIndex(v, kPresetRowComboId, row);
            UpdateSeparators();
        }
        OnPresetSaved();
        return;
    }
}

void KRPresetEffectDialog::DeletePreset()
{
    platform::View* v = view.get();
    if (!v || !currentName[0])
        return;
    const int row = LPullDownList::FindItem(v, kPresetRowComboId, currentName);
    // Covers a name that is not found (a negative row) as well as the three fixed rows at the top,
    // which are refused without a message.
    if (row < 3)
        return;
    char text[1024];
    if (IsBuiltInRow(currentName)) {
        FormatToBuffer(
            text, sizeof text,
            "You can't delete the '%s' Preset. You are only allowed to delete the user-defined presets.",
            kProduct);
        LMessageBox box(v, text, "Delete Not Permitted");
        box.Show();
        return;
    }
    FormatToBuffer(text, sizeof text, "Delete preset '%s'?", currentName);
    LMessageBox box(v, text, kPresetDeleteEntry);
    FormatToBuffer(box.button1, sizeof box.button1, "%s", "Delete");
    FormatToBuffer(box.button2, sizeof box.button2, "%s", "Cancel");
    if (box.Show() != 1)
        return;
    DeleteStoredPreset(currentName);
    LPullDownList::DeleteItem(v, kPresetRowComboId, row);
    LPullDownList::SetSelectedIndex(v, kPresetRowComboId, 0);
    currentName[0] = '\0';
    UpdateSeparators();
}

void KRPresetEffectDialog::OnCommand(int command, int extra)
{
    if (command == kPresetRowChangedCommand) {
        OnPresetSelected();
        return;
    }
    if (restoreButtonId > 0 && command == restoreButtonId) {
        // Selecting row 1 and running the handler gives the button the same path as the pull-down.
        // Pressing it repeatedly works because row 1 is exempt from the check for an unchanged
        // name.
        LPullDownList::SetSelectedIndex(view.get(), kPresetRowComboId, 1);
        OnPresetSelected();
        return;
    }
    KREffectDialog::OnCommand(command, extra);
}

void KRPresetEffectDialog::GetPresetColumns(int32_t* labelX, int32_t* labelWidth, int32_t* controlX,
                                            int32_t* controlWidth)
{
    const double a = charWidthPixels;
    int w = 0, h = 0;
    GetSize(&w, &h);
    const int32_t margin = RoundAddHalfTruncate(2 * a), gap = RoundAddHalfTruncate(1.25 * a);
    // With a character width of 8 and a window 400 wide, the margin is 16, the gap 10 and each
    // column (400 - 32 - 10) / 2 = 179, so the control starts at 205. A window too narrow for the
    // margins gives columns of width 0, not a negative one.
    const int32_t half = std::max(0, (w - 2 * margin - gap) / 2);
    *labelX = margin;
    *labelWidth = half;
    *controlX = margin + half + gap;
    *controlWidth = half;
}

void KRPresetEffectDialog::LayoutBelowControls(LGUILayoutTable* table, int)
{
    if (!LControl::Find(view.get(), kPresetRowComboId))
        return;
    int32_t labelX = 0, labelWidth = 0, controlX = 0, controlWidth = 0;
    GetPresetColumns(&labelX, &labelWidth, &controlX, &controlWidth);
    const double line = charHeightPixels;
    const int32_t high = RoundAddHalfTruncate(1.23 * line);
    table->BeginRow();
    // A nested table across all columns keeps the preset row's widths apart from those of the
    // dialog's own controls. The span is at least 1, even if the table has no cells yet.
    auto* row = new LGUILayoutNestedTable(this);
    row->horizontalWeight = 100;
    row->columnSpan = std::max(1, table->GetMaxCellsPerRow());
    table->AddCell(row);
    table->EndRow();
    row->BeginRow();
    row->AddCell(new LGUILayoutCell(labelX, 0, 0, 0));
    row->AddCell(new LGUILayoutControlCell(kPresetRowLabelId, labelWidth, high, 0, 0));
    row->AddCell(new LGUILayoutCell(std::max(0, controlX - labelX - labelWidth), 0, 0, 0));
    row->AddCell(new LGUILayoutControlCell(kPresetRowComboId, controlWidth, high, 0, 0));
    row->AddCell(new LGUILayoutCell(0, 0, 100, 0));
    row->EndRow();
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
    table->EndRow();
}
