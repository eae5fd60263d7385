/*
 * Gives views a dark look by keeping one flag on each view and passing changes of it to whatever
 * draws that view. EnableDarkTheme decides the value, stores it, then sets the look members of
 * platform controls and calls the view's LDarkThemeHooks. When such a view paints,
 * DrawRectDarkTheme turns its bounds into device pixels, scales the canvas to match and hands over
 * to the hook. The hook builds its picture from the path, gradient, text and image helpers defined
 * here, which share nothing but a lazily filled image cache.
 */
#include "toolkit/controls/dark/dark_theme.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/ui/controls.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/outline_view.h"
#include "platform/ui/tab_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/dark/dark_records.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/scroll_view.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_context.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

// Only the address matters: it is the key under which the flag is stored on a view. The value is
// not read.
const char kDarkThemeKey = 0;

// Below this a radius counts as none (the single-precision epsilon).
constexpr float kRadiusEpsilon = 1.1920929e-7f;
constexpr double kPi = 3.14159265358979323846;

// The styling of the platform's own control classes, which carry the look
// their backends mirror as a plain member.
void StylePlatformControl(platform::View* v, bool on)
{
    // Links and vertical sliders keep the light look in dark windows.
    if (dynamic_cast<platform::HyperLink*>(v))
        return;
    if (auto* slider = dynamic_cast<platform::Slider*>(v); slider && slider->IsVertical())
        return;
    // This test stands outside the chain below, so a matching view is still checked against
    // platform::Button and the rest and may have two flags set.
    if (auto* b = dynamic_cast<LCocoaButtonImpl*>(v))
        b->darkTheme = on;
    if (auto* b = dynamic_cast<platform::Button*>(v))
        b->darkTheme = on;
    else if (auto* label = dynamic_cast<platform::TextLabel*>(v))
        label->darkTheme = on;
    else if (auto* line = dynamic_cast<platform::Separator*>(v))
        line->darkTheme = on;
    else if (auto* tabs = dynamic_cast<platform::TabView*>(v))
        tabs->darkTheme = on;
    else if (auto* slider = dynamic_cast<platform::Slider*>(v))
        slider->darkTheme = on;
    else if (auto* box = dynamic_cast<platform::GroupBox*>(v))
        box->darkTheme = on;
    else if (auto* picker = dynamic_cast<platform::DatePicker*>(v))
        picker->darkTheme = on;
    else if (auto* list = dynamic_cast<LCocoaPullDownListImpl*>(v))
        list->darkTheme = on;
    else if (auto* combo = dynamic_cast<LCocoaComboBoxImpl*>(v))
        combo->darkTheme = on;
    else if (auto* field = dynamic_cast<platform::TextField*>(v)) {
        // White on 48 grey, with a white caret.
        field->hasColours = on;
        // The colours are written even when turning off; hasColours is what follows the flag.
        for (int i = 0; i < 3; ++i) {
            field->textColour[i] = 1.0;
            field->backgroundColour[i] = dark::kFieldBackground * kChannelScale;
        }
    }
    else if (auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(v))
        scroll->EnableDarkTheme(on);
    else if (auto* outline = dynamic_cast<platform::OutlineView*>(v))
        // 48 grey behind the rows; an unfocused selection 100 grey.
        platform::SetAppearance(outline, DarkThemeAppearance(on));
    else
        return;
    // Reached only when a branch of the chain matched, since other classes return just above.
    platform::ControlChanged(v);
}

// Uses the high byte of each channel, so finer differences in an LRGBColor are lost.
platform::Colour Rgb(const LRGBColor& c, double alpha = 1.0)
{
    return {c.Red8() * kChannelScale, c.Green8() * kChannelScale, c.Blue8() * kChannelScale, alpha};
}

} // namespace

void EnableDarkTheme(platform::View* view, bool on)
{
    // An unchanged flag stops here, so the styling and the hook don't run twice for the same
    // state.
    if (!view || IsDarkThemeEnabled(view) == on)
        return;
    // Stays false when turning off, and also when turning on is refused. A refused view is still
    // styled and its hook called, both with false, and a later call can try again.
    bool stored = false;
    if (on) {
        platform::Window* window = view->GetWindow();
        platform::View* content = window ? window->ContentView() : nullptr;
        // A view with no superview, or one whose tree isn't in a window yet, can't be checked
        // against a background and is accepted. Once there is a content view, only an
        // LCocoaWindowContentView with a dark background lets the flag on.
        if (!view->Superview() || !content)
            stored = true;
        else if (auto* c = dynamic_cast<LCocoaWindowContentView*>(content))
            stored = c->HasDarkBackground();
    }
    // Stored before the styling and the hook, because hooks read it back: the stepper's calls
    // UpdateTrackingAreas, which asks IsDarkThemeEnabled.
    view->SetAssociatedValue(&kDarkThemeKey, stored ? 1 : 0);
    // The look flags the backends and the layout read, then the class's own hook.
    StylePlatformControl(view, stored);
    if (auto* hooks = dynamic_cast<LDarkThemeHooks*>(view))
        hooks->EnableDarkThemeForView(stored);
}

bool IsDarkThemeEnabled(const platform::View* view)
{
    return view && view->AssociatedValue(&kDarkThemeKey) != 0;
}

void ApplyDarkThemeToSubviews(platform::View* view, bool on)
{
    if (!view)
        return;
    // A copy: a hook may add or remove views.
    auto subviews = view->Subviews();
    // Siblings that a hook adds to this view are missed, as the loop runs over the copy. Children
    // it adds to sub are reached, because the nested call takes its copy afterwards.
    for (auto& sub : subviews) {
        EnableDarkTheme(sub.get(), on);
        ApplyDarkThemeToSubviews(sub.get(), on);
    }
}

void EnableDarkThemeForControl(LWindow* window, int32_t id)
{
    // An unknown id needs no check of its own if Find returns null, since EnableDarkTheme ignores
    // a null view.
    if (window && window->view && window->darkTheme)
        EnableDarkTheme(LControl::Find(window->view.get(), id), true);
}

void SetStaticTextDarkColours(LWindow* window, int32_t id, const LGuiColor& text,
                              const LGuiSolidBrush& background)
{
    if (!window || !window->view || !window->darkTheme)
        return;
    auto* label = dynamic_cast<platform::TextLabel*>(LControl::Find(window->view.get(), id));
    // Links are left out here too, in step with StylePlatformControl.
    if (!label || dynamic_cast<platform::HyperLink*>(label))
        return;
    // Comes before the colours are set. Its own change notice is sent too early to cover them, or
    // not at all if the label was already dark, hence the ControlChanged at the end.
    EnableDarkTheme(label, true);
    label->hasTextColor = true;
    label->textRed = text.rgb.Red8() * kChannelScale;
    label->textGreen = text.rgb.Green8() * kChannelScale;
    label->textBlue = text.rgb.Blue8() * kChannelScale;
    label->hasBackgroundColor = true;
    label->drawsBackground = true;
    label->backgroundRed = background.colour.rgb.Red8() * kChannelScale;
    label->backgroundGreen = background.colour.rgb.Green8() * kChannelScale;
    label->backgroundBlue = background.colour.rgb.Blue8() * kChannelScale;
    platform::ControlChanged(label);
}

LRectangle DarkThemeDeviceRect(const platform::Rect& rect, double scale)
{
    double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    if (scale > 1.0) {
        x *= scale;
        y *= scale;
        w *= scale;
        h *= scale;
    }
    return {int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)};
}

void DrawRectDarkTheme(platform::View* view, const platform::Rect& rect, platform::Canvas& ctx)
{
    auto* hooks = dynamic_cast<LDarkThemeHooks*>(view);
    if (!hooks)
        return;
    // At a backing scale of 2 the canvas is scaled by 0.5, so a hook drawing at pixel 40 lands on
    // point 20. The hook must balance its own SaveState and RestoreState calls, or the restore
    // below would undo the wrong state.
    double s = GetBackingScaleFactor(view);
    if (s > 1.0) {
        ctx.SaveState();
        ctx.Scale(1 / s, 1 / s);
    }
    hooks->DrawRectDarkTheme(DarkThemeDeviceRect(rect, s), ctx);
    if (s > 1.0)
        ctx.RestoreState();
}

namespace dark {

LGuiColor Grey(uint8_t level)
{
    return {LRGBColor::FromBytes(level, level, level)};
}

LGuiColorAlpha GreyAlpha(uint8_t level, uint8_t alpha)
{
    return {LRGBColor::FromBytes(level, level, level), alpha};
}

} // namespace dark

void GetDarkBackgroundColour(LGuiColor* out)
{
    // Built on the first call and copied out after that; a null out is ignored.
    static const LGuiColor colour{
        LRGBColor::FromBytes(dark::kBackground[0], dark::kBackground[1], dark::kBackground[2])};
    if (out)
        *out = colour;
}

void GetDarkPanelColour(LGuiColor* out)
{
    static const LGuiColor colour{LRGBColor::FromBytes(dark::kPanel[0], dark::kPanel[1], dark::kPanel[2])};
    if (out)
        *out = colour;
}

int DarkThemeSize(double k, float charWidth)
{
    // Adding 0.5 before the cast rounds a positive size to the nearest pixel: 1.375 at a width of
    // 7 is 9.625, which gives 10.
    return int(k * charWidth + 0.5);
}

// Starts a new path, dropping any current one, and goes along the top edge, then right, bottom and
// left, with a quarter arc at each corner. Each arc begins where the line before it ended, and the
// last ends at (l + r, t), the starting point. A radius of 0 leaves a plain rectangle. The radius
// isn't clamped, so callers keep it within half the shorter side.
void DarkThemeAddRoundedRectPath(platform::Canvas& ctx, const LRectangle& rect, float r)
{
    double l = rect.left, t = rect.top, rt = rect.right, b = rect.bottom;
    ctx.BeginPath();
    ctx.MoveTo(l + r, t);
    ctx.LineTo(rt - r, t);
    ctx.Arc(rt - r, t + r, r, -kPi / 2, 0, false);
    ctx.LineTo(rt, b - r);
    ctx.Arc(rt - r, b - r, r, 0, kPi / 2, false);
    ctx.LineTo(l + r, b);
    ctx.Arc(l + r, b - r, r, kPi / 2, kPi, false);
    ctx.LineTo(l, t + r);
    ctx.Arc(l + r, t + r, r, kPi, -kPi / 2, false);
    ctx.ClosePath();
}

void DarkThemeFillRect(platform::Canvas& ctx, const LRectangle& rect, const LGuiColorAlpha& colour, float r)
{
    ctx.SetFillColour(Rgb(colour.rgb, colour.alpha * kChannelScale));
    // A radius within the epsilon of zero takes the direct rectangle call and builds no path.
    if (r < -kRadiusEpsilon || r > kRadiusEpsilon) {
        DarkThemeAddRoundedRectPath(ctx, rect, r);
        ctx.Fill();
    } else {
        ctx.FillRect({double(rect.left), double(rect.top), double(rect.right - rect.left),
                      double(rect.bottom - rect.top)});
    }
}

void DarkThemeStrokeRect(platform::Canvas& ctx, const LRectangle& rect, const LGuiColor& colour, float r)
{
    ctx.SetStrokeColour(Rgb(colour.rgb));
    if (r >= -kRadiusEpsilon && r <= kRadiusEpsilon) {
        ctx.StrokeRect({double(rect.left), double(rect.top), double(rect.right - rect.left),
                        double(rect.bottom - rect.top)});
    } else {
        DarkThemeAddRoundedRectPath(ctx, rect, r);
        ctx.Stroke();
    }
}

void DarkThemeDrawVerticalGradient(platform::Canvas& ctx, const LRectangle& rect, const LGuiColor& top,
                                   const LGuiColor& bottom)
{
    // Both ends share this x, so the colour varies only from top to bottom. Nothing is clipped
    // here: the caller must set a clip first, as DarkThemeFillGradientRect does.
    int32_t cx = (rect.right - rect.left) / 2 + rect.left;
    ctx.DrawShading(platform::Shading::Axial(
        {double(cx), double(rect.top)}, {double(cx), double(rect.bottom)}, Rgb(top.rgb), Rgb(bottom.rgb)));
}

void DarkThemeFillGradientRect(platform::Canvas& ctx, const LRectangle& rect, const LGuiColor& top,
                               const LGuiColor& bottom)
{
    // The clip set below would otherwise stay on the canvas and cut off later drawing.
    ctx.SaveState();
    DarkThemeAddRoundedRectPath(ctx, rect, 0);
    ctx.Clip();
    DarkThemeDrawVerticalGradient(ctx, rect, top, bottom);
    ctx.RestoreState();
}

void DarkThemeStrokeEllipse(platform::Canvas& ctx, const LRectangle& rect, const LGuiColor& colour)
{
    ctx.SetStrokeColour(Rgb(colour.rgb));
    ctx.BeginPath();
    ctx.AddEllipse({double(rect.left), double(rect.top), double(rect.right - rect.left),
                    double(rect.bottom - rect.top)});
    ctx.Stroke();
}

void DarkThemeDrawLine(platform::Canvas& ctx, int x1, int y1, int x2, int y2, const LGuiColor& colour)
{
    ctx.SetStrokeColour(Rgb(colour.rgb));
    ctx.BeginPath();
    ctx.MoveTo(x1, y1);
    ctx.LineTo(x2, y2);
    ctx.Stroke();
}

void DarkThemeFillVeil(platform::Canvas& ctx, const LRectangle& rect)
{
    DarkThemeFillRect(ctx, rect, dark::GreyAlpha(dark::kVeil, dark::kVeilAlpha), 0);
}

void DarkThemeDrawText(platform::Canvas& ctx, const LRectangle& rect, const char* text, const LGuiColor& colour,
                       const int format[4], const LGuiFont& font)
{
    if (!text || !*text)
        return;
    LPaintContext context;
    context.canvas = &ctx;
    // Takes the transform in force now, which includes the pixel scaling set up by
    // DrawRectDarkTheme.
    context.baseTransform = ctx.GetCTM();
    context.font = font;
    const float box[4] = {float(rect.left), float(rect.top), float(rect.right), float(rect.bottom)};
    context.DrawTextInRect(text, box, format, LGuiSolidBrush(LGuiColorAlpha{colour.rgb, 255}));
}

void DarkThemeDrawText(platform::Canvas& ctx, const LRectangle& rect, const char* text, const LGuiColor& colour,
                       const int format[4], const LFontSpec* font)
{
    LFontSpec system;
    // Only the size is filled in; the other fields keep the LFontSpec defaults.
    system.size = float(platform::SystemFontSize());
    DarkThemeDrawText(ctx, rect, text, colour, format, MakeGuiFont(font ? *font : system));
}

namespace {

void AlignedFormat(int format[4], int truncation, int alignment)
{
    // Builds the four format values. A truncation of 2 with an alignment of 5 gives {0, 0, 0, 3}:
    // the unknown alignment falls back to 0 and the line break is set.
    format[0] = alignment >= 0 && alignment < 3 ? alignment : 0;
    format[1] = format[2] = 0;
    format[3] = truncation == 1 || truncation == 2 ? 3 : 0;
}

} // namespace

void DarkThemeDrawTextAligned(platform::Canvas& ctx, const LRectangle& rect, const char* text,
                              const LGuiColor& colour, int truncation, int alignment, const LFontSpec* font)
{
    int format[4];
    AlignedFormat(format, truncation, alignment);
    DarkThemeDrawText(ctx, rect, text, colour, format, font);
}

void DarkThemeDrawTextAligned(platform::Canvas& ctx, const LRectangle& rect, const char* text,
                              const LGuiColor& colour, int truncation, int alignment, const LGuiFont& font)
{
    int format[4];
    AlignedFormat(format, truncation, alignment);
    DarkThemeDrawText(ctx, rect, text, colour, format, font);
}

void DarkThemeDrawShadowedText(platform::Canvas& ctx, const LRectangle& rect, const char* text,
                               const LGuiColor& colour, const int format[4], const LFontSpec* font)
{
    // Moving all four edges keeps the box the same size, so the shadow is laid out like the text
    // drawn over it.
    LRectangle shadow{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
    DarkThemeDrawText(ctx, shadow, text, dark::Grey(dark::kTextShadow), format, font);
    DarkThemeDrawText(ctx, rect, text, colour, format, font);
}

namespace {

constexpr int kFirstImage = 644, kLastImage = 653;

// With tried set, a null image means the load failed, which keeps that case apart from one not yet
// asked for.
struct ImageSlot
{
    bool tried = false;
    std::unique_ptr<LGuiImage> image;
};

// Kept for the life of the process; a failed load is not retried.
ImageSlot (&ImageSlots())[kLastImage - kFirstImage + 1]
{
    static ImageSlot slots[kLastImage - kFirstImage + 1];
    return slots;
}

} // namespace

const LGuiImage* DarkThemeImage(int id)
{
    if (id < kFirstImage || id > kLastImage)
        return nullptr;
    // Id 650 uses slot 6 of the ten. The slot keeps ownership, so callers must not delete the
    // image.
    ImageSlot& slot = ImageSlots()[id - kFirstImage];
    if (!slot.tried) {
        slot.tried = true;
        auto image = std::make_unique<LGuiImage>();
        if (image->LoadResource(std::to_string(id).c_str()))
            slot.image = std::move(image);
    }
    return slot.image.get();
}

void ForgetDarkThemeImagesForTesting()
{
    // Assigning a fresh slot destroys the image and clears tried.
    for (ImageSlot& slot : ImageSlots())
        slot = ImageSlot{};
}
