#include "core/files/layer_norm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(LayerNormRow, EqualValuesGiveBiasAndEpsilonScale)
{
    NeuralLayerNorm norm(1);
    for (uint64_t i = 0; i < norm.rowLength; ++i) {
        norm.gain[i] = 2.0f;
        norm.bias[i] = float(i) * 0.5f;
    }
    std::vector<float> in(384, 3.25f), out(384, -1.0f);
    ASSERT_TRUE(norm.SetInput(in.data(), in.size()));
    ASSERT_TRUE(norm.SetOutput(out.data(), out.size()));
    float scale = norm.rows[0]->Compute();
    EXPECT_FLOAT_EQ(scale, 1.0f / std::sqrt(1e-5f));
    EXPECT_NEAR(scale, 316.23f, 0.01f);
    EXPECT_EQ(norm.rows[0]->variance, 0.0f);
    for (int i = 0; i < 384; ++i)
        ASSERT_EQ(out[i], norm.bias[i]);
}

TEST(LayerNormRow, MatchesSinglePrecisionFormula)
{
    NeuralLayerNorm norm(2, 4);
    const float gain[4] = {1.0f, 0.5f, 2.0f, -1.0f};
    const float bias[4] = {0.0f, 1.0f, -1.0f, 0.25f};
    for (int i = 0; i < 4; ++i) {
        norm.gain[i] = gain[i];
        norm.bias[i] = bias[i];
    }
    std::vector<float> in = {1, 2, 3, 4, -10, 0, 10, 20};
    std::vector<float> out(8);
    ASSERT_TRUE(norm.SetInput(in.data(), 8));
    ASSERT_TRUE(norm.SetOutput(out.data(), 8));
    norm.Compute();
    for (int row = 0; row < 2; ++row) {
        const float* x = in.data() + row * 4;
        float sum = 0, sumsq = 0;
        for (int i = 0; i < 4; ++i) {
            sum += x[i];
            sumsq += x[i] * x[i];
        }
        float mean = sum / 4.0f, var = (sumsq - sum * sum / 4.0f) / 4.0f;
        float scale = 1.0f / std::sqrt(var + 1e-5f);
        EXPECT_EQ(norm.rows[row]->mean, mean);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[row * 4 + i], ((x[i] - mean) * scale) * gain[i] + bias[i]);
    }
    // Row 0: mean 2.5, variance 1.25.
    EXPECT_FLOAT_EQ(norm.rows[0]->variance, 1.25f);
}

TEST(LayerNormRow, EmptyRowReusesStoredStatistics)
{
    float g = 1, b = 0;
    NeuralLayerNormRow row(0, &g, &b);
    row.variance = 3.0f;
    EXPECT_FLOAT_EQ(row.Compute(), 1.0f / std::sqrt(3.0f + 1e-5f));
    row.variance = -1.0f;
    EXPECT_EQ(row.Compute(), 1.0f);
}

TEST(LayerNormModule, BufferBindingChecksCapacity)
{
    NeuralLayerNorm norm(3, 4);
    std::vector<float> in(12), out(12);
    ASSERT_TRUE(norm.SetInput(in.data(), 12));
    EXPECT_FALSE(norm.SetInput(out.data(), 11));
    EXPECT_EQ(norm.rows[2]->input, in.data() + 8);
    EXPECT_EQ(norm.input, in.data());

    ASSERT_TRUE(norm.SetOutput(nullptr, 0));
    for (auto& row : norm.rows)
        EXPECT_EQ(row->output, nullptr);
    EXPECT_FALSE(norm.SetOutput(out.data(), 11));
    ASSERT_TRUE(norm.SetOutput(out.data(), 12));
    EXPECT_EQ(norm.rows[1]->output, out.data() + 4);

    ASSERT_TRUE(norm.SetInput(nullptr, 0));
    EXPECT_EQ(norm.rows[0]->input, nullptr);

    NeuralLayerNorm empty(2, 0);
    EXPECT_FALSE(empty.SetInput(in.data(), 12));
    norm.rows[1].reset();
    EXPECT_FALSE(norm.SetOutput(out.data(), 12));
}
