#include "neural/transcript/transcript_versions.h"

#include <algorithm>
#include <cstring>

namespace transcript {

KRTranscriptVersions::~KRTranscriptVersions()
{
    Clear();
}

void KRTranscriptVersions::Clear()
{
    LLockGuard guard(lock_);
    while (newest_) {
        KRTranscriptVersion* next = newest_->next;
        FreeTranscriptWords(newest_->words);
        delete newest_;
        newest_ = next;
    }
    current_ = nullptr;
    text_.Free();
}

void KRTranscriptVersions::DropNewerVersions()
{
    while (newest_ && newest_ != current_) {
        KRTranscriptVersion* next = newest_->next;
        FreeTranscriptWords(newest_->words);
        delete newest_;
        newest_ = next;
    }
}

void KRTranscriptVersions::PushTranscriptVersion()
{
    LLockGuard guard(lock_);
    DropNewerVersions();
    auto* version = new KRTranscriptVersion{newest_, current_ ? CopyTranscriptWords(current_->words) : nullptr};
    newest_ = version;
    current_ = version;
}

KRTranscriptVersion* KRTranscriptVersions::EnsureCurrentVersion()
{
    LLockGuard guard(lock_);
    if (!current_)
        PushTranscriptVersion();
    return current_;
}

bool KRTranscriptVersions::StepVersion(bool newer)
{
    LLockGuard guard(lock_);
    if (!current_)
        return false;
    if (!newer) {
        if (!current_->next)
            return false;
        current_ = current_->next;
        return true;
    }
    for (KRTranscriptVersion* v = newest_; v; v = v->next)
        if (v->next == current_) {
            current_ = v;
            return true;
        }
    return false;
}

bool KRTranscriptVersions::HasNewerVersion()
{
    LLockGuard guard(lock_);
    return current_ && newest_ != current_;
}

bool KRTranscriptVersions::HasOlderVersion()
{
    LLockGuard guard(lock_);
    return current_ && current_->next;
}

uint64_t KRTranscriptVersions::VersionCount()
{
    LLockGuard guard(lock_);
    uint64_t n = 0;
    for (KRTranscriptVersion* v = newest_; v; v = v->next)
        ++n;
    return n;
}

void KRTranscriptVersions::AppendWord(int64_t start, int64_t end, const char* text)
{
    LLockGuard guard(lock_);
    KRTranscriptVersion* version = EnsureCurrentVersion();
    const uint64_t length = text ? strlen(text) : 0;
    auto* word = new KRTranscriptWord{nullptr, text_.Length(), length, start, end};
    if (length)
        text_.AppendBytes(text, length);
    KRTranscriptWord** tail = &version->words;
    while (*tail)
        tail = &(*tail)->next;
    *tail = word;
}

void KRTranscriptVersions::AppendWords(const std::vector<KRTranscriptEntry>& words)
{
    LLockGuard guard(lock_);
    for (const KRTranscriptEntry& w : words)
        AppendWord(w.start, w.end, w.text.c_str());
}

void KRTranscriptVersions::RemoveRange(int64_t s, int64_t e)
{
    LLockGuard guard(lock_);
    if (!current_)
        return;
    for (KRTranscriptWord** p = &current_->words; *p;) {
        KRTranscriptWord* w = *p;
        if (w->start >= s && w->end <= e) {
            *p = w->next;
            delete w;
            continue;
        }
        if (w->start >= e) {
            w->start -= e - s;
            w->end -= e - s;
        }
        p = &w->next;
    }
}

void KRTranscriptVersions::MoveRange(int64_t s, int64_t e, int64_t d)
{
    LLockGuard guard(lock_);
    const int64_t l = e - s;
    if (l <= 0 || !current_)
        return;
    const int64_t low = std::min(d, s), high = std::max(d, e);
    for (KRTranscriptWord* w = current_->words; w; w = w->next) {
        if (w->end <= low || w->start >= high)
            continue;
        int64_t by = 0;
        if (w->start >= s && w->end <= e)
            by = d <= s ? d - s : d - e;
        else if (w->start >= d)
            by = l;
        else if (w->start >= e)
            by = -l;
        w->start += by;
        w->end += by;
    }
    SortByStart();
}

void KRTranscriptVersions::SortByStart()
{
    LLockGuard guard(lock_);
    if (!current_)
        return;
    std::vector<KRTranscriptWord*> list;
    for (KRTranscriptWord* w = current_->words; w; w = w->next)
        list.push_back(w);
    if (list.size() < 2)
        return;
    std::stable_sort(list.begin(), list.end(),
                     [](const KRTranscriptWord* a, const KRTranscriptWord* b) { return a->start < b->start; });
    for (size_t i = 0; i + 1 < list.size(); ++i)
        list[i]->next = list[i + 1];
    list.back()->next = nullptr;
    current_->words = list.front();
}

std::vector<KRTranscriptEntry> KRTranscriptVersions::CurrentWords()
{
    LLockGuard guard(lock_);
    std::vector<KRTranscriptEntry> out;
    if (current_)
        for (const KRTranscriptWord* w = current_->words; w; w = w->next)
            out.push_back({w->start, w->end, TranscriptWordText(*w, text_)});
    return out;
}

uint64_t KRTranscriptVersions::CountCurrentWords()
{
    LLockGuard guard(lock_);
    return current_ ? CountTranscriptWords(current_->words) : 0;
}

} // namespace transcript
