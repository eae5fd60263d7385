/*
 * Applies an effect chain preset to the active file: the chain is rendered over a copy of the
 * selection, the result is played in a modal dialog, and only an accepted preview leads to an edit
 * of the document. The audio put in place is the render that was heard, converted if the
 * document's format differs, so the chain does not run twice on that file. The chain read from the
 * preset is borrowed by reference by the operations built on it and later serves the walk over the
 * other open files.
 */
#include "editor/commands/effects/effect_chain_presets.h"

#include "audio/io/wave/wave_file.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/stream/resample.h"
#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_types.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/effects/effect_commands_editor_open_files.h"
#include "editor/commands/clipboard/frequency_copy.h"
#include "editor/commands/undo/undo_transaction.h"
#include "editor/filewindow/file_window.h"
#include "effects/plugins/chain/effect_chain_file.h"
#include "effects/plugins/chain/radio_static_source.h"
#include "effects/processors/sound_process_multi.h"
#include "playback/player/player.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

int RunTask(platform::View* owner, const char* title, std::function<int(LTaskContext*)> run)
{
    return RunFunctionWithProgress(nullptr, owner, title, run, kEffectFailed);
}

// The sound in the given rate and channels (the same list when it has them).
int ConformSound(LTaskContext* task, const LCutListAudio& in, int32_t rate, int32_t channels,
                 LCutListAudio* out)
{
    // Matching audio is handed on without rendering. Anything else, such as 44100 Hz stereo meant
    // for a 48000 Hz mono document, is converted and written to a new cache.
    if (in.GetRate() == rate && in.GetChannels() == channels) {
        *out = in;
        return kEffectDone;
    }
    LSoundSource converted;
    CreateCutListSource(converted, in);
    ConvertSourceFormat(rate, uint8_t(channels), converted);
    if (converted.IsEmpty() || converted->GetStatus() != kStreamOk)
        return kEffectFailed;
    const int status = RenderStreamToNewCache(task, converted.Get(), out);
    return status == 0 ? kEffectDone : status == 1 ? kEffectCancelled : kEffectFailed;
}

// The operation keeps only a reference to chain, so the caller must keep the chain alive as long
// as the returned object is used. The ending path matters to the radio kind alone.
std::unique_ptr<KRNamedChainOperation> MakeOperation(const KRSoundProcessMulti& chain, bool radio,
                                                     const std::string& title, const std::string& ending)
{
    if (radio)
        return std::make_unique<KRRadioChainOperation>(chain, title, ending);
    return std::make_unique<KRNamedChainOperation>(chain, title);
}

} // namespace

// ---- the preset file ----

ChainPresetFile ReadEffectChainPreset(const char* path, KRSoundProcessMulti* chain)
{
    if (!path || !path[0] || !chain)
        return ChainPresetFile::kCannotOpen;
    // Effects the caller's chain held before must not mix with those of this file. Bad arguments
    // return above this line and leave the chain as it was.
    chain->Clear();
    const LChainFileRead read = ReadEffectChainFile(path, *chain);
    if (read == LChainFileRead::kCannotOpen)
        return ChainPresetFile::kCannotOpen;
    // A file that reads without error but holds no effects falls through to kNotAChain, so callers
    // need not check the count after kRead.
    if (read == LChainFileRead::kRead && chain->Count() > 0)
        return ChainPresetFile::kRead;
    chain->Clear();
    return ChainPresetFile::kNotAChain;
}

bool IsRadioChainPreset(const std::string& path)
{
    return path.find("CB Radio.ecf") != std::string::npos;
}

std::string ChainPresetUsageName(const std::string& path)
{
    std::string title = GetFileNamePart(path.c_str());
    const size_t dot = title.rfind('.');
    // Only the last dot starts the extension: "Old.Radio.ecf" gives "Old.Radio". A dot in first
    // place is kept, so ".ecf" does not become an empty title.
    if (dot != std::string::npos && dot > 0)
        title.erase(dot);
    title.erase(std::remove(title.begin(), title.end(), ' '), title.end());
    return "EC" + title;
}

std::string VocalEffectPreviewTitle(const char* name)
{
    return std::string(name ? name : "") + " Vocal Effect Preview";
}

std::string RadioEndingSoundPath()
{
    const std::string resources = GetResourcesFolder();
    if (resources.empty())
        return "";
    return resources + "/sounds/cbradio_end.wav";
}

// ---- the operations ----

int KRRadioChainOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    // Taken before the audio is replaced, because the ending is converted to the format the caller
    // passed in.
    const int32_t rate = sound->GetRate();
    const int32_t channels = sound->GetChannels();
    LSoundSource input;
    CreateCutListSource(input, *sound);
    LSoundSource chained;
    Chain().CreateStream(chained, input);
    if (chained.IsEmpty() || chained->GetStatus() != kStreamOk)
        return kEffectFailed;
    // The static wraps the finished chain, so the chain's effects do not process it.
    LSoundSource withStatic(new RadioStaticSource(chained));
    if (withStatic->GetStatus() != kStreamOk)
        return kEffectFailed;
    LCutListAudio processed;
    const int status = RenderStreamToNewCache(task, withStatic.Get(), &processed);
    if (status != 0)
        return status == 1 ? kEffectCancelled : kEffectFailed;
    *sound = processed;
    // The caller's audio already holds the finished render here, which is why the early returns
    // below report success.
    LSoundSource ending;
    if (!endingPath_.empty() && FileExists(endingPath_.c_str()))
        OpenWaveFile(ending, endingPath_.c_str());
    if (ending.IsEmpty() || ending->GetStatus() != kStreamOk)
        return kEffectDone;
    ConvertSourceFormat(rate, uint8_t(channels), ending);
    if (ending.IsEmpty() || ending->GetStatus() != kStreamOk)
        return kEffectDone;
    LCutListAudio tail;
    if (RenderStreamToNewCache(task, ending.Get(), &tail) != 0)
        return kEffectDone;
    // Inserting at the current length appends: a length of 10000 and a tail of 3000 give 13000.
    sound->Insert(sound->GetLength(), tail);
    return kEffectDone;
}

// ---- the preview dialog ----

LSoundSource EffectChainPreviewDialog::StreamOver(const LCutListAudio& sound)
{
    LSoundSource s;
    CreateCutListSource(s, sound);
    return s;
}

// The base gets two separate streams over the unprocessed selection, while the processed audio is
// kept for MakePreviewStream. In the base initializer, operation is the parameter, as the member
// is not set yet; it may be null, and the title is then "Effect Chain".
EffectChainPreviewDialog::EffectChainPreviewDialog(const LCutListAudio& selection,
                                                   const LCutListAudio& processed, LSoundPlayer* player,
                                                   KREffectOperation* operation)
    : KREffectDialog(StreamOver(selection), StreamOver(selection), player,
                     operation ? operation->GetName() : "Effect Chain", true),
      operation(operation), processed_(processed)
{
}

void EffectChainPreviewDialog::Create()
{
    KREffectDialog::Create();
    // The processed audio is all there is: nothing to reload.
    LControl::ShowView(LControl::Find(view.get(), kEffectReloadButtonId), false);
    UpdateControls();
}

void EffectChainPreviewDialog::UpdateControls()
{
    // The base goes first so that ready_ has the last word on Play and Bypass.
    KREffectDialog::UpdateControls();
    if (!view)
        return;
    LControl::Enable(this, kEffectPlayButtonId, ready_);
    LControl::Enable(this, kEffectBypassButtonId, ready_);
}

void EffectChainPreviewDialog::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    // The message is consumed here and does not reach the base class. ready_ is not set back to
    // false afterwards, so the buttons stay available for the rest of the dialog's life.
    if (id == kEffectPreviewDoneMessage) {
        ready_ = true;
        UpdateControls();
        return;
    }
    KREffectDialog::OnMessage(id, p1, p2);
}

void EffectChainPreviewDialog::OnCommand(int command, int extra)
{
    // Disabling the buttons does not stop a command that arrives another way, so playing and
    // switching bypass on are refused here as well until the waveform is done.
    if ((command == kEffectPlayButtonId || command == kEffectBypassOnCommand) && !ready_)
        return;
    KREffectDialog::OnCommand(command, extra);
}

// Nothing is applied here. ApplyEffectChainPreset edits the document once the modal run has
// returned true and the dialog object is gone.
bool EffectChainPreviewDialog::OnOK()
{
    // The worker and the preview stop before the result is applied.
    if (player)
        player->Stop();
    Destroy();
    return true;
}

// The input stream is ignored because processed_ already contains the chain's result.
void EffectChainPreviewDialog::MakePreviewStream(LSoundSource& out, const LSoundSource*)
{
    // A stream of its own each time: the player and the worker never share one.
    out = StreamOver(processed_);
}

// ---- the command ----

bool RunEffectChainPreview(EffectChainPreviewDialog& dialog, platform::View* owner)
{
    LWindow* ownerWindow = owner ? GetBoundWindow(owner) : nullptr;
    // Character sizes come from the owner's window, or from the dialog itself when the owner is
    // null or has no bound window. With characters 7.5 pixels wide, 60 units make 450 pixels.
    const LWindow& units = ownerWindow ? *ownerWindow : static_cast<const LWindow&>(dialog);
    const int w = int(std::lround(60 * units.charWidthPixels));
    const int h = int(std::lround(8 * units.charHeightPixels));
    if (!LWindow::CreateTopLevelWindow(&dialog, w, h, platform::kStyleTitled, false, owner))
        return false;
    return dialog.DoModal(ownerWindow, kPositionOnOwner);
}

bool ApplyEffectChainPreset(const ChainPresetRequest& request)
{
    KREditorFrame* frame = request.frame;
    KRFileWindow* window = frame ? frame->EditorDocuments().GetActiveFileWindow() : nullptr;
    if (!window || !window->Document())
        return false;
    KRSoundProcessMulti chain;
    const ChainPresetFile read = ReadEffectChainPreset(request.path.c_str(), &chain);
    if (read == ChainPresetFile::kCannotOpen) {
        LMessageBox box(request.owner, "Can not open file to load the effects.", "Read Error");
        box.Show();
        return false;
    }
    // The order of the tests matters: the transport is asked to stop only after the preset has
    // proved usable. A file that is not a chain ends the command without a message.
    if (read != ChainPresetFile::kRead || !frame->StopTransport(true))
        return false;
    SelectAllIfEmpty(window);
    KREditDocument& d = *window->Document();

    LCutListAudio selection;
    if (!CopySelectedFrequencies(&selection, window))
        return false;
    // The chain runs on a temporary document whose selection spans the whole copy, so a cancelled
    // or failed render cannot alter the open file.
    KREditDocument copy("", selection);
    copy.selectionStart = 0;
    copy.selectionEnd = selection.GetLength();
    const bool radio = IsRadioChainPreset(request.path);
    const std::string ending = request.endingPath.empty() ? RadioEndingSoundPath() : request.endingPath;
    std::unique_ptr<KRNamedChainOperation> operation = MakeOperation(chain, radio, request.title, ending);
    if (RunTask(request.owner, "Loading the Preview...",
                [&](LTaskContext* task) { return ApplyEffectsTask(task, *operation, copy); }) != kEffectDone)
        return false;
    LCutListAudio processed;
    // ApplyEffectsTask has moved copy.selectionEnd to the end of the result, so a chain that
    // lengthens 1000 to 1500 is taken with its tail.
    copy.sound.CopyRangeTo(0, copy.selectionEnd, &processed);
    if (processed.GetLength() <= 0)
        return false;

    bool accepted = false;
    {
        // The inner block destroys the dialog, with the audio it holds, before the document is
        // edited.
        EffectChainPreviewDialog dialog(selection, processed, request.player, operation.get());
        accepted =
            request.runPreview ? request.runPreview(dialog) : RunEffectChainPreview(dialog, request.owner);
    }
    if (!accepted)
        return false;

    // A selection can run backwards, so its ends are put in order: 900 to 200 gives start 200 and
    // end 900.
    const LSoundTime start = std::min(d.selectionStart, d.selectionEnd);
    const LSoundTime end = std::max(d.selectionStart, d.selectionEnd);
    char undoName[400];
    FormatToBuffer(undoName, sizeof undoName, "%s Effect", request.name.c_str());
    UndoTransaction undo(frame, window, nullptr);
    if (!undo.Begin(undoName))
        return false;
    LSoundTime rendered = 0;
    const int replaced = RunTask(request.owner, "Changing audio", [&](LTaskContext* task) {
        LCutListAudio fitted;
        // Conversion comes before the first change to d.sound, so a cancel or failure here leaves
        // the document's audio whole. The length must be taken from fitted, since conversion can
        // make it differ from that of processed.
        const int status = ConformSound(task, processed, d.sound.GetRate(), d.sound.GetChannels(), &fitted);
        if (status != kEffectDone)
            return status;
        d.sound.DeleteRange(start, end);
        d.sound.Insert(start, fitted);
        rendered = fitted.GetLength();
        return kEffectDone;
    });
    if (replaced != kEffectDone)
        return false; // End puts the document back
    if (d.selectionStart != d.selectionEnd && !(d.channelMode && d.firstChannel == d.lastChannel)) {
        // What follows the old end has to move by the change in length. If 200 to 900 is replaced
        // by audio of length 1000, newEnd is 1200 and delta is 300.
        const LSoundTime newEnd = start + rendered;
        const int64_t delta = newEnd - end;
        if (delta != 0) {
            d.ShiftBookmarks(end, delta);
            frame->EditorProjectRegions().ShiftProjectRegions(end, delta);
        }
        frame->SetActiveSelection(window, start, newEnd, start);
    }
    window->SyncWithDocument();
    if (!undo.Commit())
        return false;
    // The transaction is closed ahead of the walk below, in which each file gets an undo step of
    // its own.
    undo.End();
    IncrementUsageCounter("ECAplyPrst");
    if (!request.path.empty()) {
        IncrementUsageCounter(ChainPresetUsageName(request.path).c_str());
        RecordRecentEffect(request.command);
    }
    // The walk's result is not used: the active file is already committed, so the command still
    // reports success when the walk is cancelled.
    if (frame->EditorWindowScope().IsAllFilesSelected()) {
        RunTask(request.owner, request.name.c_str(), [&](LTaskContext* task) {
            return ApplyChainToOtherFiles(task, frame, window, chain, radio, ending, "ECAplyPrst");
        });
    }
    return true;
}

int ApplyChainToOtherFiles(LTaskContext* task, KREditorFrame* frame, KRFileWindow* done,
                           const KRSoundProcessMulti& chain, bool radio, const std::string& endingPath,
                           const char* usageName)
{
    OtherOpenFilesWalk walk;
    walk.frame = frame;
    walk.done = done;
    walk.actionName = "Apply Effect Chain";
    walk.usageName = usageName;
    walk.apply = [&](LTaskContext* context, KRFileWindow* window) {
        // Each window gets a new operation, so the sound, selection and channel fields filled in
        // by ApplyEffectsTask do not carry over from the file before. The captured references stay
        // valid because the walk finishes before this function returns.
        std::unique_ptr<KRNamedChainOperation> operation = MakeOperation(chain, radio, "", endingPath);
        const int status = ApplyEffectsTask(context, *operation, *window->Document());
        if (status == kEffectDone)
            window->SyncWithDocument();
        return status;
    };
    return ApplyToOtherOpenFiles(task, walk);
}
