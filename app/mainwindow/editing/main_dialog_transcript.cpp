// Edits made in the transcript editor: the audio of the active file changes
// through the ordinary editing commands, then the word list follows so that
// every word keeps pointing at its audio.

#include "app/mainwindow/main_dialog.h"

#include "audio/stream/sound_source.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/commands/clipboard/clipboard_edit.h"
#include "editor/commands/undo/undo_transaction.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/transfer/clipboard.h"

#include <algorithm>

// The document ---------------------------------------------------------------

int64_t TranscriptMsToFrames(int64_t ms, int32_t rate)
{
    return MillisecondsToFrames(ms, rate);
}

KRTranscriptDocument::~KRTranscriptDocument()
{
    ClearWords();
    while (states) {
        SavedState* next = states->next;
        delete states;
        states = next;
    }
}

void KRTranscriptDocument::AppendWord(int64_t start, int64_t end, const char* text)
{
    KRTranscriptWord** tail = &words;
    while (*tail)
        tail = &(*tail)->next;
    *tail = new KRTranscriptWord{start, end, text ? text : "", nullptr};
}

void KRTranscriptDocument::ClearWords()
{
    while (words) {
        KRTranscriptWord* next = words->next;
        delete words;
        words = next;
    }
}

int KRTranscriptDocument::CountWords() const
{
    int n = 0;
    for (const KRTranscriptWord* w = words; w; w = w->next)
        ++n;
    return n;
}

std::vector<KRTranscriptDocument::Word> KRTranscriptDocument::Words() const
{
    std::vector<Word> out;
    for (const KRTranscriptWord* w = words; w; w = w->next)
        out.push_back({w->start, w->end, w->text});
    return out;
}

void KRTranscriptDocument::SaveState()
{
    // A new edit after Undo forgets the states that were undone.
    while (current && states != current) {
        SavedState* next = states->next;
        delete states;
        states = next;
    }
    states = new SavedState{Words(), states};
    current = states;
}

KRTranscriptDocument::SavedState* KRTranscriptDocument::NewerState() const
{
    for (SavedState* s = states; s; s = s->next)
        if (s->next == current)
            return current ? s : nullptr;
    return nullptr;
}

void KRTranscriptDocument::MakeCurrent(SavedState* state)
{
    if (!state)
        return;
    current = state;
    ClearWords();
    for (const Word& w : state->words)
        AppendWord(w.start, w.end, w.text.c_str());
}

void KRTranscriptDocument::RemoveRange(int64_t s, int64_t e)
{
    for (KRTranscriptWord** p = &words; *p;) {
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

void KRTranscriptDocument::MoveRange(int64_t s, int64_t e, int64_t d)
{
    const int64_t l = e - s;
    if (l <= 0)
        return;
    const int64_t low = std::min(d, s), high = std::max(d, e);
    for (KRTranscriptWord* w = words; w; w = w->next) {
        if (w->end <= low || w->start >= high)
            continue;
        int64_t by = 0;
        if (w->start >= s && w->end <= e)
            by = d <= s ? d - s : d - e;
        else if (w->start >= d)
            by = l;
        else if (w->start >= e)
            by = -l;
        w->start += by;
        w->end += by;
    }
    SortByStart();
}

void KRTranscriptDocument::SortByStart()
{
    std::vector<KRTranscriptWord*> list;
    for (KRTranscriptWord* w = words; w; w = w->next)
        list.push_back(w);
    if (list.size() < 2)
        return;
    std::stable_sort(list.begin(), list.end(), [](const KRTranscriptWord* a, const KRTranscriptWord* b) {
        return a->start < b->start;
    });
    for (size_t i = 0; i + 1 < list.size(); ++i)
        list[i]->next = list[i + 1];
    list.back()->next = nullptr;
    words = list.front();
}

// The events -------------------------------------------------------------------

namespace {

void FinishTranscriptEdit(KRTranscriptDlg& t)
{
    t.RefreshView();
    t.pendingOperation = 0;
}

} // namespace

bool MainDialog::SelectTranscriptRange()
{
    if (!transcriptDialog)
        return false;
    KRFileWindow* window = transcriptDialog->FileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    ActivateFileWindow(window);
    int64_t start = 0, end = 0;
    if (!transcriptDialog->SelectionTimes(&start, &end) || end <= start)
        return false;
    KREditDocument& d = *window->Document();
    const int32_t rate = d.sound.GetRate();
    d.channelMode = 0;
    d.firstChannel = 0;
    d.lastChannel = d.sound.GetChannels() > 0 ? d.sound.GetChannels() - 1 : 0;
    SelectionRange range;
    range.start = TranscriptMsToFrames(start, rate);
    range.end = TranscriptMsToFrames(end, rate);
    window->SetSelection(range, kSourceOther);
    return true;
}

void MainDialog::RemoveTranscriptWords()
{
    if (!SelectTranscriptRange())
        return;
    DeleteCommand();
    KRTranscriptDlg& t = *transcriptDialog;
    int64_t s = 0, e = 0;
    if (!t.document || !t.document->HasWords() || !t.SelectionTimes(&s, &e) || e - s <= 0)
        return;
    t.document->RemoveRange(s, e);
    FinishTranscriptEdit(t);
}

void MainDialog::MoveTranscriptWords()
{
    if (!SelectTranscriptRange())
        return;
    KRFileWindow* window = GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    KRTranscriptDlg& t = *transcriptDialog;
    KREditDocument& d = *window->Document();
    const int64_t dropMs = t.DropTime();
    LSoundTime p = TranscriptMsToFrames(dropMs, d.sound.GetRate());
    if (!CopySelection(window))
        return;
    if (!ClipboardHasType(kUTTypeAIFFAudio) && !ClipboardHasText())
        return;
    if (!StopTransport(true))
        return;
    LCutListAudio clip;
    if (ReadClipboardAudio(&clip, this) != 0 || clip.GetLength() == 0 ||
        !CheckPasteLength(clip.GetLength(), window))
        return;
    UndoTransaction transaction(this, window);
    if (!transaction.Begin("Move"))
        return;
    const LSoundTime s = std::min(d.selectionStart, d.selectionEnd);
    const LSoundTime e = std::max(d.selectionStart, d.selectionEnd);
    if (!DeleteSelectionIn(window, false))
        return;
    if (p >= e)
        p -= e - s;
    p = std::clamp<LSoundTime>(p, 0, d.sound.GetLength());
    const LSoundTime before = d.sound.GetLength();
    PasteAudioRequest request;
    request.document = &d;
    request.target = &d.sound;
    request.sound = &clip;
    request.position = p;
    PasteAudioTask task(ProgressOwnerWindow(), request);
    task.RunWithProgress(ProgressOwnerView());
    if (task.result != 0)
        return; // the transaction puts the document back
    const LSoundTime inserted = d.sound.GetLength() - before;
    d.ShiftBookmarks(p, inserted);
    window->SyncWithDocument();
    SetActiveSelection(window, p, p + inserted, p);
    if (!transaction.Commit())
        return;
    transaction.End();
    IncrementUsageCounter("CmPaste");

    int64_t sMs = 0, eMs = 0;
    if (!t.document || !t.SelectionTimes(&sMs, &eMs) || eMs - sMs <= 0)
        return;
    t.document->MoveRange(sMs, eMs, dropMs);
    FinishTranscriptEdit(t);
}

void MainDialog::StepTranscriptState(bool newer)
{
    if (newer)
        RedoCommand();
    else
        UndoCommand();
    if (!transcriptDialog)
        return;
    KRTranscriptDlg& t = *transcriptDialog;
    if (KRTranscriptDocument* doc = t.document.get()) {
        if (newer)
            doc->MakeCurrent(doc->NewerState());
        else if (doc->current)
            doc->MakeCurrent(doc->current->next);
    }
    FinishTranscriptEdit(t);
}

void MainDialog::SplitAtTranscriptCursor()
{
    if (!transcriptDialog)
        return;
    KRTranscriptDlg& t = *transcriptDialog;
    if (KRFileWindow* owner = t.FileWindow(); IsUsableFileWindow(owner))
        ActivateFileWindow(owner);
    KRFileWindow* window = GetActiveFileWindow();
    if (IsUsableFileWindow(window)) {
        const int64_t cursor = t.CursorTime();
        if (cursor > 0) {
            window->MoveCursor(TranscriptMsToFrames(cursor, window->Document()->sound.GetRate()));
            SplitAtCursor(true);
        }
    }
    t.pendingOperation = 0;
}
