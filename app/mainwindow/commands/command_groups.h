#pragma once

// Pieces of the transport, file and edit command handlers that stand on
// their own: the tables, the name rules and the settings they keep.

#include "audio/storage/cut_list.h"
#include "playback/devices/record_device_setting.h"

#include <cstdint>
#include <string>

class KREditDocument;

// The nine play speeds, slowest first: {command, menu text}.
struct PlaySpeedRow
{
    int32_t command;
    const char* text;
};
extern const PlaySpeedRow kPlaySpeedTable[9];
// The speed index of a play-speed command, -1 for other ids.
int PlaySpeedIndexOf(int32_t command);
// The command of the stored play speed ("Settings"/"PlaySpeed", 0-8, default 3).
int32_t GetPlaySpeedCommandId();

// The record-mode menu row ticked for a "Recorder"/"Mode" value.
int32_t RecordModeCommand(int32_t mode);

// Record device choices: devices 3100-3129, channels from 3130 on.
constexpr int32_t kFirstRecordDeviceCommand = 3100;
constexpr int32_t kFirstRecordChannelCommand = 3130;
constexpr int32_t kMaxRecordDeviceCommands = 30;

// A monotonic millisecond clock for double presses.
uint64_t MonotonicMilliseconds();

// " - Left Channel" ... " - Surround Back Right Channel", then " - Channel n".
std::string ComponentChannelSuffix(int channel);

// Save Selected Region As: the suggested title "<name>-region-<count>" from
// "SaveRegionDigits" (at least 1, default 3) and "SaveRegionCount".
std::string SuggestRegionTitle(const char* documentTitle);
// The trailing digits of the chosen title: their count is written to
// "SaveRegionDigits" and their value returned as the base number; without
// digits the stored count is the base.
int32_t TakeRegionTitleNumber(const char* chosenTitle);

// "PeakLimiter"/"PeakPercent" clamped to 50..100.
double ClampPeakLimiterPercent(double percent);

// The revert target when the document holds its last saved state in the ring.
bool FindLastSavedState(const KREditDocument* document, uint32_t* target);

// The beep of Redact: a 1000 Hz tone limited to peak, rendered into out
// (mono, at rate). 0 done, else the render's failure.
int RenderRedactionBeep(int32_t rate, LSoundTime frames, float peak, LCutListAudio* out);

// The tutorial section of an install theme, null for themes without one.
const char* TutorialSectionForTheme(int32_t theme);
// Opens the online tutorial page at a section.
void OpenTutorialPage(const char* section);
