// The tool bar's drop-down buttons pressed with real X input in the real
// program: each maps its menu within a second with its corner at the press
// point (or above it when it does not fit below), where the words of its rows
// can be read, and Escape takes it away.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/main_window_on_display_helper.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <string>

namespace {

using onscreen::TopWindow;
using onscreen::Word;

struct DropDownCase
{
    const char* tab;    // the tool bar tab the button is on
    const char* button; // the word under the button
    const char* row;    // a word of one of its menu's rows
};

TEST(ToolbarDropDownGui, EachMenuMapsAtThePressPoint)
{
    onscreen::MainWindowSession session;
    std::string why;
    if (!onscreen::XDisplay())
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(session.Prepare(&why)) << why;
    ASSERT_TRUE(session.Start(&why)) << why;
    const TopWindow& main = session.main;

    const DropDownCase cases[] = {
        {"Effects", "Speed", "Pitch"},
        {"Home", "Volume", "Amplify"},
        {"Home", "Mix", "File"},
        {"Home", "Silence", "Insert"},
        {"Home", "Join", "Batch"},
    };
    for (const DropDownCase& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " > " + c.button);
        // The tab row is the line of "Home" (the menu bar above it has an "Effects" too).
        Word home, tab, button;
        ASSERT_TRUE(session.AwaitWord("Home", main.x, main.y, main.width / 2, 120, &home)) << "no tab row";
        ASSERT_TRUE(session.AwaitWord(c.tab, main.x, home.y - 4, main.width, home.height + 8, &tab)) << "no tab";
        session.input.Click(tab.CentreX(), tab.CentreY());
        const bool found = session.AwaitWord(c.button, main.x, tab.y + tab.height, main.width, 160, &button);
        if (!found)
            session.Snap(std::string("toolbar_dropdown_no_") + c.button);
        ASSERT_TRUE(found) << "no button";
        // A press on the button's arrow, right of its picture above the label.
        const int px = button.CentreX() + 17, py = button.y - 14;
        const std::set<unsigned long> before = onscreen::MainWindowSession::WindowIds();
        session.input.MoveTo(px, py);
        session.input.Button(1, true);
        session.input.Button(1, false);
        TopWindow menu;
        ASSERT_TRUE(onscreen::MainWindowSession::AwaitNewWindow(before, 1000, &menu)) << "no menu within 1 s";
        session.Snap(std::string("toolbar_dropdown_") + c.button);
        const bool below = std::abs(menu.y - py) <= 4;
        const bool above = std::abs(menu.y + menu.height - py) <= 4;
        EXPECT_TRUE(below || above) << "menu at y " << menu.y << ".." << menu.y + menu.height << ", press at " << py;
        EXPECT_LE(std::abs(menu.x - px), 4) << "menu at x " << menu.x << ", press at " << px;
        Word row;
        EXPECT_TRUE(session.AwaitWord(c.row, menu.x, menu.y, menu.width, menu.height, &row, 5000))
            << "no row \"" << c.row << "\" in the menu";
        session.input.Tap(XK_Escape);
        EXPECT_TRUE(onscreen::MainWindowSession::AwaitGone(menu.id, 3000)) << "Escape left the menu";
    }
}

} // namespace
