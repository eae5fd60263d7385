/*
 * Checks playback at a varying rate, first for plain resampling and then for the profile process,
 * which can change pitch, speed or both. Small helpers wrap a synthetic mono signal and a curve of
 * (position, rate) points into a stream, and the tests read that stream and compare samples,
 * length or pitch with values worked out by hand. The two rate functions are also called directly,
 * with a source object as their second argument, so that lookup and rounding can be checked
 * without any audio in the way.
 */
#include "audio/stream/variable_resample.h"

#include "test_sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Each sample equals its own frame index, so an output value tells which input position was read.
// Floats hold whole numbers exactly up to 2^24, far above the lengths used here.
std::vector<float> Ramp(LSoundTime frames)
{
    std::vector<float> v(static_cast<size_t>(frames));
    for (LSoundTime i = 0; i < frames; ++i)
        v[i] = static_cast<float>(i);
    return v;
}

std::vector<float> Sine(double hz, LSoundTime frames)
{
    std::vector<float> v(static_cast<size_t>(frames));
    for (LSoundTime i = 0; i < frames; ++i)
        v[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hz * double(i) / 44100.0));
    return v;
}

// Upward zero crossings per second over a mono block.
double CrossingRate(const std::vector<float>& v, size_t from, size_t to)
{
    int n = 0;
    // Starts one past `from` because each step looks back one sample. A zero counts as not yet
    // crossed, so -0.1, 0, 0.2 gives one crossing, not two.
    for (size_t i = from + 1; i < to; ++i)
        n += v[i - 1] <= 0 && v[i] > 0;
    return n * 44100.0 / double(to - from);
}

LRatePointList Curve(std::initializer_list<std::pair<int64_t, double>> pts)
{
    LRatePointList l;
    for (auto [p, r] : pts)
        l.Add(p, r);
    return l;
}

// Only the list's head field goes into the process, so callers keep the list in a local declared
// before the stream, which makes it outlive the stream.
LSoundSource Resampled(const LRatePointList& list, const std::vector<float>& in, int64_t quantum = 1)
{
    VariableResampleProcess p;
    p.list = list.HeadField();
    p.quantum = quantum;
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, in)));
    return out;
}

TEST(VariableResample, UnitRateShiftsByOneFrame)
{
    // At rate 1.0 the first output frame is already input frame 1: the position moves on by the
    // rate before a sample is taken.
    const LRatePointList list = Curve({{0, 1.0}, {1000, 1.0}});
    LSoundSource out = Resampled(list, Ramp(1000));
    ASSERT_EQ(out->GetLength(), 1000);
    const std::vector<float> y = ReadAll(*out, 1000, 300);
    for (int k = 0; k < 999; ++k)
        ASSERT_FLOAT_EQ(y[k], float(k + 1)) << k;
    EXPECT_EQ(y[999], 0.0f); // input frame 1000 lies past the end
}

TEST(VariableResample, DoubleRateHalvesLength)
{
    const LRatePointList list = Curve({{0, 2.0}, {1000, 2.0}});
    LSoundSource out = Resampled(list, Ramp(1000));
    ASSERT_EQ(out->GetLength(), 500);
    const std::vector<float> y = ReadAll(*out, 500, 128);
    // Output k reads input frame 2 * (k + 1). The loop stops at 499 because k = 499 would ask for
    // frame 1000, one past the end of the ramp.
    for (int k = 0; k < 499; ++k)
        ASSERT_NEAR(y[k], float(2 * (k + 1)), 1e-3) << k;
    // Past the output length only silence follows.
    std::vector<float> tail(10, 1.0f);
    out->Read(tail.data(), 10);
    EXPECT_EQ(tail, std::vector<float>(10, 0.0f));
    EXPECT_EQ(out->GetPosition(), 510);
}

TEST(VariableResample, SeekMatchesContinuousRead)
{
    // The rate changes along the way, so the input position behind output frame 1234 depends on
    // all the rates before it. A seek has to arrive at the same position as reading through from
    // the start.
    const LRatePointList list = Curve({{0, 0.7}, {3000, 1.9}, {6000, 1.2}});
    LSoundSource a = Resampled(list, Sine(300, 6000));
    const std::vector<float> whole = ReadAll(*a, a->GetLength(), 700);
    LSoundSource b = Resampled(list, Sine(300, 6000));
    b->Seek(1234);
    EXPECT_EQ(b->GetPosition(), 1234);
    const std::vector<float> part = ReadAll(*b, 500, 100);
    for (int i = 0; i < 500; ++i)
        ASSERT_NEAR(part[i], whole[1234 + i], 1e-6) << i;
}

// One lookup: the rate expected at position `p` for the given points, after `p` is lowered to a
// multiple of `quantum`.
struct RateCase
{
    const char* name;
    std::vector<std::pair<int64_t, double>> points;
    int64_t quantum;
    double p;
    double rate;
};

TEST(ResampleRateFromListTable, Cases)
{
    // Between points the rate is linear: at 150 between (100, 2.0) and (200, 4.0) it is 2 + 2 * 50
    // / 100 = 3. With quantum 256, position 700.9 becomes 512, giving 1 + 2 * 512 / 1024 = 2.
    const RateCase cases[] = {
        {"ramp from (0, 1.0)", {{1000, 3.0}}, 1, 500, 2.0},
        {"after the last point", {{1000, 3.0}}, 1, 1500, 3.0},
        {"rate 0 counts as 1.0", {{0, 0.0}, {1000, 0.0}}, 1, 400, 1.0},
        {"quantum lowers 700.9 to 512", {{0, 1.0}, {1024, 3.0}}, 256, 700.9, 2.0},
        {"before the start", {{0, 2.0}, {1000, 2.0}}, 1, -5, 1.0},
        {"empty list", {}, 1, 10, 1.0},
        {"between points", {{0, 1.0}, {100, 2.0}, {200, 4.0}}, 1, 150, 3.0},
    };
    for (const RateCase& c : cases) {
        LRatePointList list;
        for (auto [pos, r] : c.points)
            list.Add(pos, r);
        LVariableResampleSource s(LSoundSource(new TestBufferSource(44100, 1, Ramp(2000))), list.HeadField(),
                                  c.quantum, nullptr, nullptr);
        EXPECT_DOUBLE_EQ(ResampleRateFromList(0, &s, c.p), c.rate) << c.name;
        // A second ask, through the cached pair, agrees.
        EXPECT_DOUBLE_EQ(ResampleRateFromList(0, &s, c.p), c.rate) << c.name;
    }
}

double Backwards(int64_t, void*, double)
{
    return -1.0;
}

TEST(VariableResample, RatesThatNeverMoveForwardGiveNoOutput)
{
    VariableResampleProcess p;
    p.callback = Backwards;
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, Ramp(500))));
    EXPECT_EQ(out->GetLength(), 0);
    // Filled with ones so that the zeros checked below must have been written by Read.
    std::vector<float> y(100, 1.0f);
    out->Read(y.data(), 100);
    EXPECT_EQ(y, std::vector<float>(100, 0.0f));
}

LSoundSource Profile(const LRatePointList& points, uint32_t mode, const std::vector<float>& in)
{
    PitchSpeedProfileProcess p;
    p.points = points;
    p.mode = mode;
    p.stretched = 1;
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, in)));
    return out;
}

TEST(PitchSpeedProfile, DegenerateProfilesPassAudioUnchanged)
{
    const std::vector<float> in = Sine(500, 3000);
    const LRatePointList lists[] = {
        LRatePointList(),                // empty
        Curve({{0, 2.0}}),               // one point
        Curve({{0, -1.0}, {3000, 0.0}}), // no positive rate
    };
    // The comparison is exact, so a degenerate profile has to hand the samples through bit for bit
    // in all three modes.
    for (uint32_t mode : {kProfilePitchAndSpeed, kProfilePitch, kProfileSpeed})
        for (const LRatePointList& l : lists) {
            LSoundSource out = Profile(l, mode, in);
            ASSERT_EQ(out->GetStatus(), kStreamOk);
            EXPECT_EQ(out->GetLength(), 3000);
            EXPECT_EQ(ReadAll(*out, 3000), in) << mode << " " << l.Count();
        }
    // Modes 1 and 2 over an empty input get the quantum 0 and pass it on.
    for (uint32_t mode : {kProfilePitch, kProfileSpeed}) {
        LSoundSource out = Profile(Curve({{0, 2.0}, {0, 2.0}}), mode, {});
        EXPECT_EQ(out->GetStatus(), kStreamOk);
        EXPECT_EQ(out->GetLength(), 0);
        std::vector<float> y(64, 1.0f);
        out->Read(y.data(), 64);
        EXPECT_EQ(y, std::vector<float>(64, 0.0f));
    }
}

TEST(PitchSpeedProfile, QuantumFollowsRateAndShortInputs)
{
    PitchSpeedProfileProcess p;
    p.points = Curve({{0, 1.5}, {100, 1.5}});
    p.mode = kProfileSpeed;
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, Sine(200, 100))));
    auto* holder = dynamic_cast<LPitchSpeedProfileSource*>(out.Get());
    ASSERT_NE(holder, nullptr);
    // The input has just 100 frames, which holds the quantum down to 100; the 44100-frame input
    // below gets 256.
    EXPECT_EQ(holder->Quantum(), 100);
    EXPECT_EQ(holder->PitchQuantum(), 100);

    p.points = Curve({{0, 1.5}, {44100, 1.5}});
    p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, Sine(200, 44100))));
    // `out` now holds the second stream, so the pointer taken from the first must not be used any
    // more.
    holder = dynamic_cast<LPitchSpeedProfileSource*>(out.Get());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->Quantum(), 256);
}

TEST(PitchSpeedProfile, UnusableInputGivesErrorStream)
{
    // The raw pointer is kept so that the failure can be set before the source is handed over.
    auto* src = new TestBufferSource(44100, 1, Sine(200, 1000));
    src->FailWith(kStreamCannotOpen);
    PitchSpeedProfileProcess p;
    p.points = Curve({{0, 1.5}, {1000, 1.5}});
    LSoundSource out;
    p.CreateStream(out, LSoundSource(src));
    // The result is still a stream that can be asked for its status, and it reports its own code
    // instead of the input's kStreamCannotOpen.
    EXPECT_EQ(out->GetStatus(), kStreamInputMissing);
    EXPECT_EQ(dynamic_cast<LPitchSpeedProfileSource*>(out.Get()), nullptr);
}

// A 441 Hz tone at rate 2: tape speed doubles pitch and halves length, pitch
// only doubles the pitch, speed only halves the length.
TEST(PitchSpeedProfile, ModesChangePitchAndLengthAsNamed)
{
    const LSoundTime frames = 88200;
    const std::vector<float> in = Sine(441, frames);
    struct ModeCase
    {
        uint32_t mode;
        double length;
        double hz;
    };
    for (const ModeCase c :
         {ModeCase{kProfilePitchAndSpeed, frames / 2.0, 882}, ModeCase{kProfilePitch, double(frames), 882},
          ModeCase{kProfileSpeed, frames / 2.0, 441}}) {
        LSoundSource out = Profile(Curve({{0, 2.0}, {frames, 2.0}}), c.mode, in);
        ASSERT_EQ(out->GetStatus(), kStreamOk);
        // The stretch reports its length less one frame size (2048 here).
        EXPECT_NEAR(double(out->GetLength()), c.length, 2100) << c.mode;
        const std::vector<float> y = ReadAll(*out, out->GetLength(), 4096);
        // Halved, 88200 frames give 44100, and the stretch takes off about 2048 more, so frame
        // 40000 is still inside the output in every mode. Over 35000 frames one crossing more or
        // less shifts the result by 1.26 Hz, well within the tolerance of 10.
        EXPECT_NEAR(CrossingRate(y, 5000, 40000), c.hz, 10) << c.mode;
    }
}

TEST(InverseRateFromProfileTable, NeverInfiniteOrNaN)
{
    PitchSpeedProfileProcess p;
    p.points = Curve({{0, 1.0}, {1000, -1.0}});
    p.mode = kProfileSpeed;
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, Sine(200, 1000))));
    auto* holder = dynamic_cast<LPitchSpeedProfileSource*>(out.Get());
    ASSERT_NE(holder, nullptr);
    const int64_t q = holder->PitchQuantum(); // 256
    // The rate falls as 1 - 2p / 1000. At 256 it is 0.488, so the inverse is about 2.05; position
    // 261 is lowered to 256 and gives the same. At 512 the rate would be -0.024, and 1.0 is
    // returned instead.
    EXPECT_DOUBLE_EQ(InverseRateFromProfile(q, holder, 0), 1.0 / (1.0 - 2.0 * q / 1000.0));
    EXPECT_DOUBLE_EQ(InverseRateFromProfile(q + 5, holder, 0), 1.0 / (1.0 - 2.0 * q / 1000.0));
    EXPECT_DOUBLE_EQ(InverseRateFromProfile(2 * q, holder, 0), 1.0); // interpolated rate below 0
    EXPECT_DOUBLE_EQ(InverseRateFromProfile(5000, holder, 0), 1.0);  // last rate -1 holds
}

} // namespace
