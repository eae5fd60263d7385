// The PSD reader's fuzz target, seeded from our own writer (fuzz_seeds psd).

#include "fuzz/raster_reader_fuzz.h"
#include "image/codecs/raster_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzRasterReader(DecodePsdImage, data, size);
}
