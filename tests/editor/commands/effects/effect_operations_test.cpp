// The operation classes over sox-made sounds in real caches: their names,
// the values they hand their processors, speed and pitch measured with the
// FFT, the channel operations against sox, and the operations that process
// the copy themselves (DC offset, gain control, reverse).

#include "editor/commands/effects/sound_operations.h"
#include "editor/commands/effects/stream/am_radio_operation.h"
#include "editor/commands/effects/stream/band_pass_operation.h"
#include "editor/commands/effects/stream/channel_swap_operation.h"
#include "editor/commands/effects/stream/chorus_operation.h"
#include "editor/commands/effects/stream/click_repair_operation.h"
#include "editor/commands/effects/stream/compressor_operation.h"
#include "editor/commands/effects/stream/deesser_operation.h"
#include "editor/commands/effects/stream/distortion_operation.h"
#include "editor/commands/effects/stream/doppler_operation.h"
#include "editor/commands/effects/stream/echo_operation.h"
#include "editor/commands/effects/stream/envelope_operation.h"
#include "editor/commands/effects/stream/equalize_operation.h"
#include "editor/commands/effects/stream/flanger_operation.h"
#include "editor/commands/effects/stream/high_pass_operation.h"
#include "editor/commands/effects/stream/noise_gate_operation.h"
#include "editor/commands/effects/stream/noise_level_reduction_operation.h"
#include "editor/commands/effects/stream/normalize_operation.h"
#include "editor/commands/effects/stream/peak_limiter_operation.h"
#include "editor/commands/effects/stream/phase_inversion_operation.h"
#include "editor/commands/effects/stream/phaser_operation.h"
#include "editor/commands/effects/stream/plugin_operation.h"
#include "editor/commands/effects/stream/reverb_operation.h"
#include "editor/commands/effects/stream/speed_pitch_operation.h"
#include "editor/commands/effects/stream/stereo_pan_operation.h"
#include "editor/commands/effects/stream/stream_effect_operation.h"
#include "editor/commands/effects/stream/telephone_operation.h"
#include "editor/commands/effects/stream/tremolo_operation.h"
#include "editor/commands/effects/stream/trim_silences_operation.h"
#include "editor/commands/effects/stream/vibrato_operation.h"
#include "editor/commands/effects/stream/vocal_removal_operation.h"
#include "editor/commands/effects/stream/wah_wah_operation.h"

#include "core/threads/task_context.h"
#include "effects/processors/amplify.h"
#include "effects/processors/auto_gain.h"
#include "effects/processors/de_esser.h"
#include "effects/processors/level_measure.h"
#include "tests/editor/commands/effects/operation_test_helper.h"
#include "tests/editor/commands/sox_sound_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps the reported fractions in order, so a test can check how many reports came as well as
// their values. The rest of the context behaves as the null one does.
struct ProgressLog : LNullTaskContext
{
    std::vector<double> values;
    void SetProgress(double f) override { values.push_back(f); }
};

class EffectOperations : public SoxSoundFixture
{
protected:
    // Selects the whole sound and runs the operation on it in place. The operation's own fields
    // change too: an operation that alters the length may move selectionEnd, which the trim test
    // reads afterwards. Callers that need the old audio must copy it first.
    static int Apply(KREffectOperation& op, LCutListAudio* sound)
    {
        op.sound = sound;
        op.selectionStart = 0;
        op.selectionEnd = sound->GetLength();
        LNullTaskContext task;
        return op.ApplyToSelection(&task);
    }
    // A sox figure of channel `channel` (1-based) of the whole file.
    static double ChannelStat(const std::string& wav, int channel, const char* what)
    {
        // The range starts at 0 with no length, and remix then narrows the file to the one channel
        // before it is measured.
        return Stat(wav, ("0 remix " + std::to_string(channel)).c_str(), what);
    }
    // A WAV made by sox from nothing, its path; lengths in samples count at
    // the format's rate.
    std::string SoxFile(const char* name, const std::string& format, const std::string& effects)
    {
        const std::string wav = root_ + "/" + name + ".wav";
        // The format is given twice: before -n it describes the null input that synth fills, and
        // after it the file that is written. The check is an EXPECT because an ASSERT can't be
        // used in a function that returns a value.
        EXPECT_EQ(system(("sox -V1 " + format + " -n -b 16 " + format + " '" + wav + "' " + effects).c_str()), 0);
        return wav;
    }
    // Returns void so that it may use ASSERT. A failure there leaves this function but not the
    // test that called it.
    void Load(const std::string& wav, LCutListAudio* out)
    {
        LSoundSource source;
        OpenWaveFile(source, wav.c_str());
        ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), out), 0);
    }
};

TEST_F(EffectOperations, EveryClassNamesItself)
{
    // These need a field set before their name is read, so they stay out of the table. speed0
    // keeps the default mode, which stands for both changes at once.
    SpeedPitchOperation speed0, speed1, speed2;
    speed1.mode = 1;
    speed2.mode = 2;
    PeakLimiterOperation limiter;
    // The limiter's name comes from this field rather than from a fixed text.
    limiter.name = "Peak Limiter 2";
    // Plain pointers, because an initializer list copies its elements into the vector and a
    // unique_ptr can't be copied. The loop below owns and deletes them.
    const std::vector<std::pair<KREffectOperation*, const char*>> cases = {
        {new EchoOperation, "Echo"},
        {new ReverbOperation, "Reverb"},
        {new AMRadioOperation, "AM Radio Effect"},
        {new TelephoneOperation, "Telephone Effect"},
        {new NoiseLevelReductionOperation, "Noise Reduction"},
        {new VocalRemovalOperation, "Reduce Vocals"},
        {new ChannelSwapOperation, "Channel Swap"},
        {new PhaseInversionOperation, "L/R Channel Phase Inversion"},
        {new BandPassOperation, "Band-Pass Filter"},
        {new FlangerOperation, "Flanger"},
        {new DistortionOperation, "Distortion"},
        {new ChorusOperation, "Chorus"},
        {new HighPassOperation, "High-Pass Filter"},
        {new DCOffsetOperation, "DC Offset Correction"},
        {new AGCOperation, "Performing Automatic Gain Control"},
        {new ReverseOperation, "Reverse"},
        {new PhaserOperation, "Phaser"},
        {new VibratoOperation, "Vibrato"},
        {new TremoloOperation, "Tremolo"},
        {new DopplerOperation, "Doppler"},
        {new WahWahOperation, "Wah-Wah"},
        {new PluginOperation, "VST"},
        {new EnvelopeOperation, "Envelope"},
        {new DeesserOperation, "De-esser..."},
        {new CompressorOperation, "Dynamic Range Compressor"},
        {new NormalizeOperation, "Normalizing"},
        {new EqualizeOperation, "Equalizing"},
        {new StereoPanOperation, "Stereo Pan"},
        {new ClickRepairOperation, "Manual Click/Pop Repair"},
        {new NoiseGateOperation, "Noise Gate"},
        {new TrimSilencesOperation, "Trim Silences"},
    };
    for (const auto& [op, name] : cases) {
        // EXPECT rather than ASSERT, so that a wrong name does not end the loop before the
        // remaining objects are deleted.
        EXPECT_STREQ(op->GetName(), name);
        delete op;
    }
    EXPECT_STREQ(speed0.GetName(), "Speed and Pitch Change");
    EXPECT_STREQ(speed1.GetName(), "Speed Change");
    EXPECT_STREQ(speed2.GetName(), "Pitch Change");
    EXPECT_STREQ(limiter.GetName(), "Peak Limiter 2");
    TrimSilencesOperation autoTrim;
    autoTrim.autoTrim = 1;
    EXPECT_STREQ(autoTrim.GetName(), "Auto Trim");
}

TEST_F(EffectOperations, NoiseLevelReductionBandLevels)
{
    // min(L + 3, 127), L, max(L - 3, -127), L of L held to -127..127.
    const struct
    {
        // The level is held to the range first and shifted by 3 afterwards. For -9000 it becomes
        // -127, so the upper band is -124, while the lower one, -130, is held at -127 again. For
        // 500 it becomes 127, which gives 127, 127 and 124.
        int32_t level;
        int expected[4];
    } cases[] = {
        {-30, {-27, -30, -33, -30}}, {126, {127, 126, 123, 126}},    {500, {127, 127, 124, 127}},
        {-125, {-122, -125, -127, -125}}, {-9000, {-124, -127, -127, -127}}, {0, {3, 0, -3, 0}},
    };
    for (const auto& c : cases) {
        // The results are single signed bytes, so 126 + 3 = 129 would not fit without the upper
        // limit.
        LdB<signed char> levels[4];
        NoiseLevelReductionOperation::BandLevels(c.level, levels);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(levels[i].value, c.expected[i]) << c.level << " " << i;
    }
}

TEST_F(EffectOperations, EchoTimeIsHeldToFourSeconds)
{
    // A 0.1 s burst, then silence: 9000 ms echoes at 4 s, half as loud.
    LCutListAudio sound;
    // 5 s in all, which leaves room for an echo that starts at 4 s and ends at 4.1 s. An echo at
    // the requested 9 s would fall behind the end and the last check would find silence.
    MakeSound("-r 44100 -c 1", "synth 0.1 sine 1000 vol 0.5 pad 0 4.9", &sound, "burst");
    EchoOperation op;
    op.gain = 50;
    op.timeMs = 9000;
    ASSERT_EQ(Apply(op, &sound), kEffectDone);
    const std::string out = Save(sound, "echo");
    // From 0.2 s to 3.9 s: after the burst and before the echo, so an echo that came too early
    // would be caught here.
    EXPECT_LT(Stat(out, "0.2 3.7", "Maximum amplitude"), 1e-3);
    // The window lies inside the echo, clear of its edges. The burst's 0.5 at a gain of 50 percent
    // gives 0.25.
    EXPECT_NEAR(Stat(out, "4.01 0.08", "Maximum amplitude"), 0.25, 0.01);
}

TEST_F(EffectOperations, SpeedAndPitchAtOneHundredFiftyPercent)
{
    // 2 s of 440 Hz: the pitch alone gives 660 Hz over the same 88200
    // frames; the speed alone 440 Hz over 2 / 1.5 s; both together 660 Hz
    // over 2 / 1.5 s.
    const struct
    {
        // 2 changes the pitch alone, 1 the speed alone and 0 both.
        int64_t mode;
        LSoundTime frames;
        // Changing the pitch alone must keep the length to the frame. The speed changes may miss
        // 88200 / 1.5 = 58800 by two frames.
        LSoundTime tolerance;
        double hz;
    } cases[] = {{2, 88200, 0, 660}, {1, 58800, 2, 440}, {0, 58800, 2, 660}};
    for (const auto& c : cases) {
        // A fresh sound for each case, since Apply rewrites the one it is given.
        LCutListAudio sound;
        MakeSound("-r 44100 -c 1", "synth 2 sine 440 vol 0.5", &sound, "a440");
        SpeedPitchOperation op;
        op.percent = 150;
        op.mode = c.mode;
        ASSERT_EQ(Apply(op, &sound), kEffectDone) << c.mode;
        EXPECT_NEAR(double(sound.GetLength()), double(c.frames), double(c.tolerance)) << c.mode;
        double bin = 0;
        // The helper also hands back the width of one FFT bin, which is the finest difference it
        // can resolve and so serves as the tolerance.
        const double strongest = operationtest::StrongestFrequency(sound, 10000, &bin);
        EXPECT_NEAR(strongest, c.hz, bin) << c.mode;
    }
}

TEST_F(EffectOperations, ChannelOperationsMatchSoxOnStereoAndRefuseMono)
{
    // Left 440 Hz at 0.5, right 1000 Hz at 0.3.
    const std::string stereo = SoxFile("lr", "-r 44100 -c 2", "synth 1 sine 440 sine 1000 remix 1v0.5 2v0.3");
    // The order counts: the mono loop below takes the first two entries, so swap and inversion
    // must stay in front. For vocal removal, sox puts left plus inverted right into both channels,
    // so whatever is equal in the two cancels out.
    const struct
    {
        const char* what;
        // A factory rather than an object, because the first two entries are built twice, once for
        // stereo and once for mono.
        std::function<std::unique_ptr<KREffectOperation>()> make;
        const char* soxEffects;
    } cases[] = {
        {"swap", [] { return std::make_unique<ChannelSwapOperation>(); }, "remix 2 1"},
        {"invert", [] { return std::make_unique<PhaseInversionOperation>(); }, "vol -1"},
        {"vocal removal", [] { return std::make_unique<VocalRemovalOperation>(); }, "remix 1,2i 1,2i"},
    };
    for (const auto& c : cases) {
        LCutListAudio sound;
        Load(stereo, &sound);
        std::unique_ptr<KREffectOperation> op = c.make();
        ASSERT_EQ(Apply(*op, &sound), kEffectDone) << c.what;
        EXPECT_EQ(sound.GetChannels(), 2) << c.what;
        const std::string expected = root_ + "/expected.wav";
        // The reference is written in floating point so that sox adds no second 16-bit rounding to
        // it. The limit of 1e-4 used below is a little over three 16-bit steps.
        ASSERT_EQ(system(("sox -V1 '" + stereo + "' -e floating-point '" + expected + "' " + c.soxEffects).c_str()),
                  0);
        EXPECT_LT(MaxDifference(Save(sound, "out"), expected), 1e-4) << c.what;
    }
    // Mono: swap and inversion have nothing to work on and leave it.
    for (int i = 0; i < 2; ++i) {
        LCutListAudio mono;
        MakeSound("-r 44100 -c 1", "synth 0.5 sine 440", &mono, "mono");
        // Compared after the call: a refused operation must leave the sound equal to this copy,
        // besides returning the failure status.
        const LCutListAudio before = mono;
        std::unique_ptr<KREffectOperation> op = cases[i].make();
        EXPECT_EQ(Apply(*op, &mono), kEffectFailed) << cases[i].what;
        EXPECT_TRUE(mono == before) << cases[i].what;
    }
}

TEST_F(EffectOperations, DCOffsetCorrectionCentresEachChannel)
{
    // Left sits at +0.1, right at -0.05.
    const std::string left = SoxFile("l", "-r 44100 -c 1", "synth 1.3 sine 300 vol 0.3 dcshift 0.1");
    const std::string right = SoxFile("r", "-r 44100 -c 1", "synth 1.3 sine 500 vol 0.3 dcshift -0.05");
    const std::string both = root_ + "/both.wav";
    // -M places the two mono files side by side as the channels of one file.
    ASSERT_EQ(system(("sox -V1 -M '" + left + "' '" + right + "' '" + both + "'").c_str()), 0);
    // Makes sure the offset is really in the input, or the checks for zero further down would
    // prove nothing. The run of spaces belongs to the label as sox prints it.
    ASSERT_NEAR(ChannelStat(both, 1, "Mean    amplitude"), 0.1, 0.001);
    LCutListAudio sound;
    Load(both, &sound);
    ProgressLog task;
    DCOffsetOperation op;
    LCutListAudio copy = sound;
    // Process is called directly on a copy, with no selection set up, so that the log can be
    // passed in as the task and the original stays available for comparing the length.
    ASSERT_EQ(op.Process(&task, &copy), kEffectDone);
    EXPECT_EQ(copy.GetLength(), sound.GetLength());
    const std::string out = Save(copy, "centred");
    EXPECT_NEAR(ChannelStat(out, 1, "Mean    amplitude"), 0.0, 1e-4);
    EXPECT_NEAR(ChannelStat(out, 2, "Mean    amplitude"), 0.0, 1e-4);
    // A sine of peak 0.3 has an RMS of 0.3 / sqrt(2), about 0.212. This shows that the tone itself
    // survived and that the mean did not reach zero by silencing the channel.
    EXPECT_NEAR(ChannelStat(out, 1, "RMS     amplitude"), 0.3 / std::sqrt(2.0), 0.002);
    // Two passes of seven blocks (57330 frames): halfway, then the end.
    ASSERT_EQ(task.values.size(), 14u);
    // 57330 frames are six full blocks of 8192 and one of 8178. The seventh report, at index 6,
    // closes the first pass: 7 / 14 = 0.5.
    EXPECT_DOUBLE_EQ(task.values[6], 0.5);
    EXPECT_DOUBLE_EQ(task.values.back(), 1.0);
}

TEST_F(EffectOperations, ReverseMatchesSoxAndReportsTheShortLastBlock)
{
    // The s suffix makes synth count samples, which gives exactly 10000 frames whatever the rate.
    const std::string wav = SoxFile("ten", "-r 44100 -c 2", "synth 10000s sine 300 sine 700 vol 0.5");
    LCutListAudio sound;
    Load(wav, &sound);
    // The progress values below are fractions of this length, so a different one would make them
    // meaningless.
    ASSERT_EQ(sound.GetLength(), 10000);
    ProgressLog task;
    ReverseOperation op;
    LCutListAudio copy = sound;
    ASSERT_EQ(op.Process(&task, &copy), kEffectDone);
    const std::string expected = root_ + "/reversed.wav";
    ASSERT_EQ(system(("sox -V1 '" + wav + "' -e floating-point '" + expected + "' reverse").c_str()), 0);
    EXPECT_LT(MaxDifference(Save(copy, "out"), expected), 1e-4);
    // 8192 frames then the short 1808.
    ASSERT_EQ(task.values.size(), 2u);
    // The fraction counts frames and not blocks: after the first of two blocks it is 0.8192, where
    // a count of blocks would give 0.5.
    EXPECT_DOUBLE_EQ(task.values[0], 8192.0 / 10000.0);
    EXPECT_DOUBLE_EQ(task.values[1], 1.0);
}

TEST_F(EffectOperations, EmptyCopiesStayEmpty)
{
    const std::vector<std::function<std::unique_ptr<KREffectOperation>()>> classes = {
        [] { return std::make_unique<DCOffsetOperation>(); },
        [] { return std::make_unique<ReverseOperation>(); },
    };
    for (const auto& make : classes) {
        LCutListAudio empty;
        // The copy has a rate and channels but no audio, so what is tested is the length of zero
        // and not a missing format.
        empty.SetFormat(44100, 2);
        std::unique_ptr<KREffectOperation> op = make();
        // An empty copy counts as done rather than failed, even though no task context is passed.
        EXPECT_EQ(op->Process(nullptr, &empty), kEffectDone) << op->GetName();
        EXPECT_EQ(empty.GetLength(), 0) << op->GetName();
    }
}

// The operation renders what the gain control engine makes of the copy with
// the default settings, at the copy's length.
TEST_F(EffectOperations, GainControlRendersTheEnginesResult)
{
    LCutListAudio sound;
    // A loud part of 2 s followed by a part 20 dB quieter for 4 s, so the gain has to move during
    // the sound. The colon starts a new sox effects chain whose output follows the first.
    MakeSound("-r 44100 -c 1", "synth 2 sine 440 vol 0.5 : synth 4 sine 440 vol 0.05", &sound, "steps");
    // Sized from the untouched sound. The engine has to run before the operation, which replaces
    // the audio that both of them start from.
    std::vector<float> expected(size_t(sound.GetLength()));
    {
        LSoundSource input;
        CreateCutListSource(input, sound);
        // The engine reads through input, and its result is read out within this scope while both
        // still exist.
        AgcEngine engine(input, AgcSettings());
        LNullTaskContext task;
        LSoundSource levelled = engine.Run(task);
        ASSERT_EQ(levelled->GetStatus(), kStreamOk);
        // Walks the stream block by block. The last read is cut to the frames that are left, so it
        // can't run past the end of expected. With one channel, frames and floats count the same.
        for (LSoundTime done = 0; done < sound.GetLength(); done += kStreamBlockFrames)
            levelled->Read(expected.data() + done, std::min(kStreamBlockFrames, sound.GetLength() - done));
    }
    AGCOperation op;
    ASSERT_EQ(Apply(op, &sound), kEffectDone);
    // Stops the test on a wrong length, because the loop below indexes expected by the positions
    // of got.
    ASSERT_EQ(sound.GetLength(), 6 * 44100);
    const std::vector<float> got = operationtest::Samples(sound);
    double worst = 0, peak = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        worst = std::max(worst, double(std::fabs(got[i] - expected[i])));
        peak = std::max(peak, double(std::fabs(got[i])));
    }
    EXPECT_LT(worst, 1e-6);
    // Raising the quiet part must not push any sample past full scale.
    EXPECT_LE(peak, 1.0);
}

// The Phaser is the flanger standing still: y[n] = x[n] + g x[n - D], D the
// delay in whole frames (5 ms is 220 at 44100 Hz).
TEST_F(EffectOperations, PhaserIsAFixedCombOfItsDelayAndGain)
{
    LCutListAudio original;
    // Noise has no period, so a delay that is wrong by even one frame would show up. At 0.3, the
    // largest sum, with a gain of 100 percent, stays near 0.6 and clear of full scale.
    MakeSound("-r 44100 -c 1", "synth 0.3 whitenoise vol 0.3", &original, "noise");
    const std::vector<float> x = operationtest::Samples(original);
    const struct
    {
        // The delay is cut down to whole frames: 3 ms is 132.3 and becomes 132, 10 ms is exactly
        // 441. With 0 ms the sound is added to itself, so a gain of 40 percent gives 1.4 times the
        // input.
        int32_t ms, gain;
        size_t delay;
    } cases[] = {{5, 100, 220}, {3, 50, 132}, {0, 40, 0}, {10, 25, 441}};
    for (const auto& c : cases) {
        LCutListAudio sound = original;
        PhaserOperation op;
        op.process.delay_ms = c.ms;
        op.process.gain_percent = c.gain;
        ASSERT_EQ(Apply(op, &sound), kEffectDone) << c.ms;
        const std::vector<float> y = operationtest::Samples(sound);
        ASSERT_EQ(y.size(), x.size()) << c.ms;
        double worst = 0;
        for (size_t n = 0; n < x.size(); ++n) {
            // The first D frames have nothing before them to add and must come out as they went
            // in.
            const double expected = x[n] + (n >= c.delay ? c.gain / 100.0 * x[n - c.delay] : 0.0);
            worst = std::max(worst, std::fabs(y[n] - expected));
        }
        EXPECT_LT(worst, 1e-5) << c.ms << " ms";
    }
}

// A plug-in that takes one channel hears the stereo sound summed to one and
// its output goes to both channels again; one that takes both hears each.
// The plug-in here halves what it hears.
TEST_F(EffectOperations, PluginOperationNarrowsToThePluginsChannels)
{
    const std::string stereo = SoxFile("lr", "-r 44100 -c 2", "synth 1 sine 440 sine 1000 remix 1v0.3 2v0.2");
    // One object serves all three cases. The operation is given its address, so it is declared
    // outside the loop and outlives each operation.
    AmplifyProcess half;
    half.gain = 0.5f;
    const struct
    {
        // 0 gives the same result as 2 here: both channels pass through separately.
        int32_t channels;
        // For one channel, the sum halved is 0.5 L + 0.5 R in both outputs. Averaging the channels
        // before the plug-in would come out at half that level and fail the comparison.
        const char* soxEffects;
    } cases[] = {{1, "remix 1v0.5,2v0.5 1v0.5,2v0.5"}, {2, "vol 0.5"}, {0, "vol 0.5"}};
    for (const auto& c : cases) {
        LCutListAudio sound;
        Load(stereo, &sound);
        PluginOperation op;
        op.effect = &half;
        op.pluginChannels = c.channels;
        ASSERT_EQ(Apply(op, &sound), kEffectDone) << c.channels;
        EXPECT_EQ(sound.GetChannels(), 2) << c.channels;
        EXPECT_EQ(sound.GetLength(), 44100) << c.channels;
        const std::string expected = root_ + "/expected.wav";
        ASSERT_EQ(
            system(("sox -V1 '" + stereo + "' -e floating-point '" + expected + "' " + c.soxEffects).c_str()),
            0);
        EXPECT_LT(MaxDifference(Save(sound, "out"), expected), 1e-4) << c.channels;
    }
    // Without a plug-in object there is nothing to apply.
    LCutListAudio sound;
    Load(stereo, &sound);
    const LCutListAudio before = sound;
    // The effect pointer keeps its default. The operation must then report failure and leave the
    // sound equal to the copy taken above.
    PluginOperation none;
    EXPECT_EQ(Apply(none, &sound), kEffectFailed);
    EXPECT_TRUE(sound == before);
}

// The operations around an effect object render that object's stream with
// the values the caller gave it, not the object's defaults.
TEST_F(EffectOperations, EmbeddedObjectsRenderWithTheCallersValues)
{
    LCutListAudio original;
    MakeSound("-r 44100 -c 2", "synth 1.5 sine 300 sine 4500 vol 0.4", &original, "tones");
    using Setup = std::function<std::unique_ptr<KRStreamEffectOperation>(LSoundProcess**)>;
    // Each setup returns the operation and passes out the address of the effect object inside it.
    // That address stays valid while the operation lives, because moving the unique_ptr does not
    // move the object it owns.
    const std::vector<std::pair<const char*, Setup>> cases = {
        {"vibrato",
         [](LSoundProcess** object) {
             auto op = std::make_unique<VibratoOperation>();
             op->process.frequency = 4.0;
             op->process.depth = 0.6;
             *object = &op->process;
             return op;
         }},
        {"tremolo",
         [](LSoundProcess** object) {
             auto op = std::make_unique<TremoloOperation>();
             op->process.frequency = 3.0;
             op->process.depth = 90;
             *object = &op->process;
             return op;
         }},
        {"doppler",
         [](LSoundProcess** object) {
             auto op = std::make_unique<DopplerOperation>();
             op->process.velocity = 80.0;
             op->process.horizontal = 40;
             op->process.vertical = 3;
             *object = &op->process;
             return op;
         }},
        {"wah-wah",
         [](LSoundProcess** object) {
             auto op = std::make_unique<WahWahOperation>();
             op->process.resonance = 40;
             op->process.centre = 900;
             op->process.wah_frequency = 2.0;
             *object = &op->process;
             return op;
         }},
        {"envelope",
         [](LSoundProcess** object) {
             auto op = std::make_unique<EnvelopeOperation>();
             op->process.curve = kFadeSinusoidal;
             // Positions are in frames. The last point, 66150, is 1.5 s at 44100 Hz and so the end
             // of the sound. The level dips to 0.2 on the way, which gives the later check for a
             // difference something to find.
             op->process.points = {{0, 1.0f}, {30000, 0.2f}, {66150, 1.0f}};
             *object = &op->process;
             return op;
         }},
    };
    const std::vector<float> input = operationtest::Samples(original);
    for (const auto& [what, setup] : cases) {
        LSoundProcess* object = nullptr;
        std::unique_ptr<KRStreamEffectOperation> op = setup(&object);
        // The object's own stream over the same audio, read directly.
        LSoundSource in, stream;
        CreateCutListSource(in, original);
        // Built from the same object the operation holds, so both renderings use the same
        // settings. A mismatch then points to the way the operation drives the object.
        object->CreateStream(stream, in);
        ASSERT_EQ(stream->GetStatus(), kStreamOk) << what;
        // The Doppler's length follows its speed: the stream's own length.
        const LSoundTime frames = stream->GetLength();
        // Lengths and reads count frames while the buffer counts floats, hence the factor of two
        // for stereo here and in the read offset.
        std::vector<float> expected(size_t(frames) * 2);
        for (LSoundTime done = 0; done < frames; done += kStreamBlockFrames)
            stream->Read(expected.data() + done * 2, std::min(kStreamBlockFrames, frames - done));

        LCutListAudio sound = original;
        ASSERT_EQ(Apply(*op, &sound), kEffectDone) << what;
        const std::vector<float> got = operationtest::Samples(sound);
        // The loop below uses one index for both arrays, so their sizes must agree first.
        ASSERT_EQ(got.size(), expected.size()) << what;
        double fromObject = 0, fromInput = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            fromObject = std::max(fromObject, double(std::fabs(got[i] - expected[i])));
            // The result may be longer than the input, as with the Doppler, and then has no input
            // sample to compare with.
            if (i < input.size())
                fromInput = std::max(fromInput, double(std::fabs(got[i] - input[i])));
        }
        EXPECT_LT(fromObject, 1e-6) << what;
        // Without this check an operation and an object that both passed the sound through
        // unchanged would agree perfectly and the test would pass.
        EXPECT_GT(fromInput, 0.05) << what; // the effect did something
    }
}

// The inner silence of 2 s between two tones of 1 s becomes the 400 ms the
// default settings keep; without settings there is nothing to trim with.
TEST_F(EffectOperations, TrimSilencesShortensTheInnerSilence)
{
    LCutListAudio sound;
    // 1 s of tone, 2 s of silence and 1 s of tone make 4 s. With 0.4 s of the silence kept, 2.4 s
    // remain.
    MakeSound("-r 44100 -c 1", "synth 1 sine 440 vol 0.5 pad 0 2 : synth 1 sine 440 vol 0.5", &sound, "gap");
    ASSERT_EQ(sound.GetLength(), 4 * 44100);
    AutoTrimSettings settings;
    TrimSilencesOperation op;
    // The operation is given a pointer to the settings, so they must exist for as long as it runs.
    op.settings = &settings;
    ASSERT_EQ(Apply(op, &sound), kEffectDone);
    // The tolerance is 441 frames, or 10 ms, which allows for where the edges of the silence are
    // detected.
    EXPECT_NEAR(double(sound.GetLength()), 2.4 * 44100, 0.01 * 44100);
    // Apply set this to the old length of 4 s. The operation has to bring it back to the new end,
    // or the selection would reach past the sound.
    EXPECT_EQ(op.selectionEnd, sound.GetLength());
    const std::string out = Save(sound, "trimmed");
    EXPECT_NEAR(Stat(out, "0.1 0.8", "Maximum amplitude"), 0.5, 0.01);
    // From 1.05 s to 1.35 s, inside the kept silence that runs from 1 s to 1.4 s. The neighbouring
    // checks lie within the two tones, so a trim that cut into a tone instead of the gap would
    // fail.
    EXPECT_LT(Stat(out, "1.05 0.3", "Maximum amplitude"), 1e-3);
    EXPECT_NEAR(Stat(out, "1.5 0.8", "Maximum amplitude"), 0.5, 0.01);

    TrimSilencesOperation none;
    // Taken from the sound as already trimmed, which is the state the failing operation must leave
    // alone.
    const LCutListAudio before = sound;
    EXPECT_EQ(Apply(none, &sound), kEffectFailed);
    EXPECT_TRUE(sound == before);
}

// Peak normalising to 0.8 reaches 0.8 by sox's measure; a target that is
// not positive cannot be reached and fails, leaving the sound.
TEST_F(EffectOperations, NormalizeReachesTheTargetOrFails)
{
    const struct
    {
        // The input peaks at 0.25, so the first target needs a gain of 3.2 and the second one of
        // 0.4: normalising may turn a sound down as well as up. The third target fails and the
        // peak stays at 0.25.
        float target;
        int status;
        double peak;
    } cases[] = {{0.8f, kEffectDone, 0.8}, {0.1f, kEffectDone, 0.1}, {0.0f, kEffectFailed, 0.25}};
    for (const auto& c : cases) {
        LCutListAudio sound;
        MakeSound("-r 44100 -c 2", "synth 1 sine 440 sine 660 vol 0.25", &sound, "quiet");
        const LCutListAudio before = sound;
        NormalizeOperation op;
        op.settings.method = SimplePeak;
        op.settings.target = c.target;
        ASSERT_EQ(Apply(op, &sound), c.status) << c.target;
        // Ties the two results together: the sound is unchanged exactly when the operation is
        // expected to fail.
        EXPECT_EQ(sound == before, c.status != kEffectDone) << c.target;
        EXPECT_NEAR(Stat(Save(sound, "normalized"), "0 1", "Maximum amplitude"), c.peak, 0.002) << c.target;
    }
}

// A curve at 0 dB up to 1 kHz falling to -60 dB at 3 kHz keeps a 440 Hz
// tone and takes 5 kHz down; without a curve there is no stream.
TEST_F(EffectOperations, EqualizeFollowsTheCurve)
{
    LCutListAudio sound;
    // Both tones are mixed into one channel, so a single pass of the filter has to treat them
    // differently.
    MakeSound("-r 44100 -c 1", "synth 2 sine 440 sine 5000 remix 1,2 vol 0.5", &sound, "two");
    // Both levels are measured before the filter, so the checks afterwards are relative to them
    // and do not depend on the absolute scale of the measurement.
    const double low = operationtest::ToneLevelDb(sound, 20000, 440);
    const double high = operationtest::ToneLevelDb(sound, 20000, 5000);
    LEQCurve curve;
    // The count must match the points filled in below, which run in rising frequency.
    curve.PointCount = 4;
    curve.Points[0] = {10, 0};
    curve.Points[1] = {1000, 0};
    curve.Points[2] = {3000, -60};
    curve.Points[3] = {20000, -60};
    EqualizeOperation op;
    op.curve = &curve;
    ASSERT_EQ(Apply(op, &sound), kEffectDone);
    EXPECT_EQ(sound.GetLength(), 2 * 44100);
    EXPECT_NEAR(operationtest::ToneLevelDb(sound, 20000, 440), low, 0.5);
    // The curve asks for -60 dB at 5 kHz. The test settles for a drop of 40 dB, which leaves a
    // margin for how closely the filter follows the curve.
    EXPECT_LE(operationtest::ToneLevelDb(sound, 20000, 5000), high - 40);

    EqualizeOperation none;
    const LCutListAudio before = sound;
    EXPECT_EQ(Apply(none, &sound), kEffectFailed);
    EXPECT_TRUE(sound == before);
}

// A pan from full left at frame 0 to full right at the end: the left gain
// is cos(n pi / 2L), the right sin(n pi / 2L) (constant power). Without
// points the sound plays as it was.
TEST_F(EffectOperations, StereoPanMovesAlongItsPoints)
{
    LCutListAudio original;
    MakeSound("-r 44100 -c 2", "synth 1 sine 440 sine 700 vol 0.5", &original, "stereo");
    const std::vector<float> x = operationtest::Samples(original);
    const LSoundTime length = original.GetLength();
    // The second point sits one frame beyond the last, which is length - 1, so the final frame is
    // a hair short of full right.
    const std::vector<PositionValue> sweep = {{0, -100}, {length, 100}};
    const struct
    {
        const char* what;
        const std::vector<PositionValue>* points;
        // Selects the expected gains: the sweep's curves, or 1 for both channels when there are no
        // points.
        bool panned;
    } cases[] = {{"sweep", &sweep, true}, {"no points", nullptr, false}};
    for (const auto& c : cases) {
        LCutListAudio sound = original;
        StereoPanOperation op;
        op.points = c.points;
        // Missing points still count as done here, unlike the missing curve or settings in the
        // tests above, which fail.
        ASSERT_EQ(Apply(op, &sound), kEffectDone) << c.what;
        const std::vector<float> y = operationtest::Samples(sound);
        ASSERT_EQ(y.size(), x.size()) << c.what;
        double worst = 0;
        for (LSoundTime n = 0; n < length; ++n) {
            // The angle runs from 0 to just under pi / 2. At frame 0 the gains are 1 and 0.
            // Halfway, at frame 22050 of 44100, the angle is pi / 4 and both are about 0.707, so
            // their squares still add up to 1.
            const double a = double(n) * M_PI / (2.0 * double(length));
            const double left = c.panned ? std::cos(a) : 1.0, right = c.panned ? std::sin(a) : 1.0;
            // Samples are interleaved: frame n has its left value at 2n and its right one at 2n +
            // 1.
            worst = std::max(worst, std::fabs(y[size_t(n) * 2] - x[size_t(n) * 2] * left));
            worst = std::max(worst, std::fabs(y[size_t(n) * 2 + 1] - x[size_t(n) * 2 + 1] * right));
        }
        EXPECT_LT(worst, 1e-4) << c.what;
    }
}

} // namespace
