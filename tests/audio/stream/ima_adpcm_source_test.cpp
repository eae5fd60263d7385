/*
 * Decodes IMA ADPCM blocks written to temporary files and checks lengths, sample values, seeking
 * and damaged input. AdpcmFile holds the bytes, Header and RandomBlocks build them, and a source
 * takes a descriptor placed at the start of the data, along with the rate, block size and data
 * size. Most checks of reading compare a source against the same blocks read in one go from frame
 * 0.
 */
#include "audio/stream/ima_adpcm_source.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// A temporary file holding `prefix` then `data`; opened with the descriptor
// at the start of data, as the wave opener hands it over.
class AdpcmFile
{
public:
    // Checks with EXPECT, because ASSERT can't be used in a constructor. The writing descriptor is
    // closed at once; sources get their own from Open.
    AdpcmFile(const std::string& data, const std::string& prefix = "")
    {
        char name[] = "/tmp/klangor-ima-XXXXXX";
        int fd = mkstemp(name);
        path_ = name;
        std::string all = prefix + data;
        EXPECT_EQ(write(fd, all.data(), all.size()), ssize_t(all.size()));
        close(fd);
    }
    ~AdpcmFile() { unlink(path_.c_str()); }

    // Each call opens the file anew, so sources on the same file have separate offsets. skip moves
    // past the prefix.
    int Open(size_t skip = 0) const
    {
        int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        lseek(fd, off_t(skip), SEEK_SET);
        return fd;
    }

private:
    std::string path_;
};

// Builds the four bytes that open a block: the first sample in little-endian order, the step index
// and a zero. A sample of 1000 is stored as E8 03.
std::string Header(int16_t first, uint8_t index)
{
    std::string h;
    h.push_back(char(uint16_t(first) & 0xFF));
    h.push_back(char(uint16_t(first) >> 8));
    h.push_back(char(index));
    h.push_back(0);
    return h;
}

// Blocks of block bytes with random codes and plausible headers.
std::string RandomBlocks(int blocks, int block_bytes, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string out;
    for (int b = 0; b < blocks; ++b) {
        // First samples range from -10000 to 9999 and indexes from 0 to 59, inside the 0 to 88 of
        // the IMA step table.
        out += Header(int16_t(int(rng() % 20000) - 10000), uint8_t(rng() % 60));
        for (int i = 4; i < block_bytes; ++i)
            out.push_back(char(rng() & 0xFF));
    }
    return out;
}

// Fills the buffer with -9, which no decoded sample can be, so frames that Read left untouched
// stand out from silence.
std::vector<float> ReadFrames(LSoundSourceBase& s, LSoundTime frames)
{
    std::vector<float> out(size_t(frames), -9.0f);
    s.Read(out.data(), frames);
    return out;
}

// A block holds one sample in its 4-byte header and two in each further byte: 256 bytes give 1 +
// 252 x 2 = 505. A rest of r bytes, from 4 up, gives 2r - 7, so 784 bytes give 1561.
TEST(ImaAdpcmLength, FullAndPartialBlocksAndClampedAlignment)
{
    struct Case
    {
        uint32_t align;
        uint32_t data_size;
        int64_t block_bytes;
        int64_t per_block;
        LSoundTime length;
    } cases[] = {
        {1024, 10000, 1024, 2041, 19930}, // 9 blocks of 2041 + 784 bytes giving 1561
        {256, 22528, 256, 505, 44440},
        {256, 256 * 3 + 3, 256, 505, 1515}, // a 3-byte rest holds no sample
        {256, 256 * 3 + 4, 256, 505, 1516}, // a bare header holds one
        {0, 10, 4, 1, 2},                   // clamped up to 4 bytes per block
        {65535, 70000, 32768, 65529, 2 * 65529 + (70000 - 65536) * 2 - 7},
    };
    for (const Case& c : cases) {
        // The file is empty: the length comes from the data size passed in, not from what can be
        // read.
        AdpcmFile file("");
        LImaAdpcmSource s(file.Open(), 8000, c.align, c.data_size);
        EXPECT_EQ(s.BlockBytes(), c.block_bytes) << c.align;
        EXPECT_EQ(s.SamplesPerBlock(), c.per_block) << c.align;
        EXPECT_EQ(s.GetLength(), c.length) << c.align << " " << c.data_size;
        EXPECT_EQ(s.GetChannels(), 1);
        EXPECT_FLOAT_EQ(s.GetPeakBound(), 0.99996948f);
    }
}

TEST(ImaAdpcmLength, SizeFieldOfAllOnesMeansUpToTheEndOfTheFile)
{
    AdpcmFile file(RandomBlocks(3, 256, 1) + std::string(100, '\0'), std::string(44, 'h'));
    // For both values the length is measured from the descriptor's position, so the 44 prefix
    // bytes don't count. Three full blocks and the 100-byte rest give 1515 + 193 = 1708.
    for (uint32_t field : {4294967294u, 4294967295u}) {
        LImaAdpcmSource s(file.Open(44), 8000, 256, field);
        EXPECT_EQ(s.GetLength(), 3 * 505 + 100 * 2 - 7);
    }
}

TEST(ImaAdpcmDecode, HeaderSampleThenLowNibbleFirstWithStandardSteps)
{
    // Step index 0 (step 7): code 7 adds 0 + 7 + 3 + 1 = 11 and moves the
    // index to 8 (step 16); code 0xF then subtracts 2 + 16 + 8 + 4 = 30.
    std::string block = Header(1000, 0) + std::string("\xF7\x00", 2) + std::string(252, '\0');
    AdpcmFile file(block);
    LImaAdpcmSource s(file.Open(), 8000, 256, 256);
    std::vector<float> got = ReadFrames(s, 3);
    // A 16-bit sample is multiplied by 16 and divided by 524287, which is 2^19 - 1.
    const float scale = 16.0f / 524287.0f;
    EXPECT_FLOAT_EQ(got[0], float(1000 * 16 / 524287.0));
    EXPECT_NEAR(got[1], 1011 * scale, 1e-7);
    EXPECT_NEAR(got[2], 981 * scale, 1e-7);
    EXPECT_EQ(s.GetPosition(), 3);
}

TEST(ImaAdpcmDecode, FullScaleHeaderReadsJustBelowOne)
{
    AdpcmFile file(Header(32767, 0) + std::string(4, '\0'));
    LImaAdpcmSource s(file.Open(), 8000, 8, 8);
    EXPECT_NEAR(ReadFrames(s, 1)[0], 0.99997f, 1e-5);
}

TEST(ImaAdpcmDecode, AnySplitOfReadsGivesTheSameSamples)
{
    AdpcmFile file(RandomBlocks(4, 64, 7));
    LImaAdpcmSource whole(file.Open(), 8000, 64, 4 * 64);
    const LSoundTime n = whole.GetLength();
    // A block of 64 bytes holds 1 + 60 x 2 = 121 samples, so the pieces of 120, 121 and 122 below
    // end just before, on and just after a block edge.
    ASSERT_EQ(n, 4 * 121);
    std::vector<float> expected = ReadFrames(whole, n);
    // Odd pieces leave a high nibble pending across reads and cross block headers.
    for (LSoundTime piece : {1, 2, 3, 7, 120, 121, 122}) {
        LImaAdpcmSource s(file.Open(), 8000, 64, 4 * 64);
        std::vector<float> got;
        for (LSoundTime done = 0; done < n; done += piece) {
            std::vector<float> part = ReadFrames(s, std::min(piece, n - done));
            got.insert(got.end(), part.begin(), part.end());
        }
        EXPECT_EQ(got, expected) << piece;
    }
}

TEST(ImaAdpcmDecode, NegativePositionsAndFramesPastTheEndAreSilence)
{
    AdpcmFile file(RandomBlocks(2, 64, 3));
    LImaAdpcmSource ref(file.Open(), 8000, 64, 128);
    std::vector<float> start = ReadFrames(ref, 242);

    LImaAdpcmSource s(file.Open(), 8000, 64, 128);
    // The position may be negative: the first 100 frames read are silence and the next 200 are the
    // start of the data.
    s.Seek(-100);
    EXPECT_EQ(s.GetPosition(), -100);
    std::vector<float> got = ReadFrames(s, 300);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(got[size_t(i)], 0.0f) << i;
    EXPECT_EQ(std::vector<float>(got.begin() + 100, got.end()),
              std::vector<float>(start.begin(), start.begin() + 200));

    // 12 of the 242 frames are left here, so the other 18 are silence. The position still advances
    // by all 30, to 260.
    s.Seek(230);
    got = ReadFrames(s, 30);
    EXPECT_EQ(std::vector<float>(got.begin(), got.begin() + 12),
              std::vector<float>(start.begin() + 230, start.end()));
    for (size_t i = 12; i < got.size(); ++i)
        EXPECT_EQ(got[i], 0.0f);
    EXPECT_EQ(s.GetPosition(), 260);

    s.Seek(5000);
    got = ReadFrames(s, 10);
    EXPECT_EQ(got, std::vector<float>(10, 0.0f));
}

TEST(ImaAdpcmDecode, SeekStartsAtTheBlockHeaderAndDiscardsUpToTheFrame)
{
    AdpcmFile file(RandomBlocks(8, 256, 11));
    LImaAdpcmSource ref(file.Open(), 22050, 256, 8 * 256);
    std::vector<float> all = ReadFrames(ref, ref.GetLength());
    // The targets are a frame inside a block, a header sample, the first two frames and the very
    // last one, for which only one frame is left to compare.
    for (LSoundTime target : {LSoundTime(4 * 505 + 257), LSoundTime(4 * 505), LSoundTime(1), LSoundTime(0),
                              LSoundTime(7 * 505 + 504)}) {
        LImaAdpcmSource s(file.Open(), 22050, 256, 8 * 256);
        ReadFrames(s, 333); // leaves state and a pending nibble behind
        s.Seek(target);
        EXPECT_EQ(s.GetPosition(), target);
        const LSoundTime n = std::min<LSoundTime>(600, s.GetLength() - target);
        std::vector<float> got = ReadFrames(s, n);
        EXPECT_EQ(got, std::vector<float>(all.begin() + target, all.begin() + target + n)) << target;
    }
}

TEST(ImaAdpcmBadInput, MissingBytesReadAsSilenceAndIndexBytesAreClamped)
{
    std::string blocks = RandomBlocks(3, 64, 5);
    // Byte 2 is the step index in the first block's header.
    blocks[2] = char(200); // an index beyond the table
    AdpcmFile full(blocks);
    AdpcmFile cut(blocks.substr(0, 64 + 30)); // the second block ends after 26 code bytes
    LImaAdpcmSource ref(full.Open(), 8000, 64, 3 * 64);
    // The length stays at 3 x 121 = 363 frames, since it follows the claimed size and not the
    // shorter file.
    LImaAdpcmSource s(cut.Open(), 8000, 64, 3 * 64); // claims all three blocks
    ASSERT_EQ(s.GetLength(), ref.GetLength());
    std::vector<float> expected = ReadFrames(ref, ref.GetLength());
    std::vector<float> got = ReadFrames(s, s.GetLength());
    EXPECT_EQ(s.GetStatus(), kStreamOk);
    // The first block gives 121 samples, the second its header sample and two for each of the 26
    // code bytes: 174 in all. From there on the output must be zero, with the status still good.
    const size_t present = 121 + 1 + 26 * 2;
    EXPECT_EQ(std::vector<float>(got.begin(), got.begin() + present),
              std::vector<float>(expected.begin(), expected.begin() + present));
    for (size_t i = present; i < got.size(); ++i)
        ASSERT_EQ(got[i], 0.0f) << i;
    // Both sources read the same out-of-range index, so comparing them can't show a bad table
    // access; this bound on the magnitude checks the decoded values on their own.
    for (float v : expected)
        ASSERT_LE(std::fabs(v), 524288.0f / 524287.0f); // -32768 x 16 is the largest magnitude
}

TEST(ImaAdpcmBadInput, NoDescriptorGivesAFailedStream)
{
    // The constructor accepts a descriptor of -1, and the failure shows in the status.
    LImaAdpcmSource s(-1, 8000, 256, 1000);
    EXPECT_NE(s.GetStatus(), kStreamOk);
}

} // namespace
