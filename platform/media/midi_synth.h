#pragma once

// The General MIDI instrument: FluidSynth with the sound font of Debian's
// timgm6mb-soundfont, rendering stereo float on the caller's thread (no audio
// driver). A sequence of channel-message tracks with its tempo map, and a
// player that plays it inside the instrument's renders: rendering n frames
// moves a started player by n / rate seconds and plays each event at its
// frame in that slice. No FluidSynth type crosses this header.

#include "platform/media/render_unit.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace media {

// The sound font Create loads; an empty path leaves the instrument
// unavailable. Tests set another or none.
void SetSoundFontPath(const std::string& path);
std::string SoundFontPath();
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class MidiPlayer;

// The instrument and its output, pulled as a render unit (stereo only).
class SynthGraph : public RenderUnit
{
public:
    // Null when the synthesiser cannot be made or the sound font not loaded.
    static std::unique_ptr<SynthGraph> Create(int rate);
    ~SynthGraph() override;
    SynthGraph(const SynthGraph&) = delete;
    SynthGraph& operator=(const SynthGraph&) = delete;

    int Rate() const { return rate_; }
    // The output's client format: float at the instrument's rate, two
    // channels; anything else is refused.
    bool SetOutputFormat(int rate, uint32_t channels) const;
    uint32_t MaxFramesPerSlice() const { return maxFrames_; }
    // 1 to kRenderMaxFrames.
    bool SetMaxFramesPerSlice(uint32_t frames);
    bool Initialize();
    bool IsInitialized() const { return initialized_; }

    // One channel message (status 0x80 to 0xEF), played at once.
    void SendMidi(uint8_t status, uint8_t data1, uint8_t data2);
    // Sound off, programs and controllers back to their defaults.
    void ResetInstrument();
    // Renders frames of interleaved stereo float (no player involved).
    void Render(float* out, int frames);

    // The output unit: frames above MaxFramesPerSlice are refused (non-zero).
    int Render(int64_t sampleTime, uint32_t frames, const RenderBuffers& out) override;
    // Every element: sounding notes stop at once.
    void Reset(uint32_t element) override;

private:
    friend class MidiPlayer;
    SynthGraph() = default;
    void RenderPiece(const RenderBuffers& out, uint32_t offset, uint32_t frames);
    void DropBufferedBlock();

    struct State;
    std::unique_ptr<State> s_;
    int rate_ = 0;
    uint32_t maxFrames_ = 1024;
    bool initialized_ = false;
    MidiPlayer* player_ = nullptr;
};

struct SequenceEvent
{
    uint64_t tick;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

struct SequenceTempo
{
    uint64_t tick;
    uint32_t microsPerQuarter;
};

class MidiSequence
{
public:
    explicit MidiSequence(uint16_t ticksPerQuarter) : division_(ticksPerQuarter ? ticksPerQuarter : 96) {}

    // Events by tick.
    void AddTrack(std::vector<SequenceEvent> events);
    // By tick; 120 beats a minute before the first.
    void SetTempos(std::vector<SequenceTempo> tempos);
    uint32_t TrackCount() const { return uint32_t(tracks_.size()); }
    uint16_t TicksPerQuarter() const { return division_; }
    // Once any track is soloed only soloed tracks sound; false past the
    // last track (nothing changes, all sound).
    bool SetSolo(uint32_t track, bool on);
    bool IsSoloed(uint32_t track) const;
    bool Sounds(uint32_t track) const;
    void AttachSynth(SynthGraph* synth) { synth_ = synth; }
    SynthGraph* Synth() const { return synth_; }

    double SecondsToBeats(double seconds) const;
    double BeatsToSeconds(double beats) const;
    int64_t TickToFrame(uint64_t tick, int32_t rate) const;
    const std::vector<SequenceEvent>& Track(uint32_t t) const { return tracks_[t].events; }

private:
    struct TrackData
    {
        std::vector<SequenceEvent> events;
        bool solo = false;
    };
    uint16_t division_;
    std::vector<TrackData> tracks_;
    std::vector<SequenceTempo> tempos_;
    SynthGraph* synth_ = nullptr;
};

class MidiPlayer
{
public:
    // Null when the sequence has no instrument attached.
    static std::unique_ptr<MidiPlayer> Create(MidiSequence* sequence);
    ~MidiPlayer();
    MidiPlayer(const MidiPlayer&) = delete;
    MidiPlayer& operator=(const MidiPlayer&) = delete;

    // Lays the sequence's events out in frames at the instrument's rate.
    void Prepare();
    void Start();
    void Stop();
    bool IsPlaying() const { return playing_; }
    // Sounding notes are released; programs and controllers before the new
    // time are sent again.
    void SeekBeats(double beats);
    double PositionBeats() const;
    int64_t PositionFrame() const { return frame_; }

private:
    friend class SynthGraph;
    explicit MidiPlayer(MidiSequence* sequence) : sequence_(sequence) {}
    // Sends what falls at the current frame; answers the frames to the next event.
    int64_t SendDue();

    struct Timed
    {
        int64_t frame;
        uint32_t track;
        SequenceEvent event;
    };
    MidiSequence* sequence_;
    std::vector<Timed> events_;
    size_t next_ = 0;
    int64_t frame_ = 0;
    bool prepared_ = false;
    bool playing_ = false;
};

} // namespace media
} // namespace platform
