/*
 * Reads uncompressed, bit-field and run-length coded DIB pictures into a BGR24 or BGRA32 buffer,
 * and writes pictures as 24-bit or 32-bit BMP files. DecodeBmpImage checks the 14-byte file header
 * and hands over to DecodeDibImage, which tests the remaining headers against the bytes left
 * before it creates the target. Bitfield turns masked pixel bits into channel bytes for it.
 * EncodeBmpImage builds the header and all pixel rows in memory and writes them at the end. The
 * three image functions return 0 for success, 1 when cancelled and 2 for input or output that
 * failed.
 */
#include "core/threads/task_context.h"
#include "image/codecs/image_encoder.h"
#include "image/codecs/raster_common.h"
#include "image/codecs/raster_formats.h"
#include "image/processing/image_buffer.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

using namespace raster;

namespace {

// One channel of a bit-field pixel, measured once so that Scale can run for each pixel. The mask
// 0x07E0 gives lowest 5, highest 10 and bits 6.
struct Bitfield
{
    uint32_t mask = 0;
    int lowest = 0, highest = 0, bits = 0;

    explicit Bitfield(uint32_t m = 0) : mask(m)
    {
        // The bit-counting builtins for leading and trailing zeros are undefined for 0, so an
        // absent channel keeps its zeros.
        if (!m)
            return;
        lowest = __builtin_ctz(m);
        highest = 31 - __builtin_clz(m);
        bits = __builtin_popcount(m);
    }
    // The value's bits at the mask's positions, scaled to 0..255.
    uint8_t Scale(uint32_t value) const
    {
        // A mask may have gaps, so its bits are collected one at a time and packed together from
        // bit 0 of v upwards.
        uint64_t v = 0;
        int n = 0;
        for (int b = lowest; b <= highest; ++b)
            if (mask & (1u << b))
                v |= uint64_t((value >> b) & 1) << n++;
        // Rounds to the nearest step: a five-bit 16 gives (16 * 255 + 15) / 31 = 132. A zero mask
        // would make top 0 and divide by it, so the caller must test the mask first.
        const uint64_t top = (uint64_t(1) << bits) - 1;
        return uint8_t((v * 255 + top / 2) / top);
    }
};

} // namespace

// pixelOffset counts from the reader's base, not from the DIB header; 0 means that the pixels
// follow the palette directly. sourceBits receives the depth stored in the file, which the target
// no longer shows: a 4-bit picture arrives as BGR24.
int DecodeDibImage(LTaskContext* ctx, LMemoryReader* in, uint64_t pixelOffset, LImageBuffer* target,
                   uint32_t* sourceBits)
{
    SetStatus(ctx, "Decoding", "DIB");
    uint32_t headerSize;
    if (!ReadLE32(in, &headerSize))
        return 2;
    int64_t width = 0, height = 0;
    uint16_t planes = 0, bits = 0;
    uint32_t compression = 0, dataSize = 0, resX = 0, resY = 0, used = 0, important = 0;
    uint32_t masks[4] = {};
    // The 12-byte header has unsigned 16-bit sizes and no compression field, so its pictures are
    // bottom-up and uncompressed.
    if (headerSize == 12) {
        uint16_t w, h;
        if (!ReadLE16(in, &w) || !ReadLE16(in, &h) || !ReadLE16(in, &planes) || !ReadLE16(in, &bits))
            return 2;
        width = w;
        height = h;
    } else {
        uint32_t w, h;
        if (headerSize < 40 || !ReadLE32(in, &w) || !ReadLE32(in, &h) || !ReadLE16(in, &planes) ||
            !ReadLE16(in, &bits) || !ReadLE32(in, &compression) || !ReadLE32(in, &dataSize) ||
            !ReadLE32(in, &resX) || !ReadLE32(in, &resY) || !ReadLE32(in, &used) || !ReadLE32(in, &important))
            return 2;
        // Sizes are signed here: a negative height marks rows stored top first.
        width = int32_t(w);
        height = int32_t(h);
        uint64_t read = 40;
        // Longer headers hold four masks inside, read whatever the compression is. They count
        // towards read, so the skip below covers only the rest: a 124-byte header leaves 68. read
        // never exceeds headerSize, so that subtraction cannot wrap.
        if (headerSize >= 56) {
            for (uint32_t& m : masks)
                if (!ReadLE32(in, &m))
                    return 2;
            read = 56;
        } else if (compression == 3) {
            // With a 40-byte header the three colour masks come right after it, so they are not
            // counted and the skip below is 0.
            for (int i = 0; i < 3; ++i)
                if (!ReadLE32(in, &masks[i]))
                    return 2;
        }
        if (!SkipBytes(in, headerSize - read))
            return 2;
    }
    // The limit on used keeps the palette within 1024 bytes, whatever the file claims.
    if (compression > 3 || used > 256)
        return 2;
    if ((compression == 1 && bits != 8) || (compression == 2 && bits != 4) ||
        (compression == 3 && bits != 16 && bits != 32))
        return 2;
    if (compression == 0 && bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return 2;
    std::vector<Bitfield> fields;
    if (compression == 3) {
        // Two channels may not share a bit; absent channels have mask 0 and pass.
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                if (masks[i] & masks[j])
                    return 2;
        for (uint32_t m : masks) {
            // A full 32-bit mask has no range to scale into.
            if (m == 0xFFFFFFFFu || (bits == 16 && m > 0xFFFF))
                return 2;
        }
    } else {
        // Uncompressed 16-bit pixels are 5-5-5 without alpha. This also replaces masks read from a
        // long header, which count for compression 3 only.
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F, masks[3] = 0;
    }
    for (uint32_t m : masks)
        fields.emplace_back(m);
    // A width below 1 (INT_MIN included) holds no pixels.
    if (width < 1 || height == 0 || height == INT_MIN)
        return 2;
    const bool topDown = height < 0;
    if (topDown) {
        if (compression == 1 || compression == 2)
            return 2;
        // From here on height is positive and topDown alone carries the direction.
        height = -height;
    }
    // Zero stands for a full table, 16 entries at 4 bits. Above 8 bits a nonzero count is still
    // read below, to get past the entries.
    if (used == 0 && bits <= 8)
        used = 1u << bits;
    std::vector<uint8_t> palette(size_t(used) * 4);
    if (!ReadBytes(in, palette.data(), palette.size()))
        return 2;
    // An offset behind the current position would point into the header or palette and is refused;
    // a gap after the palette is skipped.
    if (pixelOffset) {
        const uint64_t position = uint64_t(in->position - in->base);
        if (position > pixelOffset || !SkipBytes(in, pixelOffset - position))
            return 2;
    }
    // Stored rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) /
    // 32 = 3 words, 12 bytes.
    const uint64_t rowBytes = (uint64_t(bits) * uint64_t(width) + 31) / 32 * 4;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    const bool rle = compression == 1 || compression == 2;
    // Uncompressed rows must all be there; an RLE pair gives at most 255 pixels.
    if (rle ? pixels / 255 * 2 > in->remaining : rowBytes * uint64_t(height) > in->remaining)
        return 2;
    const int32_t format = bits == 32 ? kPixelFormatBGRA32 : kPixelFormatBGR24;
    if (!CreateTarget(target, format, uint64_t(width), uint64_t(height)))
        return 2;
    *sourceBits = bits;
    const int out = bits == 32 ? 4 : 3;
    const uint32_t w = uint32_t(width), h = uint32_t(height);
    // Bit-field pixels without an alpha mask never write the fourth byte, so it starts out opaque.
    // The plain 32-bit copy overwrites it with the file's byte.
    if (bits == 32)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                RowAddress(target, y)[x * 4 + 3] = 255;
    // Maps a row in file order to its place in the target: bottom-up, file row 0 is image row h -
    // 1.
    auto row = [&](uint32_t r) { return RowAddress(target, topDown ? r : h - 1 - r); };
    // Refuses an index past the palette, which may be shorter than the depth allows: with used =
    // 10, a 4-bit index of 12 fails the decode.
    auto setIndex = [&](uint8_t* p, uint32_t index) {
        if (index >= used)
            return false;
        p[0] = palette[index * 4], p[1] = palette[index * 4 + 1], p[2] = palette[index * 4 + 2];
        return true;
    };
    ctx->SetProgress(0.0);
    if (ctx->IsCancelled())
        return 1;
    RowProgress progress(ctx, h);

    if (!rle) {
        std::vector<uint8_t> stored(static_cast<size_t>(rowBytes));
        for (uint32_t r = 0; r < h; ++r) {
            if (!ReadBytes(in, stored.data(), rowBytes))
                return 2;
            uint8_t* dst = row(r);
            if ((bits == 24 || bits == 32) && compression == 0) {
                // The file already has the target's byte order, so the row is copied whole,
                // without its padding.
                std::memcpy(dst, stored.data(), size_t(w) * size_t(out));
            } else if (bits == 16 || bits == 32) {
                for (uint32_t x = 0; x < w; ++x) {
                    uint32_t v = 0;
                    // Fills the low 2 or 4 bytes of v, which gives the pixel's value on a
                    // little-endian host.
                    std::memcpy(&v, &stored[size_t(x) * (bits / 8)], bits / 8);
                    uint8_t* p = dst + size_t(x) * size_t(out);
                    // Masks come as red, green, blue, alpha, while the target stores blue first.
                    // The test against out drops alpha for 16-bit pixels, whose target has three
                    // bytes, and the mask test keeps Scale from dividing by zero.
                    static const int kByte[4] = {2, 1, 0, 3};
                    for (int c = 0; c < 4; ++c)
                        if (fields[size_t(c)].mask && kByte[c] < out)
                            p[kByte[c]] = fields[size_t(c)].Scale(v);
                }
            } else {
                const uint32_t perByte = 8 / bits, mask = (1u << bits) - 1;
                for (uint32_t x = 0; x < w; ++x) {
                    const uint8_t b = stored[x / perByte];
                    // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4
                    // and x = 1 by 0.
                    const uint32_t index = (b >> (8 - bits * (x % perByte + 1))) & mask;
                    if (!setIndex(dst + size_t(x) * 3, index))
                        return 2;
                }
            }
            if (!progress.Row(r + 1))
                return 1;
        }
    } else {
        // r counts rows in file order and x the pixels done in the row. A row must be filled
        // exactly before its end code, so no pixel of the picture stays unset.
        uint32_t r = 0, x = 0;
        for (;;) {
            // Data that ends before the end code fails.
            uint8_t count, value;
            if (!ReadU8(in, &count) || !ReadU8(in, &value))
                return 2;
            if (count > 0) {
                if (r >= h || x + count > w)
                    return 2;
                for (uint32_t i = 0; i < count; ++i, ++x) {
                    // A 4-bit run alternates between the two halves of value: count 3 with 0x12
                    // gives 1, 2, 1.
                    const uint32_t index = compression == 1 ? value : (i % 2 == 0 ? value >> 4 : value & 15);
                    if (!setIndex(row(r) + size_t(x) * 3, index))
                        return 2;
                }
                continue;
            }
            // Count 0 makes value a code: 0 ends the row, 1 ends the picture, 2 is a delta, and 3
            // or more announces that many literal pixels.
            if (value == 0) {
                if (r >= h || x != w)
                    return 2;
                x = 0;
                ++r;
                if (!progress.Row(r))
                    return 1;
                continue;
            }
            if (value == 1) {
                // The picture may end straight after its last pixel or after the last row's own
                // end code.
                if (!(r == h - 1 && x == w) && !(r == h && x == 0))
                    return 2;
                break;
            }
            if (value == 2)
                return 2; // delta codes leave pixels undefined
            if (r >= h || x + value > w)
                return 2;
            // Two 4-bit pixels share a byte, and an odd last one takes a byte of its own: 5 pixels
            // need 3 bytes.
            const uint32_t bytes = compression == 1 ? value : (value + 1u) / 2;
            std::vector<uint8_t> run(bytes);
            if (!ReadBytes(in, run.data(), bytes))
                return 2;
            for (uint32_t i = 0; i < value; ++i, ++x) {
                const uint32_t index =
                    compression == 1 ? run[i] : (i % 2 == 0 ? run[i / 2] >> 4 : run[i / 2] & 15);
                if (!setIndex(row(r) + size_t(x) * 3, index))
                    return 2;
            }
            // Literal runs are padded to an even length; without this skip the next pair would be
            // read one byte early.
            if ((bytes & 1) && !SkipBytes(in, 1))
                return 2;
        }
    }

    const int32_t rx = int32_t(resX), ry = int32_t(resY);
    target->format.resolutionX = resX;
    target->format.resolutionY = resY;
    // Pixel aspect is the inverse ratio of the resolutions: 3780 across and 1890 down give 1:2, a
    // pixel half as wide as it is high. Zero or negative values leave the aspect as it was.
    if (rx > 0 && ry > 0) {
        const int32_t g = std::gcd(rx, ry);
        target->format.aspectNumerator = ry / g;
        target->format.aspectDenominator = rx / g;
    }
    // Many 32-bit files leave the fourth byte at 0. If no pixel has any alpha, the picture is
    // taken as opaque instead of invisible.
    if (bits == 32) {
        bool anyAlpha = false;
        for (uint32_t y = 0; y < h && !anyAlpha; ++y)
            for (uint32_t x = 0; x < w && !anyAlpha; ++x)
                anyAlpha = RowAddress(target, y)[x * 4 + 3] != 0;
        if (!anyAlpha)
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    RowAddress(target, y)[x * 4 + 3] = 255;
    }
    ctx->SetProgress(1.0);
    return 0;
}

int DecodeBmpImage(LTaskContext* ctx, LMemoryReader* in, LImageBuffer* target, uint32_t* sourceBits)
{
    SetStatus(ctx, "Decoding", "BMP");
    // The offset in the header counts from the start of the BMP, which need not be the reader's
    // base, so start is added to it.
    const uint64_t start = uint64_t(in->position - in->base);
    uint16_t magic;
    uint32_t size, reserved, offset;
    if (!ReadLE16(in, &magic) || !ReadLE32(in, &size) || !ReadLE32(in, &reserved) || !ReadLE32(in, &offset))
        return 2;
    if (magic != 0x4D42)
        return 2;
    return DecodeDibImage(ctx, in, start + offset, target, sourceBits);
}

// Depth choice 0 reduces colours to 5-6-5 precision, 1 keeps 24 bits, and both are stored as
// 24-bit pixels; 2 keeps alpha in 32 bits. Without options it is 2, on a white background.
int EncodeBmpImage(LTaskContext* ctx, const LImageBuffer* image, const ImageEncodeOptions* options,
                   LImageOutputStream* output)
{
    SetStatus(ctx, "Encoding", "BMP");
    const int32_t choice = options ? options->bmpDepth : 2;
    const uint32_t background = options ? options->background : 0xFFFFFFFFu;
    if (choice < 0 || choice > 2)
        return 2;
    RowReader rows(image);
    if (!rows.IsValid())
        return 2;
    const int32_t width = rows.Width(), height = rows.Height();
    const bool wide = choice == 2;
    const int32_t sourceFormat = image->format.pixelFormat;
    const int32_t wanted = choice == 0   ? kPixelFormatRGB565
                           : choice == 1 ? kPixelFormatBGR24
                                         : kPixelFormatBGRA32;
    // 5-6-5 precision goes through a real 5-6-5 pixel, stored and read back.
    LImageBuffer quantize;
    LPixelAccessor quantizer;
    if (choice == 0 && sourceFormat != kPixelFormatRGB565) {
        if (!quantize.Create(LImageFormat::Make(kPixelFormatRGB565, 1, 1)))
            return 2;
        quantizer.Attach(&quantize, 0);
    }
    SetStatus(ctx, "Encoding", "DIB");
    const LImageFormat& f = image->format;
    // The horizontal resolution follows from the vertical one and the aspect, the reverse of the
    // decoder: 1890 at 1:2 writes 3780. A zero denominator writes 0, and a zero numerator keeps
    // the image's own value.
    int64_t resX = f.resolutionX;
    if (f.aspectDenominator == 0)
        resX = 0;
    else if (double(f.aspectNumerator) / double(f.aspectDenominator) > 0)
        resX =
            std::llround(double(f.resolutionY) / (double(f.aspectNumerator) / double(f.aspectDenominator)));
    const uint32_t headerSize = wide ? 124 : 40;
    const uint64_t rowBytes = (uint64_t(width) * (wide ? 4 : 3) + 3) & ~uint64_t(3);
    std::vector<uint8_t> file(14 + headerSize, 0);
    // Positions count from the start of the file, so a DIB header field lies 14 bytes further on
    // than in the header itself.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    put32(14, headerSize);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    file[26] = 1;
    file[28] = wide ? 32 : 24;
    put32(30, wide ? 3 : 0);
    put32(38, uint32_t(resX));
    put32(42, f.resolutionY);
    // These masks describe the blue, green, red, alpha byte order written below, as compression 3
    // requires.
    if (wide) {
        put32(54, 0x00FF0000u);
        put32(58, 0x0000FF00u);
        put32(62, 0x000000FFu);
        put32(66, 0xFF000000u);
        put32(70, 0x73524742u); // LCS_sRGB
    }
    // Pixel rows, bottom first: gathered top first, then laid out.
    std::vector<uint8_t> data(size_t(rowBytes) * size_t(height), 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* src = rows.Next();
        uint8_t* dst = data.data() + size_t(height - 1 - y) * size_t(rowBytes);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t c = src[x];
            if (wide) {
                // Only a BGRA32 source has its alpha kept; other formats are written opaque.
                if (sourceFormat != wanted)
                    c |= 0xFF000000u;
            } else if (Alpha(c) < 255) {
                const uint32_t a = Alpha(c);
                // The sum is at most 255 * 255, so a blended channel stays within its byte. Value
                // 200 at alpha 128 over 255 gives (127 * 255 + 200 * 128) / 256 = 226.
                auto blend = [&](uint32_t value, uint32_t back) {
                    return ((255 - a) * back + value * a) / 256;
                };
                c = 0xFF000000u | blend(Red(c), (background >> 16) & 255) << 16 |
                    blend(Green(c), (background >> 8) & 255) << 8 | blend(Blue(c), background & 255);
            }
            // count is nonzero only when the accessor was attached above. It is set back to the
            // single pixel for each colour.
            if (quantizer.count) {
                quantizer.current = quantizer.start;
                quantizer.Store(c);
                c = quantizer.Load();
            }
            uint8_t* p = dst + size_t(x) * (wide ? 4 : 3);
            p[0] = Blue(c), p[1] = Green(c), p[2] = Red(c);
            if (wide)
                p[3] = Alpha(c);
        }
        if (ctx->IsCancelled())
            return 1;
        ctx->SetProgress(0.2 + 0.8 * double(y + 1) / height);
    }
    // The sizes go in last, when the data is complete. Nothing has been written yet, so a
    // cancelled run leaves the output untouched.
    const uint32_t offset = 14 + headerSize;
    put32(34, uint32_t(data.size()));
    put32(2, uint32_t(offset + data.size()));
    put32(10, offset);
    if (!WriteAll(output, file.data(), file.size()) || !WriteAll(output, data.data(), data.size()))
        return 2;
    return 0;
}
