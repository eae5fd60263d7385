/*
 * Draws the transport buttons as segments of one bar and turns mouse input into notifications for
 * the panel that holds them. Both button classes keep a KRPlayerSegmentLook, offer it a
 * HandleEvent message first, handle the rest themselves or in their base class, and paint through
 * PaintPlayerSegment. A press stores its point in the look before a command goes out, because the
 * panel then asks back: kGetDropDownHit tells which part was pressed, kGetToggled whether a held
 * button went down or up.
 */
#include "editor/furniture/player/player_button_views.h"

#include "image/processing/image_buffer.h"
#include "toolkit/paint/widgets/widget_paint.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace viewmsg;
using widgetpaint::Opaque;

namespace {

LGuiSolidBrush Brush(LRGBColor c, int alpha = 255)
{
    return LGuiSolidBrush(LGuiColorAlpha{c, uint8_t(alpha)});
}

const LRGBColor kGrey{0xC800, 0xC800, 0xC800};

void Line(LPaintContext& c, LRGBColor colour, float x1, float y1, float x2, float y2)
{
    c.DrawLineWithBrush(Brush(colour), x1, y1, x2, y2, 1.0f);
}

// The parent panel, when the view sits in one.
KRPlayerPanel* PanelOf(LView& view)
{
    return dynamic_cast<KRPlayerPanel*>(view.LiveParent());
}

// A message that carries no point leaves the previous press position in place.
void RememberPress(KRPlayerSegmentLook& look, LTypedValue& m)
{
    int32_t x = 0, y = 0;
    if (m.GetPoint(&x, &y)) {
        look.pressX = x;
        look.pressY = y;
    }
}

} // namespace

// ---- the shared look ----

void KRPlayerSegmentLook::SetSegment(int32_t position)
{
    segment = position;
    // The order is top-left, top-right, bottom-left, bottom-right, so the first segment rounds its
    // two left corners and the last its two right ones. A position other than 0 or 2 gets square
    // corners.
    const uint8_t first[4] = {1, 0, 1, 0}, last[4] = {0, 1, 0, 1}, middle[4] = {0, 0, 0, 0};
    std::memcpy(corners, position == 0 ? first : position == 2 ? last : middle, 4);
}

bool KRPlayerSegmentLook::DropDownHit(float width, float height) const
{
    // The press point starts at -1, -1, so the answer is false until a press has been remembered.
    if (!dropDown || pressX < 0 || pressY < 0 || pressX > width || pressY > height)
        return false;
    // The drop-down part starts where PaintPlayerSegment draws the separator. At a width of 130
    // that is 130 / 1.3 - 3 = 97: a press at x 98 hits it, one at 97 still belongs to the face.
    return pressX > int32_t(width / 1.3f - 3);
}

uint32_t KRPlayerSegmentLook::Handle(LView& view, LTypedValue& m)
{
    switch (m.code) {
    case kSetSegment:
        SetSegment(int32_t(int64_t(m.value)));
        view.Invalidate();
        return kHandled;
    case kSetActiveFill:
        active = m.GetColour().rgb;
        view.Invalidate();
        return kHandled;
    // The value is the address of the caller's byte, which receives 1 or 0; a null address gives
    // kPayloadError and nothing is written.
    case kGetDropDownHit:
        if (!m.value)
            return kPayloadError;
        *static_cast<uint8_t*>(m.Pointer()) = DropDownHit(view.bounds.Width(), view.bounds.Height()) ? 1 : 0;
        return kHandled;
    case kSetDropDown:
        dropDown = m.value != 0;
        view.Invalidate();
        return kHandled;
    default:
        return kNotHandled;
    }
}

// Paints in layers, so the order matters: the background, then the face with its state tint, then
// the drop-down arrow and last the border, which stays on top of the tints.
void PaintPlayerSegment(LPaintContext& c, LView& view, const KRPlayerSegmentLook& look, bool hovered, bool active,
                        bool enabled, const LViewPicture& picture, const char* label)
{
    const float l = view.bounds.x1, t = view.bounds.y1, r = view.bounds.x2, b = view.bounds.y2;
    const float w = r - l, h = b - t, m = h / 2;
    const bool tl = look.corners[0], tr = look.corners[1], bl = look.corners[2], br = look.corners[3];
    // 1. The background by place in the bar.
    if (look.segment == 0) {
        // The upper colour fills the whole height first and the lower colour then covers the
        // bottom half, so no gap can show between the two.
        c.FillRoundRect(look.upper, tl, tr, bl, br, l, t + 1, w - 1, h - 2, look.radius);
        c.FillRoundRect(look.lower, tl, tr, bl, br, l, m, w - 1, m - 1, look.radius);
        Line(c, look.highlight, l + 1, t + 2, r, t + 2);
        Line(c, look.innerEdge, r - 2, t + 1, r - 2, b - 1);
    } else if (look.segment == 2) {
        c.FillRoundRect(look.upper, tl, tr, bl, br, l, t + 1, w - 1, h - 1, look.radius);
        c.FillRoundRect(look.lower, tl, tr, bl, br, l, m, w - 1, m - 1, look.radius);
        Line(c, look.highlight, l, t + 2, r - 2, t + 2);
        Line(c, look.innerEdge, l + 1, t + 1, l + 1, b - 1);
        Line(c, look.outerEdge, l, t + 1, l, b - 1);
    } else {
        c.FillRect(Brush(look.upper), l, t + 1, w - 1, h - 2);
        c.FillRect(Brush(look.lower), l, m, w - 1, m);
        Line(c, look.highlight, l, t + 2, r, t + 2);
        Line(c, look.innerEdge, l + 1, t + 1, l + 1, b - 1);
        Line(c, look.innerEdge, r - 2, t + 1, r - 2, b - 1);
        Line(c, look.outerEdge, l, t + 1, l, b - 1);
    }

    // 2. The face.
    const float faceWidth = look.dropDown ? w / 1.3f : w;
    // Centres the picture in the face, one pixel below the middle. With a face 100 wide and 40
    // high, a 32 x 32 picture lands 34 from the left and 5 from the top. A picture larger than the
    // face starts at its edge and is drawn at the face's size.
    auto content = [&] {
        if (picture.Usable()) {
            const float iw = float(picture.Width()), ih = float(picture.Height());
            const float x = l + std::max(0.0f, (faceWidth - iw) / 2);
            const float y = t + std::max(0.0f, (h - ih) / 2 + 1);
            c.DrawImageBuffer(*picture.image, x, y, std::min(iw, faceWidth), std::min(ih, h), 1.0f);
        }
        if (view.id == 111 && label && label[0]) {
            // The label ends 5 short of the face's right side, which with a drop-down part is 2
            // left of the separator, and takes the right half of the lower half.
            const float re = look.dropDown ? l + w / 1.3f - 5 : r - 5;
            LFontSpec font;
            font.size = float(view.UnitsToPixelsY(1.0f));
            font.sizeUnit = kFontSizePixels;
            font.style = 1;
            c.SelectFont(font);
            const float box[4] = {l + (re - l) / 2 - 2, m, re, b - 0.2f};
            const int f[4] = {2, 1, 0, 3};
            c.DrawTextInRect(label, box, f, Brush(kGrey));
        }
    };
    // Disabled wins over active, and active over hover. The disabled wash goes over the picture to
    // dim it, while the active fill goes under it so that the picture keeps its own colours.
    if (!enabled) {
        content();
        c.FillRectRGBA(0, 0, 0, 0x60, l, t + 1, w - 1, h - 2);
    } else if (active) {
        // A pure black active colour is not painted solid: it selects a half-transparent darkening
        // that lets the background show through.
        const bool black = look.active.red == 0 && look.active.green == 0 && look.active.blue == 0;
        if (black)
            c.FillRectRGBA(0, 0, 0, 0x80, l, t + 1, w - 1, h - 2);
        else
            c.FillRect(Brush(look.active), l, t + 1, w - 1, h - 2);
        content();
    } else {
        content();
        if (hovered)
            c.FillRectRGBA(0xFF00, 0xFF00, 0xFF00, 0x20, l, t + 1, w - 1, h - 2);
    }

    // 3. The drop-down part.
    if (look.dropDown) {
        // Must stay the same formula as in DropDownHit, or the visible separator and the clickable
        // part drift apart.
        const float xs = l + w / 1.3f - 3;
        if (hovered)
            Line(c, kGrey, xs, t + 5, xs, b - 5);
        const int half = view.UnitsToPixelsX(0.6f), tall = view.UnitsToPixelsY(0.355f);
        // The arrow is centred between the separator and the right edge, and its size follows the
        // view's units rather than the button's width.
        const int cx = int((xs + r) / 2), top = int(t + (h - tall) / 2);
        c.FillTriangle(Brush(kGrey), cx - half, top, cx + half, top, cx, top + tall);
    }

    // 4. The border.
    if (look.segment == 1)
        c.StrokeRect(l + 0.5f, t + 1.5f, l + w - 1 - 0.5f, t + h - 1 - 0.5f, Brush(look.border), nullptr);
    else
        c.StrokeRoundedRect(LGuiColor{look.border}, tl, tr, bl, br, l, t + 1, w - 1, h - 2, look.radius);
}

// ---- the plain button ----

uint32_t KRPlayerButtonView::HandleEvent(LTypedValue& m)
{
    // Only kNotHandled goes on to the base class; a payload error from the look is returned as it
    // is.
    const uint32_t r = look.Handle(*this, m);
    return r != kNotHandled ? r : LViewImageTextButton::HandleEvent(m);
}

uint32_t KRPlayerButtonView::OnInput(LTypedValue& m)
{
    switch (m.code) {
    // The point is stored here and the base class still gets the press, so its own press handling
    // goes on as usual.
    case kLButtonDown:
        RememberPress(look, m);
        break;
    case kSecondaryPress:
        // The button does not decide what a secondary press means; it reports its id and the panel
        // chooses. Outside a panel the press is swallowed.
        if (KRPlayerPanel* panel = PanelOf(*this))
            panel->OnChildNotification(id, kSecondaryPress);
        return kHandled;
    case kLButtonDblClk:
        // A second press of the pair, not a second command.
        RememberPress(look, m);
        // The base class does not get this message, so the pressed look is set and repainted here.
        pressed = true;
        Invalidate();
        return kHandled;
    default:
        break;
    }
    return LViewImageTextButton::OnInput(m);
}

void KRPlayerButtonView::Paint(LPaintContext& c)
{
    PaintPlayerSegment(c, *this, look, hover, toggled || pressed, enabled, CurrentPicture(), caption);
}

// ---- the held buttons ----

uint32_t KRPlayerHoldButtonBase::HandleEvent(LTypedValue& m)
{
    const uint32_t r = look.Handle(*this, m);
    if (r != kNotHandled)
        return r;
    switch (m.code) {
    case kSetImageResource:
        normal.LoadResource(int32_t(int64_t(m.value)));
        Invalidate();
        return kHandled;
    case kSetHoverImageResource:
        second.LoadResource(int32_t(int64_t(m.value)));
        Invalidate();
        return kHandled;
    case kGetToggled:
        if (!m.value)
            return kPayloadError;
        *static_cast<uint8_t*>(m.Pointer()) = checked ? 1 : 0;
        return kHandled;
    // Changes the look only and sends no command, so showing the transport's state cannot start or
    // stop anything by itself.
    case kSetToggled:
        // The transport's state: a held button shows what runs.
        if (checked != (m.value != 0)) {
            checked = m.value != 0;
            Invalidate();
        }
        return kHandled;
    default:
        return LViewTextControl::HandleEvent(m);
    }
}

uint32_t KRPlayerHoldButtonBase::OnInput(LTypedValue& m)
{
    switch (m.code) {
    case kLButtonDown:
        RememberPress(look, m);
        if (enabled) {
            // Must be set before SendCommand: the panel reads it through kGetToggled to choose
            // between the press and the release command.
            checked = true;
            // With the capture, the release reaches this view even when the pointer is no longer
            // over it.
            SetCapture(handle);
            SendCommand();
            Invalidate();
        }
        return kHandled;
    // Leaving the view ends the hold just as a release does. The test of checked makes the release
    // command go out once: a button-up that follows a leave finds it already false.
    case kLButtonUp:
    case kMouseLeft:
        if (HasCapture(handle))
            ReleaseCapture();
        if (enabled && checked) {
            checked = false;
            SendCommand();
            Invalidate();
        }
        return kHandled;
    case kSecondaryPress:
        if (KRPlayerPanel* panel = PanelOf(*this))
            panel->OnChildNotification(id, kSecondaryPress);
        return kHandled;
    case kMouseEntered:
        Invalidate();
        return kHandled;
    default:
        return kNotHandled;
    }
}

void KRPlayerHoldButtonBase::Paint(LPaintContext& c)
{
    // The second picture shows while the button is held, but only if one was loaded; otherwise the
    // normal picture stays and the active fill alone marks the state.
    PaintPlayerSegment(c, *this, look, hover, checked, enabled, checked && second.Usable() ? second : normal, "");
}
