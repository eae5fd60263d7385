// Help while the batch converter's wizard runs, in the real program: the
// wizard opened from the tool bar's "Batch" button (XTest), F1 pressed in it
// hands the stand-in xdg-open the batch page, and nothing else.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/main_window_on_display_helper.h"

#include <X11/keysym.h>

#include <sstream>
#include <string>

namespace {

using onscreen::TopWindow;
using onscreen::Word;

// The lines the stand-in was given that name the help page of topic.
int HelpPageLines(const std::string& opened, const std::string& topic)
{
    int n = 0;
    std::istringstream lines(opened);
    for (std::string line; std::getline(lines, line);)
        n += line.find("/" + topic + ".html") != std::string::npos ? 1 : 0;
    return n;
}

TEST(BatchWizardHelpGui, F1InTheWizardOpensTheBatchPage)
{
    onscreen::MainWindowSession session;
    std::string why;
    if (!onscreen::XDisplay())
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(session.Prepare(&why)) << why;
    ASSERT_TRUE(session.Start(&why)) << why;

    ASSERT_TRUE(session.PressHomeButton("Batch", &why)) << why;
    TopWindow wizard;
    ASSERT_TRUE(onscreen::Within(20000, [&] { return session.program->FindWindow("Batch Converter", &wizard); }))
        << "no \"Batch Converter\" window";
    ASSERT_TRUE(onscreen::AwaitSettled(wizard)) << "the wizard was not drawn";
    session.Snap("batch_wizard");
    const int before = HelpPageLines(session.Opened(), "batch");

    onscreen::Focus(wizard);
    session.input.MoveTo(wizard.x + wizard.width / 2, wizard.y + wizard.height / 2);
    session.input.Tap(XK_F1);
    EXPECT_TRUE(onscreen::Within(10000, [&] { return HelpPageLines(session.Opened(), "batch") > before; }))
        << "F1 in the wizard opened no batch page; the stand-in was given:\n"
        << session.Opened();
    EXPECT_EQ(HelpPageLines(session.Opened(), "index"), 0) << "F1 opened the general help page";
    EXPECT_TRUE(session.program->FindWindow("Batch Converter", &wizard)) << "the wizard went with F1";

    session.input.Tap(XK_Escape);
    EXPECT_TRUE(onscreen::MainWindowSession::AwaitGone(wizard.id, 10000)) << "Escape left the wizard";
}

} // namespace
