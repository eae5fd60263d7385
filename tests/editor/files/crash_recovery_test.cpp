// The crash-recovery offer over real auto-save files in a temporary working
// folder: which file is loaded and which are deleted for each answer and
// loader outcome, the boxes shown, the recorded choice and the steps after a
// recovery; the offer is made once per process.

#include "editor/files/crash_recovery.h"

#include "core/settings/settings_store.h"
#include "platform/ui/alert.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The project loader is scripted: a file loads when its name is in `good`.
class ScriptedHost : public LCrashRecoveryHost
{
public:
    platform::View* RecoveryOwnerView() override { return nullptr; }
    bool LoadRecoveryProject(const std::string& path) override
    {
        loads.push_back(path);
        std::ifstream in(path);
        std::string content;
        std::getline(in, content);
        if (!in || !good.count(path))
            return false;
        loadedContent = content;
        return true;
    }
    void OpenProjectWindows() override { log.push_back("windows"); }
    void RequestArrange() override { log.push_back("arrange"); }
    void SetWindowTitle() override { log.push_back("title"); }
    void UpdateFileDependentViews() override { log.push_back("views"); }
    void UpdateControls() override { log.push_back("controls"); }
    void LockFileWindows() override { ++locked; }
    void UnlockFileWindows() override
    {
        EXPECT_GT(locked, 0);
        --locked;
    }
    std::vector<KRFileWindow*> OpenFileWindows() override
    {
        EXPECT_GT(locked, 0) << "walked outside the lock";
        return windows;
    }
    void ShowBeatMarks(KRFileWindow* w) override { log.push_back("marks " + Name(w)); }
    void ActivateFileWindow(KRFileWindow* w) override { log.push_back("activate " + Name(w)); }
    void SetBeatMarks(bool on) override { log.push_back(on ? "beats on" : "beats off"); }
    void RunPostOpenChecks(KRFileWindow* w) override { log.push_back("checks " + Name(w)); }

    std::string Name(KRFileWindow* w) const { return w == windows[0] ? "A" : "B"; }

    std::set<std::string> good;
    std::vector<std::string> loads, log;
    std::string loadedContent;
    std::vector<KRFileWindow*> windows;
    int locked = 0;
};

class CrashRecovery : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        ResetCrashRecoveryOfferForTesting();
        work_ = folder_ + "/work";
        ASSERT_EQ(mkdir(work_.c_str(), 0700), 0);
        autoSave_ = AutoSavePathIn(work_);
        backup_ = AutoSaveBackupPathIn(work_);
        // Two distinct addresses stand for the open file windows; only the
        // host ever looks at them.
        host_.windows = {reinterpret_cast<KRFileWindow*>(&slots_[0]),
                         reinterpret_cast<KRFileWindow*>(&slots_[1])};
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText + "|" +
                              std::to_string(alert.style));
            buttons_ = alert.buttons;
            alert.Respond(answer_);
        });
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        ToolkitUiWithSettings::TearDown();
    }
    void Write(const std::string& path, const char* content) { std::ofstream(path) << content << "\n"; }
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    int Choice() { return ReadSettingInt("UsageStatsChoice", "AutoSvRcvr", -1); }

    std::string work_, autoSave_, backup_;
    ScriptedHost host_;
    char slots_[2] = {};
    std::vector<std::string> alerts_;
    std::vector<std::string> buttons_;
    int answer_ = platform::kAlertFirstButton;
};

const char* kOffer =
    "Recover work from last time?|Klangor did not shut down properly the last time it was run. "
    "Would you like to recover the files you were working on last time?|1";

TEST_F(CrashRecovery, PathsAreTheTwoNamesInTheWorkingFolder)
{
    EXPECT_EQ(AutoSavePathIn("/w/k"), "/w/k/autosave");
    EXPECT_EQ(AutoSaveBackupPathIn("/w/k/"), "/w/k/autosavebak");
}

// Which files there are, which the loader accepts, the answer: what loads,
// what remains, the result and the recorded choice.
TEST_F(CrashRecovery, AnswersAndLoaderOutcomes)
{
    struct Case
    {
        const char* name;
        bool autoThere, backupThere, autoLoads, backupLoads;
        int answer;
        CrashRecoveryResult result;
        const char* loadedContent;
        bool autoRemains, backupRemains;
        int choice;
        bool failureBox;
    } cases[] = {
        {"autosave loads", true, true, true, true, platform::kAlertFirstButton, CrashRecoveryResult::Recovered,
         "A", false, true, 0, false},
        {"autosave fails, backup loads", true, true, false, true, platform::kAlertFirstButton,
         CrashRecoveryResult::Recovered, "B", true, false, 0, false},
        {"only the backup", false, true, false, true, platform::kAlertFirstButton, CrashRecoveryResult::Recovered,
         "B", false, false, 0, false},
        {"both fail", true, true, false, false, platform::kAlertFirstButton, CrashRecoveryResult::Failed, "",
         true, true, -1, true},
        {"discard", true, true, true, true, platform::kAlertFirstButton + 1, CrashRecoveryResult::Discarded, "",
         false, true, 1, false},
        {"closed box discards", true, false, true, true, platform::kAlertDismissed,
         CrashRecoveryResult::Discarded, "", false, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetCrashRecoveryOfferForTesting();
        unlink(autoSave_.c_str());
        unlink(backup_.c_str());
        WriteSettingString(kSettingsCurrentUser, "UsageStatsChoice", "AutoSvRcvr", "-1");
        if (c.autoThere)
            Write(autoSave_, "A");
        if (c.backupThere)
            Write(backup_, "B");
        host_ = ScriptedHost{};
        host_.windows = {reinterpret_cast<KRFileWindow*>(&slots_[0]),
                         reinterpret_cast<KRFileWindow*>(&slots_[1])};
        if (c.autoLoads)
            host_.good.insert(autoSave_);
        if (c.backupLoads)
            host_.good.insert(backup_);
        alerts_.clear();
        answer_ = c.answer;
        bool handled = false;

        const CrashRecoveryResult result = OfferCrashRecovery(host_, autoSave_, backup_, &handled);
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(handled);
        EXPECT_EQ(host_.loadedContent, c.loadedContent);
        EXPECT_EQ(Exists(autoSave_), c.autoRemains);
        EXPECT_EQ(Exists(backup_), c.backupRemains);
        EXPECT_EQ(Choice(), c.choice);
        ASSERT_GE(alerts_.size(), 1u);
        EXPECT_EQ(alerts_[0], kOffer);
        if (c.failureBox) {
            ASSERT_EQ(alerts_.size(), 2u);
            EXPECT_EQ(alerts_[1], "Unable to recover|File recovery process was unsuccessful.|2");
            EXPECT_TRUE(host_.log.empty());
        } else {
            EXPECT_EQ(alerts_.size(), 1u);
        }
        EXPECT_EQ(CrashRecoveryAnswered(result), c.result != CrashRecoveryResult::Failed);
    }
}

TEST_F(CrashRecovery, OfferButtonsAreRecoverAndDiscard)
{
    Write(autoSave_, "A");
    answer_ = platform::kAlertFirstButton + 1;
    OfferCrashRecovery(host_, autoSave_, backup_, nullptr);
    EXPECT_EQ(buttons_, (std::vector<std::string>{"Recover", "Discard"}));
}

TEST_F(CrashRecovery, NothingThereOffersNothingAndLaterFilesAreNotOffered)
{
    bool handled = false;
    EXPECT_EQ(OfferCrashRecovery(host_, autoSave_, backup_, &handled), CrashRecoveryResult::NothingToOffer);
    EXPECT_TRUE(handled);
    EXPECT_FALSE(CrashRecoveryAnswered(CrashRecoveryResult::NothingToOffer));
    Write(autoSave_, "A");
    host_.good.insert(autoSave_);
    EXPECT_EQ(OfferCrashRecovery(host_, autoSave_, backup_, &handled), CrashRecoveryResult::AlreadyRan);
    EXPECT_TRUE(alerts_.empty());
    EXPECT_TRUE(host_.loads.empty());
    EXPECT_TRUE(Exists(autoSave_));
}

TEST_F(CrashRecovery, RecoveredWorkOpensWindowsThenBeatMarksThenChecks)
{
    Write(autoSave_, "A");
    host_.good.insert(autoSave_);
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowBeatMarks", "1");
    ASSERT_EQ(OfferCrashRecovery(host_, autoSave_, backup_, nullptr), CrashRecoveryResult::Recovered);
    const std::vector<std::string> expected = {
        "windows", "arrange",    "title",    "views",    "controls",   "marks A",  "activate A", "beats on",
        "marks B", "activate B", "beats on", "checks A", "activate A", "checks B", "activate B"};
    EXPECT_EQ(host_.log, expected);
    EXPECT_EQ(host_.locked, 0);
}

TEST_F(CrashRecovery, WithoutBeatMarksOnlyTheChecksRun)
{
    Write(backup_, "B");
    host_.good.insert(backup_);
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowBeatMarks", "0");
    ASSERT_EQ(OfferCrashRecovery(host_, autoSave_, backup_, nullptr), CrashRecoveryResult::Recovered);
    const std::vector<std::string> expected = {"windows",  "arrange",    "title",    "views",     "controls",
                                               "checks A", "activate A", "checks B", "activate B"};
    EXPECT_EQ(host_.log, expected);
}

} // namespace
