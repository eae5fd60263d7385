// FLAC files made at test time by `flac` (and ffmpeg's encoder) at many
// option sets, then altered the ways streams are met in the wild; each is
// decoded through OpenFlacFile and compared sample for sample with what
// `flac -d` decodes from the untouched file.

#include "audio/io/flac/flac_decoder.h"
#include "audio/io/flac/flac_file.h"
#include "audio/io/open/open_sound_file.h"

#include "audio/io/flac/flac_fixtures_helper.h"
#include "audio/io/flac/flac_table_rows.h"
#include "audio/io/reference_tools_helper.h"
#include "audio/io/sink_test_helper.h"
#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct FlacReference
{
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
};

// flac -d of the file at the decoder's scale: raw integers at 8, 16, 24 and
// 32 bits, its WAV (left-justified in the container) at other depths.
FlacReference FlacReferenceOf(const std::vector<std::string>& files, int bits)
{
    FlacReference r;
    for (const std::string& path : files) {
        const FlacToolWave w = DecodeWithFlacToolToWave(path);
        if (!w.ok)
            return {};
        r.rate = w.rate;
        r.channels = w.channels;
        if (bits % 8 == 0) {
            for (int32_t v : DecodeWithFlacTool(path, bits))
                r.samples.push_back(FlacSampleToFloat(v, bits));
        } else {
            for (int32_t v : w.samples)
                r.samples.push_back(FlacSampleToFloat(v, w.containerBits));
        }
    }
    return r;
}

long FirstFlacDifference(const std::vector<float>& got, const std::vector<float>& want)
{
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        if (!(got[i] == want[i]))
            return long(i);
    return got.size() == want.size() ? -1 : long(std::min(got.size(), want.size()));
}

class FlacTable : public ::testing::TestWithParam<FlacTableRow>
{
};

TEST_P(FlacTable, DecodesAsTheReferenceDecoder)
{
    const FlacTableRow& row = GetParam();
    IoTestFolder dir;
    const FlacTableFiles files = MakeFlacTableFiles(dir.Path(), row);
    ASSERT_TRUE(files.ok) << files.error;
    const FlacReference want =
        FlacReferenceOf(files.parts.empty() ? std::vector<std::string>{files.reference} : files.parts, row.bits);
    ASSERT_FALSE(want.samples.empty()) << "flac -d failed";
    if (!files.parts.empty()) {
        // The joined stream serves only once the reference decoder agrees.
        const FlacReference joined = FlacReferenceOf({files.test}, row.bits);
        ASSERT_EQ(FirstFlacDifference(joined.samples, want.samples), -1) << "flac -d of the joined frames";
    }

    LSoundSource s;
    OpenFlacFile(s, files.test.c_str());
    if (!files.notice.empty()) {
        // A change of format: the open's message, then the part before it.
        ASSERT_EQ(s->GetStatus(), kStreamPartOpened);
        EXPECT_EQ(PartOpenedMessage(s), files.notice);
        static_cast<FlacSource*>(s.Get())->SetReaderStatus(kStreamOk);
    }
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(PartOpenedMessage(s), "");
    EXPECT_EQ(FormatChangeNotice(s), files.notice);
    EXPECT_EQ(s->GetRate(), want.rate);
    ASSERT_EQ(s->GetChannels(), want.channels);
    ASSERT_EQ(s->GetLength() * want.channels, LSoundTime(want.samples.size()));
    const std::vector<float> got = ReadWholeStream(s);
    const long at = FirstFlacDifference(got, want.samples);
    EXPECT_EQ(at, -1) << "sample " << at << " of " << want.samples.size();
}

INSTANTIATE_TEST_SUITE_P(Flac, FlacTable, ::testing::ValuesIn(FlacTableRows()),
                         [](const ::testing::TestParamInfo<FlacTableRow>& info) { return FlacRowName(info.param); });

} // namespace

namespace {

// Hand-made streams: frames written bit by bit, the expected integers
// worked by the format's formulas, and `flac -d` made to agree before the
// file serves.
struct MadeStream
{
    FlacTestInfo info;
    std::string bytes;
    std::vector<int32_t> expected; // interleaved
};

void ExpectDecodesAsMade(const MadeStream& m)
{
    IoTestFolder dir;
    const std::string path = dir.Write("made.flac", m.bytes);
    ASSERT_EQ(DecodeWithFlacTool(path, m.info.bits), m.expected) << "flac -d does not agree with the formula";
    LSoundSource s;
    OpenFlacFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    ASSERT_EQ(s->GetLength() * s->GetChannels(), LSoundTime(m.expected.size()));
    std::vector<float> want;
    for (int32_t v : m.expected)
        want.push_back(FlacSampleToFloat(v, m.info.bits));
    const std::vector<float> got = ReadWholeStream(s);
    const long at = FirstFlacDifference(got, want);
    EXPECT_EQ(at, -1) << "sample " << at << " want " << m.expected[size_t(std::max(at, 0L))];
}

// A fixed order-1 subframe of a 16-bit mono frame: warm-up, then the
// residuals in 2^order Rice partitions (parameter per partition, every
// seventh partition escaped at 8 bits when `escapes`). The samples it
// decodes to are appended to `out`.
void PutFixedOrderOneFrame(FlacBitWriter& w, uint32_t number, uint32_t block, uint32_t order, int32_t start,
                           uint32_t seed, bool escapes, std::vector<int32_t>& out)
{
    PutFlacFrameHeader(w, block, 0, number);
    w.Put(0, 1);
    w.Put(9, 6);
    w.Put(0, 1);
    w.PutSigned(start, 16);
    w.Put(0, 2);
    w.Put(order, 4);
    const uint32_t partitions = 1u << order;
    const uint32_t per = block >> order;
    int32_t x = start;
    out.push_back(x);
    for (uint32_t p = 0; p < partitions; ++p) {
        const bool escaped = escapes && p % 7 == 3;
        const int parameter = int((p + seed) % 5);
        if (escaped) {
            w.Put(15, 4);
            w.Put(8, 5);
        } else {
            w.Put(uint32_t(parameter), 4);
        }
        for (uint32_t i = p == 0 ? 1 : 0; i < per; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int32_t r = int32_t(seed >> 16) % 61 - 30;
            if (escaped)
                w.PutSigned(r, 8);
            else
                w.PutRice(r, parameter);
            x += r;
            out.push_back(x);
        }
    }
    PutFlacFrameFooter(w);
}

TEST(FlacHandMade, APartitionOrderBelowAnEarlierOneKeepsEveryResidual)
{
    // Order 6 first (64 partitions of 64), then order 1 (2 of 2,048): the
    // second frame's partitions are longer than the first frame's were.
    MadeStream m;
    m.info = {44100, 1, 16, 8192, 4096};
    FlacBitWriter w;
    w.Bytes(FlacFileHead(m.info));
    PutFixedOrderOneFrame(w, 0, 4096, 6, 100, 7, false, m.expected);
    PutFixedOrderOneFrame(w, 1, 4096, 1, -2000, 11, true, m.expected);
    m.bytes = w.Data();
    ExpectDecodesAsMade(m);
}

TEST(FlacHandMade, PartitionOrdersNineTwelveAndFifteen)
{
    MadeStream m;
    m.info = {44100, 1, 16, 3 * 32768, 32768};
    FlacBitWriter w;
    w.Bytes(FlacFileHead(m.info));
    PutFixedOrderOneFrame(w, 0, 32768, 9, 0, 3, true, m.expected);
    PutFixedOrderOneFrame(w, 1, 32768, 12, 5000, 5, true, m.expected);
    PutFixedOrderOneFrame(w, 2, 32768, 15, -5000, 9, true, m.expected);
    m.bytes = w.Data();
    ExpectDecodesAsMade(m);
}

// 33 mono frames of 4,096; the last verbatim, with the bytes of a valid
// frame header (mono, 16 bits, numbered 2000, at `rateCode`) among its
// samples. STREAMINFO gives `total`.
MadeStream LastFrameHoldingAHeader(uint32_t rateCode, uint64_t total)
{
    MadeStream m;
    m.info = {44100, 1, 16, total, 4096};
    FlacBitWriter w;
    w.Bytes(FlacFileHead(m.info));
    for (uint32_t k = 0; k < 32; ++k)
        PutFixedOrderOneFrame(w, k, 4096, 4, int32_t(k * 100), k + 1, false, m.expected);
    std::string fake = {char(0xFF), char(0xF8), char(0xC0 | rateCode), char(0x08), char(0xDF), char(0x90)};
    fake.push_back(char(TestCrc8(fake, 0, fake.size())));
    fake.push_back(char(0x12));
    PutFlacFrameHeader(w, 4096, 0, 32);
    w.Put(0, 1);
    w.Put(1, 6); // verbatim
    w.Put(0, 1);
    for (int i = 0; i < 4096; ++i) {
        int32_t v = int32_t(std::lround(8000.0 * std::sin(i * 0.05)));
        if (i >= 1000 && i < 1004)
            v = int16_t(uint16_t(uint8_t(fake[size_t(2 * (i - 1000))])) << 8 | uint8_t(fake[size_t(2 * (i - 1000) + 1)]));
        w.PutSigned(v, 16);
        m.expected.push_back(v);
    }
    PutFlacFrameFooter(w);
    m.bytes = w.Data();
    return m;
}

TEST(FlacHandMade, AHeaderAmongTheLastFramesSamplesMovesNeitherLengthNorFormat)
{
    for (const auto& [rateCode, total] : {std::pair<uint32_t, uint64_t>{9, 135168}, {10, 0}, {9, 0}, {10, 135168}}) {
        SCOPED_TRACE("rate code " + std::to_string(rateCode) + ", total " + std::to_string(total));
        const MadeStream m = LastFrameHoldingAHeader(rateCode, total);
        ExpectDecodesAsMade(m);
        IoTestFolder dir;
        const std::string path = dir.Write("made.flac", m.bytes);
        LSoundSource s;
        OpenFlacFile(s, path.c_str());
        EXPECT_EQ(s->GetLength(), 135168);
        EXPECT_EQ(FormatChangeNotice(s), "");
        EXPECT_EQ(PartOpenedMessage(s), "");
    }
}

TEST(FlacHandMade, APredictorSumPast32BitsAt16Bits)
{
    // Order 32, 15-bit coefficients of 16,383 and a shift of 15: the sum
    // over samples near 30,000 is about 1.6e10, a prediction of about
    // 460,000 that the residuals bring back into 16 bits.
    MadeStream m;
    const int n = 1024;
    const int order = 32;
    const int32_t coef = 16383;
    const uint32_t shift = 15;
    m.info = {44100, 1, 16, uint64_t(n), uint16_t(n)};
    std::vector<int32_t> x(n);
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = int32_t(29000 + 3000 * std::sin(i * 0.01));
    FlacBitWriter w;
    w.Bytes(FlacFileHead(m.info));
    PutFlacFrameHeader(w, uint32_t(n), 0, 0);
    w.Put(0, 1);
    w.Put(32 + order - 1, 6);
    w.Put(0, 1);
    for (int i = 0; i < order; ++i)
        w.PutSigned(x[size_t(i)], 16);
    w.Put(15 - 1, 4);
    w.Put(shift, 5);
    for (int j = 0; j < order; ++j)
        w.PutSigned(coef, 15);
    w.Put(1, 2); // 5-bit Rice parameters
    w.Put(0, 4);
    w.Put(18, 5);
    int64_t largest = 0;
    for (int i = order; i < n; ++i) {
        int64_t sum = 0;
        for (int j = 0; j < order; ++j)
            sum += int64_t(coef) * x[size_t(i - 1 - j)];
        largest = std::max(largest, sum);
        w.PutRice(int32_t(x[size_t(i)] - (sum >> shift)), 18);
    }
    ASSERT_GT(largest, int64_t(1) << 31);
    PutFlacFrameFooter(w);
    m.bytes = w.Data();
    m.expected = x;
    ExpectDecodesAsMade(m);
}

// A 32-bit LPC subframe of one coefficient at precision 15 and shift 0: the
// warm-up, then the residuals in one partition of Rice parameter `rice`.
void PutLpcOrderOne32(FlacBitWriter& w, int64_t warmUp, uint32_t bits, int32_t coef, uint32_t rice,
                      const std::vector<int32_t>& residuals)
{
    w.Put(0, 1);
    w.Put(32, 6); // LPC, order 1
    w.Put(0, 1);
    w.PutSigned(warmUp, int(bits));
    w.Put(15 - 1, 4);
    w.Put(0, 5);
    w.PutSigned(coef, 15);
    w.Put(0, 2);
    w.Put(0, 4);
    w.Put(rice, 4);
    for (int32_t r : residuals)
        w.PutRice(r, int(rice));
}

TEST(FlacHandMade, ThirtyTwoBitPredictionsReachTheEndsOfTheDepthAndDamagedOnesPastThemAreSilence)
{
    // Stereo at 32 bits, frames of 576. Frame 0 (left/side) predicts -x[i-1]
    // in both subframes: the left channel goes from one end of 32 bits to the
    // other (each prediction one past the end, brought back by a residual of
    // -1), the right the other way, so the 33-bit side goes between
    // +-(2^32 - 1). Frames 1 and 2 are damaged: their samples leave their
    // depth and would run on past 64 bits, the side's under an LPC
    // coefficient of -16,384 (times 2^14 a step), the first channel's under
    // the fixed order-4 predictor over escaped residuals of 2^30 - 1 (as the
    // fourth power); their CRC-16 no longer holds. Frame 3 is constant.
    // flac -d refuses the file, and decoding through the errors gives frames
    // 1 and 2 as silence: so must the reader, and play frame 3.
    const uint32_t n = 576;
    const FlacTestInfo info = {44100, 2, 32, 4 * n, uint16_t(n)};
    const int64_t top = INT32_MAX, bottom = INT32_MIN;
    FlacBitWriter w;
    w.Bytes(FlacFileHead(info));
    PutFlacFrameHeader(w, n, 8, 0, 7);
    PutLpcOrderOne32(w, top, 32, -1, 0, std::vector<int32_t>(n - 1, -1));
    PutLpcOrderOne32(w, top - bottom, 33, -1, 0, std::vector<int32_t>(n - 1, 0));
    PutFlacFrameFooter(w);
    std::vector<size_t> damagedEnds;
    PutFlacFrameHeader(w, n, 8, 1, 7);
    w.Put(0, 8);
    w.PutSigned(5, 32);
    PutLpcOrderOne32(w, top - bottom, 33, -16384, 0, std::vector<int32_t>(n - 1, 0));
    PutFlacFrameFooter(w);
    damagedEnds.push_back(w.Data().size());
    PutFlacFrameHeader(w, n, 1, 2, 7);
    w.Put(0, 1);
    w.Put(12, 6); // fixed, order 4
    w.Put(0, 1);
    for (int i = 0; i < 4; ++i)
        w.PutSigned(0, 32);
    w.Put(0, 2);
    w.Put(0, 4);
    w.Put(15, 4); // escaped, 31 bits
    w.Put(31, 5);
    for (uint32_t i = 4; i < n; ++i)
        w.PutSigned((1 << 30) - 1, 31);
    w.Put(0, 8);
    w.PutSigned(5, 32);
    PutFlacFrameFooter(w);
    damagedEnds.push_back(w.Data().size());
    PutFlacFrameHeader(w, n, 1, 3, 7);
    w.Put(0, 8);
    w.PutSigned(1000, 32);
    w.Put(0, 8);
    w.PutSigned(-1000, 32);
    PutFlacFrameFooter(w);
    std::string bytes = w.Data();
    for (size_t end : damagedEnds)
        bytes[end - 1] = char(bytes[end - 1] ^ 0x5A);

    std::vector<int32_t> expected;
    for (uint32_t i = 0; i < n; ++i) {
        expected.push_back(int32_t(i % 2 ? bottom : top));
        expected.push_back(int32_t(i % 2 ? top : bottom));
    }
    expected.insert(expected.end(), 2 * 2 * n, 0);
    for (uint32_t i = 0; i < n; ++i) {
        expected.push_back(1000);
        expected.push_back(-1000);
    }
    IoTestFolder dir;
    const std::string path = dir.Write("made.flac", bytes);
    const std::string raw = dir.File("through.raw");
    ASSERT_FALSE(RunReferenceTool({"flac", "-d", "-s", "-f", "--force-raw-format", "--endian=little",
                                   "--sign=signed", "-o", dir.File("refused.raw"), path}))
        << "flac -d took the damaged frames";
    ASSERT_TRUE(RunReferenceTool({"flac", "-d", "-F", "-s", "-f", "--force-raw-format", "--endian=little",
                                  "--sign=signed", "-o", raw, path}));
    const std::string kept = ReadFileBytes(raw);
    std::vector<int32_t> reference;
    for (size_t at = 0; at + 4 <= kept.size(); at += 4)
        reference.push_back(int32_t(FlacRowLe(kept, at, 4)));
    // Frames 0 to 2; flac -d also drops the frame after a damaged one (its
    // search for the next frame starts past that frame's header).
    const size_t checked = 3 * 2 * n;
    ASSERT_GE(reference.size(), checked);
    const auto differ = std::mismatch(expected.begin(), expected.begin() + long(checked), reference.begin());
    ASSERT_TRUE(differ.first == expected.begin() + long(checked))
        << "flac -d -F does not agree with the formula at sample " << (differ.first - expected.begin());

    LSoundSource s;
    OpenFlacFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    ASSERT_EQ(s->GetLength(), LSoundTime(4 * n));
    std::vector<float> want;
    for (int32_t v : expected)
        want.push_back(FlacSampleToFloat(v, 32));
    const std::vector<float> got = ReadWholeStream(s);
    const long at = FirstFlacDifference(got, want);
    EXPECT_EQ(at, -1) << "sample " << at;
}

} // namespace

namespace {

class MessageRecorder : public LNullTaskContext
{
public:
    void ShowMessage(const char* text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

TEST(FlacFormatChange, TheOpenSaysSoAndOpensThePartBefore)
{
    IoTestFolder dir;
    FlacTableRow change;
    for (const FlacTableRow& r : FlacTableRows())
        if (r.alter == FlacRowAlter::kChange)
            change = r;
    const FlacTableFiles files = MakeFlacTableFiles(dir.Path(), change);
    ASSERT_TRUE(files.ok) << files.error;
    const std::string path = dir.Path() + "/changes.flac";
    ASSERT_TRUE(RunReferenceTool({"cp", files.test, path}));
    const FlacReference want = FlacReferenceOf({files.reference}, 16);
    LOpenStages stages = GetOpenStages();
    stages.flac = OpenFlacFile;
    const LOpenStages saved = GetOpenStages();
    SetOpenStages(stages);
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "with messages");
        MessageRecorder inner;
        LOpenTaskContext ctx(&inner);
        LSoundSource s;
        EXPECT_EQ(OpenSoundFile(s, path.c_str(), &ctx, quiet, (dir.Path() + "/t").c_str()), kOpenDone);
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        EXPECT_NE(dynamic_cast<FlacSource*>(s.Get()), nullptr);
        EXPECT_EQ(inner.messages, quiet ? std::vector<std::string>{} : std::vector<std::string>{files.notice});
        // The stream keeps the change for the window that shows it.
        EXPECT_EQ(FormatChangeNotice(s), files.notice);
        ASSERT_EQ(s->GetLength() * 2, LSoundTime(want.samples.size()));
        EXPECT_EQ(FirstFlacDifference(ReadWholeStream(s), want.samples), -1);
    }
    SetOpenStages(saved);
}

// A, B, A with STREAMINFO's total made the frames' whole count: the open has
// no doubt to walk the headers for, so the decode meets B itself. From
// there the stream is silence to its length, A never coming back.
TEST(FlacFormatChange, TheDecodeStopsAtTheOtherFormatEvenWhereTheFirstComesBack)
{
    IoTestFolder dir;
    FlacTableRow row;
    for (const FlacTableRow& r : FlacTableRows())
        if (r.alter == FlacRowAlter::kChangeBack)
            row = r;
    const FlacTableFiles files = MakeFlacTableFiles(dir.Path(), row);
    ASSERT_TRUE(files.ok) << files.error;
    std::string b = FlacRowRead(files.test);
    size_t audio = 0;
    FlacRowBlocks(b, &audio);
    const std::vector<FlacRowFrame> frames = SplitFlacFrames(b, audio);
    ASSERT_GT(frames.size(), 2u);
    // Frame numbers of 4,096-sample blocks; the last block's size from its
    // 16-bit field (code 7), else the code's own size.
    const FlacRowFrame& last = frames.back();
    const int code = uint8_t(b[last.start + 2]) >> 4;
    ASSERT_EQ(code, 7);
    const size_t field = last.start + size_t(last.headerLength) - 3;
    const uint64_t lastBlock = (uint64_t(uint8_t(b[field])) << 8 | uint8_t(b[field + 1])) + 1;
    const uint64_t total = uint64_t(frames.size() - 1) * 4096 + lastBlock;
    FlacRowSetTotal(b, total);
    const std::string path = dir.Path() + "/whole_total.flac";
    ASSERT_TRUE(FlacRowWrite(path, b));
    const FlacReference a = FlacReferenceOf({files.reference}, 16);
    ASSERT_FALSE(a.samples.empty());

    LSoundSource s;
    OpenFlacFile(s, path.c_str());
    ASSERT_EQ(s->GetLength(), LSoundTime(total));
    std::vector<float> want = a.samples;
    want.resize(size_t(total) * 2, 0.0f);
    const std::vector<float> got = ReadWholeStream(s);
    const long at = FirstFlacDifference(got, want);
    EXPECT_EQ(at, -1) << "sample " << at << " of " << want.size();
}

} // namespace

namespace {

// The stereo rows hold between them every channel assignment: independent,
// left/side, right/side and mid/side (as `flac -a` would list them).
TEST(FlacTableCoverage, TheStereoRowsHoldEveryChannelAssignment)
{
    IoTestFolder dir;
    std::vector<int> seen(16, 0);
    for (const FlacTableRow& row : FlacTableRows()) {
        if (row.channels != 2 || row.alter != FlacRowAlter::kNone || row.ffmpeg || row.bits != 16 ||
            row.options.empty() || row.options[0] != "-8")
            continue;
        const std::string sub = dir.Path() + "/" + FlacRowName(row);
        ASSERT_TRUE(RunReferenceTool({"mkdir", sub}));
        const FlacTableFiles files = MakeFlacTableFiles(sub, row);
        ASSERT_TRUE(files.ok) << files.error;
        const std::string b = FlacRowRead(files.test);
        size_t audio = 0;
        FlacRowBlocks(b, &audio);
        for (const FlacRowFrame& f : SplitFlacFrames(b, audio))
            ++seen[size_t(uint8_t(b[f.start + 3]) >> 4)];
    }
    EXPECT_GT(seen[1], 0) << "independent";
    EXPECT_GT(seen[8], 0) << "left/side";
    EXPECT_GT(seen[9], 0) << "right/side";
    EXPECT_GT(seen[10], 0) << "mid/side";
}

} // namespace
