// The speech components' installation: the four components in order, each
// in its quarter of the progress with its name on line 1, under the lock of
// key 0xB517C884 shared with other processes (fork).

#include "neural/speech/neural_speech_model.h"

#include "core/threads/process_lock.h"
#include "neural/runtime/model_component.h"
#include "neural/speech/speech_test_helper.h"

#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct InstallLog
{
    std::vector<std::string> asked;
    std::string failing; // the component that cannot be had
    bool cancelOnFailure = false;
};

InstallLog& Log()
{
    static InstallLog log;
    return log;
}

// Reports half and all of its own range, as a download would.
bool RecordingInstaller(LTaskContext* task, const char* name, std::string& folder)
{
    Log().asked.push_back(name);
    task->SetProgress(0.5);
    if (Log().failing == name)
        return false;
    task->SetProgress(1.0);
    folder = "/nowhere";
    return true;
}

class SpeechComponents : public testing::Test
{
protected:
    void SetUp() override
    {
        Log() = InstallLog();
        SetModelComponentInstaller(RecordingInstaller);
    }
    void TearDown() override { SetModelComponentInstaller(nullptr); }
};

const std::vector<std::string> kOrder = {"SpeechEncoder", "SpeechDecoder", "SpeechTokens", "SpeechMelFilters"};

} // namespace

TEST_F(SpeechComponents, AllFourInOrderEachInItsQuarter)
{
    RecordingSpeechTask task;
    EXPECT_EQ(InstallSpeechComponents(&task), 0);
    EXPECT_EQ(Log().asked, kOrder);
    EXPECT_EQ(task.status0, std::vector<std::string>{"Downloading Speech Components"});
    EXPECT_EQ(task.status1, kOrder);
    EXPECT_EQ(task.progress, (std::vector<double>{0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0}));
    // The lock was given back, not removed.
    const int set = semget(key_t(kSpeechComponentsLockKey), 0, 0);
    ASSERT_GE(set, 0);
    EXPECT_EQ(semctl(set, 0, GETVAL), 1);
}

TEST_F(SpeechComponents, TheFirstFailureStops)
{
    Log().failing = "SpeechTokens";
    RecordingSpeechTask task;
    EXPECT_EQ(InstallSpeechComponents(&task), 2);
    EXPECT_EQ(Log().asked, (std::vector<std::string>{"SpeechEncoder", "SpeechDecoder", "SpeechTokens"}));

    Log() = InstallLog();
    Log().failing = "SpeechEncoder";
    RecordingSpeechTask cancelled;
    cancelled.cancelAfter = 0;
    // Cancelled while nothing holds the lock: the lock is taken at once and
    // the failed download counts as cancelled.
    EXPECT_EQ(InstallSpeechComponents(&cancelled), 1);
    EXPECT_EQ(Log().asked, std::vector<std::string>{"SpeechEncoder"});
}

TEST_F(SpeechComponents, ACancelWhileAnotherProcessHoldsTheLockInstallsNothing)
{
    int up[2], down[2];
    ASSERT_EQ(pipe(up), 0);
    ASSERT_EQ(pipe(down), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LProcessLock lock(kSpeechComponentsLockKey);
        char c = lock.Acquire(nullptr) == 0 ? 'h' : 'x';
        (void)!write(up[1], &c, 1);
        (void)!read(down[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(up[0], &c, 1), 1);
    ASSERT_EQ(c, 'h');
    RecordingSpeechTask task;
    task.cancelAfter = 0;
    EXPECT_EQ(InstallSpeechComponents(&task), 1);
    EXPECT_EQ(task.asked, 1) << "one wait of at most 300 ms before the cancellation test";
    EXPECT_TRUE(Log().asked.empty());
    EXPECT_TRUE(task.status0.empty());
    // The set of the fixed key, which every installing process uses.
    const int set = semget(key_t(0xB517C884u), 0, 0);
    ASSERT_GE(set, 0);
    EXPECT_EQ(semctl(set, 0, GETVAL), 0) << "the holder still holds it";
    (void)!write(down[1], &c, 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(semctl(set, 0, GETVAL), 1);
    EXPECT_EQ(InstallSpeechComponents(nullptr), 0);
}
