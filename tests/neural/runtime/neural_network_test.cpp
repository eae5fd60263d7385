/*
 * Saves, loads and runs small networks and checks the model file from two sides: through the
 * network's own loader and through the chunk parser below, which shares no code with it.
 * SmallNetwork covers the different parameter layouts, while Chain has one weight per layer, so a
 * partly finished load can be read off layer by layer. Files with unusual contents are written
 * chunk by chunk with WriteFile and WriteChainLayer. In the results compared here 0 means done, 1
 * cancelled and 2 failed.
 */
#include "neural/runtime/neural_conv2d_layer.h"
#include "neural/runtime/neural_conv2d_unit.h"
#include "neural/runtime/neural_dense_layer.h"
#include "neural/runtime/neural_dense_unit.h"
#include "neural/runtime/neural_network.h"

#include "core/files/file_handle.h"
#include "core/files/sdf_writer.h"
#include "lock_holder.h"
#include "neural_test_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A small network of each parameter layout: dense (2 → 3 features over 2
// rows), a batch-norm 1 x 1 convolution and a layer norm of three rows.
class SmallNetwork : public NeuralNetwork
{
public:
    // The shapes have to fit each other: 4 inputs in 2 rows give 2 x 3 dense outputs, the
    // convolution reads these as one 2 x 3 channel and makes two planes, and the 12 values split
    // into 3 rows of 4 for the norm.
    SmallNetwork() : NeuralNetwork(4)
    {
        dense = Add<NeuralDenseLayer>(input.Get(), 4, 3, 2);         // 2 x 3
        conv = Add<NeuralConv2DLayer>(dense, 2, 1, 2, 3, 1, 1, 0);   // 2 x 2 x 3
        norm = Add<NeuralLayerNorm>(static_cast<NeuralLayer*>(conv), 4); // 3 rows of 4
    }
    // Plain pointers to the layers that Add created, kept for typed access; this class never
    // deletes them.
    NeuralDenseLayer* dense;
    NeuralConv2DLayer* conv;
    NeuralLayerNorm* norm;
};

// Gives the stored parameters random values, so that a field lost or swapped in the file shows up.
// The running variance is drawn from 0.5 to 2 because normalisation divides by its root.
void FillParameters(SmallNetwork& net, std::mt19937& rng)
{
    net.dense->Randomize();
    net.conv->Randomize();
    for (auto& unit : net.conv->units) {
        auto* c = static_cast<NeuralConv2DUnit*>(unit.get());
        FillUniform(rng, &c->runningMean, 1, -0.5f, 0.5f);
        FillUniform(rng, &c->runningVariance, 1, 0.5f, 2);
        FillUniform(rng, &c->gamma, 1, 0.5f, 1.5f);
        FillUniform(rng, &c->beta, 1, -0.1f, 0.1f);
        FillUniform(rng, &c->bias, 1, -0.1f, 0.1f);
    }
    FillUniform(rng, net.norm->gamma.Get(), 4, 0.5f, 1.5f);
    FillUniform(rng, net.norm->beta.Get(), 4, -1, 1);
}

// An independent reading of the file's chunk tree.
struct Chunk
{
    // A type of 0 marks a container, whose data is parsed again into children; other types keep
    // just their raw bytes.
    uint16_t id, type;
    std::string data;
    std::vector<Chunk> children;
};

uint64_t LE(const std::string& b, size_t at, int n)
{
    uint64_t v = 0;
    // Starts at the highest byte, since the lowest is stored first: the bytes 45, 0, 0, 0 give 45.
    // The cast to uint8_t keeps bytes above 127 from being sign-extended.
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | uint8_t(b[at + i]);
    return v;
}

std::vector<Chunk> ParseChunks(const std::string& b)
{
    std::vector<Chunk> out;
    // A chunk header takes 12 bytes: id in 2, type in 2 and data length in 8. Fewer remaining
    // bytes end the loop, which also makes empty data return an empty list.
    for (size_t at = 0; at + 12 <= b.size();) {
        Chunk c{uint16_t(LE(b, at, 2)), uint16_t(LE(b, at + 2, 2)), b.substr(at + 12, LE(b, at + 4, 8)), {}};
        if (c.type == 0)
            c.children = ParseChunks(c.data);
        // Must run before the move below, which takes the contents of c.data. The step is at least
        // 12, so the loop always advances, and substr has already cut an overlong length to the
        // bytes that exist.
        at += 12 + c.data.size();
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<uint16_t> Ids(const std::vector<Chunk>& chunks)
{
    std::vector<uint16_t> ids;
    for (const Chunk& c : chunks)
        ids.push_back(c.id);
    return ids;
}

// Writes a type-45 (or other) file whose root is filled by fill.
void WriteFile(const std::string& path, uint32_t type, const std::function<void(LSDFWriter&)>& fill)
{
    LFileHandle file(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
    // Declared after the handle whose address it receives, so it is destroyed first.
    LSDFWriter w;
    ASSERT_TRUE(w.Open(&file, type, kSDFFlagsDefault));
    fill(w);
    ASSERT_TRUE(w.Close());
}

// A network of `count` dense layers of one unit with one weight each.
class Chain : public NeuralNetwork
{
public:
    // The first layer reads the network input and each later one the layer before it, so with zero
    // biases the result is the input times the product of the weights.
    explicit Chain(int count) : NeuralNetwork(1)
    {
        NeuralLayer* previous = nullptr;
        for (int i = 0; i < count; ++i)
            previous = previous ? static_cast<NeuralLayer*>(Add<NeuralDenseLayer>(previous, 1, 1))
                                : Add<NeuralDenseLayer>(input.Get(), 1, 1, 1);
    }
    float Weight(int layer) const
    {
        // The cast holds because the constructor adds nothing but dense layers. A weight that was
        // neither loaded nor set reads as 0.
        return static_cast<NeuralDenseUnit*>(layers[layer]->units[0].get())->weights.Get()[0];
    }
};

// Writes one layer chunk with the given number of identical unit chunks. A value above 1 describes
// more units than a Chain layer has.
void WriteChainLayer(LSDFWriter& w, float weight, int unitChunks = 1)
{
    w.BeginContainer(kNeuralLayerChunk);
    for (int i = 0; i < unitChunks; ++i) {
        w.BeginContainer(kNeuralUnitChunk);
        w.WriteFloat(kNeuralBiasChunk, 0.0f);
        w.WriteRaw(kNeuralWeightsChunk, &weight, 4);
        w.EndContainer(kNeuralUnitChunk);
    }
    w.EndContainer(kNeuralLayerChunk);
}

} // namespace

TEST(NeuralModelFile, ChunkLayoutOfEveryParameterKind)
{
    NeuralTempDir dir;
    SmallNetwork net;
    std::mt19937 rng(1);
    FillParameters(net, rng);
    LNullTaskContext task;
    ASSERT_EQ(net.SaveToFile(&task, dir.File("m.nn").c_str()), 0);
    const std::string bytes = FileBytes(dir.File("m.nn"));
    // The smallest possible size: 12 bytes of file header, 12 of root chunk header and the 4-byte
    // end mark.
    ASSERT_GE(bytes.size(), 28u);
    EXPECT_EQ(bytes.substr(0, 4), "lsdf");
    EXPECT_EQ(LE(bytes, 4, 2), 1u);  // version
    EXPECT_EQ(LE(bytes, 6, 4), 45u); // file type
    EXPECT_EQ(LE(bytes, 10, 2), 1u); // flags
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "lsdf");
    // Drops the 12-byte header and the 4-byte end mark, 16 bytes together, leaving the root chunk.
    auto root = ParseChunks(bytes.substr(12, bytes.size() - 16));
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0].id, 0);
    const auto& layers = root[0].children;
    ASSERT_EQ(Ids(layers), (std::vector<uint16_t>{2000, 2000, 2000}));

    // Dense: three units, bias as f32 then the weights raw.
    ASSERT_EQ(layers[0].children.size(), 3u);
    const auto& dense = layers[0].children[1];
    EXPECT_EQ(dense.id, 2001);
    EXPECT_EQ(Ids(dense.children), (std::vector<uint16_t>{1007, 1006}));
    EXPECT_EQ(dense.children[0].type, 4);
    EXPECT_EQ(dense.children[0].data.size(), 4u);
    EXPECT_EQ(dense.children[1].type, 7);
    ASSERT_EQ(dense.children[1].data.size(), 8u);
    float w;
    // Offset 4 is the second of the two weights, and the middle unit is used, so the order of
    // units and weights is checked as well. Copying avoids reading a float at an address that may
    // not be aligned.
    memcpy(&w, dense.children[1].data.data() + 4, 4);
    EXPECT_EQ(w, static_cast<NeuralDenseUnit*>(net.dense->units[1].get())->weights.Get()[1]);

    // Batch norm adds its four values, each an f32 chunk.
    const auto& conv = layers[1].children[0];
    EXPECT_EQ(Ids(conv.children), (std::vector<uint16_t>{1007, 1006, 1101, 1102, 1103, 1104}));
    float variance;
    // Child 3 is the chunk with id 1102, which holds the running variance.
    memcpy(&variance, conv.children[3].data.data(), 4);
    EXPECT_EQ(variance, static_cast<NeuralConv2DUnit*>(net.conv->units[0].get())->runningVariance);
    for (int i : {2, 3, 4, 5})
        EXPECT_EQ(conv.children[i].type, 4);

    // One unit chunk serves every row of a layer norm: beta, then gamma, both raw.
    ASSERT_EQ(layers[2].children.size(), 1u);
    const auto& norm = layers[2].children[0];
    EXPECT_EQ(Ids(norm.children), (std::vector<uint16_t>{1007, 1006}));
    EXPECT_EQ(norm.children[0].type, 7);
    EXPECT_EQ(norm.children[0].data.size(), 16u);
    EXPECT_EQ(memcmp(norm.children[1].data.data(), net.norm->gamma.Get(), 16), 0);
}

TEST(NeuralModelFile, SavedNetworkLoadsBackAndComputesTheSame)
{
    NeuralTempDir dir;
    SmallNetwork saved, loaded;
    std::mt19937 rng(2);
    FillParameters(saved, rng);
    // A thousand allowed checks are more than these two calls need, so nothing is cancelled; the
    // task is used for the status texts it records.
    CancelAfterTask task(1000);
    ASSERT_EQ(saved.SaveToFile(&task, dir.File("m.nn").c_str()), 0);
    ASSERT_EQ(loaded.LoadFromFile(&task, dir.File("m.nn").c_str()), 0);
    EXPECT_EQ(task.statusTexts, (std::vector<std::string>{"Saving network to SDF file", "Loading network from SDF file"}));
    const float in[4] = {0.5f, -1, 2, 0.25f};
    saved.SetInput(in, 4);
    loaded.SetInput(in, 4);
    saved.Forward();
    loaded.Forward();
    ASSERT_EQ(saved.outputLayer->outputSize, 12u);
    // Compared without tolerance, because the parameters are stored as their float bits and both
    // networks do the same arithmetic.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(loaded.GetOutput()[i], saved.GetOutput()[i]);
    // The output really depends on the loaded parameters.
    SmallNetwork fresh;
    fresh.SetInput(in, 4);
    fresh.Forward();
    EXPECT_NE(memcmp(fresh.GetOutput(), saved.GetOutput(), 48), 0);
    // A count other than inputSize is ignored.
    const float other[3] = {9, 9, 9};
    loaded.SetInput(other, 3);
    EXPECT_EQ(loaded.input.Get()[0], 0.5f);
}

TEST(NeuralModelFile, LoadResults)
{
    struct Case
    {
        const char* name;
        uint32_t fileType;
        std::vector<int> unitChunks; // per layer chunk
        int layers;
        int allowedChecks; // cancellation answers before "yes"
        int want;
        int loadedLayers; // layers holding their file weight afterwards
    };
    // Layer i is written with weight i + 2, which cannot be confused with the 0 of an unloaded
    // layer. A failed load is not rolled back: with unit chunks {1, 2, 1} the second layer takes
    // its first unit chunk, fails on the extra one, and the third layer stays at 0.
    const Case cases[] = {
        {"exact", 45, {1, 1, 1}, 3, 1000, 0, 3},
        {"foreign type", 44, {1, 1, 1}, 3, 1000, 2, 0},
        {"more layer chunks than layers", 45, {1, 1, 1, 1}, 3, 1000, 2, 3},
        {"two unit chunks for one unit", 45, {1, 2, 1}, 3, 1000, 2, 2},
        {"cancelled before the second chunk", 45, {1, 1, 1}, 3, 1, 1, 1},
        {"ends before every layer is filled", 45, {1, 1}, 3, 1000, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NeuralTempDir dir;
        WriteFile(dir.File("m.nn"), c.fileType, [&](LSDFWriter& w) {
            for (size_t i = 0; i < c.unitChunks.size(); ++i)
                WriteChainLayer(w, float(i + 2), c.unitChunks[i]);
        });
        Chain net(c.layers);
        CancelAfterTask task(c.allowedChecks);
        EXPECT_EQ(net.LoadFromFile(&task, dir.File("m.nn").c_str()), c.want);
        for (int i = 0; i < c.layers; ++i)
            EXPECT_EQ(net.Weight(i), i < c.loadedLayers ? float(i + 2) : 0.0f) << i;
    }
    Chain net(1);
    LNullTaskContext task;
    EXPECT_EQ(net.LoadFromFile(&task, "/nonexistent/m.nn"), 2);
}

TEST(NeuralModelFile, ConsecutiveReadersTakeTheirOwnLayers)
{
    NeuralTempDir dir;
    WriteFile(dir.File("m.nn"), 45, [](LSDFWriter& w) {
        for (int i = 0; i < 5; ++i)
            WriteChainLayer(w, float(10 + i));
        w.WriteUInt32(77, 1); // not a layer: skipped
    });
    Chain first(2), second(3);
    LNullTaskContext task;
    // Both networks read from the same reader. The first stops after its own two layers and leaves
    // the position at the third, so the second gets weights 12 to 14.
    int result = ReadNeuralModelFile(&task, dir.File("m.nn").c_str(), [&](LSDFReader* reader) {
        int a = first.LoadLayers(&task, reader);
        int b = second.LoadLayers(&task, reader);
        // Packs both results into one number, which is 0 only if both loads succeeded; a 2 from
        // the first alone would give 20.
        return a * 10 + b;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(first.Weight(0), 10.0f);
    EXPECT_EQ(first.Weight(1), 11.0f);
    EXPECT_EQ(second.Weight(0), 12.0f);
    EXPECT_EQ(second.Weight(2), 14.0f);

    // A network without layers meeting a layer chunk fails.
    NeuralNetwork empty;
    result = ReadNeuralModelFile(&task, dir.File("m.nn").c_str(),
                                 [&](LSDFReader* reader) { return empty.LoadLayers(&task, reader); });
    EXPECT_EQ(result, 2);
}

TEST(NeuralModelFile, LocksKeepReadersAndWritersApart)
{
    NeuralTempDir dir;
    const std::string path = dir.File("m.nn");
    Chain net(2);
    LNullTaskContext task;
    ASSERT_EQ(net.SaveToFile(&task, path.c_str()), 0);
    const std::string before = FileBytes(path);
    {
        // Each holder lives in its own block, so the exclusive lock is gone before the shared one
        // is requested. While it is held, loading fails with 2.
        ForeignLockHolder writer(path, LOCK_EX);
        ASSERT_TRUE(writer.held());
        EXPECT_EQ(net.LoadFromFile(&task, path.c_str()), 2);
    }
    {
        ForeignLockHolder reader(path, LOCK_SH);
        ASSERT_TRUE(reader.held());
        EXPECT_EQ(net.LoadFromFile(&task, path.c_str()), 0); // readers share
        // Changes the weights before the refused save; otherwise a save that went through could
        // leave identical bytes and the final comparison would prove nothing.
        net.layers[0]->Randomize();
        EXPECT_EQ(net.SaveToFile(&task, path.c_str()), 2);
    }
    EXPECT_EQ(FileBytes(path), before);
}

TEST(NeuralModelFile, CancelledSaveLeavesTheOldFile)
{
    NeuralTempDir dir;
    const std::string path = dir.File("m.nn");
    Chain net(3);
    LNullTaskContext task;
    ASSERT_EQ(net.SaveToFile(&task, path.c_str()), 0);
    const std::string before = FileBytes(path);
    net.layers[2]->Randomize();
    // Two checks pass before the task reports cancellation, so the save is stopped after it has
    // begun.
    CancelAfterTask cancel(2);
    EXPECT_EQ(net.SaveToFile(&cancel, path.c_str()), 1);
    EXPECT_EQ(FileBytes(path), before);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 1); // no temporary file left behind
    // The same network saved without cancellation does change the file, which shows that the
    // earlier equality was not due to unchanged weights.
    ASSERT_EQ(net.SaveToFile(&task, path.c_str()), 0);
    EXPECT_NE(FileBytes(path), before);
}

TEST(NeuralNetworkRun, IncompleteNetworksComputeNothing)
{
    // The second dense layer cannot divide 3 values into 2 rows: no units.
    NeuralNetwork net(3);
    auto* first = net.Add<NeuralDenseLayer>(net.input.Get(), 3, 3, 1);
    // Non-zero weights ensure that the zero outputs below come from the skipped run and not from
    // the weights.
    first->Randomize();
    net.Add<NeuralDenseLayer>(first, 2, 2);
    EXPECT_FALSE(net.IsComplete());
    const float in[3] = {1, 2, 3};
    net.SetInput(in, 3);
    // The whole network is checked before anything runs, so even the first layer, complete in
    // itself, computes nothing.
    net.Forward();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(first->GetOutput()[i], 0.0f);
    EXPECT_EQ(net.Run(in, 3), 0.0f);
    NeuralTempDir dir;
    LNullTaskContext task;
    // Saving an incomplete network succeeds, but loading that file into it is refused.
    ASSERT_EQ(net.SaveToFile(&task, dir.File("m.nn").c_str()), 0);
    EXPECT_EQ(net.LoadFromFile(&task, dir.File("m.nn").c_str()), 2);
}

TEST(NeuralNetworkRun, ProgressPerLayerAndCancellation)
{
    Chain net(4);
    for (auto& layer : net.layers)
        static_cast<NeuralDenseUnit*>(layer->units[0].get())->weights.Get()[0] = 2.0f;
    const float in = 1.5f;
    // Four layers of weight 2 give 1.5·2·2·2·2 = 24.
    EXPECT_EQ(net.Run(&in, 1), 24.0f);
    CancelAfterTask cancel(1);
    // Overwrites the 24 left by the run above, so that a recomputed last layer would be noticed.
    net.layers[3]->GetOutput()[0] = -1;
    EXPECT_EQ(net.ForwardWithProgress(&cancel, &in, 1), 1);
    // The output after two layers, 1.5·2·2 = 6.
    EXPECT_EQ(net.layers[1]->GetOutput()[0], 6.0f);
    EXPECT_EQ(net.layers[3]->GetOutput()[0], -1.0f); // never reached
}
