/*
 * Reads and writes TGA images: 8-bit indexed, gray with or without alpha, and true colour, plain
 * or run-length packed. Decoding checks the header, loads any colour map, then unpacks pixels one
 * by one through Expand into the target rows. Encoding collects all pixels, works out which layout
 * is smallest, tries run-length packing and falls back to plain data. Both directions return 0 for
 * success, 1 for cancellation and 2 for failure, with the encoder's last step returning what
 * WriteWithProgress reports.
 */
#include "core/threads/task_context.h"
#include "image/codecs/raster_common.h"
#include "image/codecs/raster_formats.h"
#include "image/processing/image_buffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace raster;

namespace {

// Kinds used while decoding; the encoder's own kind variable holds the image type from the header
// instead.
enum PixelKind
{
    kIndexed = 1,
    kGray8 = 2,
    kGrayAlpha = 3,
    kColour16 = 4,
    kColour24 = 5,
    kColour32 = 6,
};

// Bytes one stored pixel or map entry takes in the file. An indexed pixel is only its index, so it
// takes one.
int KindBytes(int kind)
{
    switch (kind) {
    case kIndexed:
    case kGray8:
        return 1;
    case kGrayAlpha:
    case kColour16:
        return 2;
    case kColour24:
        return 3;
    default:
        return 4;
    }
}

// A stored pixel or map entry as 0xAARRGGBB.
uint32_t Expand(int kind, const uint8_t* b)
{
    // Not meant for kIndexed, which would fall to the four-byte default; the decoder looks such
    // pixels up in the palette instead.
    switch (kind) {
    case kGray8:
        return 0xFF000000u | uint32_t(b[0]) * 0x010101u;
    case kGrayAlpha:
        return uint32_t(b[1]) << 24 | uint32_t(b[0]) * 0x010101u;
    case kColour16: {
        const uint32_t v = uint32_t(b[0] | b[1] << 8);
        // Widens five bits to eight so that both ends are exact: 31 gives 248 + 7 = 255 and 0
        // gives 0.
        auto five = [](uint32_t f) { return (f * 8) + (f / 4); };
        return 0xFF000000u | five((v >> 10) & 31) << 16 | five((v >> 5) & 31) << 8 | five(v & 31);
    }
    case kColour24:
        return 0xFF000000u | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
    default:
        return uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
    }
}

} // namespace

int DecodeTgaImage(LTaskContext* ctx, LMemoryReader* in, LImageBuffer* target, uint32_t* sourceBits)
{
    SetStatus(ctx, "Decoding", "TGA");
    uint8_t h[18];
    if (!ReadBytes(in, h, sizeof h))
        return 2;
    const uint8_t idLength = h[0], mapType = h[1], imageType = h[2], entryBits = h[7], depth = h[16],
                  descriptor = h[17];
    const uint32_t firstEntry = uint32_t(h[3] | h[4] << 8), mapLength = uint32_t(h[5] | h[6] << 8);
    const uint32_t width = uint32_t(h[12] | h[13] << 8), height = uint32_t(h[14] | h[15] << 8);
    if (imageType > 15 || width == 0 || height == 0)
        return 2;
    int kind = 0;
    bool alpha = false;
    // The low three bits choose the layout and bit 8 marks run-length packing, so type 10 is
    // packed true colour.
    switch (imageType & 7) {
    case 3:
        if (depth == 8)
            kind = kGray8;
        else if (depth == 16)
            kind = kGrayAlpha, alpha = true;
        else
            return 2;
        break;
    case 2:
        if (depth == 15 || depth == 16) {
            kind = kColour16;
        } else if (depth == 24) {
            kind = kColour24;
        } else if (depth == 32) {
            kind = kColour32;
            // The low four descriptor bits count alpha bits. With 0 the fourth byte is read but
            // not stored, and the target gets three channels.
            if ((descriptor & 15) == 8)
                alpha = true;
            else if ((descriptor & 15) != 0)
                return 2;
        } else {
            return 2;
        }
        break;
    case 1:
        if (mapType != 1 || mapLength == 0 || depth != 8)
            return 2;
        kind = kIndexed;
        // Alpha comes from the map entries here, since the pixels themselves are only indices.
        alpha = entryBits == 32;
        break;
    default:
        return 2;
    }
    if (!SkipBytes(in, idLength))
        return 2;
    std::vector<uint32_t> palette;
    if (mapType == 0) {
        if (mapLength != 0)
            return 2;
    } else if (mapType == 1) {
        // True-colour and gray files may carry a map too. It is skipped in whole bytes per entry:
        // 15 bits take (15 + 7) / 8 = 2.
        if (kind != kIndexed) {
            if (!SkipBytes(in, uint64_t(mapLength) * ((entryBits + 7u) / 8)))
                return 2;
        } else {
            int entryKind;
            if (entryBits == 15 || entryBits == 16)
                entryKind = kColour16;
            else if (entryBits == 24)
                entryKind = kColour24;
            else if (entryBits == 32)
                entryKind = kColour32;
            else
                return 2;
            // Indices are single bytes: a map holding more than 256 entries is refused.
            if (firstEntry > mapLength || mapLength - firstEntry > 256)
                return 2;
            const uint64_t size = uint64_t(KindBytes(entryKind));
            if (!SkipBytes(in, firstEntry * size))
                return 2;
            for (uint32_t i = firstEntry; i < mapLength; ++i) {
                uint8_t e[4];
                if (!ReadBytes(in, e, size))
                    return 2;
                palette.push_back(Expand(entryKind, e));
            }
        }
    } else {
        return 2;
    }
    const int bytes = KindBytes(kind);
    const uint64_t pixels = uint64_t(width) * height;
    const bool rle = (imageType & 8) != 0;
    // Done before the target is created, so a short file cannot demand a huge image. A packet
    // covers at most 128 pixels and takes more than one byte, so fewer than pixels / 128 bytes
    // cannot hold the image. Two 16-bit sizes and four bytes per pixel fit in 64 bits.
    if ((rle ? pixels / 128 : pixels * uint64_t(bytes)) > in->remaining)
        return 2;
    if (!CreateTarget(target, alpha ? kPixelFormatBGRA32 : kPixelFormatBGR24, width, height))
        return 2;
    *sourceBits = depth;
    ctx->SetProgress(0.0);
    if (ctx->IsCancelled())
        return 1;
    const bool topDown = (descriptor & 32) != 0, rightToLeft = (descriptor & 16) != 0;
    const int out = alpha ? 4 : 3;
    RowProgress progress(ctx, height);
    // Packet state lives outside the row loop, so a packet may run on into the next row.
    uint32_t packetLeft = 0;
    bool repeat = false;
    uint8_t stored[4] = {};
    for (uint32_t r = 0; r < height; ++r) {
        uint8_t* row = RowAddress(target, topDown ? r : height - 1 - r);
        for (uint32_t c = 0; c < width; ++c) {
            if (rle) {
                if (packetLeft == 0) {
                    uint8_t header;
                    if (!ReadU8(in, &header))
                        return 2;
                    // The low seven bits hold the length less one: header 131 means a repeat of 4
                    // pixels. The repeated pixel is read once and stays in stored until the packet
                    // is used up.
                    packetLeft = uint32_t(header & 127) + 1;
                    repeat = (header & 128) != 0;
                    if (repeat && !ReadBytes(in, stored, uint64_t(bytes)))
                        return 2;
                }
                --packetLeft;
                if (!repeat && !ReadBytes(in, stored, uint64_t(bytes)))
                    return 2;
            } else if (!ReadBytes(in, stored, uint64_t(bytes))) {
                return 2;
            }
            uint32_t colour;
            if (kind == kIndexed) {
                // Indices come from the file and may exceed the map; that fails the decode instead
                // of reading past the palette.
                if (stored[0] >= palette.size())
                    return 2;
                colour = palette[stored[0]];
            } else {
                colour = Expand(kind, stored);
            }
            // File order stays sequential; only the destination is mirrored, as the row choice
            // above does for bottom-up images.
            uint8_t* p = row + uint64_t(rightToLeft ? width - 1 - c : c) * uint64_t(out);
            p[0] = Blue(colour), p[1] = Green(colour), p[2] = Red(colour);
            if (alpha)
                p[3] = Alpha(colour);
        }
        if (!progress.Row(r + 1))
            return 1;
    }
    ctx->SetProgress(1.0);
    return 0;
}

int EncodeTgaImage(LTaskContext* ctx, const LImageBuffer* image, LImageOutputStream* output)
{
    SetStatus(ctx, "Encoding", "TGA");
    RowReader rows(image);
    // The header holds 16-bit sizes.
    if (!rows.IsValid() || rows.Width() > 65535 || rows.Height() > 65535)
        return 2;
    const uint32_t width = uint32_t(rows.Width()), height = uint32_t(rows.Height());
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* row = rows.Next();
        pixels.insert(pixels.end(), row, row + width);
    }

    // Analysis: alpha, gray, and up to 256 distinct colours for a map.
    bool alpha = false, gray = true, mappable = true;
    std::vector<uint32_t> palette;
    const int32_t format = image->format.pixelFormat;
    for (uint32_t c : pixels) {
        if (Alpha(c) < 255)
            alpha = true;
        if (!(Blue(c) == Green(c) && Green(c) == Red(c)))
            gray = false;
        if (mappable && std::find(palette.begin(), palette.end(), c) == palette.end()) {
            // The 257th distinct colour rules out a map, because indices are one byte. If gray is
            // ruled out as well and alpha has been seen, the rest of the pixels cannot change the
            // outcome.
            if (palette.size() == 256) {
                mappable = false;
                if (!gray) {
                    if (alpha)
                        break;
                    // These formats have no alpha, so the scan can stop; for others it goes on
                    // looking for a translucent pixel.
                    if (format == kPixelFormatBGR24 || format == kPixelFormatRGB565) {
                        alpha = false;
                        break;
                    }
                }
            } else {
                palette.push_back(c);
            }
        }
    }
    if (!mappable)
        palette.clear();
    // Sorted so that store can find an index by binary search.
    if (palette.size() >= 2)
        std::sort(palette.begin(), palette.end());
    const uint64_t p = uint64_t(width) * height, b = alpha ? 4 : 3;
    const uint64_t trueSize = p * b;
    // The map costs one entry per colour plus one byte per pixel. For 100 opaque pixels in 4
    // colours that is 4 * 3 + 100 = 112 bytes against 300. UINT64_MAX takes a layout out of the
    // comparison.
    const uint64_t mapSize = mappable ? palette.size() * b + p : UINT64_MAX;
    const uint64_t graySize = gray ? p * (alpha ? 2 : 1) : UINT64_MAX;
    int kind = 2;
    uint64_t limit = trueSize;
    if (gray && graySize < trueSize && graySize < mapSize) {
        kind = 3;
        limit = graySize;
    } else if (mappable && mapSize <= trueSize) {
        kind = 1;
        limit = mapSize;
    }
    const uint64_t bpp = kind == 1 ? 1 : kind == 3 ? (alpha ? 2 : 1) : b;
    auto store = [&](std::vector<uint8_t>& data, uint32_t c) {
        if (kind == 1) {
            // While kind is 1 every pixel colour is in the palette, so lower_bound lands on the
            // exact entry.
            data.push_back(uint8_t(std::lower_bound(palette.begin(), palette.end(), c) - palette.begin()));
        } else if (kind == 3) {
            // Gray pixels have equal channels, so blue alone stands for all three.
            data.push_back(Blue(c));
            if (alpha)
                data.push_back(Alpha(c));
        } else {
            data.push_back(Blue(c));
            data.push_back(Green(c));
            data.push_back(Red(c));
            if (alpha)
                data.push_back(Alpha(c));
        }
    };

    // Run-length attempt, abandoned when it does not come out smaller.
    std::vector<uint8_t> data;
    bool rle = true;
    for (uint32_t y = 0; y < height && rle; ++y) {
        const uint32_t* row = &pixels[size_t(y) * width];
        uint32_t x = 0;
        while (x < width && rle) {
            // The chunk never passes the end of the row, so packets written here do not cross
            // rows, and a length fits in seven bits.
            const uint32_t chunk = std::min<uint32_t>(128, width - x);
            uint32_t at = chunk;
            // Finds the first place where three equal pixels begin. Pairs stay in raw packets;
            // without a triple the whole chunk is raw.
            for (uint32_t i = 0; i + 2 < chunk; ++i)
                if (row[x + i + 1] == row[x + i] && row[x + i + 2] == row[x + i]) {
                    at = i;
                    break;
                }
            uint32_t count;
            if (at == 0) {
                count = 0;
                // Ends at the number of pixels after the first that equal it. Five equal pixels
                // give a packet of 4, and the fifth opens the next packet. Since at is 0 only for
                // a triple, count is at least 2.
                while (count + 1 < chunk && row[x + count + 1] == row[x])
                    ++count;
                if (data.size() + 1 + bpp >= limit) {
                    rle = false;
                    break;
                }
                data.push_back(uint8_t(count - 1 + 128));
                store(data, row[x]);
            } else {
                count = at;
                if (data.size() + 1 + count * bpp >= limit) {
                    rle = false;
                    break;
                }
                data.push_back(uint8_t(count - 1));
                for (uint32_t i = 0; i < count; ++i)
                    store(data, row[x + i]);
            }
            x += count;
        }
        if (rle && ctx->IsCancelled())
            return 1;
        if (rle)
            ctx->SetProgress(double(y + 1) / height / 3.0);
    }
    if (!rle) {
        // Drops the packets written before the attempt was given up, since plain data must start
        // at the first pixel.
        data.clear();
        data.reserve(size_t(p * bpp));
        for (uint32_t c : pixels)
            store(data, c);
        if (ctx->IsCancelled())
            return 1;
    }

    uint8_t header[18] = {};
    header[1] = kind == 1 ? 1 : 0;
    header[2] = uint8_t(kind + (rle ? 8 : 0));
    if (kind == 1) {
        // The 16-bit count is stored low byte first: 256 entries become 0 and 1.
        header[5] = uint8_t(palette.size());
        header[6] = uint8_t(palette.size() >> 8);
        header[7] = alpha ? 32 : 24;
    }
    header[12] = uint8_t(width), header[13] = uint8_t(width >> 8);
    header[14] = uint8_t(height), header[15] = uint8_t(height >> 8);
    header[16] = uint8_t(kind == 1 ? 8 : kind == 3 ? (alpha ? 16 : 8) : (alpha ? 32 : 24));
    // 32 marks the first stored row as the top one, matching topDown in the decoder, and 8
    // declares eight alpha bits.
    header[17] = uint8_t(32 + (alpha ? 8 : 0));
    if (!WriteAll(output, header, sizeof header))
        return 2;
    // The map goes between the header and the pixels, in the sorted order the indices refer to.
    if (kind == 1) {
        std::vector<uint8_t> map;
        for (uint32_t c : palette) {
            map.push_back(Blue(c));
            map.push_back(Green(c));
            map.push_back(Red(c));
            if (alpha)
                map.push_back(Alpha(c));
        }
        if (!WriteAll(output, map.data(), map.size()))
            return 2;
    }
    LSubTaskContext last(ctx, 2.0 / 3.0, 1.0 / 3.0);
    return WriteWithProgress(output, &last, data.data(), data.size());
}
