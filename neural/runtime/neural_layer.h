#pragma once

// Layers of units over flat float arrays. Row data is rows × features
// (r·features + f), 1-D channel data channels × length, 2-D channel data
// channels × height × width. A layer owns its units and its output; inputs
// are other layers' outputs or arrays of the caller. Arrays whose allocation
// was refused stay null, a layer whose sizes do not divide gets no units, and
// IsComplete() reports either so builders can refuse to compute on them.

#include "neural/runtime/neural_math.h"
#include "neural/runtime/neural_unit.h"

#include <cstdint>
#include <memory>
#include <vector>

class LSDFReader;
class LSDFWriter;
struct LSDFChunk;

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
