/*
 * Converts between a speed percentage, a duration and semitones, and runs the two dialogs that
 * edit them. The percentage control holds the value that counts: OnCommand recomputes the other
 * controls after an edit and then calls ValuesChanged, MakePreviewStream turns the percentage into
 * a factor, and OnOK writes it through the caller's pointer. The base constructor must set frames
 * and rate first, because the derived constructors work out their duration ranges from them.
 * Setting a control from code sends no command, so each path either updates the dependants itself
 * or re-sends the command.
 */
#include "effects/framework/dialogs/speed_pitch_dialogs.h"

#include "audio/stream/rate_relabel.h"
#include "audio/stream/time_stretch.h"
#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

// Indexed by pull-down row, so the order must match what CreatePresetRow adds. Row 0 is only a
// prompt, and OnCommand skips its value; the others are per cent.
const SpeedPitchPreset kSpeedChangePresets[kSpeedPitchBuiltInPresets] = {
    {"Select Preset", 0}, {"Original", 100}, {"Faster", 125}, {"Slower", 75}};
// These values are semitones: 10 comes to about 178.18 % and -7 to about 66.74 %.
const SpeedPitchPreset kSpeedPitchPresets[kSpeedPitchBuiltInPresets] = {
    {"Select Preset", 0}, {"Original", 0}, {"Faster", 10}, {"Slower", -7}};

namespace {

// 2^63 is exact as a double, whereas the largest int64_t, one less, is not. That is why the length
// test uses a strict "less than" against this value.
constexpr double kTwoTo63 = 9.223372036854775808e18;

// Counts the characters of the rounded number, so 0 has one digit and 1000 has four.
int DigitCount(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", v);
    return int(std::strlen(text));
}

// The ends swap over: the highest percentage gives the shortest time. A 10 second sound ranges
// from 2.5 s at 400 % to 1000 s at 1 %.
void DurationRange(int64_t frames, int32_t rate, double& low, double& high)
{
    low = DurationFromPercent(frames, rate, kSpeedPercentMax);
    high = DurationFromPercent(frames, rate, kSpeedPercentMin);
}

void AddGap(LGUILayoutTable* table, double line)
{
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
    table->EndRow();
}

} // namespace

// ---- conversions ----

int32_t PresetThousandths(double v)
{
    // Truncation goes towards zero, so 66.6667 is stored as 66666 and -7.0009 as -7000. The preset
    // readers divide by 1000 to undo the scaling.
    const double t = std::trunc(v * 1000.0);
    // Only NaN differs from itself. It has to be caught here because the clamp would let it
    // through, and converting NaN to an integer is undefined.
    if (!(t == t))
        return 0;
    return int32_t(std::clamp(t, double(INT32_MIN), double(INT32_MAX)));
}

int64_t SoundMilliseconds(int64_t frames, int32_t rate)
{
    if (rate < 1 || frames <= 0)
        return 0;
    // The remainder gives the part below a second: 66150 frames at 44100 give 22050 x 1000 / 44100
    // = 500, plus 1 x 1000, so 1500 ms. Fractions of a millisecond are dropped.
    return (frames % rate) * 1000 / rate + (frames / rate) * 1000;
}

double DurationFromPercent(int64_t frames, int32_t rate, double percent)
{
    if (percent == 0.0 || rate < 1)
        return 0.0;
    // 441000 frames at 44100 are 10 s, and at 125 % that is 10 / 1.25 = 8 s.
    return double(SoundMilliseconds(frames, rate)) / 1000.0 / (percent / 100.0);
}

double PercentFromDuration(int64_t frames, int32_t rate, double seconds)
{
    if (rate < 1)
        return 0.0;
    // Zero seconds gives infinity, or NaN for an empty sound. The dialogs pass the result through
    // ClampSpeedPercent, which turns these into 400 and 1.
    return (double(SoundMilliseconds(frames, rate)) / 1000.0) / (seconds / 100.0);
}

double ClampSpeedPercent(double percent)
{
    // The negated comparison is deliberate in effect: NaN fails every ordering test, so it lands
    // here, while "percent <= minimum" would let it through.
    if (!(percent > kSpeedPercentMin))
        return kSpeedPercentMin;
    return std::min(percent, kSpeedPercentMax);
}

double SemitonesFromPercent(double percent)
{
    // The divisor is log10(2), which makes this 12 x log2(p / 100): 200 % gives 12 and 50 % gives
    // -12. The percentage must be above 0 for the logarithm to be finite.
    return 12.0 * std::log10(percent / 100.0) / 0.3010299956639812;
}

double PercentFromSemitones(double semitones)
{
    // The inverse of SemitonesFromPercent: 12 gives 200 and 24 gives 400, so the ends of the
    // semitone range land on the ends of the percentage range.
    return std::pow(2.0, semitones / 12.0) * 100.0;
}

int32_t DurationDecimalPlaces(double a, double b)
{
    // For 2.5 to 1000 s the digit counts are 1 and 4, leaving one decimal place. A range reaching
    // 20000 s has five digits and leaves none.
    const int digits = std::max(DigitCount(std::floor(a)), DigitCount(std::ceil(b)));
    return std::max(0, 5 - digits);
}

bool SpeedFitsLength(int64_t frames, double percent)
{
    // Worked in double because the new length may not fit an int64_t. A percentage of 0 gives
    // infinity, or NaN with no frames, and both count as not fitting.
    return double(frames) / percent * 100.0 < kTwoTo63;
}

double LowestSpeedPercent(int64_t frames)
{
    // This solves the test in SpeedFitsLength for the percentage. With 2^62 frames the limit is
    // 50, so the result is 50.05; the margin is needed because the limit itself fails the strict
    // comparison.
    return double(frames) * std::ldexp(1.0, -63) * 100.0 + 0.05;
}

void CreateSpeedSource(LSoundSource& out, const LSoundSource& input, double factor, uint8_t option)
{
    TempoSettings settings;
    settings.factor = factor;
    settings.flag = option;
    CreateTempoSource(out, settings, input);
}

int64_t RescalePreviewPosition(int64_t position, double seconds, double newSeconds)
{
    // Also catches NaN, which would otherwise reach the integer conversion.
    if (!(seconds > 0.0))
        return position;
    // Position 88200 in a sound going from 10 s to 8 s becomes trunc(8820) x 8 = 70560.
    return int64_t(std::trunc(std::trunc(double(position) / seconds) * newSeconds));
}

// ---- the shared frame ----

SpeedPitchDialogBase::SpeedPitchDialogBase(const LSoundSource& play, const LSoundSource& waveform,
                                           LSoundPlayer* player, const char* title, double* value,
                                           const char* valueName, int32_t percentId)
    : KREffectDialog(play, waveform, player, title, true), value(value), valueName(valueName),
      percentWindow(kSpeedPercentMin, kSpeedPercentMax, percentId, 3, true)
{
    promptHelpTopicForPresets = kSpeedPitchHelpTopic;
    // An empty play input keeps the defaults of 0 frames and 44100, so later conversions still
    // have a valid rate to divide by.
    if (!playInput.IsEmpty()) {
        frames = std::max<int64_t>(0, playInput->GetLength());
        rate = playInput->GetRate();
    }
}

SpeedPitchDialogBase::~SpeedPitchDialogBase() = default;

// Value controls are members with windows of their own, destroyed before the dialog that holds
// them. A derived Destroy closes its extra controls first and then calls this one.
void SpeedPitchDialogBase::Destroy()
{
    if (percentWindow.IsAlive())
        percentWindow.DestroyWindow();
    KREffectDialog::Destroy();
}

void SpeedPitchDialogBase::ShowHelp()
{
    OpenHelpTopic(kSpeedPitchHelpTopic);
}

double SpeedPitchDialogBase::TypedPercent() const
{
    // Asks the input control directly, since the slider window's own value would hide an entry
    // beyond the range. Before that control exists, the window's value stands in.
    if (auto* input = controls_detail::Find<LCocoaInputUpDownImpl>(percentWindow.binding.window, percentWindow.binding.id))
        return input->value();
    return Percent();
}

// Makes the owner react as if the user had edited the percentage, which brings the dependent
// controls and the preview up to date. Without a view it does nothing.
void SpeedPitchDialogBase::ResendPercent()
{
    if (percentWindow.view)
        SendCommandToOwner(percentWindow.view.get(), percentWindow.notifyCommand);
}

bool SpeedPitchDialogBase::CheckSpeedLimit(bool showMessage)
{
    if (!speedGuard || SpeedFitsLength(frames, Percent()))
        return true;
    if (showMessage) {
        LMessageBox box(view.get(), kSpeedLimitDetail, kSpeedLimitMessage);
        box.Show();
        // The function still returns false after this correction, so OnOK keeps the dialog open
        // and the user sees the new percentage before accepting it. No command goes out here, so
        // dependants follow only if the caller sees to it.
        SetPercent(playInput.IsEmpty() ? 0.05 : LowestSpeedPercent(frames));
    }
    return false;
}

bool SpeedPitchDialogBase::OnOK()
{
    if (speedGuard && !CheckSpeedLimit(true))
        return false;
    const double typed = TypedPercent();
    if (typed > kSpeedPercentMax) {
        char text[260];
        std::snprintf(text, sizeof text, kPercentTooHighFormat, valueName, int(kSpeedPercentMax));
        ShowInfoMessage(view.get(), kInvalidValueText, text);
        return false;
    }
    // Written only once both checks have passed, so a refused OK leaves the caller's value alone.
    // The pointer may be null.
    if (value)
        *value = Percent();
    return true;
}

void SpeedPitchDialogBase::CreatePresetRow(int32_t id, const SpeedPitchPreset* presets, bool userPresets)
{
    platform::View* v = view.get();
    LTextStatic::CreateStyled(this, kSpeedPitchPresetLabelId, "Preset:", LTextStaticStyle{});
    LPullDownList::Create(this, id);
    for (int i = 0; i < kSpeedPitchBuiltInPresets; ++i)
        LPullDownList::AddItem(v, id, presets[i].name);
    // User presets go after the built-in rows. OnCommand relies on this when it takes any row from
    // kSpeedPitchBuiltInPresets upwards as a user preset.
    if (userPresets && offersPresets)
        AddUserPresets();
    LPullDownList::SetSelectedIndex(v, id, 0);
    LPullDownList::SetSelectionChangeCommand(v, id, kEffectPresetChangedCommand);
}

int SpeedPitchDialogBase::ChosenPresetRow(int32_t listId)
{
    platform::View* v = view.get();
    const int chosen = LPullDownList::GetSelectedIndex(v, listId);
    // The last two rows are the preset commands. With 4 built-in and 2 user presets the list has 8
    // rows: rows 6 and 7 give -1, and row 5 is returned as it is.
    return chosen >= LPullDownList::GetItemCount(v, listId) - 2 ? -1 : chosen;
}

LGUILayoutTable* SpeedPitchDialogBase::BeginRows()
{
    const double a = charWidthPixels, line = charHeightPixels;
    return rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                    RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
}

void SpeedPitchDialogBase::AddValueRow(LGUILayoutTable* table, int32_t labelId, int32_t labelWidth,
                                       LEmbeddedWindow* control)
{
    AddLabelWindowRowWeighted(table, this, labelId, labelWidth, control,
                              RoundAddHalfTruncate(1.29 * charHeightPixels), 100);
    AddGap(table, charHeightPixels);
}

// Call this after the last AddValueRow: the final empty cell is weighted both ways and takes the
// spare height below the rows.
void SpeedPitchDialogBase::EndRows(LGUILayoutTable* table, int32_t labelWidth, int32_t listId)
{
    AddLabelLineControlRowWeighted(table, this, kSpeedPitchPresetLabelId, labelWidth, listId,
                                   RoundAddHalfTruncate(1.23 * charHeightPixels), 100);
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, 0, 100, 100));
    table->EndRow();
}

// The input is recognised by its address, not its content, so callers must pass on the pointer
// they were given and not their local copy. Otherwise the preview length would never be updated.
void SpeedPitchDialogBase::RescalePreview(const LSoundSource& out, const LSoundSource* input)
{
    // The waveform's stream measures the preview; the play stream follows it.
    if (input != &waveformInput || out.IsEmpty())
        return;
    const int32_t r = out->GetRate() > 0 ? out->GetRate() : rate;
    // Loaded once, so the tests and the rescaling below all use the same old length.
    const int64_t length = previewLength.load();
    const int64_t newLength = out->GetLength();
    // Going from 441000 to 882000 frames at 44100 turns 10 s into 20 s and moves position 100000
    // to 200000. Once the new length is stored, a repeated call with the same stream does not move
    // the position again.
    if (length > 0 && r > 0 && newLength != length) {
        playPosition = RescalePreviewPosition(playPosition, double(length) / r, double(newLength) / r);
        previewLength = newLength;
    }
    InvalidatePreviewView();
}

// ---- Speed Change ----

SpeedChangeDialog::SpeedChangeDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                                     double* value, bool showDuration)
    : SpeedPitchDialogBase(play, waveform, player, kSpeedChangeTitle, value, "Speed Change Percent",
                           kSpeedChangePercentId),
      showDuration(showDuration), durationWindow(0, 0, kSpeedChangeDurationId, 0, false)
{
    // The control was constructed with an empty 0 to 0 range; the real one can be set only now
    // that the base has frames and rate.
    DurationRange(frames, rate, durationWindow.dmin, durationWindow.dmax);
    durationWindow.places = uint32_t(DurationDecimalPlaces(durationWindow.dmin, durationWindow.dmax));
    // With no decimal places left the control works in whole seconds.
    durationWindow.decimalMode = durationWindow.places > 0;
}

// The window has to go here, while durationWindow and this class's overrides still exist; virtual
// calls made from a base destructor would no longer reach them.
SpeedChangeDialog::~SpeedChangeDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void SpeedChangeDialog::Destroy()
{
    if (durationWindow.IsAlive())
        durationWindow.DestroyWindow();
    SpeedPitchDialogBase::Destroy();
}

bool SpeedChangeDialog::CheckSpeedLimit(bool showMessage)
{
    if (SpeedPitchDialogBase::CheckSpeedLimit(showMessage))
        return true;
    // The base has just replaced the percentage without sending a command, so the duration would
    // still show the refused speed. The corrected value passes the guard, so re-sending it does
    // not raise the message again.
    if (showMessage)
        ResendPercent();
    return false;
}

void SpeedChangeDialog::BuildControls()
{
    CreatePresetRow(kSpeedChangePresetComboId, kSpeedChangePresets);
    const LTextStaticStyle plain{};
    if (showDuration) {
        LTextStatic::CreateStyled(this, kSpeedChangeDurationLabelId, "Resultant Duration (seconds):", plain);
        // Without showDuration this window is never created, which is why other methods test
        // showDuration or IsAlive before using it.
        durationWindow.CreateAtPlaceholder(this, kSpeedChangeDurationId);
    }
    LTextStatic::CreateStyled(this, kSpeedChangePercentLabelId, "Speed Adjust (%):", plain);
    percentWindow.CreateAtPlaceholder(this, kSpeedChangePercentId);
    // A null pointer starts the dialog at 100 %, meaning no change.
    SetPercent(value ? *value : 100.0);
    ResendPercent();
    if (showDuration)
        durationWindow.SetValueDouble(DurationFromPercent(frames, rate, Percent()));
    CheckSpeedLimit(false);
}

void SpeedChangeDialog::LayoutControls()
{
    const int32_t label = RoundAddHalfTruncate(24 * charWidthPixels);
    LGUILayoutTable* table = BeginRows();
    if (showDuration)
        AddValueRow(table, kSpeedChangeDurationLabelId, label, &durationWindow);
    AddValueRow(table, kSpeedChangePercentLabelId, label, &percentWindow);
    EndRows(table, label, kSpeedChangePresetComboId);
}

void SpeedChangeDialog::OnCommand(int command, int extra)
{
    const int chosen = ChosenPresetRow(kSpeedChangePresetComboId);
    KREffectDialog::OnCommand(command, extra);
    // Cases that break go on to ValuesChanged; those that return leave the values and the preview
    // alone.
    switch (command) {
    case kEffectPresetChangedCommand:
        if (chosen < 0)
            return;
        if (chosen >= kSpeedPitchBuiltInPresets) {
            ApplySelectedPreset();
        } else if (chosen > 0) {
            // SetPercent sends nothing, so the duration is updated by hand: "Faster" sets 125, and
            // a 10 s sound then shows 8 s.
            SetPercent(kSpeedChangePresets[chosen].value);
            if (durationWindow.IsAlive())
                durationWindow.SetValueDouble(DurationFromPercent(frames, rate, Percent()));
        }
        break;
    case kSpeedChangeDurationId:
        // The guard reads the percentage as it was before this edit.
        CheckSpeedLimit(true);
        // For a 10 s sound, 4 s gives 250 %. An entry of 2 s would need 500 % and is held to 400.
        if (showDuration)
            SetPercent(ClampSpeedPercent(PercentFromDuration(frames, rate, durationWindow.GetValueDouble())));
        break;
    case kSpeedChangePercentId:
        CheckSpeedLimit(true);
        if (showDuration)
            durationWindow.SetValueDouble(DurationFromPercent(frames, rate, Percent()));
        break;
    default:
        return;
    }
    ValuesChanged();
}

void SpeedChangeDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    const LSoundSource in = input ? *input : LSoundSource();
    // A percentage over the length limit previews at factor 1.0, the unchanged speed. Passing
    // false keeps the message box out of stream building and leaves the control's value alone.
    resultFactor = CheckSpeedLimit(false) ? Percent() / 100.0 : 1.0;
    if (in.IsEmpty()) {
        out = in;
        return;
    }
    CreateSpeedSource(out, in, resultFactor, 0);
    RescalePreview(out, input);
}

void SpeedChangeDialog::WritePresetValues()
{
    char section[260];
    MakePresetKey(section, currentName);
    // Stored in thousandths of a per cent: 125 % is written as 125000.
    WriteSettingInt(section, "SpeedChange", PresetThousandths(Percent()));
}

void SpeedChangeDialog::ReadPresetValues(const char* name)
{
    // The name is copied first because the settings key is built from currentName. A null name
    // becomes empty, and a long one is cut to fit.
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    char section[260];
    MakePresetKey(section, currentName);
    // A preset without this entry reads as 100000, which is 100 %.
    SetPercent(ReadSettingInt(section, "SpeedChange", 100000) / 1000.0);
    ResendPercent();
}

// ---- Speed and Pitch Change ----

SpeedAndPitchDialog::SpeedAndPitchDialog(const LSoundSource& play, const LSoundSource& waveform,
                                         LSoundPlayer* player, double* value, bool showDuration)
    : SpeedPitchDialogBase(play, waveform, player, kSpeedPitchTitle, value, "Speed-Pitch Change Percent",
                           kSpeedPitchPercentId),
      showDuration(showDuration), durationWindow(0, 0, kSpeedPitchDurationId, 0, false),
      semitoneWindow(kSemitonesMin, kSemitonesMax, kSpeedPitchSemitonesId, 3, true)
{
    // The range is set even when the duration is not shown, because BuildControls creates that
    // window in either case and gives it a value.
    DurationRange(frames, rate, durationWindow.dmin, durationWindow.dmax);
    if (showDuration) {
        durationWindow.places = uint32_t(DurationDecimalPlaces(durationWindow.dmin, durationWindow.dmax));
        durationWindow.decimalMode = durationWindow.places > 0;
    }
}

SpeedAndPitchDialog::~SpeedAndPitchDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void SpeedAndPitchDialog::Destroy()
{
    if (durationWindow.IsAlive())
        durationWindow.DestroyWindow();
    if (semitoneWindow.IsAlive())
        semitoneWindow.DestroyWindow();
    SpeedPitchDialogBase::Destroy();
}

// Leads to the semitone case of OnCommand, which works out the percentage and, if shown, the
// duration.
void SpeedAndPitchDialog::ResendSemitones()
{
    if (semitoneWindow.view)
        SendCommandToOwner(semitoneWindow.view.get(), kSpeedPitchSemitonesId);
}

void SpeedAndPitchDialog::BuildControls()
{
    CreatePresetRow(kSpeedPitchPresetComboId, kSpeedPitchPresets);
    const LTextStaticStyle plain{};
    durationWindow.CreateAtPlaceholder(this, kSpeedPitchDurationId);
    if (showDuration) {
        LTextStatic::CreateStyled(this, kSpeedPitchDurationLabelId, "Resultant Duration (seconds):", plain);
        // The step is kept in the binding and also given to the input control if it already
        // exists, so both agree.
        durationWindow.binding.step = 2.0;
        if (auto* input = controls_detail::Find<LCocoaInputUpDownImpl>(durationWindow.binding.window, durationWindow.binding.id))
            input->setStep(2.0);
    } else {
        // Unlike in SpeedChangeDialog, the window exists but stays hidden, so IsAlive does not
        // tell whether the duration is shown.
        LWindow::Show(&durationWindow, false);
    }
    LTextStatic::CreateStyled(this, kSpeedPitchSemitonesLabelId, "Semitones:", plain);
    semitoneWindow.CreateAtPlaceholder(this, kSpeedPitchSemitonesId);
    LTextStatic::CreateStyled(this, kSpeedPitchPercentLabelId, "Speed-Pitch Adjust (%):", plain);
    percentWindow.CreateAtPlaceholder(this, kSpeedPitchPercentId);
    SetPercent(value ? *value : 100.0);
    ResendPercent();
    // The percentage has to be in place first, since the duration and the semitones are both
    // derived from it; 100 % gives 0 semitones.
    durationWindow.SetValueDouble(DurationFromPercent(frames, rate, Percent()));
    semitoneWindow.SetValueDouble(SemitonesFromPercent(Percent()));
}

void SpeedAndPitchDialog::LayoutControls()
{
    const int32_t label = RoundAddHalfTruncate(24 * charWidthPixels);
    LGUILayoutTable* table = BeginRows();
    if (showDuration)
        AddValueRow(table, kSpeedPitchDurationLabelId, label, &durationWindow);
    AddValueRow(table, kSpeedPitchSemitonesLabelId, label, &semitoneWindow);
    AddValueRow(table, kSpeedPitchPercentLabelId, label, &percentWindow);
    EndRows(table, label, kSpeedPitchPresetComboId);
}

void SpeedAndPitchDialog::OnCommand(int command, int extra)
{
    const int chosen = ChosenPresetRow(kSpeedPitchPresetComboId);
    KREffectDialog::OnCommand(command, extra);
    switch (command) {
    case kEffectPresetChangedCommand:
        if (chosen < 0)
            return;
        if (chosen >= kSpeedPitchBuiltInPresets) {
            ApplySelectedPreset();
        } else if (chosen > 0) {
            // Only the semitones are set here; the re-sent command does the rest. "Faster" sets
            // 10, and the semitone case then makes the percentage about 178.18.
            semitoneWindow.SetValueDouble(kSpeedPitchPresets[chosen].value);
            ResendSemitones();
        }
        break;
    case kSpeedPitchDurationId:
        CheckSpeedLimit(true);
        if (showDuration)
            SetPercent(ClampSpeedPercent(PercentFromDuration(frames, rate, durationWindow.GetValueDouble())));
        // Reads the percentage after it has been clamped, so the semitones match the speed that
        // will be applied even when the typed duration is out of reach.
        semitoneWindow.SetValueDouble(SemitonesFromPercent(Percent()));
        break;
    case kSpeedPitchSemitonesId:
        CheckSpeedLimit(true);
        // 12 semitones set 200 %, and a 10 s sound then shows 5 s. No clamp is needed for values
        // within the control's range, because its ends correspond to 1 % and 400 %.
        SetPercent(PercentFromSemitones(semitoneWindow.GetValueDouble()));
        if (showDuration)
            durationWindow.SetValueDouble(DurationFromPercent(frames, rate, Percent()));
        break;
    case kSpeedPitchPercentId:
        CheckSpeedLimit(true);
        if (showDuration)
            durationWindow.SetValueDouble(DurationFromPercent(frames, rate, Percent()));
        semitoneWindow.SetValueDouble(SemitonesFromPercent(Percent()));
        break;
    default:
        return;
    }
    ValuesChanged();
}

void SpeedAndPitchDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    const LSoundSource in = input ? *input : LSoundSource();
    resultFactor = CheckSpeedLimit(false) ? Percent() / 100.0 : 1.0;
    if (in.IsEmpty()) {
        out = in;
        return;
    }
    // Takes the same factor as the speed dialog, percentage over 100, and not the semitones. Both
    // edits therefore have to reach the percentage control before a preview is built.
    PitchShifterProcess(resultFactor, 0).CreateStream(out, in);
    RescalePreview(out, input);
}

void SpeedAndPitchDialog::WritePresetValues()
{
    char section[260];
    MakePresetKey(section, currentName);
    // This preset keeps semitones, not the percentage: -7 is stored as -7000. ReadPresetValues
    // must use the same unit.
    WriteSettingInt(section, "SpeedPitchChange", PresetThousandths(semitoneWindow.GetValueDouble()));
}

void SpeedAndPitchDialog::ReadPresetValues(const char* name)
{
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    char section[260];
    MakePresetKey(section, currentName);
    // A preset without the value means no change (0 semitones), not 100
    // semitones held to two octaves up.
    semitoneWindow.SetValueDouble(ReadSettingInt(section, "SpeedPitchChange", 0) / 1000.0);
    // Without this the percentage would keep its old value, and both the preview and OnOK read the
    // percentage, not the semitones.
    ResendSemitones();
}
