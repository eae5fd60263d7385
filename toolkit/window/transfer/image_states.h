#pragma once

// A button picture with its state images: the picture itself (also shown
// highlighted), a grey half-transparent disabled image and a darker, paler
// pressed image, each derived from every representation of the picture.

#include "toolkit/window/paint/gui_image.h"

class LGuiImageStates
{
public:
    LGuiImageStates() = default;
    ~LGuiImageStates() { Release(); }
    LGuiImageStates(const LGuiImageStates&) = delete;
    LGuiImageStates& operator=(const LGuiImageStates&) = delete;

    // Loads the resource named by the number ("%d") unless a picture is loaded
    // already, and builds the variants when it was found.
    void Load(int resourceNumber);
    // Rebuilds the three state images from the picture.
    void BuildVariants();
    void Release();

    LGuiImage image;
    LGuiImage disabledImage;
    LGuiImage highlightedImage;
    LGuiImage pressedImage;
};
