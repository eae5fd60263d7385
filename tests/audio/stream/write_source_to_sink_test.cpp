#include "audio/stream/write_source_to_sink.h"

#include "audio/stream/sample_array.h"
#include "audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr LSoundTime B = kStreamBlockFrames;

struct Render
{
    TestBufferSource* raw;
    LSoundSource source;
    TestVectorSink* out;
    LSoundSink sink;

    Render(int rate, int channels, std::vector<float> samples, float peak = kPeakBoundUnknown,
           int sink_rate = 0, int sink_channels = 0)
        : raw(new TestBufferSource(rate, channels, std::move(samples), peak)), source(raw),
          out(new TestVectorSink(sink_rate ? sink_rate : rate, sink_channels ? sink_channels : channels)),
          sink(out)
    {
    }

    uint8_t Run(LTaskContext* task, bool limit = false, bool crossfade = false,
                LSoundSourceBase* second = nullptr)
    {
        SoundWriteJob job;
        job.title = "Saving";
        job.source = source.Get();
        job.sink = sink.Get();
        job.second = second;
        job.limit = limit;
        job.crossfade = crossfade;
        return WriteSourceToSink(task, &job);
    }
};

TEST(WriteSourceToSinkTest, SourceAtItsEndWritesNothingButShowsTitle)
{
    Render r(44100, 1, std::vector<float>(1000, 0.5f));
    r.raw->position = 1000;
    TestCancelContext task;
    EXPECT_EQ(r.Run(&task), kWriteDone);
    EXPECT_EQ(r.out->GetFramesWritten(), 0);
    EXPECT_EQ(task.status0, "Saving");
    EXPECT_EQ(task.status1, "Please wait...");
    ASSERT_FALSE(task.progress.empty());
    EXPECT_EQ(task.progress[0], 0.0);
}

TEST(WriteSourceToSinkTest, FailedSinkOrSourceFailsBeforeReading)
{
    Render r(44100, 1, std::vector<float>(1000, 0.5f));
    r.sink.Reset(); // a failed null sink
    TestCancelContext task;
    EXPECT_EQ(r.Run(&task), kWriteFailed);
    EXPECT_EQ(r.raw->reads, 0);

    Render bad(44100, 1, std::vector<float>(1000, 0.5f));
    bad.raw->FailWith(kStreamCannotOpen);
    EXPECT_EQ(bad.Run(&task), kWriteFailed);
    EXPECT_EQ(bad.out->writes, 0);

    TestCancelContext already(0);
    Render c(44100, 1, std::vector<float>(1000, 0.5f));
    EXPECT_EQ(c.Run(&already), kWriteCancelled);
    EXPECT_EQ(c.raw->reads, 0);
}

TEST(WriteSourceToSinkTest, WholeSourceFromItsPositionInBlocks)
{
    std::vector<float> v(2 * 200000);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float(i % 1000) / 1000.0f;
    Render r(44100, 2, v);
    r.raw->position = 1000;
    // Ten blocks are read before the first write.
    std::vector<int> writes_at_read;
    r.raw->on_read = [&](TestBufferSource&) { writes_at_read.push_back(r.out->writes); };
    TestCancelContext task;
    EXPECT_EQ(r.Run(&task), kWriteDone);
    EXPECT_EQ(r.out->GetFramesWritten(), 199000);
    EXPECT_TRUE(std::equal(r.out->samples.begin(), r.out->samples.end(), v.begin() + 2000));
    EXPECT_EQ(r.raw->max_request, B);
    ASSERT_GE(writes_at_read.size(), 11u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(writes_at_read[i], 0) << i;
    EXPECT_EQ(writes_at_read[10], 10);
    EXPECT_NEAR(task.progress.back(), 1.0, 0.05);
}

TEST(WriteSourceToSinkTest, ResamplesToSinkRateAndWritesConvertedLength)
{
    Render r(44100, 1, std::vector<float>(44100, 0.25f), 1.0f, 48000, 2);
    TestCancelContext task;
    EXPECT_EQ(r.Run(&task), kWriteDone);
    EXPECT_EQ(r.out->GetFramesWritten(), 48000);
    EXPECT_NEAR(r.out->samples[2 * 24000], 0.25f, 1e-3);
    EXPECT_NEAR(r.out->samples[2 * 24000 + 1], 0.25f, 1e-3);
}

TEST(WriteSourceToSinkTest, LimitsOnlyStreamsThatCanExceedFullScale)
{
    // Full scale is 1.0 and, on the negative side, the most negative 16-bit
    // code (-32768 / 32767): samples up to it leave unchanged, beyond it the
    // limiter holds them there.
    const float kCodes = 32768.0f / 32767.0f;
    struct Case
    {
        float bound;
        bool limit;
        float amplitude;
        bool expect_limited;
    } cases[] = {{16.0f, true, 2.0f, true},      {kPeakBoundPcm, true, 2.0f, false},
                 {kCodes, true, 2.0f, false},    {1.001f, true, 2.0f, true},
                 {16.0f, false, 2.0f, false},    {16.0f, true, 1.0f, false},
                 {16.0f, true, kCodes, false},   {16.0f, true, 1.001f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bound " << c.bound << " amplitude " << c.amplitude);
        std::vector<float> v(30000);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = c.amplitude * float(std::sin(double(i) * 0.05));
        v[100] = -c.amplitude;
        Render r(44100, 1, v, c.bound);
        TestCancelContext task;
        EXPECT_EQ(r.Run(&task, c.limit), kWriteDone);
        ASSERT_EQ(r.out->GetFramesWritten(), 30000);
        float peak = 0;
        for (float x : r.out->samples)
            peak = std::max(peak, std::fabs(x));
        if (c.expect_limited)
            EXPECT_LE(peak, kCodes);
        else
            EXPECT_TRUE(std::equal(v.begin(), v.end(), r.out->samples.begin())) << "samples changed";
    }
}

TEST(WriteSourceToSinkTest, CrossfadeLengthFollowsRemainderAndRate)
{
    struct Case
    {
        int rate;
        LSoundTime frames;
        LSoundTime fade;
    } cases[] = {{44100, 1000000, 4410}, {44100, 20000, 2000}, {10, 100, 1}};
    for (const auto& c : cases) {
        Render r(c.rate, 1, std::vector<float>(c.frames, 1.0f), 1.0f);
        TestCancelContext task;
        EXPECT_EQ(r.Run(&task, false, true, nullptr), kWriteDone);
        ASSERT_EQ(r.out->GetFramesWritten(), c.frames);
        // Fading in from silence: frames below full level at the start are the fade.
        LSoundTime fading = 0;
        while (fading < c.frames && r.out->samples[fading] < 1.0f)
            ++fading;
        EXPECT_EQ(fading, c.fade) << c.rate << " " << c.frames;
        // The last frame takes the falling ramp's last step, 1 - (n - 1) / n in single precision.
        EXPECT_FLOAT_EQ(r.out->samples[c.frames - 1], 1.0f - float(c.fade - 1) / float(c.fade)) << c.frames;
    }
}

TEST(WriteSourceToSinkTest, GrowingSourceIsFollowedToItsEnd)
{
    Render r(44100, 1, std::vector<float>(400000, 0.1f), 1.0f);
    r.raw->visible = 50000;
    r.raw->growing = true;
    // Every read lets the recording grow a little more, up to 400000 frames.
    r.raw->on_read = [](TestBufferSource& s) {
        s.visible = std::min<LSoundTime>(s.visible + 3000, 400000);
        if (s.visible == 400000)
            s.growing = false;
    };
    TestCancelContext task;
    EXPECT_EQ(r.Run(&task), kWriteDone);
    EXPECT_EQ(r.out->GetFramesWritten(), 400000);
    // Once the length moved, progress only creeps, and never shows more than 0.99.
    ASSERT_GE(task.progress.size(), 3u);
    for (size_t i = 2; i < task.progress.size(); ++i) {
        EXPECT_LE(task.progress[i], 0.99);
        EXPECT_LE(task.progress[i] - task.progress[i - 1], 0.005 + 1e-12);
    }
}

TEST(WriteSourceToSinkTest, CancelDuringFirstChunkIsHonouredWithin16Operations)
{
    Render r(44100, 1, std::vector<float>(1000000, 0.1f), 1.0f);
    // The tests at the start and before the first chunk pass; every later one cancels.
    TestCancelContext task(2);
    EXPECT_EQ(r.Run(&task), kWriteCancelled);
    EXPECT_EQ(task.asked, 3);
    EXPECT_EQ(r.raw->reads, 10);
    // Ten reads and one step make 11; the write made at count 16 is the one whose test cancels.
    EXPECT_EQ(r.out->GetFramesWritten(), 6 * B);
}

// Notes where the source stood each time the render asked for a cancel.
class PositionsAtAsks : public TestCancelContext
{
public:
    PositionsAtAsks(const TestBufferSource* source, int limit) : TestCancelContext(limit), source_(source) {}
    bool IsCancelled() override
    {
        positions.push_back(source_->position);
        return TestCancelContext::IsCancelled();
    }
    std::vector<LSoundTime> positions;

private:
    const TestBufferSource* source_;
};

// A sink that lends its memory takes each block as it is read, and must still
// be asked about a cancel as often and after the same reads as one that is
// written a chunk at a time (a Mix File stopped from its progress window ran
// on once it was asked less often).
TEST(WriteSourceToSinkTest, LendingSinkIsAskedAboutCancelAsOftenAndAsEarlyAsAWrittenOne)
{
    const LSoundTime lengths[] = {B / 2, 6 * B, 11 * B, 11 * B + 7, 25 * B, 47 * B + 100};
    for (const LSoundTime frames : lengths) {
        for (const int limit : {-1, 1, 2, 3}) {
            SCOPED_TRACE("frames " + std::to_string(frames) + ", cancelled after " + std::to_string(limit));
            std::vector<float> samples(size_t(frames) * 2);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = float(int(i % 2001) - 1000) / 1000.0f;
            Render written(44100, 2, samples, 1.0f);
            TestBufferSource* raw = new TestBufferSource(44100, 2, samples, 1.0f);
            LSoundSource lentSource(raw);
            TestLendingSink* lent = new TestLendingSink(44100, 2);
            LSoundSink lentSink(lent);
            PositionsAtAsks writtenTask(written.raw, limit);
            PositionsAtAsks lentTask(raw, limit);
            SoundWriteJob job;
            job.title = "Saving";
            job.source = lentSource.Get();
            job.sink = lentSink.Get();
            const uint8_t writtenResult = written.Run(&writtenTask);
            const uint8_t lentResult = WriteSourceToSink(&lentTask, &job);
            EXPECT_EQ(lentResult, writtenResult);
            if (limit < 0 || limit > 1) // the second ask comes before the first chunk
                EXPECT_GT(lent->lends, 0) << "the render took the lent memory";
            EXPECT_EQ(lentTask.asked, writtenTask.asked);
            EXPECT_EQ(lentTask.positions, writtenTask.positions);
            if (writtenResult == kWriteDone) {
                EXPECT_EQ(lent->samples, samples);
                EXPECT_EQ(written.out->samples, samples);
            }
        }
    }
}

TEST(WriteSourceToSinkTest, FailuresDuringTheRunStopAndKeepWhatWasWritten)
{
    Render reader(44100, 1, std::vector<float>(500000, 0.1f), 1.0f);
    reader.raw->on_read = [](TestBufferSource& s) {
        if (s.position > 200000)
            s.FailWith(kStreamUnsupported);
    };
    TestCancelContext task;
    EXPECT_EQ(reader.Run(&task), kWriteFailed);
    EXPECT_EQ(reader.out->GetFramesWritten(), 20 * B);

    Render writer(44100, 1, std::vector<float>(500000, 0.1f), 1.0f);
    writer.out->fail_after = 3 * B;
    EXPECT_EQ(writer.Run(&task), kWriteFailed);
    EXPECT_EQ(writer.out->GetFramesWritten(), 3 * B);
    EXPECT_EQ(writer.raw->reads, 10);
}

TEST(WriteSourceToSinkTest, RendererHoldsNoReferencesAfterward)
{
    Render r(44100, 2, std::vector<float>(2 * 50000, 0.1f), 16.0f, 48000, 1);
    TestCancelContext task;
    EXPECT_EQ(r.Run(&task, true, true, nullptr), kWriteDone);
    EXPECT_EQ(r.raw->RefCount().Get(), 1);
    EXPECT_EQ(r.out->RefCount().Get(), 1);
}

// Under a data-size limit that refuses the ten-block chunk, the renderer
// falls back to one block and alternates reads and writes.
[[noreturn]] void RenderUnderDataLimit()
{
    Render r(44100, 8, std::vector<float>(8 * 30000, 0.1f), 1.0f);
    std::vector<int> writes_at_read;
    writes_at_read.reserve(100);
    r.raw->on_read = [&](TestBufferSource&) { writes_at_read.push_back(r.out->writes); };
    r.out->samples.reserve(8 * 30000);
    FILE* f = std::fopen("/proc/self/statm", "re");
    unsigned long v[6] = {};
    if (!f || std::fscanf(f, "%lu %lu %lu %lu %lu %lu", v, v + 1, v + 2, v + 3, v + 4, v + 5) != 6)
        std::_Exit(3);
    std::fclose(f);
    const rlim_t data = rlim_t(v[5]) * rlim_t(sysconf(_SC_PAGESIZE));
    // Room of 4 MB: half of it cannot hold 10 x 8192 x 8 floats (2.6 MB).
    rlimit lim{data + (4u << 20), data + (4u << 20)};
    if (setrlimit(RLIMIT_DATA, &lim) != 0)
        std::_Exit(3);
    // The limit must really refuse the full chunk, or the test proves nothing.
    if (float* chunk = AllocateSampleArray(uint64_t(8) * B * kWriteChunkBlocks)) {
        FreeSampleArray(chunk);
        std::_Exit(4);
    }
    TestCancelContext task;
    if (r.Run(&task) != kWriteDone || r.out->GetFramesWritten() != 30000)
        std::_Exit(1);
    for (size_t i = 0; i < writes_at_read.size(); ++i)
        if (writes_at_read[i] != int(i))
            std::_Exit(2);
    std::_Exit(0);
}

TEST(WriteSourceToSinkDeathTest, FallsBackToOneBlockWhenMemoryIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RenderUnderDataLimit(), testing::ExitedWithCode(0), "");
}

} // namespace
