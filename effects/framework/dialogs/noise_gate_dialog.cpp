/*
 * Edits five noise gate values that belong to the caller and feeds them to the gate for preview.
 * ShowValues fills the controls and CopyOut reads them back; presets, preview and OK rest on that
 * pair. The threshold and attenuation are dB edits, while the three times are child slider windows
 * that report changes under their own placeholder ids. Presets are stored as whole numbers, with
 * silence given a number of its own, and StoredDb turns such numbers back into dB values.
 */
#include "effects/framework/dialogs/noise_gate_dialog.h"

#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "effects/processors/noise_gate.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/layout/layout_cells.h"

#include <algorithm>
#include <cstdio>

namespace {

// Both dB ranges start at silence rather than at a finite level, so the threshold and the
// attenuation can each be turned fully off.
const LdB<signed char> kOff(LdB<signed char>::kSilence), kThresholdMax(12), kAttenuationMax(0);

// A stored whole-dB value as the dB edit takes it.
LdB<signed char> StoredDb(int32_t v)
{
    // Clamping comes before the cast, because a larger number would wrap in a signed char: 200
    // would become -56, but here gives 127.
    if (v > 127)
        return LdB<signed char>(127);
    // Anything below -126 means silence. The -127 that WritePresetValues stores for silence comes
    // back as kOff, while -126 is still an ordinary level.
    if (v < -126)
        return kOff;
    return LdB<signed char>(static_cast<signed char>(v));
}

} // namespace

// The five pointers are kept, not owned. BuildControls and CopyOut use them without a null test,
// so all must be valid for as long as the dialog is in use.
NoiseGateDialog::NoiseGateDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                                 LdB<signed char>* threshold, uint32_t* hold, uint32_t* release,
                                 uint32_t* attack, LdB<signed char>* attenuation)
    : KREffectDialog(play, waveform, player, kNoiseGateDialogTitle, true), hold(hold), release(release),
      attack(attack), threshold(threshold), attenuation(attenuation)
{
    promptHelpTopicForPresets = "noisereduction";
}

NoiseGateDialog::~NoiseGateDialog()
{
    // Destroying the window here, while the slider members and the Destroy override still exist,
    // matters because members are destroyed before the base destructor runs.
    if (IsAlive())
        DestroyWindow();
}

void NoiseGateDialog::Destroy()
{
    // The slider windows are members of this dialog with windows of their own. They are taken down
    // before the base tears down the parent, and those that were never created are skipped.
    for (KRSliderEditDialog* w : {&holdWindow, &releaseWindow, &attackWindow})
        if (w->view)
            w->DestroyWindow();
    KREffectDialog::Destroy();
}

void NoiseGateDialog::ShowHelp()
{
    OpenHelpTopic("noisereduction");
}

void NoiseGateDialog::SetTime(KRSliderEditDialog& window, uint32_t ms)
{
    // Without the limit, a time above 0x7fffffff would turn negative in the cast: 4000000000 ms is
    // passed on as 2147483647, which the window then holds to its own maximum of 5000.
    window.SetValue(int32_t(std::min<uint32_t>(ms, 0x7fffffff)));
    // Sends the command the window itself would send, so a time set from code also ends in
    // ValuesChanged.
    OnCommand(window.placeholderId, 0);
}

// The arguments are copies, so the notifications that SetTime sends partway through cannot alter
// the values still to be shown.
void NoiseGateDialog::ShowValues(int thresholdDb, uint32_t holdMs, uint32_t releaseMs, uint32_t attackMs,
                                 int attenuationDb)
{
    platform::View* v = view.get();
    const LdB<signed char> t = StoredDb(thresholdDb), a = StoredDb(attenuationDb);
    LDBEdit::SetValue(v, kGateThresholdId, &t);
    SetTime(holdWindow, holdMs);
    SetTime(releaseWindow, releaseMs);
    SetTime(attackWindow, attackMs);
    LDBEdit::SetValue(v, kGateAttenuationId, &a);
}

void NoiseGateDialog::BuildControls()
{
    platform::View* v = view.get();
    LTextStatic::CreateStyled(this, kGateThresholdLabelId, "Threshold:", LTextStaticStyle{});
    AddPaintControlHost(this, kGateThresholdId);
    LDBEdit::Create(this, kGateThresholdId);
    LDBEdit::SetRange(v, kGateThresholdId, &kOff, &kThresholdMax, nullptr);
    LDBEdit::SetCommand(v, kGateThresholdId, kGateThresholdCommand);
    LTextStatic::CreateStyled(this, kGateHoldLabelId, "Hold (ms):", LTextStaticStyle{});
    holdWindow.CreateAtPlaceholder(this, kGateHoldId);
    LTextStatic::CreateStyled(this, kGateReleaseLabelId, "Release (ms):", LTextStaticStyle{});
    releaseWindow.CreateAtPlaceholder(this, kGateReleaseId);
    LTextStatic::CreateStyled(this, kGateAttackLabelId, "Attack (ms):", LTextStaticStyle{});
    attackWindow.CreateAtPlaceholder(this, kGateAttackId);
    LTextStatic::CreateStyled(this, kGateAttenuationLabelId, "Attenuate:", LTextStaticStyle{});
    AddPaintControlHost(this, kGateAttenuationId);
    LDBEdit::Create(this, kGateAttenuationId);
    LDBEdit::SetRange(v, kGateAttenuationId, &kOff, &kAttenuationMax, nullptr);
    LDBEdit::SetCommand(v, kGateAttenuationId, kGateAttenuationCommand);
    LTextStatic::CreateStyled(this, kGatePresetLabelId, "Preset:", LTextStaticStyle{});
    LPullDownList::Create(this, kGatePresetComboId);
    LPullDownList::AddItem(v, kGatePresetComboId, "Select Preset");
    // "Select Preset" and "Default" are rows 0 and 1, which is why GetFactoryPresetCount returns 2
    // and user presets begin at row 2. OnCommand relies on the same numbering.
    LPullDownList::AddItem(v, kGatePresetComboId, "Default");
    if (offersPresets)
        AddUserPresets();
    // The starting row is chosen before the list gets its command, so this selection is not taken
    // for a preset picked by the user.
    LPullDownList::SetSelectedIndex(v, kGatePresetComboId, 0);
    LPullDownList::SetSelectionChangeCommand(v, kGatePresetComboId, kEffectPresetChangedCommand);
    // This comes last because it needs the edits and the slider windows to exist. A silent
    // threshold or attenuation passes through StoredDb and stays silent.
    ShowValues(threshold->value, *hold, *release, *attack, attenuation->value);
}

void NoiseGateDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    // One label width for all rows keeps the controls lined up in a single column.
    const int32_t label = RoundAddHalfTruncate(15 * a);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    auto gap = [&] {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
        table->EndRow();
    };
    AddLabelLineControlRowWeighted(table, this, kGateThresholdLabelId, label, kGateThresholdId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
    gap();
    // Pairs each time label with its window so that the three rows share one loop; the order here
    // is the order on screen.
    const struct
    {
        int32_t label;
        KRSliderEditDialog* window;
    } times[] = {{kGateHoldLabelId, &holdWindow},
                 {kGateReleaseLabelId, &releaseWindow},
                 {kGateAttackLabelId, &attackWindow}};
    for (const auto& t : times) {
        AddLabelWindowRowWeighted(table, this, t.label, label, t.window, RoundAddHalfTruncate(1.29 * line),
                                  100);
        gap();
    }
    AddLabelLineControlRowWeighted(table, this, kGateAttenuationLabelId, label, kGateAttenuationId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
    gap();
    AddLabelLineControlRowWeighted(table, this, kGatePresetLabelId, label, kGatePresetComboId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
    // The filler row takes what height is left.
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, 0, 100, 100));
    table->EndRow();
}

void NoiseGateDialog::OnCommand(int command, int extra)
{
    switch (command) {
    // The three time windows report under their placeholder ids, the two dB edits under separate
    // command numbers. These commands end here and are not passed to the base.
    case kGateHoldId:
    case kGateReleaseId:
    case kGateAttackId:
    case kGateThresholdCommand:
    case kGateAttenuationCommand:
        ValuesChanged();
        return;
    case kEffectPresetChangedCommand: {
        platform::View* v = view.get();
        // The row and the item count are read before the base handles the command, since saving or
        // deleting a preset can change the list. With three user presets there are 7 items: rows 2
        // to 4 are presets, and rows 5 and 6 return early.
        const int row = LPullDownList::GetSelectedIndex(v, kGatePresetComboId);
        const int items = LPullDownList::GetItemCount(v, kGatePresetComboId);
        KREffectDialog::OnCommand(command, extra);
        // "Save Preset..." and "Delete Preset" are the base's alone.
        if (row < 0 || row >= items - 2)
            return;
        if (row >= 2)
            ApplySelectedPreset();
        else if (row == 1)
            ShowValues(-30, 200, 0, 0, LdB<signed char>::kSilence);
        ValuesChanged();
        return;
    }
    default:
        KREffectDialog::OnCommand(command, extra);
    }
}

// Overwrites the caller's values at once. Preview and saving a preset call this too, so the values
// can change before OK.
void NoiseGateDialog::CopyOut()
{
    platform::View* v = view.get();
    LDBEdit::GetValue(threshold, v, kGateThresholdId);
    *hold = uint32_t(holdWindow.GetValue());
    *release = uint32_t(releaseWindow.GetValue());
    *attack = uint32_t(attackWindow.GetValue());
    LDBEdit::GetValue(attenuation, v, kGateAttenuationId);
}

bool NoiseGateDialog::OnOK()
{
    // Only the caller's variables are written here; the settings store is used for presets alone.
    CopyOut();
    return true;
}

void NoiseGateDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    // The gate is set up from the caller's values, so these must first be brought up to date with
    // the controls.
    CopyOut();
    NoiseGateFilterProcess gate;
    gate.values.threshold = *threshold;
    gate.values.attenuation = *attenuation;
    gate.values.hold = *hold;
    gate.values.release = *release;
    gate.values.attack = *attack;
    gate.CreateStream(out, input ? *input : LSoundSource());
}

void NoiseGateDialog::WritePresetValues()
{
    CopyOut();
    char section[260];
    MakePresetKey(section, currentName);
    // Silence is written as -127 rather than as its internal value, because StoredDb reads any
    // number below -126 as silence.
    WriteSettingInt(section, "NoiseGateThreshold", threshold->IsSilence() ? -127 : threshold->value);
    WriteSettingInt(section, "NoiseGateHoldMs", int32_t(*hold));
    WriteSettingInt(section, "NoiseGateReleaseMs", int32_t(*release));
    WriteSettingInt(section, "NoiseGateAttackMs", int32_t(*attack));
    WriteSettingInt(section, "NoiseGateAttenuate", attenuation->IsSilence() ? -127 : attenuation->value);
}

void NoiseGateDialog::ReadPresetValues(const char* name)
{
    // The name is remembered because WritePresetValues builds its section from currentName. A null
    // name becomes an empty one, and a name too long for the buffer is cut to fit.
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    char section[260];
    MakePresetKey(section, currentName);
    const int32_t t = ReadSettingInt(section, "NoiseGateThreshold", -30);
    const int32_t h = ReadSettingInt(section, "NoiseGateHoldMs", 200);
    const int32_t r = ReadSettingInt(section, "NoiseGateReleaseMs", 0);
    const int32_t a = ReadSettingInt(section, "NoiseGateAttackMs", 0);
    const int32_t att = ReadSettingInt(section, "NoiseGateAttenuate", -127);
    // Negative times are no times: the windows clamp them to 0.
    ShowValues(t, uint32_t(std::max(h, 0)), uint32_t(std::max(r, 0)), uint32_t(std::max(a, 0)), att);
}
