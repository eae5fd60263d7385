/*
 * Maps the pointer's x to a rating and paints that many filled pictures. Mouse moves change only
 * the preview, while a press or release stores the value and sends the owner its command.
 * PaintContent chooses between preview and value through FilledCount.
 */
#include "toolkit/paint/dialogs/rating_control.h"

#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_context.h"

LRatingControl::~LRatingControl()
{
    filledImage.Release();
    emptyImage.Release();
    hoverImage.Release();
    Detach();
}

bool LRatingControl::Usable() const
{
    return view && view->IsEnabled();
}

// With 20-pixel items and a count of 5, x = 45 gives 3 and x = 130 is cut from 7 to 5. Division
// truncates, so x = -5 still gives 1, and 0 needs x = -20 or less.
uint8_t LRatingControl::RatingAt(int x) const
{
    if (itemWidth <= 0)
        return 0;
    int r = x / itemWidth + 1;
    if (r < 1)
        return 0;
    return uint8_t(r > count ? count : r);
}

void LRatingControl::OnMouseEnter()
{
    if (!Usable())
        return;
    hovering = true;
    Redraw();
}

void LRatingControl::OnMouseLeave()
{
    if (!Usable())
        return;
    hovering = false;
    Redraw();
}

void LRatingControl::OnMouseMove(int x, int)
{
    if (!Usable())
        return;
    uint8_t r = RatingAt(x);
    if (r == hoverValue)
        return;
    hoverValue = r;
    Redraw();
}

void LRatingControl::Set(int x)
{
    value = RatingAt(x);
    // Shows the new value before the owner's handler runs; the second redraw picks up anything
    // that handler changed.
    Redraw();
    if (owner)
        owner->OnCommand(int(commandId), 0);
    Redraw();
}

void LRatingControl::OnLButtonDown(int x, int)
{
    if (!Usable())
        return;
    SetCapture();
    Set(x);
}

void LRatingControl::OnLButtonUp(int x, int)
{
    if (!Usable())
        return;
    // Ends the capture first, so the owner's handler runs without it.
    if (HasCapture())
        LCocoaMouseCaptureImpl::SharedMouseCapture().ReleaseCapture();
    Set(x);
}

uint8_t LRatingControl::FilledCount() const
{
    // During a drag the capture keeps the preview going after the pointer has left.
    return (hovering || HasCapture()) ? hoverValue : value;
}

void LRatingControl::PaintContent(LPaintContext& c)
{
    bool preview = hovering || HasCapture();
    const LGuiIcon& filled = preview && !hoverImage.image.IsEmpty() ? hoverImage : filledImage;
    uint8_t n = FilledCount();
    for (int i = 0; i < count; ++i) {
        const LGuiImage& picture = i < n ? filled.image : emptyImage.image;
        // A missing picture leaves its slot blank; the others keep their places.
        if (picture.IsEmpty())
            continue;
        platform::Size s = picture.GetSize();
        picture.DrawPart(c, platform::Rect{0, 0, s.width, s.height},
                         platform::Rect{double(i * itemWidth), 0, double(itemWidth), double(itemHeight)},
                         1.0f);
    }
}
