// Rebuilding a background bed under a voice over real cache files: a
// sox-made bed and voice, the stages measured back with sox.

#include "editor/commands/clipboard/background_clip.h"

#include "audio/io/wave/wave_file.h"
#include "audio/storage/cache_streams.h"
#include "core/threads/task_context.h"
#include "editor/filewindow/edit_document.h"
#include "tests/editor/commands/sox_sound_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Cancels once the bar has passed the given fraction.
class CancelAfter : public LNullTaskContext
{
public:
    explicit CancelAfter(double at) : at_(at) {}
    bool IsCancelled() override { return progress_ >= at_; }
    void SetProgress(double fraction) override { progress_ = std::max(progress_, fraction); }

private:
    double at_;
    double progress_ = 0;
};

class BackgroundClip : public SoxSoundFixture
{
protected:
    // A 4 s voice at 44100 Hz: 1 s tone, 2 s silence, 1 s tone; a 6 s stereo
    // bed at 22050 Hz, so the task converts it.
    void MakeVoiceAndBed()
    {
        MakeSound("-r 44100 -c 1", "synth 1 sine 800 vol 0.5 pad 0 2 : synth 1 sine 800 vol 0.5", &voiceSound,
                  "voice");
        MakeSound("-r 22050 -c 2", "synth 6 sine 220 vol 0.9", &bed, "bed");
        ASSERT_EQ(voiceSound.GetLength(), 4 * 44100);
    }

    LCutListAudio voiceSound, bed;
};

TEST_F(BackgroundClip, LeadsLevelsRoomAndDuckingOverAWholeRun)
{
    MakeVoiceAndBed();
    KREditDocument voice("/voice.wav", voiceSound);
    BackgroundMixChoices choices;
    choices.bodyLevel = -6;
    choices.duckLevel = -14;
    choices.duck = true;
    choices.leadInMode = 1;
    choices.leadInMs = 1000;
    choices.leadInLevel = -3;
    choices.leadOutMode = 2;
    choices.leadOutMs = 1000;
    choices.leadOutLevel = -3;
    BackgroundMixPlan plan = BackgroundMixPlan::Build(choices, 6000, 4000);
    ASSERT_EQ(plan.voiceStartMs, 1000);
    ASSERT_EQ(plan.mixEndMs, 6000);
    BackgroundClipRequest request;
    request.Init(&voice, &bed, &plan);
    ASSERT_EQ(PrepareBackgroundClip(nullptr, request), 0);

    EXPECT_EQ(bed.GetRate(), 44100);
    EXPECT_EQ(bed.GetChannels(), 1);
    EXPECT_EQ(bed.GetLength(), 6 * 44100);
    // The empty selection became the whole voice; 1 s of room before it and
    // 1 s after, taken into the selection, which starts the lead-in before
    // the voice: the bed's range.
    EXPECT_EQ(voice.sound.GetLength(), 6 * 44100);
    EXPECT_EQ(voice.selectionStart, 0);
    EXPECT_EQ(voice.selectionEnd, 6 * 44100);

    const std::string wav = Save(bed, "bed_out");
    const double leadIn = Stat(wav, "0 0.1", "Maximum amplitude");
    EXPECT_NEAR(20 * std::log10(leadIn), -3.0, 0.3) << "the lead-in starts at its own level";
    const double pause = Stat(wav, "2.8 0.4", "Maximum amplitude");
    EXPECT_NEAR(20 * std::log10(pause), -6.0, 0.3) << "the body at its level where the voice pauses";
    const double underTone = Stat(wav, "1.4 0.4", "RMS     amplitude");
    const double pauseRms = Stat(wav, "2.8 0.4", "RMS     amplitude");
    EXPECT_NEAR(20 * std::log10(pauseRms / underTone), 14.0, 1.0) << "ducked under the voice";
    const double leadOutEnd = Stat(wav, "5.95 0.05", "Maximum amplitude");
    EXPECT_NEAR(20 * std::log10(leadOutEnd), -3.0, 0.5) << "the lead-out has risen back to its level";

    // The prepared bed mixes in at the selection: the voice document keeps its length.
    ASSERT_EQ(ApplyPasteMix(nullptr, {&voice, &bed, 0, 50}), 0);
    EXPECT_EQ(voice.sound.GetLength(), 6 * 44100);
}

TEST_F(BackgroundClip, CancelAfterConversionKeepsTheConvertedBedAndStops)
{
    MakeVoiceAndBed();
    KREditDocument voice("/voice.wav", voiceSound);
    BackgroundMixChoices choices;
    choices.duck = true;
    choices.duckLevel = -14;
    choices.leadInMode = 1;
    choices.leadInMs = 1000;
    BackgroundMixPlan plan = BackgroundMixPlan::Build(choices, 6000, 4000);
    BackgroundClipRequest request;
    request.Init(&voice, &bed, &plan);
    CancelAfter task(0.2);
    EXPECT_EQ(PrepareBackgroundClip(&task, request), 1);
    EXPECT_EQ(bed.GetRate(), 44100) << "the conversion is kept";
    EXPECT_EQ(bed.GetLength(), 6 * 44100) << "not trimmed: the later stages did not run";
    EXPECT_EQ(voice.sound.GetLength(), 4 * 44100) << "no room made in the voice";
}

TEST_F(BackgroundClip, ShorteningWithoutBeatsCutsAtTheVoiceMiddleAndKeepsTheEnding)
{
    // A 20 s bed whose last second is louder, under a 4 s voice, total 10 s.
    MakeSound("-r 44100 -c 1", "synth 19 sine 220 vol 0.25 : synth 1 sine 220 vol 0.8", &bed, "long");
    MakeSound("-r 44100 -c 1", "synth 4 sine 800 vol 0.5", &voiceSound, "voice");
    ASSERT_EQ(bed.GetLength(), 20 * 44100);
    KREditDocument voice("/voice.wav", voiceSound);
    BackgroundMixChoices choices;
    choices.leadOutMode = 3;
    choices.leadOutAdjust = 1;
    choices.leadOutMs = 10000;
    choices.bodyLevel = -6;
    choices.leadOutLevel = -3;
    BackgroundMixPlan plan = BackgroundMixPlan::Build(choices, 20000, 4000);
    ASSERT_EQ(plan.shortenBackground, 1);
    ASSERT_EQ(plan.mixEndMs, 10000);
    BackgroundClipRequest request;
    request.Init(&voice, &bed, &plan);
    ASSERT_EQ(PrepareBackgroundClip(nullptr, request), 0);
    EXPECT_EQ(bed.GetLength(), 10 * 44100);
    const std::string wav = Save(bed, "short");
    // The lead-out section (after the voice) holds the bed's loud ending,
    // brought to -3 dB; before it the quiet part.
    EXPECT_NEAR(20 * std::log10(Stat(wav, "9.2 0.6", "Maximum amplitude")), -3.0, 0.3);
    EXPECT_LT(Stat(wav, "5 2", "Maximum amplitude"), Stat(wav, "9.2 0.6", "Maximum amplitude") / 2);
}

} // namespace
