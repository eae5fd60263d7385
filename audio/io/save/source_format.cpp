/*
 * Finds the depth and the integer or float kind of a sound file's samples from its headers alone,
 * without decoding audio. ProbeFileSampleFormat opens the file, picks a container by the first 12
 * bytes and hands the open file to that container's probe, which finds the describing chunk or
 * fixed field and passes its numbers through Make. A failure on the way, be it a short read or an
 * unlisted codec, ends as the default format, whose bits are 0. IntegerBitsFor works on such a
 * result and touches no file.
 */
#include "audio/io/save/source_format.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

uint32_t LE16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t LE32(const uint8_t* p)
{
    return LE16(p) | LE16(p + 2) << 16;
}
uint32_t BE16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t BE32(const uint8_t* p)
{
    return BE16(p) << 16 | BE16(p + 2);
}

// Owns one descriptor for the length of a probe. A failed open is not reported by itself: fd_
// stays negative and each Read then returns false.
class File
{
public:
    explicit File(const char* path) : fd_(open(path, O_RDONLY | O_CLOEXEC)) {}
    ~File()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool Read(uint64_t at, void* out, size_t size) const
    {
        // Positional and all-or-nothing: a read cut short by the end of the file counts as failed,
        // so no probe works on a half-filled header.
        return fd_ >= 0 && pread(fd_, out, size, off_t(at)) == ssize_t(size);
    }

private:
    int fd_;
};

// Depths of 0 or above 64 come back as the unknown format, so a damaged header cannot wrap in the
// 8-bit field, as 272 would to 16.
LSampleFormat Make(uint32_t bits, bool isFloat)
{
    LSampleFormat f;
    if (bits == 0 || bits > 64)
        return f;
    f.bits = uint8_t(bits);
    f.isFloat = isFloat ? 1 : 0;
    return f;
}

// "fmt " of a RIFF/WAVE (or RF64) file; the extensible header decides by the
// first two bytes of its subformat GUID.
LSampleFormat ProbeWave(const File& file)
{
    uint64_t at = 12;
    // The count bounds the walk through a file made of a great many tiny chunks.
    for (int guard = 0; guard < 4096; ++guard) {
        uint8_t head[8];
        if (!file.Read(at, head, 8))
            break;
        const uint32_t size = LE32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            uint8_t fmt[40] = {};
            if (size < 16 || !file.Read(at + 8, fmt, size < 40 ? size : 40))
                break;
            uint32_t tag = LE16(fmt);
            const uint32_t bits = LE16(fmt + 14);
            if (tag == 0xFFFE) {
                if (size < 40)
                    break;
                tag = LE16(fmt + 24);
            }
            if (tag == 1)
                return Make(bits, false);
            if (tag == 3)
                return Make(bits, true);
            break;
        }
        // Chunks are padded to even length: one of 5 bytes moves on by 8 + 5 + 1 = 14. The 64-bit
        // sum keeps a size near 4 GB from wrapping back into the file.
        at += 8 + uint64_t(size) + (size & 1);
    }
    return {};
}

LSampleFormat ProbeAiff(const File& file, bool aifc)
{
    uint64_t at = 12;
    for (int guard = 0; guard < 4096; ++guard) {
        uint8_t head[8];
        if (!file.Read(at, head, 8))
            break;
        const uint32_t size = BE32(head + 4);
        if (std::memcmp(head, "COMM", 4) == 0) {
            uint8_t comm[22] = {};
            if (size < 18 || !file.Read(at + 8, comm, size < 22 ? size : 22))
                break;
            const uint32_t bits = BE16(comm + 6);
            // Plain AIFF has no compression type and is integer PCM; in AIFC the type sits after
            // the 18 fixed bytes of COMM.
            if (!aifc || size < 22)
                return Make(bits, false);
            if (std::memcmp(comm + 18, "NONE", 4) == 0 || std::memcmp(comm + 18, "twos", 4) == 0 ||
                std::memcmp(comm + 18, "sowt", 4) == 0 || std::memcmp(comm + 18, "in24", 4) == 0 ||
                std::memcmp(comm + 18, "in32", 4) == 0)
                return Make(bits, false);
            if (std::memcmp(comm + 18, "fl32", 4) == 0 || std::memcmp(comm + 18, "FL32", 4) == 0)
                return Make(32, true);
            if (std::memcmp(comm + 18, "fl64", 4) == 0 || std::memcmp(comm + 18, "FL64", 4) == 0)
                return Make(64, true);
            break;
        }
        at += 8 + uint64_t(size) + (size & 1);
    }
    return {};
}

LSampleFormat ProbeAu(const File& file)
{
    uint8_t h[16];
    if (!file.Read(0, h, sizeof h))
        return {};
    switch (BE32(h + 12)) {
    case 2:
        return Make(8, false);
    case 3:
        return Make(16, false);
    case 4:
        return Make(24, false);
    case 5:
        return Make(32, false);
    case 6:
        return Make(32, true);
    case 7:
        return Make(64, true);
    default:
        return {};
    }
}

LSampleFormat ProbeFlac(const File& file)
{
    // STREAMINFO is the first block: bits-per-sample minus one sits in bits
    // 36..40 of the word after the two frame sizes.
    uint8_t s[26];
    if (!file.Read(4, s, sizeof s) || (s[0] & 0x7F) != 0)
        return {};
    // A 24-bit stream stores 23, binary 10111: the low bit of s[16] gives 16, the high nibble of
    // s[17] gives 7, and 16 + 7 + 1 is 24.
    const uint32_t bits = ((uint32_t(s[16]) & 1) << 4 | s[17] >> 4) + 1;
    return Make(bits, false);
}

LSampleFormat ProbeCaf(const File& file)
{
    uint8_t h[8 + 12 + 32];
    if (!file.Read(0, h, sizeof h) || std::memcmp(h + 8, "desc", 4) != 0)
        return {};
    const uint8_t* d = h + 20;
    const uint32_t flags = BE32(d + 12);
    const uint32_t bits = BE32(d + 28);
    if (std::memcmp(d + 8, "lpcm", 4) == 0)
        return Make(bits, (flags & 1) != 0);
    if (std::memcmp(d + 8, "alac", 4) == 0) {
        // ALAC keeps its depth in the format flags: 1 16, 2 20, 3 24, 4 32 bits.
        static const uint8_t kAlacBits[] = {0, 16, 20, 24, 32};
        return flags >= 1 && flags <= 4 ? Make(kAlacBits[flags], false) : LSampleFormat();
    }
    return {};
}

} // namespace

LSampleFormat ProbeFileSampleFormat(const char* path)
{
    if (!path || !*path)
        return {};
    File file(path);
    uint8_t magic[12];
    if (!file.Read(0, magic, sizeof magic))
        return {};
    if ((std::memcmp(magic, "RIFF", 4) == 0 || std::memcmp(magic, "RF64", 4) == 0) &&
        std::memcmp(magic + 8, "WAVE", 4) == 0)
        return ProbeWave(file);
    if (std::memcmp(magic, "FORM", 4) == 0 && std::memcmp(magic + 8, "AIFF", 4) == 0)
        return ProbeAiff(file, false);
    if (std::memcmp(magic, "FORM", 4) == 0 && std::memcmp(magic + 8, "AIFC", 4) == 0)
        return ProbeAiff(file, true);
    if (std::memcmp(magic, ".snd", 4) == 0)
        return ProbeAu(file);
    if (std::memcmp(magic, "fLaC", 4) == 0)
        return ProbeFlac(file);
    if (std::memcmp(magic, "caff", 4) == 0)
        return ProbeCaf(file);
    return {};
}

uint8_t IntegerBitsFor(const LSampleFormat& source)
{
    if (!source.Known())
        return 16;
    if (source.isFloat || source.bits > 24)
        return 24;
    // Depths in between round up: 12 becomes 16 and 20 becomes 24.
    return source.bits <= 8 ? 8 : source.bits <= 16 ? 16 : 24;
}
