#include "image/processing/image_buffer.h"

#include <cstring>
#include <new>

int LImageFormat::BitsPerPixel(int32_t pixelFormat)
{
    switch (pixelFormat) {
    case 0:
    case 5:
    case 7:
        return 32;
    case 1:
    case 6:
        return 24;
    case 2:
    case 3:
    case 4:
    case 8:
        return 16;
    default:
        return 0;
    }
}

void LImageFormat::ComputeStride()
{
    uint64_t bits = uint64_t(BitsPerPixel(pixelFormat)) * uint64_t(width > 0 ? width : 0);
    rowStride = (bits / 8 + 3) & ~uint64_t(3);
}

bool LImageBuffer::Create(const LImageFormat& f, uint64_t rowStride)
{
    Release();
    format = f;
    if (rowStride)
        format.rowStride = rowStride;
    else
        format.ComputeStride();
    if (format.width <= 0 || format.height <= 0 || LImageFormat::BitsPerPixel(format.pixelFormat) == 0)
        return false;
    uint64_t bytes = format.rowStride * uint64_t(format.height);
    try {
        store_ = std::make_shared<std::vector<uint8_t>>(bytes);
    } catch (const std::bad_alloc&) {
        store_.reset();
        return false;
    }
    return true;
}

bool LImageBuffer::IsUsable() const
{
    return store_ && format.pixelFormat != kPixelFormatNone && format.width > 0 && format.height > 0;
}

uint8_t* LImageBuffer::PrepareAndGetPixels()
{
    return IsUsable() ? store_->data() : nullptr;
}

void LImageBuffer::Release()
{
    store_.reset();
    format.pixelFormat = kPixelFormatNone;
}

void LImageBuffer::MoveFrom(LImageBuffer& source)
{
    format = source.format;
    store_ = std::move(source.store_);
    source.store_.reset();
    source.format = LImageFormat{};
}

bool LImageBuffer::ConvertPixels(LImageBuffer& dst, const LImageBuffer& src)
{
    if (!dst.IsUsable() || !src.IsUsable() || dst.format.width != src.format.width ||
        dst.format.height != src.format.height)
        return false;
    int sf = src.format.pixelFormat, df = dst.format.pixelFormat;
    bool known = (sf == 0 || sf == 1) && (df == 0 || df == 1);
    if (!known && sf != df)
        return false;
    const int w = src.format.width, h = src.format.height;
    const uint8_t* s = src.Pixels();
    uint8_t* d = dst.PrepareAndGetPixels();
    if (sf == df) {
        size_t row = (size_t(LImageFormat::BitsPerPixel(sf)) * w + 7) / 8;
        for (int y = 0; y < h; ++y)
            std::memcpy(d + y * dst.format.rowStride, s + y * src.format.rowStride, row);
        return true;
    }
    int sb = sf == 0 ? 4 : 3, db = df == 0 ? 4 : 3;
    for (int y = 0; y < h; ++y) {
        const uint8_t* sp = s + y * src.format.rowStride;
        uint8_t* dp = d + y * dst.format.rowStride;
        for (int x = 0; x < w; ++x, sp += sb, dp += db) {
            dp[0] = sp[0], dp[1] = sp[1], dp[2] = sp[2];
            if (db == 4)
                dp[3] = 255; // 24-bit pixels are opaque; 32 -> 24 drops alpha
        }
    }
    return true;
}
