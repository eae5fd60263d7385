// Writes the program's own application icon (id 325, "png/325.png", 64 x 64)
// into the resources folder given as the only argument: a rounded square
// with a waveform across it. Run at build time.

#include "devtools/drawn_png.h"
#include "platform/graphics/canvas.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using platform::Canvas;

constexpr int kIconId = 325;
constexpr int kSize = 64;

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
    return ok ? 0 : 1;
}
