/*
 * Checks how the handle table gives out, reuses and resolves handles, first on private tables of
 * plain ints and then on the process-wide table of views. A handle holds a slot number in its low
 * 32 bits and a generation above it, so a handle kept after its item was freed resolves to the
 * sentinel even when the slot has a new occupant. The last tests check what views make of this:
 * the null view and the static container stand in for missing views, and input to a dead handle is
 * refused.
 */
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "toolkit/paint/views/handle_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using viewtest::LogView;
using viewtest::TestRoot;

// A table of its own, so slot numbers start at 1 whatever views exist in the process. The items
// vector gets its full size at once and is not resized, which keeps the registered addresses
// valid.
struct FreshTable
{
    int sentinel = -1;
    std::vector<int> items = std::vector<int>(2100);
    LHandleTable<int> table{&sentinel};

    // Fills slots 1..n.
    void RegisterFirst(int n)
    {
        // Holds only on an unused table, where the slots are given out in rising order.
        for (int i = 1; i <= n; ++i)
            ASSERT_EQ(LHandleTable<int>::IndexOf(table.Register(&items[i])), uint64_t(i));
    }
};

TEST(ViewHandleTable, FirstRegistrationsAreOneThenTwo)
{
    FreshTable t;
    EXPECT_EQ(t.table.Register(&t.items[1]), 1u);
    EXPECT_EQ(t.table.Register(&t.items[2]), 2u);
    EXPECT_EQ(t.table.Lookup(1), &t.items[1]);
    EXPECT_EQ(t.table.Lookup(2), &t.items[2]);
}

TEST(ViewHandleTable, FullTableReusesAFreedSlotThenDoubles)
{
    FreshTable t;
    // Slot 0 is not given out, so 1023 items fill a table of 1024 slots. The next registration has
    // to reuse a freed slot or double the table.
    t.RegisterFirst(1023);
    EXPECT_EQ(t.table.Capacity(), 1024u);
    LHandle five = 5;
    t.table.Free(five);
    LHandle reused = t.table.Register(&t.items[1500]);
    EXPECT_EQ(LHandleTable<int>::IndexOf(reused), 5u);
    EXPECT_EQ(t.table.Capacity(), 1024u);
    EXPECT_EQ(t.table.Lookup(reused), &t.items[1500]);

    LHandle grown = t.table.Register(&t.items[1501]);
    EXPECT_EQ(grown, 1024u);
    EXPECT_EQ(t.table.Capacity(), 2048u);
    EXPECT_EQ(t.table.Lookup(1024), &t.items[1501]);
    // The slots copied over still resolve.
    EXPECT_EQ(t.table.Lookup(1023), &t.items[1023]);
    EXPECT_EQ(t.table.Register(&t.items[1502]), 1025u);
}

TEST(ViewHandleTable, HandlesThatReachNoItemGiveTheSentinel)
{
    FreshTable t;
    t.RegisterFirst(3);
    // Frees a slot below the highest used one, so this lookup cannot be turned away by a range
    // check alone.
    t.table.Free(2);
    struct Row
    {
        LHandle handle;
        const char* what;
    } rows[] = {
        {0, "handle 0"},
        {4, "one above the highest used"},
        {2, "freed"},
        {1000, "far above, inside the slots"},
        {0xFFFFFFFFull, "beyond the slots"},
        {(1ull << 32) | 1, "slot 1 with a generation it never had"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(t.table.Lookup(r.handle), &t.sentinel) << r.what;
    EXPECT_EQ(t.table.Lookup(3), &t.items[3]);
}

TEST(ViewHandleTable, AStaleHandleToAReusedSlotNeverReachesTheNewItem)
{
    FreshTable t;
    t.RegisterFirst(1023);
    // The first occupant of a slot has generation 0, so its handle equals the slot number and can
    // be written as a plain 7.
    LHandle old = 7;
    t.table.Free(old);
    LHandle fresh = t.table.Register(&t.items[2000]);
    ASSERT_EQ(LHandleTable<int>::IndexOf(fresh), 7u);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(t.table.Lookup(old), &t.sentinel);
    EXPECT_EQ(t.table.Lookup(fresh), &t.items[2000]);
    // Freeing through the stale handle leaves the new occupant alone.
    t.table.Free(old);
    EXPECT_EQ(t.table.Lookup(fresh), &t.items[2000]);
}

TEST(ViewHandleTable, SentinelsOfTheProcessTable)
{
    LHandleTable<LView>& table = LHandleTable<LView>::Get();
    LView* null = LView::GetNullView();
    LViewContainer* empty = LView::GetStaticContainer();
    ASSERT_NE(null, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(&LHandleTable<LView>::Get(), &table);
    EXPECT_EQ(table.Lookup(0), null);
    EXPECT_EQ(null->handle, 0u);
    EXPECT_EQ(null->parent, empty);
    EXPECT_EQ(empty->parent, empty);
    EXPECT_EQ(empty->handle, 0u);
    EXPECT_TRUE(empty->visible);
    EXPECT_EQ(empty->background.rgb.red, 0xFF00);
    // Climbing from the sentinels ends at once.
    EXPECT_EQ(empty->UnitsToPixelsX(3), 0);
    // Nothing is compared here: the static container is its own parent, so a climb that did not
    // recognise it would never return.
    empty->Invalidate();
    null->SendCommand();
}

TEST(ViewHandleTable, InputToAHandleThatReachesNoViewAnswersSix)
{
    TestRoot root;
    auto* child = root.AddChild<LogView>(10);
    LHandle live = child->handle;
    auto* gone = root.AddChild<LogView>(11);
    LHandle freed = gone->handle;
    root.RemoveChild(freed);
    LHandle above = LHandleTable<LView>::Get().HighestUsed() + 1;
    for (LHandle h : {LHandle(0), freed, above}) {
        LTypedValue m = LTypedValue::Point(viewmsg::kLButtonDown, 1, 1);
        EXPECT_EQ(root.Deliver(h, m), 6u) << h;
    }
    LTypedValue m = LTypedValue::Point(viewmsg::kLButtonDown, 1, 1);
    // The same message with a live handle is handled, so the answers of 6 above come from the
    // handles alone.
    EXPECT_EQ(root.Deliver(live, m), 1u);
}

} // namespace
