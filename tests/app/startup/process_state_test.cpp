/*
 * Tests what a process leaves behind when it ends, how a start tells a clean previous run from a
 * crashed one, and the order of component notices. Exit handlers can only be observed by really
 * exiting, so one test spawns this same binary again, filtered to a disabled test that acts as the
 * child. The two sides share a log path and a temporary file path through environment variables,
 * and the parent reads the log afterwards. The marker tests run in-process against a fresh cache
 * folder and pass raw record bytes through the marker file.
 */
#include "app/startup/process_state.h"

#include "core/files/app_folders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A file that can't be opened gives an empty string, so a missing log shows up as a failed
// comparison.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Zero matches no real process id, so Record writes nothing until the child test sets this.
pid_t gChild = 0;
const char* gLog = nullptr;

void Record(void* data)
{
    // Only the process that registered writes: a forked copy runs the same list.
    if (getpid() != gChild)
        return;
    FILE* f = fopen(gLog, "a");
    fprintf(f, "%s,", static_cast<const char*>(data));
    fclose(f);
}

// The child of the test below: registers handlers, a temporary file and the
// run marker, lets a forked copy exit, then exits itself.
TEST(ProcessStateExitChild, DISABLED_Exits)
{
    // Both variables are set only by the parent test, so running the disabled test by hand skips
    // instead of exiting the runner.
    gLog = getenv("KLANGOR_EXIT_LOG");
    const char* temp = getenv("KLANGOR_EXIT_TEMP");
    if (!gLog || !temp)
        GTEST_SKIP();
    gChild = getpid();
    InitialiseProcessState(false);
    // Record receives these pointers during exit, so they need storage that lasts until then.
    static char one[] = "1", two[] = "2", three[] = "3";
    RegisterExitHandler(Record, one);
    RegisterExitHandler(Record, two);
    RegisterExitHandler(Record, three);
    AddTemporaryFileToDelete(temp);
    RunMarkerRecord previous{};
    CreateRunMarker(MakeRunMarkerRecord(time(nullptr), 0), &previous);
    std::string markerPath;
    GetRunMarkerPath(markerPath);
    std::string marker = markerPath;
    pid_t copy = fork();
    if (copy == 0)
        exit(0); // runs the exit handlers in the copy
    int status;
    // Waiting here means the copy's exit handlers have finished before the checks below look for
    // the files.
    waitpid(copy, &status, 0);
    FILE* f = fopen(gLog, "a");
    fprintf(f, "marker=%d temp=%d|", access(marker.c_str(), F_OK) == 0, access(temp, F_OK) == 0);
    fprintf(f, "%s|", marker.c_str());
    // The state is closed to disk before exit, so what Record appends comes after the second bar.
    fclose(f);
    exit(0);
}

TEST(ProcessStateExit, HandlersRunInReverseAndOnlyTheCreatorCleansUp)
{
    char folder[] = "/tmp/klangor-exit-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string log = std::string(folder) + "/log", temp = std::string(folder) + "/speech.wav";
    // The temporary stream closes at the end of the statement, so the file exists before the child
    // starts.
    std::ofstream(temp) << "x";
    setenv("KLANGOR_EXIT_LOG", log.c_str(), 1);
    setenv("KLANGOR_EXIT_TEMP", temp.c_str(), 1);
    // Copied into a string because the setenv below may invalidate what getenv returned.
    std::string oldCache = getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "";
    setenv("XDG_CACHE_HOME", folder, 1);
    char self[4096];
    // readlink adds no terminator, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    char filter[] = "--gtest_filter=ProcessStateExitChild.DISABLED_Exits";
    char disabled[] = "--gtest_also_run_disabled_tests";
    char* argv[] = {self, filter, disabled, nullptr};
    pid_t child;
    ASSERT_EQ(posix_spawn(&child, self, nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The environment is put back before the next assertion, which may leave the test early.
    unsetenv("KLANGOR_EXIT_LOG");
    unsetenv("KLANGOR_EXIT_TEMP");
    if (oldCache.empty())
        unsetenv("XDG_CACHE_HOME");
    else
        setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
    ASSERT_TRUE(WIFEXITED(status));
    std::string text = Slurp(log);
    // The forked copy left the marker and the file; the creator's exit removed both,
    // running the handlers last registered first.
    EXPECT_EQ(text.substr(0, text.find('|')), "marker=1 temp=1");
    // The log reads like "marker=1 temp=1|path|3,2,1,". Had the forked copy written too, its
    // digits would stand before "marker=" and break the first comparison.
    size_t second = text.find('|', text.find('|') + 1);
    ASSERT_NE(second, std::string::npos);
    std::string marker = text.substr(text.find('|') + 1, second - text.find('|') - 1);
    EXPECT_FALSE(marker.empty());
    EXPECT_EQ(text.substr(second + 1), "3,2,1,");
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
    EXPECT_NE(access(temp.c_str(), F_OK), 0);
    std::string rm = std::string("rm -rf '") + folder + "'";
    EXPECT_EQ(system(rm.c_str()), 0);
}

// Only the two newest entries are checked, so notices added earlier in the process do no harm.
TEST(ProcessStateNotices, NewestFirst)
{
    AddComponentNotice("first");
    AddComponentNotice("second");
    const ComponentNotice* n = FirstComponentNotice();
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->text, "second");
    ASSERT_NE(n->next, nullptr);
    EXPECT_STREQ(n->next->text, "first");
}

} // namespace

namespace {

class ProcessStateRunMarker : public testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/klangor-marker-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        // The marker path depends on both variables, so they must be set before it is asked for.
        setenv("XDG_CACHE_HOME", folder_.c_str(), 1);
        setenv("LOGNAME", "tester", 1);
        std::string path;
        GetRunMarkerPath(path);
        path_ = path;
    }
    void TearDown() override
    {
        // Gives up a marker this process still holds before its folder goes, so the next test
        // starts without one.
        RemoveRunMarkerIfCreator();
        unsetenv("XDG_CACHE_HOME");
        EXPECT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0);
    }
    // The stream makes the file but not its directory, which must already exist. It closes on
    // return, so the bytes are there for the next call.
    void WriteMarker(const void* data, size_t size)
    {
        std::ofstream out(path_, std::ios::binary);
        out.write(static_cast<const char*>(data), std::streamsize(size));
    }

    std::string folder_, path_;
};

TEST_F(ProcessStateRunMarker, ACleanStartCreatesItAndTheNextStartFindsALeftOver)
{
    EXPECT_EQ(path_, folder_ + "/klangor/_klangor_rl_tester");
    RunMarkerRecord first = MakeRunMarkerRecord(1'700'000'000, 123'456);
    // The milliseconds keep only the low 32 bits: 1700000000123 becomes 3487918203.
    EXPECT_EQ(first.milliseconds, int64_t((1'700'000'000ull * 1000 + 123) & 0xFFFFFFFFu));
    RunMarkerRecord previous{};
    ASSERT_EQ(CreateRunMarker(first, &previous), RunMarkerOutcome::kCreated);
    EXPECT_EQ(Slurp(path_), std::string(reinterpret_cast<const char*>(&first), sizeof first));

    // While this run holds it, nobody else takes it for a crashed run's marker.
    pid_t child = fork();
    if (child == 0) {
        RunMarkerRecord seen{};
        // _exit skips the exit handlers and the rest of the test run in the forked child; the exit
        // code carries the result back.
        _exit(CreateRunMarker(first, &seen) == RunMarkerOutcome::kUnavailable ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(access(path_.c_str(), F_OK), 0);

    // A run that never cleaned up: the next start reads and deletes its marker
    // and makes none of its own.
    RunMarkerRecord crashed = MakeRunMarkerRecord(1'700'000'000, 0);
    // This run must let go of its own marker first, so that the file written next stands for a run
    // that is gone.
    RemoveRunMarkerIfCreator();
    WriteMarker(&crashed, sizeof crashed);
    RunMarkerRecord later = MakeRunMarkerRecord(1'700'003'600, 0);
    ASSERT_EQ(CreateRunMarker(later, &previous), RunMarkerOutcome::kLeftBehind);
    EXPECT_EQ(previous.seconds, crashed.seconds);
    EXPECT_EQ(previous.milliseconds, crashed.milliseconds);
    EXPECT_NE(access(path_.c_str(), F_OK), 0);
    // The left-over was deleted by the call before, so the same call now succeeds.
    EXPECT_EQ(CreateRunMarker(later, &previous), RunMarkerOutcome::kCreated);
}

TEST_F(ProcessStateRunMarker, ACutMarkerIsDeletedWithoutAQuestion)
{
    char half[9] = "12345678";
    // Eight bytes are less than a whole record, which holds two 64-bit values.
    WriteMarker(half, 8);
    // The -1 shows afterwards that a cut marker leaves the caller's record alone.
    RunMarkerRecord previous{-1, -1};
    EXPECT_EQ(CreateRunMarker(MakeRunMarkerRecord(1'700'000'000, 0), &previous),
              RunMarkerOutcome::kUnavailable);
    EXPECT_EQ(previous.seconds, -1);
    EXPECT_NE(access(path_.c_str(), F_OK), 0);
}

TEST(ProcessStateRunMarkerRecord, OnlyARecordWhoseClockAgreesIsPlausible)
{
    // A record is plausible when the seconds and the milliseconds tell of the same elapsed time,
    // within two seconds. The first case is 100000 s back and its milliseconds differ by
    // 100000500, so they agree. The 32-bit count wraps after about 49.7 days, so a record from
    // 1600000000 can't match.
    RunMarkerRecord now = MakeRunMarkerRecord(1'700'100'000, 500'000);
    struct Case
    {
        RunMarkerRecord previous;
        bool plausible;
    } cases[] = {
        {MakeRunMarkerRecord(1'700'000'000, 0), true},
        {MakeRunMarkerRecord(1'700'099'999, 999'000), true},
        {{1'700'000'000, 5}, false},                    // milliseconds of another time
        {MakeRunMarkerRecord(1'600'000'000, 0), false}, // the 32-bit count wrapped since
        {{INT64_MIN, INT64_MAX}, false},                // noise must not overflow
        {{now.seconds, now.milliseconds + 1999}, true},
        {{now.seconds, now.milliseconds + 2000}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlausibleRunMarker(c.previous, now), c.plausible)
            << c.previous.seconds << " " << c.previous.milliseconds;
}

} // namespace
