/*
 * Finds stretches of a transcript that could be cut: filler words, phrases said twice or more, and
 * long silences. Each finder walks the linked words, clears the caller's list and fills it with
 * time ranges. Fillers and repeats are located by byte position in a word's text, which
 * TranscriptPositionTime maps evenly onto the word's time span. InsertTimeRange keeps the list
 * sorted by start, and MergeTimeRanges depends on that order.
 */
#include "neural/transcript/transcript_analysis.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace transcript {

namespace {

bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Lower case and without apostrophes, the form in which FindFillerWordsInText hands over its
// tokens. Whole tokens are compared, so "umbrella" does not match "um".
const char* const kFillerWords[] = {"uh", "uhh", "uhs", "um",  "umm",  "ums", "erm", "erms", "er",
                                    "ah", "ahh", "eh",  "hmm", "hmmm", "hm",  "mm",  "mmm"};

// Letters beyond this are dropped from the copy. A token cut this way cannot match, as the longest
// filler has four letters.
constexpr uint64_t kMaxTokenLetters = 259;

// The words that can be analysed: some text, a time span and a text offset
// inside the buffer.
template <class F> void ForEachAnalysableWord(const KRTranscriptWord* first, const LStringLongTemplate<char>& text, F f)
{
    for (const KRTranscriptWord* w = first; w; w = w->next) {
        if (w->textLength == 0 || w->end <= w->start || !TranscriptWordInBuffer(*w, text))
            continue;
        // Keeps the view inside the buffer: offset 95 with length 10 in a text of 100 bytes gives
        // 5.
        const uint64_t n = std::min(w->textLength, text.Length() - w->textOffset);
        f(text.Text() + w->textOffset, n, *w);
    }
}

} // namespace

void KRTimeRangeList::Clear()
{
    while (first) {
        // The next pointer is read before the node is freed, and the loop ends with first null, so
        // the list can be filled again.
        KRTimeRange* next = first->next;
        delete first;
        first = next;
    }
}

// The copies carry a null next pointer, so they stay valid after the list is cleared.
std::vector<KRTimeRange> KRTimeRangeList::Ranges() const
{
    std::vector<KRTimeRange> out;
    for (const KRTimeRange* r = first; r; r = r->next)
        out.push_back({nullptr, r->start, r->end});
    return out;
}

// Time at byte x of n, rounded to the nearest millisecond: x = 2, n = 3 over 0 to 100 gives (200 +
// 1) / 3 = 67. Half is subtracted for negative products because integer division cuts toward zero.
// x = n gives exactly the end.
int64_t TranscriptPositionTime(uint64_t x, uint64_t n, int64_t start, int64_t end)
{
    if (n == 0)
        return start;
    const int64_t d = end - start;
    const int64_t xd = int64_t(x) * d;
    const int64_t half = int64_t(n / 2);
    return start + (xd < 0 ? (xd - half) : (xd + half)) / int64_t(n);
}

// The list owns the new node. Empty or reversed ranges are ignored, and a range with an equal
// start goes behind those already there. Overlaps stay until MergeTimeRanges.
void InsertTimeRange(KRTimeRangeList* list, int64_t start, int64_t end)
{
    if (!list || end <= start)
        return;
    KRTimeRange** at = &list->first;
    while (*at && (*at)->start <= start)
        at = &(*at)->next;
    *at = new KRTimeRange{*at, start, end};
}

void AddRangeIfLong(int64_t start, int64_t end, int64_t minimum, KRTimeRangeList* list)
{
    // The minimum itself is long enough: with 1000, a gap from 2000 to 3000 is added and one from
    // 2000 to 2999 is not.
    const int64_t length = end - start;
    if (length > 0 && length >= minimum)
        InsertTimeRange(list, start, end);
}

void MergeTimeRanges(KRTimeRangeList* list)
{
    if (!list)
        return;
    // Keep folding into the same range: stepping on after one fold would
    // leave a third overlapping range behind, and a cut of both would remove
    // the overlap twice.
    for (KRTimeRange* r = list->first; r; r = r->next) {
        // Touching ranges join too: 0-100 and 100-200 become 0-200. The larger end is kept because
        // a later range may lie wholly inside: 0-500 with 100-200 stays 0-500.
        while (r->next && r->next->start <= r->end) {
            KRTimeRange* folded = r->next;
            r->end = std::max(r->end, folded->end);
            r->next = folded->next;
            delete folded;
        }
    }
}

bool IsFillerWord(const char* letters)
{
    for (const char* f : kFillerWords)
        if (strcmp(f, letters) == 0)
            return true;
    return false;
}

void FindFillerWordRanges(const KRTranscriptWord* first, const LStringLongTemplate<char>& text, KRTimeRangeList* out)
{
    if (!out)
        return;
    out->Clear();
    ForEachAnalysableWord(first, text, [&](const char* t, uint64_t n, const KRTranscriptWord& w) {
        FindFillerWordsInText(t, n, w.start, w.end, out);
    });
    MergeTimeRanges(out);
}

// Adds to the list without clearing or merging it, which FindFillerWordRanges does around the
// calls.
void FindFillerWordsInText(const char* text, uint64_t length, int64_t start, int64_t end, KRTimeRangeList* out)
{
    if (!text || length == 0 || end <= start || (length == 2 && memcmp(text, "--", 2) == 0))
        return;
    bool open = false;
    uint64_t runStart = 0, runEnd = 0;
    // Ends a run of neighbouring fillers as one range. In "um, uh I" over 0 to 800 ms the run
    // covers bytes 0 to 6 of 8, so 0 to 600 ms is added when "I" is met. Commas and spaces do not
    // end a run.
    auto close = [&] {
        if (open)
            InsertTimeRange(out, TranscriptPositionTime(runStart, length, start, end),
                            TranscriptPositionTime(runEnd, length, start, end));
        open = false;
    };
    uint64_t i = 0;
    while (i < length) {
        if (!IsAsciiLetter(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const uint64_t begin = i;
        char letters[kMaxTokenLetters + 1];
        uint64_t count = 0;
        while (i < length && (IsAsciiLetter(static_cast<unsigned char>(text[i])) || text[i] == '\'')) {
            const char c = text[i];
            // Apostrophes are left out of the copy but still belong to the token, so "don't" is
            // one token and its end position counts them.
            if (c != '\'' && count < kMaxTokenLetters)
                letters[count++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            ++i;
        }
        letters[count] = '\0';
        if (IsFillerWord(letters)) {
            if (!open)
                runStart = begin;
            open = true;
            runEnd = i;
        } else {
            close();
        }
    }
    // A filler at the end of the text has no later word to close its run.
    close();
}

// The caller must make sure that i + count and j + count stay within the tokens. Case is ignored,
// and lengths are compared first so that a prefix does not pass as equal.
bool WordSequencesEqual(const char* text, const KRTextToken* tokens, uint64_t i, uint64_t j, uint64_t count)
{
    for (uint64_t k = 0; k < count; ++k) {
        const KRTextToken& a = tokens[i + k];
        const KRTextToken& b = tokens[j + k];
        const uint64_t n = a.end - a.begin;
        if (n != b.end - b.begin || strncasecmp(text + a.begin, text + b.begin, n) != 0)
            return false;
    }
    return true;
}

void FindRepeatedPhraseRanges(const KRTranscriptWord* first, const LStringLongTemplate<char>& text,
                              KRTimeRangeList* out)
{
    if (!out)
        return;
    out->Clear();
    std::vector<KRTextToken> tokens;
    ForEachAnalysableWord(first, text, [&](const char* t, uint64_t n, const KRTranscriptWord& w) {
        // Bytes from 128 up count as letters, so a word with UTF-8 accents is not split in the
        // middle.
        auto isWordByte = [](unsigned char c) { return IsAsciiLetter(c) || c >= 128; };
        tokens.clear();
        for (uint64_t i = 0; i < n;) {
            if (!isWordByte(static_cast<unsigned char>(t[i]))) {
                ++i;
                continue;
            }
            const uint64_t begin = i;
            while (i < n && (isWordByte(static_cast<unsigned char>(t[i])) || t[i] == '\''))
                ++i;
            tokens.push_back({begin, i});
        }
        const uint64_t count = tokens.size();
        if (count < 2)
            return;
        for (uint64_t i = 0; count - i >= 2;) {
            uint64_t winner = 0;
            // The longest repeat wins: in "no no yes no no yes" both one and three words match,
            // and three is taken. Half of the remaining tokens is the limit, so both copies fit.
            for (uint64_t len = 1; len <= (count - i) / 2; ++len)
                if (WordSequencesEqual(t, tokens.data(), i, i + len, len))
                    winner = len;
            if (winner == 0) {
                ++i;
                continue;
            }
            uint64_t copies = 2;
            while (i + (copies + 1) * winner <= count &&
                   WordSequencesEqual(t, tokens.data(), i, i + copies * winner, winner))
                ++copies;
            const uint64_t lastCut = i + (copies - 1) * winner - 1;
            InsertTimeRange(out, TranscriptPositionTime(tokens[i].begin, n, w.start, w.end),
                            TranscriptPositionTime(tokens[lastCut].end, n, w.start, w.end));
            // Jumps past all copies, so the one that is kept is not searched again for repeats
            // inside it.
            i += copies * winner;
        }
    });
    MergeTimeRanges(out);
}

void FindLongSilenceRanges(const LStringLongTemplate<char>& text, const KRTranscriptWord* first, int64_t totalMs,
                           int64_t minimumMs, KRTimeRangeList* out)
{
    if (!out)
        return;
    out->Clear();
    // The list is already cleared here, so a minimum below one second gives an empty result.
    if (totalMs < 1 || minimumMs < 1000)
        return;
    int64_t cursor = 0;
    bool seen = false;
    for (const KRTranscriptWord* w = first; w; w = w->next) {
        // Words marked as silence are skipped without moving the cursor, so their time counts as
        // part of the gap.
        if (w->end <= w->start || w->start >= totalMs || !TranscriptWordInBuffer(*w, text) ||
            IsTranscriptSilence(*w, text))
            continue;
        seen = true;
        const int64_t s = std::max<int64_t>(w->start, 0);
        const int64_t e = std::min(w->end, totalMs);
        if (s > cursor)
            AddRangeIfLong(cursor, s, minimumMs, out);
        // The cursor is the latest end of speech so far and never moves back. With words at
        // 0-2000, 500-1500 and 5000-6000, the gap found is 2000-5000, not 1500-5000.
        cursor = std::max(cursor, e);
    }
    // The tail after the last word counts as a gap too, but only if a spoken word was seen:
    // without one the whole recording is not reported as silence.
    if (seen && cursor < totalMs)
        AddRangeIfLong(cursor, totalMs, minimumMs, out);
}

} // namespace transcript
