/*
 * Checks FLAC encoding at two levels: single frames built in a FlacEncoderState and inspected
 * field by field, and whole files written through the sinks that CreateFlacSink makes. The result
 * is mostly judged by the flac and metaflac tools, which test a file, list its metadata or decode
 * it to integers for exact comparison with the input. Frame tests wrap the encoder's bytes into a
 * file with OneFrameFile. Writer tests share FlacWriterSettings, which clears the stored encoder
 * settings around a test and whose WriteFile creates, feeds and ends a sink. Expected recomputes
 * the float to integer conversion apart from the writer, so it has to follow any intended change
 * there.
 */
#include "audio/io/flac/flac_encoder.h"
#include "audio/io/flac/flac_file.h"
#include "audio/io/flac/flac_sink.h"

#include "audio/io/flac/flac_fixtures_helper.h"
#include "audio/io/reference_tools_helper.h"
#include "audio/io/sink_test_helper.h"
#include "audio/io/wave_test_helper.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Expected integers by the format's own conversion: R(x * full) clamped.
// 16 bits: R(x * 32767). 24 bits: the 32-bit code R(x * (2^31 - 1)) rounded to
// its top 24 bits, so that a sample read as v / 2^23 is written back as v.
int32_t Expected(float x, int bits)
{
    // Example for 0.5: at 16 bits 16383.5 rounds to 16384; at 24 bits 1073741823.5 rounds to
    // 1073741824, and the shift by 8 gives 4194304, which is 0.5 * 2^23.
    const double full = bits == 24 ? 2147483647.0 : 32767.0;
    double v = double(x) * full;
    // Halves round away from zero on both sides, so -16383.5 becomes -16384. A plain floor(v +
    // 0.5) would give -16383.
    v = v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
    // The range is asymmetric like the integer type: -32768 to 32767 at 16 bits.
    v = std::clamp(v, -full - 1, full);
    // Adding 128 can pass the 32-bit range, hence the 64-bit sum. For 1.0 it is 2147483647 + 128,
    // which shifts down to 8388608, one above the largest 24-bit value, so the minimum brings it
    // back to 8388607.
    if (bits == 24)
        return int32_t(std::min<int64_t>((int64_t(v) + 128) >> 8, 8388607));
    return int32_t(v);
}

// White noise in the closed range from -amplitude to amplitude. The same seed gives the same
// values on every run with one standard library, so a failing case can be repeated.
std::vector<int32_t> Noise(int64_t count, int32_t amplitude, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int32_t> d(-amplitude, amplitude);
    std::vector<int32_t> v(static_cast<size_t>(count));
    for (auto& x : v)
        x = d(rng);
    return v;
}

// A one-frame file around frame bytes from our encoder (MD5 left unset).
std::string OneFrameFile(const FlacEncoderState& s, int channels, int bits, uint64_t total)
{
    // Only the first frameSize bytes of the writer's buffer are taken as the frame. A total of 0
    // means an unknown length in STREAMINFO, which suits a frame whose number doesn't start at 0.
    FlacTestInfo info;
    info.channels = channels;
    info.bits = bits;
    info.total = total;
    info.blockSize = uint16_t(kFlacEncodeBlock);
    return FlacFileHead(info) + std::string(reinterpret_cast<const char*>(s.writer.bytes.data()), s.frameSize);
}

// A test name from the case's description.
template <typename Case> std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    // googletest accepts only letters, digits and underscores here, and the names within a suite
    // must be unique. Two descriptions that differ only in punctuation would therefore collide.
    // "silence level 0 is constant" becomes "silence_level_0_is_constant".
    std::string n = info.param.name;
    // The cast to uint8_t matters because isalnum is undefined for negative char values.
    for (char& ch : n)
        if (!isalnum(uint8_t(ch)))
            ch = '_';
    return n;
}

// True when the reference decoder reads the whole file without complaint. Besides the frame CRCs
// it compares the MD5 signature where the file carries one.
bool FlacTestPasses(const std::string& path)
{
    return RunReferenceTool({"flac", "-t", "-s", path});
}

// Returns what metaflac prints, line end included, which is why callers compare against strings
// such as "10000\n". A failed run is recorded but doesn't stop the test; the caller then compares
// whatever was printed.
std::string Metaflac(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"metaflac"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    EXPECT_TRUE(RunReferenceTool(argv, &out));
    return out;
}

// The block sizes of the file's frames as `flac -a` lists them.
std::vector<int> FrameBlockSizes(const IoTestFolder& dir, const std::string& path)
{
    const std::string ana = dir.File("analysis.ana");
    EXPECT_TRUE(RunReferenceTool({"flac", "-a", "-s", "-f", "-o", ana, path}));
    std::ifstream in(ana);
    std::vector<int> sizes;
    std::string line;
    while (std::getline(in, line)) {
        // Only lines that begin with "frame=" describe a frame; the analysis also lists subframes
        // and their details on lines of their own.
        if (line.rfind("frame=", 0) != 0)
            continue;
        size_t at = line.find("blocksize=");
        // The 10 is the length of "blocksize=". stoi stops at the first character that isn't a
        // digit, so the fields after it do no harm.
        if (at != std::string::npos)
            sizes.push_back(std::stoi(line.substr(at + 10)));
    }
    return sizes;
}

// Settings are stored as text, so the number is written in decimal.
void PutNumber(const char* section, const char* name, int64_t value)
{
    WriteSettingString(kSettingsCurrentUser, section, name, std::to_string(value).c_str());
}

// A writer under a file-size limit: whether it reported the failed write.
int WriteUnderSizeLimit(const std::string& path)
{
    // Without this the first write past the limit would kill the process by signal. Ignored, the
    // write fails with an error that the sink can report.
    signal(SIGXFSZ, SIG_IGN);
    // The limit covers the whole process, and lowering the hard value can't be undone without
    // privileges, so this function belongs in a child process. 100000 stereo frames are 400000
    // bytes as plain 16-bit samples, far above the 20000 allowed.
    rlimit limit{20000, 20000};
    setrlimit(RLIMIT_FSIZE, &limit);
    FlacEncodeSettings s;
    LSoundSink sink;
    CreateFlacSink(&sink, path.c_str(), &s);
    std::vector<float> x(size_t(2 * 100000));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = float(std::sin(double(i) * 0.37)) * 0.8f;
    WriteFramesInBlocks(sink, x);
    sink->Finish();
    // Read after Finish, so that a failure in the final writes counts too. The code 3 is what the
    // exit test waits for.
    return sink->HasFailed() ? 3 : 0;
}

// Fixture for the writer tests. It starts and leaves each test with both settings sections
// deleted, so values stored by one test can't reach the next.
class FlacWriterSettings : public testing::Test
{
protected:
    void SetUp() override
    {
        DeleteSettingsSection(kSettingsCurrentUser, "FlacEncode");
        DeleteSettingsSection(kSettingsCurrentUser, "FlacEncoder");
    }
    void TearDown() override { SetUp(); }


    // Writes the floats through a fresh writer and finishes it (or only
    // releases it, which must finish it the same way).
    std::string WriteFile(const std::string& name, const FlacEncodeSettings& s, const std::vector<float>& samples,
                          int64_t piece = 8192, bool finishByRelease = false)
    {
        // The sink is a local, so its reference is dropped on return. With finishByRelease that
        // drop is the only thing that ends the file; callers may open the path only after this
        // method has returned.
        const std::string path = dir_.File(name);
        LSoundSink sink;
        CreateFlacSink(&sink, path.c_str(), &s);
        EXPECT_FALSE(sink->HasFailed());
        WriteFramesInBlocks(sink, samples, piece);
        if (!finishByRelease) {
            sink->Finish();
            EXPECT_FALSE(sink->HasFailed());
        }
        return path;
    }

    // Belongs to the fixture object, which googletest creates anew for each test, so fixed names
    // such as "w.flac" don't clash between cases.
    IoTestFolder dir_;
};

// ---- the frame encoder ----

struct EncoderCase
{
    // Also becomes the test's name through CaseName.
    const char* name;
    int channels;
    int level;
    const char* signal; // "silence", "identical", "nearly" (one step apart), "noise"
    // Format values: 0 is mono, 1 two independent channels, 10 mid/side.
    int expectAssignment; // the header's channel code
    int expectType;       // of every other subframe: 2 fixed, 3 LPC
    int maxOrder;         // of those subframes
    // Checked for stereo cases only. The difference of two 16-bit samples can reach 65535, which
    // takes 17 bits with its sign; independent channels keep 16.
    int expectSideBits;   // subframe bits of channel 1
    // Both masks use bit 0 for channel 0: 3 names both channels, 2 only channel 1. Channels in
    // neither mask must match expectType with an order from 1 to maxOrder.
    int constantChannels = 0; // bit per channel coded as one value
    int fixedChannels = 0;    // bit per channel coded by the fixed predictor of order 0
};

// What each level searches follows the reference encoder's levels: 0 to 2
// the fixed predictors only, 3 LPC up to order 6 on independent channels, 4
// LPC up to order 8 with the stereo decision.
const EncoderCase kEncoderCases[] = {
    {"silence level 0 is constant", 2, 0, "silence", 1, 0, 0, 16, 3},
    {"silence level 2 is constant", 1, 2, "silence", 0, 0, 0, 16, 1},
    {"silence level 4 is constant", 1, 4, "silence", 0, 0, 0, 16, 1},
    {"identical channels level 2 give mid/side, the mid fixed, the side constant", 2, 2, "identical", 10, 2, 4, 17,
     2},
    {"identical channels level 1 give mid/side, the mid fixed", 2, 1, "identical", 10, 2, 4, 17, 2},
    {"identical channels level 0 stay independent and fixed", 2, 0, "identical", 1, 2, 4, 16},
    {"noise level 1 stays independent, fixed order 0", 2, 1, "noise", 1, 2, 4, 16, 0, 3},
    {"identical channels level 3 stay independent, LPC up to order 6", 2, 3, "identical", 1, 3, 6, 16},
    {"identical channels level 4 give mid/side, the mid LPC up to order 8", 2, 4, "identical", 10, 3, 8, 17, 2},
    // The side of channels one step apart: no LPC set beats the fixed order 0.
    {"nearly identical channels level 4 code the side fixed", 2, 4, "nearly", 10, 3, 8, 17, 0, 2},
    {"nearly identical channels level 0 stay independent and fixed", 2, 0, "nearly", 1, 2, 4, 16},
};

class FlacEncoderCases : public testing::TestWithParam<EncoderCase>
{
};

// Encodes one full block, checks the header bytes and the chosen subframes, then lets the
// reference decoder confirm that the bytes mean the same samples.
TEST_P(FlacEncoderCases, FrameFieldsAndTheReferenceDecode)
{
    const EncoderCase& c = GetParam();
    const int64_t n = kFlacEncodeBlock;
    std::vector<int32_t> block(size_t(n * c.channels), 0);
    const std::string signal = c.signal;
    if (signal != "silence") {
        // The sine of 12000 plus an eighth of the noise peaks at 14500, inside 16 bits. For
        // "nearly", channel 1 adds -1, 0 or 1 taken from the noise read backwards, so the side
        // channel is tiny but has no pattern to predict. For "noise", i * 8 + ch gives each sample
        // a seed of its own.
        const std::vector<int32_t> noise = Noise(n, 20000, 7);
        for (int64_t i = 0; i < n; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                block[size_t(i * c.channels + ch)] =
                    signal == "identical" ? int32_t(12000 * std::sin(i * 0.05)) + noise[size_t(i)] / 8
                    : signal == "nearly"  ? int32_t(12000 * std::sin(i * 0.05)) + noise[size_t(i)] / 8 +
                                               (ch == 1 ? noise[size_t(n - 1 - i)] % 2 : 0)
                                          : Noise(1, 30000, uint32_t(i * 8 + ch))[0];
    }
    // The encoder gets a mutable pointer to block, so the comparison uses a copy taken beforehand.
    const std::vector<int32_t> original = block;
    FlacEncoderState s;
    InitFlacEncoderState(&s, uint8_t(c.channels), 16, uint8_t(c.level));
    EncodeFlacFrameBytes(&s, block.data(), 0, n);
    const uint8_t* f = s.writer.bytes.data();
    // Fatal, since the lines below read the first header bytes by index.
    ASSERT_GT(s.frameSize, 8u);
    // The sync code with the bit for a fixed block size: such a stream numbers its frames, not its
    // samples.
    EXPECT_EQ(f[0], 0xFF);
    EXPECT_EQ(f[1], 0xF8);
    EXPECT_EQ(f[2], 0xC0); // block code 12, rate from STREAMINFO
    // The channel code fills the upper four bits. The lower ones are zero, which leaves the sample
    // size to STREAMINFO: mid/side gives 0xA0.
    EXPECT_EQ(f[3], c.expectAssignment << 4);
    for (int ch = 0; ch < c.channels; ++ch) {
        const FlacSubframeChoice& sub = s.choice[ch];
        // The masks are tested before the general rule, because constant subframes and those of
        // order 0 would fail its lower bound of 1.
        if (c.constantChannels & (1 << ch)) {
            EXPECT_EQ(sub.type, 0) << ch;
            continue;
        }
        if (c.fixedChannels & (1 << ch)) {
            EXPECT_EQ(sub.type, 2) << ch;
            EXPECT_EQ(sub.order, 0) << ch;
            continue;
        }
        EXPECT_EQ(sub.type, c.expectType) << ch;
        EXPECT_GE(sub.order, 1) << ch;
        EXPECT_LE(sub.order, c.maxOrder) << ch;
    }
    if (c.channels == 2) {
        EXPECT_EQ(s.choice[1].bits, c.expectSideBits);
    }

    IoTestFolder dir;
    const std::string path = dir.Write("one.flac", OneFrameFile(s, c.channels, 16, uint64_t(n)));
    EXPECT_TRUE(FlacTestPasses(path));
    EXPECT_EQ(DecodeWithFlacTool(path, 16), original);
}

INSTANTIATE_TEST_SUITE_P(Flac, FlacEncoderCases, testing::ValuesIn(kEncoderCases),
                         CaseName<EncoderCase>);

// A header carries the frame number, firstSample / 4096, in the variable-length form of UTF-8. The
// cases sit on its borders: 127 is the last number in one byte, 128 splits into 0xC2 0x80, and
// 0x800 is the first to need three bytes.
TEST(FlacEncoder, FrameNumberCodeAndHeaderCrcs)
{
    struct Case
    {
        int64_t firstSample;
        std::vector<uint8_t> number;
    } cases[] = {
        {0, {0x00}},
        {127 * 4096, {0x7F}},
        {128 * 4096, {0xC2, 0x80}},
        {0x800 * int64_t(4096), {0xE0, 0xA0, 0x80}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> block = Noise(kFlacEncodeBlock, 3000, 3);
        FlacEncoderState s;
        InitFlacEncoderState(&s, 1, 16, 2);
        EncodeFlacFrameBytes(&s, block.data(), c.firstSample, kFlacEncodeBlock);
        const uint8_t* f = s.writer.bytes.data();
        // Four fixed header bytes come first, so the number starts at index 4.
        for (size_t i = 0; i < c.number.size(); ++i)
            EXPECT_EQ(f[4 + i], c.number[i]) << c.firstSample;
        // CRC-8 over the header, CRC-16 over the frame: `flac -t` checks both.
        IoTestFolder dir;
        EXPECT_TRUE(FlacTestPasses(dir.Write("n.flac", OneFrameFile(s, 1, 16, 0)))) << c.firstSample;
    }
}

// A value v costs (v >> k) + 1 + k bits at parameter k. Four times 100 cost 32 bits at both 6 and
// 7, and 0, 0, 0, 1000 cost 39 at both 7 and 8: the expected exact results are the smaller
// parameter of each tie.
TEST(FlacEncoder, RiceParameterRules)
{
    // Figures worked by hand from the two rules: the estimate at levels 0
    // to 2 and 5 up, the exact least total at 3 and 4.
    struct Case
    {
        std::vector<uint32_t> folded;
        uint8_t estimate, exact;
    } cases[] = {
        {{0, 0, 0, 0}, 0, 0},
        {{100, 100, 100, 100}, 6, 6},
        {{0, 0, 0, 1000}, 8, 7},
        // Beyond every 32-bit code: escaped (k0 = 29 for the estimate).
        {{1u << 30, 0}, 29, 15},
    };
    for (const Case& c : cases) {
        const int64_t n = int64_t(c.folded.size());
        // In the message, 3 % n keeps the index valid for the case with only two values, where it
        // is 1.
        for (uint8_t level : {0, 1, 2, 5})
            EXPECT_EQ(FlacChooseRiceParameter(level, c.folded.data(), 0, n), c.estimate)
                << "level " << int(level) << ", " << c.folded[3 % n];
        for (uint8_t level : {3, 4})
            EXPECT_EQ(FlacChooseRiceParameter(level, c.folded.data(), 0, n), c.exact)
                << "level " << int(level) << ", " << c.folded[3 % n];
    }
}

// The partition order follows the residual: one partition where its level
// holds, as many as match where it jumps; `flac -d` gives every block back.
TEST(FlacEncoder, PartitionOrderFollowsTheResidualLevel)
{
    // The expected order is the base-2 logarithm of the number of partitions: runs of 2048 split
    // 4096 samples in 2, order 1; runs of 256 split them in 16, order 4.
    struct Case
    {
        const char* name;
        int64_t run; // samples between level jumps (0: none)
        int expectOrder;
    } cases[] = {{"steady", 0, 0}, {"jump at the middle", 2048, 1}, {"jump every 256", 256, 4}};
    const int64_t n = kFlacEncodeBlock;
    const std::vector<int32_t> loud = Noise(n, 20000, 11), quiet = Noise(n, 40, 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> block(static_cast<size_t>(n));
        // Even runs are quiet and odd ones loud. The test for run > 0 comes first and also keeps
        // the steady case from dividing by zero; that block is loud throughout.
        for (int64_t i = 0; i < n; ++i)
            block[size_t(i)] = c.run > 0 && (i / c.run) % 2 == 0 ? quiet[size_t(i)] : loud[size_t(i)];
        const std::vector<int32_t> original = block;
        FlacEncoderState s;
        InitFlacEncoderState(&s, 1, 16, 0);
        EncodeFlacFrameBytes(&s, block.data(), 0, n);
        EXPECT_EQ(s.choice[0].type, 2);
        EXPECT_EQ(s.choice[0].partitionOrder, c.expectOrder);
        IoTestFolder dir;
        const std::string path = dir.Write("one.flac", OneFrameFile(s, 1, 16, uint64_t(n)));
        EXPECT_TRUE(FlacTestPasses(path));
        EXPECT_EQ(DecodeWithFlacTool(path, 16), original);
    }
}

// The stereo decision's sums as the rule states them: mid/side when ES <= ER.
bool MidSideByTheRule(const std::vector<int32_t>& block)
{
    // Unsigned 32-bit arithmetic is part of the rule. Squares of 16-bit samples fit, but those of
    // 24-bit samples wrap, so for loud 24-bit noise the outcome depends on the exact values,
    // though the side of unrelated channels really carries more energy. Wider sums here would give
    // a different decision.
    uint32_t er = 0, es = 0;
    for (size_t i = 0; i + 1 < block.size(); i += 2) {
        const uint32_t r = uint32_t(block[i + 1]), side = uint32_t(block[i] - block[i + 1]);
        er += (r * r) >> 12;
        es += (side * side) >> 12;
    }
    // A tie counts as mid/side, and so does an empty block, where both sums are 0.
    return es <= er;
}

// Covers the frame lengths a stream can end with, down to a single sample, and residuals too wide
// for Rice codes. Type 1 in the table is a verbatim subframe, samples stored as they are.
TEST(FlacEncoder, ShortBlocksKeepTheirLengthAndWideSideResidualsSurvive)
{
    struct Case
    {
        int64_t frames;
        int level;
        int bits;
        int expectType;
    } cases[] = {
        // White noise: no predictor helps, and the fixed one of order 0 costs no coefficients.
        {1808, 2, 16, 2}, {1000, 4, 16, 2}, {20, 4, 16, 2}, {8, 2, 16, 1}, {1, 0, 16, 1},
        // Full-scale 24-bit noise: the side channel needs 25 bits and escapes.
        {4096, 2, 24, 2}, {333, 5, 24, 3},
    };
    for (const Case& c : cases) {
        const int32_t full = c.bits == 24 ? 8388607 : 32767;
        std::vector<int32_t> block;
        // A seed whose noise the stereo rule codes as mid/side.
        for (uint32_t seed = 1; seed < 200; ++seed) {
            block = Noise(c.frames * 2, full, seed + uint32_t(c.frames));
            if (c.bits == 16 || MidSideByTheRule(block))
                break;
        }
        const std::vector<int32_t> original = block;
        FlacEncoderState s;
        InitFlacEncoderState(&s, 2, uint8_t(c.bits), uint8_t(c.level));
        // Starting at sample 4096 makes this frame number 1, which takes one header byte.
        EncodeFlacFrameBytes(&s, block.data(), 4096, c.frames);
        EXPECT_EQ(s.choice[0].type, c.expectType) << c.frames;
        if (c.bits == 24) {
            // The state's own value for mid/side is 3, while the frame header carries 10.
            ASSERT_EQ(s.assignment, 3) << c.frames;
            // Two samples of opposite sign at 8388607 differ by 16777214, which needs 25 bits with
            // the sign.
            EXPECT_EQ(s.choice[1].bits, 25);
            // The largest of the first 16 parameters being the escape means that at least one
            // partition is stored without Rice codes.
            EXPECT_EQ(*std::max_element(s.choice[1].rice, s.choice[1].rice + 16), kFlacRiceEscape);
        }
        if (c.frames != kFlacEncodeBlock) {
            // Code 7 puts the length minus one in two bytes after the one-byte frame number, hence
            // indices 5 and 6. For 1808 frames they hold 1807, or 0x07 0x0F.
            EXPECT_EQ(s.writer.bytes[2] >> 4, 7) << c.frames; // 16-bit length field
            EXPECT_EQ((s.writer.bytes[5] << 8 | s.writer.bytes[6]) + 1, c.frames);
        }
        IoTestFolder dir;
        FlacTestInfo info;
        info.channels = 2;
        info.bits = c.bits;
        info.blockSize = uint16_t(kFlacEncodeBlock);
        // Frame 1 after a silent frame 0, so the short one is the last.
        std::vector<int32_t> silent(size_t(2 * kFlacEncodeBlock), 0);
        FlacEncoderState first;
        InitFlacEncoderState(&first, 2, uint8_t(c.bits), 2);
        EncodeFlacFrameBytes(&first, silent.data(), 0, kFlacEncodeBlock);
        std::string file = FlacFileHead(info) +
                           std::string(reinterpret_cast<const char*>(first.writer.bytes.data()), first.frameSize) +
                           std::string(reinterpret_cast<const char*>(s.writer.bytes.data()), s.frameSize);
        const std::string path = dir.Write("short.flac", file);
        EXPECT_TRUE(FlacTestPasses(path)) << c.frames;
        std::vector<int32_t> got = DecodeWithFlacTool(path, c.bits);
        // Fatal, because the next line steps past the silent frame's 2 * 4096 samples.
        ASSERT_EQ(got.size(), size_t(2 * (kFlacEncodeBlock + c.frames))) << c.frames;
        EXPECT_EQ(std::vector<int32_t>(got.begin() + 2 * kFlacEncodeBlock, got.end()), original) << c.frames;
    }
}

// ---- the writer ----

struct WriterCase
{
    const char* name;
    int channels;
    int bits;
    int level;
    int64_t frames;
    const char* signal; // "sine", "full", "noise", "over", "ramp", "silence", "identical"
    bool finishByRelease = false;
};

// Frame counts are chosen around the block of 4096: 12288 is exactly three blocks, 4097 leaves one
// sample for the last frame, 4096 * 3 - 1 falls one short, and 100 never fills a block.
const WriterCase kWriterCases[] = {
    {"stereo sine level 2", 2, 16, 2, 10000, "sine"},
    {"mono full-scale sine level 0", 1, 16, 0, 9000, "full"},
    {"stereo noise level 3", 2, 16, 3, 12288, "noise"},
    {"stereo beyond full scale clamps", 2, 16, 4, 5000, "over"},
    {"24-bit ramp level 1 finished by release", 2, 24, 1, 8200, "ramp", true},
    {"24-bit beyond full scale clamps", 1, 24, 2, 4097, "over"},
    {"3 channels level 5", 3, 16, 5, 7000, "noise"},
    {"8 channels 24 bits level 4", 8, 24, 4, 4500, "sine"},
    {"silence level 1", 2, 16, 1, 100, "silence"},
    {"identical channels level 2", 2, 16, 2, 8192 + 17, "identical"},
    // Every level at both depths and the channel counts between.
    {"mono 24 bits level 3", 1, 24, 3, 9000, "sine"},
    {"4 channels noise level 0", 4, 16, 0, 8192 * 2 + 5, "noise"},
    {"6 channels 24 bits ramp level 1", 6, 24, 1, 5000, "ramp"},
    {"7 channels identical level 2", 7, 16, 2, 4096 + 1, "identical"},
    {"5 channels 24 bits noise level 4", 5, 24, 4, 4096 * 2, "noise"},
    {"stereo 24 bits sine level 0", 2, 24, 0, 4096 * 3 - 1, "sine"},
};

// Joins the fixture to the parameter interface alone. TestWithParam would bring in testing::Test a
// second time.
class FlacWriterCases : public FlacWriterSettings, public testing::WithParamInterface<WriterCase>
{
};

TEST_P(FlacWriterCases, PassesTheReferenceTestAndDecodesToTheWrittenIntegers)
{
    const WriterCase& c = GetParam();
    const std::string signal = c.signal;
    // Starts as zeros. "silence" matches none of the branches below and stays that way.
    std::vector<float> x(size_t(c.frames * c.channels));
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (int64_t i = 0; i < c.frames; ++i)
        for (int ch = 0; ch < c.channels; ++ch) {
            // "over" swings to 1.6 to force clamping on both sides. "ramp" starts at -8388608 /
            // 8388607, just below -1, and climbs 997 steps per frame. "identical" ignores ch, so
            // all channels agree.
            float& v = x[size_t(i * c.channels + ch)];
            const double t = double(i) / 44100.0;
            if (signal == "sine")
                v = 0.7f * float(std::sin(2 * M_PI * 330.0 * (ch + 1) * t));
            else if (signal == "full")
                v = float(std::sin(2 * M_PI * 1000.0 * t));
            else if (signal == "noise")
                v = 0.9f * d(rng);
            else if (signal == "over")
                v = 1.6f * float(std::sin(2 * M_PI * 440.0 * t + ch)) + (i == 7 ? 1.0f : 0.0f);
            else if (signal == "ramp")
                v = float(double((i * 997 + ch * 5) % 16777216 - 8388608) / 8388607.0);
            else if (signal == "identical")
                v = 0.5f * float(std::sin(2 * M_PI * 200.0 * t)) + 0.05f * float((i * 7919) % 101) / 101.0f;
        }
    FlacEncodeSettings s;
    s.channels = uint8_t(c.channels);
    s.bitsPerSample = uint8_t(c.bits);
    s.level = uint8_t(c.level);
    // Expected models plain rounding, so shaping has to be off for an exact match.
    s.dither = 0;
    // Pieces of 3000 don't line up with blocks of 4096, so the writer has to gather blocks across
    // calls.
    const std::string path = WriteFile("w.flac", s, x, 3000, c.finishByRelease);
    EXPECT_TRUE(FlacTestPasses(path)) << "MD5 or CRC refused";
    const std::vector<int32_t> got = DecodeWithFlacTool(path, c.bits);
    ASSERT_EQ(got.size(), x.size()) << "the last frame must carry its true length";
    size_t wrong = 0, firstWrong = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const int32_t want = Expected(x[i], c.bits);
        // The counter rises only on a mismatch, since && skips it otherwise; firstWrong therefore
        // keeps the first bad index.
        if (got[i] != want && wrong++ == 0)
            firstWrong = i;
    }
    EXPECT_EQ(wrong, 0u) << "first at " << firstWrong << ": " << got[firstWrong] << " for " << x[firstWrong];
    // FLAC counts a sample once for all channels, so the total equals the frames, not x.size().
    EXPECT_EQ(Metaflac({"--show-total-samples", path}), std::to_string(c.frames) + "\n");

    // Our own reader gives the same integers.
    LSoundSource source;
    OpenFlacFile(source, path.c_str());
    ASSERT_EQ(source->GetStatus(), kStreamOk);
    ASSERT_EQ(source->GetLength(), c.frames);
    const std::vector<float> decoded = ReadWholeStream(source);
    ASSERT_EQ(decoded.size(), got.size());
    size_t differs = 0;
    // Exact float comparison is right here: the reference decoder's integers go through
    // FlacSampleToFloat, and the reader must give the very same floats.
    for (size_t i = 0; i < got.size(); ++i)
        differs += decoded[i] != FlacSampleToFloat(got[i], c.bits);
    EXPECT_EQ(differs, 0u);
}

INSTANTIATE_TEST_SUITE_P(Flac, FlacWriterCases, testing::ValuesIn(kWriterCases),
                         CaseName<WriterCase>);

TEST_F(FlacWriterSettings, TenThousandFramesGiveThreeFramesAndTheirBounds)
{
    FlacEncodeSettings s;
    const std::string path = WriteFile("ten.flac", s, TestSignal(10000, 2, 44100, 0.5f));
    EXPECT_EQ(Metaflac({"--show-total-samples", path}), "10000\n");
    EXPECT_EQ(FrameBlockSizes(dir_, path), (std::vector<int>{4096, 4096, 1808}));
    const std::string bytes = ReadFileBytes(path);
    // Bytes 0 to 3 are the "fLaC" mark. The word at 4 is the STREAMINFO header: top bit set for
    // the last metadata block, type 0, length 0x22 = 34. That makes 4 + 4 + 34 = 42 bytes before
    // the first frame.
    EXPECT_EQ(LoadBE32At(bytes, 4), 0x80000022u); // neither table nor cue sheet
    // The smallest and largest frame sizes are 24-bit fields at bytes 12 and 15. Loading from one
    // byte earlier and masking leaves just the field.
    const uint32_t minFrame = LoadBE32At(bytes, 11) & 0xFFFFFF;
    const uint32_t maxFrame = LoadBE32At(bytes, 14) & 0xFFFFFF;
    EXPECT_EQ(Metaflac({"--show-min-framesize", path}), std::to_string(minFrame) + "\n");
    // Three frames fill the file after the 42 bytes of metadata.
    EXPECT_GT(minFrame, 0u);
    // The last frame holds 1808 samples against 4096 in the others, so the two bounds must differ.
    EXPECT_LT(minFrame, maxFrame);
    EXPECT_LE(42 + 3 * minFrame, bytes.size());
    EXPECT_GE(42 + 3 * maxFrame, bytes.size());
}

TEST_F(FlacWriterSettings, NothingWrittenGivesNoFrame)
{
    FlacEncodeSettings s;
    const std::string path = WriteFile("empty.flac", s, {});
    // Just the mark and STREAMINFO: an empty stream must not get a frame of length 0.
    EXPECT_EQ(ReadFileBytes(path).size(), 42u);
    EXPECT_TRUE(FlacTestPasses(path));
    EXPECT_EQ(Metaflac({"--show-total-samples", path}), "0\n");
}

// Distance 0 records a point per frame until the table is full or the audio ends: 10000 samples
// make 3 frames, so 2 of 5 points stay placeholders. Distance 10000 counts from the point last
// recorded: the first frame start from 10000 on is 12288, and the first from 22288 on is 24576.
TEST_F(FlacWriterSettings, SeekTablePlacement)
{
    struct Case
    {
        int count, distance;
        int64_t frames;
        std::vector<uint64_t> points; // recorded samples; the rest placeholders
        int placeholders;
    } cases[] = {
        {5, 0, 10000, {0, 4096, 8192}, 2},
        {3, 10000, 100000, {0, 12288, 24576}, 0},
        {1, 0, 9000, {0}, 0},
    };
    for (const Case& c : cases) {
        FlacEncodeSettings s;
        s.channels = 1;
        s.seekpointCount = uint32_t(c.count);
        s.seekpointDistance = uint32_t(c.distance);
        const std::string path = WriteFile("seek.flac", s, TestSignal(c.frames, 1, 44100, 0.3f));
        EXPECT_TRUE(FlacTestPasses(path));
        const std::string bytes = ReadFileBytes(path);
        // The top bit is clear now, as another metadata block follows STREAMINFO.
        EXPECT_EQ(LoadBE32At(bytes, 4), 0x00000022u);
        // Type 3 with the last-block bit, at byte 42. A seek point takes 18 bytes, so 5 points
        // give a length of 90.
        EXPECT_EQ(LoadBE32At(bytes, 42), 0x83000000u | uint32_t(18 * c.count));
        const std::string listing = Metaflac({"--list", "--block-type=SEEKTABLE", path});
        EXPECT_NE(listing.find("seek points: " + std::to_string(c.count)), std::string::npos) << listing;
        for (size_t i = 0; i < c.points.size(); ++i) {
            const std::string want = "point " + std::to_string(i) + ": sample_number=" + std::to_string(c.points[i]);
            EXPECT_NE(listing.find(want), std::string::npos) << want << "\n" << listing;
        }
        size_t holders = 0;
        for (size_t at = 0; (at = listing.find("PLACEHOLDER", at)) != std::string::npos; ++at)
            ++holders;
        EXPECT_EQ(holders, size_t(c.placeholders)) << listing;
    }
}

// Cue points become the index points of one track. The count of these is a single byte in the
// format, so of 300 given 255 are kept.
TEST_F(FlacWriterSettings, CueSheetIndexPointsAndLeadOut)
{
    struct Case
    {
        uint64_t given;
        uint64_t kept;
    } cases[] = {{2, 2}, {300, 255}};
    for (const Case& c : cases) {
        std::vector<uint64_t> cues;
        for (uint64_t i = 0; i < c.given; ++i)
            cues.push_back(44100 * (i + 1) % 441000);
        // These replace the values above with a rising series that ends at 300000, inside the
        // 441000 samples written.
        if (c.given == 300)
            for (uint64_t i = 0; i < c.given; ++i)
                cues[i] = 1000 * (i + 1);
        FlacEncodeSettings s;
        s.channels = 1;
        // Taken only once the vector has its final size; a later push_back could move the storage
        // this points to.
        s.cuePoints = cues.data();
        s.cuePointCount = cues.size();
        const std::string path = WriteFile("cue.flac", s, std::vector<float>(441000, 0.01f));
        EXPECT_TRUE(FlacTestPasses(path));
        const std::string bytes = ReadFileBytes(path);
        EXPECT_EQ(LoadBE32At(bytes, 4), 0x00000022u);
        // The cue sheet has 396 bytes of its own and 36 for each of two tracks, together 468, plus
        // 12 per index point: 492 bytes for 2 points, 3528 for 255.
        EXPECT_EQ(LoadBE32At(bytes, 42), 0x85000000u | uint32_t(468 + 12 * c.kept));
        const std::string listing = Metaflac({"--list", "--block-type=CUESHEET", path});
        EXPECT_NE(listing.find("length: " + std::to_string(468 + 12 * c.kept)), std::string::npos) << listing;
        EXPECT_NE(listing.find("number of index points: " + std::to_string(c.kept)), std::string::npos);
        // The second track is the lead-out, number 170, placed at the end of the audio.
        EXPECT_NE(listing.find("track[1]\n      offset: 441000\n      number: 170"), std::string::npos) << listing;
        EXPECT_NE(listing.find("index[1]\n          offset: " + std::to_string(cues[1])), std::string::npos);
        // Indices count from 0, so finding the one numbered kept would mean a point too many.
        EXPECT_EQ(listing.find("index[" + std::to_string(c.kept) + "]"), std::string::npos);
    }
}

TEST_F(FlacWriterSettings, ShapedWriterStaysWithinOneStepOfTheSignal)
{
    FlacEncodeSettings s;
    s.dither = 1;
    const std::vector<float> x = TestSignal(9000, 2, 44100, 0.25f);
    const std::string path = WriteFile("shaped.flac", s, x);
    EXPECT_TRUE(FlacTestPasses(path));
    const std::vector<int32_t> got = DecodeWithFlacTool(path, 16);
    ASSERT_EQ(got.size(), x.size());
    size_t differs = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        // Shaping moves the rounding error around, so a difference of up to 2 from plain rounding
        // is accepted. The count below makes sure that the option has an effect: of 18000 samples
        // more than 1800 must differ.
        EXPECT_LE(std::abs(got[i] - Expected(x[i], 16)), 2) << i;
        differs += got[i] != Expected(x[i], 16);
    }
    EXPECT_GT(differs, x.size() / 10) << "shaping changed nothing";
}

// Creation problems show in HasFailed directly after CreateFlacSink. The three cases are a path
// another sink holds, a missing folder and 9 channels, one more than FLAC allows.
TEST_F(FlacWriterSettings, LockedAndUncreatableFilesFailTheWriter)
{
    FlacEncodeSettings s;
    const std::string path = dir_.File("held.flac");
    LSoundSink first;
    CreateFlacSink(&first, path.c_str(), &s);
    ASSERT_FALSE(first->HasFailed());
    const std::vector<float> x = TestSignal(5000, 2, 44100, 0.5f);
    WriteFramesInBlocks(first, x);
    LSoundSink second;
    CreateFlacSink(&second, path.c_str(), &s);
    EXPECT_TRUE(second->HasFailed());
    // The failed sink is let go while the first is still open; the held file must then finish
    // intact.
    second.Release();
    first->Finish();
    EXPECT_TRUE(FlacTestPasses(path)) << "the held file was damaged";

    LSoundSink nowhere;
    CreateFlacSink(&nowhere, dir_.File("no/such/folder.flac").c_str(), &s);
    EXPECT_TRUE(nowhere->HasFailed());
    s.channels = 9;
    LSoundSink wide;
    CreateFlacSink(&wide, dir_.File("nine.flac").c_str(), &s);
    EXPECT_TRUE(wide->HasFailed());
}

TEST_F(FlacWriterSettings, AShortFileWriteFailsTheSave)
{
    const std::string path = dir_.File("full.flac");
    // EXPECT_EXIT runs the statement in a child process, so the size limit and the ignored signal
    // don't touch the other tests. _exit ends that child without running exit handlers.
    EXPECT_EXIT(_exit(WriteUnderSizeLimit(path)), testing::ExitedWithCode(3), "");
}

TEST_F(FlacWriterSettings, RegistryFactoryReadsTheEncoderSettings)
{
    // Stored before the sink is created, since the factory is to pick them up. They differ from
    // the arguments 44100 and 2 passed below, which shows that the settings win.
    PutNumber("FlacEncoder", "Compression", 0);
    PutNumber("FlacEncoder", "BitDepth", 24);
    PutNumber("FlacEncoder", "SampleRate", 48000);
    PutNumber("FlacEncoder", "Channels", 1);
    const std::string path = dir_.File("factory.flac");
    LSoundSink sink;
    const int64_t cues[] = {100, 2000};
    CreateFlacSinkFromSettings(&sink, path.c_str(), 44100, 2, cues, 2);
    ASSERT_FALSE(sink->HasFailed());
    EXPECT_EQ(sink->GetRate(), 48000);
    EXPECT_EQ(sink->GetChannels(), 1);
    WriteFramesInBlocks(sink, TestSignal(6000, 1, 48000, 0.5f));
    sink->Finish();
    // Drops the sink before the tools open the file.
    sink.Release();
    EXPECT_TRUE(FlacTestPasses(path));
    EXPECT_EQ(Metaflac({"--show-sample-rate", path}), "48000\n");
    EXPECT_EQ(Metaflac({"--show-bps", path}), "24\n");
    EXPECT_EQ(Metaflac({"--show-channels", path}), "1\n");
    const std::string listing = Metaflac({"--list", "--block-type=CUESHEET", path});
    // The cue stays at 2000 although the rate goes from 44100 to 48000; it isn't rescaled.
    EXPECT_NE(listing.find("index[1]\n          offset: 2000"), std::string::npos) << listing;
}

} // namespace

// A sweep over pink noise made by sox, written at every level: `flac -d`
// gives back exactly the WAV's integers, and the file is within 1 % of the
// reference encoder's at the same level.
TEST_F(FlacWriterSettings, SweepOverPinkNoiseDecodesExactlyAndKeepsTheReferenceSizeAtEachLevel)
{
    const std::string wav = dir_.File("sweep.wav");
    const std::string raw = dir_.File("sweep.f32");
    // -R makes sox seed its noise the same way on each run, so the sizes compared below are
    // repeatable.
    ASSERT_TRUE(RunTool({"sox", "-R", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "30",
                         "pinknoise", "synth", "30", "sine", "mix", "30-16000", "vol", "0.6"}));
    // The raw floats have no header, so they can be read straight into the vector.
    ASSERT_TRUE(RunTool({"sox", "-V1", wav, "-t", "f32", raw}));
    std::ifstream r(raw, std::ios::binary);
    std::vector<float> x(size_t(44100) * 30 * 2);
    r.read(reinterpret_cast<char*>(x.data()), std::streamsize(x.size() * sizeof(float)));
    // 30 seconds of stereo are 2646000 floats. A shorter read would leave zeros at the end and
    // spoil the size comparison.
    ASSERT_EQ(r.gcount(), std::streamsize(x.size() * sizeof(float)));
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::string tool = dir_.File("tool" + std::to_string(level) + ".flac");
        // Encodes the WAV itself at the same level, to give the size that ours is measured
        // against.
        ASSERT_TRUE(RunTool({"flac", "-s", "-f", "-" + std::to_string(level), "-o", tool, wav}));
        FlacEncodeSettings s;
        s.level = uint8_t(level);
        s.dither = 0;
        const std::string ours = WriteFile("ours" + std::to_string(level) + ".flac", s, x);
        EXPECT_TRUE(FlacTestPasses(ours));
        const std::vector<int32_t> got = DecodeWithFlacTool(ours, 16);
        ASSERT_EQ(got.size(), x.size());
        size_t wrong = 0, firstWrong = 0;
        for (size_t i = 0; i < x.size(); ++i)
            if (got[i] != Expected(x[i], 16) && wrong++ == 0)
                firstWrong = i;
        EXPECT_EQ(wrong, 0u) << "first at " << firstWrong << ": " << got[firstWrong] << " for " << x[firstWrong];
        const double ourBytes = double(std::filesystem::file_size(ours));
        const double toolBytes = double(std::filesystem::file_size(tool));
        EXPECT_LE(ourBytes, toolBytes * 1.01) << ourBytes << " bytes against flac's " << toolBytes;
        // Nor much smaller: a level that searches further than the reference
        // encoder's pays for it in time, and the bench's speed comparison
        // holds only at the same work.
        EXPECT_GE(ourBytes, toolBytes * 0.99) << ourBytes << " bytes against flac's " << toolBytes;
    }
}
