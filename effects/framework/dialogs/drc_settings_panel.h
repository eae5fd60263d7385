#pragma once

// The body of the Dynamic Range Compressor dialog: the compressor's transfer
// curve edited on two tabs, "Simple" (compressor, limiter and noise gate
// thresholds and ratios, factory presets) and "Graphic" (the curve graph).
// Every change goes to the settings store at once ("DRCSettings" and the
// curve under "DRCPoints") and the dialog above hears 101. The advanced
// values of a chosen preset wait here until the advanced dialog next opens.

#include "effects/framework/graphs/drc_curve_graph.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/layout/layout_table.h"

#include <cstdint>

enum : int32_t
{
    kDRCTabViewId = 14501,
    kDRCTabCommand = 14502,
    kDRCGraphId = 14503,
    kDRCPresetLabelId = 14504,
    kDRCPresetListId = 14505,
    kDRCCompressorLabelId = 14507,
    kDRCCompressorSeparatorId = 14508,
    kDRCCompressorThresholdLabelId = 14509,
    kDRCCompressorThresholdId = 14510,
    kDRCCompressorRatioLabelId = 14511,
    kDRCCompressorRatioId = 14512,
    kDRCLimiterLabelId = 14513,
    kDRCLimiterSeparatorId = 14514,
    kDRCLimiterThresholdLabelId = 14515,
    kDRCLimiterThresholdId = 14516,
    kDRCGateLabelId = 14518,
    kDRCGateSeparatorId = 14519,
    kDRCGateThresholdLabelId = 14520,
    kDRCGateThresholdId = 14521,
    kDRCGateRatioLabelId = 14523,
    kDRCGateRatioId = 14524,
    kDRCCompressorChangedCommand = 14526,
    kDRCLimiterChangedCommand = 14527,
    kDRCGateChangedCommand = 14528,
    kDRCDefaultButtonId = 14530,
    kDRCAdvancedButtonId = 14565,
    kDRCPresetCommand = 102,
};

// What the panel tells its dialog after every change.
inline constexpr int32_t kDRCSettingsChangedMessage = 101;
inline constexpr int kDRCPresetRows = 7;
extern const char* const kDRCPresetNames[kDRCPresetRows];

// The advanced values of the preset chosen last.
struct DRCAdvancedValues
{
    bool pending = false;
    bool peakResponse = true;
    int32_t attackMs = 20;
    int32_t releaseMs = 500;
    int32_t rmsWindowMs = 20;
    int32_t lookaheadMs = 0;
    int32_t lowBandDb = 0;
    int32_t midBandDb = 0;
    int32_t highBandDb = 0;
    bool makeupGain = false;
};

// The seven points of the simple controls: compressor threshold c at ratio
// index (n:1 = index + 1), limiter l, gate threshold g at gate ratio index
// (index 5: "Infinite"). Levels in dB.
void BuildDRCSimpleCurve(DRCCurve& curve, int32_t c, int32_t ratioIndex, int32_t l, int32_t g,
                         int32_t gateRatioIndex);

class DRCSettingsPanel : public LEmbeddedWindow, public LWindowEventHandler
{
public:
    // curve: the record the dialog's runner read from "DRCPoints", edited in
    // place (not owned); null gives the panel a record of its own.
    explicit DRCSettingsPanel(DRCCurve* curve);
    ~DRCSettingsPanel() override;

    void Create() override;
    void OnDestroy() override;
    // Stores the chosen preset row.
    bool OnOK() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    // The base layout, then every pixel point placed from its decibels.
    void OnLayout(int x, int y, int width, int height) override;
    // 102 from the graph: 101 to the dialog; 67: the hover text.
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;

    // 0 "Simple", 1 "Graphic": stored, the tab selected, the cells shown.
    void SetDisplayMode(uint32_t mode);
    // The corrections, the stored values, the seven-point curve, then 101.
    void ApplySimpleSettings();
    void ApplyPreset(int row);
    void SetDefaults();
    void OpenAdvanced();
    void Relayout();

    DRCCurve* curve;
    uint32_t displayMode = 1;
    KRDRCCurveGraph graph;
    DRCAdvancedValues pending;
    bool created = false;

protected:
    // To the window that owns the panel's view; nothing without one.
    virtual void SendToHost(int32_t message);

private:
    int32_t Threshold(int32_t id) const;
    void SetThreshold(int32_t id, int32_t db);

    DRCCurve own_;
    LGUILayoutCell* graphCell_ = nullptr;
    LGUILayoutTable* simpleTable_ = nullptr;
    bool registered_ = false;
};
