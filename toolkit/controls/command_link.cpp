#include "toolkit/controls/command_link.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/colour.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace {

int Units(double unit, double factor)
{
    return int(unit * factor + 0.5);
}

LGuiColorAlpha Grey(int level)
{
    return {LRGBColor::FromBytes(uint8_t(level), uint8_t(level), uint8_t(level)), 255};
}

// The rounded outline through the edge midpoints, corners at (0.5, 0.5) and (w - 1.5, h - 1.5).
platform::Path FramePath(int w, int h, double radius)
{
    const double l = 0.5, t = 0.5, r = w - 1.5, b = h - 1.5;
    const double pi = std::numbers::pi;
    platform::Path p;
    p.MoveTo((l + r) / 2, t);
    p.Arc(r - radius, t + radius, radius, -pi / 2, 0, false);
    p.Arc(r - radius, b - radius, radius, 0, pi / 2, false);
    p.Arc(l + radius, b - radius, radius, pi / 2, pi, false);
    p.Arc(l + radius, t + radius, radius, pi, 1.5 * pi, false);
    p.Close();
    return p;
}

} // namespace

void CopyWithoutAccelerators(char (&out)[260], const char* in)
{
    size_t n = 0;
    for (size_t i = 0; in && in[i] && n < 259; ++i) {
        if (in[i] == '&') {
            if (in[i + 1] != '&')
                continue;
            ++i;
        }
        out[n++] = in[i];
    }
    out[n] = 0;
}

LCocoaCommandLinkButton::LCocoaCommandLinkButton(platform::Rect frame, int32_t id, LWindow* window)
    : LCocoaPaintControlImpl(frame, id, window)
{
}

LCocoaCommandLinkButton::~LCocoaCommandLinkButton()
{
    // The view owns its control: it goes before the view itself.
    LCommandLinkButton* control = pCmdLinkBtn;
    pCmdLinkBtn = nullptr;
    delete control;
}

LCommandLinkButton::LCommandLinkButton()
{
    mouseHandler.hoverEnabled = true;
}

LCommandLinkButton::~LCommandLinkButton()
{
    icon.Release();
    Detach();
}

LCommandLinkButton* LCommandLinkButton::Create(LWindow* window, int32_t id, const char* caption,
                                               const char* note)
{
    if (!window || !window->view)
        return nullptr;
    auto view = platform::MakeRef<LCocoaCommandLinkButton>(platform::Rect{0, 0, 500, 30}, id, window);
    window->view->AddSubview(view.get());
    auto* control = new LCommandLinkButton;
    view->SetCmdLinkBtn(control);
    if (LControl::Find(window->view.get(), id)) {
        CopyWithoutAccelerators(control->caption, caption);
        CopyWithoutAccelerators(control->note, note);
        control->Attach(window, id);
    }
    return control;
}

void LCommandLinkButton::OnMouseEnter()
{
    hover = true;
    Redraw();
}

void LCommandLinkButton::OnMouseLeave()
{
    if (hover || pressed)
        hover = pressed = false;
    Redraw();
}

void LCommandLinkButton::OnLButtonDown(int, int)
{
    pressed = true;
    Redraw();
}

void LCommandLinkButton::OnLButtonUp(int x, int y)
{
    // A release outside (after a drag out whose leave comes late) clicks nothing.
    bool inside = x >= 0 && x < width && y >= 0 && y < height;
    if (pressed && inside && view && window)
        PostCommandToWindowView(view.get(), view->Tag(), 0, window);
    pressed = false;
    Redraw();
}

void LCommandLinkButton::Paint(LPaintContext& pc)
{
    if (!window || !pc.canvas)
        return;
    platform::Canvas& cv = *pc.canvas;
    const double ux = window->charWidthPixels, uy = window->charHeightPixels;
    const bool dark = window->darkTheme;
    const int w = width, h = height;

    // 1. Highlight.
    if (hover) {
        const int r = Units(ux, 0.25);
        if (dark) {
            // A vertical band from y = r to y = h - 2r across the whole width.
            LGuiColorAlpha from = Grey(pressed ? 64 : 100), to = Grey(pressed ? 92 : 75);
            pc.FillGradient(from, to, true, 0, r, w, (h - 2 * r) - r);
        } else {
            int level = pressed ? 200 : 225;
            pc.FillRectRGBA(uint16_t(level << 8), uint16_t(level << 8), uint16_t(level << 8), 255, float(r),
                            float(r), float(w - 2 * r), float(h - 2 * r));
        }
    }

    // 2. Frame.
    cv.SaveState();
    platform::Colour frame = (hover || pressed)
                                 ? platform::GetSystemColour(platform::SystemColour::WindowFrame)
                                 : platform::Colour{170 / 255.0, 170 / 255.0, 170 / 255.0, 1};
    cv.SetStrokeColour(frame);
    cv.SetLineWidth(1);
    cv.SetLineDash(0, nullptr, 0);
    cv.BeginPath();
    cv.AddPath(FramePath(w, h, Units(ux, 0.25)));
    cv.Stroke();
    cv.RestoreState();

    // 3. Layout.
    const int left = Units(ux, 1.25) + Units(ux, 0.25);
    const int gap = Units(uy, 0.59);
    const int top = Units(ux, 0.25) + gap;
    const int d = Units(ux, 1.2);

    // 4. Caption font and size.
    const LGuiFont before = pc.font;
    pc.SelectRelativeFont(true);
    platform::Colour text = platform::GetSystemColour(platform::SystemColour::Text);
    pc.SetStrokeColour(LRGBColor::FromComponents(text.r, text.g, text.b));
    const LDrawTextFormat unbounded{0, 0, 0, 0, 0, true, 0.0f};
    const LDrawTextFormat wrapped{0, 0, 1, 0, 0, true, 0.0f};
    float mw = 0, mh = 0;
    const float noBox[4] = {0, 0, 0, 0};
    pc.MeasureText(&mw, &mh, caption, noBox, unbounded);
    const int cw = int(std::ceil(mw));
    const float captionBox[4] = {0, 0, float(cw), FLT_MAX};
    pc.MeasureText(&mw, &mh, caption, captionBox, wrapped);
    const int ch = int(std::ceil(mh));

    // 5. Bullet.
    pc.FillEllipse(LGuiSolidBrush(Grey(dark ? 200 : 64)), float(left), float(top + (ch - d) / 2.0), float(d),
                   float(d));

    // 6. Caption.
    const int captionX = left + Units(ux, 1.25) + d;
    if (dark) {
        LGuiColorAlpha saved = pc.textColour;
        pc.textColour = {LRGBColor::FromBytes(255, 255, 255), 255};
        pc.DrawText(caption, 0, 0, 0, 0, true, float(captionX), float(top), FLT_MAX, FLT_MAX);
        pc.textColour = saved;
    } else {
        pc.DrawText(caption, 0, 0, 0, 0, false, float(captionX), float(top), 2147483648.0f, 2147483648.0f);
    }

    // 7. Back to the font before; the caption font becomes the saved one.
    pc.savedFont = pc.font;
    pc.font = before;

    // 8. Separator under the caption.
    if (hover || pressed) {
        if (dark)
            pc.DrawLineWithBrush(LGuiSolidBrush({LRGBColor::FromBytes(255, 255, 255), 255}), float(captionX),
                                 float(top + ch), float(captionX + cw), float(top + ch), 1);
        else
            pc.DrawLine(captionX, top + ch, captionX + cw, top + ch);
    }

    // 9. Note, wrapped to at most 62 units.
    pc.SelectRelativeFont(false);
    pc.MeasureText(&mw, &mh, note, noBox, unbounded);
    const int noteWidth = std::min(int(std::ceil(mw)) + Units(ux, 1.5), Units(ux, 62));
    const float noteBox[4] = {0, 0, float(noteWidth), FLT_MAX};
    pc.MeasureText(&mw, &mh, note, noteBox, wrapped);
    pc.DrawText(note, 0, 0, 1, 0, false, float(captionX), float(top + ch + gap), float(noteWidth),
                float(std::ceil(mh)));

    // 10.
    pc.savedFont = pc.font;
    pc.font = before;
}
