/*
 * Joins two mono streams into stereo, and swaps the channels or negates the left one of a stereo
 * stream. The two joining streams read the same number of frames from left and right and
 * interleave them, with silence for an empty handle. Neither converts its inputs while reading, so
 * CreateMergeMonoSource first brings them to mono and to one rate. The swap and the negation work
 * in place on the buffer the input has just filled.
 */
#include "audio/stream/channel_pair.h"

#include "audio/stream/channel_convert.h"
#include "audio/stream/resample.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsUsable(const LSoundSource& s)
{
    return !s.IsEmpty() && s->GetStatus() == kStreamOk;
}

int32_t RateOf(const LSoundSource& s)
{
    return s.IsEmpty() ? kDefaultSampleRate : s->GetRate();
}

float PeakOf(const LSoundSource& s)
{
    return s.IsEmpty() ? kPeakBoundUnknown : s->GetPeakBound();
}

// Reads one mono input into a block buffer; an empty handle reads silence.
void ReadMono(const LSoundSource& s, float* block, LSoundTime frames)
{
    if (s.IsEmpty())
        std::memset(block, 0, static_cast<size_t>(frames) * sizeof(float));
    else
        s->Read(block, frames);
}

} // namespace

LMergeMonoSource::LMergeMonoSource(const LSoundSource& left, const LSoundSource& right)
    : LSoundSourceBase(std::max(RateOf(left), RateOf(right)), 2, std::max(PeakOf(left), PeakOf(right))),
      left_(left), right_(right)
{
    // If either allocation fails, the status is set and Read delivers silence instead of touching
    // a missing buffer.
    if (!left_buffer_.TryAllocate(kStreamBlockFrames) || !right_buffer_.TryAllocate(kStreamBlockFrames))
        SetStatus(kStreamOutOfMemory);
}

void LMergeMonoSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    if (!left_buffer_.Get() || !right_buffer_.Get()) {
        std::memset(buffer, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
        return;
    }
    // The buffers hold one block; a larger request is served block by block.
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(frames - done, kStreamBlockFrames);
        ReadMono(left_, left_buffer_.Get(), n);
        ReadMono(right_, right_buffer_.Get(), n);
        float* out = buffer + done * 2;
        for (LSoundTime i = 0; i < n; ++i) {
            out[2 * i] = left_buffer_[i];
            out[2 * i + 1] = right_buffer_[i];
        }
        done += n;
    }
}

LSoundTime LMergeMonoSource::GetPosition()
{
    return left_.IsEmpty() ? 0 : left_->GetPosition();
}

LSoundTime LMergeMonoSource::GetLength()
{
    const LSoundTime l = left_.IsEmpty() ? 0 : left_->GetLength();
    const LSoundTime r = right_.IsEmpty() ? 0 : right_->GetLength();
    return std::max(l, r);
}

void LMergeMonoSource::Seek(LSoundTime frame)
{
    // Both sides go to the same frame; moving one alone would shift the channels against each
    // other.
    if (!left_.IsEmpty())
        left_->Seek(frame);
    if (!right_.IsEmpty())
        right_->Seek(frame);
}

void CreateMergeMonoSource(LSoundSource& out, const LSoundSource& left, const LSoundSource& right,
                           int32_t rate)
{
    // Local handles, so replacing them by converted streams leaves the caller's own handles as
    // they were.
    LSoundSource l = left, r = right;
    for (LSoundSource* s : {&l, &r}) {
        if (!s->IsEmpty() && (*s)->GetChannels() != 1) {
            ChannelConvertProcess mono(1);
            mono.CreateStream(*s, *s);
        }
    }
    // An empty side counts with the default rate: an empty left and a right at 22050 Hz give
    // 44100, and the right is resampled.
    if (rate <= 0)
        rate = std::max(RateOf(l), RateOf(r));
    for (LSoundSource* s : {&l, &r}) {
        // With inputs at 48000 and 44100 Hz and no rate given, just the second is resampled. The
        // constructor's maximum of the two rates is then the common rate.
        if (IsUsable(*s) && (*s)->GetRate() != rate) {
            ResampleProcess resample(rate, 0);
            resample.CreateStream(*s, *s);
        }
    }
    out = LSoundSource(new LMergeMonoSource(l, r));
}

// Rate and peak bound come from the left input and nothing is resampled here, so both inputs
// should already run at the same rate. One usable side is enough for a good status.
LChannelPairSource::LChannelPairSource(const LSoundSource& left, const LSoundSource& right)
    : LSoundSourceBase(RateOf(left), 2, PeakOf(left)), left_(left), right_(right)
{
    if (!IsUsable(left) && !IsUsable(right))
        SetStatus(kStreamInputMissing);
}

void LChannelPairSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(frames - done, kStreamBlockFrames);
        float* out = buffer + done * 2;
        // One buffer serves both sides, so the left samples must be spread into out before the
        // right input overwrites block_.
        ReadMono(left_, block_, n);
        for (LSoundTime i = 0; i < n; ++i)
            out[2 * i] = block_[i];
        ReadMono(right_, block_, n);
        for (LSoundTime i = 0; i < n; ++i)
            out[2 * i + 1] = block_[i];
        done += n;
    }
}

LSoundTime LChannelPairSource::GetPosition()
{
    return left_.IsEmpty() ? 0 : left_->GetPosition();
}

LSoundTime LChannelPairSource::GetLength()
{
    return left_.IsEmpty() ? 0 : left_->GetLength();
}

void LChannelPairSource::Seek(LSoundTime frame)
{
    if (!left_.IsEmpty())
        left_->Seek(frame);
    if (!right_.IsEmpty())
        right_->Seek(frame);
}

void LSwapChannelsSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    input_->Read(buffer, frames);
    // The frame loop assumes two samples per frame; with another count it would pair samples of
    // different frames or run past the buffer.
    if (input_->GetChannels() != 2)
        return;
    for (LSoundTime i = 0; i < frames; ++i)
        std::swap(buffer[2 * i], buffer[2 * i + 1]);
}

void LInvertLeftSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    input_->Read(buffer, frames);
    if (input_->GetChannels() != 2)
        return;
    for (LSoundTime i = 0; i < frames; ++i)
        buffer[2 * i] = -buffer[2 * i];
}

void CreateSwapChannelsSource(LSoundSource& out, const LSoundSource& input)
{
    // Unlike CreateChannelDifferenceSource, an unsuitable input is not handed back, so a caller
    // that wants to go on with it must keep its own handle.
    if (input.IsEmpty() || input->GetChannels() != 2) {
        out.Reset();
        return;
    }
    out = LSoundSource(new LSwapChannelsSource(input));
}

void CreateInvertLeftSource(LSoundSource& out, const LSoundSource& input)
{
    if (input.IsEmpty() || input->GetChannels() != 2) {
        out.Reset();
        return;
    }
    out = LSoundSource(new LInvertLeftSource(input));
}
