/*
 * Drives horizontal and vertical scroll bars, and a filled corner rectangle, under a test root
 * view and checks their geometry, painting, timing and commands. Extent and position go in as
 * events on the bar itself, while mouse input goes through the root, which routes it on to the
 * bar. Results are read back from the bar's fields, from its state record, or from what the root
 * has collected: commands, invalidated boxes and a log. Positions are zero or negative: with a
 * track of 200 and an extent of 1000 they run from 0 down to -800, and the fraction is the
 * position's share of that range.
 */
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "toolkit/paint/views/scroll_bar.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace viewmsg;
using viewtest::Bitmap;
using viewtest::RunFor;
using viewtest::RunUntil;
using viewtest::SetBoundsOf;
using viewtest::SetColourOf;
using viewtest::TestRoot;

using Rgb = std::array<int, 3>;
const Rgb kGlyphBright{0xC0, 0xC2, 0xC8}, kGlyphDim{0x87, 0x89, 0x8E};
const Rgb kThumbIdle{0x5E, 0x60, 0x6C}, kThumbActive{0x87, 0x89, 0x8E}, kHighlight{0x37, 0x38, 0x40};

// A gtest ASSERT returns only from the function it stands in, so a refused event marks the test as
// failed but the calling test still runs on.
void SetExtent(LView* bar, float extent)
{
    LTypedValue m = LTypedValue::Record(kScrollBarSetExtent, &extent, 4);
    ASSERT_EQ(bar->HandleEvent(m), 1u);
}

void SetPosition(LView* bar, int32_t p)
{
    // The position is widened to 64 bits with its sign before it becomes the unsigned payload.
    // Converted straight from 32 bits unsigned, -400 would arrive as 4294966896.
    LTypedValue m(kScrollBarSetPosition, uint64_t(int64_t(p)), 0);
    ASSERT_EQ(bar->HandleEvent(m), 1u);
}

// Mirrors the 20-byte state record: one 32-bit integer, then four floats, with no padding. Query
// copies the bytes straight in, so the order and sizes of the fields must stay as they are.
struct State
{
    int32_t action;
    float extent, track, position, fraction;
};

State Query(LView* bar)
{
    char record[20];
    LTypedValue m = LTypedValue::Record(kScrollBarState, record, 20);
    EXPECT_EQ(bar->HandleEvent(m), 1u);
    State s;
    std::memcpy(&s, record, 20);
    return s;
}

uint32_t Send(TestRoot& root, uint32_t code, int x, int y)
{
    LTypedValue m = LTypedValue::Point(code, x, y);
    return root.OnInput(m);
}

// Units are 8 pixels across, so the arrows are 3 units = 24 pixels long.
struct HorizontalBar
{
    // Declared before the bar because members are initialised in declaration order, and the bar's
    // initialiser already adds a child to this root.
    TestRoot root{200, 100};
    LViewHorizontalScrollBar* bar = root.AddChild<LViewHorizontalScrollBar>(7);
    HorizontalBar(float extent = 1000)
    {
        // The bounds come first so that the extent is measured against the final track: 200 / 1000
        // gives the proportion of 0.2.
        SetBoundsOf(bar, 0, 0, 200, 24);
        SetExtent(bar, extent);
    }
};

TEST(ViewScrollBar, ThumbGeometryFollowsTheExtent)
{
    HorizontalBar h;
    EXPECT_EQ(h.bar->arrowLength, 24);
    EXPECT_FLOAT_EQ(h.bar->proportion, 0.2f);
    EXPECT_FLOAT_EQ(h.bar->thumb.left, 24);
    // The two arrows take 48 of the 200 pixels, which leaves 152 usable, and 0.2 of those is 30.4.
    EXPECT_FLOAT_EQ(h.bar->thumb.right - h.bar->thumb.left, 30.4f);
    EXPECT_EQ(h.bar->thumb.bottom, 24);
    EXPECT_EQ(h.bar->forwardArrow.left, 176);
    EXPECT_FLOAT_EQ(h.bar->extentRatio, 5);

    TestRoot root(100, 300);
    auto* v = root.AddChild<LViewVerticalScrollBar>(8);
    SetBoundsOf(v, 0, 0, 24, 200);
    SetExtent(v, 100000);
    // 0.002 of the 152 usable pixels would be 0.304: an arrow's length instead.
    EXPECT_FLOAT_EQ(v->thumb.bottom - v->thumb.top, 24);
    EXPECT_FLOAT_EQ(v->thumb.top, 24);
    EXPECT_FLOAT_EQ(v->proportion, 24.0f / 152.0f);
    EXPECT_EQ(v->backArrow.bottom, 24);
    EXPECT_EQ(v->forwardArrow.top, 176);

    // Halfway: fraction 0.5, thumb start (152 - 30.4) x 0.5 + 24.
    SetPosition(h.bar, -400);
    EXPECT_FLOAT_EQ(h.bar->fraction, 0.5f);
    EXPECT_FLOAT_EQ(h.bar->thumb.left, 84.8f);
    EXPECT_FLOAT_EQ(h.bar->thumb.right, 115.2f);
    // Redrawn: old and new thumb and the back arrow that came on.
    ASSERT_FALSE(h.root.invalidated.empty());
    // A single box covers everything that changed: the back arrow at 0 to 24, the old thumb at 24
    // to 54.4 and the new one at 84.8 to 115.2. Hence 0 to 115.2.
    LViewBox damage = h.root.invalidated.back();
    EXPECT_EQ(damage.x1, 0);
    EXPECT_EQ(damage.y1, 0);
    EXPECT_FLOAT_EQ(damage.x2, 115.2f);
    EXPECT_EQ(damage.y2, 24);
    // The vertical thumb stops at the forward arrow's inner edge.
    SetPosition(v, -(100000 - 200));
    // At fraction 1 the 24 pixel thumb has moved through all its travel: 24 + (152 - 24) x 1 =
    // 152.
    EXPECT_FLOAT_EQ(v->thumb.top, 152);
    EXPECT_FLOAT_EQ(v->thumb.bottom, 176);
}

TEST(ViewScrollBar, ExtentZeroChangesNothing)
{
    HorizontalBar h;
    SetPosition(h.bar, -100);
    // Taken at a position other than 0, so a thumb put back to its start would show. SetExtent
    // also asserts that the zero extent is answered with 1, so it counts as handled although
    // nothing moves.
    LViewBarRect thumb = h.bar->thumb;
    bool back = h.bar->canGoBack, forward = h.bar->canGoForward;
    SetExtent(h.bar, 0);
    EXPECT_FLOAT_EQ(h.bar->thumb.left, thumb.left);
    EXPECT_FLOAT_EQ(h.bar->thumb.right, thumb.right);
    EXPECT_EQ(h.bar->canGoBack, back);
    EXPECT_EQ(h.bar->canGoForward, forward);
}

TEST(ViewScrollBar, EnabledArrowsFollowThePosition)
{
    struct Row
    {
        int32_t position;
        // An arrow is enabled only while there is content left on its side; -800 is the end, since
        // 1000 - 200 = 800.
        bool back, forward;
    } rows[] = {{0, false, true}, {-400, true, true}, {-800, true, false}};
    for (const Row& r : rows) {
        HorizontalBar h;
        SetPosition(h.bar, r.position);
        EXPECT_EQ(h.bar->canGoBack, r.back) << r.position;
        EXPECT_EQ(h.bar->canGoForward, r.forward) << r.position;
    }
}

TEST(ViewScrollBar, StateQueryWantsTwentyBytes)
{
    HorizontalBar h;
    SetPosition(h.bar, -200);
    State s = Query(h.bar);
    EXPECT_EQ(s.action, 0);
    EXPECT_EQ(s.extent, 1000);
    EXPECT_EQ(s.track, 200);
    EXPECT_EQ(s.position, -200);
    // 200 of the 800 pixels of range.
    EXPECT_FLOAT_EQ(s.fraction, 0.25f);

    unsigned char record[20];
    // The filler byte makes a stray write visible. The query announces 16 bytes, but all 20 are
    // compared, so neither a partial nor a full record may be written on refusal.
    std::memset(record, 0xAB, sizeof record);
    LTypedValue shortQuery = LTypedValue::Record(kScrollBarState, record, 16);
    EXPECT_EQ(h.bar->HandleEvent(shortQuery), 6u);
    for (unsigned char b : record)
        EXPECT_EQ(b, 0xAB);
    // The right size does not help when the record pointer is null; the answer is the same 6.
    LTypedValue noRecord(kScrollBarState, 0, 20);
    EXPECT_EQ(h.bar->HandleEvent(noRecord), 6u);

    LTypedValue reset(kScrollBarReset, 0, 0);
    EXPECT_EQ(h.bar->HandleEvent(reset), 1u);
    s = Query(h.bar);
    EXPECT_EQ(s.position, 0);
    EXPECT_EQ(s.fraction, 0);
}

TEST(ViewScrollBar, PaintsArrowsGlyphsAndThumbInTheDarkPalette)
{
    HorizontalBar h;
    SetColourOf(h.bar, 0x10, 0x20, 0x30);
    const Rgb bg{0x10, 0x20, 0x30};
    // Position 0, the pointer over the (disabled) back arrow.
    Send(h.root, kMouseMove, 5, 2);
    EXPECT_EQ(h.bar->hoverPart, LViewScrollBar::kPartBack);
    Bitmap bmp(200, 24);
    h.root.Paint(bmp.ctx);
    EXPECT_EQ(bmp.Rgb(2, 2), bg) << "a disabled arrow gets no fill, hovered or not";
    EXPECT_EQ(bmp.Rgb(13, 12), kGlyphDim);
    // (198, 2) lies in a corner of the forward arrow's box, clear of the glyph, so it shows the
    // fill alone.
    EXPECT_EQ(bmp.Rgb(198, 2), bg) << "enabled, not hovered";
    EXPECT_EQ(bmp.Rgb(187, 12), kGlyphBright);
    EXPECT_EQ(bmp.Rgb(30, 12), kThumbIdle);
    EXPECT_EQ(bmp.Rgb(30, 1), bg) << "the thumb is inset 2 pixels across";
    EXPECT_EQ(bmp.Rgb(60, 12), bg);

    // Over the enabled forward arrow: the highlight.
    Send(h.root, kMouseMove, 190, 2);
    // The bitmap is reused between paints, so a later check for the background colour also proves
    // that the bar paints over its previous highlight and thumb.
    h.root.Paint(bmp.ctx);
    EXPECT_EQ(bmp.Rgb(198, 2), kHighlight);
    EXPECT_EQ(bmp.Rgb(187, 12), kGlyphBright);

    // At the end the arrows swap; over the thumb it lightens.
    SetPosition(h.bar, -800);
    // At fraction 1 the thumb spans 145.6 to 176, so x 160 is on it and x 140 falls just short of
    // it.
    Send(h.root, kMouseMove, 160, 12);
    EXPECT_EQ(h.bar->hoverPart, LViewScrollBar::kPartThumb);
    h.root.Paint(bmp.ctx);
    EXPECT_EQ(bmp.Rgb(13, 12), kGlyphBright);
    EXPECT_EQ(bmp.Rgb(187, 12), kGlyphDim);
    EXPECT_EQ(bmp.Rgb(198, 2), bg);
    EXPECT_EQ(bmp.Rgb(160, 12), kThumbActive);
    EXPECT_EQ(bmp.Rgb(140, 12), bg);
}

TEST(ViewScrollBar, VerticalGlyphsPointUpAndDown)
{
    TestRoot root(24, 200);
    auto* v = root.AddChild<LViewVerticalScrollBar>(8);
    SetBoundsOf(v, 0, 0, 24, 200);
    SetExtent(v, 1000);
    // Half way along, both arrows are enabled and both glyphs are drawn in the bright colour.
    SetPosition(v, -400);
    Bitmap bmp(24, 200);
    root.Paint(bmp.ctx);
    // Centre (12, 12), q = 6: up tip (12, 9), base at y 15 from x 6 to 18.
    EXPECT_EQ(bmp.Rgb(12, 10), kGlyphBright);
    EXPECT_EQ(bmp.Rgb(8, 14), kGlyphBright);
    // One row below the tip the triangle reaches only a pixel or two either side of x 12. Paint at
    // x 7 would mean that the glyph points another way.
    EXPECT_NE(bmp.Rgb(7, 10), kGlyphBright);
    // Down: tip (12, 191), base at y 185.
    EXPECT_EQ(bmp.Rgb(12, 190), kGlyphBright);
    EXPECT_EQ(bmp.Rgb(8, 186), kGlyphBright);
    EXPECT_NE(bmp.Rgb(7, 190), kGlyphBright);
}

TEST(ViewScrollBar, CornerFillsItsBounds)
{
    TestRoot root(40, 40);
    auto* corner = root.AddChild<LViewFilledRect>(9);
    SetBoundsOf(corner, 10, 10, 20, 20);
    SetColourOf(corner, 65, 67, 76);
    Bitmap bmp(40, 40);
    root.Paint(bmp.ctx);
    EXPECT_EQ(bmp.Rgb(10, 10), (Rgb{65, 67, 76}));
    // (19, 19) is the last pixel inside a box whose right and bottom edges are 20.
    EXPECT_EQ(bmp.Rgb(19, 19), (Rgb{65, 67, 76}));
    EXPECT_FALSE(bmp.Painted(25, 25));
}

TEST(ViewScrollBar, AHeldArrowRepeatsAtHalfASecondThenEveryFortyMilliseconds)
{
    HorizontalBar h;
    SetPosition(h.bar, -400);
    // The position must be away from 0 here, or the back arrow would be disabled.
    Send(h.root, kLButtonDown, 5, 12);
    ASSERT_EQ(h.root.commands.size(), 1u) << "one command at the press";
    EXPECT_EQ(Query(h.bar).action, LViewScrollBar::kActionBack);
    RunFor(400);
    EXPECT_EQ(h.root.commands.size(), 1u) << "nothing before half a second";
    RunFor(600);
    size_t held = h.root.commands.size();
    // At most one repeat per 40 ms after the first half second; a loaded
    // machine may run the timer late, never early, so only the ceiling is
    // exact.
    EXPECT_GE(held, 3u);
    // On time, the press gives one command, the repeat at 500 ms a second, and those from 540 to
    // 980 ms twelve more: 14, one below the ceiling.
    EXPECT_LE(held, 15u);
    for (auto& c : h.root.commands)
        EXPECT_EQ(c, (std::pair<int32_t, uint64_t>{7, 0}));
    Send(h.root, kLButtonUp, 5, 12);
    EXPECT_EQ(Query(h.bar).action, 0);
    RunFor(200);
    EXPECT_EQ(h.root.commands.size(), held);
}

TEST(ViewScrollBar, LeavingTheBarStopsTheRepeatsButKeepsTheAction)
{
    HorizontalBar h;
    SetPosition(h.bar, -400);
    Send(h.root, kMouseMove, 195, 12); // the pointer comes onto the bar first
    Send(h.root, kLButtonDown, 195, 12);
    // Three commands are the press and two repeats, so the timer is known to be running before the
    // pointer leaves.
    ASSERT_TRUE(RunUntil([&] { return h.root.commands.size() >= 3; }, 2000));
    LTypedValue left(kMouseLeft, 0, 0);
    h.root.OnInput(left);
    size_t n = h.root.commands.size();
    RunFor(300);
    EXPECT_EQ(h.root.commands.size(), n);
    // Leaving only silences the timer. The action lasts until the button comes up.
    EXPECT_EQ(Query(h.bar).action, LViewScrollBar::kActionForward);
    Send(h.root, kLButtonUp, 195, 12);
    EXPECT_EQ(Query(h.bar).action, 0);
}

TEST(ViewScrollBar, APageClickSendsOneCommand)
{
    struct Row
    {
        // x 100 is on the bare track in both rows: at position 0 the thumb ends at 54.4, before
        // the click, and at -800 it starts at 145.6, after it.
        int32_t position;
        int x;
        int32_t action;
    } rows[] = {{0, 100, LViewScrollBar::kActionPageForward}, {-800, 100, LViewScrollBar::kActionPageBack}};
    for (const Row& r : rows) {
        HorizontalBar h;
        SetPosition(h.bar, r.position);
        Send(h.root, kLButtonDown, r.x, 12);
        EXPECT_EQ(Query(h.bar).action, r.action);
        // Longer than the half second after which a held arrow starts repeating, so a repeating
        // page click would be caught.
        RunFor(600);
        EXPECT_EQ(h.root.commands.size(), 1u);
        Send(h.root, kLButtonUp, r.x, 12);
    }
    TestRoot root(100, 300);
    auto* v = root.AddChild<LViewVerticalScrollBar>(8);
    SetBoundsOf(v, 0, 0, 24, 200);
    SetExtent(v, 1000);
    SetPosition(v, -800);
    // The same case along y: the thumb starts at 145.6 and the press at 100 is above it.
    LTypedValue press = LTypedValue::Point(kLButtonDown, 12, 100);
    root.OnInput(press);
    EXPECT_EQ(Query(v).action, LViewScrollBar::kActionPageBack);
}

TEST(ViewScrollBar, ThumbDragsClampTheFractionAndHoldTheCapture)
{
    HorizontalBar h;
    // Presses 6 pixels into the thumb, which starts at 24.
    Send(h.root, kLButtonDown, 30, 12);
    EXPECT_EQ(h.bar->action, LViewScrollBar::kActionDrag);
    EXPECT_EQ(h.root.log.back(), "capture " + std::to_string(LHandleTable<LView>::IndexOf(h.bar->handle)));
    struct Step
    {
        // Movement is measured from the press at x 30, not from the previous move: 91 - 30 = 61
        // gives 61 / 121.6 even after the two overshooting steps.
        int x;
        float fraction;
    } steps[] = {{500, 1.0f}, {-300, 0.0f}, {91, 61.0f / 121.6f}}; // 121.6 pixels of travel
    for (const Step& s : steps) {
        size_t before = h.root.commands.size();
        Send(h.root, kMouseMove, s.x, 50); // below the bar: the capture brings it here
        EXPECT_FLOAT_EQ(h.bar->fraction, s.fraction) << s.x;
        EXPECT_EQ(h.root.commands.size(), before + 1);
    }
    // Still 26 pixels below the bar, so the release too arrives only through the capture.
    Send(h.root, kLButtonUp, 90, 50);
    EXPECT_EQ(h.root.log.back(), "release");
    EXPECT_EQ(h.bar->action, 0);
}

} // namespace
