#pragma once

// Plays timed MIDI event lists into the General MIDI instrument and hands out
// what it renders. Each event is sent at its frame; the instrument starts it
// on its own 64-frame grid.

#include "audio/io/midi/midi_file.h"
#include "audio/stream/sound_source.h"
#include "platform/media/midi_synth.h"

#include <memory>
#include <vector>

class LMidiRenderSource : public LSoundSourceBase
{
public:
    // The instrument renders at its own rate, which the stream takes; the
    // instrument is stereo, so channels other than 2 are refused (status 3).
    LMidiRenderSource(const std::vector<MidiEventList>& lists,
                      std::unique_ptr<platform::media::SynthGraph> synth, int32_t rate, uint8_t channels,
                      uint32_t flags, LSoundTime length);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    // Starts the instrument afresh and replays the programs and controllers
    // before the frame; notes that would still sound there are not restarted.
    void Seek(LSoundTime frame) override;

private:
    void RenderTo(float* out, LSoundTime frames);
    // Starts the instrument afresh at target when it stands elsewhere.
    void MoveInstrument(LSoundTime target);

    std::vector<MidiEvent> events_; // all lists merged by frame
    std::unique_ptr<platform::media::SynthGraph> synth_;
    size_t next_ = 0;
    LSoundTime position_ = 0;
    LSoundTime rendered_ = 0; // where the instrument stands
    LSoundTime length_;
};
