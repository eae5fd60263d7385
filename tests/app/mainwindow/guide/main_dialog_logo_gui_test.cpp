// Under X: with no file open the main window's document area shows the logo
// panel (view 11000): the panel colour around the tinted logo tile, or on a
// QR run the card with its picture. Photographed into the build folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "app/entry/process_entry.h"
#include "core/settings/settings_store.h"
#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/meters/logo_background.h"
#include "toolkit/window/base/geometry.h"

#include <array>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

std::array<int, 3> PixelOf(const std::string& png, int x, int y)
{
    auto image = platform::Image::FromFile(png);
    if (!image || image->Representations().empty())
        return {-1, -1, -1};
    uint8_t px[4];
    image->Representations()[0].raster->ReadPixel(x, y, px);
    return {px[0], px[1], px[2]};
}

// Launches the main window on the given run, photographs its empty area and
// hands the window, the area's screen origin and size, and the photograph over.
void WithEmptyMainWindow(
    int run, const char* shotName,
    const std::function<void(MainDialog*, int, int, int, int, const std::string&)>& check)
{
    MarkInstalledAndCurrent();
    WriteSettingInt("Settings", "KlangorRuns", run - 1);
    // The bitmap pictures: with the vector-logo variant, drawn at random on a
    // fresh store, the tinted logo is not what shows.
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "FSwn");
    ASSERT_TRUE(StartGuiProgram());
    {
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        platform::View* host = LControl::Find(window->view.get(), 11000);
        ASSERT_NE(host, nullptr);
        for (int i = 0; i < 50; ++i)
            platform::RunLoop::Step(false);
        ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }) && xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the main window was never drawn";
        std::string shot = testfonts::SnapshotPath(shotName);
        ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        EXPECT_FALSE(host->IsHidden());
        GtkWidget* widget = platform::gtk::ControlWidget(host);
        ASSERT_NE(widget, nullptr);
        int x = 0, y = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(widget, &x, &y));
        check(window, x, y, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget),
              shot);
        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
}

TEST(MainDialogLogoGui, TheEmptyDocumentAreaShowsTheLogoPanel)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    WithEmptyMainWindow(1, "main_window_logo_gui.png",
                        [](MainDialog* window, int x, int y, int w, int h, const std::string& shot) {
                            ASSERT_NE(window->logoFacet.logoBackground, nullptr);
                            EXPECT_EQ(window->logoFacet.qrBackground, nullptr);
                            ASSERT_GT(w, 300);
                            ASSERT_GT(h, 300);
                            EXPECT_EQ(PixelOf(shot, x + 4, y + 4), (std::array<int, 3>{48, 49, 55}));
                            // The logo's clear ground became the light tint, opaque.
                            const int left = x + w / 2 - 128, top = y + h / 2 - 128;
                            EXPECT_EQ(PixelOf(shot, left + 3, top + 3), (std::array<int, 3>{77, 80, 90}));
                            // Its dark ring became the dark end of the tint.
                            auto ring = PixelOf(shot, x + w / 2, top + 128 - int(0.92 * 0.42 * 256));
                            EXPECT_LT(ring[0], 30);
                        });
}

TEST(MainDialogLogoGui, OnAQRRunTheCardShows)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    WithEmptyMainWindow(3, "main_window_qr_gui.png",
                        [](MainDialog* window, int x, int y, int w, int h, const std::string& shot) {
                            ASSERT_NE(window->logoFacet.qrBackground, nullptr);
                            const LExtendedBackground& b = window->logoFacet.qrBackground->background;
                            EXPECT_TRUE(b.extended);
                            EXPECT_EQ(b.caption, "Take Klangor Anywhere");
                            EXPECT_GT(b.captionWidth, 0);
                            EXPECT_EQ(PixelOf(shot, x + 4, y + 4), (std::array<int, 3>{48, 49, 55}));
                            // The card's light ground, tinted, at the picture's corner.
                            auto corner =
                                PixelOf(shot, x + b.pictureRect.left + 3, y + b.pictureRect.top + 3);
                            EXPECT_GT(corner[2], 75);
                            (void)w, (void)h;
                        });
}

} // namespace
