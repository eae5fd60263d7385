#pragma once

// GIF output, still or animated: every frame gets its own palette, is
// reduced to indices and LZW coded. Writes to an open read-write descriptor
// (through LFileOutputStream) or into memory (LMemoryOutputStream); both
// take the same bytes.

#include "image/codecs/image_streams.h"
#include "image/codecs/palette.h"

#include <cstdint>

class LImageBuffer;
class LTaskContext;

// The 7-byte logical screen descriptor as stored.
struct GifScreenDescriptor
{
    uint16_t width = 0; // 0: the largest frame decides at Finish
    uint16_t height = 0;
    uint8_t packed = 0;
    uint8_t background = 0;
    uint8_t aspect = 0;
};

// The smallest n >= 1 with 2^n >= count.
int GifTableBits(uint64_t count);

class GifWriter
{
public:
    // The output must outlive the writer; the writer starts open.
    explicit GifWriter(LImageOutputStream* output) : output_(output) {}

    // Appends one frame: 0 done, 1 cancelled, 2 failed (closed writer,
    // header or data write failure, a frame over 65535 pixels either way).
    int WriteFrame(LTaskContext* ctx, const LImageBuffer* image, uint32_t delayMs, uint32_t disposal);
    // The trailer, and the screen descriptor rewritten when a dimension was
    // left 0; the writer takes no frames afterwards.
    void Finish();

    bool IsOpen() const { return open_; }
    uint64_t FrameCount() const { return frameCount_; }

    uint32_t version = 2; // 1: "87a", else "89a"
    GifScreenDescriptor screen;
    uint16_t maxFrameWidth = 0;
    uint16_t maxFrameHeight = 0;
    int32_t loopCount = -1; // negative: no looping extension; 0 loops forever
    IndexedPalette globalPalette;
    uint32_t dither = kDitherDiffusion;
    uint32_t paletteMethod = kPaletteMedianCut;

private:
    bool WriteAll(const void* data, uint64_t length);
    bool WriteHeader();
    int WriteImageData(LTaskContext* ctx, uint16_t width, uint16_t height, const IndexedPalette& palette,
                       const uint8_t* indices, uint64_t count);

    LImageOutputStream* output_;
    uint64_t frameCount_ = 0;
    bool open_ = true;
};

// A picture as a one-frame GIF (89a, no looping extension, 100 ms, disposal
// 0, median cut, diffusion): 0, 1 or 2.
int EncodeGifImage(LTaskContext* ctx, const LImageBuffer* image, LImageOutputStream* output);
