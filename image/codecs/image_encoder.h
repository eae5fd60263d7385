#pragma once

// One dispatcher from a picture to the bytes of a file type: to a growable
// block in memory or to an open descriptor, with the same routes for both.

#include "image/codecs/image_file_type.h"
#include "image/codecs/image_streams.h"

#include <cstdint>

class LImageBuffer;
class LTaskContext;

struct ImageEncodeOptions
{
    int32_t jpegQuality = 100; // 0..100, negative: the codec's own
    int32_t bmpDepth = 2;
    uint32_t background = 0xFFFFFFFFu;
    int32_t pnmVariant = 5;
    int32_t bitmapThreshold = 32;
    int32_t webpQuality = 90; // clamped to 1..100
    int32_t heicLossless = 0;
    int32_t heicQuality = 90;
};

struct ImageEncodeRequest
{
    const LImageBuffer* image = nullptr;
    ImageFileType type = kImageTypeNone;
    const ImageEncodeOptions* options = nullptr;
    LImageOutputStream* output = nullptr;
};

namespace ImageEncoder {
// 0 done, 1 cancelled, 2 failed. A request without a usable picture or output,
// or a type out of range, writes nothing and shows nothing; a type no route
// serves (1, 5, 7, 15 to 27) likewise. A failed route shows "The image could
// not be saved".
int EncodeToMemory(LTaskContext* ctx, const ImageEncodeRequest* request);
int EncodeToFile(LTaskContext* ctx, const ImageEncodeRequest* request);
} // namespace ImageEncoder

// The picture as PNG bytes in a block that is emptied first; 0 done, 2
// failed, and then the block is empty (a failure must be tellable).
int EncodeImageAsPng(const LImageBuffer& image, LByteBlock* block);

// The platform step's kinds.
enum PlatformImageKind : int32_t
{
    kPlatformImageBmp = 0,
    kPlatformImageHeic = 1,
    kPlatformImageJpeg = 2,
    kPlatformImageJpeg2000 = 3,
    kPlatformImagePng = 4,
    kPlatformImageTiff = 5,
};

struct PlatformEncodeRequest
{
    const LImageBuffer* image = nullptr;
    LImageOutputStream* output = nullptr;
    PlatformImageKind kind = kPlatformImagePng;
    int32_t quality = -1; // 0..100, -1 not given
};

// Writes the whole file in one write once the codec has finished, so a
// failure leaves the output untouched. BMP and JPEG drop alpha unblended.
bool EncodeImageWithPlatform(const PlatformEncodeRequest* request);
// The PNG route into memory: 0 or 2.
int EncodePngImage(LTaskContext* ctx, const LImageBuffer* image, LMemoryOutputStream* output);
