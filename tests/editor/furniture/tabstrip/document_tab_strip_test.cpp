// The document tab strip headless: tab geometry at h = 30 and U = 8, scroll
// limits and steps, the arrow repeat and the eased snap on the real run-loop
// timers, resizing, and texts that are too long or not UTF-8.

#include "tests/editor/furniture/tabstrip/tab_strip_helper.h"

#include <cstring>
#include <string>

namespace {

using platform::RunLoop;

struct Rect
{
    int l, t, r, b;
};

void ExpectRect(const LRectangle& got, Rect want, const char* what)
{
    EXPECT_EQ(got.left, want.l) << what;
    EXPECT_EQ(got.top, want.t) << what;
    EXPECT_EQ(got.right, want.r) << what;
    EXPECT_EQ(got.bottom, want.b) << what;
}

using TabStripLayout = TabStripUi;

TEST_F(TabStripLayout, GeometryAtThirtyPixelsWithAnEightPixelCharacter)
{
    ASSERT_EQ(strip.UnitWidth(), 8);
    // No tabs: the button follows the empty row at h/2 + U; nothing scrolls.
    strip.Layout();
    ExpectRect(strip.newTabRect, {23, 3, 44, 24}, "empty strip's new-tab button");
    EXPECT_FALSE(strip.CanScrollLeft() || strip.CanScrollRight());
    EXPECT_FALSE(strip.selectedVisible);

    Add(1, "a.wav");
    Add(2, "b.wav");
    strip.SelectTabById(1);
    // A = 23, B = 3, C = 5, D = 2; the close allowance r(11.9) + r(3.4) = 15.
    ExpectRect(Tab(0)->tabRect, {15, 2, 215, 25}, "selected tab");
    ExpectRect(Tab(0)->textRect, {23, 6, 200 + 15 - 8 - 15, 22}, "selected text");
    ExpectRect(Tab(0)->closeRect, {192, 6, 207, 22}, "selected close");
    ExpectRect(Tab(1)->tabRect, {215, 5, 415, 28}, "unselected tab");
    ExpectRect(Tab(1)->textRect, {223, 8, 392, 25}, "unselected text");
    ExpectRect(Tab(1)->closeRect, {392, 8, 407, 25}, "unselected close");
    EXPECT_EQ(Tab(1)->width, 200);
    // The 21-pixel button right after the last tab.
    ExpectRect(strip.newTabRect, {15 + 400 + 8, 3, 15 + 400 + 8 + 21, 24}, "new-tab button");
    EXPECT_EQ(strip.GetTabAreaRight(), 1000 - 21 - 16);
    EXPECT_TRUE(strip.selectedVisible);

    // Without a fixed width a tab is its title, two character widths and the allowance.
    strip.fixedWidth = false;
    strip.Layout();
    const int title = strip.MeasureTitle("a.wav");
    EXPECT_GT(title, 20);
    EXPECT_EQ(Tab(0)->width, 8 + title + 8 + 15);
    EXPECT_EQ(Tab(0)->textRect.right - Tab(0)->textRect.left, title + 8);
    EXPECT_GT(strip.MeasureTitle("a much longer title.wav"), title);

    // A zero-sized strip lays out nothing.
    Tab(0)->tabRect = {1, 2, 3, 4};
    strip.width = 0;
    strip.Layout();
    ExpectRect(Tab(0)->tabRect, {1, 2, 3, 4}, "kept at width 0");
}

TEST_F(TabStripLayout, TitlesAndTipsChangeOnlyWhenTheyDiffer)
{
    Add(1, "a.wav");
    strip.SetTabToolTip(1, "/music/a.wav");
    EXPECT_STREQ(Tab(0)->toolTip, "/music/a.wav");
    // Equal text or an unknown key: no layout (the sentinel stays).
    Tab(0)->tabRect = {1, 2, 3, 4};
    strip.SetTabTitle(1, "a.wav");
    strip.SetTabTitle(99, "x.wav");
    ExpectRect(Tab(0)->tabRect, {1, 2, 3, 4}, "unchanged title");
    strip.SetTabTitle(1, "*a.wav");
    EXPECT_STREQ(Tab(0)->title, "*a.wav");
    EXPECT_EQ(Tab(0)->tabRect.left, 15);
}

TEST_F(TabStripLayout, BadTitlesAreCutOnCharactersAndMeasuredWithReplacements)
{
    // 200 two-byte characters: cut to 129 whole ones (258 bytes), never in a character.
    std::string long2;
    for (int i = 0; i < 200; ++i)
        long2 += "\xC3\xA9";
    char field[260];
    CopyTabText(field, long2.c_str());
    EXPECT_EQ(std::strlen(field), 258u);
    CopyTabText(field, ("x" + long2).c_str());
    EXPECT_EQ(std::strlen(field), 259u);
    EXPECT_EQ(static_cast<unsigned char>(field[258]), 0xA9);

    // A Latin-1 byte measures as U+FFFD, not as a cut.
    Add(1, "caf\xe9.wav");
    EXPECT_STREQ(Tab(0)->title, "caf\xe9.wav");
    const int bad = strip.MeasureTitle("caf\xe9.wav");
    EXPECT_EQ(bad, strip.MeasureTitle("caf\xEF\xBF\xBD.wav"));
    EXPECT_GT(bad, strip.MeasureTitle("caf"));
}

class TabStripScroll : public TabStripUi
{
protected:
    void SetUp() override
    {
        TabStripUi::SetUp();
        Resize(400);
        strip.fixedTabWidth = 100;
        for (uint64_t k = 1; k <= 10; ++k)
            Add(k, ("take " + std::to_string(k) + ".wav").c_str());
        strip.SelectTabById(1);
        strip.scrollOffset = 0;
        strip.Layout();
        strip.Layout(); // the button's width settles
        strip.ClampScroll();
    }
    // Tab area 15 .. 400 - 21 - 16 = 363: 348 pixels for 1000.
    static constexpr int kMinScroll = 348 - 1000;
    bool OnTabEdge()
    {
        for (DocumentTab* t = strip.tabs; t; t = t->next)
            if (t->tabRect.left == 15 || t->tabRect.right == strip.GetTabAreaRight())
                return true;
        return false;
    }
};

TEST_F(TabStripScroll, StepsStopAtZeroAndAtTheMinimum)
{
    ASSERT_EQ(strip.GetTabAreaRight(), 363);
    EXPECT_EQ(strip.MinScroll(), kMinScroll);
    EXPECT_FALSE(strip.CanScrollLeft());
    EXPECT_TRUE(strip.CanScrollRight());
    strip.scrollOffset = -5;
    strip.ScrollLeftStep();
    EXPECT_EQ(strip.scrollOffset, 0) << "not +5";
    for (int i = 0; i < 100; ++i)
        strip.ScrollRightStep();
    EXPECT_EQ(strip.scrollOffset, kMinScroll);
    EXPECT_FALSE(strip.CanScrollRight());
    strip.scrollOffset = -5000;
    strip.ClampScroll();
    EXPECT_EQ(strip.scrollOffset, kMinScroll);
    strip.scrollOffset = 7;
    strip.ClampScroll();
    EXPECT_EQ(strip.scrollOffset, 0);
}

TEST_F(TabStripScroll, AHeldArrowStepsEveryTenMillisecondsAndSnapsWhenReleased)
{
    const int ax = 363 - 10, ay = 10; // inside the right arrow
    ASSERT_TRUE(strip.HitRightArrow(ax, ay));
    strip.OnLButtonDown(ax, ay);
    EXPECT_EQ(strip.scrollOffset, -10);
    const int64_t left = RunLoop::TimerRemainingMs(strip.repeatTimer.Source());
    EXPECT_GE(left, 0);
    EXPECT_LE(left, 10);
    for (int n = 1; n <= 7; ++n)
        ASSERT_TRUE(Fire(strip.repeatTimer));
    EXPECT_EQ(strip.scrollOffset, -80);
    // Released over the arrow: the next firing snaps to a tab edge in 50 steps.
    strip.OnLButtonUp(ax, ay);
    ASSERT_TRUE(Fire(strip.repeatTimer));
    EXPECT_EQ(strip.repeatTimer.Source(), 0u) << "no repeat after a snap";
    const int target = strip.animTarget;
    EXPECT_NE(target, -80);
    for (int n = 1; n < 50; ++n) {
        ASSERT_TRUE(Fire(strip.animTimer)) << n;
        ASSERT_NE(strip.animTimer.Source(), 0u) << n;
    }
    ASSERT_TRUE(Fire(strip.animTimer));
    EXPECT_EQ(strip.animTimer.Source(), 0u) << "the 50th firing ends it";
    EXPECT_EQ(strip.scrollOffset, target);
    EXPECT_TRUE(OnTabEdge()) << strip.scrollOffset;

    // Pressing an arrow cancels a running animation.
    strip.AnimateToTab(Tab(9));
    ASSERT_NE(strip.animTimer.Source(), 0u);
    const int at = strip.scrollOffset;
    strip.OnLButtonDown(ax, ay);
    EXPECT_EQ(strip.animTimer.Source(), 0u);
    EXPECT_EQ(strip.scrollOffset, at - 10);

    // Leaving the strip with the button down: the repeat stops without a snap.
    strip.OnMouseLeave();
    const int before = strip.scrollOffset;
    ASSERT_TRUE(Fire(strip.repeatTimer));
    EXPECT_EQ(strip.scrollOffset, before);
    EXPECT_EQ(strip.animTimer.Source(), 0u);
    EXPECT_EQ(strip.repeatTimer.Source(), 0u);
}

TEST_F(TabStripScroll, SelectionScrollsTabsInAndResizingKeepsThemThere)
{
    strip.SelectTabById(5);
    EXPECT_EQ(Tab(4)->tabRect.right, 363);
    EXPECT_TRUE(strip.selectedVisible);
    strip.SelectTabById(2);
    EXPECT_EQ(Tab(1)->tabRect.left, 15);

    // A tab wider than the area shows its left edge at h/2.
    strip.fixedTabWidth = 500;
    strip.Layout();
    strip.SelectTabById(3);
    EXPECT_EQ(Tab(2)->tabRect.left, 15);

    // Widening raises an offset under the new minimum; once all fit it is 0.
    strip.fixedTabWidth = 100;
    strip.scrollOffset = kMinScroll;
    strip.SelectTabById(10);
    Resize(600);
    EXPECT_EQ(strip.scrollOffset, 563 - 15 - 1000);
    EXPECT_EQ(Tab(9)->tabRect.right, 563);
    Resize(1200);
    EXPECT_EQ(strip.scrollOffset, 0);
    EXPECT_FALSE(strip.CanScrollLeft() || strip.CanScrollRight());
}

TEST_F(TabStripScroll, DestroyingTheStripRemovesItsTimers)
{
    RunLoop::Id repeat = 0, anim = 0;
    {
        DocumentTabStrip other;
        other.repeatTimer.Start(DocumentTabStrip::kStepSeconds);
        other.animTimer.Start(DocumentTabStrip::kStepSeconds);
        repeat = other.repeatTimer.Source();
        anim = other.animTimer.Source();
        EXPECT_GE(RunLoop::TimerRemainingMs(repeat), 0);
    }
    EXPECT_EQ(RunLoop::TimerRemainingMs(repeat), -1);
    EXPECT_EQ(RunLoop::TimerRemainingMs(anim), -1);
}

} // namespace
