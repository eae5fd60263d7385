/*
 * Checks the conversion between channel counts in both directions of use: streams that are read
 * and sinks that are written. ChannelConvertProcess picks a source class from the input and output
 * counts, and the table names the class and the samples expected. The sink adapters take frames
 * from the caller, convert them and pass them to an inner sink whose contents are then compared.
 * The two sides differ in their handling of large blocks, and for some channel counts in their
 * matrices, so one cannot stand in for the other.
 */
#include "audio/stream/channel_convert.h"

#include "audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

constexpr float c = kMinus3dB;

// The result may be the input itself, so callers that expect a conversion compare the two
// pointers.
LSoundSource Convert(LSoundSource in, uint8_t target)
{
    ChannelConvertProcess p(target);
    LSoundSource out;
    p.CreateStream(out, in);
    return out;
}

// One input frame of n channels whose channel k holds k + 1 (distinct values).
std::vector<float> Frame(int n)
{
    std::vector<float> f(n);
    for (int k = 0; k < n; ++k)
        f[k] = float(k + 1);
    return f;
}

struct ConvertCase
{
    int in;
    int out;
    // Looked up as a part of the typeid name, since compilers may decorate the plain class name.
    const char* cls;
    // The whole numbers stand for input channels, one higher than the index; c and 0.5 are
    // factors. For 6 to 2 the first output is 4 * 0.5 + (3 + 5) * c + 1, which is about 8.66 with
    // c near 0.708.
    std::vector<float> expect; // for the input frame 1, 2, 3, ...
};

class ChannelConvertMatrix : public testing::TestWithParam<ConvertCase>
{
};

// Pairs served by LChannelMapSource copy input k modulo the input count to output k: 3 to 6 gives
// 1, 2, 3, 1, 2, 3, while 5 to 2 drops the last three channels.
TEST_P(ChannelConvertMatrix, PicksClassAndAppliesMatrix)
{
    const auto& tc = GetParam();
    LSoundSource in(new TestBufferSource(44100, tc.in, Frame(tc.in), 1.0f));
    LSoundSource out = Convert(in, tc.out);
    ASSERT_NE(out.Get(), in.Get());
    EXPECT_NE(std::string(typeid(*out.Get()).name()).find(tc.cls), std::string::npos)
        << typeid(*out.Get()).name();
    EXPECT_EQ(out->GetChannels(), tc.out);
    EXPECT_EQ(out->GetRate(), 44100);
    EXPECT_EQ(out->GetPeakBound(), 1.0f); // a summing downmix keeps the bound
    // The filler differs from the expected values, so an output channel that was not written is
    // noticed.
    std::vector<float> got(tc.out, -99.0f);
    out->Read(got.data(), 1);
    ASSERT_EQ(got.size(), tc.expect.size());
    for (size_t k = 0; k < got.size(); ++k)
        EXPECT_FLOAT_EQ(got[k], tc.expect[k]) << "channel " << k;
}

// Inputs are 1, 2, 3, ... so in_k = k + 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ChannelConvertMatrix,
    testing::Values(
        ConvertCase{5, 2, "LChannelMapSource", {1, 2}},
        ConvertCase{3, 6, "LChannelMapSource", {1, 2, 3, 1, 2, 3}},
        ConvertCase{1, 4, "LChannelMapSource", {1, 1, 1, 1}},
        ConvertCase{4, 3, "LChannelMapSource", {1, 2, 3}},
        ConvertCase{8, 6, "LDownmix8To6Source", {1, 2, 3, 4, (5 + 7) * c, (6 + 8) * c}},
        ConvertCase{4, 2, "LDownmix4To2Source", {(1 + 3) * 0.5f, (2 + 4) * 0.5f}},
        ConvertCase{6, 2, "LDownmix6To2Source", {4 * 0.5f + ((3 + 5) * c + 1), 4 * 0.5f + ((3 + 6) * c + 2)}},
        ConvertCase{8,
                    2,
                    "LDownmix8To2Source",
                    {((3 + 5) * c + 1) + (7 + 4) * 0.5f, ((3 + 6) * c + 2) + (8 + 4) * 0.5f}},
        ConvertCase{1, 2, "LUpmix1To2Source", {1, 1}}, ConvertCase{3, 1, "LDownmixToMonoSource", {6}},
        ConvertCase{6, 1, "LDownmix6To1Source", {3 * c + ((5 + 6) * c + (1 + 2 + 4)) * 0.5f}},
        ConvertCase{
            8, 1, "LDownmix8To1Source", {3 * c + ((5 + 6) * c + ((7 + 8) * 0.5f + (1 + 2 + 4))) * 0.5f}},
        ConvertCase{2, 1, "LDownmix2To1Source", {3}}));

TEST(ChannelConvertProcessTest, NothingToDoReturnsSameStream)
{
    LSoundSource stereo(new TestBufferSource(44100, 2, {0, 0}));
    EXPECT_EQ(Convert(stereo, 2).Get(), stereo.Get());
    // A target of 0 asks for no change.
    EXPECT_EQ(Convert(stereo, 0).Get(), stereo.Get());
    auto* failed = new TestBufferSource(44100, 2, {0, 0});
    failed->FailWith(kStreamInputMissing);
    LSoundSource f(failed);
    // A failed input is handed back even though the counts differ, so its status stays visible to
    // the caller.
    EXPECT_EQ(Convert(f, 1).Get(), failed);
}

TEST(ChannelConvertProcessTest, StereoSumsInStreamButAveragesInSink)
{
    LSoundSource in(new TestBufferSource(44100, 2, {0.8f, 0.8f}));
    float v = 0;
    Convert(in, 1)->Read(&v, 1);
    // The stream adds 0.8 + 0.8 and may go beyond 1, whereas the sink below halves the sum and
    // stays at 0.8.
    EXPECT_FLOAT_EQ(v, 1.6f);

    auto* inner = new TestVectorSink(44100, 1);
    LSoundSink keep(inner);
    LSoundSink adapter(new LDownmix2To1Sink(inner));
    const float frame[] = {0.8f, 0.8f};
    adapter->Write(frame, 1);
    ASSERT_EQ(inner->samples.size(), 1u);
    EXPECT_FLOAT_EQ(inner->samples[0], 0.8f);
    EXPECT_EQ(adapter->GetFramesWritten(), 1);
}

TEST(ChannelConvertProcessTest, EightOnesToMono)
{
    LSoundSource in(new TestBufferSource(44100, 8, std::vector<float>(8, 1.0f)));
    float v = 0;
    Convert(in, 1)->Read(&v, 1);
    // With ones, the 8 to 1 matrix is c + (2 * c + (2 * 0.5 + 3)) * 0.5, which comes to 2 + 2 * c.
    EXPECT_NEAR(v, 2 + 2 * c, 1e-6);
    EXPECT_NEAR(v, 3.416f, 1e-3);
}

TEST(ChannelConvertProcessTest, OversizedReadLeavesBufferAlone)
{
    for (uint8_t target : {1, 2, 4, 6}) {
        // 9000 frames are more than either read asks for, so the refusal comes from the size of
        // the request and not from the end of the input.
        LSoundSource in(new TestBufferSource(44100, 8, std::vector<float>(8 * 9000, 0.5f)));
        LSoundSource out = Convert(in, target);
        std::vector<float> buf(8193 * target, -1.0f);
        // One frame over the limit of 8192 is refused whole: no samples are written and the
        // position stays at 0. Callers must split longer reads themselves.
        out->Read(buf.data(), 8193);
        for (float x : buf)
            ASSERT_EQ(x, -1.0f);
        EXPECT_EQ(out->GetPosition(), 0);
        out->Read(buf.data(), 8192);
        EXPECT_EQ(out->GetPosition(), 8192);
    }
}

TEST(ChannelConvertProcessTest, PositionLengthSeekAreInputs)
{
    auto* raw = new TestBufferSource(22050, 6, std::vector<float>(6 * 100));
    LSoundSource out = Convert(LSoundSource(raw), 2);
    EXPECT_EQ(out->GetLength(), 100);
    out->Seek(40);
    // The seek reaches the input unchanged, as converting channels does not alter frame numbers.
    EXPECT_EQ(raw->position, 40);
    EXPECT_EQ(out->GetRate(), 22050);
}

struct SinkCase
{
    // Selects the adapter in MakeAdapter and also forms the test name, so it must be unique and
    // hold only letters, digits or underscores.
    const char* name;
    // Channels per frame the caller writes; the field after it is the count the inner sink
    // receives.
    int accepts;
    int writes;
    // Not always the same as the stream matrix: 4 to 2 keeps channels 1 and 2 here, giving {1, 2},
    // where the stream averages pairs to {2, 3}.
    std::vector<float> expect;
};

class ChannelAdapterSinks : public testing::TestWithParam<SinkCase>
{
};

LSoundSinkBase* MakeAdapter(const std::string& name, LSoundSinkBase* inner)
{
    if (name == "2To1")
        return new LDownmix2To1Sink(inner);
    if (name == "1To2")
        return new LUpmix1To2Sink(inner);
    if (name == "2To6")
        return new LUpmix2To6Sink(inner);
    if (name == "4To2")
        return new LDownmix4To2Sink(inner);
    if (name == "8To2")
        return new LDownmix8To2Sink(inner);
    // Any name not matched above ends up here, so a new case needs its own branch or it will
    // silently test this adapter.
    return new LDownmix6To2Sink(inner);
}

TEST_P(ChannelAdapterSinks, WritesMatrixIntoInner)
{
    const auto& tc = GetParam();
    auto* inner = new TestVectorSink(48000, tc.writes);
    // Holds the inner sink by a handle of its own for the whole test, as the adapter is given only
    // the raw pointer.
    LSoundSink keep(inner);
    LSoundSink adapter(MakeAdapter(tc.name, inner));
    EXPECT_EQ(adapter->GetChannels(), tc.accepts);
    EXPECT_EQ(adapter->GetRate(), 48000);
    auto in = Frame(tc.accepts);
    adapter->Write(in.data(), 1);
    ASSERT_EQ(inner->samples.size(), tc.expect.size());
    for (size_t k = 0; k < tc.expect.size(); ++k)
        EXPECT_FLOAT_EQ(inner->samples[k], tc.expect[k]) << k;
    // Truncate goes to the inner sink and its count comes back.
    adapter->Truncate(0);
    EXPECT_EQ(inner->GetFramesWritten(), 0);
    EXPECT_EQ(adapter->GetFramesWritten(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChannelAdapterSinks,
    testing::Values(
        SinkCase{"2To1", 2, 1, {1.5f}}, SinkCase{"1To2", 1, 2, {1, 1}},
        SinkCase{"2To6", 2, 6, {1, 2, 1, 1, 1, 1}}, SinkCase{"4To2", 4, 2, {1, 2}},
        SinkCase{"8To2", 8, 2, {((3 + 5) * c + 1) + (7 + 4) * 0.5f, ((3 + 6) * c + 2) + (8 + 4) * 0.5f}},
        SinkCase{"6To2", 6, 2, {4 * 0.5f + ((3 + 5) * c + 1), 4 * 0.5f + ((3 + 6) * c + 2)}}),
    [](const auto& info) { return std::string("Sink") + info.param.name; });

// Recording hands over whatever the device delivers: a write of more than
// one block goes through in block-sized pieces, in order.
TEST_P(ChannelAdapterSinks, LongWriteArrivesWholeInBlocks)
{
    const auto& tc = GetParam();
    auto* inner = new TestVectorSink(48000, tc.writes);
    LSoundSink keep(inner);
    LSoundSink adapter(MakeAdapter(tc.name, inner));
    constexpr LSoundTime kFrames = 20000;
    const std::vector<float> one = Frame(tc.accepts);
    std::vector<float> in;
    // Scales each frame by a factor from 1 to 100, so that swapped or repeated blocks show. The
    // second block starts at frame 8192 with factor 93, not 1.
    for (LSoundTime f = 0; f < kFrames; ++f)
        for (float x : one)
            in.push_back(x * float(f % 100 + 1)); // the matrices are linear
    adapter->Write(in.data(), kFrames);
    // Unlike the reading side, which refuses more than 8192 frames, the sinks must accept them
    // all, or part of a recording would be lost.
    EXPECT_EQ(adapter->GetFramesWritten(), kFrames);
    EXPECT_EQ(inner->GetFramesWritten(), kFrames);
    EXPECT_EQ(inner->writes, 3); // 8192 + 8192 + 3616
    ASSERT_EQ(inner->samples.size(), size_t(kFrames) * tc.expect.size());
    for (LSoundTime f = 0; f < kFrames; ++f)
        for (size_t k = 0; k < tc.expect.size(); ++k)
            ASSERT_FLOAT_EQ(inner->samples[size_t(f) * tc.expect.size() + k],
                            tc.expect[k] * float(f % 100 + 1))
                << "frame " << f << " channel " << k;
}

TEST(DownmixToMonoTest, StereoUnrolledMatchesPlainSum)
{
    std::vector<float> in(2 * 11), out(11, -1.0f);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(i) * 0.25f;
    DownmixToMono(in.data(), 2, 11, out.data());
    // Frame i sums to i + 0.25; frame 3, for example, is 1.5 + 1.75 = 3.25.
    for (int i = 0; i < 11; ++i)
        EXPECT_FLOAT_EQ(out[i], in[2 * i] + in[2 * i + 1]);
    float zero = -1.0f;
    DownmixToMono(in.data(), 0x100, 1, &zero); // only the low 8 bits count: 0 channels
    // A sum over no channels is still written, as 0, in contrast to the call with no frames below,
    // which writes nothing.
    EXPECT_EQ(zero, 0.0f);
    float untouched = -1.0f;
    DownmixToMono(in.data(), 2, 0, &untouched);
    EXPECT_EQ(untouched, -1.0f);
}

} // namespace
