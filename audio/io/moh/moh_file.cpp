/*
 * Decodes a file part by part into temporary files of 16-bit samples and joins them into one mono
 * source. Part headers and bit streams are drawn in turn from the same byte source, so each begins
 * where the one before stopped. Each part gets a fresh predictor, whose weights and history carry
 * from sample to sample. The first short or mismatching part ends the list, but what was decoded
 * of it is still appended.
 */
#include "audio/io/moh/moh_file.h"

#include "audio/io/wave/sound_file_source.h"
#include "audio/stream/mix_source.h"
#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

// The low 16 bits as a signed value.
inline int32_t Low16(int64_t v)
{
    return int16_t(uint16_t(uint64_t(v)));
}

// Byte-wise reads at a logical offset: what a part does not consume stays
// for the next part header.
class ByteSource
{
public:
    explicit ByteSource(int fd) : fd_(fd) {}

    bool Next(uint8_t* byte)
    {
        // offset_ advances with each byte handed out, so once the buffer is used up it already
        // points at the next byte to fetch.
        if (at_ == filled_) {
            ssize_t n;
            do {
                n = pread(fd_, buffer_, sizeof buffer_, off_t(offset_));
            } while (n < 0 && errno == EINTR);
            if (n <= 0)
                return false;
            filled_ = size_t(n);
            at_ = 0;
        }
        *byte = buffer_[at_++];
        ++offset_;
        return true;
    }
    bool Read(void* out, size_t count)
    {
        auto* p = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < count; ++i)
            if (!Next(p + i))
                return false;
        return true;
    }
    void Skip(uint64_t count)
    {
        offset_ += count;
        at_ = filled_ = 0;
    }

private:
    int fd_;
    uint64_t offset_ = 0;
    uint8_t buffer_[4096];
    size_t filled_ = 0;
    size_t at_ = 0;
};

struct PartResult
{
    bool complete = false;
    bool checksumOk = false;
};

// Decodes one part into fd; every byte taken into the bit stream counts
// towards the checksum.
PartResult DecodePart(ByteSource& in, int64_t samples, bool variant8, int out)
{
    PartResult result;
    MohPartDecoder decoder;
    uint32_t accumulator = 0;
    int bits = 0;
    uint32_t checksum = 125;
    auto take = [&](int k, uint32_t* value) {
        // k is at most 15, so at most 14 bits wait when a byte is added and 22 are held
        // afterwards; the accumulator shifts out only used bits. Fetching on demand leaves fewer
        // than 8 bits over at the end of a part.
        while (bits < k) {
            uint8_t byte = 0;
            if (!in.Next(&byte))
                return false;
            checksum += byte;
            accumulator = accumulator << 8 | byte;
            bits += 8;
        }
        *value = k == 0 ? 0 : (accumulator >> (bits - k)) & ((1u << k) - 1);
        bits -= k;
        return true;
    };
    std::vector<int16_t> pending;
    pending.reserve(4096);
    auto flush = [&]() {
        if (!pending.empty())
            WriteFully(out, pending.data(), pending.size() * sizeof(int16_t));
        pending.clear();
    };
    int k = 0;
    int groupLeft = 0;
    int64_t done = 0;
    for (; done < samples; ++done) {
        if (groupLeft == 0) {
            uint32_t width = 0;
            if (!take(4, &width))
                break;
            k = int(width);
            groupLeft = 8;
        }
        uint32_t raw = 0;
        if (!take(k, &raw))
            break;
        --groupLeft;
        // Residuals are stored offset by half their range: width 4 gives bias 8 and maps 0..15 to
        // -8..7. Width 0 reads no bits and gives residual 0.
        const int32_t bias = (1 << k) / 2;
        pending.push_back(decoder.Decode(Low16(int64_t(raw) - bias), variant8));
        if (pending.size() == 4096)
            flush();
    }
    flush();
    if (done < samples)
        return result;
    result.complete = true;
    uint8_t stored = 0;
    // Spare bits of the last byte are ignored; the checksum is the next whole byte. It is read
    // directly, not through take, so it is not added to the sum.
    result.checksumOk = in.Next(&stored) && stored == (checksum & 0xFF);
    return result;
}

} // namespace

int16_t MohPartDecoder::Decode(int32_t r, bool variant8)
{
    // The weights are in 256ths, and the 128 below rounds the shift. With A 512, B 256 and past
    // values 100 and 90, the prediction is 110, continuing their line.
    const int64_t a = Low16(A);
    const int64_t b = Low16(B);
    const int64_t x1 = Low16(X1);
    const int64_t x2 = Low16(X2);
    // 64-bit products: the predictor's terms outgrow 32 bits on loud parts.
    const int64_t p = (x1 * a + (b - a) * x2 + 128) >> 8;
    int64_t v = p + r;
    int16_t sample;
    if (variant8) {
        // The sum wraps to a signed byte, 130 becoming -126, and this wrapped, unscaled value is
        // what enters the history.
        v = int8_t(uint8_t(uint64_t(v)));
        sample = int16_t(v * 128);
    } else {
        sample = int16_t(Low16(v * 16));
    }
    // A weight moves by less than 12, upwards when residual and past value share a sign: with both
    // at 10 the step is 2400 / 201 = 11. The 1 keeps the divisor above zero when both are 0. The
    // history must shift only afterwards.
    A = int32_t(uint32_t(uint64_t(int64_t(A) + (24 * int64_t(r) * x1) / (int64_t(r) * r + x1 * x1 + 1))));
    B = int32_t(uint32_t(uint64_t(int64_t(B) + (24 * int64_t(r) * x2) / (int64_t(r) * r + x2 * x2 + 1))));
    X2 = X1;
    X1 = int32_t(uint32_t(uint64_t(v)));
    return sample;
}

void OpenMohFile(LSoundSource& out, const char* path)
{
    const int fd = OpenLocked(path, O_RDONLY | O_CLOEXEC, 0, LOCK_SH, 1000);
    if (fd < 0) {
        out = LSoundSource(new LNullSoundSource(kStreamCannotOpen));
        return;
    }
    ByteSource in(fd);
    std::vector<LSequenceItem> parts;
    uint8_t header[22];
    const std::string folder = in.Read(header, sizeof header) ? MakePrivateCacheFolder("moh-") : std::string();
    if (!folder.empty()) {
        in.Skip(uint32_t(header[4] | header[5] << 8 | header[6] << 16 | uint32_t(header[7]) << 24));
        for (int index = 0;; ++index) {
            uint8_t part[12];
            if (!in.Read(part, sizeof part))
                break;
            const int32_t s = int32_t(uint32_t(part[4]) | uint32_t(part[5]) << 8 | uint32_t(part[6]) << 16 |
                                      uint32_t(part[7]) << 24);
            std::string file = folder + "/partXXXXXX";
            int partFd = mkstemp(file.data());
            if (partFd < 0)
                break;
            // The sign of the count picks the variant, positive meaning 8-bit values. Widening
            // before the negation keeps -2147483648 from overflowing.
            const PartResult r = DecodePart(in, s < 0 ? -int64_t(s) : int64_t(s), s > 0, partFd);
            // The samples stay reachable through the descriptor; the name goes
            // at once, so nothing is left behind however the stream ends.
            lseek(partFd, 0, SEEK_SET);
            unlink(file.c_str());
            AppendSourceToList(parts, LSoundSource(new LSoundFileSource(partFd, kMohRate, 1,
                                                                         LSampleLayout::kSigned16LE,
                                                                         kOpenEndedDataSize)));
            if (partFd >= 0)
                close(partFd);
            if (!r.complete || !r.checksumOk)
                break;
        }
        // rmdir removes only an empty folder, which is why the part files are unlinked inside the
        // loop.
        rmdir(folder.c_str());
    }
    close(fd);
    CreateSequenceSource(out, std::move(parts), kMohRate, 1);
}
