/*
 * Builds toolbars from identifiers and checks insertion, height, layout, overflow and validation.
 * The bar asks its delegate for each ordinary item, and the delegate here answers from a table of
 * widths, so expected positions can be computed from the margin and spacing constants. Layout is
 * the common ground: hit testing and the overflow menu both follow from which items it could
 * place. Tests that need a window put the bar into one, where its height comes out of the content
 * view.
 */
#include "platform/ui/tool_bar.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_fixture_helper.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Makes items of a fixed size on request and records what the bar tells it.
struct SizedItems : platform::ToolbarDelegate
{
    // Doubles as the list of known identifiers: one that is missing here makes no item.
    std::map<std::string, double> widths;
    std::vector<std::string> removed;
    // Holds exceptions only; an identifier that is missing counts as enabled.
    std::map<std::string, bool> enabled;

    platform::Ref<platform::ToolbarItem> ItemForIdentifier(platform::Toolbar*, const std::string& id, bool) override
    {
        auto it = widths.find(id);
        if (it == widths.end())
            return nullptr;
        auto item = platform::MakeRef<platform::ToolbarItem>(id);
        // Equal minimum and maximum sizes leave the layout no room to stretch or shrink the item.
        item->SetMinSize({it->second, 56});
        item->SetMaxSize({it->second, 56});
        // The form's title is the identifier, which lets a test recognise the item in the overflow
        // menu.
        auto form = platform::MakeRef<platform::MenuItem>(id, int(it->second));
        item->SetMenuForm(form.get());
        return item;
    }
    void DidRemoveItem(platform::Toolbar*, platform::ToolbarItem* item) override
    {
        removed.push_back(item->Identifier());
    }
    bool ValidateItem(platform::Toolbar*, platform::ToolbarItem* item) override
    {
        auto it = enabled.find(item->Identifier());
        return it == enabled.end() || it->second;
    }
};

// Spaces and separators get fixed tags, so an expected list shows the kind of entry and its place.
std::vector<std::string> Ids(const platform::Toolbar& bar)
{
    std::vector<std::string> ids;
    for (auto& item : bar.Items())
        ids.push_back(item->IsFlexibleSpace() ? "<flex>"
                      : item->IsSeparator()   ? "<sep>"
                                              : item->Identifier());
    return ids;
}

class PlatToolbar : public HeadlessUi
{
protected:
    SizedItems items;
    // Declared after the delegate, so this reference is released first and the delegate is still
    // there.
    platform::Ref<platform::Toolbar> bar = platform::MakeRef<platform::Toolbar>("main");
    void SetUp() override
    {
        // The base must run first: it resets the screens, pointer and layout that windows in these
        // tests depend on.
        HeadlessUi::SetUp();
        items.widths = {{"a", 48}, {"b", 65}, {"c", 100}};
        bar->SetDelegate(&items);
    }
};

TEST_F(PlatToolbar, InsertsWhatTheDelegateMakesAndReportsRemovals)
{
    EXPECT_TRUE(bar->InsertItem("a", 0));
    EXPECT_TRUE(bar->InsertItem("c", 7)); // out of range: appended
    // Goes between the other two, which shows that index 7 was cut down to the end and left no
    // gap.
    EXPECT_TRUE(bar->InsertItem("b", 1));
    EXPECT_TRUE(bar->InsertItem(platform::kToolbarFlexibleSpaceIdentifier, 0));
    EXPECT_FALSE(bar->InsertItem("unknown", 0)) << "the delegate made no item";
    EXPECT_EQ(Ids(*bar), (std::vector<std::string>{"<flex>", "a", "b", "c"}));

    // No duplicates: inserting "a" again moves it.
    EXPECT_TRUE(bar->InsertItem("a", 4));
    EXPECT_EQ(Ids(*bar), (std::vector<std::string>{"<flex>", "b", "c", "a"}));
    // A move counts as a removal for the delegate, so "a" is reported though it is back in the
    // bar.
    EXPECT_EQ(items.removed, std::vector<std::string>{"a"});

    // Item 1 is "b" at this point, so the next call removes the selected item. The call for index
    // 9 adds no entry to the removed list.
    bar->SetSelectedItemIdentifier("b");
    bar->RemoveItemAt(1);
    bar->RemoveItemAt(9); // nothing there
    EXPECT_EQ(Ids(*bar), (std::vector<std::string>{"<flex>", "c", "a"}));
    EXPECT_EQ(items.removed, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(bar->SelectedItemIdentifier(), "") << "a removed item is no longer selected";
}

TEST_F(PlatToolbar, HeightFollowsTheTallestItemAndShrinksTheContentView)
{
    // A local window is destroyed before TearDown runs, which expects no windows to be left.
    platform::Window window({100, 100, 500, 300}, platform::kStyleTitled);
    window.SetToolbar(bar.get());
    EXPECT_EQ(window.ContentView()->Frame().height, 300 - 38) << "an empty bar keeps its given height";
    bar->InsertItem("a", 0);
    // The item is 56 high and the padding is added above and below it. This replaces the 38 of the
    // empty bar as soon as an item is in.
    double h = 56 + 2 * platform::Toolbar::kVerticalPadding;
    EXPECT_EQ(bar->Height(), h);
    EXPECT_EQ(window.ContentView()->Frame().height, 300 - h);
    bar->SetVisible(false);
    // A hidden bar gives its whole height back to the content view, and takes the same height
    // again when shown.
    EXPECT_EQ(window.ContentView()->Frame().height, 300);
    bar->SetVisible(true);
    EXPECT_EQ(window.ContentView()->Frame().height, 300 - h);
}

TEST_F(PlatToolbar, LayoutPlacesItemsLeftToRightAndOverflowsWhatDoesNotFit)
{
    const double m = platform::Toolbar::kMargin, s = platform::Toolbar::kSpacing;
    for (const char* id : {"a", "b", "c"})
        bar->InsertItem(id, 99);

    // The exact fit is two margins, two gaps and 48 + 65 + 100. One point less sends "c" to the
    // overflow, while "a" and "b" still fit beside the chevron. The fourth width has room for "a"
    // and the chevron alone, and 10 points hold no item.
    struct Case
    {
        double width;
        std::vector<double> xs; // -1: in the overflow
    } cases[] = {
        {1000, {m, m + 48 + s, m + 48 + s + 65 + s}},
        {m + 48 + s + 65 + s + 100 + m, {m, m + 48 + s, m + 48 + s + 65 + s}}, // exactly fits
        {m + 48 + s + 65 + s + 100 + m - 1, {m, m + 48 + s, -1}},
        {m + 48 + platform::Toolbar::kOverflowWidth + m, {m, -1, -1}},
        {10, {-1, -1, -1}},
    };
    for (const auto& c : cases) {
        auto placed = bar->Layout(c.width);
        // Items in the overflow keep their entry, so the result has the same order and count as
        // the bar's items. The check is fatal because the loop below indexes three entries.
        ASSERT_EQ(placed.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            if (c.xs[i] < 0)
                EXPECT_TRUE(placed[i].overflow) << c.width << " item " << i;
            else {
                EXPECT_FALSE(placed[i].overflow) << c.width << " item " << i;
                EXPECT_EQ(placed[i].frame.x, c.xs[i]) << c.width << " item " << i;
            }
        }
    }
}

TEST_F(PlatToolbar, FlexibleSpacesShareTheWidthLeftOver)
{
    const double m = platform::Toolbar::kMargin, s = platform::Toolbar::kSpacing;
    bar->InsertItem("a", 99);
    bar->InsertItem(platform::kToolbarFlexibleSpaceIdentifier, 99);
    bar->InsertItem("b", 99);
    bar->InsertItem(platform::kToolbarFlexibleSpaceIdentifier, 99);
    bar->InsertItem("c", 99);
    double width = 600;
    auto placed = bar->Layout(width);
    // Five entries have four gaps. Margins, gaps and the 213 points of fixed items come off the
    // 600, and the two flexible spaces split the rest evenly.
    double spare = (width - 2 * m - 4 * s - 48 - 65 - 100) / 2;
    EXPECT_EQ(placed[1].frame.width, spare);
    EXPECT_EQ(placed[3].frame.width, spare);
    EXPECT_EQ(placed[4].frame.x + placed[4].frame.width, width - m)
        << "the last item reaches the right margin";
}

TEST_F(PlatToolbar, HitTestAndOverflowMenuUseTheLayout)
{
    platform::Window window({0, 0, 200, 300}, platform::kStyleTitled);
    window.SetToolbar(bar.get());
    for (const char* id : {"a", "b", "c"})
        bar->InsertItem(id, 99);
    // Without an argument the layout uses the width the bar has in its window. The items alone
    // need 213 points, so 200 cannot hold them whatever the margins are.
    auto placed = bar->Layout();
    ASSERT_FALSE(placed[1].overflow);
    ASSERT_TRUE(placed[2].overflow) << "200 points hold a and b, with the chevron";

    platform::Point local;
    platform::Rect a = placed[0].frame;
    EXPECT_EQ(bar->ItemAtPoint({a.x + 3, a.y + 5}, &local), placed[0].item);
    // The local point counts from the item's own top-left corner, so adding 3 and 5 to its origin
    // gives back 3, 5.
    EXPECT_EQ(local, (platform::Point{3, 5}));
    EXPECT_EQ(bar->ItemAtPoint({a.x + a.width + 1, a.y + 5}), nullptr) << "the spacing between items";
    EXPECT_EQ(bar->ItemAtPoint({195, a.y + 5}), nullptr) << "no hit on an item in the overflow";

    auto menu = bar->OverflowMenu();
    ASSERT_TRUE(menu);
    std::vector<std::string> titles;
    for (int i = 0; i < menu->ItemCount(); ++i)
        titles.push_back(menu->ItemAt(i)->Title());
    EXPECT_EQ(titles, std::vector<std::string>{"c"});
    // Choosing the copy runs the form's own action.
    bool chosen = false;
    // Set after the menu was built, so the copy must look up the form's action when it is chosen
    // and not when it is made.
    bar->Items()[2]->MenuForm()->SetAction([&](platform::MenuItem*) { chosen = true; });
    menu->ItemAt(menu->ItemCount() - 1)->Choose();
    EXPECT_TRUE(chosen);

    window.SetFrame({0, 0, 1000, 328});
    // With nothing in the overflow there is no menu at all, rather than an empty one.
    EXPECT_FALSE(bar->OverflowMenu()) << "everything fits";
}

TEST_F(PlatToolbar, ValidationTakesTheDelegatesAnswerAndSkipsSpaces)
{
    struct Counting : platform::ToolbarItem
    {
        using platform::ToolbarItem::ToolbarItem;
        int validated = 0;
        // Counts the calls in place of the item's own validation, so the enabled state checked
        // below comes from the delegate.
        void Validate() override { ++validated; }
    };
    // Changes only how items are made; the answer about enabling still comes from the inherited
    // table.
    struct Delegate : SizedItems
    {
        platform::Ref<platform::ToolbarItem> ItemForIdentifier(platform::Toolbar*, const std::string& id, bool) override
        {
            return platform::MakeRef<Counting>(id);
        }
    } delegate;
    // Only "off" is listed, so "on" takes the default answer of enabled.
    delegate.enabled = {{"off", false}};
    bar->SetDelegate(&delegate);
    bar->InsertItem("on", 0);
    bar->InsertItem("off", 1);
    bar->InsertItem(platform::kToolbarSeparatorIdentifier, 2);
    bar->ValidateVisibleItems();
    // The cast holds because this delegate made both items as Counting; the separator in third
    // place is left uncast.
    auto* on = static_cast<Counting*>(bar->Items()[0].get());
    auto* off = static_cast<Counting*>(bar->Items()[1].get());
    EXPECT_TRUE(on->IsEnabled());
    EXPECT_FALSE(off->IsEnabled());
    EXPECT_EQ(on->validated, 1);
    // An item that the delegate disables still gets its own Validate call.
    EXPECT_EQ(off->validated, 1);
    EXPECT_TRUE(bar->Items()[2]->IsEnabled()) << "the separator is left alone";
}

} // namespace
