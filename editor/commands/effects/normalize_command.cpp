/*
 * Brings the selection to a target level, with settings from the dialog or from the stored
 * automatic method. Normalize gathers the settings, opens an undo transaction, runs either the
 * ordinary or the lossless operation, commits, and then may repeat the same settings over the
 * other open files. Both operations get their range from TakeSelection and run through
 * ApplyToSelection. The ordinary one can move the selection end, which is written back to the
 * document; the lossless one only scales gain.
 */
#include "editor/commands/effects/normalize_command.h"

#include "audio/storage/cache_streams.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/threads/task_context.h"
#include "editor/commands/clipboard/background_clip.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/effects/effect_commands_editor_open_files.h"
#include "editor/commands/effects/stream/normalize_operation.h"
#include "editor/commands/undo/undo_transaction.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/spectrogram_band_copy.h"
#include "effects/framework/dialogs/normalize_dialog.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/dialogs/resizable_key_window.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The largest float below 1.0.
constexpr float kBelowFullScale = 0.99999994f;

// A progress window owned by the frame's window; without one (no main
// window yet) the step runs at once.
int RunProgressTask(KREditorFrame* frame, const char* title, const std::function<int(LTaskContext*)>& run)
{
    if (LWindow* owner = frame->EditorProgressOwner().ProgressOwnerWindow()) {
        return RunFunctionWithProgress(owner, frame->EditorProgressOwner().ProgressOwnerView(), title, run, kEffectFailed);
    }
    LNullTaskContext task;
    return run(&task);
}

// The selection of the window as the operation works on it.
bool IsLosslessWindow(const KRFileWindow* window)
{
    const LCutListAudio& sound = window->Document()->sound;
    return sound.CallContext() && sound.HasLosslessSegments();
}

} // namespace

// The operation gets a pointer to the document's own sound, not a copy, so the document must
// outlive it. Settings are not part of this and are assigned separately.
void TakeSelection(KREffectOperation* operation, KREditDocument& d)
{
    const EffectSelection selection = DocumentEffectSelection(d);
    operation->sound = &d.sound;
    operation->selectionStart = selection.start;
    operation->selectionEnd = selection.end;
    operation->lowFrequency = selection.lowFrequency;
    operation->highFrequency = selection.highFrequency;
    operation->bandSelected = selection.band;
    operation->firstChannel = d.firstChannel;
    operation->lastChannel = d.lastChannel;
    operation->channelMode = d.channelMode;
}

// Sets only method and target; the other settings keep what the caller read before. The targets
// are 10^(dB/20): -9 dB gives 0.3548, -6 dB gives 0.5012 and -14 dB gives 0.1995.
void AutoNormalizeTarget(int32_t iMethod, NormalizeSettings* out)
{
    out->method = iMethod;
    switch (iMethod) {
    case 1:
        out->target = 0.35481340f;
        break;
    case 2:
        out->target = 0.50118721f;
        break;
    case 3:
        out->target = 0.19952624f;
        break;
    case 4:
        out->target = kBelowFullScale;
        break;
    default:
        out->target = 1.0f;
        break;
    }
}

std::string NormalizeSettingText(float value)
{
    // Large enough for any finite float: the greatest has 39 digits before the point, which with
    // sign, point, 8 decimals and the terminator makes 50 characters.
    char text[64];
    snprintf(text, sizeof text, "%.8f", double(value));
    return text;
}

void WriteNormalizeSettings(const NormalizeSettings& s)
{
    WriteSettingInt("Settings", "NormalizePreset", s.preset);
    WriteSettingString(kSettingsCurrentUser, "Settings", "NormalizeTargetPeak",
                       NormalizeSettingText(s.target).c_str());
    WriteSettingInt("Settings", "NormalizeMethod", s.method);
    WriteSettingString(kSettingsCurrentUser, "Settings", "NormalizePercentile",
                       NormalizeSettingText(s.percentile).c_str());
}

bool RunNormalizeDialogLauncher(platform::View* owner, const LCutListAudio& selection,
                                NormalizeSettings* settings, LSoundPlayer* player)
{
    // Playback and waveform each get a stream of their own over the selection, so each has its own
    // read position.
    LSoundSource play, waveform;
    CreateCutListSource(play, selection);
    CreateCutListSource(waveform, selection);
    NormalizeDialog dialog(play, waveform, player, settings);
    const bool variant = IsFeatureVariantOn("R0ej");
    return CreateInDialogUnits(&dialog, owner, 71.0f, variant ? 19.0f : 18.0f);
}

// Runs the normalizer only to learn the gain: the job is given an input stream, and its resulting
// gain is read back. The sound itself is changed by the single ScaleGain call at the end, so a
// cancelled or failed measurement leaves it untouched.
int LosslessNormalizeOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    LSoundSource stream;
    CreateCutListSource(stream, *sound);
    NormalizeJob job;
    // Copies just the settings part of the job; the stream and the starting gain are filled in
    // separately.
    static_cast<NormalizeSettings&>(job) = settings;
    job.stream = &stream;
    job.gain = 1.0f;
    const uint32_t status = NormalizeStream(task, &job);
    if (status != 0)
        return status == 1 ? kEffectCancelled : kEffectFailed;
    gain = job.gain;
    sound->ScaleGain(gain);
    return kEffectDone;
}

int NormalizeAllFiles(LTaskContext* task, const NormalizeAllFilesRequest& request)
{
    OtherOpenFilesWalk walk;
    walk.frame = request.frame;
    walk.done = request.done;
    walk.actionName = request.lossless ? kLosslessNormalizeName : kNormalizeUndoName;
    walk.usageName = walk.actionName;
    // The lambda refers to `request` instead of copying it, so the request must live until the
    // walk returns. Each file is processed over its own selection, with the settings and the
    // lossless choice of the request.
    walk.apply = [&request](LTaskContext* context, KRFileWindow* window) {
        KREditDocument& d = *window->Document();
        if (request.lossless) {
            LosslessNormalizeOperation operation;
            operation.settings = request.settings;
            TakeSelection(&operation, d);
            return operation.ApplyToSelection(context);
        }
        NormalizeOperation operation;
        operation.settings = request.settings;
        TakeSelection(&operation, d);
        const int status = operation.ApplyToSelection(context);
        // The new length may move the selection end, so the document is updated first and the
        // window then synchronised with it. The lossless branch skips this because scaling gain
        // keeps the length.
        if (status == kEffectDone) {
            d.selectionEnd = operation.selectionEnd;
            window->SyncWithDocument();
        }
        return status;
    };
    return ApplyToOtherOpenFiles(task, walk);
}

bool KREditorFrame::RunNormalizeDialog(KRFileWindow*, const LCutListAudio& selection,
                                       NormalizeSettings* settings)
{
    // A frame without a player shows the dialog without its preview; the
    // main window passes its own.
    return RunNormalizeDialogLauncher(EditorProgressOwner().ProgressOwnerView(), selection, settings, nullptr);
}

// Returns true only when the active window's change was committed. A refused dialog returns before
// the transaction begins, so it leaves no undo step.
bool KREditorFrame::Normalize(bool automatic)
{
    KRFileWindow* window = GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    KREditDocument& d = *window->Document();
    NormalizeSettings settings;
    settings.Read("Settings");
    if (automatic) {
        // With no stored "iMethod" the value is 0, which selects method 0 with the target 1.0.
        // This path never writes the settings, so the dialog's stored values survive an automatic
        // run.
        AutoNormalizeTarget(ReadSettingInt("AutoNormalize", "iMethod", 0), &settings);
    } else {
        LCutListAudio selection;
        d.sound.CopyRangeTo(std::min(d.selectionStart, d.selectionEnd),
                            std::max(d.selectionStart, d.selectionEnd), &selection);
        if (!RunNormalizeDialog(window, selection, &settings))
            return false;
        // Saved on OK, before any processing, so the choices are kept even if the run is then
        // cancelled.
        WriteNormalizeSettings(settings);
    }

    UndoTransaction undo(this, window, nullptr);
    if (!undo.Begin(kNormalizeUndoName))
        return false;
    const bool lossless = IsLosslessWindow(window);
    if (lossless) {
        LosslessNormalizeOperation operation;
        operation.settings = settings;
        TakeSelection(&operation, d);
        const int status = RunProgressTask(this, kLosslessNormalizeName, [&operation](LTaskContext* task) {
            return operation.ApplyToSelection(task);
        });
        if (status != kEffectDone)
            return false; // the transaction's end puts the document back
    } else {
        NormalizeOperation operation;
        operation.settings = settings;
        TakeSelection(&operation, d);
        const int status = RunProgressTask(this, kNormalizeDialogTitle, [&operation](LTaskContext* task) {
            return operation.ApplyToSelection(task);
        });
        if (status != kEffectDone)
            return false;
        // Must happen before the commit, while the transaction is still open, and only after a
        // successful run.
        d.selectionEnd = operation.selectionEnd;
        window->SyncWithDocument();
    }
    if (!undo.Commit())
        return false;
    IncrementUsageCounter("Normalize");
    RecordRecentEffect(automatic ? 4437 : 4002);
    // Reached only after the active window has been committed. That window is passed as `done` so
    // the walk leaves it out, and the outcome of the other files does not change the result
    // returned here.
    if (EditorWindowScope().IsAllFilesSelected()) {
        NormalizeAllFilesRequest request;
        request.frame = this;
        request.done = window;
        request.settings = settings;
        request.lossless = lossless;
        if (LWindow* owner = EditorProgressOwner().ProgressOwnerWindow()) {
            if (lossless) {
                LosslessNormalizeAllFilesTask task(owner, request);
                task.RunWithProgress(EditorProgressOwner().ProgressOwnerView());
            } else {
                NormalizeAllFilesTask task(owner, request);
                task.RunWithProgress(EditorProgressOwner().ProgressOwnerView());
            }
        } else {
            NormalizeAllFiles(nullptr, request);
        }
    }
    undo.End();
    return true;
}
