/*
 * Repeats the input from start_ to end_, mixing what follows end_ into the beginning of each
 * repeat. The input's own position is the play cursor, so Read must leave it where the next piece
 * starts. The first pass plays unblended.
 */
#include "audio/stream/loop_crossfade.h"

#include <algorithm>

LoopCrossfadeStream::LoopCrossfadeStream(const LSoundSource& input, LSoundTime centre, LSoundTime shortest)
    : LSoundFilterSource(input)
{
    // At least one frame a pass, so a tiny rate cannot make the period 0.
    length_ = std::max<LSoundTime>({LSoundTime(rate_ / 10), shortest, 1});
    start_ = std::max<LSoundTime>(centre - length_ / 2, 0);
    // Staying below length_ keeps end_ above start_, so the period Seek divides by is at least 1.
    // At 48 kHz with centre 10000 and shortest 0, a pass runs from 7600 to 10000 and the seam
    // draws on audio up to 12400.
    crossfade_ = std::min<LSoundTime>(rate_ / 20, length_ - 1);
    end_ = start_ + length_ - crossfade_;
    step_ = crossfade_ > 0 ? 1.0f / float(crossfade_) : 0.0f;
    const size_t block = size_t(GetChannels()) * size_t(kStreamBlockFrames);
    after_end_.assign(block, 0.0f);
    at_start_.assign(block, 0.0f);
    if (!input_.IsEmpty())
        input_->Seek(start_);
}

void LoopCrossfadeStream::Seek(LSoundTime frame)
{
    const LSoundTime period = end_ - start_;
    LSoundTime p = frame;
    // A whole number of periods before start_ gives end_ itself, which the next Read wraps.
    if (p < start_)
        p = end_ - (start_ - p) % period;
    if (p > end_)
        p = (p - end_) % period + start_;
    if (!input_.IsEmpty())
        input_->Seek(p);
}

void LoopCrossfadeStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int64_t ch = GetChannels();
    if (input_.IsEmpty()) {
        std::fill(buffer, buffer + frames * ch, 0.0f);
        return;
    }
    float* out = buffer;
    LSoundTime n = frames;
    while (n > 0) {
        LSoundTime p = input_->GetPosition();
        if (p >= end_ || p < start_) {
            // A pass that ran to its end was the first one: blend from now on.
            if (p >= end_)
                first_pass_ = false;
            Seek(start_);
            p = start_;
        }
        const LSoundTime d = p - start_;
        LSoundTime m;
        if (!first_pass_ && d < crossfade_) {
            m = std::min({n, crossfade_ - d, kStreamBlockFrames});
            input_->Seek(end_ + d);
            input_->Read(after_end_.data(), m);
            // The start is read last so that the input ends at p + m, ready for the next round.
            input_->Seek(p);
            input_->Read(at_start_.data(), m);
            // Derived from d, so the fade continues smoothly when a seam is split over several
            // pieces or calls.
            float w = float(d) * step_;
            for (LSoundTime k = 0; k < m; ++k, w += step_)
                for (int64_t c = 0; c < ch; ++c) {
                    const size_t i = size_t(k * ch + c);
                    out[i] = after_end_[i] * (1.0f - w) + at_start_[i] * w;
                }
        } else {
            if (d > crossfade_)
                first_pass_ = false;
            m = std::min(n, end_ - p);
            input_->Read(out, m);
        }
        if (input_->GetStatus() != kStreamOk)
            SetStatus(input_->GetStatus());
        out += m * ch;
        n -= m;
    }
}
