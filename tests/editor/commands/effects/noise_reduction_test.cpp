// Spectral noise reduction over sox-made sounds in real caches: a noise sample
// captured from pure noise and applied to a tone over the same noise (sox
// measures what is left outside the tone's band), the captured sample's
// format check, the profile estimate's percentile walk, the histogram's
// memory rule, the written length and the clamping rule.

#include "editor/commands/effects/noise_reduction.h"

#include "core/threads/task_context.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/editor/commands/effects/operation_test_helper.h"
#include "tests/editor/commands/sox_sound_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct MessageLog : LNullTaskContext
{
    std::vector<std::string> messages;
    std::vector<double> progress;
    void ShowMessage(const char* text) override { messages.push_back(text); }
    void SetProgress(double f) override { progress.push_back(f); }
};

class NoiseReduction : public SoxSoundFixture
{
protected:
    void SetUp() override
    {
        SoxSoundFixture::SetUp();
        TheCapturedNoiseProfile() = CapturedNoiseProfile();
    }
    void TearDown() override
    {
        TheCapturedNoiseProfile() = CapturedNoiseProfile();
        SoxSoundFixture::TearDown();
    }
    // 2 s of white noise at -30 dBFS, then 2 s of a 1 kHz sine over the same
    // noise, at the rate.
    void NoiseThenTone(int rate, LCutListAudio* out)
    {
        const std::string r = std::to_string(rate);
        const std::string noise = root_ + "/noise.wav", tone = root_ + "/tone.wav", mix = root_ + "/mix.wav";
        const std::string make = "sox -R -V1 -n -r " + r + " -c 1 -b 32 -e floating-point '" + noise +
                                 "' synth 4 whitenoise vol 0.0316 && sox -V1 -n -r " + r +
                                 " -c 1 -b 32 -e floating-point '" + tone +
                                 "' synth 2 sine 1000 vol 0.5 pad 2 0 && sox -V1 -m -v 1 '" + noise +
                                 "' -v 1 '" + tone + "' '" + mix + "'";
        ASSERT_EQ(system(make.c_str()), 0) << make;
        LSoundSource source;
        OpenWaveFile(source, mix.c_str());
        ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), out), 0);
    }
    // sox's RMS of [2.5, 3.9) s after the filter, squared.
    static double Power(const std::string& wav, const char* filter)
    {
        const std::string command = "sox '" + wav + "' -n " + filter + " trim 2.5 1.4 stat 2>&1";
        FILE* p = popen(command.c_str(), "r");
        char line[256];
        double rms = -1;
        while (p && fgets(line, sizeof line, p))
            sscanf(line, "RMS amplitude: %lf", &rms);
        if (p)
            pclose(p);
        return rms * rms;
    }
    static double PowerOutsideTone(const std::string& wav)
    {
        return Power(wav, "sinc -t 100 -800") + Power(wav, "sinc -t 100 1200");
    }
    static int Apply(KREffectOperation& op, LCutListAudio* sound, LSoundTime start, LSoundTime end,
                     LTaskContext* task)
    {
        op.sound = sound;
        op.selectionStart = start;
        op.selectionEnd = end;
        return op.ApplyToSelection(task);
    }
};

TEST_F(NoiseReduction, FrameSizeFollowsTheRate)
{
    const std::pair<int32_t, uint64_t> cases[] = {{44100, 4096}, {48000, 4096}, {22050, 2048},
                                                  {8000, 1024},  {96000, 8192}, {192000, 8192}};
    for (const auto& [rate, n] : cases) {
        SpectralSubtractionState state;
        ASSERT_TRUE(state.Init(rate, 2)) << rate;
        EXPECT_EQ(state.N(), n) << rate;
    }
}

TEST_F(NoiseReduction, CapturedNoiseTakenOutOfTheToneLeavesTheToneAndTheLength)
{
    LCutListAudio sound;
    NoiseThenTone(44100, &sound);
    const LSoundTime length = sound.GetLength();
    ASSERT_EQ(length, 4 * 44100);
    const std::string before = Save(sound, "before");

    LNullTaskContext task;
    EXPECT_FALSE(HasCapturedNoiseProfile());
    ASSERT_EQ(TakeNoiseSample(&task, sound, 0, 2 * 44100), 0);
    ASSERT_TRUE(HasCapturedNoiseProfile());
    EXPECT_EQ(TheCapturedNoiseProfile().frameSize, 4096);
    EXPECT_EQ(TheCapturedNoiseProfile().channels, 1);

    SampleNoiseReductionOperation op;
    EXPECT_STREQ(op.GetName(), "Noise Reduction");
    ASSERT_EQ(Apply(op, &sound, 2 * 44100, length, &task), 0);
    EXPECT_EQ(sound.GetLength(), length);
    EXPECT_EQ(op.selectionEnd, length);
    const std::string after = Save(sound, "after");

    // The power of the tone's stretch below 900 and above 1100 Hz (sox's
    // filters leave the tone out), before and after.
    const double noiseBefore = PowerOutsideTone(before), noiseAfter = PowerOutsideTone(after);
    ASSERT_GT(noiseBefore, 0);
    ASSERT_GT(noiseAfter, 0);
    EXPECT_GE(10 * std::log10(noiseBefore / noiseAfter), 10.0) << noiseBefore << " " << noiseAfter;
    // The tone itself keeps its level.
    LCutListAudio original;
    LSoundSource source;
    OpenWaveFile(source, before.c_str());
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &original), 0);
    EXPECT_NEAR(operationtest::ToneLevelDb(sound, 2 * 44100 + 4410, 1000),
                operationtest::ToneLevelDb(original, 2 * 44100 + 4410, 1000), 1.0);
    // The noise-only head was outside the selection.
    EXPECT_EQ(Stat(after, "0 1.9", "Maximum amplitude"), Stat(before, "0 1.9", "Maximum amplitude"));
}

TEST_F(NoiseReduction, SampleOfAnotherFormatIsRefusedWithTheMessage)
{
    struct Case
    {
        const char* name;
        int captureRate, captureChannels;
        int applyRate, applyChannels;
    } cases[] = {
        {"22050 Hz onto 44100 Hz", 22050, 1, 44100, 1},
        {"stereo onto mono", 44100, 2, 44100, 1},
    };
    for (const Case& c : cases) {
        TheCapturedNoiseProfile() = CapturedNoiseProfile();
        LCutListAudio noise, target;
        MakeSound("-r " + std::to_string(c.captureRate) + " -c " + std::to_string(c.captureChannels),
                  "synth 1 whitenoise vol 0.03", &noise, "noise");
        MakeSound("-r " + std::to_string(c.applyRate) + " -c " + std::to_string(c.applyChannels),
                  "synth 1 sine 1000 vol 0.5", &target, "target");
        LNullTaskContext quiet;
        ASSERT_EQ(TakeNoiseSample(&quiet, noise, 0, noise.GetLength()), 0) << c.name;
        const std::vector<float> samples = operationtest::Samples(target);
        const LSoundTime length = target.GetLength();

        MessageLog task;
        SampleNoiseReductionOperation op;
        EXPECT_EQ(Apply(op, &target, 0, length, &task), 2) << c.name;
        EXPECT_EQ(task.messages, std::vector<std::string>{kNoiseSampleMismatchMessage}) << c.name;
        EXPECT_EQ(target.GetLength(), length) << c.name;
        EXPECT_EQ(operationtest::Samples(target), samples) << c.name;
    }
    // Nothing captured yet is the same refusal.
    TheCapturedNoiseProfile() = CapturedNoiseProfile();
    LCutListAudio target;
    MakeSound("-r 44100 -c 1", "synth 0.5 sine 440", &target, "plain");
    MessageLog task;
    SampleNoiseReductionOperation op;
    EXPECT_EQ(Apply(op, &target, 0, target.GetLength(), &task), 2);
    EXPECT_EQ(task.messages.size(), 1u);
}

TEST_F(NoiseReduction, FailedOrCancelledCaptureKeepsTheOldSample)
{
    LCutListAudio first, second;
    MakeSound("-r 44100 -c 1", "synth 1 whitenoise vol 0.03", &first, "first");
    MakeSound("-r 8000 -c 2", "synth 3 whitenoise vol 0.5", &second, "second");
    LNullTaskContext quiet;
    ASSERT_EQ(TakeNoiseSample(&quiet, first, 0, first.GetLength()), 0);
    const CapturedNoiseProfile kept = TheCapturedNoiseProfile();
    ASSERT_EQ(kept.profiles.size(), 1u);
    ASSERT_EQ(kept.profiles[0].size(), 2048u);

    CancelAtCheck cancel(2);
    EXPECT_EQ(TakeNoiseSample(&cancel, second, 0, second.GetLength()), 1);
    EXPECT_EQ(TheCapturedNoiseProfile().frameSize, kept.frameSize);
    EXPECT_EQ(TheCapturedNoiseProfile().channels, kept.channels);
    EXPECT_EQ(TheCapturedNoiseProfile().profiles, kept.profiles);

    // A reversed selection captures nothing and is not a failure.
    EXPECT_EQ(TakeNoiseSample(&quiet, second, 100, 50), 0);
    EXPECT_EQ(TheCapturedNoiseProfile().profiles, kept.profiles);

    // A finished capture replaces it: 8000 Hz stereo, 512 bins a channel.
    ASSERT_EQ(TakeNoiseSample(&quiet, second, 0, second.GetLength()), 0);
    EXPECT_EQ(TheCapturedNoiseProfile().frameSize, 1024);
    EXPECT_EQ(TheCapturedNoiseProfile().channels, 2);
    ASSERT_EQ(TheCapturedNoiseProfile().profiles.size(), 2u);
    EXPECT_EQ(TheCapturedNoiseProfile().profiles[1].size(), 512u);
}

// Ten 1024-frame blocks of constant level at 8000 Hz: the Hamming window's
// bin 0 of a constant v is 0.54 v, so the block levels are chosen in dB.
TEST_F(NoiseReduction, EstimateWalksTheCountToTheShareOfBlocks)
{
    const int levels[10] = {-14, -10, -19, -12, -16, -11, -18, -13, -17, -15};
    std::vector<float> samples;
    for (int db : levels) {
        const float v = float(kNoiseLevelReference * std::pow(10.0, db / 20.0) / 0.54);
        samples.insert(samples.end(), 1024, v);
    }
    struct Case
    {
        uint32_t percentile;
        int estimate; // dB of bin 0
        int silent;   // dB of a bin that holds nothing
    } cases[] = {
        {30, -16, -126}, // the count reaches 3 at -17 dB: one dB above it
        {10, -18, -126}, // 1 at -19
        {100, -9, -126}, // all ten at -10
        {9, -127, -127}, // fewer than 100: the floor
    };
    for (const Case& c : cases) {
        SpectralSubtractionState state;
        ASSERT_TRUE(state.Init(8000, 1));
        LSoundSource in(new TestBufferSource(8000, 1, samples));
        TestCancelContext task;
        ASSERT_EQ(EstimateNoiseProfile(&task, in, c.percentile, state), 0);
        EXPECT_NEAR(state.Spectrum(0)[0], kNoiseLevelReference * std::pow(10.0, c.estimate / 20.0), 1e-12)
            << c.percentile;
        // Bins 2 and up hold nothing of a constant: every count sits at
        // -127 dB, and the walk's answer is one dB above it.
        EXPECT_NEAR(state.Spectrum(0)[100], kNoiseLevelReference * std::pow(10.0, c.silent / 20.0), 1e-15);
        EXPECT_EQ(task.progress.size(), 10u);
        EXPECT_EQ(task.progress.back(), 1.0);
    }
    // A partial last block counts as a block (zero-padded): 11 blocks, 30 %
    // gives 330 and the walk stops at the count 3 again, now reached at the
    // padded block's lower level.
    std::vector<float> longer = samples;
    longer.insert(longer.end(), 10, 1.0f);
    SpectralSubtractionState state;
    ASSERT_TRUE(state.Init(8000, 1));
    LSoundSource in(new TestBufferSource(8000, 1, longer));
    ASSERT_EQ(EstimateNoiseProfile(nullptr, in, 30, state), 0);
    EXPECT_LT(state.Spectrum(0)[0], kNoiseLevelReference * std::pow(10.0, -16 / 20.0));
}

TEST_F(NoiseReduction, LevelsRoundHalvesAwayAndClamp)
{
    const std::pair<double, int> cases[] = {
        {0.0, -127},
        {kNoiseLevelReference, 0},
        {kNoiseLevelReference * std::pow(10.0, 2.51 / 20), 3},
        {kNoiseLevelReference * std::pow(10.0, 2.49 / 20), 2},
        {kNoiseLevelReference * std::pow(10.0, -2.51 / 20), -3},
        {kNoiseLevelReference * std::pow(10.0, -2.49 / 20), -2},
        {kNoiseLevelReference * 1e7, 127},
        {kNoiseLevelReference * 1e-9, -127},
    };
    for (const auto& [m, db] : cases)
        EXPECT_EQ(NoiseLevelOf(m), db) << m;
}

TEST_F(NoiseReduction, LargeHistogramsNeedHalfTheFreeMemory)
{
    struct Case
    {
        uint64_t bins, available;
        bool made;
    } cases[] = {
        {2048, 3000000, false},  // 2,097,152 bytes over half of 3 MB
        {2048, 5000000, true},   // under half of 5 MB
        {976, 0, true},          // 999,424 bytes: small enough whatever is free
        {977, 1000000, false},   // 1,000,448 bytes
    };
    for (const Case& c : cases) {
        const auto h = AllocateLevelHistogram(c.bins, c.available);
        EXPECT_EQ(h != nullptr, c.made) << c.bins << " " << c.available;
        for (uint64_t i = 0; h && i < c.bins * 256; i += 997)
            ASSERT_EQ(h[i], 0u);
    }
}

// 8000 Hz: N 1024, hop 256. Noise just inside full scale with bursts beyond
// it; a profile of 0.02 a bin takes most of the noise for noise, one of
// 0.0005 leaves the bursts standing beyond full scale.
TEST_F(NoiseReduction, SubtractionWritesTheInputsLengthAndClampsOnlyInside)
{
    for (double level : {0.02, 0.0005}) {
        for (LSoundTime frames : {LSoundTime(1), LSoundTime(255), LSoundTime(257), LSoundTime(5 * 256 + 3),
                                  LSoundTime(20000)}) {
            std::vector<float> x(static_cast<size_t>(frames), 0.0f);
            uint32_t seed = 7;
            for (size_t i = 0; i < x.size(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                x[i] = 0.98f * (float(seed >> 8) / float(1 << 23) - 1.0f);
                if (i % 700 < 20)
                    x[i] = (i % 2) ? 1.5f : -1.5f;
            }
            SpectralSubtractionState state;
            ASSERT_TRUE(state.Init(8000, 1));
            std::fill(state.Spectrum(0), state.Spectrum(0) + 512, level);
            LSoundSource in(new TestBufferSource(8000, 1, x));
            auto* sink = new TestVectorSink(8000, 1);
            LSoundSink out(sink);
            TestCancelContext task;
            ASSERT_EQ(SpectralSubtraction(&task, in, out, state), 0) << frames;
            ASSERT_EQ(sink->samples.size(), x.size()) << frames;
            size_t beyond = 0;
            for (size_t i = 0; i < x.size(); ++i) {
                const float y = sink->samples[i];
                if (std::fabs(x[i]) < 1.0f) {
                    ASSERT_LE(std::fabs(y), 1.0f) << frames << " " << i;
                } else {
                    beyond += std::fabs(y) > 1.0f;
                }
            }
            if (frames == 20000 && level < 0.01) {
                EXPECT_GT(beyond, 300u);
            }
            EXPECT_EQ(task.progress.back(), 1.0) << frames;
        }
    }
}

TEST_F(NoiseReduction, AutomaticFormReportsHalvesAndCancelsCleanly)
{
    LCutListAudio sound;
    NoiseThenTone(22050, &sound);
    const LSoundTime length = sound.GetLength();
    const std::vector<float> samples = operationtest::Samples(sound);

    // Cancelled in the estimate and in the subtraction: nothing changes.
    for (int check : {2, 30}) {
        CancelAtCheck cancel(check);
        AutoNoiseReductionOperation op;
        op.percentile = 30;
        EXPECT_EQ(Apply(op, &sound, 0, length, &cancel), 1) << check;
        EXPECT_EQ(operationtest::Samples(sound), samples) << check;
    }

    const std::string before = Save(sound, "before");
    MessageLog task;
    AutoNoiseReductionOperation op;
    op.percentile = 70;
    LCutListAudio copy = sound;
    ASSERT_EQ(op.Process(&task, &copy), 0);
    EXPECT_EQ(copy.GetLength(), length);
    // 0 .. 0.5 over the estimate, then 0.5 .. 1 over the subtraction.
    ASSERT_FALSE(task.progress.empty());
    for (size_t j = 1; j < task.progress.size(); ++j)
        ASSERT_GE(task.progress[j], task.progress[j - 1]) << j;
    EXPECT_NE(std::find(task.progress.begin(), task.progress.end(), 0.5), task.progress.end());
    EXPECT_EQ(task.progress.back(), 1.0);
    // The noise-only head loses most of its noise.
    const std::string after = Save(copy, "after");
    const double headBefore = Stat(before, "0.2 1.5", "RMS     amplitude");
    const double headAfter = Stat(after, "0.2 1.5", "RMS     amplitude");
    EXPECT_GE(20 * std::log10(headBefore / headAfter), 6.0) << headBefore << " " << headAfter;
}

} // namespace
