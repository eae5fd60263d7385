#include "neural/transcript/transcript_words.h"

#include <algorithm>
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

bool TranscriptWordInBuffer(const KRTranscriptWord& word, const LStringLongTemplate<char>& text)
{
    return word.textOffset < text.Length();
}

std::string TranscriptWordText(const KRTranscriptWord& word, const LStringLongTemplate<char>& text)
{
    if (!TranscriptWordInBuffer(word, text))
        return {};
    const uint64_t n = std::min(word.textLength, text.Length() - word.textOffset);
    return std::string(text.Text() + word.textOffset, n);
}

bool IsTranscriptSilence(const KRTranscriptWord& word, const LStringLongTemplate<char>& text)
{
    if (!TranscriptWordInBuffer(word, text))
        return false;
    const uint64_t n = std::min(word.textLength, text.Length() - word.textOffset);
    return n == kTranscriptSilenceLength &&
           memcmp(text.Text() + word.textOffset, kTranscriptSilenceText, kTranscriptSilenceLength) == 0;
}

} // namespace transcript
