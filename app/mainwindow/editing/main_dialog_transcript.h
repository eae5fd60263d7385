#pragma once

// The transcript editor as the main window reaches it: its document (the
// words, each pointing at its audio by start and end time in milliseconds,
// and the saved states the editor steps through with Undo and Redo) and the
// queries of its view. The editor's window implements KRTranscriptDlg; the
// main window carries out each edit on the audio and mirrors it here.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KRFileWindow;

struct KRTranscriptWord
{
    int64_t start = 0; // ms
    int64_t end = 0;   // ms
    std::string text;
    KRTranscriptWord* next = nullptr;
};

class KRTranscriptDocument
{
public:
    struct Word
    {
        int64_t start, end;
        std::string text;
    };
    struct SavedState
    {
        std::vector<Word> words;
        SavedState* next = nullptr; // the next older state
    };

    KRTranscriptDocument() = default;
    ~KRTranscriptDocument();
    KRTranscriptDocument(const KRTranscriptDocument&) = delete;
    KRTranscriptDocument& operator=(const KRTranscriptDocument&) = delete;

    void AppendWord(int64_t start, int64_t end, const char* text);
    void ClearWords();
    bool HasWords() const { return words != nullptr; }
    int CountWords() const;
    std::vector<Word> Words() const;

    // Keeps the words as the newest state (states newer than the current one
    // are dropped) and makes it current.
    void SaveState();
    // The state whose next older one is the current state; null when the
    // current one is the newest.
    SavedState* NewerState() const;
    // Makes the state current and puts its words back.
    void MakeCurrent(SavedState* state);

    // Words with start >= s and end <= e are removed, words starting at or
    // after e move earlier by e - s; the rest stay.
    void RemoveRange(int64_t s, int64_t e);
    // The words of [s, e] dropped at d: see the move event.
    void MoveRange(int64_t s, int64_t e, int64_t d);
    // Stable by start time.
    void SortByStart();

    KRTranscriptWord* words = nullptr; // singly linked, in text order
    SavedState* states = nullptr;      // newest first
    SavedState* current = nullptr;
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
