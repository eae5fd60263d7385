#pragma once

// The image scaling the picture controls use.

class LGuiImage;

// The image resampled to width x height pixels with the smooth filter into
// *out; false (out emptied) for an empty image or size.
bool ScaleNativeImage(const LGuiImage& image, int width, int height, LGuiImage* out);
