// The Record page headless over a null input device with scripted input:
// the pause delay's seconds and its clamp, the level test and its one-time
// warnings, the first-use probe, a device that does not start and the
// "Recorder Error" question, the settings written on OK, the Linux forms of
// the links, and the punch-and-roll and listening-help dialogs.

#include "editor/furniture/options/record_page.h"

#include "core/settings/settings_store.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/ui/alert.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/run_loop_wait.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_static.h"
#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace pa = platform::audio;

namespace {

// A scratch folder removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array. On failure
        // it returns null and path_ stays empty.
        char pattern[] = "/tmp/klangor-optrec-XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
    }
    ~TempFolder()
    {
        // The quotes keep the path one shell word, and the negation uses the result of system so
        // that the compiler does not warn about ignoring it.
        if (!path_.empty())
            (void)!system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& Path() const { return path_; }
    // Only joins the name to the folder; nothing is created.
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace

TEST(RecordPageValues, PauseDelayIsClampedToItsRangeInWholeMilliseconds)
{
    // The stored range is 2 to 3600000 ms. For example, 1.2345 s is 1234.5 ms and becomes 1234,
    // while 5000 s is cut to one hour. A value that is not a number ends at the minimum.
    struct Case
    {
        double seconds;
        int32_t ms;
    } cases[] = {{2.5, 2500},    {0, 2},          {-1, 2},         {0.0015, 2},
                 {1.2345, 1234}, {3600, 3600000}, {5000, 3600000}, {std::nan(""), 2}};
    for (const Case& c : cases)
        EXPECT_EQ(PauseDelayMilliseconds(c.seconds), c.ms) << c.seconds;
}

TEST(RecordPageValues, LevelsBecomeSignedBytesWithSilenceBelowMinus126)
{
    // Levels lose their fraction, so -60.2 becomes -60. The lowest real level is -126; -126.5
    // falls below it and becomes -127, the value for silence, as does a value that is not a
    // number. At the top, 200 stops at 127, the largest signed byte.
    EXPECT_EQ(RecordLevelByte(-60.2f), -60);
    EXPECT_EQ(RecordLevelByte(3.0f), 3);
    EXPECT_EQ(RecordLevelByte(-126.0f), -126);
    EXPECT_EQ(RecordLevelByte(-126.5f), -127);
    EXPECT_EQ(RecordLevelByte(200.0f), 127);
    EXPECT_EQ(RecordLevelByte(std::nanf("")), -127);
}

TEST(RecordPageValues, MasterVolumeIsPickedOnlyBesideTheMixerWithoutAnEarlierChoice)
{
    const char* both[] = {"Line In", "Master Volume", "Windows Record Mixer"};
    const char* alone[] = {"Line In", "Master Volume"};
    // The result is an index into the names, here 1 for "Master Volume", or -1 for no pick. The
    // next calls change one condition at a time, and each is enough to give -1.
    EXPECT_EQ(DefaultInputChoice(both, 3, false, true), 1);
    EXPECT_EQ(DefaultInputChoice(both, 3, true, true), -1);
    EXPECT_EQ(DefaultInputChoice(both, 3, false, false), -1);
    EXPECT_EQ(DefaultInputChoice(alone, 2, false, true), -1);
}

namespace {

constexpr uint32_t kMic = 50;

// A copy of what an alert asked, because the presenter answers at once and the test looks at it
// only afterwards.
struct Alert
{
    std::string title, text;
    std::vector<std::string> buttons;
};

// Runs the page under a host window with its surroundings replaced: settings in a sandbox, one
// input device, a manual audio clock, a PATH with an empty folder, and a presenter that records
// alerts and answers them. There is no page until a test calls Open or creates one itself.
class RecordPage : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        // Entered before anything touches the settings, so each test starts without stored keys;
        // the checks for "<missing>" depend on it.
        ASSERT_TRUE(config.Enter("record-page"));
        pa::testing::ResetAll();
        pa::Device mic;
        mic.id = kMic;
        mic.uid = "mic";
        mic.name = "Mic";
        mic.inputBuffers.push_back({2, {}});
        table = {mic};
        pa::testing::SetDeviceTable(&table);
        // With the manual clock, tests move the audio along themselves, which Feed does through
        // Pump.
        pa::testing::SetClock(pa::testing::Clock::kManual);
        // The lambda holds this fixture's address, so TearDown has to remove it. It reads answer
        // at the time of the alert, so a test can choose another button between two calls of OnOK.
        platform::SetAlertPresenter([this](platform::Alert& a) {
            alerts.push_back({a.messageText, a.informativeText, a.buttons});
            a.Respond(answer);
        });
        // No sound settings program unless a test puts one on PATH.
        const char* path = getenv("PATH");
        // Copied at once, because the pointer from getenv may not survive the setenv that follows.
        oldPath = path ? path : "";
        setenv("PATH", bin.Path().c_str(), 1);
        host.Open({100, 100, 700, 700});
    }
    void TearDown() override
    {
        // Some tests destroy the window themselves, so it is closed here only if still alive. The
        // page goes before the host that is its parent.
        if (page && page->IsAlive())
            page->DestroyWindow();
        page.reset();
        host.DestroyWindow();
        // Must happen before the fixture is destroyed: the TempFolder destructor runs rm through
        // the shell, which finds it by PATH.
        setenv("PATH", oldPath.c_str(), 1);
        platform::SetAlertPresenter(nullptr);
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        // The clipping test raises the record volume with this same function, so a zero is written
        // here for the tests that follow.
        int8_t zero = 0;
        LSoundRecordDevice device{0, 0, 1};
        SetRecordDeviceVolume(&device, &zero);
        config.Leave();
        ToolkitUi::TearDown();
    }
    void Open()
    {
        // Replaces the page object, so a test that opens a second time destroys the first window
        // beforehand.
        page = std::make_unique<KRRecordOptionsPage>();
        ASSERT_TRUE(page->Create(&host, KRRecordOptionsPage::Record()));
    }
    // The tab shown: the test starts from the page's timer.
    void ShowTab()
    {
        page->OnPageShown();
        // A start that fails leaves testRunning false but also ends the timer, so the wait
        // finishes either way. The calling test checks which of the two happened.
        ASSERT_TRUE(xtest::Await([&] { return page->testRunning || !page->HasTimer(kRecTestTimer); }));
    }
    // Input of a sine at `db` until the page's meter reads `metered` dB (the
    // level through the record gain). Frames already queued at the old level
    // may be reported first, so counting reports alone is not enough.
    void Feed(double db, int metered)
    {
        // Turns decibels into a peak: -60 gives 10^-3 = 0.001, and 0 gives full scale, 1.0.
        const double amplitude = std::pow(10.0, db / 20.0);
        pa::testing::SetInputScript(kMic, [amplitude](int64_t frame, int) {
            return float(amplitude * std::sin(2 * M_PI * 1000.0 * double(frame) / 44100.0));
        });
        // At least one new report is required, or a second Feed at the same level would pass on
        // the old reading. Only CountingPage raises heard, so Feed works with that page alone;
        // with a plain page it would wait in vain.
        const int target = heard + 1;
        ASSERT_TRUE(xtest::Await([&] {
            // Each poll moves the audio on by 4410 frames, a tenth of a second at the sine's 44100
            // frames per second.
            pa::testing::Pump(4410);
            return heard >= target && std::abs(page->meter.levels.levels[0].value - metered) <= 1;
        })) << "the meter reads " << int(page->meter.levels.levels[0].value) << " dB, not " << metered;
    }
    // For a record gain of 0 dB, where the meter should read the input's own level.
    void Feed(double db) { Feed(db, int(std::lround(db))); }
    std::string Tip(int32_t id) { return rawdialogs::TipAt(*page, id); }
    bool Shown(int32_t id)
    {
        // A control that does not exist counts as not shown, just like a hidden one.
        platform::View* c = LControl::Find(page->view.get(), id);
        return c && !c->IsHidden();
    }
    std::string Setting(const char* section, const char* key)
    {
        char value[kSettingTextSize];
        // This default tells a key that was never written from one stored as empty text.
        ReadSettingString(kSettingsCurrentUser, section, key, "<missing>", value);
        return value;
    }

    fwtest::ConfigSandbox config;
    TempFolder bin;
    std::string oldPath;
    std::vector<pa::Device> table;
    RecordingWindow host;
    std::unique_ptr<KRRecordOptionsPage> page;
    std::vector<Alert> alerts;
    int answer = platform::kAlertFirstButton;
    int heard = 0;
};

// Counts the level reports the page takes.
struct CountingPage : KRRecordOptionsPage
{
    explicit CountingPage(int* heard) : heard(heard) {}
    void OnInputLevels(const LRecorderLevels& levels) override
    {
        // The page handles the report first, so when the count rises the meter and any bubble
        // already reflect it.
        KRRecordOptionsPage::OnInputLevels(levels);
        ++*heard;
    }
    int* heard;
};

} // namespace

TEST_F(RecordPage, PauseDelayOpensInSecondsAndAZeroIsStoredAsTheMinimum)
{
    // The setting is in milliseconds and the field in seconds, so 2500 opens as 2.5.
    WriteSettingString(kSettingsCurrentUser, "Recorder", "VorDeactivateDelay", "2500");
    Open();
    ASSERT_TRUE(page->pauseDelay);
    EXPECT_DOUBLE_EQ(page->pauseDelay->GetValueDouble(), 2.5);
    // The zero goes into the number input inside the panel. OnOK then stores it as "2", the lower
    // end of the range.
    auto* input = controls_detail::Find<LCocoaInputUpDownImpl>(page->pauseDelay.get(), kSliderPanelInput);
    ASSERT_NE(input, nullptr);
    input->setValue(0);
    ASSERT_TRUE(page->OnOK());
    EXPECT_EQ(Setting("Recorder", "VorDeactivateDelay"), "2");
}

TEST_F(RecordPage, MissingSettingsOpenWithTheirDefaultsAndOkWritesEveryKey)
{
    Open();
    platform::View* v = page->view.get();
    // Nothing is stored yet, so these are the page's own defaults. The 5.0 seconds come back as
    // "5000" milliseconds after OK.
    EXPECT_DOUBLE_EQ(page->pauseDelay->GetValueDouble(), 5.0);
    LdB<signed char> db;
    LDBEdit::GetValue(&db, v, kRecThresholdId);
    EXPECT_EQ(db.value, -24);
    EXPECT_EQ(LButton::GetState(v, kRecStandbyId), 0);
    EXPECT_EQ(LButton::GetState(v, kRecBookmarksId), 0);
    EXPECT_EQ(LButton::GetState(v, kRecShowMenuId), 1);
    EXPECT_EQ(LButton::GetState(v, kRecAutoSplitId), 1);
    EXPECT_EQ(LPullDownList::GetSelectedIndex(v, kRecDeviceListId), 0);
    // The device's two inputs are named by the list.
    EXPECT_EQ(LPullDownList::GetItemCount(v, kRecInputListId), 2);
    // Three controls are moved off their defaults, so the checks below cover both changed and
    // untouched values.
    LButton::SetState(v, kRecStandbyId, 1);
    LButton::SetState(v, kRecShowMenuId, 0);
    LPullDownList::SetSelectedIndex(v, kRecInputListId, 1);
    // The tab was never shown, so no level test has run when OK is pressed.
    ASSERT_TRUE(page->OnOK());
    EXPECT_TRUE(alerts.empty()) << "a test that never ran cannot have failed";
    EXPECT_EQ(Setting("Settings", "RecordDevice"), "mic");
    EXPECT_EQ(Setting("Settings", "micChannel"), "1");
    EXPECT_EQ(Setting("Settings", "RecordVolume"), "0");
    EXPECT_EQ(Setting("Recorder", "Standby"), "1");
    EXPECT_EQ(Setting("Recorder", "VorDeactivateDelay"), "5000");
    EXPECT_EQ(Setting("Recorder", "Threshold"), "-24");
    EXPECT_EQ(Setting("Recorder", "RecordingBookmarks"), "0");
    EXPECT_EQ(Setting("Record", "ShowMenu"), "0");
    EXPECT_EQ(Setting("AutoRecSplit", "bEnabled"), "1");
    // Only the presence of this key is checked, not its value.
    EXPECT_NE(Setting("Record", "Safe"), "<missing>");
}

TEST_F(RecordPage, ASilentInputWarnsOnceAndAClippingOneOncePerStart)
{
    // Open would create a plain page, whose reports are not counted, and Feed needs the count.
    page = std::make_unique<CountingPage>(&heard);
    ASSERT_TRUE(page->Create(&host, KRRecordOptionsPage::Record()));
    EXPECT_FALSE(page->testRunning) << "nothing records before the tab shows";
    ShowTab();
    ASSERT_TRUE(page->testRunning);
    // Linux: no record volume here, the warnings point at the meter.
    const int32_t at = page->WarningControl();
    EXPECT_EQ(at, kRecMeterId);

    Feed(-60);
    EXPECT_EQ(Tip(at), kRecordQuietTip);
    // The bubble is taken down so that the next look can only find a new one.
    LWindow::HideBubbleTip(page.get(), &page->bubbleTip);
    Feed(-60);
    EXPECT_EQ(Tip(at), "") << "the quiet warning comes once per start";

    // Full scale through a +3 dB record gain: one report above 0 dB.
    int8_t gain = 3;
    const LSoundRecordDevice device = page->ChosenDevice();
    SetRecordDeviceVolume(&device, &gain);
    // Full scale is 0 dB at the input and the gain adds 3, so the meter is awaited at 3.
    Feed(0, 3);
    EXPECT_EQ(Tip(at), kRecordLoudTip);
    LWindow::HideBubbleTip(page.get(), &page->bubbleTip);
    // The gain goes back to zero so that the next Feed at -60 also meters -60.
    gain = 0;
    SetRecordDeviceVolume(&device, &gain);
    Feed(-60);
    EXPECT_EQ(Tip(at), "") << "once clipped, the highest level stays above 0 dB";

    // Another input restarts the test, and the quiet warning may come again.
    LPullDownList::SetSelectedIndex(page->view.get(), kRecInputListId, 1);
    // The command is sent by hand after the selection is set. It starts the test afresh, which
    // also forgets the earlier clipping.
    page->OnCommand(kRecInputChanged, 0);
    ASSERT_TRUE(page->testRunning);
    Feed(-60);
    EXPECT_EQ(Tip(at), kRecordQuietTip);
}

TEST_F(RecordPage, TheFirstUseProbeRunsOncePerDeviceName)
{
    Open();
    // Opening the page does not probe; the mark appears only once the tab is shown.
    EXPECT_EQ(Setting("RecordingTest", "Mic"), "<missing>");
    ShowTab();
    EXPECT_EQ(Setting("RecordingTest", "Mic"), "1");
    // Marked by hand as not probed: the next start probes again; once
    // probed, a start leaves it alone.
    WriteSettingString(kSettingsCurrentUser, "RecordingTest", "Mic", "0");
    // Changing the input is used here just to make the test start again.
    page->OnCommand(kRecInputChanged, 0);
    EXPECT_EQ(Setting("RecordingTest", "Mic"), "1");
}

TEST_F(RecordPage, ADeviceThatDoesNotStartIsToldAtTheDeviceListAndOkAsksChangeOrIgnore)
{
    Open();
    // Marked as already probed, so that the forced failure meets the level test and not the
    // first-use probe.
    WriteSettingString(kSettingsCurrentUser, "RecordingTest", "Mic", "1");
    pa::testing::FailNextCreate(true);
    ShowTab();
    EXPECT_FALSE(page->testRunning);
    EXPECT_EQ(Tip(kRecDeviceListId), kRecordStartFailedTip);
    EXPECT_FALSE(Shown(kRecPrivacyLinkId));

    answer = platform::kAlertFirstButton; // "Change"
    // "Change" keeps the page open: OnOK gives false and no setting is written, as the missing
    // delay below shows.
    EXPECT_FALSE(page->OnOK());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Recorder Error");
    EXPECT_EQ(alerts[0].text, "Recording failed with current settings. Do you want to change settings?");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Change", "Ignore"}));
    EXPECT_EQ(Setting("Recorder", "VorDeactivateDelay"), "<missing>");

    answer = platform::kAlertFirstButton + 1; // "Ignore"
    // The start is still marked as failed, so the question comes again; "Ignore" lets OK write the
    // settings.
    EXPECT_TRUE(page->OnOK());
    EXPECT_EQ(Setting("Recorder", "VorDeactivateDelay"), "5000");
}

TEST_F(RecordPage, NoChosenDeviceIsRefusedWithABubbleButNoDeviceAtAllIsNot)
{
    Open();
    // With -1 nothing is selected although the list has a device, so OK is refused and nothing is
    // stored.
    LPullDownList::SetSelectedIndex(page->view.get(), kRecDeviceListId, -1);
    EXPECT_FALSE(page->OnOK());
    EXPECT_EQ(Tip(kRecDeviceListId), "Invalid Recording Device");
    EXPECT_EQ(Setting("Settings", "RecordDevice"), "<missing>");
    page->DestroyWindow();

    // Speakers only: nothing to record from, nothing to choose; the test
    // cannot start, yet OK keeps the other settings without a question.
    table[0].inputBuffers.clear();
    // The audio layer was given this vector's address, so changing it in place is enough for the
    // page opened next.
    table[0].outputChannels = 2;
    Open();
    ShowTab();
    EXPECT_FALSE(page->testRunning);
    // Unlike the failed start of an existing device, this gives no question, and RecordDevice is
    // left unwritten.
    EXPECT_TRUE(page->OnOK());
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(Setting("Settings", "RecordDevice"), "<missing>");
    EXPECT_EQ(Setting("Recorder", "VorDeactivateDelay"), "5000");
}

TEST_F(RecordPage, SoundSettingsLinksStartPavucontrolAndHideWithoutASettingsProgram)
{
    Open();
    page->UpdateControls();
    EXPECT_FALSE(Shown(kRecVolumeId));
    EXPECT_FALSE(Shown(kRecVolumeLabelId));
    EXPECT_FALSE(Shown(kRecVolumeLinkId));
    EXPECT_FALSE(Shown(kRecSoundLinkId));
    EXPECT_FALSE(Shown(kRecPrivacyLinkId));
    EXPECT_TRUE(Shown(kRecListenLinkId));
    page->DestroyWindow();

    // A pavucontrol that records its arguments.
    const std::string log = bin.File("pavucontrol.log");
    {
        // The block closes the file before it is run: the text has to be flushed, and Linux may
        // refuse to execute a file still open for writing.
        std::ofstream script(bin.File("pavucontrol"));
        // The script logs its argument count, so "run 0" means it was started once with no
        // arguments.
        script << "#!/bin/sh\necho \"run $#\" >> '" << log << "'\n";
    }
    // The program is searched for on PATH, which holds only this folder, and it needs the execute
    // permission to be found.
    chmod(bin.File("pavucontrol").c_str(), 0755);
    page = std::make_unique<KRRecordOptionsPage>();
    ASSERT_TRUE(page->Create(&host, KRRecordOptionsPage::Record()));
    page->UpdateControls();
    EXPECT_FALSE(Shown(kRecVolumeId));
    EXPECT_TRUE(Shown(kRecVolumeLinkId));
    EXPECT_TRUE(Shown(kRecSoundLinkId));
    // Once the volume link is shown, warnings point at it instead of the meter.
    EXPECT_EQ(page->WarningControl(), kRecVolumeLinkId);
    page->OnCommand(kRecSoundLinkId, 0);
    // Opens the log afresh on each call; a file that does not exist yet gives an empty line.
    auto logged = [&] {
        std::ifstream in(log);
        std::string line;
        std::getline(in, line);
        return line;
    };
    // The script is a separate process, so its output has to be awaited. A timeout shows up in the
    // comparison that follows.
    xtest::AwaitPolling([&] { return !logged().empty(); });
    EXPECT_EQ(logged(), "run 0");
}

TEST_F(RecordPage, PunchAndRollReadsAnUnknownModeAsAutoAndKeepsTheSecondsInRange)
{
    // The modes stored by this dialog are 0, 1 and 2, so 7 has to fall back to 0, the first
    // button.
    WriteSettingString(kSettingsCurrentUser, "PunchAndRoll", "RecordMode", "7");
    WriteSettingString(kSettingsCurrentUser, "PunchAndRoll", "PlaybackBefore", "4");
    bool autoChecked = false;
    rawdialogs::Respond<KRPunchAndRollDialog>([&](KRPunchAndRollDialog& d) {
        platform::View* v = d.view.get();
        autoChecked = LButton::GetState(v, 103) == 1 && LButton::GetState(v, 104) == 0;
        EXPECT_EQ(LInputUpDown::GetValue(v, 107), 4);
        // PlaybackAfter was not stored, so 3 is its default.
        EXPECT_EQ(LInputUpDown::GetValue(v, 110), 3);
        // Both values lie outside 0 to 10 and end up at the nearer limit: 25 is stored as "10" and
        // -3 as "0".
        LInputUpDown::SetValue(v, 110, 25);
        LInputUpDown::SetValue(v, 107, -3);
        rawdialogs::Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunPunchAndRollDialog(host.view.get()));
    EXPECT_TRUE(autoChecked);
    EXPECT_EQ(Setting("PunchAndRoll", "RecordMode"), "0");
    EXPECT_EQ(Setting("PunchAndRoll", "PlaybackBefore"), "0");
    EXPECT_EQ(Setting("PunchAndRoll", "PlaybackAfter"), "10");

    rawdialogs::Respond<KRPunchAndRollDialog>([&](KRPunchAndRollDialog& d) {
        // Both buttons are set by hand so that 105 alone is left on, which is stored as mode "2".
        LButton::SetState(d.view.get(), 105, 1);
        LButton::SetState(d.view.get(), 103, 0);
        rawdialogs::Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunPunchAndRollDialog(host.view.get()));
    EXPECT_EQ(Setting("PunchAndRoll", "RecordMode"), "2");
}

TEST_F(RecordPage, ListeningHelpGivesTheLoopbackStepsWithoutAPlayerButton)
{
    std::string steps;
    // Starts as true, so the later check for false also proves that the callback ran.
    bool playerEnabled = true;
    std::string ok, cancel;
    rawdialogs::Respond<KRListenWhileRecordingDialog>([&](KRListenWhileRecordingDialog& d) {
        char text[4096] = {};
        LControl::GetText(&d, 102, text);
        steps = text;
        playerEnabled = LControl::Find(d.view.get(), 103)->IsEnabled();
        // Closes the modal dialog so that RunListenWhileRecordingDialog can return; the text and
        // the button's state were copied out before.
        rawdialogs::Press(d, kCmdCancel);
    });
    RunListenWhileRecordingDialog(host.view.get());
    EXPECT_FALSE(playerEnabled);
    EXPECT_NE(steps.find("module-loopback"), std::string::npos);
    EXPECT_EQ(std::string(ListenWhileRecordingSteps()).back(), '\n');
}
