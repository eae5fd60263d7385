/*
 * Steps through a chunk tree in one forward pass: iterators hand out headers and the reader
 * fetches the data. The buffered file's position is the shared state: ReadChunkHeader leaves it at
 * the chunk's data, the data methods move it on, and Next skips what is left. A failed read or
 * seek, or a chunk out of bounds, clears usable_, and iteration then stops until a new Open. A
 * refused length or allocation leaves the reader usable, so the walk can go on.
 */
#include "core/files/sdf_reader.h"

#include "core/files/buffered_file.h"
#include "core/settings/system_info.h"

#include <string.h>
#include <sys/stat.h>

namespace {

// Goes from the last byte down, so the first byte ends up lowest: 2C 01 gives 1, then 1 * 256 + 44
// = 300. At most 8 bytes fit the result.
uint64_t GetLE(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

int64_t LSDFReader::Position() const
{
    return file_ ? file_->LogicalPosition() : -1;
}

bool LSDFReader::Open(LBufferedFile* file, uint32_t expectedType)
{
    file_ = file;
    usable_ = false;
    struct stat st;
    if (!file || file->Descriptor() < 0 || fstat(file->Descriptor(), &st) != 0)
        return false;
    fileSize_ = static_cast<uint64_t>(st.st_size);
    uint8_t header[kSDFFileHeaderSize];
    if (file->Read(header, sizeof header) != sizeof header)
        return false;
    if (memcmp(header, "lsdf", 4) != 0 || GetLE(header + 4, 2) != kSDFVersion ||
        GetLE(header + 6, 4) != expectedType)
        return false;
    version_ = static_cast<uint16_t>(GetLE(header + 4, 2));
    flags_ = static_cast<uint16_t>(GetLE(header + 10, 2));
    // ReadChunkHeader refuses to work while usable_ is false, so it is set before the root is read
    // and taken back if the root is bad.
    usable_ = true;
    // The root and its data end before the trailer.
    uint64_t limit = fileSize_ >= kSDFTrailerSize ? fileSize_ - kSDFTrailerSize : 0;
    // In a 100-byte file the limit is 96; the root's data starts at 24, so its length may be at
    // most 72.
    if (!ReadChunkHeader(&root_, limit) || root_.id != 0 || root_.type != kSDFContainer) {
        usable_ = false;
        return false;
    }
    return true;
}

bool LSDFReader::ReadChunkHeader(LSDFChunk* out, uint64_t limit)
{
    if (!usable_)
        return false;
    uint8_t h[kSDFChunkHeaderSize];
    if (file_->Read(h, sizeof h) != sizeof h) {
        usable_ = false;
        return false;
    }
    int64_t at = Position();
    out->id = static_cast<uint16_t>(GetLE(h, 2));
    out->type = static_cast<uint16_t>(GetLE(h + 2, 2));
    out->length = GetLE(h + 4, 8);
    out->position = at < 0 ? 0 : static_cast<uint64_t>(at);
    // Comparing the length with the room left, instead of adding it to the position, keeps a huge
    // length from wrapping past the check. Later End() sums rely on this.
    if (at < 0 || out->position > limit || out->length > limit - out->position) {
        usable_ = false;
        return false;
    }
    return true;
}

bool LSDFReader::BeginRoot(LSDFChunkIterator* it)
{
    return BeginChildren(it, root_);
}

bool LSDFReader::ContinueRoot(LSDFChunkIterator* it)
{
    int64_t at = Position();
    // A position equal to the root's end is accepted: Next then reports no more children without
    // marking the file damaged. Otherwise the position must be at a chunk header, since it is read
    // as one.
    if (!usable_ || at < 0 || static_cast<uint64_t>(at) <= root_.position ||
        static_cast<uint64_t>(at) > root_.End())
        return BeginRoot(it);
    it->reader_ = this;
    it->index_ = -1;
    it->hasCurrent_ = false;
    it->start_ = root_.position;
    it->end_ = root_.End();
    return it->Next();
}

bool LSDFReader::BeginChildren(LSDFChunkIterator* it, const LSDFChunk& parent)
{
    it->reader_ = this;
    it->index_ = -1;
    it->hasCurrent_ = false;
    it->start_ = parent.position;
    it->end_ = parent.End();
    if (!usable_ || parent.type != kSDFContainer || parent.length == 0)
        return false;
    int64_t at = Position();
    if (at < 0 || static_cast<uint64_t>(at) != parent.position) {
        // Children are read from the start of the parent's data.
        if (!file_->SeekTo(parent.position)) {
            usable_ = false;
            return false;
        }
    }
    return it->Next();
}

bool LSDFChunkIterator::Next()
{
    if (!reader_ || !reader_->usable_)
        return false;
    int64_t at = reader_->Position();
    if (at < 0) {
        reader_->usable_ = false;
        return false;
    }
    uint64_t pos = static_cast<uint64_t>(at);
    // Covers data left unread, read in part, or entered through a nested iterator. With data from
    // 36 to 50 and the file at 40, 10 bytes are skipped; at 50 there is nothing to skip.
    if (hasCurrent_ && pos >= current_.position && pos < current_.End()) {
        if (!reader_->file_->Skip(current_.End() - pos)) {
            reader_->usable_ = false;
            return false;
        }
        pos = current_.End();
    }
    hasCurrent_ = false;
    if (pos >= end_)
        return false;
    // Leftover bytes too few for a header, say 5 before the parent's end, count as damage rather
    // than as the end.
    if (end_ - pos < kSDFChunkHeaderSize) {
        reader_->usable_ = false;
        return false;
    }
    if (!reader_->ReadChunkHeader(&current_, end_))
        return false;
    hasCurrent_ = true;
    ++index_;
    return true;
}

bool LSDFReader::ReadData(const LSDFChunk& chunk, std::vector<uint8_t>* out)
{
    out->clear();
    if (!usable_)
        return false;
    if (chunk.length == 0)
        return true;
    // The length was checked against the file when its header was read; the
    // memory it needs is checked here like every allocation sized by file data.
    if (chunk.length > kLimitedAllocationThreshold &&
        !IsAllocationAllowed(chunk.length, GetAvailableMemory()))
        return false;
    out->resize(chunk.length);
    // Reads from the current position without seeking, so the file must still be at the start of
    // this chunk's data.
    if (file_->Read(out->data(), chunk.length) != chunk.length) {
        out->clear();
        out->shrink_to_fit();
        usable_ = false;
        return false;
    }
    return true;
}

uint64_t LSDFReader::ReadInto(const LSDFChunk& chunk, void* out, uint64_t maxBytes)
{
    if (!usable_)
        return 0;
    int64_t at = Position();
    if (at < 0 || static_cast<uint64_t>(at) != chunk.position)
        return 0;
    uint64_t want = chunk.length < maxBytes ? chunk.length : maxBytes;
    uint64_t got = file_->Read(out, want);
    if (got != want)
        usable_ = false;
    return got;
}

bool LSDFReader::ReadFixedRecord(const LSDFChunk& chunk, void* record)
{
    if (!usable_)
        return false;
    uint64_t first = chunk.length < kFixedRecordSize ? chunk.length : kFixedRecordSize;
    if (file_->Read(record, first) != first) {
        usable_ = false;
        return false;
    }
    uint8_t scratch[kFixedRecordSize];
    // For 4000 bytes, 1560 go to the record, then 1560 and 880 pass through scratch. A chunk
    // shorter than the record leaves the record's tail untouched.
    for (uint64_t rest = chunk.length - first; rest > 0;) {
        uint64_t piece = rest < kFixedRecordSize ? rest : kFixedRecordSize;
        if (file_->Read(scratch, piece) != piece) {
            usable_ = false;
            return false;
        }
        rest -= piece;
    }
    return true;
}

bool LSDFReader::Keep(const LSDFChunkIterator& it, LSDFKeptChunks* kept)
{
    LSDFUnknownChunk chunk;
    chunk.id = it.Current().id;
    chunk.type = it.Current().type;
    chunk.order = it.Index();
    if (!ReadData(it.Current(), &chunk.data))
        return false;
    kept->push_back(std::move(chunk));
    return true;
}

bool LSDFReader::Skip(const LSDFChunk& chunk)
{
    if (!usable_)
        return false;
    int64_t at = Position();
    // Moves forward or stays put; a position already past the chunk's end means the walk has lost
    // its place.
    if (at < 0 || static_cast<uint64_t>(at) > chunk.End() || !file_->SeekTo(chunk.End())) {
        usable_ = false;
        return false;
    }
    return true;
}

bool LSDFReader::ReadExact(const LSDFChunk& chunk, void* out, uint64_t size)
{
    // A length mismatch consumes nothing, so Next can still step over the chunk.
    if (!usable_ || chunk.length != size)
        return false;
    if (file_->Read(out, size) != size) {
        usable_ = false;
        return false;
    }
    return true;
}

bool LSDFReader::ReadUInt8(const LSDFChunk& chunk, uint8_t* out)
{
    return ReadExact(chunk, out, 1);
}

bool LSDFReader::ReadUInt32(const LSDFChunk& chunk, uint32_t* out)
{
    uint8_t b[4];
    if (!ReadExact(chunk, b, 4))
        return false;
    *out = static_cast<uint32_t>(GetLE(b, 4));
    return true;
}

bool LSDFReader::ReadUInt64(const LSDFChunk& chunk, uint64_t* out)
{
    uint8_t b[8];
    if (!ReadExact(chunk, b, 8))
        return false;
    *out = GetLE(b, 8);
    return true;
}

bool LSDFReader::ReadFloat(const LSDFChunk& chunk, float* out)
{
    uint32_t bits;
    if (!ReadUInt32(chunk, &bits))
        return false;
    memcpy(out, &bits, 4);
    return true;
}

bool LSDFReader::CheckTrailer()
{
    if (!usable_)
        return true;
    // Cleared first, so the reader is finished whatever the trailer turns out to hold.
    usable_ = false;
    if (!file_->SeekTo(root_.End()))
        return false;
    uint8_t t[4];
    return file_->Read(t, 4) == 4 && memcmp(t, "lsdf", 4) == 0;
}
