/*
 * Turns a song model into MIDI file bytes, puts such bytes into a temporary file, and builds a
 * model from a parsed song. A byte writer collects the output in one vector; a track is opened
 * with a blank length, filled, then closed, which patches the length in. Model ticks are absolute
 * while the file holds deltas, so each track counts from its last written tick, starting at 0.
 */
#include "audio/io/midi/midi_song.h"

#include "audio/io/midi/midi_file.h"
#include "core/files/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

class Writer
{
public:
    void Byte(uint8_t b) { out.push_back(b); }
    void Be16(uint32_t v)
    {
        Byte(uint8_t(v >> 8));
        Byte(uint8_t(v));
    }
    void Be32(uint32_t v)
    {
        Be16(v >> 16);
        Be16(v);
    }
    // Seven bits a byte, collected lowest group first and emitted backwards, with the top bit set
    // on all bytes but the last: 200 leaves as 81 48 hex. Five bytes hold any 32-bit value.
    void Quantity(uint32_t v)
    {
        uint8_t bytes[5];
        int n = 0;
        bytes[n++] = uint8_t(v & 0x7F);
        while (v >>= 7)
            bytes[n++] = uint8_t(0x80 | (v & 0x7F));
        while (n)
            Byte(bytes[--n]);
    }
    void MetaText(uint8_t type, const std::string& text) { AppendTextMetaEvent(out, type, text); }
    size_t BeginTrack()
    {
        out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
        return out.size();
    }
    void EndTrack(size_t start)
    {
        out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
        // Taken after the insert, since the length counts the end-of-track event but not the track
        // header. It goes big-endian into the four bytes before start.
        const uint32_t length = uint32_t(out.size() - start);
        for (int i = 0; i < 4; i++)
            out[start - 4 + size_t(i)] = uint8_t(length >> (24 - 8 * i));
    }

    std::vector<uint8_t> out;
};

std::string TemporaryFolder()
{
    const char* dir = getenv("TMPDIR");
    return dir && dir[0] == '/' ? std::string(dir) : std::string("/tmp");
}

} // namespace

size_t AppendTextMetaEvent(std::vector<uint8_t>& out, uint8_t type, const std::string& text, size_t limit)
{
    const size_t n = std::min(text.size(), limit);
    if (n == 0)
        return 0;
    const size_t start = out.size();
    out.insert(out.end(), {0x00, 0xFF, type});
    uint8_t bytes[5];
    int k = 0;
    uint32_t v = uint32_t(n);
    bytes[k++] = uint8_t(v & 0x7F);
    while (v >>= 7)
        bytes[k++] = uint8_t(0x80 | (v & 0x7F));
    while (k)
        out.push_back(bytes[--k]);
    out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(n));
    return out.size() - start;
}

std::vector<uint8_t> WriteStandardMidiFile(const MidiSongModel& song)
{
    Writer w;
    w.out.insert(w.out.end(), {'M', 'T', 'h', 'd'});
    w.Be32(6);
    w.Be16(1);
    w.Be16(uint32_t(song.tracks.size() + 1));
    w.Be16(song.ticksPerQuarter);

    size_t start = w.BeginTrack();
    w.MetaText(0x02, song.notice);
    w.MetaText(0x03, song.name);
    // Copies are sorted because the song is const and the deltas below are unsigned: a tick lower
    // than last would wrap to a huge value. The stable sort keeps entries of equal tick in their
    // given order.
    std::vector<MidiSongTempo> tempos = song.tempos;
    std::vector<MidiTimeSignature> signatures = song.signatures;
    std::stable_sort(tempos.begin(), tempos.end(), [](auto& a, auto& b) { return a.tick < b.tick; });
    std::stable_sort(signatures.begin(), signatures.end(), [](auto& a, auto& b) { return a.tick < b.tick; });
    size_t t = 0, s = 0;
    uint32_t last = 0;
    while (t < tempos.size() || s < signatures.size()) {
        // At equal ticks the time signature goes first.
        if (s < signatures.size() && (t >= tempos.size() || signatures[s].tick <= tempos[t].tick)) {
            const MidiTimeSignature& sig = signatures[s++];
            w.Quantity(sig.tick - last);
            last = sig.tick;
            w.out.insert(w.out.end(), {0xFF, 0x58, 0x04, sig.numerator, sig.denominatorPower,
                                       sig.clocksPerClick, sig.thirtySecondsPerQuarter});
        } else {
            const MidiSongTempo& tempo = tempos[t++];
            w.Quantity(tempo.tick - last);
            last = tempo.tick;
            w.out.insert(w.out.end(),
                         {0xFF, 0x51, 0x03, uint8_t(tempo.microsPerQuarter >> 16),
                          uint8_t(tempo.microsPerQuarter >> 8), uint8_t(tempo.microsPerQuarter)});
        }
    }
    w.EndTrack(start);

    for (const MidiSongTrack& track : song.tracks) {
        start = w.BeginTrack();
        w.MetaText(0x03, track.name);
        last = 0;
        for (const MidiSongEvent& e : track.events) {
            // Dropped events leave last alone, so the next delta still counts from the last event
            // written.
            if (e.skip || e.status < 0x80 || e.status >= 0xF0)
                continue;
            // An event earlier than the one before is written with it.
            w.Quantity(e.tick > last ? e.tick - last : 0);
            // Ticks 10, 5, 20 give deltas 10, 0, 10. If last fell back to 5, the third event would
            // land at 25.
            last = std::max(last, e.tick);
            w.Byte(e.status);
            w.Byte(e.data1 & 0x7F);
            // Program change (C0) and channel pressure (D0) carry one data byte; a second would be
            // read as the next delta.
            if ((e.status & 0xF0) != 0xC0 && (e.status & 0xF0) != 0xD0)
                w.Byte(e.data2 & 0x7F);
        }
        w.EndTrack(start);
    }
    return std::move(w.out);
}

std::string WriteTemporaryMidiFile(const MidiSongModel& song)
{
    const std::vector<uint8_t> bytes = WriteStandardMidiFile(song);
    std::string path = TemporaryFolder() + "/0XXXXXX";
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return std::string();
    const bool written = flock(fd, LOCK_EX) == 0 && WriteFully(fd, bytes.data(), bytes.size());
    // close comes first so that it runs even after a failed write. Its own failure counts too, and
    // the file is then removed.
    if (close(fd) != 0 || !written) {
        unlink(path.c_str());
        return std::string();
    }
    return path;
}

void MidiSongFromParsed(const MidiSong& parsed, uint32_t releaseMs, MidiSongModel* out)
{
    *out = MidiSongModel();
    out->ticksPerQuarter = parsed.division;
    for (const MidiEventList& list : parsed.lists) {
        MidiSongTrack track;
        track.events.reserve(list.events.size());
        for (const MidiEvent& e : list.events)
            track.events.push_back(MidiSongEvent{uint32_t(std::min<uint64_t>(e.tick, UINT32_MAX)), 0,
                                                 e.status, e.data1, e.data2});
        out->tracks.push_back(std::move(track));
    }
    for (const MidiTempoChange& t : parsed.tempos)
        out->tempos.push_back(
            MidiSongTempo{uint32_t(std::min<uint64_t>(t.tick, UINT32_MAX)), t.microsPerQuarter});
    // At 1000 frames a second the frame number is the time in milliseconds. The sum is made in 64
    // bits and capped to what lengthMs holds.
    const int64_t endFrames = MidiTickToFrame(parsed, parsed.endTick, 1000);
    out->lengthMs = uint32_t(std::min<int64_t>(endFrames + releaseMs, UINT32_MAX));
}
