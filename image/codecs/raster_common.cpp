/*
 * Holds the groundwork of the raster codecs: bounded reads, target creation, row progress and
 * pixel access. The number readers all go through ReadBytes, which tests the remaining length
 * first, so a short source fails without moving. Results are plain booleans or pointers, and the
 * codecs turn them into their own return codes.
 */
#include "image/codecs/raster_common.h"

#include "core/settings/system_info.h"
#include "core/text/formatter.h"
#include "core/threads/task_context.h"
#include "image/processing/image_buffer.h"

#include <climits>
#include <cstring>

namespace raster {

bool ReadBytes(LMemoryReader* in, void* out, uint64_t n)
{
    if (in->remaining < n)
        return false;
    return in->Read(out, n) == n;
}

bool SkipBytes(LMemoryReader* in, uint64_t n)
{
    if (in->remaining < n)
        return false;
    // position and remaining must move together, or later length tests would be wrong.
    in->position += n;
    in->remaining -= n;
    return true;
}

bool ReadU8(LMemoryReader* in, uint8_t* value)
{
    return ReadBytes(in, value, 1);
}

bool ReadLE16(LMemoryReader* in, uint16_t* value)
{
    uint8_t b[2];
    if (!ReadBytes(in, b, 2))
        return false;
    *value = uint16_t(b[0] | b[1] << 8);
    return true;
}

// Bytes 78 56 34 12 give 0x12345678. Each byte is widened before its shift, since a top byte of
// 0x80 or more would reach the sign bit of an int.
bool ReadLE32(LMemoryReader* in, uint32_t* value)
{
    uint8_t b[4];
    if (!ReadBytes(in, b, 4))
        return false;
    *value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool ReadBE16(LMemoryReader* in, uint16_t* value)
{
    uint8_t b[2];
    if (!ReadBytes(in, b, 2))
        return false;
    *value = uint16_t(b[0] << 8 | b[1]);
    return true;
}

bool ReadBE32(LMemoryReader* in, uint32_t* value)
{
    uint8_t b[4];
    if (!ReadBytes(in, b, 4))
        return false;
    *value = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    return true;
}

bool CreateTarget(LImageBuffer* target, int32_t pixelFormat, uint64_t width, uint64_t height)
{
    if (!target || width < 1 || height < 1 || width > uint64_t(INT_MAX) || height > uint64_t(INT_MAX))
        return false;
    // Bytes per row rounded up to a multiple of 4, used for the size tests: 5 pixels of 24 bits
    // take 15 and count as 16.
    const uint64_t stride =
        ((uint64_t(LImageFormat::BitsPerPixel(pixelFormat)) * width) / 8 + 3) & ~uint64_t(3);
    // The zero test has to come first, as it protects the division.
    if (stride == 0 || height > UINT64_MAX / stride)
        return false;
    if (!IsAllocationAllowed(stride * height, GetAvailableMemory()))
        return false;
    LImageFormat format = LImageFormat::Make(pixelFormat, int32_t(width), int32_t(height));
    return target->Create(format) && target->IsValid() && target->GetPixels();
}

uint8_t* RowAddress(LImageBuffer* image, uint64_t row)
{
    const uint64_t stride = image->strides[0] ? image->strides[0] : image->format.rowStride;
    return image->GetPixels() + row * stride;
}

void SetStatus(LTaskContext* ctx, const char* verb, const char* label)
{
    char text[260];
    FormatToBuffer(text, sizeof text, "%s %s image", verb, label);
    ctx->SetStatusText(text, 0);
}

// At least one row is assumed, so Row never divides by zero.
RowProgress::RowProgress(LTaskContext* ctx, uint64_t rows, double offset, double scale)
    : ctx_(ctx), rows_(rows ? rows : 1), offset_(offset), scale_(scale)
{
}

bool RowProgress::Row(uint64_t done)
{
    const double fraction = double(done) / double(rows_);
    // last_ starts at -1, so the first call always gets through, as does the final row. With 1000
    // rows the next report after row 1 comes at about row 11, and a cancellation can go unnoticed
    // for that long.
    if (fraction - last_ < 0.01 && done < rows_)
        return true;
    last_ = fraction;
    if (ctx_->IsCancelled())
        return false;
    ctx_->SetProgress(offset_ + fraction * scale_);
    return true;
}

RowReader::RowReader(const LImageBuffer* image)
{
    // The accessor only reads.
    accessor_.AttachReader(const_cast<LImageBuffer*>(image), 0);
    if (accessor_.count) {
        width_ = image->format.width;
        height_ = image->format.height;
        row_.resize(size_t(width_));
    }
}

// Continues from where the last call stopped, so call it at most Height() times. The returned row
// is overwritten by the next call.
const uint32_t* RowReader::Next()
{
    for (int32_t x = 0; x < width_; ++x) {
        row_[size_t(x)] = accessor_.Load();
        accessor_.Advance();
    }
    return row_.data();
}

// converted is touched only when a conversion is needed. The result points at one of the two
// arguments, so that one must outlive its use.
const LImageBuffer* AsBgr24(const LImageBuffer* image, LImageBuffer* converted)
{
    if (!image || !image->IsValid())
        return nullptr;
    if (image->format.pixelFormat == kPixelFormatBGR24)
        return image;
    const LImageFormat format =
        LImageFormat::Make(kPixelFormatBGR24, image->format.width, image->format.height);
    if (!converted->Create(format) || !LImageBuffer::ConvertToFormat(converted, image))
        return nullptr;
    return converted;
}

bool WriteAll(LImageOutputStream* out, const void* data, uint64_t length)
{
    // An empty write succeeds without calling the stream.
    return length == 0 || out->Write(data, length) == length;
}

} // namespace raster
