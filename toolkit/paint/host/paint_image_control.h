#pragma once

// A paint control that shows one picture at the control's size: drawn as it
// is when the sizes match, else through a scaled copy that is made again only
// when the control's size changes.

#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/gui_image.h"

class LPaintImageControl : public LPaintControl
{
public:
    ~LPaintImageControl() override;
    // Clears the area, then draws the picture (nothing more without one).
    void Paint(LPaintContext& context) override;
    // The owner's picture; the scaled copy is dropped with the old one.
    void SetPicture(const LGuiImage& image);

    LGuiImage picture;
    LGuiImage scaled;
    int32_t scaledWidth = 0, scaledHeight = 0;
    bool blend = false; // composited at opacity 1.0; otherwise copied
    int32_t scaledCopies = 0; // how many scaled copies were made
};
