/*
 * Tests a speech codec at three levels: packing of frame parameters, the codec's arithmetic, and
 * sound files written and read through sinks and sources. Two framings recur in the numbers: 160
 * samples in a 33-byte frame, and 320 samples in a 65-byte block that holds two frames. Most file
 * tests write a synthetic signal through a sink, then check the bytes on disk and open the result
 * as a source. The tools sox, ffmpeg and ffprobe act as outside references, so tests that run them
 * need them installed.
 */
#include "audio/io/gsm/gsm_file.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/sink_test_helper.h"
#include "audio/io/wave/wave_file.h"
#include "audio/io/wave/wave_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// GoogleTest builds a new fixture for each test, so each gets its own directory and file names can
// repeat between tests.
class GsmFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/klangor-gsm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Holds no trailing slash; Path() adds the separator.
    std::string dir_;
};

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file, so a test can open it on its next line. An existing file is truncated first.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Speech-like material: a voiced buzz through a moving formant, with pauses.
std::vector<float> Speechlike(int64_t frames, float amplitude)
{
    // Nothing here is random: the same arguments give the same samples, so a test can regenerate
    // its input later instead of keeping it.
    std::vector<float> out(size_t(frames), 0.0f);
    double phase = 0;
    for (int64_t i = 0; i < frames; ++i) {
        const double t = double(i) / 8000.0;
        // The pitch swings between 90 and 150 Hz, 1.3 times a second.
        const double f0 = 120 + 30 * std::sin(2 * M_PI * 1.3 * t);
        // Phase is summed in cycles, sample by sample, so a change of pitch bends the wave without
        // a jump. At 120 Hz a step is 0.015.
        phase += f0 / 8000.0;
        const double buzz = std::sin(2 * M_PI * phase) + 0.5 * std::sin(4 * M_PI * phase) +
                            0.3 * std::sin(6 * M_PI * phase + 1) + 0.2 * std::sin(10 * M_PI * phase);
        // Each half second is 0.4 s at full level, then 0.1 s at a twentieth of it: samples 0 to
        // 3199 are loud, 3200 to 3999 quiet but not silent.
        const double gate = std::fmod(t, 0.5) < 0.4 ? 1.0 : 0.05;
        // The four partials' weights add up to 2.0, so after the division no sample exceeds the
        // amplitude, and 0.95 stays below full scale.
        out[size_t(i)] = float(amplitude * gate * buzz / 2.0);
    }
    return out;
}

// Normalised by both energies, so 1 means the same shape at any positive gain; a level error needs
// Rms to show it. Both vectors must hold at least n samples. If either is silent the result is
// 0/0, a NaN, which fails a greater-than check.
double Correlation(const std::vector<float>& a, const std::vector<float>& b, size_t n)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return ab / std::sqrt(aa * bb);
}

// n must be above zero and no larger than the vector.
double Rms(const std::vector<float>& a, size_t n)
{
    double s = 0;
    for (size_t i = 0; i < n; ++i)
        s += double(a[i]) * a[i];
    return std::sqrt(s / double(n));
}

GsmFrameParams RandomParams(std::mt19937& rng)
{
    // Keeps the low n bits, for instance 0 to 63 for n = 6. Each field is drawn at exactly the
    // width it has in a frame, so packing must lose nothing and a round trip can be compared for
    // equality.
    auto bits = [&](int n) { return uint16_t(rng() & ((1u << n) - 1)); };
    GsmFrameParams p;
    const int lar[8] = {6, 6, 5, 5, 4, 4, 3, 3};
    for (int i = 0; i < 8; ++i)
        p.LARc[i] = bits(lar[i]);
    for (auto& sub : p.sub) {
        sub.Nc = bits(7);
        sub.bc = bits(2);
        sub.Mc = bits(2);
        sub.xmaxc = bits(6);
        for (auto& x : sub.xMc)
            x = bits(3);
    }
    return p;
}

bool SameParams(const GsmFrameParams& a, const GsmFrameParams& b)
{
    // A bytewise comparison, so it relies on the struct having no padding, and a field added to it
    // must also be set by RandomParams and by both unpackers.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(GsmCodec, BothFramingsCarryEveryField)
{
    // A fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        const GsmFrameParams a = RandomParams(rng);
        const GsmFrameParams b = RandomParams(rng);
        uint8_t frame[kGsmFrameBytes];
        GsmPackFrame(a, frame);
        EXPECT_EQ(frame[0] >> 4, 0xD);
        // The frame packs high bits first. With LARc[0] = 45 (101101), the top four bits give 0xDB
        // here, and the remaining 01 becomes the top of the next byte.
        EXPECT_EQ(frame[0], 0xD0 | a.LARc[0] >> 2);
        EXPECT_EQ(frame[1], (a.LARc[0] & 3) << 6 | a.LARc[1]);
        // Sub-frame j fills bytes 5 + 7j onwards.
        EXPECT_EQ(frame[5 + 7], a.sub[1].Nc << 1 | a.sub[1].bc >> 1);
        GsmFrameParams back;
        GsmUnpackFrame(frame, back);
        ASSERT_TRUE(SameParams(a, back)) << round;

        uint8_t block[kGsmBlockBytes];
        GsmPackBlock(a, b, block);
        // The block packs low bits first, the reverse of the frame. With LARc[0] = 45 and LARc[1]
        // = 2 this byte is 45 | 128 = 173.
        EXPECT_EQ(block[0], (a.LARc[0] | (a.LARc[1] & 3) << 6) & 0xFF);
        // Frame two's sub-frames start at byte 37: Nc in its low 7 bits.
        EXPECT_EQ(block[37] & 0x7F, b.sub[0].Nc);
        GsmFrameParams a2, b2;
        GsmUnpackBlock(block, a2, b2);
        ASSERT_TRUE(SameParams(a, a2)) << round;
        ASSERT_TRUE(SameParams(b, b2)) << round;
    }
}

// A frame whose signature nibble is not 0xD still decodes as the same frame.
TEST(GsmCodec, SignatureIsNotCheckedOnReading)
{
    std::mt19937 rng(9);
    const GsmFrameParams p = RandomParams(rng);
    uint8_t frame[kGsmFrameBytes];
    GsmPackFrame(p, frame);
    // Only the high nibble changes; the low one carries the top bits of LARc[0] and must survive
    // for the comparison to hold.
    frame[0] = uint8_t((frame[0] & 0x0F) | 0x50);
    GsmFrameParams back;
    GsmUnpackFrame(frame, back);
    EXPECT_TRUE(SameParams(p, back));
}

// Random frames and extreme input drive every wrap; the sanitizer build
// checks that none of it is signed overflow or an out-of-range shift.
TEST(GsmCodec, RandomFramesAndExtremeInputStayDefined)
{
    std::mt19937 rng(11);
    GsmDecoderState decoder;
    // Reset once, not per frame: what one random frame leaves in the filters feeds the next, which
    // is how extreme states build up.
    decoder.Reset();
    float out[kGsmFrameSamples];
    for (int i = 0; i < 2000; ++i) {
        GsmDecodeParams(decoder, RandomParams(rng), out);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
    }
    GsmEncoderState encoder;
    encoder.Reset();
    std::uniform_real_distribution<float> wild(-8.0f, 8.0f);
    float in[kGsmFrameSamples];
    GsmFrameParams p;
    for (int i = 0; i < 500; ++i) {
        // Frames take turns: noise within ±8, random jumps between 1.99 and -2, and a constant
        // 1e9.
        for (float& v : in)
            v = i % 3 == 0 ? wild(rng) : (i % 3 == 1 ? (rng() & 1 ? 1.99f : -2.0f) : 1e9f);
        // 7 % 3 is 1, so the NaN lands among the full-range jumps, with encoder state already
        // built up by seven earlier frames.
        if (i == 7)
            in[3] = std::nanf("");
        GsmEncodeParams(encoder, in, p);
        // 63 and 7 are the largest values that fit the 6 and 3 bits these codes have in a frame.
        EXPECT_LE(p.sub[0].xmaxc, 63);
        for (uint16_t x : p.sub[3].xMc)
            EXPECT_LE(x, 7);
    }
}

TEST_F(GsmFiles, OneSecondSavedIsFiftyFramesThatSoxReads)
{
    const std::string path = Path("g.gsm");
    {
        LSoundSink sink;
        CreateGsmFileSink(&sink, path.c_str(), 8000, 1);
        WriteFramesInBlocks(sink, Speechlike(8000, 0.5f), 1000);
        EXPECT_FALSE(sink->HasFailed());
    }
    const std::string bytes = ReadFileBytes(path);
    // 8000 / 160 = 50 frames of 33 bytes. There is no header, so byte f * 33 starts frame f.
    ASSERT_EQ(bytes.size(), 1650u);
    for (size_t f = 0; f < 50; ++f)
        EXPECT_EQ(uint8_t(bytes[f * 33]) >> 4, 0xD) << f;
    EXPECT_TRUE(RunReferenceTool({"sox", path, "-n", "stat"}));

    // libgsm decodes our frames close to our own decoder.
    LSoundSource ours;
    OpenGsmFile(ours, path.c_str());
    ASSERT_EQ(ours->GetStatus(), 0);
    ASSERT_EQ(ours->GetLength(), 8000);
    EXPECT_EQ(ours->GetRate(), 8000);
    const std::vector<float> decoded = ReadWholeStream(ours);
    const std::vector<float> sox = DecodeWithSox(path);
    ASSERT_EQ(sox.size(), 8000u);
    EXPECT_GT(Correlation(decoded, sox, 8000), 0.99);
    // Correlation ignores gain, so the level is checked apart, to within 5%.
    EXPECT_NEAR(Rms(decoded, 8000) / Rms(sox, 8000), 1.0, 0.05);
    // And the round trip keeps the signal: a speech codec, so a loose bound.
    const std::vector<float> original = Speechlike(8000, 0.5f);
    EXPECT_GT(Correlation(decoded, original, 8000), 0.9);
}

// libgsm (through sox) and ffmpeg decode a standard stream to the same 16-bit
// samples, and so does our decoder: both framings, a quiet and a loud voice.
TEST_F(GsmFiles, SoxMadeFilesOpenWithTheirLengthAndSoxsWaveform)
{
    // Each level overwrites the same files, so the sinks and sources of one pass must be gone
    // before the next.
    for (float level : {0.1f, 0.6f, 0.95f}) {
    SCOPED_TRACE(level);
    const std::string wav = Path("speech.wav");
    {
        LSoundSink sink;
        CreateWaveSink(&sink, wav.c_str(), 8000, 1, 16, false);
        // 12345 is a multiple of neither 160 nor 320, so the expected length below comes from the
        // file sox wrote, not from this count.
        WriteFramesInBlocks(sink, Speechlike(12345, level));
    }
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"s.gsm", {}},
        {"s_gsm.wav", {"-e", "gsm-full-rate"}},
    };
    for (const Case& c : cases) {
        const std::string out = Path(c.name);
        std::vector<std::string> argv = {"sox", wav};
        // sox applies format options to the file name that follows them, so these must come right
        // before the output.
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(out);
        ASSERT_TRUE(RunReferenceTool(argv)) << c.name;
        const uint64_t size = std::filesystem::file_size(out);
        LSoundSource s;
        int64_t want = 0;
        if (std::string(c.name).ends_with(".gsm")) {
            OpenGsmFile(s, out.c_str());
            want = int64_t(size / 33) * 160;
        } else {
            OpenWaveFile(s, out.c_str());
            const std::string bytes = ReadFileBytes(out);
            const size_t data = bytes.find("data");
            ASSERT_NE(data, std::string::npos);
            // Uses the chunk's own size, since the file may end in a pad byte: 39 blocks are 2535
            // bytes, an odd number. 39 * 320 gives 12480 samples.
            want = int64_t(LoadLE32At(bytes, data + 4) / 65) * 320;
        }
        ASSERT_EQ(s->GetStatus(), 0) << c.name;
        EXPECT_EQ(s->GetChannels(), 1);
        EXPECT_EQ(s->GetLength(), want) << c.name;
        const std::vector<float> ours = ReadWholeStream(s);
        const std::vector<float> sox = DecodeWithSox(out);
        // A reference may return more than the expected length; only the first want samples are
        // compared.
        ASSERT_GE(sox.size(), size_t(want)) << c.name;
        EXPECT_GT(Correlation(ours, sox, size_t(want)), 0.99) << c.name;
        const std::vector<float> soxCodes = DecodeInt16WithSox(out), ffmpegCodes = DecodeInt16WithFfmpeg(out);
        ASSERT_GE(soxCodes.size(), size_t(want)) << c.name;
        ASSERT_GE(ffmpegCodes.size(), size_t(want)) << c.name;
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < size_t(want); ++i) {
            // The references are compared with each other first, so a difference counted below can
            // be put down to our decoder. Equality is exact, with no tolerance.
            ASSERT_EQ(soxCodes[i], ffmpegCodes[i]) << c.name << ": the references disagree at " << i;
            // The counter moves only on a mismatch, and its old value of 0 marks the first one.
            if (ours[i] != soxCodes[i] && differing++ == 0)
                first = i;
        }
        EXPECT_EQ(differing, 0u) << c.name << ", first at " << first;
    }
    }
}

// Units of all-ones bytes (no encoder makes them) drive the filters past
// full scale; both framings keep every sample within the peak bound they
// state, which writers trust to skip their limiter.
TEST_F(GsmFiles, HostileUnitsStayWithinThePeakBound)
{
    // 40 blocks of 320 and, below, 80 frames of 160 both make 12800 samples, so the two cases
    // share one length check.
    const std::string ones(65 * 40, '\xFF');
    // Built from brace lists because the text holds zero bytes, which would end a C string literal
    // early.
    std::string fmt = {49, 0, 1, 0};
    for (uint32_t v : {8000u, 1625u})
        fmt += std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)};
    // Little-endian pairs: block size 65, 0 bits per sample, 2 extra bytes, then 64 + 256 = 320
    // samples per block. The chunk body comes to 20 bytes.
    fmt += std::string{65, 0, 0, 0, 2, 0, 64, 1};
    auto le32 = [](uint32_t v) {
        return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)};
    };
    const std::string body =
        "WAVEfmt " + le32(uint32_t(fmt.size())) + fmt + "data" + le32(uint32_t(ones.size())) + ones;
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"ones.wav", "RIFF" + le32(uint32_t(body.size())) + body},
        {"ones.gsm", std::string(33 * 80, '\xFF')},
    };
    for (const auto& c : cases) {
        const std::string path = Path(c.name);
        std::ofstream(path, std::ios::binary) << c.bytes;
        LSoundSource s;
        if (std::string(c.name).ends_with(".gsm"))
            OpenGsmFile(s, path.c_str());
        else
            OpenWaveFile(s, path.c_str());
        ASSERT_EQ(s->GetStatus(), 0) << c.name;
        ASSERT_EQ(s->GetLength(), 12800) << c.name;
        float largest = 0;
        for (float v : ReadWholeStream(s))
            largest = std::max(largest, std::fabs(v));
        // Without this, a reader that returned silence would pass the bound check.
        EXPECT_GT(largest, 0.0f) << c.name;
        EXPECT_LE(largest, s->GetPeakBound()) << c.name;
    }
}

TEST_F(GsmFiles, WaveSinkBlocksPadAndSizes)
{
    struct Case
    {
        int64_t samples;
        uint32_t blocks;
    };
    // Sample counts round up to whole blocks: 320 fits in one, 321 needs two.
    for (const Case c : {Case{100, 1}, Case{320, 1}, Case{321, 2}, Case{8000, 25}}) {
        const std::string path = Path("w" + std::to_string(c.samples) + ".wav");
        {
            LSoundSink sink;
            CreateWaveGsmSink(&sink, path.c_str(), 8000);
            WriteFramesInBlocks(sink, Speechlike(c.samples, 0.4f), 77);
            // Counts the samples given to the sink, not the padding: 100 here, although the file
            // reads back as 320.
            EXPECT_EQ(sink->GetFramesWritten(), c.samples);
        }
        const std::string bytes = ReadFileBytes(path);
        const uint32_t data = 65 * c.blocks;
        // 48 header bytes, the blocks, and a pad byte when their size is odd: one block gives 48 +
        // 65 + 1 = 114, two give 48 + 130 = 178.
        EXPECT_EQ(bytes.size(), 48 + data + (data & 1)) << c.samples;
        EXPECT_EQ(LoadLE32At(bytes, 4), data + 40);
        EXPECT_EQ(LoadLE16At(bytes, 20), 49);
        EXPECT_EQ(LoadLE16At(bytes, 22), 1);
        EXPECT_EQ(LoadLE32At(bytes, 24), 8000u);
        EXPECT_EQ(LoadLE32At(bytes, 28), 8000u * 65 / 320);
        EXPECT_EQ(LoadLE16At(bytes, 32), 65);
        EXPECT_EQ(LoadLE16At(bytes, 38), 320);
        EXPECT_EQ(bytes.substr(40, 4), "data");
        EXPECT_EQ(LoadLE32At(bytes, 44), data);
        std::string codec;
        ASSERT_TRUE(RunReferenceTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of",
                                      "default=nw=1:nk=1", path},
                                     &codec));
        EXPECT_EQ(codec, "gsm_ms\n");
        LSoundSource s;
        OpenWaveFile(s, path.c_str());
        ASSERT_EQ(s->GetStatus(), 0);
        // The length includes the padding, so 321 samples read back as 640.
        EXPECT_EQ(s->GetLength(), int64_t(c.blocks) * 320);
        // The standard decoder's output is 16-bit PCM: the bound is PCM's, so no
        // limiter reshapes a loud voice on its way to a writer.
        EXPECT_EQ(s->GetPeakBound(), kPeakBoundPcm);
    }
}

TEST_F(GsmFiles, FrameSinkCompletesTheLastFrameWithZeros)
{
    const std::string path = Path("t.gsm");
    LSoundSink sink;
    CreateGsmFileSink(&sink, path.c_str(), 8000, 1);
    std::vector<float> samples = Speechlike(161, 0.5f);
    // 161 samples fill one frame and leave one sample pending.
    sink->Write(samples.data(), 161);
    EXPECT_EQ(sink->GetFramesWritten(), 161);
    // The sink is still open, so this also requires a completed frame to reach the file at once
    // and not sit in a stream buffer.
    EXPECT_EQ(std::filesystem::file_size(path), 33u); // the second frame waits
    sink->Finish();
    EXPECT_EQ(std::filesystem::file_size(path), 66u);
    EXPECT_FALSE(sink->HasFailed());
}

// An unfinished WAV writer leaves the provisional sizes: the file reads as
// growing and its length comes from the file size.
TEST_F(GsmFiles, UnfinishedWaveReadsItsLengthFromTheFileSize)
{
    const std::string path = Path("live.wav");
    // Declared at test level and not finished, so the sink is still live while the file is read.
    LSoundSink sink;
    CreateWaveGsmSink(&sink, path.c_str(), 11025);
    std::vector<float> samples = Speechlike(3 * 320 + 5, 0.4f);
    sink->Write(samples.data(), int64_t(samples.size()));
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(LoadLE32At(bytes, 4), 0xFFFFFFFFu);
    // 40 below the provisional size at byte 4, the same distance as between the two sizes of a
    // finished file.
    EXPECT_EQ(LoadLE32At(bytes, 44), 0xFFFFFFD7u);
    LSoundSource s;
    OpenWaveFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), 0);
    EXPECT_EQ(s->GetRate(), 11025);
    // 965 samples went in, but the last 5 do not fill a block and are not in the file.
    EXPECT_EQ(s->GetLength(), 3 * 320);
}

TEST_F(GsmFiles, ReadsAroundTheEndsAndSeeks)
{
    const std::string path = Path("seek.gsm");
    {
        LSoundSink sink;
        CreateGsmFileSink(&sink, path.c_str(), 8000, 1);
        WriteFramesInBlocks(sink, Speechlike(1600, 0.5f));
    }
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 330u);

    // Frames decoded from a reset state, as a seek leaves the decoder.
    auto fresh = [&](int first, int count) {
        // The decoder carries memory between frames, so frame 6 after a reset differs from frame 6
        // in a whole-stream decode. Samples after a seek are therefore compared with this, not
        // with the full read.
        GsmDecoderState state;
        state.Reset();
        std::vector<float> out(size_t(160 * count));
        for (int f = 0; f < count; ++f) {
            GsmFrameParams p;
            GsmUnpackFrame(reinterpret_cast<const uint8_t*>(bytes.data()) + 33 * (first + f), p);
            GsmDecodeParams(state, p, out.data() + 160 * f);
        }
        return out;
    };
    // Seek to 1000: frame 6 from its sample 40.
    const std::vector<float> want = fresh(6, 2);
    LSoundSource s;
    OpenGsmFile(s, path.c_str());
    s->Seek(1000);
    std::vector<float> got(200);
    s->Read(got.data(), 200);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(got[size_t(i)], want[size_t(40 + i)]) << i;
    EXPECT_EQ(s->GetPosition(), 1200);

    // A read that starts before frame 0 gives zeros up to it, then the first
    // frames as a fresh decode gives them; one past the end gives zeros there.
    LSoundSource whole;
    OpenGsmFile(whole, path.c_str());
    const std::vector<float> all = ReadWholeStream(whole);
    ASSERT_EQ(all.size(), 1600u);
    // The source was last used in frames 6 and 7; matching the fresh read shows that nothing of
    // them leaks into the start.
    s->Seek(-50);
    std::vector<float> early(250);
    s->Read(early.data(), 250);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(early[size_t(i)], 0.0f);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(early[size_t(50 + i)], all[size_t(i)]) << i;
    s->Seek(1500);
    // Filled with ones so that samples Read leaves untouched fail the zero check.
    std::vector<float> late(300, 1.0f);
    s->Read(late.data(), 300);
    // 1500 = 9 * 160 + 60, so the last frame supplies 100 samples and the other 200 lie past the
    // end.
    const std::vector<float> last = fresh(9, 1);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(late[size_t(i)], last[size_t(60 + i)]) << i;
    for (int i = 100; i < 300; ++i)
        ASSERT_EQ(late[size_t(i)], 0.0f) << i;
    s->Seek(5000);
    std::vector<float> beyond(10, 1.0f);
    s->Read(beyond.data(), 10);
    for (float v : beyond)
        EXPECT_EQ(v, 0.0f);
}

TEST_F(GsmFiles, BadInputGivesTheReadersStatus)
{
    // Three frames and 20 bytes of a fourth: the part is never read.
    const std::string good = Path("good.gsm");
    {
        LSoundSink sink;
        CreateGsmFileSink(&sink, good.c_str(), 8000, 1);
        WriteFramesInBlocks(sink, Speechlike(640, 0.5f));
    }
    const std::string bytes = ReadFileBytes(good);
    WriteBytes(Path("cut.gsm"), bytes.substr(0, 3 * 33 + 20));
    WriteBytes(Path("empty.gsm"), "");

    struct Case
    {
        std::string path;
        int status;
        int64_t length;
    };
    const Case cases[] = {
        {Path("cut.gsm"), 0, 480},
        {Path("empty.gsm"), 0, 0},
        {Path("missing.gsm"), 4, 0},
    };
    for (const Case& c : cases) {
        LSoundSource s;
        OpenGsmFile(s, c.path.c_str());
        EXPECT_EQ(s->GetStatus(), c.status) << c.path;
        EXPECT_EQ(s->GetLength(), c.length) << c.path;
        // Filled with ones again: Read has to write the zeros itself, even when the file is empty
        // or could not be opened.
        std::vector<float> buf(1000, 1.0f);
        s->Read(buf.data(), 1000);
        for (size_t i = size_t(c.length); i < buf.size(); ++i)
            ASSERT_EQ(buf[i], 0.0f) << c.path << " " << i;
    }

    // A GSM WAV whose blocks are not 65 bytes is not ours to decode.
    const std::string wav = Path("w.wav");
    {
        LSoundSink sink;
        CreateWaveGsmSink(&sink, wav.c_str(), 8000);
        WriteFramesInBlocks(sink, Speechlike(640, 0.5f));
    }
    std::string w = ReadFileBytes(wav);
    // The low byte of the block size, 65 turned into 64; the high byte is already 0.
    w[32] = 64;
    WriteBytes(wav, w);
    LSoundSource s;
    OpenWaveFile(s, wav.c_str());
    EXPECT_EQ(s->GetStatus(), kStreamBadFormat);
}

TEST_F(GsmFiles, UnwritableSinkFailsButTakesSamples)
{
    LSoundSink sink;
    CreateGsmFileSink(&sink, Path("no/such/folder.gsm").c_str(), 8000, 1);
    // The folder does not exist and the sink does not create it, so failure shows before the first
    // write.
    EXPECT_TRUE(sink->HasFailed());
    std::vector<float> samples = Speechlike(500, 0.5f);
    sink->Write(samples.data(), 500);
    // The count still advances after the failure, so a caller can keep writing and check HasFailed
    // later.
    EXPECT_EQ(sink->GetFramesWritten(), 500);
    LSoundSink wave;
    CreateWaveGsmSink(&wave, Path("no/such/folder.wav").c_str(), 8000);
    EXPECT_TRUE(wave->HasFailed());
}

} // namespace
