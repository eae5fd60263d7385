// Small image operations of dialogs: scaled copies of toolkit images.

#include "platform/graphics/image.h"
#include "toolkit/window/paint/gui_image.h"

void LGuiImage::AssignScaled(const LGuiImage& source, int width, int height)
{
    Release();
    if (source.IsEmpty())
        return;
    // Images are immutable: scaling replaces this object's image, the source keeps its own.
    SetImage(source.Image());
    ScaleTo(width, height);
}
