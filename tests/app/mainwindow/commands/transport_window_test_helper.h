/*
 * Runs a test against a real main window whose audio hardware is replaced by a two-entry device
 * table and a computed input signal. SetUp builds the screen, alert handler, cache folder, devices
 * and settings first, because the window is created and shown last on top of them. Tests then open
 * generated tones and pump the run loop by hand until a condition holds. TearDown goes the other
 * way: transport stops and the window is destroyed before the devices are taken away.
 */
#pragma once

// The main window over the null output and input devices with sox-made
// documents opened into a real cache: what the go-to, speed and record-start
// commands are tested on.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/capture.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/screen.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace transport_test {

namespace pa = platform::audio;

constexpr int32_t kRate = 44100;
constexpr uint32_t kSpeakers = 30;
constexpr uint32_t kMic = 50;

class TransportWindowFixture : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Each alert is recorded as "message|information" and answered at once with its first
        // button, so tests can check the text afterwards.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        pa::testing::ResetAll();
        pa::testing::ResetCaptureAuthorization();
        pa::Device out;
        out.id = kSpeakers;
        out.uid = "speakers";
        out.name = "Speakers";
        out.outputChannels = 2;
        pa::Device in;
        in.id = kMic;
        in.uid = "mic";
        in.name = "Mic";
        in.inputBuffers.push_back({2, {}});
        table_ = {out, in};
        // The table is passed by address, so table_ has to stay alive until TearDown sets the
        // pointer back to null.
        pa::testing::SetDeviceTable(&table_);
        // The input depends on the frame number alone, so a recording is predictable: a sine
        // peaking at 0.5 that repeats about every 126 frames (2 * pi / 0.05).
        pa::testing::SetInputScript(
            kMic, [](int64_t frame, int) { return float(0.5 * std::sin(double(frame) * 0.05)); });
        WriteSettingString(kSettingsCurrentUser, "Recorder", "Autotrim", "0");
        WriteSettingString(kSettingsCurrentUser, "Record", "Safe", "0");
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(window(), 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(window(), true);
    }
    void TearDown() override
    {
        MainDialog& w = *window();
        if (w.notificationsFacet.recordingTarget)
            w.StopRecording(false);
        w.StopPlayback();
        // StopPlayback may return while the player still reports playing, so the loop is pumped
        // before the player is released.
        WaitFor([&] { return !w.IsPlayerPlaying(); });
        w.notificationsFacet.recorder.reset();
        w.notificationsFacet.player.reset();
        w.DestroyWindow();
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        pa::testing::ResetCaptureAuthorization();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // SetUp and TearDown both call this, so a derived fixture must have its dialog ready before
    // SetUp and keep it until TearDown returns.
    virtual MainDialog* window() = 0;
    // A stereo document of seconds of a rising tone.
    KRFileWindow* OpenTone(double seconds)
    {
        // The counter gives each document its own file, tone1.wav, tone2.wav and so on, so a later
        // call doesn't overwrite one that is still open.
        const std::string path = folder_ + "/tone" + std::to_string(++opened_) + ".wav";
        const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + path + "' synth " +
                                 std::to_string(seconds) + " sine 100-3000 vol 0.5";
        EXPECT_EQ(system(make.c_str()), 0);
        EXPECT_TRUE(window()->filesFacet.OpenFile(path.c_str()));
        return window()->Documents().GetActiveFileWindow();
    }
    bool WaitFor(const std::function<bool()>& done)
    {
        // Gives up after 8000 rounds, at least 4 s of sleeping at 500 microseconds each. The
        // condition is evaluated several times per round, so it must be harmless to repeat.
        for (int i = 0; i < 8000 && !done(); ++i) {
            DispatchPendingEvents();
            platform::RunLoop::Step(false);
            if (!done())
                usleep(500);
        }
        return done();
    }
    void StopAndWait()
    {
        window()->StopTransport(true);
        ASSERT_TRUE(WaitFor([&] { return !window()->IsPlayerPlaying(); }));
    }

    std::vector<std::string> alerts;
    std::vector<pa::Device> table_;
    int opened_ = 0;
};

} // namespace transport_test
