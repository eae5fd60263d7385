#pragma once

// Layers of units over flat float arrays. Row data is rows × features
// (r·features + f), 1-D channel data channels × length, 2-D channel data
// channels × height × width. A layer owns its units and its output; inputs
// are other layers' outputs or arrays of the caller. Arrays whose allocation
// was refused stay null, a layer whose sizes do not divide gets no units, and
// IsComplete() reports either so builders can refuse to compute on them.

#include "neural/runtime/neural_math.h"

#include <cstdint>
#include <memory>
#include <vector>

class LSDFReader;
class LSDFWriter;
struct LSDFChunk;

// Chunk ids of the model files.
enum : uint16_t
{
    kNeuralWeightsChunk = 1006, // weights, or a layer norm's gamma
    kNeuralBiasChunk = 1007,    // bias (f32), or a layer norm's beta (raw)
    kNeuralRunningMeanChunk = 1101,
    kNeuralRunningVarianceChunk = 1102,
    kNeuralBatchGammaChunk = 1103,
    kNeuralBatchBetaChunk = 1104,
    kNeuralLayerChunk = 2000,
    kNeuralUnitChunk = 2001,
    kNeuralAttentionChunk = 2007,
    kNeuralBlockChunk = 2008,
    kNeuralEncoderPositionsChunk = 2009,
    kNeuralTokenEmbeddingChunk = 2010,
    kNeuralDecoderPositionsChunk = 2011,
};

// Load results.
enum : int
{
    kNeuralOk = 0,
    kNeuralCancelled = 1,
    kNeuralFailed = 2,
};

class NeuralUnit
{
public:
    virtual ~NeuralUnit() = default;
    virtual void Forward() = 0;
    virtual bool Save(LSDFWriter* writer);
    // The unit's chunk; other children are skipped. 2 when the file breaks.
    virtual int Load(LSDFReader* reader, const LSDFChunk& chunk);
    virtual void Randomize() {}
    // Units that read the layer's whole input take it here.
    virtual void SetSharedInput(const float*) {}
    // Its arrays were all allocated and it is wired.
    virtual bool IsComplete() const { return output != nullptr; }

    float* output = nullptr;

protected:
    // Called for each child of the unit chunk; false when the reader failed.
    virtual bool LoadChild(LSDFReader*, const LSDFChunk&) { return true; }
};

class NeuralWeightedUnit : public NeuralUnit
{
public:
    explicit NeuralWeightedUnit(uint64_t count);
    bool Save(LSDFWriter* writer) override;
    void Randomize() override;
    bool IsComplete() const override
    {
        return NeuralUnit::IsComplete() && (weightCount == 0 || weights.Get());
    }

    uint64_t weightCount = 0;
    NeuralArray weights;
    float bias = 0.0f;

protected:
    bool LoadChild(LSDFReader* reader, const LSDFChunk& chunk) override;
};

class NeuralConnectedUnit : public NeuralWeightedUnit
{
public:
    using NeuralWeightedUnit::NeuralWeightedUnit;
    // Scaled by √(6 / (2·inputSize)).
    void Randomize() override;
    bool IsComplete() const override { return NeuralWeightedUnit::IsComplete() && input; }
    void SetSharedInput(const float* array) override { input = array; }

    uint64_t inputSize = 0;
    const float* input = nullptr;
};

// One feature of every row; optionally through Gelu.
class NeuralDenseUnit : public NeuralConnectedUnit
{
public:
    NeuralDenseUnit(uint64_t count, bool gelu) : NeuralConnectedUnit(count), gelu_(gelu) {}
    void Forward() override;

    uint64_t stride = 0;

private:
    bool gelu_;
};

class NeuralConv1DGeluUnit : public NeuralConnectedUnit
{
public:
    using NeuralConnectedUnit::NeuralConnectedUnit;
    void Forward() override;

    uint64_t channels = 0, length = 0, kernel = 0, stride = 0, pad = 0;
};

// The convolution shared by the 2-D units; the kinds differ in what follows.
class NeuralConv2DBaseUnit : public NeuralConnectedUnit
{
public:
    using NeuralConnectedUnit::NeuralConnectedUnit;
    uint64_t OutHeight() const;
    uint64_t OutWidth() const;

    uint64_t channels = 0, height = 0, width = 0, kernel = 0, stride = 0, pad = 0;
    uint64_t groups = 1, groupIndex = 0;

protected:
    void Convolve();
};

// Convolution, batch normalisation without epsilon, ReLU.
class NeuralConv2DUnit : public NeuralConv2DBaseUnit
{
public:
    using NeuralConv2DBaseUnit::NeuralConv2DBaseUnit;
    void Forward() override;
    bool Save(LSDFWriter* writer) override;

    float runningMean = 0.0f, runningVariance = 1.0f, gamma = 1.0f, beta = 0.0f, momentum = 1.0f;
    bool training = false;

protected:
    bool LoadChild(LSDFReader* reader, const LSDFChunk& chunk) override;
};

class NeuralConv2DSigmoidUnit : public NeuralConv2DBaseUnit
{
public:
    using NeuralConv2DBaseUnit::NeuralConv2DBaseUnit;
    void Forward() override;
};

class NeuralConv2DLinearUnit : public NeuralConv2DBaseUnit
{
public:
    using NeuralConv2DBaseUnit::NeuralConv2DBaseUnit;
    void Forward() override { Convolve(); }
};

// One row normalised; gamma and beta belong to the layer and are shared.
class NeuralLayerNormUnit : public NeuralUnit
{
public:
    NeuralLayerNormUnit(uint64_t rowWidth, float* sharedGamma, float* sharedBeta)
        : width(rowWidth), gamma(sharedGamma), beta(sharedBeta)
    {
    }
    void Forward() override;
    bool Save(LSDFWriter* writer) override;
    bool IsComplete() const override { return NeuralUnit::IsComplete() && gamma && beta && input; }

    uint64_t width = 0;
    const float* input = nullptr;
    float mean = 0.0f;
    float variance = 0.0f;
    float* gamma = nullptr;
    float* beta = nullptr;
    float epsilon = 1e-5f;

protected:
    bool LoadChild(LSDFReader* reader, const LSDFChunk& chunk) override;
};

// Parameterless units over one input: nothing to save, load or randomize.
class NeuralReshapeUnit : public NeuralUnit
{
public:
    bool Save(LSDFWriter*) override { return true; }
    bool IsComplete() const override { return NeuralUnit::IsComplete() && input; }
    void SetSharedInput(const float* array) override { input = array; }

    const float* input = nullptr;
};

class NeuralAvgPoolUnit : public NeuralReshapeUnit
{
public:
    void Forward() override;

    uint64_t channels = 0, height = 0, width = 0, poolHeight = 1, poolWidth = 1;
};

class NeuralBilinearUnit : public NeuralReshapeUnit
{
public:
    void Forward() override;

    uint64_t channels = 0, inHeight = 0, inWidth = 0, outHeight = 0, outWidth = 0;
};

class NeuralConcatUnit : public NeuralUnit
{
public:
    void Forward() override;
    bool Save(LSDFWriter*) override { return true; }

    std::vector<const float*> inputs;
    std::vector<uint64_t> sizes;
};

class NeuralLayer
{
public:
    NeuralLayer() = default;
    NeuralLayer(const NeuralLayer&) = delete;
    NeuralLayer& operator=(const NeuralLayer&) = delete;
    virtual ~NeuralLayer() = default;

    // False for a short array, no units or a missing unit; null detaches.
    virtual bool SetInput(float* array, uint64_t size);
    virtual bool SetOutput(float* array, uint64_t size);
    virtual void Forward();
    float* GetOutput() const { return output.Get(); }
    // One 2001 chunk per unit.
    virtual bool Save(LSDFWriter* writer);
    // The layer's 2000 chunk: 0, or 2 (no units, more unit chunks than
    // units, a broken file).
    virtual int Load(LSDFReader* reader, const LSDFChunk& chunk);
    // Each unit takes its weightCount values from values[position] on; biases 0.
    void SetWeights(const float* values, uint32_t& position);
    void SetBiases(const float* values);
    void Randomize();
    // Units built, none missing, every array allocated.
    virtual bool IsComplete() const;

    uint64_t UnitCount() const { return units.size(); }

    std::vector<std::unique_ptr<NeuralUnit>> units;
    uint64_t outputSize = 0;
    NeuralArray output;
    uint64_t inputSize = 0;
    float* input = nullptr;

protected:
    bool CanWire(const float* array, uint64_t size, uint64_t needed) const;
    // Reads the previous layer's output (nothing when it is null).
    void TakeInputFrom(NeuralLayer* previous);
    // Gives every unit the same input.
    bool ShareInput(float* array, uint64_t size);
    // Gives output + i·step to unit i.
    bool PlaceOutputs(float* array, uint64_t size, uint64_t step);
    // Allocates the output; false when refused.
    bool AllocateOutput(uint64_t size);
};

class NeuralDenseLayer : public NeuralLayer
{
public:
    // rows × units outputs; every unit reads inputSize / rows values per row.
    NeuralDenseLayer(float* input, uint64_t inputSize, uint64_t units, uint64_t rows, bool gelu = false);
    // On a previous layer's output; no units when its size does not divide into rows.
    NeuralDenseLayer(NeuralLayer* previous, uint64_t units, uint64_t rows, bool gelu = false);
    bool SetInput(float* array, uint64_t size) override;
    bool SetOutput(float* array, uint64_t size) override;

private:
    void Build(uint64_t units, uint64_t rows, bool gelu);
};

class NeuralDenseGeluLayer : public NeuralDenseLayer
{
public:
    NeuralDenseGeluLayer(float* input, uint64_t inputSize, uint64_t units, uint64_t rows)
        : NeuralDenseLayer(input, inputSize, units, rows, true)
    {
    }
    NeuralDenseGeluLayer(NeuralLayer* previous, uint64_t units, uint64_t rows)
        : NeuralDenseLayer(previous, units, rows, true)
    {
    }
};

class NeuralConv1DGeluLayer : public NeuralLayer
{
public:
    NeuralConv1DGeluLayer(float* input, uint64_t units, uint64_t channels, uint64_t length, uint64_t kernel,
                          uint64_t stride, uint64_t pad);
    bool SetInput(float* array, uint64_t size) override;
    bool SetOutput(float* array, uint64_t size) override;
};

class NeuralLayerNorm : public NeuralLayer
{
public:
    static constexpr uint64_t kDefaultWidth = 384;

    // size / width rows; no units when size is not a multiple of width.
    NeuralLayerNorm(float* input, uint64_t size, uint64_t width = kDefaultWidth);
    NeuralLayerNorm(NeuralLayer* previous, uint64_t width);
    bool SetInput(float* array, uint64_t size) override;
    bool SetOutput(float* array, uint64_t size) override;
    // One 2001 chunk: every row shares gamma and beta.
    bool Save(LSDFWriter* writer) override;
    int Load(LSDFReader* reader, const LSDFChunk& chunk) override;
    bool IsComplete() const override;

    NeuralLayerNormUnit* Row(uint64_t i) const { return static_cast<NeuralLayerNormUnit*>(units[i].get()); }

    uint64_t width = kDefaultWidth;
    NeuralArray gamma; // starts at 1
    NeuralArray beta;

private:
    void Build();
};

enum class NeuralConvKind
{
    kBatchNormRelu,
    kSigmoid,
    kLinear,
};

// Output outChannels × H' × W' with H' = (H − kernel + 2·pad) / stride + 1.
class NeuralConv2DLayer : public NeuralLayer
{
public:
    NeuralConv2DLayer(NeuralLayer* previous, uint64_t outChannels, uint64_t inChannels, uint64_t height,
                      uint64_t width, uint64_t kernel, uint64_t stride, uint64_t pad,
                      NeuralConvKind kind = NeuralConvKind::kBatchNormRelu);
    // Over an array of the caller (a network's input).
    NeuralConv2DLayer(float* input, uint64_t inputSize, uint64_t outChannels, uint64_t inChannels, uint64_t height,
                      uint64_t width, uint64_t kernel, uint64_t stride, uint64_t pad,
                      NeuralConvKind kind = NeuralConvKind::kBatchNormRelu);
    bool SetInput(float* array, uint64_t size) override;
    bool SetOutput(float* array, uint64_t size) override;

    NeuralConv2DBaseUnit* Unit(uint64_t i) const { return static_cast<NeuralConv2DBaseUnit*>(units[i].get()); }

    uint64_t outHeight = 0, outWidth = 0;
};

// The sigmoid and linear kinds: the same geometry, other units.
template <NeuralConvKind Kind> class NeuralConv2DKindLayer : public NeuralConv2DLayer
{
public:
    NeuralConv2DKindLayer(NeuralLayer* previous, uint64_t outChannels, uint64_t inChannels, uint64_t height,
                          uint64_t width, uint64_t kernel, uint64_t stride, uint64_t pad)
        : NeuralConv2DLayer(previous, outChannels, inChannels, height, width, kernel, stride, pad, Kind)
    {
    }
    NeuralConv2DKindLayer(float* input, uint64_t inputSize, uint64_t outChannels, uint64_t inChannels,
                          uint64_t height, uint64_t width, uint64_t kernel, uint64_t stride, uint64_t pad)
        : NeuralConv2DLayer(input, inputSize, outChannels, inChannels, height, width, kernel, stride, pad, Kind)
    {
    }
};
using NeuralConv2DSigmoidLayer = NeuralConv2DKindLayer<NeuralConvKind::kSigmoid>;
using NeuralConv2DLinearLayer = NeuralConv2DKindLayer<NeuralConvKind::kLinear>;

// Block means: C × H/ph × W/pw.
class NeuralPoolLayer : public NeuralLayer
{
public:
    NeuralPoolLayer(NeuralLayer* previous, uint64_t channels, uint64_t height, uint64_t width, uint64_t poolHeight,
                    uint64_t poolWidth);
    bool SetInput(float* array, uint64_t size) override;
    bool SetOutput(float* array, uint64_t size) override;
    // Its layer chunk is empty.
    bool Save(LSDFWriter*) override { return true; }
    int Load(LSDFReader*, const LSDFChunk&) override { return kNeuralOk; }
};

// Align-corners bilinear upsampling; no unit when the target is smaller.
class NeuralResizeLayer : public NeuralLayer
{
public:
    NeuralResizeLayer(NeuralLayer* previous, uint64_t channels, uint64_t inHeight, uint64_t inWidth,
                      uint64_t outHeight, uint64_t outWidth);
    bool SetInput(float* array, uint64_t size) override;
    bool SetOutput(float* array, uint64_t size) override;
    // Its layer chunk is empty.
    bool Save(LSDFWriter*) override { return true; }
    int Load(LSDFReader*, const LSDFChunk&) override { return kNeuralOk; }
};

// The inputs' outputs one after another.
class NeuralConcatLayer : public NeuralLayer
{
public:
    explicit NeuralConcatLayer(const std::vector<NeuralLayer*>& inputs);
    bool SetInput(float*, uint64_t) override { return false; }
    bool SetOutput(float* array, uint64_t size) override;
    // Its layer chunk is empty.
    bool Save(LSDFWriter*) override { return true; }
    int Load(LSDFReader*, const LSDFChunk&) override { return kNeuralOk; }
    bool IsComplete() const override;

    std::vector<float*> inputArrays;
    std::vector<uint64_t> inputSizes;
};
