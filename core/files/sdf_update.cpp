/*
 * Edits a file with positioned reads and writes, without rebuilding it. OpenForUpdate locks the
 * file, checks the magic and the root and yields the end of the root's data; each put function
 * then walks headers from the first top-level chunk, using a length only after ReadHeader has
 * bounded it. Replaced chunks are not removed but get the deleted id, so the chunks after them
 * keep their offsets.
 */
#include "core/files/sdf_update.h"

#include "core/files/file_handle.h"
#include "core/files/file_lock.h"
#include "core/files/sdf_types.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Header
{
    uint16_t id;
    uint16_t type;
    uint64_t length;
};

// Loops because pread may return fewer bytes than asked; a return of 0 is the end of the file and
// counts as failure. The descriptor's own position is not moved.
bool PReadAll(int fd, void* out, uint64_t size, uint64_t at)
{
    uint8_t* p = static_cast<uint8_t*>(out);
    while (size > 0) {
        ssize_t n = pread(fd, p, size, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        at += static_cast<uint64_t>(n);
        size -= static_cast<uint64_t>(n);
    }
    return true;
}

bool PWriteAll(int fd, const void* data, uint64_t size, uint64_t at)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = pwrite(fd, p, size, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        at += static_cast<uint64_t>(n);
        size -= static_cast<uint64_t>(n);
    }
    return true;
}

// Reads a chunk header at `at` whose data must end by `limit`.
bool ReadHeader(int fd, uint64_t at, uint64_t limit, Header* h)
{
    uint8_t b[kSDFChunkHeaderSize];
    // The first two tests keep limit - at from going below zero and leave room for a header. With
    // at 24 and limit 96 the data may be at most 96 - 24 - 12 = 60 bytes.
    if (at > limit || limit - at < kSDFChunkHeaderSize || !PReadAll(fd, b, sizeof b, at))
        return false;
    h->id = static_cast<uint16_t>(b[0] | b[1] << 8);
    h->type = static_cast<uint16_t>(b[2] | b[3] << 8);
    h->length = 0;
    for (int i = 7; i >= 0; --i)
        h->length = (h->length << 8) | b[4 + i];
    return h->length <= limit - at - kSDFChunkHeaderSize;
}

bool MarkDeleted(int fd, uint64_t at)
{
    // Only the two id bytes change. Type and length stay, so a walk can still step over the chunk
    // and a later put of the same length can reuse it.
    const uint8_t deleted[2] = {0xFF, 0xFF};
    return PWriteAll(fd, deleted, 2, at);
}

// Opens an existing SDF file for update; the descriptor is locked on return.
// Also gives the end of the root's data.
bool OpenForUpdate(const char* path, LFileHandle* file, uint64_t* rootEnd)
{
    // A missing file stays missing: creating it would only leave an empty file behind.
    int fd = OpenLocked(path, O_RDWR, 0666, LOCK_EX, kLockTimeoutFile);
    if (fd < 0)
        return false;
    file->Reset(fd);
    struct stat st;
    uint8_t magic[4];
    if (fstat(fd, &st) != 0 || !PReadAll(fd, magic, 4, 0) || memcmp(magic, "lsdf", 4) != 0)
        return false;
    uint64_t size = static_cast<uint64_t>(st.st_size);
    Header root;
    // The size is tested first so that taking off the trailer cannot wrap. The smallest accepted
    // file is 24 + 4 = 28 bytes, with an empty root.
    if (size < kSDFFirstChunkOffset + kSDFTrailerSize ||
        !ReadHeader(fd, kSDFFileHeaderSize, size - kSDFTrailerSize, &root) || root.id != 0 || root.type != 0)
        return false;
    *rootEnd = kSDFFirstChunkOffset + root.length;
    return true;
}

} // namespace

bool SDFPutChunk(const char* path, uint16_t id, uint16_t type, const void* data, uint64_t length)
{
    LFileHandle file;
    uint64_t end = 0;
    if (!OpenForUpdate(path, &file, &end))
        return false;
    int fd = file.Descriptor();

    // Walk every top-level chunk before choosing where to write, so no older
    // chunk of the same id survives beside the new one.
    bool haveFree = false;
    bool written = false;
    uint64_t freeAt = 0;
    uint8_t head[kSDFChunkHeaderSize];
    head[0] = static_cast<uint8_t>(id);
    head[1] = static_cast<uint8_t>(id >> 8);
    head[2] = static_cast<uint8_t>(type);
    head[3] = static_cast<uint8_t>(type >> 8);
    for (int i = 0; i < 8; ++i)
        head[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    for (uint64_t at = kSDFFirstChunkOffset; at < end;) {
        Header h;
        if (!ReadHeader(fd, at, end, &h))
            return false; // damaged: leave the rest as it is
        if (h.id == id) {
            // The first chunk with this id and length takes the new data; other chunks with the
            // id, before or after it, are marked deleted.
            if (h.length == length && !written) {
                // Four bytes of head suffice, because the length field already holds this value.
                if (!PWriteAll(fd, data, length, at + kSDFChunkHeaderSize) || !PWriteAll(fd, head, 4, at))
                    return false;
                written = true;
            } else if (!MarkDeleted(fd, at)) {
                return false;
            }
        } else if (h.id == kSDFDeletedId && h.length == length && !haveFree) {
            haveFree = true;
            freeAt = at;
        }
        at += kSDFChunkHeaderSize + h.length;
    }
    if (written)
        return true;

    uint64_t at = haveFree ? freeAt : end;
    if (haveFree) {
        // Data first, then the header, so a crash between leaves a deleted chunk.
        return PWriteAll(fd, data, length, at + kSDFChunkHeaderSize) && PWriteAll(fd, head, sizeof head, at);
    }
    // Appending starts at the root's end, over the old trailer. With that end at 124 and 8 new
    // bytes, the header goes to 124, the data to 136 and the trailer to 144, and the root length
    // becomes 144 - 24 = 120.
    uint64_t after = at + kSDFChunkHeaderSize + length;
    uint8_t rootLength[8];
    for (int i = 0; i < 8; ++i)
        rootLength[i] = static_cast<uint8_t>((after - kSDFFirstChunkOffset) >> (8 * i));
    // The root length is written last; until then a walk bounded by it ends before the new chunk.
    return PWriteAll(fd, head, sizeof head, at) && PWriteAll(fd, data, length, at + kSDFChunkHeaderSize) &&
           PWriteAll(fd, "lsdf", 4, after) && PWriteAll(fd, rootLength, 8, kSDFRootLengthOffset);
}

bool SDFPutSubChunk(const char* path, const void* data, uint64_t length, const uint16_t ids[2])
{
    LFileHandle file;
    uint64_t end = 0;
    if (!OpenForUpdate(path, &file, &end))
        return false;
    int fd = file.Descriptor();
    for (uint64_t at = kSDFFirstChunkOffset; at < end;) {
        Header h;
        if (!ReadHeader(fd, at, end, &h))
            return false;
        uint64_t next = at + kSDFChunkHeaderSize + h.length;
        // Only the first top-level chunk with ids[0] is examined, as the code below returns
        // without looking further.
        if (h.id != ids[0]) {
            at = next;
            continue;
        }
        if (h.type != kSDFContainer)
            return false;
        bool written = false;
        for (uint64_t c = at + kSDFChunkHeaderSize; c < next;) {
            Header child;
            if (!ReadHeader(fd, c, next, &child))
                return false;
            if (child.id == ids[1]) {
                if (child.length == length && !written) {
                    if (!PWriteAll(fd, data, length, c + kSDFChunkHeaderSize))
                        return false;
                    written = true;
                } else if (!MarkDeleted(fd, c)) {
                    return false;
                }
            }
            c += kSDFChunkHeaderSize + child.length;
        }
        // False here means no child had the right length, even if some were marked deleted.
        return written;
    }
    return false;
}
