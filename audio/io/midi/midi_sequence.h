#pragma once

// A Standard MIDI File in memory as the instrument renderings play it:
// tracks of timed channel events with a play cursor each, the tempo map,
// time and key signatures and two texts. Converts between ticks and time
// through the tempo map, re-establishes controller state when a track is
// moved to a time, and hands out the events of a time window in order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LTaskContext;
struct MidiParsedEvent;

struct MidiTrackEvent
{
    uint64_t reserved = 0;
    int32_t tick = 0;
    uint8_t skip = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0; // 0 for one-data-byte messages
    int64_t value = -2147483648LL;
};
static_assert(sizeof(MidiTrackEvent) == 24);

// What GetEvents hands out: a channel message (status | data1 << 8 | data2
// << 16) or a tempo change (microseconds a quarter), or the window's end.
struct MidiScheduledEvent
{
    uint32_t message = 0;
    int32_t tick = 0;
    uint8_t midi = 0; // 1 for a channel message
    uint64_t value = 0;
    uint8_t midiAgain = 0;
};
static_assert(sizeof(MidiScheduledEvent) == 32);

struct MidiTempoNode
{
    int32_t tick;
    uint8_t flag;
    uint32_t tempo; // microseconds a quarter note
};

struct MidiTimeSignatureNode
{
    int32_t tick;
    uint8_t numerator = 4;
    uint8_t denominatorPower = 2;
    uint8_t clocksPerClick = 24;
    uint8_t thirtySecondsPerQuarter = 8;
};

struct MidiKeySignatureNode
{
    int32_t tick;
    int8_t sharps;
    uint8_t minor;
};

class MidiTrack
{
public:
    static constexpr uint64_t kFirstCapacity = 2048;
    static constexpr size_t kChaseSize = 128;

    MidiTrack();
    MidiTrack(const MidiTrack& other);
    MidiTrack& operator=(const MidiTrack& other);
    MidiTrack(MidiTrack&&) noexcept = default;
    MidiTrack& operator=(MidiTrack&&) noexcept = default;

    const MidiTrackEvent* Events() const { return events.get(); }
    MidiTrackEvent* Events() { return events.get(); }

    std::unique_ptr<MidiTrackEvent[]> events;
    MidiTrackEvent chase[kChaseSize];
    uint64_t eventCount = 0;
    uint64_t chaseCount = 0;
    uint64_t capacity = 0;
    uint32_t cursor = 0;
    std::string name;
};

class MidiSequence
{
public:
    static constexpr uint32_t kDefaultTempo = 500000;

    MidiSequence() = default;
    MidiSequence(const MidiSequence&) = default;
    MidiSequence& operator=(const MidiSequence&) = default;
    virtual ~MidiSequence() = default;

    // At most max records of the window of windowMs from the position,
    // the last of them the end record; the position moves to the window's end.
    virtual int64_t GetEvents(MidiScheduledEvent* out, int64_t max, int64_t windowMs);
    virtual int64_t GetPosition() const { return position; }
    virtual int32_t GetLength() const;
    // Positions every track at the time and reports the tempo in force again;
    // the index of the tempo change after the position (tempos.size() for none).
    virtual size_t Seek(int64_t ms);
    virtual int32_t TickToMs(int32_t tick) const;
    virtual int32_t MsToTick(int64_t ms) const;
    virtual int64_t TickToNs(int32_t tick) const;
    virtual int32_t NsToTick(int64_t ns) const;
    virtual uint32_t GetDivision() const { return division; }

    int64_t position = 0;
    std::vector<MidiTrack> tracks; // index 0 the oldest
    std::vector<MidiTempoNode> tempos;
    std::vector<MidiTimeSignatureNode> signatures;
    std::vector<MidiKeySignatureNode> keys;
    size_t pendingTempo = 0; // tempos.size(): none
    uint32_t format = 0;
    uint32_t division = 0;
    uint64_t endTick = 0; // the latest tick a track reached
    std::string notice;
    std::string title;
};

// Null when index names no track.
MidiTrack* GetTrack(MidiSequence* sequence, uint32_t index);
// Adds empty tracks or drops the newest ones until there are n.
void SetTrackCount(MidiSequence* sequence, uint32_t n);
// A fresh array of count events in place of the old one; null (and no array)
// when count x 24 bytes is above 1,000,000 and above half of availableBytes.
MidiTrackEvent* AllocEvents(std::unique_ptr<MidiTrackEvent[]>& array, uint64_t count, uint64_t availableBytes);
// The same against what the process may still allocate.
MidiTrackEvent* AllocEvents(std::unique_ptr<MidiTrackEvent[]>& array, uint64_t count);
// False (the event dropped) when the array cannot grow.
bool AppendEvent(MidiTrack* track, const MidiTrackEvent& event);
int32_t LastTick(const MidiSequence& sequence);
// The track whose next playable event comes first; cursors move past events
// never played (skip flag, channel volume). Null when every track is done.
MidiTrack* NextEventTrack(MidiSequence& sequence);
int64_t TickToMsWithTempo(int32_t tick, uint32_t division, const std::vector<MidiTempoNode>& tempos);
int32_t MsToTickWithTempo(int64_t ms, uint32_t division, const std::vector<MidiTempoNode>& tempos);
// Moves the cursor to tick and re-inserts there the last sustain,
// modulation, portamento, pan and expression values before it.
void PositionTrack(MidiTrack* track, int32_t tick);

// The sequence's side of one parsed event: texts, tempo and signature nodes,
// channel messages into the track of that index.
void AddParsedEvent(MidiSequence* sequence, const MidiParsedEvent& event, uint32_t chunk, uint32_t trackIndex);

// The one reader of Standard MIDI Files (format 0: a track per channel as
// they appear; format 1: a track per track chunk); ReadMidiFile builds the
// synthesiser's song from it. Progress and cancellation through ctx (may be
// null). False as for ReadMidiFile.
bool ReadMidiSequence(const char* path, LTaskContext* ctx, MidiSequence* out);

// Delta 0, FF, type, the length as a variable-length quantity and the text
// (at most 259 bytes). Written when fd is not -1; the event's byte count
// either way, 0 for an empty text.
int64_t WriteTextMetaEvent(int fd, uint8_t type, const char* text);
