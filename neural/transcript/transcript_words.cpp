/*
 * Basic operations on singly linked word lists and on the text slices they describe. Nothing here
 * locks, so lists and buffer that threads share need the caller's lock. Freeing or copying a list
 * leaves the text buffer alone.
 */
#include "neural/transcript/transcript_words.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace transcript {

void FreeTranscriptWords(KRTranscriptWord* first)
{
    while (first) {
        KRTranscriptWord* next = first->next;
        delete first;
        first = next;
    }
}

KRTranscriptWord* CopyTranscriptWords(const KRTranscriptWord* first)
{
    KRTranscriptWord* head = nullptr;
    KRTranscriptWord** tail = &head;
    for (const KRTranscriptWord* w = first; w; w = w->next) {
        *tail = new KRTranscriptWord(*w);
        (*tail)->next = nullptr;
        tail = &(*tail)->next;
    }
    return head;
}

KRTranscriptWord* LastTranscriptWord(KRTranscriptWord* first)
{
    while (first && first->next)
        first = first->next;
    return first;
}

uint64_t CountTranscriptWords(const KRTranscriptWord* first)
{
    uint64_t n = 0;
    for (; first; first = first->next)
        ++n;
    return n;
}

// The elements are pointers, hence the double indirection. Comparing instead of subtracting avoids
// squeezing a 64-bit difference into an int.
int CompareSegmentStart(const void* a, const void* b)
{
    const int64_t x = (*static_cast<const KRTranscriptWord* const*>(a))->start;
    const int64_t y = (*static_cast<const KRTranscriptWord* const*>(b))->start;
    return y < x ? 1 : (x < y ? -1 : 0);
}

void SortTranscriptWordsByStart(KRTranscriptWord** first)
{
    if (!first)
        return;
    const uint64_t count = CountTranscriptWords(*first);
    if (count < 2)
        return;
    auto** words = static_cast<KRTranscriptWord**>(malloc(count * sizeof(KRTranscriptWord*)));
    if (!words)
        return; // out of order beats lost: the list stays whole
    uint64_t i = 0;
    for (KRTranscriptWord* w = *first; w; w = w->next)
        words[i++] = w;
    qsort(words, count, sizeof(KRTranscriptWord*), CompareSegmentStart);
    for (i = 0; i + 1 < count; i++)
        words[i]->next = words[i + 1];
    // The word now last may still link to one placed before it, which would turn the list into a
    // ring.
    words[count - 1]->next = nullptr;
    *first = words[0];
    free(words);
}

bool TranscriptWordInBuffer(const KRTranscriptWord& word, const LStringLongTemplate<char>& text)
{
    // An offset equal to the length is outside, so an empty word appended at the buffer's end does
    // not count as in it.
    return word.textOffset < text.Length();
}

std::string TranscriptWordText(const KRTranscriptWord& word, const LStringLongTemplate<char>& text)
{
    if (!TranscriptWordInBuffer(word, text))
        return {};
    // Offset 10 and length 9 in a buffer of 15 bytes give 5.
    const uint64_t n = std::min(word.textLength, text.Length() - word.textOffset);
    return std::string(text.Text() + word.textOffset, n);
}

bool IsTranscriptSilence(const KRTranscriptWord& word, const LStringLongTemplate<char>& text)
{
    if (!TranscriptWordInBuffer(word, text))
        return false;
    const uint64_t n = std::min(word.textLength, text.Length() - word.textOffset);
    // The length is tested first, so longer text that merely begins with the marker is no silence
    // and memcmp stays inside the buffer.
    return n == kTranscriptSilenceLength &&
           memcmp(text.Text() + word.textOffset, kTranscriptSilenceText, kTranscriptSilenceLength) == 0;
}

} // namespace transcript
