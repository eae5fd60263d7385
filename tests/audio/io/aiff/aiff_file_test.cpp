// AIFF and AIFC files: sox- and ffmpeg-made files read as those tools decode
// them, hand-laid headers for the rules of the chunk walk, and damaged files
// that must end in a clear status.

#include "audio/io/aiff/aiff_file.h"

#include "audio/io/open/open_sound_file.h"
#include "audio/io/reference_tools_helper.h"
#include "audio/io/save/sound_file_sink.h"
#include "audio/io/wave/sound_file_source.h"
#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// These factors turn a reference sample, which is the code divided by 32768 (or by 2^31), into the
// scale of our reader, which divides by the largest positive code. Code 32767 comes from the
// reference as 32767/32768 and becomes exactly 1.0. For A-law and mu-law the divisor is 32256, so
// a decoded 32256 reads as 1.0.
constexpr double kInt16Scale = 32768.0 / 32767.0;
constexpr double kInt32Scale = 2147483648.0 / 2147483647.0;
constexpr double kG711Scale = 32768.0 / 32256.0;

// The casts to char keep 8 bits each, so anything above the low 16 bits of v is dropped. PutBE32
// relies on this when it passes the whole value for its second half: 0x12345678 is appended as 12
// 34 and then 56 78.
void PutBE16(std::string& s, uint32_t v)
{
    s += char(v >> 8);
    s += char(v);
}

void PutBE32(std::string& s, uint32_t v)
{
    PutBE16(s, v >> 16);
    PutBE16(s, v);
}

// A negative sizeField writes the true body size; any other value goes into the header as given
// while the body stays the same. An odd body gets a zero pad byte that the size field does not
// count.
std::string IffChunk(const char id[4], const std::string& body, int64_t sizeField = -1)
{
    std::string s(id, 4);
    PutBE32(s, sizeField < 0 ? uint32_t(body.size()) : uint32_t(sizeField));
    s += body;
    if (body.size() % 2)
        s += '\0';
    return s;
}

// The size counts the four type bytes and the chunks, but not the eight bytes of "FORM" and the
// size itself.
std::string Form(const char type[4], const std::string& chunks)
{
    std::string s = "FORM";
    PutBE32(s, uint32_t(4 + chunks.size()));
    s.append(type, 4);
    return s + chunks;
}

// Lays out the 18 fixed bytes of a "COMM" body: channels (2), frames (4), bits (2) and the rate as
// a 10-byte extended float (10). With a compression type the body grows to 24 bytes, the form AIFC
// uses.
std::string CommBody(uint16_t channels, uint32_t frames, uint16_t bits, uint32_t rate,
                     const char* compression = nullptr)
{
    std::string s;
    PutBE16(s, channels);
    PutBE32(s, frames);
    PutBE16(s, bits);
    uint8_t ext[10];
    EncodeExtendedRate(rate, ext);
    s.append(reinterpret_cast<const char*>(ext), 10);
    if (compression) {
        s.append(compression, 4);
        s += '\0'; // empty name, padded to even
        s += '\0';
    }
    return s;
}

// The sound data follows two 4-byte fields, the offset and the block size. The offset is only
// stored: no filler bytes are put in front of the data to match it.
std::string SsndBody(const std::string& data, uint32_t offset = 0)
{
    std::string s;
    PutBE32(s, offset);
    PutBE32(s, 0);
    return s + data;
}

// Big-endian 16-bit samples.
std::string Be16Samples(std::initializer_list<int> values)
{
    // Going through int16_t and uint16_t keeps the two's complement bits of negative samples, so
    // -2000 is written as F8 30.
    std::string s;
    for (int v : values)
        PutBE16(s, uint32_t(uint16_t(int16_t(v))));
    return s;
}

// The buffer starts as zeros and the result of Read is not checked, so frames that a short read
// leaves out would stay 0.
std::vector<float> ReadFrames(LSoundSource& s, LSoundTime frames)
{
    std::vector<float> v(size_t(frames) * s->GetChannels());
    s->Read(v.data(), frames);
    return v;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Compares each of our samples with the reference sample times scale. A fatal size mismatch leaves
// only this helper, and the calling test goes on.
void ExpectSamplesMatch(const std::vector<float>& ours, const std::vector<float>& reference, double scale,
                        double tolerance)
{
    ASSERT_EQ(ours.size(), reference.size());
    size_t bad = 0;
    for (size_t i = 0; i < ours.size(); i++) {
        double want = double(reference[i]) * scale;
        // The counter is raised only for a mismatch, and for every one of them, while only the
        // first five are printed. A wholly wrong decode therefore still gives a readable log and
        // the full count at the end.
        if (std::fabs(double(ours[i]) - want) > tolerance && bad++ < 5)
            ADD_FAILURE() << "sample " << i << ": " << ours[i] << " vs " << want;
    }
    EXPECT_EQ(bad, 0u);
}

// The output format is forced with "-f aiff" whatever the file name says; the codec decides
// whether the file becomes AIFF or AIFC.
std::vector<std::string> Ffmpeg(const std::string& in, const std::string& codec, const std::string& out)
{
    return {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", in, "-c:a", codec, "-f", "aiff", out};
}

} // namespace

TEST(AiffExtendedRate, DecodesWhatTheWriterEncodes)
{
    for (uint32_t rate : {2u, 3u, 4000u, 8000u, 11025u, 16000u, 22050u, 32000u, 44100u, 48000u, 88200u,
                          96000u, 176400u, 192000u, 384000u, 1000000u}) {
        uint8_t ext[10];
        EncodeExtendedRate(rate, ext);
        EXPECT_EQ(DecodeExtendedRate(ext), rate) << rate;
    }
}

// The exponent 0x400D less the bias 0x3FFF is 14, so the top 32 mantissa bits are shifted right by
// 31 - 14 = 17. 0xAC450000 leaves 22050 and drops a 1 last, giving 22051. 0xAC448000 also leaves
// 22050, but its set bit lies one place lower, so the last bit dropped is 0 and nothing is added.
TEST(AiffExtendedRate, RoundsByTheLastBitShiftedOut)
{
    // 22050.5 Hz (exponent 0x400D): the bit shifted out last is 1, so it rounds up.
    const uint8_t half[10] = {0x40, 0x0D, 0xAC, 0x45, 0x00, 0, 0, 0, 0, 0};
    EXPECT_EQ(DecodeExtendedRate(half), 22051u);
    // 22050.25 Hz: the bit shifted out last is 0, so it rounds down.
    const uint8_t quarter[10] = {0x40, 0x0D, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0};
    EXPECT_EQ(DecodeExtendedRate(quarter), 22050u);
}

TEST(AiffSoxFixtures, SineAt11025StereoReadsAsSoxDecodesIt)
{
    IoTestFolder dir;
    const std::string path = dir.File("t.aiff");
    ASSERT_TRUE(RunReferenceTool(
        {"sox", "-V1", "-n", "-r", "11025", "-c", "2", "-b", "16", path, "synth", "2", "sine", "300"}));
    const std::vector<float> reference = DecodeWithSox(path);
    // Two seconds at 11025 Hz are 22050 frames, and the reference holds two interleaved samples
    // for each.
    ASSERT_EQ(reference.size(), 2u * 22050u);
    LSoundSource s;
    OpenAiffFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetRate(), 11025);
    EXPECT_EQ(s->GetChannels(), 2);
    EXPECT_EQ(s->GetLength(), 22050);
    EXPECT_FLOAT_EQ(s->GetPeakBound(), 32767.0f / 32768.0f);
    ExpectSamplesMatch(ReadWholeStream(s), reference, kInt16Scale, 1e-6);
}

// FFmpeg writing into a pipe leaves the FORM, COMM frame and SSND sizes 0;
// sox reads such a file to its end (FFmpeg refuses it), and so do we.
TEST(AiffSoxFixtures, PipedFilesReadToTheEndAsSoxReadsThem)
{
    struct Case
    {
        const char* codec;
        int channels;
        double scale;
        double tolerance;
    };
    // The 24-bit case uses the 32-bit factor, which differs from 1 by less than 5e-10 and so
    // disappears within the tolerance. The 8-bit factor follows the same rule as the 16-bit one:
    // the largest code, 127, reads as 1.0.
    const Case cases[] = {
        {"pcm_s16be", 2, kInt16Scale, 1e-6},
        {"pcm_s8", 1, 128.0 / 127.0, 1e-6},
        {"pcm_s24be", 2, kInt32Scale, 1.5e-7},
    };
    IoTestFolder dir;
    const std::string source = dir.File("source.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        ASSERT_TRUE(
            RunReferenceTool({"sox", "-V1", "-n", "-r", "22050", "-c", std::to_string(c.channels), "-b", "24",
                              source, "synth", "0.4", "sine", "300", "whitenoise", "vol", "0.9"}));
        const std::string path = dir.File("piped.aiff");
        // The output has to pass through a real pipe into cat. Given a file name, FFmpeg could
        // seek back at the end and fill in the sizes.
        ASSERT_TRUE(RunReferenceTool({"sh", "-c",
                                      "ffmpeg -nostdin -v error -i '" + source + "' -c:a " + c.codec +
                                          " -f aiff pipe: | cat > '" + path + "'"}));
        // Makes sure the file has the property under test. With a filled-in size the comparison
        // below would pass without touching the rule for zero sizes.
        ASSERT_EQ(ReadAll(path).compare(4, 4, std::string(4, '\0')), 0) << "the FORM size is not 0";
        const std::vector<float> reference = DecodeWithSox(path);
        ASSERT_GT(reference.size(), 8000u);
        LSoundSource s;
        OpenAiffFile(s, path.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        ASSERT_EQ(s->GetChannels(), c.channels);
        // The COMM frame count is 0 in these files, so a correct length can only come from the
        // bytes that are present.
        EXPECT_EQ(s->GetLength() * c.channels, LSoundTime(reference.size()));
        ExpectSamplesMatch(ReadWholeStream(s), reference, c.scale, c.tolerance);
    }
}

// sox writes the extended-float rates here, so the decoder is checked against an encoder other
// than EncodeExtendedRate.
TEST(AiffSoxFixtures, CommonRatesOpenExactly)
{
    IoTestFolder dir;
    for (int rate : {8000, 11025, 44100, 48000, 96000}) {
        const std::string path = dir.File("r" + std::to_string(rate) + ".aiff");
        ASSERT_TRUE(RunReferenceTool({"sox", "-V1", "-n", "-r", std::to_string(rate), "-b", "16", path,
                                      "synth", "0.01", "sine", "300"}));
        LSoundSource s;
        OpenAiffFile(s, path.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk) << rate;
        EXPECT_EQ(s->GetRate(), rate);
    }
}

namespace {

// One row describes how to make a file, which compression type it must then carry, and which
// decoder supplies the reference. For ffmpeg rows only the first entry of format is used, as the
// codec name; for sox rows the whole list goes onto the command line.
struct LayoutCase
{
    const char* name;
    bool ffmpeg;                     // made by ffmpeg from a 16-bit sox file, else by sox
    std::vector<std::string> format; // sox output options or the ffmpeg codec
    const char* compression;         // the AIFC type the file must carry; null for AIFF
    bool soxReads;                   // else ffmpeg's decode is the reference
    double scale;
    double tolerance;
};

const LayoutCase kLayoutCases[] = {
    {"aiff_int8", false, {"-b", "8"}, nullptr, true, 128.0 / 127.0, 1e-6},
    {"aiff_int16", false, {"-b", "16"}, nullptr, true, kInt16Scale, 1e-6},
    {"aiff_int24", false, {"-b", "24"}, nullptr, true, kInt32Scale, 1.5e-7},
    {"aiff_int32", false, {"-b", "32"}, nullptr, true, kInt32Scale, 1.5e-7},
    {"aifc_none_int16", false, {"-b", "16", "-t", "aifc"}, "NONE", true, kInt16Scale, 1e-6},
    {"aifc_fl32", false, {"-e", "floating-point", "-b", "32", "-t", "aifc"}, "fl32", true, 1.0, 1e-7},
    {"aifc_fl64", true, {"pcm_f64be"}, "fl64", true, 1.0, 1e-7},
    {"aifc_sowt_int16", true, {"pcm_s16le"}, "sowt", true, kInt16Scale, 1e-6},
    {"aifc_alaw", true, {"pcm_alaw"}, "alaw", false, kG711Scale, 1e-6},
    {"aifc_ulaw", true, {"pcm_mulaw"}, "ulaw", false, kG711Scale, 1e-6},
    // Through the platform decoder: FFmpeg's 16-bit decode, read on our scale.
    {"aifc_ima4", true, {"adpcm_ima_qt"}, "ima4", false, kInt16Scale, 1e-7},
};

// The compression type of an AIFC file's "COMM" chunk; empty for AIFF.
std::string CompressionOf(const std::string& bytes)
{
    // The form type sits at byte 8, behind "FORM" and its size. In an AIFC file the compression
    // type follows the 8-byte chunk header and the 18 fixed bytes of "COMM". A missing chunk gives
    // "?", which equals no expected type and so fails the caller's check.
    if (bytes.compare(8, 4, "AIFC") != 0)
        return "";
    size_t at = bytes.find("COMM");
    return at == std::string::npos ? "?" : bytes.substr(at + 8 + 18, 4);
}

class AiffLayouts : public ::testing::TestWithParam<LayoutCase>
{
};

} // namespace

TEST_P(AiffLayouts, SamplesMatchTheReferenceDecode)
{
    const LayoutCase& c = GetParam();
    IoTestFolder dir;
    const std::string path = dir.File(std::string(c.name) + ".aif");
    const std::string source = dir.File("source.aiff");
    std::vector<std::string> soxArgs = {"sox", "-V1", "-n", "-r", "22050", "-c", "2"};
    // sox applies format options to the file name that follows them, so they must be added before
    // the output path. For ffmpeg rows sox writes a 16-bit intermediate file instead, which is
    // converted afterwards.
    if (!c.ffmpeg)
        soxArgs.insert(soxArgs.end(), c.format.begin(), c.format.end());
    else
        soxArgs.insert(soxArgs.end(), {"-b", "16"});
    soxArgs.insert(soxArgs.end(),
                   {c.ffmpeg ? source : path, "synth", "0.5", "sine", "300", "whitenoise", "vol", "0.9"});
    ASSERT_TRUE(RunReferenceTool(soxArgs));
    if (c.ffmpeg) {
        ASSERT_TRUE(RunReferenceTool(Ffmpeg(source, c.format[0], path)));
    }
    // Confirms that the tool really produced this layout; otherwise a row could pass while testing
    // a different encoding.
    ASSERT_EQ(CompressionOf(ReadAll(path)), c.compression ? c.compression : "");

    const std::vector<float> reference = c.soxReads ? DecodeWithSox(path) : DecodeWithFfmpeg(path);
    ASSERT_FALSE(reference.empty());
    LSoundSource s;
    OpenAiffFile(s, path.c_str());
    if (std::string(c.name) == "aifc_ima4") {
        // ima4 is not ours to decode: the reader refuses it and the open
        // dispatch's codec component takes it.
        EXPECT_EQ(s->GetStatus(), kStreamUnsupported);
        // The open stages are shared by the whole process. They are saved here and put back before
        // the ASSERT on the result, because a failing ASSERT returns at once and would leave the
        // changed stages to later tests.
        const LOpenStages saved = GetOpenStages();
        LOpenStages stages = DefaultOpenStages();
        stages.aiff = OpenAiffFile;
        SetOpenStages(stages);
        LNullTaskContext none;
        LOpenTaskContext ctx(&none);
        const int opened = OpenSoundFile(s, path.c_str(), &ctx, true, dir.File("hint").c_str());
        SetOpenStages(saved);
        ASSERT_EQ(opened, kOpenDone);
    }
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetRate(), 22050);
    ASSERT_EQ(s->GetChannels(), 2);
    EXPECT_EQ(s->GetLength() * 2, LSoundTime(reference.size()));
    ExpectSamplesMatch(ReadWholeStream(s), reference, c.scale, c.tolerance);
}

// The row's name becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores and requires each name to be unique. New rows must keep to that.
INSTANTIATE_TEST_SUITE_P(Compressions, AiffLayouts, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(AiffHeaderRules, HandLaidFilesOpenByTheRules)
{
    IoTestFolder dir;
    const std::string samples = Be16Samples({1000, -2000, 3000, -4000});
    struct Case
    {
        const char* name;
        std::string bytes;
        LSoundTime length;
        int first; // first sample as a 16-bit code
    };
    // Makes a 24-byte body whose last 6 bytes are filler. If the walk resumed after 18 bytes, it
    // would take the filler for a chunk header and miss "SSND".
    std::string longComm = CommBody(1, 4, 16, 8000) + std::string(6, 'x');
    std::string sowtSamples;
    // Writes the same four values low byte first, so the "sowt" row must give the same samples as
    // the big-endian rows.
    for (int v : {1000, -2000, 3000, -4000}) {
        sowtSamples += char(uint16_t(int16_t(v)) & 0xFF);
        sowtSamples += char(uint16_t(int16_t(v)) >> 8);
    }
    // Each row breaks one assumption a reader might make, and the expected values show which rule
    // holds. In "ssnd_offset", applying the offset of 4 would skip two samples and leave 2 frames
    // starting at 3000; the row expects 4 frames starting at 1000. In "frames_disagree" the header
    // claims 99 frames, but 8 bytes of 16-bit mono are 4.
    const Case cases[] = {
        {"plain",
         Form("AIFF", IffChunk("COMM", CommBody(1, 4, 16, 8000)) + IffChunk("SSND", SsndBody(samples))), 4,
         1000},
        // A longer AIFF "COMM" body: its first 18 bytes count and the walk resumes after it.
        {"long_comm", Form("AIFF", IffChunk("COMM", longComm) + IffChunk("SSND", SsndBody(samples))), 4,
         1000},
        // An odd chunk before "COMM" is followed by its pad byte.
        {"odd_chunk_padded",
         Form("AIFF", IffChunk("ANNO", "odd") + IffChunk("COMM", CommBody(1, 4, 16, 8000)) +
                          IffChunk("SSND", SsndBody(samples))),
         4, 1000},
        // The offset field is read and not applied.
        {"ssnd_offset",
         Form("AIFF", IffChunk("COMM", CommBody(1, 4, 16, 8000)) + IffChunk("SSND", SsndBody(samples, 4))), 4,
         1000},
        // The frame count of "COMM" is not the length; the sound data is.
        {"frames_disagree",
         Form("AIFF", IffChunk("COMM", CommBody(1, 99, 16, 8000)) + IffChunk("SSND", SsndBody(samples))), 4,
         1000},
        // Chunks may come in any order.
        {"ssnd_first",
         Form("AIFF", IffChunk("SSND", SsndBody(samples)) + IffChunk("COMM", CommBody(1, 4, 16, 8000))), 4,
         1000},
        {"sowt_little_endian",
         Form("AIFC",
              IffChunk("COMM", CommBody(1, 4, 16, 8000, "sowt")) + IffChunk("SSND", SsndBody(sowtSamples))),
         4, 1000},
        {"twos_big_endian",
         Form("AIFC",
              IffChunk("COMM", CommBody(1, 4, 16, 8000, "twos")) + IffChunk("SSND", SsndBody(samples))),
         4, 1000},
        // A size field far beyond the file: the data ends where the file does.
        {"huge_ssnd_size",
         Form("AIFF", IffChunk("COMM", CommBody(1, 4, 16, 8000)) + "SSND" +
                          std::string("\x7f\xff\xff\xf0", 4) + SsndBody(samples)),
         4, 1000},
        {"ssnd_shorter_than_fields",
         Form("AIFF", IffChunk("COMM", CommBody(1, 4, 16, 8000)) + IffChunk("SSND", "abcd")), 0, 0},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write(std::string(c.name) + ".aif", c.bytes);
        LSoundSource s;
        OpenAiffFile(s, path.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk) << c.name;
        EXPECT_EQ(s->GetRate(), 8000) << c.name;
        EXPECT_EQ(s->GetChannels(), 1) << c.name;
        ASSERT_EQ(s->GetLength(), c.length) << c.name;
        // The row with a 4-byte "SSND" body, too short for its two fields, opens with status OK
        // and no frames, so it has no samples to compare.
        if (c.length > 0) {
            std::vector<float> v = ReadFrames(s, c.length);
            EXPECT_NEAR(v[0], c.first / 32767.0, 1e-6) << c.name;
            EXPECT_NEAR(v[1], -2000 / 32767.0, 1e-6) << c.name;
        }
    }
}

TEST(AiffHeaderRules, DamagedOrForeignFilesGiveAClearStatus)
{
    IoTestFolder dir;
    const std::string comm = IffChunk("COMM", CommBody(1, 4, 16, 8000));
    const std::string ssnd = IffChunk("SSND", SsndBody(Be16Samples({1, 2, 3, 4})));
    struct Case
    {
        const char* name;
        std::string bytes;
        uint8_t status;
    };
    // Both bodies begin with the same valid 24 bytes and differ only in length, so the pair pins
    // the limit exactly: 282 bytes are accepted and 283 are refused.
    std::string aifcComm283 = CommBody(1, 4, 16, 8000, "NONE");
    aifcComm283.resize(283, ' ');
    std::string aifcComm282 = CommBody(1, 4, 16, 8000, "NONE");
    aifcComm282.resize(282, ' ');
    // A broken structure, no channels or a zero rate gives kStreamBadFormat, while a well-formed
    // header with a sample width or compression the reader does not handle gives
    // kStreamUnsupported. The strings with raw size bytes pass their length of 8 explicitly, since
    // a zero byte would otherwise end them early. 0x80000000 is the size that turns negative as a
    // signed 32-bit value.
    const Case cases[] = {
        {"empty", "", kStreamBadFormat},
        {"not_form", "RIFF" + Form("AIFF", comm + ssnd).substr(4), kStreamBadFormat},
        {"wave_form", Form("WAVE", comm + ssnd), kStreamBadFormat},
        {"no_comm", Form("AIFF", ssnd), kStreamBadFormat},
        {"no_ssnd", Form("AIFF", comm), kStreamBadFormat},
        {"short_comm", Form("AIFF", IffChunk("COMM", CommBody(1, 4, 16, 8000).substr(0, 12)) + ssnd),
         kStreamBadFormat},
        {"aifc_comm_over_282", Form("AIFC", IffChunk("COMM", aifcComm283) + ssnd), kStreamBadFormat},
        {"aifc_comm_of_282", Form("AIFC", IffChunk("COMM", aifcComm282) + ssnd), kStreamOk},
        {"negative_chunk_size", Form("AIFF", std::string("ANNO\x80\0\0\0", 8) + comm + ssnd),
         kStreamBadFormat},
        {"huge_skipped_chunk", Form("AIFF", std::string("ANNO\x7f\xff\xff\xff", 8) + comm + ssnd),
         kStreamBadFormat},
        {"twelve_bits", Form("AIFF", IffChunk("COMM", CommBody(1, 4, 12, 8000)) + ssnd), kStreamUnsupported},
        {"sowt_twelve_bits", Form("AIFC", IffChunk("COMM", CommBody(1, 4, 12, 8000, "sowt")) + ssnd),
         kStreamUnsupported},
        {"unknown_compression", Form("AIFC", IffChunk("COMM", CommBody(1, 4, 16, 8000, "abcd")) + ssnd),
         kStreamUnsupported},
        {"no_channels", Form("AIFF", IffChunk("COMM", CommBody(0, 4, 16, 8000)) + ssnd), kStreamBadFormat},
        {"rate_zero", Form("AIFF", IffChunk("COMM", CommBody(1, 4, 16, 0)) + ssnd), kStreamBadFormat},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write(std::string(c.name) + ".aif", c.bytes);
        LSoundSource s;
        OpenAiffFile(s, path.c_str());
        EXPECT_EQ(s->GetStatus(), c.status) << c.name;
    }
    LSoundSource missing;
    OpenAiffFile(missing, dir.File("missing.aif").c_str());
    EXPECT_EQ(missing->GetStatus(), kStreamCannotOpen);
    // Even when the file cannot be opened, the source holds a stream that can be queried, and its
    // rate is then 11025.
    EXPECT_EQ(missing->GetRate(), 11025);
}

TEST(AiffRobustness, TruncatedAtEveryChunkBoundaryAndHeaderByte)
{
    // A sox file with an annotation chunk before the sound: truncating it
    // anywhere in the headers must fail cleanly (status 3); anywhere in the
    // sound data it opens with the frames that are there.
    IoTestFolder dir;
    const std::string full = dir.File("full.aiff");
    ASSERT_TRUE(RunReferenceTool({"sox", "-V1", "-n", "-r", "8000", "-c", "2", "-b", "16", "--comment",
                                  "robustness", full, "synth", "0.05", "sine", "300"}));
    const std::string bytes = ReadAll(full);
    const size_t ssnd = bytes.find("SSND");
    ASSERT_NE(ssnd, std::string::npos);
    // The samples start 16 bytes after the chunk id's first byte: 8 for the id and size, and 8 for
    // the offset and block size fields.
    const size_t dataStart = ssnd + 16;
    // Chunk boundaries: every chunk header's start and its body's start and end.
    std::vector<size_t> cuts;
    // Starts at 12 to step over "FORM", its size and the type. The bytes pass through uint8_t
    // because a plain char may be signed, and a value of 0x80 or more would then spoil the bits
    // above it.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = uint32_t(uint8_t(bytes[at + 4])) << 24 | uint32_t(uint8_t(bytes[at + 5])) << 16 |
                        uint32_t(uint8_t(bytes[at + 6])) << 8 | uint8_t(bytes[at + 7]);
        cuts.insert(cuts.end(), {at, at + 4, at + 8, std::min(bytes.size(), at + 8 + size)});
        // Odd-sized bodies are followed by a pad byte, and without adding it the walk would lose
        // step with the next header.
        at += 8 + size + (size & 1);
    }
    ASSERT_GE(cuts.size(), 8u); // at least "COMM" and "SSND"
    // Adds every length from an empty file to 6 bytes into the samples, which covers each header
    // byte and a cut in the middle of a frame.
    for (size_t n = 0; n <= dataStart + 6; n++)
        cuts.push_back(n);
    for (size_t n : cuts) {
        const std::string path = dir.Write("cut.aiff", bytes.substr(0, n));
        LSoundSource s;
        OpenAiffFile(s, path.c_str());
        // A file cut exactly at dataStart already counts as valid: the headers are complete and
        // the length is 0.
        if (n < dataStart) {
            EXPECT_EQ(s->GetStatus(), kStreamBadFormat) << "cut at " << n;
            continue;
        }
        ASSERT_EQ(s->GetStatus(), kStreamOk) << "cut at " << n;
        // A stereo 16-bit frame takes 4 bytes and a partial one is dropped, so 6 bytes of data
        // give 1 frame and 3 bytes give none.
        EXPECT_EQ(s->GetLength(), LSoundTime((n - dataStart) / 4)) << "cut at " << n;
        const std::vector<float> all = ReadWholeStream(s);
        EXPECT_EQ(all.size(), size_t(s->GetLength()) * 2);
    }
}

TEST(AiffRobustness, EverySizeFieldSetToExtremesEndsCleanly)
{
    IoTestFolder dir;
    const std::string full = dir.File("full.aiff");
    ASSERT_TRUE(RunReferenceTool({"sox", "-V1", "-n", "-r", "8000", "-c", "1", "-b", "16", "--comment",
                                  "sizes", full, "synth", "0.01", "sine", "300"}));
    const std::string bytes = ReadAll(full);
    // Collects where the size fields are: the one of "FORM" at byte 4, then the one 4 bytes into
    // each chunk header. The positions come from the intact file, before any size is changed.
    std::vector<size_t> sizeFields = {4};
    for (size_t at = 12; at + 8 <= bytes.size();) {
        sizeFields.push_back(at + 4);
        uint32_t size = uint32_t(uint8_t(bytes[at + 4])) << 24 | uint32_t(uint8_t(bytes[at + 5])) << 16 |
                        uint32_t(uint8_t(bytes[at + 6])) << 8 | uint8_t(bytes[at + 7]);
        at += 8 + size + (size & 1);
    }
    const size_t dataBytes = bytes.size() - (bytes.find("SSND") + 16);
    // The values cover empty, tiny and odd sizes, the largest signed 32-bit value, the smallest,
    // and -1. Each run damages a fresh copy in a single field, so a failure points to one cause.
    for (size_t field : sizeFields)
        for (uint32_t value : {0u, 1u, 7u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
            std::string damaged = bytes;
            for (int i = 0; i < 4; i++)
                damaged[field + size_t(i)] = char(value >> (24 - 8 * i));
            const std::string path = dir.Write("sizes.aiff", damaged);
            LSoundSource s;
            OpenAiffFile(s, path.c_str());
            const uint8_t status = s->GetStatus();
            // Either status is accepted, because some damaged sizes still leave a readable file;
            // any other status fails.
            EXPECT_TRUE(status == kStreamOk || status == kStreamBadFormat)
                << "field " << field << " = " << value << ": " << int(status);
            if (status == kStreamOk) {
                // Mono 16-bit frames take 2 bytes each, so the length may never claim more sound
                // than the file holds, whatever the size field says. Reading the stream through
                // then checks that the reported length can actually be read to its end.
                EXPECT_LE(s->GetLength() * 2, LSoundTime(dataBytes)) << "field " << field << " = " << value;
                ReadWholeStream(s);
            }
        }
}
