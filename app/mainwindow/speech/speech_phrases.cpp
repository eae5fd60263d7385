#include "app/mainwindow/speech/speech_phrases.h"

#include "audio/storage/cut_list.h"
#include "audio/stream/stream_time.h"
#include "neural/transcript/transcript_analysis.h"

#include <algorithm>
#include <cstring>

namespace {

uint64_t Bytes(const KRSpeechPhrase* p)
{
    return p->text.Length();
}

bool IsSilenceText(const KRSpeechPhrase* p)
{
    const char* t = p->text.Text();
    return std::strcmp(t, kGapPhraseText) == 0 || std::strcmp(t, "(Silence)") == 0;
}

KRSpeechPhrase* LastOf(KRSpeechPhrase* p)
{
    while (p && p->next)
        p = p->next;
    return p;
}

} // namespace

KRSpeechPhrase* NewSpeechPhrase(const char* text, int64_t startMs, int64_t lengthMs)
{
    auto* p = new KRSpeechPhrase;
    p->text.Assign(text ? text : "");
    p->start = startMs;
    p->length = lengthMs;
    return p;
}

void FreeSpeechPhrases(KRSpeechPhrase* first)
{
    while (first) {
        KRSpeechPhrase* next = first->next;
        delete first;
        first = next;
    }
}

KRSpeechPhraseList::~KRSpeechPhraseList()
{
    Clear();
    ClearClipboard();
}

void KRSpeechPhraseList::Clear()
{
    FreeSpeechPhrases(first);
    first = nullptr;
}

void KRSpeechPhraseList::ClearClipboard()
{
    FreeSpeechPhrases(clipboard);
    clipboard = nullptr;
}

uint64_t KRSpeechPhraseList::Count() const
{
    uint64_t n = 0;
    for (const KRSpeechPhrase* p = first; p; p = p->next)
        ++n;
    return n;
}

KRSpeechPhrase* KRSpeechPhraseList::At(uint64_t number) const
{
    KRSpeechPhrase* p = first;
    for (uint64_t k = 1; p && k < number; ++k)
        p = p->next;
    return number >= 1 ? p : nullptr;
}

std::string KRSpeechPhraseList::Text() const
{
    std::string text;
    for (const KRSpeechPhrase* p = first; p; p = p->next) {
        text.append(p->text.Text(), Bytes(p));
        text += ' ';
    }
    return text;
}

bool KRSpeechPhraseList::InsertByStart(KRSpeechPhrase* phrase)
{
    KRSpeechPhrase** at = &first;
    while (*at && (*at)->start <= phrase->start)
        at = &(*at)->next;
    phrase->next = *at;
    *at = phrase;
    return phrase->next == nullptr;
}

bool KRSpeechPhraseList::Contains(int64_t startMs, int64_t lengthMs) const
{
    for (const KRSpeechPhrase* p = first; p; p = p->next)
        if (p->start == startMs && p->length == lengthMs)
            return true;
    return false;
}

int64_t SoundLengthMs(const LCutListAudio& sound)
{
    return FramesToMilliseconds(sound.GetLength(), sound.GetRate());
}

uint32_t PhraseOffsetAt(const KRSpeechPhraseList* list, uint64_t pos)
{
    if (pos < 1)
        return 0;
    uint64_t o = 0;
    for (const KRSpeechPhrase* p = list ? list->first : nullptr; p; p = p->next) {
        const uint64_t len = Bytes(p);
        if (pos == o)
            return 0;
        if (pos < o + len)
            return uint32_t(pos - o);
        if (pos == o + len)
            return kNoPhraseOffset;
        o += len + 1;
    }
    return kNoPhraseOffset;
}

const char* FindPhraseAt(const KRSpeechPhraseList* list, uint64_t pos, int64_t* startMs, uint64_t* offset,
                         uint64_t* textLength, int64_t* lengthMs)
{
    const KRSpeechPhrase* p = list ? list->first : nullptr;
    if (!p)
        return nullptr;
    uint64_t o = 0;
    while (o + Bytes(p) < pos && p->next) {
        o += Bytes(p) + 1;
        p = p->next;
    }
    *startMs = p->start;
    *offset = pos - o;
    *textLength = Bytes(p);
    *lengthMs = p->length;
    return p->text.Text();
}

bool PhraseTimeAt(const KRSpeechPhraseList* list, uint64_t pos, int64_t* ms)
{
    int64_t start = 0, length = 0;
    uint64_t offset = 0, n = 0;
    if (!FindPhraseAt(list, pos, &start, &offset, &n, &length))
        return false;
    *ms = transcript::TranscriptPositionTime(offset, n, start, start + length);
    return true;
}

void InsertPhrasesAt(KRSpeechPhraseList* list, uint64_t pos, KRSpeechPhrase* phrases)
{
    if (!phrases)
        return;
    KRSpeechPhrase* last = LastOf(phrases);
    KRSpeechPhrase* retimeFrom = phrases;
    int64_t time = 0;
    if (pos == 0 || !list->first) {
        last->next = list->first;
        list->first = phrases;
    } else {
        uint64_t count = 0;
        KRSpeechPhrase* after = list->first;
        for (;;) {
            count += Bytes(after) + 1;
            time += after->length;
            if (count >= pos || !after->next)
                break;
            after = after->next;
        }
        last->next = after->next;
        after->next = phrases;
    }
    for (KRSpeechPhrase* p = retimeFrom; p; p = p->next) {
        p->start = time;
        time += p->length;
    }
}

bool AddGapPhrases(KRSpeechPhraseList* list, int64_t totalMs, bool (*stop)(void*), void* stopData)
{
    bool added = false;
    KRSpeechPhrase* p = list->first;
    if (!p)
        return false;
    if (stop && stop(stopData))
        return false;
    if (p->start >= 1) {
        // One ms short of the first phrase, so the two never share a time.
        KRSpeechPhrase* gap = NewSpeechPhrase(kGapPhraseText, 0, p->start - 1);
        gap->next = p;
        list->first = gap;
        added = true;
    }
    for (; p; p = p->next) {
        if (stop && stop(stopData))
            return added;
        const int64_t end = p->start + p->length;
        const int64_t until = p->next ? p->next->start : totalMs;
        if (end < until) {
            KRSpeechPhrase* gap = NewSpeechPhrase(kGapPhraseText, end, until - end);
            gap->next = p->next;
            p->next = gap;
            p = gap;
            added = true;
        }
    }
    return added;
}

bool ExtendSelectionToSeparators(const KRSpeechPhraseList* list, uint64_t textLength, uint64_t* a, uint64_t* b)
{
    bool changed = false;
    if (*a >= 1 && (!list || !list->first || PhraseOffsetAt(list, *a) == 0)) {
        *a -= 1;
        changed = true;
    }
    if (*b < textLength && list && list->first && PhraseOffsetAt(list, *b) == kNoPhraseOffset) {
        *b += 1;
        changed = true;
    }
    return changed;
}

bool SplitPhraseAt(KRSpeechPhraseList* list, uint64_t pos)
{
    uint64_t o = 0;
    for (KRSpeechPhrase* p = list->first; p; p = p->next) {
        const uint64_t len = Bytes(p);
        if (pos < o + len) {
            if (pos <= o)
                return false;
            auto* tail = new KRSpeechPhrase;
            if (!CutSegmentPart(p, tail, pos - o, len - (pos - o), TimedTextUnit::Bytes)) {
                delete tail;
                return false;
            }
            tail->next = p->next;
            p->next = tail;
            return true;
        }
        o += len + 1;
    }
    return false;
}

namespace {

// Walks the phrases over [lo, hi): the part of each phrase's text inside it,
// as (phrase, offset, count, phrase's text offset).
template <class Visit> void WalkTextRange(KRSpeechPhrase* first, uint64_t lo, uint64_t hi, Visit visit)
{
    uint64_t o = 0;
    for (KRSpeechPhrase* p = first; p && o < hi;) {
        const uint64_t len = Bytes(p);
        KRSpeechPhrase* next = p->next;
        const uint64_t nextO = o + len + 1;
        if (o + len > lo) {
            // A range that starts on a separator starts at the next text.
            const uint64_t c = lo > o ? lo - o : 0;
            const uint64_t n = std::min(len - c, hi - (o + c));
            if (!visit(p, c, n, next))
                return;
        }
        p = next;
        o = nextO;
    }
}

void AppendTo(KRSpeechPhrase** chain, KRSpeechPhrase* p)
{
    p->next = nullptr;
    KRSpeechPhrase** at = chain;
    while (*at)
        at = &(*at)->next;
    *at = p;
}

} // namespace

void CopyPhrasesToClipboard(KRSpeechPhraseList* list, uint64_t lo, uint64_t hi)
{
    if (hi < lo)
        std::swap(lo, hi);
    if (hi == lo)
        return;
    list->ClearClipboard();
    WalkTextRange(list->first, lo, hi, [&](KRSpeechPhrase* p, uint64_t c, uint64_t n, KRSpeechPhrase*) {
        auto* part = new KRSpeechPhrase;
        if (CopySegmentPart(*p, part, c, n, TimedTextUnit::Bytes))
            AppendTo(&list->clipboard, part);
        else
            delete part;
        return true;
    });
}

int64_t RemovePhraseText(KRSpeechPhraseList* list, uint64_t lo, uint64_t hi, bool toClipboard)
{
    if (hi < lo)
        std::swap(lo, hi);
    if (hi == lo)
        return 0;
    if (toClipboard)
        list->ClearClipboard();
    int64_t removed = 0;
    // The first phrase behind the removed text; it and all after it move earlier.
    KRSpeechPhrase* behind = nullptr;
    bool any = false;
    WalkTextRange(list->first, lo, hi, [&](KRSpeechPhrase* p, uint64_t c, uint64_t n, KRSpeechPhrase* next) {
        const uint64_t len = Bytes(p);
        if (n == 0)
            return true;
        any = true;
        KRSpeechPhrase* part = nullptr;
        if (c == 0 && n == len) {
            KRSpeechPhrase** at = &list->first;
            while (*at != p)
                at = &(*at)->next;
            *at = p->next;
            part = p;
            behind = next;
        } else {
            part = new KRSpeechPhrase;
            if (!CutSegmentPart(p, part, c, n, TimedTextUnit::Bytes)) {
                delete part;
                return false;
            }
            if (c == 0) {
                // What stays of a phrase cut at its head starts where its
                // remaining text was spoken.
                p->start += part->length;
                behind = p;
            } else if (c + n < len) {
                behind = p->next; // the split-off tail
            } else {
                behind = next;
            }
        }
        removed += part->length;
        if (toClipboard)
            AppendTo(&list->clipboard, part);
        else
            delete part;
        return true;
    });
    if (!any)
        return 0;
    for (KRSpeechPhrase* p = behind; p; p = p->next)
        p->start -= removed;
    return removed;
}

bool ClipboardSpanMs(const KRSpeechPhraseList* list, int64_t* a, int64_t* b)
{
    if (!list || !list->clipboard)
        return false;
    *a = list->clipboard->start;
    *b = *a;
    for (const KRSpeechPhrase* p = list->clipboard; p; p = p->next)
        *b += p->length;
    return true;
}

bool CopyClipboardAudio(const KRSpeechPhraseList* list, const LCutListAudio& sound, LCutListAudio* out)
{
    int64_t a = 0, b = 0;
    if (sound.GetRate() == 0 || sound.SegmentCount() == 0 || !ClipboardSpanMs(list, &a, &b) || a == b)
        return false;
    out->Clear();
    out->SetFormat(sound.GetRate(), sound.GetChannels());
    sound.CopyRangeTo(MillisecondsToFrames(a, sound.GetRate()), MillisecondsToFrames(b, sound.GetRate()), out);
    return true;
}

void FindPhraseSilenceRanges(const KRSpeechPhraseList* list, int64_t totalMs, int64_t minMs,
                             transcript::KRTimeRangeList* out)
{
    if (!list || totalMs < 1 || minMs < 1000)
        return;
    int64_t covered = 0;
    bool any = false;
    for (const KRSpeechPhrase* p = list->first; p; p = p->next) {
        if (p->length <= 0 || p->start >= totalMs || IsSilenceText(p))
            continue;
        const int64_t s = std::max<int64_t>(p->start, 0);
        const int64_t e = std::min(p->start + p->length, totalMs);
        if (s > covered)
            transcript::AddRangeIfLong(covered, s, minMs, out);
        covered = std::max(covered, e);
        any = true;
    }
    if (any && covered < totalMs)
        transcript::AddRangeIfLong(covered, totalMs, minMs, out);
}

void FindPhraseFillerRanges(const KRSpeechPhraseList* list, transcript::KRTimeRangeList* out)
{
    if (!list)
        return;
    for (const KRSpeechPhrase* p = list->first; p; p = p->next)
        transcript::FindFillerWordsInText(p->text.Text(), Bytes(p), p->start, p->start + p->length, out);
    transcript::MergeTimeRanges(out);
}
