#pragma once

// The own readers and writers of the simple raster formats. Readers take
// the whole file in memory and return 0 done, 1 cancelled or 2 failed, with
// the file's bits per pixel; writers return the same codes.

#include <cstdint>

class LImageBuffer;
class LImageOutputStream;
class LTaskContext;
struct ImageEncodeOptions;
struct LMemoryReader;

// P1 to P6 by the file's magic; decoded as 24-bit BGR.
int DecodePnmImage(LTaskContext* ctx, LMemoryReader* source, LImageBuffer* target, uint32_t* sourceBits);
// The variant and the bitmap threshold come from the options.
int EncodePnmImage(LTaskContext* ctx, const LImageBuffer* image, const ImageEncodeOptions* options,
                   LImageOutputStream* output);

int DecodeTgaImage(LTaskContext* ctx, LMemoryReader* source, LImageBuffer* target, uint32_t* sourceBits);
int EncodeTgaImage(LTaskContext* ctx, const LImageBuffer* image, LImageOutputStream* output);

int DecodePcxImage(LTaskContext* ctx, LMemoryReader* source, LImageBuffer* target, uint32_t* sourceBits);
int EncodePcxImage(LTaskContext* ctx, const LImageBuffer* image, LImageOutputStream* output);

int DecodeRasImage(LTaskContext* ctx, LMemoryReader* source, LImageBuffer* target, uint32_t* sourceBits);
int EncodeRasImage(LTaskContext* ctx, const LImageBuffer* image, LImageOutputStream* output);

int DecodeWbmpImage(LTaskContext* ctx, LMemoryReader* source, LImageBuffer* target, uint32_t* sourceBits);
int EncodeWbmpImage(LTaskContext* ctx, const LImageBuffer* image, LImageOutputStream* output);

// A BMP file: the file header, then the bitmap at the header's offset.
int DecodeBmpImage(LTaskContext* ctx, LMemoryReader* source, LImageBuffer* target, uint32_t* sourceBits);
// A bitmap without the file header; pixelOffset (from the start of the
// source) 0 means the pixels follow the palette.
int DecodeDibImage(LTaskContext* ctx, LMemoryReader* source, uint64_t pixelOffset, LImageBuffer* target,
                   uint32_t* sourceBits);
// Depth choice from the options: 0 24 bits at 5-6-5 precision, 1 24 bits,
// 2 32 bits with bit fields; transparent pixels flattened over the
// background colour when the depth has no alpha.
int EncodeBmpImage(LTaskContext* ctx, const LImageBuffer* image, const ImageEncodeOptions* options,
                   LImageOutputStream* output);

// The merged picture of grayscale, indexed, RGB and CMYK documents.
int DecodePsdImage(LTaskContext* ctx, LMemoryReader* source, LImageBuffer* target, uint32_t* sourceBits);
// An 8-bit RGB document with one layer "Layer 0" holding the picture and its alpha.
int EncodePsdImage(LTaskContext* ctx, const LImageBuffer* image, LImageOutputStream* output);
