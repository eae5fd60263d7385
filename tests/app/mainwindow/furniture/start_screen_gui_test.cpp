// Under X at 1920 x 1080: with "ShowStartScreen" on, the started main
// window shows its start screen over the document area. The page is
// photographed at four widths (below the first breakpoint, between each,
// beyond the last) and each shows its columns. A person's clicks (XTest):
// the check box ticks and writes "0"; the recent file's link opens that
// file, which closes the screen, and the closing keeps "0" and counts "SSOff".

#include "app/mainwindow/guide/start_screen_window.h"
#include "app/mainwindow/main_dialog.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/widgets/image_text_button.h"

#include <gtk/gtk.h>

#include <string>

namespace {

std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value;
}

bool Shown(KRStartScreenWindow* s, int32_t id)
{
    LView* v = s->content.Child(id);
    return v && v->visible && !v->bounds.IsEmpty();
}

TEST(StartScreenGui, ThePageFollowsTheWidthAndTakesClicks)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string root = MakeGuiSandbox("klangor-start-screen-gui");
    ASSERT_FALSE(root.empty());
    MarkInstalledAndCurrent();
    const std::string take = root + "/take one.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + take + "' synth 1 sine 440 vol 0.3").c_str()), 0);
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowStartScreen", "1");
    WriteSettingString(kSettingsCurrentUser, "RecentFileList", "File0", take.c_str());
    ASSERT_TRUE(StartGuiProgram());
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";

    struct Look
    {
        int width = 0;
        bool help = false, left = false, logo = false, thirdVideo = false, compact = false;
        bool shot = false;
    } looks[4];
    int32_t t1 = 0, t2 = 0, t3 = 0;
    bool ticked = false, wroteZero = false, closed = false, logoExpected = false;
    std::string linkText;
    {
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr);
        KRStartScreenWindow* screen = nullptr;
        ASSERT_TRUE(xtest::Await(
            [&] {
                screen = dynamic_cast<KRStartScreenWindow*>(window->startScreenFacet.startScreenView.get());
                return screen && window->refreshFacet.HasStartScreenWindow() && screen->content.bounds.Width() > 0;
            },
            15000))
            << "no start screen";
        // The logo's variant was drawn once for this installation and recorded.
        logoExpected = screen->content.logoColumn &&
                       Setting("Software", "SVar").find("VELMSslogo1v2on") != std::string::npos;
        auto* recent = dynamic_cast<LViewLink*>(screen->content.Child(3000));
        ASSERT_NE(recent, nullptr);
        linkText = recent->linkText;

        screen->content.Breakpoints(&t1, &t2, &t3);
        ASSERT_GT(t1, 0);
        const int targets[4] = {t1 - 20, (t1 + t2) / 2, (t2 + t3) / 2, t3 + 40};
        const char* names[4] = {"start_screen_narrow.png", "start_screen_t1.png", "start_screen_t2.png",
                                "start_screen_wide.png"};
        for (int i = 0; i < 4; ++i) {
            // The page is the document area: the window grows by what it lacks.
            for (int tries = 0; tries < 3; ++tries) {
                const int now = int(screen->content.bounds.Width());
                if (now == targets[i])
                    break;
                const platform::Rect frame = window->nsWindow->Frame();
                window->nsWindow->SetFrame({0, 0, frame.width + (targets[i] - now), 1075}, true);
                xtest::Await([&] { return int(screen->content.bounds.Width()) == targets[i]; }, 3000);
            }
            ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the screen was never drawn at " << targets[i];
            Look& l = looks[i];
            l.width = int(screen->content.bounds.Width());
            l.help = Shown(screen, 2013);
            l.left = Shown(screen, 2001);
            l.logo = Shown(screen, 2014);
            l.thirdVideo = Shown(screen, 13010);
            l.compact = Shown(screen, 13015);
            l.shot = platform::gtk::SaveScreenshot(testfonts::SnapshotPath(names[i]).c_str());
        }

        // The check box, clicked where a person would.
        GtkWidget* page = platform::gtk::ControlWidget(screen->content.adapter.view.get());
        ASSERT_NE(page, nullptr);
        int ox = 0, oy = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(page, &ox, &oy));
        LView* box = screen->content.Child(2011);
        ASSERT_TRUE(box && Shown(screen, 2011));
        ASSERT_LE(box->bounds.y2, gtk_widget_get_allocated_height(page)) << "the check box is below the page";
        input.Click(ox + int(box->bounds.x1) + 6, oy + int((box->bounds.y1 + box->bounds.y2) / 2));
        ticked = xtest::Await([&] { return static_cast<LViewCheckBox*>(box)->checked; }, 3000);
        wroteZero = Setting("Settings", "ShowStartScreen") == "0";

        // The recent file's link opens it; the screen goes.
        LView* link = screen->content.Child(3000);
        input.Click(ox + int(link->bounds.x1) + 12, oy + int((link->bounds.y1 + link->bounds.y2) / 2));
        closed = xtest::Await([&] { return window->startScreenFacet.startScreenView == nullptr && window->creationFacet.GetOpenFileCount() == 1; },
                              10000);
        EXPECT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; })) << "the link's opening never finished";
        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();

    EXPECT_EQ(linkText, "take one.wav");
    // Below the first breakpoint the tiles alone; the help column from it on,
    // the blue column from the second, the logo and third video from the
    // third. The window may not narrow below the first: each look is judged
    // by the width it reached.
    for (int i = 0; i < 4; ++i) {
        const int w = looks[i].width;
        SCOPED_TRACE("look " + std::to_string(i) + " at " + std::to_string(w) + " (breakpoints " +
                     std::to_string(t1) + ", " + std::to_string(t2) + ", " + std::to_string(t3) + ")");
        EXPECT_EQ(looks[i].help, w >= t1);
        EXPECT_EQ(looks[i].left, w >= t2);
        EXPECT_EQ(looks[i].logo, w >= t3 && logoExpected);
        EXPECT_EQ(looks[i].thirdVideo, w >= t3);
        EXPECT_EQ(looks[i].compact, w < t3);
        EXPECT_TRUE(looks[i].shot);
    }
    // The three bands above the first were all reached.
    EXPECT_TRUE(looks[1].width >= t1 && looks[1].width < t2) << looks[1].width;
    EXPECT_TRUE(looks[2].width >= t2 && looks[2].width < t3) << looks[2].width;
    EXPECT_GE(looks[3].width, t3);
    EXPECT_TRUE(ticked) << "a click ticks the box";
    EXPECT_TRUE(wroteZero) << "every click writes the setting";
    EXPECT_TRUE(closed) << "opening the recent file closes the start screen";
    EXPECT_EQ(Setting("Settings", "ShowStartScreen"), "0") << "kept by the closing";
    EXPECT_EQ(Setting("UsageStats", "SSOff"), "1");
    EXPECT_EQ(Setting("UsageStats", "SSRecent"), "1");
    EXPECT_EQ(Setting("UsageStats", "SSRun"), "1");
    (void)system(("rm -rf '" + root + "'").c_str());
}

} // namespace
