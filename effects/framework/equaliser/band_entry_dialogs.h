#pragma once

// The small modal dialogs a parametric band slider opens to type its centre
// frequency or its Q: a slider bound to a numeric input over OK and Cancel.

#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/dialog.h"

#include <cstdint>

inline constexpr int32_t kBandEntryLabelId = 102;
inline constexpr int32_t kBandEntryPanelId = 101;

// Dialog builders: controls at their places, buttons when create is set.
void CreateFrequencyEntryControls(LWindow* window, int x, int y, bool create);
void CreateBandwidthEntryControls(LWindow* window, int x, int y, bool create);
// 520 x 99 "Change Frequency"; 480 x 99 "Change Bandwidth Q".
LDialogGenData FrequencyEntryRecord();
LDialogGenData BandwidthEntryRecord();

class EQFrequencyEntryDialog : public LLayoutWindow
{
public:
    explicit EQFrequencyEntryDialog(int32_t frequency) : frequency(frequency) {}
    ~EQFrequencyEntryDialog() override;

    void Create() override;
    // The input's whole value clamped to 10..20000.
    bool OnOK() override;
    void ShowHelp() override;
    void OnDestroy() override;

    KRSliderEditDialog panel{10, 20000, kBandEntryPanelId};
    int32_t frequency;
};

class EQBandwidthEntryDialog : public LLayoutWindow
{
public:
    static constexpr double kInputMin = 0.002, kInputMax = 3600;

    explicit EQBandwidthEntryDialog(float q) : q(q) {}
    ~EQBandwidthEntryDialog() override;

    void Create() override;
    // The input's value clamped to 0.002..3600 (0.002 without an input).
    bool OnOK() override;
    void ShowHelp() override;
    void OnDestroy() override;

    KRSliderDecimalDialog panel{0.01, 20, kBandEntryPanelId, 3, true};
    float q;
};
