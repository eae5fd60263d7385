/*
 * Exercises how an analysis cache is found again for a source file, how long its files stay on
 * disk, and which analyzers a reuse wakes. A cache is matched through the path, time and size in
 * its source record, which must also agree with the file on disk. The lists_ member holds the
 * users of the caches, so clearing it releases them, while files with a matching record remain
 * until the clean-up judges their age. The clean-up tests install a fake free-space probe, which
 * TearDown removes.
 */
#include "analysis_cache_fixture.h"
#include "audio/analysis/cache_retention.h"
#include "audio/analysis/cache_reuse.h"
#include "core/settings/settings_store.h"

#include <ctime>

namespace {

class CacheReuse : public AnalysisCacheFixture
{
protected:
    void SetUp() override
    {
        AnalysisCacheFixture::SetUp();
        source_ = MakeSourceFile("Song.wav", "some bytes");
        struct stat st
        {
        };
        ASSERT_EQ(stat(source_.c_str(), &st), 0);
        // Read back from disk after the file is made, in whole seconds; the nanoseconds are
        // dropped, as in the other lookups here.
        mtime_ = static_cast<uint64_t>(st.st_mtim.tv_sec);
        size_ = static_cast<uint64_t>(st.st_size);
    }
    void TearDown() override
    {
        // The probe is global to the process, so a fake one left in place would reach the tests
        // that run afterwards.
        SetFreeDiskSpaceProbe(nullptr);
        AnalysisCacheFixture::TearDown();
    }

    // Makes a cache of 600 mono samples with one source record and a user in lists_, in order of
    // the calls. A nonzero last argument yields a record that lookups refuse even though path,
    // time and size agree.
    uint16_t CacheOf(const std::string& path, uint32_t zero = 0)
    {
        const uint16_t id = WriteCache(std::vector<float>(600, 0.2f), 1);
        AddSourceRecord(id, path, zero);
        return id;
    }

    std::string source_;
    uint64_t mtime_ = 0;
    uint64_t size_ = 0;
};

TEST_F(CacheReuse, UnchangedFileFindsItsCacheAndStampsIt)
{
    // A cache of another source comes first, so a lookup that took the first cache it met would
    // return the wrong id.
    CacheOf(MakeSourceFile("other.wav"));
    const uint16_t id = CacheOf(source_);
    // Taken before the lookup, so the stamp can be bracketed between two clock readings instead of
    // being compared with one exact second.
    const int64_t before = time(nullptr);
    EXPECT_EQ(FindCacheForSourceFile(source_.c_str(), mtime_, size_), id);
    int64_t stamp = 0;
    ASSERT_TRUE(ReadAudInfoLastUse(PathOf(id, ".audinfo").c_str(), &stamp));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, static_cast<int64_t>(time(nullptr)));
    // A second reuse renews the stamp in place.
    ASSERT_TRUE(StampCacheLastUseAt(id, 1000));
    // The stamp was just set back to 1000, so a value of at least `before` can only come from this
    // second lookup.
    EXPECT_EQ(FindCacheForSourceFile(source_.c_str(), mtime_, size_), id);
    ASSERT_TRUE(ReadAudInfoLastUse(PathOf(id, ".audinfo").c_str(), &stamp));
    EXPECT_GE(stamp, before);
}

TEST_F(CacheReuse, MismatchesAreNotReused)
{
    const uint16_t id = CacheOf(source_);
    const std::string refusedPath = MakeSourceFile("refused.wav", "xyz");
    CacheOf(refusedPath, 1);
    struct stat refused
    {
    };
    ASSERT_EQ(stat(refusedPath.c_str(), &refused), 0);
    std::string upper = source_;
    // The last 8 characters are "Song.wav"; replacing the first 4 of them gives "SONG.wav" and
    // leaves the folder part alone.
    upper.replace(upper.size() - 8, 4, "SONG");
    EXPECT_EQ(FindCacheForSourceFile(upper.c_str(), mtime_, size_), kNoCacheId); // paths are case-sensitive
    EXPECT_EQ(FindCacheForSourceFile(source_.c_str(), mtime_ + 1, size_), kNoCacheId);
    EXPECT_EQ(FindCacheForSourceFile(source_.c_str(), mtime_, size_ + 1), kNoCacheId);
    // The size is 3 for "xyz", and path and time agree as well, so the nonzero field in the record
    // is the sole reason for the refusal.
    EXPECT_EQ(FindCacheForSourceFile(refusedPath.c_str(), static_cast<uint64_t>(refused.st_mtim.tv_sec), 3),
              kNoCacheId); // chunk 85 = 1

    // Touched since: the record no longer matches the file on disk.
    timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(mtime_ + 100), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, source_.c_str(), times, 0), 0);
    // Neither time may match: the old one equals the record but no longer the disk, the new one
    // equals the disk but not the record.
    EXPECT_EQ(FindCacheForSourceFile(source_.c_str(), mtime_, size_), kNoCacheId);
    EXPECT_EQ(FindCacheForSourceFile(source_.c_str(), mtime_ + 100, size_), kNoCacheId);
    EXPECT_TRUE(Exists(PathOf(id, ".aud"))); // the old cache waits for the clean-up
}

TEST_F(CacheReuse, BrokenSetIsNotReused)
{
    const uint16_t id = CacheOf(source_);
    // The source and its record still agree, so the missing file of the set is what must stop the
    // reuse.
    ASSERT_EQ(unlink(PathOf(id, ".grf").c_str()), 0);
    EXPECT_EQ(FindCacheForSourceFile(source_.c_str(), mtime_, size_), kNoCacheId);
}

TEST_F(CacheReuse, ReleaseKeepsFilesWhileAnyRecordMatches)
{
    const uint16_t id = WriteCache(std::vector<float>(600, 0.2f), 1);
    // The recorded time is shifted by -10, so this record fails while the next one matches. A
    // check that stopped at the first record would let the files go at the last release.
    AddSourceRecord(id, source_, 0, -10); // stale first record
    AddSourceRecord(id, source_);
    lists_.clear();
    EXPECT_EQ(GetCacheUseCount(id), 0);
    EXPECT_TRUE(HasCompleteCacheSet(id));
    EXPECT_EQ(FindCacheForSourceFile(source_.c_str(), mtime_, size_), id);
}

// Paths longer than a 260-byte buffer are recorded, kept and compared whole.
TEST_F(CacheReuse, LongSourcePathsAreKeptWhole)
{
    // Each folder name has 150 characters, within the usual limit of 255 for one name, while the
    // whole path passes 300.
    const std::string folder = root_ + "/" + std::string(150, 'a') + "/" + std::string(150, 'b');
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
    const std::string path = folder + "/take one.wav";
    // Same length, same bytes and a difference only near the end: a comparison cut off at 260
    // characters would take the two files for one.
    const std::string twin = folder + "/take two.wav";
    WriteBytes(path, {1, 2, 3});
    WriteBytes(twin, {1, 2, 3});
    ASSERT_GT(path.size(), 300u);
    struct stat st
    {
    };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const uint16_t id = CacheOf(path);
    EXPECT_TRUE(SourceRecordStillMatches(id));
    LAudInfoSource record;
    ASSERT_TRUE(ReadAudInfoSourceRecord(id, &record));
    EXPECT_EQ(record.path, path);
    lists_.clear(); // the last release keeps the files of an unchanged source
    EXPECT_TRUE(HasCompleteCacheSet(id));
    const uint64_t mtime = static_cast<uint64_t>(st.st_mtim.tv_sec);
    EXPECT_EQ(FindCacheForSourceFile(path.c_str(), mtime, 3), id);
    EXPECT_EQ(FindCacheForSourceFile(twin.c_str(), mtime, 3), kNoCacheId);
}

// A record of a source that was never on disk (time and size 0) matches no
// file: the one unchanged-source check needs the file to exist.
TEST_F(CacheReuse, RecordOfAMissingFileNeverMatches)
{
    const std::string missing = root_ + "/never.wav";
    const uint16_t id = WriteCache(std::vector<float>(600, 0.2f), 1);
    {
        // Written by hand to get a time and size of 0. GetFileTimeAndSize also leaves zeros when
        // it fails, so a comparison that ignored its result would find this record matching. The
        // block closes the writer before the record is read.
        LAudInfoAppender writer;
        ASSERT_TRUE(writer.OpenAudInfoForAppend(id));
        writer.BeginChunk(kAudInfoSource, kSDFContainer);
        writer.WriteStringChunk(kAudInfoSourcePath, missing.c_str());
        writer.WriteUInt64Chunk(kAudInfoSourceTime, 0);
        writer.WriteUInt64Chunk(kAudInfoSourceSize, 0);
        writer.WriteUInt32Chunk(kAudInfoSourceZero, 0);
        writer.EndChunk();
        ASSERT_TRUE(writer.CloseAudInfo());
    }
    EXPECT_FALSE(SourceRecordStillMatches(id));
    EXPECT_EQ(FindCacheForSourceFile(missing.c_str(), 0, 0), kNoCacheId);
}

struct WakeCase
{
    const char* name;
    std::vector<uint16_t> chunks; // top-level chunks present besides the class
    uint32_t typeClass;           // 0xFFFFFFFF: no class chunk
    uint32_t memoryBits;          // bits set in memory only
    bool wakesAudioReady;
    bool wakesTypeKnown;
};

TEST_F(CacheReuse, ReuseWakesTheAnalyzersThatStillHaveWork)
{
    const std::vector<uint16_t> allOne = {kAudInfoTrim, kAudInfoMiddleSilence, kAudInfoInverted, kAudInfoKey};
    // Works on a copy, so each row starts from the same four chunks and adds only its own.
    auto with = [&](std::vector<uint16_t> extra) {
        std::vector<uint16_t> v = allOne;
        v.insert(v.end(), extra.begin(), extra.end());
        return v;
    };
    // A gap among the allOne chunks, a missing class or a DC offset bit absent from memory wakes
    // the audio-ready side. Once those are present, an unfinished transcript, missing beats for
    // class 2 or missing reverberation for class 1 wakes the type-known side. Class 3 needs
    // neither beats nor reverberation here: its row with the transcript done expects no type-known
    // wake.
    const WakeCase cases[] = {
        {"no class yet", {}, 0xFFFFFFFFu, 0, true, false},
        {"music without beats", with({kAudInfoTranscriptDone}), 2, kAnalysisDCOffset, false, true},
        {"voice without reverberation", with({kAudInfoTranscriptDone}), 1, kAnalysisDCOffset, false, true},
        {"transcript unfinished", with({kAudInfoBeats}), 2, kAnalysisDCOffset, false, true},
        {"trim missing",
         {kAudInfoMiddleSilence, kAudInfoInverted, kAudInfoKey, kAudInfoTranscriptDone},
         3,
         kAnalysisDCOffset,
         true,
         false},
        {"DC offset unknown in this run", with({kAudInfoTranscriptDone}), 3, 0, true, false},
        {"everything done", with({kAudInfoTranscriptDone, kAudInfoBeats}), 2, kAnalysisDCOffset, false,
         false},
    };
    // One signal for each event, so the test can tell which of the two was raised.
    LSignalObject audioReady, typeKnown;
    RegisterAnalyzerWake(&audioReady, kAnalysisEventAudioReady);
    RegisterAnalyzerWake(&typeKnown, kAnalysisEventTypeKnown);
    for (const WakeCase& c : cases) {
        const std::string path = MakeSourceFile((std::string(c.name) + ".wav").c_str());
        struct stat st
        {
        };
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        const uint16_t id = CacheOf(path);
        {
            LAudInfoAppender writer;
            ASSERT_TRUE(writer.OpenAudInfoForAppend(id));
            // Zero will do as the value, since what counts for the wake is that the chunk is
            // present.
            for (uint16_t chunk : c.chunks)
                writer.WriteUInt32Chunk(chunk, 0);
            if (c.typeClass != 0xFFFFFFFFu)
                writer.WriteUInt32Chunk(kAudInfoTypeClass, c.typeClass);
            ASSERT_TRUE(writer.CloseAudInfo());
        }
        SetAnalysisStatus(id, c.memoryBits);
        // Drained right before the lookup, so a wake from the preparation or from the previous
        // case is not taken for one of this case.
        audioReady.Drain();
        typeKnown.Drain();
        EXPECT_EQ(FindCacheForSourceFile(path.c_str(), static_cast<uint64_t>(st.st_mtim.tv_sec),
                                         static_cast<uint64_t>(st.st_size)),
                  id)
            << c.name;
        EXPECT_EQ(audioReady.IsSet(), c.wakesAudioReady) << c.name;
        EXPECT_EQ(typeKnown.IsSet(), c.wakesTypeKnown) << c.name;
    }
    // The signals are locals registered by address, so the registration has to end before they go
    // out of scope.
    UnregisterAnalyzerWake(&audioReady);
    UnregisterAnalyzerWake(&typeKnown);
}

std::atomic<uint64_t> gFreeBytes{0};

struct CleanCase
{
    const char* name;
    uint64_t freeBytes;
    const char* retentionDays;
    bool keepsRecent, keepsTwoDays, keepsTwentyDays, keepsUnstamped;
};

TEST_F(CacheReuse, CleanUpByAgeAndFreeSpace)
{
    // With 50000000000 bytes free the setting of 30 days is capped at 14, so the cache of two days
    // stays and the one of twenty goes. The cache without a stamp was written moments ago; it goes
    // only in the rows where everything unused goes. An unknown amount of free space outweighs
    // even a setting of 0 days.
    const CleanCase cases[] = {
        {"short of space", 1000000000, "30", false, false, false, false},
        {"below 10 GB: one day", 5000000000, "30", true, false, false, true},
        {"below 100 GB: at most 14 days", 50000000000, "30", true, true, false, true},
        {"plenty: the setting", 200000000000, "30", true, true, true, true},
        {"setting of 0 days", 200000000000, "0", false, false, false, false},
        {"free space unknown", kFreeSpaceUnknown, "0", true, true, true, true},
    };
    SetFreeDiskSpaceProbe([](const char*) { return gFreeBytes.load(); });
    const int64_t now = time(nullptr);
    for (const CleanCase& c : cases) {
        const uint16_t recent = CacheOf(source_);
        const uint16_t twoDays = CacheOf(source_);
        const uint16_t twentyDays = CacheOf(source_);
        const uint16_t unstamped = CacheOf(source_);
        // The fifth cache made, hence lists_[4] below; with the calls in another order, a
        // different cache would keep its user.
        const uint16_t inUse = CacheOf(source_);
        ASSERT_TRUE(StampCacheLastUseAt(recent, now - 3600));
        ASSERT_TRUE(StampCacheLastUseAt(twoDays, now - 2 * 86400));
        ASSERT_TRUE(StampCacheLastUseAt(twentyDays, now - 20 * 86400));
        // Older than any age limit in the table, so only its user can explain why it survives.
        ASSERT_TRUE(StampCacheLastUseAt(inUse, now - 400 * 86400));
        // Broken sets go whatever their age.
        const uint16_t broken = CacheOf(source_);
        ASSERT_EQ(unlink(PathOf(broken, ".aud").c_str()), 0);
        // Only inUse keeps a user; the others are kept on disk by their records.
        std::unique_ptr<LCutListAudio> user = std::move(lists_[4]);
        // The user of inUse was moved out first, because clear() would release it along with the
        // rest.
        lists_.clear();
        lists_.push_back(std::move(user));
        gFreeBytes = c.freeBytes;
        WriteSettingString(kSettingsCurrentUser, "Cache", "RetentionDays", c.retentionDays);
        CleanCacheFolder();
        // The checks look at a different file of the set for different caches, so a clean-up that
        // forgot one extension would show.
        EXPECT_EQ(Exists(PathOf(recent, ".aud")), c.keepsRecent) << c.name;
        EXPECT_EQ(Exists(PathOf(twoDays, ".aud")), c.keepsTwoDays) << c.name;
        EXPECT_EQ(Exists(PathOf(twentyDays, ".audinfo")), c.keepsTwentyDays) << c.name;
        EXPECT_EQ(Exists(PathOf(unstamped, ".grf")), c.keepsUnstamped) << c.name;
        EXPECT_FALSE(Exists(PathOf(broken, ".audinfo"))) << c.name;
        EXPECT_TRUE(HasCompleteCacheSet(inUse)) << c.name;
        // Users go before the files, and the next case then starts with an empty folder and with
        // indexes in lists_ counted from 0 again.
        lists_.clear();
        DeleteAllCacheFiles();
    }
}

TEST_F(CacheReuse, CleanUpNeverTakesACacheInUse)
{
    SetFreeDiskSpaceProbe([](const char*) { return gFreeBytes.load(); });
    gFreeBytes = 5000000000;
    const uint16_t id = CacheOf(source_);
    // A stamp of 1000 seconds is decades old, far past the limit of one day that 5000000000 free
    // bytes give.
    ASSERT_TRUE(StampCacheLastUseAt(id, 1000));
    CleanCacheFolder();
    EXPECT_TRUE(HasCompleteCacheSet(id));
    // Now the limit is to delete everything unused, and the user still protects the cache.
    gFreeBytes = 1000;
    CleanCacheFolder();
    EXPECT_TRUE(HasCompleteCacheSet(id));
    lists_.clear();
    // Free space is unchanged since the previous clean-up; losing the user is what makes the cache
    // removable.
    CleanCacheFolder();
    EXPECT_FALSE(Exists(PathOf(id, ".aud")));
}

} // namespace
