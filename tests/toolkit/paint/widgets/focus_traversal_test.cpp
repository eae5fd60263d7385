#include "toolkit/paint/views/view_window.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/paint/widgets/focus_traversal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace viewmsg;

// A view window that records what it is asked to redraw.
class RecordingWindow : public LViewWindow
{
public:
    void InvalidateChildRect(const LViewBox& box) override { redrawn.push_back(box); }
    std::vector<LViewBox> redrawn;
};

// A leaf answering the focus questions as told: `keyboard` false stands for
// a view that takes the focus by click only.
class Leaf : public LView
{
public:
    Leaf(LViewContainer* parent, int32_t id, bool focusable, bool keyboard = true, bool cue = true)
        : LView(parent, id), focusable(focusable), keyboard(keyboard), cue(cue)
    {
        bounds = {float(id), 1, float(id) + 10, 11};
    }
    void Paint(LPaintContext&) override {}
    uint32_t HandleEvent(LTypedValue& m) override
    {
        auto answer = [&](bool b) {
            *static_cast<uint8_t*>(m.Pointer()) = b ? 1 : 0;
            return kHandled;
        };
        switch (m.code) {
        case kCanTakeFocus:
            return focusable ? answer(visible) : kNotHandled;
        case kAcceptsKeyboardFocus:
            return answer(keyboard);
        case kWantsFocusCue:
            return answer(cue);
        default:
            return LView::HandleEvent(m);
        }
    }
    bool focusable, keyboard, cue;
};

class Group : public LViewContainer
{
public:
    Group(LViewContainer* parent, int32_t id) : LViewContainer(parent, id) {}
};

int FocusedId(LViewWindow& w)
{
    LView* v = LHandleTable<LView>::Get().Lookup(w.focusChild);
    return LView::IsSentinel(v) ? 0 : v->id;
}

// Tab order over: [label-like leaf 1] [group 10: leaf 2, leaf 3] [leaf 4].
struct Tree
{
    RecordingWindow w;
    Leaf* first;
    Leaf *two, *three, *four;
    Group* group;
    Tree()
    {
        first = w.AddChild<Leaf>(1, false);
        group = w.AddChild<Group>(10);
        two = group->AddChild<Leaf>(2, true);
        three = group->AddChild<Leaf>(3, true);
        four = w.AddChild<Leaf>(4, true);
    }
};

TEST(FocusTraversal, StepsThroughNestedGroupsInChildOrderBothWays)
{
    Tree t;
    t.two->SetFocus(t.two->handle, true);
    std::vector<int> forward, backward;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(MoveFocus(&t.w, true, true));
        forward.push_back(FocusedId(t.w));
        if (FocusedId(t.w) == 4)
            break;
    }
    EXPECT_EQ(forward, (std::vector<int>{3, 4}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(MoveFocus(&t.w, false, true));
        backward.push_back(FocusedId(t.w));
    }
    EXPECT_EQ(backward, (std::vector<int>{3, 2}));
    EXPECT_EQ(viewfocus::ParentOf(t.three->handle), t.group->handle);
    EXPECT_EQ(viewfocus::NextSiblingOf(t.three->handle), 0u);
    EXPECT_EQ(viewfocus::PreviousSiblingOf(t.three->handle), t.two->handle);
    EXPECT_EQ(viewfocus::ParentOf(0), 0u);
    EXPECT_EQ(viewfocus::FirstFocusableIn(LView::GetNullView()->handle), 0u);
}

// The descent follows only first children: a first leaf that cannot take
// the focus makes the root yield nothing, so even the non-strict walk does
// not wrap from the last view, and backwards the last child is followed.
TEST(FocusTraversal, WrapFollowsOnlyTheFirstOrLastChild)
{
    Tree t;
    t.four->SetFocus(t.four->handle, true);
    EXPECT_FALSE(MoveFocus(&t.w, true, false));
    EXPECT_EQ(FocusedId(t.w), 4);

    // With a focusable first leaf the non-strict walk wraps; strict does not.
    t.first->focusable = true;
    EXPECT_FALSE(MoveFocus(&t.w, true, true));
    EXPECT_EQ(FocusedId(t.w), 4);
    EXPECT_TRUE(MoveFocus(&t.w, true, false));
    EXPECT_EQ(FocusedId(t.w), 1);
    // Backwards from the first view wraps to the last child of the root.
    EXPECT_TRUE(MoveFocus(&t.w, false, false));
    EXPECT_EQ(FocusedId(t.w), 4);
}

TEST(FocusTraversal, StrictSkipsClickOnlyViewsAndNonStrictTakesThem)
{
    Tree t;
    t.three->keyboard = false;
    t.two->SetFocus(t.two->handle, true);
    EXPECT_TRUE(MoveFocus(&t.w, true, true));
    EXPECT_EQ(FocusedId(t.w), 4);
    t.two->SetFocus(t.two->handle, true);
    EXPECT_TRUE(MoveFocus(&t.w, true, false));
    EXPECT_EQ(FocusedId(t.w), 3);
}

TEST(FocusTraversal, DisabledAndHiddenButtonsAndHiddenGroupsAreSkipped)
{
    LViewWindow w;
    LViewButton* a = w.AddButtonView(1, {0, 0, 40, 20});
    LViewButton* b = w.AddButtonView(2, {50, 0, 90, 20});
    LViewButton* c = w.AddButtonView(3, {100, 0, 140, 20});
    Group* g = w.AddChild<Group>(20);
    g->AddChild<Leaf>(21, true);
    LViewButton* d = w.AddButtonView(4, {150, 0, 190, 20});
    LTypedValue off(kSetEnabled, 0, 0);
    b->HandleEvent(off);
    LTypedValue hide(kSetVisible, 0, 0);
    c->HandleEvent(hide);
    LTypedValue hideGroup(kSetVisible, 0, 0);
    g->HandleEvent(hideGroup);
    a->SetFocus(a->handle, true);
    EXPECT_TRUE(MoveFocus(&w, true, true));
    EXPECT_EQ(FocusedId(w), 4);
    EXPECT_TRUE(MoveFocus(&w, false, true));
    EXPECT_EQ(FocusedId(w), 1);
    (void)d;
}

TEST(FocusTraversal, CuesTurnOnOnceAndStrictEndRedrawsTheFocusedView)
{
    Tree t;
    EXPECT_FALSE(t.w.keyboardCues);
    // Nothing focused: the first Tab reaches the first focusable view, past
    // the leading label; the first Shift+Tab the last one.
    Tree back;
    EXPECT_TRUE(MoveFocus(&back.w, false, true));
    EXPECT_EQ(FocusedId(back.w), 4);
    EXPECT_TRUE(MoveFocus(&t.w, true, true));
    EXPECT_EQ(FocusedId(t.w), 2);
    EXPECT_TRUE(t.w.keyboardCues);

    // A view that wants no cue leaves the flag as it was.
    Tree quiet;
    quiet.two->cue = quiet.three->cue = quiet.four->cue = false;
    quiet.two->SetFocus(quiet.two->handle, true);
    EXPECT_TRUE(MoveFocus(&quiet.w, true, true));
    EXPECT_FALSE(quiet.w.keyboardCues);

    // Strict with nothing after the focus: the focus stays, the cues turn
    // on and the focused view's bounds are redrawn.
    Tree end;
    end.four->SetFocus(end.four->handle, true);
    end.w.redrawn.clear();
    EXPECT_FALSE(MoveFocus(&end.w, true, true));
    EXPECT_EQ(FocusedId(end.w), 4);
    EXPECT_TRUE(end.w.keyboardCues);
    ASSERT_EQ(end.w.redrawn.size(), 1u);
    EXPECT_EQ(end.w.redrawn[0], end.four->bounds);
    // Already on: nothing more is redrawn, and a click's focus change keeps them.
    EXPECT_FALSE(MoveFocus(&end.w, true, true));
    EXPECT_EQ(end.w.redrawn.size(), 1u);
    end.two->SetFocus(end.two->handle, true);
    EXPECT_TRUE(end.w.keyboardCues);

    // Nothing focused and nothing focusable: no cue, no redraw.
    RecordingWindow empty;
    empty.AddChild<Leaf>(1, false);
    EXPECT_FALSE(MoveFocus(&empty, true, true));
    EXPECT_FALSE(empty.keyboardCues);
    EXPECT_TRUE(empty.redrawn.empty());
}

} // namespace
