/*
 * Turns log-mel input into encoder rows, and loads, saves or randomizes the weights that do it.
 * The constructor chains the stages by handing each one the buffer the previous stage writes, so
 * Forward merely runs them in order and does the one step between convolutions and blocks itself.
 * Loading and saving walk the same sequence of parts, and a change to one needs the same change in
 * the other. Cancelling is polled between stages, not inside the code here.
 */
#include "neural/speech/speech_encoder.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/threads/task_context.h"
#include "neural/runtime/neural_conv1d_gelu_layer.h"
#include "neural/runtime/neural_layer_norm.h"

#include <algorithm>
#include <cstring>

namespace {

bool Cancelled(LTaskContext* task)
{
    return task && task->IsCancelled();
}

constexpr uint64_t kRowValues = kSpeechEncoderRows * kNeuralWidth;

} // namespace

LSpeechEncoder::LSpeechEncoder(float* melInput)
{
    // Forward passes no input along, so the layer works on the buffer given here: melInput must
    // outlive the encoder and be filled before each Forward. Kernel 3 with step 1 and padding 1
    // keeps the 3000 frames.
    conv1 = std::make_unique<NeuralConv1DGeluLayer>(melInput, kNeuralWidth, kSpeechMelBands, kSpeechMelFrames, 3, 1, 1);
    // Step 2 gives (3000 + 2 - 3) / 2 + 1 = 1500 positions in integer arithmetic, which must equal
    // kSpeechEncoderRows.
    conv2 = std::make_unique<NeuralConv1DGeluLayer>(conv1->GetOutput(), kNeuralWidth, kNeuralWidth, kSpeechMelFrames,
                                                    3, 2, 1);
    rows.Allocate(kRowValues);
    positions.Allocate(kRowValues);
    // The first block reads rows, and each later block reads the output of the one before it.
    float* in = rows.Get();
    for (auto& block : blocks) {
        block = std::make_unique<NeuralTransformerBlock>(in, nullptr, kSpeechEncoderRows, false, nullptr, 0, false,
                                                         nullptr, nullptr, nullptr, nullptr);
        in = block->Output();
    }
    finalNorm = std::make_unique<NeuralLayerNorm>(blocks[kNeuralBlocks - 1]->OutputLayer(), kNeuralWidth);
}

bool LSpeechEncoder::IsComplete() const
{
    if (!conv1->IsComplete() || !conv2->IsComplete() || !rows.Get() || !positions.Get() || !finalNorm->IsComplete())
        return false;
    return std::all_of(std::begin(blocks), std::end(blocks), [](const auto& b) { return b->IsComplete(); });
}

int LSpeechEncoder::Forward(LTaskContext* task, float* output)
{
    if (!IsComplete() || !output)
        return kNeuralFailed;
    if (task)
        task->SetProgress(0.0);
    conv1->Forward();
    if (Cancelled(task))
        return kNeuralCancelled;
    conv2->Forward();
    if (Cancelled(task))
        return kNeuralCancelled;
    // 384 channels × 1500 positions become 1500 rows of 384, plus the table.
    const float* c = conv2->GetOutput();
    // The convolution stores channel after channel and the blocks want row after row. For position
    // 5 of channel 2, c[2 * 1500 + 5] = c[3005] goes to r[5 * 384 + 2] = r[1922].
    float* r = rows.Get();
    const float* p = positions.Get();
    for (uint64_t t = 0; t < kSpeechEncoderRows; ++t)
        for (uint64_t k = 0; k < kNeuralWidth; ++k)
            r[t * kNeuralWidth + k] = c[k * kSpeechEncoderRows + t] + p[t * kNeuralWidth + k];
    for (auto& block : blocks) {
        block->Forward(task);
        if (Cancelled(task))
            return kNeuralCancelled;
    }
    finalNorm->Forward();
    if (Cancelled(task))
        return kNeuralCancelled;
    // The caller's buffer is written at the very end, so a cancelled or failed run leaves it
    // untouched.
    memcpy(output, finalNorm->GetOutput(), kRowValues * sizeof(float));
    return kNeuralOk;
}

int LSpeechEncoder::LoadFromFile(LTaskContext* task, const char* path)
{
    if (!IsComplete())
        return kNeuralFailed;
    // Parts are read straight into the live encoder, so a load that fails or is cancelled midway
    // can leave it with a mixture of old and new weights.
    return ReadNeuralModelFile(task, path, [&](LSDFReader* reader) {
        bool allLoaded = true;
        auto layerPart = [=](NeuralLayer* layer) {
            return PositionalPart{kNeuralLayerChunk, [=](const LSDFChunk& c) { return layer->Load(reader, c); }};
        };
        // Both convolutions and the final norm share one chunk id, so their place in this list is
        // what tells them apart. It must follow the order in which SaveToFile writes.
        std::vector<PositionalPart> parts = {layerPart(conv1.get()), layerPart(conv2.get())};
        for (auto& block : blocks) {
            // The pointer is captured by value because this local is gone by the time
            // LoadByPosition calls the lambda.
            NeuralTransformerBlock* b = block.get();
            parts.push_back(
                {kNeuralBlockChunk, [&, b](const LSDFChunk& c) { return b->Load(task, reader, c, &allLoaded); }});
        }
        parts.push_back(layerPart(finalNorm.get()));
        parts.push_back({kNeuralEncoderPositionsChunk, [&](const LSDFChunk& c) {
                             // A short table would leave rows without their positions.
                             const uint64_t want = kRowValues * sizeof(float);
                             if (c.length < want)
                                 return int(kNeuralFailed);
                             // A longer chunk is accepted, but no more than the table's size is
                             // read, so the array cannot overflow.
                             return reader->ReadInto(c, positions.Get(), want) == want ? int(kNeuralOk)
                                                                                       : int(kNeuralFailed);
                         }});
        const int result = LoadByPosition(task, reader, reader->Root(), parts, &allLoaded, true);
        if (result != kNeuralOk)
            return result;
        // An ok result is not enough: the blocks and LoadByPosition share the flag, and once it is
        // cleared the load counts as failed.
        return allLoaded ? int(kNeuralOk) : int(kNeuralFailed);
    });
}

int LSpeechEncoder::SaveToFile(LTaskContext* task, const char* path)
{
    if (!IsComplete())
        return kNeuralFailed;
    return WriteNeuralModelFile(task, path, [&](LSDFWriter* writer) {
        auto saveLayer = [&](NeuralLayer* layer) {
            // Plain layers get their container here, whereas a block is handed the writer
            // directly.
            writer->BeginContainer(kNeuralLayerChunk);
            layer->Save(writer);
            writer->EndContainer(kNeuralLayerChunk);
        };
        saveLayer(conv1.get());
        saveLayer(conv2.get());
        for (auto& block : blocks) {
            if (Cancelled(task))
                return int(kNeuralCancelled);
            block->Save(writer);
        }
        saveLayer(finalNorm.get());
        writer->WriteRaw(kNeuralEncoderPositionsChunk, positions.Get(), kRowValues * sizeof(float));
        // The writer's state is checked once, after the last part, and decides for all the writes
        // before it.
        return writer->Usable() ? int(kNeuralOk) : int(kNeuralFailed);
    });
}

void LSpeechEncoder::Randomize()
{
    conv1->Randomize();
    conv2->Randomize();
    for (auto& block : blocks)
        block->Randomize();
    // Subtracting 0.5 shifts the random values downwards. The final norm is not randomized and
    // keeps its values.
    for (uint64_t i = 0; i < positions.Count(); ++i)
        positions.Get()[i] = NeuralRandom() - 0.5f;
}
