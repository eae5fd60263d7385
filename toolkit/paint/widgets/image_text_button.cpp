/*
 * Implements a picture holder and three views that draw themselves: a button with a picture and a
 * caption, a check box and a tool-tip bubble. Messages reach HandleEvent or OnInput, which change
 * the fields and mostly ask for a repaint; Paint later reads those fields. The button picks one of
 * two LViewPicture objects and places it through PictureBox and FitPictureInBox. The check box
 * keeps its layout until a caption or bounds message marks it as outdated. The tool tip measures
 * and paints with the same padding, so the size it reports fits its text.
 */
#include "toolkit/paint/widgets/image_text_button.h"

#include "image/codecs/image_files.h"
#include "image/processing/image_buffer.h"
#include "platform/graphics/canvas.h"
#include "toolkit/paint/widgets/widget_paint.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace viewmsg;
using widgetpaint::Opaque;

// ---- pictures ----

LViewPicture::LViewPicture() : image(std::make_unique<LImageBuffer>()) {}
// Defined where LImageBuffer is a complete type, which unique_ptr needs in order to delete it.
LViewPicture::~LViewPicture() = default;

// Loads into a fresh buffer and swaps it in. A failed load does not keep the old picture: an empty
// buffer replaces it, so image is never left null here. resourceId takes the new id even when the
// load fails.
bool LViewPicture::LoadResource(int32_t id)
{
    auto fresh = std::make_unique<LImageBuffer>();
    resourceId = id;
    if (id > 0)
        CheckListedPicture(id);
    const bool ok = LoadResourceImage(fresh.get(), id, 4) != 0 && fresh->IsValid();
    image = ok ? std::move(fresh) : std::make_unique<LImageBuffer>();
    return ok;
}

// Fails like LoadResource, leaving an empty buffer; a null path counts as a failure without
// calling the loader. resourceId becomes -1 because the picture no longer comes from a resource.
bool LViewPicture::LoadFile(const char* path)
{
    auto fresh = std::make_unique<LImageBuffer>();
    resourceId = -1;
    const bool ok = path && LoadImageFile(fresh.get(), path) != 0 && fresh->IsValid();
    image = ok ? std::move(fresh) : std::make_unique<LImageBuffer>();
    return ok;
}

// Unlike the two loaders, a refused or failed copy leaves the present picture and resourceId
// untouched, since both are replaced only after the copy has succeeded.
bool LViewPicture::CopyFrom(const LImageBuffer& source)
{
    if (!source.IsValid() || source.format.width <= 0 || source.format.height <= 0)
        return false;
    auto fresh = std::make_unique<LImageBuffer>();
    if (!LImageBuffer::CopyFrom(fresh.get(), &source))
        return false;
    image = std::move(fresh);
    resourceId = -1;
    return true;
}

// Width and Height give 0 for an unusable picture, which makes FitPictureInBox return an empty
// box.
bool LViewPicture::Usable() const
{
    return image && image->IsValid() && image->format.width > 0 && image->format.height > 0;
}

int32_t LViewPicture::Width() const
{
    return Usable() ? image->format.width : 0;
}

int32_t LViewPicture::Height() const
{
    return Usable() ? image->format.height : 0;
}

// Scales the picture up or down to the largest size that fits with its proportions kept, at the
// box's left edge and centred vertically. A 200 x 100 picture in a 100 x 100 box at the origin is
// relatively wider (2 > 1), so it becomes 100 x 50 with its top at 25. A size of zero or less
// gives an empty box at the corner, which also avoids dividing by zero.
LViewBox FitPictureInBox(float w, float h, const LViewBox& box)
{
    const float bw = box.Width(), bh = box.Height();
    if (w <= 0 || h <= 0 || bw <= 0 || bh <= 0)
        return {box.x1, box.y1, box.x1, box.y1};
    float fw, fh;
    if (w / h > bw / bh) {
        fw = bw;
        fh = bw * h / w;
    } else {
        fh = bh;
        fw = bh * w / h;
    }
    const float top = box.y1 + (bh - fh) / 2;
    return {box.x1, top, box.x1 + fw, top + fh};
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
float AlignToPixel(float v)
{
    return v < 0 ? std::ceil(v - 0.5f) : std::floor(v + 0.5f);
}

namespace {

// A record carrying an image: exactly one LImageBuffer.
uint32_t TakeImageRecord(LTypedValue& m, LViewPicture* picture)
{
    if (!m.value)
        return kPayloadError;
    // The size must match before the pointer is read as an LImageBuffer. A wrong size also sets
    // m.error; a null record or a refused copy just returns kPayloadError.
    if (m.size != sizeof(LImageBuffer)) {
        m.error = kErrorWrongSize;
        return kPayloadError;
    }
    return picture->CopyFrom(*static_cast<const LImageBuffer*>(m.Pointer())) ? kHandled : kPayloadError;
}

void DrawPicture(LPaintContext& c, const LViewPicture& picture, const LViewBox& box)
{
    if (!picture.Usable() || box.IsEmpty())
        return;
    // Only the corner is rounded to whole pixels; the width and height keep their fractions.
    c.DrawImageBuffer(*picture.image, AlignToPixel(box.x1), AlignToPixel(box.y1), box.Width(), box.Height(), 1.0f);
}

} // namespace

// ---- the picture-and-text button ----

LViewImageTextButton::LViewImageTextButton(LViewContainer* parent, int32_t id, const LViewBox& rect,
                                           int32_t alignment)
    : LViewButtonBase(parent, id, rect, alignment), groupAlignment(alignment)
{
}

LViewImageTextButton::~LViewImageTextButton() = default;

uint32_t LViewImageTextButton::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kSetImageResource:
        // The result is not checked: a failed load empties the picture, and the message still
        // counts as handled.
        normal.LoadResource(int32_t(int64_t(m.value)));
        Invalidate();
        return kHandled;
    case kSetHoverImageResource:
        hovered.LoadResource(int32_t(int64_t(m.value)));
        Invalidate();
        return kHandled;
    case kSetThirdImageResource:
        return kHandled; // no third picture is drawn
    case kSetImageBuffer:
    case kSetHoverImageBuffer: {
        const uint32_t r = TakeImageRecord(m, m.code == kSetImageBuffer ? &normal : &hovered);
        if (r == kHandled)
            Invalidate();
        return r;
    }
    case kSetImageScale: {
        // The scale travels as the bit pattern of a float in the low 32 bits, so it is copied, not
        // converted: 0x3F000000 arrives as 0.5.
        uint32_t bits = uint32_t(m.value);
        std::memcpy(&imageScale, &bits, 4);
        Invalidate();
        return kHandled;
    }
    default:
        return LViewButtonBase::HandleEvent(m);
    }
}

// Without a usable hover picture the normal one stays on show while the pointer is over the
// button.
const LViewPicture& LViewImageTextButton::CurrentPicture() const
{
    return hover && hovered.Usable() ? hovered : normal;
}

// Fits the picture into the bounds shrunk by imageScale, then places the result in the full
// bounds. For a 100 x 40 button at the origin, scale 0.5, a 32 x 32 picture, alignment 2 and a
// unit of 4 pixels, the box is 50 x 20, the picture 20 x 20, its top 10 and its left edge 100 - 4
// - 20 = 76.
LViewBox LViewImageTextButton::PictureBox(const LViewPicture& picture) const
{
    LViewBox box{bounds.x1, bounds.y1, bounds.x1 + bounds.Width() * imageScale,
                 bounds.y1 + bounds.Height() * imageScale};
    LViewBox fit = FitPictureInBox(float(picture.Width()), float(picture.Height()), box);
    // Centred vertically in the button itself.
    const float top = bounds.y1 + (bounds.Height() - fit.Height()) / 2;
    fit = {fit.x1, top, fit.x2, top + fit.Height()};
    LViewContainer* p = LiveParent();
    // Without a live parent there is nothing to convert units with, so the margin is 0.
    const float unit = float(p ? p->UnitsToPixelsX(1.0f) : 0);
    float x;
    if (groupAlignment == 0)
        x = bounds.x1 + unit;
    else if (groupAlignment == 2)
        x = bounds.x2 - unit - fit.Width();
    else
        x = bounds.x1 + (bounds.Width() - fit.Width()) / 2;
    return fit.Offset(x - fit.x1, 0);
}

void LViewImageTextButton::Paint(LPaintContext& c)
{
    // The order sets the priority: disabled wins over toggled or pressed, and that wins over
    // hover.
    const LGuiColor& fill = !enabled             ? disabledBackground
                            : (toggled || pressed) ? pressedBackground
                            : hover               ? hoverBackground
                                                  : background;
    c.FillRect(Opaque(fill), bounds.x1, bounds.y1, bounds.Width(), bounds.Height());
    const LViewPicture& picture = CurrentPicture();
    const LViewBox box = PictureBox(picture);
    DrawPicture(c, picture, box);
    if (caption[0]) {
        c.SelectFont(font);
        LViewContainer* p = LiveParent();
        const float unit = float(p ? p->UnitsToPixelsX(1.0f) : 0);
        const float left = picture.Usable() ? box.x2 + unit : bounds.x1 + unit;
        const float rect[4] = {left, bounds.y1, bounds.x2 - unit, bounds.y2};
        // groupAlignment applies to the caption only when there is no picture; beside a picture
        // the text uses alignment 0.
        const int f[4] = {picture.Usable() ? 0 : groupAlignment, 1, 0, 3};
        c.DrawTextInRect(caption, rect, f, Opaque(enabled ? textColour : disabledTextColour));
    }
    c.StrokeRect(bounds.x1 + 0.5f, bounds.y1 + 0.5f, bounds.x2 - 0.5f, bounds.y2 - 0.5f,
                 Opaque(enabled ? foreground : disabledFrame), nullptr);
    // Comes last so that the cue lies on top of the fill, picture, caption and frame.
    PaintFocusCue(c);
}

// ---- the check box ----

LViewCheckBox::LViewCheckBox(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LViewTextControl(parent, id, rect)
{
    background = viewcolours::Rgb(34, 34, 40);
    textColour = viewcolours::Rgb(255, 255, 255);
    disabledTextColour = viewcolours::Rgb(160, 160, 160);
}

// Computes boxRect and textRect relative to the view's corner, so users add bounds.x1 and
// bounds.y1. The lower of box and caption is centred on the taller: with a side of 18, the text
// starts at x 27; a caption 14 high moves down by 2, while one 30 high moves the box down by 6.
// Without a context, a measuring context with the view's font does the measuring.
void LViewCheckBox::UpdateLayout(LPaintContext* context)
{
    if (layoutValid)
        return;
    const float side = float(UnitsToPixelsY(1.125f));
    boxRect = {0, 0, side, side};
    const float shift = std::floor(1.5f * side);
    textRect = {shift, 0, bounds.Width(), bounds.Height()};
    float tw = 0, th = 0;
    // The huge height leaves the measured text height unlimited; the width is kept from going
    // negative in a narrow view.
    const float box[4] = {0, 0, std::max(0.0f, bounds.Width() - shift), 100000.0f};
    LDrawTextFormat single{0, 0, 0, 3, 0, true, 0.0f};
    if (context) {
        context->SelectFont(font);
        context->MeasureText(&tw, &th, caption, box, single);
    } else {
        LMeasuringPaintContext measure(font);
        measure.MeasureText(&tw, &th, caption, box, single);
    }
    if (th > side) {
        const float d = std::floor((th - side) / 2);
        boxRect = boxRect.Offset(0, d);
    } else {
        const float d = std::floor((side - th) / 2);
        textRect = {textRect.x1, d, textRect.x2, d + th};
    }
    layoutValid = true;
}

uint32_t LViewCheckBox::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kSetCaption:
    case kSetBounds:
        // Only marks the layout as outdated; the break lets the base class process the message,
        // and the next UpdateLayout computes anew.
        layoutValid = false;
        break;
    case kSetHoverBackground:
        LTypedValue::GetColor(m, &hoverBackground);
        return kHandled;
    case kSetCheckColour:
        LTypedValue::GetColor(m, &checkColour);
        return kHandled;
    case kSetBorderColour:
        LTypedValue::GetColor(m, &borderColour);
        return kHandled;
    case kSetTextColour:
        LTypedValue::GetColor(m, &textColour);
        return kHandled;
    case kGetChecked:
        if (!m.value)
            return kPayloadError;
        *static_cast<uint8_t*>(m.Pointer()) = checked ? 1 : 0;
        return kHandled;
    case kSetChecked: {
        // Repaints just the box, and only on a real change. Unlike a click, this sends no command.
        const bool on = m.value != 0;
        if (on != checked) {
            checked = on;
            InvalidateRect(boxRect.Offset(bounds.x1, bounds.y1));
        }
        return kHandled;
    }
    default:
        break;
    }
    return LViewTextControl::HandleEvent(m);
}

uint32_t LViewCheckBox::OnInput(LTypedValue& m)
{
    switch (m.code) {
    case kLButtonDown:
        pressed = true;
        return kHandled;
    case kLButtonUp:
        // A release without a press that began on this view changes nothing and sends no command.
        if (!pressed)
            return kHandled;
        SetFocus(handle, true);
        if (enabled) {
            // Toggled before SendCommand, so a receiver that asks for the state gets the new one.
            checked = !checked;
            Invalidate();
        }
        SendCommand();
        // Written after the command has been sent, so the view must still exist when SendCommand
        // returns.
        pressed = false;
        return kHandled;
    case kMouseLeft:
    case kMouseEntered:
        // Only the look changes; a press outlives a leave.
        Invalidate();
        return kHandled;
    default:
        return LViewTextControl::OnInput(m);
    }
}

void LViewCheckBox::Paint(LPaintContext& c)
{
    // Must run first, because the drawing below reads boxRect and textRect.
    UpdateLayout(&c);
    c.FillRect(Opaque(hover && enabled ? hoverBackground : background), bounds.x1, bounds.y1, bounds.Width(),
               bounds.Height());
    const LViewBox box = boxRect.Offset(bounds.x1, bounds.y1);
    c.StrokeRect(box.x1 + 0.5f, box.y1 + 0.5f, box.x2 - 0.5f, box.y2 - 0.5f,
                 Opaque(enabled ? borderColour : disabledBorderColour), nullptr);
    if (checked) {
        // The tick is two strokes at fractions of the box side. With a side of 20 it runs from (4,
        // 10) to (8, 15) and up to (15, 5), measured from the box's corner.
        const float s = box.Width();
        const LGuiSolidBrush brush = Opaque(enabled ? checkColour : disabledCheckColour);
        c.DrawLineWithBrush(brush, box.x1 + 0.2f * s, box.y1 + 0.5f * s, box.x1 + 0.4f * s, box.y1 + 0.75f * s, 2.0f);
        c.DrawLineWithBrush(brush, box.x1 + 0.4f * s, box.y1 + 0.75f * s, box.x1 + 0.75f * s, box.y1 + 0.25f * s,
                            2.0f);
    }
    c.SelectFont(font);
    const LViewBox t = textRect.Offset(bounds.x1, bounds.y1);
    const float rect[4] = {t.x1, t.y1, t.x2, t.y2};
    const int f[4] = {0, 1, 0, 3};
    c.DrawTextInRect(caption, rect, f, Opaque(enabled ? textColour : disabledTextColour));
}

// ---- the tool-tip bubble ----

LViewToolTip::LViewToolTip(LViewContainer* parent, int32_t id, const LViewBox& rect) : LViewLabel(parent, id, rect)
{
    background = viewcolours::Rgb(255, 255, 225);
    textColour = viewcolours::Rgb(0, 0, 0);
    // PreferredSize measures with this format and Paint draws with its fields; a change here
    // reaches both.
    format = LDrawTextFormat{0, 0, 1, 0, 0, true, 0.0f};
}

// Keeps the corner in box[0] and box[1] and writes the far corner. The present bounds limit the
// text, so they must be set beforehand. The extra 2 pixels are for the shadow: with paddings of 6
// and 4, a text of 100 x 16 asks for 114 x 26.
void LViewToolTip::PreferredSize(float box[4])
{
    const float padX = float(UnitsToPixelsX(1.0f)), padY = float(UnitsToPixelsY(0.25f));
    const float room[4] = {0, 0, std::max(0.0f, bounds.Width() - 2 * padX - 2),
                           std::max(0.0f, bounds.Height() - 2 * padY - 2)};
    float w = 0, h = 0;
    LMeasuringPaintContext measure(font);
    measure.MeasureText(&w, &h, caption, room, format);
    box[2] = box[0] + w + 2 * padX + 2;
    box[3] = box[1] + h + 2 * padY + 2;
}

uint32_t LViewToolTip::HandleEvent(LTypedValue& m)
{
    if (m.code == kGetPreferredSize) {
        if (!m.value)
            return kPayloadError;
        if (m.size != 16) {
            m.error = kErrorWrongSize;
            return kPayloadError;
        }
        // The record is four floats, both input and output: the corner is read from it and the
        // finished box written back.
        float box[4];
        std::memcpy(box, m.Pointer(), 16);
        PreferredSize(box);
        std::memcpy(m.Pointer(), box, 16);
        return kHandled;
    }
    if (m.code == kSetCaption) {
        LTypedValue::GetString(m, caption);
        Invalidate();
        return kHandled;
    }
    return LViewLabel::HandleEvent(m);
}

void LViewToolTip::Paint(LPaintContext& c)
{
    const float x = bounds.x1, y = bounds.y1, w = bounds.Width(), h = bounds.Height();
    // The translucent shadow is drawn first, shifted by 2 pixels; the bubble then covers it except
    // for a strip at the right and bottom.
    c.FillRectRGBA(0, 0, 0, 0x40, x + 2, y + 2, w - 2, h - 2);
    c.FillRect(Opaque(background), x, y, w - 2, h - 2);
    c.StrokeRect(x + 0.5f, y + 0.5f, x + w - 2.5f, y + h - 2.5f, Opaque(viewcolours::Rgb(0, 0, 0)), nullptr);
    c.SelectFont(font);
    const float padX = float(UnitsToPixelsX(1.0f)), padY = float(UnitsToPixelsY(0.25f));
    // Takes off the same padding and shadow width that PreferredSize added, so a width of 114 with
    // padding 6 leaves 100 for the text.
    const float rect[4] = {x + padX, y + padY, x + w - 2 - padX, y + h - 2 - padY};
    const int f[4] = {format.horizontal, format.vertical, format.wrap, format.lineBreak};
    c.DrawTextInRect(caption, rect, f, Opaque(textColour));
}

// A null container gives a null result and creates no view, so callers must check what they get;
// AddToolTipView does the same.
LViewCheckBox* AddCheckBoxView(LViewContainer* container, int32_t id, const LViewBox& rect)
{
    return container ? container->AddChild<LViewCheckBox>(id, rect) : nullptr;
}

LViewToolTip* AddToolTipView(LViewContainer* container, int32_t id, const LViewBox& rect)
{
    return container ? container->AddChild<LViewToolTip>(id, rect) : nullptr;
}
