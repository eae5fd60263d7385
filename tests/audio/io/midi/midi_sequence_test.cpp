// The in-memory MIDI sequence: time conversions through the tempo map,
// repositioning with controller chase, the equal-tick order, the scheduled
// events of a window, files read into it, growth and refusal, text events.

#include "audio/io/midi/midi_sequence.h"

#include "audio/io/midi/midi_file.h"
#include "tests/audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The skip argument feeds the flag that keeps an event out of GetEvents while it still lies in the
// track. The value field is not set here.
MidiTrackEvent Ev(int32_t tick, uint8_t status, uint8_t d1, uint8_t d2 = 0, uint8_t skip = 0)
{
    MidiTrackEvent e;
    e.tick = tick;
    e.status = status;
    e.data1 = d1;
    e.data2 = d2;
    e.skip = skip;
    return e;
}

// Fills the tempo list by hand, without a reader or a Seek, so pendingTempo is put to 0 as well:
// the first GetEvents then starts reporting at the first node of the list.
MidiSequence Sequence(uint32_t division, std::vector<MidiTempoNode> tempos = {})
{
    MidiSequence s;
    s.division = division;
    s.tempos = std::move(tempos);
    s.pendingTempo = 0;
    return s;
}

// Copies only the eventCount events in use, since the array behind them has room for more. Flags
// and values are left out, so two dumps compare equal on tick and message bytes alone.
std::vector<std::vector<int>> Dump(const MidiTrack& t)
{
    std::vector<std::vector<int>> out;
    for (uint64_t i = 0; i < t.eventCount; ++i)
        out.push_back({t.events[i].tick, t.events[i].status, t.events[i].data1, t.events[i].data2});
    return out;
}

TEST(MidiSequenceTime, TicksAndTimeBothWays)
{
    struct Case
    {
        const char* what;
        uint32_t division;
        std::vector<MidiTempoNode> tempos;
        int32_t tick;
        int32_t ms;
    };
    // Each stretch counts at its own tempo, starting from 500,000 us a quarter until the first
    // change. In the last case 96 ticks each take 500, 1000 and 250 ms, which makes 1750.
    const std::vector<Case> cases = {
        {"default tempo", 480, {}, 480, 500},
        {"default tempo, zero", 480, {}, 0, 0},
        {"change at 960 to 250,000 us", 480, {{960, 0, 250000}}, 1440, 1250},
        {"before the change", 480, {{960, 0, 250000}}, 480, 500},
        {"at the change", 480, {{960, 0, 250000}}, 960, 1000},
        {"two changes", 96, {{96, 0, 1000000}, {192, 0, 250000}}, 288, 1750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MidiSequence s = Sequence(c.division, c.tempos);
        // The cases all fall on whole milliseconds, so both directions must agree exactly, and the
        // free functions must give the same answers as the sequence's own methods.
        EXPECT_EQ(s.TickToMs(c.tick), c.ms);
        EXPECT_EQ(s.MsToTick(c.ms), c.tick);
        EXPECT_EQ(s.TickToNs(c.tick), int64_t(c.ms) * 1000000);
        EXPECT_EQ(TickToMsWithTempo(c.tick, c.division, c.tempos), c.ms);
        EXPECT_EQ(MsToTickWithTempo(c.ms, c.division, c.tempos), c.tick);
    }
    // One tick at 480 and 500,000 us is 1,041,666.67 ns: rounded, not truncated.
    MidiSequence s = Sequence(480);
    EXPECT_EQ(s.TickToNs(1), 1041667);
    // The rounded-up time still maps back to tick 1. Half a tick is 520,833.33 ns, so 520,834 is
    // the first whole nanosecond past the halfway point.
    EXPECT_EQ(s.NsToTick(1041667), 1);
    EXPECT_EQ(s.NsToTick(520834), 1) << "half a tick rounds up";
    // Division 0 gives 0 everywhere.
    MidiSequence none = Sequence(0, {{10, 0, 250000}});
    // Division is the divisor of every conversion, so 0 needs its own answer. The tempo change in
    // the list makes sure the path through the map is covered too.
    EXPECT_EQ(none.TickToMs(480), 0);
    EXPECT_EQ(none.MsToTick(500), 0);
    EXPECT_EQ(TickToMsWithTempo(480, 0, {}), 0);
    EXPECT_EQ(MsToTickWithTempo(500, 0, {}), 0);
}

TEST(MidiSequenceChase, PositioningInsertsTheLastControllerValuesAndRemovesThemAgain)
{
    MidiSequence s = Sequence(480);
    SetTrackCount(&s, 1);
    MidiTrack* t = GetTrack(&s, 0);
    for (const MidiTrackEvent& e : {Ev(0, 0xB0, 64, 127), Ev(10, 0xB0, 10, 20), Ev(20, 0x90, 60, 100),
                                    Ev(30, 0xB0, 10, 90), Ev(40, 0xB0, 7, 50), Ev(100, 0x80, 60, 0)})
        ASSERT_TRUE(AppendEvent(t, e));
    // Of the events up to tick 50, pan is 20 and then 90, and the later value counts. Controller 7
    // and the note-on get no copy, so a position inside a note does not strike it again.
    PositionTrack(t, 50);
    ASSERT_EQ(t->chaseCount, 2u);
    // One sustain and the last pan, at the tick, before the note-off.
    const std::vector<std::vector<int>> expected = {{0, 0xB0, 64, 127}, {10, 0xB0, 10, 20}, {20, 0x90, 60, 100},
                                                    {30, 0xB0, 10, 90}, {40, 0xB0, 7, 50},  {50, 0xB0, 64, 127},
                                                    {50, 0xB0, 10, 90}, {100, 0x80, 60, 0}};
    EXPECT_EQ(Dump(*t), expected);
    // Index 5 is the first inserted copy, behind the five events at ticks 0 to 40, so playback
    // sends the chased values before anything later.
    EXPECT_EQ(t->cursor, 5u);

    // Again, earlier: the previous insertions go, new ones come at 25.
    PositionTrack(t, 25);
    const std::vector<std::vector<int>> again = {{0, 0xB0, 64, 127},  {10, 0xB0, 10, 20}, {20, 0x90, 60, 100},
                                                 {25, 0xB0, 64, 127}, {25, 0xB0, 10, 20}, {30, 0xB0, 10, 90},
                                                 {40, 0xB0, 7, 50},   {100, 0x80, 60, 0}};
    EXPECT_EQ(Dump(*t), again);
    EXPECT_EQ(t->cursor, 3u);
    // Before everything: nothing to chase, the cursor at the start.
    PositionTrack(t, 0);
    // Six written events and one copy. An event exactly at the position counts as already passed
    // and is chased too.
    EXPECT_EQ(t->eventCount, 7u);
    EXPECT_EQ(t->chaseCount, 1u); // the sustain at tick 0 itself
    // No event lies at or before -1, so this call only takes the earlier copy out and leaves the
    // track as it was written.
    PositionTrack(t, -1);
    EXPECT_EQ(t->eventCount, 6u);
    EXPECT_EQ(t->cursor, 0u);
}

TEST(MidiSequenceChase, EqualTicksPutControllersAndProgramsBeforeNotesByChannel)
{
    // Modulation 1 and 33 share a slot; the chase at 100 sorts among
    // other events already there.
    MidiSequence s = Sequence(480);
    SetTrackCount(&s, 1);
    MidiTrack* t = GetTrack(&s, 0);
    for (const MidiTrackEvent& e : {Ev(0, 0xB0, 1, 5), Ev(5, 0xB2, 33, 6), Ev(100, 0x92, 60, 1),
                                    Ev(100, 0xC1, 3), Ev(100, 0x91, 61, 1), Ev(100, 0xB3, 11, 9)})
        ASSERT_TRUE(AppendEvent(t, e));
    // The slot is shared across channels as well: controller 33 on status 0xB2 comes later than
    // controller 1 on 0xB0, so only the former is copied. Controller 11 sits at tick 100 itself
    // and therefore appears twice, once as written and once as a copy.
    PositionTrack(t, 100);
    // Non-notes first; a program change goes before a control change of a
    // higher channel, notes by channel.
    const std::vector<std::vector<int>> expected = {{0, 0xB0, 1, 5},    {5, 0xB2, 33, 6},  {100, 0xC1, 3, 0},
                                                    {100, 0xB2, 33, 6}, {100, 0xB3, 11, 9}, {100, 0xB3, 11, 9},
                                                    {100, 0x91, 61, 1}, {100, 0x92, 60, 1}};
    EXPECT_EQ(Dump(*t), expected);
    // The cursor goes to the first event at the tick, here the program change that was already in
    // the track, and not to the first copy.
    EXPECT_EQ(t->cursor, 2u);
}

TEST(MidiSequenceEvents, WindowsHandOutEventsTemposAndEndRecords)
{
    MidiSequence s = Sequence(480, {{0, 0, 500000}, {480, 0, 250000}});
    SetTrackCount(&s, 2);
    AppendEvent(GetTrack(&s, 0), Ev(0, 0x90, 60, 100));
    AppendEvent(GetTrack(&s, 0), Ev(240, 0xB0, 7, 10)); // channel volume: never played
    AppendEvent(GetTrack(&s, 0), Ev(480, 0x80, 60, 0));
    AppendEvent(GetTrack(&s, 1), Ev(240, 0x91, 64, 90, 1)); // flagged: never played
    AppendEvent(GetTrack(&s, 1), Ev(480, 0x91, 67, 90));
    MidiScheduledEvent r[8];
    // 400 ms at 500 ms a quarter is 384 ticks, so the window holds the tempo, the note at tick 0
    // and the end record. The events at 240 fall inside it but are withheld.
    ASSERT_EQ(s.GetEvents(r, 8, 400), 3);
    EXPECT_EQ(r[0].midi, 0); // the tempo in force first
    EXPECT_EQ(r[0].message, 500000u);
    EXPECT_EQ(r[1].midi, 1);
    EXPECT_EQ(r[1].midiAgain, 1);
    // A message packs the second data byte, the first data byte and the status from high to low:
    // 100, 60 and 0x90 give 0x643C90.
    EXPECT_EQ(r[1].message, 0x643C90u);
    EXPECT_EQ(r[2].message, 0u); // end record at the window's end
    EXPECT_EQ(r[2].tick, 384);
    EXPECT_EQ(r[2].midi, 0);
    EXPECT_EQ(s.GetPosition(), 400);

    // 400..1000 ms: the tempo change at 480, then both events at 480, the
    // newer track's first.
    ASSERT_EQ(s.GetEvents(r, 8, 600), 4);
    EXPECT_EQ(r[0].message, 250000u);
    EXPECT_EQ(r[0].tick, 480);
    EXPECT_EQ(r[1].message, 0x5A4391u);
    EXPECT_EQ(r[2].message, 0x003C80u);
    // The first 500 ms reach tick 480, the other 500 ms at 250 ms a quarter add 960, so the window
    // ends at tick 1440.
    EXPECT_EQ(r[3].tick, s.MsToTick(1000));
    // Nothing is left: one end record.
    ASSERT_EQ(s.GetEvents(r, 8, 100), 1);
    EXPECT_EQ(r[0].midi, 0);
    EXPECT_EQ(s.GetEvents(r, 0, 100), 0);

    // A full record array answers what it holds; the rest comes next time.
    s.Seek(0);
    // With room for one record the tempo fills the array and no end record follows. The note at
    // tick 0 must stay pending, or it would be lost to the next call.
    EXPECT_EQ(s.GetEvents(r, 1, 2000), 1);
    EXPECT_EQ(r[0].message, 500000u);
    // The five are the note at tick 0, the tempo change at 480, the two events there and the end
    // record.
    EXPECT_EQ(s.GetEvents(r, 8, 2000), 5);
    EXPECT_EQ(r[0].message, 0x643C90u);
}

TEST(MidiSequenceTracks, GrowthRefusalAndTrackCounts)
{
    MidiSequence s;
    SetTrackCount(&s, 3);
    ASSERT_EQ(s.tracks.size(), 3u);
    // A new track already has its array, so the first appends need no growth.
    EXPECT_EQ(s.tracks[0].capacity, 2048u);
    s.tracks[0].name = "oldest";
    s.tracks[2].name = "newest";
    SetTrackCount(&s, 2);
    ASSERT_EQ(s.tracks.size(), 2u);
    EXPECT_EQ(s.tracks[0].name, "oldest");
    EXPECT_EQ(GetTrack(&s, 2), nullptr);

    // Fetched after the last change of the track count, so the pointer belongs to a track that is
    // still there.
    MidiTrack* t = GetTrack(&s, 0);
    for (int i = 0; i < 2047; ++i)
        ASSERT_TRUE(AppendEvent(t, Ev(i, 0x90, 60, 1)));
    EXPECT_EQ(t->capacity, 2048u);
    // Growth comes once the capacity is not above count + 1.
    AppendEvent(t, Ev(2047, 0x90, 60, 1));
    EXPECT_EQ(t->capacity, 4096u);
    for (int i = 2048; i < 4096; ++i)
        AppendEvent(t, Ev(i, 0x90, 60, 1));
    // The same rule applies at 4095 events: the last append of the loop doubles the array again.
    EXPECT_EQ(t->capacity, 8192u);
    EXPECT_EQ(t->eventCount, 4096u);
    EXPECT_EQ(t->events[4095].tick, 4095);
    // Ev leaves this field alone; after an append it holds the lowest 32-bit integer, in a wider
    // type.
    EXPECT_EQ(t->events[4095].value, -2147483648LL);
    EXPECT_EQ(t->events[17].tick, 17) << "moved whole when the array grew";
    // The second track is empty and must not disturb the result.
    EXPECT_EQ(LastTick(s), 4095);

    std::unique_ptr<MidiTrackEvent[]> array;
    struct Case
    {
        uint64_t count;
        uint64_t available;
        bool granted;
    };
    // An event takes 24 bytes, so 41,667 of them are 1,000,008 bytes, exactly half of 2,000,016,
    // and the limit itself is still granted. In the last case 2^60 events need more bytes than 64
    // bits can count.
    for (const Case& c : std::vector<Case>{{41666, 0, true},               // 999,984 bytes: small enough
                                           {41667, 2000016, true},         // over 1 MB, not over half
                                           {41667, 2000015, false},        // over both
                                           {uint64_t(1) << 60, ~uint64_t(0), false}}) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(AllocEvents(array, c.count, c.available) != nullptr, c.granted);
        // A refusal also empties the owner: the third case starts with the array granted by the
        // second and must end without one.
        EXPECT_EQ(array != nullptr, c.granted);
    }
    // Against the process's own memory: a petabyte of events is refused.
    EXPECT_EQ(AllocEvents(array, uint64_t(1) << 46), nullptr);
}

TEST(MidiSequenceFile, ReadsTracksTextsAndRunningStatusWithNoteZero)
{
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // The lengths are spelled out because the events contain zero bytes, and a string built from
    // the bare literal would stop at the first one.
    const std::string conductor = std::string("\x00\xFF\x03\x04Song", 8) + std::string("\x00\xFF\x02\x01N", 5) +
                                  std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) +
                                  std::string("\x00\xFF\x58\x04\x03\x02\x18\x08", 8) +
                                  std::string("\x00\xFF\x59\x02\xFE\x01", 6) + std::string("\x00\xFF\x2F\x00", 4);
    // A note-on, then by running status note 0 and a controller.
    const std::string notes = std::string("\x00\xFF\x03\x05Piano", 9) + std::string("\x00\x90\x3C\x64", 4) +
                              std::string("\x60\x00\x40", 3) + std::string("\x10\xB0\x07\x20", 4) +
                              std::string("\x00\xFF\x2F\x00", 4);
    // The header gives format 1, two tracks and 0x60 = 96 ticks a quarter. The chunk lengths are
    // taken from the built strings, so an edit to the events keeps them right.
    const std::string file = std::string("MThd", 4) + be32(6) + std::string("\x00\x01\x00\x02\x00\x60", 6) +
                             "MTrk" + be32(uint32_t(conductor.size())) + conductor + "MTrk" +
                             be32(uint32_t(notes.size())) + notes;
    IoTestFolder dir;
    MidiSequence s;
    ASSERT_TRUE(ReadMidiSequence(dir.Write("a.mid", file).c_str(), nullptr, &s));
    EXPECT_EQ(s.format, 1u);
    EXPECT_EQ(s.division, 96u);
    EXPECT_EQ(s.title, "Song");
    EXPECT_EQ(s.notice, "N");
    ASSERT_EQ(s.tempos.size(), 1u);
    EXPECT_EQ(s.tempos[0].tempo, 500000u);
    ASSERT_EQ(s.signatures.size(), 1u);
    EXPECT_EQ(s.signatures[0].numerator, 3);
    ASSERT_EQ(s.keys.size(), 1u);
    // The key byte 0xFE is signed and reads as -2, meaning two flats.
    EXPECT_EQ(s.keys[0].sharps, -2);
    EXPECT_EQ(s.keys[0].minor, 1);
    // The conductor track has nothing but meta events and still keeps its place, so the notes are
    // at index 1.
    ASSERT_EQ(s.tracks.size(), 2u);
    EXPECT_EQ(s.tracks[1].name, "Piano");
    // The second event is the delta 0x60 followed by 0x00 0x40 under the running note-on status:
    // note 0 at tick 96 with velocity 64. The zero is a data byte there, not a delta.
    const std::vector<std::vector<int>> expected = {{0, 0x90, 60, 100}, {96, 0x90, 0, 64}, {112, 0xB0, 7, 32}};
    EXPECT_EQ(Dump(s.tracks[1]), expected);
    EXPECT_EQ(s.GetLength(), 583); // 112 ticks at 96 a quarter, 120 a minute: 583.3 ms

    MidiSequence bad;
    // Forty bytes hold both headers and 18 of the 38 event bytes the first track declares, so the
    // cut falls inside the tempo event.
    EXPECT_FALSE(ReadMidiSequence(dir.Write("b.mid", file.substr(0, 40)).c_str(), nullptr, &bad));
    EXPECT_FALSE(ReadMidiSequence(dir.File("none.mid").c_str(), nullptr, &bad));
}

TEST(MidiTextEvent, LengthIsAVariableQuantityAndTheTextAtMost259Bytes)
{
    IoTestFolder dir;
    struct Case
    {
        size_t length;
        std::vector<uint8_t> lengthBytes;
        size_t written;
    };
    // Each length byte carries seven bits: 200 is 1 * 128 + 72, hence 0x81 0x48, and 259 is 2 *
    // 128 + 3, hence 0x82 0x03. The text of 400 bytes must carry the length of what is written,
    // not of what was passed in.
    for (const Case& c : std::vector<Case>{{5, {0x05}, 5}, {127, {0x7F}, 127}, {200, {0x81, 0x48}, 200},
                                           {259, {0x82, 0x03}, 259}, {400, {0x82, 0x03}, 259}}) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 't');
        const std::string path = dir.File("text" + std::to_string(c.length));
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const int64_t n = WriteTextMetaEvent(fd, 0x03, text.c_str());
        close(fd);
        // Three bytes come before the length: a zero delta, 0xFF and the type. A text of 200 makes
        // 3 + 2 + 200 = 205.
        EXPECT_EQ(n, int64_t(3 + c.lengthBytes.size() + c.written));
        EXPECT_EQ(WriteTextMetaEvent(-1, 0x03, text.c_str()), n) << "counted without a file";
        std::vector<uint8_t> expected = {0x00, 0xFF, 0x03};
        expected.insert(expected.end(), c.lengthBytes.begin(), c.lengthBytes.end());
        expected.insert(expected.end(), c.written, 't');
        FILE* f = fopen(path.c_str(), "rb");
        ASSERT_TRUE(f);
        // The longest event is 264 bytes, so the larger buffer would also show stray bytes behind
        // it.
        std::vector<uint8_t> got(1000);
        got.resize(fread(got.data(), 1, got.size(), f));
        fclose(f);
        EXPECT_EQ(got, expected);
        // The file's own parser reads it back as one meta event.
        MidiParseState state;
        MidiParsedEvent e;
        EXPECT_EQ(ParseMidiEvent(0, got.data(), got.size(), state, &e), int64_t(got.size()));
        EXPECT_TRUE(e.meta);
        EXPECT_EQ(e.metaSize, c.written);
    }
    // An empty text gives no event at all, not one of length zero.
    EXPECT_EQ(WriteTextMetaEvent(-1, 0x03, ""), 0);
}

} // namespace

namespace {

TEST(MidiSequenceEvents, SeekPositionsEveryTrackAndReportsTheTempoInForceAgain)
{
    MidiSequence s = Sequence(480, {{0, 0, 500000}, {960, 0, 250000}, {1920, 0, 1000000}});
    SetTrackCount(&s, 2);
    AppendEvent(GetTrack(&s, 0), Ev(0, 0xB0, 10, 40));
    AppendEvent(GetTrack(&s, 0), Ev(1500, 0x90, 60, 1));
    AppendEvent(GetTrack(&s, 1), Ev(1000, 0x91, 62, 1));
    // 1,250 ms is tick 1440: the change at 960 is in force, the next is index 2.
    EXPECT_EQ(s.Seek(1250), 2u);
    EXPECT_EQ(s.GetPosition(), 1250);
    EXPECT_EQ(s.pendingTempo, 1u);
    EXPECT_EQ(GetTrack(&s, 0)->cursor, 1u); // the chased pan, now at 1440
    EXPECT_EQ(GetTrack(&s, 0)->events[1].tick, 1440);
    EXPECT_EQ(GetTrack(&s, 1)->cursor, 1u); // its note lies before
    MidiScheduledEvent r[8];
    // 200 ms at 250 ms a quarter is 384 ticks, so the window runs from 1440 to 1824: the tempo,
    // the chased pan, the note at 1500 and the end record. The change at 1920 lies beyond it.
    ASSERT_EQ(s.GetEvents(r, 8, 200), 4);
    EXPECT_EQ(r[0].message, 250000u);
    EXPECT_EQ(r[0].tick, 1440) << "an earlier tempo change is reported at the current tick";
    EXPECT_EQ(r[1].message, 0x280AB0u);
    EXPECT_EQ(r[2].message, 0x013C90u);
    // A negative time is taken as 0. The change at tick 0 is then in force, and the next one is
    // index 1.
    EXPECT_EQ(s.Seek(-5), 1u);
    EXPECT_EQ(s.GetPosition(), 0);
    // The last note is at 1500, but the length runs to the tempo change at 1920, which is 1500 ms.
    EXPECT_EQ(s.GetLength(), s.TickToMs(1920));
}

} // namespace
