#pragma once

// Telling a picture's format from its bytes needs the image decoders, which
// sit beside this library; the program installs a recogniser at start-up.
// Without one, picture data that must be recognised is dropped, never guessed.

#include <cstdint>

// ".jpg", ".png" or ".bmp" for data that decodes as such, else null.
using PictureRecognizer = const char* (*)(const uint8_t* data, uint64_t size);

void SetPictureRecognizer(PictureRecognizer recognizer);
// The installed recogniser's answer; null when none is installed.
const char* RecognizePicture(const uint8_t* data, uint64_t size);
