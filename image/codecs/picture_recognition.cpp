/*
 * Picks a decoder by the leading bytes and accepts the format only when the whole picture decodes.
 * Each attempt reads from the first byte into an image of its own, which moves to the target on
 * success alone. The signatures exclude one another, so data that fails its one matching decoder
 * ends as null.
 */
#include "image/codecs/picture_recognition.h"

#include "core/threads/task_context.h"
#include "image/codecs/image_decoder.h"
#include "image/codecs/image_streams.h"
#include "image/codecs/raster_formats.h"
#include "image/processing/image_buffer.h"

#include <cstring>

namespace {

// The size is compared first, so data shorter than the signature is never read past its end.
bool Starts(const uint8_t* data, uint64_t size, const char* magic, uint64_t n)
{
    return size >= n && memcmp(data, magic, n) == 0;
}

} // namespace

const char* RecognizePictureData(const uint8_t* data, uint64_t size)
{
    // Recognition costs a full decode; the picture is dropped with this buffer.
    LImageBuffer scratch;
    return DecodePictureData(data, size, &scratch);
}

const char* DecodePictureData(const uint8_t* data, uint64_t size, LImageBuffer* target)
{
    if (!data || size == 0 || !target)
        return nullptr;
    LNullTaskContext ctx;
    // The platform decoders read whatever format the bytes are: the signature
    // keeps a PNG from passing as a JPEG.
    if (Starts(data, size, "\xFF\xD8\xFF", 3)) {
        LMemoryReader reader(data, size);
        LImageBuffer image;
        PlatformImageRequest request{&reader, &image, 0, false};
        if (DecodeJpegImage(&ctx, &request) == 0) {
            target->MoveFrom(image);
            return ".jpg";
        }
    }
    if (Starts(data, size, "\x89PNG\r\n\x1a\n", 8)) {
        LMemoryReader reader(data, size);
        LImageBuffer image;
        PlatformImageRequest request{&reader, &image, 0, false};
        if (DecodePngImage(&ctx, &request) == 0) {
            target->MoveFrom(image);
            return ".png";
        }
    }
    if (Starts(data, size, "BM", 2)) {
        LMemoryReader reader(data, size);
        LImageBuffer image;
        uint32_t bits = 0;
        if (DecodeBmpImage(&ctx, &reader, &image, &bits) == 0) {
            target->MoveFrom(image);
            return ".bmp";
        }
    }
    return nullptr;
}
