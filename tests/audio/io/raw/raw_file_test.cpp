/*
 * Checks the VOX ADPCM codec, the raw file reader and the VOX writer, first against numbers worked
 * by hand and then against sox. Encoder and decoder both work on a VoxAdpcmState, whose predictor
 * and step index must move alike on both sides or the decoded signal drifts away. The file tests
 * write into a folder of their own, open the result with OpenRawAudioFile and compare samples,
 * lengths and status. Predictor values become floats by division by 131072.
 */
#include "audio/io/raw/raw_file.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/save/sound_file_sink.h"
#include "audio/io/sink_test_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class RawFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/klangor-raw-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a test opens it. Zero bytes inside the string are written too.
    std::ofstream(path, std::ios::binary) << bytes;
}

RawAudioSettings Settings(int32_t codec, int32_t rate, uint8_t channels)
{
    RawAudioSettings s;
    s.codec = codec;
    s.sampleRate = rate;
    s.channels = channels;
    return s;
}

// The buffer starts at -99, a value no decoded sample has, so a frame that Read leaves unwritten
// cannot pass for silence.
std::vector<float> ReadFrames(LSoundSource& s, LSoundTime frames)
{
    std::vector<float> out(size_t(frames) * s->GetChannels(), -99.0f);
    s->Read(out.data(), frames);
    return out;
}

// Worked by hand from the decoding rule: leak predictor / 64 (truncating),
// add +-16 x (2 x magnitude + 1) x step, move the index by -1/-1/-1/-1/2/4/6/8.
struct DecodeStep
{
    // Four bits: bit 3 is the sign, the lower three the magnitude. 0xF is therefore magnitude 7,
    // negative: -16 x 15 = -240 steps.
    uint8_t code;
    int32_t predictor;
    // The index as stored after the code, before it is limited, so -1 is a valid value here.
    int32_t indexAfter;
};
const DecodeStep kDecodeSteps[] = {
    {0x0, 256, -1},    // 16 x 16; the index goes below 0 here and is limited at the next code
    {0x7, 4092, 8},    // 256 - 4 + 240 x 16
    {0x8, 3485, 7},    // 4092 - 63 - 16 x 34
    {0xF, -4009, 15},  // 3485 - 54 - 240 x 31
    {0x0, -2891, 14},  // -4009 + 62 (truncated toward zero) + 16 x 66
    {0x0, -1886, 13},  // -2891 + 45 + 16 x 60
};

TEST(VoxCodec, DecodesTheHandWorkedSequence)
{
    // One state runs through the whole table; each row depends on the predictor and index left by
    // the row before.
    VoxAdpcmState state;
    for (const DecodeStep& step : kDecodeSteps) {
        SCOPED_TRACE(int(step.code));
        EXPECT_FLOAT_EQ(state.Decode(step.code), float(step.predictor) / 131072.0f);
        EXPECT_EQ(state.predictor, step.predictor);
        EXPECT_EQ(state.stepIndex, step.indexAfter);
    }
}

// Twenty codes of 0x7 push the index past the end of the table. The next code first limits it to
// 48, the last entry, uses that step of 1552, and then moves the index down by one to 47.
TEST(VoxCodec, StepIndexStopsAtTheLastStep)
{
    VoxAdpcmState state;
    for (int i = 0; i < 20; ++i)
        state.Decode(0x7);
    const int32_t before = state.predictor;
    state.Decode(0x0);
    EXPECT_EQ(state.predictor, before - before / 64 + 16 * 1552);
    EXPECT_EQ(state.stepIndex, 47);
}

TEST(VoxCodec, EncoderThresholdsAreFractionsOfTheStep)
{
    // From a fresh state the step is 16 and the predictor 0, so the input
    // q x 16 / 131072 gives the quotient q.
    const struct
    {
        int q;
        uint8_t code;
    } cases[] = {
        {0, 0x0},   {32, 0x0},  {33, 0x1},  {65, 0x1},   {66, 0x2},   {98, 0x2},   {99, 0x3},
        {131, 0x3}, {132, 0x4}, {198, 0x6}, {231, 0x7},  {500, 0x7},  {-1, 0x8},   {-33, 0x9},
        {-132, 0xC}, {-231, 0xF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.q);
        VoxAdpcmState state;
        EXPECT_EQ(state.Encode(float(c.q * 16) / 131072.0f), c.code);
        // A fresh decoder fed with the chosen code must end in the same state as the encoder,
        // which can only follow the decoder if it tracks the decoded value and not its input.
        VoxAdpcmState decoder;
        decoder.Decode(c.code);
        EXPECT_EQ(state.predictor, decoder.predictor);
        EXPECT_EQ(state.stepIndex, decoder.stepIndex);
    }
}

TEST(VoxCodec, OutOfRangeInputClipsInsteadOfOverflowing)
{
    // 1e30 x 131072 is far outside int32_t, where converting a float is undefined in C++. Large
    // input gives the greatest magnitude with its sign, and NaN gives code 0x0.
    const float inputs[] = {1e30f, -1e30f, INFINITY, NAN};
    const uint8_t codes[] = {0x7, 0xF, 0x7, 0x0};
    for (int i = 0; i < 4; ++i) {
        VoxAdpcmState state;
        EXPECT_EQ(state.Encode(inputs[i]), codes[i]) << i;
    }
}

TEST_F(RawFiles, VoxLengthIsTwiceTheSizeAndReadsCarryAHalfByte)
{
    std::string bytes(1000, '\0');
    // The high half of a byte comes first, so 07 8F 00 holds the codes 0, 7, 8, F, 0, 0 of the
    // hand-worked table.
    bytes[0] = char(0x07);
    bytes[1] = char(0x8F);
    WriteBytes(Path("a.vox"), bytes);
    LSoundSource s;
    // Asks for two channels, but VOX opens as mono: 1000 bytes give 2000 frames of one channel.
    OpenRawAudioFile(s, Path("a.vox").c_str(), Settings(0, 8000, 2));
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetLength(), 2000);
    EXPECT_EQ(s->GetChannels(), 1);
    EXPECT_EQ(s->GetRate(), 8000);
    // Three codes end in the middle of byte 8F. The second read must begin with its lower half, F,
    // and not with the next byte.
    std::vector<float> got = ReadFrames(s, 3);
    std::vector<float> more = ReadFrames(s, 3);
    got.insert(got.end(), more.begin(), more.end());
    EXPECT_EQ(s->GetPosition(), 6);
    ASSERT_EQ(got.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(got[i], float(kDecodeSteps[i].predictor) / 131072.0f) << i;
}

TEST_F(RawFiles, VoxReadPastTheEndIsSilenceAndMissingFileFails)
{
    WriteBytes(Path("short.vox"), std::string("\x07\x8F\x00", 3));
    LSoundSource s;
    OpenRawAudioFile(s, Path("short.vox").c_str(), Settings(0, 6000, 1));
    // Three bytes hold six samples; the last three of the nine frames lie past the end.
    std::vector<float> got = ReadFrames(s, 9);
    EXPECT_FLOAT_EQ(got[5], -1886.0f / 131072.0f);
    for (size_t i = 6; i < 9; ++i)
        EXPECT_EQ(got[i], 0.0f) << i;

    // Seeking moves the file to byte p / 2 and keeps the decoder state.
    s->Seek(2);
    EXPECT_EQ(s->GetPosition(), 2);
    std::vector<float> again = ReadFrames(s, 1);
    VoxAdpcmState copy;
    for (const DecodeStep& step : kDecodeSteps)
        copy.Decode(step.code);
    // Frame 2 is the upper half of byte 1, code 8. The expected value comes from a state that has
    // already run the six codes, because neither the seek nor the silent frames reset or advance
    // the decoder.
    EXPECT_FLOAT_EQ(again[0], copy.Decode(0x8));

    LSoundSource missing;
    OpenRawAudioFile(missing, Path("none.vox").c_str(), Settings(0, 0, 1));
    EXPECT_EQ(missing->GetStatus(), kStreamCannotOpen);
    EXPECT_EQ(missing->GetLength(), 0);
    // A rate of 0 in the settings is replaced by 44100, even for a file that cannot be opened.
    EXPECT_EQ(missing->GetRate(), 44100);
}

TEST_F(RawFiles, VoxWriterKeepsTheOddSampleAndCountsFrames)
{
    // Quotients 132, 0, 231 ... from a fresh state; the split write must
    // give the same bytes as one call.
    std::vector<float> samples = {132 * 16 / 131072.0f, 0.3f, -0.2f, 0.05f, 0.7f};
    // The split pass writes 1, 2 and 2 samples, so a lone sample is held over after every call.
    // Its partner arrives with the next call, or Finish fills the low half with 0.
    std::string whole, split;
    for (int pass = 0; pass < 2; ++pass) {
        const std::string path = Path(pass ? "split.vox" : "whole.vox");
        LSoundSink sink;
        CreateVoxAdpcmSink(&sink, path.c_str(), 8000);
        if (pass == 0) {
            sink->Write(samples.data(), 5);
        } else {
            sink->Write(samples.data(), 1);
            sink->Write(samples.data() + 1, 2);
            sink->Write(samples.data() + 3, 2);
        }
        // Counts five before Finish, so the sample still waiting for its partner is included.
        EXPECT_EQ(sink->GetFramesWritten(), 5);
        EXPECT_EQ(sink->GetChannels(), 1);
        sink->Finish();
        EXPECT_FALSE(sink->HasFailed());
        (pass ? split : whole) = ReadFileBytes(path);
    }
    ASSERT_EQ(whole.size(), 3u);
    EXPECT_EQ(split, whole);
    // The first sample has quotient 132, which is code 4, and it goes into the upper half of the
    // first byte.
    EXPECT_EQ(uint8_t(whole[0]) >> 4, 0x4);
    EXPECT_EQ(uint8_t(whole[2]) & 0x0F, 0);

    // A file that cannot be created still yields a sink, and the failure shows in HasFailed.
    LSoundSink bad;
    CreateVoxAdpcmSink(&bad, Path("no/such/dir.vox").c_str(), 8000);
    EXPECT_TRUE(bad->HasFailed());
}

// Sum of products over the root of the energies, for samples from up to but not including n, so n
// is an end index and not a count. The result is near 1 for equal shapes whatever their gain.
double Correlation(const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t n)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = from; i < n; ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return ab / std::sqrt(aa * bb);
}

TEST_F(RawFiles, FiveSecondsOfVoxRoundTrip)
{
    const std::string wav = Path("v.wav");
    ASSERT_TRUE(RunReferenceTool({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "5", "sine", "300"}));
    const std::vector<float> source = DecodeWithSox(wav);
    ASSERT_EQ(source.size(), 40000u);

    // Must be in place before CreateRawAudioSink is called with kRawCodecVox, which gets its VOX
    // writer through this factory.
    SetVoxSinkFactory(CreateVoxAdpcmSink);
    const std::string vox = Path("v.vox");
    {
        LSoundSink sink;
        CreateRawAudioSink(&sink, vox.c_str(), 8000, 1, kRawCodecVox);
        WriteFramesInBlocks(sink, source, 1000);
        sink->Finish();
        ASSERT_FALSE(sink->HasFailed());
    }
    SetVoxSinkFactory(nullptr);
    // Two samples share a byte: 40000 / 2 = 20000, with no header.
    EXPECT_EQ(std::filesystem::file_size(vox), 20000u);

    LSoundSource s;
    OpenRawAudioFile(s, vox.c_str(), Settings(0, 8000, 1));
    ASSERT_EQ(s->GetLength(), 40000);
    EXPECT_EQ(s->GetRate(), 8000);
    const std::vector<float> back = ReadWholeStream(s);
    ASSERT_EQ(back.size(), 40000u);
    // After the step size has grown to the signal (a few dozen samples), every
    // sample lies within one step of the largest size: 16 x 1552 / 131072.
    double worst = 0;
    for (size_t i = 100; i < back.size(); ++i)
        worst = std::max(worst, std::fabs(double(back[i]) - source[i]));
    // The bound is 24832 / 131072, about 0.19. It catches single outliers, while the correlation
    // below checks the overall shape.
    EXPECT_LT(worst, 16.0 * 1552 / 131072.0);
    EXPECT_GT(Correlation(back, source, 100, back.size()), 0.999);
}

// Here sox encodes and the reader decodes, so a wrong half-byte order or step rule that our own
// writer shared would show. Correlation ignores gain, so the level is not checked.
TEST_F(RawFiles, SoxVoxFileReadsAsTheTone)
{
    const std::string wav = Path("t.wav");
    const std::string vox = Path("t.vox");
    ASSERT_TRUE(RunReferenceTool({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "1", "sine", "440", "vol", "0.5"}));
    ASSERT_TRUE(RunReferenceTool({"sox", wav, "-t", "vox", vox}));
    const std::vector<float> source = DecodeWithSox(wav);
    LSoundSource s;
    OpenRawAudioFile(s, vox.c_str(), Settings(0, 8000, 1));
    const std::vector<float> back = ReadWholeStream(s);
    ASSERT_EQ(back.size(), source.size());
    EXPECT_GT(Correlation(back, source, 100, back.size()), 0.99);
}

// Each raw codec written by sox reads back sample by sample; values are
// compared as integer codes since the two readers scale differently.
TEST_F(RawFiles, RawCodecsWrittenBySoxReadBackSampleBySample)
{
    const std::string wav = Path("src.wav");
    ASSERT_TRUE(RunReferenceTool({"sox", "-n", "-r", "8000", "-c", "2", "-b", "16", wav, "synth", "0.2", "sine", "300",
                                  "sine", "440", "vol", "0.9"}));
    // The last two columns turn each reader's floats back into integer codes. A 16-bit code of
    // 16384 is 16384 / 32767 here and 0.5 in sox; times 32767 and 32768 both give 16384.
    const struct
    {
        int32_t codec;
        const char* encoding;
        const char* bits;
        const char* endian;
        double ours;
        double sox;
    } cases[] = {
        {1, "u-law", "8", "-L", 32256, 32768},          {2, "a-law", "8", "-L", 32256, 32768},
        {3, "signed-integer", "16", "-L", 32767, 32768}, {4, "unsigned-integer", "8", "-L", 127, 128},
        {5, "signed-integer", "8", "-L", 127, 128},      {6, "signed-integer", "16", "-B", 32767, 32768},
        {7, "floating-point", "32", "-L", 1, 1},         {8, "floating-point", "32", "-B", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        const std::string raw = Path("c" + std::to_string(c.codec) + ".raw");
        ASSERT_TRUE(RunReferenceTool({"sox", wav, "-t", "raw", "-e", c.encoding, "-b", c.bits, c.endian, raw}));
        std::string decoded;
        ASSERT_TRUE(RunReferenceTool({"sox", "-V1", "-t", "raw", "-r", "8000", "-c", "2", "-e", c.encoding, "-b",
                                      c.bits, c.endian, raw, "-t", "f32", "-"},
                                     &decoded));
        std::vector<float> expected(decoded.size() / 4);
        std::memcpy(expected.data(), decoded.data(), expected.size() * 4);
        // 0.2 s x 8000 Hz x 2 channels = 3200 samples, or 1600 frames.
        ASSERT_EQ(expected.size(), 3200u);

        LSoundSource s;
        OpenRawAudioFile(s, raw.c_str(), Settings(c.codec, 8000, 2));
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        EXPECT_EQ(s->GetLength(), 1600);
        const std::vector<float> got = ReadWholeStream(s);
        ASSERT_EQ(got.size(), expected.size());
        // Counts the differences and checks once, so a wrong codec gives one failure instead of
        // thousands.
        int mismatches = 0;
        for (size_t i = 0; i < got.size(); ++i)
            if (std::fabs(got[i] * c.ours - expected[i] * c.sox) > 0.01)
                ++mismatches;
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(RawFiles, CutFramesAndUnknownCodecs)
{
    // 10 bytes of 16-bit stereo: two whole frames, the last two bytes unread.
    WriteBytes(Path("cut.raw"), std::string("\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00", 10));
    LSoundSource s;
    OpenRawAudioFile(s, Path("cut.raw").c_str(), Settings(3, 8000, 2));
    EXPECT_EQ(s->GetLength(), 2);
    // Asks for one frame more than the length. Both its samples must be silence, although the
    // bytes 05 00 are still there in the file.
    std::vector<float> got = ReadFrames(s, 3);
    EXPECT_FLOAT_EQ(got[3], 4.0f / 32767.0f);
    EXPECT_EQ(got[4], 0.0f);
    EXPECT_EQ(got[5], 0.0f);

    // Numbers outside the known codecs give an empty stream with its own status, although the file
    // itself exists and can be read.
    for (int32_t codec : {9, -1, 200}) {
        LSoundSource n;
        OpenRawAudioFile(n, Path("cut.raw").c_str(), Settings(codec, 8000, 2));
        EXPECT_EQ(n->GetStatus(), kStreamEmpty) << codec;
        EXPECT_EQ(n->GetLength(), 0) << codec;
    }

    // Rate and channel count are both 0 here: the status is kStreamBadFormat, yet the stream still
    // reports 44100 as its rate.
    LSoundSource badRate;
    OpenRawAudioFile(badRate, Path("cut.raw").c_str(), Settings(3, 0, 0));
    EXPECT_EQ(badRate->GetStatus(), kStreamBadFormat);
    EXPECT_EQ(badRate->GetRate(), 44100);
}

} // namespace
