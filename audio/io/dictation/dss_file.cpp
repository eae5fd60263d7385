/*
 * Walks a DS2 dictation file block by block, cuts the payload into frames and unpacks each frame's
 * bit fields. ParseDssFile picks a DssMode per block and hands payload pieces to DssFrameDecoder,
 * which keeps the head of a split frame until its tail arrives and then calls ReadDssFrame. That
 * reads the fields in stream order and has DecodeDssLags turn lag codes into lags. Pulse
 * positions, synthesis filter and de-emphasis are helpers outside this path; the last two keep
 * state that the caller must pass on from call to call.
 */
#include "audio/io/dictation/dss_file.h"

#include "core/files/file_io.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The widths must fill the frame exactly: 52 coefficient bits, four sub-frames of 5 + 31 + 6 + 7 *
// 3 = 63 bits and 24 lag bits make 328 bits, or 41 bytes.
const DssMode kSp = {0,   12000, 41, 288, 72, 14, {5, 5, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3}, 36, 186, 48, 5,
                     31, 6, 7};
const DssMode kQp = {6,   16000, 56, 256, 64, 16, {7, 7, 6, 6, 5, 5, 5, 5, 5, 4, 4, 4, 4, 3, 3, 3}, 45, 300,
                     256, 6, 40, 6, 11};

// Positions range over the sub-frame: 72 for SP, 64 for QP.
int PositionRange(const DssMode& mode)
{
    return mode.subframeLength;
}

} // namespace

const DssMode* DssModeFor(int code)
{
    return code == 0 ? &kSp : code == 6 ? &kQp : nullptr;
}

uint64_t DssBitReader::Read(int width)
{
    uint64_t v = 0;
    // At the end of the data the loop stops early, so a short read returns just the bits that were
    // left, without zero padding.
    for (int i = 0; i < width && at_ < bits_; ++i, ++at_)
        v = v << 1 | (data_[at_ / 8] >> (7 - at_ % 8) & 1);
    return v;
}

uint64_t DssBinomial(int n, int k)
{
    if (k < 0 || n < k)
        return 0;
    uint64_t r = 1;
    // The division is exact because r is C(n - k + i, i) after each step: C(5, 2) goes 4, then 4 *
    // 5 / 2 = 10.
    for (int i = 1; i <= k; ++i)
        r = r * uint64_t(n - k + i) / uint64_t(i);
    return r;
}

void DecodeDssLags(const DssMode& mode, const int fields[4], uint32_t combined, int lags[4])
{
    int f[4] = {fields[0], fields[1], fields[2], fields[3]};
    if (mode.code == 0) {
        // SP packs four lags in mixed radix, the first with 151 values and the others with 48
        // each. A combined value of 1000 gives q = 6 and fields 94, 6, 0, 0, hence lags 130, 113,
        // 90, 67.
        const uint32_t span = uint32_t(mode.maxLag - mode.minLag + 1);
        uint32_t q = combined / span;
        f[0] = int(combined - q * span);
        uint32_t divisor = 1;
        for (int k = 1; k < 4; ++k) {
            f[k] = int((q / divisor) % uint32_t(mode.lagBase));
            divisor *= uint32_t(mode.lagBase);
        }
    }
    lags[0] = mode.minLag + f[0];
    for (int k = 1; k < 4; ++k) {
        const int previous = lags[k - 1];
        // Later lags are offsets into a window around the previous lag, shifted to stay within
        // minLag and maxLag. For SP, 186 gives 139 to 186 and 36 gives 36 to 83; for QP the start
        // always comes out as 45.
        int start = (previous > mode.maxLag - mode.lagBase / 2 ? mode.maxLag - mode.lagBase
                                                                  : previous - mode.lagBase / 2) +
                    1;
        start = std::max(start, mode.minLag);
        lags[k] = start + f[k];
    }
}

void DecodeDssPulsePositions(const DssMode& mode, uint64_t index, int positions[kDssMaxPulses])
{
    // 31 bits can hold more than the C(72, 7) = 1473109704 combinations, hence the clamp.
    if (mode.code == 0)
        index = std::min<uint64_t>(index, DssBinomial(72, 7) - 1);
    for (int k = mode.pulses; k >= 1; --k) {
        // C(k - 1, k) is 0, so this start always fits. Positions come out highest first: SP index
        // 1 gives 7, 5, 4, 3, 2, 1, 0.
        int n = k - 1;
        while (n + 1 < PositionRange(mode) && DssBinomial(n + 1, k) <= index)
            ++n;
        positions[mode.pulses - k] = n;
        index -= DssBinomial(n, k);
    }
}

DssFrameFields ReadDssFrame(const DssMode& mode, const uint8_t* frame)
{
    DssFrameFields f;
    DssBitReader in(frame, mode.frameBytes);
    for (int i = 0; i < mode.order; ++i)
        f.coefficients[i] = int(in.Read(mode.coefficientBits[i]));
    int lagFields[4] = {};
    for (auto& sub : f.sub) {
        if (mode.code == 6)
            sub.lagField = int(in.Read(8));
        sub.pitchGain = int(in.Read(mode.pitchGainBits));
        sub.pulsePositions = in.Read(mode.pulsePositionBits);
        sub.fixedGain = int(in.Read(mode.fixedGainBits));
        for (int p = 0; p < mode.pulses; ++p)
            sub.amplitudes[p] = int(in.Read(3));
    }
    uint32_t combined = 0;
    // SP stores its lags once, after the four sub-frames, so this read must stay behind the loop.
    if (mode.code == 0)
        combined = uint32_t(in.Read(24));
    for (int k = 0; k < 4; ++k)
        lagFields[k] = f.sub[k].lagField;
    DecodeDssLags(mode, lagFields, combined, f.lags);
    return f;
}

void DssSynthesisFilter(const double* x, int length, int order, const double* k, double* b, double* out)
{
    for (int n = 0; n < length; ++n) {
        double e = x[n] - b[order - 1] * k[order - 1];
        // Stages run from high to low so that b[i] still holds the previous sample's value when it
        // is used; b[i + 1] has already been consumed by then.
        for (int i = order - 2; i >= 0; --i) {
            e -= b[i] * k[i];
            b[i + 1] = k[i] * e + b[i];
        }
        b[0] = e;
        out[n] = e;
    }
}

void DssDeemphasis(const double* in, int length, double* carried, int16_t* out)
{
    for (int n = 0; n < length; ++n) {
        *carried = in[n] + 0.1 * *carried;
        // The carried value stays unrounded and unclamped, so rounding and limiting do not feed
        // back into later samples.
        out[n] = int16_t(std::clamp(std::floor(*carried + 0.5), -32767.0, 32767.0));
    }
}

void DssFrameDecoder::Decode(const DssMode& mode, const uint8_t* bytes, int count)
{
    if (count <= 0)
        return;
    if (!carried_.empty()) {
        // A piece of the wrong length leaves the carry in place, still waiting for its exact
        // remainder.
        if (int(carried_.size()) + count != mode.frameBytes)
            return;
        carried_.insert(carried_.end(), bytes, bytes + count);
        last_ = ReadDssFrame(mode, carried_.data());
        carried_.clear();
        ++frames_;
        return;
    }
    if (count == mode.frameBytes) {
        last_ = ReadDssFrame(mode, bytes);
        ++frames_;
    } else if (count < mode.frameBytes) {
        carried_.assign(bytes, bytes + count);
    }
}

DssFileInfo ParseDssFile(const char* path)
{
    DssFileInfo info;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return info;
    uint8_t block[kDssBlockBytes];
    uint64_t got = ReadFully(fd, block, sizeof block);
    if (got < 4) {
        close(fd);
        return info;
    }
    info.headerBlocks = int8_t(block[0]);
    if (std::memcmp(block + 1, "enc", 3) == 0)
        info.encrypted = true;
    // Files marked "enc" leave here too, with encrypted set and valid still false.
    if (std::memcmp(block + 1, "ds2", 3) != 0) {
        close(fd);
        return info;
    }
    // Starts at 1 because the first header block has already been read.
    for (int i = 1; i < info.headerBlocks; ++i) {
        if (ReadFully(fd, block, sizeof block) < sizeof block) {
            close(fd);
            return info;
        }
    }
    DssFrameDecoder decoder;
    const DssMode* previous = nullptr;
    for (;;) {
        got = ReadFully(fd, block, sizeof block);
        if (got < uint64_t(kDssBlockHeaderBytes))
            break;
        // Swapping comes before any header byte of a data block is used; the signature above is
        // compared unswapped.
        for (uint64_t i = 0; i + 1 < got; i += 2)
            std::swap(block[i], block[i + 1]);
        const DssMode* mode = DssModeFor(block[4]);
        if (!mode)
            break;
        // A piece held from one mode cannot be completed with the other mode's frame size.
        if (mode != previous)
            decoder.DropCarry();
        previous = mode;
        ++info.dataBlocks;
        info.rate = mode->rate;
        const uint8_t* data = block + kDssBlockHeaderBytes;
        const int length = int(got) - kDssBlockHeaderBytes;
        int offset = 0;
        if (decoder.Carried() > 0) {
            // An SP block has 506 payload bytes: 12 frames of 41 leave 14, so the next block
            // starts with the missing 27.
            offset = std::min(mode->frameBytes - decoder.Carried(), length);
            decoder.Decode(*mode, data, offset);
        }
        // The count is signed, so 128 and above read as negative and start no frames. A piece cut
        // off by the block's end uses up one of the count, while the tail completed above does
        // not.
        const int announced = int8_t(block[2]);
        for (int i = 0; i < announced && offset < length; ++i) {
            const int take = std::min(mode->frameBytes, length - offset);
            decoder.Decode(*mode, data + offset, take);
            offset += take;
        }
    }
    close(fd);
    info.frames = decoder.Frames();
    info.valid = info.dataBlocks > 0;
    return info;
}

int DecodeDssFile(LTaskContext* ctx, const char* path, const char* tempPath, int32_t* rate)
{
    (void)tempPath;
    const char* slash = std::strrchr(path, '/');
    if (ctx) {
        ctx->SetStatusText("Decoding DSS File", 0);
        ctx->SetStatusText(slash ? slash + 1 : path, 1);
    }
    const DssFileInfo info = ParseDssFile(path);
    if (info.encrypted && ctx)
        ctx->ShowMessage("This file is encrypted");
    if (rate && info.valid)
        *rate = info.rate;
    // Without the codec's tables no frame can be turned into samples.
    return 2;
}
