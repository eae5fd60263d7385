/*
 * Drives a spectrum-measuring audio source over a test input and checks that the audio comes out
 * unchanged while 60 ms windows of it become levels per band. Reading through the handle pulls
 * frames from the input and, as windows fill, puts one level into each band's ring. PopLevel
 * empties a ring, and DataSignal gives a descriptor to wait on. Seeking or disabling the
 * measurement empties the rings.
 */
#include "tests/audio/stream/test_sources.h"
#include "toolkit/paint/meters/band_levels.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

std::vector<float> StereoSine(double hz, double amplitude, int64_t frames, int rate = 44100)
{
    std::vector<float> out(size_t(frames) * 2);
    for (int64_t i = 0; i < frames; ++i)
        out[size_t(i) * 2] = out[size_t(i) * 2 + 1] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / rate));
    return out;
}

// Chains a test input into the analyser. The tests read and seek through handle and use the raw
// pointers for members specific to the two classes; nothing here deletes them.
struct Analyser
{
    Analyser(int32_t rate, uint8_t channels, std::vector<float> samples, uint64_t bands = 7)
    {
        input = new TestBufferSource(rate, channels, std::move(samples));
        inputHandle = LSoundSource(input);
        analyser = new LSndSpectrumSourceBase(inputHandle, bands);
        handle = LSoundSource(analyser);
    }
    TestBufferSource* input;
    LSoundSource inputHandle;
    LSndSpectrumSourceBase* analyser;
    LSoundSource handle;
};

TEST(SpectrumSource, WindowAndRingSizesByRate)
{
    // Window = rate x 60 / 1000; ring = rate x 10 / window + 1 (divisor 1 when rate x 60 < 2000).
    struct Case
    {
        int32_t rate;
        LSoundTime window;
        uint64_t ring;
    } cases[] = {
        {44100, 2646, 167}, {48000, 2880, 167}, {8000, 480, 167}, {100, 6, 167},
        {30, 1, 301},       // 1800 < 2000: divided by 1
        {34, 2, 171},       // 2040: by the window of 2
    };
    // For 44100 the window is 2646, and 441000 / 2646 truncates to 166, plus 1 gives 167. For 30
    // the window is 1800 / 1000 = 1 and the ring 300 / 1 + 1 = 301.
    for (const Case& c : cases) {
        Analyser a(c.rate, 1, {});
        EXPECT_EQ(a.analyser->WindowLength(), c.window) << c.rate;
        EXPECT_EQ(a.analyser->RingSize(), c.ring) << c.rate;
    }
}

TEST(SpectrumSource, FeederThreadSineAtTheFifthCentreLightsOnlyItsBand)
{
    const int64_t total = 44100; // one second
    const std::vector<float> tone = StereoSine(1252, 0.5, total);
    Analyser a(44100, 2, tone);
    std::atomic<bool> done{false};
    std::vector<float> played;
    // Stands in for the player's feeder: pulls blocks and keeps what came out.
    std::thread feeder([&] {
        std::vector<float> block(size_t(1024) * 2);
        for (int64_t at = 0; at < total; at += 1024) {
            const int64_t n = std::min<int64_t>(1024, total - at);
            a.handle->Read(block.data(), n);
            played.insert(played.end(), block.begin(), block.begin() + n * 2);
        }
        done = true;
    });
    // The main thread waits on the band's signal and drains the rings as levels arrive.
    std::vector<std::vector<int>> levels(7);
    auto drain = [&] {
        for (uint64_t b = 0; b < 7; ++b) {
            // The signal is cleared before the ring is popped; in the other order the notice for a
            // level stored in between could be lost.
            a.analyser->DataSignal(b).Drain();
            signed char level;
            while (a.analyser->PopLevel(b, &level))
                levels[b].push_back(level);
        }
    };
    while (!done.load()) {
        pollfd p{a.analyser->DataSignal(4).ReadFd(), POLLIN, 0};
        // The 5 ms limit lets the loop see done even when no further signal comes.
        poll(&p, 1, 5);
        drain();
    }
    // The feeder fills played without a lock, so it is compared only after the join. The second
    // drain picks up levels stored since the loop's last pass.
    feeder.join();
    drain();

    EXPECT_EQ(played, tone) << "the audio passes unchanged";
    const size_t windows = size_t(total / 2646); // 16 whole windows of 60 ms
    for (uint64_t b = 0; b < 7; ++b)
        ASSERT_EQ(levels[b].size(), windows) << b;
    // After the first 0.2 s (from window 4 on) the filters have settled. The mono mix of
    // the two channels has amplitude 1 (mean square 0.5); each fourth-order half passes
    // 1 / (1 + r^-8) of the power at the centre, r = 175^(1/36): 20 log10(0.288) = -10.8 dB.
    for (size_t w = 4; w < windows; ++w) {
        EXPECT_GE(levels[4][w], -12) << w;
        EXPECT_LE(levels[4][w], -10) << w;
        for (uint64_t b = 0; b < 7; ++b)
            if (b != 4) {
                EXPECT_LE(levels[b][w], levels[4][w] - 10) << "band " << b << " window " << w;
            }
    }
    // Counts every frame passed, including the 1764 left after 16 x 2646 = 42336, which fill no
    // window.
    EXPECT_EQ(a.analyser->AnalysisPosition(), total);
}

TEST(SpectrumSource, SilentWindowsStoreTheFloorAndAFullRingDropsWindows)
{
    Analyser a(44100, 1, std::vector<float>(size_t(44100) * 12, 0.0f), 1);
    std::vector<float> block(8192);
    // 12 seconds: 200 windows, more than the ring's 166 places.
    for (int64_t at = 0; at < 44100 * 12; at += 8192)
        a.handle->Read(block.data(), std::min<int64_t>(8192, 44100 * 12 - at));
    // The ring has 167 places at this rate and one stays empty, so 166 levels fit and 34 of the
    // 200 windows are lost.
    ASSERT_EQ(a.analyser->Available(0), 166u);
    signed char level = 0;
    int popped = 0;
    while (a.analyser->PopLevel(0, &level)) {
        EXPECT_EQ(level, -127);
        ++popped;
    }
    EXPECT_EQ(popped, 166);
    EXPECT_FALSE(a.analyser->PopLevel(0, &level));
    // Room again: the next window is stored.
    a.handle->Read(block.data(), 2646);
    EXPECT_EQ(a.analyser->Available(0), 1u);
}

TEST(SpectrumSource, SeekPreRollsUpTo512FramesAndEmptiesTheRings)
{
    struct Case
    {
        LSoundTime target, seekedTo, preRead;
    } cases[] = {
        {10000, 9488, 512},
        {512, 0, 512},
        {100, 0, 100},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        Analyser a(44100, 2, StereoSine(1252, 0.5, 44100));
        std::vector<float> block(size_t(8192) * 2);
        a.handle->Read(block.data(), 8192); // three windows waiting
        ASSERT_EQ(a.analyser->Available(4), 3u);
        const int readsBefore = a.input->reads;
        // An impossible position, so the check below passes only if Seek really moved the input.
        a.input->position = -1;
        a.handle->Seek(c.target);
        EXPECT_EQ(a.input->position, c.target) << c.target << ": the input ends at the target";
        // The run-up is the smaller of target and 512, taken in one read: for 10000 it starts at
        // 9488, and 9488 + 512 ends on the target. For 0 there is nothing to read.
        EXPECT_EQ(a.input->reads - readsBefore, c.preRead > 0 ? 1 : 0) << c.target;
        if (c.preRead > 0) {
            EXPECT_EQ(a.input->last_request, c.preRead) << c.target;
        }
        EXPECT_EQ(a.analyser->Available(4), 0u) << c.target << ": old windows are gone";
        EXPECT_EQ(a.analyser->AnalysisPosition(), c.target) << c.target;
    }

    // Disabled: the input is sought straight to the target and nothing is read.
    Analyser a(44100, 2, StereoSine(1252, 0.5, 44100));
    a.analyser->SetEnabled(false);
    a.handle->Seek(10000);
    EXPECT_EQ(a.input->position, 10000);
    EXPECT_EQ(a.input->reads, 0);
}

TEST(SpectrumSource, DisabledPassesAudioAndMeasuresNothingThenRestartsAtTheStreamPosition)
{
    const std::vector<float> tone = StereoSine(1252, 0.5, 44100);
    Analyser a(44100, 2, tone);
    std::vector<float> block(size_t(8192) * 2);
    a.handle->Read(block.data(), 4096);
    ASSERT_EQ(a.analyser->Available(4), 1u);
    a.analyser->SetEnabled(false);
    EXPECT_EQ(a.analyser->Available(4), 0u) << "switching empties the rings";
    a.handle->Read(block.data(), 8192);
    EXPECT_EQ(std::vector<float>(block.begin(), block.begin() + 8192 * 2),
              std::vector<float>(tone.begin() + 4096 * 2, tone.begin() + (4096 + 8192) * 2));
    EXPECT_EQ(a.analyser->Available(4), 0u) << "disabled: nothing measured";
    a.analyser->SetEnabled(true);
    a.handle->Read(block.data(), 2646);
    EXPECT_EQ(a.analyser->Available(4), 1u) << "a whole new window from the restart";
    // The 8192 frames passed while disabled count towards the position too, though they were not
    // measured: 14934 in all.
    EXPECT_EQ(a.analyser->AnalysisPosition(), 4096 + 8192 + 2646);
}

} // namespace
