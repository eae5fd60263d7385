/*
 * Checks the separation network as a whole: the shapes and wiring of its 25 layers, the size rule
 * of its input, its masks against a numpy oracle and the results of loading model files.
 * FillSeparation gives a network random values, SaveToFile puts them on disk, and both Forward and
 * the oracle compute from that same file, so one comparison covers saving, loading and computing.
 * The out and inputsOf helpers count layers from 1, while AllLayers() and firstWeight count from
 * 0. Seeds are fixed, so the order of the random fills decides the values.
 */
#include "neural/runtime/neural_concat_layer.h"
#include "neural/runtime/neural_connected_unit.h"
#include "neural/runtime/neural_conv2d_unit.h"
#include "neural/runtime/separation_network.h"

#include "core/files/sdf_writer.h"
#include "neural_test_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void FillSeparation(NeuralSeparationNetwork& net, std::mt19937& rng)
{
    // FillLayer sets only weights and biases, so the normalization fields of the convolution units
    // get their own fill. Uniform values in ±2.45/√n have a variance of 2.45²/(3n), about 2/n;
    // FillLayer's default of 1.7 would give about 0.96/n.
    for (NeuralLayer* layer : net.AllLayers()) {
        FillLayer(*layer, rng, 2.45f);
        for (auto& unit : layer->units)
            if (auto* bn = dynamic_cast<NeuralConv2DUnit*>(unit.get())) {
                FillUniform(rng, &bn->runningMean, 1, -0.1f, 0.1f);
                // Batch normalization divides by the root of the variance, so this range stays
                // clear of zero.
                FillUniform(rng, &bn->runningVariance, 1, 0.5f, 1.5f);
                FillUniform(rng, &bn->gamma, 1, 0.8f, 1.2f);
                FillUniform(rng, &bn->beta, 1, -0.05f, 0.1f);
            }
    }
}

} // namespace

TEST(SeparationNetwork, LayersInTheTablesOrderAndShapes)
{
    NeuralSeparationNetwork net;
    ASSERT_TRUE(net.IsComplete());
    std::vector<size_t> groupSizes;
    for (auto& group : net.groups)
        groupSizes.push_back(group->layers.size());
    // The sizes add up to 25. A layer moved to a neighbouring group fails here even if the flat
    // order from AllLayers() stays the same.
    EXPECT_EQ(groupSizes, (std::vector<size_t>{2, 2, 2, 8, 3, 3, 3, 2}));
    struct Shape
    {
        uint64_t c, h, w;
    };
    const Shape shapes[25] = {{16, 1024, 128}, {16, 512, 64},  {32, 512, 64},   {32, 256, 32},  {64, 256, 32},
                              {64, 128, 16},   {64, 1, 16},    {64, 1, 16},     {64, 128, 16},  {64, 128, 16},
                              {64, 128, 16},   {64, 128, 16},  {192, 128, 16},  {128, 128, 16}, {128, 256, 32},
                              {192, 256, 32},  {64, 256, 32},  {64, 512, 64},   {96, 512, 64},  {32, 512, 64},
                              {32, 1024, 128}, {48, 1024, 128}, {16, 1024, 128}, {16, 1024, 128}, {1, 1024, 128}};
    auto layers = net.AllLayers();
    ASSERT_EQ(layers.size(), 25u);
    // The 25 layer outputs alone come to 30,017,536 floats; the input is added to them before the
    // bounds are checked.
    uint64_t total = kSeparationInputSize;
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(layers[i]->outputSize, shapes[i].c * shapes[i].h * shapes[i].w) << "layer " << i + 1;
        total += layers[i]->outputSize;
    }
    EXPECT_GT(total, 29000000u);
    EXPECT_LT(total, 31000000u);
    EXPECT_EQ(net.GetOutput(), layers[24]->GetOutput());

    // Inputs: layers 10 and 11 read layer 6; the concatenations take the
    // upsampled features first, then the stride-1 encoder outputs.
    auto out = [&](int n) { return layers[n - 1]->GetOutput(); };
    EXPECT_EQ(layers[9]->input, out(6));
    EXPECT_EQ(layers[10]->input, out(6));
    // The static_cast holds only for concatenation layers, so call this for 13, 16, 19 and 22
    // only. Their input channels add up to their own: 64 + 64 + 64 = 192, 128 + 64 = 192, 64 + 32
    // = 96 and 32 + 16 = 48.
    auto inputsOf = [&](int n) { return static_cast<NeuralConcatLayer*>(layers[n - 1])->inputArrays; };
    EXPECT_EQ(inputsOf(13), (std::vector<float*>{out(9), out(10), out(12)}));
    EXPECT_EQ(inputsOf(16), (std::vector<float*>{out(15), out(5)}));
    EXPECT_EQ(inputsOf(19), (std::vector<float*>{out(18), out(3)}));
    EXPECT_EQ(inputsOf(22), (std::vector<float*>{out(21), out(1)}));
    EXPECT_EQ(layers[0]->input, net.Input());
}

TEST(SeparationNetwork, InputTakesOnlyAWholePatch)
{
    NeuralSeparationNetwork net;
    std::vector<float> patch(kSeparationInputSize, 0.25f);
    net.SetInput(patch.data(), patch.size());
    EXPECT_EQ(net.Input()[kSeparationInputSize - 1], 0.25f);
    std::vector<float> shorter(kSeparationInputSize - 1, 0.5f);
    // One value short of a patch: the call changes nothing, so the first value is still 0.25.
    net.SetInput(shorter.data(), shorter.size());
    EXPECT_EQ(net.Input()[0], 0.25f);
}

TEST(SeparationNetwork, RandomNetworkMatchesNumpyAndMasksStayInTheUnitInterval)
{
    ASSERT_TRUE(OracleAvailable());
    NeuralTempDir dir;
    std::mt19937 rng(41);
    std::vector<float> patch(kSeparationInputSize);
    FillUniform(rng, patch.data(), patch.size(), 0, 1);
    LNullTaskContext task;
    {
        // The scope ends this network before the next one is built, so the two sets of layers are
        // never alive together.
        NeuralSeparationNetwork random;
        FillSeparation(random, rng);
        ASSERT_EQ(random.SaveToFile(&task, dir.File("sep.nn").c_str()), 0);
    }
    // The network that computes is the one loaded from the file.
    NeuralSeparationNetwork net;
    ASSERT_EQ(net.Load(&task, dir.File("sep.nn").c_str()), 0);
    net.SetInput(patch.data(), patch.size());
    net.Forward();
    WriteFloatFile(dir.File("in.f32"), patch.data(), patch.size());
    std::vector<float> want =
        RunNeuralOracle({"separation", dir.File("sep.nn"), dir.File("in.f32")}, dir.File("want.f32"));
    // RunNeuralOracle returns an empty vector on failure, and ExpectMatchesReference reads as many
    // values from mask as want holds, so the size must be right first.
    ASSERT_EQ(want.size(), kSeparationInputSize);
    const float* mask = net.GetOutput();
    ExpectMatchesReference(mask, want, 1e-4);
    auto [low, high] = std::minmax_element(mask, mask + kSeparationInputSize);
    EXPECT_GE(*low, 0.0f);
    EXPECT_LE(*high, 1.0f);
    EXPECT_GT(*high - *low, 0.1f); // the weights shape the mask
}

TEST(SeparationNetwork, LoadResults)
{
    NeuralTempDir dir;
    LNullTaskContext task;
    std::mt19937 rng(43);
    NeuralSeparationNetwork saved;
    FillSeparation(saved, rng);
    ASSERT_EQ(saved.SaveToFile(&task, dir.File("full.nn").c_str()), 0);
    // Only the first six layer chunks: the encoder blocks.
    ASSERT_EQ(WriteNeuralModelFile(&task, dir.File("six.nn").c_str(),
                                   [&](LSDFWriter* w) {
                                       // Groups 0 to 2 hold 2 + 2 + 2 = 6 layers.
                                       for (int g = 0; g < 3; ++g)
                                           saved.groups[g]->SaveLayers(&task, w);
                                       return 0;
                                   }),
              0);
    auto firstWeight = [](NeuralSeparationNetwork& n, int layer) {
        return static_cast<NeuralConnectedUnit*>(n.AllLayers()[layer]->units[0].get())->weights.Get()[0];
    };
    {
        NeuralSeparationNetwork net;
        // A truncated model would give wrong masks: refused, with the encoder loaded.
        EXPECT_EQ(net.Load(&task, dir.File("six.nn").c_str()), 2);
        EXPECT_EQ(firstWeight(net, 5), firstWeight(saved, 5));
        // Index 7 is layer 8, past the six in the file, so it keeps the zero of a new network.
        EXPECT_EQ(firstWeight(net, 7), 0.0f);
    }
    {
        NeuralSeparationNetwork net;
        // Three questions are answered with no and the fourth with yes. Load returns 1 for a
        // cancellation and 2 for a file it can't use.
        CancelAfterTask cancel(3);
        EXPECT_EQ(net.Load(&cancel, dir.File("full.nn").c_str()), 1);
        ASSERT_FALSE(cancel.statusTexts.empty());
        EXPECT_EQ(cancel.statusTexts[0], "Loading network from SDF file");
    }
    {
        NeuralSeparationNetwork net;
        EXPECT_EQ(net.Load(&task, dir.File("missing.nn").c_str()), 2);
        // The same object loads again after a failure, so a failed Load must leave the network
        // usable.
        EXPECT_EQ(net.Load(&task, dir.File("full.nn").c_str()), 0);
        EXPECT_EQ(firstWeight(net, 24), firstWeight(saved, 24));
        auto* bn = static_cast<NeuralConv2DUnit*>(net.AllLayers()[22]->units[3].get());
        EXPECT_EQ(bn->runningVariance,
                  static_cast<NeuralConv2DUnit*>(saved.AllLayers()[22]->units[3].get())->runningVariance);
    }
}
