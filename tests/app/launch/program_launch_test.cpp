/*
 * Tests running a program from a command line and the start-at-login entry, both on real files in
 * the sandbox folder. The run tests judge RunProgram by its return code and by the script's output
 * or the message given to the task. The agent test writes, checks, replaces and removes one entry,
 * each step relying on the file left by the step before.
 */
#include "app/launch/program_launch.h"

#include "app/shell/shell_sandbox_helper.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

using nettest::TestTaskContext;

// A file that cannot be opened reads as an empty string.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Setting(const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", name, "<none>", value);
    return value;
}

class ProgramLaunch : public ShellSandbox
{
};

TEST_F(ProgramLaunch, RunsAQuotedProgramWithItsWordsAndNoShell)
{
    std::string folder = folder_ + "/my tools";
    mkdir(folder.c_str(), 0700);
    std::string program = folder + "/args";
    std::string out = folder_ + "/out";
    // The brackets show where each argument begins and ends. The stream must be closed before the
    // run, since Linux refuses to execute a file still open for writing.
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" << out << "'\n";
    chmod(program.c_str(), 0700);
    LNullTaskContext task; // waits on the done signal for real
    // Only double quotes group words here. A shell would strip the single quotes, so their arrival
    // in the output shows that none was involved.
    std::string line = "\"" + program + "\" one \"two words\" '$(id)'";
    ProgramRunRequest request{line.c_str(), true};
    EXPECT_EQ(RunProgram(&task, &request), 0);
    EXPECT_EQ(Slurp(out), "[one]\n[two words]\n['$(id)']\n");
}

TEST_F(ProgramLaunch, AMissingProgramIsReported)
{
    TestTaskContext task;
    ProgramRunRequest request{"/no/such/program --flag", false};
    EXPECT_EQ(RunProgram(&task, &request), 2);
    ASSERT_EQ(task.messages.size(), 1u);
    // Names the program alone, without its --flag.
    EXPECT_EQ(task.messages[0], "/no/such/program doesn't exist");
}

TEST_F(ProgramLaunch, LaunchAgentIsOursOnlyForThisExecutable)
{
    EXPECT_FALSE(IsLaunchAgentInstalled());
    ASSERT_TRUE(WriteLaunchAtLoginAgent());
    EXPECT_EQ(Setting("MacLaunchAtLogin"), "1");
    EXPECT_TRUE(IsLaunchAgentInstalled());
    std::string path = GetLaunchAgentPath();
    EXPECT_EQ(path, folder_ + "/config/autostart/com.orvosoftware.klangor.desktop");

    // Another program's entry under our name is not ours, and is left alone.
    std::string text = Slurp(path);
    // Keeps everything before Exec= and changes just the command, so ownership must be decided by
    // the executable's path; the file name klangor is the same.
    std::string other = text.substr(0, text.find("Exec=")) + "Exec=\"/opt/other/klangor\"\n";
    std::ofstream(path) << other;
    EXPECT_FALSE(IsLaunchAgentInstalled());
    EXPECT_TRUE(nettest::FileExists(path));

    RemoveLaunchAgentFile();
    EXPECT_FALSE(nettest::FileExists(path));
    EXPECT_EQ(Setting("DisableLaunchAtLogin"), "1");
}

} // namespace
