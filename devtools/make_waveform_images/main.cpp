// Writes the pictures the waveform views draw with (cursor heads, the close
// and hover marks, the suggestion and trim handles, the normalise marks, the
// guide marks and the theme's undrawn pictures, the ruler's buttons) as
// "png/<id>.png" into the resources folder given as the only argument. Run
// at build time, so the install holds pictures of our own making.

#include "devtools/drawn_png.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/raster.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::Canvas;

bool Write(const std::string& folder, int id, int w, int h, const std::function<void(Canvas&)>& draw)
{
    return devtools::WriteDrawnPng("make_waveform_images", folder, id, w, h, draw);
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

constexpr double kPi = 3.14159265358979323846;

// A four-pointed star of radius r, waist w, white with a dark rim.
void Sparkle(Canvas& c, double x, double y, double r, double w)
{
    const double points[8][2] = {{x, y - r}, {x + w, y - w}, {x + r, y}, {x + w, y + w},
                                 {x, y + r}, {x - w, y + w}, {x - r, y}, {x - w, y - w}};
    for (int pass = 0; pass < 2; ++pass) {
        c.BeginPath();
        c.MoveTo(points[0][0], points[0][1]);
        for (int i = 1; i < 8; ++i)
            c.LineTo(points[i][0], points[i][1]);
        c.ClosePath();
        if (pass == 0) {
            c.SetFillColour(platform::Colour{1, 1, 1, 1});
            c.Fill();
        } else {
            c.SetStrokeColour(platform::Colour{0.13, 0.22, 0.42, 1});
            c.SetLineWidth(1);
            c.Stroke();
        }
    }
}

// Shapes 0-7: dot, ring, diamond, square, cross, bar, up and down triangle.
void OtherMark(Canvas& c, int shape, const platform::Colour& colour)
{
    c.SetFillColour(colour);
    c.SetStrokeColour(colour);
    c.SetLineWidth(1.5);
    c.BeginPath();
    switch (shape) {
    case 0:
        c.AddEllipse({4, 4, 8, 8});
        c.Fill();
        break;
    case 1:
        c.AddEllipse({3, 3, 10, 10});
        c.Stroke();
        break;
    case 2:
        c.MoveTo(8, 2);
        c.LineTo(14, 8);
        c.LineTo(8, 14);
        c.LineTo(2, 8);
        c.ClosePath();
        c.Fill();
        break;
    case 3:
        c.AddRect({4, 4, 8, 8});
        c.Stroke();
        break;
    case 4:
        c.MoveTo(8, 2);
        c.LineTo(8, 14);
        c.MoveTo(2, 8);
        c.LineTo(14, 8);
        c.Stroke();
        break;
    case 5:
        c.AddRect({2, 6.5, 12, 3});
        c.Fill();
        break;
    case 6:
        c.MoveTo(8, 3);
        c.LineTo(14, 13);
        c.LineTo(2, 13);
        c.ClosePath();
        c.Fill();
        break;
    default:
        c.MoveTo(2, 3);
        c.LineTo(14, 3);
        c.LineTo(8, 13);
        c.ClosePath();
        c.Fill();
        break;
    }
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
    devtools::MakePngFolder(folder);
    const platform::Colour red{1, 0, 0, 1}, white{1, 1, 1, 1}, grey{0.63, 0.63, 0.63, 1}, blue{0.63, 0.8, 1, 1};
    bool ok = true;
    // Cursor heads: filled, and an outline for when the wave reaches the top.
    ok &= Write(folder, 882, 13, 9, [&](Canvas& c) { Triangle(c, red, true, 13, 9); });
    ok &= Write(folder, 883, 13, 9, [&](Canvas& c) { Triangle(c, red, false, 13, 9); });
    ok &= Write(folder, 672, 12, 12, [&](Canvas& c) { Cross(c, grey, 12); });
    ok &= Write(folder, 671, 12, 12, [&](Canvas& c) { Cross(c, white, 12); });
    // The suggestion icon sits on the quick actions' light boxes and on the
    // dark suggestion bands: a white sparkle with a dark rim shows on both.
    ok &= Write(folder, 858, 16, 16, [&](Canvas& c) {
        Sparkle(c, 6.5, 9.5, 6, 1.6);
        Sparkle(c, 12.5, 3.5, 3, 0.8);
    });
    ok &= Write(folder, 859, 9, 16, [&](Canvas& c) { Bar(c, blue, 9, 16); });
    ok &= Write(folder, 860, 9, 16, [&](Canvas& c) { Bar(c, blue, 9, 16); });
    ok &= Write(folder, 301, 12, 12, [&](Canvas& c) { Bar(c, blue, 12, 12); });
    // Normalise: an arrow raising the wave to the level line.
    ok &= Write(folder, 303, 16, 16, [&](Canvas& c) {
        c.SetStrokeColour(white);
        c.SetLineWidth(1.5);
        c.BeginPath();
        c.MoveTo(2, 2);
        c.LineTo(14, 2);
        c.MoveTo(8, 14);
        c.LineTo(8, 5);
        c.MoveTo(4.5, 8.5);
        c.LineTo(8, 5);
        c.LineTo(11.5, 8.5);
        c.Stroke();
    });
    // The guide marks 848-854: a ring with one to seven dots inside.
    for (int i = 0; i < 7; ++i)
        ok &= Write(folder, 848 + i, 16, 16, [&](Canvas& c) {
            c.SetStrokeColour(blue);
            c.SetLineWidth(1.5);
            c.BeginPath();
            c.AddEllipse({1.5, 1.5, 13, 13});
            c.Stroke();
            c.SetFillColour(white);
            for (int d = 0; d <= i; ++d) {
                const double a = 2 * kPi * d / (i + 1) - kPi / 2;
                const double r = i ? 3.5 : 0;
                c.BeginPath();
                c.AddEllipse({8 + r * std::cos(a) - 1.25, 8 + r * std::sin(a) - 1.25, 2.5, 2.5});
                c.Fill();
            }
        });
    // The theme's other pictures, which the waveform views load but do not
    // draw: plain marks, one shape each.
    const struct
    {
        int id;
        int shape;
    } others[] = {{308, 0}, {309, 1}, {863, 2}, {864, 3}, {865, 4}, {866, 5}, {673, 6}, {674, 7}};
    for (const auto& o : others)
        ok &= Write(folder, o.id, 16, 16, [&](Canvas& c) { OtherMark(c, o.shape, grey); });
    // The ruler's buttons: zoom in, zoom out, show all, zoom to selection,
    // and the view buttons, 16 x 16 marks in a mid blue that shows on the
    // light face and on the dark one alike; the temporal pane's grid toggle
    // in light grey for its dark bar.
    const platform::Colour mark{0.82, 0.82, 0.82, 1}, ink{0.16, 0.47, 0.86, 1}, dim{0.45, 0.45, 0.45, 1};
    auto lines = [](Canvas& c, const platform::Colour& colour, std::initializer_list<double> xyxy) {
        c.SetStrokeColour(colour);
        c.SetLineWidth(1.5);
        c.BeginPath();
        const double* v = xyxy.begin();
        for (size_t i = 0; i + 3 < xyxy.size(); i += 4) {
            c.MoveTo(v[i], v[i + 1]);
            c.LineTo(v[i + 2], v[i + 3]);
        }
        c.Stroke();
    };
    auto button = [&](int id, std::function<void(Canvas&)> draw) { ok &= Write(folder, id, 16, 16, draw); };
    button(462, [&](Canvas& c) { lines(c, ink, {3, 8, 13, 8, 8, 3, 8, 13}); });
    button(464, [&](Canvas& c) { lines(c, ink, {3, 8, 13, 8}); });
    button(466, [&](Canvas& c) { lines(c, ink, {2, 8, 14, 8, 2, 4, 2, 12, 14, 4, 14, 12}); });
    button(468, [&](Canvas& c) { lines(c, ink, {4, 3, 4, 13, 4, 3, 6, 3, 4, 13, 6, 13, 12, 3, 12, 13, 12, 3, 10, 3, 12, 13, 10, 13}); });
    button(2007, [&](Canvas& c) { lines(c, ink, {4, 3, 4, 13, 12, 3, 12, 13, 4, 8, 12, 8}); });
    // Sample editing: four samples as dots joined up.
    button(2014, [&](Canvas& c) {
        lines(c, ink, {3, 6, 6.5, 10, 6.5, 10, 10, 6, 10, 6, 13.5, 10});
        c.SetFillColour(ink);
        for (int i = 0; i < 4; ++i)
            c.FillRect({1.5 + 3.5 * i, (i % 2 ? 10.0 : 6.0) - 1.5, 3, 3});
    });
    button(2015, [&](Canvas& c) { lines(c, ink, {2, 8, 14, 8, 4, 4, 4, 12, 8, 2, 8, 14, 12, 5, 12, 11}); });
    button(2016, [&](Canvas& c) { lines(c, ink, {2, 8, 14, 8, 4, 8, 4, 3, 8, 8, 8, 2, 12, 8, 12, 13}); });
    button(2017, [&](Canvas& c) { lines(c, ink, {2, 4, 14, 4, 2, 12, 14, 12, 5, 2, 5, 6, 10, 10, 10, 14}); });
    button(2018, [&](Canvas& c) { lines(c, ink, {2, 3, 14, 3, 2, 6, 14, 6, 2, 9, 14, 9, 2, 12, 14, 12}); });
    button(2019, [&](Canvas& c) { lines(c, ink, {2, 2, 14, 2, 2, 8, 14, 8, 2, 11, 14, 11, 2, 13, 14, 13}); });
    button(887, [&](Canvas& c) { lines(c, mark, {2, 5, 14, 5, 2, 11, 14, 11, 5, 2, 5, 14, 11, 2, 11, 14}); });
    // A small magnifier, drawn with a dark rim so that it shows on any picture.
    ok &= Write(folder, 2105, 10, 10, [&](Canvas& c) {
        for (const auto& [colour, width] : {std::pair{platform::Colour{0, 0, 0, 1}, 3.0}, std::pair{white, 1.4}}) {
            c.SetStrokeColour(colour);
            c.SetLineWidth(width);
            c.BeginPath();
            c.AddEllipse({1.5, 1.5, 5, 5});
            c.MoveTo(6, 6);
            c.LineTo(9, 9);
            c.Stroke();
        }
    });
    button(2020, [&](Canvas& c) { lines(c, ink, {2, 3, 6, 3, 8, 3, 12, 3, 2, 8, 6, 8, 8, 8, 12, 8, 2, 13, 6, 13, 8, 13, 12, 13}); });
    button(2021, [&](Canvas& c) {
        lines(c, platform::Colour{0.32, 0.39, 0.49, 1}, {5, 2, 5, 14});
        lines(c, platform::Colour{0.47, 0.35, 0.55, 1}, {11, 2, 11, 14});
    });
    button(2022, [&](Canvas& c) { lines(c, ink, {2, 2, 14, 2, 14, 6, 2, 6, 2, 2, 2, 10, 14, 10, 14, 14, 2, 14, 2, 10}); });
    button(2024, [&](Canvas& c) {
        c.SetStrokeColour(ink);
        c.SetLineWidth(1.5);
        c.BeginPath();
        c.Arc(8, 8, 5, 0.6, 5.6, false);
        c.Stroke();
    });
    button(2025, [&](Canvas& c) { Triangle(c, platform::Colour{1, 0.62, 0.26, 1}, true, 16, 10); });
    // Edit markers shown and hidden: two broken vertical lines.
    auto markers = [](Canvas& c, const platform::Colour& colour) {
        c.SetFillColour(colour);
        const double dashes[4][2] = {{3.5, 1}, {3.5, 7}, {9.5, 4}, {9.5, 10}};
        for (const auto& d : dashes)
            c.FillRect({d[0], d[1], 3, 5});
    };
    button(2031, [&](Canvas& c) { markers(c, ink); });
    button(2032, [&](Canvas& c) { markers(c, dim); });
    button(2033, [&](Canvas& c) {
        const platform::Colour colours[3] = {{0.13, 0.92, 0.53, 1}, {0.13, 0.72, 0.92, 1}, {0.4, 0.12, 0.93, 1}};
        for (int i = 0; i < 3; ++i) {
            c.SetFillColour(colours[i]);
            c.FillRect({1.0 + 5 * i, 5, 4, 6});
        }
    });
    // Frequency analysis (a tool window's button): a falling spectrum.
    button(2010, [&](Canvas& c) {
        c.SetFillColour(blue);
        const double heights[5] = {12, 9, 10, 6, 3};
        for (int i = 0; i < 5; ++i)
            c.FillRect({1.0 + 3 * i, 14 - heights[i], 2, heights[i]});
    });
    // The mute badges, 32 x 32: a speaker on a rounded plate, struck out in
    // red (861); under the pointer the plate lights up and the speaker sounds
    // again, telling that a click unmutes (862).
    auto badge = [&](int id, const platform::Colour& plate, bool sounding) {
        ok &= Write(folder, id, 32, 32, [&](Canvas& c) {
            c.SetFillColour(plate);
            c.BeginPath();
            c.MoveTo(6, 1);
            c.LineTo(26, 1);
            c.CubicTo(29, 1, 31, 3, 31, 6);
            c.LineTo(31, 26);
            c.CubicTo(31, 29, 29, 31, 26, 31);
            c.LineTo(6, 31);
            c.CubicTo(3, 31, 1, 29, 1, 26);
            c.LineTo(1, 6);
            c.CubicTo(1, 3, 3, 1, 6, 1);
            c.ClosePath();
            c.Fill();
            c.SetFillColour(white);
            c.BeginPath();
            c.MoveTo(6, 12);
            c.LineTo(11, 12);
            c.LineTo(17, 6);
            c.LineTo(17, 26);
            c.LineTo(11, 20);
            c.LineTo(6, 20);
            c.ClosePath();
            c.Fill();
            c.SetLineWidth(2.2);
            if (sounding) {
                c.SetStrokeColour(white);
                c.BeginPath();
                c.Arc(17, 16, 5, -0.9, 0.9, false);
                c.Stroke();
                c.BeginPath();
                c.Arc(17, 16, 9, -0.9, 0.9, false);
                c.Stroke();
            } else {
                c.SetStrokeColour(platform::Colour{0.95, 0.2, 0.2, 1});
                c.BeginPath();
                c.MoveTo(20, 11);
                c.LineTo(28, 21);
                c.MoveTo(28, 11);
                c.LineTo(20, 21);
                c.Stroke();
            }
        });
    };
    badge(861, platform::Colour{0.30, 0.30, 0.34, 1}, false);
    badge(862, platform::Colour{0.20, 0.47, 0.85, 1}, true);
    // Pointers, 32 x 32, black with a white rim so they show on any wave.
    auto pointer = [&](int id, std::function<void(Canvas&)> path) {
        ok &= Write(folder, id, 32, 32, [&](Canvas& c) {
            c.SetLineJoin(platform::LineJoin::Round);
            c.SetLineCap(platform::LineCap::Round);
            for (int pass = 0; pass < 2; ++pass) {
                c.SetStrokeColour(pass ? platform::Colour{0, 0, 0, 1} : white);
                c.SetLineWidth(pass ? 1.5 : 4);
                c.BeginPath();
                path(c);
                c.Stroke();
            }
        });
    };
    pointer(2103, [](Canvas& c) {
        c.MoveTo(16, 6);
        c.LineTo(16, 26);
        c.MoveTo(12, 6);
        c.LineTo(20, 6);
        c.MoveTo(12, 26);
        c.LineTo(20, 26);
    });
    pointer(3, [](Canvas& c) {
        c.MoveTo(16, 16);
        c.LineTo(18, 11);
        c.LineTo(27, 2);
        c.LineTo(30, 5);
        c.LineTo(21, 14);
        c.ClosePath();
        c.MoveTo(18, 11);
        c.LineTo(21, 14);
    });
    return ok ? 0 : 1;
}
