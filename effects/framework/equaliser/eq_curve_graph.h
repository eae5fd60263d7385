#pragma once

// The point graph of the equaliser editor: the working curve's points over a
// four-quarter frequency axis (10 Hz to 20 kHz) and a level axis (-60 to +20
// dB), with the grid every equaliser plot draws and the area between curve
// and 0 dB shaded. Gestures count only inside the plot or over a point; the
// points become frequencies and gains when a press ends or a point is
// deleted, not while dragging.

#include "effects/framework/graphs/curve_graph.h"

#include <cstdint>

struct LEQCurve;

// The grid shared by every equaliser plot.
inline constexpr int32_t kEQMajorFrequencies[7] = {50, 100, 500, 1000, 5000, 10000, 20000};
inline constexpr int32_t kEQMajorLevels[4] = {20, 0, -20, -40};
// 10..100 by 10, 200..1000 by 100, 2000..10000 by 1000, 11000..20000 by 1000.
int32_t EQMinorFrequency(int index); // index 0..37
inline constexpr int kEQMinorFrequencyCount = 38;
// +20 down to -55 by 5.
inline constexpr int kEQMinorLevelCount = 16;

class EQCurveGraph : public KRCurvePointEditor
{
public:
    explicit EQCurveGraph(LEQCurve* curve);

    // Also the plot margin: nearest(2.5 C) of the owner window, 0 without one.
    void Attach(LWindow* window, int32_t id) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void PaintContent(LPaintContext& c) override;

    // m <= x <= w - m and m < y <= h - m.
    bool InsidePlot(int x, int y) const;
    // Pixel column of a frequency and row of a level on this graph.
    int32_t XOf(double frequency) const;
    int32_t YOf(double level) const;

    LEQCurve* curve;
    uint16_t plotMargin = 20;

private:
    // The base edits its own point record; the curve's screen points are
    // copied in before and out after every gesture and paint.
    void PullPoints();
    void PushPoints();
    void PaintGrid(LPaintContext& c);
    void PaintShading(LPaintContext& c);

    KRCurvePoints record_;
};
