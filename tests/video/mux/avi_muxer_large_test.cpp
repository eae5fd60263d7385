// The AVI writer past its first RIFF (over a gigabyte on disk) and at the
// end of its index (15 million chunks): run by hand with ctest -L large.

#include "video/mux/avi_muxer.h"

#include "video/mux/mux_test_streams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace muxtest;

// Each test gets its own directory, and TearDown removes it along with the gigabytes written
// there.
class AviLarge : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp fills in the six X in place, so the pattern has to be a writable array. If it
        // fails, the assertion in SetUp keeps gtest from running the test body.
        char pattern[] = "/tmp/avilarge-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/big.avi";
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string dir_, path_;
};

// Reads by position, so no call depends on where an earlier one left the descriptor. The result is
// shorter than n at the end of the file and empty on error; LE32 and LE64 do not check lengths.
Bytes ReadAt(int fd, uint64_t at, size_t n)
{
    Bytes b(n, '\0');
    const ssize_t got = pread(fd, b.data(), n, off_t(at));
    b.resize(got > 0 ? size_t(got) : 0);
    return b;
}

uint32_t LE32(const Bytes& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

uint64_t LE64(const Bytes& b, size_t at)
{
    return LE32(b, at) | uint64_t(LE32(b, at + 4)) << 32;
}

TEST_F(AviLarge, PastTheFirstRiffTheIndexesAreRealAndTheFileContinuesInAvixRiffs)
{
    // One real picture made long by a filler unit: odd, so every chunk is padded.
    const std::string h264 = dir_ + "/one.h264";
    ASSERT_TRUE(RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25",
                         "-frames:v", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-f", "h264", h264}));
    const uint32_t frameBytes = 2000001;
    Bytes picture0 = ReadAll(h264) + H("00 00 01 0C");
    // The fill length below is an unsigned subtraction, which would wrap if the picture were
    // already this long.
    ASSERT_LT(picture0.size(), frameBytes);
    // FF bytes and the closing 80 complete the filler unit and bring the picture to exactly
    // 2,000,001 bytes.
    picture0 += Bytes(frameBytes - picture0.size() - 1, char(0xFF)) + H("80");
    // A picture chunk takes 8 + 2,000,001 + 1 = 2,000,010 bytes, so about 500 fill the first RIFF,
    // about 1,000 the second, and the rest open the third.
    const int frames = 1600; // about 3.2 GB: the first RIFF and two AVIX
    {
        LMediaOutputFile file;
        ASSERT_TRUE(file.Open(path_.c_str()));
        // Declared after the file, so it is destroyed first and can still write its closing data
        // through it.
        LAviMuxer w(&file);
        ASSERT_TRUE(SetUpAviVideo(&w, 160, 120, 0, 25.0));
        ASSERT_EQ(SetUpAviMp3Audio(&w, 44100, 2, 128), 1);
        ASSERT_TRUE(w.Start());
        LMediaPacket picture, sound;
        picture.data.assign(picture0.begin(), picture0.end());
        sound.data.assign(5000, 0x33);
        sound.timeDen = 44100;
        picture.timeDen = 1000;
        for (int i = 0; i < frames; ++i) {
            // 40 ms is one frame at 25 a second, and 1,764 samples are the same 40 ms of sound, so
            // no frame is missing.
            picture.pts = i * 40;
            picture.flags = kPacketKeyFrame;
            ASSERT_TRUE(w.WritePacket(picture, 0)) << i;
            sound.pts = i * 1764;
            ASSERT_TRUE(w.WritePacket(sound, 1)) << i;
        }
        EXPECT_EQ(file.WriteError(), 0);
    }
    const int fd = open(path_.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const uint64_t size = uint64_t(lseek(fd, 0, SEEK_END));
    ASSERT_GT(size, 3000000000ull);

    // RIFF "AVI " then AVIX RIFFs, each size reaching the next.
    std::vector<uint64_t> riffs;
    for (uint64_t at = 0; at + 12 <= size;) {
        const Bytes head = ReadAt(fd, at, 24);
        ASSERT_EQ(head.substr(0, 4), "RIFF") << at;
        EXPECT_EQ(head.substr(8, 4), riffs.empty() ? "AVI " : "AVIX");
        if (!riffs.empty()) {
            EXPECT_EQ(head.substr(12, 4), "LIST");
            // The 12 bytes are "AVIX", "LIST" and the list's size field: the movi list runs to the
            // end of its RIFF, with no idx1 after it.
            EXPECT_EQ(LE32(head, 16), LE32(head, 4) - 12) << "movi list of the RIFF at " << at;
            EXPECT_EQ(head.substr(20, 4), "movi");
            // The slack is two whole picture chunks, each with 8 bytes of header and one of
            // padding.
            EXPECT_LE(LE32(head, 4), 2000000001u + 2 * (frameBytes + 9));
        }
        riffs.push_back(at);
        at += 8 + LE32(head, 4);
    }
    ASSERT_EQ(riffs.size(), 3u);
    EXPECT_LE(riffs[1], 1000000001u + 2 * (frameBytes + 9));
    // The first RIFF ends with its idx1.
    const uint64_t area = 32350 + 40 + 12;
    const Bytes movi = ReadAt(fd, area - 12, 12);
    // A LIST size counts from its type word, here "movi" at area - 4.
    const uint64_t idx1 = area - 4 + LE32(movi, 4);
    EXPECT_EQ(ReadAt(fd, idx1, 4), "idx1");
    EXPECT_EQ(idx1 + 8 + LE32(ReadAt(fd, idx1, 8), 4), riffs[1]);

    // Super indexes named "indx" whose entries lead to standard indexes of their chunks.
    const Bytes header = ReadAt(fd, 0, area);
    // Between the two lie the first index (32 + 16,000), the strl list header (12), strh (64) and
    // strf (8 + 30), which puts the second at 16,358.
    const uint64_t superAt[2] = {212, 212 + 32 + 16000 + 12 + 64 + 8 + 30};
    uint64_t videoFramesIndexed = 0;
    for (int s = 0; s < 2; ++s) {
        const uint64_t at = superAt[s];
        EXPECT_EQ(header.substr(at, 4), "indx") << s;
        EXPECT_EQ(LE32(header, at + 4), 16024u);
        EXPECT_EQ(header.substr(at + 16, 4), s == 0 ? "00dc" : "01wb");
        const uint32_t entries = LE32(header, at + 12);
        ASSERT_GE(entries, 1u);
        for (uint32_t e = 0; e < entries; ++e) {
            // A super index entry is 16 bytes: a 64-bit file position, the size of the standard
            // index there, and its duration.
            const uint64_t ix = LE64(header, at + 32 + 16 * e);
            const Bytes std = ReadAt(fd, ix, 32);
            EXPECT_EQ(std.substr(0, 4), s == 0 ? "ix00" : "ix01");
            const uint32_t n = LE32(std, 12);
            EXPECT_EQ(LE32(header, at + 32 + 16 * e + 8), 32 + 8 * n);
            if (s == 0) {
                EXPECT_EQ(LE32(header, at + 32 + 16 * e + 12), n);
                videoFramesIndexed += n;
            }
            // Its first entry points at the data of a chunk of that stream.
            if (n) {
                const Bytes first = ReadAt(fd, ix + 32, 8);
                // Base plus offset leads to the chunk's data, so its id and size lie 8 and 4 bytes
                // before. The top bit of the entry's size is a flag and is masked off below.
                const uint64_t data = LE64(std, 20) + LE32(first, 0);
                EXPECT_EQ(ReadAt(fd, data - 8, 4), s == 0 ? "00dc" : "01wb");
                EXPECT_EQ(LE32(ReadAt(fd, data - 4, 4), 0), LE32(first, 4) & 0x7FFFFFFF);
            }
        }
    }
    EXPECT_EQ(videoFramesIndexed, uint64_t(frames));
    close(fd);
    // A reader finds every picture through the OpenDML index.
    EXPECT_EQ(ToolOutput({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "v", "-show_entries",
                          "stream=nb_read_packets", "-of", "csv=p=0", path_}),
              std::to_string(frames) + "\n");
}

TEST_F(AviLarge, AThousandStandardIndexesFillTheIndex)
{
    LMediaOutputFile file;
    ASSERT_TRUE(file.Open(path_.c_str()));
    LAviMuxer w(&file);
    // At 1,000 frames a second a pts step of 1 is one frame, so each packet adds one index entry
    // and no empty frames.
    ASSERT_TRUE(SetUpAviVideo(&w, 64, 48, 0, 1000.0));
    ASSERT_TRUE(w.Start());
    LMediaPacket p;
    p.data.assign(2, 0x41);
    p.timeNum = 1;
    p.timeDen = 1000;
    p.flags = kPacketKeyFrame;
    // 15,000 entries in each of 1,000 standard indexes: 15,000,000 chunks.
    const int64_t limit = int64_t(LAviMuxer::kStandardIndexEntries) * LAviMuxer::kSuperIndexEntries;
    int64_t i = 0;
    for (; i < limit; ++i) {
        p.pts = i;
        ASSERT_TRUE(w.WritePacket(p, 0)) << i;
    }
    // The entry that needs the thousandth flush fails, and so does everything after it.
    p.pts = i;
    EXPECT_FALSE(w.WritePacket(p, 0));
    EXPECT_TRUE(w.IndexFull());
    p.pts = i + 1;
    EXPECT_FALSE(w.WritePacket(p, 0));
}

} // namespace
