// Play and the transport of the main window on the null audio device, over
// sox-made files opened into a real cache: what plays (the device's tap),
// where the cursor goes while it plays, the audible rewind, the speeds and
// the band analysis installed for the spectrum display, zoom and paging.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/commands/command_groups.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/storage/cache_ids.h"
#include "audio/stream/loop_source.h"
#include "audio/stream/rate_relabel.h"
#include "audio/stream/speed_source.h"
#include "core/settings/settings_store.h"
#include "core/threads/main_thread_handoff.h"
#include "editor/filewindow/file_window.h"
#include "effects/framework/base/effect_dialog.h"
#include "effects/framework/equaliser/equalizer_dialog.h"
#include "effects/plugins/plugin_window.h"
#include "effects/plugins/vst/vst_plugin_effect.h"
#include "effects/plugins/vst/vst_plugin_process.h"
#include "effects/processors/amplify.h"
#include "effects/processors/band_eq.h"
#include "effects/processors/sound_process_multi.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/screen.h"
#include "playback/metronome/metronome.h"
#include "playback/transport/offset_source.h"
#include "playback/transport/scrub_source.h"
#include "playback/transport/transport_figures.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/paint/meters/band_levels.h"
#include "toolkit/paint/meters/spectrum_display.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

constexpr uint32_t kDevice = 30;
constexpr int32_t kRate = 44100;

// The file's 16-bit samples of channel 0 from frame on, as sox decodes them.
std::vector<int32_t> SoxSamples(const std::string& path, int64_t from, int64_t count)
{
    std::vector<int32_t> out;
    const std::string command = "sox '" + path + "' -t s16 -c 1 - remix 1 trim " + std::to_string(from) +
                                "s " + std::to_string(count) + "s";
    FILE* p = popen(command.c_str(), "r");
    int16_t s;
    while (p && fread(&s, sizeof s, 1, p) == 1)
        out.push_back(s);
    if (p)
        pclose(p);
    return out;
}

// The main window with the titles of its progress windows noted.
class PlayDialog : public MainDialog
{
public:
    int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) override
    {
        titles.push_back(title);
        return MainDialog::RunEffectTask(title, run);
    }
    int32_t RecorderState() override { return recorderState; }
    std::vector<std::string> titles;
    int32_t recorderState = 0;
};

class MainDialogPlay : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        // A fresh sandbox is a first run: the help overlay and its softening
        // stay out of the playback whose cursor ticks these tests time.
        MainDialogLifeFacet::helpOverlayTried = true;
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        pa::testing::ResetAll();
        pa::Device d;
        d.id = kDevice;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        table_ = {d};
        pa::testing::SetDeviceTable(&table_);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        window_.StopPlayback();
        WaitFor([&] { return !window_.IsPlayerPlaying(); });
        window_.notificationsFacet.player.reset();
        window_.DestroyWindow();
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // A stereo file of seconds of a rising tone (every frame differs).
    KRFileWindow* OpenTone(double seconds)
    {
        path_ = folder_ + "/tone.wav";
        const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + path_ + "' synth " +
                                 std::to_string(seconds) + " sine 100-3000 vol 0.5";
        EXPECT_EQ(system(make.c_str()), 0);
        EXPECT_TRUE(window_.filesFacet.OpenFile(path_.c_str()));
        return window_.Documents().GetActiveFileWindow();
    }
    // Serves the GLib loop until done holds; the limit only keeps a broken
    // build from hanging.
    bool WaitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 20000 && !done(); ++i) {
            DispatchPendingEvents();
            platform::RunLoop::Step(false);
            if (!done())
                usleep(500);
        }
        return done();
    }
    LSoundTime Heard() { return window_.notificationsFacet.player->output.position.load(); }

    PlayDialog window_;
    std::vector<pa::Device> table_;
    std::vector<std::string> alerts_;
    std::string path_;
};

} // namespace

TEST_F(MainDialogPlay, CursorOutsideTheSelectionPlaysFromItsStartAndTheCursorFollowsTheAudio)
{
    // Three seconds play while the walk is measured over the first half
    // second: a main thread that a loaded machine stalls for a while still
    // gets its ticks before the play ends.
    KRFileWindow* w = OpenTone(6.0);
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    window_.SetActiveSelection(w, 2 * kRate, 5 * kRate, kRate / 2);
    ASSERT_EQ(d.cursor, kRate / 2);
    pa::testing::ClearTaps();
    // The tick intervals cycle from a process-wide counter: started afresh,
    // the ticks before the first move ask for known intervals.
    ResetFollowerCounter();
    using Clock = std::chrono::steady_clock;
    window_.OnCommand(3002, 0);
    // Play starts the device, then arms the cursor's timer as it returns; what
    // the device took meanwhile (a stall there delays the walk) is noted.
    const Clock::time_point played = Clock::now();
    ASSERT_NE(window_.notificationsFacet.player, nullptr);
    const LSoundTime heardAtArm = Heard() - 2 * kRate;
    EXPECT_EQ(d.cursor, 2 * kRate);
    ASSERT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); }));
    EXPECT_EQ(window_.playFacet.playStart, 2 * kRate);
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmPlay", 0), 1);

    // The cursor walks with what is heard, a timer step behind at most. It is
    // dead reckoned one timer interval per tick, so ticks that a loaded
    // machine fires late leave it behind by just that lateness: the test
    // measures it (the time from Play to each move beyond the intervals the
    // ticks asked for) and adds it back, with what the device played before
    // the timer was armed. The first tick only starts the walk (the cursor
    // moves from the second on), but a late one delays every move after it,
    // so lateness counts from Play. A stall between two reads can still skew
    // one sample, so typical (median) distances are held to the bounds: the
    // distance itself, and its drift from the first third of the walk to the
    // last, which a cursor moving at the wrong speed shows even where it
    // crosses what is heard.
    std::vector<LSoundTime> cursors;
    std::vector<LSoundTime> distances;
    const uint32_t baseMs = window_.playFacet.follower.baseMs;
    double intervalsMs = 0.0; // the intervals the ticks since Play asked for
    uint32_t pendingMs = 0;
    LSoundTime lateFrames = 0;
    ASSERT_TRUE(WaitFor([&] {
        if (cursors.empty() || cursors.back() != d.cursor) {
            const Clock::time_point now = Clock::now();
            if (!cursors.empty()) {
                // The first move comes at the second tick: Play armed the
                // base interval, the first tick the counter's next one.
                intervalsMs += pendingMs == 0 ? 2.0 * baseMs + 1.0 : double(pendingMs);
                const double lateMs =
                    std::chrono::duration<double, std::milli>(now - played).count() - intervalsMs;
                lateFrames = LSoundTime(lateMs * kRate / 1000.0);
            }
            // The first reading is where Play put the cursor.
            pendingMs = cursors.empty() ? 0 : window_.playFacet.follower.lastIntervalMs;
            cursors.push_back(d.cursor);
        }
        // A device period that found no audio played silence: the wall clock
        // the cursor is reckoned on went on, what is heard did not.
        const LSoundTime silence = LSoundTime(pa::testing::UnderrunFrames(kDevice));
        distances.push_back(d.cursor + lateFrames + heardAtArm - Heard() - silence);
        // A play that ends first stops the ticks: the walk is judged on what
        // it made (below), not waited for until the guard.
        return d.cursor > 2 * kRate + kRate / 2 || !window_.IsPlayerPlaying();
    }));
    EXPECT_GT(d.cursor, 2 * kRate + kRate / 2) << "the play ended with the cursor " << d.cursor - 2 * kRate
                                               << " frames into it, after " << cursors.size() << " moves";
    const LSoundTime step = FollowerStepFrames(window_.playFacet.follower.baseMs + 5, kRate);
    ASSERT_GE(distances.size(), 3u);
    const auto median = [](std::vector<LSoundTime> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    std::vector<LSoundTime> magnitudes(distances.size());
    std::transform(distances.begin(), distances.end(), magnitudes.begin(),
                   [](LSoundTime v) { return std::llabs(v); });
    EXPECT_LE(median(magnitudes), 3 * step);
    const size_t third = distances.size() / 3;
    const LSoundTime drift = median({distances.end() - third, distances.end()}) -
                             median({distances.begin(), distances.begin() + third});
    EXPECT_LE(std::llabs(drift), 2 * step);
    EXPECT_GT(cursors.size(), 5u);
    EXPECT_TRUE(std::is_sorted(cursors.begin(), cursors.end()));
    // It plays to the selection's end and stops there.
    ASSERT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));
    EXPECT_LE(d.cursor, 5 * kRate);

    // What reached the device is the file from the selection's start.
    const pa::testing::Tap tap = pa::testing::GetTap(kDevice);
    ASSERT_EQ(tap.channels.size(), 2u);
    ASSERT_GE(tap.channels[0].size(), size_t(kRate));
    const std::vector<int32_t> expected = SoxSamples(path_, 2 * kRate, 2000);
    ASSERT_EQ(expected.size(), 2000u);
    // The file's frames in order. A render that found the player's ring empty
    // (a feeder a loaded machine held up) hands the device a slice of silence,
    // before the first block or between two: exact zeros the file does not
    // hold there are passed over; anything else is a fault.
    const std::vector<int32_t>& heard = tap.channels[0];
    size_t at = 0, i = 0, silent = 0;
    for (; i < expected.size() && at < heard.size(); ++at) {
        const int32_t got = int32_t(std::lround(double(heard[at]) / 65536.0));
        if (std::abs(got - expected[i]) <= 1)
            ++i;
        else if (heard[at] == 0)
            ++silent;
        else
            break;
    }
    if (i < expected.size()) {
        std::string around;
        for (size_t k = 0; k < 8 && i + k < expected.size() && at + k < heard.size(); ++k)
            around += " " + std::to_string(std::lround(double(heard[at + k]) / 65536.0)) + "/" +
                      std::to_string(expected[i + k]);
        ADD_FAILURE() << "the device's audio leaves the file at its frame " << i << " (heard/file:" << around
                      << ") after " << silent << " silent frames";
    }
}

TEST_F(MainDialogPlay, CursorInsideTheSelectionOrPastTheEndOfTheFile)
{
    KRFileWindow* w = OpenTone(2.0);
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    window_.SetActiveSelection(w, kRate / 2, kRate, 3 * kRate / 4);
    window_.Play(-1);
    EXPECT_EQ(d.cursor, 3 * kRate / 4);
    EXPECT_EQ(window_.playFacet.playFrom, 3 * kRate / 4);
    window_.StopPlayback();
    ASSERT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));

    // No selection and the cursor at the end: from the beginning.
    window_.SetActiveSelection(w, 0, 0, d.sound.GetLength());
    window_.Play(-1);
    EXPECT_EQ(window_.playFacet.playFrom, 0);
    window_.StopPlayback();
    ASSERT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));

    // An empty band is no selection: the whole file plays.
    window_.SetActiveSelection(w, kRate / 2, kRate, 0);
    d.spectralSelection = 1;
    d.lowFrequency = d.highFrequency = 500;
    window_.Play(-1);
    auto* offset = dynamic_cast<LOffsetSoundSource*>(window_.playFacet.playedSource.Get());
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->Offset(), 0);
    EXPECT_EQ(offset->GetLength(), d.sound.GetLength());
}

// Loop play wraps what plays in the loop stream over the selection: the
// device hears the selection's end followed by its start again.
TEST_F(MainDialogPlay, LoopPlayRepeatsTheSelection)
{
    KRFileWindow* w = OpenTone(2.0);
    ASSERT_NE(w, nullptr);
    window_.EditorTransport().SetLoopPlay(true);
    window_.SetActiveSelection(w, kRate / 2, kRate, kRate / 2);
    window_.Play(-1);
    auto* loop = dynamic_cast<LoopSoundSource*>(window_.playFacet.playedSource.Get());
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->LoopStart(), kRate / 2);
    EXPECT_EQ(loop->LoopEnd(), kRate);
    EXPECT_EQ(loop->GetLength(), kRate + 8192);
    window_.StopPlayback();
    ASSERT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));
    window_.EditorTransport().SetLoopPlay(false);
    window_.Play(-1);
    EXPECT_EQ(dynamic_cast<LoopSoundSource*>(window_.playFacet.playedSource.Get()), nullptr);
}

// A frequency selection plays its band alone. sox sweeps exponentially, at
// 100 x 30^(t / 3) Hz at t s: below the band 500-700 Hz from 1.12 s to 1.25 s
// (356-412 Hz), inside it from 1.47 s to 1.67 s (532-671 Hz), above it from
// 1.85 s to 1.9 s (813-858 Hz); the first and last 0.1 s hold the filter's
// response to the cut edges. Between its sampled bins the unwindowed band
// filter lets a sweep through at about -35 dB: 30 dB down is the bound.
TEST_F(MainDialogPlay, AFrequencySelectionPlaysItsBand)
{
    KRFileWindow* w = OpenTone(3.0);
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    window_.SetActiveSelection(w, kRate, 2 * kRate, kRate);
    d.spectralSelection = 1;
    d.lowFrequency = 700; // drawn upwards
    d.highFrequency = 500;
    LSoundSource played;
    MainDialogPlayFacet::CreatePlaybackSource(played, w);
    ASSERT_EQ(played->GetPosition(), kRate);
    std::vector<float> frames(size_t(kRate) * 2);
    for (LSoundTime done = 0; done < kRate; done += kStreamBlockFrames)
        played->Read(frames.data() + done * 2, std::min<LSoundTime>(kStreamBlockFrames, kRate - done));
    auto rms = [&](double from, double to) {
        double sum = 0;
        size_t n = 0;
        for (size_t i = size_t((from - 1) * kRate) * 2; i < size_t((to - 1) * kRate) * 2; ++i, ++n)
            sum += double(frames[i]) * frames[i];
        return std::sqrt(sum / double(n));
    };
    EXPECT_NEAR(rms(1.47, 1.67), 0.5 * std::sqrt(0.5), 0.02);
    EXPECT_LT(rms(1.12, 1.25), 0.5 * std::sqrt(0.5) * 0.0316);
    EXPECT_LT(rms(1.85, 1.9), 0.5 * std::sqrt(0.5) * 0.0316);
}

TEST_F(MainDialogPlay, SpeedCommandsSettingsAndWhatPlays)
{
    KRFileWindow* w = OpenTone(2.0);
    ASSERT_NE(w, nullptr);
    struct Row
    {
        int32_t command;
        int32_t index;
        bool wrapped;
    };
    const Row rows[] = {{3033, 0, true}, {3034, 1, true}, {3003, 2, true}, {3004, 3, false}, {3035, 4, true},
                        {3005, 5, true}, {3036, 6, true}, {3037, 7, true}, {3038, 8, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        window_.OnCommand(r.command, 0);
        EXPECT_EQ(ReadSettingInt("Settings", "PlaySpeed", -1), r.index);
        EXPECT_EQ(GetPlaySpeedCommandId(), r.command);
        window_.Play(-1);
        EXPECT_EQ(dynamic_cast<LGranularSpeedSource*>(window_.playFacet.playedSource.Get()) != nullptr,
                  r.wrapped);
        window_.StopPlayback();
        ASSERT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));
    }
    // An index out of range reads as normal speed and is rewritten.
    WriteSettingString(kSettingsCurrentUser, "Settings", "PlaySpeed", "12");
    EXPECT_EQ(GetPlaySpeedCommandId(), 3004);
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "PlaySpeed", "", text);
    EXPECT_STREQ(text, "3");
    WriteSettingString(kSettingsCurrentUser, "Settings", "PlaySpeed", "9");
    window_.Play(-1);
    EXPECT_NE(dynamic_cast<LOffsetSoundSource*>(window_.playFacet.playedSource.Get()), nullptr);
}

TEST_F(MainDialogPlay, BandAnalysisOfTheSpectrumDisplay)
{
    KRFileWindow* w = OpenTone(2.0);
    ASSERT_NE(w, nullptr);
    for (uint64_t n : {uint64_t(1), uint64_t(7), uint64_t(12)}) {
        SCOPED_TRACE(n);
        window_.refreshFacet.spectrumDisplay = std::make_unique<LSndSpectrumDisplay>(n);
        window_.Play(0);
        ASSERT_NE(window_.refreshFacet.spectrumDisplay->source(), nullptr);
        EXPECT_EQ(window_.playFacet.playedSource.Get(),
                  static_cast<LSoundSourceBase*>(window_.refreshFacet.spectrumDisplay->source()));
        EXPECT_EQ(window_.refreshFacet.spectrumDisplay->source()->BandCount(), n);
        const double r = n > 1 ? std::pow(175.0, 1.0 / double(n - 1)) : 1.0;
        for (uint64_t k = 0; k < n; ++k)
            EXPECT_NEAR(SpectrumBandLayout(n, k).centre, 40.0 * std::pow(r, double(k)), 1e-9) << k;
        window_.StopPlayback();
        ASSERT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));
    }
    EXPECT_NEAR(SpectrumBandLayout(7, 6).centre, 7000.0, 1e-6);
}

TEST_F(MainDialogPlay, RewindFromFiveSecondsAtPlaySpeedTwoStartsThereAndMovesBack)
{
    KRFileWindow* w = OpenTone(8.0);
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    WriteSettingString(kSettingsCurrentUser, "Settings", "PlaySpeed", "6");
    window_.Play(5 * kRate);
    ASSERT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); }));
    w->SetCursorPosition(5 * kRate, 4);
    pa::testing::ClearTaps();
    const auto rewound = std::chrono::steady_clock::now();
    window_.OnCommand(115, 0); // rewind key down
    EXPECT_DOUBLE_EQ(window_.playFacet.lastShuttleSpeed, -2.1);
    EXPECT_TRUE(window_.playFacet.rewinding);
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmRewind", 0), 1);
    ASSERT_TRUE(window_.IsPlayerPlaying());
    // A second of the file back, and on until the walk has made a few moves
    // where a loaded machine fires the ticks late.
    std::vector<LSoundTime> cursors;
    double firstMoveSeconds = 0.0; // from the key, which starts the shuttle
    ASSERT_TRUE(WaitFor([&] {
        if (cursors.empty() || cursors.back() != d.cursor) {
            if (cursors.size() == 1)
                firstMoveSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - rewound).count();
            cursors.push_back(d.cursor);
        }
        return (d.cursor < 4 * kRate && cursors.size() > 3) || !window_.IsPlayerPlaying();
    }));
    // It starts at the cursor, not at the end of the file: the first move is
    // no further back than the shuttle's top speed goes in the time it took.
    ASSERT_GT(cursors.size(), 3u) << "the walk ended at " << d.cursor << " with the player "
                                  << (window_.IsPlayerPlaying() ? "playing" : "stopped");
    EXPECT_LE(cursors[1], 5 * kRate);
    EXPECT_GT(cursors[1], 5 * kRate - LSoundTime((kShuttleLimit * firstMoveSeconds + 0.25) * kRate));
    EXPECT_TRUE(std::is_sorted(cursors.rbegin(), cursors.rend()));
    // The tone is heard backwards, not silence.
    const pa::testing::Tap tap = pa::testing::GetTap(kDevice);
    ASSERT_FALSE(tap.channels.empty());
    double energy = 0;
    for (int32_t v : tap.channels[0])
        energy += std::fabs(double(v) / 2147483648.0);
    EXPECT_GT(energy / double(std::max<size_t>(tap.channels[0].size(), 1)), 0.1);
    // Key up: the cursor stays where the shuttle was heard and playback
    // goes on from there.
    window_.OnCommand(42, 0);
    EXPECT_FALSE(window_.playFacet.rewinding);
    EXPECT_LT(d.cursor, 4 * kRate);
    ASSERT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); }));
    EXPECT_NE(dynamic_cast<LGranularSpeedSource*>(window_.playFacet.playedSource.Get()), nullptr);
    // Where the new play started, not where its reader has got to since: a
    // loaded machine may let it read ahead a long way before this line.
    EXPECT_NEAR(double(window_.playFacet.playFrom), double(d.cursor), double(kRate / 10));
}

TEST_F(MainDialogPlay, RewindWhileStoppedCreepsAndFastForwardGoesTheOtherWay)
{
    KRFileWindow* w = OpenTone(3.0);
    ASSERT_NE(w, nullptr);
    w->SetCursorPosition(2 * kRate, 4);
    window_.OnCommand(115, 0);
    EXPECT_DOUBLE_EQ(window_.playFacet.lastShuttleSpeed, -0.1);
    window_.OnCommand(42, 0);
    ASSERT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));
    window_.OnCommand(116, 0);
    EXPECT_DOUBLE_EQ(window_.playFacet.lastShuttleSpeed, 0.1);
    EXPECT_TRUE(window_.playFacet.forwarding);
    EXPECT_EQ(ReadSettingInt("UsageStats", "FastFwd", 0), 1);
    window_.OnCommand(42, 0);
    EXPECT_FALSE(window_.playFacet.forwarding);
    // At the very start there is nothing to rewind.
    window_.StopPlayback();
    ASSERT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));
    w->SetCursorPosition(0, 4);
    window_.playFacet.lastShuttleSpeed = 0;
    window_.OnCommand(115, 0);
    EXPECT_FALSE(window_.IsPlayerPlaying());
    EXPECT_EQ(window_.playFacet.lastShuttleSpeed, 0);
}

TEST_F(MainDialogPlay, ARefusedDeviceIsToldAndTheCommandGoesOn)
{
    KRFileWindow* w = OpenTone(1.0);
    ASSERT_NE(w, nullptr);
    pa::testing::FailNextCreate(true);
    window_.Play(0);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find("Please check that you have selected the correct sound player device using "
                              "Preferences"),
              std::string::npos)
        << alerts_[0];
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmPlay", 0), 1);
}

TEST_F(MainDialogPlay, ZoomAndPageLimits)
{
    KRFileWindow* w = OpenTone(2.0);
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    const LSoundTime length = d.sound.GetLength();
    // Zoom in on a 40-frame view: 30 frames around the cursor.
    w->SetCursorPosition(1000, 4);
    w->SetVisibleRange(980, 1020, 4, false);
    ASSERT_EQ(d.viewEnd - d.viewStart, 40);
    window_.playFacet.ZoomIn();
    EXPECT_EQ(d.viewEnd - d.viewStart, 30);
    EXPECT_EQ(d.viewStart, 985);
    // Zoom out near the end never shows more than the sound.
    w->SetVisibleRange(length - 60000, length, 4, false);
    window_.playFacet.ZoomOut();
    EXPECT_LE(d.viewEnd - d.viewStart, length);
    EXPECT_LE(d.viewEnd, length);
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmZoomIn", 0), 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmZoomOut", 0), 1);
    // Page back from 100 frames into the sound with a 44100-frame view: 0.
    w->SetVisibleRange(0, kRate, 4, false);
    w->SetCursorPosition(100, 4);
    window_.OnCommand(3011, 0);
    EXPECT_EQ(d.cursor, 0);
    window_.OnCommand(3010, 0);
    EXPECT_EQ(d.cursor, kRate / 2);
    EXPECT_EQ(ReadSettingInt("UsageStats", "PageFwd", 0), 1);
}

TEST_F(MainDialogPlay, PauseScrubTipAndPressedButtons)
{
    KRFileWindow* w = OpenTone(1.0);
    ASSERT_NE(w, nullptr);
    window_.UpdatePauseScrubButton();
    EXPECT_EQ(window_.playFacet.pauseScrubTip, "Turn scrub on or off (F6)");
    EXPECT_TRUE(window_.playFacet.transportPressed[113]);
    EXPECT_FALSE(window_.playFacet.transportPressed[111]);
    window_.commandGroupsFacet.recordingPaused = true;
    window_.UpdatePauseScrubButton();
    EXPECT_EQ(window_.playFacet.pauseScrubTip, "Resume Recording (F6)");
    EXPECT_TRUE(window_.playFacet.transportPressed[112]);
    EXPECT_FALSE(window_.playFacet.transportPressed[113]);
    window_.commandGroupsFacet.recordingPaused = false;
    window_.Play(0);
    ASSERT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); }));
    window_.UpdatePauseScrubButton();
    EXPECT_TRUE(window_.playFacet.transportPressed[111]);
    EXPECT_FALSE(window_.playFacet.transportPressed[113]);
}

// Scrub on the main player: F6 starts it at the cursor, moving the cursor and
// zooming move its window through the live re-render (the stream is never
// replaced), F6 again ends it.
TEST_F(MainDialogPlay, ScrubFollowsTheCursorAndTheZoomWithoutRestarting)
{
    KRFileWindow* w = OpenTone(4.0);
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    w->SetCursorPosition(kRate, 4);
    window_.OnCommand(112, 0);
    ASSERT_NE(window_.playFacet.scrubSource, nullptr);
    ASSERT_TRUE(window_.IsPlayerPlaying());
    EXPECT_TRUE(window_.IsScrubPlayerRunning());
    const LScrubSource* scrub = window_.playFacet.scrubSource;
    EXPECT_EQ(scrub->WindowStart() + scrub->WindowLength() / 2, kRate);
    const LSoundSourceBase* playing = window_.notificationsFacet.player->Source().Get();

    window_.windowTabsFacet.OnCursorMoved(3 * kRate, false);
    EXPECT_EQ(scrub->WindowStart(), 3 * kRate - scrub->WindowLength() / 2);
    EXPECT_EQ(window_.notificationsFacet.player->Source().Get(), playing);

    // Zoomed out to the whole file the window grows to a pixel's worth.
    w->SetVisibleRange(0, d.sound.GetLength(), 4, false);
    window_.playFacet.ZoomKeepingPlayPosition(w);
    const int64_t spp = MainDialogPlayFacet::SamplesPerPixel(w);
    EXPECT_EQ(scrub->WindowLength(), std::max<int64_t>(kRate / 10, spp));
    EXPECT_NEAR(double(scrub->WindowStart() + scrub->WindowLength() / 2), 3.0 * kRate, 1.0);
    EXPECT_EQ(window_.notificationsFacet.player->Source().Get(), playing);

    // The scrub keeps playing: the device is still fed.
    // The device may not have been handed anything yet: no channel then.
    const auto tapFrames = [] {
        const pa::testing::Tap tap = pa::testing::GetTap(kDevice);
        return tap.channels.empty() ? size_t(0) : tap.channels[0].size();
    };
    const size_t before = tapFrames();
    ASSERT_TRUE(WaitFor([&] { return tapFrames() > before + kRate / 5; }));

    window_.OnCommand(112, 0);
    EXPECT_EQ(window_.playFacet.scrubSource, nullptr);
    EXPECT_FALSE(window_.IsScrubPlayerRunning());
    EXPECT_EQ(ReadSettingInt("UsageStats", "ScrubStart", 0), 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "ScrubStop", 0), 1);
}

// Playing the selection through the chain: a live effect is heard at once
// (half the level through Amplify at 50 %); with an equaliser and Pitch
// Shifter the stream is built under "Play with Effects", then rendered under
// "Pitch Shifter Effect", then played.
TEST_F(MainDialogPlay, PlayThroughTheEffectChain)
{
    KRFileWindow* w = OpenTone(3.0);
    ASSERT_NE(w, nullptr);
    window_.SetActiveSelection(w, kRate, 2 * kRate, kRate);
    KRSoundProcessMulti chain;
    auto* amplify = new AmplifyProcess;
    amplify->gain = 0.5f;
    chain.Append(amplify);
    EXPECT_EQ(FindActiveEffectByName(chain, {"Graphic EQ", "Amplify"}), amplify);
    pa::testing::ClearTaps();
    LSoundSource selection;
    MainDialogPlayFacet::CreatePlaybackSource(selection, w);
    ASSERT_TRUE(window_.playFacet.PlayThroughEffectChain(chain, selection));
    EXPECT_TRUE(window_.titles.empty());
    ASSERT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));
    const pa::testing::Tap tap = pa::testing::GetTap(kDevice);
    const std::vector<int32_t> expected = SoxSamples(path_, kRate, 1000);
    ASSERT_EQ(expected.size(), 1000u);
    size_t first = 0;
    while (first < tap.channels[0].size() && tap.channels[0][first] == 0)
        ++first;
    ASSERT_GE(tap.channels[0].size(), first + 1000);
    int mismatches = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        mismatches +=
            std::fabs(double(tap.channels[0][first + i]) / 65536.0 - expected[i] * 0.5) > 1.0 ? 1 : 0;
    EXPECT_EQ(mismatches, 0);

    amplify->bypass = true;
    EXPECT_EQ(FindActiveEffectByName(chain, {"Amplify"}), nullptr);
    chain.Append(new GraphicEQProcess);
    chain.Append(new PitchShifterProcess(2.0, 0));
    MainDialogPlayFacet::CreatePlaybackSource(selection, w);
    ASSERT_TRUE(window_.playFacet.PlayThroughEffectChain(chain, selection));
    EXPECT_EQ(window_.titles, (std::vector<std::string>{"Play with Effects", "Pitch Shifter Effect"}));
    // An octave up at double speed: the second of selection renders to half a second.
    EXPECT_NEAR(double(window_.playFacet.effectRendered.GetLength()), kRate / 2.0, 2.0);
    EXPECT_TRUE(window_.IsPlayerPlaying());
}

// A callout goes to the named tab's button: the tab is brought forward first.
TEST_F(MainDialogPlay, ToolbarCalloutSelectsTheTabOfTheButton)
{
    window_.refreshFacet.BuildTabbedToolBar();
    ASSERT_NE(window_.refreshFacet.toolBarModel, nullptr);
    LTabbedToolBarModel& bar = *window_.refreshFacet.toolBarModel;
    int tab = 1, index = 0;
    ASSERT_TRUE(bar.FindButton(1002, &tab, &index));
    bar.SelectTab(tab == 0 ? 1 : 0);
    window_.ShowToolbarButtonCallout(1002, tab, "Open an audio file to play");
    EXPECT_EQ(bar.currentTab, tab);
    ASSERT_FALSE(window_.frameFacet.toolbarCallouts.empty());
    EXPECT_EQ(window_.frameFacet.toolbarCallouts.back().second, "Open an audio file to play");
}

// Play with no audio file open plays nothing and points at the Open button.
TEST_F(MainDialogPlay, PlayWithoutAFileShowsTheOpenPrompt)
{
    window_.refreshFacet.BuildTabbedToolBar();
    ASSERT_NE(window_.refreshFacet.toolBarModel, nullptr);
    window_.frameFacet.toolbarCallouts.clear();
    window_.OnCommand(3002, 0);
    EXPECT_FALSE(window_.IsPlayerPlaying());
    ASSERT_EQ(window_.frameFacet.toolbarCallouts.size(), 1u);
    EXPECT_EQ(window_.frameFacet.toolbarCallouts[0].first, 1002);
    EXPECT_EQ(window_.frameFacet.toolbarCallouts[0].second, "Open an audio file to play");
}

// Under a take with the metronome on, Play plays the click track: alone, or
// mixed with the sound in an overdub; no band analysis while recording.
TEST_F(MainDialogPlay, MetronomeUnderATake)
{
    KRFileWindow* w = OpenTone(2.0);
    ASSERT_NE(w, nullptr);
    window_.refreshFacet.spectrumDisplay = std::make_unique<LSndSpectrumDisplay>(7);
    WriteSettingString(kSettingsCurrentUser, "Settings", "MetronomeEnabled", "1");
    window_.recorderState = 2;
    window_.Play(-1);
    ASSERT_TRUE(window_.IsPlayerPlaying());
    EXPECT_EQ(dynamic_cast<LOffsetSoundSource*>(window_.playFacet.playedSource.Get()), nullptr);
    EXPECT_EQ(dynamic_cast<LAudioMixerStream*>(window_.playFacet.playedSource.Get()), nullptr);
    // The clicks play through the metronome's gain stage.
    EXPECT_NE(dynamic_cast<KRMetronomeSource*>(window_.playFacet.playedSource.Get()), nullptr);
    EXPECT_EQ(window_.refreshFacet.spectrumDisplay->source(), nullptr);
    window_.StopPlayback();
    ASSERT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));

    WriteSettingString(kSettingsCurrentUser, "Recorder", "Mode", "1");
    window_.Play(-1);
    ASSERT_TRUE(window_.IsPlayerPlaying());
    EXPECT_NE(dynamic_cast<LAudioMixerStream*>(window_.playFacet.playedSource.Get()), nullptr);
    window_.StopPlayback();
    ASSERT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));

    // Metronome off: the sound itself, still without band analysis.
    WriteSettingString(kSettingsCurrentUser, "Settings", "MetronomeEnabled", "0");
    window_.Play(-1);
    EXPECT_NE(dynamic_cast<LOffsetSoundSource*>(window_.playFacet.playedSource.Get()), nullptr);
    EXPECT_EQ(window_.refreshFacet.spectrumDisplay->source(), nullptr);
    window_.recorderState = 0;
}

// Previewing the chain on a file: a cursor at or past the selection's end
// goes back to its start, the chain plays (half the level through Amplify at
// 50 %) and the play mode is 2.
TEST_F(MainDialogPlay, PreviewEffectChainPlaysTheSelectionFromItsStart)
{
    KRFileWindow* w = OpenTone(3.0);
    ASSERT_NE(w, nullptr);
    window_.SetActiveSelection(w, kRate, 2 * kRate, kRate);
    w->SetCursorPosition(2 * kRate + 100, kSourceOther);
    KRSoundProcessMulti chain;
    auto* amplify = new AmplifyProcess;
    amplify->gain = 0.5f;
    chain.Append(amplify);
    window_.playFacet.effectChain = &chain;
    pa::testing::ClearTaps();
    window_.playFacet.PreviewEffectChain(w);
    EXPECT_EQ(w->Document()->cursor, kRate);
    EXPECT_EQ(window_.playFacet.effectPlayMode, 2);
    ASSERT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));
    const pa::testing::Tap tap = pa::testing::GetTap(kDevice);
    const std::vector<int32_t> expected = SoxSamples(path_, kRate, 1000);
    ASSERT_EQ(expected.size(), 1000u);
    size_t first = 0;
    while (first < tap.channels[0].size() && tap.channels[0][first] == 0)
        ++first;
    ASSERT_GE(tap.channels[0].size(), first + 1000);
    int mismatches = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        mismatches +=
            std::fabs(double(tap.channels[0][first + i]) / 65536.0 - expected[i] * 0.5) > 1.0 ? 1 : 0;
    EXPECT_EQ(mismatches, 0);
    window_.playFacet.effectChain = nullptr;
}

// Mutes and solos change the played stream: while playing, each is heard at
// once (playback starts again from the cursor), not at the next Play.
TEST_F(MainDialogPlay, MutesAndSolosWhilePlayingAreHeardAtOnce)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> before; // the mutes when play starts
        std::function<void(PlayDialog&)> change;
        bool leftHeard, rightHeard;
    } cases[] = {
        {"solo the right channel (152)", {0, 0}, [](PlayDialog& w) { w.OnEvent(152, 1, 0); }, false, true},
        {"mute the right channel (153)", {0, 0}, [](PlayDialog& w) { w.OnEvent(153, 1, 0); }, true, false},
        {"unmute every channel (144)", {1, 0}, [](PlayDialog& w) { w.OnEvent(144, 0, 0); }, true, true},
        {"unmute the left channel (145)", {1, 0}, [](PlayDialog& w) { w.OnEvent(145, 0, 0); }, true, true},
    };
    KRFileWindow* w = OpenTone(30.0);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->channelMuteCount, 2u);
    // The peak of each channel over the last quarter second reaching the device.
    auto tail = [](size_t channel) {
        const pa::testing::Tap tap = pa::testing::GetTap(kDevice);
        const std::vector<int32_t>& s = tap.channels.at(channel);
        int64_t peak = 0;
        for (size_t i = s.size() - size_t(kRate / 4); i < s.size(); ++i)
            peak = std::max<int64_t>(peak, std::llabs(int64_t(s[i])));
        return peak;
    };
    auto heardFrames = [] {
        const pa::testing::Tap tap = pa::testing::GetTap(kDevice);
        return tap.channels.empty() ? size_t(0) : tap.channels[0].size();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->channelMutes = c.before;
        window_.Play(-1);
        ASSERT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); }));
        pa::testing::ClearTaps();
        ASSERT_TRUE(WaitFor([&] { return heardFrames() >= size_t(kRate / 2); }));
        c.change(window_);
        EXPECT_TRUE(window_.IsPlayerPlaying());
        pa::testing::ClearTaps();
        ASSERT_TRUE(WaitFor([&] { return heardFrames() >= size_t(kRate / 2); }));
        const int64_t quarterScale = int64_t(1) << 29; // the tone is at half scale
        EXPECT_EQ(tail(0) > quarterScale, c.leftHeard);
        EXPECT_EQ(tail(1) > quarterScale, c.rightHeard);
        EXPECT_EQ(tail(0) == 0, !c.leftHeard);
        EXPECT_EQ(tail(1) == 0, !c.rightHeard);
        window_.StopPlayback();
        ASSERT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));
    }
    // Stopped, a change starts nothing.
    window_.OnEvent(152, 0, 0);
    EXPECT_FALSE(window_.IsPlayerPlaying());
}

// Go to Start (3007) and Go to Selection Start (3008) both drop a selection
// that starts inside the file and put the cursor at 0.
// Go To Start drops the selection and goes to 0; Go to Selection Start
// keeps it and goes to its start.
TEST_F(MainDialogPlay, GoToStartRowsTakeTheFileStartOrTheSelections)
{
    KRFileWindow* w = OpenTone(6.0);
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    const struct
    {
        int32_t command;
        LSoundTime cursor;
        bool keepsSelection;
    } cases[] = {{3007, 0, false}, {3008, 2 * kRate, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        window_.SetActiveSelection(w, 2 * kRate, 5 * kRate, 3 * kRate);
        window_.OnCommand(c.command, 0);
        EXPECT_EQ(d.cursor, c.cursor);
        EXPECT_EQ(d.selectionStart != d.selectionEnd, c.keepsSelection);
    }
}

// The Equalizer's preview plays on the main window's player: Play in the
// dialog reaches the device.
TEST_F(MainDialogPlay, EqualizerPreviewReachesTheDevice)
{
    KRFileWindow* w = OpenTone(3.0);
    ASSERT_NE(w, nullptr);
    pa::testing::ClearTaps();
    size_t heard = 0;
    std::string title;
    rawdialogs::Respond<EqualizerDialog>([&](EqualizerDialog& d) {
        title = d.nsWindow ? d.nsWindow->Title() : "";
        // The play button's command, as its click sends it.
        d.OnCommand(kEffectPlayButtonId, 0);
        for (int i = 0; i < 20000 && heard < size_t(kRate / 4); ++i) {
            platform::RunLoop::Step(false);
            const pa::testing::Tap tap = pa::testing::GetTap(kDevice);
            heard = tap.channels.empty() ? 0 : tap.channels[0].size();
            usleep(500);
        }
        rawdialogs::Press(d, kCmdCancel);
    });
    window_.OnCommand(4003, 0);
    EXPECT_EQ(title, kEqualizerDialogTitle);
    EXPECT_GE(heard, size_t(kRate / 4));
    const pa::testing::Tap tap = pa::testing::GetTap(kDevice);
    ASSERT_FALSE(tap.channels.empty());
    int32_t peak = 0;
    for (int32_t v : tap.channels[0])
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 1 << 28) << "the sine itself, not silence";
    EXPECT_EQ(window_.notificationsFacet.player->listener,
              static_cast<LSoundPlayerNotify*>(&window_.notificationsFacet.playerReports))
        << "the dialog gives the player back";
}

TEST_F(MainDialogPlay, ControlSpacePlaysAgainFromWherePlaybackLastStarted)
{
    KRFileWindow* w = OpenTone(4.0);
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    window_.SetActiveSelection(w, 0, 0, kRate);
    window_.Play(-1);
    ASSERT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); }));
    window_.StopPlayback();
    ASSERT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));
    window_.SetActiveSelection(w, 0, 0, 3 * kRate);

    const LKey controlSpace = LKey::Raw(0x00100020);
    EXPECT_TRUE(window_.keysFacet.OnKeyDown(controlSpace));
    EXPECT_EQ(window_.playFacet.playFrom, kRate);
    EXPECT_EQ(d.cursor, kRate);
    ASSERT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); }));
    // While it plays, the same key starts over from the same place.
    EXPECT_TRUE(window_.keysFacet.OnKeyDown(controlSpace));
    EXPECT_EQ(window_.playFacet.playFrom, kRate);
    EXPECT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); }));
}

// An open plug-in window plays the selection in a loop; in live mode through
// its plug-in: the fixture gain plug-in at half level is heard at half level,
// and heard unchanged again once live is off.
TEST_F(MainDialogPlay, ALivePluginWindowIsHeardThroughItsPlugin)
{
    const std::filesystem::path fixture =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vst-fixtures" / "gain.so";
    ASSERT_TRUE(std::filesystem::exists(fixture)) << fixture;
    const std::string copy = folder_ + "/gain.so";
    std::filesystem::copy_file(fixture, copy);
    auto process = std::make_unique<VSTPluginProcess>(copy);
    ASSERT_TRUE(process->IsUsable());
    process->Instance()->SetParameter(0, 0.25f); // the fixture doubles its first value: half level
    VSTPluginEffect effect(std::move(process));

    KRFileWindow* w = OpenTone(3.0);
    ASSERT_NE(w, nullptr);
    window_.SetActiveSelection(w, kRate, 2 * kRate, kRate);
    auto made = std::make_unique<KRVSTWindow>();
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(made.get(), 300, 200, platform::kStyleTitled, false, nullptr));
    made->plugin = &effect;
    made->live = true;
    KRVSTWindow* plugin = made.get();
    window_.eventsFacet.pluginWindows[1] = std::move(made);

    const std::vector<int32_t> expected = SoxSamples(path_, kRate, 1000);
    ASSERT_EQ(expected.size(), 1000u);
    auto heard = [&](double level) {
        // A stop leaves the cursor where it stopped: each run starts at the selection.
        window_.SetActiveSelection(w, kRate, 2 * kRate, kRate);
        pa::testing::ClearTaps();
        window_.Play(-1);
        ASSERT_TRUE(WaitFor([&] { return window_.IsPlayerPlaying(); }));
        auto frames = [&] {
            const pa::testing::Tap tap = pa::testing::GetTap(kDevice);
            return tap.channels.empty() ? size_t(0) : tap.channels[0].size();
        };
        ASSERT_TRUE(WaitFor([&] { return frames() > size_t(kRate / 2); }));
        window_.StopTransport(true);
        ASSERT_TRUE(WaitFor([&] { return !window_.IsPlayerPlaying(); }));
        const pa::testing::Tap tap = pa::testing::GetTap(kDevice);
        size_t first = 0;
        while (first < tap.channels[0].size() && tap.channels[0][first] == 0)
            ++first;
        ASSERT_GE(tap.channels[0].size(), first + 1000);
        int mismatches = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            mismatches +=
                std::fabs(double(tap.channels[0][first + i]) / 65536.0 - expected[i] * level) > 1.0 ? 1 : 0;
        EXPECT_EQ(mismatches, 0) << "level " << level;
    };
    {
        SCOPED_TRACE("live");
        heard(0.5);
    }
    plugin->live = false;
    {
        SCOPED_TRACE("not live");
        heard(1.0);
    }
    plugin->live = true;
    effect.Process()->bypass = 1;
    {
        SCOPED_TRACE("live, bypassed");
        heard(1.0);
    }
    window_.eventsFacet.pluginWindows[1]->DestroyWindow();
    window_.eventsFacet.pluginWindows[1].reset();
}
