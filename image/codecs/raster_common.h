#pragma once

// What the own raster readers and writers share: bounded reads over the
// source bytes, a checked target, per-row progress, and rows of a picture
// read as 0xAARRGGBB colours.

#include "image/codecs/image_streams.h"
#include "image/codecs/pixel_accessor.h"

#include <cstdint>
#include <vector>

class LImageBuffer;
class LTaskContext;

namespace raster {

// Fixed-width numbers from the source; false (nothing consumed) when short.
bool ReadU8(LMemoryReader* in, uint8_t* value);
bool ReadLE16(LMemoryReader* in, uint16_t* value);
bool ReadLE32(LMemoryReader* in, uint32_t* value);
bool ReadBE16(LMemoryReader* in, uint16_t* value);
bool ReadBE32(LMemoryReader* in, uint32_t* value);
bool ReadBytes(LMemoryReader* in, void* out, uint64_t n);
bool SkipBytes(LMemoryReader* in, uint64_t n);

// Makes the decoded picture: sizes checked in 64 bits, refused at the
// picture size limit or beyond what the allocator may hand out now.
bool CreateTarget(LImageBuffer* target, int32_t pixelFormat, uint64_t width, uint64_t height);
uint8_t* RowAddress(LImageBuffer* image, uint64_t row);

// "Decoding %s image" / "Encoding %s image".
void SetStatus(LTaskContext* ctx, const char* verb, const char* label);

// Progress by rows: reported at most once per 1%, with a cancellation test
// at the same moments.
class RowProgress
{
public:
    RowProgress(LTaskContext* ctx, uint64_t rows, double offset = 0.0, double scale = 1.0);
    // false when cancelled.
    bool Row(uint64_t done);

private:
    LTaskContext* ctx_;
    uint64_t rows_;
    double offset_, scale_, last_ = -1.0;
};

// The rows of a picture top to bottom as 0xAARRGGBB colours.
class RowReader
{
public:
    explicit RowReader(const LImageBuffer* image);
    bool IsValid() const { return accessor_.count != 0; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    const uint32_t* Next();

private:
    LPixelAccessor accessor_;
    int32_t width_ = 0, height_ = 0;
    std::vector<uint32_t> row_;
};

// The picture itself when it is 24-bit BGR, else its conversion made in
// converted; null when it cannot be converted.
const LImageBuffer* AsBgr24(const LImageBuffer* image, LImageBuffer* converted);

// Writes everything or fails.
bool WriteAll(LImageOutputStream* out, const void* data, uint64_t length);

inline uint8_t Red(uint32_t c)
{
    return uint8_t(c >> 16);
}
inline uint8_t Green(uint32_t c)
{
    return uint8_t(c >> 8);
}
inline uint8_t Blue(uint32_t c)
{
    return uint8_t(c);
}
inline uint8_t Alpha(uint32_t c)
{
    return uint8_t(c >> 24);
}

} // namespace raster
