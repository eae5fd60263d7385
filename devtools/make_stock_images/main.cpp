// Writes the Sound Library window's pictures as "png/<id>.png" into the
// resources folder given as the only argument: the preview's play (430) and
// stop (432) marks, 32 x 32, and the partner library's banner (470), its
// name on a violet plate, drawn from the default partner name. Each has a
// colour of its own, so the window's pictures can be told apart on screen.
// Run at build time.

#include "devtools/drawn_png.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "promo/stock/stock_catalogue.h"

#include <cstdio>
#include <string>

namespace {

using platform::Canvas;
using platform::Colour;

constexpr const char* kTool = "make_stock_images";
// Orange play, red stop, violet plate (as bytes: 255,153,46; 230,71,77; 107,77,209).
const Colour kPlayInk{1.0, 0.6, 0.18, 1};
const Colour kStopInk{0.9, 0.28, 0.3, 1};
const Colour kPlate{0.42, 0.3, 0.82, 1};
const Colour kWhite{1, 1, 1, 1};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_stock_images <resources folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    devtools::MakePngFolder(folder);
    bool ok = devtools::WriteDrawnPng(kTool, folder, 430, 32, 32, [](Canvas& c) {
        c.BeginPath();
        c.MoveTo(8, 5);
        c.LineTo(27, 16);
        c.LineTo(8, 27);
        c.ClosePath();
        c.SetFillColour(kPlayInk);
        c.Fill();
    });
    ok &= devtools::WriteDrawnPng(kTool, folder, 432, 32, 32, [](Canvas& c) {
        c.SetFillColour(kStopInk);
        c.FillRect({7, 7, 18, 18});
    });
    const std::string name = kStockDefaultPartnerName;
    ok &= devtools::WriteDrawnPng(kTool, folder, 470, 200, 26, [&](Canvas& c) {
        c.SetFillColour(kPlate);
        c.FillRect({0, 0, 200, 26});
        platform::TextLayout layout;
        platform::TextStyle style;
        style.font = platform::Font::System(14, true);
        style.colour = kWhite;
        layout.SetStyle(style);
        layout.SetText(name);
        const platform::Size s = layout.Measure();
        layout.Draw(c, {8, (26 - s.height) / 2});
    });
    return ok ? 0 : 1;
}
