#include "effects/framework/dialogs/voice_change_dialogs.h"

#include "audio/stream/voice_pitch_shift.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "effects/framework/base/control_enable.h"
#include "effects/framework/dialogs/launchers/effect_launchers.h"
#include "effects/framework/dialogs/speed_pitch_dialogs.h"
#include "effects/framework/dialogs/voice_change_values.h"
#include "effects/processors/sound_process_multi.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/layout/layout_cells.h"

#include <algorithm>
#include <cstdio>

namespace {

int32_t Round(double v)
{
    return int32_t(v + 0.5);
}

// The value controls re-send their command when set by code only where the
// dialog asks for it: as the user's edit would.
void Resend(LWindow* window, LSliderPanel& panel, int32_t id)
{
    if (panel.view)
        window->OnCommand(id, 0);
}

void StreamOfPitch(LSoundSource& out, const LSoundSource& input, double percent, bool formants)
{
    VoicePitchShifterProcess shifter;
    shifter.ratio = std::clamp(percent / 100.0, 0.25, 4.0);
    shifter.preserve_formants = formants ? 1 : 0;
    shifter.CreateStream(out, input);
}

} // namespace

// ---- the main window's dialog ----

VoiceChangeDialog::VoiceChangeDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player)
    : KREffectDialog(play, waveform, player, kVoiceChangeTitle, true)
{
}

VoiceChangeDialog::~VoiceChangeDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void VoiceChangeDialog::Destroy()
{
    for (LSliderPanel* p : {static_cast<LSliderPanel*>(&percentWindow), static_cast<LSliderPanel*>(&semitoneWindow),
                            static_cast<LSliderPanel*>(&centsWindow)})
        if (p->view)
            p->DestroyWindow();
    KREffectDialog::Destroy();
}

void VoiceChangeDialog::ShowHelp()
{
    OpenHelpTopic("voicechange");
}

bool VoiceChangeDialog::FormantsChecked() const
{
    return view && LButton::GetState(view.get(), kVoiceFormantsId) != 0;
}

int32_t VoiceChangeDialog::ChosenVoicePreset() const
{
    if (!voiceFilesListed || !view)
        return 0;
    const int row = LPullDownList::GetSelectedIndex(view.get(), kVoicePresetComboId);
    return IsVoicePresetIndex(row) ? row : 0;
}

void VoiceChangeDialog::BuildControls()
{
    plat::View* v = view.get();
    const LTextStaticStyle plain{};
    LTextStatic::CreateStyled(this, kVoicePercentLabelId, "Pitch Change (%):", plain);
    percentWindow.CreateAtPlaceholder(this, kVoicePercentId);
    LTextStatic::CreateStyled(this, kVoiceSemitonesLabelId, "Semitones:", plain);
    semitoneWindow.CreateAtPlaceholder(this, kVoiceSemitonesId);
    LTextStatic::CreateStyled(this, kVoiceCentsLabelId, "Cents:", plain);
    centsWindow.CreateAtPlaceholder(this, kVoiceCentsId);
    LButton::CreateCheckBox(this, kVoiceFormantsId, "Preserve Formants", 0, 0, 240, 20);
    const VoiceChangeValues stored = VoiceChangeValues::Read();
    LButton::SetState(v, kVoiceFormantsId, stored.preserveFormants ? 1 : 0);
    // The promoted live voice-changer link is left out: no such product here.

    LTextStatic::CreateStyled(this, kVoicePresetLabelId, "Preset:", plain);
    LPullDownList::Create(this, kVoicePresetComboId);
    LPullDownList::AddItem(v, kVoicePresetComboId, "Select Preset");
    for (int32_t i = 1; i < kVoiceChangeBuiltInPresets; ++i)
        LPullDownList::AddItem(v, kVoicePresetComboId, VoiceChangePresetName(i));
    if (offersPresets)
        AddUserPresets();
    LPullDownList::SetSelectedIndex(v, kVoicePresetComboId, 0);
    LPullDownList::SetSelectionChangeCommand(v, kVoicePresetComboId, kEffectPresetChangedCommand);
    if (plat::View* list = LControl::Find(v, kVoicePresetComboId))
        SetCommandId(list, kVoicePresetOpeningCommand, &kCommandKeyMenuOpen);

    // In this order, each followed by its command: the percentage ends up
    // computed from the stored semitones and cents.
    percentWindow.SetValueDouble(stored.percent);
    Resend(this, percentWindow, kVoicePercentId);
    semitoneWindow.SetValue(stored.semitones);
    Resend(this, semitoneWindow, kVoiceSemitonesId);
    centsWindow.SetValue(stored.cents);
    Resend(this, centsWindow, kVoiceCentsId);
}

void VoiceChangeDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    const int32_t label = Round(20 * a);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(Round(2 * a), Round(0.94 * line), Round(2 * a), Round(0.94 * line));
    auto gap = [&] {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, Round(0.3 * line), 100, 0));
        table->EndRow();
    };
    AddLabelWindowRowWeighted(table, this, kVoicePercentLabelId, label, &percentWindow, Round(1.29 * line), 100);
    gap();
    AddLabelWindowRowWeighted(table, this, kVoiceSemitonesLabelId, label, &semitoneWindow, Round(1.29 * line), 100);
    gap();
    AddLabelWindowRowWeighted(table, this, kVoiceCentsLabelId, label, &centsWindow, Round(1.29 * line), 100);
    gap();
    table->BeginRow();
    table->AddCell(new LGUILayoutControlCell(kVoiceFormantsId, 0, Round(1.23 * line), 100, 0));
    table->EndRow();
    gap();
    AddLabelLineControlRowWeighted(table, this, kVoicePresetLabelId, label, kVoicePresetComboId, Round(1.23 * line),
                                   100);
}

void VoiceChangeDialog::FromPercent()
{
    int32_t semitones = 0, cents = 0;
    VoicePitchFromPercent(percentWindow.GetValueDouble(), &semitones, &cents);
    semitoneWindow.SetValue(semitones);
    centsWindow.SetValue(cents);
}

void VoiceChangeDialog::FromSemitones()
{
    int32_t cents = centsWindow.GetValue();
    const double percent = VoicePercentFromSemitones(semitoneWindow.GetValue(), &cents);
    centsWindow.SetValue(cents);
    percentWindow.SetValueDouble(percent);
}

void VoiceChangeDialog::FromCents()
{
    const int32_t semitones = semitoneWindow.GetValue();
    const double percent = VoicePercentFromCents(semitones, centsWindow.GetValue());
    semitoneWindow.SetValue(semitones);
    percentWindow.SetValueDouble(percent);
}

void VoiceChangeDialog::EnableValueControls(bool on)
{
    percentWindow.EnableControls(on);
    semitoneWindow.EnableControls(on);
    centsWindow.EnableControls(on);
}

void VoiceChangeDialog::OnPresetOpening()
{
    if (voiceFilesListed || !ChooseFeatureVariant("KLANGORPeoplevpreseton", "KLANGORPeoplevpresetoff"))
        return;
    plat::View* v = view.get();
    const int keep = LPullDownList::GetSelectedIndex(v, kVoicePresetComboId);
    LPullDownList::DeleteAllItems(v, kVoicePresetComboId);
    LPullDownList::AddItem(v, kVoicePresetComboId, "Select Preset");
    for (int32_t i = 1; i < kVoiceChangeBuiltInPresets; ++i)
        LPullDownList::AddItem(v, kVoicePresetComboId, VoiceChangePresetName(i));
    if (offersPresets)
        AddUserPresets();
    LPullDownList::AddItem(v, kVoicePresetComboId, kPresetSaveEntry);
    LPullDownList::AddItem(v, kVoicePresetComboId, kPresetDeleteEntry);
    UpdateSeparators();
    LPullDownList::SetSelectedIndex(v, kVoicePresetComboId, keep);
    const std::string folder = VoicePresetFolder();
    voiceFiles = ListVoicePresetFiles(folder.c_str());
    // The list holds 255 paths.
    if (voiceFiles.size() > 255)
        voiceFiles.resize(255);
    voiceFilesListed = true;
}

void VoiceChangeDialog::OnPresetChosen(int row)
{
    guard = true;
    if (row >= kVoiceChangeBuiltInPresets) {
        // The values' commands it re-sends are ignored under the guard: the
        // three controls are set from the preset as stored.
        ApplySelectedPreset();
        EnableValueControls(true);
    } else if (row > 0) {
        bool pitch = true;
        if (voiceFilesListed) {
            const bool voice = IsVoicePresetIndex(row);
            for (int32_t id : {kVoicePercentId, kVoiceSemitonesId, kVoiceCentsId, kVoiceFormantsId})
                EnableEffectControl(this, id, !voice);
            EnableValueControls(!voice);
            if (voice) {
                LButton::SetState(view.get(), kVoiceFormantsId, 0);
                SetPreviewAvailable(true);
                ReloadPreviewWaveform();
                pitch = false;
            }
        }
        if (pitch) {
            percentWindow.SetValueDouble(VoiceChangePresetPercent(row));
            FromPercent();
        }
    }
    guard = false;
    ValuesChanged();
}

void VoiceChangeDialog::OnCommand(int command, int extra)
{
    // The dialog's own updates of its controls come back as commands.
    if (guard)
        return;
    plat::View* v = view.get();
    const int row = v ? LPullDownList::GetSelectedIndex(v, kVoicePresetComboId) : -1;
    const int items = v ? LPullDownList::GetItemCount(v, kVoicePresetComboId) : 0;
    KREffectDialog::OnCommand(command, extra);
    switch (command) {
    case kVoicePercentId:
    case kVoiceSemitonesId:
    case kVoiceCentsId:
        guard = true;
        if (command == kVoicePercentId)
            FromPercent();
        else if (command == kVoiceSemitonesId)
            FromSemitones();
        else
            FromCents();
        guard = false;
        ValuesChanged();
        return;
    case kVoiceFormantsId:
        // A playing preview stops.
        if (player && player->IsPlaying())
            StartPreview();
        if (FormantsChecked())
            StopWorker();
        else
            ReloadPreviewWaveform();
        UpdateControls();
        ShowPreviewNotAvailableTip();
        return;
    case kVoicePresetOpeningCommand:
        OnPresetOpening();
        return;
    case kEffectPresetChangedCommand:
        // "Save Preset..." and "Delete Preset" are the base's.
        if (row >= 0 && row < items - 2)
            OnPresetChosen(row);
        return;
    case kEffectPreviewDoneMessage:
        UpdateControls();
        ShowPreviewNotAvailableTip();
        return;
    default:
        return;
    }
}

void VoiceChangeDialog::UpdateControls()
{
    SetPreviewAvailable(!FormantsChecked());
    KREffectDialog::UpdateControls();
}

void VoiceChangeDialog::SetPreviewAvailable(bool available)
{
    previewPlayable = available;
    if (!view)
        return;
    EnableEffectControl(this, kEffectPlayButtonId, available);
    EnableEffectControl(this, kEffectPreviewViewId, available);
    // Other captions (the waveform's progress) are the base's to clear.
    KREffectPreviewView& preview = PreviewView();
    if (!available)
        preview.SetCaption(kVoicePreviewNotAvailable);
    else if (preview.CaptionText() == kVoicePreviewNotAvailable)
        preview.SetCaption("");
    if (preview.view)
        preview.Redraw();
}

void VoiceChangeDialog::ShowPreviewNotAvailableTip()
{
    if (previewShown && FormantsChecked())
        LWindow::ShowControlBubbleTip(this, &bubbleTip, kVoiceFormantsId, kVoiceFormantsTip);
}

bool VoiceChangeDialog::OnOK()
{
    if (const int32_t voice = ChosenVoicePreset()) {
        WriteSettingInt("VoiceChange", "VoiceChangeIndex", voice);
        return true;
    }
    VoiceChangeValues values;
    values.percent = percentWindow.GetValueDouble();
    values.semitones = semitoneWindow.GetValue();
    values.cents = centsWindow.GetValue();
    values.preserveFormants = FormantsChecked();
    values.Write();
    return true;
}

void VoiceChangeDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    const LSoundSource in = input ? *input : LSoundSource();
    out = in;
    if (in.IsEmpty())
        return;
    if (const int32_t voice = ChosenVoicePreset()) {
        const std::string file = FindVoicePresetFile(voiceFiles, VoiceChangePresetName(voice));
        if (file.empty())
            return;
        KRSoundProcessMulti chain;
        bool opened = false;
        if (ReadEffectChainFile(file.c_str(), &chain, &opened))
            chain.CreateStream(out, in);
        else if (!opened)
            ShowCriticalMessage(view.get(), kVoiceReadErrorDetail, kVoiceReadErrorMessage);
        return;
    }
    StreamOfPitch(out, in, percentWindow.GetValueDouble(), FormantsChecked());
}

void VoiceChangeDialog::WritePresetValues()
{
    char section[260];
    MakePresetKey(section, currentName);
    WriteSettingInt(section, "PitchChange", PresetThousandths(percentWindow.GetValueDouble()));
    WriteSettingInt(section, "PitchSemi", semitoneWindow.GetValue());
    WriteSettingInt(section, "PitchCents", centsWindow.GetValue());
}

void VoiceChangeDialog::ReadPresetValues(const char* name)
{
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    char section[260];
    MakePresetKey(section, currentName);
    percentWindow.SetValueDouble(ReadSettingInt(section, "PitchChange", 100000) / 1000.0);
    Resend(this, percentWindow, kVoicePercentId);
    semitoneWindow.SetValue(ReadSettingInt(section, "PitchSemi", 0));
    Resend(this, semitoneWindow, kVoiceSemitonesId);
    centsWindow.SetValue(ReadSettingInt(section, "PitchCents", 0));
    Resend(this, centsWindow, kVoiceCentsId);
}

// ---- the command list's dialog ----

VoiceChangeSettingsDialog::VoiceChangeSettingsDialog(const LSoundSource& first)
{
    sound = first;
    previewButtonId = kVoicePreviewButtonId;
}

VoiceChangeSettingsDialog::~VoiceChangeSettingsDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void VoiceChangeSettingsDialog::Destroy()
{
    for (LSliderPanel* p : {static_cast<LSliderPanel*>(&percentWindow), static_cast<LSliderPanel*>(&semitoneWindow),
                            static_cast<LSliderPanel*>(&centsWindow)})
        if (p->view)
            p->DestroyWindow();
    KRPreviewDialog::Destroy();
}

void VoiceChangeSettingsDialog::ShowHelp()
{
    OpenHelpTopic("voicechange");
}

void VoiceChangeSettingsDialog::Create()
{
    percentWindow.CreateAtPlaceholder(this, kVoicePercentId);
    semitoneWindow.CreateAtPlaceholder(this, kVoiceSemitonesId);
    centsWindow.CreateAtPlaceholder(this, kVoiceCentsId);
    const VoiceChangeValues stored = VoiceChangeValues::Read();
    percentWindow.SetValueDouble(stored.percent);
    Resend(this, percentWindow, kVoicePercentId);
    semitoneWindow.SetValue(stored.semitones);
    Resend(this, semitoneWindow, kVoiceSemitonesId);
    centsWindow.SetValue(stored.cents);
    Resend(this, centsWindow, kVoiceCentsId);
    if (!view)
        return;
    LButton::SetState(view.get(), kVoiceFormantsId, stored.preserveFormants ? 1 : 0);
    LControl::Enable(this, kVoicePreviewButtonId, !sound.IsEmpty() && sound->GetLength() > 0);
    LControl::ShowView(LControl::Find(view.get(), kVoicePreviewButtonId), false);
}

void VoiceChangeSettingsDialog::OnCommand(int command, int extra)
{
    if (guard)
        return;
    switch (command) {
    case kVoicePercentId: {
        guard = true;
        int32_t semitones = 0, cents = 0;
        VoicePitchFromPercent(percentWindow.GetValueDouble(), &semitones, &cents);
        semitoneWindow.SetValue(semitones);
        centsWindow.SetValue(cents);
        guard = false;
        return;
    }
    case kVoiceSemitonesId: {
        guard = true;
        int32_t cents = centsWindow.GetValue();
        const double percent = VoicePercentFromSemitones(semitoneWindow.GetValue(), &cents);
        centsWindow.SetValue(cents);
        percentWindow.SetValueDouble(percent);
        guard = false;
        return;
    }
    case kVoiceCentsId: {
        guard = true;
        const int32_t semitones = semitoneWindow.GetValue();
        percentWindow.SetValueDouble(VoicePercentFromCents(semitones, centsWindow.GetValue()));
        semitoneWindow.SetValue(semitones);
        guard = false;
        return;
    }
    default:
        KRPreviewDialog::OnCommand(command, extra);
    }
}

bool VoiceChangeSettingsDialog::OnOK()
{
    VoiceChangeValues values;
    values.percent = percentWindow.GetValueDouble();
    values.semitones = semitoneWindow.GetValue();
    values.cents = centsWindow.GetValue();
    values.preserveFormants = view && LButton::GetState(view.get(), kVoiceFormantsId) != 0;
    values.Write();
    return true;
}

void VoiceChangeSettingsDialog::MakePreviewStream(LSoundSource& out, const LSoundSource& input)
{
    out = input;
    if (input.IsEmpty())
        return;
    // The stored method, as the command will run it.
    StreamOfPitch(out, input, percentWindow.GetValueDouble(), VoiceChangeValues::Read().preserveFormants);
}

bool RunVoiceChangeSettingsDialog(plat::View* owner, const LSoundSource& sound)
{
    VoiceChangeSettingsDialog dialog(sound);
    return dialog.RunDialog(owner, VoiceChangeSettingsDialogRecord());
}
