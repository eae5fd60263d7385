#pragma once

// What the split dialogs keep in "Splitting" and the checks their OK runs:
// the stored choices with their defaults, the interval check, the folder
// setting written only for a folder that exists, the file count of a split
// into fixed lengths and the MP3 preset of the format settings.

#include <cstdint>
#include <string>

namespace platform {
class View;
}

struct KRSplitDialogSettings
{
    int64_t intervalMs = 60000;
    int32_t equalParts = 2;
    int32_t silenceMs = 1000;
    bool saveToFiles = false;
    std::string folder; // the Music folder when unset
    std::string format = ".wav";
};

KRSplitDialogSettings ReadSplitDialogSettings();

// h x 3600000 + min x 60000 + s x 1000 + ms.
int64_t SplitIntervalFromFields(int64_t hours, int64_t minutes, int64_t seconds, int64_t ms);
// True for 0 < ms <= 2147483647 (an interval is a 32-bit count); otherwise a
// critical message over the dialog and false.
bool CheckSplitInterval(platform::View* dialogView, int64_t ms);
// "Splitting"/"SaveFolder" = path when the folder exists; else nothing.
void SaveSplitFolderSetting(const char* path);
// Parts of a split into fixed lengths of ms: ceil(length / frames(ms)), 0
// when the interval holds no frame.
int64_t SplitFileCountForInterval(int64_t length, int32_t rate, int64_t ms);
// The MP3 preset of the split's format settings: min(ch x rate x 16 / 1000, 320).
uint16_t SplitMp3PresetKbps(uint8_t channels, uint32_t rate);
