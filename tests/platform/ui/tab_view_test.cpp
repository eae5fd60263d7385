/*
 * Drives a three-page tab view through selection, refusal, resizing and removal. A selection asks
 * ShouldSelect, announces WillSelect, swaps the visible page and then reports DidSelect; a refusal
 * stops it after the first step. The scripted delegate logs these calls with the indexes seen at
 * that moment, so the tests can compare the whole order in one go. Pages are subviews from the
 * time they are added, and selecting one changes which is hidden.
 */
#include "platform/ui/tab_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ScriptedDelegate : platform::TabViewDelegate
{
    std::vector<std::string> log;
    bool allow = true;
    bool ShouldSelect(platform::TabView* tabs, platform::TabViewItem* item) override
    {
        // Logged before the answer is given, so a refused attempt still leaves its "should" entry.
        log.push_back("should " + std::to_string(tabs->IndexOf(item)));
        return allow;
    }
    void WillSelect(platform::TabView* tabs, platform::TabViewItem* item) override
    {
        // The old page still shows while the delegate hears of the change.
        log.push_back("will " + std::to_string(tabs->IndexOf(item)) + " from " +
                      std::to_string(tabs->SelectedIndex()));
    }
    void DidSelect(platform::TabView* tabs, platform::TabViewItem* item) override
    {
        log.push_back("did " + std::to_string(tabs->IndexOf(item)) + " now " +
                      std::to_string(tabs->SelectedIndex()));
    }
};

class ModelTabView : public testing::Test
{
protected:
    void SetUp() override
    {
        tabs = platform::MakeRef<platform::TabView>(platform::Rect{10, 10, 300, 200});
        // Set before any item is added, so an empty log afterwards proves that adding asks and
        // announces nothing.
        tabs->delegate = &delegate;
        for (const char* label : {"General", "Tags", "Trim"}) {
            auto page = platform::MakeRef<platform::View>();
            auto item = platform::MakeRef<platform::TabViewItem>(page.get());
            item->SetLabel(label);
            tabs->AddItem(item.get());
            // A second reference keeps the page alive after its item is removed, so a test can
            // still ask for its superview.
            pages.push_back(page);
        }
    }
    platform::Ref<platform::TabView> tabs;
    ScriptedDelegate delegate;
    std::vector<platform::Ref<platform::View>> pages;
};

TEST_F(ModelTabView, PagesStayHiddenSubviewsUntilOneIsSelected)
{
    EXPECT_EQ(tabs->Count(), 3);
    EXPECT_EQ(tabs->SelectedItem(), nullptr) << "adding selects nothing";
    for (auto& page : pages) {
        EXPECT_EQ(page->Superview(), tabs.get());
        EXPECT_TRUE(page->IsHidden());
    }
    EXPECT_TRUE(delegate.log.empty());
    // Three items give valid indexes 0 to 2; one step past either end yields null and not a
    // clamped item.
    EXPECT_EQ(tabs->ItemAt(3), nullptr);
    EXPECT_EQ(tabs->ItemAt(-1), nullptr);
    EXPECT_EQ(tabs->ItemWithView(pages[1].get()), tabs->ItemAt(1));
}

TEST_F(ModelTabView, SelectingShowsOnePageInTheContentRectAndTellsTheDelegateAroundIt)
{
    ASSERT_TRUE(tabs->SelectItemAt(0));
    ASSERT_TRUE(tabs->SelectItemAt(2));
    // The index is -1 while nothing is selected, hence "from -1" in the first round. The second
    // round still reads 0 in WillSelect and 2 in DidSelect, which places the swap between them.
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"should 0", "will 0 from -1", "did 0 now 0", "should 2",
                                                      "will 2 from 0", "did 2 now 2"}));
    EXPECT_TRUE(pages[0]->IsHidden());
    EXPECT_FALSE(pages[2]->IsHidden());
    platform::Rect r = pages[2]->Frame(), c = tabs->ContentRect();
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    // The selected tab reports 0 and an unselected one 1.
    EXPECT_EQ(tabs->ItemAt(2)->TabState(), 0);
    EXPECT_EQ(tabs->ItemAt(0)->TabState(), 1);

    delegate.log.clear();
    // Selecting the current page or an index out of range returns false before the delegate is
    // asked, so the log stays empty.
    EXPECT_FALSE(tabs->SelectItemAt(2)) << "already selected";
    EXPECT_FALSE(tabs->SelectItemAt(7));
    EXPECT_TRUE(delegate.log.empty());
}

TEST_F(ModelTabView, ARefusingDelegateKeepsTheCurrentPage)
{
    ASSERT_TRUE(tabs->SelectItemAt(1));
    // Refusal starts only after page 1 is in place, so there is a current page to keep.
    delegate.allow = false;
    delegate.log.clear();
    EXPECT_FALSE(tabs->SelectItemAt(0));
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"should 0"}));
    EXPECT_EQ(tabs->SelectedIndex(), 1);
    EXPECT_FALSE(pages[1]->IsHidden());
    EXPECT_TRUE(pages[0]->IsHidden());
}

TEST_F(ModelTabView, ResizingTheTabViewResizesEveryPage)
{
    tabs->SetFrame({0, 0, 400, 260});
    platform::Rect c = tabs->ContentRect();
    // Nothing is selected here, so these pages are hidden; they must be resized too, or one would
    // show at a stale size when selected later.
    for (auto& page : pages) {
        EXPECT_EQ(page->Frame().width, c.width);
        EXPECT_EQ(page->Frame().height, c.height);
    }
}

TEST_F(ModelTabView, ContentRectLeavesRoomForTabsAndBezelByType)
{
    struct Case
    {
        int type;
        platform::Rect expected;
    };
    const double t = platform::TabView::kTabStripHeight, b = platform::TabView::kBezelInset,
                 bottom = platform::TabView::kBottomInset;
    // The rectangles are in the tab view's own coordinates, so the frame origin of 10, 10 does not
    // appear. A bezel takes its inset from both sides, hence 300 - 2 * b. At the top the tab strip
    // takes the place of that inset, and the bottom has an inset of its own. Without tabs and
    // border the page gets the full 300 x 200.
    const Case cases[] = {
        {platform::kTabViewTopTabsBezelBorder, {b, t, 300 - 2 * b, 200 - t - bottom}},
        {platform::kTabViewNoTabsBezelBorder, {b, b, 300 - 2 * b, 200 - b - bottom}},
        {platform::kTabViewNoTabsNoBorder, {0, 0, 300, 200}},
    };
    for (const Case& c : cases) {
        tabs->SetType(c.type);
        platform::Rect r = tabs->ContentRect();
        EXPECT_EQ(r.x, c.expected.x) << c.type;
        EXPECT_EQ(r.y, c.expected.y) << c.type;
        EXPECT_EQ(r.width, c.expected.width) << c.type;
        EXPECT_EQ(r.height, c.expected.height) << c.type;
    }
    // Insets and tab strip use up a 5 x 5 frame, so both sizes stop at 0.
    tabs->SetFrame({0, 0, 5, 5});
    tabs->SetType(platform::kTabViewTopTabsBezelBorder);
    EXPECT_EQ(tabs->ContentRect().width, 0) << "never negative";
    EXPECT_EQ(tabs->ContentRect().height, 0);
}

TEST_F(ModelTabView, RemovingTheSelectedItemSelectsItsNeighbour)
{
    ASSERT_TRUE(tabs->SelectItemAt(2));
    // The extra reference keeps the item alive after removal, so that its cleared link to the tab
    // view can be read.
    platform::Ref<platform::TabViewItem> last = tabs->ItemAt(2);
    tabs->RemoveItem(last.get());
    EXPECT_EQ(last->GetTabView(), nullptr);
    EXPECT_EQ(pages[2]->Superview(), nullptr);
    // The removed item was the last, with nothing after it, so the selection falls back to the one
    // before.
    EXPECT_EQ(tabs->SelectedIndex(), 1);
    EXPECT_FALSE(pages[1]->IsHidden());
    // Indexes shift down after a removal, so taking index 0 twice empties the view.
    tabs->RemoveItem(tabs->ItemAt(0));
    tabs->RemoveItem(tabs->ItemAt(0));
    EXPECT_EQ(tabs->SelectedItem(), nullptr);
}

} // namespace
