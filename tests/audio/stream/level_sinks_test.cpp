/*
 * Checks the sinks that reduce written frames to one linear figure (the highest peak, a percentile
 * of block levels, a gated loudness) and the scanner that finds the peak in stored 16-bit records.
 * A sink is fed through Write, often in pieces that do not match its own blocks, and is asked for
 * its result afterwards. The scanner needs a fixed order: Prepare, fill Records, ProcessRecords,
 * Finish, Result.
 */
#include "audio/storage/peak_file.h"
#include "audio/stream/level_sinks.h"
#include "audio/stream/peak_file_scanner.h"

#include "tests/audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <unistd.h>

namespace {

template <typename Sink>
void WriteBlocks(Sink& sink, const std::vector<float>& samples, LSoundTime block = 8192)
{
    const int ch = sink.GetChannels();
    // Samples are interleaved, so positions count frames and the data pointer moves by at * ch.
    // The last block is cut to what remains.
    const LSoundTime frames = static_cast<LSoundTime>(samples.size()) / ch;
    for (LSoundTime at = 0; at < frames; at += block)
        sink.Write(samples.data() + at * ch, std::min(block, frames - at));
}

} // namespace

TEST(PeakSinkLevel, TiesFollowTheReference)
{
    // The two equal peaks lie in different blocks of 8192, so the tie is settled between writes.
    // With reference -1 the later one wins; otherwise the nearer one does: from 1200, frame 1000
    // is 200 away and frame 20000 is 18800 away.
    std::vector<float> s(30000, 0.1f);
    s[1000] = -0.9f;
    s[20000] = 0.9f;
    struct Case
    {
        LSoundTime reference;
        LSoundTime want;
    };
    for (const Case& c : {Case{-1, 20000}, Case{1200, 1000}, Case{19000, 20000}}) {
        LPeakSink sink(44100, 1, c.reference);
        WriteBlocks(sink, s);
        EXPECT_FLOAT_EQ(sink.Result(), 0.9f);
        EXPECT_EQ(sink.PeakPosition(), c.want) << c.reference;
    }
}

TEST(PeakSinkLevel, PositiveWinsInsideOneBlockAndFramesCount)
{
    std::vector<float> s(200, 0.0f);
    s[10] = -0.9f;
    s[150] = 0.9f;
    // The reference sits right on the negative peak, yet within a single write the positive one is
    // taken.
    LPeakSink sink(44100, 1, 10);
    sink.Write(s.data(), 200);
    EXPECT_EQ(sink.PeakPosition(), 150);

    LPeakSink stereo(44100, 2);
    const float frames[] = {0.1f, 0.2f, 0.5f, -0.7f};
    stereo.Write(frames, 2);
    EXPECT_FLOAT_EQ(stereo.Result(), 0.7f);
    // The peak -0.7 is sample 3 but belongs to frame 1.
    EXPECT_EQ(stereo.PeakPosition(), 1);
}

TEST(LevelHistogramSinkLevel, PercentileWalksDownFromTheLoudestBin)
{
    // 100 blocks of 10 ms at 1000 Hz: 10 at 0 dB, 90 at -20 dB (constant
    // positive samples give exact levels).
    LLevelHistogramSink sink(1000, 1, 10, 0.95f);
    std::vector<float> s;
    for (int b = 0; b < 100; ++b)
        s.insert(s.end(), 10, b < 10 ? 1.0f : 0.1f);
    // Writes of 37 frames never line up with the 10-frame blocks, so a block must carry over from
    // one write to the next.
    WriteBlocks(sink, s, 37);
    EXPECT_EQ(sink.CountedBlocks(), 100);
    // A bin is the rounded level plus 48: 0 dB goes to bin 48 and -20 dB to bin 28.
    EXPECT_EQ(sink.Bin(48), 10u);
    EXPECT_EQ(sink.Bin(28), 90u);
    // The loudest 5 % of 100 blocks is 5, which the 10 blocks at 0 dB already cover. The
    // percentile 0.5 below needs 50, so the walk goes on to the -20 dB bin and gives 0.1.
    EXPECT_FLOAT_EQ(sink.Result(), 1.0f);
    bool found = false;
    EXPECT_NEAR(sink.Percentile(&found, 0.5f), 0.1f, 1e-6);
    EXPECT_TRUE(found);
}

TEST(LevelHistogramSinkLevel, SignedFrameMaximaRoundingAndLoudBin)
{
    struct Case
    {
        float value; // every sample of the block
        int bin;     // -1: not entered
    };
    const Case cases[] = {
        {std::pow(10.0f, -47.6f / 20.0f), 0},  // -47.6 dB rounds to -48
        {std::pow(10.0f, -47.4f / 20.0f), 1},  // -47.4 dB rounds to -47
        {std::pow(10.0f, -48.6f / 20.0f), -1}, // quieter than the counting floor
        {-0.5f, -1},                           // an all-negative frame counts negative
        {4.0f, 57},                            // 12 dB lands in the top bin
    };
    for (const Case& c : cases) {
        // At 1000 Hz a 10 ms block is 10 frames, so the 20 stereo samples fill exactly one. The
        // value 4.0 would go to bin 12 + 48 = 60 but is held at 57.
        LLevelHistogramSink sink(1000, 2, 10, 0.5f);
        std::vector<float> s(20, c.value);
        sink.Write(s.data(), 10);
        if (c.bin < 0) {
            EXPECT_EQ(sink.CountedBlocks(), 0) << c.value;
        } else {
            EXPECT_EQ(sink.Bin(c.bin), 1u) << c.value;
        }
    }
    // (0.5, -0.7) counts 0.5: the block lands at -6 dB.
    LLevelHistogramSink sink(1000, 2, 1, 0.5f);
    const float frame[] = {0.5f, -0.7f};
    sink.Write(frame, 1);
    EXPECT_EQ(sink.Bin(-6 + 48), 1u);
}

TEST(LevelHistogramSinkLevel, NoResultWithoutLoudBlocksButPartialBlockCounts)
{
    LLevelHistogramSink quiet(1000, 1, 10, 0.5f);
    std::vector<float> s(100, 0.001f);
    quiet.Write(s.data(), 100);
    // Starts as true so that the clearing shows. The samples lie at -60 dB, below the counting
    // floor.
    bool found = true;
    EXPECT_EQ(quiet.Percentile(&found, 0.5f), 0.0f);
    EXPECT_FALSE(found);

    LLevelHistogramSink partial(1000, 1, 10, 0.5f);
    std::vector<float> loud(5, 1.0f);
    partial.Write(loud.data(), 5); // half a block
    // The level comes from the five frames present; the missing half does not dilute it.
    EXPECT_FLOAT_EQ(partial.Result(), 1.0f);
}

TEST(GatedLoudnessSinkLevel, SineInOneChannelReadsAgainstMinus23dB)
{
    LGatedLoudnessSink sink(44100, 2);
    // 17640 frames are 400 ms, and the hop of 4410 is 100 ms. Three seconds therefore give 114660
    // / 4410 + 1 = 27 windows.
    EXPECT_EQ(sink.WindowLength(), 17640);
    std::vector<float> s(2 * 44100 * 3);
    for (int f = 0; f < 44100 * 3; ++f)
        s[2 * f] = static_cast<float>(std::sin(2 * M_PI * 441.0 * f / 44100.0));
    WriteBlocks(sink, s, 1000);
    // Windows complete one hop (4410 frames) apart from 17640 on.
    EXPECT_EQ(sink.GatedWindows(), static_cast<uint64_t>((3 * 44100 - 17640) / 4410 + 1));
    // Channel energies are summed, not averaged: the sine's mean square of 0.5 stays whole beside
    // the silent channel, and its root is 0.7071. Result divides this by 0.0708, which is -23 dB.
    EXPECT_NEAR(sink.Level(), 0.70710677f, 1e-4);
    EXPECT_NEAR(sink.Result(), 0.7071 / 0.0708, 0.01);
}

TEST(GatedLoudnessSinkLevel, GatesDropSilentAndMuchQuieterWindows)
{
    LGatedLoudnessSink silent(1000, 1);
    std::vector<float> zeros(5000, 0.0f);
    silent.Write(zeros.data(), 5000);
    // With no window past the gate the result is 0, not a division by zero windows.
    EXPECT_EQ(silent.Result(), 0.0f);
    EXPECT_EQ(silent.GatedWindows(), 0u);

    // Loud first, then 20 dB quieter: 17 loud windows and the three that
    // straddle the change are taken; the 17 quiet ones fall under the
    // relative gate.
    LGatedLoudnessSink sink(1000, 1);
    // At 1000 Hz a window is 400 frames and the hop 100, so 4000 frames give 37 windows. Those
    // starting at 0 to 1600 are loud, 1700 to 1900 straddle the change, and 2000 to 3600 are
    // quiet.
    std::vector<float> s(4000, 0.5f);
    std::fill(s.begin() + 2000, s.end(), 0.05f);
    sink.Write(s.data(), 4000);
    EXPECT_EQ(sink.GatedWindows(), 20u);
    const double straddling =
        (300 * 0.25 + 100 * 0.0025 + 200 * 0.25 + 200 * 0.0025 + 100 * 0.25 + 300 * 0.0025) / 400;
    EXPECT_NEAR(sink.Level(), std::sqrt((17 * 0.25 + straddling) / 20), 1e-5);
}

TEST(PeakFileScannerLevel, MaximumScalesAndCeilingStops)
{
    LPeakFileScanner scanner;
    scanner.Prepare();
    uint16_t* r = scanner.Records();
    ASSERT_NE(r, nullptr);
    r[0] = 100;
    r[1] = 4135;
    r[2] = 2000;
    r[3] = 7;
    TestCancelContext task;
    scanner.ProcessRecords(&task, 2);
    scanner.Finish();
    EXPECT_EQ(scanner.Maximum(), 4135);
    // 4134.916 is the stored value of full scale, so 4135 reads just above 1.0.
    EXPECT_NEAR(scanner.Result(), 4135 / 4134.916f, 1e-6);

    LPeakFileScanner ceiling;
    ceiling.Prepare();
    r = ceiling.Records();
    // By plain scaling 65535 would give about 15.85; the top value is reported as 16 instead.
    r[2] = 65535;
    r[4] = 1; // never reached once the result is settled
    ceiling.ProcessRecords(&task, 3);
    EXPECT_TRUE(ceiling.Done());
    ceiling.Finish();
    EXPECT_EQ(ceiling.Result(), 16.0f);
}

TEST(PeakFileScannerLevel, CancellationIsAskedEveryThousandRecords)
{
    LPeakFileScanner scanner;
    scanner.Prepare();
    uint16_t* r = scanner.Records();
    // The records left unset must read as 0 after Prepare, or the maximum below would not stay 0.
    r[2 * 1500] = 900; // after the second cancellation check
    TestCancelContext task(1);
    scanner.ProcessRecords(&task, 2000);
    EXPECT_EQ(task.asked, 2);
    EXPECT_EQ(scanner.Maximum(), 0);
}

// Peak files as the cache writer writes them, scanned record by record.
TEST(PeakFileScannerLevel, ScansPeakFilesOfTheCacheWriter)
{
    struct Case
    {
        float positive;
        float negative;
        float want;
    };
    for (const Case& c : {Case{0.75f, -0.9f, 0.9f}, Case{0.5f, -20.0f, 16.0f}}) {
        // mkstemp writes the name into this array, so it has to be writable and fresh for each
        // case.
        char path[] = "/tmp/peakscanXXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        std::vector<float> frames(2 * 5000, 0.1f);
        frames[2 * 300] = c.positive;
        frames[2 * 4000 + 1] = c.negative;
        LPeakBlock block;
        block.Init(2);
        ASSERT_TRUE(block.Fold(fd, frames.data(), 5000));
        ASSERT_TRUE(block.Flush(fd));
        const off_t size = lseek(fd, 0, SEEK_END);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        ASSERT_EQ(pread(fd, bytes.data(), bytes.size(), 0), size);
        close(fd);
        unlink(path);

        LPeakFileScanner scanner;
        scanner.Prepare();
        // A record is four bytes: two 16-bit values, low byte first, put together below without
        // relying on the byte order of the host.
        const uint32_t records = static_cast<uint32_t>(bytes.size() / 4);
        for (uint32_t i = 0; i < records * 2; ++i)
            scanner.Records()[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        TestCancelContext task;
        scanner.ProcessRecords(&task, records);
        scanner.Finish();
        EXPECT_NEAR(scanner.Result(), c.want, 1e-3);
        // The negative peak is the larger magnitude in both cases, so its encoded and decoded
        // level must match exactly. A case with a larger positive peak would need another
        // expectation.
        EXPECT_EQ(scanner.Result(), DecodePeakLevel(EncodePeakLevel(-c.negative)));
    }
}
