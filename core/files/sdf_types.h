#pragma once

// The SDF chunk container ("lsdf"): a 12-byte file header, a root container
// chunk, and the trailer "lsdf". Each chunk is {u16 id, u16 value type, u64
// length} followed by its data; a container's data is its child chunks. All
// numbers are little-endian.

#include <cstdint>
#include <vector>

enum LSDFDataType : uint16_t
{
    kSDFContainer = 0,
    kSDFByte = 1,
    kSDFUInt32 = 2,
    kSDFUInt64 = 3,
    kSDFFloat = 4,
    kSDFText = 6, // with its terminating zero
    kSDFRaw = 7,
    kSDFEightBytes = 9,
};

constexpr uint16_t kSDFVersion = 1;
constexpr uint16_t kSDFDeletedId = 0xFFFF;
constexpr uint64_t kSDFFileHeaderSize = 12;
constexpr uint64_t kSDFChunkHeaderSize = 12;
constexpr uint64_t kSDFTrailerSize = 4;
// Offset of the root chunk's length field and of the first top-level chunk.
constexpr uint64_t kSDFRootLengthOffset = 16;
constexpr uint64_t kSDFFirstChunkOffset = 24;

// File types in use.
constexpr uint32_t kSDFTypeImportedProject = 4;
constexpr uint32_t kSDFTypeEffectChain = 11;
constexpr uint32_t kSDFTypeProject = 26;
constexpr uint32_t kSDFTypeEmbeddedFile = 41;
constexpr uint32_t kSDFTypeAudioInfo = 43;
constexpr uint32_t kSDFTypeNeuralModel = 45;
constexpr uint32_t kSDFTypeCache = 0xFFFFFFFFu; // spectrogram caches and region lists

constexpr uint16_t kSDFFlagsDefault = 1;
constexpr uint16_t kSDFFlagsProject = 7;

// A chunk a reader did not understand, kept to be written back in its place.
struct LSDFUnknownChunk
{
    uint16_t id = 0;
    uint16_t type = 0;
    std::vector<uint8_t> data; // the whole data, children included
    int32_t order = 0;         // its index among its siblings when read
};

// The kept chunks of one container, in reading order.
using LSDFKeptChunks = std::vector<LSDFUnknownChunk>;

// The current chunk of a reader or iterator.
struct LSDFChunk
{
    uint16_t id = 0;
    uint16_t type = 0;
    uint64_t position = 0; // of its data in the file
    uint64_t length = 0;

    uint64_t End() const { return position + length; }
};
