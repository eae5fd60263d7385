// The real program under X as a new user starts it: the settings start-up
// writes (the feature variants drawn at the first start among them) reach the
// settings file while the program runs, survive its end, and the next start
// keeps the variants it drew.

#include "platform/prefs/preferences.h"
#include "tests/app/klangor_binary_helper.h"
#include "tests/app/startup/save_format_table_helper.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const char* const kDomain = "com.orvosoftware.klangor";

std::string FileValue(const std::string& key)
{
    std::ifstream in(platform::prefs::DomainFile(kDomain));
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::pair<std::string, std::string>> values;
    if (!platform::prefs::ParsePropertyList(text.str(), &values))
        return {};
    for (const auto& kv : values)
        if (kv.first == key)
            return kv.second;
    return {};
}

// Starts the program, waits (a guard, not a measure) until the settings
// file holds the mark the main window writes on every start while the
// program still runs, then ends it with SIGTERM. The variants as the file
// had them then.
std::string RunUntilStartUpIsWritten(int* exitStatus)
{
    platform::prefs::SetValue(kDomain, "Settings/FirstRun", std::nullopt);
    std::string binary = KlangorBinary();
    std::vector<char*> argv{binary.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    std::string seen;
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited < 600 && seen.empty(); ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        if (FileValue("Settings/FirstRun") == "1")
            seen = FileValue("Software/SVar");
        if (seen.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // fixed wait: poll step of the wait for the value
    }
    if (!ended) {
        kill(pid, SIGTERM);
        for (int waited = 0; waited < 300 && waitpid(pid, &status, WNOHANG) != pid; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // fixed wait: poll step of the wait for the exit
        if (kill(pid, 0) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    *exitStatus = !ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return seen;
}

} // namespace

TEST(StartupSettingsGui, TheFirstStartsSettingsReachTheFileWhileItRunsAndTheVariantsStay)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    ASSERT_EQ(access(KlangorBinary().c_str(), X_OK), 0) << KlangorBinary();
    char root[] = "/tmp/startup-settings-XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    savetable::UseNewUserFolders(root);

    int status = -1;
    const std::string first = RunUntilStartUpIsWritten(&status);
    ASSERT_FALSE(first.empty()) << "the first start's settings never reached the file while it ran";
    EXPECT_EQ(status, 0);

    const std::string second = RunUntilStartUpIsWritten(&status);
    EXPECT_EQ(status, 0);
    // Later starts add variants for features they ask about; those drawn stay.
    EXPECT_EQ(second.compare(0, first.size(), first), 0) << first << " | " << second;

    std::string cleanup = std::string("rm -rf '") + root + "'";
    EXPECT_EQ(system(cleanup.c_str()), 0);
}
