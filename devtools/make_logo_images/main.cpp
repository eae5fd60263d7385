// Writes the pictures of the main window's empty area into the resources
// folder given as the only argument: the product logo ("png/636.png") and the
// QR-code card picture ("png/637.png"). Run at build time. The card picture
// is a pattern in the shape of a QR code, not an encoded address.

#include "devtools/drawn_png.h"
#include "platform/graphics/canvas.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

using platform::Canvas;
using platform::Colour;

// The logo is dark on a clear ground (the program tints it lighter); the card
// is dark modules on a light ground.
const Colour kInk{0.92, 0.93, 0.96, 1};
const Colour kDark{0.02, 0.02, 0.03, 1};
const Colour kPaper{0.1, 0.1, 0.11, 1};
// Pure black: its edges keep one colour through premultiplied drawing, so the
// luminance tint, which spreads the opaque pixels' range, sees a single ink.
const Colour kLogoInk{0, 0, 0, 1};

// A ring with a waveform across it, on a transparent ground.
void Logo(Canvas& c, int size)
{
    const double r = size * 0.42, cx = size / 2.0, cy = size / 2.0;
    c.SetStrokeColour(kLogoInk);
    c.SetFillColour(kLogoInk);
    c.SetLineWidth(r * 0.16);
    c.BeginPath();
    c.MoveTo(cx + r * 0.92, cy);
    c.Arc(cx, cy, r * 0.92, 0, 2 * M_PI, false);
    c.ClosePath();
    c.Stroke();
    const int bars = 13;
    const double span = r * 1.3, step = span / bars, left = cx - span / 2;
    for (int i = 0; i < bars; ++i) {
        double h =
            r * 1.1 * (0.25 + 0.75 * std::fabs(std::sin(i * 0.9 + 0.4)) * (1 - std::fabs(i - 6) / 9.0));
        c.FillRect({left + i * step + step * 0.2, cy - h / 2, step * 0.6, h});
    }
}

// Finder squares in three corners and a fixed scatter of modules.
void Card(Canvas& c, int size)
{
    const int n = 25, quiet = 2;
    const double m = double(size) / (n + 2 * quiet);
    c.SetFillColour(kInk);
    c.FillRect({0, 0, double(size), double(size)});
    c.SetFillColour(kPaper);
    auto module = [&](int x, int y) { c.FillRect({(x + quiet) * m, (y + quiet) * m, m, m}); };
    auto finder = [&](int x0, int y0) {
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                bool ring = x == 0 || y == 0 || x == 6 || y == 6;
                bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
                if (ring || core)
                    module(x0 + x, y0 + y);
            }
    };
    finder(0, 0);
    finder(n - 7, 0);
    finder(0, n - 7);
    uint32_t state = 0x2545F491;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            bool inFinder = (x < 8 && y < 8) || (x >= n - 8 && y < 8) || (x < 8 && y >= n - 8);
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            if (!inFinder && (state & 1))
                module(x, y);
        }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_logo_images <resources folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    devtools::MakePngFolder(folder);
    bool ok =
        devtools::WriteDrawnPng("make_logo_images", folder, 636, 256, 256, [](Canvas& c) { Logo(c, 256); });
    ok =
        devtools::WriteDrawnPng("make_logo_images", folder, 637, 232, 232, [](Canvas& c) { Card(c, 232); }) &&
        ok;
    return ok ? 0 : 1;
}
