#pragma once

// Standard MIDI Files (format 0 and 1, tick division): the event parser, the
// per-channel or per-track event lists and the opener that renders a file to
// audio through the General MIDI instrument.

#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

class LTaskContext;

struct MidiEvent
{
    uint64_t tick;
    int64_t frame; // at the render rate, from the tempo map
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

// Timed channel messages of one MIDI channel (format 0) or one track (format 1).
struct MidiEventList
{
    int32_t key = 0; // the channel or the track index
    std::vector<MidiEvent> events;
};

struct MidiTempoChange
{
    uint64_t tick;
    uint32_t microsPerQuarter;
};

struct MidiParseState
{
    uint8_t runningStatus = 0;
    uint64_t tick = 0;
    bool ended = false; // the track's end meta event was read
};

enum class MidiEventKind : uint8_t
{
    kChannel,
    kTempo,
    kEndOfTrack,
    kOther, // other meta and system-exclusive events
};

struct MidiParsedEvent
{
    MidiEventKind kind;
    uint64_t tick;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint32_t microsPerQuarter;
    // Meta events: their type and their bytes inside the track.
    bool meta = false;
    uint8_t metaType = 0;
    const uint8_t* metaData = nullptr;
    uint32_t metaSize = 0;
};

// Parses the event at offset of a track's bytes: delta time, running status,
// channel, meta and system-exclusive messages. Returns the next offset, or -1
// for a truncated or malformed event (never reads at or past length).
int64_t ParseMidiEvent(size_t offset, const uint8_t* track, size_t length, MidiParseState& state,
                       MidiParsedEvent* out);

struct MidiSong
{
    uint16_t format = 0;
    uint16_t division = 0; // ticks per quarter note
    std::vector<MidiEventList> lists;
    std::vector<MidiTempoChange> tempos; // by tick
    uint64_t endTick = 0;                // the latest track end
};

// Reads the file through ReadMidiSequence (midi_sequence.h), the one reader,
// with progress and cancellation through ctx (may be null), and builds the
// song from it. False for anything but a format 0 or 1 file with tick
// division, a damaged or truncated chunk, or a cancelled parse.
bool ReadMidiFile(const char* path, LTaskContext* ctx, MidiSong* song);

// The frame at rate where tick falls under the song's tempo map (120 beats a
// minute before the first tempo change).
int64_t MidiTickToFrame(const MidiSong& song, uint64_t tick, int32_t rate);

constexpr int32_t kMidiRenderRate = 44100;
// Rendered after the song's end, so the last notes die away.
constexpr int64_t kMidiReleaseFrames = kMidiRenderRate;

// Always leaves a stream in out: the song rendered at 44100 Hz stereo, its
// length the song's end plus one second; status 1 for a file that does not
// parse, a cancelled parse or no instrument.
void CreateMidiRenderSource(LSoundSource& out, const char* path, LTaskContext* ctx);
