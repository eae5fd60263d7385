/*
 * Converts the input's interleaved float sound to another channel count, frame for frame. The
 * constructor decides whether conversion can work and records it in the status and ready_; Read
 * then pulls blocks from the input through work_ into the caller's buffer. A caller with a valid
 * buffer gets it filled to the end even after a failure, with silence where no sound was made.
 */
#include "video/encode/channel_remix_source.h"

#include "platform/media/codec_component.h"

#include <algorithm>

LChannelRemixSource::LChannelRemixSource(const LSoundSource& input, uint8_t outChannels)
    : LSoundFilterSource(input), resampler_(std::make_unique<platform::media::Resampler>()),
      inChannels_(GetChannels()), outChannels_(outChannels)
{
    channels_ = outChannels;
    if (GetStatus() != kStreamOk)
        return;
    if (inChannels_ == 0 || outChannels == 0) {
        SetStatus(kStreamNoChannels);
        return;
    }
    ready_ = resampler_->Open(GetRate(), inChannels_, GetRate(), outChannels);
    if (!ready_)
        SetStatus(kStreamUnsupported);
}

LChannelRemixSource::~LChannelRemixSource() = default;

void LChannelRemixSource::Read(float* out, LSoundTime frames)
{
    if (!out || frames <= 0)
        return;
    float* const end = out + frames * outChannels_;
    if (GetStatus() == kStreamOk && ready_) {
        while (frames > 0) {
            const int n = int(std::min<LSoundTime>(frames, kStreamBlockFrames));
            work_.assign(size_t(n) * inChannels_, 0.0f);
            if (!input_.IsEmpty())
                input_->Read(work_.data(), n);
            const int made = resampler_->Convert(work_.data(), n, out, n);
            if (made < 0)
                break;
            // An equal rate gives a frame for a frame; anything short is silence.
            std::fill(out + size_t(made) * outChannels_, out + size_t(n) * outChannels_, 0.0f);
            out += size_t(n) * outChannels_;
            frames -= n;
        }
    }
    // Covers what the loop left over after a failed Convert; after a full run out equals end.
    std::fill(out, end, 0.0f);
}
