// The overlay and page-stack layout cells: sizes as the largest child's,
// every child placed over the whole rectangle, only the selected page shown,
// a page chosen while none is shown changing only the index, and clones
// owning copies of their children.

#include "toolkit/window/layout/layout_page_stack.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct Placed
{
    int32_t x, y, w, h;
    bool operator==(const Placed&) const = default;
};

// A fixed-size cell recording where it was placed and whether it is shown.
struct PageCell : LGUILayoutCell
{
    PageCell(int id, int32_t w, int32_t h, std::map<int, Placed>* placed, std::map<int, bool>* shown)
        : LGUILayoutCell(w, h, 100, 100), id(id), placed(placed), shown(shown)
    {
    }
    void Layout(LWindow*, int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        (*placed)[id] = {x, y, w, h};
    }
    void Show(LWindow*, bool show) override { (*shown)[id] = show; }
    bool IsShown(LWindow*) override { return (*shown)[id]; }
    int32_t GetId() override { return id; }
    LGUILayoutCell* FindCell(int32_t want) override { return want == id ? this : nullptr; }
    void CollectIds(std::vector<int32_t>* list) override { list->push_back(id); }
    LGUILayoutCell* Clone() const override { return new PageCell(id, minWidth, minHeight, placed, shown); }

    int id;
    std::map<int, Placed>* placed;
    std::map<int, bool>* shown;
};

class PageStackTest : public testing::Test
{
protected:
    void Fill(LGUILayoutOverlay& cell)
    {
        cell.AddChild(new PageCell(1, 120, 40, &placed, &shown));
        cell.AddChild(new PageCell(2, 80, 90, &placed, &shown));
    }
    std::map<int, Placed> placed;
    std::map<int, bool> shown;
};

TEST_F(PageStackTest, TheOverlayPlacesAndShowsEveryChildOverTheWholeRectangle)
{
    LGUILayoutOverlay overlay;
    Fill(overlay);
    overlay.Measure(2.0);
    EXPECT_EQ(overlay.minWidth, 120);
    EXPECT_EQ(overlay.minHeight, 90);
    overlay.Layout(nullptr, 5, 6, 300, 200);
    EXPECT_EQ(placed[1], (Placed{5, 6, 300, 200}));
    EXPECT_EQ(placed[2], (Placed{5, 6, 300, 200}));
    overlay.Show(nullptr, true);
    EXPECT_TRUE(shown[1] && shown[2]);
    EXPECT_NE(overlay.FindCell(2), nullptr);
    std::vector<int32_t> ids;
    overlay.CollectIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2}));
}

TEST_F(PageStackTest, OnlyTheSelectedPageIsShown)
{
    LGUILayoutPageStack stack;
    Fill(stack);
    stack.Show(nullptr, true);
    EXPECT_TRUE(shown[1]);
    EXPECT_FALSE(shown[2]);
    stack.SelectPage(1, nullptr);
    EXPECT_FALSE(shown[1]);
    EXPECT_TRUE(shown[2]);
    EXPECT_EQ(stack.SelectedPage(), 1u);

    // Hidden: a new page changes only the index until the stack is shown.
    stack.Show(nullptr, false);
    EXPECT_FALSE(shown[1] || shown[2]);
    stack.SelectPage(0, nullptr);
    EXPECT_EQ(stack.SelectedPage(), 0u);
    EXPECT_FALSE(shown[1] || shown[2]);
    stack.Show(nullptr, true);
    EXPECT_TRUE(shown[1]);
    EXPECT_FALSE(shown[2]);

    // A clone owns copies and keeps the page.
    stack.SelectPage(1, nullptr);
    auto* clone = static_cast<LGUILayoutPageStack*>(stack.Clone());
    ASSERT_EQ(clone->ChildCount(), 2u);
    EXPECT_EQ(clone->SelectedPage(), 1u);
    EXPECT_NE(clone->children[0], stack.children[0]);
    delete clone;
}

} // namespace
