#pragma once

// The Parametric or Graphic EQ edited in place inside a host window (the
// chain window, the main window): a preset row, the band count and one
// slider per band. Every edit goes straight into the effect's bands; the
// host hears command 10 once, 300 ms after the last edit of a burst (the
// base's notice).

#include "effects/framework/equaliser/band_slider.h"
#include "effects/framework/equaliser/eq_dialog_base.h"
#include "effects/framework/equaliser/eq_panel_options.h"
#include "effects/processors/band_eq.h"
#include "toolkit/window/layout/layout_cells.h"

#include <cstdint>
#include <memory>
#include <vector>

enum : int32_t
{
    kBandPanelCountLabelId = 9125,
    kBandPanelCountId = 10784,
    kBandPanelStepperId = 10785,
    kBandPanelCountDoneCommand = 10786,
    kBandPanelMinBands = 3,
    kBandPanelMaxBands = 20,
};

class BandEQPanel : public EQDialogBase
{
public:
    // process: edited in place, not owned; firstId: slider i is firstId + 100 + i.
    BandEQPanel(BandEQProcess* process, int32_t firstId);
    ~BandEQPanel() override;

    // Nothing without a process.
    void Create() override;
    void OnDestroy() override;
    void OnCommand(int command, int extraDetail) override;
    void OnLayout(int x, int y, int width, int height) override;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;

    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;

    // The effect edited, the base's process.
    BandEQProcess* Process() const { return static_cast<BandEQProcess*>(process); }

    // Sliders from the process's bands, made or dropped to match its count.
    void SyncSliders();
    // The process's bands from the sliders.
    void ApplySliders();
    // Built-in shape k (1..8) from its settings window onto the sliders.
    void ShapeSliders(int k);
    void Relayout();

    int32_t firstId;
    std::vector<std::unique_ptr<EQBandSlider>> sliders;
    EQPanelOptionWindows options;
    bool created = false;

protected:
    // The "Please select a preset first" box; tests answer it themselves.
    virtual void ShowNoPresetMessage();

private:
    void CountChanged();
    void OpenOptions(int k);

    std::vector<LGUILayoutCell*> sliderCells_;
    uint64_t endEditToken_ = 0;
};
