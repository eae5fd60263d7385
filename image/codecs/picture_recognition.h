#pragma once

// Tells what a picture's bytes are by decoding them: tag readers name the
// file of a picture whose frame does not say its format, and the tag
// editor's artwork view shows the picture itself.

#include <cstdint>

class LImageBuffer;

// ".jpg", ".png" or ".bmp" for bytes that carry that format's signature and
// decode as such (tried in that order); null for anything else.
const char* RecognizePictureData(const uint8_t* data, uint64_t size);
// The same, keeping the decoded picture in target (left as it was when
// nothing decodes).
const char* DecodePictureData(const uint8_t* data, uint64_t size, LImageBuffer* target);
