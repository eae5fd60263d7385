/*
 * Passes recorded sound from the thread that writes it to the thread that analyses it. Write
 * appends interleaved frames under the lock and trims the oldest; TakeNewest copies the tail under
 * the same lock and wraps the copy in a HeldFramesSource. That stream owns its frames, so it can
 * be read without the lock while new input keeps arriving.
 */
#include "app/mainwindow/transport/live_input.h"

#include <algorithm>
#include <cstring>

namespace {

// Interleaved frames held in memory; silence outside them.
class HeldFramesSource : public LSoundSourceBase
{
public:
    HeldFramesSource(int32_t rate, uint8_t channels, std::vector<float> frames)
        : LSoundSourceBase(rate, channels, 1.0f), frames_(std::move(frames))
    {
    }
    void Read(float* out, LSoundTime count) override
    {
        const LSoundTime length = GetLength();
        for (LSoundTime f = 0; f < count; ++f, ++position_)
            for (uint8_t c = 0; c < channels_; ++c)
                out[f * channels_ + c] =
                    position_ >= 0 && position_ < length ? frames_[size_t(position_ * channels_ + c)] : 0.0f;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return channels_ ? LSoundTime(frames_.size() / channels_) : 0; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    std::vector<float> frames_;
    LSoundTime position_ = 0;
};

} // namespace

LiveInputBuffer::LiveInputBuffer(int32_t rate, uint8_t channels) : LSoundSinkBase(rate, channels) {}

void LiveInputBuffer::Write(const float* buffer, LSoundTime frames)
{
    if (frames <= 0 || channels_ == 0)
        return;
    std::lock_guard<std::mutex> hold(lock_);
    frames_.insert(frames_.end(), buffer, buffer + frames * channels_);
    // A main thread that stops taking must not let the input grow without
    // bound: a few seconds are plenty for the next block.
    const size_t most = size_t(std::max<int64_t>(rate_, kLookBack) * 4) * channels_;
    // At 44100 frames a second the limit is 176400 frames; below 6144 a second kLookBack takes
    // over and keeps it at 24576.
    if (frames_.size() > most)
        frames_.erase(frames_.begin(), frames_.end() - ptrdiff_t(most));
    frames_written_ += frames;
}

LSoundTime LiveInputBuffer::HeldFrames()
{
    std::lock_guard<std::mutex> hold(lock_);
    return channels_ ? LSoundTime(frames_.size() / channels_) : 0;
}

LSoundSource LiveInputBuffer::TakeNewest()
{
    std::vector<float> block;
    {
        std::lock_guard<std::mutex> hold(lock_);
        const LSoundTime held = channels_ ? LSoundTime(frames_.size() / channels_) : 0;
        const LSoundTime from = held > kLookBack ? held - kLookBack : 0;
        block.assign(frames_.begin() + ptrdiff_t(from * channels_), frames_.end());
        // With 7000 frames held, the block starts at frame 856 and the buffer is emptied. With
        // 6144 or fewer, nothing is dropped, so the next call hands out the same frames again plus
        // whatever arrived since.
        if (held > kLookBack)
            frames_.clear();
    }
    return LSoundSource(new HeldFramesSource(rate_, channels_, std::move(block)));
}
