#include "audio/io/flac/flac_file.h"

#include "audio/storage/cache_streams.h"
#include "core/files/file_io.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint32_t BigEndian(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

bool ReadExactly(int fd, void* out, uint64_t n)
{
    return ReadFully(fd, out, n) == n;
}

int64_t FileSize(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? int64_t(st.st_size) : 0;
}

} // namespace

void ParseFlacStreamInfo(FlacStreamInfo* info, const uint8_t b[kFlacStreamInfoBytes])
{
    info->minBlockSize = uint16_t(BigEndian(b, 2));
    info->maxBlockSize = uint16_t(BigEndian(b + 2, 2));
    info->minFrameSize = BigEndian(b + 4, 3);
    info->maxFrameSize = BigEndian(b + 7, 3);
    const uint64_t word = uint64_t(BigEndian(b + 10, 4)) << 32 | BigEndian(b + 14, 4);
    info->sampleRate = uint32_t(word >> 44);
    info->channels = uint8_t((word >> 41 & 7) + 1);
    info->bitsPerSample = uint8_t((word >> 36 & 31) + 1);
    info->totalSamples = word & 0xFFFFFFFFFull;
    std::memcpy(info->md5, b + 18, 16);
}

bool ReadFlacStreamInfo(FlacStreamInfo* info, int* fd)
{
    if (!fd || *fd < 0)
        return false;
    uint8_t body[kFlacStreamInfoBytes];
    if (!ReadExactly(*fd, body, sizeof body))
        return false;
    ParseFlacStreamInfo(info, body);
    return true;
}

void OpenFlacFile(LSoundSource& out, const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return CreateErrorSource(out, kStreamCannotOpen);
    auto fail = [&] {
        close(fd);
        CreateErrorSource(out, kStreamBadFormat);
    };

    const int64_t size = FileSize(fd);
    uint8_t magic[4];
    if (!ReadExactly(fd, magic, 4))
        return fail();
    // Any number of ID3v2 tags in a row.
    while (std::memcmp(magic, "ID3", 3) == 0) {
        uint8_t rest[6];
        if (!ReadExactly(fd, rest, 6))
            return fail();
        const uint32_t tagSize = uint32_t(rest[2] & 0x7F) << 21 | uint32_t(rest[3] & 0x7F) << 14 |
                                 uint32_t(rest[4] & 0x7F) << 7 | uint32_t(rest[5] & 0x7F);
        if (lseek(fd, tagSize, SEEK_CUR) < 0 || !ReadExactly(fd, magic, 4))
            return fail();
    }
    if (std::memcmp(magic, "fLaC", 4) != 0)
        return fail();

    uint8_t word[4];
    if (!ReadExactly(fd, word, 4) || (word[0] & 0x7F) != 0)
        return fail();
    const uint32_t header = BigEndian(word, 4);
    const uint32_t length = header & 0xFFFFFF;
    FlacStreamInfo info;
    if (length < kFlacStreamInfoBytes || !ReadFlacStreamInfo(&info, &fd))
        return fail();
    // A longer STREAMINFO keeps the next block where its length says.
    if (length > kFlacStreamInfoBytes && lseek(fd, length - kFlacStreamInfoBytes, SEEK_CUR) < 0)
        return fail();

    bool last = (header & 0x80000000u) != 0;
    uint8_t status = kStreamOk;
    while (!last) {
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (!ReadExactly(fd, word, 4)) {
            status = kStreamBadFormat; // the file ends inside the metadata
            break;
        }
        const uint32_t block = BigEndian(word, 4);
        if ((block >> 24 & 0x7F) == 0) {
            status = kStreamBadFormat; // a second STREAMINFO
            break;
        }
        const int64_t end = int64_t(at) + 4 + (block & 0xFFFFFF);
        if (end > size) {
            status = kStreamBadFormat;
            lseek(fd, 0, SEEK_END);
            break;
        }
        lseek(fd, end, SEEK_SET);
        last = (block & 0x80000000u) != 0;
    }

    // The stream takes the descriptor and starts at the current position.
    auto* source = new FlacSource(fd, info, header);
    if (status != kStreamOk && source->GetStatus() == kStreamOk)
        source->SetReaderStatus(status);
    out = LSoundSource(source);
}
