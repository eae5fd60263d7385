// Small window and image operations that dialogs use on embedded panes and
// toolkit images.

#include "platform/graphics/image.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/paint/gui_image.h"

void LEmbeddedWindow::GetPosition(int* x, int* y) const
{
    platform::Rect frame = view ? view->Frame() : platform::Rect{};
    double s = GetBackingScaleFactor(view.get());
    *x = int(frame.x * s + 0.5);
    *y = int(frame.y * s + 0.5) + GetToolbarHeight(parent && parent->view ? parent->view.get() : nullptr);
}

void LGuiImage::AssignScaled(const LGuiImage& source, int width, int height)
{
    Release();
    if (source.IsEmpty())
        return;
    // Images are immutable: scaling replaces this object's image, the source keeps its own.
    SetImage(source.Image());
    ScaleTo(width, height);
}
