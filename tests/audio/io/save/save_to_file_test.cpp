/*
 * Runs SaveSourceToFile against real files in a scratch folder and checks both the result code and
 * what the disk holds afterwards. A good save replaces the target, keeps its permission bits and
 * writes through a symbolic link; a save that fails or is cancelled must leave the old bytes in
 * place and no extra file beside them. The writer factories, settings, umask, signal handling and
 * file size limit are shared by the whole process, so a test that changes one of them puts it
 * back.
 */
#include "audio/io/save/save_to_file.h"

#include "audio/io/save/save_registry.h"
#include "audio/io/sink_test_helper.h"
#include "audio/io/wave/wave_file.h"
#include "audio/io/wave_test_helper.h"
#include "audio/stream/test_sources.h"
#include "core/settings/settings_store.h"
#include "file_mode_cases.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the names in the folder without the two dot entries. They are sorted because readdir
// promises no order, so a test can compare against an exact list and notice a stray temporary
// file. The folder must exist.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

LSoundSource Signal(int64_t frames)
{
    return LSoundSource(new TestBufferSource(44100, 2, TestSignal(frames, 2, 44100, 0.5f)));
}

class SaveToFile : public testing::Test
{
protected:
    // Installed factories outlive a test. Resetting them on both sides keeps the fake FLAC writer
    // of one test out of the next.
    void SetUp() override { SetSaveWriterFactories(LSaveWriterFactories()); }
    void TearDown() override { SetSaveWriterFactories(LSaveWriterFactories()); }

    // Makes a target whose text is no sound format, so an untouched file cannot be mistaken for a
    // saved one. Mode 0640 differs from the usual 0644, and chmod sets it exactly, whatever the
    // umask is.
    std::string Original(const char* name)
    {
        std::string path = dir_.Write(name, "the old file, which must survive\n");
        chmod(path.c_str(), 0640);
        return path;
    }

    IoTestFolder dir_;
    LNullTaskContext task_;
};

TEST_F(SaveToFile, ReplacesTheTargetKeepingItsMode)
{
    std::string path = Original("song.wav");
    LSoundSource source = Signal(20000);
    EXPECT_EQ(SaveSourceToFile(&task_, source.Get(), path.c_str()), kSaveDone);
    EXPECT_EQ(FolderEntries(dir_.Path()), std::vector<std::string>{"song.wav"});
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    LSoundSource back;
    OpenWaveFile(back, path.c_str());
    ASSERT_EQ(back->GetStatus(), kStreamOk);
    EXPECT_EQ(back->GetLength(), 20000);
    EXPECT_FALSE(back->IsGrowing());
}

TEST_F(SaveToFile, NewFileGetsTheUsualMode)
{
    std::string path = dir_.File("new.aiff");
    // A fixed umask makes the expected mode independent of the caller's shell: 0666 without 022 is
    // 0644.
    mode_t old = umask(022);
    LSoundSource source = Signal(1000);
    EXPECT_EQ(SaveSourceToFile(&task_, source.Get(), path.c_str()), kSaveDone);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadFileBytes(path).substr(8, 4), "AIFF");
}

TEST_F(SaveToFile, SavingThroughALinkReplacesWhatItPointsAt)
{
    std::string real = Original("real.au");
    std::string link = dir_.File("link.au");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    LSoundSource source = Signal(100);
    EXPECT_EQ(SaveSourceToFile(&task_, source.Get(), link.c_str()), kSaveDone);
    struct stat st;
    // lstat looks at the link itself, where stat would follow it. A save that renamed its result
    // over the link's name would leave a regular file here.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFileBytes(real).substr(0, 4), ".snd");
}

// The disk fills up half way: a real short write, not a pretend one.
// The save of a sound runs the writers' one table: WAV and AIFF, new,
// replaced and through a link.
TEST_F(SaveToFile, SavesFollowTheFileModeRule)
{
    for (const char* extension : {".wav", ".aif"}) {
        SCOPED_TRACE(extension);
        ExpectFileModeRule([&](int n) { return dir_.File("mode" + std::to_string(n) + extension); },
                           [&](const std::string& path) {
                               LSoundSource source = Signal(4410);
                               return SaveSourceToFile(&task_, source.Get(), path.c_str()) == kSaveDone;
                           });
    }
}

TEST_F(SaveToFile, ShortWriteLeavesTheOriginalByteIdentical)
{
    std::string path = Original("full.wav");
    std::string before = ReadFileBytes(path);
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going past the size limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write call reports the error instead and the save can handle it.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit drops, so it can be raised again without privileges. Even at one byte a
    // sample, 100000 stereo frames need 200000 bytes, far more than the 65536 allowed.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    LSoundSource source = Signal(100000);
    LSaveResult result = SaveSourceToFile(&task_, source.Get(), path.c_str());
    // Restored before the expectations, so that test output sent to a file is not written under
    // the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, kSaveWriteFailed);
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(FolderEntries(dir_.Path()), std::vector<std::string>{"full.wav"});
}

TEST_F(SaveToFile, FailingWriterLeavesTheOriginalByteIdentical)
{
    LSaveWriterFactories f;
    // This writer ignores the path and collects samples in memory until it fails, so the failure
    // comes from the sink and not from the disk.
    f.flac = [](LSoundSink* out, const char*, uint32_t rate, uint8_t channels, const int64_t*, uint64_t, const LSampleFormat&,
                uint32_t, uint32_t) {
        auto* sink = new TestVectorSink(int32_t(rate), channels);
        sink->fail_after = 5000;
        *out = LSoundSink(sink);
    };
    SetSaveWriterFactories(f);
    std::string path = Original("a.flac");
    std::string before = ReadFileBytes(path);
    LSoundSource source = Signal(50000);
    EXPECT_EQ(SaveSourceToFile(&task_, source.Get(), path.c_str()), kSaveWriteFailed);
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(FolderEntries(dir_.Path()), std::vector<std::string>{"a.flac"});
}

TEST_F(SaveToFile, CancelledSaveLeavesTheOriginalByteIdentical)
{
    std::string path = Original("cancel.wav");
    std::string before = ReadFileBytes(path);
    TestCancelContext cancel(1);
    LSoundSource source = Signal(500000);
    // Cancelling has its own result code, although the disk must look the same as after a failed
    // write.
    EXPECT_EQ(SaveSourceToFile(&cancel, source.Get(), path.c_str()), kSaveCancelled);
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(FolderEntries(dir_.Path()), std::vector<std::string>{"cancel.wav"});
}

// The data fits under the size limit but the closing pad byte of the 8-bit
// AIFF does not: a failure while finishing the file is a failed save.
TEST_F(SaveToFile, FailureWhileFinishingLeavesTheOriginalByteIdentical)
{
    // One channel of 8 bits makes one byte per frame, so 1001 frames give an odd data size that
    // needs a pad byte. The finished file would take 54 + 1001 + 1 = 1056 bytes, one more than the
    // limit of 1055 set below.
    WriteSettingString(kSettingsCurrentUser, "AIFFEncode", "SampleSize", "8");
    WriteSettingString(kSettingsCurrentUser, "AIFFEncode", "Channels", "1");
    std::string path = Original("odd.aiff");
    std::string before = ReadFileBytes(path);
    LSoundSource source(new TestBufferSource(44100, 1, TestSignal(1001, 1, 44100, 0.5f)));
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 54 + 1001; // AIFF header and the samples, no room for the pad byte
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    LSaveResult result = SaveSourceToFile(&task_, source.Get(), path.c_str());
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    // The fixture resets only the writer factories, so these settings would otherwise reach later
    // tests.
    DeleteSetting("AIFFEncode", "SampleSize");
    DeleteSetting("AIFFEncode", "Channels");
    EXPECT_EQ(result, kSaveWriteFailed);
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(FolderEntries(dir_.Path()), std::vector<std::string>{"odd.aiff"});
}

TEST_F(SaveToFile, NoWriterForTheFormatLeavesTheOriginal)
{
    // The extension has to match exactly: .wave finds no writer although .wav has one.
    for (const char* name : {"a.mp3", "b.wave", "c.ogg"}) {
        SCOPED_TRACE(name);
        std::string path = Original(name);
        std::string before = ReadFileBytes(path);
        LSoundSource source = Signal(100);
        EXPECT_EQ(SaveSourceToFile(&task_, source.Get(), path.c_str()), kSaveCannotCreate);
        EXPECT_EQ(ReadFileBytes(path), before);
        // Removing the target each time lets the check after the loop show that none of the three
        // attempts left a file behind.
        unlink(path.c_str());
    }
    EXPECT_TRUE(FolderEntries(dir_.Path()).empty());
    LSoundSource source = Signal(100);
    EXPECT_EQ(SaveSourceToFile(&task_, source.Get(), dir_.File("missing/x.wav").c_str()), kSaveCannotCreate);
}

} // namespace
