/*
 * Mixes two streams through precomputed linear ramps, choosing the head, middle or tail of the
 * input by the count of frames already produced. The constructor brings the second stream to the
 * input's format and fills the ramps. Read then loops over the regions and pulls samples through
 * ReadInput and ReadSecond. ReadInput copies an input failure into this stream's own status, which
 * ends the current read and makes later ones return at once.
 */
#include "audio/stream/crossfade.h"

#include "audio/stream/resample.h"

#include <algorithm>
#include <cstring>

void CrossfadeProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (length_ == 0 || input.IsEmpty()) {
        out = input.IsEmpty() ? LSoundSource() : input;
        return;
    }
    out = LSoundSource(new LCrossfadeSource(input, second_, static_cast<LSoundTime>(length_)));
}

LCrossfadeSource::LCrossfadeSource(const LSoundSource& input, const LSoundSource& second, LSoundTime length)
    : LSoundFilterSource(input), second_(second), length_(std::max<LSoundTime>(length, 0))
{
    second_usable_ = !second_.IsEmpty() && second_->GetStatus() == kStreamOk;
    if (second_usable_) {
        // The status is tested again after the conversion, together with the channel count,
        // because Read steps through both streams with one channel stride.
        ConvertSourceFormat(rate_, channels_, second_);
        second_usable_ = second_->GetStatus() == kStreamOk && second_->GetChannels() == channels_;
        // A mix of two streams with weights summing to one stays within the larger bound.
        if (second_usable_)
            peak_bound_ = std::max(peak_bound_, second_->GetPeakBound());
    }
    rising_.resize(size_t(length_));
    falling_.resize(size_t(length_));
    // A length of 4 gives rising 0, 0.25, 0.5, 0.75 and falling 1, 0.75, 0.5, 0.25. Each pair sums
    // to 1, and full weight is first reached on the frame after the ramp. A length of 0 skips the
    // loop, so nothing is divided by zero.
    for (LSoundTime k = 0; k < length_; ++k) {
        rising_[size_t(k)] = float(k) / float(length_);
        falling_[size_t(k)] = 1.0f - float(k) / float(length_);
    }
}

void LCrossfadeSource::ReadInput(float* into, LSoundTime frames)
{
    input_->Read(into, frames);
    if (input_->GetStatus() != kStreamOk)
        SetStatus(input_->GetStatus());
}

// An unusable second stream is delivered as zeros, so the blends in Read need no separate case for
// it.
void LCrossfadeSource::ReadSecond(float* into, LSoundTime frames)
{
    if (second_usable_)
        second_->Read(into, frames);
    else
        memset(into, 0, size_t(frames) * channels_ * sizeof(float));
}

void LCrossfadeSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1 || status_ != kStreamOk)
        return;
    const int ch = channels_;
    const LSoundTime lenA = input_->GetLength();
    const LSoundTime lenB = second_usable_ ? second_->GetLength() : 0;
    const LSoundTime n = length_;
    const LSoundTime tail = lenA - n;
    // Sized for the whole request, so whatever part of it falls into a ramp fits.
    scratch_a_.resize(size_t(frames) * ch);
    scratch_b_.resize(size_t(frames) * ch);
    LSoundTime left = frames;
    float* out = buffer;
    while (left > 0) {
        const int64_t p = produced_;
        LSoundTime k = 0;
        if (p < n) {
            // A pass never crosses a region boundary: with n = 100, p = 90 and 50 frames wanted, k
            // is 10 and the next pass picks its region afresh.
            k = std::min(left, n - p);
            ReadInput(scratch_a_.data(), k);
            ReadSecond(scratch_b_.data(), k);
            for (LSoundTime i = 0; i < k; ++i)
                for (int c = 0; c < ch; ++c)
                    out[i * ch + c] = scratch_a_[size_t(i * ch + c)] * rising_[size_t(p + i)] +
                                      scratch_b_[size_t(i * ch + c)] * falling_[size_t(p + i)];
        } else if (p < tail) {
            // The middle: the second stream waits at its last n frames.
            if (second_usable_)
                second_->Seek(lenB - n);
            k = std::min(left, tail - p);
            ReadInput(out, k);
        } else {
            k = std::min(left, lenA - p);
            if (k <= 0)
                break;
            ReadInput(scratch_a_.data(), k);
            ReadSecond(scratch_b_.data(), k);
            for (LSoundTime i = 0; i < k; ++i) {
                // The ramp index counts from the start of the tail: for an input of 1000 frames
                // and n = 100, the frame at p = 950 uses j = 50, where both weights are 0.5.
                const size_t j = size_t(p - tail + i);
                for (int c = 0; c < ch; ++c)
                    out[i * ch + c] = scratch_a_[size_t(i * ch + c)] * falling_[j] +
                                      scratch_b_[size_t(i * ch + c)] * rising_[j];
            }
        }
        // Leaves before the counters move, so a block whose read failed is not counted as
        // produced.
        if (status_ != kStreamOk)
            return;
        produced_ += k;
        out += k * ch;
        left -= k;
    }
    // Past the input's end nothing is produced; the caller's block reads as silence.
    if (left > 0)
        memset(out, 0, size_t(left) * ch * sizeof(float));
}

void LCrossfadeSource::Seek(LSoundTime frame)
{
    input_->Seek(frame);
}

// This override and the three below name LSoundSourceBase explicitly, so any handling of these
// calls in LSoundFilterSource is bypassed.
bool LCrossfadeSource::Query(uint32_t code, void* data)
{
    return LSoundSourceBase::Query(code, data);
}

LSoundTime LCrossfadeSource::MapOffset(LSoundTime offset, LSoundTime position)
{
    return LSoundSourceBase::MapOffset(offset, position);
}

bool LCrossfadeSource::IsGrowing()
{
    return LSoundSourceBase::IsGrowing();
}

void LCrossfadeSource::WaitForData(uint32_t ms)
{
    LSoundSourceBase::WaitForData(ms);
}
