// Input monitoring between takes on the null input device with scripted
// input, through the real recorder and the real cache sink: the refusals
// that leave the meter alone, the failures that turn it off, the levels and
// the record volume, the format, and a minute of input that leaves no more
// than a moment of it on disk.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/guide/start_screen_launch.h"
#include "app/mainwindow/transport/record_standby.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "core/threads/main_thread_handoff.h"
#include "editor/filewindow/file_window.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/screen.h"
#include "playback/devices/record_device_setting.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/paint/meters/level_meter.h"
#include "toolkit/window/base/window.h"
#include "tools/analysis/fft_live_window.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

// This id ties the input script to the device entry in table_; the two must agree for the scripted
// sine to be heard as this microphone.
constexpr uint32_t kMic = 50;

// Lets a test claim that playback runs without starting a player. With the flag off the real
// answer of MainDialog counts, so the other tests see the normal behaviour.
class StandbyDialog : public MainDialog
{
public:
    bool IsPlayerPlaying() override { return playing || MainDialog::IsPlayerPlaying(); }
    bool playing = false;
};

class RecordStandby : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        // An alert is answered at once with its first button, so one raised during a test does not
        // wait for a person.
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        cache_ = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache_ + "'").c_str()), 0);
        SetCacheFolder(cache_.c_str());
        pa::testing::ResetAll();
        pa::Device in;
        in.id = kMic;
        in.uid = "mic";
        in.name = "Mic";
        in.inputBuffers.push_back({2, {}});
        table_ = {in};
        // The table is passed by address: table_ has to stay alive until TearDown passes null, and
        // a test can swap in noDevices_ and back.
        pa::testing::SetDeviceTable(&table_);
        // A 1 kHz sine at amplitude (peak) amplitude_.
        pa::testing::SetInputScript(kMic, [this](int64_t frame, int) {
            // amplitude_ is read anew for each sample, so a test changes the level by assigning
            // the member, without setting the script again. The second parameter is ignored, which
            // is why the tests expect the same level in both channels.
            return float(amplitude_ * std::sin(2 * M_PI * 1000.0 * double(frame) / 44100.0));
        });
        WriteSettingString(kSettingsCurrentUser, "Recorder", "Autotrim", "0");
        // With this setting on, StartRecordStandby(false) is expected to run.
        // LaterFailuresTurnTheMeterOff sets it to 0 to see the unforced call refused.
        WriteSettingString(kSettingsCurrentUser, "Recorder", "Standby", "1");
        KRRecordDeviceChoice choice;
        choice.deviceIndex = 0;
        WriteRecordDeviceSetting(choice);
        platform::headless::SetScreens({1920, 1080}, 1.0);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        // Meter and SetMeter use the level meter without a null check, so it has to exist before a
        // test body runs.
        window_.refreshFacet.levelMeter = std::make_unique<LDBDisplayHorizontal>(false);
    }
    void TearDown() override
    {
        // The order matters: monitoring stops and its object goes while the window, the device
        // table and the cache folder are still in place.
        window_.StopRecordStandby();
        window_.notificationsFacet.standby.reset();
        window_.DestroyWindow();
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        // Work still queued runs now, before the sandbox below it is taken down.
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // Pumps events and the run loop until the condition holds. ms counts passes, each with a sleep
    // of at least 1 ms, so the real wait can be longer than its number says. The condition is
    // called several times a pass and once more for the result, so it must bear repeating and
    // still hold at the end.
    bool WaitFor(const std::function<bool()>& done, int ms = 8000)
    {
        for (int i = 0; i < ms && !done(); ++i) {
            DispatchPendingEvents();
            platform::RunLoop::Step(false);
            if (!done())
                usleep(1000);
        }
        return done();
    }
    // The meter as bytes, channel count first.
    std::vector<int> Meter() const
    {
        // Levels are signed but compared as unsigned bytes: -6 dB reads as 250 and -127 as 129. A
        // stereo meter at -6 is therefore {2, 250, 250}.
        std::vector<int> out{int(window_.refreshFacet.levelMeter->levels.count)};
        for (int c = 0; c < window_.refreshFacet.levelMeter->levels.count; ++c)
            out.push_back(uint8_t(window_.refreshFacet.levelMeter->levels.levels[c].value));
        return out;
    }
    // Plants a known reading so that a later change, or the lack of one, shows. The byte goes in
    // as Meter gives it out: 250 is stored as -6.
    void SetMeter(int channels, int byte)
    {
        window_.refreshFacet.levelMeter->levels.count = uint8_t(channels);
        for (int c = 0; c < channels; ++c)
            window_.refreshFacet.levelMeter->levels.levels[c] =
                LdB<signed char>(static_cast<signed char>(byte));
    }
    // The pointer alone does not tell, because the standby object can outlast StopRecordStandby;
    // the recorder must also have left state 0.
    bool StandbyRuns() const
    {
        return window_.notificationsFacet.standby &&
               window_.notificationsFacet.standby->recorder.State() != 0;
    }
    // The cache files of ours (".aud") and their sizes.
    std::vector<off_t> AudFileSizes() const
    {
        std::vector<off_t> sizes;
        DIR* d = opendir(cache_.c_str());
        // A folder that cannot be opened counts as one without cache files.
        if (!d)
            return sizes;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".aud") == 0) {
                struct stat st{};
                // A file may vanish between readdir and stat, as the monitoring replaces its cache
                // file; such a file is passed over.
                if (stat((cache_ + "/" + name).c_str(), &st) == 0)
                    sizes.push_back(st.st_size);
            }
        }
        closedir(d);
        return sizes;
    }

    StandbyDialog window_;
    // noDevices_ stays empty: with it as the device table the machine has no input.
    std::vector<pa::Device> table_, noDevices_;
    std::string cache_;
    double amplitude_ = 0.5;
};

} // namespace

TEST_F(RecordStandby, EarlyRefusalsLeaveTheMeterAsItWas)
{
    struct Case
    {
        const char* why;
        // undo has to take back exactly what arrange did, or the next case would be refused for
        // the wrong reason.
        std::function<void()> arrange, undo;
    };
    const Case cases[] = {
        {"start screen", [&] { window_.startScreenFacet.startScreenView = std::make_unique<KRViewMDIStartScreen>(); },
         [&] { window_.startScreenFacet.startScreenView.reset(); }},
        {"help overlay", [&] { window_.furnitureFacet.helpOverlay = std::make_unique<LHelpOverlayWindow>(); },
         [&] { window_.furnitureFacet.helpOverlay.reset(); }},
        {"no input device", [&] { pa::testing::SetDeviceTable(&noDevices_); },
         [&] { pa::testing::SetDeviceTable(&table_); }},
        {"playing", [&] { window_.playing = true; }, [&] { window_.playing = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Two channels at -6 dB differ from the off reading {1, 129} in both count and level, so a
        // refusal that touched the meter would show.
        SetMeter(2, 250);
        c.arrange();
        EXPECT_FALSE(window_.StartRecordStandby(true));
        EXPECT_EQ(Meter(), (std::vector<int>{2, 250, 250}));
        EXPECT_FALSE(StandbyRuns());
        c.undo();
    }
    // With every refusal gone the same call runs.
    EXPECT_TRUE(window_.StartRecordStandby(true));
    EXPECT_TRUE(StandbyRuns());
}

TEST_F(RecordStandby, ATakeInProgressIsNotDisturbed)
{
    // The main recorder records on the same input.
    LSoundRecorder& take = window_.notificationsFacet.Recorder();
    take.input.SetDevice({0, 0, 1});
    LSoundSink sink(new LNullSoundSink(44100, 2, false));
    ASSERT_TRUE(take.Start(sink, 0, -127.0f, 216000000, LSoundRecorder::kFlagRecordNow));
    SetMeter(1, 10);
    EXPECT_FALSE(window_.StartRecordStandby(true));
    EXPECT_EQ(Meter(), (std::vector<int>{1, 10}));
    EXPECT_FALSE(StandbyRuns());
    // The recorder belongs to the window and outlives the local sink, so the take ends before the
    // scope does.
    take.Stop();
}

TEST_F(RecordStandby, LaterFailuresTurnTheMeterOff)
{
    // Not forced, no live pane and the setting off: no monitoring.
    WriteSettingString(kSettingsCurrentUser, "Recorder", "Standby", "0");
    // The planted {2, 250, 250} must become {1, 129}: one channel at -127, the off reading. A
    // refusal that left the meter alone would fail here.
    SetMeter(2, 250);
    EXPECT_FALSE(window_.StartRecordStandby(false));
    EXPECT_EQ(Meter(), (std::vector<int>{1, 129}));
    EXPECT_FALSE(StandbyRuns());

    // The input unit cannot be made: the recorder refuses to start.
    WriteSettingString(kSettingsCurrentUser, "Recorder", "Standby", "1");
    SetMeter(2, 250);
    pa::testing::FailNextCreate(true);
    EXPECT_FALSE(window_.StartRecordStandby(false));
    EXPECT_EQ(Meter(), (std::vector<int>{1, 129}));
    EXPECT_FALSE(StandbyRuns());
    // Cleared whether or not the start used it up, so that no later unit fails by it.
    pa::testing::FailNextCreate(false);
}

TEST_F(RecordStandby, InputLevelsReachTheMeterWhileTheRecorderMonitors)
{
    struct Case
    {
        // The peak as a factor of full scale: -6.5 dB is 10^(-6.5/20), about 0.473, and -40.5 dB
        // about 0.0094.
        double amplitude;
        std::vector<int> meter;
    };
    // Peaks at -6.5 dB and -40.5 dB show as -6 and -40 (cut towards zero,
    // half a dB from either neighbour); silence is below -126 dB, the
    // meter's off value.
    const Case cases[] = {
        {std::pow(10.0, -6.5 / 20), {2, uint8_t(-6), uint8_t(-6)}},
        {std::pow(10.0, -40.5 / 20), {2, uint8_t(-40), uint8_t(-40)}},
        {0.0, {2, 129, 129}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amplitude);
        amplitude_ = c.amplitude;
        // One channel at 0 matches none of the cases, so a reading left from the round before
        // cannot pass for the new one.
        SetMeter(1, 0);
        ASSERT_TRUE(window_.StartRecordStandby(false));
        EXPECT_EQ(window_.notificationsFacet.standby->recorder.State(), 2) << "monitoring records at once";
        // Levels arrive through the event loop, not within the start call, so the meter has to be
        // waited for.
        EXPECT_TRUE(WaitFor([&] { return Meter() == c.meter; })) << Meter()[1];
        EXPECT_EQ(Meter(), c.meter);
        window_.StopRecordStandby();
    }
}

TEST_F(RecordStandby, TheRecordVolumeIsClampedToTheDevicesRange)
{
    struct Case
    {
        int setting;
        uint8_t stored;
    };
    // The stored volume is a signed byte kept within -127 to 127: -200 ends as -127, read as 129,
    // and 300 as 127. The values at and just inside the lower limit show that only those beyond it
    // are moved.
    const Case cases[] = {{-200, 129}, {-127, 129}, {-126, uint8_t(-126)}, {-5, uint8_t(-5)}, {127, 127}, {300, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        WriteSettingInt("Settings", "RecordVolume", c.setting);
        // There is no stop between the cases, so a start while monitoring already runs must
        // succeed too and take up the new setting.
        ASSERT_TRUE(window_.StartRecordStandby(true));
        int8_t volume = 0;
        const LSoundRecordDevice device = window_.recordFacet.CurrentRecordDevice();
        GetRecordDeviceVolume(&volume, &device);
        EXPECT_EQ(uint8_t(volume), c.stored);
    }
    // Puts the volume back to 0, so the 127 of the last case does not stay on the device.
    int8_t zero = 0;
    const LSoundRecordDevice device = window_.recordFacet.CurrentRecordDevice();
    SetRecordDeviceVolume(&device, &zero);
}

TEST_F(RecordStandby, WithoutAFileTheBufferIsCdStereo)
{
    ASSERT_TRUE(window_.StartRecordStandby(true));
    EXPECT_EQ(window_.notificationsFacet.standbyRate, 44100);
    EXPECT_EQ(window_.notificationsFacet.standbyChannels, 2);
    // The chosen rate and channels are known once the start returns, but the buffer is asked for
    // its own only after input has reached it.
    ASSERT_TRUE(WaitFor([&] { return window_.notificationsFacet.standby->buffer.GetLength() > 0; }));
    EXPECT_EQ(window_.notificationsFacet.standby->buffer.GetRate(), 44100);
    EXPECT_EQ(window_.notificationsFacet.standby->buffer.GetChannels(), 2);
}

TEST_F(RecordStandby, WithAFileOpenTheInputArrivesInItsFormat)
{
    struct Case
    {
        int rate, channels;
    };
    // The input is stereo at 44.1 kHz: the recorder converts to the file's.
    const Case cases[] = {{22050, 1}, {8000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels));
        // The rates differ between the cases, so each file gets its own name.
        const std::string path = folder_ + "/f" + std::to_string(c.rate) + ".wav";
        ASSERT_EQ(system(("sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) +
                          " -b 16 '" + path + "' synth 1 sine 440 vol 0.3 2>/dev/null")
                             .c_str()),
                  0)
            << "sox is missing";
        ASSERT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* active = window_.Documents().GetActiveFileWindow();
        ASSERT_NE(active, nullptr);
        // The format is taken from the active file, so this makes sure the new file is the active
        // one and not that of the round before.
        ASSERT_EQ(active->Document()->sound.GetRate(), c.rate);
        SetMeter(2, 0);
        ASSERT_TRUE(window_.StartRecordStandby(true));
        EXPECT_EQ(window_.notificationsFacet.standbyRate, c.rate);
        EXPECT_EQ(window_.notificationsFacet.standbyChannels, c.channels);
        // Waits for a tenth of a second in the file's rate: 2205 frames at 22050 Hz, 800 at 8000
        // Hz.
        const bool arrived =
            WaitFor([&] { return window_.notificationsFacet.standby->buffer.GetLength() >= c.rate / 10; });
        ASSERT_TRUE(arrived) << window_.notificationsFacet.standby->sink->GetFramesWritten()
                             << " frames written, recorder state "
                             << window_.notificationsFacet.standby->recorder.State();
        EXPECT_EQ(window_.notificationsFacet.standby->buffer.GetRate(), c.rate);
        EXPECT_EQ(window_.notificationsFacet.standby->buffer.GetChannels(), c.channels);
        // The 1 kHz sine at half scale peaks at -6.02 dB in each channel kept.
        std::vector<int> meter{c.channels};
        // The vector begins with the channel count and is filled up with one level per channel:
        // {1, 250} for mono, {2, 250, 250} for stereo.
        meter.resize(size_t(c.channels) + 1, uint8_t(-6));
        EXPECT_TRUE(WaitFor([&] { return Meter() == meter; }));
        window_.StopRecordStandby();
    }
}

TEST_F(RecordStandby, AMinuteOfInputLeavesOneSmallCacheFile)
{
    ASSERT_TRUE(AudFileSizes().empty());
    // At forty times real time a minute of input takes about 1.5 seconds.
    pa::testing::SetClock(pa::testing::Clock::kAccelerated, 40.0);
    ASSERT_TRUE(window_.StartRecordStandby(false));
    ASSERT_NE(window_.notificationsFacet.standby->CacheId(), kNoCacheId);
    // A minute of input (and more) has passed through the sink.
    ASSERT_TRUE(WaitFor(
        [&] { return window_.notificationsFacet.standby->sink->GetFramesWritten() >= 60 * 44100; }, 20000));
    // As 16-bit stereo a minute would be 60 * 44100 * 4 = 10,584,000 bytes, ten times the limit of
    // 1,048,576 below. No file at all is accepted too.
    const std::vector<off_t> sizes = AudFileSizes();
    ASSERT_LE(sizes.size(), 1u);
    for (off_t size : sizes)
        EXPECT_LT(size, 1 << 20);
    // Only what no refresh took is held: no more than a moment of input.
    EXPECT_LE(window_.notificationsFacet.standby->buffer.GetLength(), 44100);
    window_.StopRecordStandby();
    pa::testing::SetClock(pa::testing::Clock::kRealTime);
}

TEST_F(RecordStandby, TheLivePaneTakesEveryOtherReportAndDropsWhatItAnalysed)
{
    pa::testing::SetClock(pa::testing::Clock::kAccelerated, 10.0);
    window_.ShowLiveFft(true);
    auto* pane = dynamic_cast<KRLiveFFTDlg*>(window_.eventsFacet.liveFftWindow.get());
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->view, nullptr);
    EXPECT_TRUE(StandbyRuns()) << "the pane runs the monitoring";
    EXPECT_EQ(pane->FileTitle(), "Live Frequency Analysis - Mic");
    // While a refresh counts as running, the reports refresh nothing and the
    // input gathers; then the recorder stops so the buffer stays put.
    window_.notificationsFacet.liveFftBusy = true;
    ASSERT_TRUE(WaitFor([&] { return window_.notificationsFacet.standby->buffer.GetLength() > 3 * 6144; }));
    window_.StopRecordStandby();
    // Reports already queued run out while liveFftBusy still turns them away, so none can empty
    // the buffer later in the test.
    while (platform::RunLoop::Step(false)) {
    }
    DispatchPendingEvents();
    // Commit comes before the length is read, so held is a settled figure to compare with after
    // each call below.
    window_.notificationsFacet.standby->Commit();
    const LSoundTime held = window_.notificationsFacet.standby->buffer.GetLength();
    ASSERT_GT(held, 3 * 6144);
    const uint16_t file = window_.notificationsFacet.standby->CacheId();
    // The flag is set to a known side of the alternation. A call turned away as busy must leave it
    // there, or the pair below would begin with the wrong half.
    window_.notificationsFacet.liveFftSkip = false;
    window_.ShowLiveFft(false);
    EXPECT_EQ(window_.notificationsFacet.standby->buffer.GetLength(), held);
    EXPECT_FALSE(window_.notificationsFacet.liveFftSkip) << "turned away before the alternation";
    window_.notificationsFacet.liveFftBusy = false;
    // The first report of a pair is skipped; the second analyses the newest
    // block and the input before it goes, with its cache file.
    window_.ShowLiveFft(false);
    EXPECT_EQ(window_.notificationsFacet.standby->buffer.GetLength(), held);
    EXPECT_EQ(window_.notificationsFacet.standby->CacheId(), file);
    // The second call empties the buffer and moves on to a new cache file, and it must clear
    // liveFftBusy when done, or later reports would be turned away.
    window_.ShowLiveFft(false);
    EXPECT_EQ(window_.notificationsFacet.standby->buffer.GetLength(), 0);
    EXPECT_NE(window_.notificationsFacet.standby->CacheId(), file);
    EXPECT_FALSE(window_.notificationsFacet.liveFftBusy);

    // The pane closed as its close button closes it: its frame goes with it.
    window_.OnEvent(89, 1, 0);
    // The loop runs dry before the check, so that closing steps still queued are done when the
    // pointer is looked at.
    while (platform::RunLoop::Step(false)) {
    }
    EXPECT_EQ(window_.eventsFacet.liveFftWindow, nullptr);
    pa::testing::SetClock(pa::testing::Clock::kRealTime);
}
