/*
 * Checks streams that alter the order or pace in which an input is played: overlapping grains at a
 * fixed or ramped speed, reverse playback and a loop. Many inputs are ramps whose sample value is
 * the frame number, so an output sample reveals which input frame it came from. Several tests keep
 * a raw pointer to the input beside the owning handle, to set or inspect its position while the
 * stream under test drives it. Grain figures are in samples over all channels, while positions and
 * lengths are in frames.
 */
#include "audio/stream/speed_source.h"

#include "test_sources.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Frame f, channel c holds f + c / 10 (every value distinct within range).
std::vector<float> Ramp(LSoundTime frames, int channels)
{
    std::vector<float> v(frames * channels);
    for (LSoundTime f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            v[f * channels + c] = static_cast<float>(f) + 0.1f * c;
    return v;
}

// With the default ramp of 0 ms the start speed stays in force and the target of 1.0 has no
// effect. The tests that pass only a start speed rely on this.
LSoundSource Granular(LSoundSource input, double start, double target = 1.0, int64_t ramp = 0,
                      uint8_t own = 0)
{
    GranularSpeedProcess p;
    p.start_speed = start;
    p.target_speed = target;
    p.ramp_ms = ramp;
    p.own_time_line = own;
    LSoundSource out;
    p.CreateStream(out, input);
    return out;
}

TEST(GranularSpeed, GrainSizesAndHopRounding)
{
    // The window n and the hop count samples, not frames. At 44100 Hz stereo a window is 490
    // frames, so 980 samples. The hop is rounded in whole frames before the channels are
    // multiplied in: 1.25 x 490 = 612.5 becomes 613 frames, or 1226 samples. Rounding in samples
    // would give 1225, an odd number that would swap left and right. A negative speed gives a
    // negative hop.
    struct Case
    {
        int32_t rate;
        uint8_t channels;
        double speed;
        int64_t n, hop;
    };
    const Case cases[] = {
        {44100, 2, 1.25, 980, 1226},  {48000, 1, 1.0, 533, 533},   {1000, 1, 2.0, 20, 40},
        {400000, 1, 1.0, 2730, 2730}, {44100, 2, -0.5, 980, -490},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        auto s = Granular(LSoundSource(new TestBufferSource(c.rate, c.channels, {})), c.speed);
        // The cast holds because a granular source is created even at speed 1.0. The empty buffer
        // does no harm, since both figures follow from rate, channels and speed.
        auto* g = static_cast<LGranularSpeedSource*>(s.Get());
        EXPECT_EQ(g->WindowSamples(), c.n);
        EXPECT_EQ(g->Hop(), c.hop);
    }
}

TEST(GranularSpeed, UnitSpeedGivesBackTheInput)
{
    for (uint8_t ch : {1, 2}) {
        SCOPED_TRACE(int(ch));
        const LSoundTime frames = 30000;
        std::vector<float> signal(frames * ch);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = static_cast<float>(std::sin(0.013 * static_cast<double>(i)) * 0.9);
        auto* in = new TestBufferSource(44100, ch, signal);
        auto s = Granular(LSoundSource(in), 1.0);
        EXPECT_EQ(s->GetPosition(), 0);
        // Blocks of 777 frames do not line up with the 490-frame window, so grains are split
        // across reads. Stopping at 25000 of 30000 frames keeps the end of the input out of the
        // comparison.
        auto out = ReadAll(*s, 25000, 777);
        for (LSoundTime i = 0; i < 25000 * ch; ++i)
            ASSERT_NEAR(out[i], signal[i], 1e-6) << i;
        EXPECT_EQ(s->GetPosition(), 25000);
    }
}

TEST(GranularSpeed, DoubleSpeedWalksTheInputTwiceAsFast)
{
    const LSoundTime frames = 100000;
    auto s = Granular(LSoundSource(new TestBufferSource(44100, 1, Ramp(frames, 1))), 2.0);
    auto out = ReadAll(*s, 20000, 1000);
    // The grains overlap, but the frame at output time t comes from around
    // input time 2t.
    EXPECT_NEAR(out[10000], 20000.0f, 980.0f);
    EXPECT_NEAR(out[19000], 38000.0f, 980.0f);
    EXPECT_NEAR(static_cast<double>(s->GetPosition()), 40000.0, 1000.0);
    // Mapping back 1000 output frames consumed 2000 input frames.
    EXPECT_EQ(static_cast<LGranularSpeedSource*>(s.Get())->MapOutputOffset(-1000, s->GetPosition()), -2000);
    EXPECT_EQ(static_cast<LGranularSpeedSource*>(s.Get())->MapOutputOffset(5, 0), 5);
}

TEST(GranularSpeed, RampReachesTargetAfterItsWindows)
{
    auto s = Granular(LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(2000, 0.5f))), 1.0, 7.0,
                      8000);
    auto* g = static_cast<LGranularSpeedSource*>(s.Get());
    std::vector<float> buf(980);
    s->Read(buf.data(), 490); // the first window keeps the start hop
    EXPECT_EQ(g->Hop(), 980);
    // One frame past the 490-frame window starts the second window, and only there is the hop
    // worked out anew.
    s->Read(buf.data(), 1);
    EXPECT_GT(g->Hop(), 980);
    EXPECT_LT(g->Hop(), 2 * 980);
    EXPECT_EQ(g->Hop() % 2, 0);
    // 8000 ms at 44100 Hz are 352800 frames, exactly 720 windows. With the 491 frames read above,
    // these 719 reads end one frame into the window after the ramp. The input has only 1000
    // frames, so the ramp must go on past its end.
    for (int w = 1; w < 720; ++w)
        s->Read(buf.data(), 490);
    EXPECT_EQ(g->Hop(), 7 * 980);
}

TEST(GranularSpeed, RewindAtStartAndOwnTimeLine)
{
    auto rewind = Granular(LSoundSource(new TestBufferSource(44100, 2, Ramp(1000, 2))), -7.0);
    EXPECT_EQ(rewind->GetPosition(), 0);
    EXPECT_EQ(rewind->GetLength(), 980);

    auto* in = new TestBufferSource(44100, 1, Ramp(100000, 1));
    LSoundTime first_read = -1;
    // Records where the first read after a reset to -1 began. The position has already moved on
    // when the hook runs, so the request size is subtracted.
    in->on_read = [&](TestBufferSource& t) {
        if (first_read < 0)
            first_read = t.position - t.last_request;
    };
    // On its own time line the stream counts output frames: 100000 input frames at speed 10 last
    // 10000, and seeking to 1000 lands on input frame 10000. The recorder is reset before the seek
    // so that reads made during creation do not count.
    auto s = Granular(LSoundSource(in), 10.0, 1.0, 0, 1);
    EXPECT_EQ(s->GetLength(), 10000);
    first_read = -1;
    s->Seek(1000);
    EXPECT_EQ(first_read, 10000);
}

TEST(GranularSpeed, HistoryStaysBoundedOverLongFastForward)
{
    const int32_t rate = 8000;
    auto s = Granular(LSoundSource(new TestBufferSource(rate, 1, {})), 7.0);
    auto* g = static_cast<LGranularSpeedSource*>(s.Get());
    std::vector<float> buf(8192);
    size_t at_40s = 0;
    // Each pass plays one second. The entry count taken after the 41st second must match the one
    // after the 90th to within 2, so old entries are being discarded.
    for (LSoundTime done = 0; done < 90 * rate; done += 8000) {
        s->Read(buf.data(), 8000);
        if (done == 40 * rate)
            at_40s = g->HistoryEntries();
    }
    EXPECT_NEAR(static_cast<double>(g->HistoryEntries()), static_cast<double>(at_40s), 2.0);
    // Older than the history: the start speed answers.
    EXPECT_EQ(g->MapOutputOffset(-60 * rate, s->GetPosition()), -7 * 60 * rate);
}

TEST(ReverseSource, PlaysBackwardsThenSilence)
{
    auto* in = new TestBufferSource(44100, 2, Ramp(1000, 2));
    LSoundSource input(in);
    LReverseSource r(input);
    // Set after the reverse source exists, because reading starts from wherever the input stands
    // at that moment. The position is an exclusive end: from 100 the first frame out is 99, and
    // after 100 frames the rest of the request is silence.
    in->position = 100;
    std::vector<float> out(8192 * 2, -1.0f);
    r.Read(out.data(), 8192);
    for (int j = 0; j < 100; ++j) {
        ASSERT_FLOAT_EQ(out[j * 2], 99.0f - j);
        ASSERT_NEAR(out[j * 2 + 1], 99.1f - j, 1e-4);
    }
    for (size_t j = 200; j < out.size(); ++j)
        ASSERT_EQ(out[j], 0.0f);
    EXPECT_EQ(r.GetPosition(), 1000);
    // Positions are mirrored around the length of 1000, so 10 becomes input position 990 and the
    // next frame out is 989.
    r.Seek(10);
    EXPECT_EQ(in->position, 990);
    float f[2];
    r.Read(f, 1);
    EXPECT_FLOAT_EQ(f[0], 989.0f);
}

TEST(LoopSource, PassesSeekAndLength)
{
    auto* in = new TestBufferSource(44100, 1, Ramp(5000, 1));
    LSoundSource input(in);
    LoopProcess p;
    // 1100 x 1000 / 44100 is 24 in integer arithmetic, plus 1 gives 25 ms. The start is thus later
    // than the end of 0, and a looping stream must still be created.
    p.loop_start_ms = 1100 * 1000 / 44100 + 1; // order does not matter
    p.loop_end_ms = 0;
    LSoundSource check;
    p.CreateStream(check, input);
    ASSERT_NE(check.Get(), input.Get());

    LLoopSource loop(input, 1000, 1100);
    EXPECT_EQ(loop.GetLength(), 1100 + 8 * 44100);
    in->position = 1000;
    // 366 is 100 + 256 + 10: the run up to the loop end at 1100, one full repeat of 256 frames
    // from 1000, and the start of the next repeat.
    std::vector<float> out(366);
    loop.Read(out.data(), 366);
    for (int i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ(out[i], 1000.0f + i);
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ(out[100 + i], 1000.0f + i);
    for (int i = 0; i < 10; ++i)
        ASSERT_FLOAT_EQ(out[356 + i], 1000.0f + i);
    // 1250 lies 250 frames past the loop start. Taken modulo the 100-frame span that leaves 50, so
    // the input goes to 1050. A target before the loop, such as 500, passes through unchanged.
    loop.Seek(1250);
    EXPECT_EQ(in->position, 1050);
    loop.Seek(500);
    EXPECT_EQ(in->position, 500);
}

TEST(LoopSource, UnusableInputIsHandedBack)
{
    auto* in = new TestBufferSource(44100, 1, {});
    in->FailWith(kStreamCannotOpen);
    LSoundSource input(in);
    LoopProcess p;
    p.loop_end_ms = 1000;
    LSoundSource out;
    p.CreateStream(out, input);
    // Compares identity: the caller receives the very same failed source, with no loop wrapped
    // around it.
    EXPECT_EQ(out.Get(), input.Get());
}

} // namespace
