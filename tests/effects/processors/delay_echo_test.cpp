// Delay and Echo: impulse responses from the delay-line formulas, the frame
// arithmetic, edge settings, parameters, presets and chunks.

#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/delay_echo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using DelayEchoChunks = EffectFiles;

// Samples are interleaved and the position counts frames: frame 10 of channel 1 in stereo lands at
// index 21. The frame must lie below the frame count and the channel below the channel count, as
// neither is checked.
std::vector<float> Impulse(size_t frames, uint8_t channels, size_t at = 0, uint8_t channel = 0)
{
    std::vector<float> x(frames * channels, 0.0f);
    x[at * channels + channel] = 1.0f;
    return x;
}

// Both the length and the piece size are in frames, so the interleaved sample count is divided by
// the channels. A new stream per call means that each run starts with an empty delay line.
std::vector<float> Process(LSoundProcess& p, int32_t rate, uint8_t channels, const std::vector<float>& x,
                           LSoundTime piece)
{
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(rate, channels, x)));
    EXPECT_EQ(out->GetStatus(), kStreamOk);
    return ReadFrames(*out, LSoundTime(x.size() / channels), piece);
}

// Every non-zero sample as {index, value}.
std::vector<std::pair<size_t, float>> NonZero(const std::vector<float>& y)
{
    // Indexes count interleaved samples, so in stereo an even index is the left channel and an odd
    // one the right. The test against zero is exact: a tiny residue in a sample meant to be silent
    // shows up as an extra pulse.
    std::vector<std::pair<size_t, float>> out;
    for (size_t i = 0; i < y.size(); ++i)
        if (y[i] != 0.0f)
            out.emplace_back(i, y[i]);
    return out;
}

using Pulses = std::vector<std::pair<size_t, float>>;

TEST(EchoStream, ImpulseDecaysByTheGainEveryDelay)
{
    // Powers of one half are exact in a float, which allows the pulses to be compared for
    // equality. Reading 7 frames at a time puts the 80-frame delay in the middle of blocks.
    EchoProcess echo;
    echo.gain = 50;
    echo.time = 10;
    // 10 ms at 8000 Hz is 80 frames; y = x + 0.5 y[-80].
    EXPECT_EQ(NonZero(Process(echo, 8000, 1, Impulse(400, 1), 7)),
              (Pulses{{0, 1.0f}, {80, 0.5f}, {160, 0.25f}, {240, 0.125f}, {320, 0.0625f}}));

    // Stereo: each channel meets only its own past.
    std::vector<float> x = Impulse(300, 2, 0, 0);
    // Frame 10 on the right is index 21, and 80 frames are 160 samples, so its repeats fall at
    // 181, 341 and 501. The negative sign would reveal any leak between the channels. The next
    // pair, at 640 and 661, lies past the 600 samples read.
    x[10 * 2 + 1] = -1.0f;
    EXPECT_EQ(NonZero(Process(echo, 8000, 2, x, 64)), (Pulses{{0, 1.0f},
                                                              {21, -1.0f},
                                                              {160, 0.5f},
                                                              {181, -0.5f},
                                                              {320, 0.25f},
                                                              {341, -0.25f},
                                                              {480, 0.125f},
                                                              {501, -0.125f}}));
}

TEST(EchoStream, GainIsHeldBelowOneSoRepeatsAlwaysDie)
{
    // The percentage becomes a factor held within 0.01 and 0.99. Without the upper bound, 250 %
    // would multiply the feedback by 2.5 on each pass and the output would grow without end.
    struct Case
    {
        int32_t gain;
        float held;
    } cases[] = {{50, 0.5f}, {99, 0.99f}, {100, 0.99f}, {250, 0.99f}, {0, 0.01f}, {-40, 0.01f}};
    for (const Case& c : cases)
        EXPECT_EQ(EchoStream(LSoundSource(), c.gain, 10).Gain(), c.held) << c.gain;

    // A stored gain of 100 % over 2000 repeats: still finite and falling as 0.99^k.
    EchoProcess echo;
    // The process keeps the 100 as given; the limit of 0.99 is applied in the stream.
    echo.gain = 100;
    echo.time = 1;
    // One millisecond at 20000 Hz is 20 frames, so repeat 2000 begins at index 40000 and the extra
    // frame makes that index exist.
    const LSoundTime frames = 20 * 2000 + 1;
    // The noise is exactly as long as the delay, so successive repeats meet without overlapping.
    // Sample 20 * k is then the first input sample times 0.99 to the power k, with nothing added
    // from its neighbours.
    std::vector<float> x = Noise(20, 3);
    x.resize(size_t(frames), 0.0f);
    const std::vector<float> y = Process(echo, 20000, 1, x, 4096);
    for (float v : y)
        ASSERT_TRUE(std::isfinite(v));
    // The tolerance shrinks with the expected value. At repeat 2000 that value is about 2e-9, and
    // a fixed tolerance would accept silence just as well.
    for (int k : {1, 10, 500, 2000})
        EXPECT_NEAR(y[size_t(20 * k)] / x[0], std::pow(0.99, k), 2e-4 * std::pow(0.99, k)) << k;
}

TEST(EchoStream, RingIsTheDelayAndAtLeastTwentySamples)
{
    // The ring holds rate * time / 1000 frames times the channels: 1000 ms of stereo at 44100 Hz
    // takes 88200 samples. One millisecond at 8000 Hz needs 8 and is raised to 20. The time is
    // first held within 1 to 4000 ms, so 0 gives 48 samples at 48000 Hz and 99999 gives 192000.
    struct Case
    {
        int32_t rate;
        uint8_t channels;
        int64_t time;
        int64_t ring;
    } cases[] = {
        {44100, 2, 1000, 88200}, {44100, 1, 1500, 66150}, {8000, 1, 1, 20},
        {8000, 2, 2, 32},        {48000, 1, 0, 48},       {48000, 1, 99999, 192000},
    };
    for (const Case& c : cases) {
        // A single silent frame is enough, since the ring length depends on the rate and the
        // channels but not on the audio.
        LSoundSource in(new TestBufferSource(c.rate, c.channels, std::vector<float>(c.channels, 0.0f)));
        EXPECT_EQ(EchoStream(in, 50, c.time).RingLength(), c.ring) << c.rate << " " << c.time;
    }
}

TEST(DelayStream, FramesTapsAndRing)
{
    // The delay D is in interleaved samples and the ring has room for D times the repeats, but at
    // least 20 samples: 8 * 2 = 16 becomes 20. Tap k has the gain to the power k, so 20 % gives
    // 0.2 and then 0.04. In the last row 300 % is held to 1, no repeats to one and 9000 ms to
    // 4000, which is 32000 samples.
    struct Case
    {
        int32_t rate;
        uint8_t channels;
        int32_t gain, repeats;
        int64_t time;
        int64_t delay, ring; // interleaved samples
        std::vector<float> taps;
    } cases[] = {
        {44100, 2, 50, 3, 1000, 88200, 264600, {0.5f, 0.25f, 0.125f}},
        {44100, 1, 100, 1, 1500, 66150, 66150, {1.0f}},
        {8000, 1, 20, 2, 1, 8, 20, {0.2f, 0.04f}},
        // Held within 1..100 %, 1..5 repeats and 1..4000 ms.
        {8000, 1, 0, 9, -1, 8, 40, {0.01f, 1e-4f, 1e-6f, 1e-8f, 1e-10f}},
        {8000, 1, 300, 0, 9000, 32000, 32000, {1.0f}},
    };
    for (const Case& c : cases) {
        LSoundSource in(new TestBufferSource(c.rate, c.channels, std::vector<float>(c.channels, 0.0f)));
        DelayStream s(in, c.gain, c.repeats, c.time);
        EXPECT_EQ(s.DelaySamples(), c.delay) << c.time;
        EXPECT_EQ(s.RingLength(), c.ring) << c.time;
        ASSERT_EQ(s.ActiveTaps(), int32_t(c.taps.size())) << c.time;
        // Taps are numbered from 1, because tap 0 would be the dry signal.
        for (size_t k = 0; k < c.taps.size(); ++k)
            EXPECT_FLOAT_EQ(s.TapGain(int32_t(k + 1)), c.taps[k]) << c.time << " tap " << k + 1;
    }
}

TEST(DelayStream, RefusedRingFallsBackToTwentySamples)
{
    // 4000 ms at two billion frames a second: no ring of D x R is granted.
    const std::vector<float> x = Noise(64, 12);
    // D is 2000000000 * 4 = 8000000000 samples, beyond 32 bits, and five repeats would need
    // 40000000000 floats. The delay keeps reporting the true D while its ring shrinks, so no tap
    // fits and the input passes through unchanged.
    LSoundSource in(new TestBufferSource(2000000000, 1, x));
    DelayStream delay(in, 50, 5, 4000);
    EXPECT_EQ(delay.DelaySamples(), 8000000000LL);
    EXPECT_EQ(delay.RingLength(), 20);
    EXPECT_EQ(delay.ActiveTaps(), 0); // 20 / D taps fit
    EXPECT_EQ(ReadFrames(delay, 64, 10), x);

    // The delay has already read 64 frames from this source, so it is rewound before the echo
    // reads the same noise.
    in->Seek(0);
    EchoStream echo(in, 50, 4000);
    EXPECT_EQ(echo.RingLength(), 20);
    // The echo then comes back after 20 samples.
    const std::vector<float> y = ReadFrames(echo, 64, 64);
    for (size_t i = 20; i < 64; ++i)
        ASSERT_FLOAT_EQ(y[i], x[i] + 0.5f * y[i - 20]) << i;
}

TEST(DelayStream, RepeatsOfTheDryInputOnlyAndLongerThanABlock)
{
    // 1000 ms at 44100 Hz in stereo read in blocks of 4096: the delay spans
    // many blocks; the right channel stays silent.
    DelayProcess delay;
    // The five seconds of input leave room after the third repeat at 264600, so a fourth one at
    // 352800 would be noticed. The indexes are all even, which is the left channel.
    delay.gain = 50;
    delay.repeats = 3;
    delay.time = 1000;
    const std::vector<float> y = Process(delay, 44100, 2, Impulse(44100 * 5, 2), 4096);
    EXPECT_EQ(NonZero(y), (Pulses{{0, 1.0f}, {88200, 0.5f}, {176400, 0.25f}, {264600, 0.125f}}));

    // No feedback: two impulses give each their own three taps, nothing more.
    delay.time = 1;
    // The delay is now 8 frames with two taps, so the impulse at 3 returns at 11 and 19. With
    // feedback in place of taps the series would go on, with 0.125 at 24 and 27.
    delay.repeats = 2;
    std::vector<float> x = Impulse(60, 1);
    x[3] = 1.0f;
    EXPECT_EQ(NonZero(Process(delay, 8000, 1, x, 5)),
              (Pulses{{0, 1.0f}, {3, 1.0f}, {8, 0.5f}, {11, 0.5f}, {16, 0.25f}, {19, 0.25f}}));
}

TEST(DelayStream, SeekClearsTheRepeats)
{
    // Both streams must behave alike after a seek, so one loop runs over two factories. Each
    // returns a new stream that the LSoundSource in the loop takes over.
    struct Case
    {
        const char* what;
        std::function<LSoundSourceBase*(LSoundSource)> make;
    } cases[] = {
        {"delay", [](LSoundSource in) -> LSoundSourceBase* { return new DelayStream(in, 50, 2, 10); }},
        {"echo", [](LSoundSource in) -> LSoundSourceBase* { return new EchoStream(in, 50, 10); }},
    };
    for (const Case& c : cases) {
        // The delay is 80 frames. After 130 frames the first impulse still has a repeat due at
        // 160; a ring that simply played on after the seek would bring it out 30 frames later,
        // where the expected list has nothing.
        std::vector<float> x = Impulse(400, 1);
        x[200] = 1.0f;
        LSoundSource s(c.make(LSoundSource(new TestBufferSource(8000, 1, x))));
        ReadFrames(*s, 130, 13); // the ring now holds the first impulse
        s->Seek(200);
        EXPECT_EQ(s->GetPosition(), 200);
        // Indexes now count from frame 200. The 170 frames reach just past the second repeat at
        // 160 and end before the echo's third one at 240.
        const std::vector<float> y = ReadFrames(*s, 170, 9);
        // From the seek on only the impulse at 200 and its own repeats.
        EXPECT_EQ(NonZero(y), (Pulses{{0, 1.0f}, {80, 0.5f}, {160, 0.25f}})) << c.what;
    }
}

TEST(DelayStream, FormatFollowsTheInput)
{
    // With no input the stream falls back to mono at 44100 Hz and reports the input as missing. It
    // can still be read: the buffer is filled with ones beforehand to show that Read writes zeros
    // over it and does not leave it untouched.
    LSoundSource empty;
    empty.Release();
    DelayStream none(empty, 50, 1, 100);
    EXPECT_EQ(none.GetRate(), 44100);
    EXPECT_EQ(none.GetChannels(), 1);
    EXPECT_EQ(none.GetPeakBound(), 16.0f);
    EXPECT_EQ(none.GetStatus(), kStreamInputMissing);
    std::vector<float> y(10, 1.0f);
    none.Read(y.data(), 10);
    EXPECT_EQ(y, std::vector<float>(10, 0.0f));

    // The pointer is kept long enough to set the failure, then handed over. The echo reports a
    // missing input whatever the reason, and does not pass on the source's own kStreamCannotOpen.
    auto* failing = new TestBufferSource(22050, 2, std::vector<float>(4, 0.0f));
    failing->FailWith(kStreamCannotOpen);
    EXPECT_EQ(EchoStream(LSoundSource(failing), 50, 100).GetStatus(), kStreamInputMissing);
    // Rate and channels are taken from the input. The 200 samples are 100 stereo frames, and the
    // length stays at 100: the repeats that would follow the end are not counted.
    LSoundSource in(new TestBufferSource(22050, 2, std::vector<float>(200, 0.0f), 0.5f));
    EchoStream echo(in, 50, 100);
    EXPECT_EQ(echo.GetRate(), 22050);
    EXPECT_EQ(echo.GetChannels(), 2);
    EXPECT_EQ(echo.GetLength(), 100);
}

// The bounds and the current value come in as 64-bit numbers so that one helper serves both
// widths. The kind decides which width is read back, since a time such as 5000000000 does not fit
// in an int32_t.
void ExpectInfo(const LSoundProcess& p, int32_t index, int32_t kind, const char* name, const char* unit,
                int64_t lo, int64_t hi, int64_t current)
{
    LSoundProcessParamInfo info;
    p.GetParamInfo(index, info);
    EXPECT_EQ(info.kind, kind) << name;
    EXPECT_STREQ(info.name, name);
    EXPECT_STREQ(info.unit, unit);
    if (kind == LSoundProcessParamInfo::kInteger64) {
        EXPECT_EQ(info.size, 8u);
        EXPECT_EQ(info.minimum.As<int64_t>(), lo);
        EXPECT_EQ(info.maximum.As<int64_t>(), hi);
        EXPECT_EQ(info.current.As<int64_t>(), current);
    } else {
        EXPECT_EQ(info.size, 4u);
        EXPECT_EQ(info.minimum.As<int32_t>(), lo);
        EXPECT_EQ(info.maximum.As<int32_t>(), hi);
        EXPECT_EQ(info.current.As<int32_t>(), current);
    }
}

TEST(DelayEchoObjects, ParametersTakeThirtyTwoBitValues)
{
    DelayProcess delay;
    EXPECT_EQ(delay.GetParamCount(), 3);
    // SetParam is given a pointer to 32 bits even for the 64-bit time, so it must not read eight
    // bytes from it. Widening without the sign would turn -5 into 4294967291.
    const int32_t values[] = {70, 4, -5};
    for (int i = 0; i < 3; ++i)
        delay.SetParam(i, &values[i]);
    EXPECT_EQ(delay.gain, 70);
    EXPECT_EQ(delay.repeats, 4);
    EXPECT_EQ(delay.time, -5); // widened with its sign
    // The field is set directly, as SetParam takes 32 bits here. The info then reports the stored
    // value even though it is above the maximum of 4000.
    delay.time = 5000000000LL;
    ExpectInfo(delay, 0, 0, "Gain", "%", 1, 100, 70);
    ExpectInfo(delay, 1, 0, "Repeats", "", 1, 5, 4);
    ExpectInfo(delay, 2, 7, "Time", "ms", 1, 4000, 5000000000LL);

    EchoProcess echo;
    EXPECT_EQ(echo.GetParamCount(), 2);
    const int32_t gain = 33, time = 2500;
    echo.SetParam(0, &gain);
    echo.SetParam(1, &time);
    // The echo's gain ends at 99 where the delay allows 100, in line with the 0.99 limit its
    // stream puts on the feedback.
    ExpectInfo(echo, 0, 0, "Gain", "%", 1, 99, 33);
    ExpectInfo(echo, 1, 7, "Time", "ms", 1, 4000, 2500);
    char name[260];
    echo.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Echo");
    delay.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Delay");
}

TEST(DelayEchoObjects, PresetsDefaultsAndClones)
{
    DelayProcess delay;
    EXPECT_EQ(delay.GetPresetCount(), 2);
    struct DelayRow
    {
        const char* name;
        int32_t gain, repeats;
        int64_t time;
    } delays[] = {{"Double Up", 100, 1, 100}, {"Fade Out", 20, 3, 800}};
    for (int i = 0; i < 2; ++i) {
        char name[kPresetNameSize] = {};
        delay.GetPresetName(i, name);
        EXPECT_STREQ(name, delays[i].name);
        delay.ApplyPreset(i);
        EXPECT_EQ(delay.gain, delays[i].gain);
        EXPECT_EQ(delay.repeats, delays[i].repeats);
        EXPECT_EQ(delay.time, delays[i].time);
        EXPECT_EQ(delay.FindMatchingPreset(), i);
    }
    // There is no preset 2, so the call changes nothing and the settings still match preset 1 from
    // the loop. A match needs every field to agree: 801 ms in place of 800 is enough to lose it.
    delay.ApplyPreset(2);
    EXPECT_EQ(delay.FindMatchingPreset(), 1);
    delay.time = 801;
    EXPECT_EQ(delay.FindMatchingPreset(), kNoMatchingPreset);

    EchoProcess echo;
    EXPECT_EQ(echo.GetPresetCount(), 3);
    struct EchoRow
    {
        const char* name;
        int32_t gain;
        int64_t time;
    } echoes[] = {{"Living Room", 10, 50}, {"Cave", 40, 400}, {"Grand Canyon", 75, 750}};
    for (int i = 0; i < 3; ++i) {
        char name[kPresetNameSize] = {};
        echo.GetPresetName(i, name);
        EXPECT_STREQ(name, echoes[i].name);
        echo.ApplyPreset(i);
        EXPECT_EQ(echo.gain, echoes[i].gain);
        EXPECT_EQ(echo.time, echoes[i].time);
        EXPECT_EQ(echo.FindMatchingPreset(), i);
    }
    echo.gain = 41;
    EXPECT_EQ(echo.FindMatchingPreset(), kNoMatchingPreset);

    // The defaults are not among the presets, so they are checked field by field.
    delay.SetDefaults();
    echo.SetDefaults();
    EXPECT_EQ(delay.gain, 50);
    EXPECT_EQ(delay.repeats, 1);
    EXPECT_EQ(delay.time, 1000);
    EXPECT_EQ(echo.gain, 50);
    EXPECT_EQ(echo.time, 1000);

    // Cloning a delay brings its values into range: 300 %, 9 repeats and 5000 ms become 100, 5 and
    // 4000, and values already in range such as 42, 3 and 123 pass unchanged.
    struct Clamp
    {
        int32_t gain, repeats;
        int64_t time;
        int32_t gain_out, repeats_out;
        int64_t time_out;
    } clamps[] = {
        {0, 0, 0, 1, 1, 1}, {300, 9, 5000, 100, 5, 4000}, {-2, -2, -1, 1, 1, 1}, {42, 3, 123, 42, 3, 123}};
    for (const Clamp& c : clamps) {
        delay.gain = c.gain;
        delay.repeats = c.repeats;
        delay.time = c.time;
        delay.bypass = 1;
        std::unique_ptr<DelayProcess> d(static_cast<DelayProcess*>(delay.Clone()));
        EXPECT_EQ(d->gain, c.gain_out);
        EXPECT_EQ(d->repeats, c.repeats_out);
        EXPECT_EQ(d->time, c.time_out);
        // Bypass was set on the original just above and is not carried into the clone.
        EXPECT_EQ(d->bypass, 0);
        // For the echo the clone limits the time alone. A gain of 300 stays 300 in the copy and is
        // held to 0.99 later, when a stream is built from it.
        echo.gain = c.gain;
        echo.time = c.time;
        std::unique_ptr<EchoProcess> e(static_cast<EchoProcess*>(echo.Clone()));
        EXPECT_EQ(e->gain, c.gain); // the Echo keeps its gain as it is
        EXPECT_EQ(e->time, c.time_out);
    }
}

TEST_F(DelayEchoChunks, WrittenWithBothTimeChunks)
{
    DelayProcess delay;
    delay.gain = 20;
    delay.repeats = 3;
    // The value is 2^32 + 5, chosen so that the two time chunks differ: 8195 carries the low 32
    // bits, which are 5, and 8196 carries the full number.
    delay.time = 0x100000005LL;
    delay.value = 7;
    Write("d", [&](LSDFWriter& w) { delay.WriteSettings(w); });
    EXPECT_EQ(Bytes("d"), sdf::File(sdf::Header(0, 7) + sdf::UInt32(8193, 20) + sdf::UInt32(8194, 3) +
                                    sdf::UInt32(8195, 5) + sdf::Chunk(8196, 3, sdf::U64(0x100000005ULL))));
    // The echo has no repeats, so its ids move up by one: 8194 is the 32-bit time and 8195 the
    // 64-bit one. In a delay 8195 is the 32-bit time, so the two layouts cannot be exchanged.
    EchoProcess echo;
    echo.gain = 40;
    echo.time = 400;
    echo.bypass = 1;
    Write("e", [&](LSDFWriter& w) { echo.WriteSettings(w); });
    EXPECT_EQ(Bytes("e"), sdf::File(sdf::Header(1) + sdf::UInt32(8193, 40) + sdf::UInt32(8194, 400) +
                                    sdf::Chunk(8195, 3, sdf::U64(400))));
}

TEST_F(DelayEchoChunks, ReadingTimesAndShortChunks)
{
    // Short chunks are treated differently by field. Gain and repeats keep what they had, a short
    // 32-bit time becomes 0, and a short 64-bit time is filled up with zeros. The bytes 0x10 and
    // 0x27, lowest first, give 16 + 39 * 256 = 10000.
    struct Case
    {
        const char* what;
        std::string body;
        int32_t gain, repeats;
        int64_t time;
    } cases[] = {
        {"the 64-bit time decides",
         sdf::UInt32(8193, 30) + sdf::UInt32(8194, 2) + sdf::UInt32(8195, 5) +
             sdf::Chunk(8196, 3, sdf::U64(0x100000005ULL)),
         30, 2, 0x100000005LL},
        {"a lone 32-bit time is widened with its sign", sdf::UInt32(8195, 0xFFFFFFFFu), 9, 4, -1},
        {"a short 32-bit time is 0", sdf::Raw(8195, "\x05\x01"), 9, 4, 0},
        {"a short 64-bit time has zeros for its missing bytes", sdf::Raw(8196, "\x10\x27\x00"), 9, 4, 10000},
        {"short gain and repeats leave their fields", sdf::Raw(8193, "\x01") + sdf::Raw(8194, "\x01\x02\x03"),
         9, 4, 77},
        {"unknown chunks are skipped", sdf::UInt32(9000, 1) + sdf::Header(1) + sdf::UInt32(8193, 60), 60, 4,
         77},
    };
    for (const Case& c : cases) {
        Put("b", sdf::File(sdf::Container(4096, c.body)));
        DelayProcess back;
        // These starting values differ from the defaults 50, 1 and 1000, so a field that reading
        // left alone can be told from one that was reset.
        back.gain = 9;
        back.repeats = 4;
        back.time = 77;
        Read("b", [&](LSDFReader& r, LSDFChunkIterator& it) { back.ReadSettings(r, it.Current()); });
        EXPECT_EQ(back.gain, c.gain) << c.what;
        EXPECT_EQ(back.repeats, c.repeats) << c.what;
        EXPECT_EQ(back.time, c.time) << c.what;
    }

    // A time of -1 from a file plays as 1 ms.
    Put("m", sdf::File(sdf::Container(4096, sdf::UInt32(8195, 0xFFFFFFFFu))));
    // Reading keeps the -1 as it is; the limit to 1 ms comes when the stream is built, and at 8000
    // Hz that is 8 samples.
    DelayProcess minus;
    Read("m", [&](LSDFReader& r, LSDFChunkIterator& it) { minus.ReadSettings(r, it.Current()); });
    LSoundSource in(new TestBufferSource(8000, 1, std::vector<float>(1, 0.0f)));
    LSoundSource out;
    minus.CreateStream(out, in);
    EXPECT_EQ(static_cast<DelayStream&>(*out).DelaySamples(), 8);

    // The 64-bit time of 2500 is placed before the 32-bit 60, so the result shows that the order
    // in the file decides here and not the width.
    Put("e", sdf::File(sdf::Container(4096, sdf::Chunk(8195, 3, sdf::U64(2500)) + sdf::UInt32(8194, 60) +
                                                sdf::UInt32(8193, 12))));
    EchoProcess echo;
    Read("e", [&](LSDFReader& r, LSDFChunkIterator& it) { echo.ReadSettings(r, it.Current()); });
    EXPECT_EQ(echo.gain, 12);
    EXPECT_EQ(echo.time, 60); // the later chunk wins
}

TEST_F(DelayEchoChunks, LegacyValuesRepeatTheOneBefore)
{
    // Each value starts from the one before it, so a short or missing chunk repeats its neighbour.
    // A short repeats chunk after a gain of 40 gives 40 repeats; the range of 1 to 5 is not
    // applied on reading. The 32-bit time keeps its sign, so 0xFFFFFFFE becomes -2.
    struct Case
    {
        const char* what;
        std::string chunks;
        int32_t gain, repeats;
        int64_t time;
    } cases[] = {
        {"all three", sdf::UInt32(1, 40) + sdf::UInt32(2, 2) + sdf::UInt32(3, 0xFFFFFFFEu), 40, 2, -2},
        {"a short repeats takes the gain", sdf::UInt32(1, 40) + sdf::Raw(2, "\x01") + sdf::UInt32(3, 300), 40,
         40, 300},
        {"a missing time takes the repeats", sdf::UInt32(1, 40) + sdf::UInt32(2, 3), 40, 3, 3},
        {"a short first value is 0", sdf::Raw(1, "") + sdf::UInt32(2, 3) + sdf::UInt32(3, 100), 0, 3, 100},
    };
    for (const Case& c : cases) {
        Put("p", sdf::File(c.chunks));
        DelayProcess d;
        Read("p", [&](LSDFReader& r, LSDFChunkIterator& it) { d.ReadSettingsPositional(r, it); });
        EXPECT_EQ(d.gain, c.gain) << c.what;
        EXPECT_EQ(d.repeats, c.repeats) << c.what;
        EXPECT_EQ(d.time, c.time) << c.what;
    }
    // The echo follows the same rule with two values: the second chunk has two bytes where four
    // are needed, so the time takes over the gain of 75.
    Put("e", sdf::File(sdf::UInt32(1, 75) + sdf::Raw(2, "\x01\x02")));
    EchoProcess e;
    Read("e", [&](LSDFReader& r, LSDFChunkIterator& it) { e.ReadSettingsPositional(r, it); });
    EXPECT_EQ(e.gain, 75);
    EXPECT_EQ(e.time, 75);
}

} // namespace
