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
namespace transcript {
class LSndTranscriptDlgData;
}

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
    virtual ~KRTranscriptDlg() = default;
    // The view's queries, in ms. False when nothing is selected.
    virtual bool SelectionTimes(int64_t* start, int64_t* end) = 0;
    virtual int64_t CursorTime() = 0;
    virtual int64_t DropTime() = 0;
    virtual void RefreshView() = 0;
    // The file window the transcript belongs to.
    virtual KRFileWindow* FileWindow() = 0;

    std::unique_ptr<KRTranscriptDocument> document; // null until a transcript is loaded
    int32_t pendingOperation = 0;
};

// A ms time as a frame position at the rate; 0 when the rate is below 1.
int64_t TranscriptMsToFrames(int64_t ms, int32_t rate);
