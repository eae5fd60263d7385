#include "editor/furniture/tabstrip/document_tab_strip.h"

#include "core/formats/rounding.h"

#include "platform/graphics/colour.h"
#include "platform/graphics/font.h"
#include "platform/ui/view.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/paint/widgets/widget_paint.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/vector_path.h"

#include <cmath>

namespace {

LGuiColor Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return LGuiColor{LRGBColor::FromBytes(r, g, b)};
}

LGuiColor Grey(uint8_t v)
{
    return Rgb(v, v, v);
}

// The fixed system colour table (the same in every backend), each component
// times 255 truncated.
LGuiColor SystemColour(platform::SystemColour which)
{
    const platform::Colour c = platform::GetSystemColour(which);
    return LGuiColor{LRGBColor::FromComponents(c.r, c.g, c.b)};
}

LGuiColor Sys()
{
    return SystemColour(platform::SystemColour::ControlBackground);
}

LGuiColor DarkBackground()
{
    LGuiColor c;
    GetDarkBackgroundColour(&c);
    return c;
}

LGuiSolidBrush Solid(LGuiColor c)
{
    return LGuiSolidBrush(LGuiColorAlpha{c.rgb, 255});
}

LGuiSolidBrush Vertical(float y0, float y1, LGuiColor top, LGuiColor bottom)
{
    LGuiSolidBrush brush(LGuiColorAlpha{top.rgb, 255}, kBrushLinearGradient);
    brush.startX = 0;
    brush.startY = y0;
    brush.endX = 0;
    brush.endY = y1;
    brush.AddStop(0.0f, LGuiColorAlpha{top.rgb, 255});
    brush.AddStop(1.0f, LGuiColorAlpha{bottom.rgb, 255});
    return brush;
}

} // namespace

bool DocumentTabStrip::IsDark() const
{
    return window && window->darkTheme;
}

bool DocumentTabStrip::IsEnabled() const
{
    return view && view->IsEnabled();
}

LGuiColor DocumentTabStrip::GetArrowPanelColour() const
{
    if (IsDark())
        return IsEnabled() ? DarkBackground() : Grey(92);
    return IsEnabled() ? Sys() : Grey(128);
}

void DocumentTabStrip::BuildTabShape(LVectorPath& path, const DocumentTab* tab, bool inset) const
{
    const float yb = float(height - RoundHalfAwayFromZero(0.1 * height));
    const float left = float(tab->tabRect.left + (inset ? 1 : 0));
    const float right = float(tab->tabRect.right - (inset ? 1 : 0));
    const float top = float(tab->tabRect.top + (inset ? 1 : 0));
    // Open at the bottom, always down to the base line.
    path.AddLine(left, yb, left, top);
    path.AddLine(right, top, right, yb);
}

void DocumentTabStrip::PaintTab(LPaintContext& context, const DocumentTab* tab)
{
    const bool dark = IsDark(), enabled = IsEnabled();
    const LGuiColor erase = dark ? DarkBackground() : Sys();
    LGuiColor top, bottom;
    if (tab == pressed) {
        top = dark ? Grey(64) : Rgb(210, 231, 255);
        bottom = dark ? DarkBackground() : Rgb(227, 238, 251);
    } else if (tab == selected) {
        if (dark)
            top = bottom = Rgb(76, 118, 200);
        else if (enabled)
            top = Grey(255), bottom = Sys();
        else
            top = Grey(210), bottom = Rgb(227, 238, 251);
    } else if (tab == hovered) {
        top = dark ? Rgb(65, 67, 76) : Rgb(163, 201, 248);
        bottom = dark ? Rgb(65, 67, 76) : Sys();
    } else if (enabled) {
        top = bottom = dark ? Rgb(39, 39, 46) : Sys();
    } else {
        top = bottom = dark ? Rgb(55, 56, 64) : Grey(128);
    }
    LVectorPath outer;
    BuildTabShape(outer, tab, false);
    context.FillShape(Solid(erase), outer);
    LVectorPath inner;
    BuildTabShape(inner, tab, true);
    context.FillShape(Vertical(float(tab->tabRect.top), float(tab->tabRect.bottom), top, bottom), inner);
}

namespace {

// The title face at the pixel size, scaled as the owner's view is.
LGuiFont TitleFont(const LWindow* owner, int pixelSize)
{
    const int base = RoundHalfAwayFromZero(1.23 * owner->charHeightPixels);
    const double scale = GetBackingScaleFactor(owner->view.get());
    LGuiFont font;
    LGuiFont::CreateVariant(&font, nullptr, "Arial", 0, 0, 0, 0,
                            float(double(pixelSize) / (base ? base : 1) * scale));
    return font;
}

} // namespace

void DocumentTabStrip::DrawTabTitle(LPaintContext& context, const DocumentTab* tab)
{
    if (!owner)
        return;
    const bool dark = IsDark(), enabled = IsEnabled();
    uint8_t grey;
    if (tab == pressed || tab == hovered)
        grey = dark ? 255 : 0;
    else if (tab == selected)
        grey = dark ? (enabled ? 255 : 205) : 0;
    else
        grey = dark ? (enabled ? 205 : 160) : (enabled ? 0 : 128);
    const double scale = textScale != 0 ? textScale : 1.3;
    context.font = TitleFont(owner, RoundHalfAwayFromZero(scale * UnitHeight()));
    // Centred on the text rectangle; a line taller than it still shows (the
    // text layout leaves out lines that do not fit their box).
    float top = float(tab->textRect.top), bottom = float(tab->textRect.bottom);
    const double line = context.font.font ? context.font.font->GetMetrics().lineHeight : 0;
    if (line > bottom - top) {
        const float grow = float(std::ceil((line - (bottom - top)) / 2));
        top -= grow;
        bottom += grow;
    }
    const float box[4] = {float(tab->textRect.left), top, float(tab->textRect.right), bottom};
    const int format[4] = {0, 1, 0, 3}; // left, centred, one line, tail ellipsis
    context.DrawTextInRect(tab->title, box, format, Solid(Grey(grey)));
}

void DocumentTabStrip::DrawTabBadge(LPaintContext& context, const DocumentTab* tab)
{
    if (!owner)
        return;
    const bool dark = IsDark(), enabled = IsEnabled();
    const uint8_t grey = dark ? (enabled ? 205 : 160) : (enabled ? 0 : 128);
    context.font = TitleFont(owner, RoundHalfAwayFromZero(0.8 * UnitHeight()));
    context.textColour = LGuiColorAlpha{Grey(grey).rgb, 255};
    // No bounding size: left and top aligned, no wrapping or truncation.
    context.DrawText(tab->badge, 0, 0, 0, 0, true, float(tab->badgeRect.left), float(tab->badgeRect.top),
                     1e6f, 1e6f);
}

void DocumentTabStrip::DrawCloseButton(LPaintContext& context, const DocumentTab* tab)
{
    const bool dark = IsDark(), enabled = IsEnabled();
    LGuiColor colour;
    if (tab == closePressed)
        colour = dark ? Grey(205) : Rgb(255, 128, 0);
    else if (tab == closeHovered)
        colour = dark ? Grey(255) : Rgb(240, 50, 50);
    else if (enabled)
        colour = dark ? Grey(160) : Grey(150);
    else
        colour = dark ? Grey(100) : Grey(190);
    const LRectangle& r = tab->closeRect;
    const float cx = float(r.left) + float(r.right - r.left) / 2.0f;
    const float cy = float(r.top) + float(r.bottom - r.top) / 2.0f;
    const int A = AtLeastOne(0.78 * height), B = AtLeastOne(0.1 * height);
    const float d = float(AtLeastOne(0.7 * (A - 2 * B))) / 3.0f;
    LVectorPath cross;
    cross.MoveTo(cx - d, cy - d);
    cross.LineTo(cx + d, cy + d);
    cross.MoveTo(cx - d, cy + d);
    cross.LineTo(cx + d, cy - d);
    context.StrokeShape(Solid(colour), cross, nullptr, 2.0f);
}

void DocumentTabStrip::BuildLeftArrowPanel(LVectorPath& path, bool filled) const
{
    const int h = height;
    const float yb = float(h - RoundHalfAwayFromZero(0.1 * h));
    const float r3 = float(AtLeastOne(0.03 * h));
    const float y0 = filled ? yb : float(h);
    path.AddLine(0, 0, 0, y0);
    path.AddLine(0, r3, float(RoundHalfAwayFromZero(0.9 * h)), r3);
    path.AddLine(float(RoundHalfAwayFromZero(1.2 * h)), float(h - RoundHalfAwayFromZero(0.1 * h)),
                 float(RoundHalfAwayFromZero(1.2 * h)), float(h - RoundHalfAwayFromZero(0.1 * h)));
    if (filled)
        path.AddLine(float(RoundHalfAwayFromZero(1.2 * h)), yb + 1, 0, yb + 1);
}

void DocumentTabStrip::BuildRightArrowPanel(LVectorPath& path, bool filled) const
{
    const int h = height;
    const int off = showNewTab ? (newTabRect.right - newTabRect.left) + 2 * UnitWidth() : 0;
    const int extra = showNewTab ? RoundHalfAwayFromZero(0.1 * h) : 0;
    const float X = float(width - 1 - off);
    const float yb = float(h - RoundHalfAwayFromZero(0.1 * h));
    const float r3 = float(AtLeastOne(0.03 * h));
    const float w12 = float(RoundHalfAwayFromZero(1.2 * h)), w09 = float(RoundHalfAwayFromZero(0.9 * h));
    const float low = float(h - RoundHalfAwayFromZero(0.1 * h));
    if (filled) {
        path.AddLine(X, yb + 1, X - w12, yb + 1);
        path.AddLine(X - w12, low, X - w09, r3);
        path.AddLine(X, r3, X, yb - float(extra));
    } else {
        path.AddLine(X + 1 - w12, low, X - w12, low);
        path.AddLine(X - w09, r3, X, r3);
        path.AddLine(X, float(h - extra), X, float(h - extra));
    }
}

void BuildArrowGlyph(LVectorPath& path, bool pointsLeft, float size, float cx, float cy)
{
    const float sign = pointsLeft ? -1.0f : 1.0f;
    path.MoveTo(sign * -size / 4 + cx, -size / 2 + cy);
    path.LineTo(sign * size / 4 + cx, cy);
    path.LineTo(sign * -size / 4 + cx, size / 2 + cy);
    path.Close();
}

void DocumentTabStrip::OnPaint(LPaintContext& context)
{
    const bool dark = IsDark(), enabled = IsEnabled();
    const int h = height, w = width;
    const int yb = h - RoundHalfAwayFromZero(0.1 * h);
    const LGuiColor background = dark ? Rgb(48, 49, 55) : Sys();
    const LGuiColor band = dark ? DarkBackground() : Sys();
    const LGuiColor outline = dark ? Grey(125) : Grey(128);
    const LGuiSolidBrush outlineBrush = Solid(outline);

    // 1. The update rectangle in whole pixels (the whole strip when none is given).
    float ax = std::trunc(float(context.area.x)), ay = std::trunc(float(context.area.y));
    float aw = std::trunc(float(context.area.width)), ah = std::trunc(float(context.area.height));
    if (aw <= 0 || ah <= 0)
        ax = 0, ay = 0, aw = float(w), ah = float(h);
    context.FillRect(Solid(background), ax, ay, aw, ah);

    auto decorate = [&](const DocumentTab* t) {
        DrawTabTitle(context, t);
        if (t->badge[0])
            DrawTabBadge(context, t);
        if (showCloseButtons && t->hasCloseButton)
            DrawCloseButton(context, t);
    };
    // 2. Every tab but the selected one, in list order.
    for (const DocumentTab* t = tabs; t; t = t->next) {
        if (t == selected)
            continue;
        PaintTab(context, t);
        LVectorPath shape;
        BuildTabShape(shape, t, false);
        context.StrokeShape(outlineBrush, shape, nullptr, 1.0f);
        decorate(t);
    }
    // 3. The band below the base line.
    context.FillRect(Solid(band), 0, float(yb), float(w), float(RoundHalfAwayFromZero(0.1 * h)));
    // 4. The selected tab on top, the base line open under it.
    if (selected) {
        PaintTab(context, selected);
        const LRectangle& r = selected->tabRect;
        LVectorPath base;
        base.AddLine(0, float(yb), float(r.left), float(yb));
        base.AddLine(float(r.left), float(r.top), float(r.right), float(r.top));
        base.AddLine(float(r.right), float(yb), float(w), float(yb));
        context.StrokeShape(outlineBrush, base, nullptr, 1.0f);
        decorate(selected);
    }
    // 5. The new-tab button, drawn without anti-aliasing.
    if (showNewTab) {
        widgetpaint::SetAntialias(context, false);
        const int U = UnitWidth();
        const LRectangle& b = newTabRect;
        if (CanScrollRight()) {
            context.FillRect(Solid(background), float(b.left - U), 0, float(w - b.left + U), float(yb));
            LVectorPath line;
            line.AddLine(float(b.left - U), float(yb), float(w), float(yb));
            context.StrokeShape(Solid(Grey(128)), line, nullptr, 1.0f);
        }
        const int bw = b.right - b.left, bh = b.bottom - b.top;
        if (newTabPressed)
            context.FillRect(Solid(Grey(116)), float(b.left), float(b.top), float(bw), float(bh));
        else if (newTabHovered)
            context.FillRect(Solid(Grey(96)), float(b.left), float(b.top), float(bw), float(bh));
        const int L = RoundHalfAwayFromZero(0.7 * bh);
        const LGuiSolidBrush plus = Solid(Grey(205));
        context.FillRect(plus, float(b.left + (bw - L) / 2), float(b.top + bh / 2 - 1), float(L), 2);
        context.FillRect(plus, float(b.left + bw / 2 - 1), float(b.top + (bw - L) / 2), 2,
                         float(bh - (bw - L)));
        widgetpaint::SetAntialias(context, true);
    }
    // 6. The arrow panels, last and only while the tabs overflow.
    if (TotalWidth() > GetTabAreaRight() - h / 2) {
        const float s = 0.45f * float(h);
        const float cy = float(h - RoundHalfAwayFromZero(0.1 * h)) / 2.0f;
        const float gradientEnd = float(h + 1 - RoundHalfAwayFromZero(0.1 * h));
        auto glyphColour = [&](bool hover) {
            if (hover)
                return dark ? Grey(255) : SystemColour(platform::SystemColour::KeyboardFocus);
            if (dark)
                return enabled ? Grey(205) : Grey(92);
            return enabled ? Grey(190) : Grey(128);
        };
        auto panelTop = [&](bool hover) {
            return hover ? (dark ? Grey(100) : Rgb(163, 201, 248)) : GetArrowPanelColour();
        };
        if (CanScrollLeft()) {
            LVectorPath panel, glyph, edge;
            BuildLeftArrowPanel(panel, true);
            context.FillShape(Vertical(0, gradientEnd, panelTop(leftArrowHovered), band), panel);
            BuildArrowGlyph(glyph, true, s, float(RoundHalfAwayFromZero(0.9 * h) / 2), cy);
            context.FillShape(Solid(glyphColour(leftArrowHovered)), glyph);
            BuildLeftArrowPanel(edge, false);
            context.StrokeShape(outlineBrush, edge, nullptr, 1.0f);
        }
        if (CanScrollRight()) {
            const int off = showNewTab ? (newTabRect.right - newTabRect.left) + 2 * UnitWidth() : 0;
            LVectorPath panel, glyph, edge;
            BuildRightArrowPanel(panel, true);
            context.FillShape(Vertical(0, gradientEnd, panelTop(rightArrowHovered), band), panel);
            BuildArrowGlyph(glyph, false, s, float(w - RoundHalfAwayFromZero(0.9 * h) / 2 - off), cy);
            context.FillShape(Solid(glyphColour(rightArrowHovered)), glyph);
            BuildRightArrowPanel(edge, false);
            context.StrokeShape(outlineBrush, edge, nullptr, 1.0f);
        }
    }
}
