/*
 * Turns a chosen target level and measuring method into a preview gain, target divided by measured
 * level. The level control and the method list hold the live values: the preview and OnOK read
 * them, while a preset is first put into the caller's record and ShowSettings then copies the
 * record to the controls. Level percent and whole dB show the same target, and OnCommand updates
 * one when the other changes. FindPreviewLevel keeps one measured level per method, so going back
 * to a measured method needs no new run. BuildControls must fill and select the method list before
 * it measures, because the measurement asks the list for its method.
 */
#include "effects/framework/dialogs/normalize_dialog.h"

#include "audio/stream/decibel.h"
#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "core/text/number_text.h"
#include "effects/processors/amplify.h"
#include "effects/processors/level_measure.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/layout/layout_cells.h"

#include <cmath>
#include <cstdio>

namespace {

// A preset's db is relative to full scale and method is a row of the method list. OnCommand turns
// db into the record's linear target, so -20 is stored as 0.1.
struct BuiltInPreset
{
    const char* name;
    signed char db;
    int32_t method;
};
// Rows 1 to 9 of the preset list.
constexpr BuiltInPreset kPresets[] = {
    {"Simple Peak Normalize", 0, 0},
    {"Simple Peak, 3dB Headroom", -3, 0},
    {"Simple Peak, 6dB Headroom", -6, 0},
    {"Simple Peak, 9dB Headroom", -9, 0},
    {"Simple Peak, 12dB Headroom", -12, 0},
    {"Equal Average Loudness", -20, 1},
    {"Equal Average, Extra Headroom", -26, 1},
    {"Equal Perceived Loudness", -14, 2},
    {"Equal Perceived, Extra Headroom", -20, 2},
};
// Levels this close to zero count as not measured or silent, and a target this close to the
// measured level needs no gain.
constexpr float kEpsilon = 1.1920929e-7f;
const LdB<signed char> kDbMinimum(-40), kDbMaximum(0);

// The measurement inside its progress window.
class MeasureTask : public LTaskWorker
{
public:
    // Keeps the source pointer without owning it, so the source has to outlive the run.
    MeasureTask(LWindow* owner, LSoundSource* source, int32_t method)
        : LTaskWorker(owner, kNormalizeProgressTitle, 0), source_(source), method_(method)
    {
    }
    void Run() override
    {
        const int64_t window = 50;
        status = MeasureStreamLevel(this, source_, &level, method_, kNormalizeProgressTitle, &window, 0.95f);
    }
    float level = 0.0f;
    // Starts as a failure, so a task whose Run never gets to measure is not taken for a result of
    // 0.
    uint32_t status = 2;

private:
    LSoundSource* source_;
    int32_t method_;
};

} // namespace

// Takes a linear share of full scale, not a percentage: 1.0 gives 0 dB and 0.1 gives -20 dB.
// Callers convert percent, and the loudness reference, first.
signed char NormalizeLevelToDb(double level)
{
    return LdB<signed char>::FromAmplitude(level).value;
}

// The record stays the caller's and must outlive the dialog. Choosing a preset writes to it at
// once, while edits of the level and the method reach it in OnOK.
NormalizeDialog::NormalizeDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                                 NormalizeSettings* settings)
    : KREffectDialog(play, waveform, player, kNormalizeDialogTitle, true), settings(settings)
{
    promptHelpTopicForPresets = "normalize";
}

NormalizeDialog::~NormalizeDialog()
{
    // The window has to go here, while level and the other members still exist; they are already
    // destroyed when the base destructor runs.
    if (IsAlive())
        DestroyWindow();
}

void NormalizeDialog::Destroy()
{
    // The level panel is a window of its own inside the dialog, so it is closed before the base
    // takes down the dialog around it.
    if (level.view)
        level.DestroyWindow();
    KREffectDialog::Destroy();
}

void NormalizeDialog::ShowHelp()
{
    OpenHelpTopic("normalize");
}

int32_t NormalizeDialog::SelectedMethod() const
{
    return LPullDownList::GetSelectedIndex(view.get(), kNormalizeMethodComboId);
}

int NormalizeDialog::DbShown() const
{
    LdB<signed char> db;
    LDBEdit::GetValue(&db, view.get(), kNormalizeDbEditId);
    return db.value;
}

// Changes the upper end of the level control and makes a step 1/32 of the span. With a minimum of
// 1, a maximum of 100 gives steps of 3.09375, and the loudness maximum gives steps of about 44.1.
// The maximum is held in the panel, its binding and the up-down input, so all three must change
// together.
void NormalizeDialog::SetLevelRange(double maximum)
{
    level.dmax = maximum;
    level.binding.max = maximum;
    level.binding.step = (maximum - level.dmin) * 0.03125;
    if (auto* input = controls_detail::Find<LCocoaInputUpDownImpl>(&level, kSliderPanelInput)) {
        input->setMax(maximum);
        input->setStep(level.binding.step);
    }
    // The slider shows the value as a share of the new range.
    if (level.view)
        level.SetValueDouble(level.GetValueDouble());
}

void NormalizeDialog::BuildControls()
{
    platform::View* v = view.get();
    // 1.
    level.CreateAtPlaceholder(this, kNormalizeLevelId);
    // The control still has its initial range of 1 to 100 here. The value is set again below, once
    // the method has decided the range.
    level.SetValueDouble(settings->target * 100.0);
    // 2.
    LTextStatic::CreateStyled(this, kNormalizePercentLabelId,
                              "Normalize Peak Level (%):", LTextStaticStyle{});
    LTextStatic::CreateStyled(this, kNormalizeDbLabelId, "Normalize Peak Level(DB):", LTextStaticStyle{});
    LTextStatic::CreateStyled(this, kNormalizeMethodLabelId, "Normalization Method:", LTextStaticStyle{});
    LTextStatic::CreateStyled(this, kNormalizePresetLabelId, "Preset:", LTextStaticStyle{});
    AddPaintControlHost(this, kNormalizeDbEditId);
    LPullDownList::Create(this, kNormalizePresetComboId);
    LPullDownList::Create(this, kNormalizeMethodComboId);
    // 3.
    for (int32_t m = 0; m <= 4; ++m)
        LPullDownList::AddItem(v, kNormalizeMethodComboId, LevelMethodName(m));
    // A method outside 0 to 3 is shown as row 4, the loudness method, so the list always gets a
    // valid selection.
    const int32_t method = settings->method >= 0 && settings->method <= 3 ? settings->method : 4;
    LPullDownList::SetSelectedIndex(v, kNormalizeMethodComboId, method);
    LPullDownList::SetSelectionChangeCommand(v, kNormalizeMethodComboId, kNormalizeMethodChangedCommand);
    SetLevelRange(method == 4 ? kNormalizeLoudnessMaximum : 100.0);
    level.SetValueDouble(settings->target * 100.0);
    // 4.
    if (!playInput.IsEmpty())
        FindPreviewLevel();
    // 5. The base names the OK button "Apply" and the window after its title.
    // 6.
    LDBEdit::Create(this, kNormalizeDbEditId);
    LDBEdit::SetRange(v, kNormalizeDbEditId, &kDbMinimum, &kDbMaximum, nullptr);
    LDBEdit::SetCommand(v, kNormalizeDbEditId, kNormalizeDbChangedCommand);
    // 7.
    LPullDownList::AddItem(v, kNormalizePresetComboId, "Select Preset");
    for (const BuiltInPreset& p : kPresets)
        LPullDownList::AddItem(v, kNormalizePresetComboId, p.name);
    LPullDownList::SetSelectedIndex(v, kNormalizePresetComboId, 0);
    LPullDownList::SetSelectionChangeCommand(v, kNormalizePresetComboId, kEffectPresetChangedCommand);
    // 8.
    if (offersPresets)
        AddUserPresets();
    // 9.
    ShowSettings();
    const int32_t items = LPullDownList::GetItemCount(v, kNormalizePresetComboId);
    // Row 0 is the heading and rows 1 to 9 are built in, so user presets start at 10. A remembered
    // user row is applied again, and the second ShowSettings brings the controls in line with the
    // record afterwards.
    if (settings->preset >= kBuiltInPresets && settings->preset < items) {
        LPullDownList::SetSelectedIndex(v, kNormalizePresetComboId, settings->preset);
        ApplySelectedPreset();
        ShowSettings();
    }
}

void NormalizeDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    // Sizes are multiples of the character cell, rounded to whole pixels. With a 7 pixel character
    // the label column is 154 wide; with a 16 pixel line the margin is 15 (15.04) and a list row
    // 20 (19.68).
    const int32_t label = RoundAddHalfTruncate(22 * a);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    auto gap = [&] {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
        table->EndRow();
    };
    AddLabelWindowRowWeighted(table, this, kNormalizePercentLabelId, label, &level,
                              RoundAddHalfTruncate(1.29 * line), 100);
    gap();
    AddLabelLineControlRowWeighted(table, this, kNormalizeDbLabelId, label, kNormalizeDbEditId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
    gap();
    AddLabelLineControlRowWeighted(table, this, kNormalizeMethodLabelId, label, kNormalizeMethodComboId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
    gap();
    AddLabelLineControlRowWeighted(table, this, kNormalizePresetLabelId, label, kNormalizePresetComboId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
}

// Copies the record to the controls. A target of 0.5 with method 0 shows 50 % and -6 dB; a target
// of 1.0 with method 4 shows 100 % and -23 dB, because that target is relative to the loudness
// reference.
void NormalizeDialog::ShowSettings()
{
    platform::View* v = view.get();
    const bool loudness = settings->method == 4;
    level.SetValueDouble(settings->target * 100.0);
    const double x = loudness ? settings->target * 0.070794575 : settings->target;
    const LdB<signed char> db(NormalizeLevelToDb(x));
    LDBEdit::SetValue(v, kNormalizeDbEditId, &db);
    const int32_t method = settings->method >= 0 && settings->method <= 3 ? settings->method : 4;
    LPullDownList::SetSelectedIndex(v, kNormalizeMethodComboId, method);
    SetLevelRange(method == 4 ? kNormalizeLoudnessMaximum : 100.0);
    // Written once more because the first write above was made while the control still had the
    // range of the previous method.
    level.SetValueDouble(settings->target * 100.0);
    const int32_t items = LPullDownList::GetItemCount(v, kNormalizePresetComboId);
    if (settings->preset >= 0 && settings->preset < items)
        LPullDownList::SetSelectedIndex(v, kNormalizePresetComboId, settings->preset);
}

// Derives the dB field from the level control. For loudness, 100 % becomes 7.08 % of full scale,
// shown as -23 dB; for the other methods 100 % is 0 dB.
void NormalizeDialog::ShowDbOfLevel()
{
    double value = level.GetValueDouble();
    if (SelectedMethod() != 4 && value > 100.0) {
        // Left over from the loudness range.
        level.SetValueDouble(100.0);
        value = level.GetValueDouble();
    }
    if (SelectedMethod() == 4)
        value *= kNormalizeLoudnessFactor;
    const LdB<signed char> db(NormalizeLevelToDb(value / 100.0));
    LDBEdit::SetValue(view.get(), kNormalizeDbEditId, &db);
}

void NormalizeDialog::PreviewSettingsChanged()
{
    if (!playInput.IsEmpty())
        ValuesChanged();
}

void NormalizeDialog::OnCommand(int command, int extra)
{
    platform::View* v = view.get();
    switch (command) {
    case kNormalizeLevelId:
        ShowDbOfLevel();
        PreviewSettingsChanged();
        return;
    case kNormalizeDbChangedCommand: {
        // The reverse of ShowDbOfLevel. -20 dB gives 10 %, or about 141 % for loudness, and 0 dB
        // for loudness gives the range maximum of about 1412.5 %.
        double percent = std::pow(10.0, DbShown() / 20.0) * 100.0;
        if (SelectedMethod() == 4)
            percent /= kNormalizeLoudnessFactor;
        level.SetValueDouble(percent);
        PreviewSettingsChanged();
        return;
    }
    case kNormalizeMethodChangedCommand:
        // The range comes first, then the dB field. Leaving loudness at 500 % ends at 100 % and 0
        // dB, since ShowDbOfLevel pulls the level back to the smaller range.
        SetLevelRange(SelectedMethod() == 4 ? kNormalizeLoudnessMaximum : 100.0);
        ShowDbOfLevel();
        // While it plays, the measurement waits for the rebuild of the
        // playing stream, which holds the player's feeder.
        if (!playInput.IsEmpty() && !(player && player->output.state.load() != 0))
            FindPreviewLevel();
        PreviewSettingsChanged();
        return;
    case kEffectPresetChangedCommand: {
        // Row and count are taken before the base handles the command, so the tests below judge
        // the row that was picked against the list as it was at that moment.
        const int row = LPullDownList::GetSelectedIndex(v, kNormalizePresetComboId);
        const int items = LPullDownList::GetItemCount(v, kNormalizePresetComboId);
        KREffectDialog::OnCommand(command, extra);
        // "Save Preset..." and "Delete Preset" are the base's alone.
        if (row < 0 || row >= items - 2)
            return;
        if (row == 0) {
            settings->Read("Settings");
        } else if (row >= kBuiltInPresets) {
            ApplySelectedPreset();
        } else {
            // Row 0 is the heading, so row n is entry n - 1. Row 8 takes entry 7: -14 dB becomes a
            // target of about 0.2 with method 2.
            settings->preset = row;
            settings->target = float(std::pow(10.0, kPresets[row - 1].db / 20.0));
            settings->method = kPresets[row - 1].method;
        }
        ShowSettings();
        PreviewSettingsChanged();
        return;
    }
    default:
        KREffectDialog::OnCommand(command, extra);
    }
}

bool NormalizeDialog::OnOK()
{
    const int32_t method = SelectedMethod();
    if (method < 0 || method > 4)
        return false;
    // The control shows percent and the record holds a share, so 50 % is stored as 0.5. Without a
    // valid method the record is left untouched.
    settings->target = float(level.GetValueDouble() / 100.0);
    settings->method = method;
    return true;
}

// The cache is keyed by method alone, so every source passed in has to hold the same audio as
// playInput.
float NormalizeDialog::FindPreviewLevel(const LSoundSource* source)
{
    int32_t method = SelectedMethod();
    if (method < 0 || method > 4)
        method = 4;
    float& cached = cachedLevels[method];
    // Zero doubles as "not measured", so silence, a failed run and a cancelled run are measured
    // again at the next call.
    if (std::fabs(cached) > kEpsilon)
        return cached;
    LSoundSource in = source ? *source : playInput;
    if (in.IsEmpty())
        return 0.0f;
    ++measurements;
    MeasureTask task(this, &in, method);
    task.RunWithProgress(view.get());
    cached = task.status == 0 ? task.level : 0.0f;
    return cached;
}

// Passes the input through unchanged when no level is known, which also avoids dividing by zero,
// or when the target is already met.
void NormalizeDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    // Copied before out is assigned, so the input stays available even if out is the same object.
    const LSoundSource in = input ? *input : LSoundSource();
    out = in;
    if (in.IsEmpty())
        return;
    // The stream handed in is never read by another thread while this runs.
    const float m = FindPreviewLevel(input);
    if (std::fabs(m) <= kEpsilon)
        return;
    const double t = level.GetValueDouble() / 100.0;
    if (std::fabs(t - m) <= kEpsilon)
        return;
    AmplifyProcess amplify;
    // Target and measured level must be in the same unit. A target of 1.0 over a measured 0.25
    // gives a gain of 4.
    amplify.gain = float(t / m);
    amplify.CreateStream(out, in);
}

// Saves what the controls show, not the record, so edits not yet confirmed with OK are included.
void NormalizeDialog::WritePresetValues()
{
    char section[260];
    MakePresetKey(section, currentName);
    platform::View* v = view.get();
    WriteSettingInt(section, "NormalizePreset", LPullDownList::GetSelectedIndex(v, kNormalizePresetComboId));
    char text[64];
    FormatDouble(text, 8, 'f', level.GetValueDouble() / 100.0);
    WriteSettingString(kSettingsCurrentUser, section, "NormalizeTargetPeak", text);
    const int32_t method = SelectedMethod();
    WriteSettingInt(section, "NormalizeMethod", method >= 5 ? 0 : method);
}

void NormalizeDialog::ReadPresetValues(const char* name)
{
    // The name is cut to the buffer's size and the key is built from the cut copy, so reading and
    // writing a long name use the same section.
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    char section[260];
    MakePresetKey(section, currentName);
    settings->preset = ReadSettingInt(section, "NormalizePreset", 0);
    // Missing entries give a full-scale target with method 0. Values are not range-checked here;
    // ShowSettings maps an odd method to row 4 and ignores a preset row beyond the list.
    settings->target = ReadSettingFloat(section, "NormalizeTargetPeak", 1.0f);
    settings->method = ReadSettingInt(section, "NormalizeMethod", 0);
}
