/*
 * Builds sound files byte by byte, opens them through the WAVE reader or the raw file source, and
 * compares status, length, position and samples with values worked out in the test. Opening fills
 * in an LSoundSource for good and bad input alike, so GetStatus tells the two apart. ReadFrames
 * then pulls interleaved floats, starting where the previous read or Seek left the position.
 * Samples are compared exactly, so expected values are written as the division the conversion has
 * to perform. The last tests ask only for the format name or the raw format record.
 */
#include "audio/io/wave/sound_file_source.h"
#include "audio/io/wave/wave_file.h"

#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

namespace {

// Fills the buffer with 123 first, so a sample that Read leaves alone cannot pass for silence. The
// size comes from the source's own channel count: 5 stereo frames give 10 floats. The frame count
// must not be negative, because it is cast to size_t.
std::vector<float> ReadFrames(LSoundSource& s, LSoundTime frames)
{
    std::vector<float> out(size_t(frames) * s->GetChannels(), 123.0f);
    s->Read(out.data(), frames);
    return out;
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(char(v & 0xFF));
    return s;
}

// Copies the bit pattern, not the numeric value, and writes it as one 32-bit word: 0.5f has the
// bits 0x3F000000 and becomes 00 00 00 3F.
std::string Float32Bytes(std::initializer_list<float> values)
{
    std::string s;
    for (float v : values) {
        uint32_t u;
        memcpy(&u, &v, 4);
        Put32(s, u);
    }
    return s;
}

// The low word goes before the high one, so the eight bytes form one little-endian double.
std::string Float64Bytes(std::initializer_list<double> values)
{
    std::string s;
    for (double v : values) {
        uint64_t u;
        memcpy(&u, &v, 8);
        Put32(s, uint32_t(u));
        Put32(s, uint32_t(u >> 32));
    }
    return s;
}

// The frame count is not stored but follows from expected.size() / channels, so expected has to
// hold whole interleaved frames.
struct SampleCase
{
    const char* name;
    std::string fmt;
    std::string data;
    uint8_t channels;
    float peak;
    std::vector<float> expected;
};

// With 8 and 16 bits the divisor is the largest positive code, so the most negative code lands
// just below -1: 0x8000 gives -32768 / 32767. Unsigned 8-bit is centred on 0x80, so 0x81 gives 1 /
// 127. A 24-bit code is first moved to the top of a 32-bit word, which turns 1 into 256. Both
// companded layouts share the divisor 32256, which is why the loudest u-law code reaches only
// 32124 / 32256.
TEST(WaveFileSamples, EveryLayoutConvertsExactly)
{
    const SampleCase cases[] = {
        {"u8",
         FmtBody(1, 1, 8000, 8),
         Bytes({0x80, 0xFF, 0x00, 0x81}),
         1,
         32767.0f / 32768.0f,
         {0.0f, 1.0f, -128.0f / 127.0f, 1.0f / 127.0f}},
        {"s16 stereo",
         FmtBody(1, 2, 44100, 16),
         Bytes({0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00, 0xFF, 0xFF}),
         2,
         32767.0f / 32768.0f,
         {-32768.0f / 32767.0f, 1.0f, 1.0f / 32767.0f, -1.0f / 32767.0f}},
        {"12-bit as s16",
         FmtBody(1, 1, 44100, 12),
         Bytes({0x10, 0x00}),
         1,
         32767.0f / 32768.0f,
         {16.0f / 32767.0f}},
        {"s24 three channels",
         FmtBody(1, 3, 48000, 24),
         Bytes({0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00}),
         3,
         32767.0f / 32768.0f,
         {float(int32_t(0x80000000u)) / 2147483647.0f, float(0x7FFFFF00) / 2147483647.0f,
          256.0f / 2147483647.0f}},
        {"s32",
         FmtBody(1, 1, 44100, 32),
         Bytes({0x00, 0x00, 0x00, 0x40, 0xFF, 0xFF, 0xFF, 0xFF}),
         1,
         32767.0f / 32768.0f,
         {float(0x40000000) / 2147483647.0f, -1.0f / 2147483647.0f}},
        {"float32", FmtBody(3, 2, 44100, 32), Float32Bytes({0.25f, -3.5f}), 2, 16.0f, {0.25f, -3.5f}},
        {"float64", FmtBody(3, 1, 44100, 64), Float64Bytes({0.1, -2.0}), 1, 16.0f, {float(0.1), -2.0f}},
        // Full-scale A-law is exactly 1.0; bit 7 set means positive.
        {"a-law",
         FmtBody(6, 1, 8000, 8),
         Bytes({0xAA, 0x2A, 0xD5, 0x55}),
         1,
         1.0f,
         {1.0f, -1.0f, 8.0f / 32256.0f, -8.0f / 32256.0f}},
        {"u-law",
         FmtBody(7, 1, 8000, 8),
         Bytes({0x80, 0x00, 0xFF, 0x7F}),
         1,
         1.0f,
         {32124.0f / 32256.0f, -32124.0f / 32256.0f, 0.0f, 0.0f}},
        {"extensible s24",
         ExtensibleFmtBody(1, 2, 96000, 24),
         Bytes({0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}),
         2,
         32767.0f / 32768.0f,
         {float(0x40000000) / 2147483647.0f, float(int32_t(0xC0000000u)) / 2147483647.0f}},
        {"extensible float",
         ExtensibleFmtBody(3, 1, 44100, 32),
         Float32Bytes({0.5f, -0.75f}),
         1,
         16.0f,
         {0.5f, -0.75f}},
        {"extensible u-law", ExtensibleFmtBody(7, 1, 8000, 8), Bytes({0x80}), 1, 1.0f, {32124.0f / 32256.0f}},
    };
    IoTestFolder dir;
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Write("a.wav", Riff(Chunk("fmt ", c.fmt) + Chunk("data", c.data)));
        LSoundSource s;
        OpenWaveFile(s, path.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        EXPECT_EQ(s->GetChannels(), c.channels);
        // The bound follows the layout, not the samples present: the float files peak at 3.5, 2
        // and 0.75, and all three report 16.
        EXPECT_EQ(s->GetPeakBound(), c.peak);
        LSoundTime frames = LSoundTime(c.expected.size() / c.channels);
        EXPECT_EQ(s->GetLength(), frames);
        EXPECT_FALSE(s->IsGrowing());
        std::vector<float> got = ReadFrames(s, frames + 2);
        for (size_t i = 0; i < c.expected.size(); i++)
            EXPECT_EQ(got[i], c.expected[i]) << "sample " << i;
        for (size_t i = c.expected.size(); i < got.size(); i++)
            EXPECT_EQ(got[i], 0.0f) << "past the end " << i;
    }
}

// The little-endian layouts against their formulas, bit for bit, over every
// 16-bit code, a sweep of 24- and 32-bit codes with both extremes, float
// bit patterns (NaN payloads included), counts that end between vectors and
// input that starts at an odd address.
TEST(WaveFileSamples, LittleEndianConversionsMatchTheFormulasBitForBit)
{
    // Both loops count in int64_t because the 32-bit one has to step beyond INT32_MAX to end. The
    // top 24-bit code is pushed by hand so that it is present whatever the step.
    std::vector<int32_t> codes24, codes32;
    for (int64_t v = -(1 << 23); v < (1 << 23); v += 7)
        codes24.push_back(int32_t(v));
    codes24.push_back((1 << 23) - 1);
    for (int64_t v = INT32_MIN; v <= INT32_MAX; v += 4093 * 1021)
        codes32.push_back(int32_t(v));
    // Some of these codes cannot be held exactly by a float. 16777217 is 2^24 + 1, halfway between
    // two floats, and rounds to 16777216. INT32_MAX - 64 falls just below a halfway point and
    // gives 2147483520, whereas INT32_MAX gives 2147483648. A conversion that rounds differently
    // shows up here.
    for (int32_t v : {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 64, 16777217, -16777217, -1, 0})
        codes32.push_back(v);

    struct Case
    {
        LSampleLayout layout;
        std::vector<uint8_t> bytes;
        std::vector<float> expected;
    };
    std::vector<Case> cases(4);
    cases[0].layout = LSampleLayout::kSigned16LE;
    for (int v = -32768; v < 32768; ++v) {
        cases[0].bytes.insert(cases[0].bytes.end(), {uint8_t(v), uint8_t(v >> 8)});
        cases[0].expected.push_back(float(v) / 32767.0f);
    }
    cases[1].layout = LSampleLayout::kSigned24LE;
    for (int32_t v : codes24) {
        cases[1].bytes.insert(cases[1].bytes.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});
        // The cast to unsigned lets a negative code shift as plain bits, which puts its sign in
        // bit 31. Code -1 becomes 0xFFFFFF00, or -256 before the division.
        cases[1].expected.push_back(float(int32_t(uint32_t(v) << 8)) / 2147483647.0f);
    }
    cases[2].layout = LSampleLayout::kSigned32LE;
    for (int32_t v : codes32) {
        cases[2].bytes.insert(cases[2].bytes.end(),
                              {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
        // As a float, 2147483647 rounds to 2^31. INT32_MIN therefore gives exactly -1.0 and
        // 0x40000000 exactly 0.5, unlike the 16-bit case.
        cases[2].expected.push_back(float(v) / 2147483647.0f);
    }
    cases[3].layout = LSampleLayout::kFloat32LE;
    for (uint32_t bits : {0x7FC00001u, 0xFFA00000u, 0x7F800000u, 0x00000001u, 0x80000000u, 0x3F800000u,
                          0xC2C80000u, 0x7F7FFFFFu, 0x00800000u, 0x12345678u, 0xDEADBEEFu}) {
        cases[3].bytes.insert(cases[3].bytes.end(),
                              {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)});
        float f;
        // The list holds NaNs, an infinity, a denormal and -0, so the bits are copied without any
        // arithmetic that could change them.
        memcpy(&f, &bits, 4);
        cases[3].expected.push_back(f);
    }

    for (const Case& c : cases) {
        const uint64_t width = BytesPerSample(c.layout);
        // Whole runs, then short counts from odd starting samples for the tails.
        std::vector<std::pair<uint64_t, uint64_t>> runs = {{0, c.expected.size()}};
        // The bound on n matters for the float table: it has 11 values, so runs from sample 3 end
        // at a count of 8.
        for (uint64_t n = 1; n <= 19 && n + 3 <= c.expected.size(); ++n)
            runs.push_back({3, n});
        for (auto [first, count] : runs) {
            // The extra leading byte moves the source off the vector's own alignment, so the
            // conversion cannot rely on aligned loads.
            std::vector<uint8_t> shifted(count * width + 1);
            memcpy(shifted.data() + 1, c.bytes.data() + first * width, count * width);
            std::vector<float> out(count + 1, 99.0f);
            ConvertSamples(c.layout, out.data(), shifted.data() + 1, count);
            // Bytes are compared because == fails for identical NaNs and takes 0.0 for -0.0.
            EXPECT_EQ(memcmp(out.data(), c.expected.data() + first, count * 4), 0)
                << int(c.layout) << " from " << first << " count " << count;
            EXPECT_EQ(out[count], 99.0f) << "wrote past the count";
        }
    }
}

// The LIST and bext bodies are 7 and 11 bytes long, both odd, so the chunk walk also has to step
// over a pad byte after each before it finds the format.
TEST(WaveFileChunks, ChunksAroundFormatAndDataAreSkipped)
{
    IoTestFolder dir;
    std::string data = Bytes({0x01, 0x00, 0x02, 0x00, 0x03, 0x00});
    std::string file = Riff(Chunk("LIST", "INFOxyz") + Chunk("bext", std::string(11, 'b')) +
                            Chunk("fmt ", FmtBody(1, 1, 22050, 16)) + Chunk("fact", Bytes({3, 0, 0, 0})) +
                            Chunk("data", data) + Chunk("smpl", std::string(60, 's')));
    // A foreign top-level chunk before the RIFF form is skipped too.
    std::string junk = "JUNK";
    Put32(junk, 8);
    junk += "abcdefgh";
    std::string path = dir.Write("a.wav", junk + file);
    LSoundSource s;
    OpenWaveFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetRate(), 22050);
    EXPECT_EQ(s->GetLength(), 3);
    std::vector<float> got = ReadFrames(s, 3);
    EXPECT_EQ(got[2], 3.0f / 32767.0f);
}

// If the pad byte were not skipped, the next header would be read one byte early and "data" would
// not be recognised.
TEST(WaveFileChunks, OddFormatBodyKeepsItsPadByte)
{
    IoTestFolder dir;
    std::string fmt = FmtBody(1, 1, 8000, 16) + "x"; // 19 bytes, padded to 20
    std::string path = dir.Write("a.wav", Riff(Chunk("fmt ", fmt) + Chunk("data", Bytes({0xFF, 0x7F}))));
    LSoundSource s;
    OpenWaveFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(ReadFrames(s, 1)[0], 1.0f);
}

struct BadCase
{
    const char* name;
    std::string bytes;
    uint8_t status;
};

// BadFormat stands for broken chunk structure and fields out of range, WrongSignature for tags,
// sub-formats and bit widths that are not accepted, and Unsupported for the stereo IMA, TrueSpeech
// and G.726 headers. Sizes such as 0x7FFFFFF0 are only claims of the header, so they must not
// drive an allocation or a skip unchecked.
TEST(WaveFileBadInput, GivesStatusWithoutCrashOrHugeAllocation)
{
    std::string pcm = Bytes({0, 0, 0, 0});
    std::string goodFmt = Chunk("fmt ", FmtBody(1, 1, 8000, 16));
    const BadCase cases[] = {
        {"empty", "", kStreamBadFormat},
        {"not riff", "RIFX" + std::string(40, 'x'), kStreamBadFormat},
        {"riff of other form", "RIFF\x04\0\0\0AVI ", kStreamBadFormat},
        {"truncated riff header", "RIFF\x10\0\0", kStreamBadFormat},
        {"no fmt", Riff(Chunk("data", pcm)), kStreamBadFormat},
        {"fmt too short", Riff(Chunk("fmt ", std::string(14, '\1')) + Chunk("data", pcm)), kStreamBadFormat},
        {"fmt huge", Riff(ChunkHeader("fmt ", 0x7FFFFFF0) + FmtBody(1, 1, 8000, 16)), kStreamBadFormat},
        {"fmt truncated", Riff(ChunkHeader("fmt ", 18) + std::string(10, '\1')), kStreamBadFormat},
        {"negative chunk size", Riff(ChunkHeader("LIST", 0xFFFFFFF0) + goodFmt + Chunk("data", pcm)),
         kStreamBadFormat},
        {"huge chunk before data", Riff(goodFmt + ChunkHeader("junk", 0x7FFFFFF0)), kStreamBadFormat},
        {"no data", Riff(goodFmt), kStreamBadFormat},
        {"zero channels", SimpleWave(1, 0, 8000, 16, pcm), kStreamBadFormat},
        {"256 channels", SimpleWave(1, 256, 8000, 16, pcm), kStreamBadFormat},
        {"zero rate", SimpleWave(1, 1, 0, 16, pcm), kStreamBadFormat},
        {"rate 200000", SimpleWave(1, 1, 200000, 16, pcm), kStreamBadFormat},
        {"float 24 bits", SimpleWave(3, 1, 8000, 24, pcm), kStreamWrongSignature},
        {"microsoft adpcm", SimpleWave(2, 1, 8000, 4, pcm), kStreamWrongSignature},
        {"ima adpcm stereo", SimpleWave(17, 2, 8000, 4, pcm), kStreamUnsupported},
        {"truespeech", SimpleWave(34, 1, 8000, 1, pcm), kStreamUnsupported},
        {"g726", SimpleWave(69, 1, 8000, 4, pcm), kStreamUnsupported},
        {"extensible other guid",
         Riff(Chunk("fmt ", ExtensibleFmtBody(0x55, 1, 8000, 16)) + Chunk("data", pcm)),
         kStreamWrongSignature},
        {"extensible short extra", SimpleWave(0xFFFE, 1, 8000, 16, pcm), kStreamWrongSignature},
    };
    IoTestFolder dir;
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Write("bad.wav", c.bytes);
        LSoundSource s;
        OpenWaveFile(s, path.c_str());
        EXPECT_EQ(s->GetStatus(), c.status);
        // A failed source reports this fixed rate whatever the header says; the "no data" file,
        // for one, names 8000.
        EXPECT_EQ(s->GetRate(), 11025);
        ReadFrames(s, 16);
    }
    LSoundSource missing;
    OpenWaveFile(missing, dir.File("missing.wav").c_str());
    EXPECT_EQ(missing->GetStatus(), kStreamCannotOpen);
}

// Together with the 200000 row above, this brackets the highest accepted rate.
TEST(WaveFileBadInput, RateLimitAdmits192000)
{
    IoTestFolder dir;
    std::string path = dir.Write("a.wav", SimpleWave(1, 1, 192000, 16, Bytes({0, 0})));
    LSoundSource s;
    OpenWaveFile(s, path.c_str());
    EXPECT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetRate(), 192000);
}

// Declared ahead of its definition because tests before that point build their data with it.
std::string Ramp16(int n, int base);

// A finished file whose "data" size runs past the end of the file opens at
// the whole frames that exist; nothing asks for the missing gigabytes.
// A mono block codec's 20-byte format body: block bytes and samples per block.
std::string BlockFmtBody(uint16_t tag, uint32_t rate, uint16_t blockBytes, uint16_t bits,
                         uint16_t samplesPerBlock)
{
    // The fields add up to 20 bytes: 18 for a plain WAVEFORMATEX, and the 2 bytes of
    // samplesPerBlock that the extra size field announces.
    std::string s;
    Put16(s, tag);
    Put16(s, 1);
    Put32(s, rate);
    // Average bytes per second: 8000 Hz with 65-byte blocks of 320 samples gives 520000 / 320 =
    // 1625. The product is taken first and has to fit in 32 bits.
    Put32(s, rate * blockBytes / samplesPerBlock);
    Put16(s, blockBytes);
    Put16(s, bits);
    Put16(s, 2);
    Put16(s, samplesPerBlock);
    return s;
}

TEST(WaveFileBadInput, DataSizePastTheFileEndIsCappedAtTheBytesThatExist)
{
    // claimed goes into the chunk header, data is what really follows it, and frames is the length
    // that must result. Incomplete units are dropped: the s24 stereo row has 46 bytes, which is 7
    // frames of 6 bytes with 4 left over.
    struct Case
    {
        const char* name;
        std::string fmt;
        uint32_t claimed;
        std::string data;
        LSoundTime frames;
    };
    const Case cases[] = {
        {"s16 claims 0x7FFFFF00", FmtBody(1, 1, 8000, 16), 0x7FFFFF00, std::string(3956, '\1'), 1978},
        {"s16 claims 1000", FmtBody(1, 1, 8000, 16), 1000, Bytes({0xFF, 0x7F}), 1},
        {"s24 stereo ends in a partial frame", FmtBody(1, 2, 48000, 24), 0x10000000,
         std::string(6 * 7 + 4, '\0'), 7},
        {"float", FmtBody(3, 1, 44100, 32), 0x7FFFFF00, Float32Bytes({0.5f, -0.5f, 0.25f}), 3},
        {"a-law", FmtBody(6, 1, 8000, 8), 0x7FFFFF00, Bytes({0xAA, 0x2A}), 2},
        // GSM 6.10: 3,900 bytes are 60 blocks of 320 samples, not 33,038,206.
        {"gsm", BlockFmtBody(49, 8000, 65, 0, 320), 0x7FFFFF00, std::string(3900, '\0'), 3900 / 65 * 320},
        // IMA ADPCM in 256-byte blocks of 505 samples: the 15 whole blocks of
        // 3,900 bytes; the 60 bytes after them are a block the file cut off.
        {"ima", BlockFmtBody(0x11, 8000, 256, 4, 505), 0x7FFFFF00, std::string(3900, '\0'), 15 * 505},
    };
    IoTestFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path =
            dir.Write("a.wav", Riff(Chunk("fmt ", c.fmt) + ChunkHeader("data", c.claimed) + c.data));
        LSoundSource s;
        OpenWaveFile(s, path.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        EXPECT_EQ(s->GetLength(), c.frames);
        EXPECT_FALSE(s->IsGrowing());
        // Seeking past the capped end is allowed, and the position stays as given instead of being
        // pulled back to the length.
        s->Seek(c.frames + 5);
        EXPECT_EQ(s->GetPosition(), c.frames + 5);
    }

    // The issue's own figures: 4,000 bytes in all, 0x7FFFFF00 data bytes claimed.
    std::string head = Riff(Chunk("fmt ", FmtBody(1, 1, 44100, 16)) + ChunkHeader("data", 0x7FFFFF00));
    // The head is 46 bytes: 12 for the RIFF form, 26 for the format chunk and 8 for the data
    // header. That leaves 3,954 bytes, or 1,977 frames.
    std::string file = head + std::string(4000 - head.size(), '\0');
    std::string path = dir.Write("claims.wav", file);
    LSoundSource s;
    OpenWaveFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetLength(), LSoundTime((4000 - head.size()) / 2));
    std::vector<float> got = ReadFrames(s, 10);
    EXPECT_EQ(got[0], 0.0f);
}

// A writer into a pipe leaves the data size 0: the sound runs to the end of
// the file, as FFmpeg reads it, whatever the layout. A finished file (its
// RIFF size spans the file) holds an empty chunk, even with a chunk after it.
TEST(WaveFileBadInput, DataSizeZeroRunsToTheFileEndUnlessTheFileIsFinished)
{
    // riffSize decides between the two readings of a zero data size. Its value 1 is a marker for
    // the test itself and is never written to the file.
    struct Case
    {
        const char* name;
        std::string fmt;
        std::string data;
        uint32_t riffSize; // 1: the size that spans the file
        std::string after; // bytes after the data
        LSoundTime frames;
    };
    const std::string list = Chunk("LIST", "INFOISFT" + std::string("\x04\0\0\0abc\0", 8));
    // The first three rows hold the same 600 bytes of samples under RIFF sizes of 0, all ones and
    // 36. None of these matches the real file size, so the data runs to the end. In the last row
    // the bytes of the list must not be taken for samples.
    const Case cases[] = {
        {"s16 riff 0", FmtBody(1, 1, 8000, 16), Ramp16(300, 0), 0, "", 300},
        {"s16 riff all ones", FmtBody(1, 1, 8000, 16), Ramp16(300, 0), 0xFFFFFFFF, "", 300},
        {"s16 riff of an empty file", FmtBody(1, 1, 8000, 16), Ramp16(300, 0), 36, "", 300},
        {"s24 stereo, a partial frame at the end", FmtBody(1, 2, 48000, 24), std::string(6 * 9 + 5, '\1'), 0,
         "", 9},
        {"a-law", FmtBody(6, 1, 8000, 8), Bytes({0xAA, 0x2A, 0xD5}), 0, "", 3},
        {"gsm", BlockFmtBody(49, 8000, 65, 0, 320), std::string(650, '\0'), 0, "", 10 * 320},
        {"finished, empty", FmtBody(1, 1, 8000, 16), "", 1, "", 0},
        {"finished, empty, a list after it", FmtBody(1, 1, 8000, 16), "", 1, list, 0},
    };
    IoTestFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = Riff(Chunk("fmt ", c.fmt) + ChunkHeader("data", 0) + c.data + c.after);
        // Bytes 4 to 7 hold the RIFF size, low byte first. Riff has already put the spanning size
        // there, and the finished rows keep it.
        if (c.riffSize != 1)
            file.replace(4, 4,
                         std::string{char(c.riffSize), char(c.riffSize >> 8), char(c.riffSize >> 16),
                                     char(c.riffSize >> 24)});
        std::string path = dir.Write("a.wav", file);
        LSoundSource s;
        OpenWaveFile(s, path.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        EXPECT_EQ(s->GetLength(), c.frames);
        EXPECT_FALSE(s->IsGrowing());
        if (c.name == std::string("s16 riff 0")) {
            std::vector<float> all = ReadFrames(s, 305);
            for (int i = 0; i < 300; i++)
                ASSERT_EQ(all[i], float(i) / 32767.0f) << i;
            for (int i = 300; i < 305; i++)
                EXPECT_EQ(all[i], 0.0f);
        }
    }
}

// A second "data" chunk cut short ends the sound where its bytes end.
TEST(WaveFileBadInput, LaterDataChunkPastTheFileEndIsCapped)
{
    // The second ramp starts at 100, so sample i equals i / 32767 across both chunks. The 100 full
    // frames and the 30 that exist of the second chunk make 130.
    IoTestFolder dir;
    std::string file = Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 16)) + Chunk("data", Ramp16(100, 0)) +
                            ChunkHeader("data", 0x40000000) + Ramp16(30, 100));
    std::string path = dir.Write("cut.wav", file);
    LSoundSource s;
    OpenWaveFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetLength(), 130);
    std::vector<float> all = ReadFrames(s, 135);
    for (int i = 0; i < 130; i++)
        ASSERT_EQ(all[i], float(i) / 32767.0f) << i;
    for (int i = 130; i < 135; i++)
        EXPECT_EQ(all[i], 0.0f);
}

// PCM samples in blocks wider than their bits (24 bits in 4 bytes) are read
// by the block: left-justified, as WAVEFORMATEX lays them out.
TEST(WaveFileSamples, PcmIsReadByBlockAlign)
{
    // Overwrites the block align field, which sits at offset 12 behind the tag, the channel count
    // and two 4-byte rates. It covers a whole frame, so two channels in 4 bytes each give 8.
    auto fmtWithAlign = [](uint16_t channels, uint16_t bits, uint16_t align) {
        std::string fmt = FmtBody(1, channels, 44100, bits);
        fmt[12] = char(align & 0xFF);
        fmt[13] = char(align >> 8);
        return fmt;
    };
    struct Case
    {
        const char* name;
        std::string fmt;
        std::string data;
        uint8_t channels;
        std::vector<float> expected;
    };
    // 24-bit codes c stored as c << 8 in 32-bit words read as c * 256 / (2^31 - 1).
    auto s24 = [](int32_t code) { return float(code * 256) / 2147483647.0f; };
    // The container width picks the layout, not the bit count. 0x123456 is stored as 00 56 34 12
    // and read as 0x12345600. With 8 bits in 2 bytes the samples are signed 16-bit, so 0x4000 is
    // 16384, although plain 8-bit samples are unsigned.
    const Case cases[] = {
        {"24 bits in 4 bytes, stereo",
         fmtWithAlign(2, 24, 8),
         Bytes({0x00, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0xC0, 0x00, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00,
                0x00}),
         2,
         {s24(0x123456), s24(-0x400000), s24(0x7FFFFF), 0.0f}},
        {"20 bits in 3 bytes",
         fmtWithAlign(1, 20, 3),
         Bytes({0x00, 0x00, 0x40}),
         1,
         {float(0x40000000) / 2147483647.0f}},
        {"8 bits in 2 bytes",
         fmtWithAlign(1, 8, 2),
         Bytes({0x00, 0x40, 0x00, 0xC0}),
         1,
         {16384.0f / 32767.0f, -16384.0f / 32767.0f}},
    };
    IoTestFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Write("a.wav", Riff(Chunk("fmt ", c.fmt) + Chunk("data", c.data)));
        LSoundSource s;
        OpenWaveFile(s, path.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        LSoundTime frames = LSoundTime(c.expected.size() / c.channels);
        EXPECT_EQ(s->GetLength(), frames);
        std::vector<float> got = ReadFrames(s, frames);
        for (size_t i = 0; i < c.expected.size(); i++)
            EXPECT_EQ(got[i], c.expected[i]) << "sample " << i;
    }
}

// Frames 0..n-1 of a 16-bit mono ramp with the value i + base.
std::string Ramp16(int n, int base)
{
    // The cast keeps 16 bits, so a value of 32768 or more would read back negative; the callers
    // here stay below that.
    std::string s;
    for (int i = 0; i < n; i++)
        Put16(s, uint16_t(i + base));
    return s;
}

TEST(WaveFileRegions, ConsecutiveDataChunksReadAsOneSound)
{
    IoTestFolder dir;
    std::string file = Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 16)) + Chunk("data", Ramp16(100, 0)) +
                            Chunk("data", Ramp16(50, 100)));
    std::string path = dir.Write("big.wav", file);
    LSoundSource s;
    OpenWaveFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    // static_cast does not check the type, so this holds only while a PCM file opens as an
    // LWaveFileSource.
    EXPECT_EQ(static_cast<LWaveFileSource*>(s.Get())->RegionCount(), 2u);
    EXPECT_EQ(s->GetLength(), 150);
    std::vector<float> all = ReadFrames(s, 160);
    for (int i = 0; i < 150; i++)
        ASSERT_EQ(all[i], float(i) / 32767.0f) << i;
    for (int i = 150; i < 160; i++)
        EXPECT_EQ(all[i], 0.0f);

    // A read from 99 crosses the chunk border, 100 starts exactly on it, 120 lies inside the
    // second chunk, and 0 goes back to the first.
    for (LSoundTime at : {LSoundTime(99), LSoundTime(100), LSoundTime(120), LSoundTime(0)}) {
        SCOPED_TRACE(at);
        s->Seek(at);
        std::vector<float> got = ReadFrames(s, 5);
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(got[i], at + i < 150 ? float(at + i) / 32767.0f : 0.0f);
        EXPECT_EQ(s->GetPosition(), at + 5);
    }
}

// Files larger than the read-ahead, in two "data" chunks whose border falls
// inside a piece: reads of mixed sizes with seeks between them give the
// formula's samples, zeros past the end, and the positions they should.
TEST(WaveFileRegions, ReadAheadAcrossPiecesAndChunksKeepsEverySample)
{
    // The first chunks take 400,000, 360,000 and 264,000 bytes, with frames of 2, 9 and 8 bytes.
    // The last row leaves a single frame for the second chunk.
    struct Case
    {
        uint16_t channels;
        uint16_t bits;
        int first, second; // frames per chunk
    } cases[] = {{1, 16, 200000, 150001}, {3, 24, 40000, 70001}, {2, 32, 33000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "x" << c.bits);
        const int width = c.bits / 8;
        // Derives a sample from its frame and channel alone, so writer and check can each compute
        // it without keeping a copy. The product is made in 64 bits and its low 32 are kept.
        auto code = [&](int64_t f, int ch) { return int32_t(uint32_t(f * 2654435761u + ch * 977u)); };
        // Stores the low bytes of each code, lowest first. Frames are numbered from the start of
        // the sound, so the second chunk continues the codes of the first.
        auto chunk = [&](int from, int count) {
            std::string bytes;
            for (int f = from; f < from + count; ++f)
                for (int ch = 0; ch < c.channels; ++ch)
                    for (int b = 0; b < width; ++b)
                        bytes.push_back(char(uint32_t(code(f, ch)) >> (8 * b)));
            return bytes;
        };
        // Repeats the truncation that writing caused: a 16-bit file keeps only the low half of the
        // code, read as signed.
        auto expected = [&](int64_t f, int ch) {
            const int32_t v = code(f, ch);
            if (c.bits == 16)
                return float(int16_t(v)) / 32767.0f;
            if (c.bits == 24)
                return float(int32_t(uint32_t(v) << 8)) / 2147483647.0f;
            return float(v) / 2147483647.0f;
        };
        IoTestFolder dir;
        std::string path = dir.Write("big.wav", Riff(Chunk("fmt ", FmtBody(1, c.channels, 44100, c.bits)) +
                                                     Chunk("data", chunk(0, c.first)) +
                                                     Chunk("data", chunk(c.first, c.second))));
        LSoundSource s;
        OpenWaveFile(s, path.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        const int64_t total = c.first + c.second;
        ASSERT_EQ(s->GetLength(), total);

        // The fixed seed gives the same seek targets in each run, so a failing step can be
        // repeated.
        std::mt19937 random(c.bits);
        // There are eight sizes but a seek at every ninth step, so each seek is followed by the
        // next size in the list, short and long reads alike.
        const LSoundTime sizes[] = {8192, 1, 4093, 8192, 777, 8192, 8192, 3};
        LSoundTime at = 0;
        for (int step = 0; step < 400; ++step) {
            if (step % 9 == 8) {
                // Targets run from -20 to total + 29, so reads also begin before the first frame
                // and past the last.
                at = LSoundTime(random() % uint32_t(total + 50)) - 20;
                if (step % 27 == 26)
                    at = c.first - 2; // just before the chunk border
                s->Seek(at);
            }
            const LSoundTime n = sizes[step % std::size(sizes)];
            std::vector<float> got = ReadFrames(s, n);
            for (LSoundTime i = 0; i < n; ++i)
                for (int ch = 0; ch < c.channels; ++ch) {
                    const int64_t f = at + i;
                    const float want = f < 0 || f >= total ? 0.0f : expected(f, ch);
                    ASSERT_EQ(got[size_t(i) * c.channels + ch], want) << "frame " << f << " channel " << ch;
                }
            // The full n is added even when the read ran past the end, since the source's position
            // has to do the same.
            at += n;
            ASSERT_EQ(s->GetPosition(), at);
        }
    }
}

// The ramp starts at 1, so the first real sample cannot be taken for a leading zero. From -40, a
// read of 100 frames gives 40 zeros and then frames 0 to 59.
TEST(WaveFileRegions, NegativePositionReadsLeadingZeros)
{
    IoTestFolder dir;
    std::string path = dir.Write("a.wav", SimpleWave(1, 1, 8000, 16, Ramp16(100, 1)));
    LSoundSource s;
    OpenWaveFile(s, path.c_str());
    s->Seek(-40);
    std::vector<float> got = ReadFrames(s, 100);
    for (int i = 0; i < 40; i++)
        ASSERT_EQ(got[i], 0.0f);
    for (int i = 40; i < 100; i++)
        ASSERT_EQ(got[i], float(i - 40 + 1) / 32767.0f);
    EXPECT_EQ(s->GetPosition(), 60);
}

// The source looks at the file again after opening: its length follows appended bytes until the
// size field is filled in. Frames take 4 bytes, so the first 40 bytes are 10 frames.
TEST(WaveFileRegions, GrowingFileFollowsSizeUntilHeaderIsPatched)
{
    IoTestFolder dir;
    // The data header comes last, so its size field is the final 4 bytes of head; the patch
    // further down relies on that.
    std::string head = Riff(Chunk("fmt ", FmtBody(1, 2, 8000, 16))) + ChunkHeader("data", 0xFFFFFFD9);
    std::string path = dir.Write("rec.wav", head + Ramp16(20, 0));
    LSoundSource s;
    OpenWaveFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_TRUE(s->IsGrowing());
    EXPECT_EQ(s->GetLength(), 10);

    int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    std::string more = Ramp16(20, 20);
    ASSERT_EQ(write(fd, more.data(), more.size()), ssize_t(more.size()));
    close(fd);
    EXPECT_EQ(s->GetLength(), 20);
    std::vector<float> got = ReadFrames(s, 20);
    EXPECT_EQ(got[39], 39.0f / 32767.0f);

    // The writer finishes: the size field now holds 12 frames' worth.
    fd = open(path.c_str(), O_WRONLY);
    std::string size;
    Put32(size, 48);
    ASSERT_EQ(pwrite(fd, size.data(), 4, off_t(head.size() - 4)), 4);
    close(fd);
    // The file still has 80 bytes of samples, so the drop from 20 frames to 12 shows that the
    // patched size of 48 now sets the length.
    EXPECT_EQ(s->GetLength(), 12);
    EXPECT_FALSE(s->IsGrowing());
}

TEST(WaveFileRegions, LargeReadsAreCappedPerCall)
{
    IoTestFolder dir;
    const int n = 20000;
    std::string path = dir.Write("a.wav", SimpleWave(1, 1, 8000, 16, Ramp16(n, 0)));
    LSoundSource s;
    OpenWaveFile(s, path.c_str());
    std::vector<float> got = ReadFrames(s, n);
    // The stride last lands on 19,940, so the final sample is compared separately.
    for (int i = 0; i < n; i += 997)
        ASSERT_EQ(got[i], float(int16_t(i)) / 32767.0f) << i;
    EXPECT_EQ(got[n - 1], float(n - 1) / 32767.0f);
}

TEST(SoundFileSourceLayouts, BigEndianAndOpenEndedRegion)
{
    IoTestFolder dir;
    std::string path = dir.Write("a.raw", std::string("HEAD") + Bytes({0x7F, 0xFF, 0x80, 0x00, 0x00, 0x01}));
    int fd = open(path.c_str(), O_RDONLY);
    // The source takes the descriptor's current offset as the start of its data, which leaves the
    // 4 bytes of "HEAD" outside the sound.
    ASSERT_EQ(lseek(fd, 4, SEEK_SET), 4);
    LSoundSource s(new LSoundFileSource(fd, 8000, 1, LSampleLayout::kSigned16BE, kOpenEndedDataSize));
    // The constructor takes over the descriptor and sets the caller's variable to -1, so the
    // caller must not close it.
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(s->GetStatus(), kStreamOk);
    // The open-ended size resolves to what the file holds: 10 bytes less the 4 skipped, at 2 bytes
    // a frame.
    EXPECT_EQ(s->GetLength(), 3);
    std::vector<float> got = ReadFrames(s, 4);
    EXPECT_EQ(got[0], 1.0f);
    EXPECT_EQ(got[1], -32768.0f / 32767.0f);
    EXPECT_EQ(got[2], 1.0f / 32767.0f);
    EXPECT_EQ(got[3], 0.0f);
    // Seeks count from the start of the data, so frame 2 is at byte 4 + 2 * 2 = 8.
    s->Seek(2);
    EXPECT_EQ(ReadFrames(s, 1)[0], 1.0f / 32767.0f);

    int bad = -1;
    // The rate and channel count of 0 are replaced by 44100 and 1. ReadFrames depends on this:
    // with 0 channels its buffer would be empty and index 2 out of range.
    LSoundSource none(new LSoundFileSource(bad, 0, 0, LSampleLayout::kFloat32BE, 8));
    EXPECT_EQ(none->GetStatus(), kStreamCannotOpen);
    EXPECT_EQ(none->GetRate(), 44100);
    EXPECT_EQ(none->GetChannels(), 1);
    EXPECT_EQ(ReadFrames(none, 3)[2], 0.0f);
}

// Each row is one mono sample, and its byte count is passed as the data size. 0x81 tells signed
// from unsigned 8-bit data: it is -127 here but would be 1 in the unsigned layout. The two 24-bit
// rows hold the same value in opposite byte orders.
TEST(SoundFileSourceLayouts, BigEndianWideFormats)
{
    struct Case
    {
        LSampleLayout layout;
        std::string bytes;
        float expected;
    } cases[] = {
        {LSampleLayout::kSigned8, Bytes({0x81}), -127.0f / 127.0f},
        {LSampleLayout::kSigned24BE, Bytes({0x40, 0x00, 0x00}), float(0x40000000) / 2147483647.0f},
        {LSampleLayout::kSigned32BE, Bytes({0xC0, 0x00, 0x00, 0x00}),
         float(int32_t(0xC0000000u)) / 2147483647.0f},
        {LSampleLayout::kFloat32BE, Bytes({0x3F, 0x00, 0x00, 0x00}), 0.5f},
        {LSampleLayout::kFloat64BE, Bytes({0xC0, 0x00, 0, 0, 0, 0, 0, 0}), -2.0f},
        {LSampleLayout::kSigned24LE, Bytes({0x00, 0x00, 0x40}), float(0x40000000) / 2147483647.0f},
    };
    IoTestFolder dir;
    for (const Case& c : cases) {
        std::string path = dir.Write("x.raw", c.bytes);
        int fd = open(path.c_str(), O_RDONLY);
        LSoundSource s(new LSoundFileSource(fd, 8000, 1, c.layout, c.bytes.size()));
        EXPECT_EQ(s->GetLength(), 1);
        EXPECT_EQ(ReadFrames(s, 1)[0], c.expected);
    }
}

// An extensible file is named for its own tag, not for the sub-format 0x55 inside it, although 85
// as a plain tag means MP3. Tag 17 with zero channels gets the fallback name, so a known tag alone
// is not enough. The extensible row has no data chunk and is still named.
TEST(WaveFormatName, NamesTagsAndFallsBack)
{
    IoTestFolder dir;
    struct Case
    {
        std::string bytes;
        const char* name;
    } cases[] = {
        {SimpleWave(17, 1, 8000, 4, "x"), "Intel DVI ADPCM (IMA ADPCM)"},
        {SimpleWave(85, 2, 44100, 0, "x"), "MPEG-1 Layer 3 (MP3)"},
        {SimpleWave(1, 1, 8000, 16, "x"), "Microsoft PCM Format"},
        {SimpleWave(123, 1, 8000, 16, "x"), "Voxware SC3"},
        {SimpleWave(4355, 1, 8000, 16, "x"), "Lernout & Hauspie SBC codec"},
        {Riff(Chunk("fmt ", ExtensibleFmtBody(0x55, 1, 8000, 16))), "Extensible wave format"},
        {SimpleWave(0x4242, 1, 8000, 16, "x"), "Microsoft Unknown Wave Format"},
        {SimpleWave(17, 0, 8000, 4, "x"), "Microsoft Unknown Wave Format"},
        {"RIFF", "Microsoft Unknown Wave Format"},
    };
    for (const Case& c : cases) {
        std::string path = dir.Write("n.wav", c.bytes);
        LWaveFormatReader reader;
        char name[260] = "junk";
        GetWaveFormatName(reader, name, path.c_str());
        EXPECT_STREQ(name, c.name);
    }
    LWaveFormatReader reader;
    char name[260];
    GetWaveFormatName(reader, name, dir.File("none.wav").c_str());
    EXPECT_STREQ(name, "Microsoft Unknown Wave Format");
    // Without a readable file the reader holds no record, although a name is still written.
    EXPECT_EQ(reader.Record(), nullptr);
}

// The buffer receives the record in file order: channels at offset 2, rate at 4, bits at 14. The
// rate is joined from several bytes because 48000 is 0xBB80.
TEST(WaveFormatHeader, ReadsFirstFormatRecord)
{
    IoTestFolder dir;
    uint8_t format[18];
    std::string pcm = dir.Write("p.wav", SimpleWave(1, 2, 48000, 24, "abcdef"));
    ASSERT_TRUE(ReadWaveFormatHeader(format, pcm.c_str()));
    EXPECT_EQ(format[2], 2);
    EXPECT_EQ(format[4] | format[5] << 8 | format[6] << 16, 48000);
    EXPECT_EQ(format[14], 24);
    std::string alaw = dir.Write("a.wav", SimpleWave(6, 1, 8000, 8, "a"));
    // False does not mean the buffer is untouched: A-law is turned down, yet its tag 6 has been
    // stored.
    EXPECT_FALSE(ReadWaveFormatHeader(format, alaw.c_str()));
    EXPECT_EQ(format[0], 6);
    EXPECT_FALSE(ReadWaveFormatHeader(format, dir.File("none.wav").c_str()));
    // The file ends right after the chunk name, so there is no size or body to read, while the
    // RIFF header claims almost 2 GB.
    std::string junk = dir.Write("j.wav", "RIFF\xF0\xFF\xFF\x7FWAVEfmt ");
    EXPECT_FALSE(ReadWaveFormatHeader(format, junk.c_str()));
}

} // namespace
