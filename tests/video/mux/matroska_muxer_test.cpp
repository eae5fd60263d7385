// The Matroska and WebM writer: whole files built from the element table
// byte for byte, the cluster and time rules, the size forms past the short
// ones, and a file of real H.264 and AAC packets read back by mkvinfo and
// decoded by ffmpeg (a copy kept for a person to play).

#include "video/mux/matroska_muxer.h"

#include "pinned_fonts.h"
#include "run_tool.h"
#include "video/mux/mux_test_streams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace muxtest;

// Element values in this format are big-endian, so the bytes go out from the top shift, 56, down
// to 0. The char cast keeps the low eight bits of each shifted value: U64(0x0102) ends in 01 02
// after six zero bytes.
Bytes U64(uint64_t v)
{
    Bytes out;
    for (int s = 56; s >= 0; s -= 8)
        out.push_back(char(v >> s));
    return out;
}

// Copies the bits of the double into an integer, so that U64 can put them in big-endian order
// whatever the host's byte order. The memcpy avoids reading a double through an integer pointer,
// which the language does not allow.
Bytes F64(double d)
{
    uint64_t v;
    memcpy(&v, &d, 8);
    return U64(v);
}

// The eight-byte size form.
Bytes Size8(uint64_t n)
{
    // The top byte holds only the length marker 0x01, so the value has 56 bits and n must stay
    // below 2^56. Size8(0x70) gives 01 00 00 00 00 00 00 70. Tests that read such a size back with
    // BE64 mask the marker off first.
    Bytes b = U64(n);
    b[0] = 0x01;
    return b;
}

// The time base is 1/den seconds, so with the default of 1000 the pts is in milliseconds. Decode
// time equals presentation time, because no test here reorders pictures. Audio packets pass 44100
// and count samples instead.
LMediaPacket Packet(int64_t pts, const Bytes& data, bool key = true, int32_t den = 1000)
{
    LMediaPacket p;
    p.pts = pts;
    p.dts = pts;
    p.timeNum = 1;
    p.timeDen = den;
    p.flags = key ? kPacketKeyFrame : 0;
    p.data.assign(data.begin(), data.end());
    return p;
}

const Bytes kSps = H("67 64 00 1F AC D9 40 50 05 BB 01 10");
const Bytes kPps = H("68 EE 3C 80");
// Eleven bytes of this record are fixed or lengths: eight before the SPS and three before the PPS.
// 00 0C is the 12 bytes of kSps and 00 04 the 4 of kPps, which makes 27 bytes in all. Changing
// either set means changing its length here too.
const Bytes kRecord = H("01 64 00 1F FF E1 00 0C") + kSps + H("01 00 04") + kPps;

// The declared body is 0x23 = 35 bytes after a 4-byte id and an 8-byte size, 47 bytes together.
// The bare 47 in the offsets of later tests is this length.
const char* kEbmlMatroska = "1A 45 DF A3 01 00 00 00 00 00 00 23 42 86 81 01 42 F7 81 01 42 F2 81 04 "
                            "42 F3 81 08 42 82 88 6D 61 74 72 6F 73 6B 61 42 87 81 04 42 85 81 02";
// The shorter document type makes this header 43 bytes, four less than the Matroska one. A test
// that covers both containers therefore has to take the length from the string and not use 47.
const char* kEbmlWebm = "1A 45 DF A3 01 00 00 00 00 00 00 1F 42 86 81 01 42 F7 81 01 42 F2 81 04 "
                        "42 F3 81 08 42 82 84 77 65 62 6D 42 87 81 01 42 85 81 01";

// SeekHead with the four targets and their positions, then the Void.
Bytes SeekHeadAndVoid(uint64_t info, uint64_t tracks, uint64_t tags, uint64_t cues)
{
    // The order of targets and at must match, since the loop pairs them by index. Each entry is 10
    // bytes of header and 0x12 = 18 of body, so four make 4 x 28 = 112 = 0x70. With its own
    // 12-byte header and the 10-byte Void the whole block is 134 bytes, which is where Info
    // starts.
    const char* targets[] = {"15 49 A9 66", "16 54 AE 6B", "12 54 C3 67", "1C 53 BB 6B"};
    const uint64_t at[] = {info, tracks, tags, cues};
    Bytes b = H("11 4D 9B 74") + Size8(0x70);
    for (int i = 0; i < 4; ++i)
        b += H("4D BB") + Size8(0x12) + H("53 AB 84") + H(targets[i]) + H("53 AC 88") + U64(at[i]);
    return b + H("EC 88") + U64(0);
}

// The body is 0x40 = 64 bytes and the element 76. The duration comes last, so its eight-byte value
// sits at offset 68, where later tests read it. The sixteen identifier bytes are fixed, which is
// what lets a whole file be compared byte for byte.
Bytes Info(double duration)
{
    return H("15 49 A9 66") + Size8(0x40) + H("2A D7 B1 88") + U64(1000000) + H("4D 80 88") + "ORVO App" +
           H("57 41 88") + "ORVO App" + H("73 A4 90") + Bytes(8, char(0x3C)) + Bytes(8, char(0x5A)) +
           H("44 89 88") + F64(duration);
}

// A constant element of 12 + 0x2F = 59 bytes. It lies between the tracks and the first cluster, so
// the tests add 59 to the end of the tracks to find the cluster.
Bytes Tags()
{
    return H("12 54 C3 67") + Size8(0x2F) + H("73 73") + Size8(0x25) + H("63 C0") + Size8(0) + H("67 C8") +
           Size8(0x11) + H("45 A3 88") + "LANGUAGE" + H("44 87 83") + "und";
}

// One cue point at time 0 for track 1, holding the position of the first cluster counted from the
// start of the segment's data. The element is 12 + 0x2C = 56 bytes and ends the file, even when
// there are several clusters before it.
Bytes Cues(uint64_t cluster)
{
    return H("1C 53 BB 6B") + Size8(0x2C) + H("BB") + Size8(0x23) + H("B3 88") + U64(0) + H("B7") +
           Size8(0x10) + H("F7 81 01 F1 88") + U64(cluster) + H("F0 81 00");
}

// Builds the body first because its length goes in front of it. Without codec name and private
// data the body is 83 bytes: 37 up to the language, 2 for the codec name's id and size, 44 for the
// picture dimensions. An empty priv leaves the private data element out altogether.
Bytes VideoEntry(uint8_t n, const char* codec, uint64_t defaultDuration, const Bytes& priv, uint64_t w,
                 uint64_t h)
{
    Bytes body = H("D7 81") + char(n) + H("73 C5 81") + char(n) + H("83 81 01 9C 81 00 23 E3 83 88") +
                 U64(defaultDuration) + H("22 B5 9C 88") + "und" + Bytes(5, '\0') + H("86") +
                 char(0x80 | strlen(codec)) + codec;
    // The one-byte size is 0x80 plus the length and reaches only to 126, because 0xFF is reserved
    // for an unknown size. A longer record needs the eight-byte form, so the test for long private
    // data builds its entries by hand.
    if (!priv.empty())
        body += H("63 A2") + char(0x80 | priv.size()) + priv;
    body += H("E0 AA B0 88") + U64(w) + H("BA 88") + U64(h) + H("54 B0 88") + U64(w) + H("54 BA 88") + U64(h);
    return H("AE") + Size8(body.size()) + body;
}

// The counterpart of VideoEntry for sound, with the rate stored as an eight-byte float. The fixed
// part of the body is 42 bytes; with "A_AAC" and a two-byte configuration it is 42 + 5 + 3 + 2 =
// 52, and 61 with the entry's own header.
Bytes AudioEntry(uint8_t n, const char* codec, const Bytes& priv, uint8_t channels, double rate)
{
    Bytes body = H("D7 81") + char(n) + H("73 C5 81") + char(n) + H("83 81 02 9C 81 00 22 B5 9C 88") + "und" +
                 Bytes(5, '\0') + H("86") + char(0x80 | strlen(codec)) + codec;
    if (!priv.empty())
        body += H("63 A2") + char(0x80 | priv.size()) + priv;
    body += H("E1 8D 9F 81") + char(channels) + H("B5 88") + F64(rate);
    return H("AE") + Size8(body.size()) + body;
}

Bytes Block(uint8_t track, int16_t relative, bool key, const Bytes& payload)
{
    // The size counts the payload and the four bytes before it: track number, two bytes of
    // relative time, flags. It is written in the three-byte form marked by 0x20, so a payload of 3
    // bytes gives 20 00 07. The form holds sizes up to 2^21 - 2; the header is 8 bytes in all.
    const uint32_t n = uint32_t(payload.size() + 4);
    return H("A3") + char(0x20 | (n >> 16)) + char(n >> 8) + char(n) + char(0x80 | track) +
           char(relative >> 8) + char(relative & 0xFF) + char(key ? 0x80 : 0) + payload;
}

// The time element takes 10 bytes, so the first block starts 22 bytes into the cluster and the
// time value 14 bytes into it. Block times are signed 16-bit offsets from this time.
Bytes Cluster(uint64_t time, const Bytes& blocks)
{
    return H("1F 43 B6 75") + Size8(10 + blocks.size()) + H("E7 88") + U64(time) + blocks;
}

// Gives each test its own directory, settings and output file. The usual order is to change
// settings_, call Make, add tracks, Start, write packets, and then Complete.
class MatroskaWriter : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X letters in place, so the pattern has to be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/mkvwriter-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        settings_.containerType = kContainerMatroska;
        settings_.general.videoCodec = kVideoCodecH264;
        settings_.general.audioCodec = kAudioCodecAac;
    }
    void TearDown() override
    {
        // The muxer goes before the directory is removed, since its destructor still writes to the
        // file when the test has not finished it.
        muxer_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    LMatroskaMuxer* Make(const char* name = "out.mkv")
    {
        // An earlier muxer writes through the same file_, so it must be finished before file_ is
        // opened for the next path. The pointer returned is valid until the next Make or Complete.
        muxer_.reset();
        path_ = dir_ + "/" + name;
        EXPECT_TRUE(file_.Open(path_.c_str()));
        muxer_ = std::make_unique<LMatroskaMuxer>(&file_, &settings_);
        return muxer_.get();
    }
    Bytes Complete()
    {
        // Destroying the muxer finishes the file: the remaining sound, the cues and the patched
        // sizes are written then. Reading path_ before that would miss them.
        muxer_.reset();
        return ReadAll(path_);
    }

    std::string dir_, path_;
    VideoExportSettings settings_;
    LMediaOutputFile file_;
    // Declared after file_ and settings_, to which it holds pointers, so it is also destroyed
    // before them.
    std::unique_ptr<LMatroskaMuxer> muxer_;
};

// Sends a short mixed stream and compares the result with a file put together by the helpers
// above. The position sums at the end tie the helpers' lengths to the bare offsets that the other
// tests use.
TEST_F(MatroskaWriter, WholeFileFromTheElementTable)
{
    LMatroskaMuxer* w = Make();
    // The odd width 319 comes out as 320 in the expected entry: sizes are rounded up to even. The
    // returned indexes 0 and 1 become track numbers 1 and 2 in the file.
    ASSERT_EQ(AddMatroskaVideoTrack(w, 319, 240, 25.0), 0);
    ASSERT_EQ(AddMatroskaAudioTrack(w, 44100, 2), 1);
    w->SetAudioCodecData(reinterpret_cast<const uint8_t*>("\x12\x10"), 2);
    ASSERT_TRUE(w->Start());
    const Bytes idr = H("65 88 84 00 33 FF");
    // Mixes four-byte and three-byte start codes and adds two trailing zeros. In the file each
    // unit must have a four-byte length instead (0x0C, 4 and 6), with the zeros dropped. The SPS
    // and PPS also have to supply the private data, as no video codec data was set.
    const Bytes key = H("00 00 00 01") + kSps + H("00 00 00 01") + kPps + H("00 00 01") + idr + H("00 00");
    // Sound before the first picture waits for it.
    ASSERT_TRUE(w->WritePacket(Packet(0, H("21 10 05")), 1));
    ASSERT_TRUE(w->WritePacket(Packet(1024, H("21 10 06 07"), true, 44100), 1));
    // Both sound packets are accepted but held back, so no cluster exists until the picture
    // arrives.
    EXPECT_EQ(w->ClustersStarted(), 0u);
    ASSERT_TRUE(w->WritePacket(Packet(0, key), 0));
    ASSERT_TRUE(w->WritePacket(Packet(2048, H("21 10 08"), true, 44100), 1)); // 46.4 ms
    // Comes after sound at 46 ms but carries 40 ms. Blocks stay in the order they were written and
    // are not sorted by time.
    ASSERT_TRUE(w->WritePacket(Packet(40, H("00 00 01 41 9A 02"), false), 0));
    EXPECT_TRUE(w->WritePacket(Packet(80, ""), 0)); // nothing, not even counted
    const Bytes file = Complete();

    // The default duration is in nanoseconds: one second over 25 pictures is 40,000,000.
    const Bytes tracksBody = VideoEntry(1, "V_MPEG4/ISO/AVC", 40000000, kRecord, 320, 240) +
                             AudioEntry(2, "A_AAC", H("12 10"), 2, 44100.0);
    const Bytes tracks = H("16 54 AE 6B") + Size8(tracksBody.size()) + tracksBody;
    const Bytes videoKey = H("00 00 00 0C") + kSps + H("00 00 00 04") + kPps + H("00 00 00 06") + idr;
    // The held sound comes first, at 0 and 1024 / 44100 s = 23 ms, and then the picture that
    // released it. Times are cut to whole milliseconds, so 46.4 becomes 46.
    const Bytes cluster = Cluster(0, Block(2, 0, true, H("21 10 05")) + Block(2, 23, true, H("21 10 06 07")) +
                                         Block(1, 0, true, videoKey) + Block(2, 46, true, H("21 10 08")) +
                                         Block(1, 40, false, H("00 00 00 03 41 9A 02")));
    // The segment's data starts after the 47-byte header and the segment's own 12 bytes, at 59.
    // Positions in the seek head and the cues count from there, so only the last check, against
    // the real file size, adds data.
    const uint64_t data = 47 + 12;
    const uint64_t info = 124 + 10, tracksAt = info + 76, tagsAt = tracksAt + tracks.size();
    const uint64_t clusterAt = tagsAt + 59, cuesAt = clusterAt + cluster.size();
    // The duration is 46 and not 40, since it is the largest block time and not the last one
    // written.
    const Bytes segment = SeekHeadAndVoid(info, tracksAt, tagsAt, cuesAt) + Info(46.0) + tracks + Tags() +
                          cluster + Cues(clusterAt);
    const Bytes expected = H(kEbmlMatroska) + H("18 53 80 67") + Size8(segment.size()) + segment;
    EXPECT_EQ(file.size(), expected.size());
    EXPECT_EQ(file, expected);
    EXPECT_EQ(data + cuesAt + 56, file.size());
    // The video entry: 83 + the id + 3 + the record; the record is 11 + SPS + PPS.
    EXPECT_EQ(kRecord.size(), 11 + kSps.size() + kPps.size());
    EXPECT_EQ(VideoEntry(1, "V_MPEG4/ISO/AVC", 40000000, kRecord, 320, 240).size(),
              9 + 83 + 15 + 3 + kRecord.size());
    EXPECT_EQ(AudioEntry(2, "A_AAC", H("12 10"), 2, 44100.0).size(), 9 + 42 + 5 + 3 + 2);
    EXPECT_EQ(file_.WriteError(), 0);
}

// Runs one packet through each container and codec pair and checks the header, the codec names and
// whether private data is there. Only the VP8 and VP9 rows expect none, although all rows get the
// same frame with parameter sets in it.
TEST_F(MatroskaWriter, WebmHeaderAndTheCodecIds)
{
    const struct
    {
        int32_t container;
        uint32_t video, audio;
        const char* videoId;
        const char* audioId;
    } rows[] = {
        {kContainerWebm, kVideoCodecVp8, kAudioCodecVorbis, "V_VP8", "A_VORBIS"},
        {kContainerWebm, kVideoCodecVp9, kAudioCodecVorbis, "V_VP9", "A_VORBIS"},
        {kContainerMatroska, kVideoCodecMpeg4, kAudioCodecMp3, "V_MPEG4/ISO/ASP", "A_MPEG/L3"},
        {kContainerMatroska, 10, kAudioCodecAac, "V_MPEG4/ISO/ASP", "A_AAC"},
        {kContainerMatroska, kVideoCodecAv1, kAudioCodecAac, "V_AV1", "A_AAC"},
        {kContainerMatroska, kVideoCodecHevc, kAudioCodecAac, "V_MPEGH/ISO/HEVC", "A_AAC"},
    };
    for (const auto& row : rows) {
        settings_.containerType = row.container;
        settings_.general.videoCodec = row.video;
        settings_.general.audioCodec = row.audio;
        LMatroskaMuxer* w = Make();
        w->SetVideoTrack(0, 64, 48, 1, 30);
        w->SetAudioTrack(1, 1, 48000);
        ASSERT_TRUE(w->Start());
        // A VP8 or VP9 key frame is never read for parameter sets.
        const Bytes frame = H("00 00 00 01") + kSps + H("00 00 00 01") + kPps + H("00 00 01 65 88");
        ASSERT_TRUE(w->WritePacket(Packet(0, frame), 0));
        const Bytes file = Complete();
        const Bytes ebml = H(row.container == kContainerWebm ? kEbmlWebm : kEbmlMatroska);
        EXPECT_EQ(file.substr(0, ebml.size()), ebml) << row.videoId;
        const bool hasRecord = row.video != kVideoCodecVp8 && row.video != kVideoCodecVp9;
        // 33333333 is a thirtieth of a second in nanoseconds with the fraction cut off.
        const Bytes tracksBody = VideoEntry(1, row.videoId, 33333333, hasRecord ? kRecord : "", 64, 48) +
                                 AudioEntry(2, row.audioId, "", 1, 48000.0);
        // The tracks follow the seek head (124), the Void (10) and Info (76). With the WebM header
        // that is 43 + 12 + 210 = 265, and 269 with the Matroska one.
        const uint64_t tracksAt = ebml.size() + 12 + 124 + 10 + 76;
        EXPECT_EQ(file.substr(tracksAt, 12 + tracksBody.size()),
                  H("16 54 AE 6B") + Size8(tracksBody.size()) + tracksBody)
            << row.videoId;
    }
}

// One packet per time; the cluster each block went into, by its time code.
std::vector<uint64_t> ClusterTimes(const Bytes& file)
{
    std::vector<uint64_t> times;
    // Finds clusters by their id alone, so it relies on payloads that do not contain those four
    // bytes. The time value is 14 bytes in: 12 of header and 2 for the time element's id and size.
    for (size_t at = file.find(H("1F 43 B6 75")); at != Bytes::npos; at = file.find(H("1F 43 B6 75"), at + 1))
        times.push_back(BE64(file, at + 14));
    return times;
}

// The expected lists fit a limit that moves on by 5000 with each new cluster and does not jump to
// the packet's time. After 0 the limit is 5000, so 12000 opens a cluster; the limit is then 10000,
// so 12040 opens another; then 15000, and 12080 stays. For the same reason 7040 opens a second
// cluster right after 7000.
TEST_F(MatroskaWriter, ClustersOpenAtMultiplesOfFiveSeconds)
{
    const struct
    {
        std::vector<int64_t> ms;
        std::vector<uint64_t> clusters;
    } rows[] = {
        {{0, 12000, 12040, 12080}, {0, 12000, 12040}},
        {{0, 4999, 5000, 9999, 10000}, {0, 5000, 10000}},
        {{0, 40, 80}, {0}},
        {{7000, 7040}, {7000, 7040}},
    };
    for (const auto& row : rows) {
        settings_.general.videoCodec = kVideoCodecVp8;
        LMatroskaMuxer* w = Make();
        w->SetVideoTrack(0, 64, 48, 1, 25);
        ASSERT_TRUE(w->Start());
        for (int64_t ms : row.ms)
            ASSERT_TRUE(w->WritePacket(Packet(ms, H("9D 01 2A")), 0));
        const Bytes file = Complete();
        EXPECT_EQ(ClusterTimes(file), row.clusters) << row.ms.size();
        // Every cluster's size reaches the next cluster (or the cues).
        std::vector<size_t> starts;
        // Collects the clusters' offsets and adds the cues as an end mark, so that the last
        // cluster is checked like the others. The mask removes the length marker, and 12 is the
        // header that the size does not count.
        for (size_t at = file.find(H("1F 43 B6 75")); at != Bytes::npos;
             at = file.find(H("1F 43 B6 75"), at + 1))
            starts.push_back(at);
        starts.push_back(file.find(H("1C 53 BB 6B"), starts.back()));
        for (size_t i = 0; i + 1 < starts.size(); ++i)
            EXPECT_EQ(BE64(file, starts[i] + 4) & 0x00FFFFFFFFFFFFFFull, starts[i + 1] - starts[i] - 12);
        // The duration is the largest block time.
        EXPECT_EQ(file.substr(47 + 12 + 134 + 68, 8), F64(double(row.ms.back())));
    }
}

// Packets without a time get one from their count and the frame duration. At 1001/30000 the exact
// times 33.4, 66.7 and 100.1 ms are written as 34, 67 and 101. A duration set by the caller
// replaces the largest block time in the header.
TEST_F(MatroskaWriter, BlockTimesWithoutStampsAndAGivenDuration)
{
    const struct
    {
        int32_t num, den;
        int64_t duration; // 0: none given
        std::vector<uint64_t> relative;
        double written;
    } rows[] = {
        {1, 25, 0, {0, 40, 80, 120}, 120.0},
        {1001, 30000, 0, {0, 34, 67, 101}, 101.0}, // rounded up
        {1, 0, 0, {0, 42, 84, 125}, 125.0},        // no frame duration: 24 a second
        {1, 25, 9000, {0, 40, 80, 120}, 9000.0},
    };
    for (const auto& row : rows) {
        settings_.general.videoCodec = kVideoCodecVp9;
        LMatroskaMuxer* w = Make();
        w->SetVideoTrack(0, 64, 48, row.num, row.den);
        ASSERT_TRUE(w->Start());
        if (row.duration)
            w->SetDuration(row.duration);
        for (int i = 0; i < 4; ++i) {
            LMediaPacket p = Packet(0, H("82 49 83"), i == 0);
            // Packet fills in a time, so both stamps are overwritten to make the packet one
            // without a time.
            p.pts = p.dts = kNoPacketTime;
            ASSERT_TRUE(w->WritePacket(p, 0));
        }
        const Bytes file = Complete();
        std::vector<uint64_t> relative;
        // The pattern is a whole block header up to the time: a payload of 3 plus 4 gives size 7,
        // and 0x81 is track 1. The next two bytes are the time in the cluster, which starts at 0,
        // so they are also the time in the file.
        for (size_t at = file.find(H("A3 20 00 07 81")); at != Bytes::npos;
             at = file.find(H("A3 20 00 07 81"), at + 1))
            relative.push_back(uint64_t(uint8_t(file[at + 5])) << 8 | uint8_t(file[at + 6]));
        EXPECT_EQ(relative, row.relative) << row.den;
        EXPECT_EQ(file.substr(47 + 12 + 134 + 68, 8), F64(row.written)) << row.den;
    }
}

// With no video track there is no picture to wait for, so the first sound packet opens the cluster
// at once. A second audio track is refused with -1 and leaves the first one in place.
TEST_F(MatroskaWriter, AnAudioOnlyFileStartsAtItsFirstPacket)
{
    LMatroskaMuxer* w = Make();
    ASSERT_EQ(AddMatroskaAudioTrack(w, 48000, 2), 0);
    ASSERT_EQ(AddMatroskaAudioTrack(w, 48000, 2), -1);
    ASSERT_TRUE(w->Start());
    ASSERT_TRUE(w->WritePacket(Packet(0, H("21 00")), 0));
    EXPECT_EQ(w->ClustersStarted(), 1u);
    EXPECT_FALSE(w->WritePacket(Packet(0, H("21 00")), 1)); // no such track
    const Bytes file = Complete();
    const Bytes tracksBody = AudioEntry(1, "A_AAC", "", 2, 48000.0);
    EXPECT_EQ(file.substr(47 + 12 + 210, 12 + tracksBody.size()),
              H("16 54 AE 6B") + Size8(tracksBody.size()) + tracksBody);
}

// Covers both sides of the size limits: private data past the 126 bytes of the one-byte form, and
// two blocks that differ by one byte at the edge of the three-byte form.
TEST_F(MatroskaWriter, LongPrivateDataAndLargeBlocksTakeTheEightByteSize)
{
    // An SPS of 140 bytes: the record passes 126 bytes.
    const Bytes sps = H("67 64 00 1F") + Bytes(136, char(0x5A));
    const Bytes record = H("01 64 00 1F FF E1 00 8C") + sps + H("01 00 04") + kPps;
    ASSERT_EQ(record.size(), 11u + 140 + 4);
    const Bytes audioConfig(130, char(0x11));
    // With the four header bytes the sizes become 2^21 - 2 and 2^21 - 1. The second would be all
    // ones in the three-byte form, which is reserved for an unknown size, so it has to move to
    // eight bytes.
    const uint32_t sizes[] = {(1u << 21) - 6, (1u << 21) - 5};
    LMatroskaMuxer* w = Make();
    w->SetVideoTrack(0, 64, 48, 1, 25);
    w->SetAudioTrack(1, 2, 44100);
    w->SetVideoCodecData(reinterpret_cast<const uint8_t*>(record.data()), record.size());
    w->SetAudioCodecData(reinterpret_cast<const uint8_t*>(audioConfig.data()), audioConfig.size());
    ASSERT_TRUE(w->Start());
    ASSERT_TRUE(w->CodecDataReady());
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(w->WritePacket(Packet(i * 40, Bytes(sizes[i], char(0x41))), 0));
    const Bytes file = Complete();

    // Written out here because VideoEntry knows only the one-byte size. The private data's header
    // is now 2 + 8 = 10 bytes instead of 3, and the whole body is 83 + 15 + 10 + 155 = 263.
    const Bytes videoBody = H("D7 81 01 73 C5 81 01 83 81 01 9C 81 00 23 E3 83 88") + U64(40000000) +
                            H("22 B5 9C 88") + "und" + Bytes(5, '\0') + H("86 8F") + "V_MPEG4/ISO/AVC" +
                            H("63 A2") + Size8(record.size()) + record + H("E0 AA B0 88") + U64(64) +
                            H("BA 88") + U64(48) + H("54 B0 88") + U64(64) + H("54 BA 88") + U64(48);
    EXPECT_EQ(videoBody.size(), 83u + 15 + 10 + record.size());
    const Bytes audioBody = H("D7 81 02 73 C5 81 02 83 81 02 9C 81 00 22 B5 9C 88") + "und" + Bytes(5, '\0') +
                            H("86 85") + "A_AAC" + H("63 A2") + Size8(audioConfig.size()) + audioConfig +
                            H("E1 8D 9F 81 02 B5 88") + F64(44100.0);
    const Bytes tracksBody =
        H("AE") + Size8(videoBody.size()) + videoBody + H("AE") + Size8(audioBody.size()) + audioBody;
    const uint64_t tracksAt = 47 + 12 + 210;
    EXPECT_EQ(file.substr(tracksAt, 12 + tracksBody.size()),
              H("16 54 AE 6B") + Size8(tracksBody.size()) + tracksBody);

    // The first block keeps the three-byte size; the second cannot.
    const uint64_t cluster = tracksAt + 12 + tracksBody.size() + 59;
    ASSERT_EQ(file.substr(cluster, 4), H("1F 43 B6 75"));
    const uint64_t first = cluster + 22;
    // 3F FF FE is the marker 0x20 over 0x1FFFFE, the largest size this form can carry.
    EXPECT_EQ(file.substr(first, 8), H("A3 3F FF FE 81 00 00 80"));
    const uint64_t second = first + 8 + sizes[0];
    // The longer size makes this header 1 + 8 + 4 = 13 bytes. 00 28 is the second picture's time
    // of 40 ms.
    EXPECT_EQ(file.substr(second, 13), H("A3") + Size8(sizes[1] + 4) + H("81 00 28 80"));
    // The cluster's size must include the longer header: 10 for the time, then 8 and 13 for the
    // two headers, and the two payloads.
    EXPECT_EQ(BE64(file, cluster + 4) & 0x00FFFFFFFFFFFFFFull, 10u + 8 + sizes[0] + 13 + sizes[1]);
    EXPECT_EQ(file.find(H("1C 53 BB 6B"), second), second + 13 + sizes[1]);
}

// The data may be a ready record or units behind start codes, and both must give the same record.
// Other units, such as the 09 and 65 ones in the third row, are passed over. Wherever no record
// can be built, CodecDataReady is false and the record is empty.
TEST_F(MatroskaWriter, ParameterSetsFromRecordsAndStartCodes)
{
    const struct
    {
        Bytes data;
        Bytes record; // "" when not ready
    } rows[] = {
        {kRecord, kRecord},
        {H("00 00 00 01") + kSps + H("00 00 00 01") + kPps, kRecord},
        {H("00 00 01 09 10 00 00 01") + kSps + H("00 00 01") + kPps + H("00 00 01 65 88"), kRecord},
        // The reserved bits of the length-size and count bytes are set.
        {H("01 4D 40 1E 03 01 00 0C") + kSps + H("01 00 04") + kPps,
         H("01 4D 40 1E FF E1 00 0C") + kSps + H("01 00 04") + kPps},
        {H("01 4D 40 1E FD E1 00 0C") + kSps + H("01 00 04") + kPps, ""}, // not a record, no start code
        {H("01 64 00 1F FF E1 00 0C") + kSps + H("01 00"), ""},           // picture set cut short
        {H("01 64 00 1F FF E1 00"), ""},                                  // too short for the SPS length
        {H("00 00 00 01") + kSps, ""},                                    // no picture set
        {H("00 00 00 01") + kPps, ""},                                    // no sequence set
        {H("AB CD EF 01 02 03"), ""},
    };
    for (const auto& row : rows) {
        LMatroskaMuxer* w = Make();
        w->SetVideoTrack(0, 64, 48, 1, 25);
        w->SetVideoCodecData(reinterpret_cast<const uint8_t*>(row.data.data()), row.data.size());
        EXPECT_EQ(w->CodecDataReady(), !row.record.empty());
        const std::vector<uint8_t> got = w->AvcConfigurationRecord();
        EXPECT_EQ(Bytes(got.begin(), got.end()), row.record);
    }
    // Data that comes after the track description does not reach the file.
    LMatroskaMuxer* w = Make();
    w->SetVideoTrack(0, 64, 48, 1, 25);
    ASSERT_TRUE(w->Start());
    // The first packet causes the track description to be written, and this picture carries no
    // parameter sets. The private data element is therefore left out, and the record set next
    // comes too late.
    ASSERT_TRUE(w->WritePacket(Packet(0, H("65 88 84"), true), 0));
    w->SetVideoCodecData(reinterpret_cast<const uint8_t*>(kRecord.data()), kRecord.size());
    const Bytes file = Complete();
    EXPECT_EQ(file.find(H("63 A2")), Bytes::npos);
}

// Finish must complete the file by itself, and the destructor that runs later must not add or
// change a byte. The second half does the same for a file without packets.
TEST_F(MatroskaWriter, FinishPatchesOnceAndAnEmptyFileStaysReadable)
{
    LMatroskaMuxer* w = Make();
    w->SetVideoTrack(0, 64, 48, 1, 25);
    w->SetAudioTrack(1, 2, 44100);
    ASSERT_TRUE(w->Start());
    // Sound whose picture never comes is still written at the end.
    ASSERT_TRUE(w->WritePacket(Packet(0, H("21 10 05")), 1));
    w->Finish();
    const Bytes finished = ReadAll(path_);
    EXPECT_FALSE(w->WritePacket(Packet(0, H("21 10 05")), 1));
    const Bytes file = Complete();
    EXPECT_EQ(file, finished);
    EXPECT_NE(file.find(Block(2, 0, true, H("21 10 05"))), Bytes::npos);
    EXPECT_EQ(ClusterTimes(file).size(), 1u);
    // The segment's size counts what follows the first 59 bytes: the 47-byte header and the
    // segment's own id and size.
    EXPECT_EQ(BE64(file, 47 + 4) & 0x00FFFFFFFFFFFFFFull, file.size() - 59);

    // No packet at all: tracks but no cluster, and no cue entry pointing nowhere.
    w = Make("empty.mkv");
    w->SetVideoTrack(0, 64, 48, 1, 25);
    ASSERT_TRUE(w->Start());
    const Bytes empty = Complete();
    // The search starts after the seek head, so that it looks for the cues element itself and not
    // for its id among the targets.
    EXPECT_EQ(empty.find(H("1C 53 BB 6B"), 59 + 124), Bytes::npos);
    // The fourth seek entry is replaced by a Void of the same 28 bytes, 1 + 8 + 19. Everything
    // behind it keeps its place, and the three other positions stay right.
    EXPECT_EQ(empty.substr(59 + 12 + 3 * 28, 9), H("EC") + Size8(19));
    EXPECT_EQ(BE64(empty, 47 + 4) & 0x00FFFFFFFFFFFFFFull, empty.size() - 59);
    const std::string info = ToolOutput({"mkvinfo", path_});
    EXPECT_NE(info.find("Track type: video"), std::string::npos) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
}

// The inner scopes set the order: the muxer is destroyed first and must leave the byte count at 0,
// then the file object, and only then is the directory checked for leftovers.
TEST_F(MatroskaWriter, AWriterNeverStartedWritesNothing)
{
    {
        LMediaOutputFile file;
        const std::string path = dir_ + "/never.mkv";
        ASSERT_TRUE(file.Open(path.c_str()));
        {
            LMatroskaMuxer w(&file, &settings_);
            w.SetVideoTrack(0, 64, 48, 1, 25);
            EXPECT_FALSE(w.WritePacket(Packet(0, H("65 88")), 0));
        }
        EXPECT_EQ(file.BytesWritten(), 0u);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 0);
}

// ---- Real streams ---------------------------------------------------------

// The last field of each line of ffmpeg's frame hashes: the pictures in order.
std::vector<std::string> PictureHashes(const std::string& path)
{
    std::vector<std::string> hashes;
    std::istringstream lines(
        RunToolCapture({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-f", "framemd5", "-"}).out);
    // Lines that start with # are the listing's header. The hash is taken without the columns
    // before it, since times and time base differ between a raw stream and a container.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            hashes.push_back(line.substr(line.rfind(' ') + 1));
    return hashes;
}

// Adds six seconds of encoded test picture and tone to the fixture. The streams are made in the
// test's own directory and disappear with it.
class MatroskaRealStreams : public MatroskaWriter
{
protected:
    void SetUp() override
    {
        MatroskaWriter::SetUp();
        const std::string h264 = dir_ + "/v.h264", aac = dir_ + "/a.aac";
        // Without B-pictures, decode and presentation order are the same, which the Packet helper
        // needs. A key frame each 25 pictures puts one exactly at 5000 ms, where a new cluster is
        // due.
        ASSERT_TRUE(RunTool({"ffmpeg",    "-v",      "error",  "-y",
                             "-f",        "lavfi",   "-i",     "testsrc=size=160x120:rate=25",
                             "-frames:v", "150",     "-c:v",   "libx264",
                             "-bf",       "0",       "-g",     "25",
                             "-pix_fmt",  "yuv420p", "-bsf:v", "h264_mp4toannexb",
                             "-f",        "h264",    h264}));
        ASSERT_TRUE(RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                             "sine=frequency=440:sample_rate=44100:duration=6", "-ac", "2", "-c:a", "aac",
                             "-b:a", "96k", "-f", "adts", aac}));
        video_ = SplitH264(ReadAll(h264));
        audio_ = SplitAdts(ReadAll(aac));
        ASSERT_EQ(video_.pictures.size(), 150u);
        // Six seconds at 44,100 Hz in frames of 1024 samples are about 258 frames. The bound is
        // loose because the encoder may add some.
        ASSERT_GT(audio_.frames.size(), 250u);
    }
    H264Stream video_;
    AacStream audio_;
};

TEST_F(MatroskaRealStreams, H264AndAacFileReadsAndDecodesCleanly)
{
    // Start-code pictures: the first key frame gives the configuration record.
    LMatroskaMuxer* w = Make();
    ASSERT_EQ(AddMatroskaVideoTrack(w, 160, 120, 25.0), 0);
    ASSERT_EQ(AddMatroskaAudioTrack(w, 44100, 2), 1);
    w->SetAudioCodecData(reinterpret_cast<const uint8_t*>(audio_.config.data()), audio_.config.size());
    ASSERT_TRUE(w->Start());
    size_t a = 0;
    // Sound times count samples: frame i starts at i x 1024 in units of 1/44100 s. The muxer does
    // the conversion to milliseconds.
    auto sound = [&](size_t i) { return Packet(int64_t(i) * 1024, audio_.frames[i], true, 44100); };
    // The sound leads by a few packets, as an encoder's delay makes it.
    for (; a < 5; ++a)
        ASSERT_TRUE(w->WritePacket(sound(a), 1));
    for (size_t v = 0; v < video_.annexB.size(); ++v) {
        const int64_t ms = int64_t(v) * 40;
        // Sends the sound that starts no later than this picture. At 40 ms that is up to frame 1
        // (23 ms), and frame 2 (46 ms) waits for the next picture. The first five frames have gone
        // out already, so the loop adds nothing until the pictures catch up.
        for (; a < audio_.frames.size() && int64_t(a) * 1024 * 1000 / 44100 <= ms; ++a)
            ASSERT_TRUE(w->WritePacket(sound(a), 1));
        ASSERT_TRUE(w->WritePacket(Packet(ms, video_.annexB[v], video_.keys[v]), 0));
    }
    for (; a < audio_.frames.size(); ++a)
        ASSERT_TRUE(w->WritePacket(sound(a), 1));
    EXPECT_EQ(w->ClustersStarted(), 2u); // 0 and 5000 ms; the video ends at 5960
    muxer_.reset();
    EXPECT_EQ(file_.WriteError(), 0);
    const std::string made = path_;
    testfonts::KeepCopy(made, "mkv_h264_aac.mkv");

    const std::string info = ToolOutput({"mkvinfo", made});
    size_t tracks = 0;
    for (size_t at = info.find("+ Track\n"); at != std::string::npos; at = info.find("+ Track\n", at + 1))
        ++tracks;
    EXPECT_EQ(tracks, 2u) << info;
    EXPECT_NE(info.find("Codec ID: V_MPEG4/ISO/AVC"), std::string::npos);
    // SPS and PPS of the first key frame, without their start codes and trailing zeros.
    size_t record = 11;
    for (const NalSpan& n : SplitNals(video_.annexB[0]))
        if (n.type == 7 || n.type == 8) {
            size_t end = n.end;
            while (end > n.begin && video_.annexB[0][end - 1] == 0)
                --end;
            record += end - n.begin;
        }
    EXPECT_NE(info.find("Codec's private data: size " + std::to_string(record) + " (H.264"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("Codec ID: A_AAC"), std::string::npos);
    // At the error level ffmpeg prints nothing when the whole file decodes, so an empty output is
    // the check.
    EXPECT_EQ(ToolOutput({"ffmpeg", "-v", "error", "-i", made, "-f", "null", "-"}), "");
    const std::string probe = ToolOutput({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                                          "stream=codec_name,nb_read_packets", "-of", "csv=p=0", made});
    EXPECT_EQ(probe, "h264,150\naac," + std::to_string(audio_.frames.size()) + "\n");
    // Pictures decode to what the encoder made.
    EXPECT_EQ(PictureHashes(made), PictureHashes(dir_ + "/v.h264"));
}

} // namespace
