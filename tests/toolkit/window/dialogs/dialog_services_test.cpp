/*
 * Checks the small helpers around dialogs: one-button message boxes, OK and Cancel creation, tests
 * for whether a window still exists, reading a title, and wizard button layout. Message boxes are
 * answered by a presenter callback that records what it was given, so no user is needed. The
 * validity tests close windows from posted work or a timer, because the helpers under test run the
 * event loop themselves. Controls are looked up by command id in the window's view after the
 * helper has made them.
 */
#include "toolkit/window/dialogs/dialog_services.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/controls.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DialogServices : public ToolkitUi
{
};

TEST_F(DialogServices, ThreeMessageBoxesWithOneOkButton)
{
    RecordingWindow w;
    w.Open();
    struct Shown
    {
        std::string message, detail;
        std::vector<std::string> buttons;
        unsigned style;
    };
    std::vector<Shown> shown;
    // Answers with the first button at once, so each call below returns. It writes to shown by
    // reference and is taken out again before the results are read.
    platform::SetAlertPresenter([&](platform::Alert& a) {
        shown.push_back({a.messageText, a.informativeText, a.buttons, a.style});
        a.Respond(platform::kAlertFirstButton);
    });
    const std::string longDetail(2000, 'd');
    // The detail comes before the heading in the arguments. The 300-character heading is cut to
    // 259 bytes, while the detail of 2000 stays whole.
    ShowCriticalMessage(w.view.get(), longDetail.c_str(), std::string(300, 'h').c_str());
    ShowWarningMessage(w.view.get(), "Check the cable.", "No input");
    // A null view and an empty detail are both accepted.
    ShowInfoMessage(nullptr, "", "Done");
    platform::SetAlertPresenter(nullptr);
    // ASSERT, because the checks below index three entries.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].message, std::string(259, 'h'));
    EXPECT_EQ(shown[0].detail, longDetail) << "the detail is not cut";
    struct Case
    {
        std::string message;
        unsigned style;
    } cases[] = {{std::string(259, 'h'), 2}, {"No input", 0}, {"Done", 1}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[i].message, cases[i].message);
        EXPECT_EQ(shown[i].style, cases[i].style);
        EXPECT_EQ(shown[i].buttons, std::vector<std::string>{"OK"});
    }
}

TEST_F(DialogServices, OkAndCancelPairWithTheirKeys)
{
    // The cast gives both list elements the same type, without which the loop's list would not
    // compile. Null stands for the plain variant with its default caption OK.
    for (const char* caption : {static_cast<const char*>(nullptr), "Apply"}) {
        RecordingWindow w;
        w.Open();
        if (caption)
            AddOkCancelWithText(&w, caption);
        else
            AddOkCancel(&w);
        auto* ok = dynamic_cast<platform::Button*>(LControl::Find(w.view.get(), kCmdOK));
        auto* cancel = dynamic_cast<platform::Button*>(LControl::Find(w.view.get(), kCmdCancel));
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(ok->title, caption ? caption : "OK");
        EXPECT_EQ(cancel->title, "Cancel");
        // A carriage return is the Return key and 0x1b is Escape.
        EXPECT_EQ(ok->keyEquivalent, "\r");
        EXPECT_EQ(cancel->keyEquivalent, "\x1b");
    }
}

TEST_F(DialogServices, ValidityBeforeAndAfterTheWindowGoes)
{
    RecordingWindow w;
    w.Open();
    EXPECT_TRUE(IsViewWindowValid(w.view.get()));
    EXPECT_FALSE(IsViewWindowValid(nullptr));
    // Pumping alone must not make an open window count as gone.
    EXPECT_FALSE(PumpAndIsGone(&w));

    // Closed by posted work: pumping runs it first.
    platform::RunLoop::Post([&] { w.DestroyWindow(); });
    EXPECT_TRUE(PumpAndIsGone(&w));
    // Destruction has cleared w.view, so this asks about a null view again.
    EXPECT_FALSE(IsViewWindowValid(w.view.get()));

    // A window that closes while waiting ends the wait early; one that stays
    // is still valid after the second.
    RecordingWindow later;
    later.Open();
    auto timer = platform::RunLoop::AddTimer(50, [&] { later.DestroyWindow(); });
    // The timer fires inside the wait, which is what destroys the window while IsStillValid is
    // looking at it.
    EXPECT_FALSE(IsStillValid(&later));
    (void)timer;
    RecordingWindow stays;
    stays.Open();
    EXPECT_TRUE(IsStillValid(&stays));
}

TEST_F(DialogServices, WindowTitleOnlyForTitledWindows)
{
    RecordingWindow w;
    w.Open();
    w.SetTitle("Normalize");
    // Filled with junk, so a call that wrote nothing would show.
    char title[260] = "junk";
    GetWindowTitle(w.view.get(), title);
    EXPECT_STREQ(title, "Normalize");

    // Only the style changes; the title set above is still stored, so the empty answer comes from
    // the missing title bar.
    w.nsWindow->SetStyle(platform::kStyleBorderless);
    GetWindowTitle(w.view.get(), title);
    EXPECT_STREQ(title, "") << "no title bar, no title";
    GetWindowTitle(nullptr, title);
    EXPECT_STREQ(title, "");
}

} // namespace

namespace {

TEST_F(DialogServices, WizardButtonsAreAtLeastEightCharactersWide)
{
    RecordingWindow w;
    w.Open({100, 100, 600, 400});
    LButton::CreatePushButton(&w, kCmdOK, "Next");
    LButton::CreatePushButton(&w, FourCharCode("Back"), "Back");
    const int eight = int(8 * w.charWidthPixels + 0.5);
    // If a caption were wider than eight characters its own width would decide and the checks
    // below would say nothing about the minimum. ASSERT stops the test in that case.
    ASSERT_LT(LButton::GetIdealWidth(&w, kCmdOK), eight) << "a short caption leaves the minimum in charge";
    ASSERT_LT(LButton::GetIdealWidth(&w, FourCharCode("Back")), eight);
    ASSERT_GT(LButton::GetIdealWidth(&w, kCmdOK), 0);
    // What a push button's rectangle adds to the width it is moved to.
    int x, y, width, height;
    // A throwaway button moved to a known width of 100; whatever GetControlRect reports beyond
    // that is the bezel, which is taken off the real buttons below.
    LButton::CreatePushButton(&w, 4711, "Probe");
    LWindow::MoveControl(&w, 4711, 0, 0, 100, 21);
    GetControlRect(&w, 4711, &x, &y, &width, &height);
    const int bezel = width - 100;
    LWindow::LayoutWizardButtons(&w, 600, 400);
    GetControlRect(&w, kCmdOK, &x, &y, &width, &height);
    EXPECT_EQ(width - bezel, eight);
    GetControlRect(&w, FourCharCode("Back"), &x, &y, &width, &height);
    EXPECT_EQ(width - bezel, eight);
}

} // namespace
