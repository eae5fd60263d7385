// The real program under X runs a batch from the command line and quits:
// `klangor -batch rep.krb -inpdir in -destdir out -output .wav -run -quit`
// with a script repeating the sound twice more, new user folders and the
// file manager's D-Bus caller replaced by a script that notes its call.
// soxi measures what was written.

#include "tests/app/klangor_binary_helper.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class BatchCommandLineGui : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        ASSERT_EQ(access(KlangorBinary().c_str(), X_OK), 0) << KlangorBinary();
        char tmpl[] = "/tmp/klangor-batch-cmdline-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        for (const char* sub : {"/in", "/out", "/home", "/bin"})
            ASSERT_EQ(mkdir((root_ + sub).c_str(), 0700), 0);
    }
    void TearDown() override
    {
        if (!root_.empty())
            Shell("rm -rf '" + root_ + "'");
    }

    // The program's exit status, or -1 when it had to be stopped.
    int Run(std::vector<std::string> args)
    {
        const std::string home = root_ + "/home";
        std::vector<std::string> env = {"HOME=" + home,
                                        "XDG_CONFIG_HOME=" + home + "/config",
                                        "XDG_DATA_HOME=" + home + "/data",
                                        "XDG_CACHE_HOME=" + home + "/cache",
                                        "PATH=" + root_ +
                                            "/bin:" + std::string(getenv("PATH") ? getenv("PATH") : ""),
                                        "DISPLAY=" + std::string(getenv("DISPLAY"))};
        // The display's key file: xvfb-run names it; otherwise it is the real home's.
        if (const char* key = getenv("XAUTHORITY"))
            env.push_back(std::string("XAUTHORITY=") + key);
        else if (const char* real = getenv("HOME"))
            env.push_back(std::string("XAUTHORITY=") + real + "/.Xauthority");
        // What the test run set for every program it starts: no accessibility
        // bridge (its bus connection lives as long as the process) and, in a
        // sanitizer build, the run's options with their suppressions.
        for (const char* name :
             {"NO_AT_BRIDGE", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* value = getenv(name))
                env.push_back(std::string(name) + "=" + value);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string binary = KlangorBinary();
        std::vector<char*> argv{binary.data()};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            return -1;
        // A guard against a program left waiting on a page, not a measure of speed.
        int status = 0;
        for (int waited = 0; waited < 1800; ++waited) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // fixed wait: poll step of the wait for the exit
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }

    std::string root_;
};

} // namespace

TEST_F(BatchCommandLineGui, RunsTheScriptOverTheInputFolderAndQuits)
{
    // Repeat Loop (2016) with a count of 2: the sound three times.
    ASSERT_EQ(system(("printf '\\001\\340\\007\\000\\000\\004\\000\\000\\000\\002\\000\\000\\000' > '" +
                      root_ + "/rep.krb'")
                         .c_str()),
              0);
    ASSERT_EQ(Shell("wc -c < '" + root_ + "/rep.krb'"), "13");
    ASSERT_EQ(system(("sox -n -r 44100 -c 2 '" + root_ + "/in/tone.wav' synth 2 sine 440").c_str()), 0);
    const std::string shown = root_ + "/shown.log";
    FILE* f = fopen((root_ + "/bin/gdbus").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "#!/bin/sh\necho \"$@\" >> '%s'\n", shown.c_str());
    fclose(f);
    chmod((root_ + "/bin/gdbus").c_str(), 0700);

    EXPECT_EQ(Run({"-batch", root_ + "/rep.krb", "-inpdir", root_ + "/in", "-destdir", root_ + "/out",
                   "-output", ".wav", "-run", "-quit"}),
              0);
    EXPECT_EQ(Shell("soxi -D '" + root_ + "/out/tone.wav' 2>&1"), "6.000000");
    EXPECT_EQ(Shell("soxi -c '" + root_ + "/out/tone.wav' 2>&1"), "2");
    // The output folder was shown once the run ended.
    EXPECT_NE(Shell("cat '" + shown + "'").find("file://" + root_ + "/out/tone.wav"), std::string::npos);
    // The script was written back as it was read.
    EXPECT_EQ(Shell("od -An -tx1 '" + root_ + "/rep.krb' | tr -d ' \\n'"), "01e00700000400000002000000");
}
