#pragma once

// The main window's metronome: the click track for the document's format and
// the gain it plays at, and the stream Play hands to the player (alone, or as
// input 0 of the overdub mixer beside the document).

#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

class LAudioMixer;
class LTaskContext;

constexpr const char* kMetronomeVolumeKey = "VolumeDB";
constexpr int32_t kDefaultMetronomeVolumeDb = -3;
constexpr int32_t kMetronomeMinVolumeDb = -48;
constexpr int32_t kMetronomeMaxVolumeDb = 12;

// "VolumeDB" of the metronome, limited to -48..12 dB.
int32_t MetronomeVolumeDb();

struct KRMetronome
{
    LSoundSource source;
    float volume = 1.0f;

    // (Re)builds the click track for a format and reads the volume; every
    // Play that sounds the metronome calls it.
    void Init(int32_t rate, uint8_t channels, const char* sounds_folder = nullptr,
              LTaskContext* messages = nullptr);
};

// Plays the metronome's track at a gain, read in pieces of a twentieth of a
// second; the track itself is shared with the metronome.
class KRMetronomeSource : public LSoundSourceBase
{
public:
    static constexpr LSoundTime kScratchFrames = 8192;

    KRMetronomeSource(const LSoundSource& inner, int32_t rate, uint8_t channels, float gain);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override;

    LSoundTime Chunk() const { return chunk_; }

private:
    LSoundSource inner_;
    std::vector<float> scratch_;
    LSoundTime position_ = 0;
    LSoundTime length_ = 0;
    LSoundTime chunk_ = 1;
    float gain_ = 1.0f;
};

// The overdub mix: the metronome as input 0 and the sound as input 1, each
// channel 0 to 0 and 1 to 1; out receives the mixer's stream.
void MixMetronomeWithSound(LAudioMixer& mixer, const LSoundSource& metronome, const LSoundSource& sound,
                           LSoundSource& out);
