#pragma once

// Small readers for the plain value chunks of the oscillator, Doppler and
// band effects: a value that cannot be read gives 0, never what was there.

#include "audio/stream/sound_process.h"
#include "core/files/sdf_reader.h"

#include <cstdint>
#include <cstdio>

inline float ChunkFloatOrZero(LSDFReader& reader, const LSDFChunk& chunk)
{
    float v = 0.0f;
    return ReadChunkValue(reader, chunk, &v) ? v : 0.0f;
}

inline uint16_t ChunkLow16OrZero(LSDFReader& reader, const LSDFChunk& chunk)
{
    uint32_t v = 0;
    return ReadChunkValue(reader, chunk, &v) ? uint16_t(v & 0xFFFFu) : 0;
}

// Older files: one value per chunk, consecutive, whatever their ids. Each
// call moves to the next chunk (the first call takes the current one); past
// the end every value is unreadable.
class LPlainChunkRun
{
public:
    LPlainChunkRun(LSDFReader& reader, LSDFChunkIterator& it) : reader_(reader), it_(it) {}

    // The next chunk, or null when the run has ended.
    const LSDFChunk* Next()
    {
        const bool have = first_ ? it_.HasCurrent() : (more_ && it_.Next());
        first_ = false;
        more_ = have;
        return have ? &it_.Current() : nullptr;
    }
    float Float()
    {
        const LSDFChunk* c = Next();
        return c ? ChunkFloatOrZero(reader_, *c) : 0.0f;
    }
    uint16_t Low16()
    {
        const LSDFChunk* c = Next();
        return c ? ChunkLow16OrZero(reader_, *c) : 0;
    }
    // The first byte; false (out unchanged) when there is none.
    bool Byte(uint8_t* out)
    {
        const LSDFChunk* c = Next();
        return c && ReadChunkValue(reader_, *c, out);
    }
    LSDFReader& Reader() { return reader_; }

private:
    LSDFReader& reader_;
    LSDFChunkIterator& it_;
    bool first_ = true;
    bool more_ = true;
};

inline void CopyEffectName(char* text, size_t size, const char* name)
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", name);
}
