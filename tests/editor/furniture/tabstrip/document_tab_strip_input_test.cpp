// The tab strip's pointer input through injected headless events: inclusive
// hit tests, the commands its owner receives and the state set before them,
// tool tips, the new-tab button with Command held, the drag threshold, right
// clicks, the middle button and losing the focus.

#include "tests/editor/furniture/tabstrip/tab_strip_helper.h"

#include "platform/ui/view.h"
#include "toolkit/window/menus/menu.h"

#include <string>

namespace {

namespace hl = platform::headless;

// Three 200-pixel tabs on a 1000-pixel strip span 15..215, 215..415 and 415..615. Tab(i) counts
// from 0 while keys start at 1, so key 2, the one with the tool tip, is Tab(1).
class TabStripInput : public TabStripUi
{
protected:
    void SetUp() override
    {
        TabStripUi::SetUp();
        Add(1, "one.wav");
        Add(2, "two.wav");
        Add(3, "three.wav");
        // Add leaves the tab it appended selected, so the first one has to be selected again.
        // Clearing the log afterwards keeps commands from the setup out of what a test reads.
        strip.SelectTabById(1);
        strip.SetTabToolTip(2, "/music/two.wav");
        win.log.clear();
    }
    platform::Point At(int x, int y) { return hl::PixelPoint(strip.view.get(), x, y); }
    void Press(int x, int y, hl::Button button = hl::Button::Left, uint32_t flags = 0)
    {
        // Restarting the count makes a press at the same spot as the last one a new single click
        // rather than part of a double click.
        hl::ResetClickCount();
        hl::Press(win.nsWindow.get(), At(x, y), button, flags);
    }
    void Release(int x, int y, hl::Button button = hl::Button::Left, uint32_t flags = 0)
    {
        hl::Release(win.nsWindow.get(), At(x, y), button, flags);
    }
    void Click(int x, int y, hl::Button button = hl::Button::Left, uint32_t flags = 0)
    {
        Press(x, y, button, flags);
        Release(x, y, button, flags);
    }
    void Move(int x, int y) { hl::Move(win.nsWindow.get(), At(x, y)); }
    void DragTo(int x, int y) { hl::Drag(win.nsWindow.get(), At(x, y)); }
    std::string Tip() { return strip.view->ToolTip(); }
    static int MidX(const LRectangle& r) { return (r.left + r.right) / 2; }
    static int MidY(const LRectangle& r) { return (r.top + r.bottom) / 2; }
};

TEST_F(TabStripInput, HitTestsAreInclusiveAndNothingIsHitUnderAnArrow)
{
    // Tabs 15..215, 215..415 (selected one 2..25, others 5..28).
    EXPECT_EQ(strip.HitTestTab(215, 10), Tab(0)) << "a shared edge belongs to the earlier tab";
    // x = 215 lies in both tabs' rectangles because edges are inclusive; 216 is the first column
    // that only Tab(1) covers.
    EXPECT_EQ(strip.HitTestTab(216, 10), Tab(1));
    EXPECT_EQ(strip.HitTestTab(15, 2), Tab(0));
    EXPECT_EQ(strip.HitTestTab(300, 28), Tab(1));
    EXPECT_EQ(strip.HitTestTab(300, 29), nullptr);
    EXPECT_EQ(strip.HitTestTab(14, 10), nullptr);
    EXPECT_EQ(strip.HitTestCloseButton(392, 8), Tab(1));
    EXPECT_EQ(strip.HitTestCloseButton(407, 25), Tab(1));
    EXPECT_EQ(strip.HitTestCloseButton(391, 8), nullptr);
    // Scrolled, the right arrow covers the end of a tab.
    Resize(400);
    strip.Layout();
    ASSERT_TRUE(strip.CanScrollRight());
    const int e = strip.GetTabAreaRight();
    // e is 400 - 21 - 16 = 363, so x = 362 must lie inside Tab(1). Without this check the null
    // results below could come from empty space instead of the arrow.
    ASSERT_TRUE(Tab(1)->tabRect.left <= e - 1 && e - 1 <= Tab(1)->tabRect.right);
    EXPECT_TRUE(strip.HitRightArrow(e - 1, 10));
    EXPECT_EQ(strip.HitTestTab(e - 1, 10), nullptr);
    EXPECT_EQ(strip.HitTestCloseButton(e - 1, 10), nullptr);
    EXPECT_EQ(strip.HitTestTab(e - 27, 10), Tab(1)) << "left of the arrow's open bound";
    // A right click on the arrow sends nothing.
    Click(e - 1, 10, hl::Button::Right);
    EXPECT_EQ(Commands(), "");
}

TEST_F(TabStripInput, ClicksSelectCloseAndOpenThroughTheOwner)
{
    // The selected tab: nothing is sent.
    Click(100, 10);
    EXPECT_EQ(Commands(), "");
    // Another tab: selected first, then 10667.
    win.onCommand = [this](int command) {
        if (command == 10667) {
            EXPECT_EQ(strip.selected, Tab(1));
        } else if (command == 10668) {
            EXPECT_EQ(strip.closeClicked, Tab(2));
        } else if (command == 10670) {
            EXPECT_EQ(strip.contextTab, Tab(2));
        }
    };
    Click(300, 10);
    EXPECT_EQ(Commands(), "10667");
    EXPECT_EQ(strip.pressed, nullptr);

    // A close press released on another tab's cross closes nothing.
    win.log.clear();
    Press(MidX(Tab(2)->closeRect), MidY(Tab(2)->closeRect));
    EXPECT_EQ(strip.closePressed, Tab(2));
    // Press and release both hit a cross, but of different tabs. The strip has to compare the two
    // tabs, and it forgets the press either way.
    Release(MidX(Tab(0)->closeRect), MidY(Tab(0)->closeRect));
    EXPECT_EQ(Commands(), "");
    EXPECT_EQ(strip.closePressed, nullptr);
    // Sending 10668 does not remove the tab: the right click at x = 500 below still finds Tab(2).
    Click(MidX(Tab(2)->closeRect), MidY(Tab(2)->closeRect));
    EXPECT_EQ(Commands(), "10668");

    // The new-tab button; with Command held the alternative (0 here).
    win.log.clear();
    // With three tabs the button spans 623..644 by 3..24. The clicks take its first pixel (623, 3)
    // and its last (643, 23).
    const LRectangle b = strip.newTabRect;
    Click(b.left, b.top);
    Click(b.right - 1, b.bottom - 1, hl::Button::Left, platform::kFlagCommand);
    Press(b.left + 3, b.top + 3);
    Release(b.right + 5, b.top + 3); // released outside: nothing
    EXPECT_EQ(Commands(), "10669,0");

    // Right clicks: only over a tab.
    win.log.clear();
    // x = 684 is empty strip past the button; the next click is on the button itself. Neither has
    // a tab to offer a context menu for.
    Click(b.right + 40, 10, hl::Button::Right);
    Click(MidX(b), MidY(b), hl::Button::Right);
    EXPECT_EQ(Commands(), "");
    Click(500, 10, hl::Button::Right);
    EXPECT_EQ(Commands(), "10670");
}

TEST_F(TabStripInput, ADragStartsOnlyBeyondTheThreshold)
{
    // nearest(1.25 x 8) = 10: exactly 10 in both directions starts nothing.
    Press(300, 10);
    DragTo(310, 20);
    EXPECT_EQ(Commands(), "10667");
    EXPECT_FALSE(strip.dragStarted);
    // 11 pixels across with the vertical distance still at 10: passing the threshold in one
    // direction is enough.
    DragTo(311, 20);
    EXPECT_EQ(Commands(), "10667,10674");
    EXPECT_EQ(strip.pressed, Tab(1));
    EXPECT_EQ(strip.pressX, 300);
    // (600, 12) lies on the cross of Tab(2), 592..607 by 8..25, yet the release sends only the
    // drop and records its point.
    Release(600, 12);
    EXPECT_EQ(Commands(), "10667,10674,10675");
    EXPECT_EQ(strip.dropX, 600);
    EXPECT_EQ(strip.dropY, 12);

    // From empty space after the last tab too, with no tab pressed.
    win.log.clear();
    Press(700, 10);
    DragTo(700, 21);
    EXPECT_EQ(Commands(), "10674");
    EXPECT_EQ(strip.pressed, nullptr);
    Release(700, 21);
}

TEST_F(TabStripInput, ToolTipsNameTheShortcutOnlyOnTheSelectedTabsCross)
{
    char shortcut[kMenuTitleSize];
    // The expected text is checked first, from the same key the fixture gives the strip as
    // closeShortcut, so a change in formatting fails here and not in the tip.
    FormatShortcutText(LKey::Raw('w' | kLKeyCommand), shortcut);
    ASSERT_STREQ(shortcut, "Ctrl+W");
    Move(MidX(Tab(0)->closeRect), MidY(Tab(0)->closeRect));
    EXPECT_EQ(Tip(), "Close this tab (Ctrl+W)");
    EXPECT_EQ(strip.closeHovered, Tab(0));
    Move(MidX(Tab(2)->closeRect), MidY(Tab(2)->closeRect));
    EXPECT_EQ(Tip(), "Close this tab");
    Move(300, 10);
    EXPECT_EQ(Tip(), "/music/two.wav");
    EXPECT_EQ(strip.hovered, Tab(1));
    EXPECT_EQ(strip.closeHovered, nullptr);
    // The pointer comes from a tab with a tip, so an empty result shows that the old text was
    // removed.
    Move(500, 10);
    EXPECT_EQ(Tip(), "") << "a tab without a tip clears it";
    Move(MidX(strip.newTabRect), MidY(strip.newTabRect));
    EXPECT_EQ(Tip(), "Open a new tab (Ctrl+N)");
    EXPECT_TRUE(strip.newTabHovered);
    strip.OnMouseLeave();
    EXPECT_EQ(Tip(), "");
    EXPECT_FALSE(strip.newTabHovered);
}

TEST_F(TabStripInput, TheMiddleButtonClosesOnlyWhenAskedAndFocusLossClearsThePress)
{
    // Set by hand to stand for a left press still open; the middle click must clear it even while
    // middle closing is off.
    strip.pressed = Tab(2);
    Click(500, 10, hl::Button::Other);
    EXPECT_EQ(Commands(), "");
    EXPECT_EQ(strip.pressed, nullptr) << "the pair only clears state";
    EXPECT_EQ(strip.closePressed, nullptr);

    strip.closeOnAuxPress = true;
    // x = 500 is on the tab's body, well left of its cross at 592. With closeOnAuxPress the whole
    // tab arms the close, and the release has to be over that same tab.
    Press(500, 10, hl::Button::Other);
    EXPECT_EQ(strip.closePressed, Tab(2));
    Release(300, 10, hl::Button::Other);
    EXPECT_EQ(Commands(), "") << "released over another tab";
    Click(500, 10, hl::Button::Other);
    EXPECT_EQ(Commands(), "10668");
    EXPECT_EQ(strip.closeClicked, Tab(2));

    strip.pressed = Tab(1);
    strip.OnKillFocus();
    EXPECT_EQ(strip.pressed, nullptr);
}

} // namespace
