// The dark appearance of static texts (their colours), text inputs, group
// boxes and separators.

#include "platform/graphics/canvas.h"
#include "platform/graphics/colour.h"
#include "platform/graphics/font.h"
#include "platform/ui/controls.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/dark/dark_records.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/outline_view.h"
#include "toolkit/controls/text_static.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// A window still in place: its view is in a window, and it is not being destroyed.
LWindow* ValidParentWindow(const platform::View* v)
{
    LWindow* w = FindParentWindow(v);
    return w && w->view && w->view->GetWindow() && w->IsAlive() ? w : nullptr;
}

bool SameBytes(const platform::TextLabel& label, int r, int g, int b)
{
    // Rounding absorbs the floating-point error of storing a byte as a fraction, so a colour
    // written by SetTextBytes compares equal to the same bytes later.
    auto byte = [](double c) { return int(std::lround(c * 255)); };
    return byte(label.textRed) == r && byte(label.textGreen) == g && byte(label.textBlue) == b;
}

void SetTextBytes(platform::TextLabel& label, int r, int g, int b)
{
    label.hasTextColor = true;
    label.textRed = r * kChannelScale;
    label.textGreen = g * kChannelScale;
    label.textBlue = b * kChannelScale;
}

} // namespace

// Recolours a label only if it has no colour of its own or shows one of the standard colours: the
// theme's normal text or the disabled grey. A label set to 255, 0, 0 keeps its red when disabled
// or enabled. A null label is ignored.
void SetStaticTextEnabledDarkTheme(platform::TextLabel* label, bool enabled)
{
    if (!label)
        return;
    const int grey = dark::kDisabledText;
    if (IsDarkThemeEnabled(label)) {
        // Both white and grey must be recognised, because the label may be in either state when
        // the call comes.
        if (!label->hasTextColor || SameBytes(*label, 255, 255, 255) || SameBytes(*label, grey, grey, grey)) {
            int v = enabled ? 255 : grey;
            SetTextBytes(*label, v, v, v);
        }
    } else {
        platform::Colour text = platform::GetSystemColour(platform::SystemColour::Text);
        // The system colour is cut to whole bytes, and those same integers are both stored and
        // compared. A component of 0.5 becomes 127, is written as 127 and is recognised as 127 on
        // the next call.
        int r = int(text.r * 255), g = int(text.g * 255), b = int(text.b * 255);
        if (!label->hasTextColor || SameBytes(*label, r, g, b) || SameBytes(*label, grey, grey, grey)) {
            if (enabled)
                SetTextBytes(*label, r, g, b);
            else
                SetTextBytes(*label, grey, grey, grey);
        }
    }
    label->SetNeedsDisplay();
    platform::ControlChanged(label);
}

// Static text.

namespace {

// A 0..1 component as a byte, truncated as the colour's own conversion does
// (the epsilon keeps a byte stored as b / 255 from dropping to b - 1).
uint8_t ComponentByte(double c)
{
    // Clamping comes before the narrowing, so 1.2 gives 255 instead of 306 wrapping round to 50,
    // and a negative component gives 0.
    return uint8_t(std::clamp(int(c * 255 + 1e-6), 0, 255));
}

} // namespace

void LCocoaTextStaticImpl::EnableDarkThemeForView(bool on)
{
    // Switching off clears the flags but leaves the numbers, which the drawing does not read while
    // the flags are false.
    hasTextColor = on;
    hasBackgroundColor = on;
    if (on) {
        textRed = textGreen = textBlue = 1.0;
        backgroundRed = backgroundGreen = backgroundBlue = dark::kStaticTextBackground * kChannelScale;
    }
    SetNeedsDisplay();
}

bool LCocoaTextStaticImpl::DrawsOverWidget() const
{
    return IsDarkThemeEnabled(this);
}

void LCocoaTextStaticImpl::DrawRect(const platform::Rect&, platform::Canvas* ctx)
{
    if (ctx && IsDarkThemeEnabled(this))
        ::DrawRectDarkTheme(this, Bounds(), *ctx);
}

void LCocoaTextStaticImpl::DrawRectDarkTheme(const LRectangle& r, platform::Canvas& ctx)
{
    // A text that draws a background but has no colour set gets opaque black; one that draws none
    // leaves what lies beneath it visible.
    if (drawsBackground) {
        LRGBColor fill = hasBackgroundColor ? LRGBColor::FromBytes(ComponentByte(backgroundRed),
                                                                   ComponentByte(backgroundGreen),
                                                                   ComponentByte(backgroundBlue))
                                            : LRGBColor::FromBytes(0, 0, 0);
        DarkThemeFillRect(ctx, r, {fill, 255}, 0);
    }
    LRGBColor colour;
    if (hasTextColor) {
        colour = LRGBColor::FromBytes(ComponentByte(textRed), ComponentByte(textGreen), ComponentByte(textBlue));
    } else {
        platform::Colour system = platform::GetSystemColour(platform::SystemColour::Text);
        colour = LRGBColor::FromBytes(ComponentByte(system.r), ComponentByte(system.g), ComponentByte(system.b));
    }
    // Our alignments are 0 left, 1 centre, 2 right; any other (justified)
    // draws centred.
    const int horizontal = alignment == 0 ? 0 : alignment == 2 ? 2 : 1;
    const int format[4] = {horizontal, 1, 1, 0};
    LFontSpec font = DarkControlFont(this, pointSize);
    // Bold is added to the style bits so that any already set are kept.
    if (bold)
        font.style |= kFontStyleBold;
    DarkThemeDrawText(ctx, r, text.c_str(), {colour}, format, &font);
}

// Group box.

void LCocoaGroupImpl::EnableDarkThemeForView(bool)
{
    // Nothing is stored, since DrawRect asks for the theme each time; a redraw is enough to switch
    // either way.
    SetNeedsDisplay();
}

bool LCocoaGroupImpl::DrawsOverWidget() const
{
    return IsDarkThemeEnabled(this);
}

void LCocoaGroupImpl::DrawRect(const platform::Rect&, platform::Canvas* ctx)
{
    if (ctx && IsDarkThemeEnabled(this))
        ::DrawRectDarkTheme(this, Bounds(), *ctx);
}

void LCocoaGroupImpl::DrawRectDarkTheme(const LRectangle& r, platform::Canvas& ctx)
{
    // The character width comes from the window, so without a valid one nothing can be sized and
    // nothing is drawn.
    LWindow* window = ValidParentWindow(this);
    if (!window)
        return;
    const float cw = window->charWidthPixels;
    LFontSpec font = DarkControlFont(this);
    // Height of the title strip above the frame. Without a title the frame starts 1 pixel below
    // the top; a title measured 15.2 high gives 16 + 1 = 17.
    float th = 1;
    if (!title.empty()) {
        LPaintContext measure;
        measure.canvas = &ctx;
        // The measuring context borrows the caller's canvas and transform, so the title is
        // measured under the conditions in which it is drawn.
        measure.baseTransform = ctx.GetCTM();
        measure.SelectFont(font);
        float w = 0, h = 0;
        const float unlimited[4] = {0, 0, FLT_MAX, FLT_MAX};
        // The first pass has no limits and finds the natural width. The second finds the height
        // within that width rounded up, such as 84.3 to 85, so that a lost fraction cannot make
        // the title too wide for its box.
        measure.MeasureText(&w, &h, title.c_str(), unlimited, LDrawTextFormat{0, 0, 0, 0});
        const float box[4] = {0, 0, std::ceil(w), FLT_MAX};
        measure.MeasureText(&w, &h, title.c_str(), box, LDrawTextFormat{0, 0, 1, 0});
        th = std::ceil(h) + 1;
    }
    const float radius = float(DarkThemeSize(0.5, cw));
    LRectangle frame{r.left, r.top + int(th), r.right, r.bottom};
    DarkThemeStrokeRect(ctx, frame, dark::Grey(dark::kFrame), radius);
    // The second outline lies 1 pixel inside the first, giving the frame a double line.
    DarkThemeStrokeRect(ctx, {frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1},
                        dark::Grey(dark::kOutline), radius);
    LRectangle label{r.left + int(cw + 0.5f), r.top, r.right, r.top + int(th)};
    // The shadow is the same title 1 pixel right and down, and has to be drawn first so that the
    // title lies on top.
    DarkThemeDrawTextAligned(ctx, {label.left + 1, label.top + 1, label.right + 1, label.bottom + 1}, title.c_str(),
                             dark::Grey(dark::kTextShadow), 0, 0, &font);
    DarkThemeDrawTextAligned(ctx, label, title.c_str(), dark::Grey(dark::kGroupTitle), 0, 0, &font);
    // The veil covers the whole rectangle, so it dims the title together with the frame.
    if (!enabled)
        DarkThemeFillVeil(ctx, r);
}

// Separator.

void LCocoaSeparatorImpl::EnableDarkThemeForView(bool)
{
    SetNeedsDisplay();
}

bool LCocoaSeparatorImpl::DrawsOverWidget() const
{
    return IsDarkThemeEnabled(this);
}

void LCocoaSeparatorImpl::DrawRect(const platform::Rect&, platform::Canvas* ctx)
{
    if (ctx && IsDarkThemeEnabled(this))
        ::DrawRectDarkTheme(this, Bounds(), *ctx);
}

void LCocoaSeparatorImpl::DrawRectDarkTheme(const LRectangle& r, platform::Canvas& ctx)
{
    // Lines through the pixel centres of the first and third rows.
    ctx.SaveState();
    // A thin line at a whole coordinate would straddle two pixel rows and blur. The second line
    // sits 2 rows below the first, so the pair needs a height of at least 3 pixels.
    ctx.Translate(0, 0.5);
    DarkThemeDrawLine(ctx, r.left, r.top, r.right, r.top, dark::Grey(dark::kOutline));
    DarkThemeDrawLine(ctx, r.left, r.top + 2, r.right, r.top + 2, dark::Grey(dark::kFrame));
    ctx.RestoreState();
}

// Outline header sort indicator.

bool LCocoaOutlineViewImpl::DrawsSortIndicator() const
{
    return IsDarkThemeEnabled(this);
}

void LCocoaOutlineViewImpl::DrawSortIndicator(const platform::Rect& cell, bool ascending, platform::Canvas& ctx)
{
    // An open chevron 15 points in from the cell's right edge, in the header
    // frame's grey; pointing up when ascending.
    const double x0 = cell.x + cell.width - 15;
    // The offsets count from the cell's top, whatever its height. For a cell at 0, 0 and 100 wide,
    // the ascending chevron runs from (85, 10) through (88.5, 6.5) to (92, 10); descending has its
    // ends at 7 and its tip at 10.5.
    const double ends = cell.y + (ascending ? 10 : 7), tip = cell.y + (ascending ? 6.5 : 10.5);
    const double grey = dark::kFrame * kChannelScale;
    ctx.SaveState();
    ctx.SetStrokeColour({grey, grey, grey, 1});
    ctx.SetLineWidth(1.0);
    ctx.BeginPath();
    ctx.MoveTo(x0, ends);
    ctx.LineTo(x0 + 3.5, tip);
    ctx.LineTo(x0 + 7, ends);
    ctx.Stroke();
    ctx.RestoreState();
}
