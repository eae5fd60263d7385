/*
 * Reads the split dialog's stored choices with their defaults, checks and saves what the user
 * enters, and works out the file count and MP3 bitrate for a split. Intervals are in milliseconds
 * until SplitFileCountForInterval turns them into frames.
 */
#include "editor/files/split_dialog_settings.h"

#include "audio/stream/sound_source.h"
#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "core/settings/settings_store.h"
#include "toolkit/window/dialogs/message_box.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr const char* kSection = "Splitting";

std::string Text(const char* name, const char* fallback)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kSection, name, fallback, value);
    return value;
}

} // namespace

KRSplitDialogSettings ReadSplitDialogSettings()
{
    KRSplitDialogSettings s;
    s.intervalMs = ReadSettingInt64(kSection, "SplitIntervalMS", 60000);
    s.equalParts = ReadSettingInt(kSection, "SplitEqualParts", 2);
    s.silenceMs = ReadSettingInt(kSection, "SplitSilenceDuration", 1000);
    const std::string save = Text("SaveSplitsToFile", "");
    // Any stored text but an empty one or "0" counts as on.
    s.saveToFiles = !save.empty() && save != "0";
    s.folder = Text("SaveFolder", "");
    if (s.folder.empty())
        GetUserFolder(s.folder, LUserFolderKind::Music, "Music");
    s.format = Text("OutputFormat", ".wav");
    return s;
}

// Fields aren't limited to their usual range: 90 minutes simply adds 5400000.
int64_t SplitIntervalFromFields(int64_t hours, int64_t minutes, int64_t seconds, int64_t ms)
{
    return hours * 3600000 + minutes * 60000 + seconds * 1000 + ms;
}

bool CheckSplitInterval(platform::View* dialogView, int64_t ms)
{
    // INT32_MAX is 2147483647 ms, the 596:31:23.647 of the message. A negative length gets the
    // message for 0.
    if (ms > 0 && ms <= INT32_MAX)
        return true;
    LMessageBox box(dialogView,
                    ms > 0
                        ? "You can't choose an interval length of more than 596 hours, 31 minutes and 23.647 "
                          "seconds."
                        : "You can't choose an interval length of 0.",
                    "Invalid interval length");
    box.style = 2;
    box.Show();
    return false;
}

void SaveSplitFolderSetting(const char* path)
{
    if (!path || !(access(path, F_OK) == 0 || (path[0] && IsReachable(path))))
        return;
    WriteSettingString(kSettingsCurrentUser, kSection, "SaveFolder", path);
}

int64_t SplitFileCountForInterval(int64_t length, int32_t rate, int64_t ms)
{
    const int64_t frames = MillisecondsToFrames(ms, rate);
    // Rounds up, so a shorter rest gets its own file: 100000 frames in steps of 44100 make 3. An
    // interval under one frame gives 0 instead of dividing by zero.
    return frames > 0 ? (length + frames - 1) / frames : 0;
}

uint16_t SplitMp3PresetKbps(uint8_t channels, uint32_t rate)
{
    // The bitrate of 16-bit PCM, capped at 320: mono at 8000 Hz gives 128, stereo at 44100 Hz
    // would be 1411 and gives 320.
    return uint16_t(std::min<uint64_t>(uint64_t(channels) * rate * 16 / 1000, 320));
}
