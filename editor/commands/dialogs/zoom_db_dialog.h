#pragma once

// "Zoom to dB Range": the main view of a file window zoomed vertically to a
// dB range while the dialog is open, with the dB lines shown meanwhile. The
// channel form also centres the zoom on one channel of a file shown in lanes.

#include "editor/commands/dialogs/small_param_dialogs.h"

class KRFileWindow;

constexpr int32_t kZoomRangeListId = 101;
constexpr int32_t kZoomRangeLabelId = 102;
constexpr int32_t kZoomChannelListId = 103;
constexpr int32_t kZoomChannelLabelId = 104;
// What the two lists send when their choice changes.
constexpr int32_t kZoomRangeChanged = 100;
constexpr int32_t kZoomRangeOrChannelChanged = 101;

// The five ranges in list order and the value each carries.
struct ZoomDbRange
{
    const char* text;
    int32_t value;
};
inline constexpr ZoomDbRange kZoomDbRanges[5] = {
    {"0 dB", 0}, {"-45 dB", 45}, {"-60 dB", 60}, {"-90 dB", 90}, {"-120 dB", 120}};

// The channel count the dialog works with: 1 without a format or for one
// channel; display mode 2 every channel; mode 1 the count from 3 channels on.
int32_t ZoomDbChannelCount(const KRFileWindow& window);
// The channel form: two channels or more for the dialog, no separate-channel
// editing, and the "KLANGORZoomchnnlon" variant.
bool UseZoomDbChannelForm(const KRFileWindow& window);

// Writes "Settings"/"ShowDBLines", shows or hides the lines on both waveform
// views and refreshes the ruler's buttons.
void SetDbLinesSetting(KRFileWindow* window, bool on);

class ZoomDbRangeDlg : public KRSmallParamDialog
{
public:
    ZoomDbRangeDlg(KRFileWindow* window, bool channelForm, bool dbLinesWereOn)
        : window_(window), channelForm_(channelForm), dbLinesWereOn_(dbLinesWereOn)
    {
    }
    void Create() override;
    bool OnOK() override { return true; }
    void OnCommand(int command, int extra) override;

    // The range value and channel applied last (-1 before the first).
    int32_t appliedRange = -1;
    int32_t appliedChannel = -1;

private:
    void ApplySelection();

    KRFileWindow* window_;
    bool channelForm_;
    bool dbLinesWereOn_;
};

// Runs the dialog over the window (the form from UseZoomDbChannelForm); the
// dB lines stay on after OK and go off again after any other end when they
// were off. True when it ended with OK.
bool RunZoomDbRangeDialog(platform::View* owner, KRFileWindow* window);
