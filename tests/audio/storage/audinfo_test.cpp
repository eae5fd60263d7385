/*
 * Builds small .audinfo files, either as raw bytes or through LAudInfoAppender, and checks what
 * the format, source, type class and status readers make of them. The sizes used below rest on one
 * layout: a 24-byte header with the root length in bytes 16 to 23, chunks of a 12-byte head plus
 * data, and a 4-byte trailer. An append runs open, write chunks, CloseAudInfo; that last call
 * stretches the root length over the new chunks, and until then readers do not see them. Tests
 * address files by id, and the same id selects the analysis status word.
 */
#include "storage_fixture.h"

#include "audio/analysis/analyzer_thread.h"
#include "core/files/sdf_types.h"

#include <chrono>
#include <sys/file.h>
#include <sys/wait.h>

namespace {

class AudInfo : public StorageFixture
{
};

TEST_F(AudInfo, FormatReadsTheLastOfEachChunk)
{
    // The rate and channels are checked even when ok is false: with chunk 17 missing the reader
    // fails, yet still delivers the rate it found and 0 channels. A later duplicate wins, so 8000
    // followed by 48000 gives 48000. Only the low byte of chunk 17 counts, so 0x0102 gives 2
    // channels.
    struct Case
    {
        std::vector<std::pair<uint16_t, uint32_t>> chunks;
        bool ok;
        uint32_t rate;
        uint8_t channels;
    } cases[] = {
        {{{16, 44100}, {17, 2}}, true, 44100, 2},
        {{{16, 44100}, {17, 0x0102}}, true, 44100, 2},
        {{{16, 44100}}, false, 44100, 0},
        {{{16, 8000}, {17, 1}, {16, 48000}}, true, 48000, 1},
    };
    std::string path = folder_ + "/1.audinfo";
    for (const Case& c : cases) {
        WriteBytes(path, MakeAudInfo(c.chunks));
        // 99 appears in no expected result, so an output the reader left untouched would fail the
        // comparison.
        uint32_t rate = 99;
        uint8_t channels = 99;
        EXPECT_EQ(ReadAudInfoFormat(path.c_str(), &rate, &channels), c.ok);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(channels, c.channels);
    }
    // A damaged header or a truncated chunk reads as nothing.
    std::vector<uint8_t> bytes = MakeAudInfo({{16, 44100}, {17, 2}});
    bytes[6] = 44;
    WriteBytes(path, bytes);
    uint32_t rate;
    uint8_t channels;
    EXPECT_FALSE(ReadAudInfoFormat(path.c_str(), &rate, &channels));
    bytes = MakeAudInfo({{16, 44100}, {17, 2}});
    // Ten bytes take away the 4-byte trailer and the last 6 bytes of chunk 17, while the root
    // length still describes the full file.
    bytes.resize(bytes.size() - 10);
    WriteBytes(path, bytes);
    EXPECT_FALSE(ReadAudInfoFormat(path.c_str(), &rate, &channels));
    EXPECT_FALSE(ReadAudInfoFormat((folder_ + "/none.audinfo").c_str(), &rate, &channels));
}

// A source record whose path chunk is empty is a record without a path; the
// reader once handed the empty data's null pointer to strnlen (UBSan reports it).
TEST_F(AudInfo, EmptySourcePathReadsAsARecordWithoutAPath)
{
    WriteFormat(5, 44100, 2);
    {
        LAudInfoAppender appender;
        ASSERT_TRUE(appender.OpenAudInfoForAppend(5));
        appender.BeginChunk(kAudInfoSource, 0);
        appender.WriteRawChunk(kAudInfoSourcePath, "", 0);
        appender.WriteUInt64Chunk(kAudInfoSourceSize, 77);
        appender.EndContainer(kAudInfoSource);
        ASSERT_TRUE(appender.CloseAudInfo());
    }
    std::vector<LAudInfoSource> seen;
    ASSERT_TRUE(ForEachAudInfoSourceRecord(
        PathOf(5, ".audinfo").c_str(),
        [](const LAudInfoSource& r, void* c) {
            static_cast<std::vector<LAudInfoSource>*>(c)->push_back(r);
            return true;
        },
        &seen));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "");
    EXPECT_EQ(seen[0].size, 77u);
    LAudInfoSource record;
    // The two readers differ here: the iteration above reports a record without a path, size
    // included, while the lookup by id counts it as no record.
    EXPECT_FALSE(ReadAudInfoSourceRecord(5, &record));
}

TEST_F(AudInfo, AppendPatchesTheRootAndKeepsTheTrailer)
{
    WriteFormat(3, 44100, 2);
    ASSERT_EQ(SizeOf(PathOf(3, ".audinfo")), 60);
    LAudInfoAppender appender;
    ASSERT_TRUE(appender.OpenAudInfoForAppend(3));
    appender.BeginChunk(kAudInfoGain, 0);
    appender.WriteDoubleChunk(kAudInfoGainPercent, 12.5);
    appender.WriteFloatChunk(kAudInfoGainPeak, 0.75f);
    EXPECT_TRUE(appender.EndChunk());
    EXPECT_TRUE(appender.CloseAudInfo());
    appender.Close();

    std::vector<uint8_t> bytes = ReadBytes(PathOf(3, ".audinfo"));
    uint64_t root = 0;
    // The root length is little-endian, so the loop starts at byte 23 and shifts down to byte 16.
    for (int i = 7; i >= 0; --i)
        root = (root << 8) | bytes[16 + i];
    // 28 is the 24-byte header plus the 4-byte trailer. The 60-byte file started with a root of
    // 32, which must have grown by exactly the size of the gain container.
    EXPECT_EQ(root, bytes.size() - 28);
    EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), "lsdf");
    uint32_t rate;
    uint8_t channels;
    EXPECT_TRUE(ReadAudInfoFormat(PathOf(3, ".audinfo").c_str(), &rate, &channels));
    LoadAnalysisStatus(3);
    EXPECT_EQ(GetAnalysisStatus(3), kAnalysisGain);
}

TEST_F(AudInfo, AppendLeavesShortOrDamagedFilesAlone)
{
    WriteBytes(PathOf(4, ".audinfo"), {});
    LAudInfoAppender appender;
    EXPECT_FALSE(appender.OpenAudInfoForAppend(4));
    // After a failed open, writes and the commit return false instead of touching the file, so a
    // caller may check just the final result.
    EXPECT_FALSE(appender.WriteUInt32Chunk(64, 1));
    EXPECT_FALSE(appender.CloseAudInfo());
    appender.Close();
    EXPECT_EQ(SizeOf(PathOf(4, ".audinfo")), 0);

    // A root that claims more than the file holds gives no place to append.
    std::vector<uint8_t> bytes = MakeAudInfo({{16, 44100}, {17, 2}});
    // The root length's low byte goes up by 8. Only the 4-byte trailer follows the root, so the
    // claimed end now lies 4 bytes past the end of the file.
    bytes[16] = static_cast<uint8_t>(bytes[16] + 8);
    WriteBytes(PathOf(4, ".audinfo"), bytes);
    EXPECT_FALSE(appender.OpenAudInfoForAppend(4));
    EXPECT_FALSE(appender.WriteUInt32Chunk(64, 1));
    appender.Close();
    EXPECT_EQ(ReadBytes(PathOf(4, ".audinfo")), bytes);
}

TEST_F(AudInfo, UnclosedAppendIsInvisibleToReaders)
{
    WriteFormat(5, 44100, 1);
    {
        LAudInfoAppender appender;
        ASSERT_TRUE(appender.OpenAudInfoForAppend(5));
        appender.WriteUInt32Chunk(kAudInfoTypeClass, 2);
        // No CloseAudInfo: the root length still ends before the new chunk.
    }
    EXPECT_FALSE(AudInfoHasChunk(5, kAudInfoTypeClass));
    EXPECT_EQ(ReadAudioTypeClass(5), kAudioTypeUnknown);
}

// The tool is built beside the test binary; its exit status and output.
int RunSdfDump(const std::string& file, std::string* out)
{
    char self[4096];
    // readlink adds no terminator, so one byte of the buffer stays reserved for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return -1;
    self[n] = '\0';
    std::string tool(self);
    tool = tool.substr(0, tool.rfind('/')) + "/sdfdump";
    FILE* p = popen(("'" + tool + "' '" + file + "' 2>&1").c_str(), "r");
    if (!p)
        return -1;
    char buffer[4096];
    size_t got;
    out->clear();
    // Reading to end of file before pclose keeps the tool from blocking on a full pipe while the
    // parent waits for it.
    while ((got = fread(buffer, 1, sizeof buffer, p)) > 0)
        out->append(buffer, got);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(AudInfo, InterruptedAppendLeavesLaterAppendsVisible)
{
    WriteFormat(12, 44100, 2);
    {
        // Killed mid-way: one whole chunk and an open container, nothing committed.
        LAudInfoAppender appender;
        ASSERT_TRUE(appender.OpenAudInfoForAppend(12));
        appender.WriteUInt32Chunk(kAudInfoTypeClass, 2);
        appender.BeginChunk(kAudInfoGain, 0);
        appender.WriteDoubleChunk(kAudInfoGainPercent, 12.5);
    }
    {
        LAudInfoAppender appender;
        // The second append starts where the committed root ends, at byte 56, and so overwrites
        // what the first one left there.
        ASSERT_TRUE(appender.OpenAudInfoForAppend(12));
        EXPECT_TRUE(appender.WriteByteChunk(kAudInfoClipping, 1));
        EXPECT_TRUE(appender.CloseAudInfo());
    }
    EXPECT_TRUE(AudInfoHasChunk(12, kAudInfoClipping));
    EXPECT_FALSE(AudInfoHasChunk(12, kAudInfoGain));
    EXPECT_EQ(ReadAudioTypeClass(12), kAudioTypeUnknown);
    uint32_t rate = 0;
    uint8_t channels = 0;
    EXPECT_TRUE(ReadAudInfoFormat(PathOf(12, ".audinfo").c_str(), &rate, &channels));
    EXPECT_EQ(rate, 44100u);
    LoadAnalysisStatus(12);
    EXPECT_EQ(GetAnalysisStatus(12), kAnalysisClipping);
    // Header, the two format chunks, the new one and the trailer: nothing of the interrupted append.
    EXPECT_EQ(SizeOf(PathOf(12, ".audinfo")), 60 + 13);

    std::string out;
    EXPECT_EQ(RunSdfDump(PathOf(12, ".audinfo"), &out), 0) << out;
    // The new chunk's head begins at 56, where the old trailer stood, and its data follows 12
    // bytes later at 68.
    EXPECT_NE(out.find("224 byte [1 bytes at 68] 1"), std::string::npos) << out;
}

TEST_F(AudInfo, StatusRebuildAndTypeClass)
{
    WriteBytes(PathOf(6, ".audinfo"), MakeAudInfo({{16, 44100},
                                                   {kAudInfoBeats, 0},
                                                   {kAudInfoClipping, 1},
                                                   {kSDFDeletedId, 1},
                                                   {kAudInfoTypeClass, 2}}));
    // Bits that the file does not justify are set first, which shows that loading replaces the
    // word rather than adding to it. A chunk's presence sets its bit whatever its value, as with
    // beats at 0, and the deleted chunk sets none.
    SetAnalysisStatus(6, 0xFFFF0000u);
    LoadAnalysisStatus(6);
    EXPECT_EQ(GetAnalysisStatus(6), kAnalysisBeats | kAnalysisClipping | kAnalysisType);
    EXPECT_TRUE(AudInfoHasChunk(6, kAudInfoClipping));
    EXPECT_FALSE(AudInfoHasChunk(6, kAudInfoKey));
    EXPECT_EQ(ReadAudioTypeClass(6), 2u);

    // A retired chunk 64 before a new one: the new one is read.
    WriteBytes(PathOf(7, ".audinfo"), MakeAudInfo({{kSDFDeletedId, 3}, {kAudInfoTypeClass, 1}}));
    EXPECT_EQ(ReadAudioTypeClass(7), 1u);
    LoadAnalysisStatus(8); // no file
    EXPECT_EQ(GetAnalysisStatus(8), 0u);
}

TEST_F(AudInfo, OlderTypeClassContainer)
{
    WriteFormat(9, 44100, 1);
    LAudInfoAppender appender;
    ASSERT_TRUE(appender.OpenAudInfoForAppend(9));
    // Here the type class is a container whose child holds the number, not a plain 32-bit chunk.
    // ReadAudioTypeClass must accept both forms.
    appender.BeginChunk(kAudInfoTypeClass, 0);
    appender.WriteUInt32Chunk(kAudInfoTypeClassOld, 3);
    appender.EndContainer(kAudInfoTypeClass);
    ASSERT_TRUE(appender.CloseAudInfo());
    appender.Close();
    EXPECT_EQ(ReadAudioTypeClass(9), 3u);
}

// Another process holds the exclusive lock: readers give up after about 3 s
// and report nothing; once it lets go they read again.
TEST_F(AudInfo, ReadersYieldToAnotherProcessesLock)
{
    WriteFormat(10, 44100, 2);
    std::string path = PathOf(10, ".audinfo");
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens the file itself after the fork. A flock belongs to the open file
        // description, so this lock conflicts with the ones the parent's readers request.
        int fd = open(path.c_str(), O_RDWR);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            _exit(1);
        char c = 1;
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        // _exit skips the exit handlers and stdio buffers inherited from the test process, which
        // would otherwise run or be flushed twice.
        _exit(0);
    }
    char c;
    // Blocks until the child reports that it holds the lock, so the timed read cannot start too
    // early.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    uint32_t rate;
    uint8_t channels;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReadAudInfoFormat(path.c_str(), &rate, &channels));
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Half of the nominal wait is enough to prove that the reader retried instead of failing at
    // once, without depending on exact timing.
    EXPECT_GE(waited, 1.5);
    LAudInfoAppender appender;
    EXPECT_FALSE(appender.OpenAudInfoForAppend(10));
    appender.Close();
    c = 1;
    ASSERT_EQ(write(release[1], &c, 1), 1);
    int status;
    // The lock goes away when the child exits, so the read below has to come after this wait.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(ReadAudInfoFormat(path.c_str(), &rate, &channels));
    EXPECT_EQ(channels, 2);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

} // namespace

TEST_F(AudInfo, StatusWordsAreTheAnalyzerManagersWords)
{
    // Setting through the free function, adding through the manager and adding through the free
    // function must all reach one word; a separate copy on either side would lose a bit.
    SetAnalysisStatus(21, kAnalysisGain);
    TheAnalyzerManager().AddStatusBits(21, kAnalysisKey);
    AddAnalysisStatusBits(21, kAnalysisClipping);
    EXPECT_EQ(TheAnalyzerManager().Status(21), kAnalysisGain | kAnalysisKey | kAnalysisClipping);
    EXPECT_EQ(GetAnalysisStatus(21), kAnalysisGain | kAnalysisKey | kAnalysisClipping);
    WriteBytes(PathOf(21, ".aud"), {});
    DeleteCacheFiles(21); // a deleted id is reset in the manager
    EXPECT_EQ(TheAnalyzerManager().Status(21), 0u);
}
