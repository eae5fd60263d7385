#include "toolkit/window/paint/background_painter.h"

#include "core/formats/rounding.h"
#include "platform/graphics/colour.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <cmath>

namespace {

LRGBColor WindowColour()
{
    platform::Colour c = platform::GetSystemColour(platform::SystemColour::WindowBackground);
    return LRGBColor::FromComponents(c.r, c.g, c.b);
}

} // namespace

void LBackgroundPainter::SetWindowFrame(double w, double h, double factor)
{
    frameWidth_ = w;
    frameHeight_ = h;
    pixelFactor_ = factor;
}

void LBackgroundPainter::UpdateSize()
{
    int w = RoundAddHalfTruncate(frameWidth_ * pixelFactor_),
        h = RoundAddHalfTruncate(frameHeight_ * pixelFactor_);
    if (rerender || w != width || h != height) {
        width = w;
        height = h;
        Render(w, h);
    }
}

void LBackgroundPainter::RenderKind(LPaintContext& ctx, int w, int h)
{
    LGuiColorAlpha start{gradientStart.rgb, 255}, end{gradientEnd.rgb, 255};
    switch (kind) {
    case kBackgroundColour:
        ctx.FillRectRGBA(colour.rgb.red, colour.rgb.green, colour.rgb.blue, 255, 0, 0, float(w), float(h));
        break;
    case kBackgroundBrush:
        ctx.FillRect(brush, 0, 0, float(w), float(h));
        break;
    case kBackgroundPicture:
        if (picture)
            picture->DrawStretched(ctx, 0, 0, w, h, 1.0f);
        break;
    case kBackgroundHorizontalGradient:
        ctx.FillGradient(start, end, false, 0, 0, w, h);
        break;
    case kBackgroundVerticalGradient:
        ctx.FillGradient(start, end, true, 0, 0, w, h);
        break;
    case kBackgroundWindowColour: {
        LRGBColor c = WindowColour();
        ctx.FillRectRGBA(c.red, c.green, c.blue, 255, 0, 0, float(w), float(h));
        break;
    }
    default:
        break;
    }
}

void LBackgroundPainter::Render(int w, int h)
{
    if (w < 1 || h < 1 || kind == kBackgroundColour || kind == kBackgroundBrush)
        return;
    LGuiImagePaintContext surface(&cached);
    surface.Create(w, h);
    // Plain window colour and "none" leave the image transparent here.
    if (kind != kBackgroundWindowColour)
        RenderKind(surface.paint, w, h);
}

void LBackgroundPainter::Paint(LPaintContext& ctx)
{
    const platform::Rect& a = ctx.area;
    switch (kind) {
    case kBackgroundColour:
        ctx.FillRectRGBA(colour.rgb.red, colour.rgb.green, colour.rgb.blue, 255, float(a.x), float(a.y),
                         float(a.width), float(a.height));
        return;
    case kBackgroundBrush:
        ctx.FillRect(brush, float(a.x), float(a.y), float(a.width), float(a.height));
        return;
    case kBackgroundWindowColour: {
        LRGBColor c = WindowColour();
        ctx.FillRectRGBA(c.red, c.green, c.blue, 255, float(a.x), float(a.y), float(a.width),
                         float(a.height));
        return;
    }
    default:
        break;
    }
    UpdateSize();
    DrawCached(cached, ctx, int(a.x), int(a.y), int(a.width), int(a.height));
}

void LBackgroundPainter::DrawCached(const LGuiImage& image, LPaintContext& ctx, int x, int y, int w, int h)
{
    if (image.IsEmpty())
        return;
    platform::Size s = image.GetSize();
    if (x == 0 && y == 0 && w == s.width && h == s.height) {
        image.DrawStretched(ctx, 0, 0, w, h, 1.0f);
        return;
    }
    platform::Rect part{double(x), double(y), double(w), double(h)};
    image.DrawPart(ctx, part, part, 1.0f);
}

void LOverlayBackgroundPainter::Render(int w, int h)
{
    if (w < 1 || h < 1)
        return;
    LGuiImagePaintContext surface(&cached);
    surface.Create(w, h);
    RenderKind(surface.paint, w, h);
    DrawOverlay(surface.paint);
}

void LOverlayBackgroundPainter::Paint(LPaintContext& ctx)
{
    UpdateSize();
    const platform::Rect& a = ctx.area;
    DrawCached(cached, ctx, int(a.x), int(a.y), int(a.width), int(a.height));
}
