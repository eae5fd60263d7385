/*
 * Paints a window's status bar part by part and routes pointer events to the part under them. The
 * painter keeps only a font of its own; the parts, with their texts, icons, commands and tool
 * tips, belong to the LStatusBar and are read afresh at each event. Attach builds the font for the
 * window's backing scale, and a change of scale builds it again. Paint works from back to front:
 * background, top line, then the parts that overlap the repaint area.
 */
#include "toolkit/paint/bars/status_bar_painter.h"

#include "core/formats/rounding.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/colour.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/view.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/menus/status_bar.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kFallbackRatio = 1.3076923;
// Magnitudes no larger than this count as zero when the font ratio is worked out.
constexpr double kEpsilon = 1.1920929e-7;

// The toolkit window a view belongs to: the first bound view up its chain.
LWindow* WindowOfView(const platform::View* view)
{
    // The search starts at the view itself, so a view bound to a window yields that window.
    for (const platform::View* v = view; v; v = v->Superview())
        if (LWindow* w = GetBoundWindow(v))
            return w;
    return nullptr;
}

LRGBColor ToRGB(platform::Colour c)
{
    return LRGBColor::FromComponents(c.r, c.g, c.b);
}

} // namespace

void LGuiIcon::LoadNamed(const char* name)
{
    // The old image goes first, so a failed load leaves an empty icon of width 0 and not the
    // previous picture.
    image.Release();
    width = 0;
    if (image.LoadResourceBitmap(name))
        width = int32_t(image.GetSize().width);
}

double StatusFontPointToPixelRatio()
{
    // Zero means not measured yet. Only a usable ratio is stored; the fallback is returned without
    // being kept.
    static double kept = 0;
    if (kept != 0)
        return kept;
    double size = platform::SystemFontSize();
    double ratio = 0;
    // Guards the division below. A size of 12 whose sample line measures 15 high gives a ratio of
    // 1.25.
    if (std::fabs(size) > kEpsilon) {
        platform::TextLayout layout;
        layout.SetText("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
        platform::TextStyle style;
        style.font = platform::Font::System(size);
        layout.SetStyle(style);
        layout.SetParagraphBreak(platform::LineBreak::Clip);
        ratio = layout.Measure().height / size;
    }
    if (std::fabs(ratio) <= kEpsilon)
        return kFallbackRatio;
    kept = ratio;
    return kept;
}

void CreateSystemFontForView(LGuiFont* font, const platform::View* view, int32_t sizeDelta, bool bold)
{
    font->font.reset();
    font->systemFont = true;
    font->underline = font->strikeThrough = false;
    double s = view ? GetBackingScaleFactor(view) : 1.0;
    // The delta is a change in line height, so dividing by the ratio turns it into font size; it
    // is not scaled again. With a system size of 13, scale 2, delta 3 and ratio 1.5, the result is
    // 26 + 2 = 28.
    double size = platform::SystemFontSize() * s + sizeDelta / StatusFontPointToPixelRatio();
    font->font = platform::Font::System(size, bold);
}

LStatusBarPainter::~LStatusBarPainter()
{
    font.font.reset();
    Detach();
}

void LStatusBarPainter::Attach(LWindow* target, int32_t id)
{
    // The base call comes first because the font below is chosen from view and window.
    LPaintControl::Attach(target, id);
    if (view)
        CreateSystemFontForView(&font, window && window->view ? window->view.get() : view.get(), 0, false);
}

void LStatusBarPainter::OnSize()
{
    if (owner)
        owner->LayoutEmbeddedControls();
}

void LStatusBarPainter::OnBackingScaleChanged(double)
{
    // The font size has the backing scale multiplied in, so a new scale needs a new font. The
    // scale is read from the window's view, not from the argument.
    if (window && window->view)
        CreateSystemFontForView(&font, window->view.get(), 0, false);
}

void LStatusBarPainter::RemoveToolTip()
{
    if (view)
        view->SetToolTip("");
    // Clearing the flag along with the text keeps later moves outside the parts from removing the
    // tip again.
    if (owner)
        owner->toolTipShown = false;
}

void LStatusBarPainter::OnMouseMove(int x, int)
{
    if (!owner || !window || !view)
        return;
    int part = owner->PartAt(x);
    if (part >= 0) {
        const LStatusBarPart* p = owner->Part(part);
        if (!p->toolTip.empty()) {
            view->SetToolTip(p->toolTip);
            owner->toolTipShown = true;
        }
    } else if (owner->toolTipShown) {
        RemoveToolTip();
    }
}

void LStatusBarPainter::OnMouseLeave()
{
    if (owner && owner->toolTipShown)
        RemoveToolTip();
}

void LStatusBarPainter::OnLButtonUp(int x, int)
{
    if (!owner || !window)
        return;
    int index = owner->PartAt(x);
    if (index < 0)
        return;
    // All that is needed is copied out of the part before any command runs, since a handler may
    // change the bar's parts. Do not read part after the first OnCommand.
    const LStatusBarPart* part = owner->Part(index);
    const int32_t command = part->command, iconCommand = part->iconCommand;
    const bool onIcon = !part->icon.image.IsEmpty() && part->iconX <= x && x < part->iconX + 16;
    platform::View* partView = part->view;
    // A part without a command holds -1. A click on the icon sends both: the part's command to
    // this window, then the icon's command to the window that the part's view belongs to.
    if (command != -1)
        window->OnCommand(command, 0);
    if (onIcon)
        if (LWindow* target = WindowOfView(partView))
            target->OnCommand(iconCommand, 0);
}

void LStatusBarPainter::Paint(LPaintContext& pc)
{
    if (!window || !owner || !pc.canvas)
        return;
    // 1. An active window's bar repaints whole.
    const bool active = window->view ? window->IsActive() : true;
    const int dx = int(pc.area.x), dy = int(pc.area.y), dw = int(pc.area.width), dh = int(pc.area.height);
    // A partial repaint of an active window asks for a full one and still paints its own area now.
    // The full one starts at 0, so it does not ask again.
    if (active && dx != 0 && view)
        view->SetNeedsDisplay();

    // 2.
    platform::View* strip = window->view ? LControl::Find(window->view.get(), 800) : nullptr;
    // Control 800 must exist, sit in a view and be visible, or nothing is painted.
    if (!strip || !strip->Superview() || strip->IsHiddenOrHasHiddenAncestor())
        return;

    // 3. Background.
    const bool dark = window->darkTheme;
    const uint8_t grey = dark ? 0x30 : 0xC8;
    // Colour channels are 16 bits wide, so the grey byte moves to the high half, 0x30 becoming
    // 0x3000; alpha stays a byte.
    pc.FillRectRGBA(uint16_t(grey << 8), uint16_t(grey << 8), uint16_t(grey << 8), 255, float(dx), float(dy),
                    float(dw), float(dh));

    // 4. Top line.
    if (dy == 0) {
        LRGBColor line;
        if (dark) {
            LGuiColor panel;
            GetDarkPanelColour(&panel);
            line = panel.rgb;
        } else if (active) {
            line = ToRGB(platform::GetSystemColour(platform::SystemColour::WindowFrame));
        } else {
            line = LRGBColor::FromBytes(170, 170, 170); // the system light grey
        }
        pc.DrawLineWithBrush(LGuiSolidBrush({line, 255}), float(dx), 0.0f, float(dx + dw), 0.0f, 1.0f);
    }

    // 5. Text colour.
    if (dark)
        pc.textColour = {LRGBColor::FromBytes(0x64, 0x64, 0x64), 255};
    else
        pc.textColour = {ToRGB(platform::GetSystemColour(platform::SystemColour::WindowFrameText)), 255};

    // 6.
    const int count = owner->PartCount();
    if (count == 0)
        return;
    const double cw = window->charWidthPixels, ch = window->charHeightPixels;
    const double s = window->view ? GetBackingScaleFactor(window->view.get()) : 1.0;
    // Distances here are in pixels. A character height of 30 gives 12.6, rounded to 13; a 16 point
    // image at scale 2 is 32 wide.
    const int top = RoundAddHalfTruncate(0.42 * ch);
    const int n = int(16 * s);
    const bool indicator = window->view && LControl::Find(window->view.get(), 805);
    platform::View* slider = owner->VolumeSlider();
    // Left edge of the current part. It must advance for skipped parts too, or the ones after them
    // would shift left.
    int x0 = 0;

    for (int i = 0; i < count; ++i) {
        const LStatusBarPart& part = *owner->Part(i);
        int left = RoundAddHalfTruncate(1.25 * cw) + x0;
        // A part that ends left of the repaint area is skipped. One that starts beyond its right
        // edge ends the loop, as the parts run from left to right.
        if (part.width + left < dx) {
            x0 += part.width;
            continue;
        }
        if (left > dx + dw)
            break;
        // When control 805 is present, the contents of each part move right by 12 points.
        if (indicator)
            left += int(12 * s);
        if (!part.image.IsEmpty()) {
            part.image.DrawStretched(pc, left, top, n, n, 1.0f);
            left += n + RoundAddHalfTruncate(0.7 * cw);
        }
        // The icon appears only while the volume slider is visible, at the position stored in the
        // part and not at the running left edge.
        if (slider && !slider->IsHidden() && !part.icon.image.IsEmpty())
            part.icon.image.DrawStretched(pc, part.iconX, top, n, n, 1.0f);
        // A part no wider than the inset leaves no room, and its text is skipped.
        const int tw = part.width - RoundAddHalfTruncate(1.25 * cw);
        if (tw > 0 && !part.text.empty()) {
            // The context's font is borrowed for this text and put back afterwards, so the next
            // part starts from the caller's font.
            const LGuiFont before = pc.font;
            if (font.font)
                pc.font = font;
            if (dark && pc.canvas) {
                // The dark theme's own text, cut short with an ellipsis; the
                // bottom of the box at the bottom of the repaint.
                DarkThemeDrawTextAligned(*pc.canvas, {left, top, left + tw, dy + dh}, part.text.c_str(),
                                         LGuiColor{LRGBColor::FromBytes(0xCD, 0xCD, 0xCD)}, 2, 0, pc.font);
            } else if (!dark) {
                pc.DrawText(part.text.c_str(), 0, 0, 0, 3, true, float(left), float(top), float(tw),
                            float(height));
            }
            pc.font = before;
        }
        x0 += part.width;
    }
}
