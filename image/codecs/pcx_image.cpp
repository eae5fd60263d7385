/*
 * Reads PCX pictures of 1 bit, 8 bits with a palette, or three 8-bit planes into a BGR24 target,
 * and writes any readable picture as run-length coded PCX with three planes. The decoder checks
 * the header and whether the data could fill the picture before it creates the target, then pulls
 * every pixel byte through one run reader whose state outlives planes and rows. Palette pictures
 * keep their indices in the target until the palette behind the pixels is read. Both functions
 * return 0 when done, 1 when cancelled and 2 on failure.
 */
#include "core/threads/task_context.h"
#include "image/codecs/raster_common.h"
#include "image/codecs/raster_formats.h"
#include "image/processing/image_buffer.h"

#include <cstring>
#include <numeric>
#include <vector>

using namespace raster;

int DecodePcxImage(LTaskContext* ctx, LMemoryReader* in, LImageBuffer* target, uint32_t* sourceBits)
{
    SetStatus(ctx, "Decoding", "PCX");
    uint8_t header[128];
    if (!ReadBytes(in, header, sizeof header))
        return 2;
    // Header words are low byte first: the bytes 0x80, 0x02 give 640.
    auto u16 = [&](int at) { return uint32_t(header[at] | header[at + 1] << 8); };
    const uint8_t version = header[1], encoding = header[2], bits = header[3], planes = header[65];
    const uint32_t xmin = u16(4), ymin = u16(6), xmax = u16(8), ymax = u16(10);
    const uint32_t dpiX = u16(12), dpiY = u16(14), lineBytes = u16(66);
    if (version == 1 || version > 5)
        return 2;
    if (bits != 1 && bits != 8)
        return 2;
    if ((bits == 1 && planes != 1) || (bits == 8 && planes != 1 && planes != 3))
        return 2;
    if (xmax < xmin || ymax < ymin)
        return 2;
    // Both corners belong to the picture, so columns 0 to 639 make a width of 640; the check above
    // keeps the subtraction from wrapping.
    const uint32_t width = xmax - xmin + 1, height = ymax - ymin + 1;
    // A stored line may be longer than the picture is wide, but never shorter, or the last pixels
    // of each row would stay unwritten.
    if ((bits == 8 && width > lineBytes) || (bits == 1 && (width + 7) / 8 > lineBytes))
        return 2;
    // Encoded runs give at most 63 bytes per two.
    const uint64_t total = uint64_t(lineBytes) * planes * height;
    // For 640 bytes a line, 3 planes and 480 rows the total is 921600, so encoded data under 28800
    // bytes is refused before the target is allocated.
    if ((encoding ? total / 32 : total) > in->remaining)
        return 2;
    if (!CreateTarget(target, kPixelFormatBGR24, width, height))
        return 2;
    // Dots per inch become dots per metre: 300 / 0.0254 is stored as 11811.
    target->format.resolutionX = uint32_t(dpiX / 0.0254);
    target->format.resolutionY = uint32_t(dpiY / 0.0254);
    if (dpiX && dpiY) {
        // Pixel shape is the inverse of density: 300 by 150 dpi has the divisor 150 and gives the
        // aspect 1:2.
        const uint32_t g = std::gcd(dpiX, dpiY);
        target->format.aspectNumerator = int32_t(dpiY / g);
        target->format.aspectDenominator = int32_t(dpiX / g);
    }
    *sourceBits = uint32_t(bits) * planes;
    ctx->SetProgress(0.0);
    if (ctx->IsCancelled())
        return 1;
    RowProgress progress(ctx, height);
    // Kept outside the row loop because a run may cross from one plane or row into the next.
    uint32_t runLeft = 0;
    uint8_t runValue = 0;
    // Gives one unpacked byte, false when the data ends. Bytes below 192 stand for themselves; a
    // higher one holds a count in its low six bits, so 197, 10 yields five tens.
    auto next = [&](uint8_t* out) {
        while (runLeft == 0) {
            uint8_t b;
            if (!ReadU8(in, &b))
                return false;
            if (!encoding || b < 192) {
                *out = b;
                return true;
            }
            if (!ReadU8(in, &runValue))
                return false;
            runLeft = b & 63; // a count of 0 gives nothing
        }
        --runLeft;
        *out = runValue;
        return true;
    };
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = RowAddress(target, y);
        for (uint32_t plane = 0; plane < planes; ++plane)
            for (uint32_t i = 0; i < lineBytes; ++i) {
                uint8_t b;
                if (!next(&b))
                    return 2;
                // The highest bit is the leftmost pixel, a set bit white; bits past the width are
                // padding.
                if (bits == 1) {
                    for (uint32_t k = 0; k < 8; ++k) {
                        const uint32_t x = i * 8 + k;
                        if (x < width)
                            std::memset(row + x * 3, (b & (0x80 >> k)) ? 255 : 0, 3);
                    }
                } else if (i < width) {
                    // Planes come as red, green, blue and land at offsets 2, 1, 0 of the BGR
                    // pixel. A single plane puts its palette index at offset 2. Padding bytes are
                    // read but dropped.
                    row[i * 3 + 2 - plane] = b;
                }
            }
        if (!progress.Row(y + 1))
            return 1;
    }
    // A run reaching beyond the last row means the data does not match the header.
    if (runLeft)
        return 2;
    if (bits == 8 && planes == 1) {
        uint8_t marker;
        if (!ReadU8(in, &marker) || marker != 12)
            return 2;
        uint8_t palette[768] = {};
        in->Read(palette, sizeof palette);
        // Entries are stored red, green, blue. The entry is located before the pixel is written,
        // since writing red overwrites the index.
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = RowAddress(target, y);
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* e = palette + row[x * 3 + 2] * 3;
                row[x * 3] = e[2], row[x * 3 + 1] = e[1], row[x * 3 + 2] = e[0];
            }
        }
    }
    ctx->SetProgress(1.0);
    return 0;
}

int EncodePcxImage(LTaskContext* ctx, const LImageBuffer* image, LImageOutputStream* output)
{
    SetStatus(ctx, "Encoding", "PCX");
    RowReader rows(image);
    if (!rows.IsValid() || rows.Width() > 65535 || rows.Height() > 65535)
        return 2;
    const int32_t width = rows.Width(), height = rows.Height();
    const LImageFormat& f = image->format;
    uint32_t dpiY = uint32_t(f.resolutionY * 0.0254), dpiX = 0;
    // The aspect, when positive, sets the horizontal density from the vertical one: 150 dpi at 1:2
    // gives 300, undoing the decoder's reduction.
    const double ratio = f.aspectDenominator ? double(f.aspectNumerator) / double(f.aspectDenominator) : 0.0;
    if (f.aspectDenominator == 0) {
        dpiX = 0;
    } else if (ratio > 0) {
        dpiX = uint32_t(dpiY / ratio);
    } else {
        dpiX = uint32_t(f.resolutionX * 0.0254);
        dpiY = uint32_t(f.resolutionY * 0.0254);
    }
    uint8_t header[128] = {};
    auto put16 = [&](int at, uint32_t v) {
        header[at] = uint8_t(v);
        header[at + 1] = uint8_t(v >> 8);
    };
    header[0] = 10, header[1] = 5, header[2] = 1, header[3] = 8;
    put16(8, uint32_t(width - 1));
    put16(10, uint32_t(height - 1));
    put16(12, dpiX);
    put16(14, dpiY);
    header[65] = 3;
    // Line lengths are rounded up to even: width 5 gives 6, width 4 stays 4.
    put16(66, uint32_t(width + 1) & ~1u);
    put16(68, 1);
    if (!WriteAll(output, header, sizeof header))
        return 2;
    RowProgress progress(ctx, uint64_t(height));
    std::vector<uint8_t> line;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = rows.Next();
        line.clear();
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = 16 - plane * 8; // red, green, blue
            for (int32_t x = 0; x < width;) {
                const uint8_t v = uint8_t(row[x] >> shift);
                int32_t n = 1;
                while (x + n < width && n < 63 && uint8_t(row[x + n] >> shift) == v)
                    ++n;
                // A lone byte of 192 or more needs a count too, or it would be read as one: 200 is
                // written as 193, 200. The limit of 63 keeps the count byte within 255.
                if (n > 1 || v >= 192)
                    line.push_back(uint8_t(192 + n));
                line.push_back(v);
                x += n;
            }
            // Fills the even line length promised in the header, once per plane.
            if (width & 1)
                line.push_back(0);
        }
        if (!WriteAll(output, line.data(), line.size()))
            return 2;
        if (!progress.Row(uint64_t(y) + 1))
            return 1;
    }
    return 0;
}
