// What start-up hands the libraries below the shell: the speech analyzers'
// feature-variant test ("YOhg" decides the engine) and the usage counts
// table that help links sample, read from a counts file the test writes in
// a sandboxed caches folder.

#include "app/startup/startup_seams.h"

#include "app/entry/process_entry.h"
#include "app/shell/shell_sandbox_helper.h"
#include "app/shell/web_links.h"
#include "audio/analysis/analyzer_thread.h"
#include "audio/analysis/speech_engines.h"
#include "core/files/app_folders.h"
#include "core/settings/diagnostic_record.h"
#include "core/settings/settings_store.h"
#include "neural/runtime/model_component.h"
#include "neural/speech/system_speech_recognizer.h"
#include "toolkit/paint/dialogs/effect_preview_view.h"
#include "video/encode/video_export_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

// The hooks and the usage table belong to the whole process, so each test starts from cleared
// ones; otherwise a check could pass on what an earlier test installed. A test that installs other
// hooks clears them itself at its end.
class StartupSeams : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        SetSpeechFeatureVariantTest(nullptr);
        SetPreviewFeatureVariantTest(nullptr);
        SetUsageCounts(nullptr, 0);
    }
    void TearDown() override
    {
        SetSpeechFeatureVariantTest(nullptr);
        SetPreviewFeatureVariantTest(nullptr);
        ShellSandbox::TearDown();
    }
    std::string CountsPath()
    {
        std::string caches;
        GetCachesFolder(caches);
        return caches + "/KlangorCounts.txt";
    }
    // n, then the entries, in native byte order.
    void WriteCounts(uint32_t n, const std::vector<UsageCountEntry>& entries)
    {
        // The cases reuse one path, so without truncation entries of a longer earlier case would
        // stay behind. The header n is written as given, so a case can claim more or fewer entries
        // than the file holds.
        std::ofstream out(CountsPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&n), sizeof n);
        out.write(reinterpret_cast<const char*>(entries.data()),
                  std::streamsize(entries.size() * sizeof entries[0]));
    }
    std::set<std::string> CodesSeen()
    {
        // One call gives one code, so the set gathers what repeated calls produce. The two-entry
        // case passes only if both codes turn up within these 60 calls.
        std::set<std::string> seen;
        for (int i = 0; i < 60; ++i) {
            char code[260];
            FormatUsageCode(code);
            seen.insert(code);
        }
        return seen;
    }
};

TEST_F(StartupSeams, TheSpeechAnalyzersAskTheStoredVariant)
{
    // The tag is looked for inside the stored text: the third value begins with it, carries more
    // text and still counts as on. The second ends in YOhs, one letter off, and counts as off.
    struct Case
    {
        const char* svar;
        bool on;
    } cases[] = {{"YOhg", true}, {"QwaiYOhs", false}, {"YOhgKLANGORFademenuon", true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Software", "SVar", c.svar));
        // Clearing in each round keeps the hook of the round before from answering. With YOhg
        // already stored, the off result shows that the setting has no effect until the test is
        // installed.
        SetSpeechFeatureVariantTest(nullptr);
        EXPECT_FALSE(IsSpeechFeatureVariantOn("YOhg")) << "no test installed reads off";
        InstallFeatureVariantSeams();
        EXPECT_EQ(IsSpeechFeatureVariantOn("YOhg"), c.on) << c.svar;
        EXPECT_EQ(IsPreviewFeatureVariantOn("YOhg"), c.on) << c.svar;
    }
}

TEST_F(StartupSeams, HelpLinksCarryTheUsageCountsTheFileHolds)
{
    // A code is the entry's first number in four hex digits, then the count in two, capped at FF:
    // 0x1234 with 300 (0x12C) gives 1234FF, and 0xAB with 7 gives 00AB07. With n of 0 the code is
    // empty, although an entry follows in the file.
    struct Case
    {
        const char* what;
        uint32_t n;
        std::vector<UsageCountEntry> entries;
        std::set<std::string> codes;
    } cases[] = {
        {"two entries", 2, {{0x1234, 300}, {0xAB, 7}}, {"&usage=1234FF", "&usage=00AB07"}},
        {"a count past the entries: the rest stay zero", 1000, {{0x42, 1}}, {"&usage=004201"}},
        {"more than the table holds", 300, std::vector<UsageCountEntry>(300, {0x77, 2}), {"&usage=007702"}},
        {"no entries", 0, {{0x42, 1}}, {""}},
    };
    for (const Case& c : cases) {
        SetUsageCounts(nullptr, 0);
        WriteCounts(c.n, c.entries);
        LoadUsageCounts();
        EXPECT_EQ(CodesSeen(), c.codes) << c.what;
    }

    // Missing, or held locked by another writer: the table stays as it was.
    SetUsageCounts(nullptr, 0);
    unlink(CountsPath().c_str());
    LoadUsageCounts();
    EXPECT_EQ(CodesSeen(), std::set<std::string>{""});
    WriteCounts(1, {{0x42, 1}});
    // An flock lock belongs to the open file description, so this descriptor conflicts with the
    // loader's own even inside one process. The file holds a valid entry, so an empty code means
    // the lock stopped the load. The loader must give up rather than wait, as the lock goes only
    // with the close below.
    const int holder = open(CountsPath().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    LoadUsageCounts();
    EXPECT_EQ(CodesSeen(), std::set<std::string>{""});
    close(holder);
}

} // namespace

// The system speech engine is our pocketsphinx library built beside the
// program: start-up's installer finds it, and it answers US English.
TEST_F(StartupSeams, TheSystemRecognizerComponentIsFoundBesideTheProgram)
{
    const LSystemRecognizerClass* cls = nullptr;
    // Without an installer the load gives 2, and the same call gives 0 once the seams are in, so
    // the early failure must not be remembered.
    SetSystemRecognizerInstaller(nullptr);
    LNullTaskContext task;
    EXPECT_EQ(LoadSystemRecognizerClass(&task, &cls), 2);
    InstallNeuralSeams();
    ASSERT_EQ(LoadSystemRecognizerClass(&task, &cls), 0);
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(cls->supportedLocaleCount(), 1);
    EXPECT_STREQ(cls->supportedLocale(0), "en-US");
    EXPECT_EQ(cls->authorizationStatus(), kRecognizerAuthorized);
    char locale[260];
    ChooseSystemLocale(cls, "English (United States)", locale);
    EXPECT_STREQ(locale, "en-US");
    SetSystemRecognizerInstaller(nullptr);
    SetModelComponentInstaller(nullptr);
}

// The speech analyzer is available where that engine loads: a stored
// choice then counts, and heavy work suspends the analyzer and gives it
// back.
TEST_F(StartupSeams, TheSpeechAnalyzerIsAvailableWhereTheSystemEngineLoads)
{
    auto stored = [] {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Analyzers", "EnableSpeechAnalyzer", "", value);
        return std::string(value);
    };
    // A stored 1 is not enough while the analyzer is marked unavailable.
    SetSpeechAnalyzerAvailable(false);
    WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableSpeechAnalyzer", "1");
    ASSERT_FALSE(IsSpeechAnalyzerEnabled());
    InstallNeuralSeams();
    EXPECT_TRUE(IsSpeechAnalyzerEnabled());
    // The state carries the earlier choice across the suspension: on[1] notes that the speech
    // analyzer was on, the setting drops to 0, and SetAnalyzerEnables, given the same state,
    // brings the 1 back.
    AnalyzerSuspendState state{};
    SuspendAnalyzers(&state, 0);
    EXPECT_EQ(state.on[1], 1);
    EXPECT_EQ(stored(), "0") << "suspended while the work runs";
    SetAnalyzerEnables(&state, 1);
    EXPECT_EQ(stored(), "1");
    // The Options box's choice still decides.
    WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableSpeechAnalyzer", "0");
    EXPECT_FALSE(IsSpeechAnalyzerEnabled());
    SetSpeechAnalyzerAvailable(false);
    SetSystemRecognizerInstaller(nullptr);
    SetModelComponentInstaller(nullptr);
}

TEST_F(StartupSeams, VideoExportFindsTheSystemCodecLibrariesAndNamesThreads)
{
    VideoExportSettings settings;
    settings.containerType = kContainerMp4;
    settings.general.videoCodec = kVideoCodecH264;
    settings.general.audioCodec = kAudioCodecAac;
    SetVideoComponentFinder(nullptr);
    EXPECT_EQ(CheckVideoExportComponents(nullptr, {&settings, 7}), 2);
    InstallVideoExportSeams();
    // Debian's FFmpeg libraries answer for the codec component.
    EXPECT_EQ(CheckVideoExportComponents(nullptr, {&settings, 7}), 0);
    // The name must be registered before the message is recorded, since recording looks up the
    // calling thread's name and stores it.
    RegisterCurrentThreadName("EXPV");
    RecordDiagnosticMessage("PKT_SZ: 10000001");
    char thread[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "RDF", "Thread", "", thread);
    EXPECT_STREQ(thread, "EXPV");
    ResetThreadNameTableForTesting();
    SetVideoComponentFinder(nullptr);
    SetDiagnosticThreadNameLookup(nullptr);
}
