#include "audio/storage/cache_writer.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "core/settings/unattended_run.h"
#include "storage_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <algorithm>
#include <cstdlib>

namespace {

class CacheIds : public StorageFixture
{
protected:
    void MakeSet(uint16_t id)
    {
        WriteBytes(PathOf(id, ".aud"), {0, 0, 0, 0});
        WriteBytes(PathOf(id, ".grf"), {});
        WriteFormat(id, 44100, 1);
    }

    // A side file whose source record names path with its current size and time.
    void RecordSource(uint16_t id, const std::string& path)
    {
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        LAudInfoAppender appender;
        ASSERT_TRUE(appender.OpenAudInfoForAppend(id));
        appender.BeginChunk(kAudInfoSource, 0);
        appender.WriteStringChunk(kAudInfoSourcePath, path.c_str());
        appender.WriteUInt64Chunk(kAudInfoSourceSize, static_cast<uint64_t>(st.st_size));
        appender.WriteUInt32Chunk(kAudInfoSourceZero, 0);
        appender.WriteUInt64Chunk(kAudInfoSourceTime, static_cast<uint64_t>(st.st_mtime));
        appender.EndContainer(kAudInfoSource);
        ASSERT_TRUE(appender.CloseAudInfo());
    }
};

TEST_F(CacheIds, FilePaths)
{
    EXPECT_EQ(PathOf(kSilenceCacheId, ".aud"), "");
    EXPECT_EQ(PathOf(17, ".aud"), folder_ + "/17.aud");
    EXPECT_EQ(PathOf(0, ".audinfo"), folder_ + "/0.audinfo");
}

TEST_F(CacheIds, SpecialIdsAreNeverCounted)
{
    AddCacheFileRef(kSilenceCacheId);
    AddCacheFileRef(kNoCacheId);
    EXPECT_EQ(GetCacheUseCount(kSilenceCacheId), 0);
    EXPECT_EQ(GetCacheUseCount(kNoCacheId), 0);
    MakeSet(3);
    AddCacheFileRef(3);
    ReleaseCacheFileRef(kNoCacheId);
    EXPECT_EQ(GetCacheUseCount(3), 1);
}

TEST_F(CacheIds, AllocationAndLastRelease)
{
    uint16_t a = AllocateCacheFileId();
    uint16_t b = AllocateCacheFileId();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(GetCacheUseCount(a), 1);
    MakeSet(a);
    AddCacheFileRef(a);
    ReleaseCacheFileRef(a);
    EXPECT_TRUE(HasCompleteCacheSet(a));
    ReleaseCacheFileRef(a);
    EXPECT_FALSE(Exists(PathOf(a, ".aud")));
    EXPECT_FALSE(Exists(PathOf(a, ".audinfo")));
    EXPECT_FALSE(IsCacheIdPresent(a));
    // A second release finds count 0 and applies the same rule.
    ReleaseCacheFileRef(a);
    EXPECT_EQ(GetCacheUseCount(a), 0);
    EXPECT_EQ(AllocateCacheFileId(), a);
}

TEST_F(CacheIds, KeptWhileTheSourceIsUnchanged)
{
    std::string source = root_ + "/song.wav";
    WriteBytes(source, {1, 2, 3});
    uint16_t id = AllocateCacheFileId();
    MakeSet(id);
    RecordSource(id, source);
    LAudInfoSource record;
    ASSERT_TRUE(ReadAudInfoSourceRecord(id, &record));
    EXPECT_EQ(std::string(record.path), source);
    ReleaseCacheFileRef(id);
    EXPECT_TRUE(HasCompleteCacheSet(id));
    EXPECT_TRUE(IsCacheIdPresent(id));
    EXPECT_NE(AllocateCacheFileId(), id);

    // Once the source changes, the next last release deletes the files.
    AddCacheFileRef(id);
    WriteBytes(source, {1, 2, 3, 4});
    ReleaseCacheFileRef(id);
    EXPECT_FALSE(Exists(PathOf(id, ".aud")));
}

TEST_F(CacheIds, CeilingIsSticky)
{
    MakeSet(5);
    for (int i = 0; i < 70000; ++i)
        AddCacheFileRef(5);
    EXPECT_EQ(GetCacheUseCount(5), kCacheUseCeiling);
    for (int i = 0; i < 70000; ++i)
        ReleaseCacheFileRef(5);
    EXPECT_EQ(GetCacheUseCount(5), kCacheUseCeiling);
    EXPECT_TRUE(HasCompleteCacheSet(5));
}

TEST_F(CacheIds, ScanMarksIdsFromFileNames)
{
    WriteBytes(folder_ + "/abc.aud", {});
    WriteBytes(folder_ + "/70000.aud", {});
    WriteBytes(folder_ + "/4.aud", {});
    ScanCacheFolder(nullptr);
    EXPECT_TRUE(IsCacheIdPresent(0));
    EXPECT_TRUE(IsCacheIdPresent(kNoCacheId));
    EXPECT_TRUE(IsCacheIdPresent(4));
    EXPECT_FALSE(IsCacheIdPresent(1));
    EXPECT_EQ(CacheIdFromFileName("/x/12.grf"), 12);
    EXPECT_EQ(CacheIdFromFileName("-3.aud"), kNoCacheId);
}

TEST_F(CacheIds, FirstAllocationScansTheFolder)
{
    WriteBytes(folder_ + "/0.aud", {});
    WriteBytes(folder_ + "/1.aud", {});
    EXPECT_EQ(AllocateCacheFileId(), 2);
}

TEST_F(CacheIds, ExhaustionRunsOneCleanUp)
{
    for (uint32_t id = 0; id < kNoCacheId; ++id)
        AddCacheFileRef(static_cast<uint16_t>(id));
    ScanCacheFolder(nullptr);
    EXPECT_EQ(AllocateCacheFileId(), kNoCacheId);

    // One id without users whose kept files block it: the clean-up frees it.
    MakeSet(300);
    ReleaseCacheFileRef(300);
    EXPECT_FALSE(Exists(PathOf(300, ".aud")));
    MakeSet(300);
    ScanCacheFolder(nullptr);
    EXPECT_TRUE(IsCacheIdPresent(300));
    EXPECT_EQ(AllocateCacheFileId(), 300);
    EXPECT_FALSE(Exists(PathOf(300, ".aud")));
}

TEST_F(CacheIds, CleanUpRemovesIncompleteSetsAndUnusedFiles)
{
    MakeSet(1);
    MakeSet(2);
    WriteFormat(3, 44100, 1); // side file alone: incomplete
    AddCacheFileRef(2);
    RemoveIncompleteCacheSets();
    EXPECT_FALSE(Exists(PathOf(3, ".audinfo")));
    EXPECT_TRUE(HasCompleteCacheSet(1));
    WriteBytes(folder_ + "/notes.aud", {});
    WriteBytes(folder_ + "/007.aud", {});
    DeleteAllCacheFiles();
    EXPECT_FALSE(Exists(PathOf(1, ".aud")));
    EXPECT_FALSE(Exists(PathOf(1, ".audinfo")));
    EXPECT_TRUE(HasCompleteCacheSet(2));
    // Names that are not ours are left alone.
    EXPECT_TRUE(Exists(folder_ + "/notes.aud"));
    EXPECT_TRUE(Exists(folder_ + "/007.aud"));
}

TEST_F(CacheIds, UserChosenFolderKeepsStrangersFiles)
{
    std::string chosen = root_ + "/music";
    mkdir(chosen.c_str(), 0777);
    WriteSettingString(kSettingsCurrentUser, "Settings", "UseDefaultWorkingDir", "0");
    WriteSettingString(kSettingsCurrentUser, "Settings", "WorkingFolder", chosen.c_str());
    InitCacheFolder();
    const std::string folder = GetCacheFolder();
    ASSERT_EQ(std::string(folder), chosen);

    WriteBytes(chosen + "/5.aud", {1, 2, 3, 4}); // a stranger's file with our kind of name
    WriteBytes(chosen + "/6.aud", {1, 2, 3, 4});
    WriteBytes(chosen + "/6.grf", {});
    WriteFormat(6, 44100, 1); // ours: our side file
    DeleteAllCacheFiles();
    EXPECT_TRUE(Exists(chosen + "/5.aud"));
    EXPECT_FALSE(Exists(chosen + "/6.aud"));
    EXPECT_FALSE(Exists(chosen + "/6.audinfo"));
}

// In a child process marked unattended: the caches go to a folder of the
// run's own inside the working folder, gone with everything in it at the end.
[[noreturn]] void UnattendedRunCacheFolder()
{
    auto Exists = [](const std::string& path) { return access(path.c_str(), F_OK) == 0; };
    auto WriteBytesOrDie = [](const std::string& path, const char* text) {
        std::ofstream(path, std::ios::binary) << text;
    };
    MarkUnattendedRun(true);
    std::string def;
    GetAppSupportFolder(def);
    mkdir(def.substr(0, def.rfind('/')).c_str(), 0700);
    mkdir(def.c_str(), 0700);
    WriteBytesOrDie(def + "/0.aud", "someone else's");
    InitCacheFolder();
    const std::string folder = GetCacheFolder();
    if (folder.rfind(def + "/run-" + std::to_string(getpid()) + "-", 0) != 0 || !Exists(folder)) {
        fprintf(stderr, "cache folder %s\n", folder.c_str());
        _exit(2);
    }
    LCutListAudio list;
    uint16_t id = AllocateCacheFileId();
    WriteBytesOrDie(GetCacheFilePath(id, ".aud"), "ours");
    if (id != 0) { // the folder is its own: the id of the file beside it is free here
        fprintf(stderr, "id %u\n", unsigned(id));
        _exit(3);
    }
    RemoveRunCacheFolder();
    if (Exists(folder) || !Exists(def + "/0.aud")) {
        fprintf(stderr, "left %d, other file %d\n", int(Exists(folder)), int(Exists(def + "/0.aud")));
        _exit(4);
    }
    _exit(0);
}

TEST_F(CacheIds, AnUnattendedRunKeepsItsCachesInAFolderOfItsOwn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(UnattendedRunCacheFolder(), testing::ExitedWithCode(0), "");
}

// A killed run's folder goes at the next start with a person; a living one's stays.
TEST_F(CacheIds, FoldersOfRunsThatAreGoneAreRemoved)
{
    std::string def;
    GetAppSupportFolder(def);
    mkdir(def.c_str(), 0700);
    // A child that has ended and been reaped: its pid names no process.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string dead = def + "/run-" + std::to_string(gone) + "-abcdef";
    const std::string living = def + "/run-" + std::to_string(getpid()) + "-ghijkl";
    const std::string stranger = def + "/run-notes";
    for (const std::string& f : {dead, living, stranger})
        ASSERT_EQ(mkdir(f.c_str(), 0700), 0) << f;
    WriteBytes(dead + "/0.aud", {1, 2});
    InitCacheFolder();
    EXPECT_FALSE(Exists(dead));
    EXPECT_TRUE(Exists(living));
    EXPECT_TRUE(Exists(stranger));
}

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Decoded audio is the user's alone: a private working folder, private files,
// whatever the process umask lets through.
TEST_F(CacheIds, WorkingFolderAndCacheFilesArePrivate)
{
    mode_t old = umask(022);
    std::string def;
    GetAppSupportFolder(def);
    chmod(def.c_str(), 0755); // as older versions left it
    InitCacheFolder();
    const std::string folder = GetCacheFolder();
    ASSERT_EQ(folder, def);
    EXPECT_EQ(ModeOf(def), 0700u);
    // The caches live in the working folder itself; nothing else is made.
    EXPECT_FALSE(Exists(std::string(def) + "/soundcache"));

    uint16_t id;
    LCutListAudio list; // keeps the files while they are looked at
    {
        LSoundSink sink;
        CreateAudioCacheSink(sink, &list, 44100, 2);
        id = static_cast<AudioCacheSink*>(sink.Get())->GetCacheId();
        std::vector<float> frames(2 * 300, 0.5f);
        sink->Write(frames.data(), 300);
    }
    for (const char* ext : {".aud", ".grf", ".audinfo"})
        EXPECT_EQ(ModeOf(PathOf(id, ext)), 0600u) << ext;
    {
        LAudInfoAppender appender; // creates a missing side file
        appender.OpenAudInfoForAppend(77);
    }
    EXPECT_EQ(ModeOf(PathOf(77, ".audinfo")), 0600u);

    // A working folder of the user's choice is made private when we make it.
    std::string chosen = root_ + "/work";
    WriteSettingString(kSettingsCurrentUser, "Settings", "UseDefaultWorkingDir", "0");
    WriteSettingString(kSettingsCurrentUser, "Settings", "WorkingFolder", chosen.c_str());
    EXPECT_EQ(GetWorkingFolder(), chosen);
    EXPECT_EQ(ModeOf(chosen), 0700u);
    umask(old);
}

// Files of an id without its ".aud" (left by a crash or by someone else)
// still keep the id taken, so a new cache never truncates them.
TEST_F(CacheIds, StrayFilesKeepTheirIdTaken)
{
    WriteBytes(folder_ + "/0.grf", {'m', 'i', 'n', 'e'});
    WriteBytes(folder_ + "/1.audinfo", {'m', 'i', 'n', 'e'});
    WriteBytes(folder_ + "/2.orvomp3", {'m', 'i', 'n', 'e'});
    WriteBytes(folder_ + "/3.fft", {'m', 'i', 'n', 'e'});
    ScanCacheFolder(nullptr);
    for (uint16_t id : {0, 1, 2, 3})
        EXPECT_TRUE(IsCacheIdPresent(id)) << id;
    {
        LCutListAudio list;
        LSoundSink sink;
        CreateAudioCacheSink(sink, &list, 44100, 1);
        EXPECT_EQ(static_cast<AudioCacheSink*>(sink.Get())->GetCacheId(), 4);
    }
    EXPECT_EQ(ReadBytes(folder_ + "/0.grf"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
    EXPECT_EQ(ReadBytes(folder_ + "/1.audinfo"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
}

TEST_F(CacheIds, UnusableWorkingFolderRevertsToDefault)
{
    std::string def;
    GetAppSupportFolder(def);
    EXPECT_EQ(GetWorkingFolder(), def);

    WriteSettingString(kSettingsCurrentUser, "Settings", "UseDefaultWorkingDir", "0");
    WriteSettingString(kSettingsCurrentUser, "Settings", "WorkingFolder", "/proc/klangor-cannot-exist/x");
    EXPECT_EQ(GetWorkingFolder(), def);
    char use[260];
    ReadSettingString(kSettingsCurrentUser, "Settings", "UseDefaultWorkingDir", "", use);
    EXPECT_STREQ(use, "1");
}

// Working folders deeper than 260 bytes, chosen or by default, are used
// whole: no folder at a cut path, no stand-in.
TEST_F(CacheIds, DeepWorkingFoldersAreUsedWhole)
{
    std::string chosen = root_ + "/w";
    while (chosen.size() < 300)
        chosen += "/" + std::string(std::min<size_t>(100, 300 - chosen.size() - 1), 'c');
    ASSERT_EQ(chosen.size(), 300u);
    ASSERT_EQ(system(("mkdir -p '" + chosen + "'").c_str()), 0);
    WriteSettingString(kSettingsCurrentUser, "Settings", "UseDefaultWorkingDir", "0");
    WriteSettingString(kSettingsCurrentUser, "Settings", "WorkingFolder", chosen.c_str());
    EXPECT_EQ(GetWorkingFolder(), chosen);

    std::string data = root_ + "/d";
    while (data.size() < 320)
        data += "/" + std::string(std::min<size_t>(100, 320 - data.size() - 1), 'x');
    ASSERT_EQ(system(("mkdir -p '" + data + "'").c_str()), 0);
    const char* old = getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    WriteSettingString(kSettingsCurrentUser, "Settings", "UseDefaultWorkingDir", "1");
    std::string def;
    GetAppSupportFolder(def);
    EXPECT_EQ(def.rfind(data + "/", 0), 0u) << def;
    EXPECT_EQ(GetWorkingFolder(), def);
    InitCacheFolder();
    EXPECT_EQ(GetCacheFolder(), def);
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(CacheIds, ReadOnlyWorkingFolderRevertsToDefault)
{
    std::string def;
    GetAppSupportFolder(def);
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    std::string readOnly = root_ + "/readonly";
    mkdir(readOnly.c_str(), 0555);
    WriteSettingString(kSettingsCurrentUser, "Settings", "UseDefaultWorkingDir", "0");
    WriteSettingString(kSettingsCurrentUser, "Settings", "WorkingFolder", readOnly.c_str());
    EXPECT_EQ(GetWorkingFolder(), def);
}

} // namespace
