/*
 * Reads and writes black and white pictures with one bit per pixel: a header of variable-length
 * integers, then uncompressed rows packed eight pixels to a byte. Decoding compares the header's
 * size with the bytes left before it creates the target, then expands each bit to a BGR24 pixel.
 * Encoding brings the picture to BGR24 first and dithers it to bits row by row. Both directions
 * return 0 for success and 2 for failure, and decoding returns 1 when cancelled.
 */
#include "core/settings/feature_flags.h"
#include "core/threads/task_context.h"
#include "image/codecs/raster_common.h"
#include "image/codecs/raster_formats.h"
#include "image/processing/image_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace raster;

namespace {

// 0, or 2 when the data ends inside the number or it needs more than 32 bits.
int ReadWbmpInteger(LMemoryReader* in, uint32_t* value)
{
    uint64_t v = 0;
    for (;;) {
        uint8_t b;
        if (!ReadU8(in, &b))
            return 2;
        // Seven payload bits per byte, highest group first: 0x81 0x00 gives 1 * 128 + 0 = 128. The
        // range check in each round keeps v within 32 bits, so this product cannot overflow 64
        // bits.
        v = v * 128 + (b & 127);
        if (v > UINT32_MAX)
            return 2;
        if (!(b & 0x80))
            break;
    }
    *value = uint32_t(v);
    return 0;
}

// The low 28 bits in at most four groups of seven, leading zero groups left out.
bool WriteWbmpInteger(LImageOutputStream* out, uint32_t value)
{
    uint8_t bytes[4];
    int n = 0;
    for (int shift = 21; shift >= 0; shift -= 7) {
        const uint8_t group = uint8_t((value >> shift) & 127);
        // The last group is kept even when zero, so the value 0 still produces one byte. 300
        // splits into 2 and 44 and goes out as 0x82 0x2C.
        if (n == 0 && group == 0 && shift > 0)
            continue;
        bytes[n++] = group;
    }
    for (int i = 0; i + 1 < n; ++i)
        bytes[i] |= 0x80;
    return WriteAll(out, bytes, uint64_t(n));
}

} // namespace

int DecodeWbmpImage(LTaskContext* ctx, LMemoryReader* in, LImageBuffer* target, uint32_t* sourceBits)
{
    SetStatus(ctx, "Decoding", "WBMP");
    uint32_t type = 0, width = 0, height = 0;
    uint8_t fixed = 0;
    if (ReadWbmpInteger(in, &type) != 0 || type != 0 || !ReadU8(in, &fixed) || fixed != 0 ||
        ReadWbmpInteger(in, &width) != 0 || ReadWbmpInteger(in, &height) != 0)
        return 2;
    ctx->SetProgress(0.0);
    if (ctx->IsCancelled())
        return 1;
    const uint64_t rowBytes = (uint64_t(width) + 7) / 8;
    // Done before CreateTarget, so a header that claims more rows than the data holds allocates
    // nothing. rowBytes is at most 2^29, so the product fits in 64 bits.
    if (width == 0 || height == 0 || rowBytes * height > in->remaining)
        return 2;
    if (!CreateTarget(target, kPixelFormatBGR24, width, height))
        return 2;
    *sourceBits = 2;
    RowProgress progress(ctx, height);
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (uint32_t y = 0; y < height; ++y) {
        if (!ReadBytes(in, row.data(), rowBytes))
            return 2;
        uint8_t* dst = RowAddress(target, y);
        // The leftmost pixel is the highest bit: x = 10 tests 0x20 in row[1]. A set bit becomes
        // white.
        for (uint32_t x = 0; x < width; ++x)
            std::memset(dst + uint64_t(x) * 3, (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0, 3);
        if (!progress.Row(y + 1))
            return 1;
    }
    ctx->SetProgress(1.0);
    return 0;
}

int EncodeWbmpImage(LTaskContext* ctx, const LImageBuffer* image, LImageOutputStream* output)
{
    SetStatus(ctx, "Encoding", "WBMP");
    LImageBuffer converted;
    const LImageBuffer* source = AsBgr24(image, &converted);
    if (!source)
        return 2;
    const uint32_t width = uint32_t(source->format.width), height = uint32_t(source->format.height);
    const uint8_t fixed = 0;
    if (!WriteWbmpInteger(output, 0) || !WriteAll(output, &fixed, 1) || !WriteWbmpInteger(output, width) ||
        !WriteWbmpInteger(output, height))
        return 2;
    EnsureRandomSeeded();
    const uint64_t stride = source->strides[0] ? source->strides[0] : source->format.rowStride;
    std::vector<uint8_t> row((size_t(width) + 7) / 8);
    for (uint32_t y = 0; y < height; ++y) {
        // Bits are only ever set below, so the last row's bits must go; padding bits after the
        // width stay 0.
        std::fill(row.begin(), row.end(), 0);
        const uint8_t* src = source->Pixels() + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = src + uint64_t(x) * 3;
            const int r = std::rand();
            const double L = 0.3 * p[2] / 255.0 + 0.59 * p[1] / 255.0 + 0.11 * p[0] / 255.0;
            bool white;
            if (L <= 0.1) {
                white = false;
            } else if (L >= 0.9) {
                white = true;
            } else if ((std::rand() & 16384) == 0) {
                // A random threshold between 0.25 and 0.75.
                const double t = (double(r % 1000) / 999.0 - 0.5) * 0.5 + 0.5;
                white = t < L;
            } else {
                const double k = double(uint64_t(y) * width + x);
                const double on = L >= 0.5 ? 1.0 : (1.0 - L) / L;
                const double off = L >= 0.5 ? L / (1.0 - L) : 1.0;
                const double period = on + off;
                // A regular pattern with a white share of L: at L = 0.75, off is 3 and period is
                // 4, so three of every four pixel indexes turn white.
                white = k - double(int64_t(k / period)) * period < off;
            }
            if (white)
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
        if (!WriteAll(output, row.data(), row.size()))
            return 2;
    }
    return 0;
}
