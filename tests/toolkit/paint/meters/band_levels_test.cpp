#include "toolkit/paint/meters/band_levels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Keeps what it is given.
struct CaptureSink : LSoundSinkBase
{
    CaptureSink(int32_t rate, uint8_t channels) : LSoundSinkBase(rate, channels) {}
    void Write(const float* buffer, LSoundTime frames) override
    {
        samples.insert(samples.end(), buffer, buffer + frames * channels_);
        frames_written_ += frames;
    }
    std::vector<float> samples;
};

// Stereo frames of a sine at hz (both channels alike) from frame `from`.
std::vector<float> StereoSine(double hz, double amplitude, int64_t from, int64_t frames, int rate = 44100)
{
    std::vector<float> out(size_t(frames) * 2);
    for (int64_t i = 0; i < frames; ++i)
        out[size_t(i) * 2] = out[size_t(i) * 2 + 1] =
            float(amplitude * std::sin(2 * M_PI * hz * double(from + i) / rate));
    return out;
}

TEST(SpectrumBands, SevenBandsFrom40HzTo7kHzAndOneBandAt40)
{
    const double centres[] = {40, 94.60, 223.74, 529.15, 1251.46, 2959.77, 7000}; // 40 x 175^(k/6)
    for (uint64_t k = 0; k < 7; ++k) {
        const LSpectrumBand b = SpectrumBandLayout(7, k);
        EXPECT_NEAR(b.centre, centres[k], 0.01) << k;
        EXPECT_NEAR(b.high / b.low, std::pow(175.0, 1.0 / 18), 1e-9) << "each band spans about 1.33";
        EXPECT_NEAR(b.low * b.high, b.centre * b.centre, 1e-6) << "centred in log frequency";
    }
    const LSpectrumBand one = SpectrumBandLayout(1, 0);
    EXPECT_EQ(one.centre, 40);
    EXPECT_EQ(one.low, 40);
    EXPECT_EQ(one.high, 40);
}

TEST(SpectrumBands, LevelIsTwentyLogOfTheMeanSquare)
{
    // Twenty, not ten, times the log of a power: 0.01 gives -40 dB where a power level is -20.
    struct Case
    {
        double meanSquare;
        int db;
    } cases[] = {
        {0.01, -40}, {0.5, -6}, {1.0, 0}, {0.125, -18}, {2.0, 6}, {1e-6, -120},
        {1e-7, -127},                                  // -140: the floor
        {1e7, 127},                                    // 140: the ceiling
        {0.0, -127}, {-1.0, -127}, {std::numeric_limits<double>::quiet_NaN(), -127},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BandLevelOfMeanSquare(c.meanSquare), c.db) << c.meanSquare;
}

class SpectrumSink : public testing::Test
{
protected:
    void SetUp() override
    {
        capture = new CaptureSink(44100, 2);
        downstream = LSoundSink(capture);
        sink = new LSndSpectrumSinkBase(downstream, 7);
        handle = LSoundSink(sink);
    }
    CaptureSink* capture = nullptr;
    LSoundSink downstream;
    LSndSpectrumSinkBase* sink = nullptr;
    LSoundSink handle;
};

TEST_F(SpectrumSink, SineAtTheFifthCentreOnAWriterThreadLightsOnlyItsBand)
{
    ASSERT_EQ(sink->BandCount(), 7u);
    for (uint64_t b = 0; b < 7; ++b)
        EXPECT_EQ(sink->Level(b), -127);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const int64_t block = 1024;
        for (int64_t at = 0; at < 44100 / 2; at += block) {
            std::vector<float> frames = StereoSine(1252, 0.5, at, block);
            handle->Write(frames.data(), block);
        }
        done = true;
    });
    // The main thread reads while the writer writes.
    int reads = 0;
    while (!done.load()) {
        for (uint64_t b = 0; b < 7; ++b)
            reads += sink->Level(b) > -128;
        std::this_thread::yield();
    }
    writer.join();
    EXPECT_GT(reads, 0);

    const int peak = sink->Level(4);
    // The mono mix sums both channels: amplitude 1, mean square 0.5. At the centre each
    // fourth-order Butterworth half passes 1 / (1 + r^-8) of the power, r = 175^(1/36):
    // 0.5 x 0.759^2 = 0.288, and 20 log10(0.288) = -10.8 dB.
    EXPECT_LE(peak, -10);
    EXPECT_GE(peak, -12);
    for (uint64_t b = 0; b < 7; ++b)
        if (b != 4) {
            EXPECT_LE(sink->Level(b), peak - 10) << b;
        }

    // The audio passes unchanged and the written count is the downstream's.
    const int64_t frames = ((44100 / 2 + 1023) / 1024) * 1024;
    EXPECT_EQ(sink->GetFramesWritten(), frames);
    ASSERT_EQ(capture->samples.size(), size_t(frames) * 2);
    const std::vector<float> expected = StereoSine(1252, 0.5, 0, frames);
    EXPECT_EQ(capture->samples, expected);
}

TEST_F(SpectrumSink, EveryFrameOfALongWriteCountsAndDisabledMeasuresNothing)
{
    // Silence for 8192 frames, then 8192 frames of the sine: the level reflects both halves.
    std::vector<float> frames(size_t(16384) * 2, 0.0f);
    const std::vector<float> tone = StereoSine(1252, 0.5, 8192, 8192);
    std::copy(tone.begin(), tone.end(), frames.begin() + 8192 * 2);
    handle->Write(frames.data(), 16384);
    const int half = sink->Level(4);
    // Half the mean square of the tone alone (0.288 / 2): 20 log10(0.144) = -16.8 dB; the
    // first 8192 frames alone would be silence.
    EXPECT_GE(half, -18) << "the second 8192 frames were measured";
    EXPECT_LE(half, -16) << "over all 16384 frames";

    sink->SetEnabled(false);
    for (uint64_t b = 0; b < 7; ++b)
        EXPECT_EQ(sink->Level(b), 0) << "switching resets the levels";
    std::vector<float> silence(size_t(1024) * 2, 0.0f);
    handle->Write(silence.data(), 1024);
    EXPECT_EQ(sink->Level(4), 0) << "disabled: not measured";
    EXPECT_EQ(sink->GetFramesWritten(), 16384 + 1024) << "but written";
    sink->SetEnabled(true);
    handle->Write(silence.data(), 1024);
    EXPECT_EQ(sink->Level(4), -127) << "a silent block";
}

} // namespace
