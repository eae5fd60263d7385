#include "audio/stream/crossfade.h"

#include "audio/stream/resample.h"

#include <algorithm>

void CrossfadeProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (length_ == 0 || input.IsEmpty()) {
        out = input.IsEmpty() ? LSoundSource() : input;
        return;
    }
    out = LSoundSource(new LCrossfadeSource(input, second_, static_cast<LSoundTime>(length_)));
}

LCrossfadeSource::LCrossfadeSource(const LSoundSource& input, const LSoundSource& second, LSoundTime length)
    : LSoundFilterSource(input), second_(second), length_(length)
{
    second_usable_ = !second_.IsEmpty() && second_->GetStatus() == kStreamOk;
    if (second_usable_) {
        ConvertSourceFormat(rate_, channels_, second_);
        second_usable_ = second_->GetStatus() == kStreamOk && second_->GetChannels() == channels_;
        // A mix of two streams with weights summing to one stays within the larger bound.
        if (second_usable_)
            peak_bound_ = std::max(peak_bound_, second_->GetPeakBound());
    }
    scratch_.assign(size_t(kStreamBlockFrames) * channels_, 0.0f);
}

void LCrossfadeSource::MixRange(float* buffer, LSoundTime first, LSoundTime from, LSoundTime to, bool head,
                                LSoundTime region_start, LSoundTime second_start)
{
    const int ch = channels_;
    const double len = double(length_);
    for (LSoundTime p = from; p < to;) {
        const LSoundTime n = std::min(to - p, kStreamBlockFrames);
        const LSoundTime k0 = p - region_start;
        if (second_usable_) {
            if (second_->GetPosition() != second_start + k0)
                second_->Seek(second_start + k0);
            second_->Read(scratch_.data(), n);
        } else {
            std::fill(scratch_.begin(), scratch_.begin() + n * ch, 0.0f);
        }
        for (LSoundTime f = 0; f < n; ++f) {
            const double w = double(k0 + f) / len; // rising weight
            const float in_w = float(head ? w : 1.0 - w);
            const float sec_w = float(head ? 1.0 - w : w);
            float* o = buffer + (p - first + f) * ch;
            const float* s = scratch_.data() + f * ch;
            for (int c = 0; c < ch; ++c)
                o[c] = o[c] * in_w + s[c] * sec_w;
        }
        p += n;
    }
}

void LCrossfadeSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1 || status_ != kStreamOk)
        return;
    const LSoundTime first = input_->GetPosition();
    const LSoundTime input_length = input_->GetLength();
    input_->Read(buffer, frames);
    if (input_->GetStatus() != kStreamOk) {
        SetStatus(input_->GetStatus());
        return;
    }
    const LSoundTime last = first + frames;
    // Head: [0, length).
    const LSoundTime head_end = std::min(length_, input_length);
    const LSoundTime h0 = std::max<LSoundTime>(first, 0), h1 = std::min(last, head_end);
    if (h0 < h1)
        MixRange(buffer, first, h0, h1, true, 0, 0);
    // Tail: [length - length_, length), after the head where the two meet.
    const LSoundTime tail_start = std::max(input_length - length_, head_end);
    const LSoundTime t0 = std::max(first, tail_start), t1 = std::min(last, input_length);
    if (t0 < t1) {
        const LSoundTime region = input_length - length_;
        const LSoundTime second_start = second_usable_ ? second_->GetLength() - length_ : 0;
        MixRange(buffer, first, t0, t1, false, region, second_start);
    }
}
