#pragma once

// Walks the pixels of a picture one by one and reads or writes each as a
// 32-bit colour 0xAARRGGBB, whatever the pixel format.

#include "image/processing/image_buffer.h"

#include <cstdint>

// The buffer's pixel cursor plus the store side: loads come from the cursor's
// readers (opaque magenta for formats without one), stores from the table below.
struct LPixelAccessor : LImagePixelCursor
{
    // Binds for reading; an empty or unusable picture leaves a count of 0
    // and loads answer opaque magenta.
    void AttachReader(LImageBuffer* image, uint32_t orientation);
    // Binds for reading and writing; the picture's pixel address (null when none).
    uint8_t* Attach(LImageBuffer* image, uint32_t orientation);

    uint32_t Load() const { return reader(this); }
    void Store(uint32_t colour) { writer(this, &colour); }
    // The user's step after each pixel.
    void Advance()
    {
        if (done < count)
            Next();
    }
};

// 15 store functions by pixel format + 1 (row 0: format -1, stores nothing;
// formats 7 to 12 store nothing either).
constexpr int kPixelStoreTableSize = 15;
extern const LImagePixelWriter kPixelStoreTable[kPixelStoreTableSize];
