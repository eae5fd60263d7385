/*
 * Walks the children of a unit's chunk, passes each to the subclass, and copies raw floats without
 * exceeding the caller's count.
 */
#include "neural/runtime/neural_unit.h"

#include "core/files/sdf_reader.h"

#include <algorithm>

bool NeuralUnit::Save(LSDFWriter*)
{
    return true;
}

int NeuralUnit::Load(LSDFReader* reader, const LSDFChunk& chunk)
{
    LSDFChunkIterator it;
    // False can mean a chunk without children or a broken reader; Usable tells them apart.
    if (!reader->BeginChildren(&it, chunk))
        return reader->Usable() ? kNeuralOk : kNeuralFailed;
    do {
        if (!LoadChild(reader, it.Current()))
            return kNeuralFailed;
    } while (it.Next());
    return reader->Usable() ? kNeuralOk : kNeuralFailed;
}

bool NeuralUnit::ReadFloats(LSDFReader* reader, const LSDFChunk& chunk, float* out, uint64_t count)
{
    if (!out)
        return true;
    // 12 bytes offered to 5 floats fill the first 3 and count as success.
    uint64_t want = std::min<uint64_t>(chunk.length, count * sizeof(float));
    return reader->ReadInto(chunk, out, want) == want;
}

bool NeuralUnit::ReadOneFloat(LSDFReader* reader, const LSDFChunk& chunk, float* out)
{
    if (chunk.length < sizeof(float))
        return true;
    return reader->ReadInto(chunk, out, sizeof(float)) == sizeof(float);
}
