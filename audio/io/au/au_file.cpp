/*
 * Opens a .au file as a sample stream: the fixed header and the annotation after it are read in
 * order, the annotation decides the byte order of the header fields, and encoding plus byte order
 * pick the sample layout. The descriptor is then moved to the sound data and handed to a
 * file-backed source. Each failure goes through Fail, which leaves a null source with the status.
 */
#include "audio/io/au/au_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr uint32_t kAuHeaderSize = 24;
constexpr char kBlockFileMarker[] = "AudacityBlockFile112"; // 20 bytes, no NUL

// The bytes 00 00 00 18 give 24 read big-endian but 0x18000000 read little-endian, so the order
// has to be settled before any field is used.
uint32_t Field(const uint8_t* p, bool littleEndian)
{
    if (littleEndian)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool ReadExactly(int fd, void* out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, static_cast<uint8_t*>(out) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero from read is the end of the file, so a short file ends the loop instead of
        // spinning.
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// A negative fd means nothing was opened and nothing has to be closed.
void Fail(LSoundSource& out, int fd, uint8_t status)
{
    if (fd >= 0)
        close(fd);
    out = LSoundSource(new LNullSoundSource(status));
}

} // namespace

void OpenAuFile(LSoundSource& out, const char* path)
{
    const int opened = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (opened < 0) {
        Fail(out, -1, kStreamCannotOpen);
        return;
    }
    int fd = opened;
    uint8_t header[kAuHeaderSize];
    if (!ReadExactly(fd, header, sizeof header) ||
        (memcmp(header, ".snd", 4) != 0 && memcmp(header, "dns.", 4) != 0)) {
        Fail(out, fd, kStreamBadFormat);
        return;
    }
    uint8_t annotation[20] = {};
    // A file too short for an annotation can still be a plain one, so a failed read here is no
    // error; the absolute seek below sets the position either way.
    const bool blockFile =
        ReadExactly(fd, annotation, sizeof annotation) && memcmp(annotation, kBlockFileMarker, 20) == 0;
    const uint32_t offset = Field(header + 4, blockFile);
    const uint32_t size = Field(header + 8, blockFile);
    const uint32_t encoding = Field(header + 12, blockFile);
    const int32_t rate = int32_t(Field(header + 16, blockFile));
    const uint8_t channels = uint8_t(Field(header + 20, blockFile));
    LSampleLayout layout;
    if (blockFile) {
        switch (encoding) {
        case 3:
            layout = LSampleLayout::kSigned16LE;
            break;
        case 4:
            layout = LSampleLayout::kSigned24LE;
            break;
        case 6:
            layout = LSampleLayout::kFloat32LE;
            break;
        default:
            Fail(out, fd, kStreamWrongSignature);
            return;
        }
    } else {
        switch (encoding) {
        case 1:
            layout = LSampleLayout::kMuLaw;
            break;
        case 2:
            layout = LSampleLayout::kSigned8;
            break;
        case 3:
            layout = LSampleLayout::kSigned16BE;
            break;
        case 27:
            layout = LSampleLayout::kALaw;
            break;
        default:
            Fail(out, fd, kStreamWrongSignature);
            return;
        }
    }
    if (lseek(fd, off_t(offset), SEEK_SET) != off_t(offset)) {
        Fail(out, fd, kStreamBadFormat);
        return;
    }
    // 0xFFFFFFFF (size unknown) reads to the end of the file.
    const uint64_t dataSize = size == 0xFFFFFFFFu ? kOpenEndedDataSize : uint64_t(size);
    // Only encoding 6 of a block file yields this layout.
    if (layout == LSampleLayout::kFloat32LE)
        out = LSoundSource(new AuFloatFileSource(fd, rate, channels, dataSize));
    else
        out = LSoundSource(new LSoundFileSource(fd, rate, channels, layout, dataSize));
}
