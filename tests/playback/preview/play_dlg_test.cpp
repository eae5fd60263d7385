// The preview player panel on its own player over the null device, with
// sox-made sounds: volume and device settings, where Play, the last-seconds
// command and the fast plays leave the position.

#include "playback/preview/play_dlg.h"
#include "playback/preview/source_play_dlg.h"
#include "platform/ui/event_keys.h"

#include "audio/io/wave/wave_file.h"
#include "core/settings/settings_store.h"
#include "core/threads/main_thread_handoff.h"
#include "core/threads/thread.h"
#include "platform/audio/audio_unit.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <functional>
#include <string>

namespace pa = platform::audio;

namespace {

// The tests here drive a dialog directly: settings, provider and device table are prepared first,
// Open reads them, then commands, keys and messages are sent by hand and the dialog's public
// fields are compared. This provider opens its WAV file anew whenever a sound is asked for, so
// path and flags must be set before a dialog uses them. The dialogs keep a pointer to it, so each
// test declares the provider ahead of the dialog and it is destroyed later. What arrives late,
// from the device, the strip's worker or a queued alert, is awaited by pumping the run loop.
class FileProvider : public PlayDlgSoundProvider
{
public:
    std::string path;
    uint32_t flags = 0;
    std::string Title() override { return "Preview"; }
    uint32_t Flags() override { return flags; }
    void GetSound(LSoundSource& out) override { OpenWaveFile(out, path.c_str()); }
};

class PlayDlgTest : public ToolkitUiWithSettings
{
protected:
    // The audio state is reset before the table is installed, so a test starts with exactly one
    // output device whatever ran before. Index 0 then means the default and index 1 the speakers.
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        pa::testing::ResetAll();
        pa::Device d;
        d.id = 30;
        d.uid = "speakers-uid";
        d.name = "Speakers";
        d.outputChannels = 2;
        table_ = {d};
        pa::testing::SetDeviceTable(&table_);
    }
    // The audio layer must let go of table_ before the fixture destroys it. Calls still queued are
    // run while the toolkit is up, so that none is left for the next test.
    void TearDown() override
    {
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        DispatchPendingEvents();
        ToolkitUiWithSettings::TearDown();
    }
    // Makes a mono 16-bit file at 44100 Hz, so one millisecond is 44.1 frames in the position
    // checks. The length is part of the name, and asking for the same length again overwrites the
    // file. A failed command is only recorded as a test failure, and the path is returned all the
    // same.
    std::string Sine(const char* seconds)
    {
        const std::string path = folder_ + "/sine" + seconds + ".wav";
        const std::string cmd =
            "sox -n -r 44100 -c 1 -b 16 '" + path + "' synth " + seconds + " sine 440 vol 0.5 2>/dev/null";
        EXPECT_EQ(system(cmd.c_str()), 0) << "sox is missing";
        return path;
    }
    // Serves the main-thread queue and the run loop until done holds. ms counts turns that sleep a
    // millisecond each, so the real limit is somewhat longer. done is called several times per
    // turn and must have no side effects.
    bool WaitFor(const std::function<bool()>& done, int ms = 20000)
    {
        for (int i = 0; i < ms && !done(); ++i) {
            DispatchPendingEvents();
            platform::RunLoop::Step(false);
            if (!done())
                usleep(1000);
        }
        return done();
    }
    // Registered by address: a test that clears or refills it changes the devices the dialogs see
    // from then on.
    std::vector<pa::Device> table_;
};

// One round trip per case: the setting gives the slider level on opening, the slider is moved, and
// closing writes the decibels back. The ordinary rows fit 0.48 dB per level below 0 dB: level 75
// is -12, 50 is -24 and 25 is -36. Values outside the range are held at its ends, so "5" opens at
// 100 and "-60" at 0.
TEST_F(PlayDlgTest, VolumeOpensFromTheSettingAndIsStoredBack)
{
    struct Case
    {
        const char* stored; // null: unset
        // With the wide range -60 dB lies inside the scale, at level 52, where the ordinary range
        // puts it at the bottom.
        uint32_t flags;
        int32_t level;   // the slider on opening
        int32_t setTo;   // the slider moved to
        int32_t written; // "VolumeDB" on closing
    } cases[] = {
        {nullptr, 0, 100, 100, 0},                         // 100 is the top of the range, 0 dB
        {"-24", 0, 50, 50, -24},   {"-60", 0, 0, 0, -127}, // the minimum is silence
        {"-127", 0, 0, 25, -36},   {"-60", PlayDlgSoundProvider::kWideVolumeRange, 52, 0, -127},
        {"5", 0, 100, 75, -12},
    };
    FileProvider provider;
    provider.path = Sine("1");
    for (const Case& c : cases) {
        // Closing a dialog writes the setting, so each case must store or delete it again before
        // opening its own.
        if (c.stored)
            WriteSettingString(kSettingsCurrentUser, kPlayDlgSection, kPlayDlgVolumeKey, c.stored);
        else
            DeleteSetting(kPlayDlgSection, kPlayDlgVolumeKey);
        // Set before the dialog is built, since the flags decide the range that the stored value
        // is mapped to.
        provider.flags = c.flags;
        PlayDlg dlg(&provider, false);
        ASSERT_TRUE(dlg.Open());
        EXPECT_EQ(dlg.VolumeLevel(), c.level) << (c.stored ? c.stored : "unset");
        // Level 0 must reach the output as -127 and not as whatever the scale gives there. The
        // other levels are compared in whole decibels.
        EXPECT_EQ(int(dlg.player.output.volume), c.level == 0 ? -127 : dlg.VolumeDbOfLevel(c.level));
        dlg.SetVolumeLevel(c.setTo);
        dlg.DestroyWindow();
        // Read only after the window is gone, because that is when the value is expected to be
        // stored. The default 999 matches no case, so a missing setting fails instead of passing
        // for 0 dB.
        EXPECT_EQ(ReadSettingInt(kPlayDlgSection, kPlayDlgVolumeKey, 999), c.written)
            << (c.stored ? c.stored : "unset");
    }
}

// An empty value, two names for the default and a UID that no device has must all end at index 0.
// Only the UID in the table gives index 1.
TEST_F(PlayDlgTest, TheStoredDeviceIsAUidAndAVanishedOneIsTheDefault)
{
    struct Case
    {
        const char* stored;
        int32_t index;
    } cases[] = {{"", 0},
                 {"[Default Sound Out]", 0},
                 {"Default Playback Device", 0},
                 {"gone-uid", 0},
                 {"speakers-uid", 1}};
    FileProvider provider;
    provider.path = Sine("1");
    for (const Case& c : cases) {
        WriteSettingString(kSettingsCurrentUser, kPlayDlgSection, kPlayDlgDeviceKey, c.stored);
        // Asked before a dialog exists, so the lookup must work from the setting and the device
        // table alone. The opened player and its drop-down list must then agree with it.
        EXPECT_EQ(PlayDlg::StoredDeviceIndex(), c.index) << c.stored;
        PlayDlg dlg(&provider, false);
        ASSERT_TRUE(dlg.Open());
        EXPECT_EQ(dlg.player.output.device.deviceIndex, c.index) << c.stored;
        EXPECT_EQ(LPullDownList::GetSelectedIndex(dlg.view.get(), kPlayDlgDevice), c.index) << c.stored;
    }
    // Choosing a device stores its UID.
    PlayDlg dlg(&provider, false);
    ASSERT_TRUE(dlg.Open());
    LPullDownList::SetSelectedIndex(dlg.view.get(), kPlayDlgDevice, 1);
    dlg.OnCommand(kPlayDlgDeviceChanged, 0);
    char uid[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kPlayDlgSection, kPlayDlgDeviceKey, "", uid);
    EXPECT_STREQ(uid, "speakers-uid");
}

// Play resumes at the current position unless it is close to the end. In a sound of 5000 ms, 4400
// has 600 ms left and is kept, while 4501 has 499 ms left and goes back to 0, as does the end
// itself.
TEST_F(PlayDlgTest, PlayNearTheEndRestartsAndTheLastSecondsCommandPlaysThreeSeconds)
{
    FileProvider provider;
    provider.path = Sine("5");
    PlayDlg dlg(&provider, false);
    ASSERT_TRUE(dlg.Open());
    ASSERT_EQ(dlg.LengthMs(), 5000);
    struct Case
    {
        int64_t at, from;
    } plays[] = {{4400, 4400}, {4501, 0}, {4999, 0}, {5000, 0}, {1000, 1000}};
    for (const Case& c : plays) {
        // The player from the previous case may still be running; it is stopped so that the
        // position set next is the one Play finds.
        dlg.player.Stop();
        dlg.positionMs = c.at;
        dlg.OnCommand(kPlayDlgPlay, 0);
        EXPECT_EQ(dlg.positionMs, c.from) << c.at;
        EXPECT_TRUE(dlg.Started()) << c.at;
        // The output counts frames: 4400 ms is frame 194040. The tolerance of 8192 frames, about
        // 186 ms, allows for what the device has taken since the start.
        EXPECT_NEAR(double(dlg.player.output.position.load()), double(c.from) * 44.1, 8192.0) << c.at;
    }
    // 5000 - 3000 gives 2000, whatever the position was; the last case above left it near 1000.
    dlg.OnCommand(kPlayDlgLastSeconds, 0);
    EXPECT_EQ(dlg.positionMs, 2000);
    EXPECT_TRUE(dlg.Started());

    FileProvider shortSound;
    shortSound.path = Sine("2");
    PlayDlg brief(&shortSound, false);
    ASSERT_TRUE(brief.Open());
    // A start that is not 0, so that the check below shows the command moved it: 2000 - 3000 would
    // be negative and is held at 0.
    brief.positionMs = 1500;
    brief.OnCommand(kPlayDlgLastSeconds, 0);
    EXPECT_EQ(brief.positionMs, 0) << "shorter than three seconds: from the start";
}

TEST_F(PlayDlgTest, ForwardReleasedPastTheEndPausesThereAndRewindAtTheStartDoesNothing)
{
    FileProvider provider;
    provider.path = Sine("3");
    PlayDlg dlg(&provider, false);
    ASSERT_TRUE(dlg.Open());

    // At position 0 there is nothing to rewind over, so the command must neither start the player
    // nor leave the rewinding state set.
    dlg.OnCommand(kPlayDlgRewind, 0);
    EXPECT_FALSE(dlg.Started());
    EXPECT_FALSE(dlg.rewinding);
    EXPECT_EQ(dlg.positionMs, 0);

    // The device clock runs faster than real time, which shortens the wait for the last half
    // second.
    pa::testing::SetClock(pa::testing::Clock::kAccelerated, 4.0);
    dlg.positionMs = 2500;
    dlg.OnCommand(kPlayDlgForward, 0);
    ASSERT_TRUE(dlg.forwarding);
    // Waits until the output has counted all 132300 frames of the sound, so the button is surely
    // released past the end and not just before it.
    ASSERT_TRUE(WaitFor([&] { return dlg.player.output.position.load() >= 3 * 44100; }));
    dlg.OnCommand(kPlayDlgForwardUp, 0);
    EXPECT_FALSE(dlg.forwarding);
    // The output's count may be beyond the sound by now; the position is held at the length and
    // the dialog is left paused there, not playing on.
    EXPECT_EQ(dlg.positionMs, 3000);
    EXPECT_TRUE(dlg.paused);
    EXPECT_FALSE(dlg.Started());
}

TEST_F(PlayDlgTest, KeysStripClicksAndTheSliderMoveThePosition)
{
    FileProvider provider;
    provider.path = Sine("3");
    PlayDlg dlg(&provider, true);
    ASSERT_TRUE(dlg.Open());
    // A key without a character is given by its key code in the top byte, with the rest zero: End
    // is 119 shifted left by 24. Space and 'x' are passed as plain characters instead.
    auto code = [](uint8_t keyCode) { return LKey::Raw(uint32_t(keyCode) << 24); };

    EXPECT_TRUE(dlg.TranslateKey(LKey::Raw(' ')));
    EXPECT_TRUE(dlg.Started()) << "Space plays";
    EXPECT_TRUE(dlg.TranslateKey(LKey::Raw(' ')));
    EXPECT_TRUE(dlg.paused) << "and pauses";
    EXPECT_FALSE(dlg.Started());

    EXPECT_TRUE(dlg.TranslateKey(code(119))); // End
    EXPECT_EQ(dlg.positionMs, 3000);
    // The sound has 132300 frames and the strip shows 88200, so the last possible start is 132300
    // - 88200 = 44100.
    EXPECT_EQ(dlg.stripStart, 44100) << "the strip's two seconds end with the sound";
    EXPECT_EQ(dlg.stripLength, 88200);
    EXPECT_TRUE(dlg.TranslateKey(code(115))); // Home
    EXPECT_EQ(dlg.positionMs, 0);
    EXPECT_EQ(dlg.stripStart, 0);

    // Key down starts the fast play and only the matching key up ends it, so both halves have to
    // be sent.
    EXPECT_TRUE(dlg.TranslateKey(code(124))); // Right held
    EXPECT_TRUE(dlg.forwarding);
    EXPECT_TRUE(dlg.OnKeyUp(code(124)));
    EXPECT_FALSE(dlg.forwarding);
    // The checks below compare exact positions, so nothing may be playing from here on.
    dlg.OnCommand(kPlayDlgStop, 0);
    // An unused key must be reported as not handled, so that the caller can pass it on.
    EXPECT_FALSE(dlg.TranslateKey(LKey::Raw('x')));

    // A click in the strip: (0, frame).
    dlg.OnMessage(int32_t(kWaveViewPlayPositionMessage), 0, 66150);
    // Frame 66150 at 44100 Hz is 1500 ms.
    EXPECT_EQ(dlg.positionMs, 1500);
    // The strip is centred on the click: 66150 less half of 88200 is 22050. Neither end of the
    // sound is reached, so the start is not held back.
    EXPECT_EQ(dlg.stripStart, 22050);
    EXPECT_EQ(dlg.stripPosition, 66150);

    // Dragging shows the time; letting go moves there.
    dlg.OnCommand(kPlayDlgDragBegin, 0);
    // The slider has 1000 steps for the whole sound: 250 of them in 3000 ms is 750 ms. During the
    // drag only the text follows, and the position stays at 1500 until the drag ends.
    LTrackBar::SetValue(dlg.view.get(), kPlayDlgPosition, 250);
    dlg.OnCommand(kPlayDlgPosition, 0);
    EXPECT_EQ(dlg.positionMs, 1500);
    EXPECT_EQ(dlg.timeText, "0:00:00.75");
    dlg.OnCommand(kPlayDlgDragEnd, 0);
    EXPECT_EQ(dlg.positionMs, 750);
    EXPECT_FALSE(dlg.dragging);

    EXPECT_TRUE(dlg.TranslateKey(code(53))); // Escape
    EXPECT_FALSE(dlg.IsAlive());
}

TEST_F(PlayDlgTest, NothingPlaysWithoutADeviceOrWithABrokenSound)
{
    std::vector<std::string> alerts;
    // The presenter records the text and answers at once, so no alert waits for a user. It holds a
    // reference to the local list and therefore has to be removed before the test returns.
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        alerts.push_back(alert.messageText + "|" + alert.informativeText);
        alert.Respond(platform::kAlertFirstButton);
    });
    FileProvider provider;
    provider.path = Sine("1");
    PlayDlg dlg(&provider, true);
    ASSERT_TRUE(dlg.Open());
    // Emptied after opening: the devices must be looked up again when Play is pressed, not
    // remembered from Open.
    table_.clear();
    dlg.OnCommand(kPlayDlgPlay, 0);
    EXPECT_FALSE(dlg.Started());
    EXPECT_EQ(alerts,
              (std::vector<std::string>{
                  "No Playback Devices|There are no audio playback devices available. Please check your "
                  "audio settings."}));
    dlg.DestroyWindow();

    // A file that is no sound: no play, no message, the strip says why.
    table_ = {};
    pa::Device d;
    d.id = 30;
    d.uid = "speakers-uid";
    d.name = "Speakers";
    d.outputChannels = 2;
    table_.push_back(d);
    // Forgets the device message, so that the empty list at the end speaks for the broken sound
    // alone.
    alerts.clear();
    FileProvider broken;
    broken.path = folder_ + "/not-a-sound.wav";
    FILE* f = fopen(broken.path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The file exists and begins like a WAV file, so what fails is reading its contents and not
    // finding it.
    fputs("RIFF but nothing more", f);
    fclose(f);
    PlayDlg bad(&broken, true);
    ASSERT_TRUE(bad.Open());
    bad.OnCommand(kPlayDlgPlay, 0);
    bad.OnCommand(kPlayDlgLastSeconds, 0);
    EXPECT_FALSE(bad.Started());
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(bad.strip.captionShown);
    platform::SetAlertPresenter(nullptr);
}

TEST_F(PlayDlgTest, TheStandAlonePlayerSaysOnceThatThereIsNoDeviceAndSwallowsF5)
{
    std::vector<std::string> alerts;
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        alerts.push_back(alert.messageText);
        alert.Respond(platform::kAlertFirstButton);
    });
    FileProvider provider;
    provider.path = Sine("1");
    // Built like the other character-less keys: the key code goes in the top byte.
    auto f5 = LKey::Raw(uint32_t(platform::kKeyF5) << 24);
    {
        // With a device nothing is said.
        KRSourcePlayDlg dlg(&provider, nullptr);
        ASSERT_TRUE(dlg.Open());
        // The notice can come from the run loop after Open has returned, so the loop is turned
        // fifty times before its absence means anything.
        for (int i = 0; i < 50; ++i)
            platform::RunLoop::Step(false);
        EXPECT_TRUE(alerts.empty());
        // This temporary dialog is never opened; the key is refused without a window.
        EXPECT_FALSE(PlayDlg(&provider, false).TranslateKey(f5)) << "the base leaves F5 to others";
        EXPECT_TRUE(dlg.TranslateKey(f5));
        EXPECT_FALSE(dlg.Started()) << "F5 plays nothing";
        dlg.DestroyWindow();
    }
    // Now the second dialog opens with no device at all, and the same provider serves it.
    table_.clear();
    KRSourcePlayDlg dlg(&provider, nullptr);
    ASSERT_TRUE(dlg.Open());
    EXPECT_TRUE(WaitFor([&] { return !alerts.empty(); }, 5000));
    // Two hundred more turns, at least a tenth of a second, give a repeated notice the chance to
    // show up before the list is compared.
    for (int i = 0; i < 200; ++i) {
        platform::RunLoop::Step(false);
        usleep(500);
    }
    EXPECT_EQ(alerts, (std::vector<std::string>{"No Playback Devices"})) << "once, right after opening";
    dlg.DestroyWindow();
    platform::SetAlertPresenter(nullptr);
}

TEST_F(PlayDlgTest, TheStandAlonePlayersStripStartsOverInTheBackgroundAtItsArrangedWidth)
{
    FileProvider provider;
    provider.path = Sine("2");
    KRSourcePlayDlg dlg(&provider, nullptr);
    ASSERT_TRUE(dlg.Open());
    // The worker's real scheduling, read back from the kernel: the background level.
    const pid_t tid = dlg.strip.WorkerThreadId();
    // Without a running worker there is no thread to ask for its priority, so the test stops here.
    ASSERT_GT(tid, 0) << "the strip's worker runs";
    EXPECT_EQ(dlg.strip.WorkerPriority(), kThreadPriorityBackground);
    EXPECT_EQ(GetThreadPriority(tid), kThreadPriorityBackground);
    // Its columns follow the arranged strip, not the base panel's 440 points.
    dlg.strip.UpdateSizeFromView();
    EXPECT_GT(dlg.strip.width, 440);
    // One column per point of width, up to the strip's limit of 4096.
    EXPECT_EQ(dlg.strip.ColumnCount(), std::min<int>(dlg.strip.width, 4096));
    // And it computes the sound (a 440 Hz sine at half scale) from the start.
    dlg.strip.SetRequest(0, 44100, 0);
    // The list is empty until the worker delivers, so that is tested before the middle column is
    // indexed. A peak of 0.5 gives level 127, and the bound of 100 leaves some room below it.
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<uint8_t> levels = dlg.strip.Levels();
        return !levels.empty() && levels[levels.size() / 2] > 100;
    }));
    // The length is the whole sound's, though the strip was only asked for its first 44100 frames.
    EXPECT_EQ(dlg.LengthMs(), 2000);
    dlg.DestroyWindow();
}

} // namespace
