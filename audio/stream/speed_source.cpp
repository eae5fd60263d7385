/*
 * Plays a stream at another speed, backwards or in a loop by moving the input's position around
 * its reads. For each window of n_ samples the speed source fades from the continuation of the
 * last grain to a new one h_ samples further on, and refills its buffer when a grain falls
 * outside. fill_ is the buffer index that matches the input's position, so seeks are made relative
 * to it. Read logs how much input each piece used, and the offset mapping walks that log
 * backwards.
 */
#include "audio/stream/speed_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

constexpr double kTinySpeed = 2.220446049250313e-16;

// Rounds away from zero to a multiple of c.
int64_t RoundAwayToMultiple(int64_t v, int32_t c)
{
    if (c <= 1)
        return v;
    const int64_t r = v % c;
    if (r == 0)
        return v;
    // The remainder takes the sign of v: with c at 2, 5 goes to 6 and -5 to -6.
    return v > 0 ? v + (c - r) : v - (c + r);
}

// Seconds of output whose consumption the player may still ask about: it
// buffers well under this.
constexpr LSoundTime kHistorySeconds = 30;

} // namespace

void GranularSpeedProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new LGranularSpeedSource(input, *this));
}

LGranularSpeedSource::LGranularSpeedSource(const LSoundSource& input, const GranularSpeedProcess& settings)
    : LSoundFilterSource(input), own_time_line_(settings.own_time_line != 0),
      start_speed_(settings.start_speed)
{
    c_ = GetChannels() > 0 ? GetChannels() : 1;
    const int32_t rate = GetRate();
    // At 44100 Hz a grain is 490 frames; in stereo n_ is then 980, l_ is 7840, and speed 2 gives a
    // hop of 1960 samples.
    int64_t g = rate < 1800 ? 20 : rate / 90;
    g = std::min<int64_t>(g, 2730);
    n_ = g * c_;
    n2_ = 2 * n_;
    l_ = 8 * n_;
    buffer_.assign(static_cast<size_t>(l_), 0.0f);
    window_.assign(static_cast<size_t>(n_), 1.0f);
    h_ = RoundAwayToMultiple(static_cast<int64_t>(settings.start_speed * static_cast<double>(n_)), c_);
    t_ = RoundAwayToMultiple(static_cast<int64_t>(settings.target_speed * static_cast<double>(n_)), c_);
    r_ = c_ * MillisecondsToFrames(settings.ramp_ms, rate);
    // The old grain keeps full weight for the first half, then follows a half cosine down towards
    // 0.
    const int64_t m = n_ - n_ / 2;
    for (int64_t i = 0; i < m; ++i)
        window_[n_ / 2 + i] = static_cast<float>(0.5 + 0.5 * std::cos(std::numbers::pi * i / m));
    history_cap_ = kHistorySeconds * std::max(rate, 1);
    Reset();
    if (own_time_line_)
        Seek(0);
}

void LGranularSpeedSource::ReadInput(int64_t index, int64_t samples)
{
    float* at = buffer_.data() + index;
    int64_t frames = samples / c_;
    while (frames > 0) {
        const LSoundTime n = std::min<LSoundTime>(frames, kStreamBlockFrames);
        input_->Read(at, n);
        at += n * c_;
        frames -= n;
    }
}

void LGranularSpeedSource::SeekInputBy(int64_t samples)
{
    input_->Seek(input_->GetPosition() + samples / c_);
}

void LGranularSpeedSource::Reset()
{
    k_ = 0;
    // Backwards, the buffer is loaded so that the grain at 6N ends at the input's current
    // position, which leaves room in front for the grains to come.
    if (h_ < 0) {
        a_ = l_ - n2_;
        SeekInputBy(-(a_ + n_));
    } else {
        a_ = 0;
    }
    history_.clear();
    history_frames_ = 0;
    // With all three at one index, the first window blends a grain with itself and so plays it
    // unchanged. h_ and r_ are left alone, so a ramp goes on across a seek.
    b_ = p_ = a_;
    fill_ = 0;
    ReadInput(0, l_);
    fill_ = l_;
    contiguous_ = true;
}

void LGranularSpeedSource::PushHistory(LSoundTime output_frames, LSoundTime input_frames)
{
    history_.push_back({output_frames, input_frames});
    history_frames_ += output_frames;
    // Keep only what can still be asked about; older entries fall to the
    // start-speed rule of MapOutputOffset.
    while (history_.size() > 1 && history_frames_ - history_.front().output_frames >= history_cap_) {
        history_frames_ -= history_.front().output_frames;
        history_.pop_front();
    }
}

void LGranularSpeedSource::Read(float* out, LSoundTime frames)
{
    if (!out || frames < 1)
        return;
    const int64_t s = frames * c_;
    int64_t i = 0;
    while (i < s) {
        if (k_ >= n_) {
            // b_ has run N past the last grain's start, so the old grain carries on from there.
            // The new one needs 2N, as it fades in over one window and out over the next.
            a_ = b_;
            p_ += h_;
            const int64_t lo = std::min(a_, p_);
            const int64_t hi = std::max(a_ + n_, p_ + n2_);
            if (lo < -n2_ || hi - lo >= l_) {
                // The grains are too far apart for one buffer; at speed 7 the span is already 8N.
                // The new grain is read alone into a place clear of the old one. The seek comes
                // first because p_ - fill_ is a distance in the old indices.
                SeekInputBy(p_ - fill_);
                p_ = a_ < n2_ ? a_ + n_ : 0;
                ReadInput(p_, n2_);
                fill_ = p_ + n2_;
                contiguous_ = false;
            } else if (!contiguous_) {
                // The grains fit together again, so the whole buffer is reloaded with the spare
                // room on the side play is heading for.
                const int64_t start = h_ >= 0 ? lo : hi - l_;
                SeekInputBy(start - fill_);
                a_ -= start;
                p_ -= start;
                ReadInput(0, l_);
                fill_ = l_;
                contiguous_ = true;
            } else if (lo < 0) {
                // Makes room in front: with a_ at N and p_ at -N, hi is 2N and d is 6N, so they
                // move to 7N and 5N. A span below l_ guarantees that d lifts lo above 0.
                const int64_t d = l_ - hi;
                a_ += d;
                p_ += d;
                std::memmove(buffer_.data() + d, buffer_.data(), static_cast<size_t>(hi) * sizeof(float));
                SeekInputBy(-(fill_ + d));
                ReadInput(0, d);
                fill_ = d;
            } else if (hi > l_) {
                a_ -= lo;
                p_ -= lo;
                std::memmove(buffer_.data(), buffer_.data() + lo,
                             static_cast<size_t>(l_ - lo) * sizeof(float));
                // A refill at the front leaves the input at d, so it must first be moved to the
                // buffer's end.
                if (fill_ != l_)
                    SeekInputBy(l_ - fill_);
                ReadInput(l_ - lo, lo);
                fill_ = l_;
            }
            b_ = p_;
            if (r_ > 0) {
                // Takes an even step over the windows left: in mono, from 100 to 200 with r_ at
                // 400 and n_ at 100, h_ becomes 125, 150, 175, then 200. Setting t_ at the end
                // drops any rounding remainder.
                const int64_t h = static_cast<int64_t>(static_cast<double>(t_ - h_) *
                                                       static_cast<double>(n_) / static_cast<double>(r_)) +
                                  h_;
                h_ = RoundAwayToMultiple(h, c_);
                r_ -= n_;
                if (r_ <= 0)
                    h_ = t_;
            }
            k_ = 0;
        }
        const int64_t piece = std::min(n_ - k_, s - i);
        const LSoundTime out_frames = piece / c_;
        // Rounds to the nearest input frame on either side of zero: 100 output frames with h_ at
        // 1960 and n_ at 980 log 200.
        const int64_t prod = h_ * out_frames;
        PushHistory(out_frames, (prod + (prod < 0 ? -(n_ / 2) : n_ / 2)) / n_);
        const float* w = window_.data();
        const float* buf = buffer_.data();
        for (int64_t j = 0; j < piece; ++j) {
            const float wk = w[k_];
            out[i] = (1.0f - wk) * buf[b_] + wk * buf[a_];
            ++k_;
            ++a_;
            ++b_;
            ++i;
        }
    }
}

LSoundTime LGranularSpeedSource::Ahead() const
{
    const int64_t x = start_speed_ < 0 ? p_ : b_;
    return (fill_ - x) / c_;
}

LSoundTime LGranularSpeedSource::GetPosition()
{
    if (!own_time_line_) {
        const LSoundTime pos = input_->GetPosition() - Ahead();
        return (h_ < 0 && pos < 0) ? 0 : pos;
    }
    const double speed = std::fabs(start_speed_);
    if (speed <= kTinySpeed)
        return 0;
    const LSoundTime base =
        start_speed_ > 0 ? input_->GetPosition() : input_->GetLength() - input_->GetPosition() - 1;
    const auto pos =
        static_cast<LSoundTime>(static_cast<double>(base) / speed - static_cast<double>(Ahead()));
    return pos < 0 ? 0 : pos;
}

LSoundTime LGranularSpeedSource::GetLength()
{
    if (!own_time_line_) {
        if (h_ < 0) {
            const LSoundTime x = GetPosition();
            // Stays above the position, which falls during a rewind, so the position never reaches
            // the length.
            return x >= n_ ? 2 * x : n_;
        }
        return input_->GetLength();
    }
    const double speed = std::fabs(start_speed_);
    if (speed <= kTinySpeed)
        return 0;
    return static_cast<LSoundTime>(static_cast<double>(input_->GetLength()) / speed);
}

void LGranularSpeedSource::Seek(LSoundTime frame)
{
    if (!own_time_line_) {
        input_->Seek(frame);
    } else if (start_speed_ > 0) {
        input_->Seek(static_cast<LSoundTime>(start_speed_ * static_cast<double>(frame)));
    } else {
        // Frame 0 is the last input frame: at speed -2 and length 1000, frame 100 lands on 799.
        input_->Seek(input_->GetLength() - 1 -
                     static_cast<LSoundTime>(std::fabs(start_speed_) * static_cast<double>(frame)));
    }
    Reset();
}

bool LGranularSpeedSource::Query(uint32_t code, void* data)
{
    if (code == kQueryCorrectPosition && data) {
        auto* v = static_cast<LSoundTime*>(data);
        *v += MapOutputOffset(-Ahead(), GetPosition());
        // The converted value goes on to the input so that it can apply its own mapping; the
        // answer is true whatever the input returns.
        input_->Query(code, data);
        return true;
    }
    if (code == kQueryMapToInput && data) {
        auto* v = static_cast<LSoundTime*>(data);
        *v = MapOutputOffset(*v, GetPosition());
        input_->Query(code, data);
        return true;
    }
    return input_->Query(code, data);
}

LSoundTime LGranularSpeedSource::MapOffset(LSoundTime offset, LSoundTime position)
{
    return input_->MapOffset(MapOutputOffset(offset, position), position);
}

LSoundTime LGranularSpeedSource::MapOutputOffset(LSoundTime offset, LSoundTime)
{
    if (offset >= 0)
        return offset;
    // With entries of 100 output and 200 input frames, -150 takes -200 from the newest and -100
    // from half of the next, so -300 in all.
    LSoundTime total = 0;
    auto it = history_.rbegin();
    while (offset < 0) {
        if (it == history_.rend())
            return total + static_cast<LSoundTime>(static_cast<double>(offset) * start_speed_);
        const LSoundTime e = it->output_frames;
        const LSoundTime n = it->input_frames;
        if (e != 0) {
            if (-offset < e) {
                total += n * offset / e;
                offset = 0;
            } else {
                total -= n;
                offset += e;
            }
        }
        ++it;
    }
    return total;
}

// Reverse

LReverseSource::LReverseSource(const LSoundSource& input)
    : LSoundFilterSource(input),
      scratch_(static_cast<size_t>(kStreamBlockFrames) * std::max<int>(GetChannels(), 1))
{
}

void LReverseSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = GetChannels();
    while (frames > 0) {
        const LSoundTime f = std::min(frames, kStreamBlockFrames);
        const LSoundTime pos = input_->GetPosition();
        const LSoundTime count = pos - f >= 0 ? f : std::max<LSoundTime>(pos, 0);
        // The input's position marks the end of what is still to play. From 1000, a 256-frame
        // block reads 744 to 999, and the second seek returns to 744 for the next block. Near the
        // start count shrinks and the rest is silence.
        input_->Seek(pos - count);
        input_->Read(scratch_.data(), count);
        input_->Seek(pos - count);
        for (LSoundTime j = 0; j < count; ++j)
            std::memcpy(buffer + j * ch, scratch_.data() + (count - 1 - j) * ch, sizeof(float) * ch);
        std::fill(buffer + count * ch, buffer + f * ch, 0.0f);
        buffer += f * ch;
        frames -= f;
    }
}

LSoundTime LReverseSource::GetPosition()
{
    return input_->GetLength() - input_->GetPosition();
}

void LReverseSource::Seek(LSoundTime frame)
{
    // Seek(0) puts the input at its end, where reverse play begins.
    input_->Seek(input_->GetLength() - frame);
}

// Loop

void LoopProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (input.IsEmpty() || input->GetStatus() != kStreamOk) {
        out = input;
        return;
    }
    const int32_t rate = input->GetRate();
    const LSoundTime s = MillisecondsToFrames(loop_start_ms, rate);
    const LSoundTime e = MillisecondsToFrames(loop_end_ms, rate);
    // The two loop points may be given in either order.
    out = LSoundSource(new LLoopSource(input, std::min(s, e), std::max(s, e)));
}

LLoopSource::LLoopSource(const LSoundSource& input, LSoundTime start, LSoundTime end)
    : LSoundFilterSource(input), start_(std::min(start, end)), end_(std::max(start, end))
{
}

void LLoopSource::Read(float* buffer, LSoundTime frames)
{
    if (GetStatus() != kStreamOk || !buffer || frames < 1)
        return;
    const int ch = GetChannels();
    LSoundTime avail = end_ - input_->GetPosition();
    if (avail <= frames) {
        // With a loop of 1000 to 2000, 300 frames from 1900 take 100, jump to 1000 and leave 200
        // for the read below. The floor of 256 keeps an empty loop from going round without
        // progress.
        while (frames >= avail) {
            if (avail > 0) {
                input_->Read(buffer, avail);
                buffer += avail * ch;
                frames -= avail;
            }
            input_->Seek(start_);
            avail = std::max<LSoundTime>(end_ - start_, 256);
        }
    }
    if (frames > 0)
        input_->Read(buffer, frames);
}

LSoundTime LLoopSource::GetLength()
{
    return end_ + static_cast<int32_t>(8 * GetRate());
}

void LLoopSource::Seek(LSoundTime frame)
{
    // Positions past the end wrap: with a loop of 1000 to 3000, 3500 becomes 1500. An empty loop
    // goes to start_, which avoids a remainder by 0.
    if (frame >= end_)
        frame = end_ > start_ ? start_ + (frame - end_) % (end_ - start_) : start_;
    input_->Seek(frame);
}
