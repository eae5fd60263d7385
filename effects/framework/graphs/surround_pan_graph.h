#pragma once

// The pan envelopes of one surround source: two point curves over the
// source's waveform on a shared time axis, a centre line, and a cursor line
// the editor evaluates the curves at. A gesture works on the curve it hits
// (the first one when both are hit); a press elsewhere places the cursor.
// Messages to the owner: 72 (cursor x, 0) when the cursor moves, 74 (0, 0)
// when a curve is hit or loses a point, 74 (cursor x, 0) when a point moves,
// 102 (x, y) on release, and the base's 67 while the active curve is worked.

#include "effects/framework/graphs/curve_graph.h"

inline constexpr int32_t kSurroundCursorMessage = 72;
inline constexpr int32_t kSurroundCurveMessage = 74;

class SurroundPanEnvelopeGraph : public KRSoundCurveGraph
{
public:
    // The first curve's width and height are the plot's size in pixels.
    SurroundPanEnvelopeGraph(KRCurvePoints* first, KRCurvePoints* second);

    void Attach(LWindow* window, int32_t id) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void MovePoint(uint64_t index, int x, int y, KRCurvePoints* record) override;

    // True when (x, y) lies within t = k / 2 of the segment: inside its box
    // widened by t, and for a slanted segment within t of the line vertically.
    static bool HitsSegment(int x, int y, int x1, int y1, int x2, int y2, int k);
    bool HitsCurve(const KRCurvePoints* curve, int x, int y) const;
    bool HitsCursor(int x, int y) const;
    // Both curves carried to a width x height box (their points scaled, the
    // last one at the right edge), as the dialog's size dictates.
    void ResizeCurves(int width, int height);

    // The hit size k (the marker size) and the cursor's inset c.
    int HitSize() const { return handleSize; }
    int CursorInset() const { return cursorInset; }

    KRCurvePoints* firstCurve;
    KRCurvePoints* secondCurve;
    KRCurvePoints* activeCurve = nullptr;
    int32_t cursorX = 0;
    bool cursorDragging = false;
    int32_t cursorInset = 0;

    LRGBColor firstColour = LRGBColor::FromBytes(255, 255, 128);
    LRGBColor secondColour = LRGBColor::FromBytes(128, 255, 128);
    LRGBColor cursorColour = LRGBColor::FromBytes(128, 0, 0);

protected:
    void DrawContent(LPaintContext& c) override;

private:
    // The curve the secondary gestures choose: the one hit, else the last.
    void ChooseActive(int x, int y);
    void PlaceCursor(int x);
    void DrawPointCurve(LPaintContext& c, const KRCurvePoints* curve, LRGBColor colour);
};

// The surround dialog's name for the editor.
using KRSurroundEnvelopeEditor = SurroundPanEnvelopeGraph;
