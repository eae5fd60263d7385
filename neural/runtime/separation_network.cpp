/*
 * Builds a U-shaped network from eight smaller ones and runs, saves and loads them as a single
 * network. The encoder blocks shrink the patch, the bottleneck mixes the smallest features, and
 * the decoder blocks enlarge them again while joining in the encoder outputs of equal size. Blocks
 * are linked by pointers to each other's layers, so they must be built, and run, from input to
 * output. The same order decides which file chunk belongs to which layer.
 */
#include "neural/runtime/separation_network.h"

#include "core/files/sdf_reader.h"
#include "neural/runtime/neural_concat_layer.h"
#include "neural/runtime/neural_conv2d_kind_layer.h"
#include "neural/runtime/neural_conv2d_layer.h"
#include "neural/runtime/neural_pool_layer.h"
#include "neural/runtime/neural_resize_layer.h"

#include <cstring>

NeuralEncoderBlock::NeuralEncoderBlock(NeuralLayer* previous, uint64_t outChannels, uint64_t inChannels,
                                       uint64_t rows, uint64_t columns)
{
    Build(previous ? previous->GetOutput() : nullptr, previous ? previous->outputSize : 0, outChannels, inChannels,
          rows, columns);
}

NeuralEncoderBlock::NeuralEncoderBlock(uint64_t outChannels, uint64_t inChannels, uint64_t rows, uint64_t columns)
    : NeuralNetwork(inChannels * rows * columns)
{
    // The base constructor has already allocated input, so its pointer can be wired into the first
    // layer here.
    Build(input.Get(), input.Count(), outChannels, inChannels, rows, columns);
}

void NeuralEncoderBlock::Build(float* in, uint64_t size, uint64_t outChannels, uint64_t inChannels, uint64_t rows,
                               uint64_t columns)
{
    // This layer keeps rows × columns and serves as the skip source; the next one halves both, so
    // 1024 × 128 leaves the block as 512 × 64.
    NeuralLayer* first = Add<NeuralConv2DLayer>(in, size, outChannels, inChannels, rows, columns, 3, 1, 1);
    Add<NeuralConv2DLayer>(first, outChannels, outChannels, rows, columns, 3, 2, 1);
}

// Three branches read the same 64 × 128 × 16 features and each gives back that shape. Joined they
// have 192 channels, which the last convolution reduces to 128. The Add order is also the run and
// file order, so a branch must be added before the layer that reads it.
NeuralBottleneck::NeuralBottleneck(NeuralLayer* deepest)
{
    constexpr uint64_t c = 64, h = 128, w = 16;
    // A per-column summary over all rows, broadcast back by the resize from height 1.
    NeuralLayer* pooled = Add<NeuralPoolLayer>(deepest, c, h, w, h, 1);
    NeuralLayer* summary = Add<NeuralConv2DLayer>(pooled, c, c, 1, w, 1, 1, 0);
    NeuralLayer* broadcast = Add<NeuralResizeLayer>(summary, c, 1, w, h, w);
    NeuralLayer* projected = Add<NeuralConv2DLayer>(deepest, c, c, h, w, 1, 1, 0);
    NeuralLayer* wide = Add<NeuralConv2DLinearLayer>(deepest, c, c, h, w, 3, 1, 1);
    NeuralLayer* narrowed = Add<NeuralConv2DLayer>(wide, c, c, h, w, 1, 1, 0);
    NeuralLayer* joined = Add<NeuralConcatLayer>(std::vector<NeuralLayer*>{broadcast, projected, narrowed});
    Add<NeuralConv2DLayer>(joined, 128, 3 * c, h, w, 1, 1, 0);
}

NeuralDecoderBlock::NeuralDecoderBlock(NeuralLayer* in, NeuralLayer* skip, uint64_t outChannels,
                                       uint64_t skipChannels, uint64_t targetRows, uint64_t targetColumns,
                                       uint64_t inChannels, uint64_t inRows, uint64_t inColumns)
{
    // The input has to reach the skip's rows and columns before the two can be joined. In the
    // deepest decoder block 128 channels grow from 128 × 16 to 256 × 32, and with 64 skip channels
    // the convolution reads 192.
    NeuralLayer* resized = Add<NeuralResizeLayer>(in, inChannels, inRows, inColumns, targetRows, targetColumns);
    NeuralLayer* joined = Add<NeuralConcatLayer>(std::vector<NeuralLayer*>{resized, skip});
    Add<NeuralConv2DLayer>(joined, outChannels, inChannels + skipChannels, targetRows, targetColumns, 3, 1, 1);
}

NeuralSeparationHead::NeuralSeparationHead(NeuralLayer* features)
{
    NeuralLayer* conv = Add<NeuralConv2DLayer>(features, 16, 16, kSeparationRows, kSeparationColumns, 3, 1, 1);
    Add<NeuralConv2DSigmoidLayer>(conv, 1, 16, kSeparationRows, kSeparationColumns, 1, 1, 0);
}

NeuralSeparationNetwork::NeuralSeparationNetwork()
{
    constexpr uint64_t R = kSeparationRows, C = kSeparationColumns;
    auto e1 = std::make_unique<NeuralEncoderBlock>(16, 1, R, C);
    auto e2 = std::make_unique<NeuralEncoderBlock>(e1->outputLayer, 32, 16, R / 2, C / 2);
    auto e3 = std::make_unique<NeuralEncoderBlock>(e2->outputLayer, 64, 32, R / 4, C / 4);
    auto bottleneck = std::make_unique<NeuralBottleneck>(e3->outputLayer);
    // Skips take the stride-1 convolution of the matching encoder block.
    auto d1 = std::make_unique<NeuralDecoderBlock>(bottleneck->outputLayer, e3->Skip(), 64, 64, R / 4, C / 4, 128,
                                                   R / 8, C / 8);
    auto d2 = std::make_unique<NeuralDecoderBlock>(d1->outputLayer, e2->Skip(), 32, 32, R / 2, C / 2, 64, R / 4,
                                                   C / 4);
    auto d3 = std::make_unique<NeuralDecoderBlock>(d2->outputLayer, e1->Skip(), 16, 16, R, C, 32, R / 2, C / 2);
    auto head = std::make_unique<NeuralSeparationHead>(d3->outputLayer);
    // The layers belong to the groups and the inherited list stays empty. Setting outputLayer by
    // hand lets the inherited Run and GetOutput find the mask. The layers sit behind unique_ptr,
    // so moving the groups into the vector does not disturb the pointers between them.
    outputLayer = head->outputLayer;
    groups.push_back(std::move(e1));
    groups.push_back(std::move(e2));
    groups.push_back(std::move(e3));
    groups.push_back(std::move(bottleneck));
    groups.push_back(std::move(d1));
    groups.push_back(std::move(d2));
    groups.push_back(std::move(d3));
    groups.push_back(std::move(head));
}

std::vector<NeuralLayer*> NeuralSeparationNetwork::AllLayers() const
{
    std::vector<NeuralLayer*> all;
    for (const auto& group : groups)
        for (const auto& layer : group->layers)
            all.push_back(layer.get());
    return all;
}

bool NeuralSeparationNetwork::IsComplete() const
{
    for (const auto& group : groups)
        if (!group->IsComplete())
            return false;
    // Encoders give 3 × 2 layers, the bottleneck 8, decoders 3 × 3 and the head 2, which makes 25.
    return groups.size() == 8 && AllLayers().size() == kSeparationLayers;
}

void NeuralSeparationNetwork::SetInput(const float* values, uint64_t count)
{
    if (count != kSeparationInputSize)
        return;
    groups.front()->SetInput(values, count);
}

void NeuralSeparationNetwork::Forward()
{
    if (!IsComplete())
        return;
    // The groups were all checked above, so their layers run directly. Encoder outputs must stay
    // untouched until the decoder block that joins them has run.
    for (auto& group : groups)
        for (auto& layer : group->layers)
            layer->Forward();
}

int NeuralSeparationNetwork::SaveLayers(LTaskContext* task, LSDFWriter* writer)
{
    for (auto& group : groups) {
        int result = group->SaveLayers(task, writer);
        if (result != kNeuralOk)
            return result;
    }
    return kNeuralOk;
}

int NeuralSeparationNetwork::LoadLayers(LTaskContext* task, LSDFReader* reader)
{
    // Each group takes as many layer chunks as it has layers and leaves the reader behind the last
    // one. The encoders use chunks 1 to 6, the bottleneck 7 to 14, the decoders 15 to 23 and the
    // head 24 and 25.
    for (auto& group : groups) {
        int result = group->LoadLayers(task, reader);
        if (result != kNeuralOk)
            return result;
    }
    return kNeuralOk;
}

int NeuralSeparationNetwork::Load(LTaskContext* task, const char* path)
{
    // An incomplete network is refused before the file is opened.
    if (!IsComplete())
        return kNeuralFailed;
    return ReadNeuralModelFile(task, path, [&](LSDFReader* reader) { return LoadLayers(task, reader); });
}
