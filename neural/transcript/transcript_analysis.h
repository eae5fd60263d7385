#pragma once

// What the transcript editor offers to cut: filler words, repeated phrases
// and long silences as sorted time ranges in milliseconds. A word entry may
// hold several spoken words under one start and end, so a character position
// inside its text maps to a time by linear interpolation.

#include "neural/transcript/transcript_words.h"

#include <cstdint>
#include <vector>

namespace transcript {

struct KRTimeRange
{
    KRTimeRange* next = nullptr;
    int64_t start = 0; // ms
    int64_t end = 0;   // ms
};

// A singly linked list in ascending order of start; frees its ranges.
struct KRTimeRangeList
{
    KRTimeRangeList() = default;
    KRTimeRangeList(const KRTimeRangeList&) = delete;
    KRTimeRangeList& operator=(const KRTimeRangeList&) = delete;
    ~KRTimeRangeList() { Clear(); }
    void Clear();
    std::vector<KRTimeRange> Ranges() const; // copies, next cleared

    KRTimeRange* first = nullptr;
};

// Position x of a text of n bytes spanning [start, end], rounded half away
// from zero.
int64_t TranscriptPositionTime(uint64_t x, uint64_t n, int64_t start, int64_t end);

// Nothing when end <= start; otherwise after every range starting at or
// before start.
void InsertTimeRange(KRTimeRangeList* list, int64_t start, int64_t end);
void AddRangeIfLong(int64_t start, int64_t end, int64_t minimum, KRTimeRangeList* list);
// Folds overlapping and touching ranges until none overlaps another.
void MergeTimeRanges(KRTimeRangeList* list);

// "uh", "um", "er", "hmm" and the like, compared on their letters only.
bool IsFillerWord(const char* letters);

void FindFillerWordRanges(const KRTranscriptWord* first, const LStringLongTemplate<char>& text, KRTimeRangeList* out);
void FindFillerWordsInText(const char* text, uint64_t length, int64_t start, int64_t end, KRTimeRangeList* out);

struct KRTextToken
{
    uint64_t begin = 0;
    uint64_t end = 0;
};
// Same byte length and equal ignoring ASCII case, token by token.
bool WordSequencesEqual(const char* text, const KRTextToken* tokens, uint64_t i, uint64_t j, uint64_t count);
// The last copy of a phrase said several times in a row stays.
void FindRepeatedPhraseRanges(const KRTranscriptWord* first, const LStringLongTemplate<char>& text,
                              KRTimeRangeList* out);

// Pauses between the spoken words (silence entries do not count as speech)
// of at least minimumMs; nothing when minimumMs is below 1,000.
void FindLongSilenceRanges(const LStringLongTemplate<char>& text, const KRTranscriptWord* first, int64_t totalMs,
                           int64_t minimumMs, KRTimeRangeList* out);

} // namespace transcript
