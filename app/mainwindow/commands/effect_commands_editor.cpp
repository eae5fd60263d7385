// The editor's effect commands: Amplify (with its channel-by-channel form,
// the lossless MP3 form and the repeat on the other open files), Remove
// Clipping, Pitch Change, the noise removal wizard, Reduce Vocals, Reduce
// Reverb, Remove noise and the Audio Enhancer. Each checks the open file,
// runs its dialog (if it has one) over a copy of the selection, makes one
// undo step, processes under a progress window and keeps the usage records.

#include "app/mainwindow/commands/effect_commands_editor.h"
#include "app/mainwindow/commands/main_dialog_file_commands_facet.h"
#include "app/mainwindow/frame/window_layout.h"
#include "app/mainwindow/commands/live_effect_engines.h"
#include "app/mainwindow/commands/main_dialog_effect_commands_facet.h"
#include "app/mainwindow/editing/main_dialog_conversion_facet.h"
#include "app/mainwindow/commands/main_dialog_effect_menu_facet.h"
#include "app/mainwindow/commands/shown_effect_dialogs.h"
#include "app/mainwindow/commands/tool_commands.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/frame/status_variants.h"
#include "editor/commands/editor_frame.h"
#include "toolkit/window/frames/main_window.h"

#include "audio/analysis/analyzer_thread.h"
#include "audio/storage/cache_streams.h"
#include "audio/stream/decibel.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "editor/commands/effects/effect_commands_editor_operations.h"
#include "editor/commands/effects/enhancer_operations.h"
#include "editor/commands/effects/normalize_command.h"
#include "editor/commands/effects/operation_undo_step.h"
#include "editor/commands/effects/stream/reduce_vocals_operation.h"
#include "editor/commands/effects/stream/vocal_removal_operation.h"
#include "editor/commands/undo/undo_transaction.h"
#include "editor/filewindow/file_window.h"
#include "effects/framework/dialogs/launchers/effect_launchers.h"
#include "effects/framework/dialogs/noise_wizard_pages.h"
#include "effects/framework/dialogs/reduce_reverb_dialog.h"
#include "effects/framework/dialogs/vocal_separation_dialogs.h"
#include "effects/processors/pitch_processes.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/resizable_key_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

namespace {

// Picks between the two amplify forms; AmplifyCommand asks it again before each amplify step
// instead of keeping one answer. The call context is tested first, so a sound without one answers
// false and its segments are not examined.
bool IsLosslessWindow(const KRFileWindow* window)
{
    const LCutListAudio& sound = window->Document()->sound;
    return sound.CallContext() && sound.HasLosslessSegments();
}

// Fills out with the selected range for a dialog to work on. The two selection ends may be stored
// in either order, so they are sorted first: a start of 500 and an end of 200 copy 200 to 500.
void CopySelectedAudio(const KREditDocument& d, LCutListAudio* out)
{
    d.sound.CopyRangeTo(std::min(d.selectionStart, d.selectionEnd),
                        std::max(d.selectionStart, d.selectionEnd), out);
}

// Keeps one record: each new failure overwrites the usage name and reason of the one before, and a
// later success does not clear them.
void RecordFailure(const char* usage, const std::string& reason)
{
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", usage);
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", reason.c_str());
}

// Turns the analyzers a command suspended back on, whatever way it leaves.
class AnalyzerSuspension
{
public:
    // The constructor fills state_ and the destructor hands the same state back, so the object
    // must be a named local that lives as long as the analyzers are to stay off. Commands create
    // it after their open-file checks, so a refusal there leaves the analyzers untouched.
    AnalyzerSuspension() { SuspendAnalyzers(&state_, 0); }
    ~AnalyzerSuspension() { SetAnalyzerEnables(&state_, 1); }
    // A copy would run the destructor a second time on the same state and could turn the analyzers
    // on while the command is still working.
    AnalyzerSuspension(const AnalyzerSuspension&) = delete;
    AnalyzerSuspension& operator=(const AnalyzerSuspension&) = delete;

private:
    AnalyzerSuspendState state_{};
};

// An operation whose processing is one of the main window's engines.
class EngineOperation : public KREffectOperation
{
public:
    // The name is kept as a pointer and not copied, so it must outlive the operation; the callers
    // here pass string literals. What run captures by reference must likewise stay alive until
    // processing is over.
    EngineOperation(const char* name, std::function<int(LTaskContext*, LCutListAudio*)> run)
        : name_(name), run_(std::move(run))
    {
    }
    const char* GetName() const override { return name_; }
    // The engine's code is returned unchanged, so an engine must answer in the same codes as any
    // other operation, with kEffectDone for success.
    int Process(LTaskContext* task, LCutListAudio* sound) override { return run_(task, sound); }

private:
    const char* name_;
    std::function<int(LTaskContext*, LCutListAudio*)> run_;
};

} // namespace

// Fills the whole structure from the "AdvAmplify" section. Both the joint and the per-channel
// gains are read whichever form is switched on, so the dialog can change form without losing the
// other's values.
void ReadAmplifySettings(AmplifySettings* settings, int32_t channels)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "AdvAmplify", "bMultichannel", "", text);
    // Just the first character counts: an absent or empty value and "0" give the joint form, "1"
    // gives the channel-by-channel form.
    settings->separate = text[0] && text[0] != '0' ? 1 : 0;
    // Keeps the loop below from writing past kMaxGainChannels gains, and gives at least one
    // channel when the count is zero or negative.
    channels = std::clamp(channels, 1, kMaxGainChannels);
    settings->joint.gain = 1.0f;
    // Gains above this file's channel count are not read from the store, so they are set to 1.0,
    // which leaves the level as it is, and hold no leftover values.
    std::fill(std::begin(settings->perChannel.gains), std::end(settings->perChannel.gains), 1.0f);
    // The count is held in one byte; without the limit, 256 channels would wrap to 0.
    settings->perChannel.channelCount = uint8_t(std::min(channels, 255));
    settings->joint.gain = ReadSettingFloat("AdvAmplify", "SPGain", 1.0f);
    for (int32_t i = 0; i < channels; ++i) {
        char key[32];
        // The stored keys count from 1 while the array counts from 0: gains[0] is "SPGain1". The
        // plain "SPGain" is the joint gain.
        FormatToBuffer(key, sizeof key, "SPGain%d", i + 1);
        settings->perChannel.gains[i] = ReadSettingFloat("AdvAmplify", key, 1.0f);
    }
}

// The counterpart of ReadAmplifySettings, with the same keys and the same channel limit. It writes
// the keys of this file's channels and no others: after a stereo file "SPGain1" and "SPGain2" are
// new, while "SPGain3" keeps what an earlier file left there.
void WriteAmplifySettings(const AmplifySettings& settings, int32_t channels)
{
    WriteSettingString(kSettingsCurrentUser, "AdvAmplify", "bMultichannel", settings.separate ? "1" : "0");
    char value[64];
    // "%f" keeps six decimals, so a gain of 0.70794578 comes back as 0.707946 the next time.
    snprintf(value, sizeof value, "%f", double(settings.joint.gain));
    WriteSettingString(kSettingsCurrentUser, "AdvAmplify", "SPGain", value);
    channels = std::clamp(channels, 1, kMaxGainChannels);
    for (int32_t i = 0; i < channels; ++i) {
        char key[32];
        FormatToBuffer(key, sizeof key, "SPGain%d", i + 1);
        snprintf(value, sizeof value, "%f", double(settings.perChannel.gains[i]));
        WriteSettingString(kSettingsCurrentUser, "AdvAmplify", key, value);
    }
}

bool ShownEffectDialogs::RunPitchDialog(KRFileWindow*, const LCutListAudio& selection, double* factor,
                                        int mode, const char* keyText)
{
    // The player and the waveform view each get a source of their own over the same copy. The
    // sources are locals, so the launcher has to be finished with them when it returns.
    LSoundSource play, waveform;
    CreateCutListSource(play, selection);
    CreateCutListSource(waveform, selection);
    return LauncherAccepted(::RunPitchChangeDialog(window_.view.get(), play, waveform, &host_.PreviewPlayer(),
                                                   factor, true, mode != 0, keyText));
}

// Notes are taken just while the assistant bar is shown; at other times the code is dropped, not
// queued.
void MainDialogEffectCommandsFacet::NoteEffectFeature(uint32_t code)
{
    if (host_.IsAssistantBarShown())
        frame_.EditorWindowNotes().NoteAction(code);
}

bool ShownEffectDialogs::RunAmplifyDialog(KRFileWindow*, const LCutListAudio& selection,
                                          AmplifySettings* settings)
{
    LSoundSource play, waveform;
    CreateCutListSource(play, selection);
    CreateCutListSource(waveform, selection);
    return LauncherAccepted(
        ::RunAmplifyDialog(window_.view.get(), play, waveform, &host_.PreviewPlayer(), settings, true));
}

bool ShownEffectDialogs::RunReduceVocalsDialog(KRFileWindow*, const LCutListAudio& preview,
                                               ReduceVocalsAnswer* answer)
{
    // The dialog works on this local structure, loaded from the store beforehand. The caller
    // learns the chosen method through answer, and the remaining values by reading the "RemVocal"
    // settings again.
    ReduceVocalsSettings settings;
    settings.Read();
    LSoundSource play, waveform;
    CreateCutListSource(play, preview);
    CreateCutListSource(waveform, preview);
    ReduceVocalsDialog dialog(play, waveform, &host_.PreviewPlayer(), &settings, true);
    // On cancel the answer is left as the caller prepared it.
    if (!CreateInDialogUnits(&dialog, window_.view.get(), kReduceVocalsWidthUnits, kReduceVocalsHeightUnits))
        return false;
    if (answer)
        answer->method = settings.mode;
    return true;
}

bool ShownEffectDialogs::RunReduceReverbDialog(KRFileWindow*, const LCutListAudio& selection, int32_t* level)
{
    LSoundSource play, waveform;
    CreateCutListSource(play, selection);
    CreateCutListSource(waveform, selection);
    // The dialog gets the caller's pointer itself, so level may have changed even when the answer
    // is false; the caller stores it after a confirmation and not otherwise.
    ReduceReverbDialog dialog(play, waveform, &host_.PreviewPlayer(), level);
    return CreateInDialogUnits(&dialog, window_.view.get(), kReduceReverbWidthUnits,
                               kReduceReverbHeightUnits);
}

// Input and output are the same cut list: the source is made over the sound before the job starts,
// and the job's result goes back into that sound. gain is a linear factor, not decibels.
int LiveEffectEngines::DereverbAudio(LTaskContext* task, float gain, LCutListAudio* sound)
{
    if (!sound)
        return 2;
    LSoundSource input;
    CreateCutListSource(input, *sound);
    return RunDereverbJob(task, input, gain, sound);
}

bool ShownEffectDialogs::RunNormalizeDialog(KRFileWindow*, const LCutListAudio& selection,
                                            NormalizeSettings* settings)
{
    return RunNormalizeDialogLauncher(window_.view.get(), selection, settings, &host_.PreviewPlayer());
}

// Runs an operation on the window's selection as one undoable edit and answers true only when the
// edit was completed. With transaction set, the undo handling is left to
// ApplyOperationAsTransaction, which gets the progress window as a callback. Without it, the undo
// point, the rollback and the closing of the edit are done here.
bool MainDialogEffectCommandsFacet::ApplyOperationAsUndoStep(KRFileWindow* window,
                                                             KREffectOperation& operation,
                                                             const char* undoName, bool transaction,
                                                             const char* title)
{
    KREditDocument& d = *window->Document();
    // Must come before either path, since it gives the operation the range that ApplyToSelection
    // works on. The selection is read at this moment, so changes a caller made to the document
    // earlier, such as a channel conversion, are taken into account.
    TakeSelection(&operation, d);
    auto run = [&operation](LTaskContext* task) { return operation.ApplyToSelection(task); };
    if (transaction)
        return ApplyOperationAsTransaction(&frame_, window, operation, undoName,
                                           [this, title](const std::function<int(LTaskContext*)>& step) {
                                               return host_.RunEffectTask(title, step);
                                           });
    // The undo point has to exist before the audio is touched; if it cannot be made, nothing is
    // processed.
    if (!frame_.CreateUndoPoint(window, undoName, true, true, nullptr))
        return false;
    // Any code other than kEffectDone counts as not done. The undo state just made is then
    // discarded, so the undo list does not gain a step for an edit that did not take place.
    if (host_.RunEffectTask(title, run) != kEffectDone) {
        frame_.DiscardLastUndoState(window);
        return false;
    }
    // The operation may have made the range longer or shorter, so the selection takes its new end
    // before the window is brought in line with the document.
    d.selectionEnd = operation.selectionEnd;
    window->SyncWithDocument();
    // By now the document has changed, so a failure here needs the edit reverted; discarding the
    // undo state, as above, would leave the changed audio in place.
    if (!frame_.FinishEditAction(window, nullptr)) {
        frame_.RevertUncommittedEdit(window);
        return false;
    }
    return true;
}

// Asks for the gains over a copy of the selection, then amplifies in one step for all channels or
// in one step per channel. The joint form can go on to the other open files.
void MainDialogEffectCommandsFacet::AmplifyCommand()
{
    if (!documents_.RequireOpenFile(true, 4001))
        return;
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    KREditDocument& d = *window->Document();
    const int32_t channels = std::max<int32_t>(1, d.sound.GetChannels());
    LCutListAudio selection;
    CopySelectedAudio(d, &selection);
    AmplifySettings settings;
    ReadAmplifySettings(&settings, channels);
    if (!dialogs_->RunAmplifyDialog(window, selection, &settings))
        return;
    // Stored as soon as the dialog is confirmed, so the gains are remembered even if the
    // processing then fails or is cancelled.
    WriteAmplifySettings(settings, channels);

    // One transaction at percent: the lossless form scales the segments' gain.
    auto amplify = [this, window](int32_t percent) {
        if (IsLosslessWindow(window)) {
            SegmentGainAmplifyOperation operation;
            operation.percent = percent;
            KREditDocument& doc = *window->Document();
            // Taken before the step because ApplyOperationAsUndoStep may move the selection end;
            // it is put back after success, and the window is synchronised again to show it.
            const LSoundTime end = doc.selectionEnd;
            const bool ok =
                ApplyOperationAsUndoStep(window, operation, "Amplify", true, "Lossless MP3 Amplify");
            if (ok) {
                doc.selectionEnd = end; // the length did not change
                window->SyncWithDocument();
            }
            return ok;
        }
        NamedAmplifyOperation operation;
        // This operation holds its percentage in 16 bits: 40000 is limited to 32767 instead of
        // wrapping to a negative number, and a negative value becomes 0. The lossless form above
        // takes the full 32-bit value.
        operation.percent = int16_t(std::clamp<int32_t>(percent, 0, std::numeric_limits<int16_t>::max()));
        operation.document = window->Document();
        return ApplyOperationAsUndoStep(window, operation, "Amplify", true, "Amplify");
    };

    if (!settings.separate) {
        const int32_t percent = AmplifyPercentForGain(settings.joint.gain);
        // Read before the edit, so the job for the other files follows the form this file had when
        // the command began.
        const bool lossless = IsLosslessWindow(window);
        if (!amplify(percent))
            return;
        IncrementUsageCounter("CmAmplify");
        RecordRecentEffect(4001);
        // Reached only after the active file succeeded. The job receives the same percentage, and
        // done names the window that already has it.
        if (frame_.EditorWindowScope().IsAllFilesSelected()) {
            AmplifyOpenFilesJob job;
            job.frame = &frame_;
            job.done = window;
            job.percent = percent;
            job.lossless = lossless;
            AmplifyOpenFilesTask task(&window_, job, lossless ? "Lossless MP3 Amplify" : "Amplify");
            task.RunWithProgress(window_.view.get());
        }
        return;
    }

    // Channel by channel, each its own transaction; the first failure stops.
    for (int32_t c = 0; c < channels; ++c) {
        // The step after each channel may have redrawn the window out of the
        // mode: each channel is taken out on its own again.
        if (d.channelEditMode != 2)
            window->SetChannelEditMode(2);
        // Both fields are set before amplify runs, as they tell which channel this pass edits.
        window->separateChannelView = true;
        window->editedChannel = c;
        // The channel's gain goes through a level held as a signed char of decibels, and the
        // percentage comes from that level, not straight from the gain as in the joint form.
        const LdB<signed char> level = ChannelGainToDb(settings.perChannel.gains[c], c, channels);
        const int32_t percent = AmplifyPercentForGain(level.Amplitude());
        // Channels finished earlier keep their change and their own undo steps: if the second
        // channel of a stereo file fails, the first stays amplified.
        if (!amplify(percent))
            break;
    }
}

// Has no dialog and no settings. The feature variant is tested first, so with it off the command
// ends without even the open-file check.
void MainDialogEffectCommandsFacet::RemoveClippingCommand()
{
    if (!IsFeatureVariantOn("ED7d"))
        return;
    if (!documents_.RequireOpenFile(true, 4450))
        return;
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    RemoveClippingOperation operation;
    if (!ApplyOperationAsUndoStep(window, operation, "Remove Clipping", false, "Remove Clipping"))
        return;
    RecordRecentEffect(4450);
    IncrementUsageCounter("RemoveClipping");
}

void MainDialogEffectCommandsFacet::PitchChangeCommand(int mode)
{
    if (!documents_.RequireOpenFile(true, -1))
        return;
    KRFileWindow* active = frame_.EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(active))
        return;
    // The dialog is given the key text, so a missing key is detected before it opens; a key that
    // is already there is kept. The editable window is fetched after this, not before.
    if (!active->Document()->keyText[0])
        fileCommands_.DetectKey(0);
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    KREditDocument& d = *window->Document();
    LCutListAudio selection;
    CopySelectedAudio(d, &selection);
    // The store holds thousandths of a percent as a whole number: the default 100000 is 100.0
    // percent, no change, and 105946 is 105.946 percent.
    double factor = ReadSettingInt("StoredValues", "ConstPitch", 100000) / 1000.0;
    if (!dialogs_->RunPitchDialog(window, selection, &factor, mode, d.keyText))
        return;
    // Rounded, so a factor of 99.999 does not come back as 99.998.
    WriteSettingInt("StoredValues", "ConstPitch", int32_t(std::lround(factor * 1000.0)));
    // Worked out before the shift, while the selection and the length still belong to the
    // unprocessed audio.
    const bool whole = std::min(d.selectionStart, d.selectionEnd) == 0 &&
                       std::max(d.selectionStart, d.selectionEnd) >= d.sound.GetLength();
    // From percent to a plain ratio: 105.946 becomes 1.05946, about one semitone.
    const double ratio = factor / 100.0;
    const bool ok = effectMenu_.ApplyStreamToSelection(window, "Pitch Change", false, "Pitch Change",
                                                       [ratio](LSoundSource& out, const LSoundSource& in) {
                                                           PitchShiftProcess(ratio, 1).CreateStream(out, in);
                                                       });
    if (!ok)
        return;
    IncrementUsageCounter("AdjustPtch");
    RecordRecentEffect(4017);
    // After a shift of the whole file the earlier key no longer fits, so it is detected again; a
    // shifted part does not trigger this.
    if (whole && IsKeyDetectionVariantOn())
        fileCommands_.DetectKey(0);
}

void ShownEffectDialogs::RunNoiseRemovalWizard(KRFileWindow* window, NoiseWizardResult* result)
{
    NoiseRemovalWizard wizard(window);
    wizard.Run(window_.view.get());
    // Set even when the wizard was left early, because the caller puts the noise type into its
    // failure record.
    result->noiseType = wizard.data.noiseType;
    // Both are needed: the wizard's flag and an existing result. The second also protects the
    // dereference below.
    result->done = wizard.data.flag && wizard.data.previewResult;
    if (result->done)
        result->sound = *wizard.data.previewResult;
}

// Unlike the other commands here, the wizard does its processing before any undo point exists;
// this method then swaps the finished sound into the document as one edit.
void MainDialogEffectCommandsFacet::NoiseRemovalWizardCommand(int command)
{
    if (!frame_.StopTransport(true))
        return;
    // Command 4079 has to pass the check under its own id and then the common one under 4046;
    // other ids go through the second alone.
    if (command == 4079 && !documents_.RequireOpenFile(true, command))
        return;
    if (!documents_.RequireOpenFile(true, 4046))
        return;
    if (command == 4443)
        IncrementUsageCounter("NWizFTlMn");
    if (noiseWizardWindow)
        return; // one wizard at a time
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    if (host_.IsAssistantBarShown()) {
        frame_.EditorWindowNotes().NoteAction(0x200000);
        layout_.RelayoutForCommandBar();
        LResizable::FitToScreen(&window_, &window_);
    }
    NoiseWizardResult result;
    // Marks the wizard as open for exactly as long as it runs. If it were not cleared afterwards,
    // the test above would refuse every later call.
    noiseWizardWindow = window;
    dialogs_->RunNoiseRemovalWizard(window, &result);
    noiseWizardWindow = nullptr;
    const std::string type = NoiseTypeName(result.noiseType);
    // The window is tested again because it may have gone while the wizard was open, and a result
    // without a positive sample rate is not accepted. All three cases are recorded as a failure
    // with the noise type.
    if (!result.done || !IsUsableFileWindow(window) || result.sound.GetRate() <= 0) {
        RecordFailure("NWiz", "Main(" + type + ")");
        return;
    }
    if (!frame_.CreateUndoPoint(window, "Noise removal", true, true, nullptr))
        return;
    KREditDocument& d = *window->Document();
    // The result replaces the document's whole sound, not just the selected part.
    d.sound = result.sound;
    const LSoundTime length = d.sound.GetLength();
    // The new sound may be shorter, so positions are pulled back inside it before the window uses
    // them: with a length of 900000, a selection end of 950000 becomes 900000.
    d.selectionStart = std::min(d.selectionStart, length);
    d.selectionEnd = std::min(d.selectionEnd, length);
    d.cursor = std::min(d.cursor, length);
    window->SyncWithDocument();
    if (!frame_.FinishEditAction(window, nullptr)) {
        frame_.RevertUncommittedEdit(window);
        return;
    }
    frame_.EditorActiveFileRefresh().RefreshActiveFileState(window);
    NoteEffectFeature(12244);
    IncrementUsageCounter(("NWiz" + type).c_str());
    RecordRecentEffect(4046);
}

// Method 1 separates the voice with an engine, method 0 runs the adjustable reduction, and any
// other value runs VocalRemovalOperation. The last two need a stereo file.
void MainDialogEffectCommandsFacet::ReduceVocalsCommand(int command)
{
    if (command == 4066 && !documents_.RequireOpenFile(true, command))
        return;
    if (!documents_.RequireOpenFile(true, 4029))
        return;
    AnalyzerSuspension suspension;
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    LCutListAudio selection;
    CopySelectedAudio(*window->Document(), &selection);
    // A long selection is previewed over 15 seconds around its loudest low voice band.
    LSoundTime previewStart = 0, previewEnd = 0;
    {
        LSoundSource whole;
        CreateCutListSource(whole, selection);
        FindVocalPreviewRange(window_.view.get(), &whole, &previewStart, &previewEnd);
    }
    LCutListAudio preview;
    // The shorter copy is made only when the found range leaves something out: for a 60-second
    // selection and a range of 20 to 35 seconds, the dialog gets 15 seconds. The processing later
    // still covers the full selection.
    if (previewStart > 0 || previewEnd < selection.GetLength())
        selection.CopyRangeTo(previewStart, previewEnd, &preview);
    else
        preview = selection;
    ReduceVocalsAnswer answer;
    // Prepared with the stored method, so the value is defined even if a dialog confirms without
    // setting it.
    answer.method = ReadSettingInt("RemVocal", "Mode", 1);
    if (!dialogs_->RunReduceVocalsDialog(window, preview, &answer))
        return;
    const int32_t method = answer.method;
    if (method == 1) {
        // Read after the dialog, which has stored its "RemVocal" values by then; read earlier, it
        // would be the previous level.
        const int32_t level = ReadSettingInt("RemVocal", "PPLevel", 0);
        // ApplyOperationAsUndoStep answers just true or false, so the engine's own code is caught
        // here to tell a missing component from other failures. It starts as kEffectFailed for the
        // case where the engine never runs, such as when no undo point could be made.
        int status = kEffectFailed;
        EngineOperation operation("Vocal Separation",
                                  [this, level, &status](LTaskContext* task, LCutListAudio* s) {
                                      status = engines_->SeparateVocals(task, level, s);
                                      return status;
                                  });
        if (!ApplyOperationAsUndoStep(window, operation, "Reduce Vocals", false, "Vocal Separation")) {
            if (status == 3) {
                LMessageBox box(window_.view.get(),
                                "The install-on-demand component could not be download or installed. Please "
                                "check your internet connection.",
                                "Install-on-Demand");
                box.style = 2;
                strcpy(box.button1, "OK");
                box.Show();
            }
            return;
        }
    } else {
        if (window->Document()->sound.GetChannels() != 2) {
            LMessageBox box(window_.view.get(),
                            "This effect can only be applied to stereo files.\nWould you like to convert the "
                            "file to stereo and continue?",
                            "Convert to Stereo Required");
            strcpy(box.button1, "Continue");
            strcpy(box.button2, "Cancel");
            // Anything but the first button, or a failed conversion, ends the command. The
            // conversion comes before the effect's undo point, so it is not part of the "Reduce
            // Vocals" step.
            if (box.Show() != 1 || !conversion_.ConvertChannelsTo(window, 2))
                return;
        }
        bool ok;
        if (method == 0) {
            ReduceVocalsOperation operation;
            // The operation does not get the dialog's values directly; they are loaded from the
            // store.
            LoadReduceVocalsSettings(operation.process);
            ok = ApplyOperationAsUndoStep(window, operation, "Reduce Vocals", false, "Reduce Vocals");
        } else {
            VocalRemovalOperation operation;
            ok = ApplyOperationAsUndoStep(window, operation, "Reduce Vocals", false, "Reduce Vocals");
        }
        if (!ok)
            return;
    }
    IncrementUsageCounter("RdcVocals");
    RecordRecentEffect(4029);
    if (method == 1)
        IncrementUsageCounter("RdcVoclsAI");
    IncrementUsageCounter("ReduceVox");
    NoteEffectFeature(0x100000);
}

void MainDialogEffectCommandsFacet::ReduceReverbCommand(int command)
{
    if (command == 4078 && !documents_.RequireOpenFile(true, command))
        return;
    if (!documents_.RequireOpenFile(true, 4061))
        return;
    AnalyzerSuspension suspension;
    NoteEffectFeature(12271);
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    int32_t level = ReadSettingInt("StoredValues", "DereverbLevel", -12);
    LCutListAudio selection;
    CopySelectedAudio(*window->Document(), &selection);
    if (!dialogs_->RunReduceReverbDialog(window, selection, &level)) {
        RecordFailure("Dereverb", "UserCancelled");
        return;
    }
    // Kept from the moment of confirmation, whether or not the processing succeeds.
    WriteSettingInt("StoredValues", "DereverbLevel", level);
    // A signed dB byte: below -126 is the off value, no reverb left.
    const float gain = level < -126 ? 0.0f : float(std::pow(10.0, std::min(level, 127) / 20.0));
    // The engine gets a linear factor: -12 dB gives about 0.251, 0 dB gives 1.0 and -127 gives
    // 0.0.
    EngineOperation operation("Dereverb", [this, gain](LTaskContext* task, LCutListAudio* s) {
        return engines_->DereverbAudio(task, gain, s);
    });
    if (!ApplyOperationAsUndoStep(window, operation, "Reduce Reverb", true, "Reduce Reverb"))
        return;
    IncrementUsageCounter("Dereverb");
    RecordRecentEffect(4061);
    NoteEffectFeature(12274);
}

void MainDialogEffectMenuFacet::AutoRemoveNoise()
{
    frame_.RemoveNoise();
}

void MainDialogEffectMenuFacet::SurroundSoundCommand(bool needAudio)
{
    facets_.effectCommands.SurroundSoundEdit(needAudio);
}

// Either way of doing the work is enough; the online one is asked about only when the cleaner is
// not installed.
bool MainDialogEffectMenuFacet::IsAudioEnhancerAvailable()
{
    return IsVoiceCleanerInstalled() || IsOnlineSeparationAllowed();
}

// Availability is tested before the operation is built, so a refusal leaves no undo step and no
// usage record.
void MainDialogEffectMenuFacet::AudioEnhancerCommand()
{
    if (!documents_.RequireOpenFile(true, 4610))
        return;
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    // Said before any progress: no model ships and none can be downloaded.
    if (!IsAudioEnhancerAvailable()) {
        LMessageBox box(window_.view.get(), kVoiceCleanerMissingText, "Audio Enhancer");
        box.style = 0;
        box.Show();
        return;
    }
    AudioEnhancerOperation operation;
    // Set here because ApplyOperationAsUndoStep passes on the selection through TakeSelection and
    // knows nothing of this operation's own fields.
    operation.document = window->Document();
    if (!facets_.effectCommands.ApplyOperationAsUndoStep(window, operation, "Audio Enhancer", true,
                                                         "Audio Enhancer"))
        return;
    IncrementUsageCounter("AudEnhance");
    RecordRecentEffect(4610);
}
