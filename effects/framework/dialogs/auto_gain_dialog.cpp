/*
 * Edits the caller's AgcSettings record through a set of controls and runs the gain engine over
 * whole inputs so that the result can be previewed. ShowSettings copies the record into the
 * controls and ReadControls copies them back; preview, OK and preset saving read the controls
 * before using the record. A change of value only marks the two cached results stale, and
 * MakePreviewStream computes the one asked for when it is next needed. The record is edited in
 * place, also by a preview, so it must outlive the dialog.
 */
#include "effects/framework/dialogs/auto_gain_dialog.h"

#include "core/formats/rounding.h"
#include "effects/framework/base/control_enable.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>

namespace {

// The row index is the stored drcRatio, so the order is part of the settings format: a record
// holding 3 shows "3:2", not "4:1". New ratios belong at the end.
constexpr const char* kRatioRows[] = {"1:1", "2:1", "3:1", "3:2", "4:1", "5:1"};
// The compression rows, enabled only while compression is ticked.
constexpr int32_t kCompressionRowIds[] = {kAgcThresholdLabelId, kAgcThresholdId,  kAgcLimitLabelId,
                                          kAgcLimitId,          kAgcRatioLabelId, kAgcRatioId};

// The id finds the control in the window, while the command is what OnCommand receives when its
// value changes.
struct DbControl
{
    int32_t id, command;
    signed char min, max;
};
// Create, BuildControls and the command setup loop over this table. A further row also needs its
// own lines in ShowSettings, ReadControls, OnCommand and LayoutControls.
constexpr DbControl kDbControls[] = {
    {kAgcMaxGainId, kAgcMaxGainCommand, -12, 0},
    {kAgcMaxAttenuationId, kAgcMaxAttenuationCommand, -12, 0},
    {kAgcThresholdId, kAgcThresholdCommand, -12, -3},
    {kAgcLimitId, kAgcLimitCommand, -12, 3},
};

// The effect over the input inside a progress window.
class AgcProgressTask : public LTaskWorker
{
public:
    // The input is held as a member of its own, but the settings stay a reference, so the record
    // must not go away or change while the task runs.
    AgcProgressTask(LWindow* owner, const LSoundSource& input, const AgcSettings& settings)
        : LTaskWorker(owner, kAutoGainProgressTitle, 0), input_(input), settings_(settings)
    {
    }
    void Run() override
    {
        // The task passes itself as the engine's context, which ties the run to the progress
        // window.
        AgcEngine engine(input_, settings_);
        result = engine.Run(*this);
        // Kept beside the result because a cancelled run still returns a stream, which the caller
        // could not tell from a finished one.
        cancelled = IsCancelled();
    }
    LSoundSource result;
    bool cancelled = false;

private:
    LSoundSource input_;
    const AgcSettings& settings_;
};

} // namespace

// The opening copy is taken before any control can alter the record; RestorePreviouslyUsed goes
// back to it.
AutoGainControlDialog::AutoGainControlDialog(const LSoundSource& play, const LSoundSource& waveform,
                                             LSoundPlayer* player, AgcSettings* settings)
    : KRPresetEffectDialog(play, waveform, player, kAutoGainDialogTitle, true, kAgcRestoreButtonId),
      settings(settings), opening(*settings)
{
    promptHelpTopicForPresets = "agc";
    waveformStale = true;
}

// Closing the window here, before the base destructors run, means that virtual calls made while
// closing still reach this class and that the slider members still exist.
AutoGainControlDialog::~AutoGainControlDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void AutoGainControlDialog::Create()
{
    // The dB edits are hosted and created ahead of the frame because BuildControls only sets their
    // ranges and never creates them.
    if (view)
        for (const DbControl& c : kDbControls) {
            AddPaintControlHost(this, c.id);
            LDBEdit::Create(this, c.id);
        }
    KRPresetEffectDialog::Create();
    // The dialog confirms its values; the effect runs after it.
    LButton::SetText(view.get(), kCmdOK, "OK");
}

void AutoGainControlDialog::Destroy()
{
    KREffectDialog::Destroy();
    // The sliders are windows of their own, made in BuildControls; the view check covers a dialog
    // that goes away before they were created.
    if (lowCutWindow.view)
        lowCutWindow.DestroyWindow();
    if (deEssWindow.view)
        deEssWindow.DestroyWindow();
}

void AutoGainControlDialog::ShowHelp()
{
    OpenHelpTopic("agc");
}

void AutoGainControlDialog::BuildControls()
{
    platform::View* v = view.get();
    // Ranges are set before ShowSettings puts values into the controls.
    for (const DbControl& c : kDbControls) {
        const LdB<signed char> min(c.min), max(c.max);
        LDBEdit::SetRange(v, c.id, &min, &max, nullptr);
    }
    LTextStatic::CreateStyled(this, kAgcMaxGainLabelId, "Max Gain:", LTextStaticStyle{});
    LTextStatic::CreateStyled(this, kAgcMaxAttenuationLabelId, "Max Attenuation:", LTextStaticStyle{});
    LTextStatic::CreateStyled(this, kAgcLowCutLabelId, "High-Pass Filter (Hz):", LTextStaticStyle{});
    lowCutWindow.CreateAtPlaceholder(this, kAgcLowCutId);
    LTextStatic::CreateStyled(this, kAgcDeEssLabelId, "De-esser (Hz):", LTextStaticStyle{});
    deEssWindow.CreateAtPlaceholder(this, kAgcDeEssId);
    LButton::CreateCheckBox(this, kAgcCompressionId, "Apply Dynamic Range Compression", 0, 0, 300, 20);
    LTextStatic::CreateStyled(this, kAgcThresholdLabelId, "Compression Threshold:", LTextStaticStyle{});
    LTextStatic::CreateStyled(this, kAgcLimitLabelId, "Compression Limit:", LTextStaticStyle{});
    LTextStatic::CreateStyled(this, kAgcRatioLabelId, "Compression Ratio:", LTextStaticStyle{});
    LPullDownList::Create(this, kAgcRatioId);
    for (const char* row : kRatioRows)
        LPullDownList::AddItem(v, kAgcRatioId, row);
    LButton::CreateCheckBox(this, kAgcTrimId, "Trim silences at start and end", 0, 0, 300, 20);
    ShowSettings();
    BuildPresetRow(nullptr);
    // Commands are attached after the record has been shown, so filling the dB edits above cannot
    // arrive in OnCommand as a change by the user and set maxGainTouched.
    for (const DbControl& c : kDbControls)
        LDBEdit::SetCommand(v, c.id, c.command);
    LPullDownList::SetSelectionChangeCommand(v, kAgcRatioId, kAgcRatioCommand);
    waveformStale = true;
}

void AutoGainControlDialog::ShowSettings()
{
    platform::View* v = view.get();
    if (!v)
        return;
    LDBEdit::SetValue(v, kAgcMaxGainId, &settings->agcMax);
    LDBEdit::SetValue(v, kAgcMaxAttenuationId, &settings->agcMin);
    LDBEdit::SetValue(v, kAgcThresholdId, &settings->drcThreshold);
    LDBEdit::SetValue(v, kAgcLimitId, &settings->drcLimit);
    // Cleared after the values are set, so that showing a record never counts as moving the max
    // gain control.
    maxGainTouched = false;
    lowCutWindow.SetValue(settings->lowCut);
    deEssWindow.SetValue(settings->deEss);
    LPullDownList::SetSelectedIndex(v, kAgcRatioId, int(settings->drcRatio));
    LButton::SetState(v, kAgcCompressionId, settings->drcEnabled ? 1 : 0);
    LButton::SetState(v, kAgcTrimId, settings->trim ? 1 : 0);
    // New values for both results.
    playCacheStale = true;
    waveformStale = true;
    // Must follow the check box states above, since it reads the compression box to enable or grey
    // its rows.
    UpdateControls();
}

void AutoGainControlDialog::ReadControls()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // A record with a max gain of 6 dB lies above the control's top of 0; reading the untouched
    // control would replace the 6.
    if (maxGainTouched)
        LDBEdit::GetValue(&settings->agcMax, v, kAgcMaxGainId);
    LDBEdit::GetValue(&settings->agcMin, v, kAgcMaxAttenuationId);
    LDBEdit::GetValue(&settings->drcThreshold, v, kAgcThresholdId);
    LDBEdit::GetValue(&settings->drcLimit, v, kAgcLimitId);
    settings->lowCut = lowCutWindow.GetValue();
    settings->deEss = deEssWindow.GetValue();
    const int ratio = LPullDownList::GetSelectedIndex(v, kAgcRatioId);
    // A negative index means that no row is selected and the old ratio stays. Cast to uint32_t, -1
    // would be stored as 4294967295.
    if (ratio >= 0)
        settings->drcRatio = uint32_t(ratio);
    settings->drcEnabled = LButton::GetState(v, kAgcCompressionId) == 1;
    settings->trim = LButton::GetState(v, kAgcTrimId) == 1;
}

bool AutoGainControlDialog::OnOK()
{
    ReadControls();
    // The null key selects the record's own section; WritePresetValues passes a preset's key
    // instead.
    settings->Write(nullptr);
    return true;
}

void AutoGainControlDialog::UpdateControls()
{
    KREffectDialog::UpdateControls();
    const bool compression = LButton::GetState(view.get(), kAgcCompressionId) == 1;
    for (int32_t id : kCompressionRowIds)
        EnableEffectControl(this, id, compression);
}

void AutoGainControlDialog::OnCommand(int command, int extra)
{
    switch (command) {
    case kAgcMaxGainCommand:
        maxGainTouched = true;
        [[fallthrough]];
    case kAgcMaxAttenuationCommand:
    case kAgcThresholdCommand:
    case kAgcLimitCommand:
    case kAgcRatioCommand:
    case kAgcLowCutId:
    case kAgcDeEssId:
        // Both results wait for the next preview or reload; Play would
        // otherwise keep the old settings.
        waveformStale = true;
        playCacheStale = true;
        return;
    // Only the greying changes here. The new state enters the record at the next ReadControls.
    case kAgcCompressionId:
        UpdateControls();
        return;
    case kAgcTrimId:
        return;
    default:
        KRPresetEffectDialog::OnCommand(command, extra);
    }
}

void AutoGainControlDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    // The play input is recognised by its address, so a copy of the same stream, or null, uses the
    // other cache.
    const bool play = input == &playInput;
    LSoundSource& cache = play ? playCache : otherCache;
    bool& stale = play ? playCacheStale : waveformStale;
    if (!stale) {
        out = cache;
        return;
    }
    ReadControls();
    LSoundSource in = input ? *input : LSoundSource();
    // The stream may have been left at any position; the engine has to start from the first frame.
    if (in->GetStatus() == kStreamOk)
        in->Seek(0);
    LSoundSource result;
    bool cancelled = false;
    // The play input runs directly, with no window and no way to cancel; any other input runs
    // under the progress window.
    if (play) {
        LNullTaskContext task;
        AgcEngine engine(in, *settings);
        result = engine.Run(task);
    } else {
        AgcProgressTask task(this, in, *settings);
        task.RunWithProgress(view.get());
        result = task.result;
        cancelled = task.cancelled;
    }
    // A cancelled run hands back its input, which is no result.
    if (cancelled || result.IsEmpty() || result->GetStatus() != kStreamOk) {
        // The unprocessed input is handed out instead, and the stale flag stays set so that the
        // next call tries again.
        cache = in;
        previewRunFailed = true;
    } else {
        cache = result;
        stale = false;
    }
    out = cache;
}

// Shared by LayoutControls and GetPresetColumns so that the preset row lines up with the rows
// above it. A character width of 8 gives 200.
int32_t AutoGainControlDialog::LabelWidth() const
{
    return RoundAddHalfTruncate(25 * charWidthPixels);
}

void AutoGainControlDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    const int32_t label = LabelWidth(), indent = RoundAddHalfTruncate(2 * a),
                  high = RoundAddHalfTruncate(1.23 * line);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    auto gap = [&] {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
        table->EndRow();
    };
    auto dbRow = [&](int32_t labelId, int32_t id, int32_t left) {
        LGUILayoutTable* row = table->AddNestedTable(this);
        // The indent is taken off the label's width, which keeps the control column straight: with
        // a label column of 200 and an indent of 16, the label gets 184.
        if (left > 0)
            row->AddCell(new LGUILayoutCell(left, 0, 0, 0));
        row->AddCell(new LGUILayoutControlCell(labelId, label - left, high, 0, 0, 0, 1));
        row->AddStandardSpacing();
        row->AddCell(new LGUILayoutControlCell(id, 0, high, 100, 0));
        gap();
    };
    auto checkRow = [&](int32_t id) {
        table->BeginRow();
        table->AddCell(new LGUILayoutControlCell(id, 0, high, 100, 0));
        table->EndRow();
        gap();
    };
    dbRow(kAgcMaxGainLabelId, kAgcMaxGainId, 0);
    dbRow(kAgcMaxAttenuationLabelId, kAgcMaxAttenuationId, 0);
    AddLabelWindowRowWeighted(table, this, kAgcLowCutLabelId, label, &lowCutWindow,
                              RoundAddHalfTruncate(1.29 * line), 100);
    gap();
    AddLabelWindowRowWeighted(table, this, kAgcDeEssLabelId, label, &deEssWindow,
                              RoundAddHalfTruncate(1.29 * line), 100);
    gap();
    checkRow(kAgcCompressionId);
    dbRow(kAgcThresholdLabelId, kAgcThresholdId, indent);
    dbRow(kAgcLimitLabelId, kAgcLimitId, indent);
    dbRow(kAgcRatioLabelId, kAgcRatioId, indent);
    checkRow(kAgcTrimId);
}

void AutoGainControlDialog::GetPresetColumns(int32_t* labelX, int32_t* labelWidth, int32_t* controlX,
                                             int32_t* controlWidth)
{
    // The columns of "Max Gain:" and its control.
    const int32_t margin = RoundAddHalfTruncate(2 * charWidthPixels),
                  spacing = RoundAddHalfTruncate(1.25 * charWidthPixels);
    // With a character width of 8 and a window 500 wide, the control starts at 16 + 200 + 10 = 226
    // and is 500 - 226 - 16 = 258 wide. A window too narrow gives 0 instead of a negative width.
    int w = 0, h = 0;
    GetSize(&w, &h);
    *labelX = margin;
    *labelWidth = LabelWidth();
    *controlX = margin + LabelWidth() + spacing;
    *controlWidth = std::max(0, w - *controlX - margin);
}

void AutoGainControlDialog::RestoreDefaults()
{
    AgcSettings defaults;
    // The section is carried over, so OK still saves to the same place after a reset.
    defaults.section = settings->section;
    *settings = defaults;
    ShowSettings();
}

void AutoGainControlDialog::RestorePreviouslyUsed()
{
    *settings = opening;
    // Also marks both results stale, as after any other replacement of the record.
    ShowSettings();
}

void AutoGainControlDialog::WritePresetValues(const char* key)
{
    // Brings in what the controls show now; the record may be older than the last change.
    ReadControls();
    settings->Write(key);
}

void AutoGainControlDialog::ReadPresetValues(const char* key)
{
    // Reading into a fresh record keeps the current values from leaking into the preset's.
    AgcSettings stored;
    stored.Read(key);
    *settings = stored;
    ShowSettings();
}
