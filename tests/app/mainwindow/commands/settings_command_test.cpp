// The Settings command over a real main window on the null audio device:
// the sheet opens on its start page, a refused stop shows nothing, a
// confirmed dialog re-applies the player's volume and tiles only on an
// off-to-on change, and a refused close after a working-folder change puts
// the old choice back.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "editor/furniture/options/appearance_page.h"
#include "editor/furniture/options/audio_page.h"
#include "editor/furniture/options/options_sheet.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/mainwindow/editor_transport_over.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/main_window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

// Drives the Settings command on a real main window and records what the command asks of it. A
// test sets `script`, which the nested `Dialogs` hands to the sheet; the script then works the
// sheet's controls and ends with OK or Cancel. Afterwards the test reads the counters here, the
// alerts the fixture gathered and the stored settings. The flags `refuseStop` and `mayClose` pick
// the window's answers, so they are set before the command runs.
class SettingsDialog : public MainDialog
{
public:
    // `dialogs_` is already constructed when this body runs, and it is still alive in the
    // destructor's body, so the facet never keeps a pointer to a destroyed member.
    SettingsDialog() { quickActionCommandsFacet.SetDialogs(&dialogs_); }
    ~SettingsDialog() override { quickActionCommandsFacet.SetDialogs(nullptr); }
    void UpdateControls() override {}
    // Counts before it decides, so a refused stop is counted as well; otherwise the real stop runs
    // and its answer is returned.
    bool StopTransport(bool user) override
    {
        ++stops;
        return refuseStop ? false : MainDialog::StopTransport(user);
    }
    // The stop an edit or a command asks of the editor frame reaches the one above.
    StopThroughWindow stopOver{*this};
    KREditorTransport& EditorTransport() override { return stopOver; }
    void TileHorizontally() override { ++tiles; }
    // Keeps the ticks of this one command in the order they came, so a test can compare the whole
    // sequence; other commands' ticks are dropped.
    void CheckMenuItem(int command, bool on) override
    {
        if (command == 5004)
            arrangeChecks.push_back(on);
    }
    bool CanClose() override { return mayClose; }
    // Stays set between runs of the command, so whatever it captures by reference has to live as
    // long as the test goes on running sheets.
    std::function<void(KROptionsSheet&)> script;
    bool refuseStop = false;
    bool mayClose = true;
    int stops = 0, sheetsRun = 0, tiles = 0;
    std::vector<bool> arrangeChecks;

private:
    // The real sheet, scripted once it is shown.
    class Dialogs : public ShownQuickActionDialogs
    {
    public:
        explicit Dialogs(SettingsDialog& owner) : ShownQuickActionDialogs(owner), owner_(owner) {}
        // `onReady` has to be in place before the base call, because that call is what shows the
        // sheet. The sheet's own result goes back unchanged.
        bool RunOptionsSheet(KROptionsSheet& sheet, int startPage) override
        {
            ++owner_.sheetsRun;
            sheet.onReady = owner_.script;
            return ShownQuickActionDialogs::RunOptionsSheet(sheet, startPage);
        }

    private:
        SettingsDialog& owner_;
    };
    Dialogs dialogs_{*this};
};

// An absent key reads as the empty string, the same as a key stored empty.
std::string Value(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value;
}

void Store(const char* section, const char* name, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, section, name, value);
}

class SettingsCommandTest : public ShellSandbox
{
protected:
    // The screen, the alert answers, the cache folder and the device table are set before the
    // window is created, so it starts with one two-channel output. A failed ASSERT here skips the
    // test body, but googletest still runs TearDown.
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Every alert is answered at once with its first button, so no test waits on one. The
        // entry is the informative text, a bar, then the message text, and the expected strings
        // depend on that order.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.informativeText + "|" + alert.messageText);
            alert.Respond(platform::kAlertFirstButton);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        pa::testing::ResetAll();
        pa::Device d;
        d.id = 30;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        table = {d};
        pa::testing::SetDeviceTable(&table);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 1200, 800, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window, true);
    }
    // The player goes first, while the window and the device table still exist. The loop then runs
    // whatever is still posted before the cache folder and the alert presenter, which captures
    // this fixture, are taken away.
    void TearDown() override
    {
        window.notificationsFacet.player.reset();
        window.DestroyWindow();
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        while (platform::RunLoop::Step(false)) {
        }
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // Setting a button's state and pressing it are separate steps in the scripts: the press sends
    // the command to the page or sheet.
    static void Press(LWindow* w, int32_t command) { SendCommandToWindow(command, 0, w); }

    SettingsDialog window;
    // The device layer is given this vector's address, so TearDown withdraws it before the member
    // is destroyed.
    std::vector<pa::Device> table;
    std::vector<std::string> alerts;
};

TEST_F(SettingsCommandTest, OpensOnTheStartPageWithBothArrangementsStoredOnlyTheFirstTicked)
{
    Store("Settings", "AutoArrangeWindows", "1");
    Store("Settings", "MaximizeWindows", "1");
    const int32_t usesBefore = ReadSettingInt("UsageStats", "CmSettings", 0);
    // Each starting value is the opposite of what is expected, so a script that never ran fails
    // the test.
    int selected = -1;
    bool arrange = false, maximize = true, centred = false;
    window.script = [&](KROptionsSheet& sheet) {
        KROptionsPage* page = sheet.SelectedPage();
        selected = page ? page->pageIndex : -1;
        KROptionsPage* appearance = sheet.pages[kOptionsAppearancePage];
        arrange = LButton::GetState(appearance->view.get(), kAppearanceArrangeId) == 1;
        maximize = LButton::GetState(appearance->view.get(), kAppearanceMaximizeId) == 1;
        // Centred on the main window: the centres agree within a pixel.
        int mx = 0, my = 0, mw = 0, mh = 0, sx = 0, sy = 0, sw = 0, sh = 0;
        window.GetScreenPosition(&mx, &my);
        window.GetFrameSize(&mw, &mh);
        sheet.GetScreenPosition(&sx, &sy);
        sheet.GetFrameSize(&sw, &sh);
        // Halving whole numbers can lose half a pixel: a 1200 wide window at 100 has its centre at
        // 700, a 501 wide sheet at 449 has 449 + 250 = 699, and the difference of 1 is accepted.
        centred = std::abs((mx + mw / 2) - (sx + sw / 2)) <= 1;
        Press(&sheet, kCmdCancel);
    };
    // Goes through the command number rather than calling SettingsCommand, so the choice of start
    // page is tested too.
    window.OnCommand(9091, 0); // the Appearance command
    EXPECT_EQ(window.sheetsRun, 1);
    EXPECT_EQ(selected, kOptionsAppearancePage);
    EXPECT_TRUE(arrange);
    EXPECT_FALSE(maximize);
    EXPECT_TRUE(centred);
    EXPECT_EQ(Value("Settings", "MaximizeWindows"), "1") << "Cancel writes nothing";
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmSettings", 0), usesBefore + 1) << "counted on Cancel too";
    EXPECT_TRUE(window.arrangeChecks.empty()) << "nothing is applied on Cancel";
}

TEST_F(SettingsCommandTest, ARefusedStopShowsNothing)
{
    window.refuseStop = true;
    EXPECT_FALSE(window.quickActionCommandsFacet.SettingsCommand(0));
    // The one stop shows that the command did ask, and gave up before any sheet was run.
    EXPECT_EQ(window.stops, 1);
    EXPECT_EQ(window.sheetsRun, 0);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(SettingsCommandTest, ConfirmingTilesOnlyWhenArrangingIsTurnedOn)
{
    Store("Settings", "AutoArrangeWindows", "0");
    auto confirm = [&](bool tickArrange) {
        // `tickArrange` is copied because the script stays in the window after `confirm` returns
        // and its parameter is gone.
        window.script = [&, tickArrange](KROptionsSheet& sheet) {
            KROptionsPage* appearance = sheet.pages[kOptionsAppearancePage];
            LButton::SetState(appearance->view.get(), kAppearanceMaximizeId, 0);
            LButton::SetState(appearance->view.get(), kAppearanceArrangeId, tickArrange ? 1 : 0);
            Press(appearance, kAppearanceArrangeId);
            Press(&sheet, kCmdOK);
        };
        return window.quickActionCommandsFacet.SettingsCommand(kOptionsAppearancePage);
    };
    const int32_t volumeChanges = ReadSettingInt("UsageStats", "VolChange", 0);
    // The first confirmation also lets the window's own first arrangement
    // run; from then on only the command tiles.
    EXPECT_TRUE(confirm(true));
    EXPECT_TRUE(confirm(false));
    // Taken right after arranging was turned off, so the next confirmation is a true off-to-on
    // change.
    const int settled = window.tiles;
    EXPECT_TRUE(confirm(true));
    EXPECT_EQ(window.tiles, settled + 1) << "off to on tiles";
    EXPECT_TRUE(confirm(true));
    EXPECT_EQ(window.tiles, settled + 1) << "already on: no second tiling";
    // One entry for each of the four confirmations, the last included: the menu tick is set again
    // even when nothing changed and nothing is tiled.
    EXPECT_EQ(window.arrangeChecks, (std::vector<bool>{true, false, true, true}));
    EXPECT_EQ(ReadSettingInt("UsageStats", "VolChange", 0), volumeChanges + 4)
        << "every confirmation sets the player's volume again";
    EXPECT_TRUE(window.quickActionCommandsFacet.settingsConfirmed);
}

TEST_F(SettingsCommandTest, ARefusedCloseAfterAFolderChangeKeepsTheOldFolder)
{
    Store("Settings", "UseDefaultWorkingDir", "1");
    std::string before = GetWorkingFolder();
    const std::string folder = folder_ + "/work";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    window.mayClose = false;
    window.script = [&](KROptionsSheet& sheet) {
        KROptionsPage* audio = sheet.pages[kOptionsAudioPage];
        LButton::SetState(audio->view.get(), kAudioDefaultFolderId, 0);
        LButton::SetState(audio->view.get(), kAudioOwnFolderId, 1);
        Press(audio, kAudioOwnFolderId);
        LTextField::SetText(audio, kAudioFolderId, folder.c_str());
        Press(&sheet, kCmdOK);
    };
    // Stored as "1" so that the "0" read below can only come from a write made while the command
    // ran.
    Store("BeatMarks", "Pending", "1");
    EXPECT_TRUE(window.quickActionCommandsFacet.SettingsCommand(kOptionsAudioPage));
    // An ASSERT, since the next line reads the first element and must not do so on an empty
    // vector.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0],
              "Klangor Audio Editor will now close because you changed the audio working folder.\r\r"
              "Please re-run Klangor Audio Editor to start with the new folders.|Shut Down Required");
    EXPECT_EQ(Value("Settings", "UseDefaultWorkingDir"), "1");
    EXPECT_EQ(Value("Settings", "WorkingFolder"), before);
    EXPECT_EQ(Value("BeatMarks", "Pending"), "0");

    // May close: 'quit' is posted and the new folder stays.
    alerts.clear();
    window.mayClose = true;
    // The same script runs again. It makes a real change only because the refused close put the
    // default folder choice back.
    EXPECT_TRUE(window.quickActionCommandsFacet.SettingsCommand(kOptionsAudioPage));
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(Value("Settings", "UseDefaultWorkingDir"), "0");
    EXPECT_EQ(Value("Settings", "WorkingFolder"), folder);
    // The command only posts the quit, so the window is still shown when it returns and closes
    // once the loop below has run.
    EXPECT_TRUE(window.IsShown());
    while (platform::RunLoop::Step(false)) {
    }
    EXPECT_FALSE(window.IsShown()) << "the posted 'quit' closed the main window";
}

} // namespace
