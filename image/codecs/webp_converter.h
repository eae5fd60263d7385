#pragma once

// WebP through the converter programs "cwebp" and "dwebp": the picture crosses
// over as a PNG in a private temporary folder below the caches folder. The
// programs run from an argument vector (never a shell line), their output
// goes to /dev/null, and a cancel or the one-hour limit ends and reaps them.

#include "image/codecs/image_streams.h"

#include <cstdint>
#include <functional>
#include <string>

class LImageBuffer;
class LTaskContext;
struct ImageEncodeOptions;

// Finds the converter component: true with the path of one of its programs
// (the programs are taken from that path's folder).
using WebpConverterFinder = std::function<bool(LTaskContext* ctx, std::string& out)>;
// Installed at start-up; without a finder the routes fail.
void SetWebpConverterFinder(WebpConverterFinder finder);

// The quality handed to the converter: 1..100.
int32_t ClampWebpQuality(int32_t quality);
// The converter's argument vector for writing: "-segments 1" only for PNG
// forms above 30,000,000 bytes.
struct WebpCommand
{
    char program[4096];
    char quality[16];
    const char* argv[10];
};
void BuildCwebpCommand(WebpCommand* command, const char* folder, int32_t quality, uint64_t pngBytes,
                       const char* input, const char* output);

// The writing route: 0, 1 or 2.
int EncodeWebpWithConverter(LTaskContext* ctx, const LImageBuffer* image, const ImageEncodeOptions* options,
                            LImageOutputStream* output);
// The reading route after the library decoder: 0, 1 or 2 and the bits per pixel.
int DecodeWebpWithConverter(LTaskContext* ctx, const uint8_t* data, uint64_t size, LImageBuffer* target,
                            uint32_t* bits);
