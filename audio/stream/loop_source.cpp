/*
 * Wraps an input so that reading past one point jumps back to another. The input's position is the
 * play cursor: Read jumps when it reaches the end, while Seek, Query and MapOffset fold positions
 * by the loop's length. The factory checks and limits the bounds; an object built directly keeps
 * those it is given.
 */
#include "audio/stream/loop_source.h"

#include <algorithm>
#include <cstring>

LoopSoundSource::LoopSoundSource(const LSoundSource& input, LSoundTime start, LSoundTime end)
    : LSoundFilterSource(input), start_(start), end_(end), length_(end - start)
{
    if (input.IsEmpty())
        SetStatus(kStreamBadFormat);
}

// With a loop from 100 to 300, 350 becomes 150, 50 becomes 250 and 700 becomes 100. Exactly end_
// stays as it is and is wrapped by the next Read.
LSoundTime LoopSoundSource::Fold(LSoundTime p) const
{
    if (length_ <= 0)
        return p;
    if (p < start_)
        return end_ - (start_ - p) % length_;
    if (p > end_)
        return start_ + (p - end_) % length_;
    return p;
}

void LoopSoundSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const size_t ch = channels_;
    // An end at or before the start leaves nothing to repeat, so silence is delivered.
    if (length_ <= 0 || input_.IsEmpty()) {
        memset(buffer, 0, size_t(frames) * ch * sizeof(float));
        return;
    }
    while (frames > 0) {
        LSoundTime position = input_->GetPosition();
        if (position >= end_) {
            input_->Seek(start_);
            position = input_->GetPosition();
            if (position >= end_)
                break; // an input that cannot go back: the rest stays silent
        }
        const LSoundTime n = std::min(end_ - position, frames);
        input_->Read(buffer, n);
        if (input_->GetPosition() == position)
            break; // an input that does not advance would hold the loop forever
        buffer += size_t(n) * ch;
        frames -= n;
    }
    if (frames > 0)
        memset(buffer, 0, size_t(frames) * ch * sizeof(float));
}

LSoundTime LoopSoundSource::GetLength()
{
    return end_ + kStreamBlockFrames;
}

void LoopSoundSource::Seek(LSoundTime frame)
{
    if (!input_.IsEmpty())
        input_->Seek(Fold(frame));
}

bool LoopSoundSource::Query(uint32_t code, void* data)
{
    if (code != kQueryLoopMapBack && code != kQueryMapToInput)
        return LSoundFilterSource::Query(code, data);
    if (length_ <= 0 || !data || input_.IsEmpty())
        return false;
    LSoundTime& value = *static_cast<LSoundTime*>(data);
    if (code == kQueryLoopMapBack) {
        if (value < start_)
            value = end_ - (start_ - value) % length_;
        return input_->Query(code, data);
    }
    input_->Query(code, data);
    const LSoundTime position = input_->GetPosition();
    // The value is an offset from the current position. In a loop from 100 to 300 with the input
    // at 290, an offset of 30 folds to 120 and becomes -170.
    value = Fold(position + value) - position;
    return true;
}

LSoundTime LoopSoundSource::MapOffset(LSoundTime offset, LSoundTime position)
{
    if (length_ <= 0 || input_.IsEmpty())
        return 0;
    return Fold(input_->MapOffset(offset, position) + position) - position;
}

void CreateLoopSource(LSoundSource& out, const LSoundSource& input, LSoundTime start, LSoundTime end)
{
    const LSoundTime length = input.IsEmpty() ? 0 : input->GetLength();
    // An empty input counts as length 0, so a start of 0 or more is out of range for it.
    if (end < 0 || length <= start) {
        out = LSoundSource(new LNullSoundSource(kLoopStatusOutOfRange));
        return;
    }
    if (end == start) {
        out = LSoundSource(new LNullSoundSource(kLoopStatusEmpty));
        return;
    }
    start = std::max<LSoundTime>(start, 0);
    end = std::min(end, length);
    // out may be the input's own handle.
    out = LSoundSource(new LoopSoundSource(input, start, end));
}
