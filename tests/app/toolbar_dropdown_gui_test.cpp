// The tool bar's drop-down buttons pressed with real X input in the real
// program: each maps its menu within a second just under the button as it is
// drawn (its hover frame, found by the pixels the pointer changes), its left
// edge at the button's left, or just above the button when it does not fit
// below; the button's label stays in sight, where the words of the menu's
// rows can be read, and Escape takes the menu away.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/main_window_on_display_helper.h"

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using onscreen::TopWindow;
using onscreen::Word;

struct DropDownCase
{
    const char* tab;    // the tool bar tab the button is on
    const char* button; // the word under the button
    const char* row;    // a word of one of its menu's rows
};

struct Frame
{
    int left = 0, top = 0, right = 0, bottom = 0; // last column and row inclusive
};

// The button's frame as the pointer over it draws it: the box of the pixels
// that change in the button row when the pointer comes from the tab row.
bool HoverFrame(onscreen::MainWindowSession& session, const Word& label, int rowTop, Frame* out)
{
    const int x0 = label.x - 90, x1 = label.x + label.width + 90;
    const int y0 = rowTop, y1 = label.y + label.height + 10;
    session.input.MoveTo(session.main.x + session.main.width - 40, rowTop - 12);
    std::vector<std::array<int, 3>> before;
    // The row settles without the pointer (a hover look may still be going).
    std::string last;
    onscreen::Within(3000, [&] {
        onscreen::Shot shot;
        std::string now;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const auto p = shot.At(x, y);
                now.append({char(p[0]), char(p[1]), char(p[2])});
            }
        const bool same = now == last;
        last = std::move(now);
        return same;
    });
    session.input.MoveTo(label.CentreX(), label.y - 24);
    return onscreen::Within(3000, [&] {
        onscreen::Shot shot;
        Frame f{x1, y1, x0, y0};
        bool changed = false;
        size_t i = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x, i += 3) {
                const auto p = shot.At(x, y);
                if (p[0] == (unsigned char)last[i] && p[1] == (unsigned char)last[i + 1] &&
                    p[2] == (unsigned char)last[i + 2])
                    continue;
                changed = true;
                f.left = std::min(f.left, x), f.right = std::max(f.right, x);
                f.top = std::min(f.top, y), f.bottom = std::max(f.bottom, y);
            }
        // A frame taller than the label and wider than its words.
        if (!changed || f.bottom - f.top < 30 || f.right - f.left < label.width)
            return false;
        *out = f;
        return true;
    });
}

TEST(ToolbarDropDownGui, EachMenuDropsUnderItsButton)
{
    onscreen::MainWindowSession session;
    std::string why;
    if (!onscreen::XDisplay())
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(session.Prepare(&why)) << why;
    ASSERT_TRUE(session.Start(&why)) << why;
    const TopWindow& main = session.main;

    const DropDownCase cases[] = {
        {"Home", "Join", "Batch"},       {"Home", "Split", "Split"},      {"Home", "Mix", "File"},
        {"Home", "Silence", "Insert"},   {"Home", "Volume", "Amplify"},   {"Edit", "Trim", "Trim"},
        {"Edit", "Cleanup", "Noise"},    {"Edit", "Insert", "beginning"}, {"Edit", "Regions", "region"},
        {"Edit", "Bookmarks", "bookmark"}, {"Levels", "Normalize", "Normalize"}, {"Effects", "Basic", "Fantasy"},
        {"Effects", "Popular", "Automatic"}, {"Effects", "Pro", "Noise"},   {"Effects", "Speed", "Pitch"},
        {"Effects", "Voice", "Speed"},   {"Effects", "Effects", "Vocal"},
        {"Help", "Wizard", "Playback"},
    };
    for (const DropDownCase& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " > " + c.button);
        // The tab row is the line of "Home" (the menu bar above it has an "Effects" too).
        Word home, tab, button;
        ASSERT_TRUE(session.AwaitWord("Home", main.x, main.y, main.width / 2, 120, &home)) << "no tab row";
        ASSERT_TRUE(session.AwaitWord(c.tab, main.x, home.y - 4, main.width, home.height + 8, &tab)) << "no tab";
        session.input.Click(tab.CentreX(), tab.CentreY());
        const int rowTop = tab.y + tab.height + 2;
        std::vector<Word> labels;
        const bool found = onscreen::Within(20000, [&] {
            labels = session.Read(main.x, rowTop, main.width, 160);
            const Word* w = onscreen::FindWord(labels, c.button);
            if (w)
                button = *w;
            return w != nullptr;
        });
        if (!found)
            session.Snap(std::string("toolbar_dropdown_no_") + c.tab + "_" + c.button);
        ASSERT_TRUE(found) << "no button";
        Frame frame;
        ASSERT_TRUE(HoverFrame(session, button, rowTop, &frame)) << "no hover frame on the button";
        // A press on the button's arrow, right of its picture above the label.
        const int px = button.CentreX() + 17, py = button.y - 14;
        const std::set<unsigned long> before = onscreen::MainWindowSession::WindowIds();
        session.input.MoveTo(px, py);
        session.input.Button(1, true);
        session.input.Button(1, false);
        TopWindow menu;
        ASSERT_TRUE(onscreen::MainWindowSession::AwaitNewWindow(before, 20000, &menu)) << "no menu";
        session.Snap(std::string("toolbar_dropdown_") + c.tab + "_" + c.button);
        const bool below = std::abs(menu.y - (frame.bottom + 1)) <= 2;
        const bool above = std::abs(menu.y + menu.height - frame.top) <= 2;
        EXPECT_TRUE(below || above) << "menu at y " << menu.y << ".." << menu.y + menu.height << ", button at y "
                                    << frame.top << ".." << frame.bottom;
        EXPECT_LE(std::abs(menu.x - frame.left), 2) << "menu at x " << menu.x << ", button at x " << frame.left;
        const bool labelCovered = menu.x < button.x + button.width && button.x < menu.x + menu.width &&
                                  menu.y < button.y + button.height && button.y < menu.y + menu.height;
        EXPECT_FALSE(labelCovered) << "the menu lies over the button's label";
        Word still;
        EXPECT_TRUE(session.AwaitWord(c.button, button.x - 4, button.y - 4, button.width + 8, button.height + 8,
                                      &still, 5000))
            << "the label is not to be read with the menu open";
        Word row;
        EXPECT_TRUE(session.AwaitWord(c.row, menu.x, menu.y, menu.width, menu.height, &row, 5000))
            << "no row \"" << c.row << "\" in the menu";
        session.input.Tap(XK_Escape);
        EXPECT_TRUE(onscreen::MainWindowSession::AwaitGone(menu.id, 3000)) << "Escape left the menu";
    }
}

} // namespace
