// WAV files written by sox (and ffmpeg where sox has no such layout) read
// sample for sample as sox decodes them.

#include "audio/io/wave/wave_file.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// One layout for sox to write and what the reader must make of it. The expected sample is sox's
// value times codeScale, within tolerance.
struct SoxCase
{
    const char* name;
    std::vector<std::string> format; // sox output options
    int channels;
    int rate;
    uint16_t tag;     // format tag the file must carry
    double codeScale; // sox's full-scale divisor over ours
    double tolerance;
};

// sox divides a 16-bit code by 32768 and the reader by 32767, so code 32767 is 0.99997 in sox and
// 1.0 here. The ratio is off from 1 by about 3e-5, well above the 1e-6 tolerance, so leaving it
// out would fail loud samples.
constexpr double kInt16Scale = 32768.0 / 32767.0;
constexpr double kInt32Scale = 2147483648.0 / 2147483647.0;
constexpr double kG711Scale = 32768.0 / 32256.0;

// The tag column follows what sox picks: integer samples wider than 16 bits or in more than two
// channels go out as 0xFFFE, while float stays at 3 even with three channels. The 24-bit rows use
// the 32-bit scale, so a code c is expected as c * 256 / 2147483647.
const SoxCase kSoxCases[] = {
    {"unsigned8_mono", {"-e", "unsigned-integer", "-b", "8"}, 1, 8000, 1, 128.0 / 127.0, 1e-6},
    {"int16_mono", {"-e", "signed-integer", "-b", "16"}, 1, 44100, 1, kInt16Scale, 1e-6},
    {"int16_stereo", {"-e", "signed-integer", "-b", "16"}, 2, 48000, 1, kInt16Scale, 1e-6},
    {"int24_stereo_extensible", {"-e", "signed-integer", "-b", "24"}, 2, 96000, 0xFFFE, kInt32Scale, 1.5e-7},
    {"int32_mono_extensible", {"-e", "signed-integer", "-b", "32"}, 1, 22050, 0xFFFE, kInt32Scale, 1.5e-7},
    {"int24_three_channels", {"-e", "signed-integer", "-b", "24"}, 3, 44100, 0xFFFE, kInt32Scale, 1.5e-7},
    {"int16_six_channels", {"-e", "signed-integer", "-b", "16"}, 6, 48000, 0xFFFE, kInt16Scale, 1e-6},
    {"unsigned8_three_channels",
     {"-e", "unsigned-integer", "-b", "8"},
     3,
     11025,
     0xFFFE,
     128.0 / 127.0,
     1e-6},
    {"float32_stereo", {"-e", "floating-point", "-b", "32"}, 2, 44100, 3, 1.0, 1e-7},
    {"float64_mono", {"-e", "floating-point", "-b", "64"}, 1, 32000, 3, 1.0, 1e-7},
    {"float32_three_channels", {"-e", "floating-point", "-b", "32"}, 3, 16000, 3, 1.0, 1e-7},
    {"alaw_mono", {"-e", "a-law", "-b", "8"}, 1, 8000, 6, kG711Scale, 1e-6},
    {"mulaw_stereo", {"-e", "u-law", "-b", "8"}, 2, 8000, 7, kG711Scale, 1e-6},
};

// Offset 20 is right only if "fmt " is the first chunk: 12 bytes of RIFF and WAVE plus 8 of chunk
// header. The buffer starts as zeros, so a missing or short file gives tag 0, which no case
// expects.
uint16_t FormatTagOf(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::string head(22, '\0');
    f.read(head.data(), 22);
    return uint16_t(uint8_t(head[20]) | uint8_t(head[21]) << 8);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A signal that reaches far into the code range on every channel: a
// different tone per channel under loud noise.
std::vector<std::string> SoxSynth(int channels, int rate, const std::vector<std::string>& format,
                                  const std::string& out)
{
    // sox applies options to the file name that follows them. The rate, channel count and format
    // therefore stand after -n, the empty input, and before the output name, and the effects come
    // last.
    std::vector<std::string> argv = {
        "sox", "-V1", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels)};
    argv.insert(argv.end(), format.begin(), format.end());
    argv.insert(argv.end(), {out, "synth", "0.3"});
    // synth takes one tone type per channel: a sine with its frequency on even channels, white
    // noise without one on odd channels. Three channels give sine 300, whitenoise, sine 640.
    for (int c = 0; c < channels; c++) {
        argv.push_back(c % 2 ? "whitenoise" : "sine");
        if (c % 2 == 0)
            argv.push_back(std::to_string(300 + 170 * c));
    }
    argv.insert(argv.end(), {"vol", "0.97"});
    return argv;
}

void ExpectSamplesMatch(const std::vector<float>& ours, const std::vector<float>& reference, double scale,
                        double tolerance)
{
    // Returns from this helper on a mismatch, which keeps the loop from indexing past the end of
    // reference.
    ASSERT_EQ(ours.size(), reference.size());
    size_t bad = 0;
    for (size_t i = 0; i < ours.size(); i++) {
        double want = double(reference[i]) * scale;
        // bad++ runs for each sample out of tolerance, but only the first five are printed, so a
        // wholly wrong file doesn't flood the log while the count stays complete.
        if (std::fabs(double(ours[i]) - want) > tolerance && bad++ < 5)
            ADD_FAILURE() << "sample " << i << ": " << ours[i] << " vs " << want;
    }
    EXPECT_EQ(bad, 0u);
}

class WaveReaderAgainstSox : public ::testing::TestWithParam<SoxCase>
{
};

// The reference is sox's decoding of the very file it wrote, so the noise need not be the same
// from run to run.
TEST_P(WaveReaderAgainstSox, SamplesMatchSoxDecode)
{
    const SoxCase& c = GetParam();
    IoTestFolder dir;
    std::string path = dir.File(std::string(c.name) + ".wav");
    ASSERT_TRUE(RunReferenceTool(SoxSynth(c.channels, c.rate, c.format, path)));
    // Fails here if sox chose another layout, since the sample check would then pass without
    // covering the intended one.
    ASSERT_EQ(FormatTagOf(path), c.tag);

    std::vector<float> reference = DecodeWithSox(path);
    ASSERT_FALSE(reference.empty());
    LSoundSource s;
    OpenWaveFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetRate(), c.rate);
    EXPECT_EQ(s->GetChannels(), c.channels);
    // The stream length is in frames, the reference in interleaved samples.
    EXPECT_EQ(s->GetLength() * c.channels, LSoundTime(reference.size()));
    ExpectSamplesMatch(ReadWholeStream(s), reference, c.codeScale, c.tolerance);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, WaveReaderAgainstSox, ::testing::ValuesIn(kSoxCases),
                         [](const ::testing::TestParamInfo<SoxCase>& info) { return info.param.name; });

TEST(WaveReaderSoxFixtures, ExtensibleFloatFromFfmpegMatchesSox)
{
    // sox writes float as plain format 3; ffmpeg uses WAVE_FORMAT_EXTENSIBLE for more than two channels.
    IoTestFolder dir;
    std::string source = dir.File("source.wav");
    std::string path = dir.File("ext_float.wav");
    ASSERT_TRUE(RunReferenceTool(SoxSynth(4, 48000, {"-e", "floating-point", "-b", "32"}, source)));
    // The data is copied from sox's float file as 32-bit float, with four channels so that ffmpeg
    // writes the extensible header. The tag check below makes sure it did.
    ASSERT_TRUE(
        RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-i", source, "-c:a", "pcm_f32le", path}));
    ASSERT_EQ(FormatTagOf(path), 0xFFFE);

    std::vector<float> reference = DecodeWithSox(path);
    ASSERT_FALSE(reference.empty());
    LSoundSource s;
    OpenWaveFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetChannels(), 4);
    // Float samples have no code range to rescale, hence the factor of 1.
    ExpectSamplesMatch(ReadWholeStream(s), reference, 1.0, 1e-7);
}

TEST(WaveReaderSoxFixtures, OddSizedChunksAroundTheFormatAreSkipped)
{
    IoTestFolder dir;
    std::string plain = dir.File("plain.wav");
    ASSERT_TRUE(RunReferenceTool(SoxSynth(2, 44100, {"-e", "signed-integer", "-b", "16"}, plain)));
    std::string bytes = ReadAll(plain);
    size_t fmt = bytes.find("fmt ");
    size_t data = bytes.find("data");
    ASSERT_NE(fmt, std::string::npos);
    ASSERT_NE(data, std::string::npos);

    // Odd bodies carry a pad byte: "LIST" before "fmt ", "junk" between "fmt " and "data",
    // and a chunk after the data that must not become sound.
    std::string list = Chunk("LIST", "INFOabc");
    std::string junk = Chunk("junk", "x");
    ASSERT_EQ(list.size() % 2, 0u);
    std::string body =
        list + bytes.substr(fmt, data - fmt) + junk + bytes.substr(data) + Chunk("id3 ", "tag");
    std::string odd = dir.Write("odd.wav", Riff(body));

    std::vector<float> reference = DecodeWithSox(plain);
    ASSERT_FALSE(reference.empty());
    // sox must read the rebuilt file the same way, which shows that the fixture is valid before
    // the reader is judged by it.
    EXPECT_EQ(DecodeWithSox(odd), reference);
    LSoundSource s;
    OpenWaveFile(s, odd.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    ExpectSamplesMatch(ReadWholeStream(s), reference, kInt16Scale, 1e-6);
}

// A hand-patched header that claims far more data than the sox-made file
// holds: the file opens at its real length with sox's samples.
TEST(WaveReaderSoxFixtures, OversizedDataHeaderOpensAtTheRealLength)
{
    IoTestFolder dir;
    std::string plain = dir.File("plain.wav");
    ASSERT_TRUE(RunReferenceTool(SoxSynth(2, 44100, {"-e", "signed-integer", "-b", "16"}, plain)));
    std::vector<float> reference = DecodeWithSox(plain);
    ASSERT_FALSE(reference.empty());
    std::string bytes = ReadAll(plain);
    size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    // Overwrites only the data size, low byte first, as 00 FF FF 7F; the RIFF size keeps its true
    // value.
    for (int i = 0; i < 4; i++)
        bytes[data + 4 + i] = char(uint32_t(0x7FFFFF00) >> (8 * i));
    std::string patched = dir.Write("patched.wav", bytes);

    LSoundSource s;
    OpenWaveFile(s, patched.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetLength() * 2, LSoundTime(reference.size()));
    ExpectSamplesMatch(ReadWholeStream(s), reference, kInt16Scale, 1e-6);
}

} // namespace
