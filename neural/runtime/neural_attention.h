#pragma once

// Multi-head attention with key/value caches owned by the caller, the
// pre-norm transformer block, and the text decoder of the speech models:
// width 384, 6 heads of 64, 4 blocks, feed-forward width 1536, 51865 tokens,
// 448 positions.

#include "neural/runtime/neural_dense_gelu_layer.h"
#include "neural/runtime/neural_dense_layer.h"
#include "neural/runtime/neural_layer_norm.h"
#include "neural/runtime/neural_network.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class LSDFReader;
class LTaskContext;
struct LSDFChunk;

constexpr uint64_t kNeuralWidth = 384;
constexpr uint64_t kNeuralHeads = 6;
constexpr uint64_t kNeuralFeedForward = 1536;
constexpr uint64_t kNeuralVocabulary = 51865;
constexpr uint64_t kNeuralContext = 448;
constexpr uint64_t kNeuralSelfCacheRows = 224;
constexpr uint64_t kNeuralEncoderRows = 1500;
constexpr uint64_t kNeuralBlocks = 4;
// The mask above the diagonal and the softmax's starting maximum.
constexpr float kNeuralMostNegative = -3.4028235e38f;

// The component that holds the text decoder's model file ("<name>.nn").
constexpr const char* kDecoderComponentName = "SpeechDecoder";

// One part of a chunk matched by position.
struct PositionalPart
{
    uint16_t id;
    std::function<int(const LSDFChunk&)> load;
};

// Walks the children of chunk: the k-th child is loaded into part k when its
// id is the one expected there, else that part stays unloaded (allLoaded
// cleared). 1 when cancelled between parts (with cancelBetween).
int LoadByPosition(LTaskContext* task, LSDFReader* reader, const LSDFChunk& chunk,
                   const std::vector<PositionalPart>& parts, bool* allLoaded, bool cancelBetween);

class NeuralAttention
{
public:
    // keySource null: self-attention over input. Caches hold 224 rows for
    // self-attention and keyRows rows for cross-attention.
    NeuralAttention(float* input, const float* mask, uint64_t rows, uint64_t width, float* keySource,
                    uint64_t keyRows, bool useCache, float* keyCache, float* valueCache);

    void Forward();
    // The 2007 chunk: query, key, value, output by position; 1 cancelled.
    int Load(LTaskContext* task, LSDFReader* reader, const LSDFChunk& chunk, bool* allLoaded);
    bool Save(LSDFWriter* writer);
    void Randomize();
    bool IsComplete() const;

    float* Output() const { return output->GetOutput(); }
    NeuralDenseLayer* OutputLayer() const { return output.get(); }
    bool IsCross() const { return keySource != nullptr; }

    uint64_t heads = kNeuralHeads;
    uint64_t width;
    uint64_t rows;
    uint64_t keyRows;
    float* keySource;
    const float* mask;
    std::unique_ptr<NeuralDenseLayer> query, key, value;
    NeuralArray attended;
    std::unique_ptr<NeuralDenseLayer> output;
    bool useCache;
    uint64_t cachedRows = 0;
    float* keyCache;
    float* valueCache;

private:
    // Per-head scaled dot-product attention of qRows query rows over keys
    // rows of k and v; the mask is added for r, j < rows. Writes attended.
    void Attend(const float* q, uint64_t qRows, const float* k, const float* v, uint64_t keys, const float* maskRows);
};

class NeuralTransformerBlock
{
public:
    NeuralTransformerBlock(float* input, const float* mask, uint64_t rows, bool hasCross, float* keySource,
                           uint64_t keyRows, bool useCache, float* selfKey, float* selfValue, float* crossKey,
                           float* crossValue);

    void Forward(LTaskContext* task);
    // The 2008 chunk by position; allLoaded is cleared when a part was skipped.
    int Load(LTaskContext* task, LSDFReader* reader, const LSDFChunk& chunk, bool* allLoaded);
    bool Save(LSDFWriter* writer);
    void Randomize();
    bool IsComplete() const;
    float* Output() const { return feedForward2->GetOutput(); }
    NeuralLayer* OutputLayer() const { return feedForward2.get(); }

    float* input;
    uint64_t width = kNeuralWidth;
    uint64_t rows;
    std::unique_ptr<NeuralLayerNorm> norm1;
    std::unique_ptr<NeuralAttention> selfAttention;
    std::unique_ptr<NeuralLayerNorm> norm2;
    std::unique_ptr<NeuralAttention> crossAttention;
    std::unique_ptr<NeuralLayerNorm> norm3;
    std::unique_ptr<NeuralDenseGeluLayer> feedForward1;
    std::unique_ptr<NeuralDenseLayer> feedForward2;
};

class NeuralTextDecoder
{
public:
    // Caches per block: self key and value of 224 × 384 floats, cross key and
    // value of 1500 × 384.
    NeuralTextDecoder(float* tokens, float* encoderOutput, uint64_t rows, float* const selfKey[4],
                      float* const selfValue[4], float* const crossKey[4], float* const crossValue[4]);

    // rows × 51865 scores for the rows' tokens at positions offset on;
    // nothing when cancelled, incomplete, or a token or position is out of range.
    void Forward(LTaskContext* task, float* scores, uint64_t offset);
    // Installs the decoder component and reads "<name>.nn" from its folder.
    int Load(LTaskContext* task);
    int LoadFromFile(LTaskContext* task, const char* path);
    int SaveToFile(LTaskContext* task, const char* path);
    void Randomize();
    bool IsComplete() const;

    float* tokens;
    uint64_t rows;
    NeuralArray tokenEmbedding;
    NeuralArray positionalEmbedding;
    std::unique_ptr<NeuralTransformerBlock> blocks[kNeuralBlocks];
    std::unique_ptr<NeuralLayerNorm> finalNorm;
    NeuralArray mask;
    NeuralArray embedded;

private:
    int Read(LTaskContext* task, LSDFReader* reader);
};
