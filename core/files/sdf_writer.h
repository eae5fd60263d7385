#pragma once

// Streams SDF chunks to a descriptor and patches each length when its chunk
// ends. Any failed or short write makes the writer unusable: later calls then
// write nothing and return false, and Usable() is the error report.

#include "core/files/sdf_types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class LFileHandle;

class LSDFWriter
{
public:
    LSDFWriter() = default;
    LSDFWriter(const LSDFWriter&) = delete;
    LSDFWriter& operator=(const LSDFWriter&) = delete;

    bool Open(LFileHandle* file, uint32_t fileType, uint16_t flags, const LSDFKeptChunks* rootKept = nullptr);
    // order is the chunk's index among its siblings when it was read (-1 when
    // it does not matter); kept chunks read before it are written first.
    bool BeginChunk(uint16_t id, uint16_t type, int32_t order = -1);
    bool Write(const void* data, uint64_t length);
    bool EndChunk(uint16_t id);
    bool BeginContainer(uint16_t id, const LSDFKeptChunks* kept = nullptr, int32_t order = -1);
    bool EndContainer(uint16_t id);
    bool WriteDeferredChunk(const LSDFUnknownChunk& chunk);

    bool WriteByte(uint16_t id, uint8_t value, int32_t order = -1);
    bool WriteUInt32(uint16_t id, uint32_t value, int32_t order = -1);
    bool WriteUInt64(uint16_t id, uint64_t value, int32_t order = -1);
    bool WriteFloat(uint16_t id, float value, int32_t order = -1);
    bool WriteText(uint16_t id, const char* text, int32_t order = -1);
    bool WriteRaw(uint16_t id, const void* data, uint64_t length, int32_t order = -1);
    bool WriteEightBytes(uint16_t id, const void* value, int32_t order = -1);

    // Ends the root and writes the trailer. True without writing anything when
    // the writer is no longer usable.
    bool Close();

    bool Usable() const { return usable_; }

private:
    struct OpenChunk
    {
        uint16_t id;
        uint16_t type;
        uint64_t dataPosition;
        const LSDFKeptChunks* kept;
        size_t nextKept;
    };

    bool WriteBytes(const void* data, uint64_t length);
    bool WriteValue(uint16_t id, uint16_t type, const void* data, uint64_t length, int32_t order);
    int64_t Tell();
    void Fail() { usable_ = false; }

    LFileHandle* file_ = nullptr;
    bool usable_ = false;
    uint16_t flags_ = 0;
    std::vector<OpenChunk> open_; // innermost last
};
