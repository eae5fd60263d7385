#include "audio/io/flac/flac_file.h"

#include "audio/io/flac/flac_encoder.h"
#include "audio/storage/cache_streams.h"
#include "core/files/file_io.h"

#include <algorithm>
#include <string>
#include <vector>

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

namespace {

// Reads frame headers anywhere in the file, for the length and the change
// point: a header counts when its codes parse and its CRC-8 holds.
struct FrameScanner
{
    int fd;
    int64_t size;
    uint32_t streamRate; // STREAMINFO's, 0 without one
    uint8_t streamBits;
    uint8_t variableBlocks; // the first frame's blocking bit

    bool HeaderAt(const uint8_t* p, size_t avail, FlacFrameHeader* f) const
    {
        if (avail < 6 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8)
            return false;
        const int length = FlacFrameHeaderLength(p);
        return length > 0 && size_t(length) <= avail && ParseFlacFrameHeader(p, length, streamRate, streamBits, f) &&
               f->variableBlocks == variableBlocks;
    }

    // The last header starting in [lo, hi), or -1.
    int64_t Backward(int64_t lo, int64_t hi, FlacFrameHeader* f) const
    {
        constexpr int64_t kChunk = 1 << 16;
        std::vector<uint8_t> buf(size_t(kChunk + kFlacMaxHeaderBytes));
        for (int64_t end = hi; end > lo;) {
            const int64_t start = std::max(lo, end - kChunk);
            const int64_t readEnd = std::min(size, end + kFlacMaxHeaderBytes);
            const ssize_t got = pread(fd, buf.data(), size_t(readEnd - start), start);
            if (got <= 0)
                return -1;
            for (int64_t i = std::min<int64_t>(end - start, got) - 1; i >= 0; --i)
                if (HeaderAt(buf.data() + i, size_t(got - i), f))
                    return start + i;
            end = start;
        }
        return -1;
    }

    // Whether [from, to) is one whole frame: the CRC-16 that closes it holds.
    bool WholeFrame(int64_t from, int64_t to) const
    {
        constexpr int64_t kLargestFrame = int64_t(1) << 24;
        if (to - from < 8 || to - from > kLargestFrame)
            return false;
        std::vector<uint8_t> bytes(size_t(to - from));
        return pread(fd, bytes.data(), bytes.size(), from) == ssize_t(bytes.size()) &&
               FlacCrc16(bytes.data(), bytes.size()) == 0;
    }

    // Whether a frame may end at `end`: the file ends there, or a frame's
    // sync code, a tag or zeros follow. A cut frame's CRC-16 comes good by
    // chance once in 65536 bytes; what follows tells it from a real end.
    bool EndsHere(int64_t end) const
    {
        if (end >= size)
            return true;
        uint8_t next[kFlacMaxHeaderBytes] = {};
        const ssize_t got = pread(fd, next, sizeof next, end);
        if (got <= 0)
            return true;
        // A frame's sync code, its header whole or cut short.
        if (got >= 2 && next[0] == 0xFF && (next[1] & 0xFE) == 0xF8)
            return true;
        static const char* const kTrailers[] = {"TAG", "APETAGEX", "ID3", "LYRICSBEGIN"};
        for (const char* t : kTrailers)
            if (size_t(got) >= strlen(t) && memcmp(next, t, strlen(t)) == 0)
                return true;
        std::vector<uint8_t> rest(size_t(std::min<int64_t>(size - end, 1 << 16)));
        const ssize_t tail = pread(fd, rest.data(), rest.size(), end);
        return end + tail == size && std::all_of(rest.begin(), rest.begin() + tail, [](uint8_t b) { return b == 0; });
    }

    // Whether a frame starts at `from` and ends by its CRC-16 before the
    // end of the file, trailing bytes or not; a file cut inside its last
    // frame keeps none of it, as the reference decoders read it.
    bool EndsInFile(int64_t from) const
    {
        constexpr int64_t kLargestFrame = int64_t(1) << 24;
        constexpr size_t kChunk = 1 << 16;
        std::vector<uint8_t> buf(kChunk);
        uint32_t crc = 0;
        const int64_t end = std::min(size, from + kLargestFrame);
        for (int64_t at = from; at < end;) {
            const ssize_t got = pread(fd, buf.data(), size_t(std::min<int64_t>(int64_t(kChunk), end - at)), at);
            if (got <= 0)
                return false;
            for (ssize_t i = 0; i < got; ++i) {
                crc ^= uint32_t(buf[size_t(i)]) << 8;
                for (int b = 0; b < 8; ++b)
                    crc = (crc & 0x8000) ? (crc << 1 ^ 0x8005) & 0xFFFF : crc << 1 & 0xFFFF;
                // Sync, codes, CRC-8, one subframe byte and the CRC-16 at least.
                if (crc == 0 && at + i - from >= 7 && EndsHere(at + i + 1))
                    return true;
            }
            at += got;
        }
        return false;
    }

    // The first header starting in [lo, hi), or -1.
    int64_t Forward(int64_t lo, int64_t hi, FlacFrameHeader* f) const
    {
        constexpr int64_t kChunk = 1 << 16;
        std::vector<uint8_t> buf(size_t(kChunk + kFlacMaxHeaderBytes));
        for (int64_t start = lo; start < hi; start += kChunk) {
            const int64_t readEnd = std::min(size, start + kChunk + kFlacMaxHeaderBytes);
            const ssize_t got = pread(fd, buf.data(), size_t(readEnd - start), start);
            if (got <= 0)
                return -1;
            const int64_t last = std::min<int64_t>({kChunk, hi - start, got});
            for (int64_t i = 0; i < last; ++i)
                if (HeaderAt(buf.data() + i, size_t(got - i), f))
                    return start + i;
        }
        return -1;
    }
};

bool SameRun(const FlacFrameHeader& a, const FlacFrameHeader& b)
{
    return a.sampleRate == b.sampleRate && a.channels == b.channels && a.bitsPerSample == b.bitsPerSample;
}

std::string Describe(const FlacFrameHeader& h)
{
    char text[96];
    snprintf(text, sizeof text, "%u Hz, %u channel%s, %u bits", h.sampleRate, unsigned(h.channels),
             h.channels == 1 ? "" : "s", unsigned(h.bitsPerSample));
    return text;
}

// "m:ss.mmm", hours in front when there are any.
std::string MinutesText(int64_t ms)
{
    char text[64];
    const int64_t minutes = ms / 60000;
    if (minutes >= 60)
        snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", (long long)(minutes / 60), (long long)(minutes % 60),
                 (long long)(ms / 1000 % 60), (long long)(ms % 1000));
    else
        snprintf(text, sizeof text, "%lld:%02lld.%03lld", (long long)minutes, (long long)(ms / 1000 % 60),
                 (long long)(ms % 1000));
    return text;
}

// Frame numbers or sample numbers in a stream whose headers say fixed
// blocks: a second header numbered one on, or one block size on, tells
// them apart; STREAMINFO's block sizes decide only when neither shows.
bool NumberedBySample(const FrameScanner& scan, int64_t firstFrame, const FlacFrameHeader& first,
                      const FlacStreamInfo* info)
{
    if (first.variableBlocks)
        return true;
    constexpr int64_t kLook = int64_t(1) << 22;
    FlacFrameHeader h;
    if (first.blockSize > 1)
        for (int64_t at = firstFrame + 1; (at = scan.Forward(at, std::min(scan.size, firstFrame + kLook), &h)) >= 0;
             ++at) {
            if (h.firstSample == first.firstSample + 1)
                return false;
            if (h.firstSample == first.firstSample + first.blockSize)
                return true;
        }
    return info && info->minBlockSize != info->maxBlockSize;
}

} // namespace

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

    FlacStreamInfo info;
    bool haveInfo = false;
    uint32_t header = 0;
    uint8_t status = kStreamOk;
    uint8_t word[4];
    if (std::memcmp(magic, "fLaC", 4) == 0) {
        // STREAMINFO may stand anywhere among the blocks, or be missing.
        for (bool last = false; !last;) {
            const off_t at = lseek(fd, 0, SEEK_CUR);
            if (!ReadExactly(fd, word, 4)) {
                status = kStreamBadFormat; // the file ends inside the metadata
                break;
            }
            const uint32_t block = BigEndian(word, 4);
            const uint32_t length = block & 0xFFFFFF;
            last = (block & 0x80000000u) != 0;
            if ((block >> 24 & 0x7F) == 0) {
                if (haveInfo) {
                    status = kStreamBadFormat; // a second STREAMINFO
                    break;
                }
                if (length < kFlacStreamInfoBytes || !ReadFlacStreamInfo(&info, &fd))
                    return fail();
                haveInfo = true;
                header = block;
            }
            const int64_t end = int64_t(at) + 4 + length;
            if (end > size) {
                status = kStreamBadFormat;
                lseek(fd, 0, SEEK_END);
                break;
            }
            lseek(fd, end, SEEK_SET);
        }
    } else if (magic[0] == 0xFF && (magic[1] & 0xFE) == 0xF8) {
        // A stream that starts at its first frame.
        lseek(fd, -4, SEEK_CUR);
    } else {
        return fail();
    }

    const int64_t firstFrame = lseek(fd, 0, SEEK_CUR);
    FrameScanner scan{fd, size, haveInfo ? info.sampleRate : 0u, haveInfo ? info.bitsPerSample : uint8_t(0), 0};
    uint8_t bytes[kFlacMaxHeaderBytes] = {};
    const ssize_t got = firstFrame >= 0 ? pread(fd, bytes, sizeof bytes, firstFrame) : -1;
    FlacFrameHeader first;
    bool haveFirst = false;
    if (got > 0) {
        scan.variableBlocks = bytes[1] & 1;
        haveFirst = scan.HeaderAt(bytes, size_t(got), &first);
    }
    // The first frame decides rate, channels and depth; STREAMINFO only
    // where the header points to it.
    if (!haveInfo && (!haveFirst || first.sampleRate == 0 || first.bitsPerSample == 0))
        return fail();
    FlacStreamInfo opened = info;
    if (haveFirst) {
        opened.sampleRate = first.sampleRate;
        opened.channels = first.channels;
        opened.bitsPerSample = first.bitsPerSample;
    }

    // The length the frames give: where the last frame of the first run ends.
    LSoundTime length = haveInfo ? LSoundTime(info.totalSamples) : 0;
    FlacSource::FormatChange change;
    if (haveFirst && status == kStreamOk) {
        const bool bySample = NumberedBySample(scan, firstFrame, first, haveInfo ? &info : nullptr);
        auto startOf = [&](const FlacFrameHeader& h) {
            return bySample ? h.firstSample : h.firstSample * first.blockSize;
        };
        // The number a frame after `h` carries.
        auto follows = [&](const FlacFrameHeader& before, const FlacFrameHeader& h) {
            return h.firstSample == before.firstSample + (bySample ? before.blockSize : 1);
        };
        // A byte run inside the last frame can pass for a header: the last
        // header counts only when its frame's CRC-16 holds to the end of
        // the file or its number follows the header before it.
        FlacFrameHeader last;
        int64_t lastAt = -1;
        for (int64_t hi = size, tries = 0; tries < 64; ++tries) {
            const int64_t at = scan.Backward(firstFrame, hi, &last);
            if (at < 0)
                break;
            FlacFrameHeader before;
            int64_t beforeAt = -1;
            if (at == firstFrame || scan.WholeFrame(at, size) ||
                ((beforeAt = scan.Backward(firstFrame, at, &before)) >= 0 && follows(before, last))) {
                lastAt = at;
                break;
            }
            hi = at;
        }
        const bool totalKnown = haveInfo && info.totalSamples != 0;
        if (lastAt >= 0 && (!SameRun(last, first) || !totalKnown ||
                            startOf(last) + last.blockSize - startOf(first) != LSoundTime(info.totalSamples))) {
            // Walk the headers from the first, to the first frame of another
            // run wherever it lies (a run can come back after a change). A
            // header counts when its number follows the one before it (or the
            // header just before, when a header in between was lost), or
            // when the frame before ends at it by its CRC-16.
            FlacFrameHeader kept = first;
            int64_t keptAt = firstFrame;
            FlacFrameHeader seen = first;
            FlacFrameHeader h;
            for (int64_t at = firstFrame + 1; (at = scan.Forward(at, size, &h)) >= 0; ++at) {
                const bool counts = follows(kept, h) || follows(seen, h) || scan.WholeFrame(keptAt, at);
                seen = h;
                if (!counts)
                    continue;
                if (!SameRun(h, first)) {
                    const LSoundTime end = startOf(kept) + kept.blockSize - startOf(first);
                    change = {Describe(first), Describe(h),
                              MinutesText(int64_t(double(end) * 1000.0 / first.sampleRate + 0.5))};
                    break;
                }
                kept = h;
                keptAt = at;
            }
            if (!change.at.empty() || !SameRun(last, first)) {
                last = kept;
                lastAt = keptAt;
            }
        }
        if (lastAt >= 0) {
            const bool cut = !scan.EndsInFile(lastAt);
            const LSoundTime frames = startOf(last) + (cut ? 0 : last.blockSize) - startOf(first);
            if (frames > 0 || (cut && lastAt == firstFrame))
                length = std::max<LSoundTime>(0, frames);
        }
    } else if (haveInfo && info.totalSamples != 0 && status == kStreamOk) {
        // Metadata that declares sound, and no frame holding any: nothing
        // to open, rather than minutes of silence.
        FlacFrameHeader any;
        if (scan.Forward(firstFrame, size, &any) < 0)
            return fail();
    }

    // The stream takes the descriptor and starts at the current position.
    auto* source = new FlacSource(fd, opened, header);
    source->SetLength(length);
    if (status != kStreamOk && source->GetStatus() == kStreamOk)
        source->SetReaderStatus(status);
    if (!change.at.empty() && source->GetStatus() == kStreamOk) {
        source->SetFormatChange(change);
        source->SetReaderStatus(kStreamPartOpened);
    }
    out = LSoundSource(source);
}
