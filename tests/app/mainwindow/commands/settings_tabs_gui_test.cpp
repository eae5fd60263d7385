// The settings window's tabs in the real program, opened from the tool bar's
// "Settings" button (XTest): every tab's words keep at least 4.5:1 contrast
// (WCAG 2: relative luminance of sRGB) against their face, plain and with
// the pointer over the tab, as the screen shows them.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/main_window_on_display_helper.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using onscreen::TopWindow;
using onscreen::Word;

double Channel(int c)
{
    const double s = c / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double Luminance(const std::array<int, 3>& p)
{
    return 0.2126 * Channel(p[0]) + 0.7152 * Channel(p[1]) + 0.0722 * Channel(p[2]);
}

// The contrast of a word against its face: the face is the commonest colour
// in the word's box, the word's colour the one that differs most.
double WordContrast(const onscreen::Shot& shot, const Word& w)
{
    std::map<std::array<int, 3>, int> counts;
    // Inside the word's box only: a border beside it is no part of it.
    for (int y = w.y; y < w.y + w.height; ++y)
        for (int x = w.x; x < w.x + w.width; ++x)
            ++counts[shot.At(x, y)];
    std::array<int, 3> face{};
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most)
            most = n, face = colour;
    const double lf = Luminance(face);
    double best = 1;
    for (const auto& [colour, n] : counts) {
        const double l = Luminance(colour);
        best = std::max(best, (std::max(l, lf) + 0.05) / (std::min(l, lf) + 0.05));
    }
    return best;
}

TEST(SettingsTabsGui, EveryTabKeepsItsContrastPlainAndHovered)
{
    onscreen::MainWindowSession session;
    std::string why;
    if (!onscreen::XDisplay())
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(session.Prepare(&why)) << why;
    ASSERT_TRUE(session.Start(&why)) << why;

    ASSERT_TRUE(session.PressHomeButton("Settings", &why)) << why;
    TopWindow window;
    ASSERT_TRUE(onscreen::Within(20000, [&] {
        for (const TopWindow& w : session.Others())
            if (w.width > 300 && w.height > 200) {
                window = w;
                return true;
            }
        return false;
    })) << "no settings window";
    ASSERT_TRUE(onscreen::AwaitSettled(window)) << "the settings window was not drawn";
    session.Snap("settings_tabs");

    // The tab row: the top line of words in the window holding "General".
    std::vector<Word> tabs;
    ASSERT_TRUE(onscreen::Within(20000, [&] {
        const std::vector<Word> words = session.Read(window.x, window.y, window.width, 90);
        const Word* general = onscreen::FindWord(words, "General");
        tabs.clear();
        if (general)
            for (const Word& w : words)
                // Tab names, not the row's scroll arrows read as letters.
                if (std::abs(w.CentreY() - general->CentreY()) <= 4 && w.text.size() >= 3 &&
                    std::all_of(w.text.begin(), w.text.end(), [](char c) { return std::isalpha((unsigned char)c); }))
                    tabs.push_back(w);
        return tabs.size() >= 3;
    })) << "no tab row with \"General\"";

    // Plain, with the pointer away from the tabs.
    session.input.MoveTo(window.x + window.width / 2, window.y + window.height - 10);
    {
        onscreen::Shot shot;
        for (const Word& tab : tabs)
            EXPECT_GE(WordContrast(shot, tab), 4.5) << "tab \"" << tab.text << "\", plain";
    }
    for (const Word& tab : tabs) {
        SCOPED_TRACE("tab " + tab.text);
        const onscreen::Shot before;
        const double plain = WordContrast(before, tab);
        session.input.MoveTo(tab.CentreX(), tab.CentreY());
        // The hover look comes when GTK has the motion; a tab already drawn
        // as chosen may not change at all.
        onscreen::Within(2000, [&] {
            onscreen::Shot now;
            for (int y = tab.y - 2; y < tab.y + tab.height + 2; ++y)
                for (int x = tab.x - 6; x < tab.x + tab.width + 6; ++x)
                    if (now.At(x, y) != before.At(x, y))
                        return true;
            return false;
        });
        const onscreen::Shot hovered;
        const double ratio = WordContrast(hovered, tab);
        if (ratio < 4.5)
            session.Snap("settings_tab_hovered_" + tab.text);
        EXPECT_GE(ratio, 4.5) << "hovered (plain " << plain << ")";
    }
}

} // namespace
