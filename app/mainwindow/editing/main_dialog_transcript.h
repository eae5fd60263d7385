#pragma once

// The transcript editor as the main window reaches it: its document and the
// queries of its view. The document is a view of a transcription job's
// versions (or of versions of its own when the transcript came without a
// job): one word list, which the job fills on its thread and the main window
// edits here, each word pointing at its audio by start and end time in
// milliseconds. Every access goes through the versions' lock. The editor's
// window implements KRTranscriptDlg; the main window carries out each edit
// on the audio and mirrors it here.

#include "neural/transcript/transcript_versions.h"

#include <cstdint>
#include <memory>
#include <vector>

class KRFileWindow;
class LPaintControlPrePaint;
class LResizableKeyWindow;
class LCutListAudio;
namespace platform {
class View;
}
template <class P>
class LViewWindowTemplate;
namespace transcript {
class LSndTranscriptDlgData;
class LTranscriptJobListener;
} // namespace transcript

class KRTranscriptDocument
{
public:
    using Word = transcript::KRTranscriptEntry;

    // Over versions of its own.
    KRTranscriptDocument();
    // Over the job's versions; the job outlives the document.
    explicit KRTranscriptDocument(transcript::LSndTranscriptDlgData* job);
    ~KRTranscriptDocument();
    KRTranscriptDocument(const KRTranscriptDocument&) = delete;
    KRTranscriptDocument& operator=(const KRTranscriptDocument&) = delete;

    transcript::KRTranscriptVersions& Versions() const { return *versions_; }
    transcript::LSndTranscriptDlgData* Job() const { return job_; }
    // The job is still adding words.
    bool IsGenerating() const;

    // Appended to the current version.
    void AppendWord(int64_t start, int64_t end, const char* text);
    bool HasWords() const;
    int CountWords() const;
    std::vector<Word> Words() const;

    // A copy of the current version in front as the new current one (the
    // versions newer than the current one are dropped); every edit pushes
    // one first.
    void PushVersion();
    // Undo (older) and redo (newer); false when there is no such version.
    bool StepVersion(bool newer);

    // On the current version. Words with start >= s and end <= e are
    // removed, words starting at or after e move earlier by e - s; the rest
    // stay.
    void RemoveRange(int64_t s, int64_t e);
    // The words of [s, e] dropped at d: see the move event.
    void MoveRange(int64_t s, int64_t e, int64_t d);
    // Stable by start time.
    void SortByStart();

private:
    std::unique_ptr<transcript::KRTranscriptVersions> own_;
    transcript::KRTranscriptVersions* versions_;
    transcript::LSndTranscriptDlgData* job_ = nullptr;
};

class KRTranscriptDlg
{
public:
    KRTranscriptDlg();
    // Stops and frees every transcript job and closes the host window.
    virtual ~KRTranscriptDlg();
    KRTranscriptDlg(const KRTranscriptDlg&) = delete;
    KRTranscriptDlg& operator=(const KRTranscriptDlg&) = delete;

    // The view's queries, in ms. False when nothing is selected.
    virtual bool SelectionTimes(int64_t* start, int64_t* end) = 0;
    virtual int64_t CursorTime() = 0;
    virtual int64_t DropTime() = 0;
    virtual void RefreshView() = 0;
    // The file window the transcript belongs to.
    virtual KRFileWindow* FileWindow() = 0;

    // The main window's Undo and Redo go here while the editor's page shows
    // the active file's transcript and no edit is pending.
    virtual bool HasPage() { return false; }
    virtual void Undo() {}
    virtual void Redo() {}

    // The view the host window shows; null while there is none.
    virtual LViewWindowTemplate<LPaintControlPrePaint>* HostedView() { return nullptr; }
    // Told of a new job's progress and words.
    virtual transcript::LTranscriptJobListener* JobListener() { return nullptr; }
    // The host window's life, forwarded.
    virtual void OnHostAttached() {}
    virtual void OnHostDetached() {}
    // While busy the host's commands take the window's default path.
    virtual bool IsBusy() { return false; }
    virtual void OnHostCommand(int32_t, int64_t) {}
    // The view takes the host's client size.
    virtual void OnHostSize(int width, int height);

    // The transcript of the window becomes the current one: found in the
    // cache or made (new ones at the head). While the editor is shown the
    // current job runs at 20 and the one it replaces drops to 4; an empty
    // transcript loads the analyzer's stored words when the document is
    // unmodified, else it is recognised afresh.
    void SelectTranscriptData(KRFileWindow* window);
    transcript::LSndTranscriptDlgData* CurrentData() const { return current_; }
    // The file window of the current transcript; null without one.
    KRFileWindow* CurrentWindow() const;
    // Every running job is asked to stop; each that has started is waited for.
    void StopAll();
    // StopAll, then every job goes.
    void DeleteAll();
    // The cached transcripts, newest first.
    int CountTranscripts() const { return int(cache_.size()); }
    // A closing file window's transcript goes (its job stopped first).
    void ForgetWindow(KRFileWindow* window);
    // The host window is open.
    bool IsShown() const;
    // Closes the host window (end code 'not!') and frees it.
    void CloseHost();

    std::unique_ptr<KRTranscriptDocument> document; // null until a transcript is loaded
    int32_t pendingOperation = 0;
    // The host window while the editor is shown (ShowTranscriptEditor).
    std::unique_ptr<LResizableKeyWindow> host;
    bool hosted = false;
    uint32_t endCode = 0;

protected:
    // The job of a new transcript over the edit list; tests give a scripted
    // recogniser here.
    virtual std::unique_ptr<transcript::LSndTranscriptDlgData> MakeTranscriptData(const LCutListAudio& cut);

private:
    struct CacheEntry
    {
        transcript::LSndTranscriptDlgData* data;
        const LCutListAudio* cut;
        KRFileWindow* window;
    };
    void MakeCurrent(transcript::LSndTranscriptDlgData* data);
    std::vector<CacheEntry> cache_;
    transcript::LSndTranscriptDlgData* current_ = nullptr;
};

// The host window of the transcript editor: placement "TranscriptDialog",
// 100 x 40 characters, at least 80 x 20, floating over the owner view's
// window. Any earlier host of the view goes first.
void ShowTranscriptEditor(KRTranscriptDlg* dialog, platform::View* ownerView);

// A ms time as a frame position at the rate; 0 when the rate is below 1.
int64_t TranscriptMsToFrames(int64_t ms, int32_t rate);
