// Under X: the main window's four-field time display with a file open. Real
// pointer motion over the start value gives the I-beam and "Set Start Time";
// a real click opens the time pop-up, the start typed into it with real keys
// comes back as event 403 and moves the file's selection and cursor.
// Photographed into the build folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/time_entry_popup.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/cursor.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/controls.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t kTimeQuadView = 11003;

// A field of the open time pop-up, or null.
platform::View* PopupField(int32_t id)
{
    for (platform::Window* w : platform::Application::Shared().Windows())
        if (w && w->ContentView())
            if (platform::View* field = LControl::Find(w->ContentView(), id))
                return field;
    return nullptr;
}

TEST(MainDialogEventsGui, TypingAStartTimeInThePopupMovesTheSelection)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string sandbox = MakeGuiSandbox("klangor-events-gui");
    ASSERT_FALSE(sandbox.empty());
    MarkInstalledAndCurrent();
    const std::string wav = sandbox + "/two.wav";
    ASSERT_EQ(system(("sox -n -r 8000 -c 1 -b 16 '" + wav + "' synth 2 sine 440").c_str()), 0);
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
        KRFileWindow* file = window->Documents().GetActiveFileWindow();
        KREditDocument* d = file->Document();
        // The whole file selected, the cursor at 0.
        SelectionRange all;
        all.end = 16000;
        file->SetSelection(all, kSourceOther);
        file->SetCursorPosition(0, kSourceOther);
        window->eventsFacet.UpdateSelectionStatus(false);
        window->eventsFacet.UpdateFileLengthStatus();
        ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }) && xtest::AwaitRedrawn(platform::gtk::WindowWidget(window->nsWindow.get())))
            << "the status was never drawn";

        KREditableSndTimeQuad& quad = window->eventsFacet.timeQuad;
        ASSERT_TRUE(quad.enabled);
        EXPECT_EQ(quad.valueD, "0:00:02.000");
        ASSERT_GT(quad.startArea.right, quad.startArea.left) << "the display was never painted";
        platform::View* host = LControl::Find(window->view.get(), kTimeQuadView);
        ASSERT_NE(host, nullptr);
        GtkWidget* widget = platform::gtk::ControlWidget(host);
        ASSERT_NE(widget, nullptr);
        int qx = 0, qy = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(widget, &qx, &qy));
        const int sx = qx + (quad.startArea.left + quad.startArea.right) / 2;
        const int sy = qy + (quad.startArea.top + quad.startArea.bottom) / 2;

        // Over the start value: the I-beam and its tip.
        input.MoveTo(sx - 3, sy);
        input.MoveTo(sx, sy);
        ASSERT_TRUE(xtest::Await([&] { return quad.overStart; }));
        EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::IBeam);
        EXPECT_EQ(host->ToolTip(), "Set Start Time");

        // Click, then type 1 s 250 ms with Return after each field (a file
        // under a minute leaves only seconds and milliseconds open).
        auto clearAndType = [&](const char* digits) {
            input.Tap(0xff57); // End
            for (int i = 0; i < 4; ++i)
                input.Tap(0xff08); // BackSpace
            input.Type(digits);
        };
        bool popupSeen = false;
        std::vector<std::function<void()>> steps = {
            [&] { input.Click(sx, sy); },
            [&] {
                platform::View* seconds = PopupField(kTimeEntrySeconds);
                popupSeen = seconds != nullptr;
                int fx = 0, fy = 0;
                if (GtkWidget* field = seconds ? platform::gtk::ControlWidget(seconds) : nullptr;
                    field && xtest::WidgetOrigin(field, &fx, &fy))
                    input.Click(fx + 5, fy + 5);
            },
            [&] { clearAndType("1"); },
            [&] { input.Tap(0xff0d); },
            [&] { clearAndType("250"); },
            [&] {
                platform::gtk::SaveScreenshot(testfonts::SnapshotPath("time_quad_popup_gui.png").c_str());
                input.Tap(0xff0d);
            },
        };
        size_t next = 0;
        platform::RunLoop::Id timer{};
        std::function<void()> tick = [&] {
            if (next < steps.size()) {
                steps[next++]();
                timer = platform::RunLoop::AddTimer(300, tick);
            }
        };
        timer = platform::RunLoop::AddTimer(300, tick);
        const bool moved = xtest::Await([&] { return d->selectionStart != 0; }, 15000);
        platform::RunLoop::Cancel(timer);
        EXPECT_TRUE(popupSeen) << "the pop-up did not open";
        ASSERT_TRUE(moved) << "the typed start did not reach the file";
        // 1.250 s at 8 kHz: the frame in the middle of that millisecond.
        EXPECT_EQ(d->selectionStart, 10004);
        EXPECT_EQ(d->selectionEnd, 16000);
        EXPECT_EQ(d->cursor, 10004) << "a start past the cursor takes it along";
        // The status follows the file's selection as it is told.
        xtest::Await([&] { return quad.text == "0:00:01.250"; });
        EXPECT_EQ(quad.text, "0:00:01.250");
        EXPECT_EQ(quad.valueC, "0:00:00.750");
        EXPECT_EQ(window->eventsFacet.timeDisplay.text, "0:00:01.250");
        platform::gtk::SaveScreenshot(testfonts::SnapshotPath("time_quad_applied_gui.png").c_str());
        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
    platform::SetAlertPresenter(nullptr);
    (void)system(("rm -rf '" + sandbox + "'").c_str());
}

} // namespace
