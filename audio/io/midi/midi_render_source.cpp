/*
 * Plays a song as an audio stream by driving a synthesiser from a sequence. The constructor sets
 * up the host's format, lets LoadSequence pass the song through a temporary MIDI file, then
 * attaches the sequence, creates the player and starts it; a failed step sets the status and
 * leaves the rest undone. Read pulls audio through the adapter and Seek moves the player, both
 * around position_, which goes on counting frames even when the stream has failed.
 */
#include "audio/io/midi/midi_render_source.h"

#include "audio/io/midi/midi_file.h"
#include "audio/stream/stream_time.h"

#include <unistd.h>

#include <algorithm>
#include <map>

using platform::media::kRenderMaxFrames;
using platform::media::MidiPlayer;
using platform::media::MidiSequence;
using platform::media::SequenceEvent;
using platform::media::SequenceTempo;

LMidiRenderSource::LMidiRenderSource(const MidiSongModel& song, uint32_t soloTrack,
                                     platform::media::SynthGraph* host, int32_t rate, uint8_t channels,
                                     bool allTracks, bool notesOffFirst, bool ownsHost)
    : LSoundSourceBase(rate < 1 ? 44100 : rate, channels == 0 ? 1 : channels, 16.0f),
      adapter_(rate < 1 ? 44100 : rate, channels == 0 ? 1 : channels), host_(host), ownsHost_(ownsHost)
{
    // The base and the adapter were given 44100 Hz or one channel in place of the bad value. The
    // status is recorded here, and setup stops at the check before LoadSequence.
    if (rate < 1 || channels == 0)
        SetStatus(kStreamBadFormat);
    // Set ahead of the early returns, so a stream that fails later still reports the song's
    // length.
    length_ = MillisecondsToFrames(song.lengthMs, rate_);
    if (!host_) {
        SetStatus(kStreamEmpty);
        return;
    }
    adapter_.SetUnit(host_, false);
    if (!host_->SetOutputFormat(rate_, channels_)) {
        SetStatus(kStreamBadFormat);
        return;
    }
    adapter_.MakeBuffers();
    // Read asks the adapter for up to kRenderMaxFrames at a time, so the host has to accept slices
    // of that size.
    if (host_->MaxFramesPerSlice() != kRenderMaxFrames)
        host_->SetMaxFramesPerSlice(kRenderMaxFrames);
    if (GetStatus() != kStreamOk)
        return;

    if (!LoadSequence(song))
        return;
    if (!allTracks)
        sequence_->SetSolo(soloTrack, true);
    sequence_->AttachSynth(host_);
    player_ = MidiPlayer::Create(sequence_.get());
    if (!player_ || !host_->Initialize()) {
        SetStatus(kStreamInputMissing);
        return;
    }
    if (notesOffFirst)
        for (uint8_t c = 0; c < 16; c++)
            host_->SendMidi(uint8_t(0xB0 | c), 123, 0);
    player_->Prepare();
    player_->Start();
}

// Written out and read back through the file reader, split by channel.
bool LMidiRenderSource::LoadSequence(const MidiSongModel& song)
{
    const std::string path = WriteTemporaryMidiFile(song);
    if (path.empty()) {
        SetStatus(kStreamCannotOpen);
        return false;
    }
    MidiSong parsed;
    const bool read = ReadMidiFile(path.c_str(), nullptr, &parsed);
    // Removed before the result is looked at, so a file that fails to read back is not left on
    // disk.
    unlink(path.c_str());
    if (!read) {
        SetStatus(kStreamInputMissing);
        return false;
    }
    // The map is walked in ascending channel order, which fixes what soloTrack counts: with
    // channels 0 and 9 in use, index 1 is channel 9.
    std::map<int, std::vector<SequenceEvent>> byChannel;
    for (const MidiEventList& list : parsed.lists)
        for (const MidiEvent& e : list.events)
            byChannel[e.status & 0x0F].push_back(SequenceEvent{e.tick, e.status, e.data1, e.data2});
    sequence_ = std::make_unique<MidiSequence>(parsed.division);
    for (auto& [channel, events] : byChannel)
        sequence_->AddTrack(std::move(events));
    std::vector<SequenceTempo> tempos;
    for (const MidiTempoChange& t : parsed.tempos)
        tempos.push_back(SequenceTempo{t.tick, t.microsPerQuarter});
    sequence_->SetTempos(std::move(tempos));
    return true;
}

LMidiRenderSource::~LMidiRenderSource()
{
    // Only what was made: the player, the sequence, then the host.
    if (player_)
        player_->Stop();
    player_.reset();
    sequence_.reset();
    // The adapter lets go of the host before the host may be deleted.
    adapter_.SetUnit(nullptr, false);
    if (ownsHost_)
        delete host_;
}

void LMidiRenderSource::Read(float* buffer, LSoundTime frames)
{
    if (frames <= 0)
        return;
    // Silence first: whatever lies outside the song, or follows a failure, is then already right.
    std::fill_n(buffer, size_t(frames) * channels_, 0.0f);
    if (GetStatus() != kStreamOk) {
        position_ += frames;
        return;
    }
    // Only [0, length) sounds; the player does not move outside it.
    LSoundTime from = std::max<LSoundTime>(position_, 0);
    // At position -100 with length 1000, a read of 300 frames renders song frames 0 to 200 into
    // the buffer from frame 100 on; the first 100 stay silent.
    const LSoundTime to = std::min<LSoundTime>(position_ + frames, length_);
    while (from < to) {
        const uint32_t n = uint32_t(std::min<LSoundTime>(to - from, kRenderMaxFrames));
        adapter_.Render(from, buffer + size_t(from - position_) * channels_, n);
        from += n;
    }
    position_ += frames;
}

void LMidiRenderSource::Seek(LSoundTime frame)
{
    // The position is kept as given, even negative or past the end, while the player goes no lower
    // than 0. Read then fills the frames before 0 with silence.
    position_ = frame;
    if (!player_)
        return;
    const int64_t ms = frame <= 0 ? 0 : FramesToMilliseconds(frame, rate_);
    player_->SeekBeats(sequence_->SecondsToBeats(double(ms) / 1000.0));
}

double LMidiRenderSource::PlayerBeats() const
{
    return player_ ? player_->PositionBeats() : 0.0;
}

uint32_t LMidiRenderSource::SequenceTracks() const
{
    return sequence_ ? sequence_->TrackCount() : 0;
}
