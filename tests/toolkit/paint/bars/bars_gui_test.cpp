// Under X (xvfb-run): the main window frame with a painted status bar of
// three parts and a progress bar, and a red message bar with two buttons;
// photographed into the build folder. A person's click (XTest) on a button
// runs its command once and hides the bar.

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// X headers last: their macros clash with the toolkit's and the test framework's names.
#include "tests/xtest_input.h"

namespace {

// A concrete frame for the test: the overrides for preferences, command line and documents do
// nothing, and commands are logged for the click check.
struct BarsFrame : LDocumentHostMainWindow
{
    std::vector<int> commands;
    void ShowPreferences() override {}
    void ProcessCommandLine(const char* const*, int) override {}
    void OpenDocument(const char*) override {}
    void OnCommand(int command, int extraDetail) override
    {
        // The id is logged before the base class handles it, so the log is filled whatever the
        // base does with the command.
        commands.push_back(command);
        LDocumentHostMainWindow::OnCommand(command, extraDetail);
    }
    ~BarsFrame() override
    {
        // The window may already be gone by now. Destroying it here also covers a failed ASSERT,
        // which returns from the test body early.
        if (IsAlive())
            DestroyWindow();
    }
};

class BarsGui : public testing::Test
{
protected:
    void SetUp() override
    {
        // Fonts and screen size are fixed before the toolkit starts, so the first window already
        // uses them.
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1024, 768}, 1.0);
        // A skip in SetUp leaves out the test body, but TearDown still runs, which is why it asks
        // whether the toolkit is running.
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    void TearDown() override
    {
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
    }
    xtest::Input input;
};

bool Pixel(const platform::Image& image, int x, int y, uint8_t rgba[4])
{
    // Reads the first representation only. A point outside the raster returns false and leaves
    // rgba untouched, so callers must check the result before using the bytes.
    const auto& raster = image.Representations()[0].raster;
    if (x < 0 || y < 0 || x >= raster->Width() || y >= raster->Height())
        return false;
    raster->ReadPixel(x, y, rgba);
    return true;
}

constexpr int kCmdOpen = 2001, kCmdDismiss = 2002;

TEST_F(BarsGui, FrameShowsPaintedStatusPartsAndARedMessageBarWhoseButtonClicksOnce)
{
    // Being local to the test body, the frame is destroyed before TearDown stops the toolkit.
    BarsFrame w;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(
        &w, 900, 520, platform::kStyleTitled | platform::kStyleClosable | platform::kStyleResizable, false, nullptr));
    w.SetTitle("Klangor");
    w.AttachResizeHandler();
    w.statusBar.Create(w.view.get());
    // These are right edges, not widths: the parts cover 0 to 380, 380 to 640, and 640 to the
    // window's right side, which -1 stands for.
    const int edges[] = {380, 640, -1};
    w.statusBar.SetParts(3, edges);
    w.statusBar.SetPartText("Ready", 0);
    w.statusBar.SetPartText("Rendering", 1);
    w.statusBar.SetPartText("44100 Hz, 16-bit, Stereo", 2);
    w.statusBar.SetProgressPart(1, 160);
    w.statusBar.SetProgress(0.4);
    w.messageBar.Create(&w);
    // The third button is absent (null text, command -1), the close cross gets command 0, and the
    // last argument is style 2.
    w.messageBar.Show("The file was opened read-only.", "Open a copy", kCmdOpen, "Dismiss", kCmdDismiss,
                      nullptr, -1, 0, 2);
    w.isOpen = true;
    LWindow::Show(&w, true);
    LResizable::FitToScreen(&w, &w);

    GtkWidget* barArea = nullptr;
    GtkWidget* statusArea = nullptr;
    // Showing a window under X is asynchronous, so this polls until both bars are mapped and the
    // second button has been given a rectangle. Without that the click point below could be
    // computed from an empty rectangle.
    ASSERT_TRUE(xtest::Await([&] {
        platform::gtk::Sync();
        barArea = platform::gtk::ControlWidget(w.messageBar.BarView());
        statusArea = platform::gtk::ControlWidget(w.statusBar.BarView());
        return barArea && statusArea && gtk_widget_get_mapped(barArea) && gtk_widget_get_mapped(statusArea) &&
               w.messageBar.buttons[1].rect.right > 0;
    }));
    platform::gtk::Sync();
    ASSERT_TRUE(xtest::AwaitRedrawn(gtk_widget_get_toplevel(barArea))) << "the frame was never drawn";
    std::string shot = testfonts::SnapshotPath("bars_frame_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
    auto image = platform::Image::FromFile(shot);
    ASSERT_TRUE(image);

    int bx = 0, by = 0, sx = 0, sy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(barArea, &bx, &by));
    ASSERT_TRUE(xtest::WidgetOrigin(statusArea, &sx, &sy));
    uint8_t rgba[4] = {};
    // Three pixels from the left edge lies clear of the message and buttons, so the plain fill is
    // sampled.
    ASSERT_TRUE(Pixel(*image, bx + 3, by + 10, rgba));
    EXPECT_EQ((std::vector<int>{rgba[0], rgba[1], rgba[2]}), (std::vector<int>{230, 69, 69}))
        << "style 2 is red";
    // The theme decides the expected grey, so the test passes under a dark or a light desktop.
    const int grey = w.darkTheme ? 0x30 : 0xC8;
    ASSERT_TRUE(Pixel(*image, sx + 3, sy + 15, rgba));
    EXPECT_EQ((std::vector<int>{rgba[0], rgba[1], rgba[2]}), (std::vector<int>{grey, grey, grey}));
    platform::View* progress = LControl::Find(w.view.get(), kStatusBarProgressId);
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->IsHiddenOrHasHiddenAncestor());

    // The first button, clicked by a person.
    const LRectangle r = w.messageBar.buttons[0].rect;
    // Commands logged while the frame was opening are dropped, so the wait below can only end on
    // one sent after this point.
    w.commands.clear();
    // Button rectangles are relative to the bar, so the bar's origin is added to reach the
    // button's centre.
    input.Click(bx + (r.left + r.right) / 2, by + (r.top + r.bottom) / 2);
    ASSERT_TRUE(xtest::Await([&] { return !w.commands.empty(); }));
    xtest::RunFor(200); // fixed wait: no second command may follow
    EXPECT_EQ(std::count(w.commands.begin(), w.commands.end(), kCmdOpen), 1);
    EXPECT_EQ(std::count(w.commands.begin(), w.commands.end(), kCmdDismiss), 0);
    EXPECT_FALSE(w.messageBar.IsShown());
    EXPECT_TRUE(w.messageBar.BarView()->IsHidden());
    // The frame took the bar's room back: the content reaches the status bar.
    int W, H;
    w.GetSize(&W, &H);
    EXPECT_DOUBLE_EQ(w.statusBar.BarView()->Frame().MaxY(), H);
}

} // namespace
