#include "playback/metronome/metronome_builder.h"

#include "audio/io/wave/wave_file.h"
#include "audio/stream/tone_source.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"

#include <cstdio>

void GetMetronomeSoundsFolder(char out[260])
{
    char resources[260];
    GetResourcesPath(resources);
    if (!resources[0]) {
        out[0] = 0;
        return;
    }
    JoinPath(out, resources, "sounds", nullptr);
}

void CreateMetronomeSource(LSoundSource& out, int32_t rate, uint8_t channels, const char* sounds_folder)
{
    const int32_t tempo = ReadSettingInt(kMetronomeSection, kMetronomeTempoKey, kDefaultMetronomeTempo);
    const int32_t beats = ReadSettingInt(kMetronomeSection, kMetronomeBeatsPerBarKey, kDefaultBeatsPerBar);

    char folder[260];
    if (sounds_folder)
        std::snprintf(folder, sizeof folder, "%s", sounds_folder);
    else
        GetMetronomeSoundsFolder(folder);
    // Without a folder nothing is opened (never a file of that name in the working folder).
    char beat_path[260] = {}, accent_path[260] = {};
    if (folder[0]) {
        JoinPath(beat_path, folder, "beat.wav", nullptr);
        JoinPath(accent_path, folder, "accent.wav", nullptr);
    }

    char custom[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kMetronomeSection, kMetronomeCustomBeatKey, "", custom);
    if (custom[0] && custom[0] != '0') {
        char path[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, kMetronomeSection, kMetronomeCustomBeatPathKey, "", path);
        // A custom file that is gone falls back to the shipped clicks.
        if (path[0] && FileExists(path)) {
            std::snprintf(beat_path, sizeof beat_path, "%s", path);
            std::snprintf(accent_path, sizeof accent_path, "%s", path);
        }
    }

    LSoundSource beat, accent;
    if (beat_path[0])
        OpenWaveFile(beat, beat_path);
    if (accent_path[0])
        OpenWaveFile(accent, accent_path);
    out = LSoundSource(new LMetronomeSource(rate, channels, tempo, beats, beat, accent));
}
