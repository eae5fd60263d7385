/*
 * Lets the user pick a dereverberation level and previews it by running the whole process into a
 * cached cut list. MakePreviewStream looks for a finished result at the level shown and calls
 * RunDereverbJob under a progress window only when there is none. The level edit holds the working
 * value; the caller's level is written by OnOK, by a factory row and by reading a user preset. It
 * may be null, in which case 0 stands in for it.
 */
#include "effects/framework/dialogs/reduce_reverb_dialog.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/stream/decibel.h"
#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "effects/processors/spectral_dereverb.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/layout/layout_cells.h"

#include <cmath>
#include <cstdio>

namespace {

// The shown value of a level: at most 127, below -126 silence.
signed char DbByte(int32_t level)
{
    // The limits come before the narrowing cast: 200 gives 127, where the cast alone would wrap to
    // -56. -126 is kept, and -127 already gives silence.
    return level > 127 ? 127 : level < -126 ? LdB<signed char>::kSilence : static_cast<signed char>(level);
}

} // namespace

// The order is that of pull-down rows 1 to 3; OnCommand finds the entry as row - 1.
const ReduceReverbPreset kReduceReverbPresets[3] = {{"Light", -8}, {"Medium", -4}, {"Heavy", -2}};

// Turns decibels into an amplitude factor: 0 gives 1.0, -8 about 0.4 and -20 gives 0.1. -128 is
// taken as -127, so both give the same tiny factor.
float DereverbGain(int32_t level)
{
    if (level == -128)
        level = -127;
    return float(std::pow(10.0, level / 20.0));
}

int RunDereverbJob(LTaskContext* task, const LSoundSource& input, float gain, LCutListAudio* result)
{
    if (input.IsEmpty() || !result)
        return 2;
    // The result is collected here and copied out only after a status of 0, so a failed or
    // cancelled run leaves the caller's list as it was.
    LCutListAudio made;
    int status;
    {
        LSoundSink cache;
        CreateAudioCacheSink(cache, &made, input->GetRate(), input->GetChannels());
        // The job lets go of the handle it writes through; ours finishes the cache.
        LSoundSink out = cache;
        LSoundSource in = input;
        LSpectralDereverb job(&in, &out, gain);
        status = job.Run(task);
        // Finish runs whatever the status, and before HasFailed is asked, so that an error in the
        // last writes counts too. A status the job itself reported is not replaced.
        cache->Finish();
        if (status == 0 && cache->HasFailed())
            status = 2;
        // The last reference finishes the cache, which completes the list.
    }
    if (status == 0)
        *result = made;
    return status;
}

ReduceReverbDialog::ReduceReverbDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                                       int32_t* level)
    : KREffectDialog(play, waveform, player, kReduceReverbTitle, true), level(level)
{
    // A whole dereverberation per level: never rerun under a playing preview.
    changesReplacePlayingPreview = false;
}

ReduceReverbDialog::~ReduceReverbDialog()
{
    // The window is destroyed while this class is still whole, so calls made on the way still
    // reach its overrides.
    if (IsAlive())
        DestroyWindow();
}

void ReduceReverbDialog::ShowHelp()
{
    OpenHelpTopic("dereverb");
}

int32_t ReduceReverbDialog::LevelShown() const
{
    LdB<signed char> db;
    LDBEdit::GetValue(&db, view.get(), kReduceReverbLevelId);
    return db.value;
}

void ReduceReverbDialog::ShowLevel(int32_t value)
{
    const LdB<signed char> db(DbByte(value));
    LDBEdit::SetValue(view.get(), kReduceReverbLevelId, &db);
}

void ReduceReverbDialog::BuildControls()
{
    platform::View* v = view.get();
    const LTextStaticStyle plain{};
    LTextStatic::CreateStyled(this, kReduceReverbLevelLabelId, "Dereverb Level:", plain);
    AddPaintControlHost(this, kReduceReverbLevelId);
    LDBEdit::Create(this, kReduceReverbLevelId);
    // The range is set before the first value, so the edit can hold that value to -10 to 0.
    const LdB<signed char> low(-10), high(0);
    LDBEdit::SetRange(v, kReduceReverbLevelId, &low, &high, nullptr);
    // A level below the floor (the first run's -12 dB) shows as the floor,
    // and OK stores what is shown.
    ShowLevel(level ? *level : 0);
    LDBEdit::SetCommand(v, kReduceReverbLevelId, kReduceReverbLevelCommand);
    LTextStatic::CreateStyled(this, kReduceReverbPresetLabelId, "Preset:", plain);
    LPullDownList::Create(this, kReduceReverbPresetComboId);
    LPullDownList::AddItem(v, kReduceReverbPresetComboId, "Select Preset");
    for (const ReduceReverbPreset& p : kReduceReverbPresets)
        LPullDownList::AddItem(v, kReduceReverbPresetComboId, p.name);
    // User presets follow the four fixed rows, so the first of them is row 4, as OnCommand
    // assumes.
    if (offersPresets)
        AddUserPresets();
    LPullDownList::SetSelectedIndex(v, kReduceReverbPresetComboId, 0);
    LPullDownList::SetSelectionChangeCommand(v, kReduceReverbPresetComboId, kEffectPresetChangedCommand);
}

void ReduceReverbDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    // Sizes follow the font: with a character width of 8 and a line of 16, the labels are 128
    // wide, the side margins 16, the rows 20 high and the space between them 9.
    const int32_t label = RoundAddHalfTruncate(16 * a);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    AddLabelLineControlRowWeighted(table, this, kReduceReverbLevelLabelId, label, kReduceReverbLevelId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
    table->EndRow();
    AddLabelLineControlRowWeighted(table, this, kReduceReverbPresetLabelId, label, kReduceReverbPresetComboId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
}

void ReduceReverbDialog::OnCommand(int command, int extra)
{
    platform::View* v = view.get();
    // Row and item count are read before the base handles the command, so the row judged below is
    // the one the user chose, whatever the base does to the list.
    const int row = LPullDownList::GetSelectedIndex(v, kReduceReverbPresetComboId);
    const int items = LPullDownList::GetItemCount(v, kReduceReverbPresetComboId);
    KREffectDialog::OnCommand(command, extra);
    if (command == kReduceReverbLevelCommand) {
        ValuesChanged();
        return;
    }
    // The last two rows are left to the base and apply no value here.
    if (command != kEffectPresetChangedCommand || row < 0 || row >= items - 2)
        return;
    if (row == 0) {
        ShowLevel(level ? *level : 0);
    } else if (row < 4) {
        // A factory row writes the caller's level at once, not only on OK. That also makes it the
        // value row 0 shows afterwards.
        if (level)
            *level = kReduceReverbPresets[row - 1].level;
        ShowLevel(kReduceReverbPresets[row - 1].level);
    } else {
        ApplySelectedPreset();
    }
    ValuesChanged();
}

bool ReduceReverbDialog::OnOK()
{
    if (level)
        *level = LevelShown();
    return true;
}

// The output starts as the unprocessed input and stays so when the dialog is not shown, the input
// is empty or the run fails.
void ReduceReverbDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    const LSoundSource in = input ? *input : LSoundSource();
    out = in;
    if (!IsShown() || in.IsEmpty())
        return;
    const signed char shown = static_cast<signed char>(LevelShown());
    // Results are kept by level alone, so they hold only as long as the input is the same sound.
    // Going back to a level heard before costs no new run.
    for (const auto& entry : cache)
        if (entry->level == shown) {
            CreateCutListSource(out, entry->result);
            return;
        }
    auto entry = std::make_unique<Entry>();
    entry->level = shown;
    const float gain = DereverbGain(shown);
    ++jobs;
    const int status = RunFunctionWithProgress(
        this, view.get(), "Preparing Preview",
        [&](LTaskContext* task) {
            task->SetStatusText("Applying Dereverb", 0);
            task->SetStatusText("Please wait...", 1);
            in->Seek(0);
            return RunDereverbJob(task, in, gain, &entry->result);
        },
        2);
    // The entry is dropped on failure, so the next preview at this level runs the job again.
    if (status != 0) {
        previewRunFailed = true;
        return;
    }
    // The source is made before the move, which leaves entry null. The Entry itself stays at its
    // address when the cache takes it over.
    CreateCutListSource(out, entry->result);
    cache.push_front(std::move(entry));
}

void ReduceReverbDialog::WritePresetValues()
{
    char section[260];
    // The section comes from currentName, which must already hold the preset's name.
    MakePresetKey(section, currentName);
    WriteSettingInt(section, "Level", LevelShown());
}

void ReduceReverbDialog::ReadPresetValues(const char* name)
{
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    char section[260];
    MakePresetKey(section, currentName);
    // A preset without a stored level keeps the caller's present one. The stored number goes to
    // the caller unchanged, while ShowLevel limits what the edit gets.
    const int32_t value = ReadSettingInt(section, "Level", level ? *level : 0);
    if (level)
        *level = value;
    ShowLevel(value);
}
