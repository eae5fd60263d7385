#pragma once

// The curve graphs of effect dialogs: a custom-drawn editor of a piecewise
// curve kept in the dialog's point record. A click adds a point (the record
// holds at most 63 that way), a drag moves one between its neighbours, a
// right click (or Control-click) removes one; the first and last points stay
// pinned to the margins. The owner hears message 67 (x, y) while the mouse
// moves or a point moves and 102 (x, y) when a button is released, and reads
// the record then. Members add a waveform behind the curve and overlays.

#include "audio/stream/sound_source.h"
#include "effects/framework/curve_points.h"
#include "toolkit/paint/dialogs/effect_preview_view.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>

inline constexpr int32_t kCurveMoveMessage = 67;
inline constexpr int32_t kCurveReleaseMessage = 102;

// Segment shapes (drawn only with the shape variant on).
enum KRCurveShape : int32_t
{
    kCurveStraight = 0,
    kCurveLogarithmic = 1,
    kCurveExponential = 2,
    kCurveSinusoidal = 3,
};

// The y of the shape at column x between (x1, y1) and (x2, y2), x1 < x2.
double CurveShapeY(int32_t shape, double x, double x1, double y1, double x2, double y2);

// Tests: forces the shape variant on or off (-1: ask the feature flags).
void SetCurveShapeVariantForTesting(int on);

class KRCurveGraph : public KREffectPreviewView
{
public:
    static constexpr int kHitRadiusSquared = 36;
    // Clicks add points only while the record holds at most this many.
    static constexpr uint64_t kMaxCountForInsert = 62;

    explicit KRCurveGraph(KRCurvePoints* points);
    ~KRCurveGraph() override;

    // Binds to the host view, makes the label font and takes the size.
    void Attach(LWindow* window, int32_t id) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    // Right press or Control-click.
    void OnRButtonDown(int x, int y) override;
    void OnSize() override;
    void PaintContent(LPaintContext& c) override;

    virtual void PaintBackground(LPaintContext& c);
    virtual void PaintCurve(LPaintContext& c);
    // Moves point i within its neighbours and the graph, tells the owner.
    virtual void MovePoint(uint64_t index, int x, int y, KRCurvePoints* record);
    // Removes the inner point within the hit radius, if any, and redraws; the
    // secondary press without the capture.
    void DeletePointAt(int x, int y);

    // The lowest index within 6 pixels, or -1.
    int64_t HitTest(int x, int y) const;
    // Whether the host view exists and is enabled.
    bool IsViewEnabled() const;

    KRCurvePoints* points;
    int32_t graphWidth = 0, graphHeight = 0;
    uint64_t selected = 0;
    int32_t margin = 0;
    int32_t shape = kCurveStraight;
    bool hovering = false;
    bool dragging = false;
    char title[260] = {};
    LGuiFont labelFont;
    LRGBColor bottomColour = LRGBColor::FromBytes(45, 47, 55);
    LRGBColor topColour = LRGBColor::FromBytes(40, 41, 47);
    bool dashed = false;
    LRGBColor lineColour = LRGBColor::FromBytes(156, 156, 255);
    int32_t lineWidth = 2;
    LRGBColor handleColour = LRGBColor::FromBytes(255, 255, 255);
    int8_t handleSize = 3;

protected:
    // Sends the message to the owner window's view (tests record it).
    virtual void SendToOwner(int32_t message, int x, int y);
    virtual void DrawContent(LPaintContext& c);
    virtual void PaintOverlay(LPaintContext&) {}
    bool HasFont() const { return labelFont.font != nullptr; }
    // The scale of the window's backing pixels.
    double BackingScale() const;
};

// A curve over the waveform of a sound.
class KRSoundCurveGraph : public KRCurveGraph
{
public:
    explicit KRSoundCurveGraph(KRCurvePoints* points);

    // The sound whose waveform GeneratePreview computes; null takes the
    // shared null stream.
    void SetSound(const LSoundSource& sound);
    const LSoundSource& Sound() const { return sound_; }

protected:
    void DrawContent(LPaintContext& c) override;
    // One vertical line per column, its peak above and below the middle.
    void DrawWaveformColumns(LPaintContext& c);

private:
    LSoundSource sound_;
};

// Grid lines at a quarter, half and three quarters of the height.
class KREnvelopeGraph : public KRSoundCurveGraph
{
public:
    using KRSoundCurveGraph::KRSoundCurveGraph;
    void Attach(LWindow* window, int32_t id) override;

    bool gridDashed = false;
    LRGBColor gridColour = LRGBColor::FromBytes(125, 160, 170);
    int32_t gridWidth = 1;
    LGuiFont gridFont;

protected:
    void PaintOverlay(LPaintContext& c) override;
    // The labels of the three lines, top first.
    virtual const char* GridLabel(int line) const;
};

class KRRatioGraph : public KREnvelopeGraph
{
public:
    using KREnvelopeGraph::KREnvelopeGraph;

protected:
    const char* GridLabel(int line) const override;
};

class KRPanGraph : public KRSoundCurveGraph
{
public:
    using KRSoundCurveGraph::KRSoundCurveGraph;
    // The owner's own value.
    intptr_t ownerValue = 0;

protected:
    void PaintOverlay(LPaintContext& c) override;
};

// The name some dialogs use for the graph.
using KRCurvePointEditor = KRCurveGraph;
