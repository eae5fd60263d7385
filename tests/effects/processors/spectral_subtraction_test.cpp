// Spectral subtraction set-up: the frame sizes and bin limits per rate, the
// spreading and sharpening matrices against their formulas at chosen cells,
// the window, the cleared buffers and weights, and that a second set-up
// replaces every array.

#include "effects/processors/spectral_subtraction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One row per sample rate with the values Init must settle on: transform length n, first bin
// lowBin and matrix side m.
struct SizeCase
{
    int32_t rate;
    uint64_t n;
    uint64_t lowBin;
    uint64_t m;
};

// Each row's lowBin and m equal 200 Hz and 4000 Hz divided by the bin width rate / n, rounded to
// nearest. At 48000 the width is 11.72 Hz, so 17.07 gives 17 and 341.33 gives 341; at 8000 it is
// 7.8125 Hz, so 25.6 gives 26 and 4000 Hz lands exactly on 512, which is n / 2.
constexpr SizeCase kSizes[] = {
    {8000, 1024, 26, 512},  {22050, 2048, 19, 372}, {44100, 4096, 19, 372},
    {48000, 4096, 17, 341}, {96000, 8192, 17, 341}, {192000, 8192, 9, 171},
};

double BinFrequency(uint64_t b, int32_t rate, uint64_t n)
{
    return static_cast<double>(b) * rate / static_cast<double>(n);
}

// Takes and returns Hz; at 1000 Hz it is 28.52 + 93.39 + 6.23 = 128.14. It stays above zero for f
// >= 0, so the divisions by it below are sound even for bin 0.
double Bandwidth(double f)
{
    return 28.52 + 0.09339 * f + 6.23e-6 * f * f;
}

TEST(SpectralSubtractionSetUp, SizesFollowTheRate)
{
    for (const SizeCase& c : kSizes) {
        SpectralSubtractionState state;
        ASSERT_TRUE(state.Init(c.rate, 2)) << c.rate;
        EXPECT_EQ(state.N(), c.n) << c.rate;
        EXPECT_EQ(state.Transform().Size(), c.n) << c.rate;
        EXPECT_EQ(state.LowBin(), c.lowBin) << c.rate;
        EXPECT_EQ(state.M(), c.m) << c.rate;
        EXPECT_EQ(state.Channels(), 2) << c.rate;
    }
}

TEST(SpectralSubtractionSetUp, MatricesMatchTheAuditoryModel)
{
    for (const SizeCase& c : kSizes) {
        SpectralSubtractionState state;
        ASSERT_TRUE(state.Init(c.rate, 1));
        const uint64_t m = state.M();
        const double* spread = state.Spreading();
        const double* sharp = state.Sharpening();
        for (uint64_t j = 0; j < m; ++j) {
            // On the diagonal the distance is 0, so the formula below collapses to (1 + 0) *
            // exp(0) = 1, and the sharpening one to 0.3989 * (1 - 0.5).
            EXPECT_DOUBLE_EQ(spread[j * m + j], 1.0) << c.rate << " bin " << j;
            EXPECT_NEAR(sharp[j * m + j], 0.3989 * 0.5, 1e-12) << c.rate << " bin " << j;
        }
        // Cells near and far from the diagonal, both sides, first and last rows.
        const uint64_t rows[] = {0, 1, m / 3, m / 2, m - 1};
        // Offsets that leave the matrix are skipped: row 0 keeps only the positive ones, row m - 1
        // only the negative ones.
        const int64_t offsets[] = {-40, -3, -1, 1, 2, 7, 100};
        for (uint64_t j : rows) {
            const double fj = BinFrequency(j, c.rate, c.n);
            const double ej = Bandwidth(fj);
            for (int64_t d : offsets) {
                const int64_t i = static_cast<int64_t>(j) + d;
                if (i < 0 || i >= static_cast<int64_t>(m))
                    continue;
                const double fi = BinFrequency(static_cast<uint64_t>(i), c.rate, c.n);
                // At 8000, row 0 and column 1 are 7.8125 Hz apart with a bandwidth of 28.52, so a
                // is about 1.096 and the spreading cell about 0.70.
                const double a = 4.0 * std::fabs(fi - fj) / ej;
                const double z = (fi - fj) * 2.7191 / ej;
                EXPECT_NEAR(spread[j * m + i], (1 + a) * std::exp(-a), 1e-12)
                    << c.rate << " " << j << "," << i;
                EXPECT_NEAR(sharp[j * m + i], 0.3989 * (std::exp(-z * z / 2) - 0.5 * std::exp(-z * z / 8)),
                            1e-12)
                    << c.rate << " " << j << "," << i;
            }
        }
        // Row = centre bin: the bandwidth is the centre's, so the matrix is
        // not symmetric away from the diagonal.
        if (m > 50) {
            // Both cells lie 40 bins from their centre, but row 50 divides by a wider band and so
            // decays less. At 8000, a is about 19 there against about 35 in row 10.
            EXPECT_GT(spread[50 * m + 10], spread[10 * m + 50]) << c.rate;
        }
    }
}

TEST(SpectralSubtractionSetUp, WindowBuffersAndWeights)
{
    SpectralSubtractionState state;
    ASSERT_TRUE(state.Init(44100, 3));
    const uint64_t n = state.N();
    const double pi = std::acos(-1.0);
    // The cosine's period is n, not n - 1: sample 0 is 0.08, sample n / 2 is 1.0, and the last
    // sample is not a repeat of the first.
    for (uint64_t k : {uint64_t{0}, uint64_t{1}, n / 4, n / 2, n - 1})
        EXPECT_NEAR(state.Window()[k], 0.54 - 0.46 * std::cos(2 * pi * k / n), 1e-6) << k;
    for (uint64_t k = 0; k < n; ++k) {
        ASSERT_EQ(state.Real()[k], 0.0f);
        ASSERT_EQ(state.Imaginary()[k], 0.0f);
    }
    for (uint64_t b = 0; b < n / 2; ++b)
        ASSERT_EQ(state.BinWeights()[b], 1.0) << b;
    for (const float* p : {state.Window(), state.Real(), state.Imaginary()})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    for (uint8_t ch = 0; ch < 3; ++ch)
        ASSERT_NE(state.Spectrum(ch), nullptr);
}

TEST(SpectralSubtractionSetUp, SecondInitReplacesEverything)
{
    SpectralSubtractionState state;
    // Going from 192000 to 8000 shrinks N from 8192 to 1024 but grows M from 171 to 512, so
    // neither the old buffers nor the old matrices have the right size.
    ASSERT_TRUE(state.Init(192000, 1));
    // Indices 3 and 5 exist in both set-ups, so a value left over from the first would show after
    // the second.
    state.BinWeights()[3] = 7.0;
    state.Real()[5] = 2.0f;
    ASSERT_TRUE(state.Init(8000, 2));
    EXPECT_EQ(state.N(), 1024u);
    EXPECT_EQ(state.M(), 512u);
    EXPECT_EQ(state.Channels(), 2);
    EXPECT_EQ(state.BinWeights()[3], 1.0);
    EXPECT_EQ(state.Real()[5], 0.0f);
    // The last cell of the larger matrix must exist.
    const uint64_t last = 511 * 512 + 511;
    EXPECT_DOUBLE_EQ(state.Spreading()[last], 1.0);

    // A refused rate must also drop the earlier set-up: sizes go to 0 and the matrix pointer to
    // null, so no stale array stays reachable.
    EXPECT_FALSE(state.Init(0, 1));
    EXPECT_EQ(state.N(), 0u);
    EXPECT_EQ(state.M(), 0u);
    EXPECT_EQ(state.Spreading(), nullptr);
    EXPECT_FALSE(state.Init(-44100, 1));
    EXPECT_EQ(state.N(), 0u);
}

} // namespace
