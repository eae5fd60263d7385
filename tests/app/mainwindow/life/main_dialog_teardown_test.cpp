// The main window's end: its order, a quit with the player and the recorder
// running, the recent files and the auto-save file it leaves, and the cache
// clean-up by "Cache"/"RetentionDays".

#include "app/mainwindow/main_dialog.h"

#include "app/shell/recent_files.h"
#include "audio/analysis/cache_retention.h"
#include "audio/analysis/cache_reuse.h"
#include "editor/files/file_loader.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "core/threads/main_thread_handoff.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

// A path counts as present only when stat succeeds, so any failure, a missing parent folder
// included, reads as absent.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Walks the places in index order and drops the empty ones, so a gap closes up and an index in the
// result need not be the place number in the store.
std::vector<std::string> StoredRecentFiles()
{
    std::vector<std::string> list;
    for (int i = 0; i < kRecentFilePlaces; ++i) {
        std::string place = ReadRecentFilePlace(i);
        if (!place.empty())
            list.push_back(std::move(place));
    }
    return list;
}

// Gives each test one output and one input device and collects the names of the teardown steps in
// trace_. The window code reaches both members through static or global pointers, so they are set
// in SetUp and taken back in TearDown while the members are still alive.
class MainDialogTeardown : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        pa::testing::ResetAll();
        pa::Device out;
        out.id = 30;
        out.uid = "speakers";
        out.name = "Speakers";
        out.outputChannels = 2;
        pa::Device in;
        in.id = 50;
        in.uid = "mic";
        in.name = "Mic";
        in.inputBuffers.push_back({2, {}});
        table_ = {out, in};
        // The table is handed over by address: table_ has to be filled before this and must not be
        // destroyed while the pointer is set.
        pa::testing::SetDeviceTable(&table_);
        WriteSettingString(kSettingsCurrentUser, "Recorder", "Autotrim", "0");
        MainDialog::teardownTrace = &trace_;
    }
    // Takes back the pointers into this fixture first, then runs what is still queued while the
    // sandbox exists, and only then lets the base class remove it.
    void TearDown() override
    {
        MainDialog::teardownTrace = nullptr;
        // Only the cache test sets a probe; clearing it here also covers a run that an ASSERT
        // ended early.
        SetFreeDiskSpaceProbe(nullptr);
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        DispatchPendingEvents();
        ShellSandbox::TearDown();
    }
    std::vector<pa::Device> table_;
    std::vector<std::string> trace_;
};

} // namespace

TEST_F(MainDialogTeardown, QuitWithPlayerAndRecorderRunningStopsThemInOrderWithinASecond)
{
    // Device 50 is the "mic" of SetUp. The script ignores the channel, so the channels carry the
    // same sine of amplitude 0.1, about 63 frames to a period.
    pa::testing::SetInputScript(
        50, [](int64_t frame, int) { return float(0.1 * std::sin(double(frame) * 0.1)); });
    auto window = std::make_unique<MainDialog>();
    // Marks the recent list as read at creation. Without it the teardown leaves out its "recent
    // files" step, as the next test shows, and the trace compared below would be one entry short.
    window->creationFacet.creationTrace.push_back(40);
    // Sixty seconds of stereo, 44100 * 2 * 60 = 5292000 samples, so the player cannot reach its
    // end before the window goes.
    std::vector<float> samples(size_t(44100) * 2 * 60, 0.1f);
    ASSERT_TRUE(
        window->Player().Play(LSoundSource(new TestBufferSource(44100, 2, samples, kPeakBoundPcm)), 0));
    LSoundRecorder& recorder = window->notificationsFacet.Recorder();
    recorder.input.SetDevice({0, 0, 1});
    LSoundSink sink(new TestVectorSink(44100, 2));
    ASSERT_TRUE(recorder.Start(sink, 0, -127, 216000000, LSoundRecorder::kFlagRecordNow));
    // Pumps events until both the recording and the playback have started, and gives up after 200
    // rounds of 2 ms, about 0.4 s plus the time spent dispatching.
    for (int i = 0; i < 200 && !(recorder.RecordedTime() > 0 && window->Player().IsPlaying()); ++i) {
        DispatchPendingEvents();
        usleep(2000);
    }
    ASSERT_GT(recorder.RecordedTime(), 0) << "the take runs";
    // Leaves the window a sink to let go of and a timer that is still set, so the "sinks" and
    // "timers" steps have something to end.
    window->notificationsFacet.recordingSink = sink;
    window->notificationsFacet.timers.SetTimer(13, 60000);
    // Only the destruction is timed, on a clock that changes of the system time do not move.
    const auto start = std::chrono::steady_clock::now();
    window.reset();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);
    // Comparing the whole vector fixes the order and also fails on a missing, repeated or extra
    // step.
    EXPECT_EQ(trace_,
              (std::vector<std::string>{"cache clean-up", "sinks", "recent files", "recorder", "player",
                                        "timers", "file windows", "auto-save", "listener"}));
    // Nothing the threads queued reaches the window afterwards.
    DispatchPendingEvents();
}

TEST_F(MainDialogTeardown, RecentFilesWrittenAtExitHoldTheFilesOpenedInTheRun)
{
    // Two entries from an earlier run, which the new files have to push down rather than replace.
    WriteRecentFileList({"/old/x.wav", "/old/y.wav"});
    {
        MainDialog window;
        window.creationFacet.creationTrace.push_back(40); // the list was read at creation
        // Fills the window's own list by hand, as this test runs no creation steps. Each add then
        // goes to the front: {x, y} becomes {a, x, y} and then {b, a, x, y}.
        window.creationFacet.recentFiles = StoredRecentFiles();
        window.EditorViews().AddRecentFile("/music/a.wav");
        window.EditorViews().AddRecentFile("/music/b.wav");
        // Another start rewrote the places meanwhile; this run's list wins at exit.
        WriteRecentFileList({"/elsewhere/z.wav"});
    }
    EXPECT_EQ(StoredRecentFiles(),
              (std::vector<std::string>{"/music/b.wav", "/music/a.wav", "/old/x.wav", "/old/y.wav"}));
    // A window that never read the list leaves the stored one alone.
    WriteRecentFileList({"/kept/k.wav"});
    // The first window has already traced its "recent files" step; without the clear the count
    // below would find that one.
    trace_.clear();
    {
        MainDialog window;
    }
    EXPECT_EQ(StoredRecentFiles(), (std::vector<std::string>{"/kept/k.wav"}));
    EXPECT_EQ(std::count(trace_.begin(), trace_.end(), "recent files"), 0);
}

TEST_F(MainDialogTeardown, AutoSaveFileGoesOnlyWhenOverwritingIsAllowed)
{
    // The flag alone decides about the auto-save file: with true it is gone after the window's
    // end, with false it stays. The backup stays in both rounds.
    for (bool allowed : {true, false}) {
        const std::string a = folder_ + "/autosave.kproj";
        const std::string b = folder_ + "/autosave.bak.kproj";
        // The temporary streams close at the end of their statements, so both files are complete
        // on disk before the window exists.
        std::ofstream(a) << "project";
        std::ofstream(b) << "backup";
        {
            MainDialog window;
            window.frameFacet.autoSave.autoSavePath = a;
            window.frameFacet.autoSave.backupPath = b;
            window.frameFacet.autoSave.overwriteAllowed = allowed;
        }
        EXPECT_EQ(Exists(a), !allowed) << allowed;
        EXPECT_TRUE(Exists(b)) << "the backup is the next start's to resolve";
        // Clears both paths for the next round; the call for a file already gone just fails, and
        // the result is not looked at.
        unlink(a.c_str());
        unlink(b.c_str());
    }
}

TEST_F(MainDialogTeardown, CacheCleanUpTakesUnusedCachesPastTheRetentionDays)
{
    const std::string cache = folder_ + "/cache";
    ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
    SetCacheFolder(cache.c_str());
    const std::string wav = folder_ + "/tone.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + wav + "' synth 0.5 sine 440 2>/dev/null").c_str()), 0);
    // Plenty of space: the setting alone decides.
    SetFreeDiskSpaceProbe([](const char*) { return uint64_t(500) * 1000 * 1000 * 1000; });
    // The limits on both sides: with the default of 28, an age of 29 days goes and 27 stays; at 40
    // days "60" keeps the cache and "30" does not.
    struct Case
    {
        const char* retentionDays; // null: the default of 28
        int ageDays;
        bool kept;
    } cases[] = {{nullptr, 29, false}, {nullptr, 27, true}, {"60", 40, true}, {"30", 40, false}};
    for (const Case& c : cases) {
        // The null case deletes the setting, so that the default applies and not a value stored
        // earlier.
        if (c.retentionDays)
            WriteSettingString(kSettingsCurrentUser, "Cache", "RetentionDays", c.retentionDays);
        else
            DeleteSetting("Cache", "RetentionDays");
        // Declared outside the block because the id is needed after the sound is gone; the sound
        // ends with the block, before the clean-up looks for unused caches.
        uint16_t id = 0;
        {
            LCutListAudio sound;
            TestCancelContext task;
            FileLoadRequest request;
            request.path = wav;
            request.sound = &sound;
            ASSERT_EQ(LoadAudioFileIntoCutList(&task, &request), kLoadDone);
            ASSERT_EQ(sound.SegmentCount(), 1u);
            id = sound.GetSegments().front().id;
        }
        // Without a complete set to begin with, the cases that expect removal would pass with
        // nothing removed.
        ASSERT_TRUE(HasCompleteCacheSet(id));
        // Moves the last use back by whole days of 86400 seconds, so 29 days are 2505600 seconds
        // before now.
        ASSERT_TRUE(StampCacheLastUseAt(id, uint64_t(time(nullptr)) - uint64_t(c.ageDays) * 86400));
        {
            // Made and destroyed at once: the clean-up is a step of the window's teardown.
            MainDialog window;
        }
        EXPECT_EQ(HasCompleteCacheSet(id), c.kept)
            << (c.retentionDays ? c.retentionDays : "28") << " " << c.ageDays;
        // A set also stops being complete when just one part is missing, so the sound file itself
        // is checked too.
        std::string path = GetCacheFilePath(id, ".aud");
        EXPECT_EQ(Exists(path), c.kept);
        // Next case starts clean: the loader would reuse a kept cache.
        if (c.kept) {
            for (const char* ext : {".aud", ".audinfo", ".grf"}) {
                path = GetCacheFilePath(id, ext);
                unlink(path.c_str());
            }
        }
    }
    SetCacheFolder("");
}
