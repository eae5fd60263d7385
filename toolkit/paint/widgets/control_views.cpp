/*
 * Holds the behaviour shared by controls as free functions over a view and a separate field
 * record, so that a plain view and a container can both use it. Messages carry either a value or a
 * pointer to the sender's buffer, and the helpers check that pointer before writing an answer.
 * Text controls try their tool tip codes first, then the shared codes, then the base view. Labels
 * and separators skip the shared record and handle their own messages. The builders at the end
 * create views and hand them to their container.
 */
#include "toolkit/paint/widgets/control_views.h"

#include "platform/graphics/canvas.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <cfloat>
#include <cmath>
#include <cstring>

using namespace viewmsg;

// Font messages copy this record as raw bytes and compare the sender's size with it, so a changed
// layout would break that exchange.
static_assert(sizeof(LFontSpec) == 276, "the font record is 276 bytes");

namespace {

bool SameColour(const LGuiColor& a, const LGuiColor& b)
{
    return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

// Writes exactly one byte through the payload pointer, or reports a payload error if there is
// none.
uint32_t AnswerBool(LTypedValue& m, bool answer)
{
    if (!m.value)
        return kPayloadError;
    *static_cast<uint8_t*>(m.Pointer()) = answer ? 1 : 0;
    return kHandled;
}

// Copies at most 260 bytes including the terminator, or fewer if the sender's buffer is smaller. A
// buffer of 4 bytes receives "Sav" from "Save". A size of zero is refused because not even the
// terminator would fit.
uint32_t CopyTextOut(LTypedValue& m, const char* text)
{
    if (!m.value || m.size == 0)
        return kPayloadError;
    size_t room = size_t(std::min<uint64_t>(m.size, 260));
    std::snprintf(static_cast<char*>(m.Pointer()), room, "%s", text);
    return kHandled;
}

} // namespace

uint32_t GetFontRecord(LTypedValue& m, const LFontSpec& font)
{
    if (!m.value)
        return kPayloadError;
    // A wrong size also sets the message's error field; a null pointer gives the payload error
    // alone.
    if (m.size != sizeof(LFontSpec)) {
        m.error = kErrorWrongSize;
        return kPayloadError;
    }
    std::memcpy(m.Pointer(), &font, sizeof font);
    return kHandled;
}

uint32_t SetFontRecord(LTypedValue& m, LFontSpec* font)
{
    if (!m.value)
        return kPayloadError;
    if (m.size != sizeof(LFontSpec)) {
        m.error = kErrorWrongSize;
        return kPayloadError;
    }
    // The record is edited as a local copy, so the sender's data stays as it was. The last byte of
    // the face name is forced to zero in case the sender left it unterminated.
    LFontSpec spec;
    std::memcpy(&spec, m.Pointer(), sizeof spec);
    spec.face[sizeof spec.face - 1] = 0;
    // Only sizes in pixels are taken. A record in another unit leaves the font unchanged, yet the
    // message still counts as handled.
    if (spec.sizeUnit == kFontSizePixels)
        *font = spec;
    return kHandled;
}

// Measures one unwrapped line with a paint context of its own, so it can be called outside
// painting. The width keeps its fraction; callers choose how to round it.
float MeasureTextWidth(const LFontSpec& font, const char* text)
{
    LPaintContext measure;
    measure.SelectFont(font);
    float w = 0, h = 0;
    const float box[4] = {0, 0, 0, 0};
    measure.MeasureText(&w, &h, text, box, LDrawTextFormat{0, 0, 0, 0, 0, true, 0.0f});
    return w;
}

// ---- the control base ----

void InitControlFields(LView& view, LControlFields& fields, const LViewBox& rect)
{
    view.bounds = rect;
    view.background = viewcolours::Rgb(0x22, 0x22, 0x28);
    view.foreground = viewcolours::Rgb(0x22, 0x22, 0x28);
    // The value starts as the height of the rectangle and stays so until kSetValue replaces it.
    fields.value = rect.Height();
}

// Makes the font one vertical unit high. It runs from OnCreate and not from a constructor, and it
// overwrites any font size set before that.
void SetControlFontSize(LView& view, LControlFields& fields)
{
    fields.font.size = float(view.UnitsToPixelsY(1.0f));
    fields.font.sizeUnit = kFontSizePixels;
}

// A view without a live parent shows no cues.
bool ParentShowsCues(const LView& view)
{
    LViewContainer* p = view.LiveParent();
    return p && p->keyboardCues;
}

uint32_t HandleControlClick(LView& view, LControlFields& fields, LTypedValue& m)
{
    switch (m.code) {
    case kLButtonDown:
        fields.pressed = true;
        return kHandled;
    case kLButtonUp:
        // A release counts only if the press is still pending, so one that began elsewhere or was
        // cancelled sends nothing. Focus moves first, so the command runs after this view has
        // asked for it.
        if (fields.pressed) {
            view.SetFocus(view.handle, true);
            view.SendCommand();
        }
        fields.pressed = false;
        return kHandled;
    // Sends the command at once and leaves pressed alone. A full double click therefore sends two
    // commands, one on the first release and one here, and the last release adds none.
    case kLButtonDblClk:
        view.SendCommand();
        return kHandled;
    case kMouseLeft:
        fields.pressed = false;
        return kHandled;
    default:
        return kNotHandled;
    }
}

uint32_t HandleControlMessage(LView& view, LControlFields& fields, LTypedValue& m)
{
    switch (m.code) {
    case kFocusLost:
    case kFocusGained:
        fields.hasFocus = m.code == kFocusGained;
        // Focus changes the look only through the cue, so no redraw is needed when the cue is
        // unwanted or the parent hides it.
        if (fields.focusCueWanted && ParentShowsCues(view))
            view.Invalidate();
        return kHandled;
    case kGetCaption:
        return CopyTextOut(m, fields.caption);
    case kSetCaption: {
        char text[260];
        LTypedValue::GetString(m, text);
        // Setting the same caption again costs no redraw.
        if (std::strcmp(text, fields.caption) != 0) {
            std::memcpy(fields.caption, text, sizeof fields.caption);
            view.Invalidate();
        }
        return kHandled;
    }
    // The value is narrowed to a signed 32-bit number. Unlike the label, these four format codes
    // do not invalidate, so a change shows at the next paint.
    case kSetHorizontalAlign:
        fields.format.horizontal = int32_t(int64_t(m.value));
        return kHandled;
    case kSetVerticalAlign:
        fields.format.vertical = int32_t(int64_t(m.value));
        return kHandled;
    case kSetWrapMode:
        fields.format.wrap = int32_t(int64_t(m.value));
        return kHandled;
    case kSetLineBreakMode:
        fields.format.lineBreak = int32_t(int64_t(m.value));
        return kHandled;
    case kGetFont:
        return GetFontRecord(m, fields.font);
    case kSetFont:
        return SetFontRecord(m, &fields.font);
    case kSetSecondTextColour:
        LTypedValue::GetColor(m, &fields.secondTextColour);
        return kHandled;
    case kSetTextColour:
        LTypedValue::GetColor(m, &fields.textColour);
        return kHandled;
    case kCanTakeFocus:
        return AnswerBool(m, fields.enabled && view.visible);
    // By default a control claims none of these keys; a derived view answers the code itself
    // before it gets here, as the button does for Return.
    case kWantsReturn:
    case kWantsTab:
    case kWantsArrows:
        return AnswerBool(m, false);
    case kGetEnabled:
        return AnswerBool(m, fields.enabled);
    case kAcceptsKeyboardFocus:
        return AnswerBool(m, true);
    case kWantsFocusCue:
        return AnswerBool(m, fields.focusCueWanted);
    case kSetEnabled: {
        bool on = m.value != 0;
        if (on != fields.enabled) {
            fields.enabled = on;
            view.Invalidate();
        }
        return kHandled;
    }
    // The payload is a pointer to four bytes, not the number itself as in kSetCornerValue.
    case kSetValue:
        if (!m.value)
            return kPayloadError;
        std::memcpy(&fields.value, m.Pointer(), 4);
        return kHandled;
    default:
        return kNotHandled;
    }
}

LViewTextControl::LViewTextControl(LViewContainer* parent, int32_t id, const LViewBox& rect) : LView(parent, id)
{
    InitControlFields(*this, *this, rect);
}

void LViewTextControl::OnCreate()
{
    SetControlFontSize(*this, *this);
}

bool LViewTextControl::ContainerShowsCues() const
{
    return ParentShowsCues(*this);
}

uint32_t LViewTextControl::HandleClickMessage(LTypedValue& m)
{
    return HandleControlClick(*this, *this, m);
}

uint32_t LViewTextControl::HandleEvent(LTypedValue& m)
{
    // The shared helper does not know the tool tip codes, since container controls have no tip, so
    // they are answered here.
    switch (m.code) {
    case kGetToolTipText:
        return CopyTextOut(m, toolTip);
    case kSetToolTip:
        LTypedValue::GetString(m, toolTip);
        return kHandled;
    case kHasToolTip:
        return AnswerBool(m, toolTip[0] != 0);
    default:
        break;
    }
    uint32_t r = HandleControlMessage(*this, *this, m);
    return r != kNotHandled ? r : LView::HandleEvent(m);
}

// ---- the label ----

LViewLabel::LViewLabel(LViewContainer* parent, int32_t id, const LViewBox& rect) : LView(parent, id)
{
    bounds = rect;
    background = viewcolours::Rgb(0x22, 0x22, 0x28);
    foreground = viewcolours::Rgb(0x22, 0x22, 0x28);
}

void LViewLabel::OnCreate()
{
    // Replaces the whole font record, with an empty face name, and not just the size as the text
    // controls do.
    LFontSpec system{{}, float(UnitsToPixelsY(1.0f)), kFontSizePixels, 1.0f, 0};
    font = system;
}

// Lays the caption out in the given width with no height limit, using the label's own format. The
// result is rounded up so the last line is not cut: 33.2 becomes 34.
int32_t LViewLabel::GetHeightForWidth(int32_t width)
{
    LPaintContext measure;
    measure.SelectFont(font);
    float w = 0, h = 0;
    const float box[4] = {0, 0, float(width), FLT_MAX};
    measure.MeasureText(&w, &h, caption, box, format);
    return int32_t(std::ceil(h));
}

void LViewLabel::Paint(LPaintContext& c)
{
    const LGuiColor& colour = enabled ? textColour : disabledTextColour;
    c.SelectFont(font);
    const float box[4] = {bounds.x1, bounds.y1, bounds.x2, bounds.y2};
    const int f[4] = {format.horizontal, format.vertical, format.wrap, format.lineBreak};
    c.DrawTextInRect(caption, box, f, LGuiSolidBrush(LGuiColorAlpha{colour.rgb, 255}));
}

uint32_t LViewLabel::HandleEvent(LTypedValue& m)
{
    // Stores the number and redraws only if it differs from the current one.
    auto setInt = [&](int32_t* field) {
        int32_t v = int32_t(int64_t(m.value));
        if (v != *field) {
            *field = v;
            Invalidate();
        }
        return kHandled;
    };
    switch (m.code) {
    case kSetHorizontalAlign:
        return setInt(&format.horizontal);
    case kSetVerticalAlign:
        return setInt(&format.vertical);
    case kSetWrapMode:
        return setInt(&format.wrap);
    case kSetLineBreakMode:
        return setInt(&format.lineBreak);
    case kGetCaption:
        return CopyTextOut(m, caption);
    case kSetCaption: {
        char text[260];
        LTypedValue::GetString(m, text);
        if (std::strcmp(text, caption) != 0) {
            std::memcpy(caption, text, sizeof caption);
            Invalidate();
        }
        return kHandled;
    }
    case kGetCaptionWidth: {
        if (!m.value)
            return kPayloadError;
        // Rounded up, so a label made this wide holds its text: 41.2 becomes 42.
        int32_t w = int32_t(std::ceil(MeasureTextWidth(font, caption)));
        std::memcpy(m.Pointer(), &w, 4);
        return kHandled;
    }
    case kGetFont:
        return GetFontRecord(m, font);
    case kSetFont:
        return SetFontRecord(m, &font);
    // Invalidated on both sides of the change, so that the old area is cleared and the new one is
    // drawn.
    case kSetBounds: {
        Invalidate();
        uint32_t r = LView::HandleEvent(m);
        Invalidate();
        return r;
    }
    case kSetTextColour: {
        // A message with a zero value sets the text back to white.
        LGuiColor c = viewcolours::Rgb(0xff, 0xff, 0xff);
        if (m.value)
            LTypedValue::GetColor(m, &c);
        if (!SameColour(c, textColour)) {
            textColour = c;
            Invalidate();
        }
        return kHandled;
    }
    case kGetEnabled:
        return AnswerBool(m, enabled);
    case kAcceptsKeyboardFocus:
        return AnswerBool(m, false);
    case kSetEnabled: {
        bool on = m.value != 0;
        if (on != enabled) {
            enabled = on;
            Invalidate();
        }
        return kHandled;
    }
    default:
        return LView::HandleEvent(m);
    }
}

// ---- the separator ----

LViewSeparator::LViewSeparator(LViewContainer* parent, int32_t id, const LViewBox& rect) : LView(parent, id)
{
    bounds = rect;
    background = viewcolours::Rgb(0xff, 0xff, 0xff);
    foreground = viewcolours::Rgb(0xff, 0xff, 0xff);
}

void LViewSeparator::Paint(LPaintContext& c)
{
    // The line runs at the middle of the bounds, cut to a whole pixel: from 10 to 13 the middle is
    // 11.5, so y is 11.
    int32_t y = int32_t((bounds.y1 + bounds.y2) / 2);
    int32_t x1 = int32_t(bounds.x1 + leftInset), x2 = int32_t(bounds.x2 - rightInset);
    if (!c.canvas)
        return;
    // Half a pixel moves the line to the centre of its pixel row, so y = 11 is stroked at 11.5. A
    // context with exact coordinates gets the whole number.
    double o = c.exactCoordinates ? 0.0 : 0.5;
    // Saving and restoring keeps the stroke colour from reaching what is painted next.
    c.canvas->SaveState();
    c.SetStrokeColour(lineColour.rgb, 255);
    c.canvas->BeginPath();
    c.canvas->MoveTo(x1 + o, y + o);
    c.canvas->LineTo(x2 + o, y + o);
    c.canvas->Stroke();
    c.canvas->RestoreState();
}

uint32_t LViewSeparator::HandleEvent(LTypedValue& m)
{
    if (m.code == kSetLineColour) {
        LTypedValue::GetColor(m, &lineColour);
        return kHandled;
    }
    return LView::HandleEvent(m);
}

// ---- builders ----

namespace {

// The container is passed as the parent and then adopts the view; the pointer returned lets the
// caller set it up further.
template <class V, class... Args>
V* Build(LViewContainer* container, Args&&... args)
{
    V* view = new V(container, std::forward<Args>(args)...);
    container->Adopt(view);
    return view;
}

} // namespace

// These container members are defined here because they need the complete types of the views they
// create.
LViewLabel* LViewContainer::AddLabelView(int32_t viewId, const LViewBox& rect)
{
    return Build<LViewLabel>(this, viewId, rect);
}

LViewLink* LViewContainer::AddLinkView(int32_t viewId, const LViewBox& rect)
{
    return Build<LViewLink>(this, viewId, rect);
}

LViewButton* LViewContainer::AddButtonView(int32_t viewId, const LViewBox& rect)
{
    // The last argument centres the caption.
    return Build<LViewButton>(this, viewId, rect, 1);
}

LViewSeparator* LViewContainer::AddSeparatorView(int32_t viewId, const LViewBox& rect)
{
    return Build<LViewSeparator>(this, viewId, rect);
}
