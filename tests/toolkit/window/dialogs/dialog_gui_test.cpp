// Under X (xvfb-run): a dialog built from a dialog record, the progress
// window and a message box appear as real GTK windows, are photographed into
// the build folder and answered by pressing their buttons through GTK.

#include "platform/runloop/run_loop.h"
#include "platform/ui/controls.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// Fonts and screen size are fixed before GTK starts, so the pictures do not depend on the
// machine's settings. Without an X display the test bodies are skipped, but TearDown still runs,
// so Stop is also called after a failed Start.
class DialogGuiSmoke : public testing::Test
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1024, 768}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
    }
    void TearDown() override { platform::gtk::Stop(); }
};

constexpr int32_t kIntroText = 201, kLevelText = 202, kLevelBar = 203;

// Build function stored in the record and called for each dialog made from it. The cast holds
// because the record is run only by PhotographedDialog, which derives from LLayoutWindow. Position
// and create flag are not used.
void BuildNormalizeDialog(LWindow* window, int, int, bool)
{
    auto* dialog = static_cast<LLayoutWindow*>(window);
    LTextStatic::CreateStyled(window, kIntroText,
                              "Normalize the selection so that its peak reaches the level.", {});
    LTextStatic::CreateStyled(window, kLevelText, "Peak level: -1.0 dB", {});
    LProgressBar::Create(window, kLevelBar);
    LProgressBar::SetValue(window, kLevelBar, 0.6);
    LSeparator::Create(window, kDialogSeparatorId);
    AddOkCancelHelpButtons(window, "Normalize");
    // Adding 0.5 before the cut to int rounds to the nearest pixel. With a cell of 8 x 17 pixels
    // the margin is int(16.5) = 16 and the line int(21.41) = 21. The bar's height below is cut
    // without rounding: 0.7 x 21 = 14.7 gives 14.
    int margin = int(2 * window->charWidthPixels + 0.5), line = int(1.23 * window->charHeightPixels + 0.5);
    LGUILayoutTable* inner = dialog->rootTable.ResetWithMargins(margin, margin, margin, 0);
    inner->BeginRow();
    inner->AddControl(kIntroText, 400, line, 100, 0);
    inner->EndRow();
    inner->BeginRow();
    inner->AddControl(kLevelText, 200, line, 100, 0);
    inner->EndRow();
    inner->BeginRow();
    inner->AddControl(kLevelBar, 200, int(0.7 * line), 100, 0);
    inner->EndRow();
}

// Inside its modal loop the dialog photographs itself and presses a button
// through GTK.
struct PhotographedDialog : LLayoutWindow
{
    std::string shot;
    int32_t press = kCmdOK;
    bool pressed = false;
    // Ends the dialog in one of three ways: the close box if closeBox is set, else Escape if
    // escape is set, else a click on the button whose id is in press. The result in pressed tells
    // a failed GTK action apart from a dialog that ended for another reason.
    void OnReady() override
    {
        // GTK has to catch up first, or the picture and the click could come before the window is
        // drawn.
        platform::gtk::Sync();
        // An empty path means no picture, so only the first of the four dialogs is saved.
        if (!shot.empty()) {
            EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        }
        if (closeBox) {
            pressed = platform::gtk::CloseWindow(nsWindow.get());
            return;
        }
        if (escape) {
            pressed = platform::gtk::PressEscape(nsWindow.get());
            return;
        }
        auto* button = dynamic_cast<platform::Button*>(LControl::Find(view.get(), press));
        ASSERT_NE(button, nullptr);
        pressed = platform::gtk::ClickButton(button);
    }
    bool closeBox = false, escape = false;
};

TEST_F(DialogGuiSmoke, DialogFromARecordShowsAndAnswersItsButtons)
{
    // One record serves all four runs; each dialog object builds its own controls from it.
    LDialogGenData record;
    SetDialogGenData(&record, 460, 150, "Normalize", true, BuildNormalizeDialog);

    PhotographedDialog normalize;
    normalize.shot = testfonts::SnapshotPath("dialog_record_gui.png");
    EXPECT_TRUE(normalize.RunDialog(nullptr, record)) << "the GTK press on Normalize ends with OK";
    EXPECT_TRUE(normalize.pressed);
    EXPECT_FALSE(normalize.IsAlive());
    // Only the size is checked, as a sign that a real picture was written; its content is not
    // compared.
    EXPECT_GT(std::filesystem::file_size(normalize.shot), 1000u);

    PhotographedDialog cancelled;
    cancelled.press = kCmdCancel;
    EXPECT_FALSE(cancelled.RunDialog(nullptr, record));
    EXPECT_TRUE(cancelled.pressed);

    PhotographedDialog closed;
    closed.closeBox = true;
    EXPECT_FALSE(closed.RunDialog(nullptr, record)) << "the GTK close box";
    EXPECT_TRUE(closed.pressed);
    EXPECT_FALSE(closed.IsAlive());

    PhotographedDialog escaped;
    escaped.escape = true;
    EXPECT_FALSE(escaped.RunDialog(nullptr, record)) << "Escape in the GTK window";
    EXPECT_TRUE(escaped.pressed);
}

// A task that photographs its own progress window, clicks Cancel in it and then waits to be told.
struct ScreenshotTask : LTaskWorker
{
    std::string shot;
    int stepsAfterClick = 0;
    bool clicked = false;
    ScreenshotTask() : LTaskWorker(nullptr, "Saving Recording", 0) {}
    void Run() override
    {
        // The second argument picks the status line, 0 for the first and 1 for the second.
        SetStatusText("Writing \"Interview.wav\"", 0);
        SetStatusText("12 of 40 seconds", 1);
        SetProgress(0.3);
        platform::gtk::Sync();
        shot = testfonts::SnapshotPath("progress_window_gui.png");
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        auto* cancel = dynamic_cast<platform::Button*>(LControl::Find(view.get(), kCmdCancel));
        ASSERT_NE(cancel, nullptr);
        clicked = platform::gtk::ClickButton(cancel);
        // The click shows up only through IsCancelled. The limit of 1000 polls ends the loop if it
        // never does, and the test then fails on the count and does not hang.
        while (!IsCancelled() && stepsAfterClick < 1000)
            ++stepsAfterClick;
    }
};

TEST_F(DialogGuiSmoke, ProgressWindowShowsAndItsCancelButtonStopsTheTask)
{
    ScreenshotTask task;
    task.RunWithProgress(nullptr);
    EXPECT_TRUE(task.clicked);
    EXPECT_LT(task.stepsAfterClick, 1000) << "the GTK click reached the task";
    EXPECT_GT(std::filesystem::file_size(task.shot), 1000u);
}

TEST_F(DialogGuiSmoke, MessageBoxIsAGtkDialogAnsweredByItsButtons)
{
    std::string shot = testfonts::SnapshotPath("message_box_gui.png");
    bool answered = false;
    // Show does not return until the box is answered, so the answer comes from a timer that fires
    // while it waits. The lambda uses shot and answered by reference, and both outlive the call to
    // Show.
    platform::RunLoop::AddTimer(50, [&] {
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        answered = platform::gtk::RespondToAlert(1);
    });
    LMessageBox box(nullptr, "The file \"Interview.wav\" has unsaved changes.", "Save changes?");
    strcpy(box.button1, "Save");
    strcpy(box.button2, "Cancel");
    strcpy(box.button3, "Don't Save");
    box.showSuppression = true;
    strcpy(box.suppressionText, "Do not ask again");
    // GTK is given the button's index from 0 and Show answers counting from 1, so index 1, the
    // Cancel button, comes back as 2.
    EXPECT_EQ(box.Show(), 2);
    EXPECT_TRUE(answered);
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
}

} // namespace
