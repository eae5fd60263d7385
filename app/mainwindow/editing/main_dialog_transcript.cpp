// Edits made in the transcript editor: the audio of the active file changes
// through the ordinary editing commands, then the word list follows so that
// every word keeps pointing at its audio.

#include "app/mainwindow/events/main_dialog_tool_events_facet.h"
#include "app/mainwindow/main_dialog.h"

#include "audio/stream/sound_source.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/commands/clipboard/clipboard_edit.h"
#include "editor/commands/undo/undo_transaction.h"
#include "editor/filewindow/file_window.h"
#include "neural/transcript/transcript_analysis.h"
#include "neural/transcript/transcript_job.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/transfer/clipboard.h"

#include <algorithm>

// The document ---------------------------------------------------------------

using transcript::KRTranscriptVersion;
using transcript::KRTranscriptWord;

int64_t TranscriptMsToFrames(int64_t ms, int32_t rate)
{
    return MillisecondsToFrames(ms, rate);
}

// versions_ points into own_, so own_ has to be initialized first. Members are initialized in the
// order the class declares them, not in the order written here.
KRTranscriptDocument::KRTranscriptDocument()
    : own_(std::make_unique<transcript::KRTranscriptVersions>()), versions_(own_.get())
{
}

// Here the versions belong to the job and own_ stays empty, so the job has to outlive this
// document.
KRTranscriptDocument::KRTranscriptDocument(transcript::LSndTranscriptDlgData* job)
    : versions_(&job->Versions()), job_(job)
{
}

KRTranscriptDocument::~KRTranscriptDocument() = default;

// A document that owns its versions has no job and so never counts as generating.
bool KRTranscriptDocument::IsGenerating() const
{
    return job_ && job_->IsRunning();
}

void KRTranscriptDocument::AppendWord(int64_t start, int64_t end, const char* text)
{
    versions_->AppendWord(start, end, text);
}

bool KRTranscriptDocument::HasWords() const
{
    return versions_->CountCurrentWords() > 0;
}

int KRTranscriptDocument::CountWords() const
{
    return int(versions_->CountCurrentWords());
}

std::vector<KRTranscriptDocument::Word> KRTranscriptDocument::Words() const
{
    return versions_->CurrentWords();
}

void KRTranscriptDocument::PushVersion()
{
    versions_->PushTranscriptVersion();
}

bool KRTranscriptDocument::StepVersion(bool newer)
{
    return versions_->StepVersion(newer);
}

// Takes the audio's times before the cut. For 1000 to 1500, a word at 1100 to 1400 is deleted and
// one at 1600 to 1900 moves to 1100 to 1400. A word that only partly overlaps the range keeps its
// times.
void KRTranscriptDocument::RemoveRange(int64_t s, int64_t e)
{
    LLockGuard guard(versions_->Lock());
    KRTranscriptVersion* version = versions_->Current();
    if (!version)
        return;
    // p is the link that leads to the word, so removing the first word needs no special case.
    // After a removal p stays where it is, because the link already leads to the next word.
    for (KRTranscriptWord** p = &version->words; *p;) {
        KRTranscriptWord* w = *p;
        if (w->start >= s && w->end <= e) {
            *p = w->next;
            delete w;
            continue;
        }
        if (w->start >= e) {
            w->start -= e - s;
            w->end -= e - s;
        }
        p = &w->next;
    }
}

// Moves the words of s to e to the drop time d and closes the gap. With 1000 to 1500 dropped at
// 3000, a word at 1100 goes to 2600 and one at 2000 back to 1500. Dropped at 200 instead, the word
// at 1100 goes to 300 and one at 400 makes room at 900.
void KRTranscriptDocument::MoveRange(int64_t s, int64_t e, int64_t d)
{
    const int64_t l = e - s;
    if (l <= 0)
        return;
    LLockGuard guard(versions_->Lock());
    KRTranscriptVersion* version = versions_->Current();
    if (!version)
        return;
    const int64_t low = std::min(d, s), high = std::max(d, e);
    for (KRTranscriptWord* w = version->words; w; w = w->next) {
        // Words outside the stretch between the range and the drop point keep their times, as the
        // removal and the insertion cancel out there.
        if (w->end <= low || w->start >= high)
            continue;
        int64_t by = 0;
        // The moved words have to be tested first: on a move to an earlier time they also start
        // after d and would otherwise be pushed later with the rest.
        if (w->start >= s && w->end <= e)
            by = d <= s ? d - s : d - e;
        else if (w->start >= d)
            by = l;
        else if (w->start >= e)
            by = -l;
        w->start += by;
        w->end += by;
    }
    // The list is still in its old order with new times, so it is sorted again. SortByStart takes
    // the same lock while it is held here, which requires a lock that one thread can take twice.
    SortByStart();
}

void KRTranscriptDocument::SortByStart()
{
    LLockGuard guard(versions_->Lock());
    KRTranscriptVersion* version = versions_->Current();
    if (!version)
        return;
    transcript::SortTranscriptWordsByStart(&version->words);
}

// The events -------------------------------------------------------------------

namespace {

void FinishTranscriptEdit(KRTranscriptDlg& t)
{
    t.RefreshView();
    t.pendingOperation = 0;
}

} // namespace

bool MainDialogToolEventsFacet::SelectTranscriptRange()
{
    if (!transcriptDialog)
        return false;
    KRFileWindow* window = transcriptDialog->FileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    // The commands that follow work on the active file, so the transcript's own file has to be
    // made active before anything is selected or edited.
    documents_.ActivateFileWindow(window);
    int64_t start = 0, end = 0;
    if (!transcriptDialog->SelectionTimes(&start, &end) || end <= start)
        return false;
    KREditDocument& d = *window->Document();
    const int32_t rate = d.sound.GetRate();
    // Widens the edit to all channels so that none falls out of step with the words. lastChannel
    // is an index: 1 for stereo, and 0 when the sound has no channels.
    d.channelMode = 0;
    d.firstChannel = 0;
    d.lastChannel = d.sound.GetChannels() > 0 ? d.sound.GetChannels() - 1 : 0;
    SelectionRange range;
    range.start = TranscriptMsToFrames(start, rate);
    range.end = TranscriptMsToFrames(end, rate);
    window->SetSelection(range, kSourceOther);
    return true;
}

void MainDialogToolEventsFacet::RemoveTranscriptWords()
{
    if (!SelectTranscriptRange())
        return;
    facets_.clipboard.DeleteCommand();
    KRTranscriptDlg& t = *transcriptDialog;
    int64_t s = 0, e = 0;
    if (!t.document || !t.document->HasWords() || !t.SelectionTimes(&s, &e) || e - s <= 0)
        return;
    // The version is pushed before the words change, so that StepTranscriptState can bring the old
    // list back together with the audio's undo.
    t.document->PushVersion();
    t.document->RemoveRange(s, e);
    FinishTranscriptEdit(t);
}

void MainDialogToolEventsFacet::MoveTranscriptWords()
{
    if (!SelectTranscriptRange())
        return;
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    KRTranscriptDlg& t = *transcriptDialog;
    KREditDocument& d = *window->Document();
    const int64_t dropMs = t.DropTime();
    LSoundTime p = TranscriptMsToFrames(dropMs, d.sound.GetRate());
    // The moved audio travels through the clipboard, so whatever was there before is replaced.
    if (!frame_.CopySelection(window))
        return;
    if (!ClipboardHasType(kUTTypeAIFFAudio) && !ClipboardHasText())
        return;
    if (!frame_.StopTransport(true))
        return;
    LCutListAudio clip;
    // The clip is read and checked before the transaction begins, so a return up to this point has
    // not cut anything from the document.
    if (ReadClipboardAudio(&clip, &frame_) != 0 || clip.GetLength() == 0 ||
        !frame_.CheckPasteLength(clip.GetLength(), window))
        return;
    UndoTransaction transaction(&frame_, window);
    if (!transaction.Begin("Move"))
        return;
    // The selection can run backwards, hence min and max. Both ends are kept now because the
    // deletion below changes the document.
    const LSoundTime s = std::min(d.selectionStart, d.selectionEnd);
    const LSoundTime e = std::max(d.selectionStart, d.selectionEnd);
    if (!frame_.DeleteSelectionIn(window, false))
        return;
    // The deletion shortened everything after it: with 1000 to 1500 cut, a drop at frame 3000 is
    // now at 2500. A drop before the cut needs no change.
    if (p >= e)
        p -= e - s;
    p = std::clamp<LSoundTime>(p, 0, d.sound.GetLength());
    const LSoundTime before = d.sound.GetLength();
    PasteAudioRequest request;
    request.document = &d;
    request.target = &d.sound;
    request.sound = &clip;
    request.position = p;
    PasteAudioTask task(frame_.EditorProgressOwner().ProgressOwnerWindow(), request);
    task.RunWithProgress(frame_.EditorProgressOwner().ProgressOwnerView());
    if (task.result != 0)
        return; // the transaction puts the document back
    // Measured from the sound's length instead of the clip's, so the bookmarks and the selection
    // follow what was really inserted.
    const LSoundTime inserted = d.sound.GetLength() - before;
    d.ShiftBookmarks(p, inserted);
    window->SyncWithDocument();
    frame_.SetActiveSelection(window, p, p + inserted, p);
    if (!transaction.Commit())
        return;
    transaction.End();
    IncrementUsageCounter("CmPaste");

    int64_t sMs = 0, eMs = 0;
    if (!t.document || !t.SelectionTimes(&sMs, &eMs) || eMs - sMs <= 0)
        return;
    t.document->PushVersion();
    // MoveRange expects all three times as they were before the move and closes the gap itself, so
    // dropMs is passed unadjusted, unlike p above.
    t.document->MoveRange(sMs, eMs, dropMs);
    FinishTranscriptEdit(t);
}

// Steps audio and words together, which works because each transcript edit pushes one version
// beside its change to the audio.
void MainDialogToolEventsFacet::StepTranscriptState(bool newer)
{
    if (newer)
        facets_.frame.RedoCommand();
    else
        facets_.frame.UndoCommand();
    if (!transcriptDialog)
        return;
    KRTranscriptDlg& t = *transcriptDialog;
    if (KRTranscriptDocument* doc = t.document.get())
        doc->StepVersion(newer);
    FinishTranscriptEdit(t);
}

void MainDialogToolEventsFacet::SplitAtTranscriptCursor()
{
    if (!transcriptDialog)
        return;
    KRTranscriptDlg& t = *transcriptDialog;
    if (KRFileWindow* owner = t.FileWindow(); IsUsableFileWindow(owner))
        documents_.ActivateFileWindow(owner);
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (IsUsableFileWindow(window)) {
        const int64_t cursor = t.CursorTime();
        // At time 0 there is nothing before the cursor to split off.
        if (cursor > 0) {
            // SplitAtCursor is given no position, so the file's cursor has to be moved first.
            window->MoveCursor(TranscriptMsToFrames(cursor, window->Document()->sound.GetRate()));
            facets_.clipboard.SplitAtCursor(true);
        }
    }
    t.pendingOperation = 0;
}

// Remove long silences --------------------------------------------------------

KRTranscriptDocument* MainDialogToolEventsFacet::TranscriptSourceFor(KRFileWindow* window)
{
    // A transcript counts only for the window it was made for, and only once it is finished and
    // has words; a running job could still add some.
    if (!transcriptDialog || !window || transcriptDialog->FileWindow() != window)
        return nullptr;
    KRTranscriptDocument* doc = transcriptDialog->document.get();
    return doc && !doc->IsGenerating() && doc->HasWords() ? doc : nullptr;
}
