#pragma once

// The file and resource entry points: every picture file the program reads
// or writes goes through these.

#include "image/codecs/image_file_type.h"

#include <cstdint>

class LImageBuffer;

// Writes the picture to a file whose type follows from its extension,
// through a hidden temporary beside the file the path resolves to (so on its
// own volume) that is renamed over it (core/files/replace_file.h); the target
// is never opened for writing, so a failed save leaves it as it was. 0 saved,
// 2 failed (also for an unknown extension, which creates nothing).
int SaveImageFile(const LImageBuffer* image, const char* path);
// The source bits per pixel, 0 when the file cannot be loaded.
uint32_t LoadImageFile(LImageBuffer* target, const char* path);
// A numbered picture of the resources folder ("<kind folder>/<id>.<ext>") for
// kinds 0 (jpg), 1 (bmp), 2 (gif), 4 (png) and 13 (tiff); any other kind
// touches nothing. The source bits per pixel, or 0.
uint32_t LoadResourceImage(LImageBuffer* target, int32_t id, uint32_t kind);
