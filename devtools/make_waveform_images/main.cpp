// Writes the pictures the waveform views draw with (cursor heads, the close
// and hover marks, the suggestion and trim handles, the normalise marks) as
// "png/<id>.png" into the resources folder given as the only argument. Run
// at build time, so the install holds pictures of our own making.

#include "platform/graphics/canvas.h"
#include "platform/graphics/raster.h"

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using platform::Canvas;

bool Write(const std::string& folder, int id, int w, int h, const std::function<void(Canvas&)>& draw)
{
    std::vector<uint8_t> pixels(size_t(w) * h * 4, 0);
    auto canvas = Canvas::ForPixels(pixels.data(), w, h, size_t(w) * 4, platform::PixelLayout::PremultipliedBGRA());
    if (!canvas)
        return false;
    canvas->Translate(0, h);
    canvas->Scale(1, -1);
    draw(*canvas);
    auto raster = canvas->MakeRaster();
    std::string path = folder + "/png/" + std::to_string(id) + ".png";
    if (!raster || !platform::WritePng(*raster, path)) {
        std::fprintf(stderr, "make_waveform_images: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

void Triangle(Canvas& c, const platform::Colour& colour, bool filled, double w, double h)
{
    c.BeginPath();
    c.MoveTo(0.5, 0.5);
    c.LineTo(w - 0.5, 0.5);
    c.LineTo(w / 2, h - 0.5);
    c.ClosePath();
    if (filled) {
        c.SetFillColour(colour);
        c.Fill();
    } else {
        c.SetStrokeColour(colour);
        c.SetLineWidth(1);
        c.Stroke();
    }
}

void Cross(Canvas& c, const platform::Colour& colour, double s)
{
    c.SetStrokeColour(colour);
    c.SetLineWidth(1.5);
    c.BeginPath();
    c.MoveTo(3, 3);
    c.LineTo(s - 3, s - 3);
    c.MoveTo(s - 3, 3);
    c.LineTo(3, s - 3);
    c.Stroke();
}

void Bar(Canvas& c, const platform::Colour& colour, double w, double h)
{
    c.SetFillColour(colour);
    c.FillRect({1, 1, w - 2, h - 2});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_waveform_images <resources folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "/png").c_str(), 0755);
    const platform::Colour red{1, 0, 0, 1}, white{1, 1, 1, 1}, grey{0.63, 0.63, 0.63, 1}, blue{0.63, 0.8, 1, 1};
    bool ok = true;
    // Cursor heads: filled, and an outline for when the wave reaches the top.
    ok &= Write(folder, 882, 13, 9, [&](Canvas& c) { Triangle(c, red, true, 13, 9); });
    ok &= Write(folder, 883, 13, 9, [&](Canvas& c) { Triangle(c, red, false, 13, 9); });
    ok &= Write(folder, 672, 12, 12, [&](Canvas& c) { Cross(c, grey, 12); });
    ok &= Write(folder, 671, 12, 12, [&](Canvas& c) { Cross(c, white, 12); });
    ok &= Write(folder, 858, 16, 16, [&](Canvas& c) { Bar(c, blue, 16, 16); });
    ok &= Write(folder, 859, 9, 16, [&](Canvas& c) { Bar(c, blue, 9, 16); });
    ok &= Write(folder, 860, 9, 16, [&](Canvas& c) { Bar(c, blue, 9, 16); });
    ok &= Write(folder, 301, 12, 12, [&](Canvas& c) { Bar(c, blue, 12, 12); });
    ok &= Write(folder, 303, 16, 16, [&](Canvas& c) { Bar(c, white, 16, 16); });
    return ok ? 0 : 1;
}
