/*
 * Reads RAS pictures of 1, 8, 24 and 32 bits and writes 24-bit ones. The decoder checks the
 * header, loads the colour map, then turns one source row at a time into target pixels, raw or
 * through ExpandRow, with a single RunState kept for the whole picture. The encoder gets its
 * pixels from AsBgr24 and writes row by row, so a failure can leave partial output behind.
 */
#include "core/threads/task_context.h"
#include "image/codecs/raster_common.h"
#include "image/codecs/raster_formats.h"
#include "image/processing/image_buffer.h"

#include <cstring>
#include <vector>

using namespace raster;

namespace {

constexpr uint32_t kRasMagic = 0x59A66A95;

// The byte-encoded stream: 128 escapes; a run may run on into the next row.
struct RunState
{
    // Copies still to be written, up to 256, which would not fit in a byte.
    uint32_t left = 0;
    uint8_t value = 0;
};

// Pending copies are used up before a new byte is read, so what the last row left over starts this
// one. False means the source ended first, with the row partly filled.
bool ExpandRow(LMemoryReader* in, RunState* run, uint8_t* row, uint64_t size)
{
    uint64_t at = 0;
    while (at < size) {
        if (run->left) {
            row[at++] = run->value;
            --run->left;
            continue;
        }
        uint8_t b;
        if (!ReadU8(in, &b))
            return false;
        if (b != 128) {
            row[at++] = b;
            continue;
        }
        uint8_t count;
        if (!ReadU8(in, &count))
            return false;
        // The escape followed by 0 is one literal 128 and has no value byte.
        if (count == 0) {
            row[at++] = 128;
            continue;
        }
        if (!ReadU8(in, &run->value))
            return false;
        // The stored count is one less than the length: 128 2 9 gives 9 9 9.
        run->left = uint32_t(count) + 1;
    }
    return true;
}

} // namespace

int DecodeRasImage(LTaskContext* ctx, LMemoryReader* in, LImageBuffer* target, uint32_t* sourceBits)
{
    SetStatus(ctx, "Decoding", "RAS");
    uint32_t magic, width, height, depth, length, type, mapType, mapLength;
    if (!ReadBE32(in, &magic) || !ReadBE32(in, &width) || !ReadBE32(in, &height) || !ReadBE32(in, &depth) ||
        !ReadBE32(in, &length) || !ReadBE32(in, &type) || !ReadBE32(in, &mapType) ||
        !ReadBE32(in, &mapLength))
        return 2;
    if (magic != kRasMagic || type > 3)
        return 2;
    if ((depth == 24 || depth == 32) && mapType != 0)
        return 2;
    if (depth == 8 && mapType > 1)
        return 2;
    // Depths without a pixel layout of ours would leave the picture unwritten.
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32)
        return 2;
    if (depth == 1 && mapType > 1)
        return 2;
    std::vector<uint8_t> map;
    // Tested before the resize, so a length from the header cannot ask for more memory than the
    // source has bytes.
    if (mapLength > in->remaining)
        return 2;
    map.resize(mapLength);
    // Read whatever mapType says, because the pixel rows begin right after the map.
    if (!ReadBytes(in, map.data(), mapLength))
        return 2;
    // The map holds all reds, then all greens, then all blues, each a third of it.
    const uint64_t entries = mapLength / 3;
    *sourceBits = 24;
    // Whole bytes for every pixel, then even: a narrow 1-bit row still has its byte.
    const uint64_t rowBytes = ((uint64_t(depth) * width + 7) / 8 + 1) & ~uint64_t(1);
    // Raw rows must all be there; an encoded run of three bytes gives at most 256.
    if (width == 0 || height == 0 || rowBytes == 0 || height > UINT64_MAX / rowBytes)
        return 2;
    // Five 1-bit pixels take 1 byte, padded to 2; three 24-bit pixels take 9, padded to 10. The
    // division above has ruled out an overflow of this product.
    const uint64_t total = rowBytes * height;
    // 256 / 3 is a little over 85, so dividing by 86 never asks for more than a complete encoded
    // stream holds.
    if ((type == 2 ? total / 86 : total) > in->remaining)
        return 2;
    if (!CreateTarget(target, depth == 32 ? kPixelFormatBGRA32 : kPixelFormatBGR24, width, height))
        return 2;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    ctx->SetProgress(0.0);
    RowProgress progress(ctx, height);
    RunState run;
    const int out = depth == 32 ? 4 : 3;
    for (uint32_t y = 0; y < height; ++y) {
        if (type == 2 ? !ExpandRow(in, &run, row.data(), rowBytes) : !ReadBytes(in, row.data(), rowBytes))
            return 2;
        uint8_t* dst = RowAddress(target, y);
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = dst + uint64_t(x) * uint64_t(out);
            uint32_t index = 0;
            bool indexed = false;
            if (depth == 1) {
                // The leftmost pixel is the top bit: x = 9 tests 0x40 in byte 1.
                const bool bit = (row[x / 8] & (0x80 >> (x % 8))) != 0;
                if (mapType == 1) {
                    index = bit ? 1 : 0;
                    indexed = true;
                } else {
                    // Without a map a set bit is black and a clear one white.
                    std::memset(p, bit ? 0 : 255, 3);
                }
            } else if (depth == 8) {
                if (mapType == 1) {
                    index = row[x];
                    indexed = true;
                } else {
                    std::memset(p, row[x], 3);
                }
            } else {
                std::memcpy(p, &row[size_t(x) * size_t(out)], size_t(out));
            }
            if (indexed) {
                // An index beyond the map is a damaged file, not a read outside it.
                if (index >= entries)
                    return 2;
                p[2] = map[index];
                p[1] = map[entries + index];
                p[0] = map[2 * entries + index];
            }
        }
        if (!progress.Row(y + 1))
            return 1;
    }
    ctx->SetProgress(1.0);
    return 0;
}

// There is no cancellation test here, so the result is 0 or 2. source may point at converted,
// which therefore has to live until the last row is written.
int EncodeRasImage(LTaskContext* ctx, const LImageBuffer* image, LImageOutputStream* output)
{
    SetStatus(ctx, "Encoding", "RAS");
    LImageBuffer converted;
    const LImageBuffer* source = AsBgr24(image, &converted);
    if (!source)
        return 2;
    const uint32_t width = uint32_t(source->format.width), height = uint32_t(source->format.height);
    const uint32_t header[8] = {kRasMagic, width, height, 24, 0, 1, 0, 0};
    uint8_t bytes[32];
    // High byte first, as ReadBE32 expects when decoding.
    for (int i = 0; i < 8; ++i) {
        bytes[i * 4] = uint8_t(header[i] >> 24);
        bytes[i * 4 + 1] = uint8_t(header[i] >> 16);
        bytes[i * 4 + 2] = uint8_t(header[i] >> 8);
        bytes[i * 4 + 3] = uint8_t(header[i]);
    }
    if (!WriteAll(output, bytes, sizeof bytes))
        return 2;
    const uint64_t rowBytes = uint64_t(width) * 3;
    // Rows in memory may carry padding of their own, so the step between them is the stride while
    // only rowBytes are written.
    const uint64_t stride = source->strides[0] ? source->strides[0] : source->format.rowStride;
    const uint8_t zero = 0;
    for (uint32_t y = 0; y < height; ++y) {
        if (!WriteAll(output, source->Pixels() + uint64_t(y) * stride, rowBytes))
            return 2;
        // Width 3 gives 9 bytes and one zero, matching the 10 the decoder works out.
        if ((rowBytes & 1) && !WriteAll(output, &zero, 1))
            return 2;
    }
    return 0;
}
