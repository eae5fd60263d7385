#include "tests/toolkit/paint/views/views_test_helper.h"
#include "toolkit/paint/widgets/view_layout.h"

#include <gtest/gtest.h>

namespace {

using namespace viewmsg;
using viewtest::TestRoot;

class Box : public LView
{
public:
    Box(LViewContainer* parent, int32_t id) : LView(parent, id) {}
    void Paint(LPaintContext&) override {}
};

int CountRows(const LControlLayoutTable& t)
{
    int n = 0;
    for (LControlLayoutRow* r = t.FirstRow(); r; r = r->next)
        ++n;
    return n;
}

int CountCells(const LControlLayoutRow* r)
{
    int n = 0;
    for (LControlLayoutCell* c = r->firstCell; c; c = c->next)
        ++n;
    return n;
}

// Margins of (left, top, right, bottom) around one stretching view in a
// 200 x 100 area: the view gets what the margins leave.
TEST(ViewLayout, MarginTablePlacesItsViewInsideTheMargins)
{
    struct Row
    {
        int32_t l, t, r, b;
    } rows[] = {{0, 0, 0, 0}, {10, 5, 20, 15}};
    for (const Row& m : rows) {
        TestRoot root(200, 100);
        Box* v = root.AddChild<Box>(5);
        LViewLayoutOwner owner(&root);
        LControlLayoutTable table(&owner);
        table.Reset(&owner);
        table.BeginRow();
        LControlLayoutTable* inner = table.AddMarginTable(m.l, m.t, m.r, m.b);
        table.EndRow();
        inner->BeginRow();
        inner->AddCell(new LControlLayoutViewCell(5, 0, 0, 100, 100));
        inner->EndRow();
        table.Layout(&owner, 0, 0, 200, 100);
        EXPECT_EQ(v->bounds, (LViewBox{float(m.l), float(m.t), float(200 - m.r), float(100 - m.b)}))
            << m.l << " " << m.t;
        // The margin table keeps its three rows even with zero margins.
        auto* margins = static_cast<LControlLayoutTable*>(table.FirstRow()->firstCell);
        EXPECT_EQ(CountRows(*margins), 3);
    }
}

TEST(ViewLayout, SingleRowNestedTablePutsEveryCellSideBySide)
{
    TestRoot root(300, 40);
    Box* views[3];
    for (int i = 0; i < 3; ++i)
        views[i] = root.AddChild<Box>(i + 1);
    LViewLayoutOwner owner(&root);
    LControlLayoutTable table(&owner);
    table.Reset(&owner);
    LControlLayoutTable* row = table.AddNestedTable(&owner);
    for (int i = 0; i < 3; ++i) {
        row->BeginRow();
        row->AddCell(new LControlLayoutViewCell(i + 1, 30, 20, 0, 0, 0, 0));
        row->EndRow();
    }
    ASSERT_EQ(CountRows(*row), 1);
    EXPECT_EQ(CountCells(row->FirstRow()), 3);
    table.Layout(&owner, 0, 0, 90, 20);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(views[i]->bounds, (LViewBox{float(30 * i), 0, float(30 * i + 30), 20})) << i;

    // An ordinary table makes a row for each BeginRow/EndRow pair.
    LControlLayoutTable plain(&owner);
    for (int i = 0; i < 3; ++i) {
        plain.BeginRow();
        plain.AddCell(new LControlLayoutViewCell(i + 1, 30, 20, 0, 0));
        plain.EndRow();
    }
    EXPECT_EQ(CountRows(plain), 3);
}

TEST(ViewLayout, MissingViewCountsAsShownAndIgnoresPlacingAndHiding)
{
    TestRoot root(200, 100);
    Box* v = root.AddChild<Box>(7);
    LViewLayoutOwner owner(&root);
    LControlLayoutViewCell present(7, 10, 10, 0, 0), missing(99, 10, 10, 0, 0);

    EXPECT_TRUE(missing.IsShown(&owner));
    missing.Layout(&owner, 1, 2, 3, 4);
    missing.Show(&owner, false);
    EXPECT_TRUE(missing.IsShown(&owner));
    EXPECT_EQ(root.Children().size(), 1u);
    EXPECT_TRUE(v->bounds.IsEmpty()) << "another view was placed instead";

    present.Layout(&owner, 1, 2, 3, 4);
    EXPECT_EQ(v->bounds, (LViewBox{1, 2, 4, 6}));
    EXPECT_TRUE(present.IsShown(&owner));
    present.Show(&owner, false);
    EXPECT_FALSE(v->visible);
    EXPECT_FALSE(present.IsShown(&owner));
    EXPECT_EQ(present.GetId(), 7);
    EXPECT_EQ(present.FindCell(7), &present);
    EXPECT_EQ(present.FindCell(8), nullptr);
    std::unique_ptr<LControlLayoutCell> copy(present.Clone());
    EXPECT_EQ(copy->GetId(), 7);

    // Units come from the container's character cell (8 by 16 here).
    EXPECT_EQ(owner.GetAverageCharWidth(0.5f), 8);
    EXPECT_EQ(owner.GetLineHeight(), 16.0f);
}

} // namespace
