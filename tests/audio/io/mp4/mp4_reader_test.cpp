// The box reader on movies built here byte by byte: box forms at the top
// level, sound descriptions, tables and their sizes, edits and fragments,
// and a table of malformed movies that must open or fail without reading
// outside a table or the file.

#include "audio/io/mp4/mp4_reader.h"

#include "audio/io/mp4/mp4_box_builder.h"
#include "audio/io/mp4/sample_format_adaptors.h"
#include "audio/io/reference_tools_helper.h"
#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace mp4test;

namespace {

std::string Ftyp()
{
    return Box("ftyp", std::string("qt  ") + std::string(4, '\0') + "qt  ");
}

// 16-bit mono samples 0, 1, 2, ... as the track's bytes (little-endian).
std::string Ramp(uint32_t samples)
{
    std::string s;
    // Low byte first, to match the builder's default "sowt" format. Values stay distinct up to
    // 65536 samples, so a misplaced read shows up as a wrong number.
    for (uint32_t i = 0; i < samples; i++) {
        s += char(i & 0xFF);
        s += char(i >> 8);
    }
    return s;
}

// One test file in the making. Only track.samples has to be set for a playable movie; the other
// defaults give a movie in front of its data, with times in milliseconds.
struct Movie
{
    TrackSpec track;
    std::string moovExtra; // more boxes inside "moov"
    std::string before;    // top-level boxes before the movie
    bool moovFirst = true;
    bool largeMdat = false; // "mdat" with a 64-bit size
    uint32_t movieDuration = 0;
    uint32_t movieTimescale = 1000;
};

// Lays out the file and solves a circular dependency: the chunk offsets inside "moov" depend on
// how long "moov" is when it comes before the data. The offsets have a fixed width, so the movie
// is built once with offset 0 for its length and again with the real offset. With "mdat" in front,
// one build is enough.
std::string Build(const Movie& m, const std::string& data)
{
    const std::string ftyp = Ftyp() + m.before;
    // The samples start after the "mdat" header, which is 8 bytes, or 16 with the 64-bit size. A
    // wrong value here would shift each chunk offset.
    const uint64_t mdatHeader = m.largeMdat ? 16 : 8;
    auto moovFor = [&](uint64_t dataOffset) {
        return Box("moov",
                   MovieHeader(m.movieTimescale, m.movieDuration) + SoundTrack(m.track, dataOffset) + m.moovExtra);
    };
    const std::string mdat = m.largeMdat ? LargeBox("mdat", data) : Box("mdat", data);
    if (m.moovFirst) {
        const uint64_t size = moovFor(0).size();
        return ftyp + moovFor(ftyp.size() + size + mdatHeader) + mdat;
    }
    return ftyp + mdat + moovFor(ftyp.size() + mdatHeader);
}

// Joins the 16-bit values of all packets, so the result does not depend on how the reader cuts
// them. It decodes little-endian only. The guard ends the loop if the reader never reports the end
// of the track.
std::vector<int> ReadRamp(LMP4Reader& reader)
{
    std::vector<int> values;
    LMediaPacket p;
    for (int guard = 0; guard < 100000 && reader.ReadSample(p); guard++)
        for (size_t i = 0; i + 1 < p.data.size(); i += 2)
            values.push_back(int(uint8_t(p.data[i])) | int(uint8_t(p.data[i + 1])) << 8);
    return values;
}

// Opens and walks the file: the selected track, or null.
const LMP4Track* Walk(LMP4Reader& reader, const std::string& path)
{
    // The result of ReadBoxes is dropped here, so callers judge the walk by the returned pointer.
    // The track belongs to the reader and must not be used after it.
    if (!reader.Open(path.c_str()))
        return nullptr;
    reader.ReadBoxes();
    return reader.ReadingTrack();
}

std::vector<int> Iota(int n)
{
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        v[size_t(i)] = i;
    return v;
}

// Each case moves or resizes the top-level boxes around the same 3000 samples. Reading the ramp
// back proves that the chunk offsets were followed to the right bytes, which the header fields
// alone would not show.
TEST(Mp4BoxReader, TopLevelFormsFindTheMovie)
{
    IoTestFolder dir;
    struct Case
    {
        const char* name;
        bool moovFirst, largeMdat;
        std::string before;
    };
    std::string uuidBox;
    // 29 bytes in all: 8 of header, 16 of extended type and 5 of payload. A reader that skipped
    // anything but the full size would look for the next box in the wrong place.
    Be32(uuidBox, 8 + 16 + 5);
    uuidBox += "uuid" + std::string(16, 'u') + "12345";
    const Case cases[] = {
        {"moov first", true, false, ""},
        {"moov after a large mdat", false, false, ""},
        {"64-bit mdat size", false, true, ""},
        {"uuid box before", true, false, uuidBox},
        {"64-bit free box before", true, false, LargeBox("free", std::string(1000, 'x'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Movie m;
        m.track.samples = 3000;
        m.track.samplesPerChunk = 1024;
        m.moovFirst = c.moovFirst;
        m.largeMdat = c.largeMdat;
        m.before = c.before;
        // A large "mdat" is seeked over, never read.
        std::string data = Ramp(3000) + std::string(c.moovFirst ? 0 : 3 << 20, '\0');
        // With the movie last, 3 MiB of zeros follow the ramp inside "mdat". No table refers to
        // them, so the length must still come out as 3000.
        std::string path = dir.Write("m.mov", Build(m, data));
        LMP4Reader reader;
        ASSERT_TRUE(reader.Open(path.c_str()));
        ASSERT_TRUE(reader.ReadBoxes());
        ASSERT_FALSE(reader.HasNoReadingTrack());
        const LMP4Track& t = *reader.ReadingTrack();
        EXPECT_EQ(t.sampleRate, 8000u);
        EXPECT_EQ(t.channels, 1);
        EXPECT_EQ(t.bitsPerSample, 16u);
        EXPECT_FALSE(t.bigEndian);
        EXPECT_EQ(t.codec, uint32_t(kMp4CodecPcm));
        // The builder writes two runs, 1024 samples from chunk 1 and 952 from chunk 3. Three
        // entries show that the first run was also applied to chunk 2.
        EXPECT_EQ(t.chunks.size(), 3u); // stsc expanded to one entry per chunk
        EXPECT_STREQ(t.language, "und");
        EXPECT_EQ(reader.GetAudioLength(), 3000);
        EXPECT_EQ(ReadRamp(reader), Iota(3000));
    }
}

// Checks which part of a sound description decides each property: the format code, the version 2
// fields or a child box. The rate of 22050 and the two channels differ from the builder's
// defaults.
TEST(Mp4BoxReader, SoundDescriptionsByFormatAndVersion)
{
    struct Case
    {
        const char* name;
        std::string format;
        uint16_t version;
        // What the entry's own field says, which need not be what the reader reports: "in24"
        // carries 16 here and must give 24, "ulaw" carries 16 and must give 8.
        uint16_t bits;
        uint32_t flags;
        std::string children;
        uint32_t codec, wantBits;
        bool big, isFloat;
    };
    // The length is spelled out because the value starts with a zero byte, which would end a plain
    // C string. The value 1 turns the big-endian "in24" into little-endian.
    const std::string littleEnda = Box("wave", Box("enda", std::string("\0\1", 2)));
    // In the version 2 rows flags of 3 set both bit 0 and bit 1, giving float and big-endian,
    // while 4 leaves both clear. Float "lpcm" keeps the PCM codec with isFloat set, whereas "fl32"
    // and "fl64" have codecs of their own.
    const Case cases[] = {
        {"twos", "twos", 0, 16, 0, "", kMp4CodecPcm, 16, true, false},
        {"sowt", "sowt", 0, 16, 0, "", kMp4CodecPcm, 16, false, false},
        {"in24 v1", "in24", 1, 16, 0, "", kMp4CodecPcm, 24, true, false},
        {"in24 little by enda", "in24", 1, 16, 0, littleEnda, kMp4CodecPcm, 24, false, false},
        {"in32", "in32", 1, 16, 0, "", kMp4CodecPcm, 32, true, false},
        {"fl32", "fl32", 1, 16, 0, "", kMp4CodecFloat32, 32, true, true},
        {"fl64", "fl64", 1, 16, 0, "", kMp4CodecFloat64, 64, true, true},
        {"ulaw", "ulaw", 0, 16, 0, "", kMp4CodecMuLaw, 8, false, false},
        {"alaw", "alaw", 0, 16, 0, "", kMp4CodecALaw, 8, false, false},
        {"raw ", "raw ", 0, 8, 0, "", kMp4CodecPcm, 8, false, false},
        {"lpcm v2 float big", "lpcm", 2, 32, 3, "", kMp4CodecPcm, 32, true, true},
        {"lpcm v2 int little", "lpcm", 2, 24, 4, "", kMp4CodecPcm, 24, false, false},
    };
    IoTestFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Movie m;
        m.track.format = c.format;
        m.track.entryVersion = c.version;
        m.track.bits = c.bits;
        m.track.v2Flags = c.flags;
        m.track.rate = 22050;
        m.track.channels = 2;
        m.track.entryChildren = c.children;
        m.track.samples = 10;
        // Ten frames of two channels at 8 bytes, enough for the widest format, "fl64". The content
        // does not matter because only the description is checked.
        std::string path = dir.Write("d.mov", Build(m, std::string(10 * 2 * 8, '\0')));
        LMP4Reader reader;
        const LMP4Track* track = Walk(reader, path);
        ASSERT_TRUE(track);
        const LMP4Track& t = *track;
        EXPECT_EQ(t.codec, c.codec);
        EXPECT_EQ(t.bitsPerSample, c.wantBits);
        EXPECT_EQ(t.bigEndian, c.big);
        EXPECT_EQ(t.isFloat, c.isFloat);
        EXPECT_EQ(t.sampleRate, 22050u);
        EXPECT_EQ(t.channels, 2);
    }
}

// An "esds" with an AudioSpecificConfig (object type 2, rate index, channels).
std::string Esds(uint8_t objectType, const std::string& config)
{
    // Three descriptors nest here, tag 5 inside 4 inside 3, each with a one-byte length. That form
    // holds only below 128, as the top bit of a length byte means that another follows. A two-byte
    // config gives lengths of 2, 17 and 22. The 13 is the object type plus 12 fixed bytes, the 3 a
    // two-byte id plus a flags byte.
    std::string dsi = std::string(1, '\x05') + char(config.size()) + config;
    std::string dcd =
        std::string(1, '\x04') + char(13 + dsi.size()) + char(objectType) + std::string(12, '\0') + dsi;
    std::string es = std::string(1, '\x03') + char(3 + dcd.size()) + std::string(3, '\0') + dcd;
    return FullBox("esds", 0, es);
}

// A rate or channel count of 0 in the sound entry leaves the decision to the config, and a rate
// other than 0 takes precedence over it. The MPEG-1 row has an empty config, so there the entry
// must supply both.
TEST(Mp4BoxReader, EsdsObjectTypesAndAudioSpecificConfig)
{
    IoTestFolder dir;
    struct Case
    {
        const char* name;
        uint8_t objectType;
        std::string config;
        uint32_t entryRate;
        uint16_t entryChannels;
        uint32_t codec, rate;
        uint8_t channels;
    };
    // AAC LC (2), index 3 (48000), configuration 2; index 15 with an explicit 24-bit rate.
    const std::string lc48k = std::string("\x11\x90", 2);
    // In bits: 00010 is object type 2, 1111 is index 15, the next 24 bits hold 1000, and 0110 is
    // channel configuration 6. The fields cross byte borders, so a reader working in whole bytes
    // would fail on this row.
    const std::string explicitRate = {char(0x17), char(0x80), char(0x01), char(0xF4), char(0x30)};
    const Case cases[] = {
        {"rate and channels from the config", 0x40, lc48k, 0, 0, kMp4CodecAac, 48000, 2},
        {"the entry's rate wins", 0x40, lc48k, 44100, 0, kMp4CodecAac, 44100, 2},
        {"explicit rate", 0x40, explicitRate, 0, 0, kMp4CodecAac, 1000, 6},
        {"MPEG-1 audio", 0x6B, "", 44100, 2, kMp4CodecMpegAudio, 44100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Movie m;
        m.track.format = "mp4a";
        m.track.rate = c.entryRate;
        m.track.channels = c.entryChannels;
        m.track.entryChildren = Esds(c.objectType, c.config);
        m.track.samples = 1;
        std::string path = dir.Write("a.mp4", Build(m, std::string(64, '\0')));
        LMP4Reader reader;
        const LMP4Track* track = Walk(reader, path);
        ASSERT_TRUE(track);
        const LMP4Track& t = *track;
        EXPECT_EQ(t.codec, c.codec);
        EXPECT_EQ(t.sampleRate, c.rate);
        EXPECT_EQ(t.channels, c.channels);
    }
}

TEST(Mp4BoxReader, MpegAudioLayerComesFromTheFirstPacket)
{
    IoTestFolder dir;
    // The two bits above the lowest one in the header's second byte name the layer: 0xFB has 01
    // for Layer III, 0xFD has 10 for Layer II and 0xFF has 11 for Layer I. The "esds" is the same
    // in all rows, so only the packet can tell them apart.
    const struct
    {
        uint8_t headerByte1;
        uint32_t codec;
    } cases[] = {{0xFB, kMp4CodecMp3}, {0xFD, kMp4CodecMpegLayer12}, {0xFF, kMp4CodecMpegLayer12}};
    for (const auto& c : cases) {
        Movie m;
        m.track.format = "mp4a";
        m.track.rate = 44100;
        m.track.channels = 2;
        m.track.entryChildren = Esds(0x6B, "");
        m.track.samples = 2;
        // Four bytes make a sample exactly one frame header long. The second sample is all zeros.
        m.track.constantSize = 4;
        std::string data = std::string("\xFF", 1) + char(c.headerByte1) + std::string(6, '\0');
        std::string path = dir.Write("l.mp4", Build(m, data));
        LMP4Reader reader;
        ASSERT_TRUE(reader.Open(path.c_str()));
        reader.ReadBoxes();
        EXPECT_EQ(reader.GetAudioCodec(), c.codec);
        // The probe leaves the track where it was.
        LMediaPacket p;
        // Had the probe used up the first sample, the zeros of the second would arrive here and
        // the header byte would not match.
        ASSERT_TRUE(reader.ReadSample(p));
        EXPECT_EQ(p.data[1], c.headerByte1);
    }
}

TEST(Mp4BoxReader, SizeTablesOfEveryWidthAndSixtyFourBitOffsets)
{
    IoTestFolder dir;
    // Five samples of sizes 1, 2, 3, 4, 5 in one chunk.
    std::string stsz;
    {
        std::string b;
        // A constant size of 0 announces that one size per sample follows the count.
        Be32(b, 0);
        Be32(b, 5);
        for (uint32_t i = 1; i <= 5; i++)
            Be32(b, i);
        stsz = FullBox("stsz", 0, b);
    }
    // Writes the sizes 1 to 5 in the compact table's three widths. At 4 bits two sizes share a
    // byte, the earlier one in the high half, so five sizes take 0x12, 0x34 and 0x50, where the
    // last half byte is padding.
    auto stz2 = [](uint8_t field) {
        std::string b;
        Be32(b, field); // reserved(3) + field size
        Be32(b, 5);
        if (field == 4) {
            b += char(0x12);
            b += char(0x34);
            b += char(0x50);
        } else {
            // The cast to void gives both branches of the conditional the same type, because Be16
            // returns nothing.
            for (uint32_t i = 1; i <= 5; i++)
                field == 8 ? void(b += char(i)) : Be16(b, i);
        }
        return FullBox("stz2", 0, b);
    };
    // Each sample has a letter of its own, repeated as often as its size, so a wrong boundary
    // shows up as a mixed packet.
    const std::string data = "abbcccddddeeeee";
    const struct
    {
        const char* name;
        std::string sizes;
        bool co64;
    } cases[] = {{"stsz", stsz, false},
                 {"stz2 4", stz2(4), false},
                 {"stz2 8", stz2(8), false},
                 {"stz2 16", stz2(16), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Movie m;
        m.track.samples = 5;
        m.track.sizeTable = c.sizes;
        m.track.format = "mp4a"; // not raw: one packet per sample
        m.track.entryChildren = Esds(0x40, std::string("\x11\x90", 2));
        std::string file;
        if (c.co64) {
            // The offset is only known after the movie is built; its size does not change.
            std::string e;
            Be64(e, 0);
            m.track.chunkOffsetBox = Table("co64", 1, e);
            // "mdat" is the last box and the data is its tail, so the file size less the data size
            // is where the samples begin.
            const uint64_t at = Build(m, data).size() - data.size();
            e.clear();
            Be64(e, at);
            m.track.chunkOffsetBox = Table("co64", 1, e);
            file = Build(m, data);
        } else {
            file = Build(m, data);
        }
        std::string path = dir.Write("s.mp4", file);
        LMP4Reader reader;
        ASSERT_TRUE(reader.Open(path.c_str()));
        reader.ReadBoxes();
        std::string got;
        LMediaPacket p;
        std::vector<int64_t> stamps;
        while (reader.ReadSample(p)) {
            got += std::string(p.data.begin(), p.data.end()) + "|";
            stamps.push_back(p.pts);
        }
        EXPECT_EQ(got, "a|bb|ccc|dddd|eeeee|");
        // The default time table gives each sample one tick, so the stamps simply count samples.
        EXPECT_EQ(stamps, (std::vector<int64_t>{0, 1, 2, 3, 4}));
    }
}

// An edit list mixes two clocks: durations are in movie units, here 1000 a second, and media times
// in track units, here 8000 a second. The first movie exercises the delay from an empty edit, the
// second the media start and the mark of a fragmented movie.
TEST(Mp4BoxReader, EditsStartDelayAndFragments)
{
    IoTestFolder dir;
    // An empty first edit of 500 ms, then the media from time 0.
    std::string elst;
    {
        std::string e;
        Be32(e, 2);
        Be32(e, 500);
        // A media time of -1 marks an empty edit: nothing plays for its 500 movie units, which are
        // 500 ms.
        Be32(e, uint32_t(-1));
        Be32(e, 0x00010000);
        Be32(e, 1000);
        Be32(e, 0);
        Be32(e, 0x00010000);
        elst = Box("edts", FullBox("elst", 0, e));
    }
    Movie m;
    m.track.samples = 8000;
    m.track.samplesPerChunk = 4000;
    m.track.edts = elst;
    m.movieDuration = 1500;
    std::string path = dir.Write("e.mov", Build(m, Ramp(8000)));
    LMP4Reader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    reader.ReadBoxes();
    ASSERT_FALSE(reader.HasNoReadingTrack());
    EXPECT_EQ(reader.ReadingTrack()->startDelayMs, 500u);
    EXPECT_EQ(reader.ReadingTrack()->mediaStartMs, 0u);
    EXPECT_FALSE(reader.IsFragmented());
    LMediaPacket p;
    ASSERT_TRUE(reader.ReadSample(p));
    // 500 ms at 8000 ticks a second is 4000, so the delay is added to the packet's stamp as well
    // as reported on the track.
    EXPECT_EQ(p.pts, 4000); // half a second late, in track units
    EXPECT_EQ(p.timeDen, 8000);

    // A version-1 list with a media start of 0.25 s.
    std::string elst1;
    {
        std::string e;
        // Version 1 widens the duration and the media time to 64 bits. The media time of 2000
        // track ticks over 8000 gives 250 ms.
        Be32(e, 1);
        Be64(e, 1000);
        Be64(e, 2000);
        Be32(e, 0x00010000);
        elst1 = Box("edts", FullBox("elst", 1, e));
    }
    m.track.edts = elst1;
    // The "mvex" box is what marks the movie as fragmented. The header still says 1500 because m
    // is reused, yet the duration must read 0.
    m.moovExtra = Box("mvex", FullBox("trex", 0, std::string(20, '\0')));
    path = dir.Write("f.mov", Build(m, Ramp(8000)));
    LMP4Reader fragmented;
    ASSERT_TRUE(fragmented.Open(path.c_str()));
    fragmented.ReadBoxes();
    EXPECT_TRUE(fragmented.IsFragmented());
    EXPECT_EQ(fragmented.MovieDuration(), 0u);
    ASSERT_FALSE(fragmented.HasNoReadingTrack());
    EXPECT_EQ(fragmented.ReadingTrack()->startDelayMs, 0u);
    EXPECT_EQ(fragmented.ReadingTrack()->mediaStartMs, 250u);
}

// The track is described well enough to be recognised but must not be selected. Codec and packet
// calls then have to answer with 0 and false instead of relying on a track.
TEST(Mp4BoxReader, Ac3TrackEndsTheWalkWithNoTrack)
{
    IoTestFolder dir;
    Movie m;
    m.track.format = "ac-3";
    m.track.samples = 1;
    m.track.entryChildren = Box("dac3", std::string("\x10\x3D\xC0", 3));
    std::string path = dir.Write("ac3.mp4", Build(m, std::string(16, '\0')));
    LMP4Reader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    reader.ReadBoxes();
    EXPECT_TRUE(reader.HasNoReadingTrack());
    EXPECT_EQ(reader.GetAudioCodec(), 0u);
    LMediaPacket p;
    EXPECT_FALSE(reader.ReadSample(p));
}

TEST(Mp4BoxReader, SeekToTimeBySyncSamplesAndTimeTable)
{
    LMP4Track t;
    // Pairs of sample count and duration: ten samples of 100 fill 0 to 1000, ten of 50 fill 1000
    // to 1500. Time 1075 is therefore 10 samples plus 75 / 50, giving index 11. A time past the
    // end gives 20, one beyond the last sample, and a negative time gives 0.
    t.times = {{10, 100}, {10, 50}};
    t.SeekToTime(0);
    EXPECT_EQ(t.current, 0u);
    t.SeekToTime(950);
    EXPECT_EQ(t.current, 9u);
    t.SeekToTime(1075);
    EXPECT_EQ(t.current, 11u);
    t.SeekToTime(5000);
    EXPECT_EQ(t.current, 20u);
    t.SeekToTime(-5);
    EXPECT_EQ(t.current, 0u);
    // Sync samples 1, 6, 11 at 0, 500, 1000: the one at or before the time.
    t.syncSamples = {1, 6, 11};
    // The table counts samples from 1 and current counts from 0, so sync sample 6 is index 5. Time
    // 700 falls in index 7 and goes back to 5.
    t.SeekToTime(500);
    EXPECT_EQ(t.current, 5u);
    t.SeekToTime(700);
    EXPECT_EQ(t.current, 5u);
    t.SeekToTime(99999);
    EXPECT_EQ(t.current, 10u);
}

// Movies whose tables lie: each must open or fail, and reading its packets
// must end without touching memory outside a table or bytes outside the file.
// ffprobe's packets of the first audio stream: one "size,pts" line each.
std::vector<std::pair<uint64_t, int64_t>> ProbePackets(const std::string& path)
{
    std::string out;
    // EXPECT is used because ASSERT returns without a value and would not compile in a function
    // that returns one. A failed run is recorded and the caller goes on with the output it got.
    EXPECT_TRUE(RunReferenceTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                  "packet=size,pts", "-of", "csv=p=0", path},
                                 &out));
    std::vector<std::pair<uint64_t, int64_t>> packets;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // The split is at the first comma, stamp before it and size after it. The pairs are stored
        // the other way round, size first.
        const size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        // ffprobe prints the fields in its own order: pts first, then size.
        packets.push_back({std::stoull(line.substr(comma + 1)), std::stoll(line.substr(0, comma))});
    }
    return packets;
}

// Movies ffmpeg writes, read sample by sample: AAC gives the sizes ffprobe
// lists, in order. PCM comes a whole chunk at a time (ffprobe cuts its own
// packets of 1,024 frames): the same bytes in all, four a stereo 16-bit
// frame, each chunk at the time of its first frame.
TEST(Mp4BoxReader, SamplesOfFfmpegMoviesMatchFfprobe)
{
    IoTestFolder dir;
    struct Case
    {
        const char* name;
        std::vector<std::string> encode;
        uint32_t codec;
    };
    const Case cases[] = {
        {"aac.m4a", {"-c:a", "aac", "-b:a", "64k"}, kMp4CodecAac},
        {"pcm.mov", {"-ac", "2", "-c:a", "pcm_s16le"}, kMp4CodecPcm},
        {"pcm_be.mov", {"-ac", "2", "-c:a", "pcm_s16be"}, kMp4CodecPcm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        std::vector<std::string> argv{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
        argv.insert(argv.end(), c.encode.begin(), c.encode.end());
        argv.push_back(path);
        ASSERT_TRUE(RunReferenceTool(argv));
        const auto expected = ProbePackets(path);
        // Guards the comparison: without it, an empty list from both tools would pass as a match.
        ASSERT_GT(expected.size(), 4u);
        LMP4Reader reader;
        const LMP4Track* track = Walk(reader, path);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(reader.GetAudioCodec(), c.codec);
        std::vector<uint64_t> sizes, wantSizes;
        std::vector<int64_t> pts, wantPts;
        LMediaPacket p;
        while (sizes.size() < 10000 && reader.ReadSample(p)) {
            sizes.push_back(p.data.size());
            pts.push_back(p.pts);
        }
        for (const auto& e : expected) {
            wantSizes.push_back(e.first);
            wantPts.push_back(e.second);
        }
        if (c.codec != kMp4CodecPcm) {
            EXPECT_EQ(sizes, wantSizes);
            continue;
        }
        // A chunk must start where the frames before it end: after a first chunk of 4096 bytes the
        // next one is due at 4096 / 4 = 1024. This holds because a tick of these tracks is one
        // frame. Checking that each size divides by 4 shows that no frame is split between chunks.
        uint64_t ours = 0, theirs = 0, frames = 0;
        for (size_t i = 0; i < sizes.size(); ++i) {
            EXPECT_EQ(sizes[i] % 4, 0u);
            EXPECT_EQ(pts[i], int64_t(frames)) << i;
            frames += sizes[i] / 4;
            ours += sizes[i];
        }
        for (uint64_t size : wantSizes)
            theirs += size;
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(pts.front(), wantPts.front());
    }
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t PeekBe32(const std::string& s, size_t at)
{
    // Each byte goes through uint8_t first, since a signed char of 0xFF would widen to 0xFFFFFFFF
    // and swamp the other bytes. The caller must make sure that four bytes are there.
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
           uint32_t(uint8_t(s[at + 2])) << 8 | uint32_t(uint8_t(s[at + 3]));
}

// Offsets of the boxes of one type among the children of [begin, end).
std::vector<size_t> BoxesOf(const std::string& s, size_t begin, size_t end, const char* type)
{
    // An independent, minimal walk used to check the reader. The start must be the first child's
    // header, so for a box found earlier the caller adds 8 to skip its own.
    std::vector<size_t> found;
    for (size_t at = begin; at + 8 <= end;) {
        const uint32_t size = PeekBe32(s, at);
        // Sizes below 8 include 0, which would never advance, and 1, the mark of the 64-bit form.
        // The scan stops at either, so it suits only files whose boxes use plain 32-bit sizes.
        if (size < 8)
            break;
        if (s.compare(at + 4, 4, type) == 0)
            found.push_back(at);
        at += size;
    }
    return found;
}

// ffprobe's lines of "-show_entries ... -of csv=p=0", split at commas.
std::vector<std::vector<std::string>> ProbeCsv(const std::string& path, const std::string& entries,
                                               const char* select = nullptr)
{
    std::vector<std::string> argv{"ffprobe", "-v", "error"};
    if (select) {
        argv.push_back("-select_streams");
        argv.push_back(select);
    }
    argv.insert(argv.end(), {"-show_entries", entries, "-of", "csv=p=0", path});
    std::string out;
    EXPECT_TRUE(RunReferenceTool(argv, &out));
    // Fields come in ffprobe's own order, not in the order requested, so callers must index them
    // by what is printed.
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ','))
            fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

// A fragmented movie ffmpeg writes with one index at the front: the first
// "sidx" gives the duration ffprobe reports, every fragment after the sound
// track is found whole, and a "trun" whose size is damaged ends the walk at
// its fragment.
TEST(Mp4BoxReader, FragmentedMovieIndexAndFragmentsOfFfmpeg)
{
    IoTestFolder dir;
    const std::string path = dir.File("frag.mp4");
    // "empty_moov" keeps the samples out of the movie box, and the fragment duration is in
    // microseconds, so three seconds of sound are cut about every half second. That gives enough
    // fragments to damage one in the middle.
    ASSERT_TRUE(
        RunReferenceTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3",
                          "-c:a", "aac", "-b:a", "64k", "-frag_duration", "500000", "-movflags",
                          "+frag_keyframe+empty_moov+global_sidx", path}));
    const auto probe = ProbeCsv(path, "stream=sample_rate,duration", "a:0");
    ASSERT_EQ(probe.size(), 1u);
    ASSERT_EQ(probe[0].size(), 2u);
    const double rate = std::stod(probe[0][0]);
    const double seconds = std::stod(probe[0][1]);

    LMP4Reader reader;
    ASSERT_NE(Walk(reader, path), nullptr);
    EXPECT_TRUE(reader.IsFragmented());
    ASSERT_TRUE(reader.HasSegmentIndex());
    const LMP4SegmentIndex& index = reader.SegmentIndex();
    ASSERT_GT(index.timescale, 0u);
    EXPECT_EQ(index.referenceId, reader.ReadingTrack()->id);
    EXPECT_GT(index.references.size(), 2u);
    // One sample of tolerance covers ffprobe's rounded decimal. The check on the movie's duration
    // adds one tick of the movie clock.
    EXPECT_NEAR(double(index.Duration()) / index.timescale, seconds, 1.0 / rate);
    ASSERT_GT(reader.MovieTimescale(), 0u);
    EXPECT_NEAR(double(reader.MovieDuration()) / reader.MovieTimescale(), seconds,
                1.0 / rate + 1.0 / reader.MovieTimescale());

    const std::string bytes = ReadBytes(path);
    const std::vector<size_t> moofs = BoxesOf(bytes, 0, bytes.size(), "moof");
    ASSERT_GT(moofs.size(), 3u);
    EXPECT_EQ(reader.ValidFragments(), moofs.size());

    // The third fragment's "trun" with its size bent three ways.
    const size_t moof = moofs[2];
    const std::vector<size_t> trafs = BoxesOf(bytes, moof + 8, moof + PeekBe32(bytes, moof), "traf");
    ASSERT_EQ(trafs.size(), 1u);
    const size_t trafEnd = trafs[0] + PeekBe32(bytes, trafs[0]);
    const std::vector<size_t> truns = BoxesOf(bytes, trafs[0] + 8, trafEnd, "trun");
    ASSERT_EQ(truns.size(), 1u);
    const uint32_t trunSize = PeekBe32(bytes, truns[0]);
    // Header, version and flags, and the sample count take 16 bytes. More than 20 means that the
    // box still has room for its count after 4 bytes are taken off.
    ASSERT_GT(trunSize, 20u);
    struct Damage
    {
        const char* name;
        uint32_t size;
    };
    // The first size reaches four bytes beyond the end of the "traf", the second cuts into the
    // last sample's fields, and the third stops after version and flags.
    const Damage damages[] = {
        {"past its fragment", uint32_t(trafEnd - truns[0] + 4)},
        {"shorter than its samples", trunSize - 4},
        {"no room for its count", 12},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::string bent = bytes;
        // Only the four size bytes are overwritten, so the file keeps its length and all other
        // offsets stay right.
        for (int i = 0; i < 4; i++)
            bent[truns[0] + size_t(i)] = char(d.size >> (24 - 8 * i));
        LMP4Reader damaged;
        ASSERT_NE(Walk(damaged, dir.Write("bent.mp4", bent)), nullptr);
        // The two fragments before the damaged one still count, and those after it do not,
        // although they are intact.
        EXPECT_EQ(damaged.ValidFragments(), 2u);
        EXPECT_TRUE(damaged.HasSegmentIndex());
    }
}

// Two sound tracks in two languages: the lists hold what ffprobe shows of
// each stream; wanted id 2 selects the second track, the opener's kind the
// first (and lists no further).
TEST(Mp4BoxReader, TrackSummariesAndTheWantedTrackIdAgainstFfprobe)
{
    IoTestFolder dir;
    const std::string path = dir.File("two.mp4");
    ASSERT_TRUE(RunReferenceTool({"ffmpeg",
                                  "-v",
                                  "error",
                                  "-y",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "sine=frequency=440:duration=2",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "sine=frequency=660:duration=1:sample_rate=22050",
                                  "-map",
                                  "0",
                                  "-map",
                                  "1",
                                  "-ac:a:1",
                                  "2",
                                  "-c:a",
                                  "aac",
                                  "-metadata:s:a:0",
                                  "language=eng",
                                  "-metadata:s:a:1",
                                  "language=deu",
                                  path}));
    const auto streams = ProbeCsv(path, "stream=id,channels,sample_rate:stream_tags=language");
    ASSERT_EQ(streams.size(), 2u);
    // Takes a row as ffprobe prints it: rate, channels, id, language. The id is in hexadecimal,
    // such as 0x2, hence base 16. A failed ASSERT leaves only this lambda, not the test.
    auto expectSummary = [&](const LMP4SoundSummary& got, const std::vector<std::string>& want) {
        ASSERT_EQ(want.size(), 4u);
        EXPECT_EQ(got.sampleRate, std::stoul(want[0]));
        EXPECT_EQ(got.channels, std::stoul(want[1]));
        EXPECT_EQ(got.trackId, std::stoul(want[2], nullptr, 16));
        EXPECT_EQ(std::string(got.language), want[3]);
    };

    // No track has id 0, so none is selected and the walk goes through the whole movie, listing
    // both.
    LMP4Reader none(0, 0);
    ASSERT_TRUE(none.Open(path.c_str()));
    none.ReadBoxes();
    EXPECT_TRUE(none.HasNoReadingTrack());
    ASSERT_EQ(none.SoundSummaries().size(), 2u);
    EXPECT_TRUE(none.VideoSummaries().empty());
    for (size_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        expectSummary(none.SoundSummaries()[i], streams[i]);
    }

    LMP4Reader second(0, 2);
    const LMP4Track* track = Walk(second, path);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->id, 2u);
    EXPECT_EQ(track->sampleRate, std::stoul(streams[1][0]));
    EXPECT_EQ(track->channels, std::stoul(streams[1][1]));
    EXPECT_EQ(std::string(track->language), streams[1][3]);
    EXPECT_EQ(second.SoundSummaries().size(), 2u);
    // Its packets are the second stream's.
    const auto packets = ProbeCsv(path, "packet=size", "a:1");
    std::vector<uint64_t> sizes, wantSizes;
    LMediaPacket p;
    while (sizes.size() < 10000 && second.ReadSample(p))
        sizes.push_back(p.data.size());
    for (const auto& row : packets)
        wantSizes.push_back(std::stoull(row.at(0)));
    EXPECT_EQ(sizes, wantSizes);

    LMP4Reader first;
    track = Walk(first, path);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->id, std::stoul(streams[0][2], nullptr, 16));
    ASSERT_EQ(first.SoundSummaries().size(), 1u);
    expectSummary(first.SoundSummaries()[0], streams[0]);
}

// A seek into the middle of a PCM chunk reads the rest of that chunk and
// goes on from the next; a backward seek starts the cursors over.
TEST(Mp4BoxReader, PcmSeeksIntoAChunkReadItsRest)
{
    Movie m;
    // Four chunks begin at samples 0, 16, 32 and 48. One tick is one sample and all values are
    // below 256, so the first byte of a packet names the sample it starts at.
    m.track.samples = 64;
    m.track.samplesPerChunk = 16;
    IoTestFolder dir;
    const std::string path = dir.Write("ramp.mov", Build(m, Ramp(64)));
    LMP4Reader reader;
    // Walk hands out a const pointer, but seeking changes the track's cursor. The cast moves the
    // same cursor that ReadSample reads from.
    LMP4Track* track = const_cast<LMP4Track*>(Walk(reader, path));
    ASSERT_NE(track, nullptr);
    LMediaPacket p;
    track->SeekToTime(20);
    ASSERT_TRUE(reader.ReadSample(p));
    // Sample 20 lies in the chunk of 16 to 31, so 12 samples of two bytes are left. The cursor
    // then stands at 32, the start of the next chunk.
    EXPECT_EQ(p.data.size(), 12u * 2u);
    EXPECT_EQ(p.data[0], 20);
    EXPECT_EQ(track->current, 32u);
    ASSERT_TRUE(reader.ReadSample(p));
    EXPECT_EQ(p.data[0], 32);
    track->SeekToTime(3);
    ASSERT_TRUE(reader.ReadSample(p));
    // Samples 3 to 15 of the first chunk: a cursor that only ran forward could not return to it.
    EXPECT_EQ(p.data.size(), 13u * 2u);
    EXPECT_EQ(p.data[0], 3);

    // A movie without a timescale is refused: nothing to read.
    m.movieTimescale = 0;
    const std::string untimed = dir.Write("untimed.mov", Build(m, Ramp(64)));
    LMP4Reader refused;
    ASSERT_TRUE(refused.Open(untimed.c_str()));
    EXPECT_FALSE(refused.ReadBoxes());
    EXPECT_TRUE(refused.HasNoReadingTrack());
    EXPECT_FALSE(refused.ReadSample(p));
}

// Each case starts from a sound movie of 64 samples in four chunks and breaks one thing. No
// particular result is demanded of the walk, only that it ends, that reading stops and that the
// packets add up to no more than the file.
TEST(Mp4BoxReader, MalformedMoviesOpenOrFailCleanly)
{
    IoTestFolder dir;
    auto stsc = [](uint32_t first, uint32_t perChunk) {
        std::string e;
        Be32(e, first);
        Be32(e, perChunk);
        Be32(e, 1);
        return Table("stsc", 1, e);
    };
    std::string hugeStts;
    {
        std::string e;
        Be32(e, 4);
        Be32(e, 1);
        // Claims 2^32 - 1 entries with eight bytes present. The byte length of such a table does
        // not fit in 32 bits.
        hugeStts = Table("stts", 0xFFFFFFFF, e);
    }
    std::string hugeSizes;
    {
        std::string b;
        Be32(b, 0);
        // At four bytes a size the claim comes to 2^32 bytes, which is 0 in 32-bit arithmetic, so
        // a check done in that width would let it through.
        Be32(b, 0x40000000); // 2^30 sizes claimed, 4 bytes present
        Be32(b, 2);
        hugeSizes = FullBox("stsz", 0, b);
    }
    std::string pastFile;
    {
        std::string e;
        Be32(e, 0xFFFFFF00);
        pastFile = Table("stco", 1, e);
    }
    std::string hugeSample;
    {
        std::string b;
        Be32(b, 0);
        Be32(b, 1);
        // 16 bytes short of 2^32, so adding the sample's offset to it overflows 32 bits.
        Be32(b, 0xFFFFFFF0);
        hugeSample = FullBox("stsz", 0, b);
    }
    std::string missingChunks;
    {
        std::string e;
        // The 3 written here is the one entry, an offset inside the leading "ftyp" box; the
        // claimed count is the argument to Table.
        Be32(e, 3); // three chunks claimed before the data, one present
        missingChunks = Table("stco", 3, e);
    }
    std::string co64Wrap;
    {
        std::string e;
        // The offset is 2^64 - 2. Adding a chunk of 32 bytes wraps to 30, which looks like a place
        // inside the file.
        Be64(e, ~uint64_t(0) - 1);
        co64Wrap = Table("co64", 1, e);
    }
    std::string zeroSizedBox;
    // A walk that advances by the stated size would stay on this box forever. It goes in through
    // the edts field, so it sits between the track header and the media.
    Be32(zeroSizedBox, 0);
    zeroSizedBox += "free";
    struct Case
    {
        const char* name;
        TrackSpec track;
        // 0 keeps the whole file.
        size_t truncateTo = 0;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, auto change) {
        Case c;
        c.name = name;
        c.track.samples = 64;
        c.track.samplesPerChunk = 16;
        change(c);
        cases.push_back(c);
    };
    add("huge stts count", [&](Case& c) { c.track.sttsBox = hugeStts; });
    add("2^32-chunk stsc", [&](Case& c) { c.track.stscBox = stsc(0xFFFFFFFF, 16); });
    add("stsc with chunk 0", [&](Case& c) { c.track.stscBox = stsc(0, 16); });
    add("stsc with 2^32-1 samples a chunk", [&](Case& c) { c.track.stscBox = stsc(1, 0xFFFFFFFF); });
    add("size table past its box", [&](Case& c) { c.track.sizeTable = hugeSizes; });
    add("chunk past the file", [&](Case& c) { c.track.chunkOffsetBox = pastFile; });
    // The format changes too, because raw sound is read by whole chunks and would not take its
    // packet size from this table.
    add("sample past the file", [&](Case& c) {
        c.track.sizeTable = hugeSample;
        c.track.format = "mp4a";
    });
    add("chunk offsets fewer than chunks", [&](Case& c) { c.track.chunkOffsetBox = missingChunks; });
    add("64-bit offset near the top", [&](Case& c) { c.track.chunkOffsetBox = co64Wrap; });
    add("zero-sized box inside the movie", [&](Case& c) { c.track.edts = zeroSizedBox; });
    // Byte 300 falls inside the "hdlr" box, after the movie, track and media headers have gone by
    // whole.
    add("truncated in the movie", [&](Case& c) { c.truncateTo = 300; });
    // "ftyp" takes 20 bytes and the "moov" header 8, so the cut leaves two bytes of the size of
    // "mvhd".
    add("truncated in the header", [&](Case& c) { c.truncateTo = 30; });
    add("v2 entry of 36 bytes", [&](Case& c) {
        c.track.entryVersion = 2;
        c.track.format = "lpcm";
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Movie m;
        m.track = c.track;
        std::string file = Build(m, Ramp(64));
        if (std::string(c.name) == "v2 entry of 36 bytes") {
            // Cut the entry to its first 36 bytes: its size field says so too.
            size_t at = file.find("lpcm") - 4;
            // The full entry is 72 bytes, so the upper three bytes of its size are already 0 and
            // the last one is enough. At 36 the entry ends just before the version 2 fields.
            file[at + 3] = 36;
        }
        if (c.truncateTo)
            file.resize(c.truncateTo);
        std::string path = dir.Write("bad.mov", file);
        LMP4Reader reader;
        // Opening must succeed even for the file of 30 bytes: damage is for the walk to find, not
        // for Open.
        ASSERT_TRUE(reader.Open(path.c_str()));
        reader.ReadBoxes();
        LMediaPacket p;
        uint64_t bytes = 0;
        int packets = 0;
        while (packets < 1000 && reader.ReadSample(p)) {
            bytes += p.data.size();
            packets++;
        }
        // 64 samples cannot fill 1000 packets, so reaching the cap means that the cursor has
        // stopped advancing.
        EXPECT_LT(packets, 1000);
        EXPECT_LE(bytes, file.size());
        // The results are ignored on purpose: after a failed or partial walk these calls only have
        // to return.
        reader.SeekAudio(10);
        reader.GetAudioLength();
        reader.GetAudioCodec();
    }
}

TEST(Mp4Reader, TrackCodecConfigIsACopyAndNothingReplacesNothing)
{
    LMP4Track track;
    std::vector<uint8_t> bytes = {0x12, 0x10};
    SetTrackCodecConfig(track, bytes.data(), bytes.size());
    bytes[0] = 0xFF; // the caller's bytes are not kept
    EXPECT_EQ(track.config, (std::vector<uint8_t>{0x12, 0x10}));
    // A null pointer with a length and a valid pointer with length 0 both count as nothing, and
    // the config already held must survive each.
    SetTrackCodecConfig(track, nullptr, 5);
    SetTrackCodecConfig(track, bytes.data(), 0);
    EXPECT_EQ(track.config, (std::vector<uint8_t>{0x12, 0x10}));
    const uint8_t other[3] = {1, 2, 3};
    // Three bytes over two show that the old config is replaced as a whole, neither extended nor
    // cut to its former length.
    SetTrackCodecConfig(track, other, 3);
    EXPECT_EQ(track.config, (std::vector<uint8_t>{1, 2, 3}));
}

} // namespace
