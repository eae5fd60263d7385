#pragma once

// The General MIDI instrument: FluidSynth with the sound font of Debian's
// timgm6mb-soundfont, rendering stereo float on the caller's thread. No
// FluidSynth type crosses this header.

#include <memory>
#include <string>

namespace platform {
namespace media {

// The sound font Create loads; an empty path leaves the instrument
// unavailable. Tests set another or none.
void SetSoundFontPath(const std::string& path);
std::string SoundFontPath();
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class SynthGraph
{
public:
    // Null when the synthesiser cannot be made or the sound font not loaded.
    static std::unique_ptr<SynthGraph> Create(int rate);
    ~SynthGraph();
    SynthGraph(const SynthGraph&) = delete;
    SynthGraph& operator=(const SynthGraph&) = delete;

    int Rate() const { return rate_; }
    // One channel message (status 0x80 to 0xEF), played at once.
    void SendMidi(uint8_t status, uint8_t data1, uint8_t data2);
    // Sound off, programs and controllers back to their defaults.
    void Reset();
    // Renders frames of interleaved stereo float.
    void Render(float* out, int frames);

private:
    SynthGraph() = default;
    struct State;
    std::unique_ptr<State> s_;
    int rate_ = 0;
};

} // namespace media
} // namespace platform
