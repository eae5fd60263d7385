/*
 * Checks layer normalization against hand-computed floats, then the binding of input and output
 * buffers, then loading gain and bias from a model file. A layer splits its input into rows of
 * equal width with one unit per row, while gamma and beta are single arrays on the layer. Loading
 * through a unit therefore fills the layer's arrays, which is where the file tests look for the
 * result.
 */
#include "neural/runtime/neural_layer_norm.h"
#include "neural/runtime/neural_unit.h"

#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "neural_test_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

TEST(LayerNormRow, EqualValuesGiveBetaExactly)
{
    // All steps are exact in float: the sum is 1248, the sum of squares 4056, and 1248 * 1248 /
    // 384 is 4056 too. The variance is exactly 0, each x - mean is 0, and gamma drops out.
    std::vector<float> in(384, 3.25f);
    NeuralLayerNorm norm(in.data(), in.size());
    ASSERT_EQ(norm.UnitCount(), 1u);
    for (uint64_t i = 0; i < norm.width; ++i) {
        norm.gamma.Get()[i] = 2.0f;
        norm.beta.Get()[i] = float(i) * 0.5f;
    }
    norm.Forward();
    EXPECT_EQ(norm.Row(0)->variance, 0.0f);
    EXPECT_EQ(norm.Row(0)->mean, 3.25f);
    for (int i = 0; i < 384; ++i)
        ASSERT_EQ(norm.GetOutput()[i], norm.beta.Get()[i]);
}

TEST(LayerNormRow, MatchesSinglePrecisionFormula)
{
    std::vector<float> in = {1, 2, 3, 4, -10, 0, 10, 20};
    NeuralLayerNorm norm(in.data(), 8, 4);
    ASSERT_EQ(norm.UnitCount(), 2u);
    const float gain[4] = {1.0f, 0.5f, 2.0f, -1.0f};
    const float bias[4] = {0.0f, 1.0f, -1.0f, 0.25f};
    for (int i = 0; i < 4; ++i) {
        norm.gamma.Get()[i] = gain[i];
        norm.beta.Get()[i] = bias[i];
    }
    std::vector<float> out(8);
    ASSERT_TRUE(norm.SetOutput(out.data(), 8));
    norm.Forward();
    for (int row = 0; row < 2; ++row) {
        const float* x = in.data() + row * 4;
        // Kept in float and in this order of operations because the results are compared bit for
        // bit. Row 1 sums to 20 with squares of 600, giving mean 5 and variance (600 - 100) / 4 =
        // 125.
        float sum = 0, sumsq = 0;
        for (int i = 0; i < 4; ++i) {
            sum += x[i];
            sumsq += x[i] * x[i];
        }
        float mean = sum / 4.0f, var = (sumsq - sum * sum / 4.0f) / 4.0f;
        float scale = 1.0f / std::sqrt(var + 1e-5f);
        EXPECT_EQ(norm.Row(row)->mean, mean);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[row * 4 + i], (x[i] - mean) * scale * gain[i] + bias[i]);
    }
    // Row 0: mean 2.5, variance 1.25.
    EXPECT_FLOAT_EQ(norm.Row(0)->variance, 1.25f);
}

TEST(LayerNormRow, NonPositiveVarianceUsesScaleOne)
{
    // variance 1 plus epsilon -1 leaves 0: dividing would give infinities.
    std::vector<float> in = {0.0f, 2.0f};
    NeuralLayerNorm norm(in.data(), 2, 2);
    // Epsilon belongs to the row, not the layer. The mean is 1, so a scale of 1 gives -1 and 1,
    // which also shows that untouched gamma and beta act as 1 and 0.
    norm.Row(0)->epsilon = -1.0f;
    norm.Forward();
    EXPECT_EQ(norm.GetOutput()[0], -1.0f);
    EXPECT_EQ(norm.GetOutput()[1], 1.0f);
}

TEST(LayerNormLayer, BufferBindingChecksCapacity)
{
    std::vector<float> in(12), out(12);
    NeuralLayerNorm norm(in.data(), 12, 4);
    ASSERT_TRUE(norm.SetInput(in.data(), 12));
    // Three rows of 4 need 12 floats. The refused call must leave the earlier binding in place, so
    // row 2 still points 8 floats into in.
    EXPECT_FALSE(norm.SetInput(out.data(), 11));
    EXPECT_EQ(norm.Row(2)->input, in.data() + 8);
    EXPECT_EQ(norm.input, in.data());

    // Null with capacity 0 is accepted as unbinding and clears the pointer of every row.
    ASSERT_TRUE(norm.SetOutput(nullptr, 0));
    for (uint64_t i = 0; i < norm.UnitCount(); ++i)
        EXPECT_EQ(norm.Row(i)->output, nullptr);
    EXPECT_FALSE(norm.SetOutput(out.data(), 11));
    ASSERT_TRUE(norm.SetOutput(out.data(), 12));
    EXPECT_EQ(norm.Row(1)->output, out.data() + 4);

    ASSERT_TRUE(norm.SetInput(nullptr, 0));
    EXPECT_EQ(norm.Row(0)->input, nullptr);

    // 12 is not a multiple of 5, so the layer gets no rows at all instead of two full ones and a
    // remainder.
    NeuralLayerNorm uneven(in.data(), 12, 5);
    EXPECT_EQ(uneven.UnitCount(), 0u);
    EXPECT_FALSE(uneven.SetInput(in.data(), 12));
    EXPECT_FALSE(uneven.IsComplete());
    // One missing row makes binding fail even though the buffer is large enough.
    norm.units[1].reset();
    EXPECT_FALSE(norm.SetOutput(out.data(), 12));
}

namespace {

class LayerNormFile : public testing::Test
{
protected:
    // Writes a model file whose root holds one container (id 50) filled by fill.
    template <class F> void WriteModel(F fill)
    {
        // The ASSERT macros below return from this helper only, so after a failure the calling
        // test goes on to its load.
        LFileHandle file(open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
        LSDFWriter w;
        ASSERT_TRUE(w.Open(&file, kSDFTypeNeuralModel, kSDFFlagsDefault));
        ASSERT_TRUE(w.BeginContainer(50));
        fill(w);
        ASSERT_TRUE(w.EndContainer(50));
        ASSERT_TRUE(w.Close());
    }
    // Returns -1 when the file cannot be opened as a model or its first chunk is not the
    // container, and otherwise the result of the row's own Load.
    int LoadInto(NeuralUnit* row)
    {
        LFileHandle file(open(path_.c_str(), O_RDONLY));
        LBufferedFile buffered(file.Descriptor());
        LSDFReader r;
        if (!r.Open(&buffered, kSDFTypeNeuralModel))
            return -1;
        LSDFChunkIterator it;
        if (!r.BeginRoot(&it) || it.Current().id != 50)
            return -1;
        return row->Load(&r, it.Current());
    }
    NeuralTempDir dir_;
    // Built from dir_, so it must stay declared after it.
    std::string path_ = dir_.File("model.sdf");
};

} // namespace

TEST_F(LayerNormFile, SavedWeightsLoadBackThroughChunks)
{
    std::vector<float> in(8);
    NeuralLayerNorm saved(in.data(), 8, 8);
    for (int i = 0; i < 8; ++i) {
        // Every element differs, for example 4.5 and -0.75 at index 3, so shifted or swapped
        // arrays would show.
        saved.gamma.Get()[i] = 1.5f + float(i);
        saved.beta.Get()[i] = -0.25f * float(i);
    }
    WriteModel([&](LSDFWriter& w) {
        // This value precedes the row's own chunks, and loading must still find gain and bias
        // behind it.
        w.WriteUInt32(3, 77);
        EXPECT_TRUE(saved.units[0]->Save(&w));
    });
    NeuralLayerNorm loaded(in.data(), 8, 8);
    ASSERT_EQ(LoadInto(loaded.units[0].get()), 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(loaded.gamma.Get()[i], saved.gamma.Get()[i]);
        EXPECT_EQ(loaded.beta.Get()[i], saved.beta.Get()[i]);
    }
}

TEST_F(LayerNormFile, OversizedGainChunkFillsRowAndNextChunkStillReads)
{
    // 500 floats are 2000 bytes, of which the row takes 384 floats or 1536 bytes. The other 464
    // bytes must be passed over, or the bias would be read from leftover gains.
    std::vector<float> bigGain(500);
    for (size_t i = 0; i < bigGain.size(); ++i)
        bigGain[i] = float(i);
    std::vector<float> bias(384, 2.0f);
    WriteModel([&](LSDFWriter& w) {
        w.WriteRaw(kNeuralWeightsChunk, bigGain.data(), 2000);
        w.WriteRaw(kNeuralBiasChunk, bias.data(), bias.size() * 4);
    });
    std::vector<float> in(384);
    NeuralLayerNorm loaded(in.data(), 384);
    ASSERT_EQ(LoadInto(loaded.units[0].get()), 0);
    EXPECT_EQ(loaded.gamma.Get()[383], 383.0f);
    for (int i = 0; i < 384; ++i)
        ASSERT_EQ(loaded.beta.Get()[i], 2.0f);
}
