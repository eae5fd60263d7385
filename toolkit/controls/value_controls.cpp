/*
 * Builds value controls and lets callers drive them by view and numeric id instead of by pointer:
 * the static functions look the control up, and when it is missing, setters do nothing and getters
 * return 0. User input travels the other way, as a keyed command sent to the window the control
 * was made for. Slider and scroller values are doubles, so the set and get functions convert
 * between them and the caller's integers. A volume slider takes two calls, Create and then
 * Initialize, and its level functions have nothing to act on before the second.
 */
#include "toolkit/controls/value_controls.h"

#include "platform/ui/scroll_view.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/picture_ids.h"

#include <cmath>
#include <cstdio>

using namespace controls_detail;

namespace {

void ApplyDark(LWindow* window, platform::View* control)
{
    // MakeDark runs in both appearances; the pass over the subviews gets the control only when the
    // window is dark, and null otherwise.
    MakeDark(window, control);
    ApplyDarkThemeToSubviews(window->darkTheme ? control : nullptr, true);
}

std::shared_ptr<platform::Image> ResourceImage(int32_t id)
{
    // Resources are looked up by name, so the number is passed as decimal text. Sixteen bytes hold
    // the longest int32_t, 11 characters with its sign, plus the terminator.
    char name[16];
    std::snprintf(name, sizeof name, "%d", id);
    LGuiImage image;
    return image.LoadResourceBitmap(name) ? image.Image() : nullptr;
}

} // namespace

// Scroll bars.

LCocoaScrollBarImpl::LCocoaScrollBarImpl(platform::Rect frame, LWindow* window) : platform::Scroller(frame), pWindow(window)
{
    // The direction follows from the shape of the frame given at creation, so the two Create
    // functions differ mainly in their rectangles. A square frame counts as horizontal.
    vertical = frame.height > frame.width;
}

void LCocoaScrollBarImpl::setID(int32_t id)
{
    SetTag(id);
    // The lambda captures nothing and gets the bar back from its sender. The cast holds because
    // the action is installed on this object only.
    action = [](platform::Scroller* sender) {
        auto* bar = static_cast<LCocoaScrollBarImpl*>(sender);
        if (bar->pWindow)
            SendCommandWithKey(bar, &kCommandKeyScroll, bar->pWindow);
    };
}

void LScrollBar::CreateHorizontal(LWindow* window, int32_t id)
{
    if (!window || !window->view)
        return;
    auto bar = platform::MakeRef<LCocoaScrollBarImpl>(platform::Rect{0, -300, 500, platform::ScrollView::kScrollerWidth}, window);
    bar->setID(id);
    AddToWindow(window, bar.get());
    ApplyDark(window, bar.get());
}

void LScrollBar::CreateVertical(LWindow* window, int32_t id)
{
    if (!window || !window->view)
        return;
    auto bar = platform::MakeRef<LCocoaScrollBarImpl>(platform::Rect{0, 0, platform::ScrollView::kScrollerWidth, 500}, window);
    bar->setID(id);
    AddToWindow(window, bar.get());
    ApplyDark(window, bar.get());
}

// Sets the range to 0..n. The knob's size is not recalculated here but in SetPageSize, from the
// range in force at that moment, so call SetPageSize after this.
void LScrollBar::SetRange(platform::View* view, int32_t id, int32_t n)
{
    if (auto* bar = Find<LCocoaScrollBarImpl>(view, id)) {
        bar->minValue = 0;
        bar->maxValue = n;
    }
}

void LScrollBar::SetPageSize(platform::View* view, int32_t id, int32_t page)
{
    auto* bar = Find<LCocoaScrollBarImpl>(view, id);
    if (!bar)
        return;
    bar->thumbSize = page;
    // An empty range has no share to show; the knob then fills the bar.
    int32_t span = bar->maxValue - bar->minValue;
    // The knob's share of the bar: a page of 50 in a range of 0 to 200 gives 0.25.
    bar->SetKnobProportion(span != 0 ? double(page) / span : 1.0);
}

int32_t LScrollBar::GetPageSize(platform::View* view, int32_t id)
{
    auto* bar = Find<LCocoaScrollBarImpl>(view, id);
    return bar ? bar->thumbSize : 0;
}

void LScrollBar::SetPos(platform::View* view, int32_t id, int32_t pos)
{
    auto* bar = Find<LCocoaScrollBarImpl>(view, id);
    if (!bar)
        return;
    pos = std::max(bar->minValue, std::min(pos, bar->maxValue));
    // The value runs from 0 to 1 over the range less one page, because the last page starts that
    // far down. With range 0 to 200 and page 50, position 75 becomes 75 / 150 = 0.5. When the page
    // fills the range there is nowhere to scroll, and the value stays as it was.
    int32_t divisor = bar->maxValue - bar->minValue - bar->thumbSize;
    if (divisor == 0)
        return;
    bar->SetValue(double(pos - bar->minValue) / divisor);
}

int32_t LScrollBar::GetPos(platform::View* view, int32_t id)
{
    auto* bar = Find<LCocoaScrollBarImpl>(view, id);
    if (!bar)
        return 0;
    // The inverse of SetPos: 0.5 * (200 - 0 - 50) gives 75 again. Fractions left by dragging are
    // cut off, not rounded.
    return bar->minValue + int32_t(std::trunc(bar->value * (bar->maxValue - bar->minValue - bar->thumbSize)));
}

void LScrollBar::SetCommand(platform::View* view, int32_t id, int32_t command)
{
    // The key must match the one the action in setID sends with, kCommandKeyScroll.
    if (auto* bar = Find<LCocoaScrollBarImpl>(view, id))
        SetCommandId(bar, command, &kCommandKeyScroll);
}

// Track bars.

LCocoaTrackBarImpl::LCocoaTrackBarImpl(platform::Rect frame, LWindow* window) : platform::Slider(frame), pWindow(window)
{
    tickMarks = 10;
}

LCocoaTrackBarImpl::~LCocoaTrackBarImpl()
{
    // A bar destroyed in the middle of a drag gets no OnTrackEnd, so the bubble is taken down here
    // as well.
    if (tip_)
        tip_->hide();
}

void LCocoaTrackBarImpl::OnTrackBegin()
{
    // Comes before the command, so an edit control has been dealt with by the time the window
    // hears of the drag. It runs even for a bar without a window.
    LoseEditControlFocus(this);
    if (pWindow)
        SendCommandWithKey(this, &kCommandKeyTrackBegin, pWindow);
}

void LCocoaTrackBarImpl::OnValueChanged()
{
    if (!pWindow)
        return;
    // The bubble is refreshed before the command goes out, so it is up to date while the window
    // handles the change.
    if (showToolTip)
        UpdateTip();
    SendCommandWithKey(this, &kCommandKeyTrackBar, pWindow);
}

void LCocoaTrackBarImpl::OnTrackEnd()
{
    if (tip_)
        tip_->hide();
    if (pWindow)
        SendCommandWithKey(this, &kCommandKeyTrackEnd, pWindow);
}

// The value in a bubble pointing at the middle of the knob's lower edge.
void LCocoaTrackBarImpl::UpdateTip()
{
    // Value changes outside a drag show no bubble, and without a window there is nothing to place
    // it against.
    if (!IsTracking() || !GetWindow())
        return;
    if (!tip_)
        tip_ = platform::MakeRef<LCocoaTooltipImpl>("", true);
    // The one bubble is reused for all drags. It is hidden while its parent, text and place
    // change, and shown again only when all three are set.
    tip_->hide();
    tip_->setParentWindow(GetWindow());
    char text[32];
    std::snprintf(text, sizeof text, "%ld", long(value));
    tip_->setText(text);
    // The bubble is placed in screen coordinates, so the knob's rectangle goes from view to window
    // to screen.
    platform::Rect knob = GetWindow()->ConvertRectToScreen(ConvertRectToWindow(KnobRect()));
    tip_->moveToScreenPoint({knob.x + knob.width * 0.5, knob.y + knob.height});
    tip_->show();
}

namespace {

// The caller gets a plain pointer that owns nothing. The local reference ends on return, so the
// bar depends on AddToWindow having placed it in the window.
LCocoaTrackBarImpl* MakeTrackBar(LWindow* window, int32_t id, const LTrackBarFlags& flags, platform::Rect frame)
{
    auto bar = platform::MakeRef<LCocoaTrackBarImpl>(frame, window);
    bar->setID(id);
    bar->showToolTip = flags.showToolTip != 0;
    AddToWindow(window, bar.get());
    return bar.get();
}

// Mirrors the value of a vertical bar within its range: in 0 to 100, 30 becomes 70, and 70 becomes
// 30 again. Being its own inverse, it serves both SetValue and GetValue. It uses the current
// limits, so set the range before the value.
double TrackValue(const LCocoaTrackBarImpl* bar, double v)
{
    return bar->IsVertical() ? bar->maxValue + bar->minValue - v : v;
}

} // namespace

void LTrackBar::Create(LWindow* window, int32_t id, const LTrackBarFlags& flags)
{
    if (!window || !window->view)
        return;
    ApplyDark(window, MakeTrackBar(window, id, flags, {0, -300, 500, 20}));
}

void LTrackBar::CreateAt(LWindow* window, int32_t id, const LTrackBarFlags& flags, int x, int y, int width)
{
    if (!window || !window->view)
        return;
    // The line height is in pixels; the rectangle is in points.
    double height = RoundAddHalfTruncate(window->charHeightPixels * 1.29) / Scale(window);
    // With a line height of 32 pixels at scale 2, 32 * 1.29 = 41.28 rounds to 41 pixels, which is
    // 20.5 points.
    platform::Rect r = AlignToBacking({double(x), double(y), double(width), height}, Scale(window));
    auto* bar = MakeTrackBar(window, id, flags, r);
    bar->SetRange(0, 100);
    ApplyDark(window, bar);
}

void LTrackBar::CreateVertical(LWindow* window, int32_t id, const LTrackBarFlags& flags)
{
    if (!window || !window->view)
        return;
    MakeTrackBar(window, id, flags, {0, 0, 20, 500});
}

void LTrackBar::CreateEffectSlider(LWindow* window)
{
    // Default flags leave showToolTip at 0, so this slider is dragged without a bubble.
    Create(window, 7001, LTrackBarFlags{});
}

void LTrackBar::SetRange(platform::View* view, int32_t id, int32_t low, int32_t high)
{
    if (auto* bar = Find<LCocoaTrackBarImpl>(view, id))
        bar->SetRange(low, high);
}

void LTrackBar::SetValue(platform::View* view, int32_t id, int32_t value)
{
    if (auto* bar = Find<LCocoaTrackBarImpl>(view, id))
        bar->SetValue(TrackValue(bar, value));
}

int32_t LTrackBar::GetValue(platform::View* view, int32_t id)
{
    auto* bar = Find<LCocoaTrackBarImpl>(view, id);
    // The cut to a whole number comes after the mirroring: a vertical bar of 0 to 100 standing at
    // 30.4 gives 69.6 and returns 69.
    return bar ? int32_t(std::trunc(TrackValue(bar, bar->value))) : 0;
}

void LTrackBar::SetKnobThickness(platform::View* view, int32_t id)
{
    if (auto* bar = Find<LCocoaTrackBarImpl>(view, id))
        bar->knobThickness = 15;
}

void LTrackBar::SetCommand(platform::View* view, int32_t id, int32_t command)
{
    if (auto* bar = Find<LCocoaTrackBarImpl>(view, id))
        SetCommandId(bar, command, &kCommandKeyTrackBar);
}

void LTrackBar::SetChangeCommand(platform::View* view, int32_t id, int32_t command)
{
    // The same setting as SetCommand under a second name; both write to kCommandKeyTrackBar.
    SetCommand(view, id, command);
}

// The volume slider.

void LCocoaVolumeSliderImpl::initializeControl(LWindow* window, int32_t iconVolMin, int32_t iconVolMax)
{
    // The view must already carry its tag, since the tag is read below as the command id.
    // LVolumeSlider::Create sets it before the view joins the window.
    slider_ = platform::MakeRef<LCocoaTrackBarImpl>(platform::Rect{0, -300, 500, 23}, window);
    // The inner bar reports under the volume slider's id.
    SetCommandId(slider_.get(), int32_t(Tag()), &kCommandKeyTrackBar);
    slider_->tickMarks = 0;
    slider_->SetRange(0, 100);
    slider_->continuous = true;
    slider_->showToolTip = true;
    low_ = platform::MakeRef<platform::ImageView>(platform::Rect{0, 0, 23, 23});
    high_ = platform::MakeRef<platform::ImageView>(platform::Rect{0, 0, 23, 23});
    // A picture that fails to load leaves its icon view blank, but the view still takes up its 23
    // points.
    if (auto image = ResourceImage(iconVolMin))
        low_->image = image;
    if (auto image = ResourceImage(iconVolMax))
        high_->image = image;
    AddSubview(low_.get());
    AddSubview(slider_.get());
    AddSubview(high_.get());
    // Frames set before this point were not laid out, because the children did not exist yet, so
    // the current frame is applied now.
    Layout();
    platform::ControlChanged(this);
}

void LCocoaVolumeSliderImpl::SetFrame(const platform::Rect& frame)
{
    platform::View::SetFrame(frame);
    Layout();
}

// The icons keep 23 points each; the bar takes the rest between them.
void LCocoaVolumeSliderImpl::Layout()
{
    // SetFrame can arrive before initializeControl has made the children.
    if (!slider_)
        return;
    // Takes off two icons of 23 and the gap of 5 after the left one. A width of 500 leaves 449:
    // the bar runs from 28 to 477 and the right icon from 477 to 500.
    double w = std::trunc(Frame().width - 46 - 5);
    low_->SetFrame({0, 0, 23, 23});
    slider_->SetFrame({low_->Frame().width + 5, 0, w, 23});
    high_->SetFrame({w + 28, 0, 23, 23});
    platform::ControlChanged(slider_.get());
}

int LCocoaVolumeSliderImpl::minimumWidthPoints() const
{
    // Counts the two icons alone, 46 points, without the gap or any length for the bar; 0 before
    // initializeControl.
    return low_ && high_ ? int(low_->Frame().width + high_->Frame().width) : 0;
}

void LCocoaVolumeSliderImpl::setEnabled(bool enabled)
{
    // Only the inner bar changes state. Before initializeControl the call has no effect and is not
    // remembered.
    if (slider_)
        slider_->SetEnabled(enabled);
}

void LVolumeSlider::Create(LWindow* window, int32_t id)
{
    if (!window || !window->view)
        return;
    auto view = platform::MakeRef<LCocoaVolumeSliderImpl>(platform::Rect{0, -300, 500, 30});
    view->SetTag(id);
    AddToWindow(window, view.get());
}

void LVolumeSlider::Initialize(LWindow* window, int32_t id)
{
    // Call this once per view, after Create: each call builds a new bar and pair of icons and adds
    // them as subviews.
    if (auto* view = Find<LCocoaVolumeSliderImpl>(window, id))
        view->initializeControl(window, pictures::kVolumeLow, pictures::kVolumeHigh);
}

void LVolumeSlider::SetLevel(platform::View* view, int32_t id, int32_t level)
{
    // The inner bar is null until Initialize has run. Levels are on its scale of 0 to 100.
    if (auto* v = Find<LCocoaVolumeSliderImpl>(view, id); v && v->slider())
        v->slider()->SetValue(level);
}

int32_t LVolumeSlider::GetLevel(platform::View* view, int32_t id)
{
    auto* v = Find<LCocoaVolumeSliderImpl>(view, id);
    // A result of 0 can mean silence, an unknown id or a slider not yet initialized.
    return v && v->slider() ? int32_t(std::trunc(v->slider()->value)) : 0;
}

// Group boxes.

void LGroup::CreateAt(LWindow* window, int32_t id, const char* title, int x, int y, int width, int height)
{
    if (!window || !window->view)
        return;
    platform::Rect r = AlignToBacking({double(x), double(y), double(width), double(height)}, Scale(window));
    auto box = platform::MakeRef<LCocoaGroupImpl>(r);
    box->SetTag(id);
    box->title = title ? title : "";
    // Below with no sibling named puts the box under all the views already there, so it does not
    // cover the controls it surrounds.
    window->view->AddSubview(box.get(), platform::View::Place::Below, nullptr);
    platform::ControlChanged(box.get());
    MakeDark(window, box.get());
    LRadioButtonGroup::Begin(window);
}

void LGroup::Create(LWindow* window, int32_t id, const char* title)
{
    // The box starts with an empty rectangle, so it has no area until its frame is set.
    CreateAt(window, id, title, 0, 0, 0, 0);
}

void LGroup::SetTitle(platform::View* view, int32_t id, const char* title)
{
    // Looks for the base GroupBox type, so boxes that are not LCocoaGroupImpl are found too.
    if (auto* box = Find<platform::GroupBox>(view, id)) {
        box->title = title ? title : "";
        box->SetNeedsDisplay();
        platform::ControlChanged(box);
    }
}
