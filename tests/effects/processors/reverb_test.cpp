// Reverb: line lengths, the first arrivals of an impulse and the comb
// feedback and damping read off the second pass of one comb, seeking with
// pre-roll, long reads and wide inputs, parameters, presets and chunks.

#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using ReverbChunks = EffectFiles;

// Drives ReverbStream and ReverbProcess with synthetic input and checks the results against
// numbers worked out by hand. Input wraps a sample vector as a source, a stream is built over it,
// and ReadFrames drains the stream in reads of a chosen size. Exact comparison serves where two
// runs must do the same arithmetic, a tolerance where the expected value is computed apart. The
// later tests leave the sound and follow the four parameters through the process object and its
// stored chunks.
LSoundSource Input(int32_t rate, uint8_t channels, std::vector<float> x)
{
    return LSoundSource(new TestBufferSource(rate, channels, std::move(x)));
}

// Sample 0 is frame 0 of the first channel, so with two channels the pulse is on the left and the
// right side stays silent. There must be at least one frame to hold it.
std::vector<float> Impulse(size_t frames, uint8_t channels = 1)
{
    std::vector<float> x(frames * channels, 0.0f);
    x[0] = 1.0f;
    return x;
}

TEST(ReverbStream, LineLengthsFollowTheRate)
{
    // A right line is 23 frames longer than its left partner, in combs and all-passes alike, apart
    // from the fifth comb: 1422 goes with 1455, a gap of 33.
    const int32_t left44[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int32_t right44[] = {1139, 1211, 1300, 1379, 1455, 1514, 1580, 1640};
    const int32_t all44[2][4] = {{556, 441, 341, 225}, {579, 464, 364, 248}};
    // The same scaled by 48000 / 44100 in single precision and truncated.
    const int32_t left48[] = {1214, 1293, 1389, 1475, 1547, 1622, 1694, 1760};
    // Truncation shows in 1455, which scales to 1583.67 and becomes 1583. On the left, 1617 x 160
    // / 147 is exactly 1760, so a ratio rounded a little low could end at 1759.
    const int32_t right48[] = {1239, 1318, 1414, 1500, 1583, 1647, 1719, 1785};
    const int32_t all48[2][4] = {{605, 480, 371, 244}, {630, 505, 396, 269}};
    // This stream has one channel, yet its right-hand lines are checked below as well, so both
    // banks must exist for mono input.
    ReverbStream s44(Input(44100, 1, {0.0f}), 100, 20, 0, 0);
    ReverbStream s48(Input(48000, 2, {0.0f, 0.0f}), 100, 20, 0, 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(s44.Comb(0, i).size, left44[i]);
        EXPECT_EQ(s44.Comb(1, i).size, right44[i]);
        EXPECT_EQ(s48.Comb(0, i).size, left48[i]);
        EXPECT_EQ(s48.Comb(1, i).size, right48[i]);
    }
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(s44.Allpass(b, i).size, all44[b][i]);
            EXPECT_EQ(s48.Allpass(b, i).size, all48[b][i]);
            EXPECT_EQ(s48.Allpass(b, i).feedback, 0.5f);
        }
}

// Room size is 0.7 + 0.28 x decay / 4000, so 100 ms gives 0.707. damp1 is 0.4 x diffusion / 100,
// and the factors are 3 (wet) or 2 (dry) times 10^(dB / 20).
TEST(ReverbStream, DerivedValues)
{
    struct Case
    {
        uint32_t decay;
        uint8_t diffusion;
        int8_t wet, dry;
        float room, damp1, wet_factor, dry_factor;
    } cases[] = {
        {4000, 0, 0, 0, 0.98f, 0.0f, 3.0f, 2.0f},
        {1, 100, -6, 6, 0.70007f, 0.4f, float(3 * std::pow(10.0, -0.3)), float(2 * std::pow(10.0, 0.3))},
        // -127 in the stream is a very low level, not silence.
        {100, 50, -127, -127, 0.707f, 0.2f, float(3 * std::pow(10.0, -6.35)),
         float(2 * std::pow(10.0, -6.35))},
    };
    for (const Case& c : cases) {
        ReverbStream s(Input(44100, 1, {0.0f}), c.decay, c.diffusion, c.wet, c.dry);
        EXPECT_FLOAT_EQ(s.RoomSize(), c.room) << c.decay;
        // Comb feedback is the room size itself. damp1 and damp2 add up to 1, which gives the
        // damping filter unit gain for a steady signal.
        EXPECT_FLOAT_EQ(s.Comb(0, 3).feedback, c.room);
        EXPECT_FLOAT_EQ(s.Comb(1, 7).damp1, c.damp1);
        EXPECT_FLOAT_EQ(s.Comb(1, 7).damp2, 1.0f - c.damp1);
        EXPECT_FLOAT_EQ(s.Wet(), c.wet_factor);
        EXPECT_FLOAT_EQ(s.Dry(), c.dry_factor);
    }
}

TEST(ReverbStream, ImpulseArrivesAtTheCombLengths)
{
    // in = 0.015 x reaches the output after one comb and four all-passes
    // (whose direct paths are -1 each) times the wet factor 3: 0.045. Before
    // the shortest all-pass loop closes (1116 + 225) only comb arrivals exist.
    ReverbStream mono(Input(44100, 1, Impulse(3000)), 4000, 0, 0, 0);
    const std::vector<float> y = ReadFrames(mono, 3000, 3000);
    EXPECT_EQ(y[0], 2.0f); // dry x 2
    // Of the eight left combs just 1116, 1188 and 1277 are shorter than 1341; the fourth, 1356,
    // falls outside the loop. The four factors of -1 multiply to +1, so the arrivals are positive.
    for (int i = 1; i < 1341; ++i) {
        if (i == 1116 || i == 1188 || i == 1277)
            EXPECT_FLOAT_EQ(y[size_t(i)], 0.045f) << i;
        else
            ASSERT_EQ(y[size_t(i)], 0.0f) << i;
    }

    // Stereo: a left impulse feeds both sides; the right side's lines are longer.
    ReverbStream stereo(Input(44100, 2, Impulse(3000, 2)), 4000, 0, 0, 0);
    // With reads of 1024 frames the pulse goes in during the first read and arrives during the
    // second, so the lines must carry over between reads.
    const std::vector<float> z = ReadFrames(stereo, 3000, 1024);
    EXPECT_EQ(z[0], 2.0f);
    EXPECT_EQ(z[1], 0.0f);
    EXPECT_FLOAT_EQ(z[1116 * 2], 0.045f);
    // Frame n sits at samples 2n and 2n + 1. The right side is zero at 1116 and the left at 1139,
    // so neither side's lines are heard on the other.
    EXPECT_EQ(z[1116 * 2 + 1], 0.0f);
    EXPECT_FLOAT_EQ(z[1139 * 2 + 1], 0.045f);
    EXPECT_EQ(z[1139 * 2], 0.0f);
    int differ = 0;
    for (size_t i = 1100; i < 3000; ++i)
        differ += z[i * 2] != z[i * 2 + 1];
    EXPECT_GT(differ, 100); // decorrelated sides

    ReverbStream at48(Input(48000, 1, Impulse(1300)), 100, 20, 0, 0);
    const std::vector<float> w = ReadFrames(at48, 1300, 1300);
    for (int i = 1; i < 1214; ++i)
        ASSERT_EQ(w[size_t(i)], 0.0f) << i;
    EXPECT_FLOAT_EQ(w[1214], 0.045f);
}

TEST(ReverbStream, SecondPassOfACombShowsFeedbackAndDamping)
{
    // Frame 2376 is reached only by the second comb's second pass (2 x 1188)
    // and 2377 only by its damping filter's next output: 0.045 x damp2 x f,
    // then 0.045 x damp2 x damp1 x f.
    struct Case
    {
        uint32_t decay;
        uint8_t diffusion;
        double f, damp;
    } cases[] = {{4000, 0, 0.98, 0.0}, {4000, 100, 0.98, 0.4}, {1, 50, 0.70007, 0.2}, {2000, 25, 0.84, 0.1}};
    // Decay 4000 with diffusion 100 gives 0.045 x 0.6 x 0.98 = 0.02646, then 0.4 times that,
    // 0.010584. With diffusion 0 the filter has no memory and frame 2377 must be zero.
    for (const Case& c : cases) {
        ReverbStream s(Input(44100, 1, Impulse(2400)), c.decay, c.diffusion, 0, 0);
        const std::vector<float> y = ReadFrames(s, 2400, 2400);
        EXPECT_NEAR(y[2376], 0.045 * (1 - c.damp) * c.f, 1e-8) << c.decay << " " << int(c.diffusion);
        EXPECT_NEAR(y[2377], 0.045 * (1 - c.damp) * c.damp * c.f, 1e-8) << c.decay << " " << int(c.diffusion);
    }
}

TEST(ReverbStream, SeekRunsUpTo8192FramesOfPreRoll)
{
    // Without damping the filter stores hold nothing over, so after a seek to
    // p the output is that of a fresh stream fed the 8192 frames before p.
    const size_t frames = 30000;
    const std::vector<float> x = Noise(frames * 2, 21);
    // Position 100 has fewer than 8192 frames before it, so its pre-roll starts at frame 0.
    // Position 20000 gets a full one, from frame 11808.
    for (LSoundTime p : {LSoundTime(100), LSoundTime(20000)}) {
        auto* input = new TestBufferSource(44100, 2, x);
        ReverbStream s(LSoundSource(input), 300, 0, -3, -2);
        // Fills the lines with earlier sound; whatever of it outlived the seek would break the
        // exact comparison below.
        ReadFrames(s, 5000, 1000);
        s.Seek(p);
        // The pre-roll is not counted: the position reported is p, not the frame where the
        // pre-roll began.
        EXPECT_EQ(s.GetPosition(), p);
        const std::vector<float> after = ReadFrames(s, 3000, 1000);

        std::vector<float> cut = x;
        const LSoundTime from = std::max<LSoundTime>(p - 8192, 0);
        // Zeroing instead of cutting keeps the frame numbers equal in both streams. The fresh
        // stream's lines hold zeros until frame from, the state the seek has to reproduce.
        std::fill(cut.begin(), cut.begin() + from * 2, 0.0f);
        ReverbStream fresh(Input(44100, 2, cut), 300, 0, -3, -2);
        const std::vector<float> all = ReadFrames(fresh, p + 3000, 4096);
        EXPECT_EQ(after, std::vector<float>(all.begin() + p * 2, all.end())) << p;
    }
}

TEST(ReverbStream, LongReadsAndWideInputs)
{
    // 20000 frames in one call give what reads of 8192 and less give.
    const std::vector<float> x = Noise(20000 * 2, 8);
    ReverbStream one(Input(44100, 2, x), 500, 30, 0, 0);
    std::vector<float> y(x.size());
    // The long read covers 8192 + 8192 + 3616 frames, and the line state has to pass from one part
    // to the next exactly as it does between separate reads.
    one.Read(y.data(), 20000);
    ReverbStream pieces(Input(44100, 2, x), 500, 30, 0, 0);
    EXPECT_EQ(y, ReadFrames(pieces, 20000, 8192));

    // Three channels: the first two as a stereo pair, the third dry, every
    // sample in its own place.
    const std::vector<float> w = Noise(5000 * 3, 9);
    // Holds channels 0 and 1 of w, so the two-channel stream gives the reference for them. If the
    // third channel also fed the lines, the exact comparison would fail.
    std::vector<float> pair;
    for (size_t i = 0; i < 5000; ++i) {
        pair.push_back(w[i * 3]);
        pair.push_back(w[i * 3 + 1]);
    }
    ReverbStream wide(Input(44100, 3, w), 500, 30, 0, -6);
    ReverbStream two(Input(44100, 2, pair), 500, 30, 0, -6);
    const std::vector<float> yw = ReadFrames(wide, 5000, 5000);
    const std::vector<float> y2 = ReadFrames(two, 5000, 5000);
    const float dry = float(2 * std::pow(10.0, -0.3));
    for (size_t i = 0; i < 5000; ++i) {
        ASSERT_EQ(yw[i * 3], y2[i * 2]) << i;
        ASSERT_EQ(yw[i * 3 + 1], y2[i * 2 + 1]) << i;
        ASSERT_FLOAT_EQ(yw[i * 3 + 2], w[i * 3 + 2] * dry) << i;
    }
}

TEST(ReverbProcessObject, ParametersPresetsAndDefaults)
{
    ReverbProcess p;
    EXPECT_EQ(p.GetParamCount(), 4);
    const uint32_t decay = 750;
    const uint8_t diffusion = 64;
    const int8_t wet = -12, dry = 3;
    // SetParam gets the address of the value, so the variable needs the parameter's own type:
    // uint32_t for decay, uint8_t for diffusion, int8_t for the levels.
    p.SetParam(0, &decay);
    p.SetParam(1, &diffusion);
    p.SetParam(2, &wet);
    p.SetParam(3, &dry);
    struct Info
    {
        int32_t kind;
        const char* name;
        const char* unit;
        int32_t lo, hi, current;
    } infos[] = {{0, "Decay", "ms", 1, 4000, 750},
                 {2, "Diffusion", "%", 0, 100, 64},
                 {4, "Wet", "dB", -127, 40, -12},
                 {4, "Dry", "dB", -127, 40, 3}};
    for (int i = 0; i < 4; ++i) {
        LSoundProcessParamInfo info;
        p.GetParamInfo(i, info);
        EXPECT_EQ(info.kind, infos[i].kind);
        EXPECT_STREQ(info.name, infos[i].name);
        EXPECT_STREQ(info.unit, infos[i].unit);
        EXPECT_EQ(info.minimum.As<int32_t>(), infos[i].lo);
        EXPECT_EQ(info.maximum.As<int32_t>(), infos[i].hi);
        EXPECT_EQ(info.current.As<int32_t>(), infos[i].current);
    }

    const char* names[] = {"Living Room", "Bathroom", "Auditorium", "Hangar"};
    const uint32_t decays[] = {50, 250, 500, 1000};
    EXPECT_EQ(p.GetPresetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        char name[kPresetNameSize] = {};
        p.GetPresetName(i, name);
        EXPECT_STREQ(name, names[i]);
        // The levels are moved off zero first, so the zeros below show that a preset writes them
        // too.
        p.wet = -20;
        p.dry = -20;
        p.ApplyPreset(i);
        EXPECT_EQ(p.decay, decays[i]);
        EXPECT_EQ(p.diffusion, 50);
        EXPECT_EQ(p.wet, 0);
        EXPECT_EQ(p.dry, 0);
        p.wet = 12; // not compared
        EXPECT_EQ(p.FindMatchingPreset(), i);
    }
    char name[kPresetNameSize] = {};
    p.GetPresetName(4, name);
    EXPECT_STREQ(name, "Error");
    // After the loop p holds the last preset, decay 1000 and diffusion 50. One step of diffusion
    // is enough to lose the match; no nearest preset is offered.
    p.diffusion = 51;
    EXPECT_EQ(p.FindMatchingPreset(), kNoMatchingPreset);

    p.bypass = 1;
    // The unique_ptr takes over the new object. The four parameters come across but bypass does
    // not: the copy has 0 where p has 1.
    std::unique_ptr<ReverbProcess> copy(static_cast<ReverbProcess*>(p.Clone()));
    EXPECT_EQ(copy->decay, 1000u);
    EXPECT_EQ(copy->diffusion, 51);
    EXPECT_EQ(copy->wet, 12);
    EXPECT_EQ(copy->dry, 0);
    EXPECT_EQ(copy->bypass, 0);
    p.SetDefaults();
    EXPECT_EQ(p.decay, 100u);
    EXPECT_EQ(p.diffusion, 20);
    EXPECT_EQ(p.wet, 0);
    EXPECT_EQ(p.dry, 0);
}

TEST_F(ReverbChunks, LevelsAreStoredAsFactors)
{
    ReverbProcess p;
    p.decay = 1234;
    p.diffusion = 77;
    p.wet = -6;
    // A level of -127 is stored as exactly 0, although the stream plays it as a very faint
    // 10^-6.35.
    p.dry = -127;
    Write("r", [&](LSDFWriter& w) { p.WriteSettings(w); });
    EXPECT_EQ(Bytes("r"),
              sdf::File(sdf::Header() + sdf::UInt32(8193, 1234) + sdf::UInt32(8194, 77) +
                        sdf::Float(8197, float(std::pow(10.0, -6 / 20.0))) + sdf::Float(8198, 0.0f)));

    // Factors return through 20 log10, held within -127 and 127: 0.5 is -6.02 and gives -6, while
    // 1e-7 would be -140. In fixed point 1 << 24 is 1.0, and 0xFF000000 read as signed is -1.0,
    // hence off.
    struct Case
    {
        const char* what;
        std::string body;
        uint32_t decay;
        uint8_t diffusion;
        int8_t wet, dry;
    } cases[] = {
        {"factors 1.0 and 0.5", sdf::Float(8197, 1.0f) + sdf::Float(8198, 0.5f), 9, 9, 0, -6},
        {"factors 0 and below", sdf::Float(8197, 0.0f) + sdf::Float(8198, -2.0f), 9, 9, -127, -127},
        {"large and tiny factors", sdf::Float(8197, 1e10f) + sdf::Float(8198, 1e-7f), 9, 9, 127, -127},
        {"diffusion keeps its low byte", sdf::UInt32(8194, 0x1234), 9, 0x34, 9, 9},
        {"a short diffusion is 0, a short decay is kept", sdf::Raw(8194, "\x05") + sdf::Raw(8193, "\x05\x00"),
         9, 0, 9, 9},
        {"older fixed-point levels", sdf::UInt32(8195, 1u << 24) + sdf::UInt32(8196, 1u << 23), 9, 9, 0, -6},
        {"a short fixed-point level is off", sdf::Raw(8195, "\x01"), 9, 9, -127, 9},
        {"a negative fixed-point level is off", sdf::UInt32(8196, 0xFF000000u), 9, 9, 9, -127},
    };
    for (const Case& c : cases) {
        Put("b", sdf::File(sdf::Container(4096, c.body)));
        ReverbProcess back;
        // 9 is not a default of these fields, so one that still holds 9 after the read was left
        // alone by the chunks.
        back.decay = 9;
        back.diffusion = 9;
        back.wet = 9;
        back.dry = 9;
        Read("b", [&](LSDFReader& r, LSDFChunkIterator& it) { back.ReadSettings(r, it.Current()); });
        EXPECT_EQ(back.decay, c.decay) << c.what;
        EXPECT_EQ(back.diffusion, c.diffusion) << c.what;
        EXPECT_EQ(back.wet, c.wet) << c.what;
        EXPECT_EQ(back.dry, c.dry) << c.what;
    }
}

TEST_F(ReverbChunks, LegacyValuesAreWholeAmplitudes)
{
    // Amplitudes become dB to the nearest whole number: 2 is 6.02 and gives 6, 3 is 9.54 and gives
    // 10. In the third case the levels repeat the raw 3 of the diffusion, so their 10 is a
    // converted level and not the decay.
    struct Case
    {
        const char* what;
        std::string chunks;
        uint32_t decay;
        uint8_t diffusion;
        int8_t wet, dry;
    } cases[] = {
        {"all four", sdf::UInt32(1, 500) + sdf::UInt32(2, 0x150) + sdf::UInt32(3, 1) + sdf::UInt32(4, 2), 500,
         0x50, 0, 6},
        {"off when not above 0",
         sdf::UInt32(1, 500) + sdf::UInt32(2, 40) + sdf::UInt32(3, 0) + sdf::UInt32(4, 0xFFFFFFFFu), 500, 40,
         -127, -127},
        {"missing values repeat the one before", sdf::UInt32(1, 10) + sdf::UInt32(2, 3), 10, 3, 10, 10},
        {"a short first value is 0", sdf::Raw(1, "\x01") + sdf::Raw(2, ""), 0, 0, -127, -127},
    };
    for (const Case& c : cases) {
        Put("p", sdf::File(c.chunks));
        ReverbProcess p;
        Read("p", [&](LSDFReader& r, LSDFChunkIterator& it) { p.ReadSettingsPositional(r, it); });
        EXPECT_EQ(p.decay, c.decay) << c.what;
        EXPECT_EQ(p.diffusion, c.diffusion) << c.what;
        EXPECT_EQ(p.wet, c.wet) << c.what;
        EXPECT_EQ(p.dry, c.dry) << c.what;
    }
}

} // namespace
