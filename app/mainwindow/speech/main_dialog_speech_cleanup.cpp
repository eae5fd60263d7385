// Remove filler words, Remove repeated phrases and Remove long silences:
// timed text of the active file becomes a list of time ranges, which are
// silenced or cut under one undo point.

#include "app/mainwindow/speech/main_dialog_speech_facet.h"

#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/events/main_dialog_tool_events_facet.h"
#include "editor/commands/editor_frame.h"
#include "toolkit/window/frames/main_window.h"

#include "app/mainwindow/speech/speech_cleanup.h"
#include "app/mainwindow/speech/speech_to_text_dlg.h"
#include "audio/storage/cache_streams.h"
#include "audio/stream/channel_convert.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/stream_time.h"
#include "core/settings/system_info.h"
#include "editor/commands/undo/undo_transaction.h"
#include "editor/filewindow/file_window.h"
#include "neural/speech/speech_recognizer.h"
#include "neural/transcript/transcript_analysis.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

// Each of the three clean-up commands takes the active file window, gathers time ranges in
// milliseconds from timed text and edits the audio inside one undo transaction. FindCommandRanges
// chooses where the text comes from, and RecognizeSpeechForCommand is its last resort.
// ApplySpeechRanges converts the ranges to frames and either silences or cuts them. A cut moves
// the audio behind it, so the two cutting commands also take the ranges out of the transcript,
// while the filler command only refreshes its view. The file window is checked again after a
// recognition run and after the number prompt.
void KRRecognizedSpeech::Clear()
{
    while (words) {
        // The link is read before its node is freed. The loop leaves words null, so a later Append
        // starts a new list.
        transcript::KRTranscriptWord* next = words->next;
        delete words;
        words = next;
    }
    text.Assign("");
}

void KRRecognizedSpeech::Append(uint64_t textOffset, uint64_t textLength, int64_t startMs, int64_t endMs)
{
    auto* w = new transcript::KRTranscriptWord;
    w->textOffset = textOffset;
    w->textLength = textLength;
    w->start = startMs;
    w->end = endMs;
    // Walking by the address of the link covers an empty list without a special case and keeps the
    // words in the order they were added. The walk ends at a null link, so a new word's next has
    // to start out null.
    transcript::KRTranscriptWord** at = &words;
    while (*at)
        at = &(*at)->next;
    *at = w;
}

namespace {

using transcript::KRTimeRangeList;

// The recognition of a command, with the command's title, image 325 and
// the two status lines.
class SpeechCommandProgress : public LTaskWorker
{
public:
    // Neither the source nor out is copied, so both must outlive the run;
    // RecognizeSpeechForCommand keeps the source as a local and out belongs to its caller.
    SpeechCommandProgress(LWindow* owner, const char* title, const LSoundSource& source, KRRecognizedSpeech* out)
        : LTaskWorker(owner, title, 325), source_(source), out_(out)
    {
    }
    // Nothing is written to out_ until Recognize has returned 0, so a failed run leaves the
    // caller's text and words as they were.
    void Run() override
    {
        SetStatusText("Preparing Speech Components", 0);
        SetStatusText("Please wait...", 1);
        std::unique_ptr<LSpeechRecognizer> recognizer;
        result = CreateCommandSpeechRecognizer(this, source_, &recognizer);
        if (result != 0 || !recognizer)
            return;
        result = recognizer->Recognize(this);
        if (result != 0)
            return;
        recognizer->GetText(out_->text);
        // The segments' offsets index the text fetched just above, so the text and the words must
        // come from the same recognizer.
        for (const LSpeechSegment* s = recognizer->segments; s; s = s->next)
            out_->Append(s->textOffset, s->textLength, s->startMs, s->endMs);
    }
    // Starts as a failure code, since callers take 0 alone as success: a run that ends before Run
    // has set it does not pass for an empty recognition.
    int result = 2;

private:
    const LSoundSource& source_;
    KRRecognizedSpeech* out_;
};

// The words follow their audio, in a version of their own so that Undo in
// the editor steps back over the cut.
void RemoveRangesFromTranscript(KRTranscriptDocument* doc, const KRTimeRangeList& ranges)
{
    doc->PushVersion();
    const std::vector<transcript::KRTimeRange> list = ranges.Ranges();
    // Ranges go from last to first, so the times of the earlier ones stay valid without
    // correction. With 1000-1500 and 4000-4600 ms, the later one goes first and the earlier is
    // still at 1000; the other way round, the later words would already have moved to 3500.
    for (auto r = list.rbegin(); r != list.rend(); ++r)
        if (r->end > r->start)
            doc->RemoveRange(r->start, r->end);
}

} // namespace

namespace {

// Null means the real system version is asked for. It is atomic so that setting it on one thread
// and reading it on another is no data race.
std::atomic<SpeechSystemVersionSource> gVersionSource{nullptr};

} // namespace

void SetSpeechSystemVersionSource(SpeechSystemVersionSource source)
{
    gVersionSource.store(source);
}

// Returns 0 when out holds the recognition, otherwise a failure code. The missing engine is
// reported here with a message before 2 is returned, so callers just stop on a non-zero result.
int RecognizeSpeechForCommand(LWindow& owner, KRFileWindow* window, const char* title, bool checkEngine,
                              KRRecognizedSpeech* out)
{
    // The version matters only for the system engine, and only when the caller asks for the check;
    // the filler command passes false and skips it.
    if (checkEngine && ReadSpeechEngineChoice().system) {
        uint8_t major = 0, minor = 0, patch = 0;
        if (SpeechSystemVersionSource source = gVersionSource.load())
            source(&major, &minor);
        else
            GetSystemVersion(&major, &minor, &patch);
        // Versions up to 10.14 are refused; 10.15 passes by its minor number and 11.0 by its major
        // number. The patch number plays no part, so a version source supplies just two values.
        if (major < 10 || (major == 10 && minor <= 14)) {
            ShowCriticalMessage(owner.view.get(), "Error: No Speech Engine Found", "Please Install a Speech Engine");
            return 2;
        }
    }
    LSoundSource source;
    CreateCutListSource(source, window->Document()->sound);
    // One or two channels go to the recognizer as they are; three or more are converted first. The
    // empty test has to come first because the channel count is read through the source.
    if (!source.IsEmpty() && source->GetChannels() >= 3)
        ChannelConvertProcess(1).CreateStream(source, source);
    SpeechCommandProgress progress(&owner, title, source, out);
    progress.RunWithProgress(owner.view.get());
    return progress.result;
}

// With keepLength the ranges become silence and the sound keeps its length; without it they are
// cut out. False means the transaction did not begin or did not commit, and callers then leave the
// transcript and the Navigate Speech window alone.
bool ApplySpeechRanges(KREditorFrame& frame, KRFileWindow* window, const KRTimeRangeList& ranges, bool keepLength,
                       const char* actionName)
{
    UndoTransaction transaction(&frame, window);
    if (!transaction.Begin(actionName))
        return false;
    KREditDocument& d = *window->Document();
    const int32_t rate = d.sound.GetRate();
    LSoundTime removed = 0;
    for (const transcript::KRTimeRange* r = ranges.first; r; r = r->next) {
        // The ranges are in milliseconds and the edits in frames at the document's own rate: at
        // 44100 Hz, 1500 ms is frame 66150.
        LSoundTime a = MillisecondsToFrames(r->start, rate);
        LSoundTime b = MillisecondsToFrames(r->end, rate);
        if (keepLength) {
            if (b > a) {
                // Deleting and then inserting the same number of frames at the same place leaves
                // everything behind the range where it was, so this branch needs no running
                // offset.
                d.sound.DeleteRange(a, b);
                d.sound.InsertSilence(a, b - a);
            }
            continue;
        }
        // Ascending ranges out of a list that shortens as it goes.
        a -= removed;
        // At 44100 Hz, 1000-1500 ms cuts frames 44100-66150 and sets removed to 22050. A second
        // range of 3000-3400 ms, frames 132300-149940, is then cut at 110250-127890. This holds
        // only while the ranges are in ascending order and do not overlap.
        b -= removed;
        // A range that comes out empty after the conversion is skipped and must not add to
        // removed.
        if (b > a) {
            d.sound.DeleteRange(a, b);
            removed += b - a;
        }
    }
    // Cuts may leave the selection beyond the new end: in a file shortened from 10 s to 8 s, an
    // end at 9 s moves to 8 s. This comes before the window takes over the document's state.
    d.selectionStart = std::min(d.selectionStart, d.sound.GetLength());
    d.selectionEnd = std::min(d.selectionEnd, d.sound.GetLength());
    window->SyncWithDocument();
    // The outcome is kept because End has to follow whether or not the commit succeeded.
    const bool committed = transaction.Commit();
    transaction.End();
    return committed;
}

namespace {

using RangeFinder = std::function<void(const LStringLongTemplate<char>& text,
                                       const transcript::KRTranscriptWord* words, KRTimeRangeList* out)>;

using PhraseFinder = std::function<void(const KRSpeechPhraseList* phrases, KRTimeRangeList* out)>;

// The Navigate Speech window's phrases when it shows the window and its
// worker is idle (the list is not changing while it is read).
KRSpeechPhraseList* NavigatorPhrasesFor(MainDialogSpeechFacet& speech, KRFileWindow* window)
{
    KRSpeechToTextDlg* dlg = speech.SpeechNavigator();
    if (!dlg || !dlg->view || dlg->ShownFileWindow() != window)
        return nullptr;
    // Null here sends FindCommandRanges on to a fresh recognition. The list belongs to the dialog,
    // so the caller reads it at once and does not keep it.
    return dlg->IdlePhrases();
}

// A Navigate Speech window with a view for the window.
bool NavigatorShownFor(MainDialogSpeechFacet& speech, KRFileWindow* window)
{
    KRSpeechToTextDlg* dlg = speech.SpeechNavigator();
    return dlg && dlg->view && dlg->ShownFileWindow() == window;
}

// The ranges of the first source: the transcript the editor shows for the
// window (then *source), else the Navigate Speech window's phrases (when
// findPhrases is given), else a fresh recognition. False ends the command
// without a message of its own.
bool FindCommandRanges(MainDialogSpeechFacet& speech, MainDialogToolEventsFacet& toolEvents, LWindow& owner,
                       KRFileWindow* window, const char* title, bool checkEngine, const RangeFinder& find,
                       const PhraseFinder& findPhrases, KRTranscriptDocument** source, KRTimeRangeList* ranges)
{
    *source = toolEvents.TranscriptSourceFor(window);
    // *source stays set only on this path; the commands later use it to tell whether there is a
    // transcript to bring in line with the audio.
    if (*source) {
        transcript::KRTranscriptVersions& v = (*source)->Versions();
        // The lock is held through the whole search, because the text and the word list are read
        // in place and not copied.
        LLockGuard guard(v.Lock());
        find(v.Text(), v.Current() ? v.Current()->words : nullptr, ranges);
        // True means that a source was searched, not that anything was found; callers test
        // ranges.first for that.
        return true;
    }
    if (findPhrases)
        if (KRSpeechPhraseList* phrases = NavigatorPhrasesFor(speech, window)) {
            findPhrases(phrases, ranges);
            return true;
        }
    KRRecognizedSpeech recognized;
    // Recognition runs under a progress window, so the file window is checked again before its
    // ranges are used.
    if (RecognizeSpeechForCommand(owner, window, title, checkEngine, &recognized) != 0 || !IsUsableFileWindow(window))
        return false;
    find(recognized.text, recognized.words, ranges);
    return true;
}

} // namespace

KRFileWindow* MainDialogSpeechFacet::SpeechCommandTarget(int32_t command)
{
    if (!creation_.RequireOpenFile(true, command))
        return nullptr;
    // Fetched only after RequireOpenFile has succeeded, so the command acts on the window that is
    // active at that point.
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    return IsUsableFileWindow(window) && FileWindowHasAudio(window) ? window : nullptr;
}

void MainDialogSpeechFacet::RefreshSpeechNavigatorAfterEdit(KRFileWindow* window, bool navigatorShown)
{
    if (!navigatorShown || !IsUsableFileWindow(window))
        return;
    // RestartSpeechNavigator acts only when the dialog shows the active window, so the edited
    // window has to be activated first.
    creation_.ActivateFileWindow(window);
    RestartSpeechNavigator(true);
}

void MainDialogSpeechFacet::RemoveFillerWordsCommand()
{
    const char* title = "Remove filler words";
    KRFileWindow* window = SpeechCommandTarget(7048);
    KRTimeRangeList ranges;
    KRTranscriptDocument* source = nullptr;
    if (!window || !FindCommandRanges(*this, toolEvents_, window_, window, title, false,
                                      [](const LStringLongTemplate<char>& text, const transcript::KRTranscriptWord* w,
                                         KRTimeRangeList* out) { transcript::FindFillerWordRanges(w, text, out); },
                                      [](const KRSpeechPhraseList* phrases, KRTimeRangeList* out) {
                                          FindPhraseFillerRanges(phrases, out);
                                      },
                                      &source, &ranges))
        return;
    // The search comes before the disk check and the transport stop, so playback goes on when
    // there is nothing to remove.
    if (!ranges.first) {
        ShowInfoMessage(frame_.EditorProgressOwner().ProgressOwnerView(), "No filler words were found.", title);
        return;
    }
    if (!CheckDiskSpaceForEdit(window) || !frame_.StopTransport(true))
        return;
    // Noted before the edit; the refresh afterwards recognises again only if the dialog was
    // showing this window at this point.
    const bool navigatorShown = NavigatorShownFor(*this, window);
    // Silence of the same length: every word keeps its time.
    if (!ApplySpeechRanges(frame_, window, ranges, true, title))
        return;
    // The transcript is asked for again, since source may be used only while the editor still
    // shows it for this window. No new transcript version is needed, as no word has moved.
    if (source && toolEvents_.TranscriptSourceFor(window) == source)
        toolEvents_.transcriptDialog->RefreshView();
    RefreshSpeechNavigatorAfterEdit(window, navigatorShown);
}

void MainDialogSpeechFacet::RemoveRepeatedPhrasesCommand()
{
    const char* title = "Remove repeated phrases";
    KRFileWindow* window = SpeechCommandTarget(7051);
    // Unlike the filler command, this one checks the disk and stops the transport before it
    // searches.
    if (!window || !CheckDiskSpaceForEdit(window) || !frame_.StopTransport(true))
        return;
    KRTimeRangeList ranges;
    KRTranscriptDocument* source = nullptr;
    // No phrase finder is given, so the Navigate Speech phrases are never used here: the ranges
    // come from the transcript or from a fresh recognition.
    if (!FindCommandRanges(*this, toolEvents_, window_, window, title, true,
                           [](const LStringLongTemplate<char>& text, const transcript::KRTranscriptWord* w,
                              KRTimeRangeList* out) { transcript::FindRepeatedPhraseRanges(w, text, out); },
                           nullptr, &source, &ranges))
        return;
    if (!ranges.first) {
        ShowInfoMessage(frame_.EditorProgressOwner().ProgressOwnerView(), "No repeated phrases were found.", title);
        return;
    }
    const bool navigatorShown = NavigatorShownFor(*this, window);
    if (!ApplySpeechRanges(frame_, window, ranges, false, title))
        return;
    if (source && toolEvents_.TranscriptSourceFor(window) == source) {
        // Takes the same millisecond ranges that were cut from the audio, measured on the timeline
        // before the cut.
        RemoveRangesFromTranscript(source, ranges);
        toolEvents_.transcriptDialog->RefreshView();
    }
    RefreshSpeechNavigatorAfterEdit(window, navigatorShown);
}

void MainDialogSpeechFacet::RemoveLongSilencesCommand(int fromTranscriptEditor)
{
    const char* title = "Remove long silences";
    KRFileWindow* window = SpeechCommandTarget(7052);
    // The editor's request needs its own transcript: no prompt for a
    // command that would do nothing with the answer.
    if (!window || (fromTranscriptEditor && !toolEvents_.TranscriptSourceFor(window)))
        return;
    if (!CheckDiskSpaceForEdit(window) || !frame_.StopTransport(true))
        return;
    KREditDocument& d = *window->Document();
    const int64_t totalMs = FramesToMilliseconds(d.sound.GetLength(), d.sound.GetRate());
    double seconds = 1.0;
    // The upper limit is never below the lower one: a file of 0.4 s allows just 1.0, one of 90.5 s
    // allows 1.0 to 90.5.
    if (!Dialogs().RunNumberPrompt("Minimum Silence Length (sec):", title, 1.0, std::max(1.0, double(totalMs) / 1000.0),
                         &seconds))
        return;
    // Fractions of a millisecond are dropped; 1.5 s becomes 1500.
    const int64_t minimumMs = int64_t(seconds * 1000.0);
    // The dialog's loop may have closed the file or let the transcript change.
    if (!IsUsableFileWindow(window) || frame_.EditorDocuments().GetActiveFileWindow() != window)
        return;
    if (fromTranscriptEditor && !toolEvents_.TranscriptSourceFor(window))
        return;
    KRTimeRangeList ranges;
    KRTranscriptDocument* source = nullptr;
    // The finders capture the lengths by reference, which is sound because FindCommandRanges calls
    // them before it returns.
    if (!FindCommandRanges(*this, toolEvents_, window_, window, title, true,
                           [&](const LStringLongTemplate<char>& text, const transcript::KRTranscriptWord* w,
                               KRTimeRangeList* out) {
                               transcript::FindLongSilenceRanges(text, w, totalMs, minimumMs, out);
                           },
                           // The editor's own request takes only its transcript.
                           fromTranscriptEditor ? PhraseFinder()
                                                : PhraseFinder([&](const KRSpeechPhraseList* phrases,
                                                                   KRTimeRangeList* out) {
                                                      FindPhraseSilenceRanges(phrases, totalMs, minimumMs, out);
                                                  }),
                           &source, &ranges))
        return;
    if (!ranges.first) {
        ShowInfoMessage(frame_.EditorProgressOwner().ProgressOwnerView(), "No long silences were found.", title);
        return;
    }
    const bool navigatorShown = NavigatorShownFor(*this, window);
    if (!ApplySpeechRanges(frame_, window, ranges, false, title))
        return;
    // Comes before the transcript test, because ranges from phrases or a fresh recognition have no
    // transcript and would otherwise return without this refresh.
    RefreshSpeechNavigatorAfterEdit(window, navigatorShown);
    if (!source || toolEvents_.TranscriptSourceFor(window) != source)
        return;
    RemoveRangesFromTranscript(source, ranges);
    toolEvents_.transcriptDialog->RefreshView();
    if (fromTranscriptEditor)
        toolEvents_.transcriptDialog->pendingOperation = 0;
}
