/*
 * Wraps a sound writer in an adapter that rearranges the channels of every frame before passing
 * the block on. PutInVorbisChannelOrder looks up a table for the sink's channel count and, only if
 * there is one, replaces the caller's handle with an LChannelOrderSink over the old writer. The
 * adapter then copies the inner writer's failure state and frame count after each write, so
 * callers can treat it as the writer itself.
 */
#include "audio/io/save/channel_order_sink.h"

#include <vector>

namespace {

// Index is the output channel, value the input channel: with six channels, output 5 takes input 3,
// the low-frequency one.
const uint8_t kOrder3[] = {0, 2, 1};
const uint8_t kOrder5[] = {0, 2, 1, 3, 4};
const uint8_t kOrder6[] = {0, 2, 1, 4, 5, 3};
const uint8_t kOrder7[] = {0, 2, 1, 5, 6, 4, 3};
const uint8_t kOrder8[] = {0, 2, 1, 6, 7, 4, 5, 3};

class LChannelOrderSink : public LSoundSinkBase
{
public:
    LChannelOrderSink(const LSoundSink& inner, const uint8_t* order)
        : LSoundSinkBase(inner->GetRate(), inner->GetChannels()), inner_(inner), order_(order)
    {
        if (inner_->HasFailed())
            SetFailed();
    }
    ~LChannelOrderSink() override { LChannelOrderSink::Finish(); }

    void Write(const float* frames, LSoundTime count) override
    {
        if (HasFailed() || count <= 0)
            return;
        // Rearranged in a separate buffer because the caller's frames are const; its storage is
        // reused between calls.
        buffer_.resize(size_t(count) * channels_);
        for (LSoundTime f = 0; f < count; ++f) {
            const float* in = frames + f * channels_;
            float* out = buffer_.data() + f * channels_;
            for (uint8_t c = 0; c < channels_; ++c)
                out[c] = in[order_[c]];
        }
        inner_->Write(buffer_.data(), count);
        frames_written_ = inner_->GetFramesWritten();
        if (inner_->HasFailed())
            SetFailed();
    }
    void Truncate(LSoundTime frames) override
    {
        inner_->Truncate(frames);
        frames_written_ = inner_->GetFramesWritten();
    }
    void Finish() override
    {
        if (finished_)
            return;
        // Set before the inner call, so the destructor's own Finish does nothing after an explicit
        // one.
        finished_ = true;
        inner_->Finish();
        if (inner_->HasFailed())
            SetFailed();
    }

private:
    LSoundSink inner_;
    const uint8_t* order_;
    std::vector<float> buffer_;
    bool finished_ = false;
};

} // namespace

const uint8_t* VorbisChannelOrder(uint8_t channels)
{
    switch (channels) {
    case 3:
        return kOrder3;
    case 5:
        return kOrder5;
    case 6:
        return kOrder6;
    case 7:
        return kOrder7;
    case 8:
        return kOrder8;
    default:
        return nullptr; // 1, 2 and 4 channels are the same in both orders
    }
}

void PutInVorbisChannelOrder(LSoundSink* sink)
{
    const uint8_t* order = VorbisChannelOrder((*sink)->GetChannels());
    if (!order)
        return;
    *sink = LSoundSink(new LChannelOrderSink(*sink, order));
}
