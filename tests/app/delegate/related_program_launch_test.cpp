// Finding the maker's other programs through desktop entries, starting one
// with a real process, and the usage counts every launch leaves behind.

#include "app/delegate/related_programs.h"

#include "app/shell/shell_sandbox_helper.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Gives each test one user data folder and two system ones, each with an applications folder to
// fill with entries. Alerts are answered at once with their first button and kept in alerts_, so a
// launch that fails does not wait for a user. Started programs are real processes, seen through
// the marker files they create.
class RelatedProgramLaunch : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // This has to be the folder the tested code takes as the user's data folder, because only
        // the system folders are set through the environment here.
        user_ = folder_ + "/data";
        system1_ = folder_ + "/sys1";
        system2_ = folder_ + "/sys2";
        for (const std::string& d : {user_, system1_, system2_}) {
            mkdir(d.c_str(), 0700);
            mkdir((d + "/applications").c_str(), 0700);
        }
        // The XDG rules have relative paths ignored. With one in the middle, an entry found in
        // system2_ shows that the search skips it and carries on.
        setenv("XDG_DATA_DIRS", (system1_ + ":relative/ignored:" + system2_).c_str(), 1);
        WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", "www.example.test");
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            // Stores a Shown built from the alert, so the texts can be checked after the alert has
            // ended.
            alerts_.push_back(alert);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        unsetenv("XDG_DATA_DIRS");
        ShellSandbox::TearDown();
    }
    struct Shown
    {
        // Left non-explicit on purpose of use: push_back(alert) relies on this conversion.
        Shown(const platform::Alert& a) : message(a.messageText), detail(a.informativeText), buttons(a.buttons), style(a.style) {}
        std::string message, detail;
        std::vector<std::string> buttons;
        unsigned style;
    };
    void Entry(const std::string& folder, const std::string& app, const std::string& body)
    {
        // Writes the body as it stands, replacing an entry of the same name. The stream closes
        // here, so the entry is complete when the search reads it.
        std::ofstream(folder + "/applications/" + app + ".desktop") << body;
    }
    // An entry whose program creates the marker file when it runs.
    std::string StartingEntry(const std::string& marker)
    {
        // The quotes keep a marker path with spaces one argument. %U stands for the files or URLs
        // handed over and vanishes when there are none, so touch makes just the marker.
        return "[Desktop Entry]\nType=Application\nName=Recorder\nExec=touch \"" + marker + "\" %U\n";
    }
    // Polls because the program runs in its own process and may finish after the launching call
    // returns. 5000 ms means up to 500 rounds of 10 ms; the last stat catches a file made during
    // the final sleep.
    static bool AppearsWithin(const std::string& path, int ms)
    {
        struct stat st;
        for (int i = 0; i < ms / 10; ++i) {
            if (stat(path.c_str(), &st) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return stat(path.c_str(), &st) == 0;
    }
    std::string Value(const char* section, const char* name)
    {
        char out[260];
        ReadSettingString(kSettingsCurrentUser, section, name, "<none>", out);
        return out;
    }
    std::string user_, system1_, system2_;
    std::vector<Shown> alerts_;
};

// The two kinds of folder have different rules. In the user folder an entry needs an Exec key in
// its main group, whereas in a system folder an empty file will do. NoExec shows both: its user
// entry is passed over and the one in system2_ is returned.
TEST_F(RelatedProgramLaunch, FindsEntriesByTheirRules)
{
    const std::string full = "[Desktop Entry]\nName=Some\nExec=/bin/true\n";
    Entry(user_, "Klangor Disc Burner", full);                          // key "burner" names it
    Entry(user_, "NoExec", "[Desktop Entry]\nName=Some\n");              // not counted in the user folder
    Entry(system2_, "NoExec", "anything");                               // existing is enough here
    Entry(user_, "OnlyUser", "[Desktop Entry]\nName=x\n");               // nowhere else
    Entry(user_, "OtherGroup", "[Other]\nName=x\nExec=/bin/true\n");   // keys outside the main group
    Entry(system1_, "SystemOnly", "");
    Entry(user_, "burner", full); // a key is looked up by its application name, not as itself
    // The names with dots would reach real entries if they were joined to a folder. From
    // data/applications, "../../sys1/applications/SystemOnly" leads to the existing
    // SystemOnly.desktop, so the empty result proves the name itself is refused, not merely that
    // no file was there.
    struct Case
    {
        const char* name;
        std::string found;
    } cases[] = {
        {"burner", user_ + "/applications/Klangor Disc Burner.desktop"},
        {"Klangor Disc Burner", user_ + "/applications/Klangor Disc Burner.desktop"},
        {"NoExec", system2_ + "/applications/NoExec.desktop"},
        {"OnlyUser", ""},
        {"OtherGroup", ""},
        {"SystemOnly", system1_ + "/applications/SystemOnly.desktop"},
        {"mixer", ""},
        {"", ""},
        {"../../sys1/applications/SystemOnly", ""}, // a name is never a path
        {"../../data/applications/Klangor Disc Burner", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindApplicationPath(c.name), c.found) << c.name;
        // Both lookups must agree, so an entry reported as present also has a path to start.
        EXPECT_EQ(FindApplicationByName(c.name), !c.found.empty()) << c.name;
    }
}

TEST_F(RelatedProgramLaunch, RunsTheEntrysProgramAndReportsFailure)
{
    // The space in the name makes this a test of the Exec quoting too: split in two, the argument
    // would create other files and the marker would not appear.
    const std::string marker = folder_ + "/started with space";
    Entry(user_, "Rec", StartingEntry(marker));
    // True means the program was started, not that it has finished, hence the wait on the next
    // line.
    EXPECT_TRUE(RunExternalApplication(nullptr, (user_ + "/applications/Rec.desktop").c_str()));
    EXPECT_TRUE(AppearsWithin(marker, 5000));

    // The entry itself is readable here and only its program is absent; the check after it covers
    // an entry file that does not exist.
    Entry(user_, "Missing", "[Desktop Entry]\nName=x\nExec=" + folder_ + "/no-such-program\n");
    EXPECT_FALSE(RunExternalApplication(nullptr, (user_ + "/applications/Missing.desktop").c_str()));
    EXPECT_FALSE(RunExternalApplication(nullptr, (folder_ + "/absent.desktop").c_str()));
}

TEST_F(RelatedProgramLaunch, InstalledProgramIsCountedAndStarted)
{
    const std::string marker = folder_ + "/ran";
    Entry(user_, "Klangor Disc Burner", StartingEntry(marker));
    RelatedLaunchRequest r;
    r.key = "burner";
    r.category = "Audio";
    r.task = "Burn a CD";
    LaunchRelatedProgram(r);
    EXPECT_TRUE(AppearsWithin(marker, 5000));
    // A launch of an installed program raises "ar" and leaves "ai" unset. The test with the
    // missing program expects the reverse.
    EXPECT_EQ(Value("SuiteUsage", "ar"), "1");
    EXPECT_EQ(Value("SuiteUsage", "ai"), "<none>");
    EXPECT_TRUE(alerts_.empty());
}

// A launch is counted under the link whose key, tab and task all match exactly; otherwise a new
// number is taken. The six steps therefore make four links: the first two share Links/1, the third
// and sixth share Links/2, and an empty task or a lower-case tab gets its own.
TEST_F(RelatedProgramLaunch, LinkCountsGroupByProgramTabAndTask)
{
    struct Step
    {
        const char* key;
        const char* tab;
        const char* task;
        std::string section; // where the launch is counted
    } steps[] = {
        {"burner", "Audio", "Burn a CD", "SuiteUsage\\Links/1"},
        {"burner", "Audio", "Burn a CD", "SuiteUsage\\Links/1"},
        {"burner", "Popular", "Burn a CD", "SuiteUsage\\Links/2"},
        {"burner", "Audio", "", "SuiteUsage\\Links/3"},
        {"burner", "audio", "Burn a CD", "SuiteUsage\\Links/4"}, // exact comparison
        {"burner", "Popular", "Burn a CD", "SuiteUsage\\Links/2"},
    };
    for (const Step& s : steps) {
        char section[260];
        // The section used is written back to the caller's buffer, which shows the choice for each
        // step before the totals are read.
        CountRelatedLaunch(s.key, s.tab, s.task, section);
        EXPECT_EQ(std::string(section), s.section) << s.tab << "/" << s.task;
    }
    // The totals are read after all the steps, so they also show that later links did not
    // overwrite earlier ones. They add up to the six launches.
    struct Expect
    {
        const char* section;
        const char* lt;
        const char* lf;
        const char* lc;
    } expect[] = {
        {"SuiteUsage\\Links/1", "Audio", "Burn a CD", "2"},
        {"SuiteUsage\\Links/2", "Popular", "Burn a CD", "2"},
        {"SuiteUsage\\Links/3", "Audio", "", "1"},
        {"SuiteUsage\\Links/4", "audio", "Burn a CD", "1"},
    };
    for (const Expect& e : expect) {
        EXPECT_EQ(Value(e.section, "lk"), "burner") << e.section;
        EXPECT_EQ(Value(e.section, "lt"), e.lt) << e.section;
        EXPECT_EQ(Value(e.section, "lf"), e.lf) << e.section;
        EXPECT_EQ(Value(e.section, "lc"), e.lc) << e.section;
    }
    // No fifth link may exist, so a repeated launch did not open a spare one.
    EXPECT_EQ(Value("SuiteUsage\\Links/5", "lk"), "<none>");
}

TEST_F(RelatedProgramLaunch, CountsContinueFromStoredLinks)
{
    // An empty count counts as 0; a gap in the numbers is filled first.
    CreateSettingParents(kSettingsCurrentUser, "SuiteUsage\\Links/2/");
    // Only number 2 is stored, which leaves number 1 free as the gap.
    WriteSettingString(kSettingsCurrentUser, "SuiteUsage\\Links/2", "lk", "mixer");
    WriteSettingString(kSettingsCurrentUser, "SuiteUsage\\Links/2", "lt", "Music");
    WriteSettingString(kSettingsCurrentUser, "SuiteUsage\\Links/2", "lf", "Mix");
    WriteSettingString(kSettingsCurrentUser, "SuiteUsage\\Links/2", "lc", "");
    char section[260];
    CountRelatedLaunch("mixer", "Music", "Mix", section);
    // The stored link matches on all three values, so it is reused and its empty count goes from 0
    // to 1.
    EXPECT_EQ(Value("SuiteUsage\\Links/2", "lc"), "1");
    CountRelatedLaunch("mixer", "Music", "Record", section);
    // "Record" matches no link and takes the lowest free number, 1. With 1 and 2 then in use,
    // "Other" gets 3.
    EXPECT_EQ(std::string(section), "SuiteUsage\\Links/1");
    CountRelatedLaunch("mixer", "Music", "Other", section);
    EXPECT_EQ(std::string(section), "SuiteUsage\\Links/3");
}

TEST_F(RelatedProgramLaunch, MissingProgramIsCountedThenPointsToTheWebPage)
{
    RelatedLaunchRequest r;
    r.key = "mixer";
    r.category = "Music";
    r.task = "Mix tracks";
    LaunchRelatedProgram(r);
    // The second launch shows that the counts go up each time and that the alert is not limited to
    // once.
    LaunchRelatedProgram(r);
    EXPECT_EQ(Value("SuiteUsage", "ai"), "2");
    EXPECT_EQ(Value("SuiteUsage", "ar"), "<none>");
    // The link is counted even though nothing could be started, and both launches fall on the same
    // one.
    EXPECT_EQ(Value("SuiteUsage\\Links/1", "lc"), "2");
    // An ASSERT, because the lines below index alerts_ and must not run on an empty list.
    ASSERT_EQ(alerts_.size(), 2u);
    EXPECT_EQ(alerts_[0].message, "Klangor Audio Editor");
    // The host in this text comes from the WebSite setting written in SetUp, so the two must be
    // changed together.
    EXPECT_EQ(alerts_[0].detail,
              "Klangor Audio Editor cannot launch the program required to perform the selected task. "
              "Please go to https://www.example.test/software/index.html to download it and try again.");
    EXPECT_EQ(alerts_[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(alerts_[0].style, unsigned(platform::kAlertCritical));
}

} // namespace
