// The dark appearance of steppers, numeric inputs, track bars (with the
// gradient and hue fillings of colour pickers) and scroll bars.

#include "platform/graphics/canvas.h"
#include "platform/graphics/colour.h"
#include "toolkit/controls/dark/dark_records.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/gui_image.h"

#include <algorithm>
#include <cmath>

namespace {

// Each key is told apart by its address, so these need to be separate objects though their values
// are equal.
const char kStepperKey = 0;
const char kGradientStartKey = 0;
const char kGradientEndKey = 0;
const char kHueFillingKey = 0;

// The exact set of options also identifies the stepper's own tracking area: UpdateTrackingAreas
// and the enter and exit handlers compare against it. Changing it in one place only would break
// that match.
constexpr uint32_t kDarkTracking = platform::kTrackEnterExit | platform::kTrackMoved | platform::kTrackActiveInKeyWindow |
                                   platform::kTrackInVisibleRect;

platform::Colour Opaque(uint8_t r, uint8_t g, uint8_t b)
{
    return {r * kChannelScale, g * kChannelScale, b * kChannelScale, 1};
}

// Puts a colour into one associated value as 0xRRGGBB: 32, 64, 128 becomes 0x204080. Unpack
// reverses it, its casts dropping the bits above each byte.
uint64_t Pack(const LGuiColor& c)
{
    return (uint64_t(c.rgb.Red8()) << 16) | (uint64_t(c.rgb.Green8()) << 8) | c.rgb.Blue8();
}

platform::Colour Unpack(uint64_t v)
{
    return Opaque(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
}

// The group box and scroll bar draw only in a window that is still there.
LWindow* ValidParentWindow(const platform::View* v)
{
    LWindow* w = FindParentWindow(v);
    return w && w->view && w->view->GetWindow() && w->IsAlive() ? w : nullptr;
}

} // namespace

// Stepper.

LCocoaStepperImpl::~LCocoaStepperImpl()
{
    // Runs this class's version even for a derived object, as calls in a destructor do. It also
    // runs for steppers that were never dark, so unbinding must cope with no record.
    DeallocDarkTheme();
}

void LCocoaStepperImpl::EnableDarkThemeForView(bool on)
{
    if (on) {
        // The record holds the hover and press flags and the two halves, and exists only while the
        // stepper is dark. The two image calls just fill the cache, so that the first drawing
        // needn't load them.
        BindDarkStateRecord(this, &kStepperKey);
        DarkThemeImage(645);
        DarkThemeImage(644);
    } else {
        UnbindDarkStateRecord(this, &kStepperKey);
    }
    // Relies on EnableDarkTheme having stored the flag already, as it decides whether an area is
    // added.
    UpdateTrackingAreas();
    SetNeedsDisplay();
}

void LCocoaStepperImpl::DeallocDarkTheme()
{
    UnbindDarkStateRecord(this, &kStepperKey);
}

void LCocoaStepperImpl::SetFrame(const platform::Rect& frame)
{
    // The base class goes first so that Bounds() gives the new size to the halves below.
    platform::Stepper::SetFrame(frame);
    handleFrameChangeDarkTheme();
}

LDarkStateRecord* LCocoaStepperImpl::darkStateRecord() const
{
    return DarkStateRecord(this, &kStepperKey);
}

void LCocoaStepperImpl::handleFrameChangeDarkTheme()
{
    if (LDarkStateRecord* rec = DarkStateRecord(this, &kStepperKey)) {
        platform::Rect b = Bounds();
        // In view points, as the mouse code needs, not in the pixels used for drawing. The halves
        // meet exactly: a height of 27 gives 13.5 each, the lower starting at 13.5.
        rec->upperHalf = {b.x, b.y, b.width, b.height / 2};
        rec->lowerHalf = {b.x, b.y + b.height / 2, b.width, b.height / 2};
    }
}

void LCocoaStepperImpl::UpdateTrackingAreas()
{
    auto areas = TrackingAreas(); // a copy: removing changes the list
    // Old areas go first, so repeated calls don't pile them up and a light stepper ends with none.
    for (auto& area : areas)
        if (area->Options() == kDarkTracking)
            RemoveTrackingArea(area.get());
    if (IsDarkThemeEnabled(this))
        AddTrackingArea(platform::MakeRef<platform::TrackingArea>(Bounds(), kDarkTracking, this).get());
}

namespace {

// Clears the four flags, then sets the hover (or press) flag of the half
// under the event.
void TrackStepperHalves(LCocoaStepperImpl* stepper, const platform::Event& e, bool press)
{
    LDarkStateRecord* rec = DarkStateRecord(stepper, &kStepperKey);
    if (!rec)
        return;
    // The event is in window coordinates, while the halves are in the view's own.
    platform::Point p = stepper->ConvertPointFromWindow(e.location);
    // Clearing first leaves at most one flag set, so moving from one half to the other can't leave
    // both lit. A press therefore also removes the hover.
    rec->upPressed = rec->downPressed = rec->upHovered = rec->downHovered = false;
    stepper->SetNeedsDisplay();
    if (rec->upperHalf.Contains(p))
        (press ? rec->upPressed : rec->upHovered) = true;
    else if (rec->lowerHalf.Contains(p))
        (press ? rec->downPressed : rec->downHovered) = true;
    else
        return;
    stepper->SetNeedsDisplay();
}

} // namespace

void LCocoaStepperImpl::MouseDown(const platform::Event& e)
{
    // The press flag is set before the base class handles the event, so drawing done during that
    // call can show it.
    if (IsDarkThemeEnabled(this))
        TrackStepperHalves(this, e, true);
    platform::Stepper::MouseDown(e);
}

void LCocoaStepperImpl::MouseUp(const platform::Event& e)
{
    // Passing false turns the press into a hover if the pointer is still over a half.
    if (IsDarkThemeEnabled(this))
        TrackStepperHalves(this, e, false);
    platform::Stepper::MouseUp(e);
}

void LCocoaStepperImpl::MouseMoved(const platform::Event& e)
{
    if (IsDarkThemeEnabled(this))
        TrackStepperHalves(this, e, false);
    platform::Stepper::MouseMoved(e);
}

void LCocoaStepperImpl::MouseEntered(const platform::Event& e)
{
    // Events from other tracking areas must not change the hover state.
    if (IsDarkThemeEnabled(this) && e.trackingArea && e.trackingArea->Options() == kDarkTracking)
        TrackStepperHalves(this, e, false);
    platform::Stepper::MouseEntered(e);
}

void LCocoaStepperImpl::MouseExited(const platform::Event& e)
{
    if (IsDarkThemeEnabled(this) && e.trackingArea && e.trackingArea->Options() == kDarkTracking)
        if (LDarkStateRecord* rec = DarkStateRecord(this, &kStepperKey)) {
            // The pointer has left, so the flags are cleared without looking for a half.
            rec->upPressed = rec->downPressed = rec->upHovered = rec->downHovered = false;
            SetNeedsDisplay();
        }
    platform::Stepper::MouseExited(e);
}

bool LCocoaStepperImpl::DrawsOverWidget() const
{
    return IsDarkThemeEnabled(this);
}

void LCocoaStepperImpl::DrawRect(const platform::Rect&, platform::Canvas* ctx)
{
    // The leading :: is needed because the member of the same name hides the free function. That
    // function converts to pixels and comes back to the member through the hook. The whole bounds
    // are drawn, whatever part was asked for.
    if (ctx && IsDarkThemeEnabled(this))
        ::DrawRectDarkTheme(this, Bounds(), *ctx);
}

void LCocoaStepperImpl::DrawRectDarkTheme(const LRectangle& r, platform::Canvas& ctx)
{
    LDarkStateRecord* rec = DarkStateRecord(this, &kStepperKey);
    LWindow* window = DarkRecordWindow(rec);
    // Sizes below are multiples of the window's character width, so nothing can be laid out
    // without a window.
    if (!window)
        return;
    const float cw = window->charWidthPixels;
    const int W = r.right - r.left, H = r.bottom - r.top;
    const int aw = DarkThemeSize(1.375, cw), ah = DarkThemeSize(2.625, cw);
    // Centres the body. With a character width of 8, aw is 11 and ah 21; in a 20 x 24 area mx is 4
    // and my 1, so the body is 12 x 22, an odd remainder going to it. A narrower area keeps a 1
    // pixel side margin.
    const int mx = W > aw ? (W - aw) / 2 : 1, my = H > ah ? (H - ah) / 2 : 0;
    LRectangle b{r.left + mx, r.top + my, r.right - mx, r.bottom - my};
    // An odd height gives the extra pixel to the lower half.
    const int mid = b.top + (b.bottom - b.top) / 2;
    LRectangle up{b.left, b.top, b.right, mid}, down{b.left, mid, b.right, b.bottom};
    const float radius = float(DarkThemeSize(0.25, cw));
    DarkThemeFillRect(ctx, b, dark::GreyAlpha(64), radius);
    // One pixel larger to the right and down, and drawn before the black outline, so it shows as a
    // lighter edge on those two sides.
    DarkThemeStrokeRect(ctx, {b.left, b.top, b.right + 1, b.bottom + 1}, dark::Grey(75), radius);
    DarkThemeStrokeRect(ctx, b, dark::Grey(0), radius);
    const bool enabled = DarkControlEnabled(this);
    if (enabled) {
        // The rounded clip keeps the gradients out of the corners. A disabled stepper skips them
        // and keeps the flat grey 64.
        ctx.SaveState();
        DarkThemeAddRoundedRectPath(ctx, b, radius);
        ctx.Clip();
        auto half = [&](const LRectangle& part, bool hovered, bool pressed) {
            if (hovered)
                DarkThemeDrawVerticalGradient(ctx, part, dark::Grey(125), dark::Grey(75));
            else if (pressed)
                DarkThemeDrawVerticalGradient(ctx, part, dark::Grey(64), dark::Grey(92));
            else
                DarkThemeDrawVerticalGradient(ctx, part, dark::Grey(92), dark::Grey(64));
        };
        // Each half's gradient stays inside it.
        ctx.SaveState();
        ctx.ClipToRect({double(up.left), double(up.top), double(up.right - up.left), double(up.bottom - up.top)});
        half(up, rec->upHovered, rec->upPressed);
        ctx.RestoreState();
        // Saved again for the lower half; without restoring in between, its clip would be
        // intersected with the upper one and leave nothing to draw.
        ctx.SaveState();
        ctx.ClipToRect(
            {double(down.left), double(down.top), double(down.right - down.left), double(down.bottom - down.top)});
        half(down, rec->downHovered, rec->downPressed);
        ctx.RestoreState();
        ctx.RestoreState();
    }
    const LGuiImage* upArrow = DarkThemeImage(645);
    const LGuiImage* downArrow = DarkThemeImage(644);
    // Both arrows are drawn or neither.
    if (upArrow && downArrow) {
        const int a = DarkThemeSize(0.75, cw);
        // Each arrow keeps its a x a size where the halves are odd.
        const int ix = (b.right - b.left - a) / 2;
        // With a character width of 8 and halves 11 high, a is 6 and the offset (11 - 6) / 2 = 2.
        const int iyUp = (up.bottom - up.top - a) / 2, iyDown = (down.bottom - down.top - a) / 2;
        DarkThemeDrawImage(ctx, upArrow, {up.left + ix, up.top + iyUp, up.left + ix + a, up.top + iyUp + a});
        DarkThemeDrawImage(ctx, downArrow,
                           {down.left + ix, down.top + iyDown, down.left + ix + a, down.top + iyDown + a});
    }
    // Drawn last so that it dims the arrows too, and with the body's radius, which
    // DarkThemeFillVeil doesn't offer.
    if (!enabled)
        DarkThemeFillRect(ctx, b, dark::GreyAlpha(dark::kVeil, dark::kVeilAlpha), radius);
}

// Numeric input.

void LCocoaInputUpDownImpl::EnableDarkThemeForView(bool on)
{
    // Each part gets its own flag and may refuse it; a null part is ignored by EnableDarkTheme.
    EnableDarkTheme(textField.get(), on);
    EnableDarkTheme(stepper.get(), on);
}

// Track bar.

void LCocoaTrackBarImpl::EnableDarkThemeForView(bool on)
{
    // The dark bar has no tick marks; turning dark off always sets 10, whatever was there before.
    tickMarks = on ? 0 : 10;
    if (on)
        DarkThemeImage(650);
    SetNeedsDisplay();
    platform::ControlChanged(this);
}

void LCocoaTrackBarImpl::setGradientStartingColor(const LGuiColor& start, const LGuiColor& end)
{
    // Black packs to 0, so the drawing asks HasAssociation, not whether the value is nonzero. The
    // colours may be set while the bar is light.
    SetAssociatedValue(&kGradientStartKey, Pack(start));
    SetAssociatedValue(&kGradientEndKey, Pack(end));
    SetNeedsDisplay();
}

void LCocoaTrackBarImpl::enableHueFilling(bool on)
{
    // While on, this takes precedence over a gradient, which stays stored and returns when it is
    // turned off.
    SetAssociatedValue(&kHueFillingKey, on ? 1 : 0);
    SetNeedsDisplay();
}

bool LCocoaTrackBarImpl::DrawsOverWidget() const
{
    return IsDarkThemeEnabled(this);
}

void LCocoaTrackBarImpl::DrawRect(const platform::Rect&, platform::Canvas* ctx)
{
    if (ctx && IsDarkThemeEnabled(this))
        ::DrawRectDarkTheme(this, Bounds(), *ctx);
}

void LCocoaTrackBarImpl::DrawRectDarkTheme(const LRectangle&, platform::Canvas& ctx)
{
    // The bar and the knob are laid out in points.
    const double s = DarkBackingScale(this);
    ctx.SaveState();
    // Undoes the 1 / s scaling applied by the free DrawRectDarkTheme, which is why the pixel
    // rectangle passed in goes unused.
    ctx.Scale(s, s);
    const platform::Rect bar = Bounds();
    // A groove 6 points high, inset 8 at each end: bounds of 100 x 21 at the origin give 8, 7, 92,
    // 13. The radius of 3 is half the height, so the ends are round.
    const LRectangle path{int(bar.x + 8), int(bar.y + bar.height / 2 - 3), int(bar.x + bar.width - 8),
                          int(bar.y + bar.height / 2 + 3)};
    auto addPath = [&] { DarkThemeAddRoundedRectPath(ctx, path, 3); };
    // One device pixel at any scale.
    ctx.SetLineWidth(1 / s);
    addPath();
    ctx.SetStrokeColour(Opaque(32, 32, 32));
    ctx.Stroke();
    if (AssociatedValue(&kHueFillingKey)) {
        ctx.SaveState();
        addPath();
        ctx.Clip();
        // Columns span the full width, not just the groove, so the clip hides the first and last
        // few: with a width of 100, those below 8 and from 92 on.
        const int columns = int(bar.width);
        for (int i = 0; i < columns; ++i) {
            uint8_t rgb[3];
            DarkThemeHueColumn(i, columns, rgb);
            ctx.SetFillColour(Opaque(rgb[0], rgb[1], rgb[2]));
            ctx.FillRect({double(i), bar.y, 1, bar.height});
        }
        ctx.RestoreState();
    } else if (HasAssociation(&kGradientStartKey) && HasAssociation(&kGradientEndKey)) {
        ctx.SaveState();
        addPath();
        ctx.Clip();
        // Runs from one end of the groove to the other, so both end colours fall inside it, unlike
        // the hue columns.
        ctx.DrawShading(platform::Shading::Axial({double(path.left), 0}, {double(path.right), 0},
                                                 Unpack(AssociatedValue(&kGradientStartKey)),
                                                 Unpack(AssociatedValue(&kGradientEndKey))));
        ctx.RestoreState();
    } else {
        addPath();
        ctx.SetFillColour(Opaque(64, 64, 64));
        ctx.Fill();
    }
    if (!IsEnabled()) {
        platform::Colour veil{75 * kChannelScale, 75 * kChannelScale, 75 * kChannelScale, 150 / 255.0};
        ctx.SetStrokeColour(veil);
        ctx.SetFillColour(veil);
        // The veil is both stroked and filled so that the outline dims with the groove. The path
        // is built again for each.
        addPath();
        ctx.Stroke();
        addPath();
        ctx.Fill();
    }
    // The knob image in an 11 x 13 point area at the centre of the knob,
    // moved 5 points down.
    if (const LGuiImage* knob = DarkThemeImage(650)) {
        platform::Rect k = KnobRect();
        k.y += 5;
        double kx = k.x + (k.width - 11) / 2, ky = k.y + (k.height - 13) / 2;
        const platform::Rect area{kx, ky, 11, 13};
        // A disabled knob is drawn after the veil and so dims by its own opacity, which equals the
        // veil's 150 / 255.
        ctx.DrawImage(*knob->Image(), area, {}, IsEnabled() ? 1.0 : 0.5882353, platform::CompositeOp::SourceOver,
                      true);
    }
    ctx.RestoreState();
}

// Scroll bar.

platform::Rect LCocoaScrollBarImpl::KnobRect() const
{
    platform::Rect b = Bounds();
    double length = vertical ? b.height : b.width;
    double thickness = vertical ? b.width : b.height;
    // The knob is at least as long as the bar is thick, but never longer than the bar, hence the
    // maximum before the minimum. With a length of 200, a thickness of 15 and a proportion of
    // 0.05, 10 is raised to 15.
    double knob = std::clamp(knobProportion, 0.0, 1.0) * length;
    knob = std::min(length, std::max(knob, thickness));
    // The value covers only the free length, so 1 puts the knob's end at the bar's end. In that
    // example 0.5 gives 92.5.
    double at = std::clamp(value, 0.0, 1.0) * (length - knob);
    return vertical ? platform::Rect{b.x, b.y + at, b.width, knob} : platform::Rect{b.x + at, b.y, knob, b.height};
}

void LCocoaScrollBarImpl::EnableDarkThemeForView(bool)
{
    // No state to set up: drawing checks the view's flag itself.
    SetNeedsDisplay();
}

bool LCocoaScrollBarImpl::DrawsOverWidget() const
{
    return IsDarkThemeEnabled(this);
}

void LCocoaScrollBarImpl::DrawRect(const platform::Rect&, platform::Canvas* ctx)
{
    if (ctx && IsDarkThemeEnabled(this))
        ::DrawRectDarkTheme(this, Bounds(), *ctx);
}

void LCocoaScrollBarImpl::DrawRectDarkTheme(const LRectangle& r, platform::Canvas& ctx)
{
    LWindow* window = ValidParentWindow(this);
    if (!window)
        return;
    DarkThemeFillRect(ctx, r, dark::GreyAlpha(64), 0);
    DarkThemeStrokeRect(ctx, r, dark::Grey(dark::kOutline), 0);
    // A disabled bar shows only its trough.
    if (!enabled)
        return;
    const double s = DarkBackingScale(this);
    // KnobRect is in points, while r and the canvas are in pixels.
    platform::Rect k = KnobRect();
    if (s > 1.0)
        k = {k.x * s, k.y * s, k.width * s, k.height * s};
    LRectangle knob{int(k.x), int(k.y), int(k.x + k.width), int(k.y + k.height)};
    const int radius = DarkThemeSize(0.25, window->charWidthPixels);
    // The knob is inset by 1 pixel along the bar and by the radius across it. The direction comes
    // from the shape of r, and a square counts as horizontal.
    if (r.right - r.left >= r.bottom - r.top)
        knob = {knob.left + 1, knob.top + radius, knob.right - 1, knob.bottom - radius};
    else
        knob = {knob.left + radius, knob.top + 1, knob.right - radius, knob.bottom - 1};
    DarkThemeFillRect(ctx, knob, dark::GreyAlpha(100), float(radius));
    DarkThemeStrokeRect(ctx, knob, dark::Grey(48), float(radius));
}
