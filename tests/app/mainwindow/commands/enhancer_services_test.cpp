// The Audio Enhancer's voice cleaner as the main window installs it: the
// "Clean Noisy Voice" job through RunNeuralJob with a scripted job runner
// (the local networks are tested with the neural jobs), and the failure
// without one.

#include "app/mainwindow/commands/enhancer_services.h"

#include "app/mainwindow/commands/tool_commands.h"

#include <gtest/gtest.h>

namespace {

LCutListAudio Silence(LSoundTime frames)
{
    LCutListAudio list;
    list.SetFormat(16000, 1);
    list.InsertSilence(0, frames);
    return list;
}

TEST(EnhancerServices, VoiceCleanerRunsTheCleanNoisyVoiceJob)
{
    NeuralJobRequest seen;
    int calls = 0;
    int answer = 0;
    SetNeuralJobRunner([&](LTaskContext*, NeuralJobRequest* request) {
        ++calls;
        seen.kind = request->kind;
        seen.stem = request->stem;
        if (answer == 0)
            *request->audio = Silence(request->audio->GetLength() / 2);
        return answer;
    });
    const LCutListAudio input = Silence(1600);
    struct Case
    {
        int answer, status;
        LSoundTime length; // of the output
    } cases[] = {{0, 0, 800}, {1, 1, 0}, {2, 2, 0}, {kNeuralJobNoConnection, 2, 0}};
    for (const Case& c : cases) {
        answer = c.answer;
        LCutListAudio output;
        CleanVoiceRequest request{&input, &output};
        EXPECT_EQ(CleanNoisyVoiceThroughNeuralJob(nullptr, &request), c.status) << c.answer;
        EXPECT_EQ(output.GetLength(), c.length) << c.answer;
        EXPECT_EQ(input.GetLength(), 1600) << "the input list is not touched";
        EXPECT_EQ(int(seen.kind), int(NeuralJobKind::kCleanNoisyVoice));
        EXPECT_EQ(int(seen.stem), int(NeuralStem::kClean));
    }
    EXPECT_EQ(calls, 4);

    SetNeuralJobRunner(nullptr);
    LCutListAudio output;
    CleanVoiceRequest request{&input, &output};
    EXPECT_EQ(CleanNoisyVoiceThroughNeuralJob(nullptr, &request), 2);

    InstallEnhancerServices();
    EXPECT_TRUE(TheEnhancerServices().cleanNoisyVoice != nullptr);
    EXPECT_TRUE(TheEnhancerServices().separateAudioOnline == nullptr) << "no online service until it lands";
    EXPECT_FALSE(IsOnlineSeparationAllowed());
    SetEnhancerServices({});
}

} // namespace
