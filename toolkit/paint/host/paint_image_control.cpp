/*
 * Paints a picture into a control, one to one when its size matches the control's and otherwise
 * from a cached scaled copy. SetPicture drops that copy together with its recorded size, and the
 * next Paint that needs a copy makes it anew. Both methods work on the same picture, copy and
 * recorded size.
 */
#include "toolkit/paint/host/paint_image_control.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/image.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/scale_native_image.h"

#include <cmath>

LPaintImageControl::~LPaintImageControl()
{
    picture.Release();
    scaled.Release();
}

void LPaintImageControl::SetPicture(const LGuiImage& image)
{
    picture = image;
    scaled.Release();
    // A record of 0 by 0 makes the next Paint that scales build a new copy, even if the control
    // has kept its size.
    scaledWidth = scaledHeight = 0;
}

void LPaintImageControl::Paint(LPaintContext& context)
{
    if (!context.canvas)
        return;
    context.canvas->ClearRect({0, 0, double(width), double(height)});
    if (picture.IsEmpty())
        return;
    const platform::Size size = picture.GetSize();
    const LGuiImage* shown = &picture;
    if (width != int32_t(size.width) || height != int32_t(size.height)) {
        // Scaling is slow next to drawing: only when the size changed.
        if (width != scaledWidth || height != scaledHeight) {
            ScaleNativeImage(picture, width, height, &scaled);
            scaledWidth = width;
            scaledHeight = height;
            ++scaledCopies;
        }
        shown = &scaled;
    }
    if (shown->IsEmpty())
        return;
    const platform::Size s = shown->GetSize();
    context.canvas->DrawImage(*shown->Image(), {0, 0, s.width, s.height}, {0, 0, s.width, s.height}, 1.0,
                              blend ? platform::CompositeOp::SourceOver : platform::CompositeOp::Copy, true);
}
