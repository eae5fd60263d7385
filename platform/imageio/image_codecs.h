#pragma once

// Still pictures through the system's codec libraries: PNG, JPEG, TIFF, the
// first picture of a GIF, HEIF, WebP and camera raw files are read; PNG,
// JPEG, TIFF and HEIF are written. The bytes decide the reader, not a name,
// so a JPEG handed over as a PNG still decodes. Library failures come back
// as false: nothing here ever ends the process (cover art comes from
// arbitrary files).

#include "platform/graphics/raster.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::imageio {

struct DecodedImage
{
    // 8-bit RGB or RGBA (straight or premultiplied as its layout says).
    std::shared_ptr<Raster> raster;
    // Bits per pixel of the picture as stored (an RGBA PNG gives 32).
    uint32_t bitsPerPixel = 0;
    // Dots per inch as stored, 0 when the file names none.
    double dpiX = 0;
    double dpiY = 0;
};

// Pixel blocks of 2^32 bytes or more are refused before any allocation.
constexpr uint64_t kMaxPixelBytes = uint64_t(1) << 32;

// PNG, JPEG, TIFF, GIF, HEIF or WebP, recognised by their first bytes.
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* out);
// A camera raw file (DNG and the makers' raw formats), developed to 8-bit RGB.
bool DecodeCameraRaw(const uint8_t* data, size_t size, DecodedImage* out);
// WebP alone (the reading route tries this before its converter programs).
bool DecodeWebp(const uint8_t* data, size_t size, DecodedImage* out);

enum EncodeKind : int32_t
{
    kEncodeBmp = 0,
    kEncodeHeic = 1,
    kEncodeJpeg = 2,
    kEncodeJpeg2000 = 3,
    kEncodePng = 4,
    kEncodeTiff = 5,
};

// Writes the raster as one picture of that kind into out (replacing its
// contents). quality is 0..100 or negative for the codec's own default;
// dpi 0 writes no resolution. A raster whose layout has no alpha (or skips
// it) is written opaque; JPEG always is. False leaves out empty. BMP and
// JPEG 2000 are not written by the system codecs here.
bool EncodeImage(const Raster& raster, int32_t kind, int32_t quality, double dpi, std::vector<uint8_t>* out);

// Dots per inch to pixels per metre as read pictures report them: the whole
// dots per inch, times 39.3701, plus a half, cut to an integer.
uint32_t DpiToPixelsPerMetre(double dpi);

} // namespace platform::imageio
