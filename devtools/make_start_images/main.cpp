// Writes the start screen's pictures into the resources folder given as the
// only argument ("png/<id>.png"): the action tiles' pictures (plain and
// hovered; the featured tiles' too), the decorative pictures beside the tiles, the video tutorials'
// thumbnails and the product logo. Run at build time.

#include "devtools/drawn_png.h"
#include "platform/graphics/canvas.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using platform::Canvas;
using platform::Colour;

const Colour kBlue{0.17, 0.34, 0.60, 1}; // the page's header blue
const Colour kBlueLight{0.27, 0.50, 0.85, 1};
const Colour kRed{0.82, 0.16, 0.14, 1};
const Colour kRedLight{0.96, 0.30, 0.26, 1};
const Colour kOrange{1.0, 0.6, 0.2, 1};
const Colour kGrey{0.35, 0.35, 0.38, 1};
const Colour kWhite{1, 1, 1, 1};
const Colour kDarkScreen{0.12, 0.14, 0.20, 1};
// The pale square behind a tile's picture, so the picture stands out of the
// tile's white face and of its grey hovered face alike.
const Colour kBadge{0.80, 0.87, 0.97, 1};
const Colour kBadgeHover{0.87, 0.93, 1.0, 1};

void Circle(Canvas& c, double cx, double cy, double r)
{
    c.BeginPath();
    c.AddEllipse({cx - r, cy - r, 2 * r, 2 * r});
    c.Fill();
}

void Ring(Canvas& c, double cx, double cy, double r, double width)
{
    c.SetLineWidth(width);
    c.BeginPath();
    c.MoveTo(cx + r, cy);
    c.Arc(cx, cy, r, 0, 2 * M_PI, false);
    c.ClosePath();
    c.Stroke();
}

// A row of bars shaped like a sound, between x0 and x0 + w around cy.
void Bars(Canvas& c, double x0, double w, double cy, double h, int bars, double phase)
{
    const double step = w / bars;
    for (int i = 0; i < bars; ++i) {
        const double envelope = 1 - std::fabs(i - (bars - 1) / 2.0) / bars;
        const double v = h * (0.2 + 0.8 * std::fabs(std::sin(i * 0.8 + phase)) * envelope);
        c.FillRect({x0 + i * step + step * 0.2, cy - v / 2, step * 0.6, v});
    }
}

void Badge(Canvas& c, int s, const Colour& tint)
{
    // A square with rounded corners.
    const double r = s * 0.12;
    c.SetFillColour(tint);
    c.BeginPath();
    c.MoveTo(r, 0);
    c.Arc(s - r, r, r, -M_PI / 2, 0, false);
    c.Arc(s - r, s - r, r, 0, M_PI / 2, false);
    c.Arc(r, s - r, r, M_PI / 2, M_PI, false);
    c.Arc(r, r, r, M_PI, M_PI * 1.5, false);
    c.ClosePath();
    c.Fill();
}

// Open: a folder with an arrow rising out of it.
void OpenPicture(Canvas& c, int s, const Colour& ink)
{
    c.SetFillColour(ink);
    c.BeginPath();
    c.MoveTo(s * 0.08, s * 0.30);
    c.LineTo(s * 0.38, s * 0.30);
    c.LineTo(s * 0.46, s * 0.38);
    c.LineTo(s * 0.92, s * 0.38);
    c.LineTo(s * 0.92, s * 0.88);
    c.LineTo(s * 0.08, s * 0.88);
    c.ClosePath();
    c.Fill();
    c.SetFillColour(kWhite);
    c.BeginPath();
    c.MoveTo(s * 0.50, s * 0.44);
    c.LineTo(s * 0.68, s * 0.62);
    c.LineTo(s * 0.56, s * 0.62);
    c.LineTo(s * 0.56, s * 0.80);
    c.LineTo(s * 0.44, s * 0.80);
    c.LineTo(s * 0.44, s * 0.62);
    c.LineTo(s * 0.32, s * 0.62);
    c.ClosePath();
    c.Fill();
}

// Record: a red dot in a grey ring.
void RecordPicture(Canvas& c, int s, const Colour& dot)
{
    c.SetStrokeColour(kGrey);
    Ring(c, s / 2.0, s / 2.0, s * 0.40, s * 0.07);
    c.SetFillColour(dot);
    Circle(c, s / 2.0, s / 2.0, s * 0.28);
}

// Remove noise: a clean sound on the left, specks of noise struck out on the right.
void RemoveNoisePicture(Canvas& c, int s, const Colour& ink)
{
    c.SetFillColour(ink);
    Bars(c, s * 0.05, s * 0.5, s / 2.0, s * 0.7, 6, 0.3);
    c.SetFillColour(kGrey);
    const double specks[][2] = {{0.66, 0.30}, {0.80, 0.42}, {0.70, 0.58}, {0.86, 0.66}, {0.62, 0.74}};
    for (const auto& p : specks)
        Circle(c, s * p[0], s * p[1], s * 0.045);
    c.SetStrokeColour(kRed);
    c.SetLineWidth(s * 0.07);
    c.BeginPath();
    c.MoveTo(s * 0.58, s * 0.84);
    c.LineTo(s * 0.94, s * 0.20);
    c.Stroke();
}

// Remove vocals: a singer's microphone struck out over a sound.
void RemoveVocalsPicture(Canvas& c, int s, const Colour& ink)
{
    c.SetFillColour(ink);
    Bars(c, s * 0.04, s * 0.92, s * 0.80, s * 0.30, 8, 1.1);
    c.SetFillColour(kGrey);
    c.BeginPath();
    c.AddEllipse({s * 0.34, s * 0.06, s * 0.32, s * 0.46});
    c.Fill();
    c.FillRect({s * 0.46, s * 0.48, s * 0.08, s * 0.18});
    c.SetStrokeColour(kRed);
    c.SetLineWidth(s * 0.09);
    c.BeginPath();
    c.MoveTo(s * 0.18, s * 0.10);
    c.LineTo(s * 0.82, s * 0.62);
    c.Stroke();
}

// A page with a folded corner and lines of a sound on it.
void PagePicture(Canvas& c, double x, double y, double w, double h, const Colour& ink)
{
    c.SetFillColour(ink);
    c.BeginPath();
    c.MoveTo(x, y);
    c.LineTo(x + w * 0.7, y);
    c.LineTo(x + w, y + h * 0.25);
    c.LineTo(x + w, y + h);
    c.LineTo(x, y + h);
    c.ClosePath();
    c.Fill();
    c.SetFillColour(kWhite);
    Bars(c, x + w * 0.12, w * 0.76, y + h * 0.62, h * 0.45, 5, 0.7);
}

// Convert files: one page turning into another, an arrow between them.
void ConvertFilesPicture(Canvas& c, int s, const Colour& ink, const Colour& second)
{
    PagePicture(c, s * 0.02, s * 0.06, s * 0.40, s * 0.56, ink);
    PagePicture(c, s * 0.56, s * 0.38, s * 0.40, s * 0.56, second);
    c.SetFillColour(kOrange);
    c.BeginPath();
    c.MoveTo(s * 0.30, s * 0.70);
    c.LineTo(s * 0.44, s * 0.70);
    c.LineTo(s * 0.44, s * 0.60);
    c.LineTo(s * 0.58, s * 0.78);
    c.LineTo(s * 0.44, s * 0.96);
    c.LineTo(s * 0.44, s * 0.86);
    c.LineTo(s * 0.30, s * 0.86);
    c.ClosePath();
    c.Fill();
}

// Load CD: a disc with its hole and a shine, an arrow into a tray below.
void LoadCDPicture(Canvas& c, int s, const Colour& disc)
{
    c.SetFillColour(disc);
    Circle(c, s / 2.0, s * 0.42, s * 0.40);
    c.SetFillColour(kWhite);
    Circle(c, s / 2.0, s * 0.42, s * 0.08);
    c.SetStrokeColour(kWhite);
    c.SetLineWidth(s * 0.04);
    c.BeginPath();
    c.Arc(s / 2.0, s * 0.42, s * 0.26, M_PI * 1.1, M_PI * 1.45, false);
    c.Stroke();
    c.SetFillColour(kGrey);
    c.FillRect({s * 0.10, s * 0.86, s * 0.80, s * 0.10});
}

// Beside the tiles: headphones over a sound, and a microphone.
void HeadphonesPicture(Canvas& c, int s)
{
    c.SetStrokeColour(kBlue);
    c.SetLineWidth(s * 0.08);
    c.BeginPath();
    c.MoveTo(s * 0.16, s * 0.60);
    c.Arc(s * 0.5, s * 0.55, s * 0.34, M_PI * 0.95, M_PI * 2.05, false);
    c.Stroke();
    c.SetFillColour(kBlue);
    c.FillRect({s * 0.10, s * 0.52, s * 0.16, s * 0.30});
    c.FillRect({s * 0.74, s * 0.52, s * 0.16, s * 0.30});
    c.SetFillColour(kOrange);
    Bars(c, s * 0.30, s * 0.40, s * 0.68, s * 0.36, 5, 1.1);
}

void MicrophonePicture(Canvas& c, int s)
{
    c.SetFillColour(kBlue);
    c.BeginPath();
    c.AddEllipse({s * 0.36, s * 0.10, s * 0.28, s * 0.50});
    c.Fill();
    c.SetStrokeColour(kGrey);
    c.SetLineWidth(s * 0.06);
    c.BeginPath();
    c.MoveTo(s * 0.26, s * 0.42);
    c.Arc(s * 0.5, s * 0.42, s * 0.24, M_PI, 2 * M_PI, true);
    c.Stroke();
    c.FillRect({s * 0.47, s * 0.66, s * 0.06, s * 0.16});
    c.SetFillColour(kGrey);
    c.FillRect({s * 0.32, s * 0.82, s * 0.36, s * 0.06});
}

// The video heading's picture: a film frame with a play mark.
void FilmPicture(Canvas& c, int s)
{
    c.SetFillColour(kBlue);
    c.FillRect({s * 0.08, s * 0.20, s * 0.84, s * 0.60});
    c.SetFillColour(kWhite);
    for (int i = 0; i < 6; ++i) {
        c.FillRect({s * (0.12 + i * 0.135), s * 0.23, s * 0.07, s * 0.06});
        c.FillRect({s * (0.12 + i * 0.135), s * 0.71, s * 0.07, s * 0.06});
    }
    c.SetFillColour(kOrange);
    c.BeginPath();
    c.MoveTo(s * 0.42, s * 0.36);
    c.LineTo(s * 0.62, s * 0.50);
    c.LineTo(s * 0.42, s * 0.64);
    c.ClosePath();
    c.Fill();
}

// A video's still: a dark screen with a sound across it, each video its own
// shape and tint, a play button in the middle.
void ThumbnailPicture(Canvas& c, int w, int h, double phase, const Colour& tint)
{
    c.SetFillColour(kDarkScreen);
    c.FillRect({0, 0, double(w), double(h)});
    c.SetFillColour(tint);
    Bars(c, w * 0.04, w * 0.92, h / 2.0, h * 0.7, 28, phase);
    c.SetFillColour({0, 0, 0, 0.55});
    Circle(c, w / 2.0, h / 2.0, h * 0.24);
    c.SetFillColour(kWhite);
    c.BeginPath();
    c.MoveTo(w / 2.0 - h * 0.08, h / 2.0 - h * 0.13);
    c.LineTo(w / 2.0 + h * 0.13, h / 2.0);
    c.LineTo(w / 2.0 - h * 0.08, h / 2.0 + h * 0.13);
    c.ClosePath();
    c.Fill();
}

// The product logo for the light page: a blue ring around an orange sound.
void LogoPicture(Canvas& c, int w, int h)
{
    const double r = h * 0.42, cx = h / 2.0, cy = h / 2.0;
    c.SetStrokeColour(kBlue);
    Ring(c, cx, cy, r, r * 0.16);
    c.SetFillColour(kOrange);
    Bars(c, cx - r * 0.65, r * 1.3, cy, r * 1.2, 9, 0.4);
    // A bar of sound to the right of the mark, standing for the wordmark.
    c.SetFillColour(kBlue);
    Bars(c, h * 1.05, w - h * 1.1, cy, h * 0.5, 24, 1.3);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_start_images <resources folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    devtools::MakePngFolder(folder);
    bool ok = true;
    auto write = [&](int id, int w, int h, const std::function<void(Canvas&)>& draw) {
        ok = devtools::WriteDrawnPng("make_start_images", folder, id, w, h, draw) && ok;
    };
    const int tile = 64, picture = 96, tw = 256, th = 144;
    write(2044, tile, tile, [](Canvas& c) {
        Badge(c, 64, kBadge);
        OpenPicture(c, 64, kBlue);
    });
    write(2045, tile, tile, [](Canvas& c) {
        Badge(c, 64, kBadgeHover);
        OpenPicture(c, 64, kBlueLight);
    });
    write(2046, tile, tile, [](Canvas& c) {
        Badge(c, 64, kBadge);
        RecordPicture(c, 64, kRed);
    });
    write(2047, tile, tile, [](Canvas& c) {
        Badge(c, 64, kBadgeHover);
        RecordPicture(c, 64, kRedLight);
    });
    write(2063, tile, tile, [](Canvas& c) {
        Badge(c, 64, kBadge);
        RemoveNoisePicture(c, 64, kBlue);
    });
    write(2062, tile, tile, [](Canvas& c) {
        Badge(c, 64, kBadgeHover);
        RemoveNoisePicture(c, 64, kBlueLight);
    });
    write(2065, tile, tile, [](Canvas& c) {
        Badge(c, 64, kBadge);
        RemoveVocalsPicture(c, 64, kBlue);
    });
    write(2066, tile, tile, [](Canvas& c) {
        Badge(c, 64, kBadgeHover);
        RemoveVocalsPicture(c, 64, kBlueLight);
    });
    write(2067, tile, tile, [](Canvas& c) {
        Badge(c, 64, kBadge);
        ConvertFilesPicture(c, 64, kGrey, kBlue);
    });
    write(2068, tile, tile, [](Canvas& c) {
        Badge(c, 64, kBadgeHover);
        ConvertFilesPicture(c, 64, kGrey, kBlueLight);
    });
    write(2069, tile, tile, [](Canvas& c) {
        Badge(c, 64, kBadge);
        LoadCDPicture(c, 64, kBlue);
    });
    write(2070, tile, tile, [](Canvas& c) {
        Badge(c, 64, kBadgeHover);
        LoadCDPicture(c, 64, kBlueLight);
    });
    write(360, picture, picture, [](Canvas& c) { HeadphonesPicture(c, 96); });
    write(362, picture, picture, [](Canvas& c) { MicrophonePicture(c, 96); });
    write(361, picture, picture, [](Canvas& c) { FilmPicture(c, 96); });
    struct Video
    {
        int id;
        double phase;
        Colour tint;
    } videos[] = {
        {2054, 0.2, {0.35, 0.65, 1.0, 1}},  {2055, 1.4, {1.0, 0.6, 0.2, 1}},
        {2056, 2.3, {0.45, 0.85, 0.45, 1}}, {2057, 3.1, {0.85, 0.45, 0.90, 1}},
        {2058, 0.9, {0.95, 0.85, 0.3, 1}},  {2064, 1.9, {0.3, 0.85, 0.85, 1}},
    };
    for (const Video& v : videos)
        write(v.id, tw, th, [&](Canvas& c) { ThumbnailPicture(c, tw, th, v.phase, v.tint); });
    write(2041, 360, 96, [](Canvas& c) { LogoPicture(c, 360, 96); });
    return ok ? 0 : 1;
}
