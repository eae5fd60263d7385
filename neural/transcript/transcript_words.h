#pragma once

// The transcription job's word lists: a word is a slice of the job's text
// buffer with a time range in milliseconds; a version is one state of the
// whole list (every edit pushes a copy, undo and redo walk the chain).
// Pauses are words whose text is "(Silence)".

#include "core/text/string_long.h"

#include <cstdint>
#include <string>

namespace transcript {

constexpr const char* kTranscriptSilenceText = "(Silence)";
constexpr uint64_t kTranscriptSilenceLength = 9;

struct KRTranscriptWord
{
    KRTranscriptWord* next = nullptr;
    uint64_t textOffset = 0; // bytes into the text buffer
    uint64_t textLength = 0;
    int64_t start = 0; // ms
    int64_t end = 0;   // ms
};

struct KRTranscriptVersion
{
    KRTranscriptVersion* next = nullptr; // the next older version
    KRTranscriptWord* words = nullptr;   // owned
};

void FreeTranscriptWords(KRTranscriptWord* first);
// Copies of every word (all fields) in list order; null for none.
KRTranscriptWord* CopyTranscriptWords(const KRTranscriptWord* first);
KRTranscriptWord* LastTranscriptWord(KRTranscriptWord* first);
uint64_t CountTranscriptWords(const KRTranscriptWord* first);

// qsort comparator over an array of word pointers: 1 when a's word starts
// after b's, -1 before, 0 at the same start.
int CompareSegmentStart(const void* a, const void* b);
// Puts the list back into start order after its times were shifted (a moved
// passage); words with equal starts may come out in either order.
void SortTranscriptWordsByStart(KRTranscriptWord** first);

// Whether the word's text offset lies inside the buffer.
bool TranscriptWordInBuffer(const KRTranscriptWord& word, const LStringLongTemplate<char>& text);
// The word's text: its slice of the buffer, cut at the buffer's end; empty
// when the offset lies outside it.
std::string TranscriptWordText(const KRTranscriptWord& word, const LStringLongTemplate<char>& text);
bool IsTranscriptSilence(const KRTranscriptWord& word, const LStringLongTemplate<char>& text);

} // namespace transcript
