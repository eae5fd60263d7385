/*
 * Reads the six PNM variants, P1 to P6, into a BGR24 target and writes them from any readable
 * picture. P1 to P3 hold samples as text and P4 to P6 as bytes, in the order bitmap, gray, colour.
 * The decoder parses the header, checks that the remaining data could fill the picture and only
 * then creates the target; the encoder builds one row of samples and writes it as text, packed
 * bits or raw bytes. Both return 0 when done, 1 when cancelled and 2 on failure.
 */
#include "core/text/formatter.h"
#include "core/threads/task_context.h"
#include "image/codecs/image_encoder.h"
#include "image/codecs/raster_common.h"
#include "image/codecs/raster_formats.h"
#include "image/processing/image_buffer.h"

#include <cstring>
#include <string>
#include <vector>

using namespace raster;

namespace {

// White space and comments ("#" to the next line feed); false only when the
// data ends inside a comment.
bool SkipPnmWhitespace(LMemoryReader* in)
{
    // Bytes below 33 count as white space, control characters included. Running out of data
    // between tokens is no failure here; the next read notices it.
    while (in->remaining) {
        const uint8_t b = *in->position;
        if (b == '#') {
            for (;;) {
                uint8_t c;
                if (!ReadU8(in, &c))
                    return false;
                if (c == 10)
                    break;
            }
        } else if (b < 33) {
            SkipBytes(in, 1);
        } else {
            break;
        }
    }
    return true;
}

// Digits up to the first non-digit, which stays unread; numbers past 32
// bits fail rather than wrap.
bool ReadPnmInteger(LMemoryReader* in, uint32_t* value)
{
    // At least one digit is required, so an empty field fails instead of reading as 0.
    if (!in->remaining || *in->position < '0' || *in->position > '9')
        return false;
    uint64_t v = 0;
    while (in->remaining && *in->position >= '0' && *in->position <= '9') {
        v = v * 10 + uint64_t(*in->position - '0');
        // Tested after each digit, so the 64-bit sum cannot wrap however long the number is:
        // 4294967295 passes, 4294967296 fails.
        if (v > UINT32_MAX)
            return false;
        SkipBytes(in, 1);
    }
    *value = uint32_t(v);
    return true;
}

// Maps 0 to maxval onto 0 to 255, rounding down: 7 of 15 gives 119. Samples above maxval are cut
// to 255. The product needs 64 bits because text samples can be as large as 32 bits allow. The
// caller must rule out a maxval of 0.
uint8_t Scale(uint32_t sample, uint32_t maxval)
{
    const uint64_t v = uint64_t(sample) * 255 / maxval;
    return uint8_t(v > 255 ? 255 : v);
}

} // namespace

int DecodePnmImage(LTaskContext* ctx, LMemoryReader* in, LImageBuffer* target, uint32_t* sourceBits)
{
    SetStatus(ctx, "Decoding", "PNM");
    uint8_t magic[2];
    if (!ReadBytes(in, magic, 2) || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6')
        return 2;
    const int variant = magic[1] - '0';
    const bool bitmap = variant == 1 || variant == 4;
    const bool text = variant <= 3;
    const int samples = variant == 3 || variant == 6 ? 3 : 1;
    uint32_t width = 0, height = 0, maxval = 1;
    if (!SkipPnmWhitespace(in) || !ReadPnmInteger(in, &width) || !SkipPnmWhitespace(in) ||
        !ReadPnmInteger(in, &height))
        return 2;
    // Bitmaps have no maxval field; reading one would swallow the first pixels, so theirs stays 1.
    if (!bitmap && (!SkipPnmWhitespace(in) || !ReadPnmInteger(in, &maxval)))
        return 2;
    // A maxval of 0 would divide every sample by it.
    if (maxval == 0 || maxval > 65535)
        return 2;
    if (text) {
        // The first text sample must be the next byte, as the sample readers do not skip white
        // space themselves.
        if (!SkipPnmWhitespace(in))
            return 2;
    } else {
        // Exactly one byte is taken here, because binary pixels may themselves begin with values
        // below 33.
        uint8_t separator;
        if (!ReadU8(in, &separator) || separator >= 33)
            return 2;
    }
    // A maxval of 256 or more takes two bytes per binary sample, high byte first. P6 thus reports
    // 24 source bits at maxval 255 and 48 at 65535.
    const uint32_t bytesPerSample = maxval >= 256 ? 2 : 1;
    *sourceBits = bitmap ? 1 : uint32_t(samples) * 8 * bytesPerSample;

    // No picture larger than the data could fill: one byte per text sample at least.
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    // P4 rows are padded to whole bytes, so 10 by 3 pixels need 6 bytes; P6 of 2 by 2 pixels at
    // maxval 1023 needs 24.
    const uint64_t needed = variant == 4 ? (uint64_t(width) + 7) / 8 * height
                            : text       ? pixels * uint64_t(samples)
                                         : pixels * uint64_t(samples) * bytesPerSample;
    if (width == 0 || height == 0 || in->remaining < needed)
        return 2;
    if (!CreateTarget(target, kPixelFormatBGR24, width, height))
        return 2;
    ctx->SetProgress(0.0);
    if (ctx->IsCancelled())
        return 1;
    RowProgress progress(ctx, height);

    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = RowAddress(target, y);
        if (variant == 4) {
            for (uint32_t x = 0; x < width; x += 8) {
                uint8_t bits;
                if (!ReadU8(in, &bits))
                    return 2;
                // The highest bit is the leftmost pixel and a set bit is black. At width 10 the
                // second byte supplies two pixels and its other six bits are ignored.
                for (uint32_t i = 0; i < 8 && x + i < width; ++i)
                    std::memset(row + (x + i) * 3, (bits & (0x80 >> i)) ? 0 : 255, 3);
            }
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t rgb[3];
                for (int s = 0; s < samples; ++s) {
                    uint32_t v = 0;
                    // P1 digits are taken one at a time, so they may stand together without
                    // spaces: 0110 is four pixels. A 1 is black, as in P4.
                    if (variant == 1) {
                        uint8_t c;
                        if (!ReadU8(in, &c) || (c != '0' && c != '1'))
                            return 2;
                        v = c == '1' ? 0 : 255;
                    } else if (text) {
                        if (!ReadPnmInteger(in, &v))
                            return 2;
                        v = Scale(v, maxval);
                    } else if (bytesPerSample == 2) {
                        uint16_t w;
                        if (!ReadBE16(in, &w))
                            return 2;
                        v = Scale(w, maxval);
                    } else {
                        uint8_t b;
                        if (!ReadU8(in, &b))
                            return 2;
                        v = Scale(b, maxval);
                    }
                    // The data ending inside a comment stops the pixels; the
                    // count decides.
                    if (text && !SkipPnmWhitespace(in) &&
                        (y + 1 < height || x + 1 < width || s + 1 < samples))
                        return 2;
                    rgb[s] = uint8_t(v);
                }
                uint8_t* p = row + x * 3;
                if (samples == 3) {
                    // The file has red first, the target blue first.
                    p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0];
                } else {
                    std::memset(p, rgb[0], 3);
                }
            }
        }
        if (!progress.Row(y + 1))
            return 1;
    }
    ctx->SetProgress(1.0);
    return 0;
}

int EncodePnmImage(LTaskContext* ctx, const LImageBuffer* image, const ImageEncodeOptions* options,
                   LImageOutputStream* output)
{
    SetStatus(ctx, "Encoding", "PNM");
    // The option counts from 0 while the format's digit counts from 1, so the default 5 writes P6.
    const int32_t variant = options ? options->pnmVariant : 5;
    const int32_t threshold = options ? options->bitmapThreshold : 32;
    if (variant < 0 || variant > 5)
        return 2;
    RowReader rows(image);
    if (!rows.IsValid())
        return 2;
    const int n = variant + 1;
    const bool bitmap = n == 1 || n == 4;
    const bool pixmap = n == 3 || n == 6;
    const int32_t width = rows.Width(), height = rows.Height();
    char header[64];
    // The maxval line belongs to gray and colour only; in a bitmap a reader would take it for
    // pixels.
    if (bitmap)
        FormatToBuffer(header, sizeof header, "P%d\n%d %d\n", n, width, height);
    else
        FormatToBuffer(header, sizeof header, "P%d\n%d %d\n255\n", n, width, height);
    if (!WriteAll(output, header, std::strlen(header)))
        return 2;
    RowProgress progress(ctx, uint64_t(height));
    // One row, reused for every line: three samples per pixel for colour, otherwise one.
    std::vector<uint8_t> samples(size_t(width) * (pixmap ? 3 : 1));
    std::string line;
    std::vector<uint8_t> packed;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = rows.Next();
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t c = row[x];
            if (pixmap) {
                samples[size_t(x) * 3] = Red(c);
                samples[size_t(x) * 3 + 1] = Green(c);
                samples[size_t(x) * 3 + 2] = Blue(c);
                continue;
            }
            // The weights add up to 256, so white stays 255. Pure red gives 75 and pure blue 24;
            // with the default threshold of 32 only the blue one becomes black, written as 1.
            const int gray = (76 * Red(c) + 155 * Green(c) + 25 * Blue(c)) / 256;
            samples[size_t(x)] = bitmap ? (gray < threshold ? 1 : 0) : uint8_t(gray);
        }
        bool ok;
        if (n <= 3) {
            line.clear();
            for (size_t i = 0; i < samples.size(); ++i) {
                // Numbers need a space between them, or neighbouring samples would be read as one.
                if (i)
                    line += ' ';
                line += std::to_string(samples[i]);
            }
            line += '\n';
            ok = WriteAll(output, line.data(), line.size());
        } else if (n == 4) {
            // Cleared for each row, so that bits of the row before do not remain and the padding
            // after the last pixel is 0.
            packed.assign((size_t(width) + 7) / 8, 0);
            for (size_t i = 0; i < samples.size(); ++i)
                if (samples[i])
                    packed[i / 8] |= uint8_t(0x80 >> (i % 8));
            ok = WriteAll(output, packed.data(), packed.size());
        } else {
            ok = WriteAll(output, samples.data(), samples.size());
        }
        // Checked before progress is reported, so a failed write gives 2 even if the task was
        // cancelled meanwhile.
        if (!ok)
            return 2;
        if (!progress.Row(uint64_t(y) + 1))
            return 1;
    }
    return 0;
}
