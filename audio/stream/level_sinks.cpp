/*
 * Reduces interleaved audio to level figures and keeps running totals, not samples. Write calls
 * must come in stream order, because positions, open level blocks and overlapping windows carry
 * over from one call to the next. Peak and loudness results can be read at any point, whereas
 * asking the histogram for a percentile closes its unfinished block. The measures gated at -48 dB
 * take one signed value from each frame; the loudness sink adds up all channels.
 */
#include "audio/stream/level_sinks.h"

#include <algorithm>
#include <cmath>

// The result is a sum, not a mean; the mean square follows by dividing by gated when that is not
// 0. A stereo frame of -0.5 and 0.1 adds 0.01, and a frame exactly at the floor is left out.
float GatedSquareSum(const float* buffer, LSoundTime frames, int channels, uint64_t* gated)
{
    float sum = 0.0f;
    uint64_t count = 0;
    if (buffer && channels > 0) {
        for (LSoundTime f = 0; f < frames; ++f) {
            const float* frame = buffer + f * channels;
            // The signed largest sample: an all-negative frame stays negative.
            float v = frame[0];
            for (int c = 1; c < channels; ++c)
                v = std::max(v, frame[c]);
            if (v > kRmsGateFloor) {
                sum += v * v;
                count += 1;
            }
        }
    }
    // Written for a null buffer too, so the count is then 0.
    if (gated)
        *gated = count;
    return sum;
}

LPeakSink::LPeakSink(int32_t rate, uint8_t channels, LSoundTime reference)
    : LSoundSinkBase(rate, channels), reference_(reference)
{
}

void LPeakSink::Write(const float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int64_t n = frames * channels_;
    float hi = 0.0f, lo = 0.0f;
    int64_t hi_at = 0, lo_at = 0;
    for (int64_t i = 0; i < n; ++i) {
        const float x = buffer[i];
        if (x > hi) {
            hi = x;
            hi_at = i;
        } else if (x < lo) {
            lo = x;
            lo_at = i;
        }
    }
    // The positive extreme wins a tie inside one block.
    const float block_peak = hi >= -lo ? hi : -lo;
    // The index counts samples, so dividing by the channels gives the frame: stereo index 7 after
    // 512 written frames is frame 515.
    const LSoundTime position = (hi >= -lo ? hi_at : lo_at) / channels_ + frames_written_;
    if (block_peak > peak_) {
        peak_ = block_peak;
        peak_position_ = position;
    } else if (block_peak == peak_) {
        if (reference_ >= 0) {
            // Strictly nearer, so on equal distance the older position stays. With reference 1000,
            // a peak at 900 gives way to an equal one at 1050 but not to one at 1100.
            if (std::llabs(position - reference_) < std::llabs(peak_position_ - reference_))
                peak_position_ = position;
        } else {
            peak_position_ = position;
        }
    }
    frames_written_ += frames;
}

// --- histogram ---

LLevelHistogramSink::LLevelHistogramSink(int32_t rate, uint8_t channels, int64_t block_ms, float percentile)
    : LSoundSinkBase(rate, channels), percentile_(percentile),
      block_length_(std::max<LSoundTime>(1, MillisecondsToFrames(block_ms, rate)))
{
}

void LLevelHistogramSink::Write(const float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = channels_;
    for (LSoundTime f = 0; f < frames; ++f) {
        const float* frame = buffer + f * ch;
        // The signed largest sample: an all-negative frame stays negative.
        float v = frame[0];
        for (int c = 1; c < ch; ++c)
            v = std::max(v, frame[c]);
        if (v > kRmsGateFloor) {
            block_energy_ += static_cast<double>(v) * v;
            block_count_ += 1;
        }
        // Blocks may span Write calls. Their length counts all frames but their energy just the
        // gated ones, so a mostly quiet block is judged by its loud frames.
        if (++frames_in_block_ == block_length_) {
            blocks_completed_ += 1;
            frames_in_block_ = 0;
            CloseBlock();
        }
    }
    frames_written_ += frames;
}

void LLevelHistogramSink::CloseBlock()
{
    const double x = block_count_ > 0 ? block_energy_ / static_cast<double>(block_count_) : 0.0;
    // The totals are cleared ahead of the early returns, so a rejected block leaves nothing behind
    // for the next.
    block_energy_ = 0.0;
    block_count_ = 0;
    if (!(x > 0.0))
        return;
    // Nearest whole decibel, halves away from zero.
    long level = std::lround(10.0 * std::log10(x));
    level = std::clamp(level, -127L, 127L);
    if (level < kFloorDb)
        return;
    counted_blocks_ += 1;
    // Bin 0 is -48 dB and bin 57 takes 9 dB and above. A mean square of 0.01 is -20 dB and lands
    // in bin 28.
    histogram_[level >= 9 ? kBins - 1 : level - kFloorDb] += 1;
}

float LLevelHistogramSink::Percentile(bool* found, float p)
{
    if (found)
        *found = false;
    // The unfinished tail counts as a block of its own; frames written later begin a new one.
    if (frames_in_block_ > 0) {
        frames_in_block_ = 0;
        CloseBlock();
    }
    if (counted_blocks_ <= 0)
        return 0.0f;
    // Counts from the loud end: p = 0.95 over 200 blocks gives 10, the tenth loudest block. Over
    // 10 blocks it truncates to 0, and the minimum of 1 picks the loudest.
    int64_t target =
        static_cast<int64_t>((1.0 - static_cast<double>(p)) * static_cast<double>(counted_blocks_));
    target = std::max<int64_t>(target, 1);
    int64_t sum = 0;
    for (int bin = kBins - 1; bin >= 0; --bin) {
        sum += histogram_[bin];
        if (sum >= target) {
            if (found)
                *found = true;
            return std::pow(10.0f, static_cast<float>(bin + kFloorDb) / 20.0f);
        }
    }
    return 0.0f;
}

float LLevelHistogramSink::Result()
{
    // Kept once a level is found; later writes then no longer change it, though Percentile still
    // sees them.
    if (!result_known_) {
        bool found = false;
        result_ = Percentile(&found, percentile_);
        result_known_ = found;
    }
    return result_;
}

// --- gated loudness ---

LGatedLoudnessSink::LGatedLoudnessSink(int32_t rate, uint8_t channels)
    : LSoundSinkBase(rate, channels), window_length_(MillisecondsToFrames(400, rate))
{
    for (Window& w : windows_)
        w.target = window_length_;
}

void LGatedLoudnessSink::Complete(Window& w)
{
    // Energy is summed over channels but divided by frames, so two channels at a steady 0.1 give
    // about 0.141.
    const float v =
        w.count > 0 ? static_cast<float>(std::sqrt(w.energy / static_cast<double>(w.count))) : 0.70710677f;
    w.count = 0;
    w.energy = 0.0;
    current_ = (current_ + 1) % 4;
    // Absolute gate at -70 dB, relative gate 10 dB below the running level.
    if (v >= absolute_gate_ && v > level_ * 0.31622776601683794) {
        // Averages energies: level 0.1 after 3 windows and a new one at 0.2 give sqrt((0.04 + 3 *
        // 0.01) / 4), about 0.132. Until a window is accepted level_ is 0 and the absolute gate
        // decides alone.
        const double k = static_cast<double>(gated_windows_);
        level_ =
            static_cast<float>(std::sqrt((static_cast<double>(v) * v + k * level_ * level_) / (k + 1.0)));
        gated_windows_ += 1;
    }
}

void LGatedLoudnessSink::Write(const float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const LSoundTime hop = window_length_ / 4;
    if (hop < 1)
        return;
    const int ch = channels_;
    const float* in = buffer;
    for (LSoundTime left = frames; left > 0;) {
        Window& w = windows_[current_];
        LSoundTime piece;
        if (w.count != w.target) {
            // A piece stops at the next hop boundary, so all its frames belong to the same
            // windows. At 48 kHz a window is 19200 frames and a hop 4800.
            piece = (w.target - w.count) % hop;
            if (piece == 0)
                piece = hop;
        } else {
            w.count = 0;
            w.energy = 0.0;
            piece = hop;
        }
        const LSoundTime n = std::min(left, piece);
        double e = 0.0;
        for (int64_t i = 0; i < n * ch; ++i)
            e += static_cast<double>(in[i]) * in[i];
        // Taken before feeding: what the current window still lacks tells which followers have
        // begun. At 48 kHz, r = 9600 feeds it and the next two.
        const LSoundTime r = w.target - w.count;
        auto feed = [&](uint32_t index) {
            windows_[index % 4].energy += e;
            windows_[index % 4].count += n;
        };
        feed(current_);
        // The windows start one hop apart and overlap by three quarters.
        if (r <= 3 * hop)
            feed(current_ + 1);
        if (r <= 2 * hop)
            feed(current_ + 2);
        if (r <= hop)
            feed(current_ + 3);
        if (w.count >= w.target)
            Complete(w);
        in += n * ch;
        left -= n;
    }
    frames_written_ += frames;
}
