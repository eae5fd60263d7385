#pragma once

// The editor of the compressor's transfer curve: input level across, output
// level up, both -60 to 0 dB, inside a margin of three average character
// widths. The curve's pixel points follow the mouse; a release turns every
// pixel point back into decibels, stores the curve under "DRCPoints" in whole
// dB and tells the owner (102). The owner places the pixel points from the
// decibel points whenever it lays itself out.

#include "effects/framework/graphs/curve_graph.h"
#include "effects/processors/curve_compressor.h"

#include <cstdint>

// Pixel column of an input level and row of an output level on a w x h graph
// with margin m: m + trunc((dB + 60) / 60 x (w - 2m)), y counted downwards.
int32_t DRCPixelX(double dbIn, int32_t w, int32_t m);
int32_t DRCPixelY(double dbOut, int32_t h, int32_t m);
// The levels at a pixel, held within -60..0 dB; the span must be above 0.
double DRCLevelIn(int32_t x, int32_t w, int32_t m);
double DRCLevelOut(int32_t y, int32_t h, int32_t m);
// Whether a w x h graph leaves room to plot inside the margin.
bool DRCGraphHasPlot(int32_t w, int32_t h, int32_t m);

// Every decibel point of the curve to its pixel point. A graph without room
// to plot leaves the pixel points as they were and answers false.
bool DRCCurveToPixels(DRCCurve& curve, int32_t w, int32_t h, int32_t m);
// Every pixel point back to decibels; false (and nothing changed) without
// room to plot, where the conversion would divide by zero.
bool DRCPixelsToCurve(DRCCurve& curve, int32_t w, int32_t h, int32_t m);

// "%5.2f dB In, %5.2f dB Out" of the pointer at (x, y).
void DRCHoverText(char* out, size_t size, int32_t x, int32_t y, int32_t w, int32_t h, int32_t m);

struct KRGraphPen
{
    bool dashed = false;
    LRGBColor colour;
    int32_t width = 1;
};

class KRDRCCurveGraph : public KRCurveGraph
{
public:
    explicit KRDRCCurveGraph(DRCCurve* curve);
    ~KRDRCCurveGraph() override;

    // The base's attach, then the axis font and the margin of three average
    // character widths of the owner.
    void Attach(LWindow* window, int32_t id) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;

    // margin - 3 <= x <= w - (margin - 3) and margin - 3 < y <= h - (margin - 3).
    bool InsideArea(int x, int y) const;
    // Converts and stores the curve (nothing for a graph too small to plot).
    void StoreCurve();

    DRCCurve* curve;
    uint16_t plotMargin = 20;
    KRGraphPen gridPen{false, LRGBColor::FromBytes(125, 160, 170), 1};
    KRGraphPen tickPen{false, LRGBColor::FromBytes(211, 226, 255), 1};
    KRGraphPen axisPen{false, LRGBColor::FromBytes(0, 0, 0), 2};
    LGuiFont axisFont;

protected:
    void DrawContent(LPaintContext& c) override;

private:
    // The base edits its own record: the curve's pixel points are copied in
    // before and out after every gesture and paint.
    void PullPoints();
    void PushPoints();
    void PaintAxes(LPaintContext& c);

    KRCurvePoints record_;
};
