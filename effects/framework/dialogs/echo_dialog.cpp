/*
 * Edits an echo's time and gain through two slider rows and a preset list, writing changes
 * straight into the caller's echo object, so OnOK has nothing left to store. A value set by code
 * takes the same path as a slider move: SetTime or SetGain sets the row and sends its command, and
 * OnCommand copies the row into the object and calls ValuesChanged. The object may be null:
 * previews then pass the input through and no preset values are written. The opening values are
 * kept apart so that preset row 0 can bring them back.
 */
#include "effects/framework/dialogs/echo_dialog.h"

#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>
#include <climits>
#include <cstdio>

// The index here is also the row in the preset list, so the order must match what BuildControls
// adds. The zeros of row 0 are never applied: OnCommand takes that row to mean the opening values.
const EchoPreset kEchoPresets[kEchoFactoryRows] = {
    {"Select Preset", 0, 0},
    {"Living Room", 50, 10},
    {"Cave", 400, 40},
    {"Grand Canyon", 750, 75},
};

namespace {

// Keeps a time in the range the object may hold: 0 becomes 1 and 5000 becomes 4000.
int64_t ObjectTime(int64_t ms)
{
    return std::clamp<int64_t>(ms, 1, 4000);
}

// Saturates instead of wrapping: 5000000000 becomes 2147483647, where a bare cast would give an
// unrelated number.
int32_t ToInt(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

// The opening values are copied now, because the object itself changes with the first edit.
// Without an object they are 1000 ms and 50 %.
EchoDialog::EchoDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                       EchoProcess* echo)
    : KREffectDialog(play, waveform, player, kEchoDialogTitle, true), echo(echo),
      openingTime(echo ? ToInt(echo->time) : 1000), openingGain(echo ? int16_t(echo->gain) : 50)
{
    promptHelpTopicForPresets = "echo";
}

EchoDialog::~EchoDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void EchoDialog::Destroy()
{
    if (timeWindow.IsAlive())
        timeWindow.DestroyWindow();
    if (gainWindow.IsAlive())
        gainWindow.DestroyWindow();
    KREffectDialog::Destroy();
}

void EchoDialog::ShowHelp()
{
    OpenHelpTopic("echo");
}

// Before the row has a view no command is sent, so the echo object keeps its old time.
void EchoDialog::SetTime(int32_t ms)
{
    timeWindow.SetValue(ms);
    if (timeWindow.view)
        SendCommandToOwner(timeWindow.view.get(), kEchoTimeId);
}

void EchoDialog::SetGain(int32_t percent)
{
    gainWindow.SetValue(percent);
    if (gainWindow.view)
        SendCommandToOwner(gainWindow.view.get(), kEchoGainId);
}

void EchoDialog::BuildControls()
{
    platform::View* v = view.get();
    const LTextStaticStyle plain{};
    timeWindow.CreateAtPlaceholder(this, kEchoTimeId);
    LTextStatic::CreateStyled(this, kEchoTimeLabelId, "Echo Time (ms):", plain);
    LTextStatic::CreateStyled(this, kEchoGainLabelId, "Echo Gain (%):", plain);
    gainWindow.CreateAtPlaceholder(this, kEchoGainId);
    LTextStatic::CreateStyled(this, kEchoPresetLabelId, "Preset:", plain);
    LPullDownList::Create(this, kEchoPresetComboId);
    for (const EchoPreset& p : kEchoPresets)
        LPullDownList::AddItem(v, kEchoPresetComboId, p.name);
    if (offersPresets)
        AddUserPresets();
    LPullDownList::SetSelectedIndex(v, kEchoPresetComboId, 0);
    LPullDownList::SetSelectionChangeCommand(v, kEchoPresetComboId, kEffectPresetChangedCommand);
    if (echo) {
        SetTime(ToInt(echo->time));
        SetGain(echo->gain);
    }
}

void EchoDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    const int32_t label = RoundAddHalfTruncate(17 * a);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    auto gap = [&] {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
        table->EndRow();
    };
    AddLabelWindowRowWeighted(table, this, kEchoTimeLabelId, label, &timeWindow,
                              RoundAddHalfTruncate(1.29 * line), 100);
    gap();
    AddLabelWindowRowWeighted(table, this, kEchoGainLabelId, label, &gainWindow,
                              RoundAddHalfTruncate(1.29 * line), 100);
    gap();
    AddLabelLineControlRowWeighted(table, this, kEchoPresetLabelId, label, kEchoPresetComboId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
    // An empty row with full weight takes the spare height, so the rows above keep their own
    // heights when the dialog grows.
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, 0, 100, 100));
    table->EndRow();
}

void EchoDialog::OnCommand(int command, int extra)
{
    platform::View* v = view.get();
    // Row and item count are read before the base handles the command, since saving or deleting a
    // preset there can change the list.
    const int chosen = LPullDownList::GetSelectedIndex(v, kEchoPresetComboId);
    const int items = LPullDownList::GetItemCount(v, kEchoPresetComboId);
    KREffectDialog::OnCommand(command, extra);
    switch (command) {
    case kEchoTimeId:
        if (echo)
            echo->time = ObjectTime(timeWindow.GetValue());
        ValuesChanged();
        return;
    case kEchoGainId:
        if (echo)
            echo->gain = gainWindow.GetValue();
        ValuesChanged();
        return;
    // The last two rows are actions, not presets. With four factory rows and one user preset the
    // list has 7 items: row 4 is applied, while rows 5 and 6 return early.
    case kEffectPresetChangedCommand: {
        // "Save Preset..." and "Delete Preset" are the base's alone: a
        // cancelled save must not fall back to the opening values.
        if (chosen >= items - 2)
            return;
        const int row = chosen;
        if (row == 0) {
            SetTime(openingTime);
            SetGain(openingGain);
            // Written directly as well, so the object gets the opening time even if it lies
            // outside the slider's 10 to 2999 ms, for example 3500.
            if (echo) {
                echo->time = ObjectTime(openingTime);
                echo->gain = openingGain;
            }
        } else if (row > 0 && row < kEchoFactoryRows) {
            SetTime(kEchoPresets[row].time);
            SetGain(kEchoPresets[row].gain);
        } else {
            ApplySelectedPreset();
        }
        ValuesChanged();
        return;
    }
    default:
        return;
    }
}

void EchoDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    const LSoundSource in = input ? *input : LSoundSource();
    if (echo)
        echo->CreateStream(out, in);
    else
        out = in;
}

void EchoDialog::WritePresetValues()
{
    if (!echo)
        return;
    char section[260];
    MakePresetKey(section, currentName);
    WriteSettingInt(section, "EchoTime", ToInt(echo->time));
    WriteSettingInt(section, "EchoGain", echo->gain);
}

void EchoDialog::ReadPresetValues(const char* name)
{
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    char section[260];
    MakePresetKey(section, currentName);
    // A key missing from the preset falls back to the object's present value, so that setting
    // stays as it is. Both values are read before either row is set.
    const int32_t time = ReadSettingInt(section, "EchoTime", echo ? ToInt(echo->time) : openingTime);
    const int32_t gain = ReadSettingInt(section, "EchoGain", echo ? echo->gain : openingGain);
    SetTime(time);
    SetGain(gain);
}
