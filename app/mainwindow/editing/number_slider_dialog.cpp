/*
 * Lets the user pick a number by typing, stepping or dragging, and keeps the field and the slider
 * on one value held by the dialog. The controls talk through messages that carry a double by
 * pointer: a control reports a change to its parent with a bare command, and the dialog then asks
 * for the number and sends it to the other control. Setting a value by message sends no report
 * back, which keeps the two from triggering each other in a loop. Limits have to reach the slider
 * before the value. The field may hold a number outside the range while the user types; the range
 * is enforced when OK is pressed.
 */
#include "app/mainwindow/editing/number_slider_dialog.h"

#include "core/text/number_text.h"
#include "core/text/utf_conversion.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/views/view_sends.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/paint/widgets/widget_paint.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace viewmsg;
using widgetpaint::Opaque;

namespace {

// Compared as a whole value: its low 16 bits are zero, so the character filter below would swallow
// it.
constexpr uint64_t kReturnWithoutCharacter = 0x24000000;

// A message without a record reads as 0.0.
double ReadDouble(const LTypedValue& m)
{
    double v = 0.0;
    if (m.value)
        memcpy(&v, m.Pointer(), sizeof v);
    return v;
}

// Answers a get message by writing into the sender's record; without a record there is nowhere to
// write, so the message is reported as not handled.
uint32_t PutDouble(LTypedValue& m, double v)
{
    if (!m.value)
        return kNotHandled;
    memcpy(m.Pointer(), &v, sizeof v);
    return kHandled;
}

// The record refers to a local, so it is meant only for the duration of this call. A null view is
// skipped, which lets callers pass the result of a lookup directly.
void SendDouble(LView* v, uint32_t code, double value)
{
    if (!v)
        return;
    LTypedValue m = LTypedValue::Record(code, &value, sizeof value);
    v->HandleEvent(m);
}

// The record starts out holding the fallback, so a missing view, or one that writes no answer,
// gives the fallback back.
double AskDouble(LView* v, uint32_t code, double fallback)
{
    double value = fallback;
    if (v) {
        LTypedValue m = LTypedValue::Record(code, &value, sizeof value);
        v->HandleEvent(m);
    }
    return value;
}

} // namespace

// ---- the number field ----

uint32_t KRNumberTextView::OnInput(LTypedValue& m)
{
    if (m.code != kChar || m.value == kReturnWithoutCharacter)
        return LViewNumberField::OnInput(m);
    const uint16_t c = uint16_t(m.value & 0xFFFF);
    // Return, tab and code 3 are not text and go to the base class unchanged.
    if (c == '\r' || c == '\t' || c == 3)
        return LViewNumberField::OnInput(m);
    // Reported as handled although nothing is inserted, so the refused character goes no further.
    if (!(c == 8 || c == '-' || c == '.' || (c >= '0' && c <= '9')))
        return kHandled;
    // '.' is the point here in every locale: the text goes to StringToDouble.
    std::vector<uint16_t> before(text.Data() ? text.Data() : nullptr, text.Data() ? text.Data() + Length() : nullptr);
    const uint32_t oldCaret = caret;
    // The edit is made first and judged afterwards, because whether a character fits depends on
    // the caret and the selection. This calls the text edit directly, passing over the number
    // field's own input handling.
    const uint32_t result = LViewTextEdit::OnInput(m);
    // An empty text is accepted, or the user could not clear the field to type a new number. A
    // refused edit puts back both the old text and the old caret, so the keystroke seems to do
    // nothing.
    if (Length() > 0 && !IsNumberText(text.Data(), Length(), '.')) {
        SetTextUnits(before.data(), uint32_t(before.size()));
        MoveCaret(oldCaret, false, true);
        Invalidate();
    }
    return result;
}

// Swaps the stepper's plain field for the filtering one under the same id. Text() casts whatever
// Field() finds, so the old child must be gone and the new one must be a KRNumberTextView. The new
// field starts with an empty box, hence the OnResized call before the value is shown.
KRNumberFieldView::KRNumberFieldView(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LViewSpinEdit(parent, id, rect)
{
    if (LViewNumberField* plain = Field())
        RemoveChild(plain->handle);
    fieldHandle = AddChild<KRNumberTextView>(kFieldId, LViewBox{})->handle;
    OnResized();
    ShowValue();
}

KRNumberTextView* KRNumberFieldView::Text() const
{
    return static_cast<KRNumberTextView*>(Field());
}

void KRNumberFieldView::ShowValue()
{
    char text[260];
    FormatDouble(text, 2, 'f', value);
    if (KRNumberTextView* t = Text())
        t->ReplaceText(text);
}

// Values are stored as sent, without clamping; the limits are consulted only when an arrow steps
// the value.
uint32_t KRNumberFieldView::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kNumberValueSet:
        value = ReadDouble(m);
        ShowValue();
        return kHandled;
    case kNumberMaximumSet:
        maximum = ReadDouble(m);
        return kHandled;
    case kNumberMinimumSet:
        minimum = ReadDouble(m);
        return kHandled;
    case kNumberValueGet:
        return PutDouble(m, value);
    case kNumberMaximumGet:
        return PutDouble(m, maximum);
    case kNumberMinimumGet:
        return PutDouble(m, minimum);
    case kGetText:
        return Text() ? Text()->HandleEvent(m) : kNotHandled;
    default:
        return LViewSpinEdit::HandleEvent(m);
    }
}

// Typed text that does not parse leaves the last value in place, but the parent is still notified.
// An arrow step stops at the limit: 9.5 with step 1 and maximum 10 becomes 10. The typed branch
// does not rewrite the text, which would disturb the user in the middle of a number.
void KRNumberFieldView::OnChildCommand(int32_t childId, uint64_t extra)
{
    KRNumberTextView* t = Text();
    if (!enabled || !t)
        return;
    if (childId == kFieldId) {
        double typed = 0.0;
        if (StringToDouble(t->TextUtf8().Text(), &typed))
            value = typed;
    } else if (childId == kUpId || childId == kDownId) {
        value = childId == kUpId ? std::min(value + step, maximum) : std::max(value - step, minimum);
        ShowValue();
        // Clicking an arrow hands the focus back to the text, so typing can go on.
        t->SetFocus(t->handle, true);
    } else {
        return;
    }
    Notify(extra);
}

// ---- the slider ----

KRSliderView::KRSliderView(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LView(parent, id), reportId(id)
{
    ApplyBounds(rect);
}

// The position is kept as a fraction of the range: 2.5 in 0 to 10 is stored as 0.25. An empty
// range gives 0 instead of dividing by zero. The parent is not notified; only dragging does that.
void KRSliderView::SetValue(double v)
{
    const double span = maximum - minimum;
    v = std::clamp(v, std::min(minimum, maximum), std::max(minimum, maximum));
    const double before = fraction;
    fraction = span != 0.0 ? std::clamp((v - minimum) / span, 0.0, 1.0) : 0.0;
    // Both the old and the new thumb box are repainted, or the old thumb would stay on screen.
    if (fraction != before)
        InvalidateRect(ThumbBox(before).Union(ThumbBox(fraction)));
}

// With a width of 116 and margins of 8 the usable track is 100, so x = 33 gives 0.25. A vertical
// slider counts from the bottom, so its top end is 1. Points beyond the ends are clamped, which a
// captured drag relies on.
double KRSliderView::FractionAt(float x, float y) const
{
    const bool vertical = orientation == 1;
    const float usable = (vertical ? bounds.Height() : bounds.Width()) - marginStart - marginEnd;
    if (usable <= 0)
        return 0.0;
    const double f = vertical ? 1.0 - double(y - marginStart) / usable : double(x - marginStart) / usable;
    return std::clamp(f, 0.0, 1.0);
}

// The inverse of FractionAt, but offset by the view's origin. The extra pixel on each side leaves
// room for the thumb's soft edge when the box is invalidated.
LViewBox KRSliderView::ThumbBox(double at) const
{
    const float half = thumbSize / 2;
    if (orientation == 1) {
        const float usable = bounds.Height() - marginStart - marginEnd;
        const float y = bounds.y1 + marginStart + float(1.0 - at) * usable;
        return {bounds.x1, y - half - 1, bounds.x2, y + half + 1};
    }
    const float usable = bounds.Width() - marginStart - marginEnd;
    const float x = bounds.x1 + marginStart + float(at) * usable;
    return {x - half - 1, bounds.y1, x + half + 1, bounds.y2};
}

void KRSliderView::Paint(LPaintContext& c)
{
    const LGuiColor track{{0x9000, 0x9000, 0x9000}};
    const LGuiColor thumb{{0x2600, 0x6E00, 0xD600}};
    const float half = thumbSize / 2;
    if (orientation == 1) {
        const float x = std::floor(bounds.x1 + bounds.Width() / 2);
        // The track covers x - 1 to x + 2, so its centre is x + 0.5; the thumb below gets the same
        // half pixel to sit centred on it.
        c.FillRect(Opaque(track), x - 1, bounds.y1 + marginStart, 3, bounds.Height() - marginStart - marginEnd);
        const LViewBox t = ThumbBox(fraction);
        const float y = (t.y1 + t.y2) / 2;
        c.FillEllipse(Opaque(thumb), x + 0.5f - half, y - half, thumbSize, thumbSize);
        return;
    }
    const float y = std::floor(bounds.y1 + bounds.Height() / 2);
    const float usable = bounds.Width() - marginStart - marginEnd;
    c.FillRect(Opaque(track), bounds.x1 + marginStart, y - 1, usable, 3);
    c.FillRect(Opaque(thumb), bounds.x1 + marginStart, y - 1, float(fraction) * usable, 3);
    const LViewBox t = ThumbBox(fraction);
    const float x = (t.x1 + t.x2) / 2;
    c.FillEllipse(Opaque(thumb), x - half, y + 0.5f - half, thumbSize, thumbSize);
}

uint32_t KRSliderView::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kNumberValueSet:
        SetValue(ReadDouble(m));
        return kHandled;
    // Changing a limit keeps the fraction, not the value: at fraction 0.5, raising the maximum
    // from 1 to 10 moves the value from 0.5 to 5. Send the value after the limits.
    case kNumberMaximumSet:
        maximum = ReadDouble(m);
        Invalidate();
        return kHandled;
    case kNumberMinimumSet:
        minimum = ReadDouble(m);
        Invalidate();
        return kHandled;
    case kNumberValueGet:
        return PutDouble(m, Value());
    case kSliderValueGetInteger: {
        if (!m.value)
            return kNotHandled;
        // Truncates toward zero, so -2.7 gives -2. The clamp comes before the cast because
        // converting a double outside the int32 range is undefined.
        const int32_t v = int32_t(std::clamp(std::trunc(Value()), -2147483648.0, 2147483647.0));
        memcpy(m.Pointer(), &v, sizeof v);
        return kHandled;
    }
    case kSliderValueSetInteger:
        // The low 32 bits are read as a signed number, so 0xFFFFFFFF means -1.
        SetValue(double(int32_t(int64_t(m.value))));
        return kHandled;
    case kSliderMaximumSetInteger:
        maximum = double(int32_t(int64_t(m.value)));
        Invalidate();
        return kHandled;
    case kSliderMinimumSetInteger:
        minimum = double(int32_t(int64_t(m.value)));
        Invalidate();
        return kHandled;
    case kSliderStepSetInteger:
        step = double(int32_t(int64_t(m.value)));
        return kHandled;
    case kSliderStepSet:
        step = ReadDouble(m);
        return kHandled;
    case kSliderFlagSet:
        flag = m.value != 0;
        return kHandled;
    case kSliderOrientationSet:
        // Other orientations are ignored but still count as handled.
        if (m.value <= 1) {
            orientation = int32_t(m.value);
            Invalidate();
        }
        return kHandled;
    default:
        return LView::HandleEvent(m);
    }
}

uint32_t KRSliderView::OnInput(LTypedValue& m)
{
    int32_t x = 0, y = 0;
    m.GetPoint(&x, &y);
    switch (m.code) {
    case kLButtonDown:
    case kLButtonDblClk:
        dragging = true;
        // Capture keeps the moves coming when the pointer leaves the view. The fall-through then
        // treats the press as a move, so the thumb jumps to the clicked point at once.
        SetCapture(handle);
        [[fallthrough]];
    case kMouseMove: {
        if (!dragging)
            return kHandled;
        const double before = fraction;
        fraction = FractionAt(float(x), float(y));
        if (fraction != before) {
            InvalidateRect(ThumbBox(before).Union(ThumbBox(fraction)));
            // Reported after the fraction is stored, because the parent answers by asking for the
            // value. Moves that leave the fraction unchanged report nothing.
            if (LViewContainer* p = LiveParent())
                p->OnChildCommand(reportId, 0);
        }
        return kHandled;
    }
    case kLButtonUp:
        if (dragging) {
            dragging = false;
            ReleaseCapture();
        }
        return kHandled;
    default:
        return kNotHandled;
    }
}

// ---- the dialog ----

KRNumberSliderDialog::KRNumberSliderDialog(const char* labelText, const char* titleText, double low, double high,
                                           double start)
    : minimum(low), maximum(std::max(low, high)), value(std::clamp(start, low, std::max(low, high)))
{
    snprintf(label, sizeof label, "%s", labelText ? labelText : "");
    snprintf(title, sizeof title, "%s", titleText ? titleText : "");
}

// The cast relies on BuildLayout having made this id with this type; the result is null while no
// such child exists.
KRNumberFieldView* KRNumberSliderDialog::Field()
{
    return static_cast<KRNumberFieldView*>(layoutOwner.FindChild(kNumberFieldViewId));
}

KRSliderView* KRNumberSliderDialog::Slider()
{
    return static_cast<KRSliderView*>(layoutOwner.FindChild(kNumberSliderViewId));
}

void KRNumberSliderDialog::BuildLayout()
{
    if (host)
        host->SetTitle(title);
    // The controls' own dark face, so that the label's light text shows.
    background = viewcolours::Rgb(0x22, 0x22, 0x28);
    const LViewBox none{0, 0, 0, 0};
    LViewLabel* text = AddLabelView(kNumberLabelViewId, none);
    SendViewText(text, kSetCaption, label);
    LTypedValue middle(kSetVerticalAlign, 1, 0);
    text->HandleEvent(middle);
    LView* views[] = {AddChild<KRNumberFieldView>(kNumberFieldViewId, none),
                      AddChild<KRSliderView>(kNumberSliderViewId, none)};
    // Minimum and maximum go first because the slider clamps the value to the range it has at that
    // moment.
    for (LView* v : views) {
        SendDouble(v, kNumberMinimumSet, minimum);
        SendDouble(v, kNumberMaximumSet, maximum);
        SendDouble(v, kNumberValueSet, value);
    }
    LViewButton* ok = AddButtonView(kCmdOK, none);
    SendViewText(ok, kSetCaption, "OK");
    SetAccentButtonColours(ok);
    SendViewText(AddButtonView(kCmdCancel, none), kSetCaption, "Cancel");
}

// Places the children that BuildLayout made with empty boxes. With a unit width of 8 and a dialog
// 520 wide, the field spans 264 to 368, the slider 376 to 504, Cancel 304 to 400 and OK 408 to
// 504. Nothing is placed until the units are positive.
void KRNumberSliderDialog::Layout()
{
    const float cw = float(UnitsToPixelsX(1.0f)), lh = float(UnitsToPixelsY(1.0f));
    if (cw <= 0 || lh <= 0)
        return;
    const float w = bounds.Width(), h = bounds.Height();
    const float left = 2 * cw, right = w - 2 * cw;
    const float rowH = lh * 1.4f, top = lh * 0.6f;
    auto find = [this](int32_t id) { return layoutOwner.FindChild(id); };
    const float fieldX = left + 31 * cw, fieldRight = fieldX + 13 * cw;
    PlaceView(find(kNumberLabelViewId), left, top, fieldX - cw, top + rowH);
    PlaceView(find(kNumberFieldViewId), fieldX, top, fieldRight, top + rowH);
    PlaceView(find(kNumberSliderViewId), fieldRight + cw, top, right, top + rowH);
    const float buttonW = 12 * cw, buttonBottom = h - lh * 0.6f, buttonTop = buttonBottom - rowH;
    PlaceView(find(kCmdOK), right - buttonW, buttonTop, right, buttonBottom);
    PlaceView(find(kCmdCancel), right - 2 * buttonW - cw, buttonTop, right - buttonW - cw, buttonBottom);
}

// The dialog's value is the one both controls follow: the control that reports is read and only
// the other one is written, so the text being typed is never reformatted under the caret.
void KRNumberSliderDialog::OnChildCommand(int32_t childId, uint64_t extra)
{
    if (childId == kNumberSliderViewId) {
        value = AskDouble(Slider(), kNumberValueGet, value);
        SendDouble(Field(), kNumberValueSet, value);
        return;
    }
    if (childId == kNumberFieldViewId) {
        // While typing, a number outside the range leaves the slider alone:
        // clamping each keystroke would turn "12" into the minimum at "1".
        // OK puts the clamped value back into the field.
        const double typed = AskDouble(Field(), kNumberValueGet, value);
        if (typed >= minimum && typed <= maximum && typed != value) {
            value = typed;
            SendDouble(Slider(), kNumberValueSet, value);
        }
        return;
    }
    LViewDialog::OnChildCommand(childId, extra);
}

// Reads the text itself rather than the field's stored number; text that does not parse falls back
// to the dialog's value. In a range of 1 to 10, "12" becomes 10 in the field, the slider and the
// result. It always returns true, so a bad entry is corrected instead of refused.
bool KRNumberSliderDialog::ValidateOK()
{
    KRNumberFieldView* field = Field();
    if (!field)
        return true;
    double typed = value;
    if (!StringToDouble(field->Text() ? field->Text()->TextUtf8().Text() : "", &typed))
        typed = value;
    const double clamped = std::clamp(typed, minimum, maximum);
    // The second test covers a field whose stored number differs from the text. After "12" was
    // typed and then replaced by text that does not parse, the field still holds 12 while the
    // dialog's value is 5, so 5 is sent.
    if (clamped != typed || clamped != AskDouble(field, kNumberValueGet, clamped))
        SendDouble(field, kNumberValueSet, clamped);
    if (clamped != value) {
        value = clamped;
        SendDouble(Slider(), kNumberValueSet, value);
    }
    return true;
}

// A null value pointer starts the dialog at the minimum and drops the result. When the dialog does
// not end with OK, the caller's number is left untouched.
bool RunNumberSliderDialog(LWindow* owner, const char* label, const char* title, double minimum, double maximum,
                           double* value)
{
    KRNumberSliderDialog dialog(label, title, minimum, maximum, value ? *value : minimum);
    if (!RunViewDialogModal(&dialog, owner, 65.0f, 5.0f))
        return false;
    if (value)
        *value = dialog.value;
    return true;
}
