#pragma once

// Walks an SDF file through the buffered reader. Every chunk must lie inside
// its parent's data and inside the file; a chunk that does not (a truncated or
// damaged file) ends the walk and makes the reader unusable, so a bad length
// never turns into a huge allocation.

#include "core/files/sdf_types.h"

#include <cstdint>
#include <vector>

class LBufferedFile;
class LSDFReader;

class LSDFChunkIterator
{
public:
    // The next sibling; false at the parent's end or on a damaged header. Data
    // of the current chunk that the caller left unread is skipped.
    bool Next();

    const LSDFChunk& Current() const { return current_; }
    int32_t Index() const { return index_; }
    bool HasCurrent() const { return hasCurrent_; }

private:
    friend class LSDFReader;

    LSDFReader* reader_ = nullptr;
    LSDFChunk current_;
    int32_t index_ = -1;
    uint64_t start_ = 0;
    uint64_t end_ = 0;
    bool hasCurrent_ = false;
};

class LSDFReader
{
public:
    static constexpr uint64_t kFixedRecordSize = 1560;

    // expectedType kSDFTypeCache (all ones) matches files of that type.
    bool Open(LBufferedFile* file, uint32_t expectedType);

    bool BeginRoot(LSDFChunkIterator* it);
    bool BeginChildren(LSDFChunkIterator* it, const LSDFChunk& parent);
    // Like BeginRoot, but reads the next header from the current position when
    // it lies inside the root, so several readers of one file can each take
    // their share of the root's children one after another.
    bool ContinueRoot(LSDFChunkIterator* it);

    // The chunk's whole data; false (and out empty) on a short read, or when
    // the memory it needs is not available (the chunk can still be skipped).
    bool ReadData(const LSDFChunk& chunk, std::vector<uint8_t>* out);
    // min(length, 1560) bytes into record, the rest read past; false on a short read.
    bool ReadFixedRecord(const LSDFChunk& chunk, void* record);
    // Up to maxBytes of the chunk's data straight into out, from the start of
    // its data; the rest is left for the iterator to skip. Bytes read, which
    // is less than min(length, maxBytes) only on a short file.
    uint64_t ReadInto(const LSDFChunk& chunk, void* out, uint64_t maxBytes);
    // Reads the chunk's data and adds it to kept with its index as order.
    bool Keep(const LSDFChunkIterator& it, LSDFKeptChunks* kept);
    bool Skip(const LSDFChunk& chunk);

    // Small values of the chunk's own type; false when the length does not fit.
    bool ReadUInt8(const LSDFChunk& chunk, uint8_t* out);
    bool ReadUInt32(const LSDFChunk& chunk, uint32_t* out);
    bool ReadUInt64(const LSDFChunk& chunk, uint64_t* out);
    bool ReadFloat(const LSDFChunk& chunk, float* out);

    // Reads the 4 trailer bytes after the root; the reader is done afterwards.
    // True when the reader was no longer usable.
    bool CheckTrailer();

    bool Usable() const { return usable_; }
    uint16_t Version() const { return version_; }
    uint16_t Flags() const { return flags_; }
    const LSDFChunk& Root() const { return root_; }

private:
    friend class LSDFChunkIterator;

    // Reads a header that must fit within [.., limit).
    bool ReadChunkHeader(LSDFChunk* out, uint64_t limit);
    int64_t Position() const;
    bool ReadExact(const LSDFChunk& chunk, void* out, uint64_t size);

    LBufferedFile* file_ = nullptr;
    bool usable_ = false;
    uint16_t version_ = 0;
    uint16_t flags_ = 0;
    uint64_t fileSize_ = 0;
    LSDFChunk root_;
};
