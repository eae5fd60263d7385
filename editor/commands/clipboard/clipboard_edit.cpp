// Copy, Cut, Paste, Delete and the deletes a split makes, on the document of
// a file window, reached through the main window's editor frame.

#include "editor/commands/clipboard/clipboard_edit.h"

#include "audio/io/wave/wave_file.h"
#include "core/files/file_handle.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "core/text/string_long.h"
#include "core/threads/task_context.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/clipboard/frequency_copy.h"
#include "editor/commands/undo/undo_transaction.h"
#include "editor/filewindow/file_window.h"
#include "effects/framework/effect_operation.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/transfer/clipboard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// Removes the selection's audio; in channel mode silence of the same length
// takes its place, so the length stays.
class DeleteAudioOperation : public KREffectOperation
{
public:
    // The length is read before the delete because the copy is empty afterwards. In channel mode
    // 500 removed frames become 500 frames of silence, so audio in the other channels keeps its
    // place.
    const char* GetName() const override { return "Delete Audio"; }
    int Process(LTaskContext*, LCutListAudio* copy) override
    {
        const LSoundTime length = copy->GetLength();
        copy->DeleteRange(0, length);
        if (channelMode)
            copy->InsertSilence(0, length);
        return kEffectDone;
    }
};

// Reads the file at path as a stream and renders it into out. An empty stream or one with a
// non-zero status gives 2; otherwise the render's own status goes back, so a cancel reaches the
// caller. Both the speech file and the pasted bytes come through here.
int RenderWaveFile(LTaskContext* task, const char* path, LCutListAudio* out)
{
    LSoundSource stream;
    OpenWaveFile(stream, path);
    if (stream.IsEmpty() || stream->GetStatus() != 0)
        return 2;
    LRenderToAudioRequest request;
    request.target = out;
    request.source = stream.Get();
    return RenderStreamToAudio(task, request);
}

} // namespace

int RunProgressTask(KREditorFrame* frame, const char* title, std::function<int(LTaskContext*)> run)
{
    return RunFunctionWithProgress(frame->EditorProgressOwner().ProgressOwnerWindow(), frame->EditorProgressOwner().ProgressOwnerView(), title, run, 2);
}

// One record for the whole process, created on the first call. CopySelection overwrites its
// fields, so a reference kept by a caller shows the newest copy.
ClipSourceRecord& GetClipSourceRecord()
{
    static ClipSourceRecord record;
    return record;
}

bool PasteLengthFits(LSoundTime documentLength, LSoundTime pasted)
{
    // Adding two large signed values directly would be undefined behaviour on overflow, so the
    // builtin reports it instead. LLONG_MAX - 10 plus 9 passes; plus 10 gives LLONG_MAX itself and
    // is refused.
    LSoundTime sum = 0;
    if (__builtin_add_overflow(documentLength, pasted, &sum))
        return false;
    return sum >= 0 && sum != LLONG_MAX;
}

// Clears out first, so an early failure leaves it empty, then goes through a temporary file
// because RenderWaveFile takes a path.
int PasteWaveBytes(LTaskContext* task, const uint8_t* data, uint64_t size, LCutListAudio* out)
{
    out->Clear();
    const std::string path = MakeClipboardTempFile(nullptr);
    if (path.empty())
        return 2;
    int status = 2;
    {
        // The inner block ends the handle's life before RenderWaveFile opens the same path again.
        LFileHandle file(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (file.IsOpen()) {
            // The file is truncated only once the lock is held. A lock result of 1 is passed on as
            // a cancel; other lock failures and a failed truncate keep the 2 set above.
            const int locked = LockFileWithRetry(task, file.Descriptor(), LOCK_EX, kLockTimeoutSmallFile);
            if (locked == 0 && ftruncate(file.Descriptor(), 0) == 0)
                status = WriteFileWithProgress(task, file, data, size);
            else if (locked == 1)
                status = 1;
        }
    }
    if (status == 0)
        status = RenderWaveFile(task, path.c_str(), out);
    // There is no return between making the file and this line, so it is removed after a failed
    // write or render too.
    unlink(path.c_str());
    return status;
}

// The order of the checks decides which data wins: the program's own flavour before text, and text
// before the AIFF flavour. Each branch returns, so a later flavour is not tried when an earlier
// one fails.
int ReadClipboardAudio(LCutListAudio* out, KREditorFrame* frame)
{
    out->Clear();
    out->SetFormat(44100, 1);
    if (ClipboardHasType(kKlangorInternalFlavor)) {
        const LCutListAudio* last = GetAudioClipboardRing().Last();
        // With the flavour present but the ring empty, out stays empty and the status is still 0.
        // Callers must therefore test the clip's length as well as the status.
        if (last)
            *out = *last;
        return 0;
    }
    if (ClipboardHasText()) {
        const std::string path = MakeClipboardTempFile(".wav");
        int status = 1;
        LStringLongTemplate<char> text;
        GetClipboardText(&text);
        // Speech is written to the file first; the progress window covers only the loading of that
        // file.
        if (!path.empty() && frame->EditorSpeechSynthesis().SynthesizeSpeechToFile(text.Text(), path.c_str()))
            status = RunProgressTask(frame, "Loading Audio File Source", [&](LTaskContext* task) {
                return RenderWaveFile(task, path.c_str(), out);
            });
        if (!path.empty())
            unlink(path.c_str());
        return status;
    }
    if (ClipboardHasType(kUTTypeAIFFAudio)) {
        return RunProgressTask(frame, "Pasting audio...", [out](LTaskContext* task) {
            LVector<uint8_t> bytes;
            if (!ReadClipboardFlavor(kUTTypeAIFFAudio, &bytes)) {
                out->Clear();
                return 2;
            }
            return PasteWaveBytes(task, bytes.Data(), bytes.Count(), out);
        });
    }
    // No usable flavour is not an error: the result is 0 with an empty out, which Paste turns away
    // by its length.
    return 0;
}

// Shared last step of the edits here, which call it with positions that already fit the changed
// sound. Without a window or document it does nothing.
void KREditorFrame::SetActiveSelection(KRFileWindow* window, LSoundTime start, LSoundTime end,
                                       LSoundTime cursor)
{
    if (!window || !window->Document())
        return;
    window->SetCursorPosition(cursor, kSourceOther);
    SelectionRange range;
    range.start = start;
    range.end = end;
    window->SetSelection(range, kSourceOther);
}

bool KREditorFrame::CopySelection(KRFileWindow* window)
{
    if (!IsUsableFileWindow(window) || !CheckDiskSpaceForEdit(window))
        return false;
    // This comes before the copy because the clip, the recorded times and the whole-file flag all
    // read the same selection.
    SelectAllIfEmpty(window);
    LCutListAudio clip;
    if (!CopySelectedFrequencies(&clip, window))
        return false;
    const KREditDocument& d = *window->Document();
    const int32_t rate = d.sound.GetRate();
    // Filled only after the clip was made, so a failed copy leaves the previous record in place.
    // At 44100 Hz a selection starting at frame 88200 is recorded as 2000 ms.
    ClipSourceRecord& record = GetClipSourceRecord();
    record.fileName = GetFileNamePart(d.Path());
    record.startMs = FramesToMilliseconds(d.selectionStart, rate);
    record.endMs = FramesToMilliseconds(d.selectionEnd, rate);
    record.wholeFile = d.selectionEnd - d.selectionStart >= d.sound.GetLength() ? 1 : 0;
    bool cleared = false;
    CopyAudioToClipboard(&cleared, clip);
    char mark[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "MarkPastedClip", "", mark);
    // Only a value beginning with '0' turns the mark off; anything else counts as on.
    if (mark[0] != '0')
        WriteSettingString(kSettingsCurrentUser, "Settings", "PastedClipName", d.Path());
    EditorActiveFileRefresh().UpdateCommandBarStates();
    EditorWindowNotes().NoteAction(kActionCopy);
    IncrementUsageCounter("CmCopy");
    return true;
}

bool KREditorFrame::CutSelection(KRFileWindow* window)
{
    // The short circuit matters: the delete runs only if the copy returned true, so a cancelled
    // band copy leaves the document as it was.
    return CopySelection(window) && DeleteSelectionIn(window, true);
}

// The window must not be null, since its length is read here. A refusal for length shows a message
// and stores the reason in the usage settings.
bool KREditorFrame::CheckPasteLength(LSoundTime pasted, KRFileWindow* window)
{
    if (!CheckDiskSpaceForEdit(window))
        return false;
    if (PasteLengthFits(window->Length(), pasted))
        return true;
    LMessageBox box(EditorProgressOwner().ProgressOwnerView(), "File length exceeds maximum limit. Please use a smaller file.",
                    "Max file length reached");
    box.style = 2;
    box.Show();
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "MaxFileSizeExceeded");
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "");
    return false;
}

bool KREditorFrame::PasteAtCursor()
{
    KRFileWindow* window = EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window) || !CheckDiskSpaceForEdit(window))
        return false;
    // A position of -1 stands for pasting over the selection rather than at a given frame.
    return Paste(window, -1);
}

// A negative position replaces the selection; zero or more inserts at that frame. All checks and
// the reading of the clipboard come before the undo transaction, so a refused paste opens no undo
// step.
bool KREditorFrame::Paste(KRFileWindow* window, LSoundTime position)
{
    if (!IsUsableFileWindow(window))
        return false;
    if (!ClipboardHasType(kUTTypeAIFFAudio) && !ClipboardHasText())
        return false;
    if (!StopTransport(true))
        return false;
    LCutListAudio clip;
    if (ReadClipboardAudio(&clip, this) != 0 || clip.SegmentCount() == 0 || clip.GetLength() == 0)
        return false;
    if (!CheckPasteLength(clip.GetLength(), window))
        return false;
    UndoTransaction transaction(this, window);
    if (!transaction.Begin("Paste"))
        return false;
    KREditDocument& d = *window->Document();
    // The selection may have been made backwards, so its ends are ordered before they are used.
    const LSoundTime s = std::min(d.selectionStart, d.selectionEnd);
    const LSoundTime e = std::max(d.selectionStart, d.selectionEnd);
    // Taken before the paste, because the pasted length is later worked out from how much the
    // sound grew.
    const LSoundTime before = d.sound.GetLength();
    LSoundTime removed = 0;
    // A document with no audio has no format to convert to, so it takes the clip as it is.
    if (d.sound.SegmentCount() > 0 && before > 0) {
        PasteAudioRequest request;
        request.document = &d;
        request.target = &d.sound;
        request.sound = &clip;
        request.position = position;
        PasteAudioTask task(EditorProgressOwner().ProgressOwnerWindow(), request);
        task.RunWithProgress(EditorProgressOwner().ProgressOwnerView());
        if (task.result != 0)
            return false; // the transaction puts the document back
        // The ends are clamped because a selection can reach past the audio: 200 to 1200 in a
        // sound of 1000 frames removes 800, not 1000.
        removed =
            position < 0 ? std::clamp<LSoundTime>(e, 0, before) - std::clamp<LSoundTime>(s, 0, before) : 0;
    } else {
        d.sound = clip;
        d.modified = 1;
        d.projectModified = 1;
        if (window->host)
            SendInterWinMessage(window->host, kEventDocumentModified, 0, 0);
        window->SyncWithDocument();
    }
    // The converted clip's length, whatever the conversion made of it.
    const LSoundTime pasted = d.sound.GetLength() - before + removed;
    // Say 1000 frames had 200 to 500 replaced and the sound is now 1200 long: pasted is 1200 -
    // 1000 + 300 = 500, and change is 500 - 300 = 200, the distance by which later marks move.
    const LSoundTime change = pasted - (e - s);
    if (change != 0) {
        if (!d.bookmarks.empty())
            d.ShiftBookmarks(s, change);
        EditorProjectRegions().ShiftProjectRegions(position >= 0 ? position : s, change);
    }
    const LSoundTime p = position >= 0 ? position : s;
    window->SyncWithDocument();
    SetActiveSelection(window, p, p + pasted, d.cursor);
    if (!transaction.Commit())
        return false;
    EditorWindowNotes().NoteAction(kActionPaste);
    IncrementUsageCounter("CmPaste");
    transaction.End();
    return true;
}

bool KREditorFrame::DeleteSelection()
{
    KRFileWindow* window = GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    return DeleteSelectionIn(window, true);
}

// With recordUndo false no undo step is begun, which lets a caller make the delete part of a
// larger edit. An invalid selection is refused before anything changes.
bool KREditorFrame::DeleteSelectionIn(KRFileWindow* window, bool recordUndo)
{
    if (!window || !window->Document() || !window->Document()->IsSelectionValid())
        return false;
    UndoTransaction transaction(this);
    if (recordUndo && !transaction.Begin("Delete"))
        return false;
    KREditDocument& d = *window->Document();
    const LSoundTime s = std::min(d.selectionStart, d.selectionEnd);
    const LSoundTime e = std::max(d.selectionStart, d.selectionEnd);
    // Only the chosen channels are silenced and the length stays, so bookmarks and regions are
    // left where they are.
    if (d.channelMode) {
        DeleteAudioOperation operation;
        operation.sound = &d.sound;
        operation.selectionStart = s;
        operation.selectionEnd = e;
        operation.firstChannel = d.firstChannel;
        operation.lastChannel = d.lastChannel;
        operation.channelMode = 1;
        const int status = RunProgressTask(
            this, "Delete", [&operation](LTaskContext* task) { return operation.ApplyToSelection(task); });
        if (status != 0)
            return false;
        window->SyncWithDocument();
        SetActiveSelection(window, s, s, s);
    } else {
        d.sound.DeleteRange(s, e);
        // The shift is negative: deleting 1000 to 1500 moves what follows by -500.
        d.ShiftBookmarks(s, s - e);
        // Regions must go before the shift. In the other order a region at 1600 would first move
        // to 1100, inside the range 1000 to 1500, and be taken for a deleted one.
        EditorProjectRegions().DeleteRegionsInRange(s, e);
        EditorProjectRegions().ShiftProjectRegions(s, s - e);
        window->SyncWithDocument();
    }
    // Begun() is false when undo was not asked for, and the commit is then skipped.
    if (transaction.Begun() && !transaction.Commit())
        return false;
    IncrementUsageCounter("Delete");
    if (!d.channelMode)
        SetActiveSelection(window, s, s, s);
    return true;
}

void KREditorFrame::AdjustSelectionAfterDelete(LSoundTime start, LSoundTime end, KRFileWindow* window)
{
    if (!window)
        window = EditorDocuments().GetActiveFileWindow();
    if (!window || !window->Document())
        return;
    const KREditDocument& d = *window->Document();
    // Maps a frame from before the delete to its place after it. With 100 to 300 deleted, 50 stays
    // 50, 200 falls back to 100 and 500 becomes 300.
    auto adjust = [start, end](LSoundTime v) {
        if (v <= start)
            return v;
        if (v < end)
            return start;
        return v + (start - end);
    };
    SetActiveSelection(window, adjust(d.selectionStart), adjust(d.selectionEnd), adjust(d.cursor));
}

// Removes the first n frames and moves marks, regions and selection back by n. It opens no undo
// transaction itself.
void KREditorFrame::DeleteFromStart(KRFileWindow* window, LSoundTime n)
{
    if (!window || !window->Document())
        return;
    KREditDocument& d = *window->Document();
    d.ShiftBookmarks(0, -n);
    EditorProjectRegions().ShiftProjectRegions(0, -n);
    AdjustSelectionAfterDelete(0, n, window);
    if (n >= 1)
        d.sound.DeleteRange(0, n);
    window->SyncWithDocument();
}

void KREditorFrame::DeleteToEnd(KRFileWindow* window, LSoundTime p)
{
    if (!window || !window->Document())
        return;
    KREditDocument& d = *window->Document();
    // The old length is needed for the shift, so it is read before the delete: with 1000 frames
    // and p at 700 the shift is -300, and a selection end beyond 700 lands on 700.
    const LSoundTime length = d.sound.GetLength();
    d.ShiftBookmarks(p, p - length);
    EditorProjectRegions().ShiftProjectRegions(p, p - length);
    AdjustSelectionAfterDelete(p, length, window);
    d.sound.DeleteRange(p, length);
    window->SyncWithDocument();
}
