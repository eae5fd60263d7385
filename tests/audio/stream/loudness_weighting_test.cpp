/*
 * Measures the gain of the loudness weighting by sending sines through it and comparing
 * amplitudes, then checks its cleared start and how it passes on failures. The filter is built in
 * memory owned by the caller, so each user ends it with std::destroy_at and not with delete.
 */
#include "audio/stream/loudness_weighting.h"

#include "audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <numbers>

namespace {

double WeightedGainDb(double hz, int32_t rate)
{
    const LSoundTime n = 2 * rate;
    std::vector<float> x(size_t(n) * 2);
    for (LSoundTime i = 0; i < n; ++i)
        x[size_t(i) * 2] = x[size_t(i) * 2 + 1] =
            float(0.25 * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    LSoundSource in(new TestBufferSource(rate, 2, x));
    // The caller owns the memory, as the level measurement does.
    alignas(LLoudnessWeightingSource) unsigned char memory[sizeof(LLoudnessWeightingSource)];
    LLoudnessWeightingSource* s = InitLoudnessWeightingSource(memory, in);
    std::vector<float> y = ReadAll(*s, n, 8192);
    std::destroy_at(s);
    double a = 0, b = 0, a2 = 0, b2 = 0;
    for (LSoundTime i = rate; i < n; ++i) { // the second second: settled
        const double w = 2 * std::numbers::pi * hz * double(i) / rate;
        // Projecting on sine and cosine makes the result independent of the filter's phase shift.
        // An amplitude A sums to A * rate / 2, hence the factor 2 / rate in the return.
        a += y[size_t(i) * 2] * std::sin(w);
        b += y[size_t(i) * 2] * std::cos(w);
        a2 += y[size_t(i) * 2 + 1] * std::sin(w);
        b2 += y[size_t(i) * 2 + 1] * std::cos(w);
    }
    EXPECT_NEAR(std::hypot(a, b), std::hypot(a2, b2), 1e-3) << "channels differ at " << hz;
    return 20.0 * std::log10(2.0 * std::hypot(a, b) / double(rate) / 0.25);
}

TEST(LoudnessWeightingResponse, MatchesTheTableAt48kHz)
{
    struct Case
    {
        double hz;
        double db;
    } cases[] = {{20.0, -11.5}, {38.1, -3.0}, {1000.0, 0.0}, {12200.0, 2.0}, {20000.0, 4.1}};
    for (const Case& c : cases)
        EXPECT_NEAR(WeightedGainDb(c.hz, 48000), c.db, 0.1) << c.hz;
}

TEST(LoudnessWeightingResponse, CoefficientsFollowTheRate)
{
    // The same corners at 44.1 kHz: the shelf still reaches +4 dB well above 10 kHz.
    EXPECT_NEAR(WeightedGainDb(1000.0, 44100), 0.0, 0.1);
    // Coefficients fixed for 48 kHz would move the corner to 38.1 * 44100 / 48000, about 35 Hz,
    // and this gain would miss -3 dB.
    EXPECT_NEAR(WeightedGainDb(38.1, 44100), -3.0, 0.1);
}

TEST(LoudnessWeightingStream, HistoriesStartClearAndFailuresPassOn)
{
    auto* src = new TestBufferSource(48000, 1, std::vector<float>(100, 0.0f));
    LSoundSource in(src);
    alignas(LLoudnessWeightingSource) unsigned char memory[sizeof(LLoudnessWeightingSource)];
    LLoudnessWeightingSource* s = InitLoudnessWeightingSource(memory, in);
    ASSERT_EQ(s->Channels().size(), 1u);
    EXPECT_EQ(s->Channels()[0].hp_y1, 0.0);
    // Starts at 1 so that the zeros must come from Read; a history left over in the raw memory
    // would show as output.
    std::vector<float> y(50, 1.0f);
    s->Read(y.data(), 50);
    EXPECT_EQ(y, std::vector<float>(50, 0.0f)); // silence in, silence out
    src->FailWith(kStreamCannotOpen);
    s->Read(y.data(), 50);
    EXPECT_EQ(s->GetStatus(), kStreamCannotOpen);
    std::destroy_at(s);
    EXPECT_EQ(InitLoudnessWeightingSource(nullptr, in), nullptr);
}

} // namespace
