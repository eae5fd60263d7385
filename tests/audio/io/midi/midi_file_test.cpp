// Standard MIDI Files: the event parser, the lists the reader builds, the
// files it refuses, and songs rendered through the General MIDI instrument.

#include "audio/io/midi/midi_file.h"

#include "audio/io/midi/midi_render_source.h"
#include "audio/io/wave_test_helper.h"
#include "core/threads/task_context.h"
#include "platform/media/midi_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace {

using Bytes = std::string;

Bytes Be16(uint32_t v)
{
    return Bytes{char(v >> 8), char(v)};
}

Bytes Be32(uint32_t v)
{
    return Be16(v >> 16) + Be16(v);
}

Bytes Header(uint16_t format, uint16_t tracks, uint16_t division, uint32_t length = 6)
{
    return "MThd" + Be32(length) + Be16(format) + Be16(tracks) + Be16(division);
}

Bytes Track(const Bytes& events)
{
    return "MTrk" + Be32(uint32_t(events.size())) + events;
}

Bytes Ev(std::initializer_list<int> bytes)
{
    Bytes s;
    for (int b : bytes)
        s += char(b);
    return s;
}

const Bytes kEnd = Ev({0x00, 0xFF, 0x2F, 0x00});

// A parsed track: kind and tick of every event, -1 ending a failed parse.
struct Parsed
{
    std::vector<MidiParsedEvent> events;
    bool failed = false;
};

Parsed ParseAll(const Bytes& track)
{
    Parsed p;
    MidiParseState state;
    size_t at = 0;
    const auto* data = reinterpret_cast<const uint8_t*>(track.data());
    while (at < track.size() && !state.ended) {
        MidiParsedEvent e;
        int64_t next = ParseMidiEvent(at, data, track.size(), state, &e);
        if (next < 0) {
            p.failed = true;
            break;
        }
        EXPECT_GT(size_t(next), at);
        EXPECT_LE(size_t(next), track.size());
        at = size_t(next);
        p.events.push_back(e);
    }
    return p;
}

class CancellingContext : public LNullTaskContext
{
public:
    bool IsCancelled() override { return true; }
};

class ProgressContext : public LNullTaskContext
{
public:
    void SetProgress(double fraction) override { progress.push_back(fraction); }
    std::vector<double> progress;
};

double Rms(const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; i++)
        sum += double(v[i]) * v[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

} // namespace

TEST(MidiParse, EventsRunningStatusAndQuantities)
{
    // Note on, running-status note on, a two-byte delta (0x81 0x00 = 128),
    // program change (one data byte), a tempo, a three-byte delta
    // (0x83 0xFF 0x7F = 65535) before a system-exclusive message.
    const Bytes track = Ev({0x00, 0x90, 60,   100,  0x10, 64,   90,   0x81, 0x00, 0xC9, 5,    0x00, 0xFF,
                            0x51, 0x03, 0x07, 0xA1, 0x20, 0x83, 0xFF, 0x7F, 0xF0, 0x02, 0x7E, 0xF7}) +
                        kEnd;
    const Parsed p = ParseAll(track);
    ASSERT_FALSE(p.failed);
    ASSERT_EQ(p.events.size(), 6u);
    EXPECT_EQ(p.events[0].kind, MidiEventKind::kChannel);
    EXPECT_EQ(p.events[1].status, 0x90);
    EXPECT_EQ(p.events[1].data1, 64);
    EXPECT_EQ(p.events[1].tick, 16u);
    EXPECT_EQ(p.events[2].status, 0xC9);
    EXPECT_EQ(p.events[2].tick, 144u);
    EXPECT_EQ(p.events[3].kind, MidiEventKind::kTempo);
    EXPECT_EQ(p.events[3].microsPerQuarter, 500000u);
    EXPECT_EQ(p.events[4].tick, 144u + 65535u);
    EXPECT_EQ(p.events[5].kind, MidiEventKind::kEndOfTrack);
}

TEST(MidiParse, MalformedEventsFailWithoutReadingPastTheTrack)
{
    const struct
    {
        const char* name;
        Bytes track;
    } cases[] = {
        {"over-long quantity", Ev({0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 100})},
        {"quantity cut", Ev({0x81})},
        {"no status to run on", Ev({0x00, 60, 100})},
        {"note cut", Ev({0x00, 0x90, 60})},
        {"meta length past the end", Ev({0x00, 0xFF, 0x01, 0x05, 'a', 'b'})},
        {"meta length over-long", Ev({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
        {"sysex past the end", Ev({0x00, 0xF0, 0x10, 0x7E})},
        {"data byte with the top bit", Ev({0x00, 0x90, 0x80, 100})},
        {"real-time status", Ev({0x00, 0xF8})},
        {"running status cancelled by a meta event",
         Ev({0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x00, 0x00, 62, 100})},
    };
    for (const auto& c : cases) {
        // The bytes sit at the start of a larger buffer, so a read past the
        // given length would find valid data instead of failing.
        Bytes padded = c.track + Ev({0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00});
        MidiParseState state;
        size_t at = 0;
        bool failed = false;
        const auto* data = reinterpret_cast<const uint8_t*>(padded.data());
        while (at < c.track.size()) {
            MidiParsedEvent e;
            int64_t next = ParseMidiEvent(at, data, c.track.size(), state, &e);
            if (next < 0) {
                failed = true;
                break;
            }
            ASSERT_LE(size_t(next), c.track.size()) << c.name;
            at = size_t(next);
        }
        EXPECT_TRUE(failed) << c.name;
    }
}

TEST(MidiReader, FormatZeroListsPerChannelFormatOnePerTrackWithEvents)
{
    IoTestFolder dir;
    // Format 0: channels 1 and 10 (0 and 9), three and two messages.
    const Bytes f0 = Header(0, 1, 96) + Track(Ev({0x00, 0x90, 60, 100, 0x00, 0x99, 36, 100, 0x60, 0x80, 60, 0,
                                                  0x00, 0x89, 36, 0,   0x00, 0xB0, 7,  100}) +
                                              kEnd);
    MidiSong song;
    ASSERT_TRUE(ReadMidiFile(dir.Write("f0.mid", f0).c_str(), nullptr, &song));
    ASSERT_EQ(song.lists.size(), 2u);
    EXPECT_EQ(song.lists[0].key, 0);
    EXPECT_EQ(song.lists[0].events.size(), 3u);
    EXPECT_EQ(song.lists[1].key, 9);
    EXPECT_EQ(song.lists[1].events.size(), 2u);
    EXPECT_EQ(song.lists[1].events[1].tick, 96u);
    // Counted before they were filled: appending never grew them.
    EXPECT_EQ(song.lists[0].events.capacity(), 3u);

    // Format 1: a conductor track with only a tempo, two tracks with notes,
    // one empty track in between.
    const Bytes f1 = Header(1, 4, 480) + Track(Ev({0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}) + kEnd) +
                     Track(Ev({0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0}) + kEnd) + Track(kEnd) +
                     Track(Ev({0x00, 0x91, 64, 100, 0x00, 0x81, 64, 0}) + kEnd);
    ASSERT_TRUE(ReadMidiFile(dir.Write("f1.mid", f1).c_str(), nullptr, &song));
    ASSERT_EQ(song.lists.size(), 2u);
    EXPECT_EQ(song.lists[0].key, 1);
    EXPECT_EQ(song.lists[1].key, 3);
    ASSERT_EQ(song.tempos.size(), 1u);
    EXPECT_EQ(song.tempos[0].microsPerQuarter, 250000u);
    EXPECT_EQ(song.endTick, 480u);
    // 480 ticks at 250 ms a quarter: a quarter of a second.
    EXPECT_EQ(MidiTickToFrame(song, 480, 44100), 11025);
}

// The one reader keeps what was written: every note's channel, key,
// velocity and tick (running status and two-byte deltas included), and the
// tempo map that turns the ticks into frames.
TEST(MidiReader, NotesComeBackWithTheTicksAndTimesTheyWereWrittenWith)
{
    IoTestFolder dir;
    struct Note
    {
        int32_t list;
        uint64_t tick;
        uint8_t status, key, velocity;
        int64_t frame; // at 44100 Hz: 480 ticks a quarter of 0.5 s, of 0.25 s from tick 960
    };
    const Note format1[] = {{1, 0, 0x90, 60, 100, 0},     {1, 480, 0x90, 64, 90, 22050},
                            {1, 960, 0x80, 60, 0, 44100}, {2, 240, 0x91, 67, 80, 11025},
                            {2, 1200, 0x81, 67, 0, 49612}};
    // Track 1 runs its note-ons and note-off on one status each; a delta of
    // 480 is 0x83 0x60.
    const Bytes f1 =
        Header(1, 3, 480) +
        Track(Ev({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x87, 0x40, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}) + kEnd) +
        Track(Ev({0x00, 0x90, 60, 100, 0x83, 0x60, 64, 90, 0x83, 0x60, 0x80, 60, 0}) + kEnd) +
        Track(Ev({0x81, 0x70, 0x91, 67, 80, 0x87, 0x40, 0x81, 67, 0}) + kEnd);
    MidiSong song;
    ASSERT_TRUE(ReadMidiFile(dir.Write("notes1.mid", f1).c_str(), nullptr, &song));
    EXPECT_EQ(song.format, 1);
    EXPECT_EQ(song.division, 480);
    ASSERT_EQ(song.tempos.size(), 2u);
    EXPECT_EQ(song.tempos[1].tick, 960u);
    EXPECT_EQ(song.endTick, 1200u);
    std::vector<Note> read;
    for (const MidiEventList& list : song.lists)
        for (const MidiEvent& e : list.events)
            read.push_back({list.key, e.tick, e.status, e.data1, e.data2, MidiTickToFrame(song, e.tick, 44100)});
    ASSERT_EQ(read.size(), std::size(format1));
    for (size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].list, format1[i].list);
        EXPECT_EQ(read[i].tick, format1[i].tick);
        EXPECT_EQ(read[i].status, format1[i].status);
        EXPECT_EQ(read[i].key, format1[i].key);
        EXPECT_EQ(read[i].velocity, format1[i].velocity);
        EXPECT_EQ(read[i].frame, format1[i].frame);
    }

    // Format 0: channels as they come (10 before 1) become lists in channel
    // order, each with its own running status.
    const Bytes f0 = Header(0, 1, 96) + Track(Ev({0x00, 0x99, 36, 100, 0x10, 38, 90, 0x00, 0x90, 60, 70, 0x20,
                                                  62, 71, 0x30, 0x80, 60, 0}) +
                                              kEnd);
    ASSERT_TRUE(ReadMidiFile(dir.Write("notes0.mid", f0).c_str(), nullptr, &song));
    ASSERT_EQ(song.lists.size(), 2u);
    EXPECT_EQ(song.lists[0].key, 0);
    EXPECT_EQ(song.lists[1].key, 9);
    const std::vector<std::pair<uint64_t, int>> channel1 = {{16, 60}, {48, 62}, {96, 60}};
    ASSERT_EQ(song.lists[0].events.size(), channel1.size());
    for (size_t i = 0; i < channel1.size(); ++i) {
        EXPECT_EQ(song.lists[0].events[i].tick, channel1[i].first) << i;
        EXPECT_EQ(song.lists[0].events[i].data1, channel1[i].second) << i;
    }
    ASSERT_EQ(song.lists[1].events.size(), 2u);
    EXPECT_EQ(song.lists[1].events[1].tick, 16u);
    EXPECT_EQ(song.lists[1].events[1].data1, 38);
    EXPECT_EQ(song.endTick, 96u);
}

TEST(MidiReader, TicksBecomeFramesThroughTheTempoMap)
{
    MidiSong song;
    song.division = 480;
    // Before any change: 120 beats a minute.
    EXPECT_EQ(MidiTickToFrame(song, 960, 44100), 44100);
    // 250 ms a quarter from tick 0, a second a quarter from tick 480.
    song.tempos = {{0, 250000}, {480, 1000000}};
    const struct
    {
        uint64_t tick;
        int64_t frame;
    } cases[] = {{0, 0}, {240, 5512}, {480, 11025}, {960, 55125}, {1440, 99225}};
    for (const auto& c : cases)
        EXPECT_EQ(MidiTickToFrame(song, c.tick, 44100), c.frame) << c.tick;
}

TEST(MidiReader, RefusedFiles)
{
    IoTestFolder dir;
    const Bytes track = Track(Ev({0x00, 0x90, 60, 100}) + kEnd);
    const Bytes good = Header(0, 1, 96) + track;
    Bytes truncated = good.substr(0, good.size() - 3);
    Bytes hugeLength = Header(0, 1, 96) + "MTrk" + Be32(0x7FFFFFF0) + Ev({0x00, 0x90, 60, 100}) + kEnd;
    Bytes badEvent = Header(0, 1, 96) + Track(Ev({0x00, 60, 100}) + kEnd);
    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"format 2", Header(2, 1, 96) + track},
        {"SMPTE division", Header(0, 1, 0xE728) + track},
        {"zero division", Header(0, 1, 0) + track},
        {"header of 7 bytes", Header(0, 1, 96, 7) + Ev({0}) + track},
        {"not a MIDI file", "RIFF" + good.substr(4)},
        {"truncated track", truncated},
        {"track length beyond the file", hugeLength},
        {"malformed event", badEvent},
        {"format 1 track missing", Header(1, 2, 96) + track},
        {"format 1 other chunk", Header(1, 2, 96) + track + "XTrk" + Be32(4) + kEnd},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        MidiSong song;
        EXPECT_FALSE(ReadMidiFile(dir.Write("bad.mid", c.bytes).c_str(), nullptr, &song)) << c.name;
        LSoundSource s;
        CreateMidiRenderSource(s, dir.File("bad.mid").c_str(), nullptr);
        EXPECT_EQ(s->GetStatus(), kStreamEmpty) << c.name;
    }
    MidiSong song;
    EXPECT_TRUE(ReadMidiFile(dir.Write("good.mid", good).c_str(), nullptr, &song));
    EXPECT_FALSE(ReadMidiFile(dir.File("missing.mid").c_str(), nullptr, &song));
}

TEST(MidiReader, CancelledParseRendersNothingAndProgressIsReported)
{
    IoTestFolder dir;
    Bytes events;
    for (int i = 0; i < 2000; i++)
        events += Ev({0x01, 0x90, 60 + i % 12, 100, 0x01, 0x80, 60 + i % 12, 0});
    const std::string path = dir.Write("long.mid", Header(0, 1, 96) + Track(events + kEnd));
    CancellingContext cancel;
    LSoundSource s;
    CreateMidiRenderSource(s, path.c_str(), &cancel);
    EXPECT_EQ(s->GetStatus(), kStreamEmpty);
    EXPECT_EQ(s->GetLength(), 0);

    ProgressContext progress;
    MidiSong song;
    ASSERT_TRUE(ReadMidiFile(path.c_str(), &progress, &song));
    ASSERT_FALSE(progress.progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.progress.begin(), progress.progress.end()));
    EXPECT_GT(progress.progress.back(), 0.9);
    EXPECT_LE(progress.progress.back(), 1.0);
}

namespace {

std::vector<float> RenderAll(LSoundSource& s)
{
    std::vector<float> all(size_t(s->GetLength()) * 2);
    for (LSoundTime at = 0; at < s->GetLength(); at += 8192)
        s->Read(all.data() + at * 2, std::min<LSoundTime>(8192, s->GetLength() - at));
    return all;
}

size_t FirstSoundingFrame(const std::vector<float>& all)
{
    size_t i = 0;
    while (i < all.size() && all[i] == 0.0f)
        i++;
    return i / 2;
}

} // namespace

TEST(MidiRender, FormatZeroSongIsSilentBeforeItsNoteAndSoundsWhileItPlays)
{
    IoTestFolder dir;
    // 96 ticks a quarter at 120 beats a minute: the note starts at 0.5 s
    // (22050 frames) and lasts 1 s; the track ends with it.
    const Bytes song =
        Header(0, 1, 96) + Track(Ev({0x00, 0xC0, 0, 0x60, 0x90, 69, 110, 0x81, 0x40, 0x80, 69, 0}) + kEnd);
    // The same note at the start: the instrument's own onset delay.
    const Bytes atZero =
        Header(0, 1, 96) + Track(Ev({0x00, 0xC0, 0, 0x00, 0x90, 69, 110, 0x81, 0x40, 0x80, 69, 0}) + kEnd);
    LSoundSource s, z;
    CreateMidiRenderSource(s, dir.Write("a.mid", song).c_str(), nullptr);
    CreateMidiRenderSource(z, dir.Write("z.mid", atZero).c_str(), nullptr);
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    ASSERT_EQ(z->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetRate(), 44100);
    EXPECT_EQ(s->GetChannels(), 2);
    // The song's end (1.5 s) and a second for the release.
    ASSERT_EQ(s->GetLength(), 66150 + 44100);
    EXPECT_EQ(z->GetLength(), 44100 + 44100);
    const std::vector<float> all = RenderAll(s);
    const size_t onset = FirstSoundingFrame(RenderAll(z));
    ASSERT_LT(onset, 4410u);
    // Dry rendering: exact silence before the note, which starts on the
    // instrument's 64-frame grid.
    const size_t first = FirstSoundingFrame(all);
    EXPECT_GE(first, 22050 + onset - 64);
    EXPECT_LE(first, 22050 + onset + 64);
    EXPECT_GT(Rms(all, 2 * 23000, 2 * 66000), 0.001); // above -60 dB
    // Both channels carry the note.
    double left = 0, right = 0;
    for (size_t i = 2 * 23000; i < 2 * 66000; i += 2) {
        left += std::fabs(all[i]);
        right += std::fabs(all[i + 1]);
    }
    EXPECT_GT(left, 0.0);
    EXPECT_GT(right, 0.0);
    // An A4: about 440 zero crossings a second on the left.
    int crossings = 0;
    for (size_t i = 2 * 30000; i < 2 * 52050; i += 2)
        crossings += (all[i] < 0) != (all[i + 2] < 0);
    EXPECT_NEAR(crossings / 2.0 / 0.5, 440.0, 40.0);
}

TEST(MidiRender, SeeksStartTheInstrumentAfresh)
{
    IoTestFolder dir;
    // One note from 0 to 1 s.
    const Bytes song =
        Header(0, 1, 96) + Track(Ev({0x00, 0xC0, 0, 0x00, 0x90, 60, 100, 0x81, 0x40, 0x80, 60, 0}) + kEnd);
    LSoundSource s;
    CreateMidiRenderSource(s, dir.Write("b.mid", song).c_str(), nullptr);
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    std::vector<float> first(4096 * 2), again(4096 * 2), later(4096 * 2);
    s->Read(first.data(), 4096);
    // A seek into the note: it is not restarted there.
    s->Seek(20000);
    EXPECT_EQ(s->GetPosition(), 20000);
    s->Read(later.data(), 4096);
    EXPECT_EQ(std::count(later.begin(), later.end(), 0.0f), 8192);
    EXPECT_EQ(s->GetPosition(), 24096);
    // Back to the start: the note sounds again as it did (the instrument's
    // voices are not bit-identical from one start to the next).
    s->Seek(0);
    s->Read(again.data(), 4096);
    const double a = Rms(first, 0, first.size()), b = Rms(again, 0, again.size());
    EXPECT_GT(a, 0.001);
    EXPECT_NEAR(b / a, 1.0, 0.2);
    // Outside the song: silence, the position still counts.
    std::vector<float> outside(64 * 2, 1.0f);
    s->Seek(-100);
    s->Read(outside.data(), 64);
    EXPECT_EQ(std::count(outside.begin(), outside.end(), 0.0f), 128);
    EXPECT_EQ(s->GetPosition(), -36);
    s->Seek(s->GetLength() + 10);
    s->Read(outside.data(), 64);
    EXPECT_EQ(std::count(outside.begin(), outside.end(), 0.0f), 128);
}

TEST(MidiRender, WithoutASoundFontTheOpenFails)
{
    IoTestFolder dir;
    const std::string path = dir.Write("c.mid", Header(0, 1, 96) + Track(Ev({0x00, 0x90, 60, 100}) + kEnd));
    const std::string saved = platform::media::SoundFontPath();
    for (const std::string& font : {std::string(), dir.File("missing.sf2"), path}) {
        platform::media::SetSoundFontPath(font);
        LSoundSource s;
        CreateMidiRenderSource(s, path.c_str(), nullptr);
        EXPECT_EQ(s->GetStatus(), kStreamEmpty) << font;
    }
    platform::media::SetSoundFontPath(saved);
    LSoundSource s;
    CreateMidiRenderSource(s, path.c_str(), nullptr);
    EXPECT_EQ(s->GetStatus(), kStreamOk);
}
