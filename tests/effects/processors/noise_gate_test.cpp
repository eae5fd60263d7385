// The Noise Gate: its per-read decision on the block peak in whole dB, hold
// counter, release and attack steps of 64 frames, the read-size dependence,
// parameters, presets and chunks (assembled by hand from the file format).

#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/noise_gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using NoiseGateChunks = EffectFiles;

// Turns a level in dB into the linear factor samples are multiplied by: Db(-20) is 0.1 and Db(-40)
// is 0.01. The power is taken in double and rounded to float once, so inputs and expected values
// built from it agree exactly.
float Db(double db)
{
    return float(std::pow(10.0, db / 20.0));
}

// Builds the gate the way the effect does, through CreateStream. The process object is local and
// gone when this returns, so the stream has to carry its own settings. Samples are interleaved
// when ch is 2.
LSoundSource GateOver(const NoiseGateValues& v, std::vector<float> x, int32_t rate = 44100, uint8_t ch = 1)
{
    NoiseGateFilterProcess p;
    p.values = v;
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(rate, ch, std::move(x), 1.0f)));
    return out;
}

std::vector<float> Constant(size_t n, float v)
{
    return std::vector<float>(n, v);
}

TEST(NoiseGate, BlockLevelInWholeDecibels)
{
    // Levels round to the nearest whole dB rather than being cut off: 0.9 is -0.92 dB and gives
    // -1, while -30.4 gives -30. Results stay within -127 to 127, so silence and 1e-7 (-140 dB)
    // both read -127, and 1e9 (180 dB) reads 127.
    struct Case
    {
        float peak;
        int level;
    } cases[] = {
        {1.0f, 0},  {0.5f, -6},  {2.0f, 6},         {0.9f, -1},         {Db(-30.4), -30},
        {0.0f, -127}, {1e-7f, -127}, {Db(-126.6), -127}, {Db(-125.9), -126}, {1e9f, 127},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoiseGateStream::BlockLevel(c.peak), c.level) << c.peak;
}

TEST(NoiseGate, DefaultGateClosesAfterTheHoldCountedInReadBlocks)
{
    // A -40 dBFS sine stays under -30 dB: 200 ms (8820 frames) of reads pass,
    // then the gate shuts at once. The hold counts whole reads.
    struct Case
    {
        LSoundTime piece;
        // Frames that come through unchanged. The read that reaches 8820 quiet frames is itself
        // muted from its first frame: with 1024 a read, eight reads (8192) pass and the ninth
        // would reach 9216. With 4410 the second read lands exactly on 8820 and is muted, and one
        // read of 8820 lets nothing through.
        LSoundTime kept;
    } cases[] = {{1024, 8192}, {4410, 4410}, {8820, 0}, {100, 8800}};
    const std::vector<float> x = Sine(1000.0, 44100.0, 30000, Db(-40));
    for (const Case& c : cases) {
        LSoundSource s = GateOver(NoiseGateValues{}, x);
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        const std::vector<float> y = ReadFrames(*s, 30000, c.piece);
        // Held frames are compared exactly, since the gate hands them on without multiplying them.
        for (LSoundTime i = 0; i < c.kept; ++i)
            ASSERT_EQ(y[i], x[i]) << "piece " << c.piece << " frame " << i;
        for (LSoundTime i = c.kept; i < 30000; ++i)
            ASSERT_EQ(y[i], 0.0f) << "piece " << c.piece << " frame " << i;
    }
}

// Recomputes the gain by hand, run by run, and compares it with the stream first while closing and
// then while opening.
TEST(NoiseGate, ReleaseAndAttackMoveInStepsOfSixtyFourFrames)
{
    // 100 ms at 44100 Hz is 4410 frames: steps of (1 - a) / 68.
    struct Case
    {
        int attenuation;
        // The last case has a release of 1 ms, which is 44 frames and so shorter than one run, and
        // an attack of 50 ms, which is 2205 frames or 34 whole runs.
        uint32_t release, attack;
    } cases[] = {{-127, 100, 100}, {-6, 100, 100}, {-127, 100, 0}, {-20, 1, 50}};
    for (const Case& c : cases) {
        NoiseGateValues v;
        // Without a hold the gate starts to close in the very first read, so the release can be
        // checked from frame 0.
        v.hold = 0;
        v.release = c.release;
        v.attack = c.attack;
        v.attenuation = LdB<signed char>(static_cast<signed char>(c.attenuation));
        // An attenuation of -127 stands for complete silence, so the floor is exactly 0 and not
        // the tiny factor 10^(-127/20).
        const float a = c.attenuation == -127 ? 0.0f : Db(c.attenuation);
        auto frames = [](uint32_t ms) { return LSoundTime(ms) * 44100 / 1000; };
        auto step = [&](uint32_t ms) {
            // Whole runs only: 4410 / 64 gives 68 and the remainder is dropped. A time under 64
            // frames would make the divisor 0, so the gain then covers the full distance 1 - a in
            // a single step.
            return frames(ms) >= 64 ? (1.0f - a) / float(frames(ms) / 64) : 1.0f - a;
        };
        const float quiet = Db(-40), loud = Db(-10);
        // Ten full runs of quiet, followed by 200 loud frames, which make three full runs and a
        // rest of 8.
        std::vector<float> x = Constant(640, quiet);
        const std::vector<float> up = Constant(200, loud);
        x.insert(x.end(), up.begin(), up.end());
        LSoundSource s = GateOver(v, x);
        // The step sizes and the current gain are read from the concrete stream class, so the
        // tests cast down from the source.
        auto* gate = dynamic_cast<NoiseGateStream*>(s.Get());
        ASSERT_NE(gate, nullptr);
        EXPECT_FLOAT_EQ(gate->ReleaseStep(), step(c.release)) << c.attenuation;
        EXPECT_FLOAT_EQ(gate->AttackStep(), step(c.attack)) << c.attenuation;

        std::vector<float> y(640);
        // The quiet and the loud part need separate reads, because the level is judged once per
        // read. A single read of 840 frames would have a peak of -10 dB and never close.
        s->Read(y.data(), 640);
        float g = 1.0f;
        for (int run = 0; run < 10; ++run) {
            // The step comes before the run is scaled, so with a floor of 0 and 68 steps the first
            // 64 frames are already at 67/68. The max keeps the gain from falling below the floor.
            g = std::max(a, g - step(c.release));
            for (int i = 0; i < 64; ++i)
                ASSERT_FLOAT_EQ(y[run * 64 + i], quiet * g) << c.attenuation << " run " << run;
        }
        // Above the threshold: the gain climbs back, 64 frames at a time.
        std::vector<float> z(200);
        s->Read(z.data(), 200);
        for (int run = 0; run < 4; ++run) {
            // The min matters for an attack of 0: the step is then 1.0, and a gain of 58/68 would
            // overshoot without it.
            g = std::min(1.0f, g + step(c.attack));
            // The last run covers frames 192 to 199 only, yet it still takes a full step.
            for (int i = run * 64; i < std::min(200, run * 64 + 64); ++i)
                ASSERT_FLOAT_EQ(z[i], loud * g) << c.attenuation << " attack run " << run;
        }
    }
}

TEST(NoiseGate, HoldPassesSamplesUnchangedEvenBelowFullGain)
{
    NoiseGateValues v;
    v.hold = 10;    // 441 frames
    v.release = 0;  // shuts at once
    v.attack = 100; // steps of 1/68
    std::vector<float> x = Constant(441, Db(-40));
    // Two runs of loud samples, enough for two attack steps and no more, so the gain is still far
    // below 1 when the quiet part begins.
    const std::vector<float> loud = Constant(128, Db(-10));
    const std::vector<float> quiet = Constant(64, Db(-40));
    x.insert(x.end(), loud.begin(), loud.end());
    x.insert(x.end(), quiet.begin(), quiet.end());
    LSoundSource s = GateOver(v, x);
    auto* gate = dynamic_cast<NoiseGateStream*>(s.Get());
    std::vector<float> y(441);
    s->Read(y.data(), 441); // the hold is used up by this read: shut
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_EQ(y[440], 0.0f);
    std::vector<float> z(128);
    s->Read(z.data(), 128);
    // The first run plays at 1/68 and the second at 2/68, which is also where the gain stays after
    // the read.
    EXPECT_FLOAT_EQ(z[0], Db(-10) / 68.0f);
    EXPECT_FLOAT_EQ(z[127], Db(-10) * 2.0f / 68.0f);
    EXPECT_FLOAT_EQ(gate->Gain(), 2.0f / 68.0f);
    // Quiet again, the hold runs anew: unchanged although the gain is low.
    std::vector<float> q(64);
    s->Read(q.data(), 64);
    // 64 quiet frames are fewer than the 441 of the new hold, so they come out bit for bit, not
    // scaled by 2/68. The loud read before is what restarted the count.
    EXPECT_EQ(q, quiet);
}

TEST(NoiseGate, ThresholdAtSilenceCountsOnlySilentBlocks)
{
    NoiseGateValues v;
    // The lowest level a block can have is -127, so a block closes the gate here only when its
    // level equals the threshold. That shows the comparison counts equality as quiet.
    v.threshold = LdB<signed char>(-127);
    v.hold = 0;
    struct Case
    {
        float level;
        // Rounding decides the middle cases: -126.6 dB becomes -127 and closes, while -126 dB
        // stays one step above the threshold.
        bool closes;
    } cases[] = {{0.0f, true}, {Db(-140), true}, {Db(-126.6), true}, {Db(-126), false}, {Db(-60), false}};
    for (const Case& c : cases) {
        std::vector<float> x = Constant(64, c.level);
        x[10] = c.level == 0.0f ? 0.0f : -c.level; // the peak is a magnitude
        LSoundSource s = GateOver(v, x);
        std::vector<float> y(64);
        s->Read(y.data(), 64);
        auto* gate = dynamic_cast<NoiseGateStream*>(s.Get());
        // With no hold and the default release of 0, one quiet read is enough to bring the gain
        // all the way to 0.
        EXPECT_EQ(gate->Gain() == 0.0f, c.closes) << c.level;
        if (!c.closes) {
            EXPECT_EQ(y, x) << c.level;
        }
    }
}

TEST(NoiseGate, SeekKeepsGainAndHold)
{
    NoiseGateValues v; // hold 200 ms
    const std::vector<float> x = Constant(20000, Db(-40));
    LSoundSource s = GateOver(v, x);
    std::vector<float> y(10000);
    s->Read(y.data(), 10000); // past the hold: shut
    // Moving back to the start neither reopens the gate nor restarts the hold. If it did, the next
    // 100 frames would pass, as they are far fewer than 8820.
    s->Seek(0);
    EXPECT_EQ(s->GetPosition(), 0);
    s->Read(y.data(), 100);
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_EQ(y[99], 0.0f);
    // A new stream starts open.
    LSoundSource fresh = GateOver(v, x);
    // The same 100 frames pass in a new stream, which shows that the silence above came from kept
    // state and not from the input.
    fresh->Read(y.data(), 100);
    EXPECT_EQ(y[0], Db(-40));
}

TEST(NoiseGate, StereoUsesThePeakOverBothChannels)
{
    NoiseGateValues v;
    v.hold = 0;
    std::vector<float> x(2 * 64, Db(-40));
    // Index 1 is the right sample of frame 0. One loud sample in one channel keeps both channels
    // open for the whole block; judged by the left channel at -40 dB alone, the gate would shut,
    // since the hold is 0.
    x[1] = Db(-10); // the right channel is loud
    LSoundSource s = GateOver(v, x, 44100, 2);
    std::vector<float> y(128);
    // The count passed to Read is in frames, so 64 fills all 128 floats.
    s->Read(y.data(), 64);
    EXPECT_EQ(y, x);
}

TEST(NoiseGate, StreamStatusForBadInputs)
{
    NoiseGateFilterProcess p;
    LSoundSource out;
    auto* failed = new TestBufferSource(44100, 1, {0.5f});
    failed->FailWith(kStreamCannotOpen);
    p.CreateStream(out, LSoundSource(failed));
    // The gate reports its own status for a broken input and does not pass on kStreamCannotOpen.
    EXPECT_EQ(out->GetStatus(), kStreamInputMissing);
    p.CreateStream(out, LSoundSource(new TestBufferSource(0, 1, {0.5f})));
    EXPECT_NE(out->GetStatus(), kStreamOk);
    // Filled with ones so that the 0 found afterwards must have been written by Read: a stream in
    // a failed state delivers silence and does not leave the buffer as it was.
    float b[2] = {1, 1};
    out->Read(b, 2);
    EXPECT_EQ(b[0], 0.0f);
}

TEST(NoiseGate, ParametersPresetsAndClone)
{
    // Id 30 must keep leading to the gate in the registry. The caller owns the object it gets
    // back, hence the unique_ptr.
    std::unique_ptr<LSoundProcess> made(CreateSoundProcess(30));
    auto* p = dynamic_cast<NoiseGateProcess*>(made.get());
    ASSERT_NE(p, nullptr);
    char name[260];
    p->GetName(name, sizeof name);
    EXPECT_STREQ(name, "Noise Gate");
    EXPECT_EQ(p->GetParamCount(), 5);
    struct Row
    {
        const char* name;
        const char* unit;
        // The dB rows have kind 4 and the millisecond rows kind 0. Limits and current values are
        // read as 32-bit integers even for the levels, which the settings keep in a signed char.
        int32_t kind, min, max, current;
    } rows[] = {{"Threshold", "dB", 4, -127, 12, -30},
                {"Hold", "ms", 0, 0, 5000, 200},
                {"Release", "ms", 0, 0, 5000, 0},
                {"Attack", "ms", 0, 0, 5000, 0},
                {"Attenuate", "dB", 4, -127, 0, -127}};
    for (int i = 0; i < 5; ++i) {
        LSoundProcessParamInfo info;
        p->GetParamInfo(i, info);
        EXPECT_STREQ(info.name, rows[i].name);
        EXPECT_STREQ(info.unit, rows[i].unit);
        EXPECT_EQ(info.kind, rows[i].kind);
        EXPECT_EQ(info.minimum.As<int32_t>(), rows[i].min) << rows[i].name;
        EXPECT_EQ(info.maximum.As<int32_t>(), rows[i].max) << rows[i].name;
        EXPECT_EQ(info.current.As<int32_t>(), rows[i].current) << rows[i].name;
    }
    LSoundProcessParamInfo untouched;
    // A marker value: an index past the last parameter must leave the caller's structure alone.
    untouched.kind = 99;
    p->GetParamInfo(5, untouched);
    EXPECT_EQ(untouched.kind, 99);

    EXPECT_EQ(p->GetPresetCount(), 1);
    p->GetPresetName(0, name);
    EXPECT_STREQ(name, "Default");
    // The buffer still holds "Default" from the call before, so an unknown preset index has to
    // write an empty string over it.
    p->GetPresetName(1, name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(p->FindMatchingPreset(), 0);

    // SetParam takes a pointer to a 32-bit value, signed for the two levels and unsigned for the
    // times.
    const int32_t threshold = -45, attenuation = -12;
    const uint32_t hold = 10, release = 300, attack = 40;
    p->SetParam(0, &threshold);
    p->SetParam(1, &hold);
    p->SetParam(2, &release);
    p->SetParam(3, &attack);
    p->SetParam(4, &attenuation);
    // No parameter has index 7. The call is ignored, and the threshold, release and attenuation
    // checked on the copy are still those set above.
    p->SetParam(7, &hold);
    EXPECT_EQ(p->FindMatchingPreset(), kNoMatchingPreset);
    // Both fields get values other than 0 so the checks on the copy mean something: Clone takes
    // over the settings but starts with bypass and value at 0.
    p->bypass = 1;
    p->value = 9;
    std::unique_ptr<LSoundProcess> c(p->Clone());
    auto* copy = dynamic_cast<NoiseGateProcess*>(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->values, p->values);
    EXPECT_EQ(copy->values.threshold.value, -45);
    EXPECT_EQ(copy->values.release, 300u);
    EXPECT_EQ(copy->values.attenuation.value, -12);
    EXPECT_EQ(copy->bypass, 0);
    EXPECT_EQ(copy->value, 0u);
    // Resetting the original must not reach the copy, whose own settings are used for the stream
    // below.
    p->ApplyPreset(0);
    EXPECT_EQ(p->values, NoiseGateValues{});

    // The effect's stream is the gate with the same values.
    LSoundSource out;
    copy->CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, Constant(10, 0.1f))));
    auto* gate = dynamic_cast<NoiseGateStream*>(out.Get());
    ASSERT_NE(gate, nullptr);
    // 10 ms at 44100 Hz is 441 frames, the hold set before cloning.
    EXPECT_EQ(gate->HoldFrames(), 441);
}

TEST_F(NoiseGateChunks, WrittenInOrderAndReadInEveryForm)
{
    NoiseGateProcess p;
    Write("a", [&](LSDFWriter& w) { p.WriteSettings(w); });
    // The byte order is fixed: threshold, hold, release, attack, attenuation, though the ids do
    // not rise in that order. Levels are stored as linear amplitudes, so the default attenuation
    // of -127 is written as 0.0.
    EXPECT_EQ(Bytes("a"), sdf::File(sdf::Header(0, 0) + sdf::Float(8194, Db(-30)) + sdf::UInt32(8197, 200) +
                                    sdf::UInt32(8198, 0) + sdf::UInt32(8199, 0) + sdf::Float(8196, 0.0f)));

    // Chunks are found by id, so their order is free. The older ids 8193 and 8195 hold integers
    // with 16777216 as full scale: 8388608 is 0.5, or -6 dB.
    struct Case
    {
        const char* what;
        std::string body;
        int threshold;
        uint32_t hold, release, attack;
        int attenuation;
    } cases[] = {
        {"any order", sdf::Float(8196, Db(-20)) + sdf::UInt32(8199, 5) + sdf::Float(8194, Db(-50)) +
                          sdf::UInt32(8198, 70) + sdf::UInt32(8197, 30),
         -50, 30, 70, 5, -20},
        {"older fixed-point amplitudes", sdf::UInt32(8193, 8388608) + sdf::UInt32(8195, 16777216), -6, 200, 0, 0,
         0},
        {"unknown ids skipped", sdf::UInt32(8200, 1) + sdf::Float(8192, 1.0f), -30, 200, 0, 0, -127},
    };
    for (const Case& c : cases) {
        Put("b", sdf::File(sdf::Container(1, c.body)));
        // A new object for each case, so a setting whose chunk is absent shows its default, such
        // as the hold of 200.
        NoiseGateProcess back;
        Read("b", [&](LSDFReader& r, LSDFChunkIterator& it) { back.ReadSettings(r, it.Current()); });
        EXPECT_EQ(back.values.threshold.value, c.threshold) << c.what;
        EXPECT_EQ(back.values.hold, c.hold) << c.what;
        EXPECT_EQ(back.values.release, c.release) << c.what;
        EXPECT_EQ(back.values.attack, c.attack) << c.what;
        EXPECT_EQ(back.values.attenuation.value, c.attenuation) << c.what;
    }

    // Round trip through the registry's object.
    NoiseGateProcess q;
    // All five values differ, so two fields swapped in writing or reading would show. The levels
    // pass through linear amplitude and must round back to the same whole dB.
    q.values = {LdB<signed char>(-41), 7, 8, 9, LdB<signed char>(-3)};
    Write("c", [&](LSDFWriter& w) {
        // WriteSettings emits bare chunks, while ReadSettings is given one chunk and looks inside
        // it, so the writer has to put the container around them.
        w.BeginContainer(1);
        q.WriteSettings(w);
        w.EndContainer(1);
    });
    NoiseGateProcess r;
    Read("c", [&](LSDFReader& rd, LSDFChunkIterator& it) { r.ReadSettings(rd, it.Current()); });
    EXPECT_EQ(r.values, q.values);
}

TEST_F(NoiseGateChunks, LegacyRunOfFiveChunks)
{
    // The integer reader keeps its last value when a chunk is under four bytes, starting from 0.
    // After a hold of 11, a one-byte release therefore reads 11; an empty hold and a two-byte
    // release both read 0.
    struct Case
    {
        const char* what;
        std::string run;
        int threshold;
        uint32_t hold, release, attack;
        int attenuation;
    } cases[] = {
        {"all five", sdf::Float(1, Db(-24)) + sdf::UInt32(2, 11) + sdf::UInt32(3, 22) + sdf::UInt32(4, 33) +
                         sdf::Float(5, Db(-9)),
         -24, 11, 22, 33, -9},
        {"a short release keeps the hold", sdf::Float(1, Db(-24)) + sdf::UInt32(2, 11) + sdf::Raw(3, "\x01") +
                                               sdf::UInt32(4, 33) + sdf::Float(5, Db(-9)),
         -24, 11, 11, 33, -9},
        {"a short hold reads 0", sdf::Float(1, Db(-24)) + sdf::Raw(2, "") + sdf::Raw(3, "ab") +
                                     sdf::UInt32(4, 33) + sdf::Float(5, Db(-9)),
         -24, 0, 0, 33, -9},
        {"a run that ends early leaves the rest", sdf::Float(1, Db(-24)) + sdf::UInt32(2, 11), -24, 11, 5, 6, -1},
    };
    for (const Case& c : cases) {
        Put("p", sdf::File(c.run));
        NoiseGateProcess p;
        // Values other than the defaults, so the run that stops after two chunks shows that
        // release, attack and attenuation are left as they were.
        p.values.release = 5;
        p.values.attack = 6;
        p.values.attenuation = LdB<signed char>(-1);
        // The reader gets the iterator itself and not one chunk, since the settings are spread
        // over several chunks in a row with no container around them.
        Read("p", [&](LSDFReader& r, LSDFChunkIterator& it) { p.ReadSettingsPositional(r, it); });
        EXPECT_EQ(p.values.threshold.value, c.threshold) << c.what;
        EXPECT_EQ(p.values.hold, c.hold) << c.what;
        EXPECT_EQ(p.values.release, c.release) << c.what;
        EXPECT_EQ(p.values.attack, c.attack) << c.what;
        EXPECT_EQ(p.values.attenuation.value, c.attenuation) << c.what;
    }
}

} // namespace
