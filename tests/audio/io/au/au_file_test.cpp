// AU files: sox-made files of each encoding read against sox's own decoding,
// hand-made block files of a project's data folder, the error statuses, and
// the 8-bit linear AU our save path writes, checked by ffprobe.

#include "audio/io/au/au_file.h"

#include "audio/io/save/sound_file_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Each test gets its own fresh folder under /tmp, so fixed names such as "t.au" cannot clash
// between tests running side by side.
class AuFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X's in place, so the template has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/klangor-au-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
    }
    void TearDown() override { (void)system(("rm -rf '" + root_ + "'").c_str()); }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // The buffer is filled with -9 first, a value none of these tests expects, so a sample the
    // reader leaves untouched shows up as a mismatch. The frame count may exceed the stream's
    // length, which is how reading past the end is tested.
    static std::vector<float> ReadAll(LSoundSource& s, LSoundTime frames)
    {
        std::vector<float> out(size_t(frames) * s->GetChannels(), -9.0f);
        s->Read(out.data(), frames);
        return out;
    }
    // Returns what the command prints on standard output. If the pipe cannot be opened the result
    // is empty, which then fails the caller's comparison.
    std::string Run(const std::string& command)
    {
        FILE* p = popen(command.c_str(), "r");
        if (!p)
            return "";
        std::string out;
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
        return out;
    }
    std::string root_;
};

// A 24-byte header in either byte order, an annotation, then the data.
std::string Header(bool little, uint32_t offset, uint32_t size, uint32_t encoding, uint32_t rate, uint32_t channels)
{
    // The magic is itself a 32-bit word, so the little-endian form is ".snd" with its bytes
    // reversed.
    std::string h = little ? "dns." : ".snd";
    // An offset of 44 becomes 2C 00 00 00 in little-endian order and 00 00 00 2C in big-endian
    // order. Four bytes of magic and five such words make the 24 bytes.
    for (uint32_t v : {offset, size, encoding, rate, channels})
        for (int i = 0; i < 4; ++i)
            h.push_back(char(little ? v >> (8 * i) : v >> (8 * (3 - i))));
    return h;
}

// The data offset of 44 is the 24-byte header plus the 20-byte tag appended below. Changing the
// tag's length means changing the offset too.
std::string BlockFile(uint32_t encoding, uint32_t channels, const std::string& data)
{
    std::string f = Header(true, 44, uint32_t(data.size()), encoding, 44100, channels);
    f += "AudacityBlockFile112";
    return f + data;
}

std::string Floats(const std::vector<float>& v)
{
    // Copies the floats in the host's byte order, which matches the little-endian header only on a
    // little-endian machine.
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 4);
}

TEST_F(AuFileTest, SoxFilesOfEachEncodingReadAsSoxDecodesThem)
{
    struct Case
    {
        const char* encoding;
        int bits;
        // The bound the stream should report for its encoding, not the loudest sample in the file.
        float peak;
    };
    const Case cases[] = {
        {"mu-law", 8, 1.0f}, {"a-law", 8, 1.0f}, {"signed-integer", 8, 32767.0f / 32768.0f},
        {"signed-integer", 16, 32767.0f / 32768.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(c.bits));
        const std::string au = root_ + "/t.au", raw = root_ + "/t.f32";
        // The two sines give each channel its own frequency, so swapped channels would not pass.
        // At 8000 Hz, 0.1 seconds makes the 800 frames expected below.
        const std::string make = "sox -V1 -n -r 8000 -c 2 -e " + std::string(c.encoding) + " -b " +
                                 std::to_string(c.bits) + " '" + au + "' synth 0.1 sine 440 sine 300 2>/dev/null";
        ASSERT_EQ(system(make.c_str()), 0) << "sox is missing";
        // Raw output has no header, so the file is just samples: 800 frames of 2 channels at 4
        // bytes, 6400 bytes in all.
        ASSERT_EQ(system(("sox -V1 '" + au + "' -t raw -e floating-point -b 32 -L '" + raw + "'").c_str()), 0);
        const std::string expected = Read(raw);
        LSoundSource s;
        OpenAuFile(s, au.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        EXPECT_EQ(s->GetRate(), 8000);
        EXPECT_EQ(s->GetChannels(), 2);
        EXPECT_FLOAT_EQ(s->GetPeakBound(), c.peak);
        ASSERT_EQ(s->GetLength(), 800);
        const std::vector<float> got = ReadAll(s, 800);
        // Has to hold before the loop, which indexes sox's samples by the size of our own buffer.
        ASSERT_EQ(expected.size(), got.size() * 4);
        const float* want = reinterpret_cast<const float*>(expected.data());
        // sox scales 8-bit by 128 where the reader divides by 127, and its
        // G.711 tables end below full scale where ours reach 1.0.
        const double tolerance = c.bits == 16 ? 1e-4 : 0.025;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], want[i], tolerance) << i;
    }
}

TEST_F(AuFileTest, TheDataOffsetIsHonoured)
{
    // 16-bit big-endian after a 40-byte header: 16 bytes of annotation.
    std::string f = Header(false, 40, 4, 3, 22050, 1) + std::string(16, 'x');
    // The explicit length keeps the zero bytes, where a plain literal would end at the first one.
    // Big-endian 0x4000 is 16384, and 16384 / 32768 = 0.5; 0xC000 is -16384 and gives -0.5.
    // Starting at byte 24 instead would read the 'x' filler as samples.
    f += std::string("\x40\x00\xC0\x00", 4);
    const std::string path = root_ + "/annotated.au";
    Write(path, f);
    LSoundSource s;
    OpenAuFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetRate(), 22050);
    ASSERT_EQ(s->GetLength(), 2);
    const std::vector<float> got = ReadAll(s, 2);
    EXPECT_NEAR(got[0], 0.5, 1e-4);
    EXPECT_NEAR(got[1], -0.5, 1e-4);
}

TEST_F(AuFileTest, BlockFilesAreLittleEndianAndFloatBlocksGiveZerosPastTheEnd)
{
    struct Case
    {
        uint32_t encoding;
        std::string data;
        std::vector<float> expected;
        float peak;
    };
    // Every case holds two stereo frames, so the data is 16, 8 or 12 bytes for samples of 4, 2 or
    // 3 bytes. In the 24-bit case 00 00 40 is 0x400000, half of 2^23, hence 0.5. The float values
    // -2.0 and 3.5 lie beyond full scale and must come back unclipped, which goes with the larger
    // peak bound of 16.
    const Case cases[] = {
        {6, Floats({0.25f, -2.0f, 3.5f, 0.0f}), {0.25f, -2.0f, 3.5f, 0.0f}, 16.0f},
        {3, std::string("\x00\x40\x00\xC0\xFF\x7F\x00\x00", 8), {0.5f, -0.5f, 32767.0f / 32768.0f, 0.0f},
         32767.0f / 32768.0f},
        {4, std::string("\x00\x00\x40\x00\x00\xC0\x00\x00\x00\x00\x00\x00", 12), {0.5f, -0.5f, 0.0f, 0.0f},
         32767.0f / 32768.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        const std::string path = root_ + "/e0000/d0000/e0000001.au";
        ASSERT_EQ(system(("mkdir -p '" + root_ + "/e0000/d0000'").c_str()), 0);
        Write(path, BlockFile(c.encoding, 2, c.data));
        LSoundSource s;
        OpenAuFile(s, path.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        EXPECT_EQ(s->GetChannels(), 2);
        EXPECT_FLOAT_EQ(s->GetPeakBound(), c.peak);
        ASSERT_EQ(s->GetLength(), 2);
        // Two frames of data, then two past the end.
        const std::vector<float> got = ReadAll(s, 4);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-4) << i;
        // Compared exactly, since these must be real zeros written by the reader; samples it
        // skipped would still hold the -9 fill.
        for (size_t i = 4; i < 8; ++i)
            EXPECT_EQ(got[i], 0.0f) << i;
    }
}

TEST_F(AuFileTest, FailuresGiveAnErrorStreamWithTheirStatus)
{
    struct Case
    {
        const char* what;
        std::string bytes; // empty: no file at all
        uint8_t status;
    };
    // A header that cannot be parsed gives kStreamBadFormat. A well-formed header whose encoding
    // is not accepted in that byte order gives kStreamWrongSignature: encodings 4 and 6 open in
    // the little-endian block files above but are refused here as big-endian.
    const Case cases[] = {
        {"missing file", "", kStreamCannotOpen},
        {"short header", ".snd\0\0\0\x18", kStreamBadFormat},
        {"wrong magic", Header(false, 24, 0, 3, 8000, 1).replace(0, 4, "RIFF"), kStreamBadFormat},
        {"32-bit integer block file", BlockFile(5, 1, std::string(8, '\0')), kStreamWrongSignature},
        {"big-endian float file", Header(false, 24, 4, 6, 8000, 1) + std::string(4, '\0'), kStreamWrongSignature},
        {"24-bit big-endian file", Header(false, 24, 3, 4, 8000, 1) + std::string(3, '\0'), kStreamWrongSignature},
    };
    for (const Case& c : cases) {
        const std::string path = root_ + "/bad.au";
        // Clears the previous case's file, so the missing-file case holds wherever it stands in
        // the table.
        remove(path.c_str());
        if (!c.bytes.empty())
            Write(path, c.bytes);
        LSoundSource s;
        OpenAuFile(s, path.c_str());
        EXPECT_EQ(s->GetStatus(), c.status) << c.what;
        // A failed open still reports a usable format. Several of these headers state 8000 Hz, so
        // 11025 shows that the rate is not taken from the refused file.
        EXPECT_EQ(s->GetRate(), 11025) << c.what;
        EXPECT_EQ(s->GetChannels(), 1) << c.what;
    }
}

TEST_F(AuFileTest, TheEightBitLinearWriterRoundsAndClampsSymmetrically)
{
    const std::string path = root_ + "/written.au";
    {
        LSoundSink sink;
        CreateAuSink(&sink, path.c_str(), 44100, 1, kAuLinear8);
        ASSERT_FALSE(sink->HasFailed());
        // 0.5 * 127 = 63.5 rounds to 64 and -0.5 to -64, while 1.5 and -1.5 clamp to 127 and -127.
        // 0.004 * 127 = 0.508 rounds up to 1, where truncation would give 0.
        const float samples[] = {0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -1.5f, 0.0f, 0.004f};
        sink->Write(samples, 8);
        sink->Finish();
        ASSERT_FALSE(sink->HasFailed());
    }
    EXPECT_EQ(Run("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 '" + path + "'"),
              "pcm_s8,44100,1\n");
    const std::string bytes = Read(path);
    // One byte for each sample straight after a 24-byte header, so the writer adds no annotation.
    // The loop below relies on this when it indexes from byte 24.
    ASSERT_EQ(bytes.size(), 24u + 8u);
    EXPECT_EQ(bytes.substr(0, 4), ".snd");
    // R(x * 127), halves away from zero; -128 is never written.
    const int8_t expected[] = {64, -64, 127, -127, 127, -127, 0, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(int8_t(bytes[size_t(24 + i)]), expected[i]) << i;
    // Read back by our own reader.
    LSoundSource s;
    OpenAuFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetLength(), 8);
}

} // namespace
