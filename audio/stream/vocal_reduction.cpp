/*
 * Weakens one place in a stereo image by masking FFT bins according to the level difference
 * between left and right. Read crossfades the two latest frames and, once a hop is used up, calls
 * ProcessFrame, which shifts samples_ by half a frame, reads more input, transforms both channels,
 * masks them and transforms back. read_index_ is the place inside the hop; equal to hop_ it means
 * that a new frame is due, the state in which the constructor and Seek leave a stereo stream. An
 * empty channels_ marks any other stream, which reads as silence.
 */
#include "audio/stream/vocal_reduction.h"

#include "audio/stream/time_stretch_frame.h"

#include <algorithm>
#include <bit>
#include <cmath>

// At 44100, v is 8820 and the target 8820 - 2205 = 6615, so n doubles up to 8192. It must be a
// power of two, because the constructor passes its bit position to the FFT.
int64_t VocalReductionFrameSize(int32_t rate)
{
    const int64_t v = rate / 5;
    int64_t n = 8;
    while (n < v - (v >> 2))
        n <<= 1;
    return n;
}

float VocalPanEstimate(float lre, float lim, float rre, float rim)
{
    const float a = std::sqrt(lre * lre + lim * lim);
    const float b = std::sqrt(rre * rre + rim * rim);
    // The magnitude of this product equals a * b, so x is (a - b)^2 / (a^2 + b^2) and phase plays
    // no part. Magnitudes 2 and 1 give 1 - 4 / 5 = 0.2, returned as -0.2 because the left is
    // stronger.
    const float cre = lre * rre + lim * rim;
    const float cim = lim * rre - lre * rim;
    const float cross = std::sqrt(cre * cre + cim * cim);
    const float energy = a * a + b * b;
    if (energy == 0.0f)
        return std::nanf("");
    const float x = 1.0f - 2.0f * cross / energy;
    return b < a ? -x : x;
}

namespace {

// g0 is log(depth) / width^2, which ProcessFrame computes once per frame. With depth 0.9 and width
// 0.1, a distance of 0.1 gives 1 - 0.9 = 0.1, which is -20 dB, and 0.2 gives 1 - 0.9^4, about
// 0.34.
float MaskWithGain(float p, double centre, double g0)
{
    if (std::isnan(p))
        return 1.0f;
    const auto d = static_cast<float>(static_cast<double>(p) - centre);
    const double e = g0 * static_cast<double>(d) * static_cast<double>(d);
    if (std::isnan(e))
        return 1.0f;
    return 1.0f - static_cast<float>(std::exp(e));
}

} // namespace

float VocalReductionMask(float p, double centre, double width, double depth)
{
    return MaskWithGain(p, centre, std::log(depth) / (width * width));
}

LVocalReductionSource::LVocalReductionSource(const LSoundSource& input,
                                             const VocalReductionSettings& settings)
    : LSoundFilterSource(input)
{
    const int32_t rate = input.IsEmpty() ? kDefaultSampleRate : GetRate();
    n_ = VocalReductionFrameSize(rate);
    hop_ = n_ / 2;
    fft_.Init(static_cast<uint64_t>(std::countr_zero(static_cast<uint64_t>(n_))));
    window_ = MakeHammingWindow(static_cast<uint64_t>(n_));
    // The frames are crossfaded without a synthesis window: what the mask
    // keeps would come out at (1 - w) h(j) + w h(j + hop), which falls to
    // 0.54 in the middle of every hop (a tremolo at rate / hop). Dividing by
    // that fixed curve lets kept content pass unchanged.
    inverseGain_.resize(static_cast<size_t>(hop_));
    for (int64_t j = 0; j < hop_; ++j) {
        const auto w = static_cast<float>(static_cast<double>(hop_ - j) / static_cast<double>(hop_));
        const float gain =
            (1.0f - w) * window_[static_cast<size_t>(j)] + w * window_[static_cast<size_t>(j + hop_)];
        inverseGain_[static_cast<size_t>(j)] = 1.0f / std::max(gain, 0.54f);
    }
    // Returning before this constructor reads anything leaves the input where it was, so
    // CreateVocalReductionSource can hand it back.
    if (GetChannels() != 2) {
        SetStatus(kStreamNoChannels);
        return;
    }
    centre_ = settings.pan / 100.0;
    width_ = settings.width / 1000.0;
    // Levels above 0 dB would make the depth negative; they leave the audio as is.
    depth_ = std::max(0.0, 1.0 - std::pow(10.0, settings.level / 20.0));
    bass_ = settings.bass;
    // receiving points into the vector itself, so the size is final before the pointers are set;
    // growing it later would leave them dangling.
    channels_.resize(2);
    for (Channel& c : channels_) {
        c.a = LFFTBuffer(static_cast<uint64_t>(n_));
        c.b = LFFTBuffer(static_cast<uint64_t>(n_));
        c.previous = c.a.real.data();
        c.current = c.b.real.data();
        c.receiving = &c.b;
    }
    samples_.assign(static_cast<size_t>(n_) * 2, 0.0f);
    // Fills the second half only: the first ProcessFrame moves it to the front and reads the next
    // half behind it.
    ReadInput(samples_.data() + hop_ * 2, n_ - hop_);
    read_index_ = hop_;
}

int64_t LVocalReductionSource::FirstMaskedBin() const
{
    if (rate_ <= 0)
        return 0;
    // With 8192 bins, 8192 * 200 / 44100 is 37.15, so bin 38 is the first at or above 200 Hz.
    return static_cast<int64_t>(std::ceil(static_cast<double>(n_) * bass_ / static_cast<double>(rate_)));
}

void LVocalReductionSource::ReadInput(float* at, int64_t frames)
{
    if (input_.IsEmpty())
        return;
    for (int64_t done = 0; done < frames;) {
        const int64_t n = std::min(kStreamBlockFrames, frames - done);
        input_->Read(at + done * 2, n);
        done += n;
    }
    if (input_->GetStatus() != kStreamOk && GetStatus() == kStreamOk)
        SetStatus(input_->GetStatus());
}

void LVocalReductionSource::ProcessFrame()
{
    std::copy(samples_.begin() + hop_ * 2, samples_.end(), samples_.begin());
    ReadInput(samples_.data() + (n_ - hop_) * 2, hop_);
    for (int c = 0; c < 2; ++c) {
        Channel& ch = channels_[static_cast<size_t>(c)];
        // The two buffers swap roles: the frame made last becomes previous, and the older one is
        // overwritten.
        if (ch.previous != ch.a.real.data()) {
            ch.previous = ch.a.real.data();
            ch.receiving = &ch.b;
        } else {
            ch.previous = ch.b.real.data();
            ch.receiving = &ch.a;
        }
        ch.current = ch.receiving->real.data();
        ch.receiving->LoadWindowedChannel(samples_.data(), static_cast<uint64_t>(n_), window_.data(), 2, c);
        fft_.Forward(ch.receiving->real.data(), ch.receiving->imag.data());
    }
    const int64_t k0 = FirstMaskedBin();
    if (k0 < n_) {
        const double g0 = std::log(depth_) / (width_ * width_);
        LFFTBuffer& l = *channels_[0].receiving;
        LFFTBuffer& r = *channels_[1].receiving;
        for (int64_t k = std::max<int64_t>(k0, 0); k < n_; ++k) {
            const float p = VocalPanEstimate(l.real[k], l.imag[k], r.real[k], r.imag[k]);
            const float mask = MaskWithGain(p, centre_, g0);
            l.real[k] *= mask;
            l.imag[k] *= mask;
            r.real[k] *= mask;
            r.imag[k] *= mask;
        }
    }
    for (Channel& ch : channels_) {
        // Masking up to n_ also scales the mirror images of the untouched bass bins, which breaks
        // the conjugate symmetry. It has to be restored before the inverse, because only the real
        // part is used afterwards.
        MirrorConjugateSpectrum(ch.receiving->real.data(), ch.receiving->imag.data(), n_);
        fft_.Inverse(ch.receiving->real.data(), ch.receiving->imag.data());
    }
}

void LVocalReductionSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    if (channels_.empty()) {
        std::fill(buffer, buffer + frames * GetChannels(), 0.0f);
        return;
    }
    LSoundTime done = 0;
    while (done < frames) {
        int64_t avail = hop_ - read_index_;
        while (avail <= 0) {
            ProcessFrame();
            read_index_ -= hop_;
            avail = hop_ - read_index_;
        }
        const int64_t m = std::min(avail, frames - done);
        for (int c = 0; c < 2; ++c) {
            const float* cur = channels_[static_cast<size_t>(c)].current;
            const float* prev = channels_[static_cast<size_t>(c)].previous;
            for (int64_t i = 0; i < m; ++i) {
                // w follows the place in the hop, not in the request, so a fade continues across
                // calls. With a hop of 4 it takes 1, 0.75, 0.5 and 0.25. The previous frame began
                // a hop earlier, so the same moment lies hop_ further on in it.
                const auto w = static_cast<float>(static_cast<double>(avail - i) / static_cast<double>(hop_));
                buffer[(done + i) * 2 + c] =
                    ((1.0f - w) * cur[read_index_ + i] + w * prev[read_index_ + hop_ + i]) *
                    inverseGain_[static_cast<size_t>(read_index_ + i)];
            }
        }
        read_index_ += m;
        done += m;
    }
}

void LVocalReductionSource::ClearFrames()
{
    for (Channel& c : channels_) {
        std::fill(c.a.real.begin(), c.a.real.end(), 0.0f);
        std::fill(c.b.real.begin(), c.b.real.end(), 0.0f);
    }
    std::fill(samples_.begin(), samples_.end(), 0.0f);
}

void LVocalReductionSource::Seek(LSoundTime frame)
{
    if (input_.IsEmpty())
        return;
    if (channels_.empty()) {
        input_->Seek(frame);
        return;
    }
    // The output at frame + j crossfades the frame starting at frame with the
    // one a hop earlier: prime that earlier one first. Before the start of the
    // sound there is silence.
    ClearFrames();
    const int64_t start = frame - hop_;
    // lead counts the silent frames before the start of the sound. With a hop of 4096 and frame
    // 1000, start is -3096: 3096 cleared frames stay, 1000 are read from position 0, and
    // ProcessFrame adds the next 4096.
    const int64_t lead = std::clamp<int64_t>(-start, 0, n_ - hop_);
    input_->Seek(std::max<int64_t>(start, 0));
    ReadInput(samples_.data() + (hop_ + lead) * 2, n_ - hop_ - lead);
    ProcessFrame();
    read_index_ = hop_;
}

void CreateVocalReductionSource(LSoundSource& out, const LSoundSource& input,
                                const VocalReductionSettings& settings)
{
    auto* s = new LVocalReductionSource(input, settings);
    if (s->GetStatus() == kStreamNoChannels) {
        delete s;
        out = input;
        return;
    }
    out = LSoundSource(s);
}
