#include "audio/stream/time_stretch_frame.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

void SwapHalves(float* re, int64_t n)
{
    const int64_t h = n / 2;
    for (int64_t i = 0; i < h; ++i)
        std::swap(re[i], re[i + h]);
}

double Omega(int64_t k, int64_t n)
{
    return 2.0 * kPi * static_cast<double>(k) / static_cast<double>(n);
}

} // namespace

LTimeStretchChannel::LTimeStretchChannel(int64_t n)
    : pair_a(n), pair_b(n), previous(pair_a.real.data()), current(pair_b.real.data()), prev_phase(n / 2),
      synth_phase(n / 2), prev_peaks(n / 2), prev_region_map(n / 2), transient_marks(n / 2),
      prev_frequency(n / 2), prev_magnitude(n / 2)
{
}

bool LTimeStretchAnalysis::Init(int64_t size)
{
    n = size;
    half = n / 2;
    if (!fft.Init(static_cast<uint64_t>(std::countr_zero(static_cast<uint64_t>(n)))))
        return false;
    window.resize(n);
    weighted_window.resize(n);
    for (int64_t i = 0; i < n; ++i) {
        window[i] = static_cast<float>((1.0 - std::cos(2.0 * kPi * i / n)) / 2.0);
        weighted_window[i] = static_cast<float>(i) * window[i];
    }
    magnitude.assign(half, 0.0);
    phase.assign(half, 0.0);
    bounds.assign(half + 1, 0);
    frequency.assign(half, 0.0);
    peaks.assign(half, 0);
    region_map.assign(half, 0);
    transient.assign(half, 0.0);
    unwrapped.assign(half, 0.0);
    return true;
}

double Princarg(double x)
{
    const double y = std::fmod(x + kPi, 2.0 * kPi);
    return y < 0 ? y + kPi : y - kPi;
}

void FindSpectralPeaks(const double* magnitude, int64_t n, int32_t* peaks, int32_t* count, int8_t threshold)
{
    *count = 0;
    if (n < 3)
        return;
    std::vector<double> diff(n, 0.0);
    double max = magnitude[0];
    for (int64_t k = 1; k < n; ++k) {
        diff[k] = magnitude[k] - magnitude[k - 1];
        max = std::max(max, magnitude[k]);
    }
    for (int64_t k = 2; k < n; ++k) {
        const bool candidate = diff[k] < 0 && (diff[k - 1] > 0 || (diff[k - 1] == 0 && diff[k - 2] > 0));
        if (!candidate)
            continue;
        double level = 20.0 * std::log10(magnitude[k] / max);
        level = std::clamp(std::round(level), -127.0, 127.0);
        if (std::isnan(level))
            level = -127.0;
        if (level > threshold)
            peaks[(*count)++] = static_cast<int32_t>(k - 1);
    }
}

void AnalysePeakRegions(LTimeStretchAnalysis& an, LTimeStretchChannel& ch)
{
    const double hi = static_cast<double>(an.hi);
    for (int64_t k = 0; k < an.half; ++k) {
        const double w = Omega(k, an.n);
        an.frequency[k] = Princarg(an.phase[k] - ch.prev_phase[k] - w * hi) / hi + w;
    }
    const int32_t count = an.peak_count;
    an.bounds[0] = 1;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const int32_t p = an.peaks[i];
        const int32_t q = an.peaks[i + 1];
        int32_t bound = q;
        for (int32_t j = p + 1; j < q; ++j) {
            if (std::fabs(an.frequency[j] - an.frequency[q]) <=
                std::fabs(an.frequency[j] - an.frequency[p])) {
                bound = j;
                break;
            }
        }
        an.bounds[i + 1] = bound;
    }
    an.bounds[count] = static_cast<int32_t>(an.half);
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = an.bounds[i]; j < an.bounds[i + 1]; ++j)
            an.region_map[j] = i;
}

void PropagatePhases(LTimeStretchAnalysis& an, LFFTBuffer& pair, LTimeStretchChannel& ch)
{
    const double hi = static_cast<double>(an.hi);
    const double ho = static_cast<double>(an.ho);
    for (int64_t k = 1; k < an.half; ++k) {
        const double w = Omega(k, an.n);
        const double f = Princarg(an.phase[k] - ch.prev_phase[k] - w * hi) / hi + w;
        const double s = ch.synth_phase[k] + f * ho;
        pair.real[k] = static_cast<float>(std::cos(s) * an.magnitude[k]);
        pair.imag[k] = static_cast<float>(std::sin(s) * an.magnitude[k]);
        ch.synth_phase[k] = static_cast<float>(s);
        ch.prev_phase[k] = static_cast<float>(an.phase[k]);
    }
}

void PropagateLockedPhases(LTimeStretchAnalysis& an, LFFTBuffer& pair, const float* frames, int stride,
                           int channel, LTimeStretchChannel& ch)
{
    const int64_t n = an.n;
    LFFTBuffer weighted(n);
    weighted.LoadWindowedChannel(frames, n, an.weighted_window.data(), stride, channel);
    SwapHalves(weighted.real.data(), n);
    an.fft.Forward(weighted.real.data(), weighted.imag.data());

    const int32_t count = an.peak_count;
    for (int32_t r = 0; r < count; ++r) {
        double num = 0.0;
        double den = 0.0;
        for (int32_t j = an.bounds[r]; j < an.bounds[r + 1]; ++j) {
            num += weighted.real[j] * pair.real[j] + weighted.imag[j] * pair.imag[j];
            den += pair.real[j] * pair.real[j] + pair.imag[j] * pair.imag[j];
        }
        an.transient[r] = num / (static_cast<double>(n) * den);
    }

    if (ch.first_frame) {
        std::copy(an.peaks.begin(), an.peaks.end(), ch.prev_peaks.begin());
        std::copy(an.region_map.begin(), an.region_map.end(), ch.prev_region_map.begin());
        ch.first_frame = 0;
    }

    double offset = 0.0;
    for (int64_t k = 0; k + 1 < an.half; ++k) {
        const double d = an.phase[k + 1] - an.phase[k];
        an.unwrapped[k] = an.phase[k] + offset;
        if (d > kPi)
            offset -= 2.0 * kPi;
        else if (d < -kPi)
            offset += 2.0 * kPi;
    }
    an.unwrapped[an.half - 1] = an.phase[an.half - 1] + offset;

    const double hi = static_cast<double>(an.hi);
    const double ho = static_cast<double>(an.ho);
    const double beta = (ho / hi) / 3.0 + 2.0 / 3.0;
    for (int32_t r = 0; r < count; ++r) {
        const int32_t p = an.peaks[r];
        const int32_t q = ch.prev_peaks[ch.prev_region_map[p]];
        const double wp = Omega(p, n);
        const double fp = Princarg(an.phase[p] - ch.prev_phase[q] - wp * hi) / hi + wp;
        const double peak_phase = fp * ho + ch.synth_phase[q];
        const double t = an.transient[r];
        // A region without energy has no measure: neither hold nor reset.
        const bool defined = !std::isnan(t);
        const bool hold = defined && t > 0.7;
        if (hold)
            ch.transient_marks[p] = 1;
        for (int32_t j = an.bounds[r]; j < an.bounds[r + 1]; ++j) {
            double phi;
            double m;
            if (hold) {
                phi = ch.prev_frequency[j] * static_cast<float>(ho) + ch.synth_phase[j];
                m = ch.prev_magnitude[j];
            } else {
                phi = (an.unwrapped[j] - an.unwrapped[p]) * beta + peak_phase;
                m = an.magnitude[j];
            }
            pair.real[j] = static_cast<float>(std::cos(phi) * m);
            pair.imag[j] = static_cast<float>(std::sin(phi) * m);
            ch.synth_phase[j] = static_cast<float>(phi);
            ch.prev_phase[j] = static_cast<float>(an.phase[j]);
            ch.prev_frequency[j] = static_cast<float>(fp);
            ch.prev_magnitude[j] = static_cast<float>(an.magnitude[j]);
        }
        if (defined && !hold && ch.transient_marks[q]) {
            for (int32_t j = an.bounds[r]; j < an.bounds[r + 1]; ++j) {
                ch.synth_phase[j] = 0.0f;
                ch.prev_phase[j] = 0.0f;
            }
            ch.transient_marks[q] = 0;
        }
    }
    std::copy(an.peaks.begin(), an.peaks.end(), ch.prev_peaks.begin());
    std::copy(an.region_map.begin(), an.region_map.end(), ch.prev_region_map.begin());
}

void MirrorConjugateSpectrum(float* re, float* im, int64_t n)
{
    for (int64_t k = n / 2 + 1; k < n; ++k) {
        re[k] = re[n - k];
        im[k] = -im[n - k];
    }
}

void LTimeStretchAnalysis::ProcessChannel(LTimeStretchChannel& ch, LFFTBuffer& pair, const float* frames,
                                          int stride, int channel)
{
    float* re = pair.real.data();
    float* im = pair.imag.data();
    pair.LoadWindowedChannel(frames, n, window.data(), stride, channel);
    SwapHalves(re, n);
    fft.Forward(re, im);
    for (int64_t k = 0; k < half; ++k) {
        magnitude[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
        phase[k] = std::atan2(im[k], re[k]);
    }
    FindSpectralPeaks(magnitude.data(), half, peaks.data(), &peak_count, -40);
    AnalysePeakRegions(*this, ch);
    if (peak_count == 0) {
        PropagatePhases(*this, pair, ch);
        ch.first_frame = 1;
    } else {
        PropagateLockedPhases(*this, pair, frames, stride, channel, ch);
    }
    MirrorConjugateSpectrum(re, im, n);
    fft.Inverse(re, im);
    SwapHalves(re, n);
    const float g =
        static_cast<float>(1.0 / std::sqrt(2.0 * static_cast<double>(n) / static_cast<double>(hi)) + 1.2);
    for (int64_t i = 0; i < n; ++i)
        re[i] *= window[i] * g;
}
