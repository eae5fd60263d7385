/*
 * Builds the previews and settings of three vocal effect dialogs on top of one shared separation
 * run. A preview request reaches a dialog's MakePreviewStream, which looks in the cache slot for
 * the chosen quality and calls GenerateSeparationPreview when that slot's rate is 0. That function
 * resamples if needed, runs a SeparationTask behind a progress window and leaves the result in cut
 * lists, which are then played as streams. The rate of a slot is the shared signal: 0 means not
 * generated, anything else means ready. Controls must be built before the getters are used, since
 * previews and OnOK read their values from the controls.
 */
#include "effects/framework/dialogs/vocal_separation_dialogs.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/stream/channel_convert.h"
#include "audio/stream/channel_difference.h"
#include "audio/stream/decibel.h"
#include "audio/stream/mix_source.h"
#include "audio/stream/resample.h"
#include "audio/stream/write_source_to_sink.h"
#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "effects/framework/base/control_enable.h"
#include "effects/processors/amplify.h"
#include "effects/processors/pitch_processes.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/layout/layout_cells.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Holds the installed maker in a function-local static, which is constructed on first use. An
// installer that runs during the static initialisation of another unit therefore still finds a
// constructed object.
VocalSeparationStreamMaker& Maker()
{
    static VocalSeparationStreamMaker maker;
    return maker;
}

// The output decides first: a run that writes both parts has its own title whatever the dialog.
// The reduce flag only separates the two single-output cases.
const char* ProgressTitle(uint32_t output, bool reduce)
{
    if (output == kSeparationOutputBoth)
        return kAmplifyVocalsProgressTitle;
    return reduce ? "Reducing Vocals" : kIsolateVocalsTitle;
}

// The separation inside its progress window.
class SeparationTask : public LTaskWorker
{
public:
    // The task holds its own stream handle for the run, but the result lists are plain pointers
    // that the caller must keep alive. A null list means that part is not wanted.
    SeparationTask(LWindow* owner, const char* title, LSoundSource stream, int32_t rate, uint8_t channels,
                   int32_t working, int32_t level, uint32_t output, LCutListAudio* music, LCutListAudio* vocals)
        : LTaskWorker(owner, title, 0), stream_(std::move(stream)), rate_(rate), channels_(channels),
          working_(working), level_(level), output_(output), music_(music), vocals_(vocals)
    {
    }

    // Works in two stages: the inner block separates into cache sinks at the working rate, then
    // the loop after it converts the finished results to the input's rate. The outcome is left in
    // status for the caller to read after the progress window closes.
    void Run() override
    {
        {
            // The separation gets a pointer to this record, so the record is declared before the
            // sink. Locals are destroyed in reverse order, so on the early return the sink also
            // goes before the record it was given.
            KRNeuralSeparationIO io(uint32_t(working_), channels_, 0);
            io.strength = uint32_t(level_);
            io.mode = output_;
            // Output 0 takes the music and output 1 the vocals. With kSeparationOutputVocals the
            // music pointer is null, so just output 1 gets a cache sink.
            if (music_) {
                LSoundSink cache;
                CreateAudioCacheSink(cache, music_, working_, channels_);
                io.SetOutput(0, cache);
            }
            if (vocals_) {
                LSoundSink cache;
                CreateAudioCacheSink(cache, vocals_, working_, channels_);
                io.SetOutput(1, cache);
            }
            LSoundSink sink;
            MakeVocalSeparationStream(sink, &io, this);
            // A sink that is already failed here means the separation could not be set up, so
            // nothing is written. The result is reported as a missing component unless the user
            // cancelled, because the two lead to different messages later.
            if (sink->HasFailed()) {
                // One more step of the window's loop tells whether the user cancelled.
                status = IsCancelled() ? kSeparationPreviewCancelled : kSeparationPreviewComponentMissing;
                return;
            }
            SetStatusText("Generating Preview", 0);
            SetStatusText("Please wait...", 1);
            SoundWriteJob job;
            job.title = "Generating Preview";
            job.source = stream_.Get();
            job.sink = sink.Get();
            // The return value is stored without translation, so it is read directly as one of the
            // kSeparationPreview codes.
            status = WriteSourceToSink(this, &job);
            sink->Finish();
            // The copy can report success while the sink itself has failed, for example during
            // Finish. This check runs after Finish and replaces only a done status, so a cancel or
            // an earlier failure keeps its own code.
            if (status == kSeparationPreviewDone && sink->HasFailed())
                status = kSeparationPreviewFailed;
            sink.Release();
            // The record's end finishes the cache sinks, which completes the results.
        }
        // At equal rates the cached results already fit the input. A 48000 Hz input stops here,
        // while a 96000 Hz input was separated at 44100 Hz and goes on to the conversion.
        if (status != kSeparationPreviewDone || rate_ == working_)
            return;
        // This must stay outside the block above, as the lists are complete only once the record
        // has been destroyed. If the second conversion fails, the first list is already converted,
        // but the caller clears both slots on any status other than done.
        for (LCutListAudio* result : {vocals_, music_}) {
            if (!result)
                continue;
            const int converted = ConvertAudioFormat(this, {result, rate_, channels_});
            if (converted != 0) {
                // A conversion result of 1 is taken as a cancel, and every other nonzero value as
                // a failure.
                status = converted == 1 ? kSeparationPreviewCancelled : kSeparationPreviewFailed;
                return;
            }
        }
    }

    // What the installer or the separation say waits until the progress
    // window is gone: a missing component's own box stands for the
    // installer's download error, anything else is shown after the window.
    void ShowMessage(const char* text) override { held.emplace_back(text ? text : ""); }

    // Starts as failed, so a run that ends before Run sets a status is not mistaken for a finished
    // one.
    int status = kSeparationPreviewFailed;
    // Messages are copied into strings because they are shown after the run, when the pointers
    // passed to ShowMessage may no longer be valid.
    std::vector<std::string> held;

private:
    LSoundSource stream_;
    // The input's own rate, which the results are converted back to. The rate the separation runs
    // at is kept apart in working_.
    int32_t rate_;
    uint8_t channels_;
    int32_t working_;
    int32_t level_;
    uint32_t output_;
    LCutListAudio* music_;
    LCutListAudio* vocals_;
};

void AddRow(LGUILayoutTable* table, int32_t id, double height)
{
    table->BeginRow();
    table->AddCell(new LGUILayoutControlCell(id, 0, RoundAddHalfTruncate(height), 100, 0));
    table->EndRow();
}

void AddGap(LGUILayoutTable* table, double height)
{
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(height), 100, 0));
    table->EndRow();
}

// A cut-list stream over a cached result; the empty stream at the input's
// format when the result holds nothing.
void ResultStream(LSoundSource& out, const LCutListAudio& result, const LSoundSource& input)
{
    // Rate 0 is the mark left by ClearSeparationResult, so a failed or cancelled run arrives at
    // the empty stream below instead of the cached one.
    if (result.GetRate() != 0) {
        CreateCutListSource(out, result);
        return;
    }
    LCutListAudio empty;
    if (!input.IsEmpty())
        empty.SetFormat(input->GetRate(), input->GetChannels());
    CreateCutListSource(out, empty);
}

// The four levels; from the command-list editor without Premium, a stored
// Premium then showing Medium.
void FillQualityList(platform::View* v, int32_t id, const char* const (&names)[4], int32_t level, bool editor)
{
    for (const char* name : names)
        LPullDownList::AddItem(v, id, name);
    // Without the editor flag the entry at index 3 is removed again, so a stored level of 3 would
    // point past the list and is moved to 1. With the flag all four entries stay and level 3 is
    // selected as stored.
    if (!editor) {
        LPullDownList::DeleteItem(v, id, 3);
        if (level == 3)
            level = 1;
    }
    LPullDownList::SetSelectedIndex(v, id, level);
}

// Levels 0 and 2 have their own result; every other level shares slot 1.
int32_t ResultSlot(int32_t level)
{
    // Slots are 0 to 2, so any value is a valid array index afterwards: 3 gives 1, and so does -1
    // from a list with no selection.
    return level == 0 || level == 2 ? level : 1;
}

} // namespace

void SetVocalSeparationStreamMaker(VocalSeparationStreamMaker maker)
{
    // Replaces any maker installed before. Passing an empty function removes it, and
    // MakeVocalSeparationStream then takes its fallback.
    Maker() = std::move(maker);
}

// Always hands back a sink object when no maker is installed, so callers test HasFailed instead of
// checking for a missing sink. The fallback takes its rate from the record, or the default rate
// when there is none.
void MakeVocalSeparationStream(LSoundSink& out, KRNeuralSeparationIO* io, LTaskContext* task)
{
    if (Maker()) {
        Maker()(out, io, task);
        return;
    }
    out = LSoundSink(new LNullSoundSink(io ? int32_t(io->rate) : kDefaultSampleRate, 1, true));
}

int32_t SeparationPreviewRate(int32_t inputRate)
{
    // For example, 22050 and 96000 both give 44100. Callers compare the answer with the input rate
    // to decide whether to resample before the run and convert after it.
    return inputRate == 48000 ? 48000 : 44100;
}

void ClearSeparationResult(LCutListAudio* result)
{
    if (!result)
        return;
    // The channel count is kept and just the rate is set to 0. That zero is what the dialogs test
    // before starting a separation, so a slot emptied without it would still count as generated.
    result->Clear();
    result->KeptChunks().clear();
    result->SetFormat(0, result->GetChannels());
}

int GenerateSeparationPreview(KREffectDialog* dialog, LCutListAudio* music, LCutListAudio* vocals, int32_t level,
                              uint32_t output, const LSoundSource& input)
{
    // Clears the slots this output is going to write and leaves the other one alone: output 0
    // touches music, output 1 vocals, output 2 both. This happens before the empty-input check, so
    // that failure also leaves cleared slots.
    if (output != kSeparationOutputVocals)
        ClearSeparationResult(music);
    if (output != kSeparationOutputMusic)
        ClearSeparationResult(vocals);
    // A slot outside the requested output becomes null, which tells the task to create no cache
    // for it and keeps the cleanup below away from it.
    LCutListAudio* musicSlot = output != kSeparationOutputVocals ? music : nullptr;
    LCutListAudio* vocalsSlot = output != kSeparationOutputMusic ? vocals : nullptr;
    if (input.IsEmpty())
        return kSeparationPreviewFailed;
    if (dialog && dialog->player && dialog->player->IsPlaying())
        dialog->player->Stop();
    LSoundSource stream = input;
    stream->Seek(0);
    // Rate and channels are read before resampling, because stream is replaced by the resampled
    // one. A 96000 Hz input must be remembered as 96000 for the results to be converted back from
    // 44100.
    const int32_t rate = stream->GetRate();
    const uint8_t channels = stream->GetChannels();
    const int32_t working = SeparationPreviewRate(rate);
    if (rate != working)
        ResampleProcess(working, 1).CreateStream(stream, stream);
    // Compares the text of the title, not the pointer. It affects the progress title alone, not
    // how the separation runs.
    const bool reduce = dialog && std::string(dialog->title) == kReduceVocalsTitle;
    SeparationTask task(dialog, ProgressTitle(output, reduce), stream, rate, channels, working, level, output,
                        musicSlot, vocalsSlot);
    task.RunWithProgress(dialog ? dialog->view.get() : nullptr);
    const int status = task.status;
    if (status != kSeparationPreviewDone) {
        // The slots are generated again at the next request.
        ClearSeparationResult(musicSlot);
        ClearSeparationResult(vocalsSlot);
    }
    platform::View* owner = dialog ? dialog->view.get() : nullptr;
    // A missing component shows the fixed box alone and drops the held messages. A cancel shows
    // nothing. A failed run, and also a successful one, shows each held message in the order it
    // came in.
    if (status == kSeparationPreviewComponentMissing) {
        LMessageBox box(owner, kInstallOnDemandFailed, kInstallOnDemandTitle);
        box.style = 2;
        box.Show();
    } else if (status != kSeparationPreviewCancelled) {
        for (const std::string& text : task.held) {
            LMessageBox box(owner, text.c_str(), task.title);
            box.style = 2;
            strcpy(box.button1, "Continue");
            box.Show();
        }
    }
    return status;
}

// ---- Reduce Vocals ----

const char* const kVocalQualityNames[4] = {
    "Light (less reduction, fewer artifacts)",
    "Medium / Balanced [ Default ]",
    "Aggressive (more reduction, more artifacts)",
    "Premium (Complete reduction, no artifacts, may need additional time)",
};

// Each value has its own fallback, the same as the member defaults. The stored mode is not checked
// here; BuildControls copes with one outside 0 to 2.
void ReduceVocalsSettings::Read()
{
    mode = ReadSettingInt(kReduceVocalsSection, "Mode", 1);
    ppLevel = ReadSettingInt(kReduceVocalsSection, "PPLevel", 1);
    panPos = ReadSettingInt(kReduceVocalsSection, "PanPos", 0);
    panWidth = ReadSettingInt(kReduceVocalsSection, "PanWidth", 10);
    vocalLevel = ReadSettingInt(kReduceVocalsSection, "VocalLevel", -35);
    bassLimit = ReadSettingInt(kReduceVocalsSection, "BassLimit", 120);
}

void ReduceVocalsSettings::Write() const
{
    WriteSettingInt(kReduceVocalsSection, "Mode", mode);
    WriteSettingInt(kReduceVocalsSection, "PPLevel", ppLevel);
    WriteSettingInt(kReduceVocalsSection, "PanPos", panPos);
    WriteSettingInt(kReduceVocalsSection, "PanWidth", panWidth);
    WriteSettingInt(kReduceVocalsSection, "VocalLevel", vocalLevel);
    WriteSettingInt(kReduceVocalsSection, "BassLimit", bassLimit);
}

signed char ClampToDbByte(int32_t db)
{
    // For example, 200 becomes 127, -126 stays as it is, and -127 becomes silence. The limits are
    // applied before the cast, so a large value cannot wrap to another level.
    if (db > 127)
        return 127;
    if (db < -126)
        return LdB<signed char>::kSilence;
    return static_cast<signed char>(db);
}

ReduceVocalsDialog::ReduceVocalsDialog(const LSoundSource& play, const LSoundSource& waveform,
                                       LSoundPlayer* player, ReduceVocalsSettings* settings, bool editor)
    : KREffectDialog(play, waveform, player, kReduceVocalsTitle, true), settings(settings), editor(editor)
{
    // Set before the controls exist, so that opening with channel subtraction already stored does
    // not count as switching to it and shows no hint.
    simpleMode = settings && settings->mode == 2;
    for (LCutListAudio& r : results)
        ClearSeparationResult(&r);
}

ReduceVocalsDialog::~ReduceVocalsDialog()
{
    // Closes the window while this class's panels and results still exist. By the time the base
    // destructor runs, those members are already gone.
    if (IsAlive())
        DestroyWindow();
}

void ReduceVocalsDialog::Destroy()
{
    // Drops the cached separations and closes the slider panels that were created before the base
    // tears down the dialog itself. A panel without a view was never created or is already closed,
    // and is skipped.
    for (LCutListAudio& r : results)
        ClearSeparationResult(&r);
    for (LSliderPanel* p : {static_cast<LSliderPanel*>(&panPosWindow), static_cast<LSliderPanel*>(&panWidthWindow),
                            static_cast<LSliderPanel*>(&bassWindow)})
        if (p->view)
            p->DestroyWindow();
    KREffectDialog::Destroy();
}

void ReduceVocalsDialog::ShowHelp()
{
    OpenHelpTopic("reducevocals");
}

int32_t ReduceVocalsDialog::SelectedMode() const
{
    platform::View* v = view.get();
    if (LButton::GetState(v, kReduceVocalsSimpleRadioId) == 1)
        return 2;
    if (LButton::GetState(v, kReduceVocalsParametricRadioId) == 1)
        return 0;
    if (LButton::GetState(v, kReduceVocalsAiRadioId) == 1)
        return 1;
    // Callers treat -1 like the AI method: OnOK stores mode 1 for it, and MakePreviewStream takes
    // the separation path.
    return -1;
}

int32_t ReduceVocalsDialog::SelectedLevel() const
{
    return LPullDownList::GetSelectedIndex(view.get(), kReduceVocalsQualityListId);
}

int32_t ReduceVocalsDialog::VocalLevelShown() const
{
    LdB<signed char> db;
    LDBEdit::GetValue(&db, view.get(), kReduceVocalsLevelId);
    return db.value;
}

void ReduceVocalsDialog::SetVocalLevel(int32_t db)
{
    const LdB<signed char> value(ClampToDbByte(db));
    LDBEdit::SetValue(view.get(), kReduceVocalsLevelId, &value);
}

LCutListAudio& ReduceVocalsDialog::ResultForLevel(int32_t level)
{
    return results[ResultSlot(level)];
}

void ReduceVocalsDialog::BuildControls()
{
    platform::View* v = view.get();
    const LTextStaticStyle plain{};
    // 1.
    char text[260];
    LButton::StartRadioGroup(this);
    std::snprintf(text, sizeof text, "Use %s%s AI / Machine Learning to Remove Vocals (recommended-slow)",
                  "Klangor", "\xC2\xAE");
    LButton::CreateRadioButton(this, kReduceVocalsAiRadioId, text, 0, 0, 400, 20);
    std::snprintf(text, sizeof text, "Use %s%s Parametric Vocal Reduction to Remove Vocals", "Klangor",
                  "\xC2\xAE");
    LButton::CreateRadioButton(this, kReduceVocalsParametricRadioId, text, 0, 0, 400, 20);
    LButton::CreateRadioButton(this, kReduceVocalsSimpleRadioId,
                               "Use Simple Channel Subtraction to Remove Center Audio (fast)", 0, 0, 400, 20);
    LTextStatic::CreateStyled(this, kReduceVocalsQualityLabelId, "Vocal Reduction:", plain);
    LPullDownList::Create(this, kReduceVocalsQualityListId);
    LTextStatic::CreateStyled(this, kReduceVocalsPanPosLabelId, "Pan Position (%):", plain);
    panPosWindow.CreateAtPlaceholder(this, kReduceVocalsPanPosId);
    LTextStatic::CreateStyled(this, kReduceVocalsPanWidthLabelId, "Pan Width (%):", plain);
    panWidthWindow.CreateAtPlaceholder(this, kReduceVocalsPanWidthId);
    LTextStatic::CreateStyled(this, kReduceVocalsLevelLabelId, "Vocal Level:", plain);
    AddPaintControlHost(this, kReduceVocalsLevelId);
    LDBEdit::Create(this, kReduceVocalsLevelId);
    const LdB<signed char> low(-60), high(0);
    LDBEdit::SetRange(v, kReduceVocalsLevelId, &low, &high, nullptr);
    LDBEdit::SetCommand(v, kReduceVocalsLevelId, kReduceVocalsLevelCommand);
    LTextStatic::CreateStyled(this, kReduceVocalsBassLabelId, "Preserve Bass (Hz):", plain);
    bassWindow.CreateAtPlaceholder(this, kReduceVocalsBassId);
    LTextStatic::CreateStyled(this, kReduceVocalsPresetLabelId, "Preset:", plain);
    LPullDownList::Create(this, kReduceVocalsPresetComboId);

    // 2.
    FillQualityList(v, kReduceVocalsQualityListId, kVocalQualityNames, settings->ppLevel, editor);
    // 3.
    panPosWindow.SetValue(settings->panPos);
    panWidthWindow.SetValue(settings->panWidth);
    bassWindow.SetValue(settings->bassLimit);
    SetVocalLevel(settings->vocalLevel);
    // 4.
    LPullDownList::AddItem(v, kReduceVocalsPresetComboId, "Select Preset");
    LPullDownList::AddItem(v, kReduceVocalsPresetComboId, "Default");
    LPullDownList::SetSelectedIndex(v, kReduceVocalsPresetComboId, 0);
    LPullDownList::SetSelectionChangeCommand(v, kReduceVocalsPresetComboId, kEffectPresetChangedCommand);
    if (offersPresets)
        AddUserPresets();
    // 5. Any other stored mode selects nothing and enables nothing.
    static const int32_t kRadios[3] = {kReduceVocalsParametricRadioId, kReduceVocalsAiRadioId,
                                       kReduceVocalsSimpleRadioId};
    // The array is in mode order, so mode 0 checks the parametric button and mode 1 the AI button.
    // The bounds test also protects the array index.
    if (settings->mode >= 0 && settings->mode <= 2) {
        LButton::SetState(v, kRadios[settings->mode], 1);
        EnableControlsForMode(settings->mode);
    }
}

void ReduceVocalsDialog::LayoutControls()
{
    // All sizes are multiples of the character width and height, so the layout follows the
    // dialog's font.
    const double a = charWidthPixels, line = charHeightPixels;
    const int32_t label = RoundAddHalfTruncate(20 * a);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    AddRow(table, kReduceVocalsAiRadioId, 1.23 * line);
    AddGap(table, 0.3 * line);
    AddLabelLineControlRowWeighted(table, this, kReduceVocalsQualityLabelId, label,
                                   kReduceVocalsQualityListId, RoundAddHalfTruncate(1.23 * line), 100);
    AddGap(table, 0.59 * line);
    AddRow(table, kReduceVocalsParametricRadioId, 1.23 * line);
    AddGap(table, 0.3 * line);
    AddLabelWindowRowWeighted(table, this, kReduceVocalsPanPosLabelId, label, &panPosWindow,
                              RoundAddHalfTruncate(1.29 * line), 100);
    AddGap(table, 0.3 * line);
    AddLabelWindowRowWeighted(table, this, kReduceVocalsPanWidthLabelId, label, &panWidthWindow,
                              RoundAddHalfTruncate(1.29 * line), 100);
    AddGap(table, 0.3 * line);
    AddLabelLineControlRowWeighted(table, this, kReduceVocalsLevelLabelId, label, kReduceVocalsLevelId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
    AddGap(table, 0.3 * line);
    AddLabelWindowRowWeighted(table, this, kReduceVocalsBassLabelId, label, &bassWindow,
                              RoundAddHalfTruncate(1.29 * line), 100);
    AddGap(table, 0.59 * line);
    AddRow(table, kReduceVocalsSimpleRadioId, 1.23 * line);
    AddGap(table, 0.59 * line);
    AddLabelLineControlRowWeighted(table, this, kReduceVocalsPresetLabelId, label, kReduceVocalsPresetComboId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
}

void ReduceVocalsDialog::EnableControlsForMode(int32_t mode)
{
    // The quality list belongs to mode 1 and the sliders and level to mode 0. Mode 2 has no
    // settings of its own, so both groups are off.
    EnableEffectControl(this, kReduceVocalsQualityLabelId, mode == 1);
    EnableEffectControl(this, kReduceVocalsQualityListId, mode == 1);
    const bool parametric = mode == 0;
    for (int32_t id : {kReduceVocalsPanPosLabelId, kReduceVocalsPanWidthLabelId, kReduceVocalsLevelLabelId,
                       kReduceVocalsBassLabelId, kReduceVocalsLevelId})
        EnableEffectControl(this, id, parametric);
    panPosWindow.EnableControls(parametric);
    panWidthWindow.EnableControls(parametric);
    bassWindow.EnableControls(parametric);
    // The hint appears on the change into mode 2, not when the already chosen button is clicked
    // again. simpleMode must therefore be updated after this test.
    if (mode == 2 && !simpleMode)
        LWindow::ShowControlBubbleTip(this, &tip, kReduceVocalsSimpleRadioId, kStereoHint);
    simpleMode = mode == 2;
    ValuesChanged();
}

void ReduceVocalsDialog::OnCommand(int command, int extra)
{
    platform::View* v = view.get();
    // Row and count are read before the base handles the command, so the preset case below judges
    // the list as it was when the command arrived, even if the base changes it.
    const int row = LPullDownList::GetSelectedIndex(v, kReduceVocalsPresetComboId);
    const int items = LPullDownList::GetItemCount(v, kReduceVocalsPresetComboId);
    KREffectDialog::OnCommand(command, extra);
    switch (command) {
    case kReduceVocalsAiRadioId:
        EnableControlsForMode(1);
        if (player)
            player->Stop();
        return;
    case kReduceVocalsParametricRadioId:
    case kReduceVocalsSimpleRadioId:
        EnableControlsForMode(command == kReduceVocalsSimpleRadioId ? 2 : 0);
        if (player && player->IsPlaying())
            player->Stop();
        return;
    case kReduceVocalsPanPosId:
    case kReduceVocalsPanWidthId:
    case kReduceVocalsBassId:
    case kReduceVocalsLevelCommand:
        ValuesChanged();
        return;
    case kEffectPresetChangedCommand:
        // "Save Preset..." and "Delete Preset" are the base's alone.
        if (row < 0 || row >= items - 2)
            return;
        if (row >= 1 && row < GetFactoryPresetCount()) {
            // The factory preset sets level -52 and bass 200, which are not the fallbacks of -35
            // and 120 used for stored settings.
            const ReduceVocalsPreset& p = kReduceVocalsDefaultPreset;
            panPosWindow.SetValue(p.panPos);
            panWidthWindow.SetValue(p.panWidth);
            SetVocalLevel(p.vocalLevel == -128 ? LdB<signed char>::kSilence : p.vocalLevel);
            bassWindow.SetValue(p.bassLimit);
        } else if (row >= GetFactoryPresetCount()) {
            ApplySelectedPreset();
        }
        ValuesChanged();
        return;
    default:
        return;
    }
}

bool ReduceVocalsDialog::OnOK()
{
    const int32_t mode = SelectedMode();
    // Only the values of the chosen method are taken from the controls. Write still saves all six
    // fields, so the other methods keep what they had before.
    if (mode == 2) {
        settings->mode = 2;
    } else if (mode == 0) {
        settings->mode = 0;
        settings->panPos = panPosWindow.GetValue();
        settings->panWidth = panWidthWindow.GetValue();
        settings->vocalLevel = VocalLevelShown();
        settings->bassLimit = bassWindow.GetValue() & 0xFFFF;
    } else {
        settings->mode = 1;
        settings->ppLevel = SelectedLevel();
    }
    settings->Write();
    return true;
}

void ReduceVocalsDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    const LSoundSource in = input ? *input : LSoundSource();
    // The input is the answer until something replaces it, so the early returns play it unchanged.
    // Working from the copy in also keeps the source at hand after out is overwritten.
    out = in;
    if (in.IsEmpty())
        return;
    const int32_t mode = SelectedMode();
    if (mode == 2) {
        // The two quick methods count as the first request too. Switching from one of them to AI
        // therefore starts the separation at the next request instead of playing the input once
        // more.
        firstRequestSeen = true;
        CreateChannelDifferenceSource(out, in);
        ChannelConvertProcess(2).CreateStream(out, out);
        return;
    }
    if (mode == 0) {
        firstRequestSeen = true;
        LSoundSource stereo;
        ChannelConvertProcess(2).CreateStream(stereo, in);
        ReduceVocalsProcess process;
        // The panels are set up for -100 to 100, 0 to 100 and 0 to 1000, and values in those
        // ranges fit the narrower types here.
        process.settings.pan = int8_t(panPosWindow.GetValue());
        process.settings.width = uint8_t(panWidthWindow.GetValue());
        process.settings.level = VocalLevelShown();
        process.settings.bass = uint16_t(bassWindow.GetValue());
        process.CreateStream(out, stereo);
        return;
    }
    if (!firstRequestSeen) {
        firstRequestSeen = true;
        return;
    }
    const int32_t level = SelectedLevel();
    LCutListAudio& result = ResultForLevel(level);
    if (result.GetRate() == 0) {
        // Counts attempts, so a cancelled or failed run is included. Such a run leaves the slot at
        // rate 0: this request gets an empty stream, and the next one tries again.
        ++separations;
        if (GenerateSeparationPreview(this, &result, nullptr, level, kSeparationOutputMusic, in) != 0)
            previewRunFailed = true;
    }
    ResultStream(out, result, in);
}

void ReduceVocalsDialog::WritePresetValues()
{
    char section[260];
    MakePresetKey(section, currentName);
    WriteSettingInt(section, "RemVocalPanPos", int8_t(panPosWindow.GetValue()));
    WriteSettingInt(section, "RemVocalPanWidth", panWidthWindow.GetValue());
    WriteSettingInt(section, "RemVocalVocalLevel", VocalLevelShown());
    WriteSettingInt(section, "RemVocalBassLimit", bassWindow.GetValue());
}

void ReduceVocalsDialog::ReadPresetValues(const char* name)
{
    // The name is stored first because MakePresetKey builds the section from currentName, and
    // WritePresetValues later uses the same field. A null name becomes empty, and a long one is
    // cut to the buffer.
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    char section[260];
    MakePresetKey(section, currentName);
    panPosWindow.SetValue(ReadSettingInt(section, "RemVocalPanPos", 0));
    panWidthWindow.SetValue(ReadSettingInt(section, "RemVocalPanWidth", 10));
    SetVocalLevel(ReadSettingInt(section, "RemVocalVocalLevel", -35));
    bassWindow.SetValue(ReadSettingInt(section, "RemVocalBassLimit", 120));
}

// ---- Isolate Vocals ----

const char* const kIsolateQualityNames[4] = {
    "Light (less reduction, fewer artifacts)",
    "Medium / Balanced [ Default ]",
    "Aggressive (more reduction, more artifacts)",
    "Premium (Excellent reduction)",
};

IsolateVocalsDialog::IsolateVocalsDialog(const LSoundSource& play, const LSoundSource& waveform,
                                         LSoundPlayer* player, bool editor)
    : KREffectDialog(play, waveform, player, kIsolateVocalsTitle, true), editor(editor)
{
    for (LCutListAudio& r : results)
        ClearSeparationResult(&r);
}

IsolateVocalsDialog::~IsolateVocalsDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void IsolateVocalsDialog::ShowHelp()
{
    OpenHelpTopic("isolatevocals");
}

int32_t IsolateVocalsDialog::SelectedLevel() const
{
    return LPullDownList::GetSelectedIndex(view.get(), kIsolateVocalsQualityListId);
}

void IsolateVocalsDialog::BuildControls()
{
    platform::View* v = view.get();
    LTextStatic::CreateStyled(this, kIsolateVocalsLabelId, "Reduction:", LTextStaticStyle{});
    LPullDownList::Create(this, kIsolateVocalsQualityListId);
    FillQualityList(v, kIsolateVocalsQualityListId, kIsolateQualityNames, ReadSettingInt("IsoVocal", "PPLevel", 1),
                    editor);
    LPullDownList::SetSelectionChangeCommand(v, kIsolateVocalsQualityListId, kIsolateVocalsQualityCommand);
}

void IsolateVocalsDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    AddLabelLineControlRowWeighted(table, this, kIsolateVocalsLabelId, RoundAddHalfTruncate(12 * a),
                                   kIsolateVocalsQualityListId, RoundAddHalfTruncate(1.23 * line), 100);
}

void IsolateVocalsDialog::OnCommand(int command, int extra)
{
    // Handled here without reaching the base. The new level gets its own slot, so returning to a
    // level that was already separated does not run it again.
    if (command == kIsolateVocalsQualityCommand) {
        ValuesChanged();
        return;
    }
    KREffectDialog::OnCommand(command, extra);
}

bool IsolateVocalsDialog::OnOK()
{
    // Stores the list index as selected, so a choice of 3 is saved as 3 although the preview uses
    // slot 1 for it.
    WriteSettingInt("IsoVocal", "PPLevel", SelectedLevel());
    return true;
}

void IsolateVocalsDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    const LSoundSource in = input ? *input : LSoundSource();
    out = in;
    if (in.IsEmpty())
        return;
    if (!firstRequestSeen) {
        firstRequestSeen = true;
        return;
    }
    // Premium previews as Medium.
    const int32_t level = ResultSlot(SelectedLevel());
    LCutListAudio& result = results[level];
    if (result.GetRate() == 0) {
        ++separations;
        if (GenerateSeparationPreview(this, nullptr, &result, level, kSeparationOutputVocals, in) != 0)
            previewRunFailed = true;
    }
    ResultStream(out, result, in);
}

// ---- Amplify Vocals ----

AmplifyVocalsDialog::AmplifyVocalsDialog(const LSoundSource& play, const LSoundSource& waveform,
                                         LSoundPlayer* player)
    : KREffectDialog(play, waveform, player, kAmplifyVocalsTitle, true)
{
    for (int i = 0; i < 3; ++i) {
        ClearSeparationResult(&vocals[i]);
        ClearSeparationResult(&music[i]);
    }
    // Both gain panels send the same command, so OnCommand refreshes the preview for either
    // without telling them apart.
    voiceWindow.notifyCommand = kAmplifyVocalsGainCommand;
    musicWindow.notifyCommand = kAmplifyVocalsGainCommand;
}

AmplifyVocalsDialog::~AmplifyVocalsDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void AmplifyVocalsDialog::Destroy()
{
    for (int i = 0; i < 3; ++i) {
        ClearSeparationResult(&vocals[i]);
        ClearSeparationResult(&music[i]);
    }
    if (voiceWindow.view)
        voiceWindow.DestroyWindow();
    if (musicWindow.view)
        musicWindow.DestroyWindow();
    KREffectDialog::Destroy();
}

void AmplifyVocalsDialog::ShowHelp()
{
    OpenHelpTopic("amplifyvocals");
}

int32_t AmplifyVocalsDialog::SelectedLevel() const
{
    return LPullDownList::GetSelectedIndex(view.get(), kAmplifyVocalsQualityListId);
}

void AmplifyVocalsDialog::BuildControls()
{
    platform::View* v = view.get();
    const LTextStaticStyle plain{};
    LTextStatic::CreateStyled(this, kAmplifyVocalsLabelId, "Reduction:", plain);
    LPullDownList::Create(this, kAmplifyVocalsQualityListId);
    // Stops after the first three names, so index 3 is not offered here and the entries match the
    // three slots one to one.
    for (int i = 0; i < 3; ++i)
        LPullDownList::AddItem(v, kAmplifyVocalsQualityListId, kIsolateQualityNames[i]);
    LPullDownList::SetSelectedIndex(v, kAmplifyVocalsQualityListId, ReadSettingInt("AmplifyVocal", "PPLevel", 1));
    LPullDownList::SetSelectionChangeCommand(v, kAmplifyVocalsQualityListId, kAmplifyVocalsQualityCommand);
    LTextStatic::CreateStyled(this, kAmplifyVocalsVoiceLabelId, "Voice Gain (%):", plain);
    voiceWindow.CreateAtPlaceholder(this, kAmplifyVocalsVoiceId);
    voiceWindow.SetValue(ReadSettingInt("AmplifyVocal", "VoiceLevelPercent", 100));
    LTextStatic::CreateStyled(this, kAmplifyVocalsMusicLabelId, "Music Gain(%) :", plain);
    musicWindow.CreateAtPlaceholder(this, kAmplifyVocalsMusicId);
    musicWindow.SetValue(ReadSettingInt("AmplifyVocal", "MusicLevelPercent", 100));
}

void AmplifyVocalsDialog::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    const int32_t label = RoundAddHalfTruncate(14 * a);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    AddLabelLineControlRowWeighted(table, this, kAmplifyVocalsLabelId, label, kAmplifyVocalsQualityListId,
                                   RoundAddHalfTruncate(1.23 * line), 100);
    AddGap(table, 0.59 * line);
    AddLabelWindowRowWeighted(table, this, kAmplifyVocalsVoiceLabelId, label, &voiceWindow,
                              RoundAddHalfTruncate(1.29 * line), 100);
    AddGap(table, 0.3 * line);
    AddLabelWindowRowWeighted(table, this, kAmplifyVocalsMusicLabelId, label, &musicWindow,
                              RoundAddHalfTruncate(1.29 * line), 100);
}

void AmplifyVocalsDialog::OnCommand(int command, int extra)
{
    if (command == kAmplifyVocalsQualityCommand || command == kAmplifyVocalsGainCommand) {
        ValuesChanged();
        return;
    }
    KREffectDialog::OnCommand(command, extra);
}

bool AmplifyVocalsDialog::OnOK()
{
    WriteSettingInt("AmplifyVocal", "PPLevel", SelectedLevel());
    WriteSettingInt("AmplifyVocal", "VoiceLevelPercent", voiceWindow.GetValue());
    WriteSettingInt("AmplifyVocal", "MusicLevelPercent", musicWindow.GetValue());
    return true;
}

void AmplifyVocalsDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    const LSoundSource in = input ? *input : LSoundSource();
    out = in;
    if (in.IsEmpty())
        return;
    if (!firstRequestSeen) {
        firstRequestSeen = true;
        return;
    }
    const int32_t voice = voiceWindow.GetValue(), musicGain = musicWindow.GetValue();
    // Nothing to rebalance.
    if (voice == 100 && musicGain == 100)
        return;
    const int32_t selected = SelectedLevel();
    const int32_t level = ResultSlot(selected);
    // The vocals slot answers for both lists, since one run fills the pair and a failed run clears
    // the pair. Later gain changes reuse it and only rebuild the mix.
    if (vocals[level].GetRate() == 0) {
        ++separations;
        if (GenerateSeparationPreview(this, &music[level], &vocals[level], selected, kSeparationOutputBoth, in) !=
            0) {
            previewRunFailed = true;
            // The preview stays on the unchanged input after a failed run, because out has not
            // been replaced yet.
            return;
        }
    }
    auto* mix = new LMixSource(vocals[level].GetRate(), vocals[level].GetChannels(), 2);
    // The handle keeps the mixer while its inputs are added through the plain pointer, which is
    // needed for AddInput.
    LSoundSource mixer(mix);
    const std::pair<const LCutListAudio*, int32_t> parts[2] = {{&vocals[level], voice}, {&music[level], musicGain}};
    for (const auto& [list, percent] : parts) {
        LSoundSource part;
        CreateCutListSource(part, *list);
        AmplifyProcess amplify;
        // The percentage becomes a linear factor: 150 gives 1.5 and the panel's limits of 1 and
        // 400 give 0.01 and 4.0. Each part is scaled on its own before being mixed.
        amplify.gain = float(percent / 100.0);
        amplify.CreateStream(part, part);
        mix->AddInput(part);
    }
    out = mixer;
}
