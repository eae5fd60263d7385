// Songs written as standard MIDI files and rendered through the instrument:
// the file's bytes, reading them back, the sequence's solo and seek, and the
// sources that cannot be made.

#include "audio/io/midi/midi_file.h"
#include "audio/io/midi/midi_render_source.h"
#include "audio/io/midi/midi_song.h"
#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using Bytes = std::vector<uint8_t>;

// Two tracks at 96 ticks a quarter: a tempo change and a time signature at
// tick 192, a program change and a note on channel 3 (one of its events
// skipped), a note on channel 0.
MidiSongModel TestSong()
{
    MidiSongModel song;
    song.ticksPerQuarter = 96;
    song.notice = "N";
    song.name = "Song";
    song.tempos = {{0, 500000}, {192, 400000}};
    song.signatures = {{192, 3, 2, 24, 8}};
    song.tracks.push_back(MidiSongTrack{
        "Piano", {{0, 0, 0xC3, 5, 0}, {0, 0, 0x93, 60, 100}, {96, 1, 0x83, 61, 0}, {96, 0, 0x83, 60, 0}}});
    song.tracks.push_back(MidiSongTrack{"", {{48, 0, 0x90, 64, 90}, {144, 0, 0x80, 64, 0}}});
    return song;
}

// The file by hand from the byte rules.
const Bytes kGolden = {
    'M',
    'T',
    'h',
    'd',
    0,
    0,
    0,
    6,
    0,
    1,
    0,
    3,
    0,
    96,
    // conductor: notice, name, tempo, then at 192 the signature before the tempo
    'M',
    'T',
    'r',
    'k',
    0,
    0,
    0,
    40, //
    0x00,
    0xFF,
    0x02,
    0x01,
    'N', //
    0x00,
    0xFF,
    0x03,
    0x04,
    'S',
    'o',
    'n',
    'g', //
    0x00,
    0xFF,
    0x51,
    0x03,
    0x07,
    0xA1,
    0x20, //
    0x81,
    0x40,
    0xFF,
    0x58,
    0x04,
    0x03,
    0x02,
    0x18,
    0x08, //
    0x00,
    0xFF,
    0x51,
    0x03,
    0x06,
    0x1A,
    0x80, //
    0x00,
    0xFF,
    0x2F,
    0x00, //
    'M',
    'T',
    'r',
    'k',
    0,
    0,
    0,
    24, //
    0x00,
    0xFF,
    0x03,
    0x05,
    'P',
    'i',
    'a',
    'n',
    'o', //
    0x00,
    0xC3,
    0x05, // program change: two bytes
    0x00,
    0x93,
    0x3C,
    0x64, // note on: three, no running status
    0x60,
    0x83,
    0x3C,
    0x00, //
    0x00,
    0xFF,
    0x2F,
    0x00, //
    'M',
    'T',
    'r',
    'k',
    0,
    0,
    0,
    12, // no name event for an empty name
    0x30,
    0x90,
    0x40,
    0x5A, //
    0x60,
    0x80,
    0x40,
    0x00, //
    0x00,
    0xFF,
    0x2F,
    0x00,
};

std::string WriteBytes(const IoTestFolder& dir, const std::string& name, const Bytes& bytes)
{
    return dir.Write(name, std::string(bytes.begin(), bytes.end()));
}

// Points TMPDIR at a folder for the test's lifetime.
class TempDirOverride
{
public:
    explicit TempDirOverride(const std::string& dir)
    {
        const char* old = getenv("TMPDIR");
        had_ = old != nullptr;
        if (old)
            old_ = old;
        setenv("TMPDIR", dir.c_str(), 1);
    }
    ~TempDirOverride()
    {
        if (had_)
            setenv("TMPDIR", old_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    bool had_ = false;
    std::string old_;
};

int FilesIn(const std::string& dir)
{
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// One track per channel, note on at startMs for lengthMs (120 beats a
// minute at 500 ticks a quarter: one tick a millisecond).
MidiSongTrack Note(uint8_t channel, uint32_t startMs, uint32_t lengthMs, uint8_t key = 69)
{
    return MidiSongTrack{"",
                         {{0, 0, uint8_t(0xC0 | channel), 0, 0},
                          {startMs, 0, uint8_t(0x90 | channel), key, 110},
                          {startMs + lengthMs, 0, uint8_t(0x80 | channel), key, 0}}};
}

MidiSongModel MsSong(std::vector<MidiSongTrack> tracks, uint32_t lengthMs)
{
    MidiSongModel song;
    song.ticksPerQuarter = 500;
    song.tracks = std::move(tracks);
    song.lengthMs = lengthMs;
    return song;
}

std::unique_ptr<LMidiRenderSource> Source(const MidiSongModel& song, uint32_t solo = 0, bool all = true)
{
    return std::make_unique<LMidiRenderSource>(
        song, solo, platform::media::SynthGraph::Create(44100).release(), 44100, 2, all, true, true);
}

std::vector<float> Render(LSoundSourceBase& s, LSoundTime frames)
{
    std::vector<float> out(size_t(frames) * 2);
    for (LSoundTime at = 0; at < frames; at += 8192)
        s.Read(out.data() + at * 2, std::min<LSoundTime>(8192, frames - at));
    return out;
}

double Rms(const std::vector<float>& v, size_t fromFrame, size_t toFrame)
{
    double sum = 0;
    for (size_t i = fromFrame * 2; i < toFrame * 2; i++)
        sum += double(v[i]) * v[i];
    return toFrame > fromFrame ? std::sqrt(sum / double(2 * (toFrame - fromFrame))) : 0.0;
}

} // namespace

TEST(MidiSongFile, BytesFollowTheFileRulesAndReadBack)
{
    EXPECT_EQ(WriteStandardMidiFile(TestSong()), kGolden);

    IoTestFolder dir;
    MidiSong parsed;
    ASSERT_TRUE(ReadMidiFile(WriteBytes(dir, "song.mid", kGolden).c_str(), nullptr, &parsed));
    EXPECT_EQ(parsed.format, 1);
    EXPECT_EQ(parsed.division, 96);
    ASSERT_EQ(parsed.tempos.size(), 2u);
    EXPECT_EQ(parsed.tempos[1].tick, 192u);
    EXPECT_EQ(parsed.tempos[1].microsPerQuarter, 400000u);
    ASSERT_EQ(parsed.lists.size(), 2u);
    ASSERT_EQ(parsed.lists[0].events.size(), 3u);
    EXPECT_EQ(parsed.lists[0].events[0].status, 0xC3);
    EXPECT_EQ(parsed.lists[0].events[0].data1, 5);
    EXPECT_EQ(parsed.lists[0].events[1].status, 0x93);
    EXPECT_EQ(parsed.lists[0].events[2].tick, 96u);
    EXPECT_EQ(parsed.lists[0].events[2].data1, 60); // the skipped event is not there
    EXPECT_EQ(parsed.lists[1].events[1].tick, 144u);
}

TEST(MidiSongFile, LongTextsKeepTheirWholeLength)
{
    // A one-byte length would say 44 for 300 bytes and the rest of the
    // notice would be read as events.
    for (size_t length : {127u, 128u, 300u, 20000u}) {
        MidiSongModel song = TestSong();
        song.notice.assign(length, 'x');
        song.name.clear();
        const Bytes bytes = WriteStandardMidiFile(song);
        Bytes quantity;
        for (uint32_t v = uint32_t(length), first = 1; first || v; first = 0, v >>= 7)
            quantity.insert(quantity.begin(), uint8_t((v & 0x7F) | (first ? 0 : 0x80)));
        const Bytes expected = {0x00, 0xFF, 0x02};
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 22)) << length;
        EXPECT_TRUE(std::equal(quantity.begin(), quantity.end(), bytes.begin() + 25)) << length;
        EXPECT_EQ(bytes[25 + quantity.size() + length], 0x00) << length; // the tempo's delta

        IoTestFolder dir;
        MidiSong parsed;
        ASSERT_TRUE(ReadMidiFile(WriteBytes(dir, "long.mid", bytes).c_str(), nullptr, &parsed)) << length;
        EXPECT_EQ(parsed.tempos.size(), 2u);
        ASSERT_EQ(parsed.lists.size(), 2u);
        EXPECT_EQ(parsed.lists[0].events.size(), 3u);
    }
}

TEST(MidiSongRender, ANoteSoundsAndASongWithoutNotesIsSilent)
{
    auto note = Source(MsSong({Note(0, 0, 900)}, 1000));
    auto none = Source(MsSong({MidiSongTrack{"", {{0, 0, 0xC0, 0, 0}, {500, 0, 0xB0, 7, 100}}}}, 1000));
    ASSERT_EQ(note->GetStatus(), kStreamOk);
    ASSERT_EQ(none->GetStatus(), kStreamOk);
    EXPECT_EQ(note->GetLength(), 44100);
    const std::vector<float> a = Render(*note, 44100), b = Render(*none, 44100);
    EXPECT_GT(Rms(a, 0, 44100), 0.001); // above -60 dB
    EXPECT_EQ(std::count(b.begin(), b.end(), 0.0f), 88200);
    EXPECT_EQ(note->GetPosition(), 44100);
}

TEST(MidiSongRender, SeekMovesThePlayerToTheWholeMillisecond)
{
    struct Case
    {
        uint32_t microsPerQuarter;
        LSoundTime frame;
        double beats;
    } cases[] = {
        {500000, 66150, 3.0},  // 1.5 s at 120 beats a minute
        {500000, 66170, 3.0},  // 1500.45 ms: the whole millisecond
        {1000000, 66150, 1.5}, // at 60 beats a minute
        {500000, 44, 0.0},     // 0.99 ms
        {500000, -500, 0.0},
    };
    for (const Case& c : cases) {
        MidiSongModel song = MsSong({Note(0, 1500, 300)}, 3000);
        song.tempos = {{0, c.microsPerQuarter}};
        auto s = Source(song);
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        s->Seek(c.frame);
        EXPECT_EQ(s->GetPosition(), c.frame);
        EXPECT_DOUBLE_EQ(s->PlayerBeats(), c.beats) << c.frame;
    }
    // Heard: the note at 1.5 s sounds straight after a seek there, and a
    // seek to just before it is silent until it.
    auto s = Source(MsSong({Note(0, 1500, 300)}, 3000));
    s->Seek(66150);
    std::vector<float> at = Render(*s, 4410);
    EXPECT_GT(Rms(at, 0, 4410), 0.001);
    s->Seek(66150 - 2205);
    std::vector<float> before = Render(*s, 4410);
    EXPECT_EQ(Rms(before, 0, 2205 - 64), 0.0);
    EXPECT_GT(Rms(before, 2205, 4410), 0.001);
}

TEST(MidiSongRender, SoloSoundsOneChannelTrackAndAnIndexPastTheLastSolosNone)
{
    // Four channels, each one short note in its own half second, so the
    // release of one has died away before the next.
    const MidiSongModel song = MsSong(
        {Note(0, 0, 100, 60), Note(1, 500, 100, 64), Note(2, 1000, 100, 67), Note(3, 1500, 100, 72)}, 2000);
    struct Case
    {
        uint32_t solo;
        bool all;
        bool sounds[4];
    } cases[] = {
        {2, false, {false, false, true, false}},
        {0, false, {true, false, false, false}},
        {9, false, {true, true, true, true}},
        {2, true, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        auto s = Source(song, c.solo, c.all);
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        EXPECT_EQ(s->SequenceTracks(), 4u);
        const std::vector<float> out = Render(*s, 88200);
        for (int k = 0; k < 4; k++) {
            const size_t from = size_t(k) * 22050 + 882, to = from + 4410;
            EXPECT_EQ(Rms(out, from, to) > 0.001, c.sounds[k]) << "solo " << c.solo << " track " << k;
        }
    }
}

TEST(MidiSongRender, SourcesThatCannotBeMadeFailAndReadSilence)
{
    IoTestFolder dir;
    TempDirOverride tmp(dir.Path());
    const MidiSongModel song = MsSong({Note(0, 0, 500)}, 1000);

    // The temporary file is gone once the sequence has it.
    EXPECT_EQ(Source(song)->GetStatus(), kStreamOk);
    EXPECT_EQ(FilesIn(dir.Path()), 0);

    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<LMidiRenderSource>()> make;
        uint8_t status;
    } cases[] = {
        {"no instrument",
         [&] { return std::make_unique<LMidiRenderSource>(song, 0, nullptr, 44100, 2, true, false, false); },
         kStreamEmpty},
        {"no rate",
         [&] {
             return std::make_unique<LMidiRenderSource>(
                 song, 0, platform::media::SynthGraph::Create(44100).release(), 0, 2, true, false, true);
         },
         kStreamBadFormat},
        {"mono",
         [&] {
             return std::make_unique<LMidiRenderSource>(
                 song, 0, platform::media::SynthGraph::Create(44100).release(), 44100, 1, true, false, true);
         },
         kStreamBadFormat},
        {"no time base",
         [&] {
             MidiSongModel bad = song;
             bad.ticksPerQuarter = 0;
             return Source(bad);
         },
         kStreamInputMissing},
        {"no temporary folder",
         [&] {
             TempDirOverride missing(dir.File("missing"));
             return Source(song);
         },
         kStreamCannotOpen},
    };
    for (const Case& c : cases) {
        auto s = c.make();
        EXPECT_EQ(s->GetStatus(), c.status) << c.what;
        std::vector<float> out(64 * 2, 1.0f);
        s->Read(out.data(), 64);
        EXPECT_EQ(std::count(out.begin(), out.end(), 0.0f), 64 * s->GetChannels()) << c.what;
        s->Seek(10);
        EXPECT_EQ(s->GetPosition(), 10) << c.what;
    }
    EXPECT_EQ(FilesIn(dir.Path()), 0);
}

TEST(MidiSongRender, AllNotesOffFirstSilencesWhatTheSharedInstrumentHeld)
{
    // A held organ note on the caller's instrument does not die by itself.
    for (bool notesOff : {false, true}) {
        auto host = platform::media::SynthGraph::Create(44100);
        ASSERT_NE(host, nullptr);
        host->SendMidi(0xC5, 19, 0);
        host->SendMidi(0x95, 60, 100);
        LMidiRenderSource s(MsSong({}, 3000), 0, host.get(), 44100, 2, true, notesOff, false);
        ASSERT_EQ(s.GetStatus(), kStreamOk);
        const std::vector<float> out = Render(s, 132300);
        EXPECT_EQ(Rms(out, 88200, 132300) > 0.001, !notesOff) << notesOff;
    }
}

TEST(MidiSequence, SecondsAndBeatsFollowTheTempoMap)
{
    // 120 beats a minute for two beats, then 60: beat 2 at 1 s, beat 3 at 2 s.
    platform::media::MidiSequence seq(480);
    seq.SetTempos({{960, 1000000}});
    struct Case
    {
        double seconds;
        double beats;
    } cases[] = {{0, 0}, {0.5, 1}, {1, 2}, {1.5, 2.5}, {3, 4}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(seq.SecondsToBeats(c.seconds), c.beats) << c.seconds;
        EXPECT_DOUBLE_EQ(seq.BeatsToSeconds(c.beats), c.seconds) << c.beats;
    }
    EXPECT_EQ(seq.TickToFrame(960, 44100), 44100);
    EXPECT_EQ(seq.TickToFrame(1440, 44100), 88200);
    // Solo: past the last track changes nothing.
    seq.AddTrack({});
    seq.AddTrack({});
    EXPECT_FALSE(seq.SetSolo(2, true));
    EXPECT_TRUE(seq.Sounds(0) && seq.Sounds(1));
    EXPECT_TRUE(seq.SetSolo(1, true));
    EXPECT_FALSE(seq.Sounds(0));
    EXPECT_TRUE(seq.Sounds(1));
}
