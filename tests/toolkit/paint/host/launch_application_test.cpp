/*
 * Checks launching by letting this test binary start itself as the recorded program. The fixture
 * puts a file path into an environment variable, which a launched child inherits; a static
 * initialiser in the child finds it, writes its process id there and exits. The test then polls
 * that file, so the variable must be set before the launch.
 */
#include "toolkit/paint/host/launch_application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kProbeVariable = "KLANGOR_LAUNCH_PROBE";

// When this binary is started by the launch under test, it only leaves its
// process id in the file named by the variable and ends, before any test runs.
[[maybe_unused]] const bool gProbeChild = [] {
    // In the ordinary test run the variable is still unset at this point, so the initialiser
    // returns and the tests go ahead.
    const char* file = std::getenv(kProbeVariable);
    if (!file || !*file)
        return false;
    if (FILE* f = std::fopen(file, "w")) {
        std::fprintf(f, "%d\n", int(getpid()));
        // The close writes out the buffered text, which _exit below would discard.
        std::fclose(f);
    }
    _exit(0);
}();

std::string SelfPath()
{
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length; a failure
    // gives -1 and so an empty path.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// The process id the child wrote, 0 when none appeared within the time.
int WaitForProbe(const std::string& file, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        std::ifstream in(file);
        int pid = 0;
        // A file that exists but is still empty fails to parse and is polled again.
        if (in >> pid && pid > 0)
            return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return 0;
}

struct LaunchApplication : ::testing::Test
{
    void SetUp() override
    {
        char pattern[] = "/tmp/klangor-launch-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        probe = folder + "/probe";
        setenv(kProbeVariable, probe.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv(kProbeVariable);
        SetApplicationPathForLaunch("");
        std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string folder, probe;
};

} // namespace

TEST_F(LaunchApplication, StartsTheRecordedProgramAsAChild)
{
    const std::string self = SelfPath();
    ASSERT_FALSE(self.empty());
    SetApplicationPathForLaunch(self);
    ASSERT_TRUE(LaunchApplicationPath());
    const int child = WaitForProbe(probe, std::chrono::seconds(20));
    EXPECT_GT(child, 0) << "the launched copy never ran";
    EXPECT_NE(child, int(getpid()));
}

TEST_F(LaunchApplication, BundleFolderStartsNothing)
{
    // A bundle whose only executable is this binary: still nothing starts.
    const std::string bundle = folder + "/Klangor.app";
    ASSERT_EQ(mkdir(bundle.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((bundle + "/Contents").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((bundle + "/Contents/MacOS").c_str(), 0755), 0);
    ASSERT_EQ(symlink(SelfPath().c_str(), (bundle + "/Contents/MacOS/Klangor").c_str()), 0);
    SetApplicationPathForLaunch(bundle);
    EXPECT_FALSE(LaunchApplicationPath());
    // The variable is still set, so a copy started by mistake would show itself here.
    EXPECT_EQ(WaitForProbe(probe, std::chrono::milliseconds(500)), 0);
}

TEST_F(LaunchApplication, NothingRecordedOrMissingProgramStartsNothing)
{
    SetApplicationPathForLaunch("");
    EXPECT_FALSE(LaunchApplicationPath());
    SetApplicationPathForLaunch(folder + "/no-such-program");
    EXPECT_FALSE(LaunchApplicationPath());
}
