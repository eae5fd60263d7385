#pragma once

// "Select Region Range": the start and end of a region typed as times
// (hours, minutes, seconds, milliseconds) or as sample numbers. Sample
// numbers are read as 64-bit frames, so regions past 2^31 frames (13.5 hours
// at 44.1 kHz) can be placed too.

#include "audio/stream/sound_source.h"
#include "toolkit/window/base/window.h"

#include <cstdint>

class KRWaveformView;

// Control ids.
constexpr int32_t kRegionTimeModeId = 101;
constexpr int32_t kRegionSampleModeId = 123;
constexpr int32_t kRegionStartTimeLabelId = 103;
constexpr int32_t kRegionStartHoursId = 104;
constexpr int32_t kRegionStartMinutesId = 106;
constexpr int32_t kRegionStartSecondsId = 108;
constexpr int32_t kRegionStartMillisecondsId = 110;
constexpr int32_t kRegionEndTimeLabelId = 113;
constexpr int32_t kRegionEndHoursId = 114;
constexpr int32_t kRegionEndMinutesId = 116;
constexpr int32_t kRegionEndSecondsId = 118;
constexpr int32_t kRegionEndMillisecondsId = 120;
constexpr int32_t kRegionStartSampleLabelId = 125;
constexpr int32_t kRegionStartSampleId = 126;
constexpr int32_t kRegionEndSampleLabelId = 129;
constexpr int32_t kRegionEndSampleId = 130;
// Commands: a time field or a sample field was edited.
constexpr int32_t kRegionTimeEdited = 200;
constexpr int32_t kRegionSampleEdited = 201;

constexpr int32_t kSelectRegionRangeWidth = 480;
constexpr int32_t kSelectRegionRangeHeight = 263;

// The region the dialog edits: its frames and its sample rate.
struct RegionRange
{
    LSoundTime start = 0;
    LSoundTime end = 0;
    int32_t rate = 0;
};

// Frames to milliseconds and back at rate r (0 when r < 1); integer parts
// first, so long sounds lose nothing to overflow.
int64_t RegionFramesToMs(LSoundTime frames, int32_t rate);
LSoundTime RegionMsToFrames(int64_t ms, int32_t rate);

// The controls in points from (x, y); the buttons only when asked.
void LayoutSelectRegionRangeControls(LWindow* window, int x, int y, bool buttons);

class SelectRegionRangeDialog : public LLayoutWindow
{
public:
    // view: the main view whose sound bounds the region (null: 44100 Hz, empty).
    SelectRegionRangeDialog(KRWaveformView* view, const RegionRange& region);

    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;

    // After OK: whether the region changed and its new extent (clamped into
    // the sound, start before end).
    bool changed = false;
    RegionRange result;

private:
    void SetTimeMode(bool timeMode);
    void TimeFieldsToSamples();
    void SamplesToTimeFields();
    void ShowTimes(LSoundTime startFrames, LSoundTime endFrames);
    int64_t ReadMs(bool end) const;
    LSoundTime ReadFrames(int32_t id) const;
    LSoundTime SoundLength() const;

    KRWaveformView* view_;
    RegionRange region_;
    int64_t startMs_ = 0, endMs_ = 0;
    int64_t soundMs_ = 0;
    bool timeMode_ = true;
    bool updating_ = false;
};

// Runs the dialog modally; true when the region got a new extent (in region).
bool RunSelectRegionRangeDialog(platform::View* ownerView, KRWaveformView* view, RegionRange* region);
