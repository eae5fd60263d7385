/*
 * Puts the promotion code's folders, clock, web pages, commands and services under a test's
 * control. SetUp first points the environment at a fresh folder, then resets the static answers
 * and records, and last installs the hooks, so a derived fixture must call it before writing
 * settings. The hooks capture nothing and read the static members when they are called, so a test
 * can change now or an answer midway. Opened addresses and commands are recorded instead of
 * carried out. TearDown clears the hooks and then deletes the folder.
 */
#include "promo/promo_sandbox_helper.h"

#include "core/files/process.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "promo/survey/survey_schedule.h"

#include <stdlib.h>

// These starting values serve just for the definitions: SetUp assigns them anew, so nothing
// carries over from one test to the next.
int64_t PromoSandbox::now = 0;
uint32_t PromoSandbox::daysSinceInstall = 0;
bool PromoSandbox::hasInstallDate = false;
std::vector<PromoUsageCount> PromoSandbox::usageCounts;
int PromoSandbox::missingRelatedPrograms = 0;
int PromoSandbox::relatedOffers = 0;
int PromoSandbox::loginAnswer = -1;
int PromoSandbox::loginQuestions = 0;
bool PromoSandbox::loginAgentInstalled = false;
int PromoSandbox::loginAgentWrites = 0;
std::vector<std::string> PromoSandbox::arguments;
int PromoSandbox::commandStatus = 0;
bool PromoSandbox::userSystemd = true;

// Built on the first call and shared by the whole process, which is why SetUp has to empty it.
std::vector<std::string>& PromoSandbox::OpenedUrls()
{
    static std::vector<std::string> urls;
    return urls;
}

std::vector<std::vector<std::string>>& PromoSandbox::Commands()
{
    static std::vector<std::vector<std::string>> commands;
    return commands;
}

void PromoSandbox::SetUp()
{
    char tmpl[] = "/tmp/promo_test_XXXXXX";
    // A fatal failure leaves SetUp at once, before the environment is changed or a hook is
    // installed.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder_ = tmpl;
    // The last argument 1 replaces a value already set, so the real user's folders are not used
    // even where these variables exist.
    setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder_ + "/cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
    setenv("HOME", folder_.c_str(), 1);
    OpenedUrls().clear();
    Commands().clear();
    now = 1800000000;
    daysSinceInstall = 0;
    hasInstallDate = false;
    usageCounts.clear();
    missingRelatedPrograms = 0;
    relatedOffers = 0;
    loginAnswer = -1;
    loginQuestions = 0;
    loginAgentInstalled = false;
    loginAgentWrites = 0;
    arguments = {"/opt/klangor/klangor"};
    commandStatus = 0;
    userSystemd = true;
    SetURLOpener([](const char* url) {
        OpenedUrls().push_back(url);
        return true;
    });
    SetPromoClock([] { return now; });
    // The command is noted and commandStatus returned, so a test can play a failing command
    // without starting a process.
    SetPromoCommandRunner([](const std::vector<std::string>& argv) {
        Commands().push_back(argv);
        return commandStatus;
    });
    SetUserSystemdProbe([] { return userSystemd; });
    SetVariantSeedSource(nullptr);

    PromoServices s;
    s.appendWebQuery = [](LFormatOutput* out) { FormatString(out, "?query", nullptr); };
    s.appendUsageStatistics = [](LFormatOutput* out) { FormatString(out, "&usage=000102", nullptr); };
    s.appendRefData = [](LFormatOutput* out) { FormatString(out, "&refdata=R", nullptr); };
    s.appendDaysAndRuns = [](LFormatOutput* out, int32_t days) {
        const LFormatArg args[] = {LFormatArg(days), LFormatArg()};
        FormatString(out, "&days=%d", args);
    };
    // The day count is filled in even when the answer is false; the return value says whether
    // there is an install date.
    s.daysSinceInstall = [](uint32_t* days) {
        *days = daysSinceInstall;
        return hasInstallDate;
    };
    s.installId = [](char out[260]) { snprintf(out, 260, "%s", "IID12345678"); };
    s.usageCounts = [] { return usageCounts; };
    s.countMissingRelatedPrograms = [] { return missingRelatedPrograms; };
    s.runRelatedProgramsOffer = [] { ++relatedOffers; };
    s.isLoginAgentInstalled = [] { return loginAgentInstalled; };
    s.writeLoginAgent = [] {
        ++loginAgentWrites;
        return true;
    };
    // Counts the question and returns the prepared answer, so no dialog appears. The count lets a
    // test tell a question not asked from one answered with -1.
    s.askLaunchAtLogin = [] {
        ++loginQuestions;
        return loginAnswer;
    };
    s.processArguments = [] { return arguments; };
    s.executablePath = "/opt/klangor/klangor";
    // Replaces the whole set at once. A test that needs one more service should copy the current
    // set, change that field and put the copy back.
    SetPromoServices(s);
}

void PromoSandbox::TearDown()
{
    // The hooks belong to the process and not to this object, so they would otherwise still answer
    // in tests that do not use the sandbox.
    SetURLOpener(nullptr);
    SetPromoClock(nullptr);
    SetPromoCommandRunner(nullptr);
    SetUserSystemdProbe(nullptr);
    SetPromoServices(PromoServices{});
    ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0);
}

std::string PromoSandbox::Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
    return value;
}

void PromoSandbox::Set(const char* section, const char* name, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, section, name, value);
}
