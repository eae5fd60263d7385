// The crash-recovery offer over real auto-save files in a temporary working
// folder: which files are deleted for each answer, the files a recovery
// loads from in turn, the boxes shown and the recorded choice; the offer is
// made once per process.

#include "editor/files/crash_recovery.h"

#include "core/settings/settings_store.h"
#include "platform/ui/alert.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Message boxes are answered at once by the presenter with answer_, so a call that shows one
// returns within the same test step. What the box said is kept in alerts_ and buttons_ for the
// checks that follow.
class CrashRecovery : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        // The offer remembers for the whole process that it has run. Without this reset a test
        // running after another in the same process would get AlreadyRan instead of an offer.
        ResetCrashRecoveryOfferForTesting();
        work_ = folder_ + "/work";
        ASSERT_EQ(mkdir(work_.c_str(), 0700), 0);
        autoSave_ = AutoSavePathIn(work_);
        backup_ = AutoSaveBackupPathIn(work_);
        // The presenter captures the fixture by address, which is why TearDown takes it away again
        // before the fixture goes.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            // Message, details and style are joined with "|", so one string comparison covers all
            // three. The offer ends in "|1" and the failure box in "|2".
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
    // A missing setting reads as -1, the same value the tests write before acting, so -1 means
    // that no choice was recorded.
    int Choice() { return ReadSettingInt("UsageStatsChoice", "AutoSvRcvr", -1); }

    std::string work_, autoSave_, backup_;
    std::vector<std::string> alerts_;
    std::vector<std::string> buttons_;
    int answer_ = platform::kAlertFirstButton;
};

const char* kOffer =
    "Recover work from last time?|Klangor did not shut down properly the last time it was run. "
    "Would you like to recover the files you were working on last time?|1";

TEST_F(CrashRecovery, PathsAreTheTwoNamesInTheWorkingFolder)
{
    // A trailing slash on the folder makes no difference: "/w/k" and "/w/k/" both give exactly one
    // separator before the file name.
    EXPECT_EQ(AutoSavePathIn("/w/k"), "/w/k/autosave");
    EXPECT_EQ(AutoSaveBackupPathIn("/w/k/"), "/w/k/autosavebak");
}

// Which files there are and the answer: the result, what remains, the
// recorded choice. Recover loads nothing yet and counts nothing yet.
TEST_F(CrashRecovery, AnswersDeleteOnlyWhatDiscardDeletes)
{
    // Each row gives the files present, the button pressed and the state expected afterwards. For
    // "discard" both files exist and the second button is pressed: the auto-save file goes, the
    // backup stays and the choice becomes 1.
    struct Case
    {
        const char* name;
        bool autoThere, backupThere;
        int answer;
        CrashRecoveryResult result;
        bool autoRemains, backupRemains;
        int choice;
    } cases[] = {
        {"recover", true, true, platform::kAlertFirstButton, CrashRecoveryResult::Recovered, true, true, -1},
        {"recover the backup", false, true, platform::kAlertFirstButton, CrashRecoveryResult::Recovered, false,
         true, -1},
        {"discard", true, true, platform::kAlertFirstButton + 1, CrashRecoveryResult::Discarded, false, true, 1},
        {"discard beside only the backup", false, true, platform::kAlertFirstButton + 1,
         CrashRecoveryResult::Discarded, false, true, 1},
        {"closed box discards", true, false, platform::kAlertDismissed, CrashRecoveryResult::Discarded, false,
         false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh offer, as only the first call after a reset can show the box.
        ResetCrashRecoveryOfferForTesting();
        // Files left by the previous row would change what this one offers. The result of unlink
        // is ignored because the file may well be absent.
        unlink(autoSave_.c_str());
        unlink(backup_.c_str());
        // A discard leaves 1 in the setting, so it is put back to -1; otherwise a later row could
        // pass on the value of an earlier one.
        WriteSettingString(kSettingsCurrentUser, "UsageStatsChoice", "AutoSvRcvr", "-1");
        if (c.autoThere)
            Write(autoSave_, "A");
        if (c.backupThere)
            Write(backup_, "B");
        // Clearing here lets the comparison with a one-element list prove that this row showed
        // exactly one box.
        alerts_.clear();
        answer_ = c.answer;
        bool handled = false;

        const CrashRecoveryResult result = OfferCrashRecovery(nullptr, autoSave_, backup_, &handled);
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(handled);
        EXPECT_EQ(Exists(autoSave_), c.autoRemains);
        EXPECT_EQ(Exists(backup_), c.backupRemains);
        EXPECT_EQ(Choice(), c.choice);
        EXPECT_EQ(alerts_, std::vector<std::string>{kOffer});
        // Recovered and Discarded both count as an answer, while Failed and NothingToOffer do not.
        EXPECT_TRUE(CrashRecoveryAnswered(result));
    }
    EXPECT_FALSE(CrashRecoveryAnswered(CrashRecoveryResult::Failed));
}

// The files a recovery loads from: the auto-save file, then the backup, each
// looked for at its turn; the one that loaded goes, the other stays.
TEST_F(CrashRecovery, RecoveryFilesComeInTurnAndOnlyTheLoadedOneGoes)
{
    struct Case
    {
        const char* name;
        bool autoThere, backupThere;
        std::vector<std::string> files;
    } cases[] = {
        {"both", true, true, {"autosave", "autosavebak"}},
        {"only the auto-save", true, false, {"autosave"}},
        {"only the backup", false, true, {"autosavebak"}},
        {"none", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(autoSave_.c_str());
        unlink(backup_.c_str());
        if (c.autoThere)
            Write(autoSave_, "A");
        if (c.backupThere)
            Write(backup_, "B");
        LCrashRecoveryFiles files(autoSave_, backup_);
        std::vector<std::string> names;
        std::string path;
        // Next returns false when no file is left. Cutting the folder and its slash from the path
        // leaves just "autosave" or "autosavebak" to compare.
        while (files.Next(&path))
            names.push_back(path.substr(work_.size() + 1));
        EXPECT_EQ(names, c.files);
        // Once exhausted, the object stays exhausted, even though the files are still on disk.
        EXPECT_FALSE(files.Next(&path));
    }

    // The backup gone while the auto-save file was loading is not handed out.
    Write(autoSave_, "A");
    Write(backup_, "B");
    LCrashRecoveryFiles files(autoSave_, backup_);
    std::string path;
    ASSERT_TRUE(files.Next(&path));
    EXPECT_EQ(path, autoSave_);
    // The backup is removed between two calls of Next, which shows that existence is checked at
    // each turn and not once in the constructor.
    unlink(backup_.c_str());
    EXPECT_FALSE(files.Next(&path));

    // The backup loaded: it goes, the auto-save file that failed stays.
    Write(backup_, "B");
    // RecoveredFrom deletes just the file it is given, so the auto-save file, which could still
    // hold work, survives a recovery from the backup.
    RecoveredFrom(backup_);
    EXPECT_FALSE(Exists(backup_));
    EXPECT_TRUE(Exists(autoSave_));
    RecoveredFrom(backup_); // nothing there any more
    EXPECT_TRUE(Exists(autoSave_));
}

TEST_F(CrashRecovery, FailureIsReportedAndRecoveryCountedOnlyWhenAsked)
{
    WriteSettingString(kSettingsCurrentUser, "UsageStatsChoice", "AutoSvRcvr", "-1");
    ReportCrashRecoveryFailed(nullptr);
    EXPECT_EQ(alerts_, std::vector<std::string>{"Unable to recover|File recovery process was unsuccessful.|2"});
    EXPECT_EQ(Choice(), -1);
    // Only this call records a recovery, as 0, where a discard records 1. The failure report
    // before it leaves the setting at -1.
    CountCrashRecovered();
    EXPECT_EQ(Choice(), 0);
}

TEST_F(CrashRecovery, OfferButtonsAreRecoverAndDiscard)
{
    Write(autoSave_, "A");
    answer_ = platform::kAlertFirstButton + 1;
    // The last argument may be null when the caller does not need to know whether the offer was
    // handled.
    OfferCrashRecovery(nullptr, autoSave_, backup_, nullptr);
    EXPECT_EQ(buttons_, (std::vector<std::string>{"Recover", "Discard"}));
}

TEST_F(CrashRecovery, NothingThereOffersNothingAndLaterFilesAreNotOffered)
{
    bool handled = false;
    // Finding nothing still uses up the one offer, so the auto-save file written below is met with
    // AlreadyRan, no box is shown and the file is left alone.
    EXPECT_EQ(OfferCrashRecovery(nullptr, autoSave_, backup_, &handled), CrashRecoveryResult::NothingToOffer);
    EXPECT_TRUE(handled);
    EXPECT_FALSE(CrashRecoveryAnswered(CrashRecoveryResult::NothingToOffer));
    Write(autoSave_, "A");
    EXPECT_EQ(OfferCrashRecovery(nullptr, autoSave_, backup_, &handled), CrashRecoveryResult::AlreadyRan);
    EXPECT_TRUE(alerts_.empty());
    EXPECT_TRUE(Exists(autoSave_));
}

} // namespace
