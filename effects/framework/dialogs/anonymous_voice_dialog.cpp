/*
 * Runs a voice through a pitch shift, a speed change and a distortion, with the three amounts set
 * in slider windows. Values() collects the windows and the preview builds the chain from them;
 * SetValues() goes the other way and replays each window's command, so that the speed check runs.
 * The last accepted amounts are kept in the settings and come back when the dialog opens; OK also
 * fills the caller's distortion record. CheckSpeedLimit raises a speed that is too slow for the
 * sound's length.
 */
#include "effects/framework/dialogs/anonymous_voice_dialog.h"

#include "audio/stream/voice_pitch_shift.h"
#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "core/text/number_text.h"
#include "effects/framework/dialogs/speed_pitch_dialogs.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/layout/layout_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kSection = "VoiceChange";

} // namespace

// The list shows these as rows 1 to 3, after Previously Used; a longer table also needs the row <
// 4 test in OnCommand moved.
const AnonymousVoicePreset kAnonymousPresets[3] = {
    {"Original", {100, 100.0, 0}},
    {"Rough Voice", {75, 127.0, 50}},
    {"Sharp Voice", {175, 127.0, 50}},
};

void AnonymousVoiceValues::Read()
{
    pitch = ReadSettingInt(kSection, "VocalAnonymizePitchChange", 100);
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kSection, "VocalAnonymizeSpeedChange", "100.0", text);
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Text that does not start with a number, or reads as infinite or not a number, gives 100. The
    // range is not checked here; Speed() clamps what the control holds.
    speed = end != text && std::isfinite(v) ? v : 100.0;
    distortion = ReadSettingInt(kSection, "VocalAnonymizeDistortion", 0);
}

void AnonymousVoiceValues::Write() const
{
    WriteSettingInt(kSection, "VocalAnonymizePitchChange", pitch);
    char text[260];
    FormatDouble(text, 16, 'f', speed);
    WriteSettingString(kSettingsCurrentUser, kSection, "VocalAnonymizeSpeedChange", text);
    WriteSettingInt(kSection, "VocalAnonymizeDistortion", distortion);
}

int32_t AnonymousDistortionDb(int32_t degree)
{
    // A higher degree gets a lower level, and each bound belongs to the step after it: 30 gives
    // -18, 50 gives -26 and 80 gives -32.
    if (degree < 30)
        return -12;
    if (degree < 50)
        return -18;
    if (degree < 80)
        return -26;
    return -32;
}

void SetAnonymousDistortion(DistortionProcess* distortion, int32_t degree)
{
    if (!distortion)
        return;
    // A degree of 50 gives 0.5 and, at -26 dB, a level of 0.05.
    distortion->degree = degree / 100.0;
    distortion->level = float(std::pow(10.0, AnonymousDistortionDb(degree) / 20.0));
    distortion->gain = 100;
}

void CreateAnonymousVoiceChain(LSoundSource& out, const LSoundSource& input, const AnonymousVoiceValues& values,
                               LSoundSource* speedStream, bool ownTimeLine)
{
    VoicePitchShifterProcess pitch;
    // Percent to ratio, held to 25 to 400 %: 75 gives 0.75 and 10 gives 0.25.
    pitch.ratio = std::clamp(values.pitch / 100.0, 0.25, 4.0);
    pitch.preserve_formants = 0;
    LSoundSource shifted;
    pitch.CreateStream(shifted, input);
    LSoundSource faster;
    CreateSpeedSource(faster, shifted, values.speed / 100.0, ownTimeLine ? 1 : 0);
    // Handed out before the distortion is added, so a caller can read the length the speed change
    // leads to.
    if (speedStream)
        *speedStream = faster;
    DistortionProcess distortion;
    SetAnonymousDistortion(&distortion, values.distortion);
    distortion.CreateStream(out, faster);
}

AnonymousVoiceDialog::AnonymousVoiceDialog(const LSoundSource& play, const LSoundSource& waveform,
                                           LSoundPlayer* player, DistortionProcess* distortion)
    : KREffectDialog(play, waveform, player, kAnonymousTitle, true), distortion(distortion)
{
    if (!play.IsEmpty())
        frames = play->GetLength();
}

AnonymousVoiceDialog::~AnonymousVoiceDialog()
{
    // Done while the slider windows are still alive; as members they are gone before the base
    // destructor runs.
    if (IsAlive())
        DestroyWindow();
}

void AnonymousVoiceDialog::Destroy()
{
    for (LSliderPanel* p : {static_cast<LSliderPanel*>(&pitchWindow), static_cast<LSliderPanel*>(&speedWindow),
                            static_cast<LSliderPanel*>(&distortionWindow)})
        if (p->view)
            p->DestroyWindow();
    KREffectDialog::Destroy();
}

void AnonymousVoiceDialog::ShowHelp()
{
    OpenHelpTopic("vocalanonymize");
}

double AnonymousVoiceDialog::Speed() const
{
    // Before the window exists the lowest speed stands in; afterwards a number outside the range
    // is pulled to its nearer end.
    if (!speedWindow.view)
        return speedWindow.dmin;
    return std::clamp(speedWindow.GetValueDouble(), speedWindow.dmin, speedWindow.dmax);
}

AnonymousVoiceValues AnonymousVoiceDialog::Values() const
{
    AnonymousVoiceValues v;
    v.pitch = pitchWindow.GetValue();
    v.speed = Speed();
    v.distortion = distortionWindow.GetValue();
    return v;
}

void AnonymousVoiceDialog::SetValues(const AnonymousVoiceValues& values)
{
    pitchWindow.SetValue(values.pitch);
    // Each command is sent by hand after its value. The speed's runs the length check, so a preset
    // too slow for a long sound is raised here as well.
    OnCommand(kAnonymousPitchId, 0);
    speedWindow.SetValueDouble(values.speed);
    OnCommand(kAnonymousSpeedId, 0);
    distortionWindow.SetValue(values.distortion);
    OnCommand(kAnonymousDistortionId, 0);
}

bool AnonymousVoiceDialog::CheckSpeedLimit()
{
    if (SpeedFitsLength(frames, Speed()))
        return true;
    LMessageBox box(view.get(), kSpeedLimitDetail, kSpeedLimitMessage);
    box.Show();
    // The control keeps one decimal: L x 2^-63 x 100 + 0.05 may show rounded
    // down to a speed that still does not fit, so step up to one that does
    // rather than ask again.
    double lowest = LowestSpeedPercent(frames);
    speedWindow.SetValueDouble(lowest);
    for (int i = 0; i < 10 && !SpeedFitsLength(frames, Speed()); ++i) {
        // Goes to the next tenth at least 0.05 higher: 12.34 becomes 12.4, and 12.4 becomes 12.5.
        // Ten tries at most keep the loop finite.
        lowest = std::ceil(lowest * 10.0 + 0.5) / 10.0;
        speedWindow.SetValueDouble(lowest);
    }
    // Called here once for the final speed; the false result tells the caller the value was
    // replaced.
    ValuesChanged();
    return false;
}

void AnonymousVoiceDialog::BuildControls()
{
    platform::View* v = view.get();
    const LTextStaticStyle plain{};
    LTextStatic::CreateStyled(this, kAnonymousPitchLabelId, "Pitch Change (%):", plain);
    pitchWindow.CreateAtPlaceholder(this, kAnonymousPitchId);
    LTextStatic::CreateStyled(this, kAnonymousSpeedLabelId, "Speed Adjust (%):", plain);
    speedWindow.CreateAtPlaceholder(this, kAnonymousSpeedId);
    LTextStatic::CreateStyled(this, kAnonymousDistortionLabelId, "Degree of distortion (%):", plain);
    distortionWindow.CreateAtPlaceholder(this, kAnonymousDistortionId);
    LTextStatic::CreateStyled(this, kAnonymousPresetLabelId, "Preset:", plain);
    LPullDownList::Create(this, kAnonymousPresetComboId);
    LPullDownList::AddItem(v, kAnonymousPresetComboId, "Previously Used");
    for (const AnonymousVoicePreset& p : kAnonymousPresets)
        LPullDownList::AddItem(v, kAnonymousPresetComboId, p.name);
    if (offersPresets)
        AddUserPresets();
    LPullDownList::SetSelectedIndex(v, kAnonymousPresetComboId, 0);
    LPullDownList::SetSelectionChangeCommand(v, kAnonymousPresetComboId, kEffectPresetChangedCommand);
    AnonymousVoiceValues stored;
    stored.Read();
    pitchWindow.SetValue(stored.pitch);
    speedWindow.SetValueDouble(stored.speed);
    distortionWindow.SetValue(stored.distortion);
    // The stored speed may have been accepted for a shorter sound and be too slow for this one.
    CheckSpeedLimit();
}

void AnonymousVoiceDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    const int32_t label = RoundAddHalfTruncate(22 * a);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    auto gap = [&] {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.3 * line), 100, 0));
        table->EndRow();
    };
    AddLabelWindowRowWeighted(table, this, kAnonymousPitchLabelId, label, &pitchWindow,
                              RoundAddHalfTruncate(1.29 * line), 100);
    gap();
    AddLabelWindowRowWeighted(table, this, kAnonymousSpeedLabelId, label, &speedWindow,
                              RoundAddHalfTruncate(1.29 * line), 100);
    gap();
    AddLabelWindowRowWeighted(table, this, kAnonymousDistortionLabelId, label, &distortionWindow,
                              RoundAddHalfTruncate(1.29 * line), 100);
    gap();
    AddLabelLineControlRowWeighted(table, this, kAnonymousPresetLabelId, label, kAnonymousPresetComboId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
}

void AnonymousVoiceDialog::OnCommand(int command, int extra)
{
    platform::View* v = view.get();
    // Taken before the base handles the command, since saving or deleting a preset there can
    // change the list.
    const int row = LPullDownList::GetSelectedIndex(v, kAnonymousPresetComboId);
    const int items = LPullDownList::GetItemCount(v, kAnonymousPresetComboId);
    KREffectDialog::OnCommand(command, extra);
    switch (command) {
    case kAnonymousSpeedId:
        if (!SpeedFitsLength(frames, Speed())) {
            // CheckSpeedLimit reports the change itself, hence the return without a second
            // ValuesChanged.
            CheckSpeedLimit();
            return;
        }
        ValuesChanged();
        return;
    case kAnonymousPitchId:
    case kAnonymousDistortionId:
        ValuesChanged();
        return;
    case kEffectPresetChangedCommand:
        if (row < 0 || row >= items - 2)
            return;
        // Back to the stored amounts, which OnOK writes; edits since then are dropped.
        if (row == 0) {
            AnonymousVoiceValues stored;
            stored.Read();
            pitchWindow.SetValue(stored.pitch);
            speedWindow.SetValueDouble(stored.speed);
            distortionWindow.SetValue(stored.distortion);
        } else if (row < 4) {
            SetValues(kAnonymousPresets[row - 1].values);
        } else {
            ApplySelectedPreset();
        }
        // Needed for row 0, whose values are set above without commands.
        ValuesChanged();
        return;
    default:
        return;
    }
}

bool AnonymousVoiceDialog::OnOK()
{
    const AnonymousVoiceValues values = Values();
    values.Write();
    SetAnonymousDistortion(distortion, values.distortion);
    return true;
}

void AnonymousVoiceDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    const LSoundSource in = input ? *input : LSoundSource();
    // An empty input thus gives an empty result and no chain is built.
    out = in;
    if (in.IsEmpty())
        return;
    LSoundSource faster;
    CreateAnonymousVoiceChain(out, in, Values(), &faster);
    // The timeline follows the new length; the waveform's stream measures it.
    if (input == &waveformInput && !faster.IsEmpty()) {
        // Only turns frames into seconds; the fallback avoids a division by zero. At 200 % speed
        // 441000 frames become 220500, so at 44100 Hz 10 and 5 seconds are passed on.
        const int32_t r = faster->GetRate() > 0 ? faster->GetRate() : 44100;
        // Read once, as previewLength is atomic and the test and the rescaling must see the same
        // number.
        const int64_t length = previewLength.load();
        const int64_t newLength = faster->GetLength();
        if (length > 0 && newLength != length) {
            playPosition = RescalePreviewPosition(playPosition, double(length) / r, double(newLength) / r);
            previewLength = newLength;
        }
        InvalidatePreviewView();
    }
}

void AnonymousVoiceDialog::WritePresetValues()
{
    char section[260];
    MakePresetKey(section, currentName);
    const AnonymousVoiceValues values = Values();
    WriteSettingInt(section, "vaPitch", values.pitch);
    // The settings take whole numbers here, so 127.5 is kept as 127500 and divided by 1000 on
    // reading.
    WriteSettingInt(section, "vaSpeed", PresetThousandths(values.speed));
    WriteSettingInt(section, "vaDistortion", values.distortion);
}

void AnonymousVoiceDialog::ReadPresetValues(const char* name)
{
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    char section[260];
    MakePresetKey(section, currentName);
    AnonymousVoiceValues values;
    // Missing amounts read as 100, 100 and 0, the Original preset.
    values.pitch = ReadSettingInt(section, "vaPitch", 100);
    values.speed = ReadSettingInt(section, "vaSpeed", 100000) / 1000.0;
    values.distortion = ReadSettingInt(section, "vaDistortion", 0);
    SetValues(values);
}
