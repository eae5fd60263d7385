/*
 * Holds at most one frame ahead of the consumer. Asking for the next time fills the cache,
 * repeated questions are answered from it without moving the input, and the following read empties
 * it. A seek discards it because it belongs to the old position.
 */
#include "video/pipeline/look_ahead_frame_source.h"

LLookAheadFrameSource::LLookAheadFrameSource(const LFrameSourceRef& input) : LFrameFilter(input) {}

LLookAheadFrameSource::~LLookAheadFrameSource()
{
    cached_.image.SetStore(nullptr);
}

void LLookAheadFrameSource::DropCache()
{
    hasCached_ = false;
    cached_.image.SetStore(nullptr);
    cached_.timeMs = 0;
    cached_.companion = 0;
}

bool LLookAheadFrameSource::ReadFrame(LTaskContext* task, LFrameRecord* frame, uint32_t flags)
{
    if (hasCached_) {
        hasCached_ = false;
        if (cached_.IsValid()) {
            // The caller's old image lands in the cache by the exchange; hasCached_ is already
            // false, so it is not delivered as a frame.
            LImageBuffer::Exchange(&cached_.image, &frame->image);
            std::swap(cached_.timeMs, frame->timeMs);
            std::swap(cached_.companion, frame->companion);
            return true;
        }
    }
    return ReadThrough(this, task, frame, flags);
}

bool LLookAheadFrameSource::Seek(int64_t timeMs)
{
    DropCache();
    return input_->Seek(timeMs);
}

bool LLookAheadFrameSource::GetInfo(uint32_t id, LFrameQuery* query)
{
    // Answered before the query is examined, since MakeLookAheadFrameSource asks with a null one.
    if (id == kFrameInfoCanPeek)
        return true;
    if (id != kFrameInfoNextTime)
        return input_->GetInfo(id, query);
    if (!query)
        return false;
    if (hasCached_ && cached_.IsValid()) {
        query->value = cached_.timeMs;
        return true;
    }
    if (ReadThrough(this, query->task, &cached_, query->flags)) {
        hasCached_ = true;
        query->value = cached_.timeMs;
        return true;
    }
    // The failed read may have left something in the record. A plain end is no error: the extent
    // is reported, which LMinIntervalFilter recognises as the end.
    DropCache();
    if (input_->IsFailed())
        return false;
    query->value = input_->TimeExtent();
    return true;
}

void MakeLookAheadFrameSource(LFrameSourceRef* out, const LFrameSourceRef& source)
{
    if (source->GetInfo(kFrameInfoCanPeek, nullptr))
        *out = source;
    else
        *out = LFrameSourceRef(new LLookAheadFrameSource(source));
}

LFrameSourceRef& AssignFrameSourceRef(LFrameSourceRef& target, const LFrameSourceRef& source)
{
    if (target.Get() != source.Get())
        target = source;
    return target;
}
