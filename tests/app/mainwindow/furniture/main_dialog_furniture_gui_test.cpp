// Under X: the started main window shows its status bar with six parts and
// the volume slider, the bottom band with the player panel, the time field
// hosts, the spectrum display and the level meter, and the tool bar's place
// at the top; photographed into the build folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "app/entry/process_entry.h"
#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/controls.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/window.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/geometry.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

bool Visible(platform::View* v)
{
    return v && !v->IsHidden() && v->Frame().width > 0 && v->Frame().height > 0;
}

TEST(MainDialogFurnitureGui, StatusBarLevelMeterAndPlayerPanelTakeTheirPlaces)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    char tmpl[] = "/tmp/klangor-furniture-gui-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    MarkInstalledAndCurrent();
    WriteSettingString(kSettingsCurrentUser, "Player", "Volume", "-12");
    WriteSettingString(kSettingsCurrentUser, "MainWindow", "Width", "1400");
    WriteSettingString(kSettingsCurrentUser, "MainWindow", "Height", "700");
    ASSERT_TRUE(StartGuiProgram());
    {
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        for (int i = 0; i < 50; ++i)
            platform::RunLoop::Step(false);
        platform::View* root = window->view.get();

        // The tool bar's place at the top.
        ASSERT_TRUE(window->refreshFacet.toolBarModel);
        platform::View* bar = LControl::Find(root, 2100);
        ASSERT_NE(bar, nullptr);
        EXPECT_GT(window->refreshFacet.toolBarModel->Height(), 0);

        // The status bar: six parts, the slider in part 5. Part 0 showed the
        // product; the start-up's empty file stopped the transport, which
        // leaves the idle caption there.
        ASSERT_TRUE(window->statusBar.Exists());
        EXPECT_EQ(window->statusBar.PartCount(), 6);
        EXPECT_STREQ(window->statusBar.GetText(0), window->frameFacet.IdleCaption());
        EXPECT_GT(window->statusBar.PartWidth(0), 1) << "the layout set the real edges";
        EXPECT_EQ(window->statusBar.Part(5)->iconCommand, 11101);
        platform::View* slider = LControl::Find(root, 11100);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(window->statusBar.VolumeSlider(), slider);
        EXPECT_EQ(LVolumeSlider::GetLevel(root, 11100), 75) << "-12 dB of -48..0";

        // The bottom band above the status bar.
        platform::View* panel = LControl::Find(root, 11005);
        platform::View* meter = LControl::Find(root, 11004);
        platform::View* time = LControl::Find(root, 11002);
        ASSERT_TRUE(Visible(panel));
        ASSERT_TRUE(Visible(meter));
        ASSERT_TRUE(Visible(time));
        EXPECT_LT(panel->Frame().x, time->Frame().x);
        EXPECT_LT(time->Frame().x, meter->Frame().x);
        EXPECT_LE(panel->Frame().MaxY(), window->statusBar.BarView()->Frame().y + 1);
        EXPECT_EQ(window->refreshFacet.levelMeter->view.get(), meter) << "the meter is bound to its host";
        EXPECT_EQ(window->refreshFacet.playerPanel->created.size(), 9u);
        EXPECT_GE(window->documentArea.y + window->documentArea.height, 0);
        EXPECT_LE(window->documentArea.y + window->documentArea.height, panel->Frame().y + 1)
            << "the document area ends above the band";

        {
            int W = 0, H = 0;
            window->GetSize(&W, &H);
            window->LayoutFrame(W, H);
        }
        root->SetNeedsDisplay(true);
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get())));
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_furniture_gui.png").c_str()));

        // The transport buttons are the panel's views, left to right inside it.
        EXPECT_EQ(window->refreshFacet.playerPanel->HostView(), panel);
        float lastX = -1;
        for (int id : window->refreshFacet.playerPanel->created) {
            LView* b = window->refreshFacet.playerPanel->ButtonView(id);
            ASSERT_NE(b, nullptr) << id;
            EXPECT_TRUE(b->visible) << id;
            EXPECT_GT(b->bounds.x1, lastX) << id;
            EXPECT_LE(b->bounds.x2, float(panel->Frame().width)) << id;
            EXPECT_EQ(b->bounds.y1, 0) << id;
            EXPECT_EQ(b->bounds.y2, float(panel->Frame().height)) << id;
            lastX = b->bounds.x1;
        }

        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
    (void)system(("rm -rf '" + root + "'").c_str());
}

} // namespace
