#pragma once

// The common core of every save: writes one sound into a file in the format
// of the path's extension. Decides the channels the format can hold (asking
// before some downmixes), prepares the FLAC seek table hints and cue sheet,
// checks the codec component and the free space, and renders the sound
// through the save registry's writer. The write goes through a hidden
// sibling that replaces the target only when complete, so a failed or
// cancelled save leaves an existing file byte-identical; a hard link is
// replaced by a new file and a symbolic link is written through to its target.

#include "audio/io/save/source_format.h"
#include "audio/storage/cut_list.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class View;
}
class LLowDiskSpaceDialog;
class LTaskContext;

// Makes the application's low-disk dialog for a failed save into folder.
using LLowDiskSpaceDialogMaker =
    std::function<std::unique_ptr<LLowDiskSpaceDialog>(const char* folder, const char* title, const char* text)>;

struct SaveRequest
{
    const LCutListAudio* sound = nullptr; // not owned
    std::string path;                     // receives the path chosen by the low-disk step
    std::string sourcePath;               // the file the sound came from
    // The sample format a lossless writer keeps while the user chose none;
    // when not known it is read from sourcePath.
    LSampleFormat sourceFormat;
    uint8_t showFormatOptions = 0;        // the caller's
    std::vector<int64_t> cuePositions;    // frames at the sound's rate
    uint8_t writeCueSheet = 0;
    platform::View* owner = nullptr;
    LLowDiskSpaceDialogMaker lowDiskDialog; // none: a full disk gives up
};

enum : int
{
    kSaveSoundDone = 0,
    kSaveSoundCancelled = 1,
    kSaveSoundFailed = 2,
};

// 0 saved, 1 cancelled while writing, 2 failed or refused. Main thread only.
int SaveSoundAsFile(LTaskContext* task, SaveRequest* request);

// "1 channel (Mono)", "2 channels (Stereo)", "6 channels (5.1 Surround)",
// "8 channels (7.1 Surround)", otherwise "%d channels".
std::string GetChannelCountText(uint8_t channels);

// The channels a format keeps of a stream with `channels` (extension with
// its dot, without regard to case).
uint8_t SaveChannelLimit(const char* extension, uint8_t channels);
// Whether the user is asked before a downmix to this format.
bool SaveAsksBeforeDownmix(const char* extension);
// The extensions a save can write, in their order.
extern const char* const kWritableSaveExtensions[26];
bool IsWritableSaveExtension(const char* extension);

// The seek table hints of a FLAC save of `frames` at soundRate written at
// outputRate: the number of seek points and their distance in samples.
void FlacSeekHints(int64_t frames, uint32_t soundRate, uint32_t outputRate, uint32_t* count, uint32_t* distance);
// Cue positions moved to outputRate; those at or past the end and repeats of
// the last kept one are dropped.
std::vector<int64_t> FlacCuePositions(const std::vector<int64_t>& positions, int64_t frames, uint32_t soundRate,
                                      uint32_t outputRate);
// The rate the FLAC writer writes a sound of soundRate at ("FlacEncoder").
uint32_t FlacOutputRate(uint32_t soundRate);
