#pragma once

// Paint surfaces: painting into memory with the same paint-context
// primitives as on screen. Units are bitmap pixels, origin top left.

#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_context.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {
class Canvas;
}
class LGuiImage;

// 4-byte pixels; refused under memory pressure (at least 1,000,001 bytes and more
// than half of what is available), null when the allocation fails. Free with delete[].
uint32_t* AllocatePixels(uint64_t count);
// The same rule against a given amount of available memory.
uint32_t* AllocatePixelsWithAvailable(uint64_t count, uint64_t availableBytes);

// Paints into an image buffer and writes the result back in the buffer's own format.
class LImageBufferPaintContext
{
public:
    // The target must outlive the surface. When a step fails the surface has no canvas
    // and drawing does nothing.
    explicit LImageBufferPaintContext(LImageBuffer* target);
    ~LImageBufferPaintContext();
    LImageBufferPaintContext(const LImageBufferPaintContext&) = delete;
    LImageBufferPaintContext& operator=(const LImageBufferPaintContext&) = delete;

    // Writes the current picture into the target; a failed conversion leaves it unchanged.
    void Flush();

    LImageBuffer* target;
    LImageBuffer work; // format 0, premultiplied while the surface lives
    LPaintContext paint;

private:
    std::unique_ptr<platform::Canvas> canvas_;
};

// The meters' off-screen surface: paints into an image buffer and writes the picture
// back when it goes, dropping the transforms its painting left pushed.
class LPaintSurface : public LImageBufferPaintContext
{
public:
    explicit LPaintSurface(LImageBuffer* target) : LImageBufferPaintContext(target) {}
    ~LPaintSurface() { paint.pushedTransforms.clear(); }
};

// Paints into a fresh bitmap that becomes the target image when the surface goes.
class LGuiImagePaintContext
{
public:
    explicit LGuiImagePaintContext(LGuiImage* target);
    ~LGuiImagePaintContext();
    LGuiImagePaintContext(const LGuiImagePaintContext&) = delete;
    LGuiImagePaintContext& operator=(const LGuiImagePaintContext&) = delete;

    void Create(int width, int height);

    LPaintContext paint;
    LGuiImage* target;

private:
    std::unique_ptr<platform::Canvas> canvas_;
    uint32_t* pixels_ = nullptr;
    int width_ = 0, height_ = 0;
};
