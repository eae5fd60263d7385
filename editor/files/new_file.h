#pragma once

// The New File command: the default format of new files, the untitled
// names, the format dialog (also the options' "Set Defaults" form) and the
// command itself over the main window's file-command interface.

#include "editor/files/new_file_rates.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class View;
}
class LFileCommandHost;

// Dialog controls.
inline constexpr int32_t kNewFileRateLabelId = 103;
inline constexpr int32_t kNewFileRateComboId = 105;
inline constexpr int32_t kNewFileChannelsLabelId = 108;
inline constexpr int32_t kNewFileMonoId = 109;
inline constexpr int32_t kNewFileStereoId = 112;

inline constexpr int32_t kNewFileDialogWidth = 400;
inline constexpr int32_t kNewFileDialogHeight = 151;
inline constexpr int32_t kMinNewFileRate = 6000;
inline constexpr int32_t kMaxNewFileRate = 192000;

// "Settings"/"DefaultSampleRate" (44100) and "DefaultChannels" (2). A stored
// rate outside 6000..192000 or a channel count outside 1..8 reads as the
// default, so a damaged setting never makes an unusable document.
struct NewFileFormat
{
    int32_t rate = 44100;
    uint8_t channels = 2;
};
NewFileFormat ReadNewFileFormat();
// "Settings"/"PromptSampleAndChannels": set and not beginning with '0'.
bool PromptsNewFileFormat();

// The untitled counter: process-wide, from 0.
uint32_t GetUntitledCounter();
void SetUntitledCounter(uint32_t value);
// The pattern (null: "Settings"/"FileNameFormat", default
// "Untitled_%autonumber%") with %autonumber% as the number and %YYYY%, %MM%,
// %DD%, %HH%, %MIN%, %SS% as the local date and time. With increase set the
// number is the counter, which then goes up by one.
std::string ExpandFileNameFormat(bool increase, const char* pattern, uint32_t number);

// The dialog's controls in points from (x, y); the buttons only when asked.
void LayoutNewFileControls(LWindow* window, int x, int y, bool buttons);

// What the rate box's text asks for: 0 a common rate, 1 a rate outside
// 6000..192000 (or no number), 2 an uncommon rate inside the range.
int ClassifyNewFileRate(const char* text, int32_t* rate);

class NewFileDialog : public LLayoutWindow
{
public:
    // defaultsUse: the options' form ("Set Defaults", help topic "general").
    explicit NewFileDialog(bool defaultsUse) : defaultsUse_(defaultsUse) {}

    void Create() override;
    // Refuses rates outside the range, asks about uncommon ones ("No" keeps
    // the dialog open), else stores the defaults.
    bool OnOK() override;
    void ShowHelp() override;

private:
    bool defaultsUse_;
};

// Runs the dialog modally over the owner; true on OK (the defaults then hold
// the choice).
bool RunNewFileDialog(platform::View* ownerView, bool defaultsUse);

// The checks before a new file: the file limit, stopping playback and, when
// "PromptSampleAndChannels" is on, the dialog. Refusals leave the failure
// record "CmNew" with "Max Files Reached" or "User Cancelled Settings
// Dialogue".
bool AskNewFileFormat(LFileCommandHost* host);

// The empty window of the default format in the active container (a new
// one when none), named "Create Empty File" in its history; false when the
// host could not take it.
bool CreateNewFileWindow(LFileCommandHost* host, bool quiet);
// The New File command (1001); false when refused.
bool NewFileCommand(LFileCommandHost* host, bool quiet);
// Without asking: a new container holding an empty window of the default
// format (its name made unique with the whole name off).
void NewFileInNewContainer(LFileCommandHost* host);

// A playlist's entries joined into one new file, each converted to the new
// file's format and marked by a region named after its file. False when the
// format question or a load was cancelled; entries that fail are reported
// ("Loading File Error") and skipped.
bool JoinIntoNewFile(LFileCommandHost* host, const std::vector<std::string>& paths);
