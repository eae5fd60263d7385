#pragma once

// The peak finder: the loudest place of the selection (or the whole file) by
// absolute sample value or by mean square over blocks or over overlapping
// windows of the user's size; the cursor goes to the found peak nearest to
// it, or every found peak gets a bookmark. Several peaks are found when more
// than one place reaches the same level.

#include "audio/stream/sound_source.h"
#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <cstdint>
#include <vector>

class KRFileWindow;

// "Settings" keys.
struct PeakFinderSettings
{
    bool absolute = true;    // "IsPeakFinderMethodAbsolute", else RMS
    bool customRms = false;  // "IsPeakFinderRMSCustom"
    int32_t windowMs = 50;   // "PeakFinderRMSWindow", 5..250
    int32_t overlap = 50;    // "PeakFinderRMSOverlap", percent 0..99
    bool markCursor = true;  // "IsPeakFinderMarkCursor", else bookmarks
};

constexpr int32_t kPeakWindowMinMs = 5;
constexpr int32_t kPeakWindowMaxMs = 250;
constexpr int32_t kPeakOverlapMax = 99;
constexpr int32_t kPeakScanBlockFrames = 8192;

// A choice is off only when its stored text begins with '0'; the custom
// method is also off when nothing is stored. Window and overlap are held to
// their ranges, so a damaged value cannot stall the scan.
PeakFinderSettings ReadPeakFinderSettings();
void WritePeakFinderSettings(const PeakFinderSettings& settings);

// The level a peak must exceed: the f32 with bits 0x34EFD1FB (about 4.467e-7).
float PeakFinderFloor();

// (ms / 1000) x rate + (ms mod 1000) x rate / 1000, in integers.
int64_t PeakWindowFrames(int32_t ms, int32_t rate);

// One block of the scan: how many frames it holds and how many of them are
// read new (the rest are the previous block's overlapping tail).
struct PeakScanBlock
{
    int64_t length = 0;
    int64_t fresh = 0;
};
// The blocks of a stream of the given length, in order; the counting pass
// and the scan walk the same list.
std::vector<PeakScanBlock> PeakScanBlocks(int64_t length, int32_t rate, const PeakFinderSettings& settings);

enum : int
{
    kPeakFound = 0,
    kPeakCancelled = 1,
    kPeakNone = 2, // no audio, an empty stream or nothing above the floor
};

struct PeakScanResult
{
    float level = 0.0f;              // sample value, or mean square for RMS
    std::vector<int64_t> positions;  // frames in the scanned stream, ascending
    int32_t steps = 0;               // progress steps counted before the scan
};

// Scans the stream from its start. Progress goes to the task per block.
int ScanForPeaks(LTaskContext* task, LSoundSource& stream, const PeakFinderSettings& settings,
                 PeakScanResult* result);

// The entry the cursor goes to: walking the ascending positions (plus
// offset) from the first, the nearest to cursor so far, stopping when the
// distance no longer falls. -1 for an empty list.
int64_t NearestPeak(const std::vector<int64_t>& positions, int64_t offset, int64_t cursor, int32_t* visited);

// The whole run over a file window: settings from the store, the selection
// (its frequency band isolated) or the whole file, then the cursor or the
// bookmarks. 0 done, 1 cancelled (bookmarks already added stay), 2 no peak.
int FindPeaks(LTaskContext* task, KRFileWindow* window, const PeakFinderSettings& settings);

class PeakFinderTask : public LTaskWorker
{
public:
    explicit PeakFinderTask(KRFileWindow* window);
    void Run() override;

    KRFileWindow* window;
    int result = kPeakNone;
};

// Control ids of the settings dialog.
enum : int32_t
{
    kPeakMethodGroupId = 101,
    kPeakAbsoluteId = 102,
    kPeakRmsId = 103,
    kPeakCustomId = 104,
    kPeakWindowId = 105,
    kPeakWindowLabelId = 106,
    kPeakOverlapId = 107,
    kPeakOverlapLabelId = 108,
    kPeakMarkGroupId = 109,
    kPeakCursorId = 110,
    kPeakBookmarksId = 111,
    kPeakRestoreId = 112,
};

class KRPeakFinderDlg : public LLayoutWindow
{
public:
    KRPeakFinderDlg();
    void Create() override;
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    bool OnOK() override;
    void ShowHelp() override;
    void OnDestroy() override;

    KRSliderEditDialog windowSlider;
    KRSliderEditDialog overlapSlider;
};

// "Peak Finder" at 576 x 325; true after OK (the five keys written).
bool RunPeakFinderDialog(platform::View* owner);
