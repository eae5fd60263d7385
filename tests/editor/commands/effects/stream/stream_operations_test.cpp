// The stream operations over the selection of real caches, measured with sox:
// the high-pass against sox's own high-pass, the gate and the click repair
// against what they must leave of a generated signal.

#include "editor/commands/effects/stream/am_radio_operation.h"
#include "editor/commands/effects/stream/band_pass_operation.h"
#include "editor/commands/effects/stream/channel_swap_operation.h"
#include "editor/commands/effects/stream/click_repair_operation.h"
#include "editor/commands/effects/stream/compressor_operation.h"
#include "editor/commands/effects/stream/deesser_operation.h"
#include "editor/commands/effects/stream/doppler_operation.h"
#include "editor/commands/effects/stream/echo_operation.h"
#include "editor/commands/effects/stream/envelope_operation.h"
#include "editor/commands/effects/stream/equalize_operation.h"
#include "editor/commands/effects/stream/high_pass_operation.h"
#include "editor/commands/effects/stream/noise_gate_operation.h"
#include "editor/commands/effects/stream/noise_level_reduction_operation.h"
#include "editor/commands/effects/stream/normalize_operation.h"
#include "editor/commands/effects/stream/peak_limiter_operation.h"
#include "editor/commands/effects/stream/phase_inversion_operation.h"
#include "editor/commands/effects/stream/phaser_operation.h"
#include "editor/commands/effects/stream/plugin_operation.h"
#include "editor/commands/effects/stream/reduce_vocals_operation.h"
#include "editor/commands/effects/stream/reverb_operation.h"
#include "editor/commands/effects/stream/speed_pitch_operation.h"
#include "editor/commands/effects/stream/stereo_pan_operation.h"
#include "editor/commands/effects/stream/stream_effect_operation.h"
#include "editor/commands/effects/stream/telephone_operation.h"
#include "editor/commands/effects/stream/tremolo_operation.h"
#include "editor/commands/effects/stream/trim_silences_operation.h"
#include "editor/commands/effects/stream/vibrato_operation.h"
#include "editor/commands/effects/stream/vocal_removal_operation.h"
#include "editor/commands/effects/stream/voice_change_operation.h"
#include "editor/commands/effects/stream/wah_wah_operation.h"

#include "audio/stream/channel_difference.h"
#include "audio/stream/resample.h"
#include "audio/stream/silence_source.h"
#include "audio/stream/variable_resample.h"
#include "audio/stream/voice_pitch_shift.h"
#include "core/threads/task_context.h"
#include "editor/commands/effects/effect_commands_editor_operations.h"
#include "editor/commands/effects/sound_operations.h"
#include "effects/processors/amplify.h"
#include "effects/processors/de_esser.h"
#include "effects/processors/sound_process_multi.h"
#include "tests/editor/commands/effects/operation_test_helper.h"
#include "tests/editor/commands/sox_sound_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using operationtest::ToneLevelDb;

class StreamOperations : public SoxSoundFixture
{
protected:
    // Runs the operation in place on the given sound, with positions in frames and a task that
    // never cancels. The operation keeps the pointer to the sound and its selection fields
    // afterwards, so a test can read them back.
    static int Apply(KREffectOperation& op, LCutListAudio* sound, LSoundTime from, LSoundTime to)
    {
        op.sound = sound;
        op.selectionStart = from;
        op.selectionEnd = to;
        LNullTaskContext task;
        return op.ApplyToSelection(&task);
    }
};

TEST_F(StreamOperations, HighPassMatchesSoxOverTheSelectionOnly)
{
    // 200 Hz and 3 kHz at 0.2 each (remix halves the two it sums); the
    // second second is filtered at 1 kHz.
    LCutListAudio sound, reference;
    MakeSound("-r 44100 -c 2", "synth 3 sine 200 sine 3000 remix 1,2 1,2 vol 0.4", &sound, "mix");
    // The reference is trimmed before it is filtered. Its filter therefore starts at rest on the
    // first selected frame, as the operation's does; filtering first would carry the earlier
    // second into the start.
    MakeSound("-r 44100 -c 2", "synth 3 sine 200 sine 3000 remix 1,2 1,2 vol 0.4 trim 1 1 highpass 1000",
              &reference, "reference");
    HighPassOperation op;
    op.cutoffHz = 1000;
    ASSERT_EQ(Apply(op, &sound, 44100, 2 * 44100), kEffectDone);
    ASSERT_EQ(sound.GetLength(), 3 * 44100);
    const std::string out = Save(sound, "out");
    // The filtered second is sox's high-pass (16-bit rounding apart).
    const std::string middle = root_ + "/middle.wav";
    // The selected second is cut out so that it lines up with the reference, which begins where
    // the selection does.
    ASSERT_EQ(system(("sox -V1 '" + out + "' -b 16 '" + middle + "' trim 1 1").c_str()), 0);
    EXPECT_LT(MaxDifference(middle, Save(reference, "ref")), 0.002);
    // The 200 Hz part is gone there: sox's level of the 3 kHz tone alone.
    EXPECT_NEAR(Stat(out, "1.2 0.6", "RMS     amplitude"), 0.2 * std::sqrt(0.5), 0.005);
    // Outside the selection nothing changed: both tones.
    EXPECT_NEAR(Stat(out, "0 1", "Maximum amplitude"), 0.4, 0.005);
    // Two sines with a peak of 0.2 each have an RMS of sqrt(0.02 + 0.02) = 0.2. A filter still
    // running after the selection would bring this down to about 0.141.
    EXPECT_NEAR(Stat(out, "2 1", "RMS     amplitude"), 0.2, 0.003);
}

TEST_F(StreamOperations, NoiseGateSilencesWhatStaysBelowTheThreshold)
{
    // 1 s at -6 dB, 1 s at -50 dB, 1 s at -6 dB.
    LCutListAudio sound;
    MakeSound("-r 44100 -c 1",
              "synth 1 sine 440 vol 0.5 : synth 1 sine 440 vol 0.00316 : synth 1 sine 440 vol 0.5", &sound,
              "steps");
    NoiseGateOperation op;
    // The threshold lies between the two levels. With hold, release and attack at zero the gate
    // has no slow ramps, and the measured windows only need to stay 0.1 s away from the steps.
    op.values.threshold = LdB<signed char>(-30);
    op.values.hold = 0;
    op.values.release = 0;
    op.values.attack = 0;
    ASSERT_EQ(Apply(op, &sound, 0, sound.GetLength()), kEffectDone);
    const std::string out = Save(sound, "gated");
    EXPECT_NEAR(Stat(out, "0.1 0.8", "Maximum amplitude"), 0.5, 0.01);
    // The quiet tone peaks at 0.00316, far above this bound, so it would fail if it went through
    // the gate unchanged.
    EXPECT_LT(Stat(out, "1.1 0.8", "Maximum amplitude"), 1e-4);
    EXPECT_NEAR(Stat(out, "2.1 0.8", "Maximum amplitude"), 0.5, 0.01);
}

TEST_F(StreamOperations, ClickRepairTakesOutAClickAndLeavesTheTone)
{
    // A 300 Hz tone at 0.3 with a 1 ms burst of 0.6 added at 1.5 s.
    const std::string tone = root_ + "/tone.wav", click = root_ + "/click.wav", wav = root_ + "/clicky.wav";
    ASSERT_EQ(system(("sox -V1 -n -r 44100 -c 1 -b 16 '" + tone + "' synth 3 sine 300 vol 0.3").c_str()), 0);
    // The padding brings the click to the length of the tone: 1.5 + 0.001 + 1.499 = 3 s. The burst
    // itself covers about 44 frames.
    ASSERT_EQ(system(("sox -V1 -n -r 44100 -c 1 -b 16 '" + click +
                      "' synth 0.001 square 2000 vol 0.6 pad 1.5 1.499")
                         .c_str()),
              0);
    // The explicit volumes of 1 stop sox from scaling the inputs down as it mixes, so the peaks
    // add up to as much as 0.3 + 0.6 = 0.9.
    ASSERT_EQ(system(("sox -V1 -m -v 1 '" + tone + "' -v 1 '" + click + "' '" + wav + "'").c_str()), 0);
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    LCutListAudio sound;
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &sound), 0);
    // Shows that the click is in the sound before the repair; without it the low peak expected
    // afterwards would prove nothing.
    ASSERT_GT(Stat(wav, "1.45 0.1", "Maximum amplitude"), 0.8);

    const ClickRepairParams params{80, 8};
    ClickRepairOperation op;
    // The operation holds only a pointer, so the parameters must live until it has run.
    op.params = &params;
    ASSERT_EQ(Apply(op, &sound, 0, sound.GetLength()), kEffectDone);
    EXPECT_EQ(sound.GetLength(), 3 * 44100);
    const std::string after = Save(sound, "after");
    // The window from 1.45 to 1.55 s spans the whole burst. The limit sits just above the tone's
    // own peak of 0.3, leaving room for small errors of the repair but not for the click.
    EXPECT_LT(Stat(after, "1.45 0.1", "Maximum amplitude"), 0.35);
    EXPECT_NEAR(Stat(after, "0.5 0.8", "Maximum amplitude"), 0.3, 0.01);
}

// The compressor over the curve it is given: the straight line leaves the
// sound, the makeup attenuation (dB, a float's bits in the value) takes the
// level down as sox's vol does, and a curve that halves the dB above -30
// turns a loud tone down and leaves a quiet one.
TEST_F(StreamOperations, CompressorFollowsItsCurveAndMakeupAttenuation)
{
    const std::string loud = root_ + "/loud.wav";
    ASSERT_EQ(system(("sox -V1 -n -r 44100 -c 1 -b 16 '" + loud + "' synth 1 sine 440 vol 0.5").c_str()), 0);
    // Each point pairs an input level with an output level in dB. Equal pairs give the straight
    // line that changes nothing.
    DRCCurve line;
    line.PointCount = 2;
    line.Points[0] = {-60, -60};
    line.Points[1] = {0, 0};
    // Up to -30 dB this curve equals the line; above it 30 dB of input become 15 dB of output. An
    // input of -6 dB comes out at -30 + 24 / 2 = -18 dB.
    DRCCurve halving = line;
    halving.PointCount = 3;
    halving.Points[1] = {-30, -30};
    halving.Points[2] = {0, -15};
    // Copies the float's bit pattern into the integer. An ordinary conversion would store the
    // number 6 instead of the bits of 6.0f.
    auto bits = [](float db) {
        int32_t v;
        std::memcpy(&v, &db, sizeof v);
        return v;
    };
    const struct
    {
        const char* what;
        const DRCCurve* curve;
        // The flag decides whether the value counts. The first case has the same 6 dB as the
        // second but a flag of 0, and must leave the level alone.
        uint8_t flag;
        int32_t value;
        // The value is an attenuation, so its sign is opposite to that of sox's gain: -3 dB raises
        // the tone, from 0.5 to about 0.71, which still does not clip.
        const char* soxEffects;
    } cases[] = {
        {"line", &line, 0, bits(6.0f), "vol 1"},
        {"line, makeup 6 dB", &line, 1, bits(6.0f), "vol -6dB"},
        {"line, makeup -3 dB", &line, 1, bits(-3.0f), "vol 3dB"},
    };
    for (const auto& c : cases) {
        LSoundSource source;
        // The operation changes the sound in place, so each case renders its own from the file.
        OpenWaveFile(source, loud.c_str());
        LCutListAudio sound;
        ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &sound), 0);
        CompressorOperation op;
        op.settings = c.curve;
        op.flag = c.flag;
        op.value = c.value;
        ASSERT_EQ(Apply(op, &sound, 0, sound.GetLength()), kEffectDone) << c.what;
        EXPECT_EQ(sound.GetLength(), 44100) << c.what;
        const std::string expected = root_ + "/expected.wav";
        // Floating-point output keeps 16-bit rounding out of the expected sound.
        ASSERT_EQ(
            system(("sox -V1 '" + loud + "' -e floating-point '" + expected + "' " + c.soxEffects).c_str()),
            0);
        EXPECT_LT(MaxDifference(Save(sound, "out"), expected), 1e-3) << c.what;
    }
    // Above -30 dB the halving curve turns the tone down; a tone at -46 dB
    // stays as it is.
    const struct
    {
        const char* volume;
        // The tone at 0.5 peaks near -6 dB, where the curve takes off 12 dB, so -12 is the deepest
        // cut allowed. The tone at 0.005, about -46 dB, lies on the straight part and may move by
        // half a dB only.
        double lowestDb, highestDb;
    } levels[] = {{"0.5", -12, -3}, {"0.005", -0.5, 0.5}};
    for (const auto& l : levels) {
        LCutListAudio sound;
        MakeSound("-r 44100 -c 1", std::string("synth 2 sine 440 vol ") + l.volume, &sound, "tone");
        // The FFT levels are not scaled to full scale, so only the difference of two readings
        // means anything. Both cover frames 40000 to 72767 of 88200, clear of the onset and the
        // end.
        const double before = ToneLevelDb(sound, 40000, 440);
        CompressorOperation op;
        op.settings = &halving;
        ASSERT_EQ(Apply(op, &sound, 0, sound.GetLength()), kEffectDone) << l.volume;
        const double change = ToneLevelDb(sound, 40000, 440) - before;
        EXPECT_GE(change, l.lowestDb) << l.volume;
        EXPECT_LE(change, l.highestDb) << l.volume;
    }
    // Without a curve there is nothing to compress with.
    LCutListAudio sound;
    MakeSound("-r 44100 -c 1", "synth 0.2 sine 440", &sound, "short");
    // The comparison at the end needs the state before the failed run, since the operation works
    // on the sound itself.
    const LCutListAudio before = sound;
    CompressorOperation none;
    EXPECT_EQ(Apply(none, &sound, 0, sound.GetLength()), kEffectFailed);
    EXPECT_TRUE(sound == before);
}

// Silence of the input's format and length: what is left of a band that
// went through it is the rest of the sound.
class SilenceOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Silence"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override
    {
        // Only the format and length are taken from the input and its samples are never read.
        // Keeping the length lets the result fit the selection it came from.
        out = LSoundSource(new LSilenceSource(input->GetRate(), input->GetChannels(), input->GetLength()));
    }
};

TEST_F(StreamOperations, ABandSelectionProcessesOnlyTheBand)
{
    // 1 kHz and 5 kHz at 0.25 each; the band 900-1100 Hz of the middle
    // second goes through silence.
    LCutListAudio sound;
    MakeSound("-r 44100 -c 1", "synth 3 sine 1000 sine 5000 remix 1,2 vol 0.5", &sound, "two");
    // The 32768 frames from 50000 end at 82768, inside the selection of 44100 to 88200, so the
    // readings mix in nothing from outside. The levels after the run are taken at the same place.
    const double before1k = ToneLevelDb(sound, 50000, 1000), before5k = ToneLevelDb(sound, 50000, 5000);
    SilenceOperation op;
    op.bandSelected = 1;
    op.lowFrequency = 900;
    op.highFrequency = 1100;
    ASSERT_EQ(Apply(op, &sound, 44100, 2 * 44100), kEffectDone);
    EXPECT_EQ(sound.GetLength(), 3 * 44100);
    // The processed piece is as long as the selection, so the end must not have moved.
    EXPECT_EQ(op.selectionEnd, 2 * 44100);
    EXPECT_LE(ToneLevelDb(sound, 50000, 1000), before1k - 40);
    EXPECT_NEAR(ToneLevelDb(sound, 50000, 5000), before5k, 0.5);
    // Outside the selection both tones stay.
    EXPECT_NEAR(ToneLevelDb(sound, 2 * 44100 + 2000, 1000), before1k, 0.5);
    EXPECT_NEAR(ToneLevelDb(sound, 2 * 44100 + 2000, 5000), before5k, 0.5);
}

TEST_F(StreamOperations, TheBandCopyHoldsTheBandAlone)
{
    LCutListAudio sound, copy;
    MakeSound("-r 44100 -c 2", "synth 2 sine 1000 sine 5000 remix 1,2 1,2 vol 0.5", &sound, "two");
    const double level1k = ToneLevelDb(sound, 4000, 1000), level5k = ToneLevelDb(sound, 4000, 5000);
    // The fields are start, end, low and high frequency, and the band flag. Only the 5 kHz tone
    // lies between the two edges.
    EffectSelection band{0, 80000, 4000, 6000, 1};
    ASSERT_EQ(CopySelectionAudio(&copy, band, nullptr, sound), kEffectDone);
    EXPECT_EQ(copy.GetLength(), 80000);
    EXPECT_EQ(copy.GetChannels(), 2);
    EXPECT_NEAR(ToneLevelDb(copy, 4000, 5000), level5k, 0.5);
    EXPECT_LE(ToneLevelDb(copy, 4000, 1000), level1k - 50);
    // Without the band flag the same edges copy the plain stretch.
    band.band = 0;
    // The start moves so that the length, 80000 - 1000 = 79000, shows that the new range was used
    // and the earlier copy was replaced.
    band.start = 1000;
    ASSERT_EQ(CopySelectionAudio(&copy, band, nullptr, sound), kEffectDone);
    EXPECT_EQ(copy.GetLength(), 79000);
    // The same segment id shows that a plain copy refers to the audio already stored and does not
    // render it again.
    EXPECT_EQ(copy.GetSegments().front().id, sound.GetSegments().front().id);
}

TEST_F(StreamOperations, TheMixAddsTheSecondStreamAndReadsBlockByBlock)
{
    LCutListAudio a, b;
    // 2.5 s at 8000 Hz make 20000 frames, or 40000 interleaved samples, which are the sizes used
    // below.
    MakeSound("-r 8000 -c 2", "synth 2.5 sine 300 vol 0.3", &a, "a");
    MakeSound("-r 8000 -c 2", "synth 2.5 sine 700 vol 0.4", &b, "b");
    LSoundSource inner, second;
    CreateCutListSource(inner, a);
    CreateCutListSource(second, b);
    struct Case
    {
        const char* what;
        bool withSecond;
        LSoundTime seek;
    } cases[] = {{"both", true, 0}, {"no second stream", false, 0}, {"after a seek", true, 5000}};
    // Reads from wherever the stream stands, a block at a time, with the last block cut to what is
    // left. The stream has to be fresh for the samples to line up with frame 0.
    auto readAll = [](LSoundSource& s) {
        std::vector<float> v(40000);
        for (LSoundTime done = 0; done < 20000; done += kStreamBlockFrames)
            s->Read(v.data() + done * 2, std::min<LSoundTime>(kStreamBlockFrames, 20000 - done));
        return v;
    };
    const std::vector<float> va = readAll(inner), vb = readAll(second);
    for (const Case& c : cases) {
        // The sources have been read to their end, by readAll or by an earlier case, so each case
        // opens new ones.
        CreateCutListSource(inner, a);
        if (c.withSecond)
            CreateCutListSource(second, b);
        else
            second.Release();
        SelectionMixSource mix(inner, second);
        EXPECT_EQ(mix.GetStatus(), kStreamOk) << c.what;
        EXPECT_EQ(mix.GetLength(), 20000) << c.what;
        // The seek has to move both streams. If only one moved, its samples would be added to
        // those of another time and the sums would miss.
        mix.Seek(c.seek);
        // One read longer than the scratch.
        std::vector<float> out(size_t(20000 - c.seek) * 2);
        mix.Read(out.data(), 20000 - c.seek);
        // The step is odd, so the samples compared alternate between the left and right channels
        // while the test stays short.
        for (size_t i = 0; i < out.size(); i += 997) {
            const size_t at = size_t(c.seek) * 2 + i;
            EXPECT_NEAR(out[i], va[at] + (c.withSecond ? vb[at] : 0.0f), 1e-6) << c.what << " " << i;
        }
    }
    // No inner stream: not ready.
    SelectionMixSource lonely(LSoundSource(), second);
    EXPECT_EQ(lonely.GetStatus(), kStreamInputMissing);
}

// Every operation, plain and over a band, cancelled at each check of its run
// in turn leaves the document's segments as they were; the uncancelled run
// changes them.
TEST_F(StreamOperations, ACancelAtAnyCheckLeavesTheSegments)
{
    using Factory = std::function<std::unique_ptr<KREffectOperation>()>;
    LCutListAudio mastered; // what the mastering dialog would have prepared
    // Factories rather than finished operations: each run gets a new object, so nothing a
    // cancelled run left behind reaches the next one.
    const std::vector<std::pair<const char*, Factory>> classes = {
        {"high-pass", [] { return std::make_unique<HighPassOperation>(); }},
        {"noise gate", [] { return std::make_unique<NoiseGateOperation>(); }},
        {"click repair", [] { return std::make_unique<ClickRepairOperation>(); }},
        {"amplify",
         [] {
             auto op = std::make_unique<NamedAmplifyOperation>();
             op->percent = 50;
             return op;
         }},
        {"segment gain",
         [] {
             auto op = std::make_unique<SegmentGainAmplifyOperation>();
             op->percent = 50;
             return op;
         }},
        {"remove clipping", [] { return std::make_unique<RemoveClippingOperation>(); }},
        {"echo", [] { return std::make_unique<EchoOperation>(); }},
        {"reverb", [] { return std::make_unique<ReverbOperation>(); }},
        {"am radio", [] { return std::make_unique<AMRadioOperation>(); }},
        {"telephone", [] { return std::make_unique<TelephoneOperation>(); }},
        {"noise level", [] { return std::make_unique<NoiseLevelReductionOperation>(); }},
        {"speed and pitch",
         [] {
             auto op = std::make_unique<SpeedPitchOperation>();
             op->percent = 150;
             return op;
         }},
        {"speed",
         [] {
             auto op = std::make_unique<SpeedPitchOperation>();
             op->percent = 80;
             op->mode = 1;
             return op;
         }},
        {"pitch",
         [] {
             auto op = std::make_unique<SpeedPitchOperation>();
             op->percent = 120;
             op->mode = 2;
             return op;
         }},
        {"vocal removal", [] { return std::make_unique<VocalRemovalOperation>(); }},
        {"channel swap", [] { return std::make_unique<ChannelSwapOperation>(); }},
        {"phase inversion", [] { return std::make_unique<PhaseInversionOperation>(); }},
        {"band-pass", [] { return std::make_unique<BandPassOperation>(); }},
        {"peak limiter",
         [] {
             auto op = std::make_unique<PeakLimiterOperation>();
             // The threshold is well below the 0.9 level of the test sound, so the limiter has
             // something to do.
             op->threshold = 0.3f;
             return op;
         }},
        {"phaser", [] { return std::make_unique<PhaserOperation>(); }},
        {"vibrato", [] { return std::make_unique<VibratoOperation>(); }},
        {"tremolo", [] { return std::make_unique<TremoloOperation>(); }},
        {"doppler", [] { return std::make_unique<DopplerOperation>(); }},
        {"wah-wah", [] { return std::make_unique<WahWahOperation>(); }},
        {"envelope",
         [] {
             auto op = std::make_unique<EnvelopeOperation>();
             // The point positions count from the start of the selection, which is 15000 - 2000 =
             // 13000 frames long. The other point lists in this table span the same range.
             op->process.points = {{0, 1.0f}, {13000, 0.0f}};
             return op;
         }},
        {"plug-in",
         [] {
             // The operation stores a pointer that is used after this lambda has returned, so the
             // object is static. The curves, settings and points in the other entries are static
             // for the same reason.
             static AmplifyProcess plugin;
             auto op = std::make_unique<PluginOperation>();
             op->effect = &plugin;
             op->pluginChannels = 1;
             return op;
         }},
        {"de-esser",
         [] {
             static DeEsserProcess deesser;
             auto op = std::make_unique<DeesserOperation>();
             op->effect = &deesser;
             return op;
         }},
        {"compressor",
         [] {
             static DRCCurve curve;
             curve.PointCount = 3;
             curve.Points[0] = {-60, -60};
             curve.Points[1] = {-30, -30};
             curve.Points[2] = {0, -15};
             auto op = std::make_unique<CompressorOperation>();
             op->settings = &curve;
             return op;
         }},
        {"trim silences",
         [] {
             static AutoTrimSettings settings;
             auto op = std::make_unique<TrimSilencesOperation>();
             op->settings = &settings;
             return op;
         }},
        {"normalize",
         [] {
             auto op = std::make_unique<NormalizeOperation>();
             op->settings.target = 0.5f;
             return op;
         }},
        {"equalize",
         [] {
             static LEQCurve curve;
             curve.PointCount = 2;
             curve.Points[0] = {10, -6};
             curve.Points[1] = {20000, 3};
             auto op = std::make_unique<EqualizeOperation>();
             op->curve = &curve;
             return op;
         }},
        {"stereo pan",
         [] {
             static const std::vector<PositionValue> points = {{0, -50}, {13000, 80}};
             auto op = std::make_unique<StereoPanOperation>();
             op->points = &points;
             return op;
         }},
        {"dc offset", [] { return std::make_unique<DCOffsetOperation>(); }},
        {"agc", [] { return std::make_unique<AGCOperation>(); }},
        {"reverse", [] { return std::make_unique<ReverseOperation>(); }},
        {"pitch speed profile",
         [] {
             static LRatePointList points;
             // The list outlives the call, so without clearing it each run would add its two
             // points to those of the runs before.
             points.Clear();
             points.Add(0, 1.5);
             points.Add(13000, 0.8);
             auto op = std::make_unique<PitchSpeedProfileOperation>();
             op->points = &points;
             return op;
         }},
        {"one click master",
         [&mastered] {
             // The result is captured by reference while still empty. It is filled below, before
             // the first factory is called.
             auto op = std::make_unique<OneClickMasterOperation>();
             op->result = &mastered;
             return op;
         }},
    };
    LCutListAudio original;
    // 0.4 s is 17640 frames, enough to leave untouched sound on both sides of the selection.
    MakeSound("-r 44100 -c 2", "synth 0.4 sine 440 sine 3000 vol 0.9", &original, "short");
    // The prepared sound has exactly the 13000 frames of the selection it replaces.
    MakeSound("-r 44100 -c 2", "synth 13000s sine 1000 vol 0.3", &mastered, "mastered");
    for (const auto& [what, make] : classes) {
        for (uint8_t band : {0, 1}) {
            bool finished = false;
            // The cancel moves one check later each time until a run completes. An operation that
            // asks five times is cancelled for n from 1 to 5 and finishes at 6. One that still has
            // not finished at 399 fails the check after the loop.
            for (int n = 1; n < 400 && !finished; ++n) {
                LCutListAudio sound = original;
                std::unique_ptr<KREffectOperation> op = make();
                op->sound = &sound;
                op->selectionStart = 2000;
                op->selectionEnd = 15000;
                op->bandSelected = band;
                op->lowFrequency = 300;
                op->highFrequency = 2000;
                CancelAtCheck task(n);
                const int status = op->ApplyToSelection(&task);
                // The counter goes up with each question, so a value below n means that the task
                // never answered "cancelled".
                if (task.asked < n) {
                    // Never cancelled: the run is complete.
                    EXPECT_EQ(status, kEffectDone) << what << " band " << int(band);
                    finished = true;
                } else {
                    EXPECT_NE(status, kEffectDone) << what << " band " << int(band) << " n " << n;
                    // Also covers a cancel that comes late, after audio has been rendered: the
                    // document may take the new segments only once no check is left that could
                    // stop the run.
                    EXPECT_TRUE(sound == original) << what << " band " << int(band) << " n " << n;
                }
            }
            EXPECT_TRUE(finished) << what;
        }
    }
}

// The speed profile renders over the selection alone at the profile's rate
// and leaves the caller's points as they were; without points it fails and
// changes nothing.
TEST_F(StreamOperations, PitchSpeedProfileSpeedsUpTheSelectionOnly)
{
    LCutListAudio sound;
    MakeSound("-r 44100 -c 1", "synth 3 sine 441 vol 0.5", &sound, "tone");
    const LCutListAudio original = sound;
    LRatePointList points;
    points.Add(0, 2.0);
    // The positions are relative to the selection, which is 88200 frames long. Equal rates at both
    // ends give a constant double speed.
    points.Add(88200, 2.0);
    PitchSpeedProfileOperation op;
    op.points = &points;
    op.mode = kProfileSpeed;
    EXPECT_STREQ(op.GetName(), "Pitch Speed Profile");
    ASSERT_EQ(Apply(op, &sound, 44100, 3 * 44100), kEffectDone);
    // Two seconds at twice the speed last one; the stretch may keep up to one
    // analysis frame (2048) less.
    EXPECT_NEAR(double(sound.GetLength()), 44100 + 44100, 2100);
    EXPECT_EQ(points.Count(), 2);
    // Speed alone keeps the pitch: the tone is still 441 Hz where it was sped up.
    double bin = 0;
    // Plain resampling at double speed would put the peak at 882 Hz. The measurement starts 2048
    // frames into the stretched part to avoid its edge, and two bins of 1.35 Hz allow for the
    // FFT's resolution.
    EXPECT_NEAR(operationtest::StrongestFrequency(sound, 44100 + 2048, &bin), 441, 2 * 1.35);

    PitchSpeedProfileOperation none;
    LCutListAudio untouched = original;
    EXPECT_NE(Apply(none, &untouched, 0, 44100), kEffectDone);
    EXPECT_TRUE(untouched == original);
}

// One Click Master puts the prepared result in place of the selection as it
// is; a cancelled task or a missing result leaves the sound.
TEST_F(StreamOperations, OneClickMasterPutsThePreparedResultInPlace)
{
    LCutListAudio sound, result;
    MakeSound("-r 44100 -c 1", "synth 1 sine 441 vol 0.5", &sound, "tone");
    // Half a second is 22050 frames, the same as the selection from 11025 to 33075, so the total
    // length stays at 44100.
    MakeSound("-r 44100 -c 1", "synth 0.5 sine 1000 vol 0.25", &result, "mastered");
    const LCutListAudio original = sound;
    OneClickMasterOperation op;
    op.result = &result;
    EXPECT_STREQ(op.GetName(), "One Click Master");
    ASSERT_EQ(Apply(op, &sound, 11025, 33075), kEffectDone);
    ASSERT_EQ(sound.GetLength(), 44100 - 22050 + 22050);
    const std::vector<float> got = operationtest::Samples(sound);
    const std::vector<float> want = operationtest::Samples(result);
    const std::vector<float> before = operationtest::Samples(original);
    ASSERT_EQ(got.size(), size_t(44100));
    // Exact equality is meant: the prepared samples are put in without any gain, fade or
    // conversion.
    for (size_t i = 0; i < 22050; i += 997)
        EXPECT_EQ(got[11025 + i], want[i]) << i;
    // One sample before the selection and one after its end at 33075 show that the surroundings
    // stayed.
    EXPECT_EQ(got[100], before[100]);
    EXPECT_EQ(got[40000], before[40000]);

    LCutListAudio cancelled = original;
    CancelAtCheck cancel(1);
    // The operation still has its valid result from the run above, so the cancelled task alone can
    // stop it here.
    op.sound = &cancelled;
    op.selectionStart = 0;
    op.selectionEnd = 22050;
    EXPECT_EQ(op.ApplyToSelection(&cancel), kEffectCancelled);
    EXPECT_TRUE(cancelled == original);

    OneClickMasterOperation empty;
    LCutListAudio kept = original;
    EXPECT_NE(Apply(empty, &kept, 0, 22050), kEffectDone);
    EXPECT_TRUE(kept == original);
}

// Voice Change (pitch shifter and voice preset chain) and the two Reduce
// Vocals operations: the selection becomes what their effect object renders
// over a copy of it, sample for sample, and the rest stays as it was.
TEST_F(StreamOperations, VoiceAndVocalOperationsRenderTheirEffectOverTheSelection)
{
    using Build = std::function<void(LSoundSource&, const LSoundSource&)>;
    struct Case
    {
        const char* what;
        // The name the operation must report; both kinds of vocal reduction share one.
        const char* undo;
        std::function<std::unique_ptr<KRStreamEffectOperation>()> make;
        Build direct; // the effect object run by itself
    };
    auto shifter = [](double ratio, uint8_t formants) {
        auto p = std::make_shared<VoicePitchShifterProcess>();
        p->ratio = ratio;
        p->preserve_formants = formants;
        return p;
    };
    auto chain = [&shifter] {
        auto c = std::make_shared<KRSoundProcessMulti>();
        // The temporary shifter is gone at the end of the statement, so the chain is given a
        // clone. The amplifier below is handed over as it is and is not deleted here.
        c->Append(shifter(0.8, 1)->Clone());
        auto* half = new AmplifyProcess;
        half->gain = 0.5f;
        c->Append(half);
        return c;
    };
    const VocalReductionSettings reduction{20, 150, -30, 150};
    const std::vector<Case> cases = {
        {"pitch up, formants kept", "Voice Change",
         [] {
             auto op = std::make_unique<VoiceChangeOperation>();
             op->shifter.ratio = 1.5;
             op->shifter.preserve_formants = 1;
             return op;
         },
         [&](LSoundSource& out, const LSoundSource& in) { shifter(1.5, 1)->CreateStream(out, in); }},
        {"pitch down", "Voice Change",
         [] {
             auto op = std::make_unique<VoiceChangeOperation>();
             op->shifter.ratio = 0.6;
             op->shifter.preserve_formants = 0;
             return op;
         },
         [&](LSoundSource& out, const LSoundSource& in) { shifter(0.6, 0)->CreateStream(out, in); }},
        {"voice preset chain", "Voice Change",
         [&] {
             auto op = std::make_unique<VoiceChangeOperation>();
             op->shifter.ratio = 3.0; // unused: the preset's chain wins
             // The chain is built anew here and again for the direct run, so the two renderings
             // share no state. The ratio of 3.0 above would show in the samples if the operation
             // used the shifter instead.
             op->voicePreset = chain();
             return op;
         },
         [&](LSoundSource& out, const LSoundSource& in) { chain()->CreateStream(out, in); }},
        {"spectral reduction", "Reduce Vocals",
         [&] {
             auto op = std::make_unique<ReduceVocalsOperation>();
             op->process.settings = reduction;
             return op;
         },
         [&](LSoundSource& out, const LSoundSource& in) {
             ReduceVocalsProcess p;
             p.settings = reduction;
             p.CreateStream(out, in);
         }},
        {"channel difference", "Reduce Vocals", [] { return std::make_unique<VocalRemovalOperation>(); },
         [](LSoundSource& out, const LSoundSource& in) {
             CreateChannelDifferenceSource(out, in);
             // The difference is brought to two channels at its own rate, to match the stereo
             // selection it is compared with.
             ConvertSourceFormat(out->GetRate(), 2, out);
         }},
    };
    auto samples = [](const LCutListAudio& sound) {
        LSoundSource source;
        CreateCutListSource(source, sound);
        std::vector<float> v(size_t(sound.GetLength()) * sound.GetChannels());
        for (LSoundTime done = 0; done < sound.GetLength();) {
            // The last read is cut to the frames that remain, so it stays within the buffer.
            const LSoundTime n = std::min(sound.GetLength() - done, kStreamBlockFrames);
            source->Read(v.data() + size_t(done) * sound.GetChannels(), n);
            done += n;
        }
        return v;
    };
    // A centred voice-like tone over a left-leaning and a right-leaning one.
    LCutListAudio original;
    MakeSound("-r 44100 -c 2",
              "synth 1.5 sine 300 sine 300 remix 1v0.3,2v0.3 1v0.3,2v0.3 synth 1.5 sine mix 700 sine mix "
              "1900 vol 0.8",
              &original, "voices");
    // One second, from 0.25 s to 1.25 s, leaves a quarter of a second on each side to compare.
    const LSoundTime from = 11025, to = 55125;
    for (const Case& c : cases) {
        std::unique_ptr<KRStreamEffectOperation> op = c.make();
        EXPECT_STREQ(op->GetName(), c.undo) << c.what;
        LCutListAudio sound = original;
        ASSERT_EQ(Apply(*op, &sound, from, to), kEffectDone) << c.what;

        LCutListAudio copy, processed;
        // The effect gets only the selected stretch, starting at its first frame. Run over the
        // whole sound, it would carry state from the audio before the selection and give other
        // samples.
        original.CopyRangeTo(from, to, &copy);
        LSoundSource input, output;
        CreateCutListSource(input, copy);
        c.direct(output, input);
        ASSERT_FALSE(output.IsEmpty()) << c.what;
        ASSERT_EQ(RenderStreamToNewCache(nullptr, output.Get(), &processed), 0) << c.what;

        LCutListAudio head, tail, expected;
        original.CopyRangeTo(0, from, &head);
        original.CopyRangeTo(to, original.GetLength(), &tail);
        // The expected sound is the untouched head, the directly processed middle and the
        // untouched tail, joined in that order.
        std::vector<float> want = samples(head), middle = samples(processed), rest = samples(tail);
        want.insert(want.end(), middle.begin(), middle.end());
        want.insert(want.end(), rest.begin(), rest.end());
        const std::vector<float> got = samples(sound);
        // The sizes must match before the loop indexes both vectors. This also catches an
        // operation that changed the length of the selection.
        ASSERT_EQ(got.size(), want.size()) << c.what;
        ASSERT_EQ(sound.GetChannels(), 2) << c.what;
        // Differences are counted and checked once, so a mismatch gives one message for the case
        // and not one for each of thousands of samples.
        size_t differing = 0;
        for (size_t i = 0; i < got.size(); ++i)
            differing += std::fabs(got[i] - want[i]) > 1e-6f;
        EXPECT_EQ(differing, 0u) << c.what;
        // The effect did change the selection.
        EXPECT_FALSE(sound == original) << c.what;
    }
}

} // namespace
