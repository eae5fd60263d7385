#pragma once

// The frequency graph of the analysis windows: one spectrum per channel as
// coloured curves over a dark grid on a warped, zoomable frequency axis, with
// a read-out of frequency, nearest note and level under the pointer. The panel
// draws what it is handed (SetDimensions); it does no signal processing.

#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <vector>

class LPaintContext;

constexpr int32_t kFftPanelBins = 2048;
constexpr int32_t kFftPanelMaxZoom = 2;

// When the last paint ran and how many quick repaints came in a row. The
// panels on screen share one; the graph export keeps its own.
struct FftPaintState
{
    uint32_t lastPaintMs = 0;
    uint32_t quickRepaints = 0;
};
FftPaintState& FftPanelScreenPaintState();
// The graph export's own pair.
FftPaintState& FftPanelExportPaintState();

// Wall-clock milliseconds (seconds x 1000 + microseconds / 1000, wrapping).
uint32_t FftPanelClockMs();
// Tests replace the clock to paint at chosen times; null restores the real one.
void SetFftPanelClockForTest(uint32_t (*clock)());

// The eight curve colours, by channel modulo 8.
LRGBColor FftCurveColour(uint32_t channel);
extern const LRGBColor kFftBackground;
extern const LRGBColor kFftGhost;
extern const LRGBColor kFftMinorGrid;
extern const LRGBColor kFftMajorGrid;

class FftPanel : public LPaintControl
{
public:
    FftPanel();
    ~FftPanel() override;

    // Binds to the placeholder view, enables it and asks for a redraw.
    void Attach(LWindow* owner, int32_t id) override;
    void OnSize() override;
    void OnMouseMove(int x, int y) override;
    // Tells the owner window (message 70 with x and y).
    void OnRButtonUp(int x, int y) override;
    void Paint(LPaintContext& context) override;

    // Rate, channels and each channel's 2048 levels in signed dB bytes.
    void SetDimensions(int32_t rate, uint32_t channels, const std::vector<std::vector<int8_t>>& spectra);
    // The size in pixels without a view (tests, exports); then the geometry.
    void SetSize(int32_t w, int32_t h);
    void GrowPolylineBuffers();
    void Recompute();
    void ZoomVertical(bool in);
    void ZoomHorizontal(bool in);
    // Both levels 0, all 2048 bins visible, geometry recomputed.
    void ResetZoom();

    int32_t BinAtX(int32_t x) const;
    int32_t XOfFrequency(double hz) const;
    int32_t YOfLevel(int32_t dbBelowTop) const;

    // The panel paint with the state and options of the caller: grids only
    // when asked, the read-out lines only when asked. The repaint timing
    // reads nowMs, or the panel's clock when it is negative.
    void PaintWith(LPaintContext& context, FftPaintState& state, bool grids, bool readout,
                   int64_t nowMs = -1);

    // The paint for a picture: grids only with grid lines on, no read-out;
    // the caption and the time label unless the panel is a video frame.
    // Without a frame time it is the graph export's, on the export's paint
    // state and the clock; a video frame gives its time stamp, which is then
    // the clock of the panel's own state, so the frames do not depend on how
    // fast they are made.
    void RenderForExport(LPaintContext& context, bool watermark, bool gridLines, bool timeStamp,
                         int64_t frameTimeMs = -1);

    // Character units of the owner window; 0 without one.
    float CharWidth() const;
    float CharHeight() const;
    // The rectangle the read-out occupies, as OnMouseMove invalidates it.
    LRectangle TextBlock() const;

    // "Time: %s" of a position in frames at a rate.
    void SetTimeLabel(int64_t position, int32_t rate);

    struct Polyline
    {
        std::vector<LPoint> points; // capacity: at least the width
        uint32_t count = 0;
    };

    std::vector<std::vector<int8_t>> spectra;
    int8_t zoomX = 0;
    int8_t zoomY = 0;
    int32_t scrollY = 0;
    int32_t scrollX = 0;
    int32_t rate = 0;
    uint8_t channels = 0;
    char timeLabel[260] = {};
    char frequencyText[260] = {};
    char noteText[260] = {};
    char gainText[260] = {};
    int32_t visibleBins = kFftPanelBins;
    int32_t firstBin = 0;
    int32_t virtualWidth = 1;
    int32_t pixelOffset = 0;
    std::vector<Polyline> polylines;
    std::vector<LPoint> gridPoints;
    bool geometryChanged = false;
    bool videoFrame = false;
    FftPaintState frameState; // the video frames' repaint timing

private:
    double AxisT(int32_t x) const;
    int32_t ScrollOffsetY() const;
    void DrawMinorGrid(LPaintContext& context, const platform::Rect& r);
    void DrawMajorGrid(LPaintContext& context);
    void DrawCurves(LPaintContext& context);
    void DrawReadout(LPaintContext& context);
    void DrawLines(LPaintContext& context, const char* const* lines, int count);
};

// The time label of a position in frames: "Time: " and hours:minutes:seconds.milliseconds.
void SetFftTimeLabel(FftPanel* panel, int64_t position, int32_t rate);
