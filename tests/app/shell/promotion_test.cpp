// The promotion features as the program runs them: the main window's close
// over the shell's real query builders (the first quit of a fresh install),
// a dialog open at the quit, and the scheduled survey forwarded by a second
// instance.

#include "app/shell/promotion.h"

#include "app/mainwindow/main_dialog.h"
#include "app/shell/application_commands.h"
#include "app/shell/shell_sandbox_helper.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "core/settings/xml_settings.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/window.h"
#include "promo/promo_services.h"
#include "promo/survey/survey_schedule.h"
#include "promo/usage_counters.h"
#include "run_loop_wait.h"
#include "toolkit/window/frames/main_window.h"

#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <iterator>

namespace {

// These tests close a real main window with the shell's services installed and then read the
// settings, opened pages and files that the close left behind. Run counters serve as the evidence
// that a quit was carried out: they are unset before it, 1 after it, and must not rise on a second
// close. The dialog tests post the quit into a modal loop to see it wait or give up, and the
// survey test replaces the system command runner to record what would be run. Teardown resets the
// probe and the services, which are shared by the whole process.
class PromotionShell : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        saved_ = GetMainFrameServices();
        InstallApplicationShellServices();
        // Reports no user service manager by default, so a test that needs one must install its
        // own probe.
        SetUserSystemdProbe([] { return false; });
        // No survey sampling at the post-install page.
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "FG5t");
    }
    void TearDown() override
    {
        SetUserSystemdProbe(nullptr);
        SetMainFrameServices(saved_);
        SetPromoServices(PromoServices{});
        ShellSandbox::TearDown();
    }
    std::string Setting(const char* section, const char* name)
    {
        char value[kSettingTextSize];
        // The default separates a setting that was never written from an empty one.
        ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
        return value;
    }
    void Make(MainDialog& window)
    {
        // A failed assertion in a helper leaves only the helper, so the calling test would still
        // go on after it.
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 800, 600,
                                                  platform::kStyleTitled | platform::kStyleClosable, false, nullptr));
        LWindow::Show(&window, true);
    }
    LMainFrameServices saved_;
};

TEST_F(PromotionShell, TheFirstNormalQuitOfAFreshInstall)
{
    MainDialog window;
    Make(window);
    // Moving the start 65 seconds back gives a known run time without waiting: at least 65
    // seconds, which is one whole minute in the minute counter. The upper bound of 80 leaves 15
    // seconds for a slow machine.
    window.startTime = int64_t(time(nullptr)) - 65;
    window.Close();
    EXPECT_FALSE(window.IsAlive());
    const int firstRun = atoi(Setting("Settings", "FirstRunDurationSeconds").c_str());
    EXPECT_GE(firstRun, 65);
    EXPECT_LE(firstRun, 80);
    EXPECT_EQ(Setting("Settings", "MinutesRunSinceLastInstall"), "1");
    EXPECT_EQ(Setting("Settings", "DaysUsedProgram"), "1");
    EXPECT_EQ(Setting("Settings", "Runs"), "1");
    EXPECT_EQ(Setting("Settings", "RunsSinceLastInstall"), "1");
    char related[260];
    ReadSharedSetting("Settings", "RelatedRuns", "", related);
    EXPECT_STREQ(related, "1");
    EXPECT_EQ(Setting("Settings", "Thanks"), "1");
    ASSERT_EQ(OpenedShellUrls().size(), 1u) << "the post-install page, once";
    const std::string& page = OpenedShellUrls()[0];
    EXPECT_EQ(
        page.rfind("https://www.orvosoftware.com/software/thanks.html?software=Klangor&appname=Klangor", 0),
        0u)
        << page;
    // The page must carry the same number of seconds that was stored, so it is compared with the
    // value read back and not with a fixed 65.
    EXPECT_NE(page.find("&secsfr=" + std::to_string(firstRun) + "&active10s=0"), std::string::npos) << page;
    // The usage-count file: the table is empty, so only n = 0.
    std::ifstream in(UsageCountFilePath(), std::ios::binary);
    // An empty table is written as its count alone, which takes four zero bytes.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4, '\0'));
    // Closing again (a second 'QtNc') changes nothing.
    window.Close();
    EXPECT_EQ(Setting("Settings", "Runs"), "1");
}

// A plain dialog that counts the cancels it is sent; a stubborn one
// ignores them.
struct CountingDialog : LLayoutWindow
{
    int cancels = 0;
    bool stubborn = false;
    // Each cancel is counted before the stubborn check, so ignored ones are counted too. Other
    // commands still reach the base class, as do cancels when the dialog is not stubborn.
    void OnCommand(int command, int extraDetail) override
    {
        if (command == kCmdCancel) {
            ++cancels;
            if (stubborn)
                return;
        }
        LLayoutWindow::OnCommand(command, extraDetail);
    }
};

TEST_F(PromotionShell, AQuitWithADialogOpenCancelsItAndClosesOnceAfterwards)
{
    MainDialog window;
    Make(window);
    CountingDialog dialog;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&dialog, 300, 200, platform::kStyleTitled | platform::kStyleClosable,
                                              false, nullptr));
    // DoModal blocks, so the close is posted beforehand and runs inside the dialog's own loop, as
    // a quit would while a dialog is open.
    platform::RunLoop::Post([&window] { window.Close(); });
    dialog.DoModal(&window, kPositionOnScreen);
    EXPECT_EQ(dialog.cancels, 1);
    // The close may be finished only after the dialog's loop has ended, so the run loop is given
    // time before the window is checked.
    EXPECT_TRUE(xtest::Await([&] { return !window.IsAlive(); }));
    EXPECT_EQ(Setting("Settings", "Runs"), "1") << "the close ran once";
}

TEST_F(PromotionShell, ADialogThatNeverClosesCannotKeepTheQuitLooping)
{
    MainDialog window;
    Make(window);
    CountingDialog dialog;
    dialog.stubborn = true;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&dialog, 300, 200, platform::kStyleTitled | platform::kStyleClosable,
                                              false, nullptr));
    platform::RunLoop::Post([&window] { window.Close(); });
    // Ended from outside once the attempts are over.
    platform::RunLoop::AddTimer(1500, [&dialog] {
        dialog.stubborn = false;
        dialog.EndDialog(kCmdOK);
    });
    dialog.DoModal(&window, kPositionOnScreen);
    // Each attempt sends one cancel, so the number of cancels shows where the retrying stopped.
    EXPECT_EQ(dialog.cancels, LMainWindow::kMaxQuitReposts);
    // Leaves time for any attempt still queued to show itself before the window is found alive.
    xtest::RunFor(200);
    EXPECT_TRUE(window.IsAlive()) << "the quit gave up; the window stays";
    EXPECT_EQ(Setting("Settings", "Runs"), "<none>");
    // Giving up must not block later quits: with the dialog gone, the next close works and is
    // counted as the first run.
    window.Close();
    EXPECT_FALSE(window.IsAlive());
    EXPECT_EQ(Setting("Settings", "Runs"), "1");
}

TEST_F(PromotionShell, TheCloseDeletesTheCrashMarkers)
{
    std::string support;
    ASSERT_TRUE(GetAppSupportFolder(support));
    for (const char* name : {"Klangor_IP_883857.dmp", "Klangor_HM_883857.dmp"})
        std::ofstream(support + "/" + name) << "marker";
    MainDialog window;
    Make(window);
    window.Close();
    struct stat st;
    // A nonzero result from stat means the file is no longer there.
    for (const char* name : {"Klangor_IP_883857.dmp", "Klangor_HM_883857.dmp"})
        EXPECT_NE(stat((support + "/" + name).c_str(), &st), 0) << name;
}

TEST_F(PromotionShell, AForwardedSurveyLaunchWithADialogOpenComesBackTwoMinutesLater)
{
    static std::vector<std::vector<std::string>> commands;
    commands.clear();
    SetUserSystemdProbe([] { return true; });
    SetPromoCommandRunner([](const std::vector<std::string>& argv) {
        commands.push_back(argv);
        // A nonzero exit status answers the is-active query with no, so the schedule goes on to be
        // set up.
        return 3; // nothing active
    });
    // Taken before the call, so the scheduled time can be at or after this plus 120 seconds, but
    // not before it.
    const time_t before = time(nullptr);
    GetMainFrameServices().scheduledSurvey(true);
    // The recorder is removed as soon as the call is over, and the checks below use what it has
    // stored.
    SetPromoCommandRunner(nullptr);
    std::ifstream in(SurveyAgentFolder() + "/com.orvosoftware.klangor.schedule.LikeSurvey.timer");
    const std::string timer((std::istreambuf_iterator<char>(in)), {});
    // Builds the expected calendar line in local time. Months count from 0 in the time structure,
    // hence the added 1, and the seconds are dropped.
    auto line = [](time_t t) {
        struct tm local;
        localtime_r(&t, &local);
        char text[64];
        snprintf(text, sizeof text, "OnCalendar=*-%02d-%02d %02d:%02d:00", local.tm_mon + 1, local.tm_mday,
                 local.tm_hour, local.tm_min);
        return std::string(text);
    };
    // The clock may tick once between the two readings. Started at 10:00:59, 120 seconds later is
    // still 10:02 but 121 is already 10:03, so both minutes are accepted.
    EXPECT_TRUE(timer.find(line(before + 120)) != std::string::npos ||
                timer.find(line(before + 121)) != std::string::npos)
        << timer;
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0], (std::vector<std::string>{"systemctl", "--user", "is-active", "--quiet",
                                                     "com.orvosoftware.klangor.schedule.LikeSurvey.timer"}));
    // Index 2 is the verb after "systemctl --user". The first command asks about the timer and the
    // last one must enable it.
    EXPECT_EQ(commands.back()[2], "enable");
}

} // namespace
