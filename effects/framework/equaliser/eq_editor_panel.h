#pragma once

// The editing area of the Equalizer dialog: three tabs over one working
// curve: the point graph ("Visual"), a graphic and a parametric slider bank.
// The panel keeps the curve in step with the visible editor, places the
// points on the graph, shows a readout under the pointer and remembers the
// tab, the scale and the band counts. The dialog hears 102 (the curve
// changed), 70 (another tab) and 9302 (a band count changed).

#include "effects/framework/equaliser/eq_curve_graph.h"
#include "effects/framework/equaliser/slider_bank.h"
#include "effects/processors/eq_curve.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/layout/layout_cells.h"

#include <cstdint>
#include <string>

enum : int32_t
{
    kEQTabViewId = 9116,
    kEQTabCommand = 9117,
    kEQLogRadioId = 9119,
    kEQLinearRadioId = 9120,
    kEQScaleLabelId = 9121,
    kEQGraphViewId = 9112,
    kEQBandsLabelId = 9125,
    kEQCountHintId = 9131,
    kEQGraphicCountId = 10784,
    kEQGraphicStepperId = 10785,
    kEQParametricCountId = 12596,
    kEQParametricStepperId = 12597,
    kEQTabChangedMessage = 70,
    kEQCountChangedMessage = 9302,
};

class EQEditorPanel : public LEmbeddedWindow, public LWindowEventHandler, public LEventTimerOwner
{
public:
    static constexpr int32_t kMinBands = 3;
    static constexpr uint32_t kHintTimer = 1;
    static constexpr uint32_t kHintDelayMs = 2000;

    // stored: the dialog's settings; tab as "Settings"/"EQDisplay" gave it.
    EQEditorPanel(LEQCurve* stored, int32_t tab);
    ~EQEditorPanel() override;

    void Create() override;
    void OnDestroy() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    // The base layout, then every point placed on the graph's axis.
    void OnLayout(int x, int y, int width, int height) override;
    // 102: commit and tell the dialog; 67: the readout under the pointer.
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;

    // Writes "EQDisplay", commits, sends 102 and lays out; leaves the tab view alone.
    void SetTab(int32_t tab);
    void ShowTabCells(int32_t tab);
    // The visible bank into the curve's bands (BandMode on), or BandMode off on Visual.
    void CommitSliders();
    void SetLogScale(bool log);
    // "EQScaleUseLog": logarithmic unless it begins with "0".
    static bool StoredScaleIsLog();
    // "%5.2fHz, %5.2f%% (%s)" for the pointer at (x, y) on a w x h graph with margin m.
    static std::string Readout(int x, int y, int w, int h, int m, bool log);

    LEQCurve* stored;
    LEQCurve curve;
    LEQCurve backup;
    int32_t tab;
    bool created = false;
    EQCurveGraph graph{&curve};
    EQSliderPanel graphicBank{"GraphicEQNumSliders", 9140, false};
    EQSliderPanel parametricBank{"ParametricEQNumSliders", 9160, true};

protected:
    void OnTimer(uint32_t id) override;
    // To the dialog (the window above the panel).
    virtual void SendToOwner(int32_t message);

private:
    void CountChanged(int32_t inputId, EQSliderPanel& bank);
    void Relayout();

    LGUILayoutCell* graphCell_ = nullptr;
    LGUILayoutCell* graphicCell_ = nullptr;
    LGUILayoutCell* parametricCell_ = nullptr;
    LGUILayoutTable* scaleRow_ = nullptr;
    LGUILayoutTable* countRow_ = nullptr;
    LGUILayoutCell* graphicInput_ = nullptr;
    LGUILayoutCell* parametricInput_ = nullptr;
    bool registered_ = false;
    bool settingBack_ = false;
};
