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

// cos and sin of a phase that may have run far from zero: the turns come off
// in double, so the float evaluation keeps the accuracy a float result has.
inline void SinCos(double phase, float* sine, float* cosine)
{
    sincosf(static_cast<float>(Princarg(phase)), sine, cosine);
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
    omega.resize(half);
    for (int64_t k = 0; k < half; ++k)
        omega[k] = Omega(k, n);
    weighted = LFFTBuffer(static_cast<uint64_t>(n));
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

float PhaseAngle(float y, float x)
{
    // atan on [0, 1], shifted by pi/4 above tan(pi/8), then an odd minimax
    // polynomial; double arithmetic keeps the result within float rounding.
    const double ax = std::fabs(static_cast<double>(x));
    const double ay = std::fabs(static_cast<double>(y));
    const double big = std::max(ax, ay);
    double a = big == 0.0 ? 0.0 : std::min(ax, ay) / big;
    double angle = 0.0;
    if (a > 0.41421356237309503) {
        angle = kPi / 4;
        a = (a - 1.0) / (a + 1.0);
    }
    const double z = a * a;
    angle += (((8.05374449538e-2 * z - 1.38776856032e-1) * z + 1.99777106478e-1) * z - 3.33329491539e-1) * z * a + a;
    if (ay > ax)
        angle = kPi / 2 - angle;
    if (std::signbit(x))
        angle = kPi - angle;
    return std::copysign(static_cast<float>(angle), y);
}

double Princarg(double x)
{
    // Whole turns off by floor, not fmod: the same value, a fraction of the cost.
    constexpr double kTwoPi = 2.0 * kPi;
    double y = x - kTwoPi * std::floor((x + kPi) * (1.0 / kTwoPi));
    if (y >= kPi)
        y -= kTwoPi;
    else if (y < -kPi)
        y += kTwoPi;
    return y;
}

void FindSpectralPeaks(const double* magnitude, int64_t n, int32_t* peaks, int32_t* count, int8_t threshold)
{
    *count = 0;
    if (n < 3)
        return;
    double max = magnitude[0];
    for (int64_t k = 1; k < n; ++k)
        max = std::max(max, magnitude[k]);
    // diff[k] = magnitude[k] - magnitude[k - 1], with diff[0] = 0.
    for (int64_t k = 2; k < n; ++k) {
        const double d0 = magnitude[k] - magnitude[k - 1];
        const double d1 = magnitude[k - 1] - magnitude[k - 2];
        const double d2 = k >= 3 ? magnitude[k - 2] - magnitude[k - 3] : 0.0;
        const bool candidate = d0 < 0 && (d1 > 0 || (d1 == 0 && d2 > 0));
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
        const double w = an.omega[k];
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
        const double w = an.omega[k];
        const double f = Princarg(an.phase[k] - ch.prev_phase[k] - w * hi) / hi + w;
        const double s = ch.synth_phase[k] + f * ho;
        float sine;
        float cosine;
        SinCos(s, &sine, &cosine);
        pair.real[k] = static_cast<float>(cosine * an.magnitude[k]);
        pair.imag[k] = static_cast<float>(sine * an.magnitude[k]);
        ch.synth_phase[k] = static_cast<float>(s);
        ch.prev_phase[k] = static_cast<float>(an.phase[k]);
    }
}

void PropagateLockedPhases(LTimeStretchAnalysis& an, LFFTBuffer& pair, const float* frames, int stride,
                           int channel, LTimeStretchChannel& ch)
{
    const int64_t n = an.n;
    LFFTBuffer& weighted = an.weighted;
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
        const double wp = an.omega[p];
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
            float sine;
            float cosine;
            SinCos(phi, &sine, &cosine);
            pair.real[j] = static_cast<float>(cosine * m);
            pair.imag[j] = static_cast<float>(sine * m);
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
        phase[k] = PhaseAngle(im[k], re[k]);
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
