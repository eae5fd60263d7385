#include "platform/system/system_info.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace si = platform::sysinfo;

namespace {

class SystemMemoryFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/sysinfo_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        Put("proc/meminfo", "MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    8000000 kB\n");
        Put("proc/self/statm", "1000 200 100 1 0 300 0\n");
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0); }
    void Put(const std::string& rel, const std::string& text)
    {
        std::string path = dir_ + "/" + rel;
        ASSERT_EQ(system(("mkdir -p \"$(dirname '" + path + "')\"").c_str()), 0);
        std::ofstream(path) << text;
    }
    uint64_t Available() { return si::AvailableMemoryFrom(dir_ + "/proc", dir_ + "/cg"); }
    std::string dir_;
};

TEST_F(SystemMemoryFiles, SystemAvailableWithoutCgroupLimit)
{
    Put("proc/self/cgroup", "0::/user.slice/app.scope\n");
    Put("cg/user.slice/app.scope/memory.max", "max\n");
    EXPECT_EQ(Available(), 8000000ull * 1024);
}

TEST_F(SystemMemoryFiles, NearestCgroupLimitBindsIncludingAncestors)
{
    Put("proc/self/cgroup", "0::/user.slice/app.scope\n");
    Put("cg/user.slice/app.scope/memory.max", "max\n");
    Put("cg/user.slice/memory.max", "600000000\n");
    Put("cg/user.slice/memory.current", "100000000\n");
    EXPECT_EQ(Available(), 500000000u);
    // A group already over its limit leaves nothing.
    Put("cg/user.slice/memory.current", "700000000\n");
    EXPECT_EQ(Available(), 0u);
}

TEST_F(SystemMemoryFiles, UnreadableStatisticsGiveNothing)
{
    ASSERT_EQ(unlink((dir_ + "/proc/meminfo").c_str()), 0);
    EXPECT_EQ(Available(), 0u);
}

TEST(SystemMemoryParse, MeminfoAndCgroupTexts)
{
    EXPECT_EQ(si::ParseMemAvailable("MemFree: 10 kB\nMemAvailable: 20 kB\n"), 20u * 1024);
    EXPECT_EQ(si::ParseMemAvailable("MemFree: 10 kB\nBuffers: 1 kB\nCached: 5 kB\n"), 16u * 1024);
    EXPECT_EQ(si::ParseMemAvailable("garbage"), si::kNoLimit);
    EXPECT_EQ(si::ParseCgroupV2Path("12:cpu:/x\n0::/a/b\n"), "/a/b");
    EXPECT_EQ(si::ParseCgroupV2Path("12:memory:/x\n"), "");
    EXPECT_EQ(si::ParseCgroupLimit("max\n"), si::kNoLimit);
    EXPECT_EQ(si::ParseCgroupLimit("1048576\n"), 1048576u);
}

TEST(SystemMemoryLimit, DataRlimitBoundsTheAnswer)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Well below the machine's memory, so the rlimit term is the one that binds.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        uint64_t vsize = uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
        struct rlimit rl;
        getrlimit(RLIMIT_DATA, &rl);
        rl.rlim_cur = vsize + (8u << 20);
        if (setrlimit(RLIMIT_DATA, &rl) != 0)
            _exit(3);
        uint64_t a = si::AvailableMemory();
        // The virtual size moves a little between the two reads.
        _exit(a > 0 && a <= (9u << 20) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SystemDescription, OsReleaseValues)
{
    std::string text =
        "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nPRETTY_NAME=\"Debian \\\"x\\\" 12\"\nID=debian\n";
    EXPECT_EQ(si::OsReleaseValue(text, "PRETTY_NAME"), "Debian \"x\" 12");
    EXPECT_EQ(si::OsReleaseValue(text, "ID"), "debian");
    EXPECT_EQ(si::OsReleaseValue(text, "VERSION"), "");
    si::Description d = si::Describe();
    EXPECT_FALSE(d.name.empty());
    EXPECT_EQ(d.kernel.rfind("Linux ", 0), 0u);
}

} // namespace
