#pragma once

// The one conversion between the program's pixel buffers and the platform's
// rasters (what the codecs, the clipboard and drawing exchange).

#include "image/processing/image_buffer.h"

#include <memory>

namespace platform {
class Raster;
}
class LTaskContext;

// A raster of the buffer's pixels; null for an empty buffer or a pixel format
// that cannot be shown. opaque declares the alpha byte skipped: colours are
// taken as they are, nothing is blended.
std::shared_ptr<platform::Raster> CGImageFromImageBuffer(const LImageBuffer& buffer, bool opaque);

// Fills the buffer with the raster in pixel format 0 (straight alpha), reusing
// it when it already has that format and size. Serves CMYK and 8-bit grey or
// RGB rasters (24 or 32 bits); 0 done, 1 cancelled (the task context is asked
// at the start and before every row; rows done so far stay), 2 failed or a
// layout it does not serve.
int ImageBufferFromCGImage(LTaskContext* context, LImageBuffer* buffer,
                           const std::shared_ptr<platform::Raster>& image);
// Whether ImageBufferFromCGImage serves the raster's layout.
bool IsDirectRasterLayout(const platform::Raster& image);
