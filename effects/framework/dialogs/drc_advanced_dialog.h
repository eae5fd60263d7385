#pragma once

// "Advanced Compressor Settings": what the transfer curve does not carry
// (peak or RMS level sensing, attack, release, RMS window, look-ahead, the
// side-chain equaliser and automatic make-up gain), read from "DRCSettings"
// or from a factory preset the panel hands over, and written back by OK only.

#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/dialog.h"

#include <cstdint>
#include <functional>

enum : int32_t
{
    kDRCAdvResponseGroupId = 101,
    kDRCAdvPeakId = 103,
    kDRCAdvRmsId = 104,
    kDRCAdvTimesGroupId = 105,
    kDRCAdvAttackId = 107,
    kDRCAdvAttackLabelId = 109,
    kDRCAdvReleaseId = 110,
    kDRCAdvReleaseLabelId = 112,
    kDRCAdvWindowId = 114,
    kDRCAdvWindowLabelId = 116,
    kDRCAdvLookaheadId = 117,
    kDRCAdvLookaheadLabelId = 119,
    kDRCAdvBandsGroupId = 120,
    kDRCAdvLowId = 121,
    kDRCAdvLowLabelId = 122,
    kDRCAdvMidId = 124,
    kDRCAdvMidLabelId = 125,
    kDRCAdvHighId = 127,
    kDRCAdvHighLabelId = 128,
    kDRCAdvMakeupGroupId = 130,
    kDRCAdvMakeupId = 131,
};

inline constexpr int32_t kDRCAdvancedWidth = 568;
inline constexpr int32_t kDRCAdvancedHeight = 423;

// The controls at their places in points; the buttons only when asked.
void CreateDRCAdvancedControls(LWindow* window, int x, int y, bool addButtons);
// 568 x 423, "Advanced Compressor Settings", no close box.
LDialogGenData DRCAdvancedDialogRecord();

class DRCAdvancedDialog : public LLayoutWindow
{
public:
    DRCAdvancedDialog() = default;
    ~DRCAdvancedDialog() override;

    // The values into the controls, then the layout table.
    void Create() override;
    bool OnOK() override;
    void UpdateControls() override {}
    void ShowHelp() override;
    void OnReady() override;

    // Tests act on the shown dialog through this (once it is on screen).
    static std::function<void(DRCAdvancedDialog&)>& ReadyHookForTesting();

    bool usePreset = false;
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
