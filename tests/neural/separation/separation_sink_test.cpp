#include "neural/separation/separation_sink.h"

#include "neural/separation/separation_test_helper.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr uint64_t kBatch = 131072; // 128 frames x 1024

std::vector<float> Noise(uint64_t frames, uint8_t channels, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(frames * channels);
    for (float& x : v)
        x = d(rng);
    return v;
}

// Writes input through a sink over io in pieces of 8192 frames and lets
// the sink go, which flushes the last batch.
void Render(KRNeuralSeparationIO& io, KRSeparationModel* model, const std::vector<float>& input, uint8_t channels)
{
    LNullTaskContext task;
    LSoundSink sink(new KRSeparationSink(&io, &task, model));
    ASSERT_FALSE(sink->HasFailed());
    const uint64_t frames = input.size() / channels;
    for (uint64_t at = 0; at < frames; at += 8192)
        sink->Write(input.data() + at * channels, LSoundTime(std::min<uint64_t>(8192, frames - at)));
}

class SeparationSink : public ::testing::Test
{
protected:
    septest::InstalledComponents installed_{septest::ComponentsEnvironment::ZeroFolder()};
};

TEST_F(SeparationSink, ZeroNetworkSplitsIntoTwoHalvesThatAddUpToTheInputAtEveryFrame)
{
    // Lengths around the batch edge and the block edge: a part block after
    // a full batch, a batch exactly, a part batch.
    for (uint64_t frames : {kBatch + 500, kBatch, kBatch + 1024, 2 * kBatch - 1}) {
        SCOPED_TRACE(frames);
        const std::vector<float> input = Noise(frames, 1, 1);
        KRNeuralSeparationIO io(44100, 1, 0);
        Render(io, new KRVocalSeparationModel(1, kSeparationSplit), input, 1);
        ASSERT_EQ(io.bufferA.size(), frames);
        ASSERT_EQ(io.bufferB.size(), frames);
        for (uint64_t p = 0; p < frames; ++p) {
            ASSERT_NEAR(io.bufferA[p], 0.5 * input[p], 1e-4) << p;
            ASSERT_NEAR(io.bufferB[p], 0.5 * input[p], 1e-4) << p;
        }
    }
}

TEST_F(SeparationSink, EmitsExactlyAsManyFramesAsWereWritten)
{
    // 500: less than a block; 1024: one block; 1500: a block and a part;
    // one batch and one block more.
    for (uint64_t frames : {uint64_t(500), uint64_t(1024), uint64_t(1500), kBatch + 1024}) {
        SCOPED_TRACE(frames);
        const std::vector<float> input = Noise(frames, 1, 2);
        KRNeuralSeparationIO io(48000, 1, 0);
        io.mode = kSeparationReduce;
        Render(io, new KRVocalSeparationModel(1, kSeparationReduce), input, 1);
        EXPECT_EQ(io.bufferA.size(), frames);
        EXPECT_TRUE(io.bufferB.empty());
        // The reduced half of the input, first and last frames included.
        for (uint64_t p : {uint64_t(0), frames / 2, frames - 1})
            EXPECT_NEAR(io.bufferA[p], 0.5 * input[p], 1e-4) << p;
        if (frames > kBatch)
            EXPECT_NEAR(io.bufferA[kBatch + 600], 0.5 * input[kBatch + 600], 1e-4);
    }
}

TEST_F(SeparationSink, ModeZeroHasNoTargetSpectrogramAndWritesItsOutputSink)
{
    struct Case
    {
        uint32_t mode;
        bool a, b;
    } cases[] = {{kSeparationReduce, true, false}, {kSeparationIsolate, false, true}, {kSeparationSplit, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        KRNeuralSeparationIO io(44100, 2, 0);
        io.mode = c.mode;
        LNullTaskContext task;
        auto* model = new KRVocalSeparationModel(1, c.mode);
        KRSeparationSink sink(&io, &task, model);
        ASSERT_FALSE(sink.HasFailed());
        const KRSeparationChannel& ch = model->channels[0];
        EXPECT_EQ(ch.spectrogramA.IsAllocated(), c.a);
        EXPECT_EQ(ch.spectrogramB.IsAllocated(), c.b);
        EXPECT_EQ(ch.samplesPerBatch, kBatch);
        EXPECT_EQ(model->framesPerBatch, 128u);
        EXPECT_EQ(model->outputLength, 127u * 1024 + 2048);
    }
}

TEST_F(SeparationSink, MonoModelWritesTheSameValueToEveryOutputChannel)
{
    const uint64_t frames = 3000;
    std::vector<float> input = Noise(frames, 2, 3);
    for (uint64_t i = 0; i < frames; ++i)
        input[2 * i] = 0; // left silent: the mono mix still reaches both
    KRNeuralSeparationIO io(44100, 2, 0);
    io.mode = kSeparationIsolate;
    Render(io, new KRVocalSeparationModel(1, kSeparationIsolate), input, 2);
    ASSERT_EQ(io.bufferB.size(), 2 * frames);
    float largest = 0;
    for (uint64_t i = 0; i < frames; ++i) {
        ASSERT_EQ(io.bufferB[2 * i], io.bufferB[2 * i + 1]);
        largest = std::max(largest, std::fabs(io.bufferB[2 * i]));
    }
    EXPECT_GT(largest, 0.01f);
}

TEST_F(SeparationSink, WithoutItsComponentTheSinkFailsAndTakesNothing)
{
    SetModelComponentInstaller(nullptr);
    KRNeuralSeparationIO io(44100, 1, 0);
    LNullTaskContext task;
    LSoundSink sink;
    CreateVocalSeparationStream(sink, &io, &task);
    EXPECT_TRUE(sink->HasFailed());
    const std::vector<float> input = Noise(4000, 1, 4);
    sink->Write(input.data(), 4000);
    sink.Release();
    EXPECT_TRUE(io.bufferA.empty());
    EXPECT_TRUE(io.bufferB.empty());
    auto* model = new KRVocalSeparationModel(2, kSeparationSplit); // neither 1 nor the sink's 1 channel
    KRSeparationSink mismatched(&io, &task, model);
    EXPECT_TRUE(mismatched.HasFailed());
}

TEST_F(SeparationSink, OutputBuffersThatCannotBeAllocatedFailTheSinkAndEmitNothing)
{
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer ends the process on a failed allocation instead of
    // answering null, and its report hangs under the address-space cap.
    GTEST_SKIP() << "needs malloc to answer null under an address-space limit";
#endif
    // In a child: once the network has its arrays, the address space is
    // capped so the batch's 528 KB output buffer cannot be had (the worker's
    // tensor and history are made before).
    EXPECT_EXIT(
        {
            mallopt(M_MMAP_THRESHOLD, 128 * 1024); // large blocks from fresh mappings
            KRNeuralSeparationIO io(44100, 1, 0);
            io.mode = kSeparationReduce;
            LNullTaskContext task;
            auto* model = new KRVocalSeparationModel(1, kSeparationReduce);
            KRSeparationSink sink(&io, &task, model);
            if (sink.HasFailed() || !model->worker->tensor.Allocate(kSeparationInputSize) ||
                !model->channels[0].history.Allocate(kSeparationInputSize))
                _exit(3);
            const std::vector<float> input = Noise(1500, 1, 5);
            sink.Write(input.data(), 1500);
            long pages = 0;
            FILE* statm = fopen("/proc/self/statm", "r");
            if (!statm || fscanf(statm, "%ld", &pages) != 1)
                _exit(4);
            fclose(statm);
            rlimit cap{};
            cap.rlim_cur = cap.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 256 * 1024;
            if (setrlimit(RLIMIT_AS, &cap) != 0)
                _exit(5);
            // Free blocks the process already holds would serve the request:
            // take every one of that size first.
            std::vector<void*> held;
            held.reserve(4096);
            while (held.size() < 4096)
                if (void* p = malloc(model->outputLength * sizeof(float)))
                    held.push_back(p);
                else
                    break;
            sink.Finish();
            const bool maskMade = model->channels[0].maskA.Frame(0)[5] == 0.5f;
            const bool ok = sink.HasFailed() && sink.Status() == 2 && maskMade &&
                            !model->channels[0].outputA.Get() && io.bufferA.empty();
            if (!ok)
                fprintf(stderr, "failed %d status %u mask %d output %d emitted %zu\n", sink.HasFailed(),
                        sink.Status(), maskMade, model->channels[0].outputA.Get() != nullptr, io.bufferA.size());
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
