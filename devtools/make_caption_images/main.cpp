// Writes the icons of the main window's caption tool bar and its search
// field's magnifier (ids 341-354, "png/<id>.png", 32 x 32, drawn at 16 x 16
// points) into the resources folder
// given as the only argument. Our own simple line pictures; run at build time.

#include "devtools/drawn_png.h"
#include "platform/graphics/canvas.h"

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace {

using platform::Canvas;

// Sets the pixel size and the width TurnArrow mirrors about. The drawing functions use fixed
// coordinates within this 32-unit square, so changing it alone would not rescale them.
constexpr int kSize = 32;
constexpr double kPi = 3.14159265358979323846;
const platform::Colour kInk{0.20, 0.24, 0.32, 1};
const platform::Colour kAccent{0.16, 0.45, 0.85, 1};
const platform::Colour kPaper{1, 1, 1, 1};

// Strokes in whatever colour and width the caller set last.
void Line(Canvas& c, double x1, double y1, double x2, double y2)
{
    c.BeginPath();
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
    c.Stroke();
}

// A sheet with a folded corner.
void Sheet(Canvas& c, double x, double y, double w, double h)
{
    // The corner cut is always 7 units, so w and h must be larger. Copy's first sheet, at (4, 3)
    // and 16 wide, is cut from (13, 3) to (20, 10).
    c.BeginPath();
    c.MoveTo(x, y);
    c.LineTo(x + w - 7, y);
    c.LineTo(x + w, y + 7);
    c.LineTo(x + w, y + h);
    c.LineTo(x, y + h);
    c.ClosePath();
    c.SetFillColour(kPaper);
    c.Fill();
    // The outline is stroked after the fill, as the paper would otherwise cover the inner half of
    // the line. Its colour and width are the caller's.
    c.BeginPath();
    c.MoveTo(x, y);
    c.LineTo(x + w - 7, y);
    c.LineTo(x + w, y + 7);
    c.LineTo(x + w, y + h);
    c.LineTo(x, y + h);
    c.ClosePath();
    c.Stroke();
}

// A curved arrow: anticlockwise (undo) or mirrored (redo).
void TurnArrow(Canvas& c, bool redo)
{
    c.SaveState();
    if (redo) {
        // Maps x to 32 - x, so the arrow tip at (9, 25) lands at (23, 25).
        c.Translate(kSize, 0);
        c.Scale(-1, 1);
    }
    c.SetStrokeColour(kAccent);
    c.SetLineWidth(3);
    c.BeginPath();
    // Sweeps 225 degrees from (9, 19) over the top at (17, 11) to about (22.7, 24.7). The head
    // below is centred on x = 9, where the arc starts.
    c.Arc(17, 19, 8, kPi, 2 * kPi + kPi / 4, false);
    c.Stroke();
    c.SetFillColour(kAccent);
    c.BeginPath();
    c.MoveTo(3, 17);
    c.LineTo(15, 17);
    c.LineTo(9, 25);
    c.ClosePath();
    c.Fill();
    c.RestoreState();
}

void Scissors(Canvas& c)
{
    c.SetStrokeColour(kInk);
    c.SetLineWidth(2.5);
    // The blades mirror each other about x = 16 and cross at (16, 14.5). Their lower ends, (21,
    // 22) and (11, 22), just touch the rims of the rings drawn next.
    Line(c, 9, 4, 21, 22);
    Line(c, 23, 4, 11, 22);
    c.SetStrokeColour(kAccent);
    c.BeginPath();
    c.AddEllipse({5, 21, 7, 7});
    c.Stroke();
    c.BeginPath();
    c.AddEllipse({20, 21, 7, 7});
    c.Stroke();
}

void Copy(Canvas& c)
{
    c.SetStrokeColour(kInk);
    c.SetLineWidth(2);
    Sheet(c, 4, 3, 16, 20);
    c.SetStrokeColour(kAccent);
    // Drawn second, so its opaque paper hides the part of the first sheet it overlaps.
    Sheet(c, 12, 9, 16, 20);
}

void Paste(Canvas& c)
{
    c.SetFillColour({0.72, 0.55, 0.32, 1});
    c.FillRect({5, 5, 20, 24});
    c.SetFillColour(kInk);
    c.FillRect({11, 2, 8, 6});
    c.SetStrokeColour(kAccent);
    c.SetLineWidth(2);
    Sheet(c, 13, 12, 15, 17);
}

void NewFile(Canvas& c)
{
    c.SetStrokeColour(kInk);
    c.SetLineWidth(2);
    Sheet(c, 6, 3, 20, 26);
    // Changed only after Sheet has stroked its outline, which stays in ink; the plus is centred on
    // (16, 18).
    c.SetStrokeColour(kAccent);
    c.SetLineWidth(3);
    Line(c, 16, 12, 16, 24);
    Line(c, 10, 18, 22, 18);
}

void OpenFolder(Canvas& c)
{
    c.SetFillColour({0.95, 0.76, 0.30, 1});
    c.BeginPath();
    c.MoveTo(3, 8);
    c.LineTo(12, 8);
    c.LineTo(15, 11);
    c.LineTo(28, 11);
    c.LineTo(28, 26);
    c.LineTo(3, 26);
    c.ClosePath();
    c.Fill();
    c.SetStrokeColour(kInk);
    c.SetLineWidth(2);
    c.BeginPath();
    c.MoveTo(3, 8);
    c.LineTo(12, 8);
    c.LineTo(15, 11);
    c.LineTo(28, 11);
    c.LineTo(28, 26);
    c.LineTo(3, 26);
    c.ClosePath();
    c.Stroke();
}

void Save(Canvas& c)
{
    c.SetFillColour(kAccent);
    c.FillRect({4, 4, 24, 24});
    c.SetFillColour(kPaper);
    c.FillRect({9, 4, 14, 9});
    // Ends at y = 28, flush with the body's lower edge, as the upper panel starts flush with its
    // top at 4.
    c.FillRect({8, 18, 16, 10});
    c.SetFillColour(kInk);
    c.FillRect({18, 6, 3, 5});
}

// Placeholders of the ids the window does not show yet: a framed dot.
// The search field's magnifier.
void Magnifier(Canvas& c)
{
    c.SetStrokeColour(kInk);
    c.SetLineWidth(2.5);
    c.BeginPath();
    c.AddEllipse({6, 6, 14, 14});
    c.Stroke();
    c.SetLineWidth(3.5);
    c.BeginPath();
    // The lens has centre (13, 13) and radius 7, so its rim on the diagonal is at about 17.95 and
    // the handle starts right on it.
    c.MoveTo(18, 18);
    c.LineTo(26, 26);
    c.Stroke();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_caption_images <resources folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    devtools::MakePngFolder(folder);
    bool ok = true;
    // The drawing functions must take just a canvas, so the lambdas fix TurnArrow's direction.
    const std::pair<int, std::function<void(Canvas&)>> icons[] = {
        {341, [](Canvas& c) { TurnArrow(c, false); }},
        {342, [](Canvas& c) { TurnArrow(c, true); }},
        {343, Save},
        {344, OpenFolder},
        {345, NewFile},
        {346, Magnifier},
        {348, Scissors},
        {351, Copy},
        {354, Paste},
    };
    // The write stands left of && so that one failed icon does not keep the rest from being
    // written, while ok still remembers the failure.
    for (const auto& [id, draw] : icons)
        ok = devtools::WriteDrawnPng("make_caption_images", folder, id, kSize, kSize, draw) && ok;
    return ok ? 0 : 1;
}
