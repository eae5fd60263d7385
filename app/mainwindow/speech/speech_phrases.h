#pragma once

// The timed phrases of the Navigate Speech window and the text they stand
// as: each phrase's text followed by one separator " ", positions in UTF-8
// bytes. A position inside a phrase maps to a time in proportion to its byte
// offset. Gaps between recognised phrases hold "--" phrases, so the phrase
// times cover the sound. Edits keep the times in step with the audio the
// main window removes or inserts for the same text.

#include "app/shell/timed_text.h"

#include <cstdint>
#include <string>
#include <vector>

class LCutListAudio;
namespace transcript {
struct KRTimeRangeList;
}

using KRSpeechPhrase = TimedTextSegment;

// The text of a gap between recognised phrases.
constexpr const char* kGapPhraseText = "--";
// PhraseOffsetAt for a separator or a position past the phrases.
constexpr uint32_t kNoPhraseOffset = UINT32_MAX;

struct KRSpeechPhraseList
{
    KRSpeechPhraseList() = default;
    KRSpeechPhraseList(const KRSpeechPhraseList&) = delete;
    KRSpeechPhraseList& operator=(const KRSpeechPhraseList&) = delete;
    ~KRSpeechPhraseList();

    void Clear();
    void ClearClipboard();
    uint64_t Count() const;
    // 1-based, as the display pass counts; null past the end.
    KRSpeechPhrase* At(uint64_t number) const;
    // Every phrase's text and a separator.
    std::string Text() const;
    // Linked after every phrase that starts at or before it; answers whether
    // it landed at the end of the list.
    bool InsertByStart(KRSpeechPhrase* phrase);
    bool Contains(int64_t startMs, int64_t lengthMs) const;

    KRSpeechPhrase* first = nullptr;
    KRSpeechPhrase* clipboard = nullptr; // the phrase clipboard, in text order
    LCutListAudio* sound = nullptr;      // the edit list the phrases were recognised from
};

// A new phrase (allocated with new).
KRSpeechPhrase* NewSpeechPhrase(const char* text, int64_t startMs, int64_t lengthMs);
// Frees a chain of phrases.
void FreeSpeechPhrases(KRSpeechPhrase* first);

// Length of an edit list in ms, truncating: (f / rate) x 1000 + ((f mod rate) x 1000) / rate.
int64_t SoundLengthMs(const LCutListAudio& sound);

// Offset of pos inside its phrase's text; 0 at a phrase's start and for pos
// below 1; kNoPhraseOffset on a separator or past the last phrase.
uint32_t PhraseOffsetAt(const KRSpeechPhraseList* list, uint64_t pos);
// The first phrase whose text ends at or after pos (the last phrase when none
// does) with pos's offset in it, which may pass its text for the last
// phrase. Null for an empty list; "" for a phrase without text.
const char* FindPhraseAt(const KRSpeechPhraseList* list, uint64_t pos, int64_t* startMs, uint64_t* offset,
                         uint64_t* textLength, int64_t* lengthMs);
// The time of pos, rounded half away from zero; false for an empty list.
bool PhraseTimeAt(const KRSpeechPhraseList* list, uint64_t pos, int64_t* ms);
// Takes the chain into the list at text position pos and times it and every
// phrase after it one after another (see the source for where it goes).
void InsertPhrasesAt(KRSpeechPhraseList* list, uint64_t pos, KRSpeechPhrase* phrases);

// Fills the gaps of a recognised list with "--" phrases: before the first
// phrase (one ms short of it), between phrases and up to totalMs. stop is
// asked before each phrase and ends the fill. Answers whether any went in.
bool AddGapPhrases(KRSpeechPhraseList* list, int64_t totalMs, bool (*stop)(void*) = nullptr,
                   void* stopData = nullptr);

// The selection [a, b) of a text of textLength bytes widened over the
// separator before a phrase start and after a phrase end. Answers whether it
// changed.
bool ExtendSelectionToSeparators(const KRSpeechPhraseList* list, uint64_t textLength, uint64_t* a, uint64_t* b);
// Splits the phrase whose text holds pos strictly inside; true when split.
bool SplitPhraseAt(KRSpeechPhraseList* list, uint64_t pos);
// The phrase parts of [lo, hi) as the new phrase clipboard; the list stays.
void CopyPhrasesToClipboard(KRSpeechPhraseList* list, uint64_t lo, uint64_t hi);
// Takes [lo, hi) out of the phrases (into the clipboard when toClipboard,
// which is emptied first) and moves the phrases behind it earlier by the time
// taken out; answers that time in ms.
int64_t RemovePhraseText(KRSpeechPhraseList* list, uint64_t lo, uint64_t hi, bool toClipboard);
// The span of the phrase clipboard: first start to first start + the sum of
// its lengths. False when the clipboard is empty.
bool ClipboardSpanMs(const KRSpeechPhraseList* list, int64_t* a, int64_t* b);
// The copy of sound between the clipboard's span, in sound's format; false
// (out untouched) when there is nothing to copy.
bool CopyClipboardAudio(const KRSpeechPhraseList* list, const LCutListAudio& sound, LCutListAudio* out);

// Remove long silences over the phrases: gaps of at least minMs between
// speech ("--" and "(Silence)" count as silence), before the first and after
// the last phrase too. Nothing when totalMs < 1 or minMs < 1000.
void FindPhraseSilenceRanges(const KRSpeechPhraseList* list, int64_t totalMs, int64_t minMs,
                             transcript::KRTimeRangeList* out);
// Remove filler words over the phrases, merged.
void FindPhraseFillerRanges(const KRSpeechPhraseList* list, transcript::KRTimeRangeList* out);
