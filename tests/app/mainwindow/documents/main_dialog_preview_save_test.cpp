// The saved-file preview without a display: the opening task's two attempts
// and its progress, the provider's single open and its alternation, the
// failure message, and the player's hold-down releases that wait for the
// first position report.

#include "playback/preview/saved_file_player.h"

#include "app/mainwindow/main_dialog.h"
#include "audio/io/open/open_sound_file.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "platform/audio/audio_unit.h"
#include "platform/ui/alert.h"
#include "tests/app/shell/shell_sandbox_helper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace pa = platform::audio;

namespace {

// One null output device, so the players never reach a sound server.
class NullDeviceTable
{
public:
    // The address of table_ goes to the audio layer, so the vector has to outlive its
    // registration. The reset comes first so that nothing an earlier test left there mixes with
    // this device.
    NullDeviceTable()
    {
        pa::testing::ResetAll();
        pa::Device d;
        d.id = 30;
        d.uid = "speakers-uid";
        d.name = "Speakers";
        d.outputChannels = 2;
        table_ = {d};
        pa::testing::SetDeviceTable(&table_);
    }
    // The destructor body runs before table_ is destroyed, so the pointer is withdrawn while the
    // vector still exists.
    ~NullDeviceTable()
    {
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
    }

private:
    std::vector<pa::Device> table_;
};

// Each report is stored before it is passed to the base class, so a test sees the values exactly
// as the open code gave them, in call order, and the task still behaves as usual.
class RecordingTask : public KROpenAudioFileTask
{
public:
    using KROpenAudioFileTask::KROpenAudioFileTask;
    void SetProgress(double fraction) override
    {
        progress.push_back(fraction);
        KROpenAudioFileTask::SetProgress(fraction);
    }
    void SetStatusText(const char* text, int line) override
    {
        if (line == 0)
            status.push_back(text ? text : "");
        KROpenAudioFileTask::SetStatusText(text, line);
    }
    std::vector<double> progress;
    std::vector<std::string> status;
};

// Looks at the provider's temporary folder at the one moment it should exist, just before the base
// class runs the task, and counts the runs so that a test can tell one open from several.
class CountingProvider : public KRFileSourceProvider
{
public:
    using KRFileSourceProvider::KRFileSourceProvider;
    void RunOpenTask(KROpenAudioFileTask& task) override
    {
        ++runs;
        // Cuts the path at its last slash, so "/c/0abc/x" gives "/c/0abc". An empty path stays
        // empty and leaves folderExisted false.
        temporaryFolder = sources.temporaryPath.substr(0, sources.temporaryPath.rfind('/'));
        struct stat st;
        // The mask drops the file type bits, so the permissions must be exactly 0700: read, write
        // and search for the owner and nothing for group or others.
        folderExisted = !temporaryFolder.empty() && stat(temporaryFolder.c_str(), &st) == 0 &&
                        S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700;
        KRFileSourceProvider::RunOpenTask(task);
    }
    int runs = 0;
    std::string temporaryFolder;
    bool folderExisted = false;
};

class SavedFilePreview : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        // Each alert is answered at once with its first button, so no test blocks on it, and its
        // two texts are kept joined by a bar for a single comparison. The lambda holds this, so
        // TearDown has to remove it before the fixture goes.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        // Earlier tests of the run leave the application's stages installed,
        // whose FLAC reader reports no progress; the codec component does.
        savedStages_ = GetOpenStages();
        SetOpenStages(DefaultOpenStages());
    }
    void TearDown() override
    {
        // The stages are global to the process, so the ones found in SetUp are put back for the
        // tests that follow.
        SetOpenStages(savedStages_);
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // A sox-made mono sine of the given seconds.
    std::string Sine(const std::string& name, double seconds)
    {
        // The path is put in single quotes for the shell, which lets names such as "take one.flac"
        // contain spaces. A name with an apostrophe would end the quoting early.
        const std::string path = folder_ + "/" + name;
        // EXPECT is used because the fatal ASSERT macros return without a value and so cannot
        // stand in a function that returns a string.
        EXPECT_EQ(std::system(("sox -V1 -n -r 44100 -c 1 -b 16 '" + path + "' synth " +
                               std::to_string(seconds) + " sine 440 vol 0.5")
                                  .c_str()),
                  0)
            << "sox is missing";
        return path;
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = folder_ + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before a caller opens the path.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::vector<std::string> alerts_;
    // As a member it is set up before SetUp and removed after TearDown, so the null device covers
    // the whole test.
    NullDeviceTable devices_;
    LOpenStages savedStages_;
};

TEST_F(SavedFilePreview, TheTaskOpensTheFileTwiceIntoIndependentStreamsOverTheWholeBar)
{
    const std::string path = Sine("take one.flac", 2);
    KRFileSources sources;
    sources.path = path;
    RecordingTask task(nullptr, &sources);
    task.RunWithProgress(nullptr);
    EXPECT_EQ(task.result, 0);
    ASSERT_FALSE(task.status.empty());
    EXPECT_EQ(task.status.front(), "take one.flac");
    ASSERT_FALSE(task.progress.empty());
    // The first attempt stays in the first half, the second ends at the end.
    bool secondHalf = false;
    // Starts at 1 to compare each report with the one before it. The tolerance of 1e-9 allows for
    // rounding where the two halves of the bar meet.
    for (size_t i = 1; i < task.progress.size(); ++i)
        EXPECT_GE(task.progress[i] + 1e-9, task.progress[i - 1]) << i;
    for (double f : task.progress) {
        EXPECT_GE(f, 0.0);
        EXPECT_LE(f, 1.0 + 1e-9);
        secondHalf = secondHalf || f > 0.5 + 1e-9;
    }
    EXPECT_TRUE(secondHalf);
    EXPECT_NEAR(task.progress.back(), 1.0, 1e-9);

    for (const LSoundSource& s : sources.source) {
        ASSERT_FALSE(s.IsEmpty());
        EXPECT_EQ(s->GetStatus(), kStreamOk);
        // Two seconds at 44100 frames a second make 88200 frames, and each of the two streams must
        // report the full length.
        EXPECT_EQ(s->GetLength(), 2 * 44100);
        EXPECT_EQ(s->GetRate(), 44100);
    }
    ASSERT_NE(sources.source[0].Get(), sources.source[1].Get());
    float buffer[4096];
    // Moves the first stream one second in and reads 1024 mono frames from it. If both sources
    // shared one reader or one position, the second would no longer stand at 0.
    sources.source[0]->Seek(44100);
    sources.source[0]->Read(buffer, 1024);
    EXPECT_EQ(sources.source[1]->GetPosition(), 0) << "the second stream moved with the first";
}

TEST_F(SavedFilePreview, AFailedFirstAttemptEndsTheTask)
{
    KRFileSources sources;
    // The text carries the RIFF and WAVE marks but no format chunk, so the file is recognisable by
    // its start and still cannot be opened.
    sources.path = Write("broken.wav", "RIFF....WAVEjunk");
    RecordingTask task(nullptr, &sources);
    task.RunWithProgress(nullptr);
    EXPECT_NE(task.result, 0);
    // Progress above one half could only come from the second attempt. A task that fails without
    // reporting any progress passes as well.
    for (double f : task.progress)
        EXPECT_LE(f, 0.5 + 1e-9) << "a second attempt ran";
}

TEST_F(SavedFilePreview, TheStatusLineShowsAtMost258CharactersOfTheName)
{
    // No file of this name is written, so only the status text is examined and not the result. The
    // name has to be shown before the open is known to fail.
    const std::string name(300, 'n');
    KRFileSources sources;
    sources.path = folder_ + "/" + name;
    RecordingTask task(nullptr, &sources);
    task.RunWithProgress(nullptr);
    ASSERT_FALSE(task.status.empty());
    EXPECT_EQ(task.status.front(), std::string(258, 'n'));
    // A backslash separates folders here too: only what follows the last one is shown.
    sources.path = "C:\\music\\back.wav";
    RecordingTask other(nullptr, &sources);
    other.RunWithProgress(nullptr);
    ASSERT_FALSE(other.status.empty());
    EXPECT_EQ(other.status.front(), "back.wav");
}

TEST_F(SavedFilePreview, TheProviderOpensOnceAndHandsOutTheStreamsInTurn)
{
    const std::string path = Sine("mix.wav", 1);
    CountingProvider provider(path.c_str(), nullptr);
    EXPECT_EQ(provider.Title(), "mix");
    EXPECT_EQ(provider.Flags(), 1u);
    LSoundSource got[4];
    for (LSoundSource& s : got)
        provider.GetSource(s);
    EXPECT_EQ(provider.runs, 1);
    EXPECT_EQ(provider.requests, 4);
    EXPECT_TRUE(provider.folderExisted) << "a private folder while the task runs";
    EXPECT_FALSE(std::filesystem::exists(provider.temporaryFolder)) << "removed afterwards";
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // folder's path begins with the given prefix.
    EXPECT_EQ(provider.temporaryFolder.rfind(folder_ + "/cache/klangor/0", 0), 0u)
        << provider.temporaryFolder;
    EXPECT_EQ(got[0].Get(), provider.sources.source[0].Get());
    EXPECT_EQ(got[1].Get(), provider.sources.source[1].Get());
    EXPECT_EQ(got[2].Get(), got[0].Get());
    EXPECT_EQ(got[3].Get(), got[1].Get());
    EXPECT_NE(got[0].Get(), got[1].Get());
    // This is the fifth request, so the turn is back at the first stream. The 100 says that the
    // source is complete when it is handed out.
    EXPECT_EQ(provider.GetSourceWithPercent(got[0]), 100);
    EXPECT_EQ(got[0].Get(), provider.sources.source[0].Get());
}

TEST_F(SavedFilePreview, AFileThatDoesNotOpenIsNotTriedAgainAndHandsOutNothing)
{
    CountingProvider provider(Write("text.wav", "not audio").c_str(), nullptr);
    // A recognisable stream is placed in the output first. Comparing its address afterwards shows
    // that a failed request does not even clear the caller's source.
    LSoundSource mine(new LNullSoundSource(kStreamOk));
    LSoundSourceBase* before = mine.Get();
    provider.GetSource(mine);
    provider.GetSource(mine);
    // The second request has to be answered from the stored failure, without running the task
    // again.
    EXPECT_EQ(provider.runs, 1);
    EXPECT_NE(provider.result, 0);
    EXPECT_EQ(mine.Get(), before) << "left as it was";
}

TEST_F(SavedFilePreview, TheWindowTellsAFileItCannotOpenAndCountsNothing)
{
    MainDialog window;
    const std::string path = Write("saved.wav", "RIFF");
    EXPECT_FALSE(window.shownCmdlineDialogs.OpenPreviewPlayer(path.c_str()));
    EXPECT_EQ(alerts_, (std::vector<std::string>{"Klangor Audio Editor|Cannot open file " + path}));
    EXPECT_EQ(ReadSettingInt("UsageStats", "PvwLstSvdF", 0), 0);
    // Cleared so that the empty path is judged alone: it is refused as well, but without an alert.
    alerts_.clear();
    EXPECT_FALSE(window.shownCmdlineDialogs.OpenPreviewPlayer(""));
    EXPECT_TRUE(alerts_.empty());
}

// Hands the player an empty sound, whose length is zero, so that any reported position lies past
// its end.
class SilentProvider : public PlayDlgSoundProvider
{
public:
    explicit SilentProvider(uint32_t f) : flags(f) {}
    uint32_t Flags() override { return flags; }
    void GetSound(LSoundSource& out) override { out.Reset(); }
    uint32_t flags;
};

TEST(SavedFilePlayDlg, AReleaseBeforeTheFirstPositionWaitsForIt)
{
    // This test has no fixture, so it brings its own device table. Declared before the player, it
    // is destroyed after it.
    NullDeviceTable devices;
    SilentProvider provider(1);
    int result = 1;
    KRSavedFilePlayDlg dlg(&provider, &result);
    // Fast forward ran past the end of an empty sound while not playing.
    auto forwardPastEnd = [&] {
        // Sets the fields directly to the state a held fast-forward button leaves behind, so that
        // the release can be tested without real playback.
        dlg.forwarding = true;
        dlg.resumeAfterFastPlay = true;
        dlg.paused = false;
    };
    forwardPastEnd();
    dlg.OnCommand(kPlayDlgForwardUp, 0);
    EXPECT_TRUE(dlg.pending);
    EXPECT_TRUE(dlg.forwarding) << "acted before a position was known";

    const int64_t ms = 1500;
    // The report of 1500 ms both makes the player ready and runs the waiting release. Against a
    // sound of length 0 the position becomes 0.
    dlg.OnPlayTime(&ms, 0);
    EXPECT_TRUE(dlg.ready);
    EXPECT_FALSE(dlg.pending);
    EXPECT_FALSE(dlg.forwarding) << "the release ran with the first position";
    EXPECT_TRUE(dlg.paused);
    EXPECT_EQ(dlg.positionMs, 0) << "clamped at the end of the sound";

    // Once a position is known a release acts at once.
    forwardPastEnd();
    dlg.OnCommand(kPlayDlgForwardUp, 0);
    EXPECT_FALSE(dlg.pending);
    EXPECT_FALSE(dlg.forwarding);

    // A new start forgets the position: the next release waits again.
    dlg.OnPlayStarted(0);
    EXPECT_FALSE(dlg.ready);
    forwardPastEnd();
    // A rewind release waits in the same way as a forward one. The forwarding flag staying set
    // shows that nothing has been acted on yet.
    dlg.OnCommand(kPlayDlgRewindUp, 0);
    EXPECT_TRUE(dlg.pending);
    EXPECT_TRUE(dlg.forwarding);
    dlg.OnPlayStarted(0);
    EXPECT_FALSE(dlg.pending) << "a start drops a waiting release";
}

} // namespace

// A caches folder whose name leaves no room for the private folder's: the
// file is not opened at all, the user is told, and nothing is deleted.
TEST_F(SavedFilePreview, WithoutAPrivateFolderNothingOpensAndNothingIsDeleted)
{
    const std::string path = Sine("kept.wav", 1);
    // The program's caches folder is <base>/klangor; with "/0XXXXXX" after it
    // the private folder's name reaches PATH_MAX.
    std::string base = folder_ + "/deep";
    // Each round adds 100 characters and the loop ends with 3930 to 4029. The last part then fills
    // up to 4080 with 50 to 149 letters, so no single folder name exceeds the usual limit of 255.
    // With "/klangor" that makes 4088, and the 8 characters of "/0XXXXXX" bring it to 4096,
    // leaving no room for the terminating zero.
    while (base.size() + 150 < 4088 - 8)
        base += "/" + std::string(99, 'd');
    base += "/" + std::string(4088 - 8 - base.size() - 1, 'e');
    ASSERT_EQ(base.size() + 8, 4088u);
    const char* saved = getenv("XDG_CACHE_HOME");
    // Copied into a string because a later setenv may invalidate the pointer that getenv returned.
    const std::string savedCache = saved ? saved : "";
    setenv("XDG_CACHE_HOME", base.c_str(), 1);
    std::string caches;
    // From here to the restoring of the variable the outcomes are only collected. An ASSERT that
    // failed in between would return early and leave the long path in the environment for later
    // tests.
    const bool cachesUsable = GetCachesFolder(caches);

    CountingProvider provider(path.c_str(), nullptr);
    LSoundSource mine(new LNullSoundSource(kStreamOk));
    LSoundSourceBase* before = mine.Get();
    provider.GetSource(mine);
    MainDialog window;
    const bool opened = window.shownCmdlineDialogs.OpenPreviewPlayer(path.c_str());
    const bool cachesRemain = std::filesystem::is_directory(caches);
    // The directory test comes first because is_empty throws for a path that does not exist.
    const bool cachesEmpty = cachesRemain && std::filesystem::is_empty(caches);
    setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);

    ASSERT_TRUE(cachesUsable) << caches;
    EXPECT_EQ(caches, base + "/klangor");
    EXPECT_EQ(provider.runs, 0) << "opened without a private folder";
    EXPECT_NE(provider.result, 0);
    EXPECT_EQ(mine.Get(), before) << "left as it was";
    EXPECT_FALSE(opened);
    EXPECT_EQ(alerts_, (std::vector<std::string>{"Klangor Audio Editor|Cannot open file " + path}));
    EXPECT_EQ(ReadSettingInt("UsageStats", "PvwLstSvdF", 0), 0);
    EXPECT_TRUE(std::filesystem::exists(path)) << "the saved file is kept";
    EXPECT_TRUE(cachesEmpty) << "the caches folder is kept as it was";
}
