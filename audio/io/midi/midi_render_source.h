#pragma once

// Renders a song through the General MIDI instrument: the song is written
// out as a standard MIDI file, read back into a sequence with one track per
// MIDI channel, and played inside each pull of the instrument's output, which
// the render adapter de-interleaves into the stream's frames.

#include "audio/io/midi/midi_song.h"
#include "audio/stream/sound_source.h"
#include "platform/media/midi_synth.h"
#include "platform/media/render_unit.h"

#include <memory>

class LMidiRenderSource : public LSoundSourceBase
{
public:
    // soloTrack counts the sequence's per-channel tracks; it is soloed unless
    // allTracks (an index past the last solos none). notesOffFirst sends all
    // notes off on every channel before the start. The host is the caller's
    // unless ownsHost. Status 3 for a rate below 1, no channels or a format
    // the instrument refuses; 1 without an instrument; 4 when the file
    // cannot be written and 2 when it does not read back as a sequence.
    LMidiRenderSource(const MidiSongModel& song, uint32_t soloTrack, platform::media::SynthGraph* host,
                      int32_t rate, uint8_t channels, bool allTracks, bool notesOffFirst, bool ownsHost);
    ~LMidiRenderSource() override;

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    // Moves the player to the beats of the frame's whole milliseconds.
    void Seek(LSoundTime frame) override;

    // Where the player stands, in beats (0 without one).
    double PlayerBeats() const;
    // The sequence's tracks (0 without one).
    uint32_t SequenceTracks() const;

private:
    bool LoadSequence(const MidiSongModel& song);

    platform::media::AudioUnitRenderAdapter adapter_;
    LSoundTime position_ = 0;
    LSoundTime length_ = 0;
    platform::media::SynthGraph* host_;
    bool ownsHost_;
    std::unique_ptr<platform::media::MidiSequence> sequence_;
    std::unique_ptr<platform::media::MidiPlayer> player_;
};
