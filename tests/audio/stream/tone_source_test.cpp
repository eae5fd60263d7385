#include "audio/stream/tone_source.h"

#include "audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(SineTableTone, StepAndLengthFollowTheRate)
{
    struct Case
    {
        int32_t rate;
        uint32_t step;
        LSoundTime length;
    } cases[] = {
        {44100, 3043486, 11025}, // 3,043,485.9 + 0.5, truncated
        {48000, 2796203, 12000},
        {8000, 16777216, 2000},
        {22050, 6086972, 5512}, // 250 ms of 22050: 5512.5 truncated
    };
    for (const Case& c : cases) {
        LSineTableSource s(c.rate);
        EXPECT_EQ(s.Step(), c.step) << c.rate;
        EXPECT_EQ(s.GetLength(), c.length) << c.rate;
        EXPECT_EQ(s.GetStatus(), kStreamOk);
        EXPECT_EQ(s.GetChannels(), 1);
        EXPECT_EQ(s.GetPeakBound(), 1.0f * 1.8f * 0.70710677f);
    }
}

// Below 32 Hz a 1 kHz step is more than 2^32 phase units; the phase wraps at
// 2^27, so the step is kept modulo 2^27 and the samples still follow the
// 1 kHz sine taken at that rate.
TEST(SineTableTone, LowRatesKeepTheStepInRange)
{
    for (int32_t rate : {1, 8, 16, 31, 100, 999}) {
        LSineTableSource s(rate);
        ASSERT_EQ(s.GetStatus(), kStreamOk) << rate;
        const auto exact = static_cast<uint64_t>(std::llround(1000.0 / rate * 134217728.0));
        EXPECT_EQ(s.Step(), exact % 134217728u) << rate;
        std::vector<float> y(64);
        s.Read(y.data(), 64);
        for (int n = 0; n < 64; ++n)
            ASSERT_NEAR(y[n], std::sin(2 * std::numbers::pi * 1000.0 * n / rate), 1e-3) << rate << " " << n;
    }
}

TEST(SineTableTone, RateBelowOneFails)
{
    for (int32_t rate : {0, -44100}) {
        LSineTableSource s(rate);
        EXPECT_EQ(s.GetStatus(), kStreamBadFormat);
        EXPECT_EQ(s.GetLength(), 0);
        std::vector<float> buf(4, 9.0f);
        s.Read(buf.data(), 4);
        EXPECT_EQ(s.GetPosition(), 0);
    }
}

TEST(SineTableTone, PlaysA1kHzSineAcrossReads)
{
    LSineTableSource s(44100);
    std::vector<float> y = ReadAll(s, 11025, 1000);
    EXPECT_EQ(s.GetPosition(), 11025);
    for (size_t i = 0; i < y.size(); ++i) {
        // Table level 0.70710677 x 1.4142 is just under 1.
        const double want =
            0.70710677 * 1.4142 * std::sin(2 * std::numbers::pi * 1000.0 * double(i) / 44100.0);
        ASSERT_NEAR(y[i], want, 1e-4) << i;
    }
}

// Click sounds: the beat reads 0.25 + frame / 1e6, the accent 0.75 + frame / 1e6.
LSoundSource Click(float base, LSoundTime frames, int32_t rate = 44100, uint8_t channels = 1)
{
    std::vector<float> v(size_t(frames) * channels);
    for (LSoundTime i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[size_t(i) * channels + c] = base + float(i) / 1e6f;
    return LSoundSource(new TestBufferSource(rate, channels, v));
}

TEST(MetronomeTrack, AccentsOnTheFirstBeatOfEachBar)
{
    LMetronomeSource m(44100, 1, 120, 4, Click(0.25f, 1000), Click(0.75f, 1000));
    EXPECT_EQ(m.Period(), 22050);
    EXPECT_EQ(m.ClickFrames(), 1000);
    EXPECT_EQ(m.GetLength(), 1073741823);
    EXPECT_EQ(m.GetPeakBound(), 16.0f);
    std::vector<float> y = ReadAll(m, 200000, 8192);
    struct Onset
    {
        LSoundTime frame;
        float value;
    } onsets[] = {{0, 0.75f},     {22050, 0.25f},  {44100, 0.25f}, {66150, 0.25f},
                  {88200, 0.75f}, {110250, 0.25f}, {176400, 0.75f}};
    for (const Onset& o : onsets) {
        EXPECT_FLOAT_EQ(y[size_t(o.frame)], o.value) << o.frame;
        EXPECT_FLOAT_EQ(y[size_t(o.frame + 999)], o.value + 999 / 1e6f) << o.frame;
        EXPECT_EQ(y[size_t(o.frame + 1000)], 0.0f) << o.frame;
        EXPECT_EQ(y[size_t(o.frame - (o.frame > 0 ? 1 : 0))], o.frame > 0 ? 0.0f : o.value);
    }
    EXPECT_EQ(m.GetPosition(), 200000);
}

TEST(MetronomeTrack, ClicksAreCutToThePeriodAndTheShorterSound)
{
    // 300 BPM at 8000 Hz: a period of 1600 frames; the beat is longer than that.
    LMetronomeSource m(8000, 1, 300, 2, Click(0.25f, 5000, 8000), Click(0.75f, 4000, 8000));
    EXPECT_EQ(m.Period(), 1600);
    EXPECT_EQ(m.ClickFrames(), 1600);
    std::vector<float> y = ReadAll(m, 3300, 500);
    EXPECT_FLOAT_EQ(y[1599], 0.75f + 1599 / 1e6f); // the accent to the very end of its beat
    EXPECT_FLOAT_EQ(y[1600], 0.25f);               // then the beat from its start
    EXPECT_FLOAT_EQ(y[3200], 0.75f);

    LMetronomeSource shorter(8000, 1, 60, 4, Click(0.25f, 300, 8000), Click(0.75f, 900, 8000));
    EXPECT_EQ(shorter.ClickFrames(), 300);
}

TEST(MetronomeTrack, SeekFindsTheBeatAndTheOffsetInIt)
{
    struct Case
    {
        LSoundTime click;
        LSoundTime first_sound; // frames after the seek until the beat sound starts
    } cases[] = {{1000, 16150}, {8000, 0}};
    for (const Case& c : cases) {
        LMetronomeSource m(44100, 1, 120, 4, Click(0.25f, c.click), Click(0.75f, c.click));
        ReadAll(m, 30000, 8192);
        m.Seek(50000);
        EXPECT_EQ(m.Beat(), 2);
        EXPECT_EQ(m.GetPosition(), 50000);
        std::vector<float> y = ReadAll(m, 16200, 8192);
        if (c.first_sound == 0) {
            EXPECT_FLOAT_EQ(y[0], 0.25f + 5900 / 1e6f); // offset 5,900 into beat 2
            EXPECT_EQ(y[2100], 0.0f);                   // 8000 - 5900 frames later the click ends
        } else {
            for (LSoundTime i = 0; i < c.first_sound; ++i)
                ASSERT_EQ(y[size_t(i)], 0.0f) << i;
            EXPECT_FLOAT_EQ(y[size_t(c.first_sound)], 0.25f); // beat 3 at 66,150
        }
    }
}

TEST(MetronomeTrack, SeekNearTheEndStopsAtTheLength)
{
    LMetronomeSource m(44100, 2, 120, 4, Click(0.25f, 100, 44100, 2), Click(0.75f, 100, 44100, 2));
    m.Seek(LMetronomeSource::kEndlessLength + 500);
    EXPECT_EQ(m.GetPosition(), LMetronomeSource::kEndlessLength);
    std::vector<float> y(20, 3.0f);
    m.Read(y.data(), 10);
    EXPECT_EQ(y, std::vector<float>(20, 0.0f));
    EXPECT_EQ(m.GetPosition(), LMetronomeSource::kEndlessLength);
}

TEST(MetronomeTrack, SoundsAreBroughtToTheTrackFormatAndFailuresAreSilent)
{
    // A stereo 22050 Hz click into a mono 44100 Hz track.
    LMetronomeSource m(44100, 1, 120, 4, Click(0.5f, 2000, 22050, 2), Click(0.5f, 2000, 22050, 2));
    EXPECT_NEAR(double(m.ClickFrames()), 4000.0, 2.0);

    LMetronomeSource failed(44100, 1, 120, 4, LSoundSource(new LNullSoundSource(kStreamCannotOpen)),
                            Click(0.75f, 1000));
    EXPECT_EQ(failed.ClickFrames(), 0);
    std::vector<float> y = ReadAll(failed, 30000, 8192);
    EXPECT_EQ(y, std::vector<float>(30000, 0.0f));
}

TEST(MetronomeTrack, AbsurdTempoAndBarDoNotHang)
{
    // A tempo beyond the rate in beats per minute would make a zero period.
    LMetronomeSource fast(8000, 1, 1000000, 0, Click(0.25f, 10, 8000), Click(0.75f, 10, 8000));
    EXPECT_EQ(fast.Period(), 1);
    std::vector<float> y = ReadAll(fast, 100, 100);
    EXPECT_FLOAT_EQ(y[0], 0.75f);
    EXPECT_FLOAT_EQ(y[1], 0.75f); // one beat per bar: every beat accented
    LMetronomeSource still(8000, 1, 0, 4, Click(0.25f, 10, 8000), Click(0.75f, 10, 8000));
    EXPECT_EQ(still.Period(), 480000);
}

} // namespace
