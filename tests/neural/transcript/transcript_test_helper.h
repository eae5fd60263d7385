#pragma once

// Word lists for the transcript tests: texts appended to a text buffer and
// words pointing at them, as the job builds them.

#include "neural/transcript/transcript_words.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

namespace transcript {

struct TestWordSpec
{
    const char* text;
    int64_t start, end;
};

struct TestWordList
{
    TestWordList() = default;
    TestWordList(std::initializer_list<TestWordSpec> specs)
    {
        for (const TestWordSpec& s : specs)
            Add(s.text, s.start, s.end);
    }
    TestWordList(const TestWordList&) = delete;
    TestWordList& operator=(const TestWordList&) = delete;
    ~TestWordList() { FreeTranscriptWords(first); }

    KRTranscriptWord* Add(const char* t, int64_t start, int64_t end)
    {
        auto* w = new KRTranscriptWord{nullptr, text.Length(), strlen(t), start, end};
        text.Append(t);
        KRTranscriptWord** tail = &first;
        while (*tail)
            tail = &(*tail)->next;
        *tail = w;
        return w;
    }

    LStringLongTemplate<char> text;
    KRTranscriptWord* first = nullptr;
};

// (text, start, end) of every word, for comparisons.
inline std::vector<std::tuple<std::string, int64_t, int64_t>> DescribeWords(const KRTranscriptWord* first,
                                                                            const LStringLongTemplate<char>& text)
{
    std::vector<std::tuple<std::string, int64_t, int64_t>> out;
    for (const KRTranscriptWord* w = first; w; w = w->next)
        out.emplace_back(TranscriptWordText(*w, text), w->start, w->end);
    return out;
}

} // namespace transcript
