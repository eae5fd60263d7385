#pragma once

// Platform images to the program's pixel buffers and back: conversion of any
// raster layout into a format-0 image buffer (B, G, R, A, straight alpha, as
// every buffer of this layer holds it) and a paint context that draws straight
// into a buffer's memory.

#include "image/processing/image_buffer.h"
#include "image/processing/ycbcr_functions.h" // the look-up lives beside the buffer
#include "toolkit/window/paint/paint_context.h"

#include <memory>

namespace platform {
class Canvas;
class Raster;
} // namespace platform
class LTaskContext;

// Draws into a format-0 buffer without a copy of its picture. Other pixel
// formats (and a buffer that cannot hold pixels) get no canvas, so drawing
// does nothing. The buffer holds the finished pixels once the context is gone.
class LImageBufferDirectPaintContext : public LPaintContext
{
public:
    explicit LImageBufferDirectPaintContext(LImageBuffer* buffer);
    ~LImageBufferDirectPaintContext() override;

    LImageBuffer* target = nullptr;

private:
    std::unique_ptr<platform::Canvas> ownCanvas_;
};

enum LImageConversionResult : int
{
    kImageConverted = 0,
    kImageConversionCancelled = 1,
    kImageConversionFailed = 2,
};

// Fills the buffer with the image in pixel format 0, reusing it when it already has
// that format and size. The task context is asked at the start and before every row
// copied; a cancelled conversion keeps the rows done so far. 2 for a null image or a
// buffer that cannot be prepared.
int ConvertCGImageToImageBuffer(LTaskContext* context, LImageBuffer* buffer,
                                const std::shared_ptr<platform::Raster>& image);

