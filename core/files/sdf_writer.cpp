/*
 * Writes a file front to back, nesting chunks on the open_ stack. A chunk's length is unknown when
 * it begins, so BeginChunk writes zero and EndChunk goes back to fill it in, which needs a
 * seekable descriptor. A container can carry a list of kept chunks, woven in between the caller's
 * own by order number. Open comes first, then balanced begin and end calls or the value writers,
 * then Close, which adds the trailer.
 */
#include "core/files/sdf_writer.h"

#include "core/files/file_handle.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace {

void PutLE(uint8_t* out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

int64_t LSDFWriter::Tell()
{
    off_t at = lseek(file_->Descriptor(), 0, SEEK_CUR);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

bool LSDFWriter::WriteBytes(const void* data, uint64_t length)
{
    if (!usable_)
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        ssize_t n = write(file_->Descriptor(), p, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Fail();
            return false;
        }
        p += n;
        length -= static_cast<uint64_t>(n);
    }
    return true;
}

bool LSDFWriter::Open(LFileHandle* file, uint32_t fileType, uint16_t flags, const LSDFKeptChunks* rootKept)
{
    open_.clear();
    file_ = file;
    flags_ = flags;
    usable_ = file && file->IsOpen();
    uint8_t header[kSDFFileHeaderSize];
    memcpy(header, "lsdf", 4);
    PutLE(header + 4, kSDFVersion, 2);
    PutLE(header + 6, fileType, 4);
    PutLE(header + 10, flags, 2);
    if (!WriteBytes(header, sizeof header))
        return false;
    return BeginContainer(0, rootKept, -1);
}

bool LSDFWriter::BeginChunk(uint16_t id, uint16_t type, int32_t order)
{
    if (!usable_)
        return false;
    if (order != -1 && !open_.empty()) {
        // An index, not a reference: writing a kept chunk pushes onto open_, which may move its
        // elements.
        const size_t parent = open_.size() - 1;
        // Writes the kept chunks that stood before this one. With kept orders 2 and 5, beginning
        // order 4 writes 2 and leaves 5. The loop stops at the first order not below the new one,
        // so the list must be ascending. An order of -1 skips this.
        while (open_[parent].kept && open_[parent].nextKept < open_[parent].kept->size() &&
               (*open_[parent].kept)[open_[parent].nextKept].order < order) {
            // Advance first: writing the kept chunk comes back through here.
            const LSDFUnknownChunk& kept = (*open_[parent].kept)[open_[parent].nextKept++];
            if (!WriteDeferredChunk(kept))
                return false;
        }
    }
    uint8_t header[kSDFChunkHeaderSize];
    PutLE(header, id, 2);
    PutLE(header + 2, type, 2);
    PutLE(header + 4, 0, 8);
    if (!WriteBytes(header, sizeof header))
        return false;
    int64_t at = Tell();
    // A failed Tell is stored as 0, which EndChunk turns down because no length field fits before
    // it.
    open_.push_back(OpenChunk{id, type, at < 0 ? 0 : static_cast<uint64_t>(at), nullptr, 0});
    return true;
}

bool LSDFWriter::Write(const void* data, uint64_t length)
{
    if (open_.empty())
        return false;
    return WriteBytes(data, length);
}

bool LSDFWriter::EndChunk(uint16_t)
{
    if (!usable_ || open_.empty())
        return false;
    OpenChunk chunk = open_.back();
    open_.pop_back();
    int64_t end = Tell();
    if (end < 0 || static_cast<uint64_t>(end) < chunk.dataPosition) {
        Fail();
        return false;
    }
    uint8_t length[8];
    // The length is the distance the file position has moved, so nothing counts bytes while
    // writing, and ended children are included. With data from 36 to 50, the value 14 goes to
    // offset 28, and the position then returns to 50.
    PutLE(length, static_cast<uint64_t>(end) - chunk.dataPosition, 8);
    if (chunk.dataPosition < 8 || lseek(file_->Descriptor(), chunk.dataPosition - 8, SEEK_SET) < 0) {
        Fail();
        return false;
    }
    if (!WriteBytes(length, 8))
        return false;
    if (lseek(file_->Descriptor(), end, SEEK_SET) < 0) {
        Fail();
        return false;
    }
    return true;
}

bool LSDFWriter::BeginContainer(uint16_t id, const LSDFKeptChunks* kept, int32_t order)
{
    if (!BeginChunk(id, kSDFContainer, order))
        return false;
    const size_t self = open_.size() - 1; // writing kept chunks grows and shrinks the stack
    // Set after BeginChunk, whose order concerns the parent's list. Only the pointer is stored, so
    // the list must outlive the open container and stay unchanged.
    open_[self].kept = kept;
    // Kept chunks that opened the container stood before every known one.
    for (int32_t expected = 0; kept && open_[self].nextKept < kept->size(); ++expected) {
        const LSDFUnknownChunk& chunk = (*kept)[open_[self].nextKept];
        // Of orders 0, 1 and 4 the first two are written here; 4 has to wait for the caller's
        // chunks, which fill the gap.
        if (chunk.order != expected)
            break;
        ++open_[self].nextKept;
        if (!WriteDeferredChunk(chunk))
            return false;
    }
    return true;
}

bool LSDFWriter::EndContainer(uint16_t id)
{
    if (!usable_ || open_.empty())
        return false;
    const size_t self = open_.size() - 1;
    // Whatever is left goes in before EndChunk, so the container's length covers it.
    while (open_[self].kept && open_[self].nextKept < open_[self].kept->size()) {
        const LSDFUnknownChunk& chunk = (*open_[self].kept)[open_[self].nextKept++];
        if (!WriteDeferredChunk(chunk))
            return false;
    }
    return EndChunk(id);
}

bool LSDFWriter::WriteDeferredChunk(const LSDFUnknownChunk& chunk)
{
    if (!usable_)
        return false;
    if (chunk.data.empty())
        return true;
    return BeginChunk(chunk.id, chunk.type, chunk.order) && Write(chunk.data.data(), chunk.data.size()) &&
           EndChunk(chunk.id);
}

bool LSDFWriter::WriteValue(uint16_t id, uint16_t type, const void* data, uint64_t length, int32_t order)
{
    return BeginChunk(id, type, order) && (length == 0 || Write(data, length)) && EndChunk(id);
}

bool LSDFWriter::WriteByte(uint16_t id, uint8_t value, int32_t order)
{
    return WriteValue(id, kSDFByte, &value, 1, order);
}

bool LSDFWriter::WriteUInt32(uint16_t id, uint32_t value, int32_t order)
{
    uint8_t b[4];
    PutLE(b, value, 4);
    return WriteValue(id, kSDFUInt32, b, 4, order);
}

bool LSDFWriter::WriteUInt64(uint16_t id, uint64_t value, int32_t order)
{
    uint8_t b[8];
    PutLE(b, value, 8);
    return WriteValue(id, kSDFUInt64, b, 8, order);
}

bool LSDFWriter::WriteFloat(uint16_t id, float value, int32_t order)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    uint8_t b[4];
    PutLE(b, bits, 4);
    return WriteValue(id, kSDFFloat, b, 4, order);
}

bool LSDFWriter::WriteText(uint16_t id, const char* text, int32_t order)
{
    // The terminating zero is counted, so "abc" has length 4. The text must not be null.
    return WriteValue(id, kSDFText, text, strlen(text) + 1, order);
}

bool LSDFWriter::WriteRaw(uint16_t id, const void* data, uint64_t length, int32_t order)
{
    return WriteValue(id, kSDFRaw, data, length, order);
}

bool LSDFWriter::WriteEightBytes(uint16_t id, const void* value, int32_t order)
{
    // The bytes are written in the order they have in memory, without PutLE.
    return WriteValue(id, kSDFEightBytes, value, 8, order);
}

bool LSDFWriter::Close()
{
    if (!usable_)
        return true;
    // Chunks the caller left open are closed with the root.
    while (!open_.empty()) {
        // Works for plain chunks too, as their kept list is null. Each success pops one entry,
        // innermost first, so the loop ends with the root.
        if (!EndContainer(open_.back().id)) {
            open_.clear();
            return false;
        }
    }
    bool ok = WriteBytes("lsdf", 4);
    usable_ = false;
    return ok;
}
