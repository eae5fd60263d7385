/*
 * Drives input through a tree of containers and checks which view receives it, in which
 * coordinates and in which order. Messages enter at the root's OnInput and go down by hit test,
 * capture or focus, while capture requests, invalidations, commands and tips climb from a child
 * through its parents to the root, which records them. Views append what they receive to a shared
 * log; many tests clear it after setup so that the comparison covers one action only. The tip
 * tests also need a real window and running timers, because a tip appears only after a delay.
 */
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/tooltip.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using namespace viewmsg;
using viewtest::LogView;
using viewtest::RunFor;
using viewtest::RunUntil;
using viewtest::SetBoundsOf;
using viewtest::TestRoot;

// Units are 8 pixels across, so half a unit reaches 4 pixels.
TEST(ViewRouting, HitTestPicksTheLastContainingChildOrTheNearestWithinHalfAUnit)
{
    TestRoot root;
    auto* a = root.AddChild<LogView>(1);
    auto* b = root.AddChild<LogView>(2);
    auto* hidden = root.AddChild<LogView>(3);
    auto* c = root.AddChild<LogView>(4);
    SetBoundsOf(a, 10, 10, 40, 40);
    SetBoundsOf(b, 30, 30, 60, 60); // overlaps a, later in the list
    // Covers both a and b and comes after them in the list, so it would win at (35, 35) and at
    // (65, 45) if hit testing did not skip invisible children.
    SetBoundsOf(hidden, 0, 0, 100, 100);
    LTypedValue off(kSetVisible, 0, 0);
    hidden->HandleEvent(off);
    SetBoundsOf(c, 80, 10, 90, 20);
    struct Row
    {
        int x, y;
        LView* want;
        const char* what;
    } rows[] = {
        {35, 35, b, "overlap: the later child"},
        {10, 10, a, "top left corner is inside"},
        {40, 20, a, "right edge is inside"},
        {63, 45, b, "3 pixels (0.4 units) right of b"},
        {64, 45, b, "4 pixels, exactly half a unit"},
        {65, 45, nullptr, "5 pixels away"},
        {70, 15, nullptr, "between a and c, far from both"},
        {85, 24, c, "4 pixels below c"},
        {76, 15, c, "4 pixels left of c"},
        {63, 63, nullptr, "diagonal: 3 and 3 pixels is farther than 4"},
    };
    // The reach is a straight-line distance, not one per axis: (63, 63) is 3 pixels off b's corner
    // each way, about 4.24 in all, which is over the limit of 4.
    for (const Row& r : rows)
        EXPECT_EQ(root.HitTest(r.x, r.y), r.want ? r.want->handle : 0u) << r.what;

    // At equal distance the later child wins.
    TestRoot two;
    auto* left = two.AddChild<LogView>(1);
    auto* right = two.AddChild<LogView>(2);
    SetBoundsOf(left, 0, 0, 10, 10);
    SetBoundsOf(right, 14, 0, 24, 10);
    // x = 12 is 2 pixels from the right edge of one child and 2 from the left edge of the other.
    EXPECT_EQ(two.HitTest(12, 5), right->handle);
}

TEST(ViewRouting, MovingFromOneChildToAnotherSendsLeaveThenEnterThenMove)
{
    std::vector<std::string> log;
    TestRoot root;
    auto* a = root.AddChild<LogView>(1, &log, "A");
    auto* b = root.AddChild<LogView>(2, &log, "B");
    SetBoundsOf(a, 0, 0, 49, 49);
    SetBoundsOf(b, 50, 0, 99, 49);
    LTypedValue first = LTypedValue::Point(kMouseMove, 10, 10);
    // Puts the pointer over A first, so that the next move has a child to leave. The clear then
    // drops what this first entry logged.
    root.OnInput(first);
    log.clear();
    LTypedValue move = LTypedValue::Point(kMouseMove, 60, 12);
    EXPECT_EQ(root.OnInput(move), 1u);
    // The cursor request asks B itself for a host first (0x1000010D); leave that out.
    log.erase(std::remove(log.begin(), log.end(), std::string("B ev 1000010D")), log.end());
    // A must hear the leave before B hears anything. B then gets the enter (4407) and the move
    // (4406) at the same local point: 60 - 50 = 10 across and 12 - 0 = 12 down.
    std::vector<std::string> want = {
        "A in 11408 0,0", "B ev 6000103", "B ev 18000401", "B in 4407 10,12", "B in 4406 10,12",
    };
    EXPECT_EQ(log, want);
    EXPECT_FALSE(a->hover);
    EXPECT_TRUE(b->hover);
    // The container remembers the pointer in its own coordinates, 60, and not in B's, 10.
    EXPECT_EQ(root.lastMouseX, 60);

    // A further move inside B is only a move.
    log.clear();
    LTypedValue again = LTypedValue::Point(kMouseMove, 61, 12);
    root.OnInput(again);
    EXPECT_EQ(log, (std::vector<std::string>{"B in 4406 11,12"}));

    // Leaving the container: B hears it.
    log.clear();
    LTypedValue left(kMouseLeft, 0, 0);
    EXPECT_EQ(root.OnInput(left), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"B in 11408 0,0"}));
    EXPECT_FALSE(b->hover);
}

TEST(ViewRouting, PositionsAreTranslatedIntoTheChildForBothPayloadForms)
{
    std::vector<std::string> log;
    TestRoot root;
    auto* inner = root.AddChild<LViewContainer>(5);
    SetBoundsOf(inner, 100, 20, 199, 99);
    auto* v = inner->AddChild<LogView>(6, &log, "V");
    SetBoundsOf(v, 10, 5, 40, 30);
    log.clear();

    // Each level takes off its child's origin: 115 - 100 - 10 = 5 across and 30 - 20 - 5 = 5 down.
    LTypedValue click = LTypedValue::Point(kLButtonDown, 115, 30);
    EXPECT_EQ(root.OnInput(click), 1u);
    // In this record the position comes first and the delta last. Only the first two values are
    // translated: 120 - 110 = 10 and 35 - 25 = 10.
    int32_t wheel[3] = {120, 35, -3};
    LTypedValue w = LTypedValue::Record(kVerticalWheel, wheel, 12);
    EXPECT_EQ(root.OnInput(w), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"V in 4401 5,5", "V in 5C09 10,10"}));
    EXPECT_EQ(wheel[2], -3) << "the delta stays";

    // A mouse code with another payload form reaches the child untranslated, error 3.
    TestRoot flat;
    auto* at0 = flat.AddChild<LogView>(7, &log, "Z");
    SetBoundsOf(at0, 0, 0, 10, 10);
    log.clear();
    LTypedValue odd(0x4801, 5, 5);
    EXPECT_EQ(flat.OnInput(odd), 1u);
    // The root still answers 1; the error reaches the view beside the message, as its lastError.
    EXPECT_EQ(at0->lastError, 3u);
    EXPECT_EQ(odd.value, 5u);
}

TEST(ViewRouting, KeysGoToTheFocusChild)
{
    std::vector<std::string> log;
    TestRoot root;
    auto* a = root.AddChild<LogView>(1, &log, "A");
    root.AddChild<LogView>(2, &log, "B");
    LTypedValue key(kKeyDown, 0x31, 0);
    // Without a focus child the key is left unhandled and is not offered to the other children.
    EXPECT_EQ(root.OnInput(key), 0u) << "no focus child";
    root.focusChild = a->handle;
    EXPECT_EQ(root.OnInput(key), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"A in 980C 0,0"}));
}

TEST(ViewRouting, CaptureRunsUpTheChainAndBringsTheMouseBack)
{
    std::vector<std::string> log;
    TestRoot root;
    auto* inner = root.AddChild<LViewContainer>(5);
    SetBoundsOf(inner, 100, 0, 199, 99);
    auto* v = inner->AddChild<LogView>(6, &log, "V");
    SetBoundsOf(v, 10, 10, 20, 20);
    auto* other = root.AddChild<LogView>(7, &log, "O");
    SetBoundsOf(other, 0, 0, 50, 50);
    log.clear();

    // Each container keeps the handle of its own direct child: inner remembers v, and the root is
    // asked to capture inner. That is why the root's log names inner's index and not v's.
    EXPECT_TRUE(v->SetCapture(v->handle));
    EXPECT_TRUE(inner->HasCapture(v->handle));
    EXPECT_EQ(root.log.back(), "capture " + std::to_string(LHandleTable<LView>::IndexOf(inner->handle)));
    // A press over another child still reaches the captured one, in its coordinates.
    LTypedValue press = LTypedValue::Point(kLButtonDown, 5, 5);
    root.OnInput(press);
    LTypedValue move = LTypedValue::Point(kMouseMove, 300, 40);
    root.OnInput(move);
    // Captured input skips the hit test, so local positions may be negative or beyond the view's
    // size: 5 - 110 = -105 and 5 - 10 = -5, then 300 - 110 = 190 and 40 - 10 = 30.
    EXPECT_EQ(log, (std::vector<std::string>{"V in 4401 -105,-5", "V in 4406 190,30"}));

    EXPECT_TRUE(v->ReleaseCapture());
    EXPECT_EQ(root.log.back(), "release");
    EXPECT_FALSE(inner->HasCapture(v->handle));
    EXPECT_FALSE(inner->ReleaseCapture()) << "nothing left to release";
    log.clear();
    // The same point as the captured press, now hit tested again, so it lands on the view that
    // really lies there.
    LTypedValue press2 = LTypedValue::Point(kLButtonDown, 5, 5);
    root.OnInput(press2);
    EXPECT_EQ(log, (std::vector<std::string>{"O in 4401 5,5"}));

    // A capture through a child handle that reaches no view answers 6.
    inner->SetCapture(0);
    LTypedValue lost = LTypedValue::Point(kLButtonDown, 150, 50);
    EXPECT_EQ(inner->OnInput(lost), 6u);
}

TEST(ViewRouting, AChildRemovedDuringItsOwnClickGoesAfterTheDelivery)
{
    // Runs once for removing the single child and once for removing all, since both must put off
    // the deletion in the same way.
    for (bool all : {false, true}) {
        TestRoot root;
        auto* inner = root.AddChild<LViewContainer>(5);
        SetBoundsOf(inner, 50, 40, 149, 139);
        auto* v = inner->AddChild<LogView>(6);
        SetBoundsOf(v, 10, 10, 29, 19);
        bool destroyed = false;
        bool aliveAfterRemove = false;
        v->destroyed = &destroyed;
        v->onInput = [&](LTypedValue&) {
            if (all)
                inner->RemoveAllChildren();
            else
                inner->RemoveChild(v->handle);
            // Read while v's own handler is still running: the removal has been asked for, but the
            // destructor must not have run yet.
            aliveAfterRemove = !destroyed;
            // This write is valid only because the container holds the removed view in
            // pendingDeletion until the delivery returns.
            v->paints = 42; // still ours to touch
            return kHandled;
        };
        // Copied beforehand because v is gone once OnInput returns; the lookup below needs the old
        // handle.
        LHandle h = v->handle;
        root.invalidated.clear();
        LTypedValue click = LTypedValue::Point(kLButtonDown, 65, 55);
        EXPECT_EQ(root.OnInput(click), 1u);
        EXPECT_TRUE(aliveAfterRemove) << all;
        EXPECT_TRUE(destroyed) << all;
        EXPECT_TRUE(inner->children.empty());
        EXPECT_TRUE(inner->pendingDeletion.empty());
        EXPECT_EQ(LHandleTable<LView>::Get().Lookup(h), LView::GetNullView());
        // The former area, in the root's coordinates.
        ASSERT_FALSE(root.invalidated.empty()) << all;
        // The removed view's box climbs through inner at (50, 40): 10 + 50 = 60, 10 + 40 = 50, 29
        // + 50 = 79 and 19 + 40 = 59.
        EXPECT_EQ(root.invalidated.back(), (LViewBox{60, 50, 79, 59})) << all;
    }
}

// Moves and the leave notification reach children outside the counted
// delivery of clicks; a child that goes away from its own handler there must
// still outlive the handler, and the walk over the siblings must go on.
TEST(ViewRouting, AChildRemovedDuringAMoveOrALeaveGoesAfterTheHandler)
{
    for (uint32_t code : {kMouseMove, kMouseLeft}) {
        std::vector<std::string> log;
        TestRoot root;
        auto* v = root.AddChild<LogView>(6, &log, "V");
        SetBoundsOf(v, 0, 0, 49, 49);
        auto* w = root.AddChild<LogView>(7, &log, "W");
        SetBoundsOf(w, 50, 0, 99, 49);
        bool destroyed = false, aliveAfterRemove = false;
        v->destroyed = &destroyed;
        LHandle h = v->handle;
        // Makes V the hovered child before the handler is installed, so the second move brings no
        // enter and the leave has someone to notify.
        LTypedValue enter = LTypedValue::Point(kMouseMove, 10, 10);
        root.OnInput(enter);
        w->hover = true; // both hovered, so a leave walks on to W after V
        // Reacts only to the code under test, so the removal happens inside exactly that kind of
        // delivery.
        v->onInput = [&, code](LTypedValue& m) {
            if (m.code == code) {
                root.RemoveChild(h);
                aliveAfterRemove = !destroyed;
            }
            return kHandled;
        };
        log.clear();
        LTypedValue m = code == kMouseMove ? LTypedValue::Point(kMouseMove, 11, 10) : LTypedValue(kMouseLeft, 0, 0);
        root.OnInput(m);
        EXPECT_TRUE(aliveAfterRemove) << std::hex << code;
        EXPECT_TRUE(destroyed) << std::hex << code;
        EXPECT_EQ(root.children.size(), 1u);
        EXPECT_TRUE(root.pendingDeletion.empty());
        if (code == kMouseLeft) {
            // W comes after V in the list, so hearing the leave proves that V's removal did not
            // cut the walk short.
            EXPECT_EQ(log.back(), "W in 11408 0,0");
        }
    }
}

TEST(ViewRouting, InvalidationIsClippedToTheContainer)
{
    TestRoot root;
    auto* inner = root.AddChild<LViewContainer>(5);
    SetBoundsOf(inner, 100, 20, 149, 69); // 50 x 50 at (100, 20)
    root.invalidated.clear();
    // Boxes go in with inner's coordinates and are expected in the root's. The box from (40, 40)
    // to (80, 80) is cut to inner's last pixel, 49, and then moved by (100, 20), giving (140, 60)
    // to (149, 69).
    struct Row
    {
        bool clip;
        LViewBox box;
        bool reaches;
        LViewBox want;
        const char* what;
    } rows[] = {
        {true, {60, 0, 80, 10}, false, {}, "wholly outside"},
        {true, {10, 10, 20, 20}, true, {110, 30, 120, 40}, "inside"},
        {true, {40, 40, 80, 80}, true, {140, 60, 149, 69}, "cut at the edge"},
        {true, {49, 0, 80, 10}, true, {149, 20, 149, 30}, "touching the edge: a one-pixel line"},
        {true, {10, 10, 10, 20}, false, {}, "an empty box"},
        {false, {60, 0, 80, 10}, true, {160, 20, 180, 30}, "clipping off"},
    };
    for (const Row& r : rows) {
        root.invalidated.clear();
        inner->clipChildren = r.clip;
        inner->InvalidateChildRect(r.box);
        // Stops the test on a wrong count, because the next check reads element 0.
        ASSERT_EQ(root.invalidated.size(), r.reaches ? 1u : 0u) << r.what;
        if (r.reaches) {
            EXPECT_EQ(root.invalidated[0], r.want) << r.what;
        }
    }
    // The flag climbs the whole chain.
    auto* deep = inner->AddChild<LViewContainer>(6);
    deep->SetClipChildren(false);
    EXPECT_FALSE(inner->clipChildren);
    EXPECT_FALSE(root.clipChildren);
}

TEST(ViewRouting, CommandsClimbWithTheirId)
{
    TestRoot root;
    auto* inner = root.AddChild<LViewContainer>(5);
    auto* v = inner->AddChild<LogView>(205);
    v->Notify(3);
    v->SendCommand();
    ASSERT_EQ(root.commands.size(), 2u);
    // The id is that of the view that sent the command, 205, and not that of the container it
    // passed through, 5. SendCommand arrives with 0 as the extra value.
    EXPECT_EQ(root.commands[0], (std::pair<int32_t, uint64_t>{205, 3}));
    EXPECT_EQ(root.commands[1], (std::pair<int32_t, uint64_t>{205, 0}));
}

class ViewToolTips : public ToolkitUi
{
};

TEST_F(ViewToolTips, ARestOverAChildShowsItsTipInTheTipWindow)
{
    RecordingWindow win;
    win.Open({100, 100, 400, 300});
    // The window and the holder are declared before the root because its onShowTip callback keeps
    // references to both.
    BubbleTip holder;
    TestRoot root;
    // The root shows tips where the view window will: in the host's tip window.
    root.onShowTip = [&](const char* text, int32_t x, int32_t y) {
        // The window opens at (100, 100), so this offset turns the root's coordinates into screen
        // coordinates.
        LWindow::ShowToolTipAt(&win, &holder, text, 100 + x, 100 + y);
    };
    auto* inner = root.AddChild<LViewContainer>(5);
    SetBoundsOf(inner, 20, 10, 199, 99);
    auto* v = inner->AddChild<LogView>(6);
    SetBoundsOf(v, 10, 10, 60, 40);
    v->tip = "Gain in decibels";

    LTypedValue move = LTypedValue::Point(kMouseMove, 40, 30);
    root.OnInput(move);
    // The delay runs in the container that directly holds the view with the tip, not in the root.
    EXPECT_TRUE(inner->HasTimer(LViewContainer::kToolTipTimer));
    RunFor(300);
    EXPECT_EQ(GetTipWindow(&holder), nullptr) << "not before 500 ms";
    ASSERT_TRUE(RunUntil([&] { return GetTipWindow(&holder) != nullptr; }, 2000));
    // 1.5 units (12 and 24 pixels) right of and below the pointer (20, 20) in the
    // inner container, which sits at (20, 10).
    EXPECT_EQ(root.log.back(), "tip Gain in decibels 52,54");
    LCocoaTooltipImpl* tip = GetTipWindow(&holder);
    EXPECT_EQ(tip->text(), "Gain in decibels");
    EXPECT_TRUE(tip->isShown());

    // Timer 1001 hides it.
    root.log.clear();
    // Starts the hide timer by hand with a short 10 ms delay, so the test need not wait for a tip
    // to expire.
    inner->SetTimer(LViewContainer::kToolTipHideTimer, 10);
    ASSERT_TRUE(RunUntil([&] { return !root.log.empty(); }, 2000));
    EXPECT_EQ(root.log.back(), "hide tip");
    // Only showing is wired to the real tip window here, so the tip itself is put away by hand
    // before its host window is destroyed.
    if (holder.tip)
        holder.tip->Hide();
    win.DestroyWindow();
}

TEST_F(ViewToolTips, LeavingBeforeTheDelayShowsNothing)
{
    TestRoot root;
    auto* v = root.AddChild<LogView>(6);
    SetBoundsOf(v, 10, 10, 60, 40);
    v->tip = "Tip";
    auto* plain = root.AddChild<LogView>(7);
    SetBoundsOf(plain, 100, 10, 150, 40);
    // The first round leaves the container altogether, the second moves on to a child without a
    // tip. Both must cancel the pending tip.
    for (int exit = 0; exit < 2; ++exit) {
        root.log.clear();
        LTypedValue move = LTypedValue::Point(kMouseMove, 20, 20);
        root.OnInput(move);
        RunFor(100);
        if (exit == 0) {
            LTypedValue left(kMouseLeft, 0, 0);
            root.OnInput(left);
        } else {
            LTypedValue away = LTypedValue::Point(kMouseMove, 120, 20); // onto a child without a tip
            root.OnInput(away);
        }
        // Together with the 100 ms above this goes well past the 500 ms delay, so a timer left
        // running would have shown the tip by now.
        RunFor(800);
        // Searching at position 0 matches only lines that start with "tip ", so a logged "hide
        // tip" does not count as a shown one.
        for (const std::string& line : root.log)
            EXPECT_EQ(line.rfind("tip ", 0), std::string::npos) << line;
        EXPECT_FALSE(root.HasTimer(LViewContainer::kToolTipTimer));
    }
}

} // namespace
