// The retained-view dialogs' button row: Help, Cancel and OK from the right,
// missing ones leaving no gap, in a test root whose units are 8 pixels across
// and 16 down (button 108 x 29, slot 108 + 16, bottom 29 + 11).

#include "tests/toolkit/paint/views/views_test_helper.h"
#include "toolkit/paint/views/dialog_button_row.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using viewtest::LogView;
using viewtest::TestRoot;

TEST(DialogButtonRow, ButtonsTakeTheSlotsFromTheRightInHelpCancelOkOrder)
{
    struct Case
    {
        const char* what;
        float width;
        std::vector<int32_t> present;    // in the container's list order
        std::map<int32_t, float> lefts;  // expected x of each
    } cases[] = {
        {"all three", 400, {kCmdOK, kCmdCancel, kCmdHelp}, {{kCmdHelp, 276}, {kCmdCancel, 152}, {kCmdOK, 28}}},
        {"OK and Cancel: Cancel rightmost", 400, {kCmdOK, kCmdCancel}, {{kCmdCancel, 276}, {kCmdOK, 152}}},
        {"Help and OK", 400, {kCmdHelp, kCmdOK}, {{kCmdHelp, 276}, {kCmdOK, 152}}},
        {"OK alone", 400, {kCmdOK}, {{kCmdOK, 276}}},
        {"narrower than the row", 100, {kCmdHelp, kCmdCancel, kCmdOK}, {{kCmdHelp, -24}, {kCmdCancel, -148}, {kCmdOK, -272}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestRoot root(c.width, 200);
        std::map<int32_t, LogView*> views;
        for (int32_t id : c.present) {
            views[id] = root.AddChild<LogView>(id);
            views[id]->SetBounds(1, 2, 3, 4);
        }
        LogView* other = root.AddChild<LogView>(104);
        other->SetBounds(1, 2, 3, 4);
        LayoutDialogButtonRow(&root);
        for (const auto& [id, x] : c.lefts) {
            const LViewBox b = views[id]->bounds;
            EXPECT_EQ(b.x1, x) << id;
            EXPECT_EQ(b.y1, 160) << id;
            EXPECT_EQ(b.x2, x + 108) << id;
            EXPECT_EQ(b.y2, 189) << id;
        }
        EXPECT_EQ(other->bounds.x1, 1) << "other children stay";
        EXPECT_EQ(other->bounds.y2, 4);
    }
}

TEST(DialogButtonRow, OriginsArePlacedInWholePixelsAndAMissingIdMovesNothing)
{
    // A root at (10, 20) of 300 x 150: the sizes count, not the position.
    TestRoot root(300, 150);
    root.bounds = {10, 20, 310, 170};
    const LViewPoint first = GetButtonRowOrigin(&root, 1), third = GetButtonRowOrigin(&root, 3);
    EXPECT_EQ(first.x, 300 - 124);
    EXPECT_EQ(first.y, 150 - 40);
    EXPECT_EQ(third.x, 300 - 3 * 124);
    LogView* a = root.AddChild<LogView>(7);
    LogView* b = root.AddChild<LogView>(7);
    a->SetBounds(0, 0, 5, 5);
    b->SetBounds(0, 0, 5, 5);
    PlaceButtonView(&root, 8, {50, 60});
    EXPECT_EQ(a->bounds.x2, 5);
    PlaceButtonView(&root, 7, {50.5f, 60});
    EXPECT_EQ(a->bounds.x1, 50.5f) << "the first child with the id";
    EXPECT_EQ(a->bounds.x2, 158.5f);
    EXPECT_EQ(a->bounds.y2, 89);
    EXPECT_EQ(b->bounds.x1, 0);
}

} // namespace
