#pragma once

// The least of the image-processing pixel buffer that painting needs: a
// format record and a memory store, pixel formats 0 (B, G, R, A with straight
// alpha) and 1 (B, G, R), and conversion between them. The image subsystem
// owns the full type; texture stores are not modelled here.

#include <cstdint>
#include <memory>
#include <vector>

enum LPixelFormat : int32_t
{
    kPixelFormatNone = -1,
    kPixelFormatBGRA32 = 0,
    kPixelFormatBGR24 = 1,
};

struct LImageFormat
{
    int32_t pixelFormat = kPixelFormatNone;
    int32_t width = 0;
    int32_t height = 0;
    int32_t aspectNumerator = 1;
    int32_t aspectDenominator = 1;
    uint64_t rowStride = 0;
    uint64_t planeStrides[3] = {};

    // ((bits per pixel x width) / 8 + 3) rounded down to a multiple of 4.
    void ComputeStride();
    static int BitsPerPixel(int32_t pixelFormat);
};

class LImageBuffer
{
public:
    LImageBuffer() = default;
    LImageBuffer(const LImageBuffer&) = delete;
    LImageBuffer& operator=(const LImageBuffer&) = delete;

    // Sets the format and allocates the store; unusable afterwards when that failed.
    bool Create(const LImageFormat& format, uint64_t rowStride = 0);
    bool IsUsable() const;
    uint8_t* PrepareAndGetPixels();
    const uint8_t* Pixels() const { return store_ ? store_->data() : nullptr; }
    // Drops the store and resets the pixel format to none.
    void Release();
    // Takes over the other's format and store, leaving it empty.
    void MoveFrom(LImageBuffer& source);
    // Copies pixels between usable buffers of equal size, converting formats 0 and 1.
    static bool ConvertPixels(LImageBuffer& destination, const LImageBuffer& source);

    LImageFormat format;

private:
    std::shared_ptr<std::vector<uint8_t>> store_;
};
