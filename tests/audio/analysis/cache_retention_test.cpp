/*
 * Checks how the age limit for unused caches follows from free disk space and the retention
 * setting, first as a plain calculation and then through the settings store and a replaceable
 * free-space probe. A last test covers the query for a file's time and size. The folder test
 * redirects the settings to a temporary folder and installs a fake probe, so it has to put the
 * real probe back before it asks about the real volume.
 */
#include "audio/analysis/cache_retention.h"

#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

constexpr int64_t kDay = 86400;

struct LimitCase
{
    uint64_t freeBytes;
    int32_t days;
    int64_t limit;
};

TEST(CacheRetention, AgeLimitFollowsFreeSpaceAndSetting)
{
    // The boundaries are 2000, 10000 and 100000 times 1048576 bytes, and a value exactly on one
    // belongs to the roomier side: 2097152000 gives one day, one byte less gives up everything
    // unused.
    const LimitCase cases[] = {
        {50000000000, 30, 14 * kDay},  // below ~100 GB: capped at 14 days
        {200000000000, 30, 30 * kDay}, // plenty of room: the setting
        {200000000000, 7, 7 * kDay},
        {50000000000, 7, 7 * kDay},               // the cap only shortens
        {5000000000, 30, kDay},                   // below ~10 GB: one day
        {1000000000, 30, kDeleteAllUnusedCaches}, // below ~2 GB: everything unused
        {2097151999, 30, kDeleteAllUnusedCaches},
        {2097152000, 30, kDay},
        {10485760000, 30, 14 * kDay},
        {104857600000, 30, 30 * kDay},
        {200000000000, 0, kDeleteAllUnusedCaches}, // a setting below 1 day
        {kFreeSpaceUnknown, 30, kKeepAllCaches},   // the query failed: nothing goes
        {kFreeSpaceUnknown, 0, kKeepAllCaches},
    };
    for (const LimitCase& c : cases)
        EXPECT_EQ(CacheAgeLimit(c.freeBytes, c.days), c.limit)
            << c.freeBytes << " bytes, " << c.days << " days";
}

// At namespace scope because the probe lambda captures nothing; the test changes the value between
// calls without installing a new probe.
std::atomic<uint64_t> gFakeFree{0};

TEST(CacheRetention, FolderLimitReadsSettingAndProbe)
{
    char tmpl[] = "/tmp/retention_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string folder = tmpl;
    // Comes before the first limit is read, so that the fresh folder, with no setting stored,
    // shows the default.
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    SetFreeDiskSpaceProbe([](const char*) { return gFakeFree.load(); });

    gFakeFree = 200000000000;
    EXPECT_EQ(CacheAgeLimitForFolder(folder.c_str()), 28 * kDay); // default 28
    WriteSettingInt("Cache", "RetentionDays", 30);
    EXPECT_EQ(CacheAgeLimitForFolder(folder.c_str()), 30 * kDay);
    gFakeFree = 50000000000;
    EXPECT_EQ(CacheAgeLimitForFolder(folder.c_str()), 14 * kDay);

    // Null brings back the real query. With the fake still in place, the missing folder below
    // would report 50000000000 bytes instead of an unknown amount.
    SetFreeDiskSpaceProbe(nullptr);
    EXPECT_GT(GetFreeDiskSpace(folder.c_str()), 0u); // the real volume
    EXPECT_LT(GetFreeDiskSpace(folder.c_str()), kFreeSpaceUnknown);
    // A query that fails is no shortage: it keeps every cache.
    EXPECT_EQ(GetFreeDiskSpace((folder + "/missing/deeper").c_str()), kFreeSpaceUnknown);
    EXPECT_EQ(CacheAgeLimitForFolder((folder + "/missing/deeper").c_str()), kKeepAllCaches);
    ASSERT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

TEST(CacheRetention, FileTimeAndSize)
{
    char tmpl[] = "/tmp/retention_file_XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "12345", 5), 5);
    close(fd);
    // Entry 0 is the access time and entry 1 the modification time; they differ so that returning
    // the wrong one is noticed.
    const timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, tmpl, times, 0), 0);
    uint64_t mtime = 1, size = 1;
    EXPECT_TRUE(GetFileTimeAndSize(tmpl, &mtime, &size));
    EXPECT_EQ(mtime, 1234567890u);
    EXPECT_EQ(size, 5u);
    unlink(tmpl);
    // Both outputs still hold values from the successful call, so the zeros expected next must be
    // written by the failing call itself.
    EXPECT_FALSE(GetFileTimeAndSize(tmpl, &mtime, &size));
    EXPECT_EQ(mtime, 0u);
    EXPECT_EQ(size, 0u);
}

} // namespace
