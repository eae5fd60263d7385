// The AVI writer: its header area and rewritten headers, the legacy and
// OpenDML indexes of a file that ends in its first RIFF, empty frames, pad
// bytes, MP3 in fixed blocks, and a file of real H.264 and MP3 packets read
// back by ffprobe and decoded by ffmpeg (a copy kept for a person).

#include "video/mux/avi_muxer.h"

#include "pinned_fonts.h"
#include "run_tool.h"
#include "video/mux/mux_test_streams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace muxtest;

// The bytes go through uint8_t first because char may be signed, and a byte such as 0xAC would
// otherwise spread its sign over the higher ones.
uint32_t LE32(const Bytes& b, uint64_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t LE16(const Bytes& b, uint64_t at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

uint64_t LE64(const Bytes& b, uint64_t at)
{
    return LE32(b, at) | uint64_t(LE32(b, at + 4)) << 32;
}

// With the default den, pts counts milliseconds; sound packets pass their sample rate and count
// samples. A size of 0 gives an empty packet, which some tests send as it is and others fill
// afterwards.
LMediaPacket Packet(int64_t pts, uint32_t size, bool key = true, int32_t den = 1000, char fill = 'v')
{
    LMediaPacket p;
    p.pts = p.dts = pts;
    p.timeNum = 1;
    p.timeDen = den;
    p.flags = key ? kPacketKeyFrame : 0;
    p.data.assign(size, uint8_t(fill));
    return p;
}

// Here at is the file position of the chunk's header, so its data starts at + 8, and size leaves
// out the pad byte.
struct Chunk
{
    std::string id;
    uint64_t at;
    uint32_t size;
};

// The chunks of a "movi" list, in order.
std::vector<Chunk> MoviChunks(const Bytes& b, uint64_t from, uint64_t to)
{
    std::vector<Chunk> out;
    // Needs room for a whole chunk header, so the walk ends at the list's end or on a trailing
    // scrap shorter than 8 bytes.
    while (from + 8 <= to) {
        const uint32_t size = LE32(b, from + 4);
        out.push_back({b.substr(from, 4), from, size});
        // Chunks start on even positions: one of 101 bytes moves the walk on by 8 + 101 + 1 = 110.
        from += 8 + size + (size & 1);
    }
    return out;
}

// The muxer keeps a pointer to file_ and finishes the file when it is destroyed. It is therefore
// declared after file_, and the methods reset it before they reopen, read or delete anything.
class AviWriter : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/aviwriter-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        muxer_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // Returns a muxer that is set up but not started, so a test can still look at it before
    // calling Start. The pointer is good until the next Make or Complete.
    LAviMuxer* Make(bool audio, double rate = 30.0, const char* name = "out.avi")
    {
        muxer_.reset();
        path_ = dir_ + "/" + name;
        EXPECT_TRUE(file_.Open(path_.c_str()));
        muxer_ = std::make_unique<LAviMuxer>(&file_);
        EXPECT_TRUE(SetUpAviVideo(muxer_.get(), 160, 120, 160 * 120 * 3 / 2, rate));
        if (audio)
            EXPECT_EQ(SetUpAviMp3Audio(muxer_.get(), 44100, 2, 192), 1);
        return muxer_.get();
    }
    // Destroying the muxer writes the staged sound, the last indexes and the final header values,
    // so the bytes are read only after that. Pointers from Make are dead from here on.
    Bytes Complete()
    {
        muxer_.reset();
        return ReadAll(path_);
    }
    std::string dir_, path_;
    LMediaOutputFile file_;
    std::unique_ptr<LAviMuxer> muxer_;
};

TEST_F(AviWriter, SetUpFiguresForVideoAndMp3)
{
    // Durations are in units of 100 ns, rounded to the nearest: 1001 / 30000 s is 333,666.7 units
    // and gives 333667. Rates below one frame a second swap the roles, so 0.5 becomes scale 2 over
    // rate 1.
    const struct
    {
        double rate;
        uint32_t scale, timeRate;
        uint64_t duration;
    } rows[] = {
        {30.0, 1, 30, 333333},
        {25.0, 1, 25, 400000},
        {30000.0 / 1001, 1001, 30000, 333667},
        {0.5, 2, 1, 20000000},
    };
    for (const auto& row : rows) {
        LMediaOutputFile file;
        LAviMuxer w(&file);
        ASSERT_TRUE(SetUpAviVideo(&w, 1279, 719, 0, row.rate));
        EXPECT_EQ(w.VideoScale(), row.scale) << row.rate;
        EXPECT_EQ(w.VideoRate(), row.timeRate) << row.rate;
        EXPECT_EQ(w.FrameDuration(), row.duration) << row.rate;
        EXPECT_TRUE(w.IsReady());
        // The odd 1279 x 719 is rounded up to even: 00 05 is 1280 and D0 02 is 720, both low byte
        // first.
        EXPECT_EQ(H("28 00 00 00 00 05 00 00 D0 02 00 00 01 00 0C 00") + "H264" + Bytes(20, '\0'),
                  Bytes(w.VideoFormat().begin(), w.VideoFormat().end()));
        EXPECT_FALSE(SetUpAviVideo(&w, 64, 48, 0, row.rate)) << "ready already";
    }
    LMediaOutputFile file;
    LAviMuxer slow(&file);
    // A rate too low to accept leaves the muxer not ready, as if the call had not been made.
    EXPECT_FALSE(SetUpAviVideo(&slow, 64, 48, 0, 0.009));
    EXPECT_FALSE(slow.IsReady());

    // 44.1 kHz stereo at 192 kbit/s: 24,000 bytes a second, blocks of 626.
    const std::vector<uint8_t> mp3 = MakeAviMp3Format(2, 44100, 192);
    // 44 AC is 44,100, C0 5D is 24,000 and 72 02 is 626, the whole part of 144 * 192,000 / 44,100.
    // The block align of 1 makes one byte the unit of length for this stream.
    EXPECT_EQ(Bytes(mp3.begin(), mp3.end()),
              H("55 00 02 00 44 AC 00 00 C0 5D 00 00 01 00 00 00 0C 00 01 00 04 00 00 00 72 02 01 00 00 00"));
    LAviMuxer w(&file);
    // A rate of 0 is refused without using up the one set-up that is allowed, so the next call
    // still succeeds and only the one after it fails.
    EXPECT_EQ(SetUpAviMp3Audio(&w, 0, 2, 192), -1);
    EXPECT_EQ(SetUpAviMp3Audio(&w, 44100, 2, 192), 1);
    EXPECT_EQ(SetUpAviMp3Audio(&w, 44100, 2, 192), -1);
}

// Two pictures and 1,300 bytes of sound give a file small enough to check field by field. The
// expected positions are worked out from the header layout, while those inside movi come from the
// chunks found by MoviChunks.
TEST_F(AviWriter, SmallFileHeadersAndIndexes)
{
    LAviMuxer* w = Make(true);
    // The headers end at 32,390 and the last 12 bytes are the header of the movi list, so the
    // first chunk starts exactly at area.
    const uint32_t area = 32350 + 40 + 12;
    EXPECT_EQ(w->HeaderAreaSize(), area);
    ASSERT_TRUE(w->Start());
    EXPECT_FALSE(w->Start());
    EXPECT_EQ(w->Position(), area);
    ASSERT_TRUE(w->WritePacket(Packet(0, 101, true), 0));
    ASSERT_TRUE(w->WritePacket(Packet(0, 1000, true, 44100, 'a'), 1)); // one block of 626, 374 staged
    ASSERT_TRUE(w->WritePacket(Packet(33, 50, false), 0));
    // The 374 bytes staged and 300 new ones make 674: a block of 626 goes out and 48 stay staged
    // until the muxer is destroyed.
    ASSERT_TRUE(w->WritePacket(Packet(1152, 300, true, 44100, 'b'), 1)); // completes the second block
    // An empty picture packet is accepted, but adds neither a chunk nor a frame: the counts below
    // stay at 2.
    EXPECT_TRUE(w->WritePacket(Packet(66, 0), 0));                       // nothing
    EXPECT_FALSE(w->WritePacket(Packet(66, 10), 2));
    const Bytes file = Complete();

    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(LE32(file, 4), file.size() - 8);
    EXPECT_EQ(file.substr(8, 8), "AVI LIST");
    EXPECT_EQ(file.substr(20, 4), "hdrl");
    // The hdrl size counts from position 20 and stops before the 12 bytes of the movi list header:
    // area - 20 - 12.
    EXPECT_EQ(LE32(file, 16), area - 32);
    // avih
    EXPECT_EQ(file.substr(24, 8), "avih" + H("38 00 00 00"));
    const uint32_t avih[] = {33333, 0, 2, 0x00010810, 0, 0, 2, 0x100000, 160, 120, 0, 0, 0, 0};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(LE32(file, 32 + 4 * i), avih[i]) << "avih field " << i;
    // The picture stream.
    EXPECT_EQ(file.substr(88, 12), "LIST" + H("14 3F 00 00") + "strl"); // 16,108 + 40
    EXPECT_EQ(file.substr(100, 12), "strh" + H("38 00 00 00") + "vids");
    EXPECT_EQ(file.substr(112, 4), "H264");
    EXPECT_EQ(LE32(file, 128), 1u);           // scale
    EXPECT_EQ(LE32(file, 132), 30u);          // rate
    EXPECT_EQ(LE32(file, 140), 2u);           // frames
    EXPECT_EQ(LE32(file, 144), 101u + 8 + 1); // largest chunk with its pad
    EXPECT_EQ(file.substr(164, 8), "strf" + H("28 00 00 00"));
    // In a file that ends in its first RIFF the reserved super index keeps the name JUNK, so
    // readers pass over it and use idx1. Its size is 24 bytes of fields and 1,000 entries of 16.
    EXPECT_EQ(file.substr(212, 4), "JUNK");
    EXPECT_EQ(LE32(file, 216), 16024u);
    // Four 32-bit words per entry, index type 0 (an index of indexes), one entry in use, and the
    // chunk id it covers.
    EXPECT_EQ(file.substr(220, 12), H("04 00 00 00 01 00 00 00") + "00dc");
    const uint64_t audioList = 212 + 32 + 16000;
    EXPECT_EQ(file.substr(audioList, 12), "LIST" + H("0A 3F 00 00") + "strl"); // 16,126 + 12
    EXPECT_EQ(file.substr(audioList + 12, 12), "strh" + H("38 00 00 00") + "auds");
    const uint64_t strh = audioList + 20;
    EXPECT_EQ(LE32(file, strh + 20), 1u);     // scale = block align
    EXPECT_EQ(LE32(file, strh + 24), 24000u); // rate = bytes a second
    // Length: three blocks of bytes, the last one the staged rest written at the end.
    EXPECT_EQ(LE32(file, strh + 32), 1300u);
    EXPECT_EQ(LE32(file, strh + 36), 626u + 8);
    EXPECT_EQ(LE32(file, strh + 40), 0u);
    EXPECT_EQ(LE32(file, strh + 44), 1u);
    EXPECT_EQ(file.substr(strh + 56, 8), "strf" + H("1E 00 00 00"));
    EXPECT_EQ(file.substr(strh + 64, 30),
              Bytes(reinterpret_cast<const char*>(MakeAviMp3Format(2, 44100, 192).data()), 30));
    // The strh data takes 56 bytes, the strf header 8 and the MP3 format 30, which makes 94.
    const uint64_t audioIndex = strh + 94;
    EXPECT_EQ(file.substr(audioIndex, 4), "JUNK");
    EXPECT_EQ(file.substr(audioIndex + 16, 4), "01wb");
    EXPECT_EQ(audioIndex + 32 + 16000 + 12, uint64_t(area));

    // movi: the LIST size excludes idx1.
    const uint64_t movi = area - 12;
    EXPECT_EQ(file.substr(movi, 4), "LIST");
    EXPECT_EQ(file.substr(movi + 8, 4), "movi");
    const uint64_t moviEnd = movi + 8 + LE32(file, movi + 4);
    const std::vector<Chunk> chunks = MoviChunks(file, area, moviEnd);
    std::vector<std::string> ids;
    for (const Chunk& c : chunks)
        ids.push_back(c.id);
    // The order at the end shows how the file is closed: the staged sound goes out first, then the
    // standard index of the pictures, then that of the sound.
    EXPECT_EQ(ids, (std::vector<std::string>{"00dc", "01wb", "00dc", "01wb", "01wb", "JUNK", "JUNK"}));
    EXPECT_EQ(chunks[0].size, 101u);
    EXPECT_EQ(file[chunks[0].at + 8 + 101], '\0') << "pad byte";
    EXPECT_EQ(chunks[1].size, 626u);
    EXPECT_EQ(file.substr(chunks[1].at + 8, 626), Bytes(626, 'a'));
    EXPECT_EQ(file.substr(chunks[3].at + 8, 626), Bytes(374, 'a') + Bytes(252, 'b'));
    EXPECT_EQ(chunks[4].size, 48u);
    EXPECT_EQ(file.substr(chunks[4].at + 8, 48), Bytes(48, 'b'));
    // The standard indexes, renamed: cb, type 1, their entries and base.
    EXPECT_EQ(chunks[5].size, 24u + 8 * 2);
    EXPECT_EQ(file.substr(chunks[5].at + 8, 12), H("02 00 00 01 02 00 00 00") + "00dc");
    // The base is the position of the first chunk's header, and entries point at data. The first
    // offset is therefore 8, and the second is the distance between the two chunks plus 8.
    EXPECT_EQ(LE64(file, chunks[5].at + 20), chunks[0].at);
    EXPECT_EQ(LE32(file, chunks[5].at + 32), 8u);
    EXPECT_EQ(LE32(file, chunks[5].at + 36), 101u);
    EXPECT_EQ(LE32(file, chunks[5].at + 40), uint32_t(chunks[2].at - chunks[0].at + 8));
    // The top bit of an entry's size marks a picture that is not a key frame; the real size is in
    // the lower 31 bits.
    EXPECT_EQ(LE32(file, chunks[5].at + 44), 0x80000000u | 50);
    EXPECT_EQ(chunks[6].size, 24u + 8 * 3);
    // The super index entries still point at them.
    EXPECT_EQ(LE64(file, 244), chunks[5].at);
    EXPECT_EQ(LE32(file, 252), 32u + 16);
    EXPECT_EQ(LE32(file, 256), 2u);
    EXPECT_EQ(LE64(file, audioIndex + 32), chunks[6].at);
    EXPECT_EQ(LE32(file, audioIndex + 32 + 12), 1300u); // bytes / block align

    // idx1: absolute chunk positions, key frames and every sound chunk flagged.
    ASSERT_EQ(file.substr(moviEnd, 4), "idx1");
    // Five entries of 16 bytes: the two JUNK chunks lie in movi but are not listed.
    EXPECT_EQ(LE32(file, moviEnd + 4), 16u * 5);
    const uint32_t flags[] = {0x10, 0x10, 0, 0x10, 0x10};
    for (int i = 0; i < 5; ++i) {
        const uint64_t e = moviEnd + 8 + 16 * i;
        EXPECT_EQ(file.substr(e, 4), chunks[i].id);
        EXPECT_EQ(LE32(file, e + 4), flags[i]) << i;
        EXPECT_EQ(LE32(file, e + 8), chunks[i].at) << i;
        EXPECT_EQ(LE32(file, e + 12), chunks[i].size) << i;
    }
    EXPECT_EQ(moviEnd + 8 + 80, file.size());
    EXPECT_EQ(file_.WriteError(), 0);
}

TEST_F(AviWriter, MissingFramesBecomeEmptyChunks)
{
    LAviMuxer* w = Make(false, 25.0);
    EXPECT_EQ(w->HeaderAreaSize(), 16216u + 40);
    ASSERT_TRUE(w->Start());
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(w->WritePacket(Packet(i * 40, 10, i == 0), 0));
    // 13 / 25 s at 25 frames a second is frame 13, while the last one written was frame 9. The
    // muxer has to fill 10, 11 and 12 itself.
    ASSERT_TRUE(w->WritePacket(Packet(13, 10, false, 25), 0)); // frame 13 in the stream's own time base
    EXPECT_EQ(w->VideoFrames(), 14u);
    const Bytes file = Complete();
    const uint64_t movi = 16216 + 40 - 12;
    const std::vector<Chunk> chunks = MoviChunks(file, movi + 12, movi + 8 + LE32(file, movi + 4));
    ASSERT_EQ(chunks.size(), 15u); // 14 frames and the renamed index
    for (int i = 10; i < 13; ++i)
        EXPECT_EQ(chunks[i].id + std::to_string(chunks[i].size), "00dc0") << i;
    EXPECT_EQ(chunks[13].size, 10u);
    EXPECT_EQ(LE32(file, 140), 14u); // stream length
    // A file without sound has one stream and one strl.
    EXPECT_EQ(LE32(file, 56), 1u);
    EXPECT_EQ(file.substr(16216 + 40 - 12, 4), "LIST");
}

TEST_F(AviWriter, SoundHeaderWithAndWithoutFixedBlocks)
{
    // Fixed blocks are timed in bytes: 128 kbit/s is 16,000 a second with a sample size of 1.
    // Otherwise each packet is one sample, and samples per frame over sample rate is reduced by
    // the greatest common divisor, so 1152 / 44100 becomes 32 / 1225.
    const struct
    {
        bool fixed;
        uint32_t rate;
        uint32_t scale, timeRate, sampleSize, quality;
    } rows[] = {
        {true, 44100, 1, 16000, 1, 0},           // 128 kbit/s
        {false, 44100, 32, 1225, 0, 0xFFFFFFFF}, // 1152 / 36, 44100 / 36
        {false, 22050, 32, 1225, 0, 0xFFFFFFFF}, // 576 / 18
        {false, 48000, 3, 125, 0, 0xFFFFFFFF},   // 1152 / 384
    };
    for (const auto& row : rows) {
        path_ = dir_ + "/s.avi";
        LMediaOutputFile file;
        ASSERT_TRUE(file.Open(path_.c_str()));
        {
            LAviMuxer w(&file);
            ASSERT_TRUE(SetUpAviVideo(&w, 64, 48, 0, 30.0));
            const std::vector<uint8_t> format = MakeAviMp3Format(2, row.rate, 128);
            w.SetAudioFormat(format.data(), 12, row.rate);
            w.SetFixedBlockAudio(row.fixed);
            ASSERT_TRUE(w.Start());
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(w.WritePacket(Packet(i * 1152, 417, true, int32_t(row.rate), 'a'), 1));
        }
        const Bytes out = ReadAll(path_);
        const uint64_t strh = 212 + 32 + 16000 + 20;
        EXPECT_EQ(out.substr(strh - 8, 4), "strh");
        EXPECT_EQ(LE32(out, strh + 20), row.scale) << row.rate;
        EXPECT_EQ(LE32(out, strh + 24), row.timeRate) << row.rate;
        // The length follows the stream's unit: 3 * 417 = 1,251 bytes in fixed blocks, or 3
        // packets.
        EXPECT_EQ(LE32(out, strh + 32), row.fixed ? 3 * 417u : 3u) << row.rate;
        EXPECT_EQ(LE32(out, strh + 36), 417u + 8 + 1) << "one chunk per packet";
        EXPECT_EQ(LE32(out, strh + 40), row.quality);
        EXPECT_EQ(LE32(out, strh + 44), row.sampleSize);
        // The format starts 64 bytes after the strh data (56 and the 8 of the strf header), and
        // block align is at offset 12 within it.
        EXPECT_EQ(LE16(out, strh + 64 + 12), row.fixed ? 1 : 1152) << "block align";
    }
}

TEST_F(AviWriter, RefusedBeforeReadyOrStartAndWithoutAFile)
{
    path_ = dir_ + "/r.avi";
    ASSERT_TRUE(file_.Open(path_.c_str()));
    muxer_ = std::make_unique<LAviMuxer>(&file_);
    EXPECT_FALSE(muxer_->Start()) << "not ready";
    EXPECT_FALSE(muxer_->WritePacket(Packet(0, 10), 0));
    ASSERT_TRUE(SetUpAviVideo(muxer_.get(), 64, 48, 0, 30.0));
    EXPECT_FALSE(muxer_->WritePacket(Packet(0, 10), 0)) << "not started";
    EXPECT_FALSE(muxer_->WritePacket(Packet(0, 10), 1)) << "no sound stream";
    muxer_.reset();
    // A muxer that never started must not write headers or indexes when it is destroyed either.
    EXPECT_EQ(file_.BytesWritten(), 0u);
}

TEST_F(AviWriter, StandardIndexesFlushEvery15000Entries)
{
    LAviMuxer* w = Make(false, 1000.0);
    ASSERT_TRUE(w->Start());
    LMediaPacket p = Packet(0, 2, true);
    // One picture more than a standard index holds, so a full index is written in mid-stream and a
    // second, with a single entry, at the end.
    for (int i = 0; i < 15001; ++i) {
        p.pts = i;
        ASSERT_TRUE(w->WritePacket(p, 0));
    }
    const Bytes file = Complete();
    const uint64_t area = 16216 + 40;
    // The movi size field is at area - 8, and the size counts from area - 4.
    const std::vector<Chunk> chunks = MoviChunks(file, area, area - 4 + LE32(file, area - 8));
    std::vector<Chunk> indexes;
    for (const Chunk& c : chunks)
        if (c.id == "JUNK")
            indexes.push_back(c);
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[0].size, 24u + 8 * 15000);
    EXPECT_EQ(indexes[1].size, 24u + 8);
    EXPECT_EQ(indexes[0].at, chunks[15000].at) << "after the 15,000th picture";
    EXPECT_EQ(LE32(file, 224), 2u); // super index entries
    EXPECT_EQ(LE32(file, 244 + 12), 15000u);
    // The second entry follows 16 bytes after the first, with its duration again 12 bytes in.
    EXPECT_EQ(LE32(file, 244 + 16 + 12), 1u);
    // The second standard index starts its base at its first chunk.
    EXPECT_EQ(LE64(file, indexes[1].at + 20), chunks[15001].at);
}

// Each thread feeds one stream and the test takes no lock, so WritePacket itself has to keep
// chunks whole and the indexes in step. The order between the streams varies from run to run, so
// only totals are checked.
TEST_F(AviWriter, PicturesAndSoundFromTwoThreads)
{
    LAviMuxer* w = Make(true);
    ASSERT_TRUE(w->Start());
    std::thread sound([w] {
        for (int i = 0; i < 2000; ++i)
            EXPECT_TRUE(w->WritePacket(Packet(i * 1152, 313, true, 44100, 'a'), 1));
    });
    for (int i = 0; i < 2000; ++i)
        EXPECT_TRUE(w->WritePacket(Packet(i * 33, 99, i % 30 == 0), 0));
    // The sound thread must be done before Complete destroys the muxer it writes to.
    sound.join();
    const Bytes file = Complete();
    const uint64_t area = 32350 + 40 + 12;
    const uint64_t moviEnd = area - 4 + LE32(file, area - 8);
    int pictures = 0, blocks = 0;
    for (const Chunk& c : MoviChunks(file, area, moviEnd)) {
        pictures += c.id == "00dc" && c.size == 99;
        blocks += c.id == "01wb" ? int(c.size) : 0;
    }
    EXPECT_EQ(pictures, 2000);
    // 626,000 bytes are exactly 1,000 blocks of 626.
    EXPECT_EQ(blocks, 2000 * 313);
    EXPECT_EQ(file.substr(moviEnd, 4), "idx1");
    EXPECT_EQ(moviEnd + 8 + LE32(file, moviEnd + 4), file.size());
}

// ---- Real streams ---------------------------------------------------------

TEST_F(AviWriter, H264AndMp3FileProbesAndDecodesCleanly)
{
    const std::string h264 = dir_ + "/v.h264", mp3 = dir_ + "/a.mp3";
    // Without B-frames the pictures come in display order, so the loop can number them as they
    // stand. For the sound, leaving out the Xing and ID3 headers keeps the file to plain MP3
    // frames.
    ASSERT_TRUE(RunTool({"ffmpeg",    "-v",      "error",  "-y",
                         "-f",        "lavfi",   "-i",     "testsrc=size=160x120:rate=30",
                         "-frames:v", "90",      "-c:v",   "libx264",
                         "-bf",       "0",       "-g",     "30",
                         "-pix_fmt",  "yuv420p", "-bsf:v", "h264_mp4toannexb",
                         "-f",        "h264",    h264}));
    ASSERT_TRUE(RunTool({"ffmpeg",
                         "-v",
                         "error",
                         "-y",
                         "-f",
                         "lavfi",
                         "-i",
                         "sine=frequency=440:sample_rate=44100:duration=3",
                         "-ac",
                         "2",
                         "-c:a",
                         "libmp3lame",
                         "-b:a",
                         "192k",
                         "-write_xing",
                         "0",
                         "-id3v2_version",
                         "0",
                         "-f",
                         "mp3",
                         mp3}));
    const H264Stream video = SplitH264(ReadAll(h264));
    const Bytes sound = ReadAll(mp3);
    ASSERT_EQ(video.annexB.size(), 90u);
    ASSERT_GT(sound.size(), 70000u);

    LAviMuxer* w = Make(true);
    ASSERT_TRUE(w->Start());
    // Sound in uneven packets, as the encoder hands them out.
    size_t at = 0;
    for (size_t v = 0; v < video.annexB.size(); ++v) {
        const int64_t ms = int64_t(v) * 1000 / 30;
        // Sound is written until it catches up with the picture: at 24,000 bytes a second, a
        // packet of 900 covers 37.5 ms. As 900 is not a multiple of 626, blocks keep spanning
        // packets.
        for (; at < sound.size() && int64_t(at) * 1000 / 24000 <= ms; at += 900) {
            LMediaPacket p = Packet(int64_t(at) * 44100 / 24000, 0, true, 44100);
            p.data.assign(sound.begin() + at, sound.begin() + std::min(sound.size(), at + 900));
            ASSERT_TRUE(w->WritePacket(p, 1));
        }
        LMediaPacket p = Packet(ms, 0, video.keys[v]);
        p.data.assign(video.annexB[v].begin(), video.annexB[v].end());
        ASSERT_TRUE(w->WritePacket(p, 0));
    }
    // Sound past the last picture goes out with pts 0; the comparison with the source below
    // requires it to land in order all the same.
    for (; at < sound.size(); at += 900) {
        LMediaPacket p = Packet(0, 0, true, 44100);
        p.data.assign(sound.begin() + at, sound.begin() + std::min(sound.size(), at + 900));
        ASSERT_TRUE(w->WritePacket(p, 1));
    }
    // The closing writes happen here, so the error check after it covers them too.
    muxer_.reset();
    EXPECT_EQ(file_.WriteError(), 0);
    const std::string made = path_;
    testfonts::KeepCopy(made, "avi_h264_mp3.avi");
    // At this log level ffmpeg prints nothing but errors, so empty output means the whole file was
    // decoded without one.
    EXPECT_EQ(ToolOutput({"ffmpeg", "-v", "error", "-i", made, "-f", "null", "-"}), "");
    EXPECT_EQ(
        ToolOutput({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                    "stream=codec_name,nb_read_packets", "-of", "csv=p=0", "-select_streams", "v", made}),
        "h264,90\n");
    // Every byte of the sound is in the file, in order.
    const Bytes file = ReadAll(made);
    Bytes carried;
    // The walk starts at the end of the header area, 32,402. The sizes leave out pad bytes and the
    // id test drops pictures and indexes, so what is joined is sound alone.
    for (const Chunk& c : MoviChunks(file, 32350 + 52, file.find("idx1")))
        if (c.id == "01wb")
            carried += file.substr(c.at + 8, c.size);
    EXPECT_EQ(carried, sound);
    const std::string decoded =
        ToolOutput({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels",
                    "-of", "csv=p=0", "-select_streams", "a", made});
    EXPECT_EQ(decoded, "mp3,44100,2\n");
}

} // namespace
