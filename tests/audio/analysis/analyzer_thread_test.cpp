/*
 * Runs the analyzer loop, its wake pipes and gate, the enable settings and the event listeners
 * against a fake cache made of two global arrays. A wake sets an analyzer's pipe; the loop drains
 * it, looks for ids that have both users and files, and calls Analyze with a reference held.
 * ProbeAnalyzer records those calls under its mutex, and the tests wait on its condition variable
 * instead of sleeping. Tests stop the probe before reading its records directly, as those reads
 * take no lock.
 */
#include "audio/analysis/analyzer_thread.h"
#include "audio/analysis/analyzer_registry.h"

#include "core/settings/settings_store.h"
#include "core/threads/main_thread_handoff.h"
#include "platform/runloop/run_loop.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A cache-id table the sweep reads: id -> use count and whether its files
// exist.
std::atomic<uint16_t> gUseCounts[65536];
// Atomic, like the use counts, because a running sweep reads it from the analyzer's thread.
std::atomic<bool> gHasFiles[65536];

// The functions capture nothing and work on the global arrays, so every manager given this access
// sees the same cache.
LAnalyzerCacheAccess TestCacheAccess()
{
    LAnalyzerCacheAccess access;
    access.useCount = [](uint16_t id) -> uint16_t { return gUseCounts[id].load(); };
    access.addRef = [](uint16_t id) { gUseCounts[id].fetch_add(1); };
    access.release = [](uint16_t id) { gUseCounts[id].fetch_sub(1); };
    access.hasAnalysisFiles = [](uint16_t id) { return gHasFiles[id].load(); };
    return access;
}

// Records what the loop asks of it; Analyze can be held until the test lets
// it go.
class ProbeAnalyzer : public LAnalyzerThread
{
public:
    ProbeAnalyzer(LAnalyzerManager* manager, uint32_t mask) : LAnalyzerThread(manager, mask) {}
    // Stops the thread while the mutex, the vectors and the overrides still exist; the base
    // destructor would be too late.
    ~ProbeAnalyzer() override { StopAndWait(); }

    void Analyze(uint16_t id) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        analysed.push_back(id);
        // Includes the reference the loop has taken, so an id with one user reads as 2.
        useCountsSeen.push_back(gUseCounts[id].load());
        // Taken on entry: true would mean that another sweep is already due.
        wakePendingDuringAnalyze.push_back(WakePipe().IsSet());
        changed.notify_all();
        // With hold set, the nth analysis leaves once there have been n releases: the first needs
        // released to be 1, the second 2. Counting keeps a release that comes early. The wait
        // gives up the mutex, so the test thread can read and release meanwhile.
        changed.wait(lock, [&] { return !hold || released > analysed.size() - 1; });
    }
    bool IsEnabled() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Counted even when the answer is no, which lets a test see that a disabled analyzer was
        // asked.
        ++enabledCalls;
        changed.notify_all();
        return enabled;
    }

    void WaitForAnalyses(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return analysed.size() >= n; });
    }
    void WaitForEnabledCalls(int n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return enabledCalls >= n; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++released;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint16_t> analysed;
    std::vector<uint16_t> useCountsSeen;
    std::vector<bool> wakePendingDuringAnalyze;
    int enabledCalls = 0;
    bool enabled = true;
    // Set before Start, as the loop may be inside Analyze soon afterwards.
    bool hold = false;
    size_t released = 0;
};

class AnalyzerFramework : public testing::Test
{
protected:
    void SetUp() override
    {
        // An array and not a literal, because mkdtemp writes the final name into it.
        char tmpl[] = "/tmp/analyzer_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        // Gives each test a configuration folder of its own, so no setting carries over from
        // another test.
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        // The arrays outlive the fixture, and ids left by an earlier test would be swept as well.
        for (auto& c : gUseCounts)
            c = 0;
        for (auto& f : gHasFiles)
            f = false;
        manager_.SetCacheAccess(TestCacheAccess());
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0); }

    std::string folder_;
    LAnalyzerManager manager_;
};

struct WakeCase
{
    uint32_t mask;
    std::vector<std::string> woken;
};

TEST_F(AnalyzerFramework, WakeMaskReachesExactlyTheRegisteredAnalyzers)
{
    std::vector<std::unique_ptr<ProbeAnalyzer>> analyzers;
    // These probes are never started, so nothing but the test drains their pipes.
    for (const LAnalyzerInfo& info : kAnalyzerTable)
        analyzers.push_back(std::make_unique<ProbeAnalyzer>(&manager_, info.wakeMask));
    const WakeCase cases[] = {
        {1,
         {"LTypeAnalyzer", "LTrimAnalyzer", "LGainLevelAnalyzer", "LClippingAnalyzer",
          "LInvertedLRChannelAnalyzer", "LDCOffsetAnalyzer", "LKeyAnalyzer"}},
        {8, {"LBeatAnalyzer", "LSpeechAnalyzer", "LDereverbAnalyzer"}},
        {16, {"LMiddleSilenceAnalyzer"}},
        {32, {}},
        {2048, {}},
    };
    for (const WakeCase& c : cases) {
        manager_.Wake(c.mask);
        std::vector<std::string> woken;
        for (int i = 0; i < kAnalyzerCount; ++i) {
            if (analyzers[i]->WakePipe().IsSet())
                woken.push_back(kAnalyzerTable[i].className);
            // Without this, the analyzers woken by mask 1 would still look woken when mask 8 is
            // checked.
            analyzers[i]->WakePipe().Drain();
        }
        EXPECT_EQ(woken, c.woken) << "mask " << c.mask;
    }
    // An unregistered pipe is no longer written.
    manager_.UnregisterWake(&analyzers[2]->WakePipe());
    // The neighbouring row must still be woken, which shows that the wake went out and that only
    // the removed pipe was skipped.
    manager_.Wake(1);
    EXPECT_FALSE(analyzers[2]->WakePipe().IsSet());
    EXPECT_TRUE(analyzers[3]->WakePipe().IsSet());
}

TEST_F(AnalyzerFramework, SweepAnalysesIdsInUseWithFilesHoldingAReference)
{
    gUseCounts[3] = 1;
    gHasFiles[3] = true;
    gUseCounts[7] = 2;   // in use, but its ".audinfo" is not there yet (recording)
    gHasFiles[9] = true; // files without users
    // Close to the top of the 16-bit range, to show that the sweep gets that far; 3 covers the low
    // end.
    gUseCounts[65534] = 1;
    gHasFiles[65534] = true;
    ProbeAnalyzer analyzer(&manager_, 1);
    analyzer.Start(kThreadPriorityBackground);
    manager_.Wake(1);
    analyzer.WaitForAnalyses(2);
    // Joins the thread, so the last reference has been given back before the counts are read.
    analyzer.StopAndWait();
    EXPECT_EQ(analyzer.analysed, (std::vector<uint16_t>{3, 65534}));
    EXPECT_EQ(analyzer.useCountsSeen, (std::vector<uint16_t>{2, 2})); // reference held while analysing
    EXPECT_EQ(gUseCounts[3].load(), 1);                               // and released afterwards
}

TEST_F(AnalyzerFramework, TenWakesWhileBusyGiveOneMoreSweep)
{
    gUseCounts[12] = 1;
    gHasFiles[12] = true;
    ProbeAnalyzer analyzer(&manager_, 1);
    // Keeps the first sweep inside Analyze while the ten wakes arrive.
    analyzer.hold = true;
    analyzer.Start(kThreadPriorityBackground);
    manager_.Wake(1);
    // From here the wake that began this sweep is used up, so the ten that follow can only ask for
    // a later one.
    analyzer.WaitForAnalyses(1);
    for (int i = 0; i < 10; ++i)
        manager_.Wake(1);
    analyzer.Release();
    analyzer.WaitForAnalyses(2);
    // StopAndWait would hang without this release, because the held Analyze waits for the count
    // and does not look at the stop signal.
    analyzer.Release();
    analyzer.StopAndWait();
    ASSERT_EQ(analyzer.analysed.size(), 2u);
    // The second sweep began with the pipe drained: no third sweep was due.
    EXPECT_FALSE(analyzer.wakePendingDuringAnalyze[1]);
    EXPECT_FALSE(analyzer.WakePipe().IsSet());
}

TEST_F(AnalyzerFramework, DisabledAnalyzerDrainsItsWakeButAnalysesNothing)
{
    gUseCounts[4] = 1;
    gHasFiles[4] = true;
    ProbeAnalyzer analyzer(&manager_, 1);
    analyzer.enabled = false;
    analyzer.Start(kThreadPriorityBackground);
    manager_.Wake(1);
    // Makes sure the loop has handled the wake; if the stop came first, an empty list would prove
    // nothing.
    analyzer.WaitForEnabledCalls(1);
    analyzer.StopAndWait();
    EXPECT_TRUE(analyzer.analysed.empty());
    EXPECT_FALSE(analyzer.WakePipe().IsSet());
}

TEST_F(AnalyzerFramework, ClosedGateHoldsAnalyzerUntilStopOrOpen)
{
    ProbeAnalyzer analyzer(&manager_, 1);
    EXPECT_FALSE(analyzer.IsCancelled()); // open gate, no stop

    manager_.CloseGate();
    // IsCancelled blocks while the gate is closed, so another thread has to open it. The test
    // holds whether the gate opens before or during the call.
    std::thread opener([&] { manager_.OpenGate(); });
    EXPECT_FALSE(analyzer.IsCancelled()); // returns once the gate opens
    opener.join();

    manager_.CloseGate();
    gUseCounts[1] = 1;
    gHasFiles[1] = true;
    analyzer.Start(kThreadPriorityBackground);
    manager_.Wake(1); // pending, but the loop is held at its first test
    // The gate is still closed here, so a stop must get through to a thread held at it.
    analyzer.StopAndWait();
    EXPECT_TRUE(analyzer.analysed.empty());
    EXPECT_TRUE(analyzer.IsCancelled());
    manager_.OpenGate();
}

TEST_F(AnalyzerFramework, EnableSettingOffOnlyWhenItBeginsWithZero)
{
    struct Case
    {
        const char* value; // null: absent
        bool enabled;
    } cases[] = {{nullptr, true}, {"", true}, {"1", true}, {"0", false}, {"0x", false}, {"yes", true}};
    // The using declarations make the inherited setting check and constructor usable from the
    // test.
    class KeyProbe : public ProbeAnalyzer
    {
    public:
        using ProbeAnalyzer::IsSettingEnabled;
        using ProbeAnalyzer::ProbeAnalyzer;
    };
    for (const Case& c : cases) {
        // An absent value and an empty one are separate cases, so null removes whatever the
        // previous case wrote.
        if (c.value)
            WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableKeyAnalyzer", c.value);
        else
            RemoveSettingValue(kSettingsCurrentUser, "Analyzers", "EnableKeyAnalyzer");
        EXPECT_EQ(KeyProbe::IsSettingEnabled("EnableKeyAnalyzer"), c.enabled)
            << (c.value ? c.value : "absent");
    }
}

// Returns a marker for a missing value, so that it differs from an empty one.
std::string Setting(const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Analyzers", name, "<absent>", value);
    return value;
}

TEST_F(AnalyzerFramework, SuspendWithNothingSetRecordsTrimAndMiddleSilenceOnly)
{
    // Without a choice, the speech analyzer runs once a voice file was found.
    for (bool speech : {false, true}) {
        // The previous pass left explicit values behind, and this test is about having none.
        for (const LAnalyzerInfo& info : kAnalyzerTable)
            RemoveSettingValue(kSettingsCurrentUser, "Analyzers", info.enableSetting);
        WriteSettingString(kSettingsCurrentUser, "Analyzers", "VoiceTypeFound", "1");
        ResetSpeechAnalyzerFeature();
        SetSpeechAnalyzerAvailable(speech);
        AnalyzerSuspendState state;
        // Any byte that SuspendAnalyzers fails to write stays 0xAA and breaks the comparison
        // below.
        std::memset(&state, 0xAA, sizeof state);
        SuspendAnalyzers(&state, 77);
        EXPECT_EQ(state.callerByte, 77);
        // Slot 1 is speech, 2 trim and 3 middle silence. The other slots stay 0 although an absent
        // setting counts as enabled, so suspending leaves those settings absent.
        const uint8_t expected[10] = {0, uint8_t(speech ? 1 : 0), 1, 1, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(0, std::memcmp(state.on, expected, 10)) << "speech " << speech;
        EXPECT_EQ(Setting("EnableTrimAnalyzer"), "0");
        EXPECT_EQ(Setting("EnableMiddleSilenceAnalyzer"), "0");
        EXPECT_EQ(Setting("EnableSpeechAnalyzer"), speech ? "0" : "<absent>");
        EXPECT_EQ(Setting("EnableKeyAnalyzer"), "<absent>");

        // Writes only the settings recorded as on. Trim was absent before and now holds an
        // explicit "1", while type and clipping remain absent.
        SetAnalyzerEnables(&state, 1);
        EXPECT_EQ(Setting("EnableTrimAnalyzer"), "1");
        EXPECT_EQ(Setting("EnableMiddleSilenceAnalyzer"), "1");
        EXPECT_EQ(Setting("EnableSpeechAnalyzer"), speech ? "1" : "<absent>");
        EXPECT_EQ(Setting("EnableTypeAnalyzer"), "<absent>");
        EXPECT_EQ(Setting("EnableClippingAnalyzer"), "<absent>");
    }
    // Availability is not part of the fixture, so it is put back for later tests.
    SetSpeechAnalyzerAvailable(false);
}

TEST_F(AnalyzerFramework, SuspendRecordsOnValuesAndRestoresThem)
{
    WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableKeyAnalyzer", "1");
    WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableBeatAnalyzer", "0");
    // An explicit "0" outweighs the rule that records trim as on when nothing is set.
    WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableTrimAnalyzer", "0");
    AnalyzerSuspendState state;
    SuspendAnalyzers(&state, 0);
    EXPECT_EQ(state.on[9], 1); // key
    EXPECT_EQ(state.on[4], 0); // beat
    EXPECT_EQ(state.on[2], 0); // trim
    EXPECT_EQ(Setting("EnableKeyAnalyzer"), "0");
    // Key returns to "1"; beat and trim were recorded as off and keep the "0" the user had.
    SetAnalyzerEnables(&state, 1);
    EXPECT_EQ(Setting("EnableKeyAnalyzer"), "1");
    EXPECT_EQ(Setting("EnableBeatAnalyzer"), "0");
    EXPECT_EQ(Setting("EnableTrimAnalyzer"), "0");
}

struct ListenerRecorder : LInterWinMessageHandler
{
    void OnInterWinMessage(uint32_t eventId, uint64_t data1, uint64_t data2) override
    {
        events.push_back({eventId, data1, data2});
        // Kept in step with events: entry n tells whether event n arrived on the main thread.
        onMain.push_back(platform::RunLoop::IsMainThread());
    }
    std::vector<std::vector<uint64_t>> events;
    std::vector<bool> onMain;
};

TEST_F(AnalyzerFramework, PostedEventReachesListenersOnMainThreadThenWakes)
{
    int fakeWindow = 0;
    ListenerRecorder recorder;
    LIOSEventHandlerRecord record;
    // Only a non-null handle is needed; the integer behind it must never be used as a window.
    record.window = reinterpret_cast<LWindow*>(&fakeWindow);
    record.handler = &recorder;
    AddAnalysisListener(&record, 450);
    LIOSEventHandlerRecord emptyHandle; // a listener without a window gets nothing
    AddAnalysisListener(&emptyHandle, 451);

    // Not started, so its pipe stays set for the check after the worker has ended.
    ProbeAnalyzer typeWaiter(&manager_, kAnalysisEventTypeKnown);
    std::thread worker([&] { PostAnalysisEvent(&manager_, 42, kAnalysisEventTypeKnown); });
    worker.join();
    EXPECT_TRUE(typeWaiter.WakePipe().IsSet());
    EXPECT_TRUE(recorder.events.empty()); // queued, not delivered on the worker
    RunLoopWaitUntil([&] { return !recorder.events.empty(); }, 10000);
    ASSERT_EQ(recorder.events.size(), 1u);
    // The id given at registration, then the cache id, then the event bit, which is 8 here.
    EXPECT_EQ(recorder.events[0], (std::vector<uint64_t>{450, 42, 8}));
    EXPECT_TRUE(recorder.onMain[0]);

    // Both records are locals, so they must leave the listener list before the test returns.
    RemoveAnalysisListener(&record);
    RemoveAnalysisListener(&emptyHandle);
    PostAnalysisEvent(&manager_, 43, 32);
    // Lets everything queued run first, so a delivery to the removed listener would have raised
    // the count above 1.
    RunLoopWaitUntil([] { return platform::RunLoop::PendingPosts() == 0; }, 10000);
    DispatchPendingEvents();
    EXPECT_EQ(recorder.events.size(), 1u);
}

} // namespace
