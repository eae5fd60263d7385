// The Navigate Speech worker over the scripted system recognizer: phrases
// arrive on its thread, gaps are filled, and the listener hears about it on
// the main thread until it is cleared.

#include "app/mainwindow/speech/speech_worker.h"

#include "app/shell/shell_sandbox_helper.h"
#include "audio/analysis/speech_engines.h"
#include "core/settings/settings_store.h"
#include "neural/speech/scripted_recognizer.h"
#include "neural/speech/system_speech_recognizer.h"
#include "run_loop_wait.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct Listener : KRSpeechToTextListener
{
    void PhraseAdded(const char*, int64_t, int64_t) override { ++phrases; }
    void RecognitionFinished() override { ++finished; }
    void RecognitionEnded() override { ++ended; }
    int phrases = 0, finished = 0, ended = 0;
};

class SpeechWorker : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        handle_ = dlopen(KLANGOR_SCRIPTED_RECOGNIZER, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        set_ = reinterpret_cast<SetScriptedRecognizerFn>(dlsym(handle_, "SetScriptedRecognizer"));
        ASSERT_NE(set_, nullptr);
        SetSystemRecognizerInstaller([](LTaskContext*, std::string& path) {
            path = KLANGOR_SCRIPTED_RECOGNIZER;
            return true;
        });
        WriteSettingString(kSettingsCurrentUser, "SpeechCommand", "EngineML", "0");
        sound_.SetFormat(16000, 1);
        sound_.InsertSilence(0, 6 * 16000);
    }
    void TearDown() override
    {
        SetSystemRecognizerInstaller(nullptr);
        if (handle_)
            dlclose(handle_);
        ShellSandbox::TearDown();
    }
    void Script(const char* text, std::vector<LSystemRecognizerSegment> segments, bool createFails = false)
    {
        ScriptedRecognizerScript script;
        script.minutes[0].text = text;
        for (size_t k = 0; k < segments.size(); ++k)
            script.minutes[0].segments[k] = segments[k];
        script.minutes[0].segmentCount = int(segments.size());
        script.minuteCount = 1;
        script.createFails = createFails;
        set_(&script);
    }
    std::vector<std::tuple<std::string, int64_t, int64_t>> Phrases(KRSpeechToTextWorker& worker)
    {
        LLockGuard guard(worker.PhrasesLock());
        std::vector<std::tuple<std::string, int64_t, int64_t>> out;
        for (const KRSpeechPhrase* p = worker.Phrases()->first; p; p = p->next)
            out.emplace_back(p->text.Text(), p->start, p->length);
        return out;
    }

    void* handle_ = nullptr;
    SetScriptedRecognizerFn set_ = nullptr;
    LCutListAudio sound_;
};

TEST_F(SpeechWorker, PhrasesArriveAndTheGapsAreFilled)
{
    // One minute of text from 1.0 s to 4.5 s in a 6 s sound.
    Script("hello there", {{0, 5, 1.0, 0.5}, {6, 5, 4.0, 0.5}});
    Listener listener;
    KRSpeechToTextWorker worker;
    worker.Restart(&sound_, &listener, kThreadPriorityHigh);
    ASSERT_TRUE(xtest::Await([&] { return listener.finished > 0; }, 30000));
    EXPECT_GE(listener.phrases, 1);
    EXPECT_EQ(listener.ended, 0);
    EXPECT_TRUE(listener.rebuild) << "gap phrases went in";
    const auto phrases = Phrases(worker);
    // The minute's text from its first word (1.0 s) to the end of its last
    // (4.5 s); the lead-in gap stops one ms short of it.
    EXPECT_EQ(phrases, (std::vector<std::tuple<std::string, int64_t, int64_t>>{
                           {"--", 0, 999}, {"hello there", 1000, 3500}, {"--", 4500, 1500}}));
    char engine[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "SpeechCommand", "Engine", "", engine);
    EXPECT_STREQ(engine, "0") << "written back at the start";

    // A new run starts from nothing; a cleared listener hears nothing more.
    worker.StopAndWait();
    worker.Phrases()->clipboard = NewSpeechPhrase("kept?", 0, 1);
    listener.finished = 0;
    worker.Restart(&sound_, nullptr, kThreadPriorityHigh);
    // Nothing is posted to wake the run loop: watch the thread itself.
    for (int k = 0; k < 3000 && worker.IsRunning(); ++k)
        usleep(10000);
    ASSERT_FALSE(worker.IsRunning());
    xtest::RunFor(50);
    EXPECT_EQ(listener.finished, 0);
    EXPECT_EQ(worker.Phrases()->clipboard, nullptr);
}

TEST_F(SpeechWorker, AFailingEngineEndsTheRun)
{
    Script("", {}, true);
    Listener listener;
    KRSpeechToTextWorker worker;
    worker.Restart(&sound_, &listener, kThreadPriorityHigh);
    ASSERT_TRUE(xtest::Await([&] { return listener.ended + listener.finished > 0; }, 30000));
    EXPECT_EQ(listener.ended, 1);
    EXPECT_EQ(listener.finished, 0);
    EXPECT_TRUE(Phrases(worker).empty());
}

int gInstallAnswer = 2;
int AnsweredInstall(LTaskContext*)
{
    return gInstallAnswer;
}

// The neural engine chosen (the default) but its components cannot be
// installed: the system engine recognizes and says it stood in; a cancelled
// installation runs no engine.
TEST_F(SpeechWorker, WithoutTheNeuralComponentsTheSystemEngineStandsIn)
{
    DeleteSetting("SpeechCommand", "EngineML");
    LSpeechEngines engines;
    engines.downloadComponents = AnsweredInstall;
    SetSpeechEngines(engines);
    for (const int answer : {2, 1}) {
        SCOPED_TRACE(answer);
        gInstallAnswer = answer;
        Script("hello there", {{0, 5, 1.0, 0.5}, {6, 5, 4.0, 0.5}});
        Listener listener;
        KRSpeechToTextWorker worker;
        worker.Restart(&sound_, &listener, kThreadPriorityHigh);
        ASSERT_TRUE(xtest::Await([&] { return listener.finished + listener.ended > 0; }, 30000));
        EXPECT_EQ(listener.finished, 1);
        EXPECT_EQ(worker.systemStoodIn.load(), answer == 2);
        const auto phrases = Phrases(worker);
        if (answer == 2)
            EXPECT_EQ(phrases, (std::vector<std::tuple<std::string, int64_t, int64_t>>{
                                   {"--", 0, 999}, {"hello there", 1000, 3500}, {"--", 4500, 1500}}));
        else
            EXPECT_TRUE(phrases.empty());
    }
    SetSpeechEngines(LSpeechEngines{});
}

} // namespace
