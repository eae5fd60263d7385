#pragma once

// One transcript with its history: the text buffer the words point into and
// the chain of versions, newest first, with the one the editor shows as
// current. Every edit pushes a copy first; undo and redo move the current
// pointer along the chain. The recursive mutex guards all of it: the
// transcription job adds words on its own thread while the editor reads and
// edits on the main thread. Hold Lock() around any use of the raw pointers.

#include "core/threads/thread.h"
#include "neural/transcript/transcript_words.h"

#include <cstdint>
#include <string>
#include <vector>

namespace transcript {

struct KRTranscriptEntry
{
    int64_t start, end; // ms
    std::string text;
    bool operator==(const KRTranscriptEntry& o) const
    {
        return start == o.start && end == o.end && text == o.text;
    }
};

class KRTranscriptVersions
{
public:
    KRTranscriptVersions() = default;
    ~KRTranscriptVersions();
    KRTranscriptVersions(const KRTranscriptVersions&) = delete;
    KRTranscriptVersions& operator=(const KRTranscriptVersions&) = delete;

    LLockObject& Lock() { return lock_; }

    // Drops every version newer than the current one, then puts a copy of
    // the current words (an empty version when there is none) in front as
    // the new current version.
    void PushTranscriptVersion();
    // The current version, made (empty) when there is none.
    KRTranscriptVersion* EnsureCurrentVersion();
    // Undo (older) and redo (newer); false when there is no such version.
    bool StepVersion(bool newer);
    bool HasNewerVersion();
    bool HasOlderVersion();
    uint64_t VersionCount();
    // Drops every version and the text.
    void Clear();

    // Appends the text to the buffer and a word to the current version.
    void AppendWord(int64_t start, int64_t end, const char* text);
    // Appends the entries as the current version's words (used when a
    // stored transcript is loaded).
    void AppendWords(const std::vector<KRTranscriptEntry>& words);
    std::vector<KRTranscriptEntry> CurrentWords();
    uint64_t CountCurrentWords();

    // Raw access under Lock().
    KRTranscriptVersion* Newest() { return newest_; }
    KRTranscriptVersion* Current() { return current_; }
    LStringLongTemplate<char>& Text() { return text_; }

private:
    void DropNewerVersions();

    LLockObject lock_;
    LStringLongTemplate<char> text_;
    KRTranscriptVersion* newest_ = nullptr;
    KRTranscriptVersion* current_ = nullptr;
};

} // namespace transcript
