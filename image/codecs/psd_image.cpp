/*
 * Reads and writes PSD pictures; both entry points return 0 for done, 1 for cancelled and 2 for
 * refused or failed. The decoder goes through the header and sections strictly in order, then
 * pulls samples plane by plane through PackBitsReader into the target, so it shows the merged
 * picture and ignores layers. The encoder splits the image into four byte planes and writes them
 * twice, as one layer and as the merged picture. A layer's channel sizes stand ahead of its
 * channel data, so packing has to finish before the layer record can be built.
 */
#include "core/text/formatter.h"
#include "core/threads/task_context.h"
#include "image/codecs/raster_common.h"
#include "image/codecs/raster_formats.h"
#include "image/processing/image_buffer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace raster;

namespace {

// One byte per call from literal or repeated runs; raw data is one long literal run.
class PackBitsReader
{
public:
    PackBitsReader(LMemoryReader* in, int64_t count) : in_(in), count_(count) {}
    // count_ carries the state: above zero it is literal bytes left, below zero repeats left, and
    // at zero a control byte comes next. Runs are not tied to rows or planes, so the caller must
    // take the bytes in stored order.
    bool Next(uint8_t* out)
    {
        while (count_ == 0) {
            uint8_t control;
            if (!ReadU8(in_, &control))
                return false;
            const int8_t n = int8_t(control);
            // A control of -128 carries no data, so the loop goes on to the next one.
            if (n == -128)
                continue;
            if (n >= 0) {
                count_ = int64_t(n) + 1;
            } else {
                if (!ReadU8(in_, &value_))
                    return false;
                // Control byte 0xFE is -2, so count_ becomes -3 and value_ is handed out three
                // times.
                count_ = int64_t(n) - 1; // 1 - n repetitions, kept negative
            }
        }
        if (count_ > 0) {
            --count_;
            return ReadU8(in_, out);
        }
        ++count_;
        *out = value_;
        return true;
    }

private:
    LMemoryReader* in_;
    int64_t count_;
    uint8_t value_ = 0;
};

// A section is a 32-bit length and that many bytes. A length beyond the source is cut to what
// remains, so this call still succeeds and the caller's next read fails instead.
bool SkipPsdSection(LMemoryReader* in)
{
    uint32_t length;
    if (!ReadBE32(in, &length))
        return false;
    SkipBytes(in, std::min<uint64_t>(length, in->remaining));
    return true;
}

void PutBE16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void PutBE32(std::vector<uint8_t>& out, uint32_t v)
{
    PutBE16(out, v >> 16);
    PutBE16(out, v & 0xFFFF);
}

// Packs w x h bytes: 0 with the row counts and rows in out, 1 cancelled, 2
// when packing does not pay (then out is left as it is).
int PackBits(LTaskContext* ctx, const uint8_t* plane, uint64_t w, uint64_t h, std::vector<uint8_t>* out)
{
    // At width 4 the smallest row takes 2 bytes plus 2 for its count, the same as raw, so nothing
    // below 5 can gain. The test also keeps w - 2 from wrapping around.
    if (w < 5)
        return 2;
    // Each row costs a 2-byte count as well, so the rows must stay under (w - 2) * h for the whole
    // to beat w * h. A 10 x 4 plane allows 31 bytes of rows, 39 with the counts against 40 raw.
    int64_t allowance = int64_t((w - 2) * h);
    std::vector<uint8_t> counts, rows;
    for (uint64_t y = 0; y < h; ++y) {
        const uint8_t* row = plane + y * w;
        const size_t before = rows.size();
        uint64_t i = 0;
        while (i < w) {
            uint64_t same = 1;
            while (i + same < w && same < 128 && row[i + same] == row[i])
                ++same;
            if (same >= 2) {
                // The row 7 7 7 1 2 2 3 becomes FE 07, then 03 01 02 02 03: three repeats are
                // stored as 1 - 3 = -2. The longest run, 128, gives -127, so the reader's skipped
                // value -128 is not produced.
                rows.push_back(uint8_t(1 - int(same)));
                rows.push_back(row[i]);
                i += same;
            } else {
                uint64_t n = 0;
                // Apart from the row end and the limit of 128, a literal run stops only before
                // three equal bytes. A pair stays inside it, because a run of its own would save
                // nothing.
                while (i + n < w && n < 128 &&
                       !(i + n + 2 < w && row[i + n] == row[i + n + 1] && row[i + n] == row[i + n + 2]))
                    ++n;
                if (n == 0)
                    n = 1;
                rows.push_back(uint8_t(n - 1));
                rows.insert(rows.end(), row + i, row + i + n);
                i += n;
            }
            if (int64_t(rows.size()) > allowance)
                return 2;
        }
        // No input byte costs more than two output bytes, so with the encoder's limit of 30000 for
        // w a count is at most 60000 and fits 16 bits.
        PutBE16(counts, uint32_t(rows.size() - before));
        ctx->SetProgress(double(y + 1) / double(h));
        if (ctx->IsCancelled())
            return 1;
    }
    // Equality is refused too, so a result of 0 means out is strictly shorter than w * h.
    // EncodePsdImage depends on this to tell packed channels from raw ones by their size.
    if (allowance - int64_t(rows.size()) <= 0)
        return 2;
    out->assign(counts.begin(), counts.end());
    out->insert(out->end(), rows.begin(), rows.end());
    return 0;
}

// The four planes red, green, blue, alpha, one after another.
bool SplitPlanes(const LImageBuffer* image, std::vector<uint8_t>* planes)
{
    const int32_t f = image ? image->format.pixelFormat : kPixelFormatNone;
    if (!image || !image->IsValid() ||
        !(f == kPixelFormatBGRA32 || f == kPixelFormatBGR24 || f == kPixelFormatRGB565 ||
          f == kPixelFormatARGB1555 || f == kPixelFormatRGBA32 || f == kPixelFormatRGB24))
        return false;
    RowReader rows(image);
    if (!rows.IsValid())
        return false;
    const uint64_t n = uint64_t(rows.Width()) * uint64_t(rows.Height());
    planes->assign(size_t(n * 4), 0);
    uint64_t at = 0;
    for (int32_t y = 0; y < rows.Height(); ++y) {
        const uint32_t* row = rows.Next();
        for (int32_t x = 0; x < rows.Width(); ++x, ++at) {
            (*planes)[at] = Red(row[x]);
            (*planes)[n + at] = Green(row[x]);
            (*planes)[2 * n + at] = Blue(row[x]);
            (*planes)[3 * n + at] = Alpha(row[x]);
        }
    }
    return true;
}

// Each plane packed, or raw when packing does not pay.
int PackPlanes(LTaskContext* ctx, const std::vector<uint8_t>& planes, uint64_t w, uint64_t h,
               std::vector<uint8_t> channels[4])
{
    for (int k = 0; k < 4; ++k) {
        LSubTaskContext sub(ctx, k * 0.25, 0.25);
        const uint8_t* plane = planes.data() + size_t(k) * w * h;
        const int result = PackBits(&sub, plane, w, h, &channels[k]);
        if (result == 1)
            return 1;
        if (result == 2)
            channels[k].assign(plane, plane + w * h);
    }
    return 0;
}

} // namespace

// The reads must keep file order, since each one moves the reader. A failure or cancellation
// inside the pixel loop leaves target partly filled.
int DecodePsdImage(LTaskContext* ctx, LMemoryReader* in, LImageBuffer* target, uint32_t* sourceBits)
{
    SetStatus(ctx, "Decoding", "PSD");
    uint8_t signature[4], reserved[6];
    uint16_t version, channels, depth, mode;
    uint32_t height, width;
    if (!ReadBytes(in, signature, 4) || std::memcmp(signature, "8BPS", 4) != 0 || !ReadBE16(in, &version) ||
        version != 1 || !ReadBytes(in, reserved, 6) || !ReadBE16(in, &channels) || !ReadBE32(in, &height) ||
        !ReadBE32(in, &width) || !ReadBE16(in, &depth) || !ReadBE16(in, &mode))
        return 2;
    for (uint8_t r : reserved)
        if (r)
            return 2;
    if (channels < 1 || channels > 24 || height < 1 || height > 30000 || width < 1 || width > 30000)
        return 2;
    if (depth != 1 && depth != 8 && depth != 16)
        return 2;
    uint8_t palette[768] = {};
    // Mode 2 stores 256 reds, 256 greens and 256 blues here; for the other modes the section is
    // stepped over.
    if (mode == 2) {
        uint32_t length;
        if (!ReadBE32(in, &length) || length != 768 || !ReadBytes(in, palette, 768))
            return 2;
    } else if (!SkipPsdSection(in)) {
        return 2;
    }
    // Each mode takes its colour planes plus one more as alpha when present; in mode 3, six
    // channels give four decoded planes. The rest can stay unread because channels are stored one
    // after another.
    bool alpha = false;
    uint32_t planes = 0;
    switch (mode) {
    case 1:
        if (depth != 8 && depth != 16)
            return 2;
        alpha = channels > 1;
        planes = std::min<uint32_t>(channels, 2);
        break;
    case 2:
        if (depth != 8 || channels != 1)
            return 2;
        planes = 1;
        break;
    case 3:
        if ((depth != 8 && depth != 16) || channels < 3)
            return 2;
        alpha = channels >= 4;
        planes = std::min<uint32_t>(channels, 4);
        break;
    case 4:
        if ((depth != 8 && depth != 16) || channels < 4)
            return 2;
        alpha = channels >= 5;
        planes = std::min<uint32_t>(channels, 5);
        break;
    default:
        return 2;
    }
    // The switch lets only depths 8 and 16 through, so this is 1 or 2.
    const uint64_t bytesPerSample = depth / 8;
    const uint64_t samples = uint64_t(width) * height * planes * bytesPerSample;
    // The layer written by EncodePsdImage lies in the second of these sections.
    if (!SkipPsdSection(in) || !SkipPsdSection(in))
        return 2;
    uint16_t compression;
    if (!ReadBE16(in, &compression) || compression > 1)
        return 2;
    int64_t start = 0;
    if (compression == 1) {
        // The table has a 16-bit count per row for all channels, not just the decoded ones. The
        // counts are not needed, as the reader follows the control bytes alone.
        if (!SkipBytes(in, 2ull * channels * height))
            return 2;
        // A packed run of two bytes gives at most 128.
        if (samples / 64 > in->remaining)
            return 2;
    } else {
        // With every raw byte counted as one literal run, the reader never looks for a control
        // byte.
        start = int64_t((uint64_t(width) * depth + 7) / 8 * planes * height);
        if (samples > in->remaining)
            return 2;
    }
    if (!CreateTarget(target, alpha ? kPixelFormatBGRA32 : kPixelFormatBGR24, width, height))
        return 2;
    *sourceBits = uint32_t(depth) * channels;
    PackBitsReader reader(in, start);
    ctx->SetProgress(0.0);
    if (ctx->IsCancelled())
        return 1;
    const int out = alpha ? 4 : 3;
    RowProgress progress(ctx, uint64_t(height) * planes);
    for (uint32_t k = 0; k < planes; ++k)
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = RowAddress(target, y);
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t s, low;
                // A 16-bit sample comes high byte first. The low byte must be consumed to keep the
                // stream aligned but is then dropped, so 0x1234 gives 0x12.
                if (!reader.Next(&s) || (depth == 16 && !reader.Next(&low)))
                    return 2;
                uint8_t* p = row + uint64_t(x) * uint64_t(out);
                switch (mode) {
                case 1:
                    if (k == 0)
                        std::memset(p, s, 3);
                    else
                        p[3] = s;
                    break;
                case 2:
                    p[2] = palette[s], p[1] = palette[256 + s], p[0] = palette[512 + s];
                    break;
                case 3:
                    if (k < 3)
                        p[2 - k] = s;
                    else
                        p[3] = s;
                    break;
                default:
                    if (k < 3) {
                        p[2 - k] = s;
                    } else if (k == 3) {
                        // Scales the colours that planes 0 to 2 have already stored, so the plane
                        // order matters. 257 / 65536 acts as 1 / 255: s = 255 leaves a value
                        // unchanged, and 128 with s = 128 gives 64.
                        for (int c = 0; c < 3; ++c)
                            p[c] = uint8_t((uint32_t(p[c]) * s * 257 + 255) / 65536);
                    } else {
                        p[3] = s;
                    }
                    break;
                }
            }
            if (!progress.Row(uint64_t(k) * height + y + 1))
                return 1;
        }
    ctx->SetProgress(1.0);
    return 0;
}

// The layer's planes are packed once for the sizes and once more for the data. Everything is
// gathered in out and written at the end, so a refusal or cancellation before that leaves output
// untouched.
int EncodePsdImage(LTaskContext* ctx, const LImageBuffer* image, LImageOutputStream* output)
{
    std::vector<uint8_t> planes;
    if (!SplitPlanes(image, &planes))
        return 2;
    const uint64_t w = uint64_t(image->format.width), h = uint64_t(image->format.height);
    if (w > 30000 || h > 30000)
        return 2;
    std::vector<uint8_t> channels[4];
    {
        LSubTaskContext sub(ctx, 0.0, 0.3);
        if (PackPlanes(&sub, planes, w, h, channels) == 1)
            return 1;
    }
    char name[64];
    FormatToBuffer(name, sizeof name, "Layer %d", 0);
    const uint32_t nameLength = uint32_t(std::strlen(name));
    // The length byte and the name together fill a multiple of 4: 7 characters make 8 and need no
    // padding, 8 make 9 and need 3.
    const uint32_t namePadding = (4 - (1 + nameLength) % 4) % 4;
    const uint32_t units = nameLength; // ASCII: one UTF-16 unit per character
    LSubTaskContext status(ctx, 0.3, 0.0);
    SetStatus(&status, "Encoding", "PSD");
    if (ctx->IsCancelled())
        return 1;

    std::vector<uint8_t> out;
    out.insert(out.end(), {'8', 'B', 'P', 'S'});
    PutBE16(out, 1);
    out.insert(out.end(), 6, 0);
    PutBE16(out, 4);
    PutBE32(out, uint32_t(h));
    PutBE32(out, uint32_t(w));
    PutBE16(out, 8);
    PutBE16(out, 3);
    PutBE32(out, 0); // colour mode data
    PutBE32(out, 0); // image resources
    uint64_t sizes = 0;
    for (const auto& c : channels)
        sizes += c.size();
    // Counts the bytes after this length field: 64 up to the extra data, 45 fixed ones inside it
    // and four 2-byte compression words make 117 = 6 + 111. A field added to the layer must be
    // counted here, and also in the 45 below if it belongs to the extra data.
    const uint64_t L = 6 + 111 + nameLength + namePadding + 2 * units + sizes;
    if (L > UINT32_MAX)
        return 2;
    PutBE32(out, uint32_t(L));
    // The inner length leaves out its own 4 bytes.
    PutBE32(out, uint32_t(L - 4));
    PutBE16(out, 1);
    PutBE32(out, 0);
    PutBE32(out, 0);
    PutBE32(out, uint32_t(h));
    PutBE32(out, uint32_t(w));
    PutBE16(out, 4);
    const uint16_t ids[4] = {0, 1, 2, 0xFFFF};
    for (int k = 0; k < 4; ++k) {
        PutBE16(out, ids[k]);
        // The 2 extra bytes are the compression word that precedes the channel's data.
        PutBE32(out, uint32_t(channels[k].size() + 2));
    }
    out.insert(out.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm'});
    out.insert(out.end(), {255, 0, 0, 0});
    PutBE32(out, 45 + nameLength + namePadding + 2 * units);
    PutBE32(out, 0);
    PutBE32(out, 0);
    out.push_back(uint8_t(nameLength));
    out.insert(out.end(), name, name + nameLength);
    out.insert(out.end(), namePadding, 0);
    out.insert(out.end(), {'8', 'B', 'I', 'M', 'l', 'u', 'n', 'i'});
    PutBE32(out, 2 * units + 4);
    PutBE32(out, units);
    for (uint32_t i = 0; i < units; ++i)
        PutBE16(out, uint8_t(name[i]));
    out.insert(out.end(), {'8', 'B', 'I', 'M', 'l', 'c', 'l', 'r'});
    PutBE32(out, 8);
    out.insert(out.end(), 8, 0);

    // The layer's channels: packed again, and they must come out as recorded.
    std::vector<uint8_t> again[4];
    {
        LSubTaskContext sub(ctx, 0.3, 0.35);
        if (PackPlanes(&sub, planes, w, h, again) == 1)
            return 1;
    }
    for (int k = 0; k < 4; ++k) {
        // The first pass's sizes are already in out, so a different size now would misplace all
        // that follows.
        if (again[k].size() != channels[k].size())
            return 2;
        PutBE16(out, again[k].size() < w * h ? 1 : 0);
        out.insert(out.end(), again[k].begin(), again[k].end());
    }
    if (ctx->IsCancelled())
        return 1;

    // The merged picture: four planes as one of 4 x h rows.
    std::vector<uint8_t> merged;
    LSubTaskContext sub(ctx, 0.65, 0.35);
    // PackBits puts all 4 * h counts ahead of the first row, the layout the decoder skips as 2 *
    // channels * height.
    const int packed = PackBits(&sub, planes.data(), w, 4 * h, &merged);
    if (packed == 1)
        return 1;
    PutBE16(out, packed == 0 ? 1 : 0);
    if (packed == 0)
        out.insert(out.end(), merged.begin(), merged.end());
    else
        out.insert(out.end(), planes.begin(), planes.end());
    return WriteAll(output, out.data(), out.size()) ? 0 : 2;
}
