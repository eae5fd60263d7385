/*
 * Puts probes in place of the real analyzers to see in which order StartAnalyzers builds them, and
 * reads a started thread's priority back. MakeProbe adds the class name of its table row to
 * gBuilt, so that vector is the build order. Factories are registered by class name outside any
 * manager, so the first test saves them and puts them back.
 */
#include "audio/analysis/analyzer_registry.h"

#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex gLock;
std::vector<std::string> gBuilt;

// Waits for its stop; the registry's start order is what is under test.
class OrderProbe : public LAnalyzerThread
{
public:
    using LAnalyzerThread::LAnalyzerThread;
    // The thread runs the overridden Run, so it must end before this part of the object is
    // destroyed.
    ~OrderProbe() override { StopAndWait(); }
    void Analyze(uint16_t) override {}
    bool IsEnabled() override { return false; }

protected:
    // Does no sweep, so no probe calls Analyze; a stop ends the wait early.
    void Run() override { Wait(StopSignal(), 60000); }
};

// The row is a template argument, so each row gets a function of its own that needs no captured
// state.
template <int Row> std::unique_ptr<LAnalyzerThread> MakeProbe(LAnalyzerManager* manager)
{
    {
        std::lock_guard<std::mutex> guard(gLock);
        gBuilt.emplace_back(kAnalyzerTable[Row].className);
    }
    return std::make_unique<OrderProbe>(manager, kAnalyzerTable[Row].wakeMask);
}

template <int... Rows> void RegisterProbes(std::integer_sequence<int, Rows...>)
{
    (RegisterAnalyzerFactory(kAnalyzerTable[Rows].className, MakeProbe<Rows>), ...);
}

TEST(AnalyzerRegistry, TheElevenStartAtBackgroundPriorityBeatFirstMiddleSilenceLast)
{
    LAnalyzerFactory saved[kAnalyzerCount];
    for (int i = 0; i < kAnalyzerCount; ++i)
        saved[i] = GetAnalyzerFactory(kAnalyzerTable[i].className);
    RegisterProbes(std::make_integer_sequence<int, kAnalyzerCount>());
    // Names left by an earlier run in the same process would spoil the comparison.
    gBuilt.clear();
    {
        // The inner scope destroys the manager and its probes before the saved factories return.
        LAnalyzerManager manager;
        EXPECT_EQ(StartAnalyzers(&manager), kAnalyzerCount);
        EXPECT_EQ(gBuilt, (std::vector<std::string>{"LBeatAnalyzer", "LSpeechAnalyzer", "LTypeAnalyzer",
                                                     "LTrimAnalyzer", "LGainLevelAnalyzer", "LClippingAnalyzer",
                                                     "LInvertedLRChannelAnalyzer", "LDereverbAnalyzer",
                                                     "LDCOffsetAnalyzer", "LKeyAnalyzer", "LMiddleSilenceAnalyzer"}));
        // The flags were reset on the way.
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, kAnalyzerSettingsSection, "EnableKeyAnalyzer", "", value);
        EXPECT_STREQ(value, "1");
        manager.StopAll();
    }
    for (int i = 0; i < kAnalyzerCount; ++i)
        RegisterAnalyzerFactory(kAnalyzerTable[i].className, saved[i]);
}

TEST(AnalyzerRegistry, StartedThreadsRunAtPriorityFour)
{
    LAnalyzerManager manager;
    // The manager owns the probe. The pointer is used again after StopAll, which relies on
    // stopping to keep the object.
    auto* probe = static_cast<OrderProbe*>(manager.Add(std::make_unique<OrderProbe>(&manager, 1u)));
    manager.StartAll();
    // The kernel's nice value of the running thread, read back.
    EXPECT_EQ(GetThreadPriority(probe->ThreadId()), 4);
    manager.StopAll();
    EXPECT_FALSE(probe->IsRunning());
}

} // namespace
