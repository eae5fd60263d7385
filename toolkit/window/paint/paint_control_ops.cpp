// Small operations of custom-drawn controls and the paint context that
// waveform views, meters and tool-bar drawing share. Control values are
// pixels, turned into the view's points with its window's backing scale.

#include "platform/graphics/canvas.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/base/window.h"

namespace {

double ScaleOf(const LPaintControl& control)
{
    return GetBackingScaleFactor(control.window && control.window->view ? control.window->view.get()
                                                                        : nullptr);
}

} // namespace

void LPaintControl::RedrawStrip(int x, int stripWidth, int stripHeight)
{
    if (!window || !view)
        return;
    // The model has no immediate paint pass: the strip is marked for the next one.
    double s = ScaleOf(*this);
    view->SetNeedsDisplayInRect({x / s, 0, stripWidth / s, stripHeight / s});
}

void LPaintControl::InvalidateRectangle(const LRectangle& r)
{
    if (!window || !view)
        return;
    double s = ScaleOf(*this);
    view->SetNeedsDisplayInRect({r.left / s, r.top / s, r.Width() / s, r.Height() / s});
}

void LPaintControl::SendTagCommand()
{
    if (!window || !view || !window->view)
        return;
    if (LWindow* target = GetBoundWindow(window->view.get()))
        SendCommandToWindow(view->Tag(), 0, target);
}

void LPaintContext::DrawImageOpaque(const LGuiImage& image, float x, float y, float w, float h)
{
    const float saved = globalAlpha;
    globalAlpha = 1.0f;
    if (canvas)
        canvas->SetAlpha(1.0);
    image.DrawStretchedOpaque(*this, int(x), int(y), int(w), int(h));
    globalAlpha = saved;
    if (canvas)
        canvas->SetAlpha(saved);
}

void LPaintContext::StrokeRectangle(uint16_t red, uint16_t green, uint16_t blue, float x, float y, float w,
                                    float h)
{
    if (!canvas)
        return;
    auto channel = [](uint16_t v) { return ((v >> 8) & 255) * kChannelScale; };
    canvas->SetStrokeColour({channel(red), channel(green), channel(blue), 1.0});
    canvas->SetLineWidth(1);
    canvas->StrokeRect({x, y, w, h});
}
