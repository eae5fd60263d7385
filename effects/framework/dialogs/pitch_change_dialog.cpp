/*
 * Keeps three views of one pitch change in step: semitones, percentage and target key. An edit of
 * one recomputes the others through OnCommand, and the percentage is what presets store and the
 * preview uses. The radio buttons only enable and disable controls; they do not alter the value.
 * `targetGuard` marks selections made by code in the target list, so they are not handled as a
 * user's choice. The preview shifts the pitch first and then changes the speed to bring the
 * duration back.
 */
#include "effects/framework/dialogs/pitch_change_dialog.h"

#include "audio/stream/rate_relabel.h"
#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "effects/framework/base/control_enable.h"
#include "effects/processors/pitch_processes.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// These names are part of the key text: the detected list is built from them, and a caller's key
// is looked up in that list.
const char* const kKeyModeNames[2] = {"Major", "Minor (Natural)"};
// The values are percentages, so 100 leaves the pitch as it is. Row 0 is a heading whose 0 is not
// applied, since OnCommand takes built-in values only from rows above 0.
const SpeedPitchPreset kPitchChangePresets[kSpeedPitchBuiltInPresets] = {
    {"Select Preset", 0}, {"Original", 100}, {"Rough", 60}, {"Sharp", 200}};

namespace {

const char* KeyMode(const char* keyText)
{
    // Any text without "Major" counts as minor, the empty text included.
    return std::strstr(keyText, "Major") ? kKeyModeNames[0] : kKeyModeNames[1];
}

} // namespace

int FindKeyNote(const char* keyText)
{
    if (!keyText)
        return 0;
    for (int n = 0; n < 12; ++n) {
        // In "A# Major" the name "A" is found but a '#' follows it, so the search goes on until
        // the sharp note itself matches. The search is case-sensitive, and neither mode name holds
        // a capital A to G that could match by mistake.
        const char* at = std::strstr(keyText, kKeyNoteNames[n]);
        if (at && at[std::strlen(kKeyNoteNames[n])] != '#')
            return n;
    }
    return 0;
}

void FormatTargetKey(char out[260], const char* keyText, int entry)
{
    // Entry 12 is the key itself and has no sign; 0 to 11 lie below it and 13 to 24 above.
    const char* sign = entry < 12 ? "-" : entry == 12 ? "" : "+";
    // Adding entry instead of entry - 12 gives the same note modulo 12 and keeps the index from
    // going negative. From note 0, entry 10 (two semitones down) gives note 10 and entry 14 (two
    // up) gives note 2.
    const int note = (FindKeyNote(keyText) + entry) % 12;
    std::snprintf(out, 260, "%s%s %s", sign, kKeyNoteNames[note], KeyMode(keyText ? keyText : ""));
}

PitchChangeDialog::PitchChangeDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                                     double* value, bool pitchMode, const char* key)
    : SpeedPitchDialogBase(play, waveform, player, pitchMode ? kPitchChangeTitle : kKeyChangeTitle, value,
                           "Pitch Change Percent", kPitchChangePercentId),
      pitchMode(pitchMode), semitoneWindow(kSemitonesMin, kSemitonesMax, kPitchChangeSemitonesId, 3, true)
{
    // No length limit: the duration stays.
    speedGuard = false;
    // The text is copied, so the caller's string need not outlive the constructor. Null becomes
    // the empty text, which means that no key is known.
    std::snprintf(keyText, sizeof keyText, "%s", key ? key : "");
}

PitchChangeDialog::~PitchChangeDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void PitchChangeDialog::Destroy()
{
    // The nested semitone window is closed before the base takes down the dialog that holds it.
    if (semitoneWindow.IsAlive())
        semitoneWindow.DestroyWindow();
    SpeedPitchDialogBase::Destroy();
}

void PitchChangeDialog::ResendSemitones()
{
    // Sends the same command id as the semitone window's own, which OnCommand answers by
    // recomputing the percentage and the target key. Without a view there is nothing to send from.
    if (semitoneWindow.view)
        SendCommandToOwner(semitoneWindow.view.get(), kPitchChangeSemitonesId);
}

void PitchChangeDialog::BuildControls()
{
    platform::View* v = view.get();
    const LTextStaticStyle plain{};
    CreatePresetRow(kPitchChangePresetComboId, kPitchChangePresets, false);

    LButton::StartRadioGroup(this);
    LButton::CreateRadioButton(this, kPitchChangeSemitonesRadioId, "Change Pitch in Semitones", 0, 0, 240, 20);
    LButton::CreateRadioButton(this, kPitchChangePercentRadioId, "Change Pitch Percent", 0, 0, 240, 20);
    LButton::CreateRadioButton(this, kPitchChangeKeyRadioId, "Change Key", 0, 0, 240, 20);
    LButton::SetState(v, kPitchChangeSemitonesRadioId, pitchMode ? 1 : 0);
    LButton::SetState(v, kPitchChangePercentRadioId, 0);
    LButton::SetState(v, kPitchChangeKeyRadioId, pitchMode ? 0 : 1);

    LTextStatic::CreateStyled(this, kPitchChangeDetectedLabelId, "Detected Key: ", plain);
    LPullDownList::Create(this, kPitchChangeDetectedListId);
    LPullDownList::AddItem(v, kPitchChangeDetectedListId, kNoKeyDetected);
    char text[260];
    // The rows run through the majors first and then the minors, after the "No Key Detected" row.
    for (const char* mode : kKeyModeNames)
        for (const char* note : kKeyNoteNames) {
            std::snprintf(text, sizeof text, "%s %s", note, mode);
            LPullDownList::AddItem(v, kPitchChangeDetectedListId, text);
        }
    const int found = keyText[0] ? LPullDownList::FindItem(v, kPitchChangeDetectedListId, keyText) : -1;
    // Row 0 means no key, so both a failed search (-1) and a match on that row end there. The
    // change command is attached afterwards, which keeps this selection from arriving as a choice.
    LPullDownList::SetSelectedIndex(v, kPitchChangeDetectedListId, found > 0 ? found : 0);
    LPullDownList::SetSelectionChangeCommand(v, kPitchChangeDetectedListId, kPitchChangeDetectedChosenCommand);

    LTextStatic::CreateStyled(this, kPitchChangeTargetLabelId, "Change to Key:", plain);
    LPullDownList::Create(this, kPitchChangeTargetListId);
    LPullDownList::SetSelectionChangeCommand(v, kPitchChangeTargetListId, kPitchChangeTargetChosenCommand);
    // This must follow the selection above, because FillTargetKeys adds nothing while the detected
    // list stands on row 0.
    if (keyText[0])
        FillTargetKeys();

    if (offersPresets)
        AddUserPresets();

    LTextStatic::CreateStyled(this, kPitchChangeSemitonesLabelId, "Semitones:", plain);
    semitoneWindow.CreateAtPlaceholder(this, kPitchChangeSemitonesId);
    LTextStatic::CreateStyled(this, kPitchChangePercentLabelId, "Pitch Adjust (%):", plain);
    percentWindow.CreateAtPlaceholder(this, kPitchChangePercentId);
    // A null value starts at 100 %, no change. The semitones are then derived from the percentage,
    // so the percentage has to be set first.
    SetPercent(value ? *value : 100.0);
    ResendPercent();
    semitoneWindow.SetValueDouble(SemitonesFromPercent(Percent()));
    // Comes last because it enables or disables controls that must already exist.
    SetMode(pitchMode ? kSemitoneMode : kKeyMode);
}

void PitchChangeDialog::LayoutControls()
{
    const double line = charHeightPixels;
    // The rows share one label width, so their inputs line up.
    const int32_t label = RoundAddHalfTruncate(17 * charWidthPixels);
    LGUILayoutTable* table = BeginRows();
    auto radio = [&](int32_t id) {
        table->BeginRow();
        table->AddCell(new LGUILayoutControlCell(id, 0, RoundAddHalfTruncate(1.23 * line), 100, 0));
        table->EndRow();
    };
    auto gap = [&](double lines) {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(lines * line), 100, 0));
        table->EndRow();
    };
    // Native inputs and pull-downs stand taller than a line: gaps keep the
    // rows apart.
    radio(kPitchChangeSemitonesRadioId);
    gap(0.3);
    AddValueRow(table, kPitchChangeSemitonesLabelId, label, &semitoneWindow);
    radio(kPitchChangePercentRadioId);
    gap(0.3);
    AddValueRow(table, kPitchChangePercentLabelId, label, &percentWindow);
    radio(kPitchChangeKeyRadioId);
    gap(0.3);
    AddLabelLineControlRowWeighted(table, this, kPitchChangeDetectedLabelId, label,
                                   kPitchChangeDetectedListId, RoundAddHalfTruncate(1.23 * line), 100);
    gap(0.59);
    AddLabelLineControlRowWeighted(table, this, kPitchChangeTargetLabelId, label, kPitchChangeTargetListId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
    gap(2);
    EndRows(table, label, kPitchChangePresetComboId);
}

void PitchChangeDialog::SetMode(int mode)
{
    semitoneWindow.EnableControls(mode == kSemitoneMode);
    EnableEffectControl(this, kPitchChangeSemitonesLabelId, mode == kSemitoneMode);
    percentWindow.EnableControls(mode == kPercentMode);
    EnableEffectControl(this, kPitchChangePercentLabelId, mode == kPercentMode);
    for (int32_t id : {kPitchChangeDetectedLabelId, kPitchChangeDetectedListId, kPitchChangeTargetLabelId})
        EnableEffectControl(this, id, mode == kKeyMode);
    // A target key makes sense only relative to a known key, so the target list stays disabled
    // while the detected list is on row 0, even in key mode.
    const bool keyKnown = keyText[0] && LPullDownList::GetSelectedIndex(view.get(), kPitchChangeDetectedListId) > 0;
    EnableEffectControl(this, kPitchChangeTargetListId, mode == kKeyMode && keyKnown);
}

void PitchChangeDialog::FillTargetKeys()
{
    if (!keyText[0])
        return;
    platform::View* v = view.get();
    // The position is read before the rows are deleted. Rows stand for semitone offsets, so
    // keeping the row keeps the same shift under a newly chosen key. An empty list starts at row
    // 12, no shift.
    const int keep = LPullDownList::GetItemCount(v, kPitchChangeTargetListId) > 0
                         ? LPullDownList::GetSelectedIndex(v, kPitchChangeTargetListId)
                         : 12;
    LPullDownList::DeleteAllItems(v, kPitchChangeTargetListId);
    if (LPullDownList::GetSelectedIndex(v, kPitchChangeDetectedListId) <= 0)
        return;
    char text[260];
    for (int k = 0; k <= 24; ++k) {
        FormatTargetKey(text, keyText, k);
        LPullDownList::AddItem(v, kPitchChangeTargetListId, text);
    }
    // Without the guard this selection could come back as kPitchChangeTargetChosenCommand and
    // overwrite the semitones.
    targetGuard = true;
    LPullDownList::SetSelectedIndex(v, kPitchChangeTargetListId, keep);
    targetGuard = false;
}

void PitchChangeDialog::SyncTargetKey()
{
    platform::View* v = view.get();
    targetGuard = true;
    if (LPullDownList::GetItemCount(v, kPitchChangeTargetListId) > 0) {
        // The list has whole semitones only, so fractions are cut towards zero: 3.9 selects row 15
        // and -2.7 selects row 10. Shifts beyond an octave stay at the end rows. The semitone
        // value itself is not changed.
        const double entry = std::clamp(std::trunc(semitoneWindow.GetValueDouble()) + 12.0, 0.0, 24.0);
        LPullDownList::SetSelectedIndex(v, kPitchChangeTargetListId, int(entry));
    }
    targetGuard = false;
}

void PitchChangeDialog::OnCommand(int command, int extra)
{
    platform::View* v = view.get();
    // Read before the base handles the command, so the preset case works with the row the user
    // chose even if the base moves the selection.
    const int chosen = ChosenPresetRow(kPitchChangePresetComboId);
    KREffectDialog::OnCommand(command, extra);
    switch (command) {
    case kPitchChangeSemitonesId:
        // Only the percentage and the target key are updated here. Writing the semitones back from
        // the percentage could alter the number being typed.
        SetPercent(PercentFromSemitones(semitoneWindow.GetValueDouble()));
        SyncTargetKey();
        ValuesChanged();
        return;
    case kPitchChangePercentId:
        semitoneWindow.SetValueDouble(SemitonesFromPercent(Percent()));
        SyncTargetKey();
        ValuesChanged();
        return;
    case kPitchChangeSemitonesRadioId:
        SetMode(kSemitoneMode);
        return;
    case kPitchChangePercentRadioId:
        SetMode(kPercentMode);
        return;
    case kPitchChangeKeyRadioId:
        SetMode(kKeyMode);
        return;
    case kPitchChangeTargetChosenCommand:
        if (targetGuard)
            return;
        // Row 12 is the key itself, so row 15 means +3 semitones and row 0 means -12.
        semitoneWindow.SetValueDouble(LPullDownList::GetSelectedIndex(v, kPitchChangeTargetListId) - 12);
        ResendSemitones();
        SetPercent(PercentFromSemitones(semitoneWindow.GetValueDouble()));
        ValuesChanged();
        return;
    case kPitchChangeDetectedChosenCommand: {
        char text[260] = {};
        LPullDownList::GetItemText(v, kPitchChangeDetectedListId,
                                   LPullDownList::GetSelectedIndex(v, kPitchChangeDetectedListId), text);
        // Choosing row 0 stores "No Key Detected" as the key text, so the text is not empty then.
        // The checks on the selected row in FillTargetKeys and SetMode are what keep the target
        // list empty and disabled.
        std::snprintf(keyText, sizeof keyText, "%s", text);
        FillTargetKeys();
        SetMode(kKeyMode);
        return;
    }
    case kEffectPresetChangedCommand:
        if (chosen < 0)
            return;
        // User presets sit after the built-in rows. The heading row changes no value but still
        // reaches ValuesChanged.
        if (chosen >= kSpeedPitchBuiltInPresets) {
            ApplySelectedPreset();
        } else if (chosen > 0) {
            SetPercent(kPitchChangePresets[chosen].value);
            ResendPercent();
        }
        ValuesChanged();
        return;
    default:
        return;
    }
}

void PitchChangeDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    const LSoundSource in = input ? *input : LSoundSource();
    resultFactor = Percent() / 100.0;
    // The processing factor has a floor of 0.1, so 5 % is previewed at 0.1 while resultFactor
    // keeps 0.05.
    const double g = resultFactor <= 0.1 ? 0.1 : resultFactor;
    if (in.IsEmpty()) {
        out = in;
        return;
    }
    // Pitch and duration change together, then the duration comes back.
    LSoundSource pitched;
    PitchShifterProcess(g, 1).CreateStream(pitched, in);
    // A source without a usable rate is treated as 44100 Hz, so the speed factor is computed from
    // a positive rate.
    const int32_t r = in->GetRate() > 0 ? in->GetRate() : 44100;
    CreateSpeedSource(out, pitched, PitchShiftProcess::SpeedFactor(r, g), 0);
    RescalePreview(out, input);
}

void PitchChangeDialog::WritePresetValues()
{
    char section[260];
    MakePresetKey(section, currentName);
    // The setting is an integer in thousandths of a per cent, so 105.5 % is stored as 105500.
    WriteSettingInt(section, "PitchChange", PresetThousandths(Percent()));
}

void PitchChangeDialog::ReadPresetValues(const char* name)
{
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    char section[260];
    MakePresetKey(section, currentName);
    // A preset without this entry reads as 60000, that is 60 %.
    SetPercent(ReadSettingInt(section, "PitchChange", 60000) / 1000.0);
    // The resend lets the semitones and the target key follow the loaded percentage.
    ResendPercent();
}
