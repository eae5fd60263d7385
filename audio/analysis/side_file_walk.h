#pragma once

// Read access to a cache id's ".audinfo" for the result readers: a shared
// lock (3000 ms) held while the walk lasts, the SDF header of type 43 checked.

#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"

#include <cstdint>

class LAudInfoWalk
{
public:
    // False for a missing, locked or foreign file.
    bool Open(uint16_t id);
    // Stands on the first top-level chunk; false when there is none.
    bool Begin(LSDFChunkIterator* it) { return reader_.BeginRoot(it); }
    // Stands on the first top-level chunk with this id; false when there is none.
    bool FindTop(uint16_t chunkId, LSDFChunkIterator* it)
    {
        if (!Begin(it))
            return false;
        while (it->Current().id != chunkId) {
            if (!it->Next())
                return false;
        }
        return true;
    }
    LSDFReader& Reader() { return reader_; }

    // Up to size bytes from the start of a chunk's data, the rest passed
    // over; false when the chunk holds fewer than size bytes or the read
    // fails.
    bool ReadLeading(const LSDFChunk& chunk, void* out, uint64_t size);

private:
    LFileHandle handle_;
    LBufferedFile file_;
    LSDFReader reader_;
};
