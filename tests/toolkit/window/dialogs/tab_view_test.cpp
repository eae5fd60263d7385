#include "toolkit/window/dialogs/tab_view.h"

#include "platform/ui/controls.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

namespace {

class ToolkitTabView : public ToolkitUi
{
protected:
    platform::Ref<LCocoaTabViewImpl> tabs = platform::MakeRef<LCocoaTabViewImpl>();
};

TEST_F(ToolkitTabView, AddTabTakesThePageFromItsSuperviewAndHidesIt)
{
    auto holder = platform::MakeRef<platform::View>();
    auto page = platform::MakeRef<platform::View>();
    holder->AddSubview(page.get());
    tabs->addTab("Tags", page.get());
    tabs->addTab(nullptr, platform::MakeRef<platform::View>().get());
    tabs->addTab("ignored", nullptr);
    EXPECT_TRUE(holder->Subviews().empty());
    EXPECT_EQ(page->Superview(), tabs.get());
    EXPECT_TRUE(page->IsHidden());
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabViewItemAtIndex(0)->Label(), "Tags");
    EXPECT_EQ(tabs->tabViewItemAtIndex(1)->Label(), "") << "a null label leaves it empty";
    EXPECT_EQ(tabs->getCurrentTab(), -1);
}

TEST_F(ToolkitTabView, SelectTabClampsPastTheEndAndIgnoresAnEmptyView)
{
    tabs->selectTab(0);
    EXPECT_EQ(tabs->getCurrentTab(), -1) << "no items";
    for (int i = 0; i < 3; ++i)
        tabs->addTab("page", platform::MakeRef<platform::View>().get());
    struct Case
    {
        int ask, expected;
    };
    for (Case c : {Case{1, 1}, Case{9, 2}, Case{0, 0}, Case{-4, 0}}) {
        tabs->selectTab(c.ask);
        EXPECT_EQ(tabs->getCurrentTab(), c.expected) << c.ask;
    }
}

TEST_F(ToolkitTabView, PageViewsCarryTheirItemsTabState)
{
    auto first = platform::MakeRef<platform::View>(), second = platform::MakeRef<platform::View>();
    tabs->addTab("A", first.get());
    tabs->addTab("B", second.get());
    EXPECT_TRUE(second->HasAssociation(&kTabItemKey));
    EXPECT_EQ(LAssociatedData::GetData(first.get(), &kTabItemKey), 1u) << "in the background";
    tabs->selectTab(1);
    EXPECT_EQ(LAssociatedData::GetData(first.get(), &kTabItemKey), 1u);
    EXPECT_EQ(LAssociatedData::GetData(second.get(), &kTabItemKey), 0u) << "selected";
    tabs->selectTab(0);
    EXPECT_EQ(LAssociatedData::GetData(first.get(), &kTabItemKey), 0u);
    EXPECT_EQ(LAssociatedData::GetData(second.get(), &kTabItemKey), 1u);
}

TEST_F(ToolkitTabView, TheDarkThemeWalkReachesTabViewsAndTheirPages)
{
    auto root = platform::MakeRef<platform::View>();
    auto page = platform::MakeRef<platform::View>();
    auto label = platform::MakeRef<platform::TextLabel>();
    page->AddSubview(label.get());
    tabs->addTab("A", page.get());
    root->AddSubview(tabs.get());
    EnableDarkThemeRecursive(root.get(), true);
    EXPECT_TRUE(tabs->darkTheme);
    EXPECT_TRUE(label->darkTheme) << "inside a hidden page too";
    EnableDarkThemeRecursive(root.get(), false);
    EXPECT_FALSE(tabs->darkTheme);
    EXPECT_FALSE(label->darkTheme);
}

} // namespace
