/*
 * Feeds hand-written sample sequences to DetectClipping and compares the runs it returns, as first
 * frame and length, with the expected ones. The table cases go in as stereo with a negated second
 * channel, so one scan covers both polarities. The stream tests place a plateau across frame 8192
 * and pin the return codes: 0 for a finished scan, 1 for a cancelled one, 2 for missing or failing
 * input.
 */
#include "audio/analysis/clip_detector.h"

#include "audio/stream/test_sources.h"
#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <vector>

namespace {

struct RunCase
{
    const char* name;
    std::vector<float> samples;
    std::vector<LClipEvent> expected;
};

std::vector<RunCase> RunCases()
{
    // In LowerPlateauAfterRun the 0.8 at frame 5 ends the first run and is not counted, so frames
    // 6 to 9 give four equal samples, one short of a run. The next case adds one more 0.8 and
    // yields {6, 5}.
    return {
        {"FiveEqualThenLower", {0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.5f}, {{0, 5}}},
        {"FourEqualAreNotClipping", {0.9f, 0.9f, 0.9f, 0.9f, 0.5f}, {}},
        {"RiseRestartsTheRun", {0.8f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.2f}, {{1, 5}}},
        {"BelowMinus30dBIsIgnored", {0.02f, 0.02f, 0.02f, 0.02f, 0.02f, 0.0f}, {}},
        {"SignChangeEndsNegativeRun", {-0.5f, -0.5f, -0.5f, -0.5f, -0.5f, 0.5f}, {{0, 5}}},
        {"RunAtTheEndIsClosedBySilence", {0.1f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f}, {{1, 5}}},
        // The sample that ends a run only resets the reference; the next run
        // begins one sample later.
        {"TwoRunsWithSignChange",
         {0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, -0.6f, -0.6f, -0.6f, -0.6f, -0.6f, -0.6f, 0.0f},
         {{0, 6}, {7, 5}}},
        {"LowerPlateauAfterRun",
         {0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.1f},
         {{0, 5}}},
        {"LowerPlateauLongEnough",
         {0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.1f},
         {{0, 5}, {6, 5}}},
    };
}

class ClipDetectorRuns : public testing::TestWithParam<RunCase>
{
};

// Through DetectClipping on a stereo stream: channel 0 carries the case,
// channel 1 its negation, which must find the same runs.
TEST_P(ClipDetectorRuns, FindsThePlateaus)
{
    const RunCase& c = GetParam();
    std::vector<float> stereo;
    for (float x : c.samples) {
        stereo.push_back(x);
        stereo.push_back(-x);
    }
    TestBufferSource source(44100, 2, stereo);
    std::vector<std::vector<LClipEvent>> lists;
    LNullTaskContext task;
    ASSERT_EQ(DetectClipping(&task, &source, &lists), 0);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], c.expected);
    EXPECT_EQ(lists[1], c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipDetectorRuns, testing::ValuesIn(RunCases()),
                         [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

TEST(ClipDetectorStream, RunAcrossBlockBoundaryIsFoundOnce)
{
    std::vector<float> mono(20000);
    // The sine is loud enough to count, but its neighbouring values keep changing, so it forms no
    // run of its own.
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.3f * float(std::sin(0.05 * double(i)));
    // Frames 8190 to 8196 hold seven equal samples. A scan that started afresh at frame 8192 would
    // split them into 2 and 5.
    for (int i = 8190; i < 8197; ++i)
        mono[i] = 0.95f;
    TestBufferSource source(48000, 1, mono);
    std::vector<std::vector<LClipEvent>> lists;
    ASSERT_EQ(DetectClipping(nullptr, &source, &lists), 0);
    ASSERT_EQ(lists[0].size(), 1u);
    EXPECT_EQ(lists[0][0].firstFrame, 8190);
    EXPECT_EQ(lists[0][0].length, 7);
}

class CancelAfterFirst : public LNullTaskContext
{
public:
    // The count rises before the comparison, so the first question gets false and the second true:
    // the scan has to stop part way, not before it starts.
    bool IsCancelled() override { return ++tests > 1; }
    int tests = 0;
};

TEST(ClipDetectorStream, CancelFailureAndMissingInputs)
{
    std::vector<float> mono(30000, 0.5f);
    TestBufferSource source(44100, 1, mono);
    std::vector<std::vector<LClipEvent>> lists;
    CancelAfterFirst cancel;
    EXPECT_EQ(DetectClipping(&cancel, &source, &lists), 1);

    EXPECT_EQ(DetectClipping(nullptr, nullptr, &lists), 2);
    TestBufferSource other(44100, 1, mono);
    EXPECT_EQ(DetectClipping(nullptr, &other, nullptr), 2);
    other.FailWith(6);
    EXPECT_EQ(DetectClipping(nullptr, &other, &lists), 2);

    LClipDetectorState state;
    std::vector<LClipEvent> events;
    EXPECT_EQ(DetectClippedRuns(&state, nullptr, 4, 1, 0, &events), 2);
}

} // namespace

// gtest finds this overload through the namespace of LClipEvent, so it stands outside the unnamed
// one. Failed comparisons then print a run as {7, 5}.
void PrintTo(const LClipEvent& e, std::ostream* os)
{
    *os << "{" << e.firstFrame << ", " << e.length << "}";
}
