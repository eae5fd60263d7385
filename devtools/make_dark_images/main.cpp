// Writes the images the dark appearance draws with (decimal ids 644 to 653
// as "png/<id>.png") into the resources folder given as the only argument.
// Run at build time, so the install holds marks of our own making.

#include "devtools/drawn_png.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/raster.h"
#include "platform/graphics/text_layout.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::Canvas;

const platform::Colour kWhite{1, 1, 1, 1};

bool Write(const std::string& folder, int id, int w, int h, const std::function<void(Canvas&)>& draw)
{
    return devtools::WriteDrawnPng("make_dark_images", folder, id, w, h, draw);
}

void Triangle(Canvas& c, double x1, double y1, double x2, double y2, double x3, double y3)
{
    c.SetFillColour(kWhite);
    c.BeginPath();
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
    c.LineTo(x3, y3);
    c.ClosePath();
    c.Fill();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_dark_images <resources folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    devtools::MakePngFolder(folder);
    bool ok = true;
    // Stepper arrows.
    ok &= Write(folder, 644, 7, 4, [](Canvas& c) { Triangle(c, 0, 0, 7, 0, 3.5, 4); });
    ok &= Write(folder, 645, 7, 4, [](Canvas& c) { Triangle(c, 0, 4, 7, 4, 3.5, 0); });
    // Check mark and the mixed state's bar.
    ok &= Write(folder, 647, 12, 12, [](Canvas& c) {
        c.SetStrokeColour(kWhite);
        c.SetLineWidth(2);
        c.BeginPath();
        c.MoveTo(2, 6.5);
        c.LineTo(5, 9.5);
        c.LineTo(10, 2.5);
        c.Stroke();
    });
    ok &= Write(folder, 648, 12, 12, [](Canvas& c) {
        c.SetFillColour(kWhite);
        c.FillRect({2, 5, 8, 2});
    });
    // Radio dot and slider knob.
    ok &= Write(folder, 649, 6, 6, [](Canvas& c) {
        c.SetFillColour(kWhite);
        c.BeginPath();
        c.AddEllipse({0, 0, 6, 6});
        c.Fill();
    });
    ok &= Write(folder, 650, 16, 16, [](Canvas& c) {
        c.SetFillColour({0.78, 0.78, 0.8, 1});
        c.BeginPath();
        c.AddEllipse({0.5, 0.5, 15, 15});
        c.Fill();
        c.SetStrokeColour({0.19, 0.19, 0.19, 1});
        c.SetLineWidth(1);
        c.BeginPath();
        c.AddEllipse({0.5, 0.5, 15, 15});
        c.Stroke();
    });
    // The drop-down arrow, twice (the second is loaded and not drawn).
    for (int id : {651, 652})
        ok &= Write(folder, id, 9, 5, [](Canvas& c) { Triangle(c, 0, 0, 9, 0, 4.5, 5); });
    // The help button's question mark.
    ok &= Write(folder, 653, 12, 16, [](Canvas& c) {
        platform::TextLayout layout;
        platform::TextStyle style;
        style.font = platform::Font::System(13, true);
        style.colour = kWhite;
        layout.SetStyle(style);
        layout.SetText("?");
        platform::Size s = layout.Measure();
        layout.Draw(c, {(12 - s.width) / 2, (16 - s.height) / 2});
    });
    return ok ? 0 : 1;
}
