/*
 * Exercises normalisation rows and the module that owns them: arithmetic on in-memory buffers,
 * then buffer binding, then loading of weights from a file. A module is built from a row count and
 * a row length, and its rows share one gain and one bias array. SetInput and SetOutput hand each
 * row its slice of a flat buffer, which must happen before Compute runs. The fixture writes a
 * temporary model with one container and reads a row back from the same path.
 */
#include "core/files/layer_norm.h"

#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

TEST(LayerNormRow, EqualValuesGiveBiasAndEpsilonScale)
{
    NeuralLayerNorm norm(1);
    for (uint64_t i = 0; i < norm.rowLength; ++i) {
        norm.gain[i] = 2.0f;
        norm.bias[i] = float(i) * 0.5f;
    }
    // Output starts at -1 because the biases run from 0 to 191.5, so an element left unwritten
    // could not pass for its bias.
    std::vector<float> in(384, 3.25f), out(384, -1.0f);
    ASSERT_TRUE(norm.SetInput(in.data(), in.size()));
    ASSERT_TRUE(norm.SetOutput(out.data(), out.size()));
    float scale = norm.rows[0]->Compute();
    // With zero variance only the epsilon stays under the root. Each x - mean is 0 as well, so the
    // gain of 2 drops out and the bias is left alone.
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
        // Worked out in float with this grouping because the outputs are compared exactly, and
        // another rounding would show. Row 1 has sum 20 and squares 600, giving mean 5 and
        // variance (600 - 100) / 4 = 125.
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
    // No buffers are bound: with length 0 there is nothing to read, and the variance set by hand
    // must survive into the scale.
    NeuralLayerNormRow row(0, &g, &b);
    row.variance = 3.0f;
    EXPECT_FLOAT_EQ(row.Compute(), 1.0f / std::sqrt(3.0f + 1e-5f));
    // -1 plus the epsilon is still negative and has no real root, so the scale falls back to 1.
    row.variance = -1.0f;
    EXPECT_EQ(row.Compute(), 1.0f);
}

TEST(LayerNormModule, BufferBindingChecksCapacity)
{
    NeuralLayerNorm norm(3, 4);
    std::vector<float> in(12), out(12);
    ASSERT_TRUE(norm.SetInput(in.data(), 12));
    // Three rows of 4 need 12 floats. A refused binding must leave the earlier one whole, so row 2
    // still points 8 floats into the old input.
    EXPECT_FALSE(norm.SetInput(out.data(), 11));
    EXPECT_EQ(norm.rows[2]->input, in.data() + 8);
    EXPECT_EQ(norm.input, in.data());

    // Null with size 0 is accepted despite the capacity rule and means unbinding.
    ASSERT_TRUE(norm.SetOutput(nullptr, 0));
    for (auto& row : norm.rows)
        EXPECT_EQ(row->output, nullptr);
    EXPECT_FALSE(norm.SetOutput(out.data(), 11));
    ASSERT_TRUE(norm.SetOutput(out.data(), 12));
    EXPECT_EQ(norm.rows[1]->output, out.data() + 4);

    ASSERT_TRUE(norm.SetInput(nullptr, 0));
    EXPECT_EQ(norm.rows[0]->input, nullptr);

    // Zero-length rows refuse a binding however large the buffer is.
    NeuralLayerNorm empty(2, 0);
    EXPECT_FALSE(empty.SetInput(in.data(), 12));
    // One missing row makes the binding fail even though the capacity is right.
    norm.rows[1].reset();
    EXPECT_FALSE(norm.SetOutput(out.data(), 12));
}

namespace {

class LayerNormFile : public testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, since mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/klangor-layernorm-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/model.sdf";
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so the model has to go first.
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }
    // Writes a model file whose root holds one container (id 50) filled by fill.
    template <class F> void WriteModel(F fill)
    {
        LFileHandle file(open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
        LSDFWriter w;
        ASSERT_TRUE(w.Open(&file, kSDFTypeNeuralModel, kSDFFlagsDefault));
        ASSERT_TRUE(w.BeginContainer(50));
        fill(w);
        ASSERT_TRUE(w.EndContainer(50));
        ASSERT_TRUE(w.Close());
    }
    // Mirrors WriteModel: the first chunk under the root must be container 50. False can therefore
    // mean a failed open, another layout or a failed Load.
    bool LoadInto(NeuralLayerNormRow* row)
    {
        LFileHandle file(open(path_.c_str(), O_RDONLY));
        LBufferedFile buffered(file.Descriptor());
        LSDFReader r;
        if (!r.Open(&buffered, kSDFTypeNeuralModel))
            return false;
        LSDFChunkIterator it;
        if (!r.BeginRoot(&it) || it.Current().id != 50)
            return false;
        return row->Load(&r, &it.Current());
    }
    std::string dir_, path_;
};

} // namespace

TEST_F(LayerNormFile, SavedWeightsLoadBackThroughChunks)
{
    NeuralLayerNorm saved(1, 8);
    for (int i = 0; i < 8; ++i) {
        saved.gain[i] = 1.5f + float(i);
        saved.bias[i] = -0.25f * float(i);
    }
    WriteModel([&](LSDFWriter& w) {
        // An extra integer ahead of the row's own data; the weights must still come back whole.
        w.WriteUInt32(3, 77);
        EXPECT_TRUE(saved.rows[0]->Save(&w));
    });
    NeuralLayerNorm loaded(1, 8);
    ASSERT_TRUE(LoadInto(loaded.rows[0].get()));
    EXPECT_EQ(loaded.gain, saved.gain);
    EXPECT_EQ(loaded.bias, saved.bias);
}

TEST_F(LayerNormFile, OversizedGainChunkFillsRowAndNextChunkStillReads)
{
    std::vector<float> bigGain(500);
    for (size_t i = 0; i < bigGain.size(); ++i)
        bigGain[i] = float(i);
    std::vector<float> bias(384, 2.0f);
    WriteModel([&](LSDFWriter& w) {
        // 2000 bytes hold 500 floats, but the row takes 384, or 1536 bytes. The other 464 must be
        // passed over, or the bias would be read from the wrong place.
        w.WriteRaw(kLayerNormGainChunk, bigGain.data(), 2000);
        w.WriteRaw(kLayerNormBiasChunk, bias.data(), bias.size() * 4);
    });
    NeuralLayerNorm loaded(1);
    ASSERT_TRUE(LoadInto(loaded.rows[0].get()));
    EXPECT_EQ(loaded.gain[383], 383.0f);
    EXPECT_EQ(loaded.bias, bias);
}
