#pragma once

// Curve editors over a growable list of pixel points (no size limit, unlike
// the curve record of the other curve graphs): a click adds a point after
// those of equal x, a drag moves one between its neighbours, a secondary
// click removes an inner one; the first and last points stay at the margins.
// The compressor graph keeps a decibel curve of a graphic compressor object
// in step with its pixel points and draws decibel axes.

#include "effects/processors/graphic_compressor.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <vector>

struct KRPixelPoint
{
    int32_t x, y;
};

// A growable list of pixel points, sorted by x with ties in insertion order.
class KRGraphPointList
{
public:
    explicit KRGraphPointList(uint64_t growth = 128, uint64_t slots = 128);

    // After every point whose x is not greater; answers the index.
    uint64_t Insert(KRPixelPoint p);
    void RemoveAt(uint64_t index);
    void Clear() { count = 0; }
    uint64_t Size() const { return count; }
    uint64_t Slots() const { return slots.size(); }
    KRPixelPoint& operator[](uint64_t i) { return slots[i]; }
    const KRPixelPoint& operator[](uint64_t i) const { return slots[i]; }

    uint64_t growth;
    uint64_t count = 0;
    std::vector<KRPixelPoint> slots;
};

// Values of the grid lines and ticks of decibel axes.
class KRGraphScale
{
public:
    virtual ~KRGraphScale() = default;
    virtual int MajorCount() const = 0;
    virtual int32_t MajorValue(int i) const = 0;
    virtual int MinorCount() const = 0;
    virtual int32_t MinorValue(int i) const = 0;
};

// -60, -40, -20, 0 with minor steps of 5 dB.
class KRCompressorScale : public KRGraphScale
{
public:
    int MajorCount() const override { return 4; }
    int32_t MajorValue(int i) const override { return -60 + 20 * i; }
    int MinorCount() const override { return 13; }
    int32_t MinorValue(int i) const override { return -60 + 5 * i; }
};

// The axes of a graph: its size from the size source, values from the scale.
class KRGraphAxes
{
public:
    void SetSizeSource(const LPaintControl* source) { sizeSource = source; }
    void SetScale(const KRGraphScale* s) { scale = s; }
    void Paint(LPaintContext& c);

    // The pixel of value v along an axis (horizontal: left to right).
    int32_t MajorX(int32_t v) const;
    int32_t MajorY(int32_t v) const;
    int32_t MinorY(int32_t v) const;

    const LPaintControl* sizeSource = nullptr;
    const KRGraphScale* scale = nullptr;
    int32_t margin = 20;
    LGuiFont font;
};

class KRTransferCurveGraph : public LPaintControlPrePaint
{
public:
    static constexpr int kHitRadiusSquared = 36;
    static constexpr int kHoverRadiusSquared = 35;

    KRTransferCurveGraph();
    ~KRTransferCurveGraph() override;

    void Attach(LWindow* window, int32_t id) override;
    void Detach() override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    // Secondary press or Control-click.
    void OnRButtonDown(int x, int y) override;
    void PaintContent(LPaintContext& c) override { DrawContent(c); }

    virtual void DrawContent(LPaintContext& c);
    virtual void PaintCaption(LPaintContext& c);
    virtual void PaintCurve(LPaintContext& c);
    virtual void MovePoint(uint64_t index, int x, int y);

    void AddOrSelectPoint(int x, int y);
    // The first point with dx² + dy² below the limit, or -1.
    int64_t FindPoint(int x, int y, int limit) const;
    // Removes the inner point hit at (x, y), if any, and redraws.
    void RemovePointAt(int x, int y);

    KRGraphPointList* points = nullptr;
    const LPaintControl* sizeSource = this;
    LRGBColor gradientBottom = LRGBColor::FromBytes(122, 158, 167);
    LRGBColor gradientTop = LRGBColor::FromBytes(58, 81, 87);
    uint64_t selected = 0;
    int32_t margin = 20;
    bool handOver = false;
    bool dragging = false;
    char caption[260] = {};
    LGuiFont captionFont;
    bool curveDashed = false;
    LRGBColor curveColour = LRGBColor::FromBytes(200, 200, 200);
    int32_t curveWidth = 2;
    LRGBColor handleColour = LRGBColor::FromBytes(0, 0, 0);
    uint8_t handleHalfSize = 3;

protected:
    // Message to the owner window's handler; nothing without one.
    virtual void SendToOwner(int32_t message, int x, int y);
    void ReleaseMouse();
    void PaintGradient(LPaintContext& c);
    void PaintCaptionText(LPaintContext& c);
    bool ViewEnabled() const;
};

// The plot's mapping (w, h the control, m the plot margin). A graph no wider
// or higher than twice its margin has no plot: the conversions answer false.
bool CompressorGraphHasPlot(int32_t w, int32_t h, int32_t m);
KRPixelPoint CompressorLevelToPixel(float dbIn, float dbOut, int32_t w, int32_t h, int32_t m);
bool CompressorPixelToLevel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t m, float* dbIn, float* dbOut);

class KRCompressorGraph : public KRTransferCurveGraph
{
public:
    KRCompressorGraph();

    void OnLButtonDown(int x, int y) override;
    // Rebuilds the effect's curve from two or more pixel points.
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnSize() override;
    void DrawContent(LPaintContext& c) override;

    // The pixel points from the effect's curve (nothing for a zero-sized
    // graph, one without a curve, or one with no room to plot).
    void RebuildPixelPoints();
    // m <= x <= w - m and m < y <= h - m.
    bool InsidePlot(int x, int y) const;
    void SetCurve(GraphicCompressorProcess* effect);
    // The effect's curve from two or more pixel points (nothing without
    // room to plot).
    void StoreCurve();

    KRGraphAxes axes;
    KRCompressorScale scale;
    uint16_t plotMargin = 20;
    KRGraphPointList pixelPoints{128, 128};
    GraphicCompressorProcess* curve = nullptr; // not owned
};
