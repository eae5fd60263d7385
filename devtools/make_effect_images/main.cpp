// Writes the buttons of the effect dialogs' preview strip (play, stop, bypass,
// reload, reload without changes) as "png/<id>.png", 32 x 32, into the
// resources folder given as the only argument: dark marks for the light
// appearance (413-418), light marks for the dark one (405-410), the
// Trim Silences strip's play, play disabled, stop, reload and reload up to
// date (440-444 light, 445-449 dark), and the MP3 options preview's own
// play, dimmed play, stop, reload and dimmed reload (631-635). Our own
// simple glyphs; run at build time.

#include "devtools/drawn_png.h"
#include "platform/graphics/canvas.h"

#include <cstdio>
#include <functional>
#include <string>

namespace {

using platform::Canvas;
using platform::Colour;

constexpr int kSize = 32;
constexpr double kPi = 3.14159265358979323846;

void Play(Canvas& c, const Colour& ink)
{
    c.BeginPath();
    c.MoveTo(10, 7);
    c.LineTo(25, 16);
    c.LineTo(10, 25);
    c.ClosePath();
    c.SetFillColour(ink);
    c.Fill();
}

void Stop(Canvas& c, const Colour& ink)
{
    c.SetFillColour(ink);
    c.FillRect({9, 9, 14, 14});
}

// An arc leaping over a block: the effect is stepped over.
void Bypass(Canvas& c, const Colour& ink)
{
    c.SetFillColour(ink);
    c.FillRect({12, 17, 8, 8});
    c.SetStrokeColour(ink);
    c.SetLineWidth(2.5);
    c.BeginPath();
    c.MoveTo(3, 21);
    c.LineTo(7, 21);
    c.CubicTo(8, 6, 24, 6, 25, 21);
    c.LineTo(29, 21);
    c.Stroke();
    c.BeginPath();
    c.MoveTo(21.5, 17);
    c.LineTo(25, 22.5);
    c.LineTo(28.5, 17);
    c.Stroke();
}

// A circular arrow, open at the top right, its head at the opening.
void Reload(Canvas& c, const Colour& ink)
{
    c.SetStrokeColour(ink);
    c.SetLineWidth(2.5);
    c.BeginPath();
    c.Arc(16, 16, 9, -kPi / 3, 1.75 * kPi - kPi / 3, false);
    c.Stroke();
    const double hx = 16 + 9 * 0.5, hy = 16 - 9 * 0.866;
    c.BeginPath();
    c.MoveTo(hx + 1, hy - 6);
    c.LineTo(hx + 2, hy + 2);
    c.LineTo(hx - 6, hy + 2);
    c.ClosePath();
    c.SetFillColour(ink);
    c.Fill();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_effect_images <resources folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    devtools::MakePngFolder(folder);
    const Colour darkInk{0.20, 0.24, 0.32, 1}, lightInk{0.88, 0.90, 0.93, 1};
    // Opaque greys for the disabled marks: a faint translucent shape counts as no mark at all.
    const Colour darkOff{0.52, 0.54, 0.58, 1}, lightOff{0.66, 0.68, 0.72, 1};
    const Colour accent{0.16, 0.45, 0.85, 1}, lightAccent{0.55, 0.76, 1, 1};
    struct Button
    {
        int light, dark;
        std::function<void(Canvas&, const Colour&)> draw;
        Colour lightColour, darkColour;
    };
    const Button buttons[] = {
        {413, 405, Play, accent, lightAccent}, {415, 407, Stop, darkInk, lightInk},
        {416, 408, Bypass, darkInk, lightInk}, {417, 409, Reload, accent, lightAccent},
        {418, 410, Reload, darkOff, lightOff},
        {440, 445, Play, accent, lightAccent},    {441, 446, Play, darkOff, lightOff},
        {442, 447, Stop, darkInk, lightInk},      {443, 448, Reload, accent, lightAccent},
        {444, 449, Reload, darkOff, lightOff},
    };
    struct Single
    {
        int id;
        std::function<void(Canvas&, const Colour&)> draw;
        Colour colour;
    };
    // A single filled shape at low alpha reads as nothing: the dimmed play
    // marks are opaque greys.
    const Colour greyOnLight{0.62, 0.64, 0.68, 1}, greyOnDark{0.45, 0.47, 0.52, 1};
    const Single singles[] = {
        {406, Play, greyOnDark}, {631, Play, accent},  {632, Play, greyOnLight},
        {633, Stop, darkInk},  {634, Reload, accent}, {635, Reload, darkOff},
    };
    bool ok = true;
    for (const Button& b : buttons) {
        ok &= devtools::WriteDrawnPng("make_effect_images", folder, b.light, kSize, kSize,
                                      [&](Canvas& c) { b.draw(c, b.lightColour); });
        ok &= devtools::WriteDrawnPng("make_effect_images", folder, b.dark, kSize, kSize,
                                      [&](Canvas& c) { b.draw(c, b.darkColour); });
    }
    for (const Single& one : singles)
        ok &= devtools::WriteDrawnPng("make_effect_images", folder, one.id, kSize, kSize,
                                      [&](Canvas& c) { one.draw(c, one.colour); });
    return ok ? 0 : 1;
}
