// The progress tasks of the effect commands in their progress windows
// (headless): the operation task and its selection-end flag, and the noise
// sample task filling the captured profile from the document's selection.

#include "editor/commands/effects/effect_operation_task.h"
#include "editor/commands/effects/stream/speed_pitch_operation.h"

#include "editor/commands/effects/effect_commands_editor_operations.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/commands/sox_sound_fixture.h"

#include <gtest/gtest.h>

namespace {

class OperationTasks : public SoxSoundFixture
{
protected:
    void SetUp() override
    {
        SoxSoundFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        TheCapturedNoiseProfile() = CapturedNoiseProfile();
    }
    void TearDown() override
    {
        TheCapturedNoiseProfile() = CapturedNoiseProfile();
        SoxSoundFixture::TearDown();
    }
};

TEST_F(OperationTasks, StreamOperationsCarryTheirSelectionEndIntoTheDocument)
{
    LCutListAudio sound;
    MakeSound("-r 8000 -c 1", "synth 1 sine 440 vol 0.2", &sound, "tone");
    KREditDocument document("tone.wav", sound);
    document.selectionStart = 100;
    document.selectionEnd = 4000;

    // A stream operation that shortens its stretch: the speed doubled.
    SpeedPitchOperation faster;
    faster.percent = 200.0;
    faster.mode = 1;
    faster.document = &document;
    faster.sound = &document.sound;
    faster.selectionStart = 100;
    faster.selectionEnd = 4000;
    KREffectOperationTask task(nullptr, "Speed", &faster);
    EXPECT_TRUE(task.copySelectionEnd);
    task.RunWithProgress(nullptr);
    ASSERT_EQ(task.status, 0);
    EXPECT_LT(faster.selectionEnd, 4000);
    EXPECT_EQ(document.selectionEnd, faster.selectionEnd);

    // The segment-gain Amplify carries no document: the flag is clear.
    SegmentGainAmplifyOperation louder;
    louder.percent = 50;
    louder.sound = &document.sound;
    louder.selectionStart = 0;
    louder.selectionEnd = 1000;
    document.selectionEnd = 1234;
    KREffectOperationTask gain(nullptr, "Amplify", &louder);
    EXPECT_FALSE(gain.copySelectionEnd);
    gain.RunWithProgress(nullptr);
    EXPECT_EQ(gain.status, 0);
    EXPECT_EQ(document.selectionEnd, 1234);

    // A failing operation (a reversed selection) leaves the document.
    faster.selectionStart = 500;
    faster.selectionEnd = 100;
    document.selectionEnd = 777;
    KREffectOperationTask failing(nullptr, "Speed", &faster);
    failing.RunWithProgress(nullptr);
    EXPECT_EQ(failing.status, 2);
    EXPECT_EQ(document.selectionEnd, 777);
}

TEST_F(OperationTasks, NoiseSampleTaskCapturesTheSelection)
{
    LCutListAudio sound;
    MakeSound("-r 22050 -c 2", "synth 2 whitenoise vol 0.05", &sound, "noise");
    KREditDocument document("noise.wav", sound);
    document.selectionStart = 0;
    document.selectionEnd = 22050;
    NoiseSampleTask task(nullptr, &document);
    task.RunWithProgress(nullptr);
    ASSERT_EQ(task.status, 0);
    EXPECT_TRUE(HasCapturedNoiseProfile());
    EXPECT_EQ(TheCapturedNoiseProfile().frameSize, 2048);
    EXPECT_EQ(TheCapturedNoiseProfile().channels, 2);
    ASSERT_EQ(TheCapturedNoiseProfile().profiles.size(), 2u);
    // White noise: every bin above the silent floor.
    for (size_t k = 1; k < 900; k += 101)
        EXPECT_GT(TheCapturedNoiseProfile().profiles[1][k], 1e-4) << k;
}

} // namespace
