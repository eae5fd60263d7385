#pragma once

// Builds the metronome's click track from the user's settings: tempo, beats
// per bar and the click sounds ("beat.wav" and "accent.wav" shipped in the
// install's "sounds" folder, or one custom file for both).

#include "audio/stream/sound_source.h"

#include <cstdint>
#include <string>

constexpr const char* kMetronomeSection = "Settings";
constexpr const char* kMetronomeTempoKey = "iMetronomeTempo";
constexpr const char* kMetronomeBeatsPerBarKey = "iBeatsPerBar";
constexpr const char* kMetronomeCustomBeatKey = "MetronomeEnableCustomBeat";
constexpr const char* kMetronomeCustomBeatPathKey = "MetronomeCustomBeatFilePath";
constexpr int32_t kDefaultMetronomeTempo = 120;
constexpr int32_t kDefaultBeatsPerBar = 4;

// The "sounds" folder of the install (beside the program's resources), whole;
// empty when there is none.
std::string GetMetronomeSoundsFolder();

class LTaskContext;

// out receives an LMetronomeSource at rate and channels. sounds_folder null
// means the install's folder. A click file that cannot be opened makes the
// track silent rather than failing the recording it accompanies; a custom
// click that is not a WAV file is reported to messages (when given) and the
// shipped clicks play instead.
void CreateMetronomeSource(LSoundSource& out, int32_t rate, uint8_t channels,
                           const char* sounds_folder = nullptr, LTaskContext* messages = nullptr);
