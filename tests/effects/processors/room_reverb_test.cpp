// Room reverb: sizes and tap levels from their formulas, the comb over the
// mix, early echoes at the level of each block, long reads and seeking.

#include "audio/stream/test_sources.h"
#include "effect_files_helper.h"
#include "effects/processors/room_reverb.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks RoomReverbStream first through the sizes and levels it derives from its settings, then
// through its sound. Settings builds a parameter set, the stream takes it together with an Input
// source, and ReadFrames pulls the result in reads of a given size. That size is part of the
// expected result here, because early echoes take their level from the block being worked, so two
// runs are comparable only when their blocks fall alike.
LSoundSource Input(int32_t rate, uint8_t channels, std::vector<float> x)
{
    return LSoundSource(new TestBufferSource(rate, channels, std::move(x)));
}

RoomReverbSettings Settings(int64_t decay, int64_t predelay, uint8_t diffusion, signed char wet,
                            signed char dry)
{
    RoomReverbSettings s;
    s.decay_ms = decay;
    s.predelay_ms = predelay;
    s.diffusion = diffusion;
    // Four 16-bit values packed lowest first. The ull suffix makes the shifts 64 bits wide; an int
    // could not be shifted by 32 or 48.
    s.band_limits = 20 | (200ull << 16) | (800ull << 32) | (16000ull << 48);
    s.wet = LdB<signed char>(wet);
    s.dry = LdB<signed char>(dry);
    return s;
}

TEST(RoomReverbStream, SpanCombAndTaps)
{
    struct Case
    {
        int64_t decay;
        double factor;
        int64_t span, comb;
    } cases[] = {{1000, 1.0, 88200, 3001},
                 {5000, 1.0, 441000, 5001},
                 {1, 1.0, 88, 11},
                 {2, 1.5, 264, 11},
                 {0, 1.0, 0, 11}};
    // The span is twice the decay in frames times the factor: 1000 ms gives 2 x 44100 = 88200, and
    // 2 ms at 1.5 gives 264 after truncation. The comb keeps a delay of 11 frames even when the
    // span is 0.
    for (const Case& c : cases) {
        RoomReverbSettings s = Settings(c.decay, 0, 50, 0, 0);
        s.length_factors[1] = c.factor;
        RoomReverbStream r(Input(44100, 1, {0.0f}), s);
        EXPECT_EQ(r.DiffuseSpan(), c.span) << c.decay;
        EXPECT_EQ(r.CombDelay(), c.comb) << c.decay;
    }

    // Delays 260 x multiplier (+ predelay), levels -120 x delay / (2 x decay
    // frames) - 2 x kind to the nearest dB.
    RoomReverbStream plain(Input(44100, 1, {0.0f}), Settings(1000, 0, 50, 0, 0));
    RoomReverbStream late(Input(44100, 1, {0.0f}), Settings(1000, 100, 50, 0, 0));
    RoomReverbStream none(Input(44100, 1, {0.0f}), Settings(0, 0, 50, 0, 0));
    struct Tap
    {
        int index;
        int64_t delay;
        int kind, db, late_db;
    } taps[] = {{0, 260, 3, -6, -12}, {1, 520, 3, -7, -13},    {2, 655, 3, -7, -13},
                {6, 715, 4, -9, -15}, {20, 1326, 4, -10, -16}, {40, 2015, 5, -13, -19}};
    // Tap 0 is -120 x 260 / 88200 - 6 = -6.35, so -6. A predelay of 100 ms adds 4410 frames to the
    // delay and about 6 dB of loss. With decay 0 the formula would divide by zero, and the level
    // is -127 instead.
    for (const Tap& t : taps) {
        EXPECT_EQ(plain.EarlyTap(t.index).delay, t.delay) << t.index;
        EXPECT_EQ(plain.EarlyTap(t.index).kind, t.kind) << t.index;
        EXPECT_EQ(plain.EarlyTap(t.index).db, t.db) << t.index;
        EXPECT_EQ(late.EarlyTap(t.index).delay, t.delay + 4410) << t.index;
        EXPECT_EQ(late.EarlyTap(t.index).db, t.late_db) << t.index;
        EXPECT_EQ(none.EarlyTap(t.index).db, -127) << t.index;
    }
}

TEST(RoomReverbStream, DiffusionKeepsItsOffsetsInOrder)
{
    struct Case
    {
        uint8_t diffusion;
        int active;
    } cases[] = {{0, 3}, {50, 9}, {100, 15}, {13, 4}};
    // Kept first: 11, 13, 6, 10, 12, 7, 2, 3, 1 (group x 5 + index).
    const int order[] = {11, 13, 6, 10, 12, 7, 2, 3, 1, 0, 4, 8, 5, 14, 9};
    // The counts fit 3 + 12 x diffusion / 100, truncated: 13 gives 4.56 and so 4. A higher
    // diffusion adds offsets to those already kept. Entry 11 of the order means group 2, index 1.
    for (const Case& c : cases) {
        RoomReverbStream r(Input(44100, 1, {0.0f}), Settings(1000, 0, c.diffusion, 0, 0));
        EXPECT_EQ(r.ActiveOffsets(), c.active) << int(c.diffusion);
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(r.OffsetActive(order[i] / 5, order[i] % 5), i < c.active)
                << int(c.diffusion) << " " << i;
    }
}

TEST(RoomReverbStream, CombColoursEvenADrySignal)
{
    // Wet off: y = 0.8 x + 0.2 y[-3001].
    std::vector<float> x(10000, 0.0f);
    x[0] = 1.0f;
    RoomReverbStream r(Input(44100, 1, x), Settings(1000, 0, 50, -127, 0));
    const std::vector<float> y = ReadFrames(r, 10000, 4000);
    // The repeats fall at 0, 3001, 6002 and 9003 with 0.8, 0.16, 0.032 and 0.0064. Reads of 4000
    // frames make the comb carry its history from one read to the next.
    for (size_t i = 0; i < y.size(); ++i) {
        const double want = i % 3001 == 0 ? 0.8 * std::pow(0.2, double(i / 3001)) : 0.0;
        ASSERT_NEAR(y[i], want, 1e-7) << i;
    }

    // Silence in, silence out, in every channel.
    RoomReverbStream quiet(Input(44100, 2, std::vector<float>(30000 * 2, 0.0f)), Settings(800, 20, 70, 0, 0));
    for (float v : ReadFrames(quiet, 30000, 8192))
        ASSERT_EQ(v, 0.0f);
}

TEST(RoomReverbStream, EarlyEchoesFollowTheLevelOfEachRead)
{
    // One impulse in a read of n frames has the level trunc(10 log10(2 / n)):
    // -36 for 8192, -26 for 1000. Dry off, so the first output is the first
    // early echo (260 frames) through the comb's 0.8, then the second (520).
    struct Case
    {
        uint8_t diffusion;
        LSoundTime piece;
        int db260, db520;
    } cases[] = {{0, 8192, -42, -43}, {100, 8192, -62, -63}, {0, 1000, -32, -33}, {50, 1000, -42, -43}};
    // The parts add in dB: -36 for the block, -6 for tap 0 and nothing for diffusion 0 make -42.
    // Diffusion 100 takes off 20 more, giving -62, and diffusion 50 takes off 10.
    for (const Case& c : cases) {
        std::vector<float> x(8192, 0.0f);
        x[0] = 1.0f;
        RoomReverbStream r(Input(44100, 1, x), Settings(1000, 0, c.diffusion, 0, -127));
        const std::vector<float> y = ReadFrames(r, 8192, c.piece);
        for (int i = 0; i < 260; ++i)
            ASSERT_EQ(y[size_t(i)], 0.0f) << i;
        EXPECT_NEAR(y[260], 0.8 * std::pow(10.0, c.db260 / 20.0), 1e-7) << int(c.diffusion) << " " << c.piece;
        for (int i = 261; i < 520; ++i)
            ASSERT_EQ(y[size_t(i)], 0.0f) << i;
        EXPECT_NEAR(y[520], 0.8 * std::pow(10.0, c.db520 / 20.0), 1e-7) << int(c.diffusion) << " " << c.piece;
    }
}

TEST(RoomReverbStream, ChannelsLongReadsAndSeeks)
{
    // A left impulse leaves the right channel silent.
    std::vector<float> x(20000 * 2, 0.0f);
    x[0] = 1.0f;
    RoomReverbStream stereo(Input(48000, 2, x), Settings(500, 10, 60, 0, 0));
    const std::vector<float> y = ReadFrames(stereo, 20000, 8192);
    double left = 0;
    for (size_t i = 0; i < 20000; ++i) {
        ASSERT_EQ(y[i * 2 + 1], 0.0f) << i;
        left += std::fabs(y[i * 2]);
    }
    // The comb alone turns the pulse into 0.8 + 0.16 + 0.032 and so on, which approaches 1 from
    // below. A sum over 1 therefore needs the wet echoes.
    EXPECT_GT(left, 1.0);

    // One read of 20000 frames is worked as reads of 8192, 8192 and 3616.
    const std::vector<float> n = Noise(20000 * 2, 17);
    // The split matters because of the level taken per block: reads of another size would give
    // other early echoes, and the exact comparison would fail.
    RoomReverbStream whole(Input(44100, 2, n), Settings(700, 0, 40, -3, -3));
    std::vector<float> all(n.size());
    whole.Read(all.data(), 20000);
    RoomReverbStream pieces(Input(44100, 2, n), Settings(700, 0, 40, -3, -3));
    EXPECT_EQ(all, ReadFrames(pieces, 20000, 8192));

    // A seek moves the input only: the tail of what came before goes on.
    std::vector<float> imp(8192, 0.0f);
    imp[0] = 1.0f;
    RoomReverbStream a(Input(44100, 1, imp), Settings(1000, 0, 50, 0, -127));
    RoomReverbStream b(Input(44100, 1, imp), Settings(1000, 0, 50, 0, -127));
    ReadFrames(a, 8192, 8192);
    ReadFrames(b, 8192, 8192);
    // Frame 50000 lies past the 8192 frames of input, and b has also reached its end, so both
    // outputs hold nothing but the tail. The energy check rules out two silent results being
    // equal.
    a.Seek(50000);
    EXPECT_EQ(a.GetPosition(), 50000);
    const std::vector<float> tail = ReadFrames(a, 8192, 8192);
    EXPECT_EQ(tail, ReadFrames(b, 8192, 8192));
    double energy = 0;
    for (float v : tail)
        energy += double(v) * v;
    EXPECT_GT(energy, 0.0);
}

TEST(RoomReverbStream, RefusedBuffersShowInTheStatus)
{
    LSoundSource out;
    RoomReverbProcess p;
    // 2^40 ms would need a span of about 10^14 frames, which cannot be allocated. The stream then
    // reports the failure and hands its input through unchanged.
    p.settings = Settings(int64_t(1) << 40, 0, 50, 0, 0);
    std::vector<float> x = Noise(100, 1);
    p.CreateStream(out, Input(44100, 1, x));
    EXPECT_EQ(out->GetStatus(), kStreamOutOfMemory);
    std::vector<float> y(100);
    out->Read(y.data(), 100);
    EXPECT_EQ(y, x);

    LSoundSource empty;
    empty.Release();
    RoomReverbStream none(empty, Settings(100, 0, 50, 0, 0));
    EXPECT_EQ(none.GetRate(), 44100);
    EXPECT_EQ(none.GetStatus(), kStreamInputMissing);
    // Filled with ones so that the zeros afterwards prove Read wrote the whole buffer, even with
    // no input behind it.
    std::vector<float> z(300, 1.0f);
    none.Read(z.data(), 300);
    EXPECT_EQ(z, std::vector<float>(300, 0.0f));
}

} // namespace
