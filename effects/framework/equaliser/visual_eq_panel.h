#pragma once

// The Visual EQ edited in place inside a host window: its points on a
// frequency graph (click to add, drag to move, secondary click to remove),
// the graph's linear or logarithmic quarters, the eight built-in shapes and
// user presets. Every edit goes straight into the effect's points; the host
// hears command 10 once, 300 ms after the last edit of a burst (the base's
// notice).

#include "effects/framework/equaliser/eq_dialog_base.h"
#include "effects/framework/equaliser/eq_panel_options.h"
#include "effects/framework/equaliser/eq_response_plot.h"
#include "effects/framework/equaliser/frequency_graph_scale.h"
#include "effects/framework/graphs/curve_graph.h"
#include "effects/framework/graphs/point_list_graph.h"
#include "effects/processors/visual_eq.h"

#include <cstdint>
#include <string>

enum : int32_t
{
    kVisualPanelGraphId = 4096,
    kVisualPanelScaleLabelId = 9121,
    kVisualPanelLinearId = 9120,
    kVisualPanelLogId = 9119,
};

class VisualEQGraph : public KRTransferCurveGraph
{
public:
    explicit VisualEQGraph(VisualEQProcess* process);

    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnSize() override;
    void DrawContent(LPaintContext& c) override;

    // The pixel points from the process's points (nothing without a size or points).
    void CurveToScreen();
    // The process's points from the pixel points.
    void ScreenToCurve();
    // m <= x <= w - m and m < y <= h - m, m the painter's margin.
    bool InsidePlot(int x, int y) const;
    // "%5.2fHz, %5.2f%% (%+3ddB)" of the pixel on this graph.
    std::string Readout(int x, int y) const;

    VisualEQProcess* process;
    KRGraphPointList pixelPoints{128, 128};
    EQResponsePlot painter;
    FrequencyGraphScale scale;
};

class VisualEQPanel : public EQDialogBase
{
public:
    static constexpr uint64_t kMaxPresetPoints = 1000;

    // process: edited in place, not owned.
    explicit VisualEQPanel(VisualEQProcess* process);
    ~VisualEQPanel() override;

    // Nothing without a process.
    void Create() override;
    void OnDestroy() override;
    // "Settings..." enabled exactly when a preset entry is chosen.
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void OnLayout(int x, int y, int width, int height) override;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;

    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;

    // The effect edited, the base's process.
    VisualEQProcess* Process() const { return static_cast<VisualEQProcess*>(process); }

    // Built-in shape k (1..8) from its settings window as the process's points.
    void ShapePoints(int k);
    void SetLogScale(bool log);

    VisualEQGraph graph;
    EQPanelOptionWindows options;
    bool created = false;

private:
    void Redraw();
};
