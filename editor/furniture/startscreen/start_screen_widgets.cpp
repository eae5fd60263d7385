/*
 * Paints the start screen's tiles, pictures, picture links and panels, and handles the messages
 * that load images or ask for their sizes. A load message fills the view's own picture and calls
 * Invalidate; a later Paint works out the position from bounds and passes the image to the paint
 * context. Messages a class does not recognise go on to its base class, so the thumbnail adds a
 * cursor to the image view and leaves the rest to it. Picture queries write their answer through
 * the pointer held in the message value and refuse a null one with kPayloadError.
 */
#include "editor/furniture/startscreen/start_screen_widgets.h"

#include "image/processing/image_buffer.h"
#include "platform/ui/cursor.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/paint/widgets/widget_paint.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace viewmsg;
using widgetpaint::Opaque;

namespace {

// Reports the request as handled even when the view has no host paint control, so the base class
// is not asked and the cursor is left alone.
uint32_t PointingHand(LView* view)
{
    if (LView::GetHostPaintControl(view))
        platform::Cursor::Set(platform::Cursor::Kind::PointingHand);
    return kHandled;
}

uint32_t AnswerFloat(LTypedValue& m, float v)
{
    if (!m.value)
        return kPayloadError;
    // The value is the address of the caller's float; memcpy fills it without needing that address
    // to be aligned.
    std::memcpy(m.Pointer(), &v, 4);
    return kHandled;
}

} // namespace

// ---- the action tile ----

uint32_t KRStartScreenActionTile::HandleEvent(LTypedValue& m)
{
    if (m.code == kCursorRequest)
        return PointingHand(this);
    return LViewImageTextButton::HandleEvent(m);
}

// Treats picture, gap and title as one group and aligns the group in the tile. With a fitted
// picture 40 by 30 in a tile 200 by 50, the gap is (50 - 30) / 2 = 10; a title 60 wide makes the
// group 110, so centring starts the picture at x1 + 45 and the title at x1 + 95.
KRStartScreenActionTile::Placement KRStartScreenActionTile::Place(float textWidth) const
{
    Placement p;
    const LViewPicture& picture = CurrentPicture();
    LViewBox fit = FitPictureInBox(float(picture.Width()), float(picture.Height()),
                                   {bounds.x1, bounds.y1, bounds.x1 + bounds.Width() * imageScale,
                                    bounds.y1 + bounds.Height() * imageScale});
    const float iw = fit.Width(), ih = fit.Height();
    // One margin serves twice, above the picture and between picture and title. Without a picture
    // it is 0, so a lone title gets no gap.
    const float m = iw > 0 && ih > 0 ? (bounds.Height() - ih) / 2 : 0;
    const float group = caption[0] ? iw + m + textWidth : iw;
    LViewContainer* parent = LiveParent();
    const float unit = float(parent ? parent->UnitsToPixelsX(1.0f) : 0);
    float x;
    // A group wider than the tile would start left of it when centred; max pins it to the left
    // edge.
    if (groupAlignment == 1)
        x = std::max(bounds.x1, bounds.x1 + (bounds.Width() - group) / 2);
    else if (groupAlignment == 2)
        x = bounds.x2 - unit - group;
    else
        x = bounds.x1 + unit;
    if (iw > 0 && ih > 0) {
        // Snapping applies to the picture alone; the title position below uses the unrounded x.
        const float px = AlignToPixel(x), py = AlignToPixel(bounds.y1 + m);
        p.picture = {px, py, px + iw, py + ih};
    } else {
        // The zero-size box stands for a missing picture, and Paint tests it before it touches the
        // image.
        p.picture = {x, bounds.y1, x, bounds.y1};
    }
    p.textX = x + iw + m;
    p.textWidth = textWidth;
    return p;
}

void KRStartScreenActionTile::Paint(LPaintContext& c)
{
    c.FillRect(Opaque(pressed ? pressedBackground : background), bounds.x1, bounds.y1, bounds.Width(),
               bounds.Height());
    // The translucent black goes down before picture and title, so hovering darkens the background
    // but not them.
    if (hover)
        c.FillRectRGBA(0, 0, 0, 0x40, bounds.x1, bounds.y1, bounds.Width(), bounds.Height());
    float tw = 0;
    if (caption[0]) {
        // Measuring depends on the selected font, and Place needs the width to align the group, so
        // this comes first.
        c.SelectFont(font);
        float th = 0;
        c.MeasureTextN(&tw, &th, caption, std::strlen(caption));
    }
    const Placement p = Place(tw);
    const LViewPicture& picture = CurrentPicture();
    if (!p.picture.IsEmpty())
        c.DrawImageBuffer(*picture.image, p.picture.x1, p.picture.y1, p.picture.Width(), p.picture.Height(), 1.0f);
    if (caption[0]) {
        const float rect[4] = {p.textX, bounds.y1, bounds.x2, bounds.y2};
        const int f[4] = {0, 1, 0, 3};
        c.DrawTextInRect(caption, rect, f, Opaque(enabled ? textColour : disabledTextColour));
    }
    // Insetting by half a pixel puts the outline on pixel centres, so a one-pixel line does not
    // smear over two.
    c.StrokeRect(bounds.x1 + 0.5f, bounds.y1 + 0.5f, bounds.x2 - 0.5f, bounds.y2 - 0.5f, Opaque(foreground),
                 nullptr);
    PaintFocusCue(c);
}

// ---- pictures ----

KRStartScreenImage::KRStartScreenImage(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LViewTextControl(parent, id, rect)
{
}

LViewBox KRStartScreenImage::PictureBox() const
{
    LViewBox fit = FitPictureInBox(float(picture.Width()), float(picture.Height()), bounds);
    // Half the spare width is added on the left: a fit 60 wide in a view 100 wide shifts by 20. No
    // vertical shift is added here.
    return fit.Offset((bounds.Width() - fit.Width()) / 2, 0);
}

void KRStartScreenImage::Paint(LPaintContext& c)
{
    const LViewBox box = PictureBox();
    if (picture.Usable() && !box.IsEmpty())
        c.DrawImageBuffer(*picture.image, AlignToPixel(box.x1), AlignToPixel(box.y1), box.Width(), box.Height(),
                          1.0f);
}

uint32_t KRStartScreenImage::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kSetImagePath: {
        std::string path;
        LTypedValue::GetString(m, &path);
        picture.LoadFile(path.c_str());
        // Repaints whatever came of the load; Paint tests Usable before it draws.
        Invalidate();
        return kHandled;
    }
    case kSetImageResource:
        picture.LoadResource(int32_t(int64_t(m.value)));
        Invalidate();
        return kHandled;
    case kSetPictureBuffer:
        if (!m.value)
            return kPayloadError;
        // The payload is read as a whole LImageBuffer, so its size must match exactly. A mismatch
        // also sets m.error, which a null value does not.
        if (m.size != sizeof(LImageBuffer)) {
            m.error = kErrorWrongSize;
            return kPayloadError;
        }
        if (!picture.CopyFrom(*static_cast<const LImageBuffer*>(m.Pointer())))
            return kPayloadError;
        Invalidate();
        return kHandled;
    case kGetPictureRect: {
        if (!m.value)
            return kPayloadError;
        if (m.size != 16) {
            m.error = kErrorWrongSize;
            return kPayloadError;
        }
        // Gives the picture's own size from the origin, not the fitted box: 320 by 180 answers 0,
        // 0, 320, 180 at any view size.
        const float r[4] = {0, 0, float(picture.Width()), float(picture.Height())};
        std::memcpy(m.Pointer(), r, 16);
        return kHandled;
    }
    case kGetPictureWidth:
        return AnswerFloat(m, float(picture.Width()));
    case kGetPictureHeight:
        return AnswerFloat(m, float(picture.Height()));
    case kGetPictureFlag:
        if (!m.value)
            return kPayloadError;
        *static_cast<uint8_t*>(m.Pointer()) = 0;
        return kHandled;
    default:
        return LViewTextControl::HandleEvent(m);
    }
}

uint32_t KRStartScreenVideoThumbnail::HandleEvent(LTypedValue& m)
{
    if (m.code == kCursorRequest)
        return PointingHand(this);
    return KRStartScreenImage::HandleEvent(m);
}

// ---- the picture link ----

uint32_t KRStartScreenImageLink::HandleEvent(LTypedValue& m)
{
    if (m.code == kSetImageResource) {
        picture.LoadResource(int32_t(int64_t(m.value)));
        // Paint draws at this size without fitting and shifts the text by the width, so both are
        // refreshed with the load.
        pictureWidth = float(picture.Width());
        pictureHeight = float(picture.Height());
        Invalidate();
        return kHandled;
    }
    return LViewLink::HandleEvent(m);
}

void KRStartScreenImageLink::Paint(LPaintContext& c)
{
    if (picture.Usable()) {
        const float y = bounds.y1 + (bounds.Height() - pictureHeight) / 2;
        c.DrawImageBuffer(*picture.image, AlignToPixel(bounds.x1 + 10), AlignToPixel(y), pictureWidth, pictureHeight,
                          1.0f);
    }
    LViewContainer* p = LiveParent();
    // If three units come to 12 pixels, a picture 16 wide moves the text by 28. Without a parent
    // the unit part is 0.
    const float shift = float(p ? p->UnitsToPixelsX(3.0f) : 0) + pictureWidth;
    // The link draws its text from its left edge: move the edge for the paint.
    const LViewBox keep = bounds;
    bounds.x1 += shift;
    LViewLink::Paint(c);
    // Without this, every paint would push the text further right and narrow the view.
    bounds = keep;
}

// ---- panel ----

KRStartScreenPanel::KRStartScreenPanel(LViewContainer* parent, int32_t id, const LViewBox& rect) : LView(parent, id)
{
    bounds = rect;
    GetDarkBackgroundColour(&background);
}

void KRStartScreenPanel::Paint(LPaintContext& c)
{
    c.FillRect(Opaque(background), bounds.x1, bounds.y1, bounds.Width(), bounds.Height());
}

// A null container gives a null result here and in the two functions below, so callers must expect
// one.
KRStartScreenPanel* AddPanelView(LViewContainer* container, int32_t id, const LViewBox& rect)
{
    return container ? container->AddChild<KRStartScreenPanel>(id, rect) : nullptr;
}

KRStartScreenImage* AddImageView(LViewContainer* container, int32_t id, const LViewBox& rect)
{
    return container ? container->AddChild<KRStartScreenImage>(id, rect) : nullptr;
}

KRStartScreenVideoThumbnail* AddVideoThumbnailView(LViewContainer* container, int32_t id, const LViewBox& rect)
{
    return container ? container->AddChild<KRStartScreenVideoThumbnail>(id, rect) : nullptr;
}
