/*
 * Turns a Standard MIDI File into a sequence and then a song, and converts ticks to audio frames.
 * ReadMidiSequence loads a track chunk whole, ParseMidiEvent walks its bytes and AddParsedEvent
 * files the results in the sequence; ReadMidiFile regroups that into per-channel or per-track
 * lists. One MidiParseState carries the tick and the running status along a chunk, so events must
 * be parsed in file order, each from the offset the previous call returned. CreateMidiRenderSource
 * runs the whole path and hands the song to the rendering stream.
 */
#include "audio/io/midi/midi_file.h"

#include "audio/io/midi/midi_render_source.h"
#include "audio/io/midi/midi_sequence.h"
#include "audio/io/midi/midi_song.h"
#include "core/files/file_io.h"
#include "core/threads/task_context.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kDefaultTempo = 500000; // 120 beats a minute
// Cancellation and progress are looked at every this many events.
constexpr uint32_t kEventsPerCheck = 256;

uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// A variable-length quantity of at most four bytes; false when it runs past
// length or is longer.
bool ReadQuantity(const uint8_t* p, size_t length, size_t& at, uint32_t& value)
{
    // Seven bits a byte, highest group first: 81 48 gives 1 << 7 | 0x48 = 200. Four groups make 28
    // bits, so value cannot overflow.
    value = 0;
    for (int i = 0; i < 4; i++) {
        if (at >= length)
            return false;
        const uint8_t b = p[at++];
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// Program change (Cn) and channel pressure (Dn) carry one data byte, the other channel messages
// two. Meant for statuses below F0; ParseMidiEvent deals with the higher ones before it calls
// this.
int DataBytes(uint8_t status)
{
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

class FileCloser
{
public:
    explicit FileCloser(int fd) : fd_(fd) {}
    ~FileCloser()
    {
        if (fd_ >= 0)
            close(fd_);
    }

private:
    int fd_;
};

// Reads one "MTrk" chunk whole; false for another id, a short read or a
// length beyond the file's end.
bool ReadTrackChunk(int fd, std::vector<uint8_t>& bytes)
{
    uint8_t header[8];
    if (ReadFully(fd, header, 8) != 8 || memcmp(header, "MTrk", 4) != 0)
        return false;
    const uint32_t length = Be32(header + 4);
    struct stat st;
    const off_t here = lseek(fd, 0, SEEK_CUR);
    // The length is compared with the bytes left in the file before anything is allocated, so a
    // damaged header cannot ask for up to 4 GB.
    if (fstat(fd, &st) != 0 || here < 0 || uint64_t(length) > uint64_t(st.st_size - here))
        return false;
    try {
        bytes.resize(length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return length == 0 || ReadFully(fd, bytes.data(), length) == length;
}

// The song the synthesiser plays, from the one reader's sequence: format 0
// a list per channel in channel order, format 1 a list per track that holds
// channel messages. False when the lists cannot be allocated.
bool SongFromSequence(const MidiSequence& sequence, MidiSong* song)
{
    song->format = uint16_t(sequence.format);
    song->division = uint16_t(sequence.division);
    song->endTick = sequence.endTick;
    try {
        for (const MidiTempoNode& t : sequence.tempos)
            song->tempos.push_back(MidiTempoChange{uint64_t(std::max(t.tick, 0)), t.tempo});
        for (size_t i = 0; i < sequence.tracks.size(); ++i) {
            const MidiTrack& track = sequence.tracks[i];
            if (track.eventCount == 0)
                continue;
            MidiEventList list;
            // A format 0 track holds a single channel's messages, so its first event names the
            // channel: status 93 gives key 3. In format 1 the key stays the track's own index even
            // when empty tracks before it are skipped.
            list.key = sequence.format == 0 ? int32_t(track.Events()[0].status & 0x0F) : int32_t(i);
            list.events.reserve(size_t(track.eventCount));
            for (uint64_t n = 0; n < track.eventCount; ++n) {
                const MidiTrackEvent& e = track.Events()[n];
                list.events.push_back(MidiEvent{uint64_t(std::max(e.tick, 0)), 0, e.status, e.data1, e.data2});
            }
            song->lists.push_back(std::move(list));
        }
    } catch (const std::exception&) {
        return false;
    }
    // The tracks stand in the order their channels first appeared; channels seen as 9, 0 become
    // lists 0, 9 here.
    if (sequence.format == 0)
        std::stable_sort(song->lists.begin(), song->lists.end(),
                         [](const MidiEventList& a, const MidiEventList& b) { return a.key < b.key; });
    return true;
}

} // namespace

int64_t ParseMidiEvent(size_t offset, const uint8_t* track, size_t length, MidiParseState& state,
                       MidiParsedEvent* out)
{
    size_t at = offset;
    uint32_t delta = 0;
    if (!ReadQuantity(track, length, at, delta) || at >= length)
        return -1;
    // Deltas count from the previous event of whatever kind, so the tick advances even for events
    // that end up as kOther.
    state.tick += delta;
    *out = MidiParsedEvent{MidiEventKind::kOther, state.tick, 0, 0, 0, 0};
    // With running status the byte at this offset is already the first data byte, so at stays put:
    // after 90 3C 40, the bytes 00 3E 40 are a delta of 0 and another 90 message.
    uint8_t status = track[at];
    if (status & 0x80)
        at++;
    else if (state.runningStatus)
        status = state.runningStatus;
    else
        return -1; // data byte with no status to run on

    if (status == 0xFF) {
        if (at >= length)
            return -1;
        const uint8_t type = track[at++];
        uint32_t size = 0;
        if (!ReadQuantity(track, length, at, size) || size > length - at)
            return -1;
        out->meta = true;
        out->metaType = type;
        // Points into the caller's track bytes and is valid only as long as they are.
        // ReadMidiSequence reuses its buffer for the next chunk, so AddParsedEvent copies what it
        // keeps.
        out->metaData = track + at;
        out->metaSize = size;
        // Three bytes, high first: 07 A1 20 is 500000 microseconds a quarter note. A zero tempo or
        // another size stays kOther, which AddParsedEvent does not add to the tempo list; a zero
        // would later serve as a divisor.
        if (type == 0x51 && size == 3) {
            const uint32_t tempo = uint32_t(track[at]) << 16 | uint32_t(track[at + 1]) << 8 | track[at + 2];
            if (tempo > 0) {
                out->kind = MidiEventKind::kTempo;
                out->microsPerQuarter = tempo;
            }
        } else if (type == 0x2F) {
            out->kind = MidiEventKind::kEndOfTrack;
            state.ended = true;
        }
        state.runningStatus = 0; // meta events end running status
        return int64_t(at + size);
    }
    // System-exclusive data is stepped over by its length. The result stays kOther with meta
    // false, so nothing of it reaches the sequence.
    if (status == 0xF0 || status == 0xF7) {
        uint32_t size = 0;
        if (!ReadQuantity(track, length, at, size) || size > length - at)
            return -1;
        state.runningStatus = 0;
        return int64_t(at + size);
    }
    if (status >= 0xF0)
        return -1; // real-time and common messages have no place in a file
    const int need = DataBytes(status);
    if (length - at < size_t(need))
        return -1;
    const uint8_t d1 = track[at], d2 = need == 2 ? track[at + 1] : 0;
    // A set high bit marks a status byte, so one among the data means the message is cut short.
    if ((d1 | d2) & 0x80)
        return -1;
    state.runningStatus = status;
    out->kind = MidiEventKind::kChannel;
    out->status = status;
    out->data1 = d1;
    out->data2 = d2;
    return int64_t(at + size_t(need));
}

bool ReadMidiFile(const char* path, LTaskContext* ctx, MidiSong* song)
{
    *song = MidiSong();
    MidiSequence sequence;
    return ReadMidiSequence(path, ctx, &sequence) && SongFromSequence(sequence, song);
}

bool ReadMidiSequence(const char* path, LTaskContext* ctx, MidiSequence* out)
{
    *out = MidiSequence();
    if (!path)
        return false;
    // O_NONBLOCK keeps the open from waiting when the path is a pipe with no writer. The shared
    // lock below is refused at once while someone holds an exclusive one, and it goes when closer
    // closes the descriptor.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    FileCloser closer(fd);
    if (flock(fd, LOCK_SH | LOCK_NB) != 0)
        return false;
    uint8_t header[14];
    if (ReadFully(fd, header, 14) != 14 || memcmp(header, "MThd", 4) != 0 || Be32(header + 4) != 6)
        return false;
    const uint16_t format = uint16_t(header[8] << 8 | header[9]);
    const uint16_t chunks = uint16_t(header[10] << 8 | header[11]);
    const uint16_t division = uint16_t(header[12] << 8 | header[13]);
    // A division with its top bit set counts time-code frames, not ticks per quarter note. Zero
    // would make the tick conversions divide by zero.
    if (format > 1 || (division & 0x8000) || division == 0)
        return false;
    out->format = format;
    out->division = division;
    // Track 0 exists from the start, so a format 0 name that comes before the first channel
    // message has a track to go to.
    SetTrackCount(out, 1);
    // Format 0: a track per channel, in the order the channels first appear.
    int channelTrack[16];
    std::fill(std::begin(channelTrack), std::end(channelTrack), -1);
    uint32_t tracksUsed = 0;
    std::vector<uint8_t> bytes;
    // Format 0 reads one chunk whatever count the header gives; format 1 must find all it
    // declares, or the read fails.
    for (uint16_t chunk = 0; chunk < (format == 0 ? 1 : chunks); chunk++) {
        if (format == 1 && ctx)
            ctx->SetProgress(double(chunk) / double(chunks));
        if (!ReadTrackChunk(fd, bytes))
            return false;
        // Fresh for each chunk: format 1 tracks run side by side from tick 0, and running status
        // does not cross chunks.
        MidiParseState state;
        size_t at = 0;
        uint32_t seen = 0;
        // Bytes after the end-of-track event are ignored, and a chunk without that event simply
        // ends with its bytes.
        while (at < bytes.size() && !state.ended) {
            MidiParsedEvent e;
            const int64_t next = ParseMidiEvent(at, bytes.data(), bytes.size(), state, &e);
            if (next < 0)
                return false;
            at = size_t(next);
            uint32_t index = format == 0 ? 0 : chunk;
            if (format == 0 && e.kind == MidiEventKind::kChannel) {
                // Messages on channels 9, 0, 9 go to tracks 0, 1, 0. AddParsedEvent makes the
                // track when a new slot lies past the end.
                int& slot = channelTrack[e.status & 0x0F];
                if (slot < 0)
                    slot = int(tracksUsed++);
                index = uint32_t(slot);
            }
            // Made even for a chunk of meta events alone, so that track numbers match chunk
            // numbers and a track name finds its track.
            if (format == 1 && index >= out->tracks.size())
                SetTrackCount(out, index + 1);
            AddParsedEvent(out, e, chunk, index);
            if (++seen % kEventsPerCheck == 0 && ctx) {
                if (format == 0)
                    ctx->SetProgress(double(at) / double(bytes.size()));
                if (ctx->IsCancelled())
                    return false;
            }
        }
        // The tick of the end-of-track event counts too, so a silent tail belongs to the song's
        // length.
        out->endTick = std::max(out->endTick, state.tick);
    }
    // Format 1 may hold tempo changes in several chunks, which arrive one chunk after another. The
    // tempo walks and TempoMap need ascending ticks; stable, so that of two changes at one tick
    // the later read stays last and holds from there.
    std::stable_sort(out->tempos.begin(), out->tempos.end(),
                     [](const MidiTempoNode& a, const MidiTempoNode& b) { return a.tick < b.tick; });
    out->pendingTempo = 0;
    // Asked once more because a file with fewer than kEventsPerCheck events never reaches the
    // check in the loop.
    return !(ctx && ctx->IsCancelled());
}

namespace {

// The tempo map with the ticks x microseconds before each change summed up,
// so each conversion is one search however many changes the song has.
class TempoMap
{
public:
    explicit TempoMap(const MidiSong& song) : division_(song.division)
    {
        unsigned __int128 sum = 0;
        uint64_t from = 0;
        uint32_t tempo = kDefaultTempo;
        // A first point at tick 0 with the default tempo, so Frame finds a point for every tick.
        points_.push_back(Point{0, 0, tempo});
        for (const MidiTempoChange& change : song.tempos) {
            // Needs ascending ticks, as the unsigned difference would wrap. With 500000 up to tick
            // 960, the sum there is 480,000,000.
            sum += (unsigned __int128)(change.tick - from) * tempo;
            from = change.tick;
            tempo = change.microsPerQuarter;
            points_.push_back(Point{from, sum, tempo});
        }
    }

    int64_t Frame(uint64_t tick, int32_t rate) const
    {
        if (division_ == 0 || rate <= 0)
            return 0;
        // The last change strictly before the tick (a change at the tick does not count for it).
        auto after = std::lower_bound(points_.begin() + 1, points_.end(), tick,
                                      [](const Point& p, uint64_t t) { return p.tick < t; });
        const Point& p = *(after - 1);
        const unsigned __int128 sum = p.sum + (unsigned __int128)(tick - p.tick) * p.tempo;
        // Divides once, at the end, so rounding down happens a single time. At division 480, a
        // change to 250000 at tick 960 puts tick 1440 at 600,000,000 / 480,000,000 = 1.25 seconds,
        // or frame 55125 at 44100 Hz.
        const unsigned __int128 frames = sum * unsigned(rate) / ((unsigned __int128)division_ * 1000000u);
        return frames > (unsigned __int128)(INT64_MAX / 2) ? INT64_MAX / 2 : int64_t(frames);
    }

private:
    struct Point
    {
        uint64_t tick;
        unsigned __int128 sum;
        uint32_t tempo;
    };
    uint64_t division_;
    std::vector<Point> points_;
};

} // namespace

int64_t MidiTickToFrame(const MidiSong& song, uint64_t tick, int32_t rate)
{
    // Builds the whole map anew for each call, so its cost grows with the number of tempo changes.
    return TempoMap(song).Frame(tick, rate);
}

void CreateMidiRenderSource(LSoundSource& out, const char* path, LTaskContext* ctx)
{
    MidiSong parsed;
    std::unique_ptr<platform::media::SynthGraph> synth;
    // The instrument is created only once the file has parsed; a failure of either leaves an
    // empty-status stream in out.
    if (!path || !ReadMidiFile(path, ctx, &parsed) ||
        !(synth = platform::media::SynthGraph::Create(kMidiRenderRate))) {
        out = LSoundSource(new LNullSoundSource(kStreamEmpty));
        return;
    }
    MidiSongModel song;
    // The release is passed in milliseconds: 44100 frames x 1000 / 44100 = 1000.
    MidiSongFromParsed(parsed, uint32_t(kMidiReleaseFrames * 1000 / kMidiRenderRate), &song);
    // The stream takes over the instrument here (the last argument is ownsHost) and deletes it.
    // All tracks play, so the solo index 0 has no effect.
    out =
        LSoundSource(new LMidiRenderSource(song, 0, synth.release(), kMidiRenderRate, 2, true, false, true));
}
