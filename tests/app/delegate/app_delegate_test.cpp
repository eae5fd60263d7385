#include "app/delegate/app_delegate.h"

#include "app/delegate/launch_checks.h"
#include "app/shell/shell_sandbox_helper.h"
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DelegateFirstRunSteps : public ShellSandbox
{
};

TEST_F(DelegateFirstRunSteps, HousekeepingHasFinishedWhenTheStepsReturn)
{
    setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
    // No network: the referrer request goes to a closed local port.
    WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", "127.0.0.1:1");
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "abcd");
    std::string bin = folder_ + "/bin", log = folder_ + "/mime.log";
    mkdir(bin.c_str(), 0700);
    std::ofstream(bin + "/xdg-mime") << "#!/bin/sh\necho \"$@\" >> '" << log << "'\n";
    chmod((bin + "/xdg-mime").c_str(), 0700);
    std::string path = getenv("PATH");
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    std::string counts = folder_ + "/cache/klangor/KlangorCounts.txt";
    mkdir((folder_ + "/cache").c_str(), 0700);
    mkdir((folder_ + "/cache/klangor").c_str(), 0700);
    std::ofstream(counts) << "x";
    ASSERT_TRUE(IsFirstRunOfVersion(ReadFirstRunFacts()));

    EXPECT_TRUE(RunFirstRunSteps());
    setenv("PATH", path.c_str(), 1);

    // What the housekeeping thread writes is there: it was joined.
    char version[kSettingTextSize], go[kSettingTextSize], svar[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "CurrentVersion", "", version);
    ReadSettingString(kSettingsCurrentUser, "Settings", "ContinueInstallAtExit", "", go);
    ReadSettingString(kSettingsCurrentUser, "Software", "SVar", "", svar);
    EXPECT_STREQ(version, "24.62");
    EXPECT_STREQ(go, "1");
    EXPECT_STREQ(svar, "");
    EXPECT_NE(access(counts.c_str(), F_OK), 0);
    EXPECT_EQ(access((folder_ + "/data/applications/klangor.desktop").c_str(), F_OK), 0);
    std::ifstream in(log);
    std::string mime((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(mime.find("default klangor.desktop x-scheme-handler/orvo.klangor\n"), std::string::npos)
        << mime;
    EXPECT_NE(mime.find("default klangor.desktop application/x-klangor-project\n"), std::string::npos)
        << mime;
    // The next start of the same program is not a first run.
    EXPECT_FALSE(IsFirstRunOfVersion(ReadFirstRunFacts()));
    unsetenv("XDG_DATA_HOME");
}

} // namespace
