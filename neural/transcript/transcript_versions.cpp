/*
 * Keeps the undo history as a chain of full word-list copies that all slice one shared text
 * buffer. Pushing cuts off the redo side and copies the current words, stepping only moves
 * current_, and appending changes whichever version is current. The public methods defined here
 * lock for themselves and call one another with the lock held, so it has to be recursive.
 */
#include "neural/transcript/transcript_versions.h"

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

// Takes no lock itself; the caller holds it. With versions C, B, A and B current, only C is freed.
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
    // Words are copied but their text is not: the offsets stay valid because the buffer is shared.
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
    // Links lead only to older versions, so the newer neighbour is found by searching from the
    // newest. When current_ is the newest, nothing matches.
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
    // Must read the length before the append: in a buffer of 12 bytes the new word starts at 12.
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
    // Held over the whole loop so that no other thread can change the current version between two
    // words.
    LLockGuard guard(lock_);
    for (const KRTranscriptEntry& w : words)
        AppendWord(w.start, w.end, w.text.c_str());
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
