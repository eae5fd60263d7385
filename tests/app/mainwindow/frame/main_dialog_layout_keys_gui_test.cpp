// Under X at 1920 x 1080: the main window with a file open lays out its
// status bar parts and the bottom band where the layout rules put them
// (edges and places worked out here from the window's own character unit,
// scale and the measured label widths), and a real Ctrl+Shift+A typed
// through the X test extension selects all of the open file. Photographed
// into the build folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/input_handled.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

TEST(MainDialogLayoutKeysGui, StatusPartsAndBandSitWhereTheRulesPutThemAndCtrlShiftASelectsAll)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string sandbox = MakeGuiSandbox("klangor-layout-keys-gui");
    ASSERT_FALSE(sandbox.empty());
    MarkInstalledAndCurrent();
    WriteSettingString(kSettingsCurrentUser, "MainWindow", "Width", "1900");
    WriteSettingString(kSettingsCurrentUser, "MainWindow", "Height", "1000");
    const std::string wav = sandbox + "/stereo.wav";
    ASSERT_EQ(system(("sox -n -r 8000 -c 2 -b 16 '" + wav + "' synth 2 sine 440 sine 660").c_str()), 0);
    platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
    ASSERT_TRUE(StartGuiProgram());
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    {
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr) << "the main window did not come up";
        ASSERT_TRUE(window->filesFacet.OpenFile(wav.c_str()));
        ASSERT_TRUE(xtest::Await([&] { return window->Documents().GetActiveFileWindow() != nullptr; }));
        ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }) && xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get()))) << "the opened file was never drawn";
        int W = 0, H = 0;
        window->GetSize(&W, &H);
        window->LayoutFrame(W, H);
        platform::gtk::Sync();

        // The status bar's edges from c.
        const double c = window->charWidthPixels;
        const double s = GetBackingScaleFactor(window->view.get());
        const int e1 = int(45 * c + 0.5), e2 = e1 + int(28 * c + 0.5), e3 = e2 + int(18 * c + 0.5),
                  e4 = e3 + int(26 * c + 0.5), e5 = W - int(27.5 * c + 0.5);
        const int want[5] = {e1, e2, e3, e4, e5};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(window->statusBar.Part(i)->rightEdge, want[i]) << "edge " << i + 1;
        platform::View* statusView = window->statusBar.BarView();
        ASSERT_NE(statusView, nullptr);
        EXPECT_FALSE(statusView->IsHidden());

        // The band: 52 s tall above the status bar, its controls left to right.
        const int m = int(4 * s), h = int(52 * s) - 2 * m;
        const int n = int(window->refreshFacet.playerPanel->created.size());
        ASSERT_GT(n, 0);
        platform::View* root = window->view.get();
        platform::View* panel = LControl::Find(root, 11005);
        platform::View* quad = LControl::Find(root, 11003);
        platform::View* cursor = LControl::Find(root, 11002);
        platform::View* meter = LControl::Find(root, 11004);
        ASSERT_TRUE(panel && quad && cursor && meter);
        const double bandTop = statusView->Frame().y - int(52 * s) / s;
        EXPECT_DOUBLE_EQ(panel->Frame().x, m / s);
        EXPECT_DOUBLE_EQ(panel->Frame().y, bandTop + m / s);
        EXPECT_DOUBLE_EQ(panel->Frame().width, (n * h + (n - 1) * m) / s);
        auto label = [](const char* text) { return LControl::MeasureLabelTextWidth(text); };
        const int quadWidth = 2 * label("000:00:00.000") + std::max(label("Start:"), label("End:")) +
                              std::max(label("Sel Length:"), label("File Length:")) + 4 * int(1.25 * c + 0.5);
        ASSERT_GT(W, int(140 * c + 0.5)) << "wide enough for the selection times";
        EXPECT_FALSE(quad->IsHidden());
        EXPECT_DOUBLE_EQ(quad->Frame().x, (2 * m + n * h + (n - 1) * m) / s);
        EXPECT_DOUBLE_EQ(quad->Frame().width, quadWidth / s);
        EXPECT_DOUBLE_EQ(cursor->Frame().x, quad->Frame().MaxX() + m / s);
        EXPECT_DOUBLE_EQ(cursor->Frame().width, int(186 * s) / s);
        EXPECT_FALSE(meter->IsHidden());
        EXPECT_NEAR(meter->Frame().MaxX(), (W - m) / s, 0.5);
        EXPECT_LE(window->documentArea.y + window->documentArea.height, bandTop + 0.5);

        // Ctrl+Shift+A (Command is Ctrl here) selects all of the file.
        KRFileWindow* file = window->Documents().GetActiveFileWindow();
        KREditDocument* d = file->Document();
        SelectionRange none;
        file->SetSelection(none, kSourceOther);
        int sx = 0, sy = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(platform::gtk::ControlWidget(statusView), &sx, &sy));
        input.Click(sx + e2 + 5, sy + 5); // the window takes the keys
        ASSERT_TRUE(xtest::AwaitInputHandled() && xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; })) << "the click was never handled";
        input.Tap('a', true, true);
        ASSERT_TRUE(xtest::Await([&] { return window->frameFacet.allFilesSelected; }));
        EXPECT_EQ(d->selectionStart, 0);
        EXPECT_EQ(d->selectionEnd, 16000);

        root->SetNeedsDisplay(true);
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get())));
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_layout_keys_gui.png").c_str()));
        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
    platform::SetAlertPresenter(nullptr);
    (void)system(("rm -rf '" + sandbox + "'").c_str());
}

} // namespace
