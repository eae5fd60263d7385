/*
 * Buttons and links take property messages in HandleEvent, pointer and key messages in OnInput,
 * and draw themselves in Paint. A left press sets the pressed flag through the shared click logic,
 * and the release sends the command only while that flag is still set. A button also holds the
 * pointer capture between the two, so it can follow a drag outside its bounds and drop the press.
 * A link takes no capture; its Paint measures the text and leaves a rectangle that later mouse
 * moves are tested against.
 */
#include "toolkit/paint/widgets/button_views.h"

#include "platform/graphics/canvas.h"
#include "platform/ui/cursor.h"
#include "platform/ui/event_keys.h"
#include "toolkit/paint/widgets/widget_paint.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <cfloat>
#include <cmath>
#include <cstring>

using namespace viewmsg;

namespace {

using widgetpaint::Opaque;
using widgetpaint::SetAntialias;

// Accepts Return by key code or by its character, and only without modifiers, so Return with a
// modifier held does not press the button.
bool IsPlainReturn(uint32_t code)
{
    LKey key = LKey::Raw(code);
    bool isReturn = key.KeyCode() == platform::kKeyReturn || key.Character() == '\r';
    return isReturn && key.Modifiers() == 0;
}

} // namespace

// ---- the button base ----

LViewButtonBase::LViewButtonBase(LViewContainer* parent, int32_t id, const LViewBox& rect, int32_t alignment)
    : LViewTextControl(parent, id, rect), captionAlignment(alignment)
{
    caption[0] = 0;
    format.horizontal = alignment;
    format.vertical = 1;
    format.wrap = 1;
    format.lineBreak = 3;
    focusCueWanted = true;
    background = viewcolours::Rgb(0x41, 0x43, 0x4c);
    foreground = viewcolours::Rgb(0x22, 0x22, 0x28);
    disabledBackground = viewcolours::Rgb(0x30, 0x31, 0x37);
    disabledFrame = viewcolours::Rgb(0x30, 0x30, 0x30);
    textColour = viewcolours::Rgb(0xff, 0xff, 0xff);
    disabledTextColour = viewcolours::Rgb(0xa0, 0xa0, 0xa0);
}

uint32_t LViewButtonBase::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kSetBackground:
    case kSetLineColour: // 0x16000102: the background too
        LTypedValue::GetColor(m, &background);
        return kHandled;
    case kSetHoverBackground:
        LTypedValue::GetColor(m, &hoverBackground);
        return kHandled;
    case kSetTextColour:
        LTypedValue::GetColor(m, &textColour);
        return kHandled;
    case kSetPressedBackground:
        LTypedValue::GetColor(m, &pressedBackground);
        return kHandled;
    // The shared control code answers false here; a button answers true because OnInput acts on
    // Return.
    case kWantsReturn:
        if (!m.value)
            return kPayloadError;
        *static_cast<uint8_t*>(m.Pointer()) = 1;
        return kHandled;
    case kGetToggled:
        if (!m.value)
            return kPayloadError;
        *static_cast<uint8_t*>(m.Pointer()) = toggled ? 1 : 0;
        return kHandled;
    case kSetToggled:
        // Redrawn even when unchanged.
        toggled = m.value != 0;
        Invalidate();
        return kHandled;
    // The float travels as its bit pattern in the low 32 bits of the value, so it is copied bit
    // for bit and not converted: 0x3F000000 becomes 0.5.
    case kSetCornerValue: {
        uint32_t bits = uint32_t(m.value);
        std::memcpy(&cornerValue, &bits, 4);
        return kHandled;
    }
    default:
        return LViewTextControl::HandleEvent(m);
    }
}

uint32_t LViewButtonBase::OnInput(LTypedValue& m)
{
    // The capture is given up before the click logic below runs, so the command no longer finds
    // the pointer captured by this button.
    if (m.code == kLButtonUp && HasCapture(handle))
        ReleaseCapture();
    // The point is relative to the view, with a margin of one horizontal unit on each side. For a
    // button 80 pixels wide and a unit of 8, x from -8 to 88 keeps the press and x = 89 drops it.
    // Moving back does not restore it, so the later release sends nothing. Without a live parent
    // the margin is zero.
    if (m.code == kMouseMove && pressed) {
        int32_t x = 0, y = 0;
        m.GetPoint(&x, &y);
        LViewContainer* p = LiveParent();
        float d = float(p ? p->UnitsToPixelsX(1.0f) : 0);
        float w = bounds.Width(), h = bounds.Height();
        if (float(x) < -d || float(x) > w + d || float(y) < -d || float(y) > h + d) {
            pressed = false;
            Invalidate();
            return kHandled;
        }
    }
    // Return sends the command on the key press itself, without going through the pressed flag.
    // Other keys are reported as not handled.
    if (m.code == kKeyDown) {
        if (IsPlainReturn(uint32_t(m.value))) {
            SendCommand();
            return kHandled;
        }
        return kNotHandled;
    }
    // A button without a caption asks its parent to show its tip as soon as the pointer enters,
    // anchored at half its height.
    if (m.code == kMouseEntered && !caption[0]) {
        if (LViewContainer* p = LiveParent())
            p->ShowChildToolTip(id, 0, int32_t(bounds.Height() / 2));
    }
    uint32_t result = HandleClickMessage(m);
    // Capture brings the moves and the release here even outside the bounds. A double click takes
    // it too, and the release that follows gives it back.
    if (m.code == kLButtonDown || m.code == kLButtonDblClk)
        SetCapture(handle);
    // These messages can change the fill or the focus cue, so the button is redrawn and reports
    // them handled even where the click logic did not.
    switch (m.code) {
    case kLButtonDown:
    case kLButtonUp:
    case kLButtonDblClk:
    case kMouseEntered:
    case kMouseLeft:
        Invalidate();
        return kHandled;
    default:
        return result;
    }
}

// Draws nothing unless the button has focus, wants a cue and its parent shows cues. The inset is
// halved in whole pixels: if half a unit is 5 pixels, q is 2, and bounds from 10 to 90 give a line
// from 12.5 to 87.5. The antialias setting is put back afterwards for whatever is painted next.
void LViewButtonBase::PaintFocusCue(LPaintContext& c)
{
    if (!hasFocus || !focusCueWanted || !ContainerShowsCues())
        return;
    LViewContainer* p = LiveParent();
    bool aa = c.antialias;
    SetAntialias(c, false);
    int32_t half = p ? p->UnitsToPixelsX(0.5f) : 0;
    float q = float(half / 2);
    LStrokeStyle dotted;
    dotted.dashStyle = kDashDot;
    // On pixel centres: the dots land on whole pixels without smoothing.
    c.StrokeRect(bounds.x1 + q + 0.5f, bounds.y1 + q + 0.5f, bounds.x2 - q - 1 + 0.5f, bounds.y2 - q - 1 + 0.5f,
                 LGuiSolidBrush(LGuiColorAlpha{LRGBColor::FromBytes(0xff, 0xff, 0xff), 255}), &dotted);
    SetAntialias(c, aa);
}

// Changes the enabled fills and the frame only; text and disabled colours stay. It does not
// invalidate, so a button already on screen shows the new colours at its next paint.
void SetAccentButtonColours(LViewButtonBase* button)
{
    if (!button)
        return;
    button->background = viewcolours::Rgb(0x4c, 0x76, 0xc8);
    button->hoverBackground = viewcolours::Rgb(0x63, 0x8e, 0xe5);
    button->pressedBackground = viewcolours::Rgb(0x40, 0x6a, 0xbd);
    button->foreground = viewcolours::Rgb(0x22, 0x22, 0x28);
}

// ---- the button ----

uint32_t LViewButton::HandleEvent(LTypedValue& m)
{
    if (m.code == kGetCaptionWidth) {
        if (!m.value)
            return kPayloadError;
        // The fraction is cut off, so 41.7 is reported as 41.
        int32_t w = int32_t(MeasureTextWidth(font, caption));
        std::memcpy(m.Pointer(), &w, 4);
        return kHandled;
    }
    return LViewButtonBase::HandleEvent(m);
}

void LViewButton::Paint(LPaintContext& c)
{
    float x1 = float(int32_t(bounds.x1)), y1 = float(int32_t(bounds.y1));
    float w = float(int32_t(bounds.Width())), h = float(int32_t(bounds.Height()));
    // The order decides which state wins: disabled beats toggled or pressed, which beats hover.
    const LGuiColor& fill = !enabled              ? disabledBackground
                            : (toggled || pressed) ? pressedBackground
                            : hover               ? hoverBackground
                                                  : background;
    c.FillRect(Opaque(fill), x1, y1, w, h);

    c.SelectFont(font);
    LViewContainer* p = LiveParent();
    float cw = float(p ? p->UnitsToPixelsX(1.0f) : 0);
    float box[4] = {bounds.x1, bounds.y1, bounds.x2, bounds.y2};
    // Left and right captions keep one unit away from their edge; a centred caption uses the full
    // width.
    if (format.horizontal == 0)
        box[0] += cw;
    else if (format.horizontal == 2)
        box[2] -= cw;
    const int f[4] = {format.horizontal, format.vertical, format.wrap, format.lineBreak};
    c.DrawTextInRect(caption, box, f, Opaque(enabled ? textColour : disabledTextColour));

    c.StrokeRect(x1 + 0.5f, y1 + 0.5f, x1 + 0.5f + (w - 2), y1 + 0.5f + (h - 2),
                 Opaque(enabled ? foreground : disabledFrame), nullptr);

    // Painted last so that the fill, caption and frame cannot cover the cue.
    PaintFocusCue(c);
}

// ---- the link ----

LViewLink::LViewLink(LViewContainer* parent, int32_t id, const LViewBox& rect) : LViewTextControl(parent, id, rect)
{
    format.horizontal = 0;
    format.vertical = 0;
    format.wrap = 1;
    format.lineBreak = 0;
}

uint32_t LViewLink::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    // The cursor changes only while the link has a host paint control, but the request counts as
    // handled either way.
    case kCursorRequest:
        if (GetHostPaintControl(this))
            platform::Cursor::Set(platform::Cursor::Kind::PointingHand);
        return kHandled;
    case kSetLinkText:
        // The link draws and measures this text, not the inherited caption, which kSetCaption
        // still sets.
        LTypedValue::GetString(m, linkText);
        return kHandled;
    case kGetCaptionWidth: {
        if (!m.value)
            return kPayloadError;
        int32_t w = int32_t(MeasureTextWidth(font, linkText));
        std::memcpy(m.Pointer(), &w, 4);
        return kHandled;
    }
    // This code has the same number as the button's kSetHoverBackground; the class that receives
    // it decides the meaning.
    case kSetHoverColour:
        LTypedValue::GetColor(m, &hoverColour);
        return kHandled;
    case kSetNormalColour:
        LTypedValue::GetColor(m, &normalColour);
        return kHandled;
    case kSetSingleLine:
        singleLine = m.value != 0;
        return kHandled;
    default:
        return LViewTextControl::HandleEvent(m);
    }
}

void LViewLink::Paint(LPaintContext& c)
{
    const LGuiColor& colour = !enabled ? disabledColour : linkHover ? hoverColour : normalColour;
    // The underline is set on a copy, so the stored font, which kGetFont returns, stays unchanged.
    LFontSpec f = font;
    if (enabled)
        f.style |= kFontStyleUnderline;
    else
        f.style &= ~int32_t(kFontStyleUnderline);
    c.SelectFont(f);
    int wrap = singleLine ? 0 : format.wrap;
    int lineBreak = singleLine ? 3 : format.lineBreak;
    const float box[4] = {bounds.x1, bounds.y1, bounds.x2, bounds.y2};
    const int fmt[4] = {format.horizontal, 1, wrap, lineBreak};
    c.DrawTextInRect(linkText, box, fmt, Opaque(colour));

    // The hot rectangle combines the width of the text on one line with its height when wrapped to
    // the view. For a centred link of 100 by 40 with text 60 wide and 16 high, it runs from (20,
    // 12) to (80, 28). The height is centred because the text is drawn with vertical format 1,
    // whatever format.vertical says.
    float w = bounds.Width(), h = bounds.Height();
    float oneW = 0, oneH = 0, wrappedW = 0, wrappedH = 0;
    const float unbounded[4] = {0, 0, 0, 0};
    c.MeasureText(&oneW, &oneH, linkText, unbounded, LDrawTextFormat{0, 0, 0, 0, 0, true, 0.0f});
    const float wrapped[4] = {0, 0, w, FLT_MAX};
    c.MeasureText(&wrappedW, &wrappedH, linkText, wrapped, LDrawTextFormat{0, 0, 1, 0, 0, true, 0.0f});
    float tw = std::ceil(oneW), th = std::ceil(wrappedH);
    float left = format.horizontal == 1 ? (w - tw) / 2 : format.horizontal == 2 ? w - tw : 0;
    float top = (h - th) / 2;
    hotRect[0] = left;
    hotRect[1] = top;
    hotRect[2] = left + tw;
    hotRect[3] = top + th;
}

void LViewLink::UpdateHover(int32_t x, int32_t y)
{
    // An empty rectangle must be ruled out first: the edges count as inside, so the point (0, 0)
    // would otherwise match before the first paint.
    bool empty = hotRect[2] - hotRect[0] <= 0 || hotRect[3] - hotRect[1] <= 0;
    bool inside = !empty && float(x) >= hotRect[0] && float(x) <= hotRect[2] && float(y) >= hotRect[1] &&
                  float(y) <= hotRect[3];
    if (inside != linkHover) {
        linkHover = inside;
        Invalidate();
    }
}

uint32_t LViewLink::OnInput(LTypedValue& m)
{
    switch (m.code) {
    // Clearing pressed here means that a press dragged off the link sends no command.
    case kMouseLeft:
        linkHover = false;
        pressed = false;
        Invalidate();
        return kHandled;
    case kMouseEntered:
        Invalidate();
        return kHandled;
    case kMouseMove: {
        int32_t x = 0, y = 0;
        m.GetPoint(&x, &y);
        UpdateHover(x, y);
        return kHandled;
    }
    default:
        return HandleClickMessage(m);
    }
}
