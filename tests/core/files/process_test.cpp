/*
 * Runs real child processes and text helpers to pin down how programs are found, started and fed,
 * and how quotes, versions and URLs are converted. The fixture gives each of its tests a temporary
 * folder, where Script writes small shell programs that act as tools or as the administrator
 * launcher. Pipe tests keep one order: start the child, write and close its input where used, read
 * its output to the end, then reap it. The launcher, PATH and working folder belong to the whole
 * process, so changes to them have to be undone for later tests.
 */
#include "core/files/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

class ProcessFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/klangor-process-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        // The launcher setting outlasts a test and may name a script in dir_, so it is reset
        // before the folder goes.
        SetAdministratorLauncher(nullptr);
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)system(cmd.c_str());
    }
    std::string Script(const char* name, const std::string& body)
    {
        std::string path = dir_ + "/" + name;
        // The stream is a temporary, so the script is flushed and closed when this statement ends,
        // before anyone can run it.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
        return path;
    }
    // Reads until end of file, which arrives only when no write end of the pipe is open any more,
    // and then closes fd itself. Callers must not close it again.
    static std::string ReadAll(int fd)
    {
        std::string out;
        char buf[256];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0)
            out.append(buf, size_t(n));
        close(fd);
        return out;
    }
    // Gives the exit code, or -1 for a child that a signal ended.
    static int Reap(int pid)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string dir_;
};

} // namespace

TEST_F(ProcessFixture, PipeArgumentsReachTheChildVerbatim)
{
    // A shell parsing this text would split it at the space, run touch and expand both forms of
    // id. The missing pwned file shows that none of that happened.
    std::string hostile = dir_ + "/a b; touch " + dir_ + "/pwned $(id) `id`";
    // printf reuses its format for each further argument, so two arguments come out as two pieces,
    // each ended by a bar.
    const char* argv[] = {"printf", "%s|", hostile.c_str(), "x\"y", nullptr};
    int pid, readEnd = -1, writeEnd = 0;
    ASSERT_TRUE(OpenShellPipe(&pid, &readEnd, &writeEnd, argv));
    EXPECT_EQ(ReadAll(readEnd), hostile + "|x\"y|");
    EXPECT_EQ(Reap(pid), 0);
    EXPECT_NE(access((dir_ + "/pwned").c_str(), F_OK), 0);
}

TEST_F(ProcessFixture, PipeFeedsStandardInput)
{
    const char* argv[] = {"tr", "a-z", "A-Z", nullptr};
    int pid, readEnd = -1, writeEnd = -1;
    ASSERT_TRUE(OpenShellPipe(&pid, &readEnd, &writeEnd, argv));
    // Our ends must not leak into later children.
    EXPECT_TRUE(fcntl(readEnd, F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(fcntl(writeEnd, F_GETFD) & FD_CLOEXEC);
    ASSERT_EQ(write(writeEnd, "encode me", 9), 9);
    // tr goes on reading until its input ends. Without this close it would not exit, and ReadAll
    // would wait for ever.
    close(writeEnd);
    EXPECT_EQ(ReadAll(readEnd), "ENCODE ME");
    EXPECT_EQ(Reap(pid), 0);
}

TEST_F(ProcessFixture, MissingProgramFailsToStart)
{
    const char* argv[] = {"klangor-no-such-program", nullptr};
    int pid = 0, readEnd = -1, writeEnd = -1;
    // The failure must come from the call itself, not from a child that starts and exits at once.
    // pid changes from 0 to -1, so there is nothing to reap.
    EXPECT_FALSE(OpenShellPipe(&pid, &readEnd, &writeEnd, argv));
    EXPECT_EQ(pid, -1);
    EXPECT_FALSE(LaunchProgram((dir_ + "/missing").c_str()));
    std::string marker = dir_ + "/launched";
    EXPECT_TRUE(LaunchProgram(Script("launch.sh", "touch '" + marker + "'\n").c_str()));
}

TEST(ProcessText, EscapeShellQuotesAndLimits)
{
    char out[260];
    EscapeShellQuotes("say \"hi\" `now`", out);
    EXPECT_STREQ(out, "say \\\"hi\\\" \\`now\\`");
    // 259 characters and the terminator fill the 260 bytes, so the quote is dropped.
    std::string text(259, 'a');
    EscapeShellQuotes((text + "\"").c_str(), out);
    EXPECT_EQ(std::string(out), text);
    // After 258 characters one place is left. An escaped quote needs two, so it is dropped whole
    // instead of leaving a lone backslash, and the b that follows takes the place.
    std::string almost(258, 'a');
    EscapeShellQuotes((almost + "\"b").c_str(), out);
    EXPECT_EQ(std::string(out), almost + "b");
}

TEST(ProcessText, BundleVersionForms)
{
    struct Case
    {
        const char* text;
        int major, minor;
    } cases[] = {{"10.2", 10, 2}, {"V 9.31", 9, 31}, {"V9", 0, 0}, {"7", 7, 0}, {"", 0, 0}};
    for (const auto& c : cases) {
        // Starting at -1 shows that both numbers are written even for empty text. A leading V
        // counts only with a space after it: "V 9.31" gives 9 and 31, "V9" gives 0 and 0.
        int major = -1, minor = -1;
        ParseBundleVersion(c.text, &major, &minor);
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
    }
}

TEST(ProcessText, OpenableUrlForms)
{
    struct Case
    {
        const char* text;
        const char* url;
    } cases[] = {
        {"example.com/help", "http://example.com/help"},
        {"file:///tmp/a b.wav", "file:///tmp/a%20b.wav"},
        {"/tmp/x.wav", "file:///tmp/x.wav"},
        {"https://example.com/?q=1", "https://example.com/?q=1"},
    };
    for (const auto& c : cases) {
        char out[2048];
        // Text with a scheme keeps it, an absolute path becomes a file URL, and other text gets
        // http. The space in the file URL turns into %20.
        MakeOpenableUrl(c.text, out);
        EXPECT_STREQ(out, c.url) << c.text;
    }
}

TEST_F(ProcessFixture, AdministratorRunMapsLauncherResults)
{
    // The stand-in behaves like pkexec: it runs its arguments, or answers 126
    // when the request was dismissed.
    std::string runs = Script("runs.sh", "\"$@\"\n");
    std::string dismissed = Script("dismissed.sh", "exit 126\n");
    std::string refused = Script("refused.sh", "exit 127\n");
    std::string tool = Script("tool.sh", "exit 3\n");
    const char* argv[] = {tool.c_str(), "arg", nullptr};
    int status = 99;

    SetAdministratorLauncher(runs.c_str());
    // Two results travel apart: the return value tells how the launch went, and status carries the
    // tool's own exit code, here 3. Launcher codes 126 and 127 become return values 1 and 2.
    EXPECT_EQ(RunAsAdministrator(argv, &status), 0);
    EXPECT_EQ(status, 3);

    SetAdministratorLauncher(dismissed.c_str());
    EXPECT_EQ(RunAsAdministrator(argv, &status), 1);
    SetAdministratorLauncher(refused.c_str());
    EXPECT_EQ(RunAsAdministrator(argv, &status), 2);

    const char* relative[] = {"true", nullptr};
    SetAdministratorLauncher(runs.c_str());
    EXPECT_EQ(RunAsAdministrator(relative, &status), 0);
    EXPECT_EQ(status, 0);
    const char* missing[] = {"klangor-no-such-program", nullptr};
    EXPECT_EQ(RunAsAdministrator(missing, &status), 2);
}

TEST_F(ProcessFixture, ProgramsAreNeverFoundInTheWorkingFolder)
{
    // "tool" exists in the working folder (dir_) and in the absolute folder bin.
    Script("tool", "exit 7\n");
    ASSERT_EQ(mkdir((dir_ + "/bin").c_str(), 0755), 0);
    std::string absolute = Script("bin/tool", "exit 0\n");
    ASSERT_EQ(mkdir((dir_ + "/rel").c_str(), 0755), 0);
    Script("rel/tool", "exit 8\n");
    const char* savedPath = getenv("PATH");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards savedPath only
    // tells whether PATH was set at all.
    std::string keepPath = savedPath ? savedPath : "";
    char savedCwd[4096];
    ASSERT_NE(getcwd(savedCwd, sizeof savedCwd), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);

    struct Case
    {
        std::string path;
        const char* found; // null: not found
    } cases[] = {
        {"", nullptr},
        {":", nullptr},
        {".", nullptr},
        {"rel", nullptr},
        {"::" + dir_ + "/bin", absolute.c_str()},
        {"rel:" + dir_ + "/bin", absolute.c_str()},
        {"./rel:.:" + dir_ + "/bin:", absolute.c_str()},
    };
    // Empty, dot and relative entries all lead to the working folder, so they are skipped and the
    // search goes on to the absolute ones. The exit codes 7, 8 and 0 tell the three tools apart.
    for (const Case& c : cases) {
        setenv("PATH", c.path.c_str(), 1);
        std::string out;
        bool found = FindProgramOnPath("tool", &out);
        EXPECT_EQ(found, c.found != nullptr) << "PATH=" << c.path << " gave " << out;
        if (c.found) {
            EXPECT_EQ(out, c.found) << "PATH=" << c.path;
        }
    }
    // A folder on PATH deeper than 260 bytes: the program is found there, whole.
    std::string deep = "deep";
    // Grows from 4 by 101 each round, through 105 and 206 to 307 characters, while each folder
    // name stays at 100.
    while (deep.size() < 300)
        deep += "/" + std::string(100, 'd');
    // mkdir is named by its full path because PATH still holds the last case's folders.
    ASSERT_EQ(system(("/bin/mkdir -p '" + dir_ + "/" + deep + "'").c_str()), 0);
    const std::string deepTool = Script((deep + "/tool").c_str(), "exit 0\n");
    ASSERT_GT(deepTool.size(), 300u);
    setenv("PATH", (dir_ + "/" + deep).c_str(), 1);
    std::string out;
    EXPECT_TRUE(FindProgramOnPath("tool", &out));
    EXPECT_EQ(out, deepTool);

    // Raised rights: the program named relative to the working folder is refused too.
    std::string runs = Script("runs.sh", "\"$@\"\n");
    SetAdministratorLauncher(runs.c_str());
    setenv("PATH", ":", 1);
    int status = 99;
    const char* bare[] = {"tool", nullptr};
    // Had the bare name been passed on, the launcher's shell would have found tool through the
    // empty PATH entry, giving result 0 and status 7.
    EXPECT_EQ(RunAsAdministrator(bare, &status), 2);
    const char* dotted[] = {"./tool", nullptr};
    EXPECT_EQ(RunAsAdministrator(dotted, &status), 2);
    EXPECT_EQ(status, -1);
    // Nor does the launcher that asks for the rights.
    Script("pkexec", "exit 0\n");
    SetAdministratorLauncher(nullptr);
    setenv("PATH", ":/nonexistent", 1);
    const char* whole[] = {absolute.c_str(), nullptr};
    // The tool is absolute and fine to run, so the 2 comes from the launcher lookup. Taking pkexec
    // from the working folder would have given 0.
    EXPECT_EQ(RunAsAdministrator(whole, &status), 2);
    EXPECT_EQ(status, -1);

    if (savedPath)
        setenv("PATH", keepPath.c_str(), 1);
    else
        unsetenv("PATH");
    // Leaves dir_ before TearDown deletes it.
    ASSERT_EQ(chdir(savedCwd), 0);
}
