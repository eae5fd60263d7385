/*
 * Exercises containers that scroll their children, checking input routing, offset limits, bar
 * layout, commands, bubble tips and painting. A test gives the container bounds, adds children
 * whose boxes form the content, and then computes the content bounds or lays out the bars before
 * it sets offsets, since the limits follow from the content and the visible area. Offsets are
 * added to content coordinates to get container coordinates, so scrolling down makes them
 * negative. Bar commands go to the container, which moves the content, writes the position back to
 * the bar and reports to the root under its own id. The views write to a shared log, which lets
 * the tests compare the order of messages.
 */
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "toolkit/paint/views/scroll_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;
using viewtest::LogView;
using viewtest::SetBoundsOf;
using viewtest::TestRoot;

// Units 6 pixels across: bars are 18 pixels thick.
class Root6 : public TestRoot
{
public:
    Root6() : TestRoot(1000, 1000) {}
    // Adding one half before the cast rounds positive values to the nearest pixel; the cast alone
    // would cut them down.
    int32_t UnitsToPixelsX(float u) override { return int32_t(u * 6 + 0.5f); }
    // Keeps each tip as one string, "text x,y", so a single comparison checks text, place and
    // order.
    void ShowBubbleTip(const char* text, int32_t x, int32_t y) override
    {
        bubbles.push_back(std::string(text) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    std::vector<std::string> bubbles;
};

// A vertical bar that logs what reaches it; its input stops here.
class LogBar : public LViewVerticalScrollBar
{
public:
    LogBar(LViewContainer* parent, int32_t id, std::vector<std::string>* log)
        : LViewVerticalScrollBar(parent, id), log(log)
    {
    }
    // Logs first and then passes the event on, so the bar's extent, position and visibility logic
    // keeps working.
    uint32_t HandleEvent(LTypedValue& m) override
    {
        log->push_back("vbar ev " + viewtest::Hex(m.code));
        return LViewVerticalScrollBar::HandleEvent(m);
    }
    // Does not call the base class: presses and moves are logged in the bar's own coordinates but
    // never start an action, a timer or a drag.
    uint32_t OnInput(LTypedValue& m) override
    {
        int32_t x = 0, y = 0;
        m.GetPoint(&x, &y);
        log->push_back("vbar in " + viewtest::Hex(m.code) + " " + std::to_string(x) + "," + std::to_string(y));
        return kHandled;
    }
    // Borrowed from the test and not freed here. Child LogViews given the same vector make the
    // order between bar and children readable.
    std::vector<std::string>* log;
};

// Replaces the container's vertical bar with one that logs. Call it before the bars are laid out:
// the new bar starts hidden with no bounds or extent of its own, and the layout supplies them.
LogBar* SwapInLogBar(LViewContainerScrollable* c, std::vector<std::string>* log)
{
    // The old slot is given up before its view is deleted, so the table at no point refers to a
    // destroyed bar.
    c->table->Free(c->vBarHandle);
    delete c->vBar;
    // Takes the vertical bar's usual id, one above the container's: container 50 has bar 51, as
    // the command info test also expects.
    auto* bar = new LogBar(c, c->id + 1, log);
    bar->visible = false;
    bar->handle = c->table->Register(bar);
    // The handle and the pointer have to change together, because the container keeps both for the
    // same bar.
    c->vBarHandle = bar->handle;
    c->vBar = bar;
    return bar;
}

// Sign-extends the value so that negative offsets survive the unsigned payload. The result is
// ignored because an offset may be limited or refused; callers check the container's field
// instead.
void SetOffset(LView* v, uint32_t code, int32_t value)
{
    LTypedValue m(code, uint64_t(int64_t(value)), 0);
    v->HandleEvent(m);
}

// Returns log.size() when the entry is absent, so "found" is written as "not equal to log.size()"
// or "less than log.size()".
size_t IndexOf(const std::vector<std::string>& log, const std::string& entry)
{
    return size_t(std::find(log.begin(), log.end(), entry) - log.begin());
}

TEST(ScrollContainerRouting, BarsTakeBarCoordinatesContentLosesTheOffsets)
{
    Root6 root;
    std::vector<std::string> log;
    auto* sc = root.AddChild<LViewScrollContainer>(50);
    SetBoundsOf(sc, 0, 0, 480, 420);
    LogBar* vbar = SwapInLogBar(sc, &log);
    // Pins the content's top left corner to (0, 0). Together with the view ending at 999 it makes
    // the content larger than the container both ways, so both bars appear.
    auto* origin = sc->AddChild<LogView>(60, &log, "origin");
    SetBoundsOf(origin, 0, 0, 9, 9);
    auto* far = sc->AddChild<LogView>(61, &log, "far");
    SetBoundsOf(far, 130, 200, 229, 299);
    auto* end = sc->AddChild<LogView>(62, &log, "end");
    SetBoundsOf(end, 990, 990, 999, 999);
    LayoutScrollBars(sc);
    ASSERT_TRUE(sc->vBarShown);
    ASSERT_TRUE(sc->hBarShown);
    EXPECT_EQ(vbar->bounds, (LViewBox{462, 0, 480, 402}));
    SetOffset(sc, kSetContentOffsetX, -30);
    SetOffset(sc, kSetContentOffsetY, -100);
    ASSERT_EQ(sc->contentOffsetX, -30);
    ASSERT_EQ(sc->contentOffsetY, -100);

    // Content points are the click minus the offsets: 110 + 30 = 140 and 110 + 100 = 210, then
    // minus far's corner (130, 200). The bar subtracts only its own left edge: 470 - 462 = 8. The
    // last row lands on content point (491, 150), where no child lies.
    struct Row
    {
        int x, y;
        const char* expect; // "" for: nothing reaches the bar or a child
        const char* what;
    } clicks[] = {
        {110, 110, "far in 4401 10,10", "content point (140, 210) is far's (10, 10)"},
        {470, 50, "vbar in 4401 8,50", "the bar in its own coordinates, offsets untouched"},
        {462, 401, "vbar in 4401 0,401", "the bar's top left edge and bottom edge belong to it"},
        {461, 50, "", "one pixel left of the bar is content, and empty there"},
    };
    for (const Row& r : clicks) {
        log.clear();
        LTypedValue m = LTypedValue::Point(kLButtonDown, r.x, r.y);
        sc->OnInput(m);
        if (*r.expect)
            EXPECT_NE(IndexOf(log, r.expect), log.size()) << r.what;
        else
            EXPECT_TRUE(log.empty()) << r.what << ": " << (log.empty() ? "" : log[0]);
    }

    // From a hovered child onto the bar: the child leaves before the bar enters.
    log.clear();
    LTypedValue over = LTypedValue::Point(kMouseMove, 110, 110);
    sc->OnInput(over);
    ASSERT_TRUE(far->hover);
    LTypedValue onto = LTypedValue::Point(kMouseMove, 470, 50);
    sc->OnInput(onto);
    size_t left = IndexOf(log, "far in 11408 0,0");
    size_t cursor = IndexOf(log, "vbar ev 6000103");
    size_t entered = IndexOf(log, "vbar in 4407 8,50");
    size_t moved = IndexOf(log, "vbar in 4406 8,50");
    // An absent entry has the index log.size(). Once the move is known to be present, the chain of
    // comparisons below proves that the three earlier entries are there too.
    ASSERT_LT(moved, log.size());
    EXPECT_LT(left, cursor);
    EXPECT_LT(cursor, entered);
    EXPECT_LT(entered, moved);
    EXPECT_FALSE(far->hover);
    EXPECT_TRUE(vbar->hover);

    // A child of the container dragging: moves over the bar stay with it.
    LTypedValue back = LTypedValue::Point(kMouseMove, 110, 110);
    // Brings the hover back to the child, and off the bar, before the capture is taken.
    sc->OnInput(back);
    EXPECT_FALSE(vbar->hover);
    ASSERT_TRUE(far->SetCapture(far->handle));
    log.clear();
    LTypedValue drag = LTypedValue::Point(kMouseMove, 470, 50);
    sc->OnInput(drag);
    // The captured move is still translated for the child: 470 + 30 - 130 = 370 and 50 + 100 - 200
    // = -50, a point outside its bounds.
    EXPECT_NE(IndexOf(log, "far in 4406 370,-50"), log.size());
    // rfind with start 0 matches only at the front, so this asks whether an entry begins with
    // "vbar".
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& e) { return e.rfind("vbar", 0) == 0; }));
    // Without this the child would still hold the capture during the wheel checks.
    far->ReleaseCapture();

    // Wheel records: 12 bytes scroll, anything else scrolls nothing.
    int32_t eight[2] = {10, 10};
    LTypedValue bad = LTypedValue::Record(kVerticalWheel, eight, 8);
    EXPECT_EQ(sc->OnInput(bad), kPayloadError);
    EXPECT_EQ(bad.error, kErrorWrongSize);
    EXPECT_EQ(sc->contentOffsetY, -100);
    SetOffset(sc, kSetContentOffsetY, -10);
    // The record is x, y and a signed pixel delta that is added to the offset: -10 - 3 = -13, and
    // for the sideways wheel -30 - 3 = -33.
    int32_t wheel[3] = {10, 10, -3};
    LTypedValue good = LTypedValue::Record(kVerticalWheel, wheel, 12);
    EXPECT_EQ(sc->OnInput(good), kHandled);
    EXPECT_EQ(sc->contentOffsetY, -13);
    LTypedValue sideways = LTypedValue::Record(kHorizontalWheel, wheel, 12);
    EXPECT_EQ(sc->OnInput(sideways), kHandled);
    EXPECT_EQ(sc->contentOffsetX, -33);

    // Created again, the container replaces its bars and frees the old slots.
    LHandle oldBar = sc->hBarHandle;
    sc->OnCreate();
    // A freed handle resolves to the shared null view, not to a null pointer and not to a bar
    // registered since.
    EXPECT_EQ(root.table->Lookup(oldBar), LView::GetNullView());
    EXPECT_EQ(root.table->Lookup(sc->hBarHandle), static_cast<LView*>(sc->hBar));

    // The three special children give their slots back.
    LHandle bars[3] = {sc->vBarHandle, sc->hBarHandle, sc->cornerHandle};
    for (LHandle h : bars)
        ASSERT_FALSE(LView::IsSentinel(root.table->Lookup(h)));
    root.RemoveChild(sc->handle);
    for (LHandle h : bars)
        EXPECT_EQ(root.table->Lookup(h), LView::GetNullView());
}

TEST(ScrollContainerOffsets, OffsetsStayWithinTheContent)
{
    Root6 root;
    auto* sc = root.AddChild<LViewScrollContainer>(50);
    SetBoundsOf(sc, 0, 0, 200, 300);
    auto* tall = sc->AddChild<LogView>(60);
    SetBoundsOf(tall, 0, 0, 100, 1000);
    // Only the content is measured here. No bars are laid out, so the whole 300 pixels of height
    // count as visible and the lowest offset is 300 - 1000 = -700.
    sc->ComputeContentBounds();
    struct Row
    {
        int32_t set, want;
    } rows[] = {{-900, -700}, {50, 0}, {-350, -350}, {-700, -700}, {-701, -700}, {0, 0}};
    for (const Row& r : rows) {
        SetOffset(sc, kSetContentOffsetY, r.set);
        EXPECT_EQ(sc->contentOffsetY, r.want) << "set " << r.set;
    }
    struct Wheel
    {
        // The wheel obeys the same limits: -690 - 30 = -720 stops at -700, and -5 + 20 = 15 stops
        // at 0.
        int32_t at, delta, want;
    } wheels[] = {{-10, -3, -13}, {-690, -30, -700}, {-5, 20, 0}};
    for (const Wheel& w : wheels) {
        SetOffset(sc, kSetContentOffsetY, w.at);
        int32_t record[3] = {5, 5, w.delta};
        LTypedValue m = LTypedValue::Record(kVerticalWheel, record, 12);
        sc->OnInput(m);
        EXPECT_EQ(sc->contentOffsetY, w.want) << w.delta << " at " << w.at;
    }

    // Content shorter than the view, and content that starts lower down.
    SetBoundsOf(tall, 0, 40, 100, 200);
    sc->ComputeContentBounds();
    SetOffset(sc, kSetContentOffsetY, 0);
    // Content from 40 to 200 fits into the view, so one offset remains, the one that brings its
    // top edge to the view's top. Both 0 and -90 end up there.
    EXPECT_EQ(sc->contentOffsetY, -40);
    SetOffset(sc, kSetContentOffsetY, -90);
    EXPECT_EQ(sc->contentOffsetY, -40);

    // The plain scrolling container takes a vertical offset only while scrollable.
    auto* plain = root.AddChild<LViewContainerScrollable>(70);
    SetBoundsOf(plain, 0, 0, 100, 100);
    auto* wide = plain->AddChild<LogView>(71);
    SetBoundsOf(wide, 0, 0, 500, 500);
    plain->ComputeContentBounds();
    SetOffset(plain, kSetContentOffsetY, -50);
    SetOffset(plain, kSetContentOffsetX, -50);
    // The vertical offset is dropped altogether, not limited, while the horizontal one below is
    // accepted in the same state.
    EXPECT_EQ(plain->contentOffsetY, 0);
    EXPECT_EQ(plain->contentOffsetX, -50);
}

TEST(ScrollContainerLayout, WhichBarsTheContentNeeds)
{
    Root6 root;
    auto* sc = root.AddChild<LViewScrollContainer>(50);
    SetBoundsOf(sc, 0, 0, 480, 420);
    struct Row
    {
        // A bar for one axis takes 18 pixels from the other, so it can make a second bar
        // necessary: 430 > 420 calls for the vertical bar, and 470 then no longer fits into 462. A
        // size equal to the view needs none.
        float w, h;
        bool vertical, horizontal;
    } rows[] = {
        {500, 410, true, true},   // 500 > 480 leaves 402 of height, and 410 > 402
        {500, 400, false, true},  // 400 fits in 402
        {470, 430, true, true},   // the vertical bar leaves 462 of width
        {400, 430, true, false},
        {480, 420, false, false}, // exactly the view
    };
    for (const Row& r : rows) {
        // Set directly, without children, so that only the decision itself is tested.
        sc->contentBounds = {0, 0, r.w, r.h};
        bool v = false, h = false;
        sc->NeedsScrollBars(&v, &h);
        EXPECT_EQ(v, r.vertical) << r.w << " x " << r.h;
        EXPECT_EQ(h, r.horizontal) << r.w << " x " << r.h;
    }
}

TEST(ScrollContainerLayout, BarsAndCornerArePlacedAndAVanishingBarResets)
{
    Root6 root;
    std::vector<std::string> log;
    auto* sc = root.AddChild<LViewScrollContainer>(50);
    SetBoundsOf(sc, 0, 0, 480, 420);
    LogBar* vbar = SwapInLogBar(sc, &log);
    auto* content = sc->AddChild<LogView>(60);
    SetBoundsOf(content, 0, 0, 500, 410);
    LayoutScrollBars(sc);
    EXPECT_TRUE(vbar->visible);
    EXPECT_TRUE(sc->hBar->visible);
    EXPECT_TRUE(sc->corner->visible);
    EXPECT_EQ(vbar->bounds, (LViewBox{462, 0, 480, 402}));
    EXPECT_EQ(sc->hBar->bounds, (LViewBox{0, 402, 462, 420}));
    EXPECT_EQ(sc->corner->bounds, (LViewBox{462, 402, 480, 420}));
    // Each bar's extent is the full content size along its axis, not the hidden remainder.
    EXPECT_EQ(vbar->extent, 410);
    EXPECT_EQ(sc->hBar->extent, 500);
    EXPECT_EQ(sc->ClientRect(), (LViewBox{0, 0, 462, 402}));

    // Scrolled to the bottom (410 - 402), then the content shrinks: the bar goes away.
    SetOffset(sc, kSetContentOffsetY, -100);
    ASSERT_EQ(sc->contentOffsetY, -8);
    log.clear();
    // A height of 400 fits into the 402 left above the horizontal bar, so the vertical bar is no
    // longer needed.
    SetBoundsOf(content, 0, 0, 500, 400);
    LayoutScrollBars(sc);
    EXPECT_FALSE(vbar->visible);
    EXPECT_FALSE(sc->corner->visible);
    EXPECT_EQ(sc->hBar->bounds, (LViewBox{0, 402, 480, 420})) << "the horizontal bar takes the full width";
    // The log shows that the vanishing bar was sent an event, and the position below shows its
    // effect. A stale position would otherwise reappear with the bar.
    EXPECT_NE(IndexOf(log, "vbar ev 6000102"), log.size());
    EXPECT_EQ(sc->contentOffsetY, 0);
    EXPECT_EQ(vbar->position, 0);

    // Shrinking while scrolled to the bottom keeps the last line at the bottom edge.
    SetBoundsOf(content, 0, 0, 200, 1000);
    LayoutScrollBars(sc);
    SetOffset(sc, kSetContentOffsetY, -1000);
    // A width of 200 needs no horizontal bar, so the full 420 pixels of height are visible: 1000 -
    // 420 = 580.
    ASSERT_EQ(sc->contentOffsetY, -(1000 - 420));
    SetBoundsOf(content, 0, 0, 200, 800);
    LayoutScrollBars(sc);
    EXPECT_EQ(sc->contentOffsetY, -(800 - 420));
}

TEST(ScrollContainerLayout, BarActionsMoveTheContent)
{
    Root6 root;
    auto* sc = root.AddChild<LViewScrollContainer>(50);
    SetBoundsOf(sc, 0, 0, 200, 300);
    auto* content = sc->AddChild<LogView>(60);
    // The fractional height shows how offsets are rounded: the range is 700.7, fraction 1 gives
    // -700 and fraction 0.5 gives -350, both cut toward zero.
    SetBoundsOf(content, 0, 0, 50, 1000.7f);
    LayoutScrollBars(sc);
    ASSERT_TRUE(sc->vBarShown);
    ASSERT_FALSE(sc->hBarShown);
    ASSERT_EQ(sc->vBar->trackLength, 300);
    using B = LViewScrollBar;
    struct Row
    {
        // A line is 20 pixels and a page the 300 pixel track, each limited to the range: -650 -
        // 300 = -950 becomes -700. In the last three rows the fraction alone decides and the
        // starting offset has no influence.
        int32_t from, action;
        float fraction;
        int32_t want;
        const char* what;
    } rows[] = {
        {0, B::kActionForward, 0, -20, "a line down"},
        {-20, B::kActionBack, 0, 0, "a line up"},
        {0, B::kActionBack, 0, 0, "not past the top"},
        {0, B::kActionPageForward, 0, -300, "a page is the track length"},
        {-300, B::kActionPageBack, 0, 0, "a page up"},
        {-650, B::kActionPageForward, 0, -700, "not past the end"},
        {-100, B::kActionDrag, 1.0f, -700, "thumb at the end: -(1000.7 - 300) truncated"},
        {-100, B::kActionDrag, 0.5f, -350, "thumb half way"},
        {-100, B::kActionNone, 0, 0, "no action and fraction 0: back to the top"},
    };
    for (const Row& r : rows) {
        SetOffset(sc, kSetContentOffsetY, r.from);
        ASSERT_EQ(sc->contentOffsetY, r.from);
        // Action and fraction are written into the bar directly, so SendCommand can be tested
        // without mouse input or timers.
        sc->vBar->action = r.action;
        sc->vBar->fraction = r.fraction;
        root.commands.clear();
        sc->vBar->SendCommand();
        EXPECT_EQ(sc->contentOffsetY, r.want) << r.what;
        // The root sees the container's id 50 with command 1, not the bar's own id 51.
        EXPECT_EQ(root.commands, (std::vector<std::pair<int32_t, uint64_t>>{{50, 1}})) << r.what;
        EXPECT_EQ(sc->vBar->position, float(r.want)) << r.what;
    }
    uint32_t info[2] = {};
    LTypedValue ask = LTypedValue::Record(kGetCommandInfo, info, 8);
    ASSERT_EQ(sc->HandleEvent(ask), kHandled);
    // The two words hold the last command's code and the id of the bar that caused it.
    EXPECT_EQ(info[0], 1u);
    EXPECT_EQ(info[1], 51u);

    // Other children's commands pass through unchanged.
    root.commands.clear();
    content->Notify(7);
    EXPECT_EQ(root.commands, (std::vector<std::pair<int32_t, uint64_t>>{{60, 7}}));
}

TEST(ScrollContainerTips, OnlyAChildNotWhollyVisibleIsScrolledToBeforeItsTip)
{
    Root6 root;
    auto* sc = root.AddChild<LViewScrollContainer>(50);
    SetBoundsOf(sc, 0, 0, 200, 300);
    auto* shown = sc->AddChild<LogView>(60);
    SetBoundsOf(shown, 0, 0, 50, 30);
    auto* below = sc->AddChild<LogView>(61);
    SetBoundsOf(below, 0, 500, 50, 540);
    LayoutScrollBars(sc);
    ASSERT_TRUE(sc->vBarShown);

    sc->ShowBubbleTipAtChild(60, "visible");
    EXPECT_EQ(sc->contentOffsetY, 0);
    sc->ShowBubbleTipAtChild(61, "hidden");
    // The least movement that shows the child whole: 540 - 240 = 300, the height of the view.
    EXPECT_EQ(sc->contentOffsetY, -240) << "its bottom edge comes to the client's";
    // Tips point at the centre of the child as displayed: 15 for the first, and 520 - 240 = 280
    // for the second after scrolling.
    EXPECT_EQ(root.bubbles, (std::vector<std::string>{"visible 25,15", "hidden 25,280"}));

    // A child redraw request outside the visible area is dropped, one inside is moved.
    root.invalidated.clear();
    // At offset -240 this child covers -240 to -210, wholly above the view.
    shown->Invalidate();
    EXPECT_TRUE(root.invalidated.empty());
    below->Invalidate();
    ASSERT_EQ(root.invalidated.size(), 1u);
    // 500 and 540 move up by 240, which gives 260 to 300.
    EXPECT_EQ(root.invalidated[0], (LViewBox{0, 260, 50, 300}));
}

TEST(ScrollContainerPaint, ChildrenShiftByTheOffsetsAndTheBarsStayPut)
{
    Root6 root;
    auto* sc = root.AddChild<LViewScrollContainer>(50);
    SetBoundsOf(sc, 10, 10, 109, 89);
    auto* red = sc->AddChild<LogView>(60);
    // Added before blue although it lies lower in the content; the offset has to come from the
    // combined bounds of both, which end at 149.
    SetBoundsOf(red, 0, 100, 49, 149);
    viewtest::SetColourOf(red, 200, 40, 40);
    auto* blue = sc->AddChild<LogView>(61);
    SetBoundsOf(blue, 0, 0, 49, 39);
    viewtest::SetColourOf(blue, 40, 40, 200);
    LayoutScrollBars(sc);
    ASSERT_TRUE(sc->vBarShown);
    ASSERT_FALSE(sc->hBarShown);
    SetOffset(sc, kSetContentOffsetY, -100);
    ASSERT_EQ(sc->contentOffsetY, -70) << "149 - 79 visible";

    viewtest::Bitmap bmp(120, 100);
    root.Paint(bmp.ctx);
    // Red's content top 100 shows at 10 + 100 - 70 = 40; blue is above the view.
    EXPECT_EQ(bmp.Rgb(20, 40), (std::array<int, 3>{200, 40, 40}));
    // The last row of red: its content bottom 149 shows at 10 + 149 - 70 = 89, which is also the
    // container's bottom edge.
    EXPECT_EQ(bmp.Rgb(20, 88), (std::array<int, 3>{200, 40, 40}));
    EXPECT_FALSE(bmp.Painted(20, 30)) << "nothing where blue would be unscrolled: (10 + 39 - 70) is above";
    EXPECT_FALSE(bmp.Painted(20, 95)) << "clipped at the container's bottom";
    // The bar in the container's own coordinates: x 10 + 81 .. 10 + 99, the whole height.
    EXPECT_TRUE(bmp.Painted(95, 12));
    EXPECT_TRUE(bmp.Painted(95, 85));
    // Between red's right edge at 59 and the bar's left edge at 91 nothing is drawn.
    EXPECT_FALSE(bmp.Painted(89, 50));
    // Painting children shifts the context's area by the offsets; left shifted, it would misplace
    // whatever is painted next.
    EXPECT_EQ(bmp.ctx.area.y, 0) << "the dirty rectangle is restored";
}

} // namespace
