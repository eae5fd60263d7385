/*
 * Binds a pixel cursor to a picture and supplies the functions that turn a 32-bit colour into the
 * bytes of each pixel format. Attaching for writing first attaches for reading, which resets the
 * cursor and its writer, and then picks the store function from the table by format.
 */
#include "image/codecs/pixel_accessor.h"

#include <cstring>

namespace {

// The colour's bytes in memory order blue, green, red, alpha.
void StoreNothing(LImagePixelCursor*, const uint32_t*) {}

void StoreBGRA(LImagePixelCursor* c, const uint32_t* colour)
{
    std::memcpy(c->current, colour, 4);
}

void StoreBGR(LImagePixelCursor* c, const uint32_t* colour)
{
    std::memcpy(c->current, colour, 3);
}

void StoreWord(LImagePixelCursor* c, uint16_t word)
{
    std::memcpy(c->current, &word, 2);
}

// Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFFFF8000 becomes 0xFC00.
void Store565(LImagePixelCursor* c, const uint32_t* colour)
{
    const uint32_t v = *colour;
    const uint32_t r = (v >> 16) & 0xff, g = (v >> 8) & 0xff, b = v & 0xff;
    StoreWord(c, uint16_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)));
}

// Alpha shrinks to its top bit, set from 128 up; the colours keep 5 bits each, so 0xFFFF8000
// becomes 0xFE00.
void Store1555(LImagePixelCursor* c, const uint32_t* colour)
{
    const uint32_t v = *colour;
    const uint32_t a = v >> 24, r = (v >> 16) & 0xff, g = (v >> 8) & 0xff, b = v & 0xff;
    StoreWord(c, uint16_t(((a & 0x80) << 8) | ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3)));
}

void StoreRGBA(LImagePixelCursor* c, const uint32_t* colour)
{
    const uint32_t v = *colour;
    const uint8_t bytes[4] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24)};
    std::memcpy(c->current, bytes, 4);
}

void StoreRGB(LImagePixelCursor* c, const uint32_t* colour)
{
    const uint32_t v = *colour;
    const uint8_t bytes[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    std::memcpy(c->current, bytes, 3);
}

// Stores the lowest byte of the value, the place of blue in a colour, without any conversion.
void StoreFirstByte(LImagePixelCursor* c, const uint32_t* colour)
{
    *c->current = uint8_t(*colour);
}

} // namespace

const LImagePixelWriter kPixelStoreTable[kPixelStoreTableSize] = {
    StoreNothing, StoreBGRA,    StoreBGR,     Store565,     Store1555,    Store1555,    StoreRGBA,     StoreRGB,
    StoreNothing, StoreNothing, StoreNothing, StoreNothing, StoreNothing, StoreNothing, StoreFirstByte,
};

void LPixelAccessor::AttachReader(LImageBuffer* image, uint32_t orientation)
{
    *static_cast<LImagePixelCursor*>(this) = LImagePixelCursor{};
    // These defaults stay in force when a check below turns the picture down, so loads and stores
    // still have a function to call.
    reader = LImagePixelCursor::ReaderFor(kPixelFormatNone);
    writer = StoreNothing;
    if (!image || image->format.pixelFormat == kPixelFormatNone || image->format.width < 1 ||
        image->format.height < 1 || !image->Store())
        return;
    uint8_t* pixels = image->GetPixels();
    // The first plane's own stride wins; zero there falls back to the format's row stride.
    const uint64_t stride = image->strides[0] ? image->strides[0] : image->format.rowStride;
    if (!pixels || stride >= 0x7FFFFFFF)
        return;
    Init(pixels, image->format.pixelFormat, uint32_t(stride), image->format.width, image->format.height,
         orientation);
}

uint8_t* LPixelAccessor::Attach(LImageBuffer* image, uint32_t orientation)
{
    AttachReader(image, orientation);
    if (!image)
        return nullptr;
    // Formats start at -1, hence the shift by one; values outside the table store nothing.
    const int32_t row = image->format.pixelFormat + 1;
    // Must follow AttachReader, which sets the writer to the one that stores nothing.
    writer = row >= 0 && row < kPixelStoreTableSize ? kPixelStoreTable[row] : StoreNothing;
    writerStart = start;
    return image->Store() ? image->GetPixels() : nullptr;
}
