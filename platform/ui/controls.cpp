/*
 * Applies program and user changes to labels, buttons, links, scrollers and sliders. The program's
 * setters store the state, ask for a redraw and report through ControlChanged, which reaches one
 * process-wide observer. User input takes another path: it runs an action or a tracking hook,
 * generally while holding a reference to the control.
 */
#include "platform/ui/controls.h"

#include "platform/ui/cursor.h"

#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/event_keys.h"

#include <algorithm>

namespace platform {

bool DrawsOnOneLine(const TextLabel& label)
{
    // Height is tested before any layout is built: a label 25 points high is never a one-line
    // label, however short its text.
    Rect bounds = label.Bounds();
    if (label.text.empty() || bounds.height > 24)
        return false;
    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = label.bold ? platform::Font::System(label.pointSize > 0 ? label.pointSize : platform::SystemFontSize(), true)
                            : platform::Font::Label(label.pointSize > 0 ? label.pointSize : platform::SystemFontSize());
    layout.SetStyle(style);
    // Clip keeps the text from wrapping, so the measured width is what the whole text needs and
    // can be compared with the bounds.
    layout.SetParagraphBreak(platform::LineBreak::Clip);
    layout.SetText(label.text);
    return layout.Measure().width <= bounds.width;
}

namespace {
// A function-local static is built on first use, so a control changed during static initialisation
// still finds a valid, empty observer.
ControlChangeObserver& Observer()
{
    static ControlChangeObserver observer;
    return observer;
}
} // namespace

void SetControlChangeObserver(ControlChangeObserver observer)
{
    Observer() = std::move(observer);
}

// The model is marked changed even when no observer is installed.
void ControlChanged(View* control)
{
    ModelChanged();
    if (Observer())
        Observer()(control);
}

void Button::SetEnabled(bool e)
{
    if (enabled == e)
        return;
    enabled = e;
    SetNeedsDisplay();
    ControlChanged(this);
}

void Button::PerformClick()
{
    if (!enabled || IsHiddenOrHasHiddenAncestor() || !action)
        return;
    // The action may remove the button from its parent; this reference keeps it alive until the
    // call returns.
    Ref<View> keep(this);
    action(this);
}

bool Button::PerformKeyEquivalent(const Event& e)
{
    if (!keyEquivalent.empty() && e.type == EventType::KeyDown && enabled && !IsHiddenOrHasHiddenAncestor()) {
        // Each char widens to one UTF-16 unit, which suits ASCII equivalents such as "\r".
        std::u16string key(keyEquivalent.begin(), keyEquivalent.end());
        if (e.charactersIgnoringModifiers == key) {
            PerformClick();
            // The key counts as handled even if the button has no action to run.
            return true;
        }
    }
    return View::PerformKeyEquivalent(e);
}

void Button::MouseUp(const Event& e)
{
    // Releasing outside the bounds cancels the click.
    if (Bounds().Contains(ConvertPointFromWindow(e.location)))
        PerformClick();
}

void ImageView::SetImage(std::shared_ptr<platform::Image> newImage)
{
    image = std::move(newImage);
    Rect f = Frame();
    // One zero dimension is enough to replace both: a 40 by 0 frame with a 32 by 32 image becomes
    // 32 by 32, at the same origin.
    if (image && (f.width == 0 || f.height == 0)) {
        platform::Size size = image->GetSize();
        SetFrame({f.x, f.y, size.width, size.height});
    }
    SetNeedsDisplay();
    ControlChanged(this);
}

void HyperLink::MouseDown(const Event&)
{
    if (!action)
        return;
    Ref<View> keep(this);
    action(this);
}

void HyperLink::UpdateTrackingAreas()
{
    // Areas made for earlier bounds must go first, or the link would keep reacting where it no
    // longer is.
    while (!TrackingAreas().empty())
        RemoveTrackingArea(TrackingAreas().back().get());
    AddTrackingArea(MakeRef<TrackingArea>(Bounds(), kTrackEnterExit | kTrackCursorUpdate | kTrackActiveAlways, this)
                        .get());
}

void HyperLink::CursorUpdate(const Event&)
{
    if (linkEnabled)
        Cursor::Set(Cursor::Kind::PointingHand);
}

// The pointer coming in is the first cursor update.
void HyperLink::MouseEntered(const Event& e)
{
    CursorUpdate(e);
}

void HyperLink::MouseExited(const Event&)
{
    Cursor::Set(Cursor::Kind::Arrow);
}

void Scroller::SetValue(double v)
{
    value = v;
    SetNeedsDisplay();
    ControlChanged(this);
}

void Scroller::SetKnobProportion(double p)
{
    knobProportion = p;
    SetNeedsDisplay();
    ControlChanged(this);
}

// Runs the action even if clamping leaves the value where it was. SetValue, by contrast, neither
// clamps nor runs the action.
void Scroller::PersonMoved(double v)
{
    if (!enabled)
        return;
    value = std::clamp(v, 0.0, 1.0);
    SetNeedsDisplay();
    if (action) {
        Ref<View> keep(this);
        action(this);
    }
}

void Slider::SetValue(double v)
{
    // Ordering the two ends lets a reversed range such as 100 to 0 work, since std::clamp needs
    // its lower bound first.
    value = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    SetNeedsDisplay();
    ControlChanged(this);
}

void Slider::SetRange(double low, double high)
{
    minValue = low;
    maxValue = high;
    // Setting the value again pulls it into the new range: 80 becomes 50 when the range shrinks to
    // 0..50.
    SetValue(value);
}

Rect Slider::KnobRect() const
{
    Rect b = Bounds();
    double span = maxValue - minValue;
    // An empty range puts the fraction at 0 instead of dividing by zero.
    double f = span != 0 ? (value - minValue) / span : 0;
    if (IsVertical()) {
        // The knob travels the length less its own thickness. A horizontal slider 200 long with a
        // 15 point knob has 185 of travel, so value 25 of 0..100 puts its left edge at 46.25.
        double travel = std::max(0.0, b.height - knobThickness);
        return {b.x, b.y + (1 - f) * travel, b.width, knobThickness};
    }
    double travel = std::max(0.0, b.width - knobThickness);
    return {b.x + f * travel, b.y, knobThickness, b.height};
}

// Inverse of KnobRect, measured at the knob's centre: in that example x = 53.75 gives (53.75 -
// 7.5) / 185 = 0.25, hence 25. Points beyond the ends give the end values.
double Slider::ValueAt(Point p) const
{
    Rect b = Bounds();
    double half = knobThickness / 2;
    double f = IsVertical() ? 1 - (p.y - b.y - half) / std::max(1.0, b.height - knobThickness)
                            : (p.x - b.x - half) / std::max(1.0, b.width - knobThickness);
    return minValue + std::clamp(f, 0.0, 1.0) * (maxValue - minValue);
}

void Slider::BeginTracking()
{
    if (!enabled || tracking_)
        return;
    Ref<View> keep(this);
    // Set before the hook, so IsTracking() is already true inside OnTrackBegin.
    tracking_ = true;
    OnTrackBegin();
}

void Slider::PersonSetValue(double v)
{
    double before = value;
    value = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    SetNeedsDisplay();
    // A drag that stays on one value, or past an end, does not repeat the hook.
    if (value != before) {
        Ref<View> keep(this);
        OnValueChanged();
    }
}

void Slider::EndTracking()
{
    if (!tracking_)
        return;
    Ref<View> keep(this);
    tracking_ = false;
    OnTrackEnd();
}

void Slider::SetEnabled(bool e)
{
    if (enabled == e)
        return;
    enabled = e;
    SetNeedsDisplay();
    ControlChanged(this);
}

void Slider::MouseDown(const Event& e)
{
    if (!enabled)
        return;
    // Tracking starts first so that OnTrackBegin precedes the OnValueChanged caused by the press
    // itself.
    BeginTracking();
    PersonSetValue(ValueAt(ConvertPointFromWindow(e.location)));
}

void Slider::MouseDragged(const Event& e)
{
    if (tracking_)
        PersonSetValue(ValueAt(ConvertPointFromWindow(e.location)));
}

void Slider::MouseUp(const Event&)
{
    EndTracking();
    ControlChanged(this);
}

} // namespace platform
