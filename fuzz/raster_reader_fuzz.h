#pragma once

// The body every raster reader's fuzz target shares: the input is decoded
// from memory; a result other than 0, 1 or 2 is a fault, and a picture
// reported done must be whole and readable to its last byte.

#include "core/threads/task_context.h"
#include "fuzz/fuzz_support.h"
#include "image/codecs/image_streams.h"
#include "image/processing/image_buffer.h"

#include <cstring>

using RasterDecoder = int (*)(LTaskContext*, LMemoryReader*, LImageBuffer*, uint32_t*);

inline int FuzzRasterReader(RasterDecoder decode, const uint8_t* data, size_t size)
{
    LMemoryReader in(data, size);
    LImageBuffer image;
    uint32_t bits = 0;
    LNullTaskContext ctx;
    const int result = decode(&ctx, &in, &image, &bits);
    FUZZ_CHECK(result >= 0 && result <= 2);
    if (result == 0) {
        FUZZ_CHECK(image.IsValid() && image.Pixels());
        volatile uint8_t sink = 0;
        const uint64_t bytes = image.GetByteSize();
        for (uint64_t i = 0; i < bytes; i += 97)
            sink = sink ^ image.Pixels()[i];
        sink = sink ^ image.Pixels()[bytes - 1];
    }
    return 0;
}
