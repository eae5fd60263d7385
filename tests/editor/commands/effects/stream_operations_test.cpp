// The stream operations over the selection of real caches, measured with sox:
// the high-pass against sox's own high-pass, the gate and the click repair
// against what they must leave of a generated signal.

#include "editor/commands/effects/stream_operations.h"

#include "core/threads/task_context.h"
#include "tests/editor/commands/sox_sound_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class StreamOperations : public SoxSoundFixture
{
protected:
    // The largest difference of two sounds of one format.
    static double MaxDifference(const std::string& a, const std::string& b)
    {
        const std::string command = "sox -m '" + a + "' -v -1 '" + b + "' -n stat 2>&1";
        FILE* p = popen(command.c_str(), "r");
        char line[256];
        double value = -1;
        while (fgets(line, sizeof line, p))
            sscanf(line, "Maximum amplitude: %lf", &value);
        pclose(p);
        return value;
    }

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
    MakeSound("-r 44100 -c 2", "synth 3 sine 200 sine 3000 remix 1,2 1,2 vol 0.4 trim 1 1 highpass 1000",
              &reference, "reference");
    HighPassOperation op;
    op.cutoffHz = 1000;
    ASSERT_EQ(Apply(op, &sound, 44100, 2 * 44100), kEffectDone);
    ASSERT_EQ(sound.GetLength(), 3 * 44100);
    const std::string out = Save(sound, "out");
    // The filtered second is sox's high-pass (16-bit rounding apart).
    const std::string middle = root_ + "/middle.wav";
    ASSERT_EQ(system(("sox -V1 '" + out + "' -b 16 '" + middle + "' trim 1 1").c_str()), 0);
    EXPECT_LT(MaxDifference(middle, Save(reference, "ref")), 0.002);
    // The 200 Hz part is gone there: sox's level of the 3 kHz tone alone.
    EXPECT_NEAR(Stat(out, "1.2 0.6", "RMS     amplitude"), 0.2 * std::sqrt(0.5), 0.005);
    // Outside the selection nothing changed: both tones.
    EXPECT_NEAR(Stat(out, "0 1", "Maximum amplitude"), 0.4, 0.005);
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
    op.values.threshold = LdB<signed char>(-30);
    op.values.hold = 0;
    op.values.release = 0;
    op.values.attack = 0;
    ASSERT_EQ(Apply(op, &sound, 0, sound.GetLength()), kEffectDone);
    const std::string out = Save(sound, "gated");
    EXPECT_NEAR(Stat(out, "0.1 0.8", "Maximum amplitude"), 0.5, 0.01);
    EXPECT_LT(Stat(out, "1.1 0.8", "Maximum amplitude"), 1e-4);
    EXPECT_NEAR(Stat(out, "2.1 0.8", "Maximum amplitude"), 0.5, 0.01);
}

TEST_F(StreamOperations, ClickRepairTakesOutAClickAndLeavesTheTone)
{
    // A 300 Hz tone at 0.3 with a 1 ms burst of 0.6 added at 1.5 s.
    const std::string tone = root_ + "/tone.wav", click = root_ + "/click.wav", wav = root_ + "/clicky.wav";
    ASSERT_EQ(system(("sox -V1 -n -r 44100 -c 1 -b 16 '" + tone + "' synth 3 sine 300 vol 0.3").c_str()), 0);
    ASSERT_EQ(system(("sox -V1 -n -r 44100 -c 1 -b 16 '" + click +
                      "' synth 0.001 square 2000 vol 0.6 pad 1.5 1.499")
                         .c_str()),
              0);
    ASSERT_EQ(system(("sox -V1 -m -v 1 '" + tone + "' -v 1 '" + click + "' '" + wav + "'").c_str()), 0);
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    LCutListAudio sound;
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &sound), 0);
    ASSERT_GT(Stat(wav, "1.45 0.1", "Maximum amplitude"), 0.8);

    const ClickRepairParams params{80, 8};
    ClickRepairOperation op;
    op.params = &params;
    ASSERT_EQ(Apply(op, &sound, 0, sound.GetLength()), kEffectDone);
    EXPECT_EQ(sound.GetLength(), 3 * 44100);
    const std::string after = Save(sound, "after");
    EXPECT_LT(Stat(after, "1.45 0.1", "Maximum amplitude"), 0.35);
    EXPECT_NEAR(Stat(after, "0.5 0.8", "Maximum amplitude"), 0.3, 0.01);
}

} // namespace
