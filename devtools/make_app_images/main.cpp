// Writes the program's own application icon (id 325, "png/325.png", 64 x 64)
// and the first-run help picture (id 2106, 960 x 600: the main window's
// tool bar, side bar, waveform and transport drawn plainly) into the
// resources folder given as the only argument. Run at build time.

#include "devtools/drawn_png.h"
#include "platform/graphics/canvas.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using platform::Canvas;

constexpr int kIconId = 325;
constexpr int kSize = 64;
constexpr int kHelpPictureId = 2106;
constexpr int kHelpWidth = 960, kHelpHeight = 600;
constexpr int kVideoBackgroundIds[] = {677, 2144};
constexpr int kVideoWidth = 1280, kVideoHeight = 720;

// The default picture of a video export: a dark blue field with a soft
// horizon of bars, leaving the bottom free for the meter, time and credit line.
void DrawVideoBackground(Canvas& c)
{
    const double W = kVideoWidth, H = kVideoHeight;
    for (int i = 0; i < 72; ++i) {
        const double t = i / 71.0;
        c.SetFillColour({0.05 + 0.06 * t, 0.09 + 0.10 * t, 0.20 + 0.18 * t, 1});
        c.FillRect({0, H * i / 72.0, W, H / 72.0 + 1});
    }
    for (int i = 0; i < 64; ++i) {
        const double x = W * (0.1 + 0.8 * i / 63.0);
        const double h = H * 0.28 * (0.25 + 0.75 * std::fabs(std::sin(i * 0.37) * std::cos(i * 0.11)));
        c.SetFillColour({0.35, 0.62, 0.95, 0.85});
        c.FillRect({x, H * 0.45 - h / 2, W * 0.008, h});
    }
}

void Box(Canvas& c, double x, double y, double w, double h, double r, double g, double b)
{
    c.SetFillColour({r, g, b, 1});
    c.FillRect({x, y, w, h});
}

// The main window as a new user first sees it, in flat shapes.
void DrawHelpPicture(Canvas& c)
{
    const double W = kHelpWidth, H = kHelpHeight;
    Box(c, 0, 0, W, H, 0.19, 0.19, 0.22);
    Box(c, 0, 0, W, 0.06 * H, 0.27, 0.28, 0.32);        // tabs
    Box(c, 0, 0.06 * H, W, 0.16 * H, 0.23, 0.24, 0.27); // tool bar
    for (int i = 0; i < 12; ++i)
        Box(c, 0.02 * W + i * 0.08 * W, 0.09 * H, 0.05 * W, 0.09 * H, 0.36 + 0.02 * (i % 3), 0.45, 0.62);
    Box(c, 0, 0.22 * H, 0.28 * W, 0.66 * H, 0.16, 0.17, 0.20); // side bar
    for (int i = 0; i < 8; ++i)
        Box(c, 0.02 * W, 0.25 * H + i * 0.075 * H, 0.24 * W, 0.05 * H, 0.24, 0.26, 0.31);
    Box(c, 0.3 * W, 0.26 * H, 0.68 * W, 0.58 * H, 0.10, 0.12, 0.15); // waveform area
    c.SetStrokeColour({0.35, 0.80, 0.45, 1});
    c.SetLineWidth(1.5);
    c.BeginPath();
    for (int i = 0; i <= 600; ++i) {
        const double x = 0.31 * W + i * (0.66 * W / 600), t = i / 600.0;
        const double y = 0.55 * H + 0.2 * H * std::sin(t * 90) * std::sin(t * 3.14159265358979323846) *
                                        (0.4 + 0.6 * std::fabs(std::sin(t * 7)));
        if (i == 0)
            c.MoveTo(x, y);
        else
            c.LineTo(x, y);
    }
    c.Stroke();
    Box(c, 0, 0.88 * H, W, 0.12 * H, 0.23, 0.24, 0.27); // transport
    for (int i = 0; i < 6; ++i)
        Box(c, 0.02 * W + i * 0.06 * W, 0.905 * H, 0.04 * W, 0.07 * H, i == 1 ? 0.75 : 0.45, 0.30, 0.32);
}

void RoundedSquare(Canvas& c, double x, double y, double size, double radius)
{
    const double pi = 3.14159265358979323846;
    c.BeginPath();
    c.MoveTo(x + radius, y);
    c.LineTo(x + size - radius, y);
    c.Arc(x + size - radius, y + radius, radius, -pi / 2, 0, false);
    c.LineTo(x + size, y + size - radius);
    c.Arc(x + size - radius, y + size - radius, radius, 0, pi / 2, false);
    c.LineTo(x + radius, y + size);
    c.Arc(x + radius, y + size - radius, radius, pi / 2, pi, false);
    c.LineTo(x, y + radius);
    c.Arc(x + radius, y + radius, radius, pi, 3 * pi / 2, false);
    c.ClosePath();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_app_images <resources folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    devtools::MakePngFolder(folder);
    bool ok = devtools::WriteDrawnPng("make_app_images", folder, kIconId, kSize, kSize, [](Canvas& c) {
        c.SetFillColour({0.13, 0.30, 0.62, 1});
        RoundedSquare(c, 2, 2, kSize - 4, 12);
        c.Fill();
        // A decaying tone across the middle, in the program's own light.
        c.SetStrokeColour({0.93, 0.96, 1.0, 1});
        c.SetLineWidth(2.5);
        c.BeginPath();
        for (int i = 0; i <= 44; ++i) {
            double x = 10 + i, t = i / 44.0;
            double y = kSize / 2.0 + 18 * std::exp(-2.2 * t) * std::sin(t * 6 * 3.14159265358979323846);
            if (i == 0)
                c.MoveTo(x, y);
            else
                c.LineTo(x, y);
        }
        c.Stroke();
    });
    ok = devtools::WriteDrawnPng("make_app_images", folder, kHelpPictureId, kHelpWidth, kHelpHeight,
                                 DrawHelpPicture) &&
         ok;
    for (int id : kVideoBackgroundIds)
        ok = devtools::WriteDrawnPng("make_app_images", folder, id, kVideoWidth, kVideoHeight, DrawVideoBackground) &&
             ok;
    return ok ? 0 : 1;
}
