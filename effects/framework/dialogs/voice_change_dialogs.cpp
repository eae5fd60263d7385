/*
 * Runs two dialogs that edit one pitch through three linked controls and a formants check box, and
 * builds the streams for their previews. A changed control sends its id to OnCommand, which has
 * Follow recompute the other two while guard is set, so updates made by code do not start another
 * round. OK writes the values to the settings, where the next dialog reads them. In the main
 * window's dialog some preset rows turn from plain pitches into effect chain files once the
 * pull-down has opened with the people variant on; OK and the preview then branch on
 * ChosenVoicePreset.
 */
#include "effects/framework/dialogs/voice_change_dialogs.h"

#include "audio/stream/voice_pitch_shift.h"
#include "core/formats/rounding.h"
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

// The value controls re-send their command when set by code only where the
// dialog asks for it: as the user's edit would.
void Resend(LWindow* window, LSliderPanel& panel, int32_t id)
{
    // Without a view the control has not been placed, and nothing is sent.
    if (panel.view)
        window->OnCommand(id, 0);
}

void StreamOfPitch(LSoundSource& out, const LSoundSource& input, double percent, bool formants)
{
    VoicePitchShifterProcess shifter;
    // The bounds are those of the percentage control, 25 to 400: 67.18 becomes the ratio 0.6718,
    // and 500 would be cut to 4.0.
    shifter.ratio = std::clamp(percent / 100.0, 0.25, 4.0);
    shifter.preserve_formants = formants ? 1 : 0;
    shifter.CreateStream(out, input);
}

} // namespace

// ---- the value controls ----

void VoicePitchControls::Place(LWindow* owner)
{
    percent.CreateAtPlaceholder(owner, kVoicePercentId);
    semitones.CreateAtPlaceholder(owner, kVoiceSemitonesId);
    cents.CreateAtPlaceholder(owner, kVoiceCentsId);
}

void VoicePitchControls::Destroy()
{
    // The controls are of two types, so the casts give the list one pointer type. A control
    // without a view is skipped, which lets this run before Place.
    for (LSliderPanel* p : {static_cast<LSliderPanel*>(&percent), static_cast<LSliderPanel*>(&semitones),
                            static_cast<LSliderPanel*>(&cents)})
        if (p->view)
            p->DestroyWindow();
}

void VoicePitchControls::Enable(bool on)
{
    percent.EnableControls(on);
    semitones.EnableControls(on);
    cents.EnableControls(on);
}

// Computes from the control that changed and sets the others by code. Callers hold their guard
// meanwhile, because those sets can come back as commands.
bool VoicePitchControls::Follow(int32_t id)
{
    switch (id) {
    case kVoicePercentId: {
        int32_t s = 0, c = 0;
        // 150% is 701.96 cents, shown as 7 semitones and 1 cent. The percentage itself is not
        // rewritten, so it stays 150 although 7 and 1 alone would make about 149.917.
        VoicePitchFromPercent(percent.GetValueDouble(), &s, &c);
        semitones.SetValue(s);
        cents.SetValue(c);
        return true;
    }
    case kVoiceSemitonesId: {
        // c goes in as the cents shown and may come back as 0: 24 semitones with 30 cents become
        // 24 and 0, at 400%. That is why the cents are set again too.
        int32_t c = cents.GetValue();
        const double p = VoicePercentFromSemitones(semitones.GetValue(), &c);
        cents.SetValue(c);
        percent.SetValueDouble(p);
        return true;
    }
    case kVoiceCentsId: {
        const int32_t s = semitones.GetValue();
        const double p = VoicePercentFromCents(s, cents.GetValue());
        semitones.SetValue(s);
        percent.SetValueDouble(p);
        return true;
    }
    default:
        return false;
    }
}

void VoicePitchControls::Load(LWindow* owner, double percentValue, int32_t semitoneValue, int32_t centValue)
{
    // The order matters when no guard is set. The percentage's command fills semitones and cents,
    // the semitones' command recomputes the percentage with those cents, and the last one does so
    // with the cents passed in. Values of 150, 7 and 1 thus end at about 149.917%. Under the guard
    // the commands are dropped and the three stay as passed.
    percent.SetValueDouble(percentValue);
    Resend(owner, percent, kVoicePercentId);
    semitones.SetValue(semitoneValue);
    Resend(owner, semitones, kVoiceSemitonesId);
    cents.SetValue(centValue);
    Resend(owner, cents, kVoiceCentsId);
}

VoiceChangeValues VoicePitchControls::Values(bool preserveFormants) const
{
    // The formants come from the caller because the check box belongs to the dialog, not to these
    // controls.
    VoiceChangeValues values;
    values.percent = percent.GetValueDouble();
    values.semitones = semitones.GetValue();
    values.cents = cents.GetValue();
    values.preserveFormants = preserveFormants;
    return values;
}

// ---- the main window's dialog ----

VoiceChangeDialog::VoiceChangeDialog(const LSoundSource& play, const LSoundSource& waveform,
                                     LSoundPlayer* player)
    : KREffectDialog(play, waveform, player, kVoiceChangeTitle, true)
{
}

VoiceChangeDialog::~VoiceChangeDialog()
{
    // Done here and not left to the base: in this body pitch still exists and virtual calls still
    // reach this class's overrides, such as Destroy.
    if (IsAlive())
        DestroyWindow();
}

void VoiceChangeDialog::Destroy()
{
    // The pitch controls go before the base takes down its own part.
    pitch.Destroy();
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
    // Until the pull-down has opened with the people variant on, every row counts as a plain
    // pitch: "Big Guy" then means 67.18% and this returns 0. Afterwards the same row returns 4,
    // and its chain file is used instead.
    if (!voiceFilesListed || !view)
        return 0;
    const int row = LPullDownList::GetSelectedIndex(view.get(), kVoicePresetComboId);
    return IsVoicePresetIndex(row) ? row : 0;
}

void VoiceChangeDialog::BuildControls()
{
    platform::View* v = view.get();
    const LTextStaticStyle plain{};
    LTextStatic::CreateStyled(this, kVoicePercentLabelId, "Pitch Change (%):", plain);
    LTextStatic::CreateStyled(this, kVoiceSemitonesLabelId, "Semitones:", plain);
    LTextStatic::CreateStyled(this, kVoiceCentsLabelId, "Cents:", plain);
    pitch.Place(this);
    LButton::CreateCheckBox(this, kVoiceFormantsId, "Preserve Formants", 0, 0, 240, 20);
    const VoiceChangeValues stored = VoiceChangeValues::Read();
    LButton::SetState(v, kVoiceFormantsId, stored.preserveFormants ? 1 : 0);
    // The promoted live voice-changer link is left out: no such product here.

    LTextStatic::CreateStyled(this, kVoicePresetLabelId, "Preset:", plain);
    LPullDownList::Create(this, kVoicePresetComboId);
    LPullDownList::AddItem(v, kVoicePresetComboId, "Select Preset");
    // Row 0 is the "Select Preset" entry, so a row number is also the preset index, 1 to 10. User
    // presets start at row 11, which OnPresetChosen relies on.
    for (int32_t i = 1; i < kVoiceChangeBuiltInPresets; ++i)
        LPullDownList::AddItem(v, kVoicePresetComboId, VoiceChangePresetName(i));
    if (offersPresets)
        AddUserPresets();
    LPullDownList::SetSelectedIndex(v, kVoicePresetComboId, 0);
    LPullDownList::SetSelectionChangeCommand(v, kVoicePresetComboId, kEffectPresetChangedCommand);
    // Opening the list sends its own command, so the voice files are looked up only when the user
    // first goes to the presets.
    if (platform::View* list = LControl::Find(v, kVoicePresetComboId))
        SetCommandId(list, kVoicePresetOpeningCommand, &kCommandKeyMenuOpen);

    // Loading comes last: each value set here returns through OnCommand, which reads the preset
    // pull-down and so needs it built.
    pitch.Load(this, stored.percent, stored.semitones, stored.cents);
}

void VoiceChangeDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    // Sizes follow the font: with characters 8 pixels wide the label column is 160 pixels, the
    // same in each labelled row, so the controls line up.
    const int32_t label = RoundAddHalfTruncate(20 * a);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    auto gap = [&] {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.3 * line), 100, 0));
        table->EndRow();
    };
    AddLabelWindowRowWeighted(table, this, kVoicePercentLabelId, label, &pitch.percent,
                              RoundAddHalfTruncate(1.29 * line), 100);
    gap();
    AddLabelWindowRowWeighted(table, this, kVoiceSemitonesLabelId, label, &pitch.semitones,
                              RoundAddHalfTruncate(1.29 * line), 100);
    gap();
    AddLabelWindowRowWeighted(table, this, kVoiceCentsLabelId, label, &pitch.cents,
                              RoundAddHalfTruncate(1.29 * line), 100);
    gap();
    table->BeginRow();
    table->AddCell(new LGUILayoutControlCell(kVoiceFormantsId, 0, RoundAddHalfTruncate(1.23 * line), 100, 0));
    table->EndRow();
    gap();
    AddLabelLineControlRowWeighted(table, this, kVoicePresetLabelId, label, kVoicePresetComboId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
}

void VoiceChangeDialog::OnPresetOpening()
{
    // Runs its body once per dialog. While the variant is off nothing is marked, so the next
    // opening asks again.
    if (voiceFilesListed || !ChooseFeatureVariant("KLANGORPeoplevpreseton", "KLANGORPeoplevpresetoff"))
        return;
    platform::View* v = view.get();
    // The rows are put back in the same order, so the old row number can be selected again after
    // the list is emptied.
    const int keep = LPullDownList::GetSelectedIndex(v, kVoicePresetComboId);
    LPullDownList::DeleteAllItems(v, kVoicePresetComboId);
    LPullDownList::AddItem(v, kVoicePresetComboId, "Select Preset");
    for (int32_t i = 1; i < kVoiceChangeBuiltInPresets; ++i)
        LPullDownList::AddItem(v, kVoicePresetComboId, VoiceChangePresetName(i));
    if (offersPresets)
        AddUserPresets();
    // These two must stay the last rows: OnCommand leaves the final two to the base by their
    // position.
    LPullDownList::AddItem(v, kVoicePresetComboId, kPresetSaveEntry);
    LPullDownList::AddItem(v, kVoicePresetComboId, kPresetDeleteEntry);
    UpdateSeparators();
    LPullDownList::SetSelectedIndex(v, kVoicePresetComboId, keep);
    // The files come sorted by name, so a cut at 255 drops the last names.
    const std::string folder = VoicePresetFolder();
    voiceFiles = ListVoicePresetFiles(folder.c_str());
    // The list holds 255 paths.
    if (voiceFiles.size() > 255)
        voiceFiles.resize(255);
    // Set even if no file was found, so the folder is not read again. From here on
    // ChosenVoicePreset can return a voice.
    voiceFilesListed = true;
}

void VoiceChangeDialog::OnPresetChosen(int row)
{
    // Covers all the sets below, so none of them is handled as an edit by the user.
    guard = true;
    if (row >= kVoiceChangeBuiltInPresets) {
        // The values' commands it re-sends are ignored under the guard: the
        // three controls are set from the preset as stored.
        ApplySelectedPreset();
        // A voice chosen earlier may have left the pitch controls disabled.
        pitch.Enable(true);
    } else if (row > 0) {
        bool pitchEntry = true;
        if (voiceFilesListed) {
            // A voice's sound comes from its chain file, so the pitch and formants controls are
            // disabled for it. Any other built-in preset enables them again.
            const bool voice = IsVoicePresetIndex(row);
            for (int32_t id : {kVoicePercentId, kVoiceSemitonesId, kVoiceCentsId, kVoiceFormantsId})
                EnableEffectControl(this, id, !voice);
            pitch.Enable(!voice);
            if (voice) {
                // With the box checked UpdateControls would turn the preview off, so it is cleared
                // before the preview is made available and its waveform reloaded.
                LButton::SetState(view.get(), kVoiceFormantsId, 0);
                SetPreviewAvailable(true);
                ReloadPreviewWaveform();
                pitchEntry = false;
            }
        }
        if (pitchEntry) {
            // Follow is called directly because the guard drops the control's own command.
            // "Treble" sets 300%, which gives 19 semitones and 1 cent.
            pitch.percent.SetValueDouble(VoiceChangePresetPercent(row));
            pitch.Follow(kVoicePercentId);
        }
    }
    // The guard is released first, and ValuesChanged then reports the whole preset once.
    guard = false;
    ValuesChanged();
}

void VoiceChangeDialog::OnCommand(int command, int extra)
{
    // The dialog's own updates of its controls come back as commands.
    if (guard)
        return;
    platform::View* v = view.get();
    // Row and count are read before the base handles the command, so the test further down uses
    // the list as it was when the command arrived.
    const int row = v ? LPullDownList::GetSelectedIndex(v, kVoicePresetComboId) : -1;
    const int items = v ? LPullDownList::GetItemCount(v, kVoicePresetComboId) : 0;
    KREffectDialog::OnCommand(command, extra);
    switch (command) {
    case kVoicePercentId:
    case kVoiceSemitonesId:
    case kVoiceCentsId:
        // The base has already seen the command; the guard covers only the two controls that
        // Follow sets.
        guard = true;
        pitch.Follow(command);
        guard = false;
        ValuesChanged();
        return;
    case kVoiceFormantsId:
        // A playing preview stops.
        if (player && player->IsPlaying())
            StartPreview();
        // Checked means no preview, so the worker is stopped; unchecked, the waveform is loaded
        // again before UpdateControls switches the preview back on.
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
    // Set before the base's update, so previewPlayable already holds the new state there.
    SetPreviewAvailable(!FormantsChecked());
    KREffectDialog::UpdateControls();
}

void VoiceChangeDialog::SetPreviewAvailable(bool available)
{
    // Recorded even without a view; only the controls need one.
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
    // The pitch controls are disabled for a voice, so their values are not written and the stored
    // pitch stays as it was.
    if (const int32_t voice = ChosenVoicePreset()) {
        WriteSettingInt("VoiceChange", "VoiceChangeIndex", voice);
        return true;
    }
    pitch.Values(FormantsChecked()).Write();
    return true;
}

void VoiceChangeDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    // A null input counts as an empty sound. out starts as a copy of the input, so each early
    // return leaves the sound unprocessed, for instance when no file matches the voice's name.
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
        // A file that opens but yields no effects leaves the input as it is without a message;
        // only a file that cannot be opened is reported.
        if (ReadEffectChainFile(file.c_str(), &chain, &opened))
            chain.CreateStream(out, in);
        else if (!opened)
            ShowCriticalMessage(view.get(), kVoiceReadErrorDetail, kVoiceReadErrorMessage);
        return;
    }
    StreamOfPitch(out, in, pitch.percent.GetValueDouble(), FormantsChecked());
}

void VoiceChangeDialog::WritePresetValues()
{
    char section[260];
    MakePresetKey(section, currentName);
    // Stored as whole thousandths, 67.18% as 67180; ReadPresetValues divides by 1000. The formants
    // choice is not part of a preset.
    WriteSettingInt(section, "PitchChange", PresetThousandths(pitch.percent.GetValueDouble()));
    WriteSettingInt(section, "PitchSemi", pitch.semitones.GetValue());
    WriteSettingInt(section, "PitchCents", pitch.cents.GetValue());
}

void VoiceChangeDialog::ReadPresetValues(const char* name)
{
    // The name is kept first because the key is made from it, and WritePresetValues saves under
    // the same one. Null becomes an empty name.
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    char section[260];
    MakePresetKey(section, currentName);
    // Missing entries give 100%, 0 semitones and 0 cents. Called under the guard, Load leaves the
    // three exactly as stored.
    pitch.Load(this, ReadSettingInt(section, "PitchChange", 100000) / 1000.0,
               ReadSettingInt(section, "PitchSemi", 0), ReadSettingInt(section, "PitchCents", 0));
}

// ---- the command list's dialog ----

VoiceChangeSettingsDialog::VoiceChangeSettingsDialog(const LSoundSource& first)
{
    sound = first;
    previewButtonId = kVoicePreviewButtonId;
}

VoiceChangeSettingsDialog::~VoiceChangeSettingsDialog()
{
    // The window goes while pitch, a member, still exists.
    if (IsAlive())
        DestroyWindow();
}

void VoiceChangeSettingsDialog::Destroy()
{
    pitch.Destroy();
    KRPreviewDialog::Destroy();
}

void VoiceChangeSettingsDialog::ShowHelp()
{
    OpenHelpTopic("voicechange");
}

void VoiceChangeSettingsDialog::Create()
{
    pitch.Place(this);
    const VoiceChangeValues stored = VoiceChangeValues::Read();
    pitch.Load(this, stored.percent, stored.semitones, stored.cents);
    if (!view)
        return;
    LButton::SetState(view.get(), kVoiceFormantsId, stored.preserveFormants ? 1 : 0);
    // IsEmpty is tested first because the length is read through the sound. The button is hidden
    // on the next line whatever its state.
    LControl::Enable(this, kVoicePreviewButtonId, !sound.IsEmpty() && sound->GetLength() > 0);
    LControl::ShowView(LControl::Find(view.get(), kVoicePreviewButtonId), false);
}

void VoiceChangeSettingsDialog::OnCommand(int command, int extra)
{
    if (guard)
        return;
    // The value controls here, without the base; the rest is the base's.
    guard = true;
    // Follow's result tells whether the id was a value control. The base gets other commands only
    // after the guard is released, so commands it causes in turn are handled.
    const bool followed = pitch.Follow(command);
    guard = false;
    if (!followed)
        KRPreviewDialog::OnCommand(command, extra);
}

bool VoiceChangeSettingsDialog::OnOK()
{
    // Without a view the formants count as not kept.
    pitch.Values(view && LButton::GetState(view.get(), kVoiceFormantsId) != 0).Write();
    return true;
}

void VoiceChangeSettingsDialog::MakePreviewStream(LSoundSource& out, const LSoundSource& input)
{
    // An empty input is handed back as it is. The formants choice below comes from the settings,
    // so a change of the check box counts only once OK has stored it.
    out = input;
    if (input.IsEmpty())
        return;
    // The stored method, as the command will run it.
    StreamOfPitch(out, input, pitch.percent.GetValueDouble(), VoiceChangeValues::Read().preserveFormants);
}

bool RunVoiceChangeSettingsDialog(platform::View* owner, const LSoundSource& sound)
{
    VoiceChangeSettingsDialog dialog(sound);
    return dialog.RunDialog(owner, VoiceChangeSettingsDialogRecord());
}
