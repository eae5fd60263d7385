#include "playback/metronome/metronome_builder.h"

#include "audio/io/wave/wave_file.h"
#include "audio/stream/silence_source.h"
#include "audio/stream/tone_source.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/text/string_long.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"

#include <cstdio>
#include <string>

std::string GetMetronomeSoundsFolder()
{
    const std::string resources = GetResourcesFolder();
    return resources.empty() ? std::string() : JoinPath(resources.c_str(), "sounds", nullptr);
}

void CreateMetronomeSource(LSoundSource& out, int32_t rate, uint8_t channels, const char* sounds_folder,
                           LTaskContext* messages)
{
    int32_t tempo = ReadSettingInt(kMetronomeSection, kMetronomeTempoKey, kDefaultMetronomeTempo);
    // A beat needs at least one frame: a tempo of 0, below or above rate x 60
    // (a hand-edited setting) plays the default tempo instead.
    if (tempo < 1 || int64_t(tempo) > int64_t(rate) * 60)
        tempo = kDefaultMetronomeTempo;
    const int32_t beats = ReadSettingInt(kMetronomeSection, kMetronomeBeatsPerBarKey, kDefaultBeatsPerBar);

    const std::string folder = sounds_folder ? std::string(sounds_folder) : GetMetronomeSoundsFolder();
    // Without a folder nothing is opened (never a file of that name in the working folder).
    std::string beat_path, accent_path;
    if (!folder.empty()) {
        beat_path = folder + "/beat.wav";
        accent_path = folder + "/accent.wav";
    }

    char custom[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kMetronomeSection, kMetronomeCustomBeatKey, "", custom);
    if (custom[0] && custom[0] != '0') {
        LStringLongTemplate<char> stored;
        ReadSettingLongString(kSettingsCurrentUser, kMetronomeSection, kMetronomeCustomBeatPathKey, "", &stored);
        const std::string whole = stored.Text() ? stored.Text() : "";
        const char* path = whole.c_str();
        // A custom file that is gone falls back to the shipped clicks; one that
        // is there but unplayable does too, and the user learns why.
        LSoundSource probe;
        if (path[0] && FileExists(path))
            OpenWaveFile(probe, path);
        if (probe->GetStatus() == kStreamOk) {
            beat_path = path;
            accent_path = path;
        } else if (path[0] && FileExists(path) && messages) {
            const std::string text = "The metronome click \"" + whole +
                                     "\" cannot be played: it is not a WAV file. The standard clicks play instead.";
            messages->ShowMessage(text.c_str());
        }
    }

    LSoundSource beat, accent;
    if (!beat_path.empty())
        OpenWaveFile(beat, beat_path.c_str());
    if (!accent_path.empty())
        OpenWaveFile(accent, accent_path.c_str());
    // A click that cannot be read is an endless silence, so the other one
    // still sounds (an empty one would cut both to nothing).
    for (LSoundSource* click : {&beat, &accent})
        if ((*click)->GetStatus() != kStreamOk)
            *click = LSoundSource(new LSilenceSource(rate, channels, LMetronomeSource::kEndlessLength));
    out = LSoundSource(new LMetronomeSource(rate, channels, tempo, beats, beat, accent));
}
