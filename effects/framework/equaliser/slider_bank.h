#pragma once

// A bank of 0 to 20 band sliders side by side: the Graphic bank (Q fixed at
// 5) or the Parametric one (frequency and Q typed per band). New bands sit on
// evenly spaced default frequencies; the bank keeps its state in its
// settings section and tells its owner (message 102) of every band change.

#include "effects/framework/equaliser/band_slider.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/frames/embedded_window.h"

#include <cstdint>
#include <memory>
#include <vector>

struct LEQCurve;

inline constexpr int32_t kBankChangedMessage = 102;

class EQSliderPanel : public LEmbeddedWindow, public LWindowEventHandler
{
public:
    // The Graphic bank: "GraphicEQNumSliders", 9140, "GraphicEQ"; the
    // Parametric one: "ParametricEQNumSliders", 9160, "ParametricEQ".
    EQSliderPanel(const char* name, int32_t firstId, bool parametric);
    ~EQSliderPanel() override;

    // Twenty slider places, then the bands of the settings section.
    void Create() override;
    void OnDestroy() override;
    void ShowHelp() override;
    // width / count each, the rest to the last, full height.
    void OnLayout(int x, int y, int width, int height) override;
    // 9122, 9300, 9301: redraw every slider, 102 to the owner.
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;

    // Drops every slider; n within 0..20; new default frequencies and label size.
    void SetBandCount(int32_t n);
    void RebuildGraphic(int32_t n);
    void RebuildParametric(int32_t n);
    // Every band to 0 dB, without notice.
    void SetFlat();
    void SaveSettings() const;
    // The curve's bands (its first 20), rebuilding on a count change.
    void LoadBands(const LEQCurve& curve);

    const char* Section() const { return parametric ? "ParametricEQ" : "GraphicEQ"; }
    // nearest(0.71, 0.61 or 0.51 L) for fewer than 15, fewer than 18, more.
    static int32_t LabelSizeFor(int32_t count, double lineHeight);

    std::vector<std::unique_ptr<EQBandSlider>> sliders;
    std::vector<int32_t> defaultFrequencies;
    int32_t count = 0;
    int32_t firstId;
    char name[260] = {};
    bool parametric;
    int32_t labelSize = 0;

protected:
    // Makes slider i; tests replace the entry dialogs through it.
    virtual EQBandSlider* MakeSlider(int32_t gain, int32_t frequency, float q);
    // 102 to the owner window.
    virtual void NotifyOwner();

private:
    void Rebuild(int32_t n);
    void AttachSlider(int32_t i, EQBandSlider* slider);
    void Relayout();
    bool registered_ = false;
};
