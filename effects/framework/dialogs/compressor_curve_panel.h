#pragma once

// The graphic compressor's curve editor in the effect chain window's
// settings pane: a preset list, "Default" and the curve graph. Every change
// goes straight into the effect object (nothing is stored in the settings);
// the pane hears message 11 at once after a preset or "Default", and 300 ms
// after the last of a burst of drags.

#include "effects/framework/graphs/point_list_graph.h"
#include "effects/processors/graphic_compressor.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/frames/embedded_window.h"

#include <cstdint>

enum : int32_t
{
    kCurvePanelGraphId = 4096,
    kCurvePanelPresetLabelId = 4097,
    kCurvePanelPresetListId = 4098,
    kCurvePanelDefaultId = 4099,
    kCurvePanelPresetCommand = 4101,
};

// What the pane hears after a change of the effect object.
inline constexpr int32_t kEffectObjectChangedMessage = 11;
// A value of the effect changed elsewhere in the pane.
inline constexpr int32_t kCurvePanelValueMessage = 69;
inline constexpr uint32_t kCurvePanelNotifyTimer = 1;
inline constexpr uint32_t kCurvePanelNotifyDelayMs = 300;

class CompressorCurvePanel : public LEmbeddedWindow, public LWindowEventHandler, public LEventTimerOwner
{
public:
    CompressorCurvePanel() = default;
    ~CompressorCurvePanel() override;

    // Builds nothing while effect is null.
    void Create() override;
    void OnDestroy() override;
    void OnCommand(int command, int extraDetail) override;
    void OnLayout(int x, int y, int width, int height) override;
    void OnTimer(uint32_t id) override;
    // 67: the caption; 102: "Select Preset" and the timer; 69: the timer.
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;

    // Shows another effect object (rebuilding the pixel points).
    void SetEffect(GraphicCompressorProcess* e);
    // The graph from the effect's curve, redrawn, and 11 posted.
    void Refresh();

    KRCompressorGraph graph;
    GraphicCompressorProcess* effect = nullptr; // not owned

protected:
    // Posts 11 (0, 0) to the window owning the panel's view; nothing without one.
    virtual void PostChanged();

private:
    bool registered_ = false;
    bool created_ = false;
};
