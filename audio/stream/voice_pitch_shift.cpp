/*
 * Changes the pitch of up to two channels by the ratio r_ while keeping the duration and, if
 * asked, the spectral envelope. Read calls Produce until the ring holds enough samples. Produce
 * reads input, has AnalyseFrame append one hop per frame to the residual buffer, resamples that by
 * P/Q, stretches it back by waveform matching, filters it with the stored envelopes when preserve_
 * is set, and writes the ring. fill_ counts input not yet analysed and budget_ analysed frames
 * still owed as output. The process class at the end stores the two settings and creates the
 * stream.
 */
#include "audio/stream/voice_pitch_shift.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace {

constexpr double kPreEmphasis = 0.9;
constexpr double kLpcNoiseFloor = 1e-9;
// Passes in a row that may deliver nothing before Read gives up and pads.
constexpr int kIdlePassLimit = 64;

} // namespace

// The frame is a multiple of 6, so hop, overlap and range divide exactly and a hop is two
// overlaps. At 44100, s is 1200, the frame 1206, the hop 402, the overlap 201 and the range 804.
VoicePitchSizes VoicePitchSizesForRate(int32_t rate)
{
    int64_t s = static_cast<int64_t>(static_cast<double>(rate) * 27.23 / 1000.0);
    if (rate <= 15999)
        s *= 2;
    if (rate >= 150001)
        s = 3510;
    VoicePitchSizes z;
    z.frame = (s / 6) * 6 + 6;
    z.hop = z.frame / 3;
    z.overlap = z.frame / 6;
    z.range = 2 * z.frame / 3;
    return z;
}

// Finds q / p close to r with p up to 511; on a tie the smaller p stays. For 1.5, p = 1 gives q =
// 1 with error 0.5, and p = 2 gives q = 3 exactly, which ends the search. For r of 0.25 or more, p
// = 4 already gives a q of at least 1, so the q_ that Produce divides by is not 0.
void FindPitchRatio(double r, int32_t* p, int32_t* q)
{
    int32_t best_p = 1;
    auto best_q = static_cast<int32_t>(r);
    double best = std::fabs(r - best_q);
    for (int32_t pp = 1; pp <= 511; ++pp) {
        const auto qq = static_cast<int32_t>(r * pp);
        const double err = std::fabs(r - static_cast<double>(qq) / pp);
        if (pp == 1 || err < best) {
            best = err;
            best_p = pp;
            best_q = qq;
        }
        if (err == 0.0)
            break;
    }
    *p = best_p;
    *q = best_q;
}

// The power series of the modified Bessel function I0, cut after t^6. At 4.538, the largest
// argument used here, the first dropped term is about 0.004 against a sum of about 18.
double KaiserI0(double x)
{
    const double t = (x / 2) * (x / 2);
    return 1.0 + t + t * t / 4.0 + t * t * t / 36.0 + t * t * t * t / 576.0 + t * t * t * t * t / 14400.0 +
           t * t * t * t * t * t / 518400.0;
}

// Builds p rows of Kaiser-windowed sinc weights, row i for a read point i / p of a sample past tap
// 31. They are scaled by 65536 and rounded to whole numbers; ResampleChannel divides the scale out
// again.
std::vector<float> MakePitchInterpolationTable(int32_t p, double r)
{
    // w is the cutoff as a share of the input's Nyquist frequency. Above a ratio of 1 the
    // resampler steps over input samples, so the cutoff falls with 1 / r to limit aliasing: 1.5
    // gives about 0.62.
    const double w = r < 1.0 ? 0.975 : 1.0 / r - 0.046875;
    const double beta = r < 1.0 ? 2.12 : 4.538;
    const double i0beta = KaiserI0(beta);
    std::vector<float> table(static_cast<size_t>(p) * kPitchTaps);
    for (int32_t i = 0; i < p; ++i)
        for (int j = 0; j < kPitchTaps; ++j) {
            const double x = static_cast<double>(j - 31) - static_cast<double>(i) / p;
            double v;
            if (x == 0.0) {
                v = std::trunc(65536.0 * w + 0.5);
            } else {
                const double arg = std::numbers::pi * w * x;
                v = 65536.0 * w * std::sin(arg) / arg * KaiserI0(beta * std::sqrt(1.0 - x * x / 1024.0)) /
                    i0beta;
                v = std::trunc(v + std::copysign(0.5, v));
            }
            table[static_cast<size_t>(i) * kPitchTaps + j] = static_cast<float>(v);
        }
    return table;
}

LVoicePitchShiftSource::LVoicePitchShiftSource(const LSoundSource& input, double r, uint8_t preserve_formants)
    : LSoundFilterSource(input), preserve_(preserve_formants)
{
    // Ratios outside two octaves either way are no voice change; holding
    // them keeps every buffer bounded.
    r_ = std::isfinite(r) && r > 0.0 ? std::clamp(r, 0.25, 4.0) : 1.0;
    cp_ = std::min<int>(GetChannels(), 2);
    sizes_ = VoicePitchSizesForRate(input.IsEmpty() || GetRate() <= 0 ? kDefaultSampleRate : GetRate());
    const int64_t w = sizes_.frame;
    FindPitchRatio(r_, &p_, &q_);
    table_ = MakePitchInterpolationTable(p_, r_);
    if (cp_ < 1)
        return;

    frames_.assign(static_cast<size_t>(3 * w * cp_), 0.0f);
    scratch_.assign(static_cast<size_t>(2 * w * GetChannels()), 0.0f);
    residual_capacity_ = std::max<int64_t>(16384, 3 * w + 128);
    resampled_capacity_ =
        std::max<int64_t>(16384, 3 * w * p_ / std::max(q_, 1) + 2 * sizes_.range + 4 * sizes_.overlap);
    wsola_capacity_ = std::max<int64_t>(16384, 8 * w);
    coefficients_.assign(static_cast<size_t>(cp_) * kLpcSlots * (kLpcOrder + 1), 0.0);
    // The zeros kept behind the frame let AnalyseFrame read k samples ahead without a bounds test.
    windowed_.assign(static_cast<size_t>(w + kLpcOrder + 1), 0.0);
    taper_.Init(static_cast<uint64_t>(w));
    channels_.resize(static_cast<size_t>(cp_));
    for (Channel& ch : channels_) {
        ch.x.assign(static_cast<size_t>(w), 0.0f);
        ch.emphasis.assign(static_cast<size_t>(w), 0.0f);
        ch.prediction.assign(kLpcSlots, std::vector<float>(static_cast<size_t>(w), 0.0f));
        ch.residual.assign(kLpcSlots, std::vector<float>(static_cast<size_t>(w), 0.0f));
        ch.residual_buffer.assign(static_cast<size_t>(residual_capacity_), 0.0f);
        ch.resampled.assign(static_cast<size_t>(resampled_capacity_), 0.0f);
        ch.wsola.assign(static_cast<size_t>(wsola_capacity_), 0.0f);
        ch.tail.assign(static_cast<size_t>(sizes_.overlap), 0.0f);
        ch.synthesis.assign(static_cast<size_t>(wsola_capacity_), 0.0f);
    }
    const int64_t priming = std::max<int64_t>(4 * w, 8192);
    // Room for the priming silence, one stream block and one whole pass, plus one sample that
    // stays free, so that equal indices can only mean an empty ring.
    ring_.assign(static_cast<size_t>(cp_ * (priming + kStreamBlockFrames + wsola_capacity_) + 1), 0.0f);
    interleave_.assign(static_cast<size_t>(cp_ * wsola_capacity_), 0.0f);
    synthesis_history_.assign(static_cast<size_t>(kLpcOrder + wsola_capacity_), 0.0f);
    if (!input.IsEmpty() && input->IsGrowing())
        ring_write_ = priming * cp_; // silence while a recording catches up
}

int64_t LVoicePitchShiftSource::RingCount() const
{
    const auto cap = static_cast<int64_t>(ring_.size());
    return (ring_write_ - ring_read_ + cap) % cap;
}

void LVoicePitchShiftSource::RingWrite(const float* interleaved, int64_t samples)
{
    const auto cap = static_cast<int64_t>(ring_.size());
    // What does not fit is dropped. The usable size, the fill and the request are all multiples of
    // cp_, so whole frames go and the channels stay in order.
    samples = std::min(samples, cap - 1 - RingCount());
    for (int64_t i = 0; i < samples; ++i) {
        ring_[static_cast<size_t>(ring_write_)] = interleaved[i];
        ring_write_ = (ring_write_ + 1) % cap;
    }
}

// Levinson-Durbin recursion: fills a so that -(a[1] x[n-1] + a[2] x[n-2] + ...) predicts x[n].
// Order i adds the reflection coefficient k and scales the error e by 1 - k^2. Autocorrelations 1
// and 0.5 give k = -0.5, a prediction of 0.5 x[n-1] and an error of 0.75. A silent frame keeps a =
// 1, 0, 0, ..., so its residual is the input itself.
void LVoicePitchShiftSource::Levinson(double* a)
{
    const double* rr = autocorrelation_;
    std::fill(a, a + kLpcOrder + 1, 0.0);
    a[0] = 1.0;
    if (rr[0] == 0.0)
        return;
    double e = rr[0];
    double prev[kLpcOrder + 1];
    for (int i = 1; i <= kLpcOrder; ++i) {
        double acc = 0.0;
        for (int j = 0; j < i; ++j)
            acc += a[j] * rr[i - j];
        const double k = -acc / e;
        // Order i mixes a[j] with a[i - j]; without the copy, later steps would read values
        // already changed.
        std::copy(a, a + i, prev);
        for (int j = 1; j < i; ++j)
            a[j] = prev[j] + k * prev[i - j];
        a[i] = k;
        e *= 1.0 - k * k;
        if (!(e > 0.0))
            break; // the fit is exact; higher orders add nothing
    }
}

// Appends input samples or, with preserve_ set, what the predictor leaves over. Successive frames
// start a hop apart and the slice sits at a fixed place in each, so the slices join end to end.
void LVoicePitchShiftSource::AnalyseFrame(int c, const float* frames)
{
    Channel& ch = channels_[static_cast<size_t>(c)];
    const int64_t w = sizes_.frame;
    const int64_t hop = sizes_.hop;
    for (int64_t n = 0; n < w; ++n)
        ch.x[n] = frames[n * cp_ + c];
    auto append = [&](const float* from, int64_t count) {
        for (int64_t i = 0; i < count && ch.residual_write < residual_capacity_; ++i)
            ch.residual_buffer[static_cast<size_t>(ch.residual_write++)] = from[i];
    };
    if (!preserve_) {
        const int64_t start = std::min<int64_t>(kLpcOrder, w);
        append(ch.x.data() + start, std::min(hop, w - start));
        return;
    }
    ch.emphasis[0] = 0.0f;
    // Only the coefficients are fitted to the emphasised signal; the residual is computed from x
    // itself.
    for (int64_t n = 1; n < w; ++n)
        ch.emphasis[n] = ch.x[n] - static_cast<float>(kPreEmphasis) * ch.x[n - 1];
    std::fill(windowed_.begin(), windowed_.end(), 0.0);
    taper_.Apply(ch.emphasis.data(), windowed_.data());
    for (int k = 0; k <= kLpcOrder; ++k) {
        double sum = 0.0;
        for (int64_t n = 0; n < w; ++n)
            sum += windowed_[n] * windowed_[n + k];
        autocorrelation_[k] = sum;
    }
    // A floor 90 dB down keeps the recursion well conditioned on frames that
    // are almost exactly predictable (a steady tone); it is far below any
    // real recording's noise.
    autocorrelation_[0] *= 1.0 + kLpcNoiseFloor;
    const int32_t slot = ch.analysis_slot;
    double* a = &coefficients_[(static_cast<size_t>(c) * kLpcSlots + slot) * (kLpcOrder + 1)];
    Levinson(a);
    std::vector<float>& pred = ch.prediction[static_cast<size_t>(slot)];
    std::vector<float>& res = ch.residual[static_cast<size_t>(slot)];
    if (w >= kLpcOrder + 1)
        for (int64_t n = kLpcOrder; n < w; ++n) {
            float acc = 0.0f;
            for (int j = 1; j <= kLpcOrder; ++j)
                acc += static_cast<float>(a[j]) * ch.x[n - j];
            pred[n] = -acc;
            res[n] = ch.x[n] - pred[n];
        }
    // The envelope serves hop output samples, as many as its frame adds to budget_, because the
    // stretch restores the input's duration. Slots are used in a circle, so synthesis has to be
    // done with this one before kLpcSlots further frames are analysed.
    ch.frame_length[slot] = hop;
    // With a frame of 1206 and a hop of 402, start is 402, which selects the middle third.
    const int64_t start = ((w - hop) & ~int64_t(1)) / 2;
    append(res.data() + start, std::min(hop, w - start));
    ch.analysis_slot = (slot + 1) % kLpcSlots;
}

// Reads the residual in steps of q_ / p_ samples: the remainder of acc picks the table row and its
// quotient moves base. With p_ = 2 and q_ = 3, base goes 1, 2, 4, 5 while the rows alternate
// between 0 and 1.
void LVoicePitchShiftSource::ResampleChannel(Channel& ch, int64_t analysed, int64_t n)
{
    int64_t acc = 0;
    int64_t base = 1;
    for (int64_t k = 0; k < n; ++k) {
        const int64_t phase = acc % p_;
        base += acc / p_;
        const float* taps = &table_[static_cast<size_t>(phase) * kPitchTaps];
        float sum = 0.0f;
        for (int t = 0; t < kPitchTaps; ++t) {
            const int64_t idx = base + t;
            if (idx < ch.residual_write)
                sum += ch.residual_buffer[static_cast<size_t>(idx)] * taps[t];
        }
        const int64_t at = resampled_fill_ + k;
        if (at < resampled_capacity_)
            ch.resampled[static_cast<size_t>(at)] = sum / 65536.0f;
        acc = phase + q_;
    }
    // Removes as many samples as the pass appended, so the 63 that Seek starts with remain as the
    // filter's overlap into the next pass.
    const int64_t drop = std::min(analysed, ch.residual_write);
    std::memmove(ch.residual_buffer.data(), ch.residual_buffer.data() + drop,
                 static_cast<size_t>(ch.residual_write - drop) * sizeof(float));
    ch.residual_write -= drop;
}

// Runs one pass and returns the output frames, which can be 0. At 44100 with a ratio of 1.5 after
// a Seek, the first pass analyses 3 hops and resamples 1206 frames to 804, too few to search in,
// so nothing comes out. The second analyses 6 hops, brings the total to 2412 and yields 8
// overlaps, 1608 frames.
int64_t LVoicePitchShiftSource::Produce()
{
    const int64_t w = sizes_.frame;
    const int64_t hop = sizes_.hop;
    const int64_t v = sizes_.overlap;
    const int64_t range = sizes_.range;
    const int chans = GetChannels();

    // 1. Input.
    input_->Read(scratch_.data(), 2 * w);
    if (input_->GetStatus() != kStreamOk)
        SetStatus(input_->GetStatus());
    for (int64_t f = 0; f < 2 * w; ++f)
        for (int c = 0; c < cp_; ++c)
            frames_[static_cast<size_t>((fill_ + f) * cp_ + c)] =
                scratch_[static_cast<size_t>(f * chans + c)];
    fill_ += 2 * w;

    // 2. Analysis, 3. keep the unprocessed frames.
    int64_t start = 0;
    int64_t frames_analysed = 0;
    while (fill_ > w) {
        for (int c = 0; c < cp_; ++c)
            AnalyseFrame(c, &frames_[static_cast<size_t>(start * cp_)]);
        start += hop;
        fill_ -= hop;
        budget_ += hop;
        ++frames_analysed;
    }
    std::memmove(frames_.data(), frames_.data() + start * cp_,
                 static_cast<size_t>(fill_ * cp_) * sizeof(float));

    // 4. Resampling by P/Q.
    const int64_t analysed = frames_analysed * hop;
    const int64_t n = static_cast<int64_t>(p_) * analysed / q_;
    for (Channel& ch : channels_)
        ResampleChannel(ch, analysed, n);
    resampled_fill_ = std::min(resampled_fill_ + n, resampled_capacity_);

    // 5. Waveform-similarity overlap-add back to the input's duration.
    for (Channel& ch : channels_)
        std::copy(ch.tail.begin(), ch.tail.end(), ch.wsola.begin());
    int64_t t = v;
    // Keeps the furthest read, up to s + range + 2 * v, inside resampled_fill_. With too little
    // material the limit is negative and the loop does not run.
    const auto limit = static_cast<int64_t>(static_cast<double>(resampled_fill_ - v - range - v) * r_) - v;
    const int64_t probes = (v + 7) / 8;
    int64_t last_s = 0;
    const std::vector<float>& res0 = channels_[0].resampled;
    // budget_ grows by a hop and falls by v, half a hop, so it reaches exactly 0 and output does
    // not run ahead of the analysed input.
    while (t <= limit && budget_ > 0 && t + v <= wsola_capacity_) {
        const auto s = static_cast<int64_t>(static_cast<double>(t) / r_);
        int64_t best = 0;
        double best_value = -1.0;
        // Looks for the lag that best continues the overlap already written, using every second
        // lag and every eighth sample. Dividing by the candidate's norm keeps loud places from
        // winning; the overlap's own norm is the same for each lag and is left out. If all
        // candidates are silent, lag 0 stays.
        for (int64_t lag = 0; lag <= range; lag += 2) {
            double norm = 0.0;
            double corr = 0.0;
            for (int64_t k = 0; k < probes; ++k) {
                const double x = res0[static_cast<size_t>(s + lag + 8 * k)];
                norm += x * x;
                corr += x * channels_[0].wsola[static_cast<size_t>(t - v + 8 * k)];
            }
            norm = std::sqrt(norm);
            if (norm == 0.0)
                continue;
            const double value = corr / norm;
            if (value > best_value) {
                best_value = value;
                best = lag;
            }
        }
        // Both channels use the lag found in the first, which keeps them aligned. The first half
        // of the segment fades in over the previous one; the second half is written plain for the
        // next step to fade over.
        for (Channel& ch : channels_) {
            for (int64_t i = 0; i < v; ++i) {
                const float g = static_cast<float>(i + 1) / static_cast<float>(v);
                float& o = ch.wsola[static_cast<size_t>(t - v + i)];
                o = o * (1.0f - g) + ch.resampled[static_cast<size_t>(s + best + i)] * g;
            }
            for (int64_t i = 0; i < v; ++i)
                ch.wsola[static_cast<size_t>(t + i)] = ch.resampled[static_cast<size_t>(s + best + v + i)];
        }
        last_s = s;
        t += v;
        budget_ -= v;
    }
    // The last v samples are held back in tail, because the next pass still fades into them.
    // Without a step, out and last_s are 0 and nothing moves.
    const int64_t out = t - v;
    for (Channel& ch : channels_) {
        std::copy(ch.wsola.begin() + out, ch.wsola.begin() + out + v, ch.tail.begin());
        std::memmove(ch.resampled.data(), ch.resampled.data() + last_s,
                     static_cast<size_t>(resampled_fill_ - last_s) * sizeof(float));
    }
    resampled_fill_ -= last_s;

    // 6. The envelope again, 7. into the ring.
    for (int c = 0; c < cp_; ++c) {
        Channel& ch = channels_[static_cast<size_t>(c)];
        const float* src = ch.wsola.data();
        if (preserve_) {
            // history[kLpcOrder + i] is output i; the filter memory sits before it.
            std::vector<float>& history = synthesis_history_;
            std::copy(ch.memory, ch.memory + kLpcOrder, history.begin());
            // Inverts the residual filter: subtracting the weighted past outputs puts the envelope
            // back. When a frame's length runs out the next slot takes over; a slot already at 0
            // stays in use until analysis refills it.
            for (int64_t i = 0; i < out; ++i) {
                const double* a = &coefficients_[(static_cast<size_t>(c) * kLpcSlots + ch.synthesis_slot) *
                                                 (kLpcOrder + 1)];
                const float* past = &history[static_cast<size_t>(kLpcOrder + i)];
                double y = ch.wsola[static_cast<size_t>(i)];
                for (int j = 1; j <= kLpcOrder; ++j)
                    y -= a[j] * past[-j];
                history[static_cast<size_t>(kLpcOrder + i)] = static_cast<float>(y);
                int64_t& left = ch.frame_length[ch.synthesis_slot];
                if (left > 0 && --left == 0)
                    ch.synthesis_slot = (ch.synthesis_slot + 1) % kLpcSlots;
            }
            std::copy(history.begin() + out, history.begin() + out + kLpcOrder, ch.memory);
            std::copy(history.begin() + kLpcOrder, history.begin() + kLpcOrder + out, ch.synthesis.begin());
            src = ch.synthesis.data();
        }
        for (int64_t i = 0; i < out; ++i)
            interleave_[static_cast<size_t>(i * cp_ + c)] = src[i];
    }
    RingWrite(interleave_.data(), out * cp_);
    return out;
}

void LVoicePitchShiftSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int chans = GetChannels();
    if (cp_ < 1 || input_.IsEmpty()) {
        std::fill(buffer, buffer + frames * chans, 0.0f);
        return;
    }
    const int64_t need = frames * cp_;
    int idle = 0;
    while (RingCount() < need && idle < kIdlePassLimit)
        idle = Produce() > 0 ? 0 : idle + 1;
    const auto cap = static_cast<int64_t>(ring_.size());
    for (LSoundTime f = 0; f < frames; ++f)
        for (int c = 0; c < chans; ++c) {
            float sample = 0.0f;
            // Channels beyond the second are not processed and stay silent.
            if (c < cp_ && ring_read_ != ring_write_) {
                sample = ring_[static_cast<size_t>(ring_read_)];
                ring_read_ = (ring_read_ + 1) % cap;
            }
            buffer[f * chans + c] = sample;
        }
    if (input_->IsGrowing())
        position_ += input_->MapOffset(frames, position_);
    else
        position_ = input_->GetPosition() - RingCount() / cp_ - fill_ - budget_;
}

void LVoicePitchShiftSource::Seek(LSoundTime frame)
{
    ring_read_ = ring_write_;
    budget_ = 0;
    fill_ = 0;
    resampled_fill_ = 0;
    for (Channel& ch : channels_) {
        ch.residual_write = 63;
        // Envelopes of frames that will never be output must not delay the new ones.
        std::fill(std::begin(ch.frame_length), std::end(ch.frame_length), 0);
        ch.synthesis_slot = ch.analysis_slot;
    }
    position_ = frame;
    if (!input_.IsEmpty())
        input_->Seek(frame);
}

// The ratio is passed as stored; the stream's constructor limits it and takes a value that is not
// finite or not positive as 1.0.
void VoicePitchShifterProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new LVoicePitchShiftSource(input, ratio, preserve_formants));
}

void VoicePitchShifterProcess::GetName(char* text, size_t size) const
{
    if (text && size)
        std::snprintf(text, size, "%s", "Voice Pitch Shifter");
}

LSoundProcess* VoicePitchShifterProcess::Clone() const
{
    // A copy starts enabled, with its reserved word clear, like every clone.
    auto* p = new VoicePitchShifterProcess;
    p->ratio = std::clamp(ratio, 0.25, 4.0);
    p->preserve_formants = preserve_formants;
    return p;
}

namespace {

constexpr uint16_t kVoiceRatioChunk = 8192;
constexpr uint16_t kVoiceFormantsChunk = 8193;

} // namespace

// v must point to a double for index 0, a percentage, so 150 becomes 1.5, and to one byte for
// index 1. Other indices change nothing.
void VoicePitchShifterProcess::SetParam(int32_t index, const void* v)
{
    if (!v)
        return;
    if (index == 0) {
        double percent;
        std::memcpy(&percent, v, sizeof percent);
        ratio = percent / 100.0;
    } else if (index == 1) {
        std::memcpy(&preserve_formants, v, 1);
    }
}

void VoicePitchShifterProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    if (index == 0) {
        info.SetReal(LSoundProcessParamInfo::kReal, 50.0, 400.0, "Pitch", "%");
        info.current.Put(ratio * 100.0);
    } else if (index == 1) {
        info.Set(LSoundProcessParamInfo::kBool, 0, 1, "Preserve Formants", "");
        info.current.Put(uint32_t(preserve_formants != 0));
    }
}

void VoicePitchShifterProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    writer.WriteFloat(kVoiceRatioChunk, float(ratio));
    writer.WriteByte(kVoiceFormantsChunk, preserve_formants);
}

// Settings are matched by chunk id, and one that is missing keeps its value. A ratio that cannot
// be read becomes 0.0, which the stream plays as 1.0.
void VoicePitchShifterProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        if (c.id == kVoiceRatioChunk) {
            float f = 0.0f;
            ratio = ReadChunkValue(reader, c, &f) ? double(f) : 0.0;
        } else if (c.id == kVoiceFormantsChunk) {
            uint8_t b;
            if (ReadChunkValue(reader, c, &b))
                preserve_formants = b != 0;
        } else {
            return false;
        }
        return true;
    });
}

// One chunk holds both settings: a 4-byte float in the machine's byte order, then a flag byte.
// Fewer than 4 bytes give a ratio of 0.0; exactly 4 leave the flag as it was.
void VoicePitchShifterProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    unsigned char b[5] = {};
    const uint64_t n = it.HasCurrent() ? ReadChunkPrefix(reader, it.Current(), b, sizeof b) : 0;
    float f = 0.0f;
    if (n >= 4)
        std::memcpy(&f, b, sizeof f);
    ratio = double(f);
    if (n >= 5)
        preserve_formants = b[4] != 0;
}

void VoicePitchShifterProcess::SetDefaults()
{
    ratio = 1.0;
    preserve_formants = 1;
}
