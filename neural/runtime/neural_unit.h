#pragma once

#include "neural/runtime/neural_model_file.h"

#include <cstdint>

class LSDFReader;
class LSDFWriter;
struct LSDFChunk;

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
    // Reads up to count floats of a raw chunk; a short chunk leaves the rest.
    static bool ReadFloats(LSDFReader* reader, const LSDFChunk& chunk, float* out, uint64_t count);
    static bool ReadOneFloat(LSDFReader* reader, const LSDFChunk& chunk, float* out);
};
