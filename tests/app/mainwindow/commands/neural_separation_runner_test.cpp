// The local neural jobs behind the main window's tools: stems to modes and
// results, over real caches and a zero-weight separation network saved as
// the installed component (every mask 0.5).

#include "app/mainwindow/commands/neural_separation_runner.h"
#include "app/mainwindow/main_dialog.h"
#include "app/startup/startup_seams.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "neural/runtime/model_component.h"
#include "neural/runtime/separation_network.h"
#include "neural/separation/separation_model.h"

#include "core/threads/task_context.h"
#include "tests/app/shell/shell_sandbox_helper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

namespace {

// Runs separation jobs over a short stretch of seeded noise and checks that what comes back is a
// known fraction of it. The fixture saves a network under each component name, and g_components
// carries that folder to InstallFromFolder, a free function with no fixture to ask. A job replaces
// the audio its request points to and, for a split, also fills request.other; ExpectScaled
// compares either one with samples_. Taking the installer away gives the failure cases, where the
// sound must keep its length.
std::string g_components;

// Takes the place of a download: it succeeds only if the named .nn file exists, and hands back the
// folder, not the file's path. On failure folder is left untouched.
bool InstallFromFolder(LTaskContext*, const char* name, std::string& folder)
{
    if (g_components.empty() || !std::filesystem::exists(g_components + "/" + name + ".nn"))
        return false;
    folder = g_components.c_str();
    return true;
}

class NeuralSeparationRunner : public ShellSandbox
{
protected:
    void SetUp() override
    {
        // Must run first, because the paths below are built on folder_.
        ShellSandbox::SetUp();
        const std::string cache = folder_ + "/cache/sounds";
        std::filesystem::create_directories(cache);
        SetCacheFolder(cache.c_str());
        g_components = folder_ + "/components";
        std::filesystem::create_directories(g_components);
        LNullTaskContext task;
        for (const char* name : {kVocalSeparationComponent, kDrumSeparationComponent, kNoisyVoiceComponent}) {
            NeuralSeparationNetwork net;
            ASSERT_EQ(net.SaveToFile(&task, (g_components + "/" + name + ".nn").c_str()), 0);
        }
        SetModelComponentInstaller(InstallFromFolder);
        // Made last, since Noise writes through a cache sink and the cache folder has to be set by
        // then.
        input_ = Noise();
    }
    void TearDown() override
    {
        // The installer, the folder name and the cache folder outlive a single test, so each is
        // reset before the base class tears down.
        SetModelComponentInstaller(nullptr);
        g_components.clear();
        SetCacheFolder("");
        ShellSandbox::TearDown();
    }

    LCutListAudio Noise()
    {
        // The fixed seed gives the same noise on each run, and the range of 0.4 leaves headroom
        // below full scale.
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> d(-0.4f, 0.4f);
        samples_.resize(kFrames);
        for (float& x : samples_)
            x = d(rng);
        LCutListAudio list;
        LSoundSink sink;
        CreateAudioCacheSink(sink, &list, 44100, 1);
        sink->Write(samples_.data(), kFrames);
        sink->Finish();
        return list;
    }

    static std::vector<float> Samples(const LCutListAudio& list)
    {
        LSoundSource source;
        CreateCutListSource(source, list);
        std::vector<float> v(size_t(list.GetLength()) * list.GetChannels());
        // An empty list returns an empty vector without a Read.
        if (!v.empty())
            source->Read(v.data(), list.GetLength());
        return v;
    }

    // Every frame away from the ramps of the one batch is factor x input.
    void ExpectScaled(const LCutListAudio& list, float factor)
    {
        const std::vector<float> v = Samples(list);
        // Asserted before the loop so that indexing v stays in range.
        ASSERT_EQ(v.size(), size_t(kFrames));
        // Skips 2048 frames at each end, which leaves frames 2048 to 3951, 1904 in all.
        for (int p = 2048; p + 2048 < kFrames; ++p)
            ASSERT_NEAR(v[p], factor * samples_[p], 1e-4) << p;
    }

    // About 0.14 s at 44100 Hz, long enough to leave a middle part clear of both ramps.
    static constexpr int kFrames = 6000;
    std::vector<float> samples_;
    LCutListAudio input_;
};

TEST_F(NeuralSeparationRunner, StemsChooseWhatReplacesTheSelection)
{
    // The constant masks act as plain gains. Isolating gives 1 - 0.75 = 0.25, so a sample of 0.4
    // comes back as 0.1; the two halves of a split add up to the input again.
    struct Case
    {
        NeuralJobKind kind;
        NeuralStem stem;
        float kept;  // the zero network's share of the input
        float other; // 0: no other stem
    } cases[] = {
        // Isolating: mask B = 1 - (0.5 + 1) / 2.
        {NeuralJobKind::kSeparateVocals, NeuralStem::kIsolate, 0.25f, 0},
        {NeuralJobKind::kSeparateVocals, NeuralStem::kReduce, 0.5f, 0},
        {NeuralJobKind::kSeparateVocals, NeuralStem::kSplit, 0.5f, 0.5f},
        {NeuralJobKind::kSeparateDrums, NeuralStem::kIsolate, 0.25f, 0},
        {NeuralJobKind::kSeparateDrums, NeuralStem::kSplit, 0.5f, 0.5f},
        {NeuralJobKind::kCleanNoisyVoice, NeuralStem::kClean, 0.5f, 0},
    };
    for (const Case& c : cases) {
        // The stem is the tens digit and the kind the units, so a failure names its row.
        SCOPED_TRACE(int(c.stem) * 10 + int(c.kind));
        // A fresh copy for each row, because the job replaces the audio it is given.
        LCutListAudio audio = input_;
        NeuralJobRequest request;
        request.kind = c.kind;
        request.stem = c.stem;
        request.audio = &audio;
        LNullTaskContext task;
        ASSERT_EQ(RunLocalNeuralJob(&task, &request), kNeuralJobDone);
        EXPECT_FALSE(request.downloadFailed);
        ExpectScaled(audio, c.kept);
        if (c.other > 0)
            ExpectScaled(request.other, c.other);
        else
            EXPECT_EQ(request.other.GetLength(), 0);
    }
}

TEST_F(NeuralSeparationRunner, AmplifyMixesVoiceAndMusicByTheirPercentages)
{
    LCutListAudio audio = input_;
    NeuralJobRequest request;
    request.kind = NeuralJobKind::kSeparateVocals;
    request.stem = NeuralStem::kAmplify;
    request.audio = &audio;
    request.voicePercent = 150;
    request.musicPercent = 50;
    LNullTaskContext task;
    ASSERT_EQ(RunLocalNeuralJob(&task, &request), kNeuralJobDone);
    // The voice gives 1.5 x 0.5 = 0.75 and the music 0.5 x 0.5 = 0.25, a total gain of 1.0.
    ExpectScaled(audio, 1.5f * 0.5f + 0.5f * 0.5f);
}

TEST_F(NeuralSeparationRunner, MissingModelIsAFailedDownloadAndOnlineIsNotLocal)
{
    // The .nn files are still in the folder, but without an installer the job cannot get at them.
    SetModelComponentInstaller(nullptr);
    for (NeuralJobKind kind :
         {NeuralJobKind::kSeparateVocals, NeuralJobKind::kSeparateDrums, NeuralJobKind::kCleanNoisyVoice}) {
        LCutListAudio audio = input_;
        NeuralJobRequest request;
        request.kind = kind;
        request.audio = &audio;
        LNullTaskContext task;
        EXPECT_EQ(RunLocalNeuralJob(&task, &request), kNeuralJobFailed);
        EXPECT_TRUE(request.downloadFailed);
        EXPECT_EQ(audio.GetLength(), kFrames); // the selection's copy is left alone
    }
    LCutListAudio audio = input_;
    NeuralJobRequest online;
    // This kind fails too, but with downloadFailed left false, so a caller can tell it from a
    // model that could not be fetched.
    online.kind = NeuralJobKind::kOnline;
    online.audio = &audio;
    LNullTaskContext task;
    EXPECT_EQ(RunLocalNeuralJob(&task, &online), kNeuralJobFailed);
    EXPECT_FALSE(online.downloadFailed);
}

TEST_F(NeuralSeparationRunner, StartUpHandsTheLocalJobsToTheMainWindowsTools)
{
    // Cleared first, so the runner used below can only be the one InstallNeuralSeams sets.
    SetNeuralJobRunner(nullptr);
    InstallNeuralSeams();
    // Comes after InstallNeuralSeams so that the test's own installer has the last word.
    SetModelComponentInstaller(InstallFromFolder); // no download here
    LCutListAudio audio = input_;
    NeuralJobRequest request;
    request.kind = NeuralJobKind::kSeparateDrums;
    request.stem = NeuralStem::kReduce;
    request.audio = &audio;
    LNullTaskContext task;
    // Goes through the installed runner, where the other tests call RunLocalNeuralJob directly.
    EXPECT_EQ(RunNeuralJob(&task, &request), kNeuralJobDone);
    // TearDown does not reset the runner, so the test does it itself.
    SetNeuralJobRunner(nullptr);
    ExpectScaled(audio, 0.5f);
}

TEST_F(NeuralSeparationRunner, ReduceVocalsSeparationReplacesTheSoundOrAnswersThree)
{
    MainDialog dialog;
    LNullTaskContext task;
    LCutListAudio sound = input_;
    // 0 means success, with the sound replaced through the pointer by half of the input, the same
    // share as the Reduce stem.
    ASSERT_EQ(dialog.liveEffectEngines.SeparateVocals(&task, 1, &sound), 0);
    ExpectScaled(sound, 0.5f);

    SetModelComponentInstaller(nullptr);
    // The first call replaced the sound, so it is set back before the failing one.
    sound = input_;
    EXPECT_EQ(dialog.liveEffectEngines.SeparateVocals(&task, 1, &sound), 3);
    EXPECT_EQ(sound.GetLength(), kFrames);
}

} // namespace
