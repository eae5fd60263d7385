#include "audio/stream/time_stretch_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

TEST(TimeStretchFrame, PrincargTable)
{
    const double cases[][2] = {
        {kPi, -kPi}, {1.5 * kPi, -0.5 * kPi}, {-1.5 * kPi, 0.5 * kPi}, {0.25, 0.25}, {7 * kPi, -kPi},
    };
    for (auto& c : cases)
        EXPECT_NEAR(Princarg(c[0]), c[1], 1e-12) << c[0];
}

// Far from zero the turns must come off without leaving more than double
// rounding behind (the phases of a long stretch run into the thousands).
TEST(TimeStretchFrame, PrincargAgreesWithFmodFarFromZero)
{
    for (double x = -20000.0; x < 20000.0; x += 0.731) {
        const double y = std::fmod(x + kPi, 2 * kPi);
        const double want = y < 0 ? y + kPi : y - kPi;
        const double got = Princarg(x);
        ASSERT_GE(got, -kPi) << x;
        ASSERT_LT(got, kPi) << x;
        ASSERT_NEAR(got, want, 1e-11) << x;
    }
}

// The library's atan2 in double is the oracle: the result may differ by the
// rounding of a float (two units in the last place), and signed zeros and
// axes give exactly what atan2 gives.
TEST(TimeStretchFrame, PhaseAngleMatchesAtan2)
{
    const float edges[][2] = {
        {0.0f, 1.0f}, {-0.0f, 1.0f}, {0.0f, -1.0f}, {-0.0f, -1.0f}, {0.0f, 0.0f},  {-0.0f, 0.0f},
        {0.0f, -0.0f}, {-0.0f, -0.0f}, {1.0f, 0.0f}, {-1.0f, 0.0f}, {1.0f, 1.0f},  {-1.0f, -1.0f},
        {1e-30f, -1.0f}, {-1e-30f, -1.0f}, {3.0f, -1e-20f}, {1e20f, 1e-20f}, {1e-38f, 3e-39f},
    };
    for (const auto& e : edges) {
        const float want = std::atan2(e[0], e[1]);
        EXPECT_NEAR(PhaseAngle(e[0], e[1]), want, 2.5e-7) << e[0] << ", " << e[1];
        EXPECT_EQ(std::signbit(PhaseAngle(e[0], e[1])), std::signbit(want)) << e[0] << ", " << e[1];
    }
    double worstUlps = 0;
    for (int i = 0; i < 4096; ++i) {
        const double theta = -kPi + 2 * kPi * (i + 0.37) / 4096;
        for (float r : {1e-6f, 0.7f, 3e4f}) {
            const float y = float(r * std::sin(theta));
            const float x = float(r * std::cos(theta));
            const double want = std::atan2(double(y), double(x));
            const double ulp = std::nextafter(std::fabs(float(want)), 4.0f) - std::fabs(float(want));
            worstUlps = std::max(worstUlps, std::fabs(PhaseAngle(y, x) - want) / ulp);
        }
    }
    EXPECT_LE(worstUlps, 2.0);
}

TEST(TimeStretchFrame, PeaksAreMeasuredOnTheNextBin)
{
    struct Case
    {
        std::vector<double> mag;
        int8_t threshold;
        std::vector<int32_t> peaks;
    };
    const Case cases[] = {
        {{0, 1, 3, 2, 2, 5, 1}, -40, {2, 5}},
        {{0, 1, 3, 2, 2, 5, 1}, -14, {2}}, // bin 5 sits at -14 dB, not above
        {{0, 1, 3, 2, 2, 5, 1}, -9, {2}},
        {{0, 1, 3, 2, 2, 5, 1}, -8, {}}, // bin 2 sits at -8 dB
        {{0, 2, 2, 1}, -7, {2}},         // plateau: the second bin, -6 dB
        {{0, 2, 2, 1}, -6, {}},
        {{0, 10, 100, 0.5, 0.1}, -40, {}}, // bin 3 lies 46 dB down
        {{0, 0, 0, 0}, -40, {}},
        {{1, 0}, -40, {}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> peaks(c.mag.size());
        int32_t count = -1;
        FindSpectralPeaks(c.mag.data(), static_cast<int64_t>(c.mag.size()), peaks.data(), &count,
                          c.threshold);
        peaks.resize(count);
        EXPECT_EQ(peaks, c.peaks) << c.mag.size() << " " << int(c.threshold);
    }
}

TEST(TimeStretchFrame, RegionsSplitWhereFrequenciesTurnToTheUpperPeak)
{
    LTimeStretchAnalysis an;
    ASSERT_TRUE(an.Init(64));
    an.hi = 1;
    an.ho = 1;
    LTimeStretchChannel ch(64);
    auto omega = [](int k) { return 2 * kPi * k / 64; };
    for (int k = 0; k < 32; ++k)
        an.phase[k] = omega(k); // frequency = its own bin
    for (int k = 11; k <= 14; ++k)
        an.phase[k] = omega(10);
    for (int k = 15; k < 20; ++k)
        an.phase[k] = omega(20);
    an.peaks[0] = 10;
    an.peaks[1] = 20;
    an.peak_count = 2;
    AnalysePeakRegions(an, ch);
    EXPECT_EQ(an.bounds[0], 1);
    EXPECT_EQ(an.bounds[1], 15);
    EXPECT_EQ(an.bounds[2], 32);
    EXPECT_EQ(an.region_map[14], 0);
    EXPECT_EQ(an.region_map[15], 1);
    EXPECT_EQ(an.region_map[31], 1);
}

TEST(TimeStretchFrame, MirrorAndPlainPropagation)
{
    std::vector<float> re{0, 1, 2, 3, 4, 9, 9, 9}, im{0, 5, 6, 7, 8, 9, 9, 9};
    MirrorConjugateSpectrum(re.data(), im.data(), 8);
    EXPECT_EQ(re, (std::vector<float>{0, 1, 2, 3, 4, 3, 2, 1}));
    EXPECT_EQ(im, (std::vector<float>{0, 5, 6, 7, 8, -7, -6, -5}));

    // Plain propagation advances each bin's phase by its frequency times Ho.
    LTimeStretchAnalysis an;
    ASSERT_TRUE(an.Init(16));
    an.hi = 2;
    an.ho = 4;
    LTimeStretchChannel ch(16);
    LFFTBuffer pair(16);
    for (int k = 0; k < 8; ++k) {
        an.magnitude[k] = 1.0;
        an.phase[k] = 2 * kPi * k / 16 * 2; // exactly the bin frequency
    }
    PropagatePhases(an, pair, ch);
    for (int k = 1; k < 8; ++k) {
        const double s = 2 * kPi * k / 16 * 4;
        EXPECT_NEAR(pair.real[k], std::cos(s), 1e-5) << k;
        EXPECT_NEAR(pair.imag[k], std::sin(s), 1e-5) << k;
        EXPECT_NEAR(ch.prev_phase[k], an.phase[k], 1e-6);
    }
}

TEST(TimeStretchFrame, LoadWindowedChannel)
{
    const float frames[] = {1, 10, 2, 20, 3, 30};
    const float window[] = {0.5f, 1.0f, 2.0f};
    LFFTBuffer b(3);
    b.imag = {7, 7, 7};
    b.LoadWindowedChannel(frames, 3, window, 2, 1);
    EXPECT_EQ(b.real, (std::vector<float>{5, 20, 60}));
    EXPECT_EQ(b.imag, (std::vector<float>{0, 0, 0}));
    LFFTBuffer::LoadWindowedChannel(nullptr, b.imag.data(), frames, 3, window, 2, 0); // nothing happens
}

} // namespace

namespace {

// Runs the analysis steps before propagation over an impulse at `at`, with
// one region (bins 1 .. 7) around a peak at bin 3.
void AnalyseImpulse(LTimeStretchAnalysis& an, LFFTBuffer& pair, std::vector<float>& frame, int at)
{
    std::fill(frame.begin(), frame.end(), 0.0f);
    frame[at] = 1.0f;
    pair.LoadWindowedChannel(frame.data(), 16, an.window.data(), 1, 0);
    for (int i = 0; i < 8; ++i)
        std::swap(pair.real[i], pair.real[i + 8]);
    an.fft.Forward(pair.real.data(), pair.imag.data());
    for (int k = 0; k < 8; ++k) {
        an.magnitude[k] = std::hypot(pair.real[k], pair.imag[k]);
        an.phase[k] = std::atan2(pair.imag[k], pair.real[k]);
    }
    an.peak_count = 1;
    an.peaks[0] = 3;
    an.bounds[0] = 1;
    an.bounds[1] = 8;
    for (int j = 1; j < 8; ++j)
        an.region_map[j] = 0;
}

TEST(TimeStretchFrame, OnsetLateInTheFrameHoldsThenResetsPhases)
{
    LTimeStretchAnalysis an;
    ASSERT_TRUE(an.Init(16));
    an.hi = 2;
    an.ho = 2;
    LTimeStretchChannel ch(16);
    LFFTBuffer pair(16);
    std::vector<float> frame(16);
    for (int j = 0; j < 8; ++j) {
        ch.prev_magnitude[j] = 0.25f;
        ch.synth_phase[j] = 1.0f;
    }

    // Energy at 14/16 of the frame: the region keeps the previous magnitudes.
    AnalyseImpulse(an, pair, frame, 14);
    PropagateLockedPhases(an, pair, frame.data(), 1, 0, ch);
    EXPECT_EQ(ch.transient_marks[3], 1);
    for (int j = 1; j < 8; ++j) {
        EXPECT_NEAR(std::hypot(pair.real[j], pair.imag[j]), 0.25, 1e-6) << j;
        EXPECT_NEAR(ch.prev_magnitude[j], an.magnitude[j], 1e-6);
    }

    // Energy early in the next frame: current magnitudes, phases start again.
    AnalyseImpulse(an, pair, frame, 4);
    PropagateLockedPhases(an, pair, frame.data(), 1, 0, ch);
    EXPECT_EQ(ch.transient_marks[3], 0);
    for (int j = 1; j < 8; ++j) {
        EXPECT_NEAR(std::hypot(pair.real[j], pair.imag[j]), an.magnitude[j], 1e-6) << j;
        EXPECT_EQ(ch.synth_phase[j], 0.0f);
        EXPECT_EQ(ch.prev_phase[j], 0.0f);
    }
}

} // namespace
