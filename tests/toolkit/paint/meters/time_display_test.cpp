// The time displays: the four-cell layout (a display lower than two lines
// gets a negative row gap and overlapping rows; empty labels take no room),
// and the single value painted off-screen, centred, or starting left of the
// control and clipped when it is wider.

#include "tests/pinned_fonts.h"
#include "tests/toolkit/paint/meters/offscreen_paint.h"
#include "toolkit/paint/meters/time_display.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeQuadLayout, CellsFollowMarginLineHeightAndRowGap)
{
    const int32_t labels[4] = {30, 44, 20, 25};
    // cw 8, ch 17: m = 10, lh = 17, g = (80 - 34) / 3 = 15.
    LTimeQuadLayout q = LTimeQuadLayout::Compute(400, 80, 8, 17, 100, labels);
    EXPECT_EQ(q.margin, 10);
    EXPECT_EQ(q.lineHeight, 17);
    EXPECT_EQ(q.rowGap, 15);
    EXPECT_EQ(q.leftLabelWidth, 44);
    EXPECT_EQ(q.rightLabelWidth, 25);
    // Row 1 at g, row 2 at lh + 2g.
    EXPECT_EQ(q.label[0].top, 15);
    EXPECT_EQ(q.label[1].top, 17 + 30);
    // Left column at m; its values m right of the widest left label.
    EXPECT_EQ(q.label[0].left, 10);
    EXPECT_EQ(q.value[0].left, 10 + 44 + 10);
    EXPECT_EQ(q.value[0].Width(), 100);
    // The right column starts at W - m - vw - lw2.
    EXPECT_EQ(q.label[2].left, 400 - 10 - 100 - 25);
    // The right value's box reaches the edge: x + lw2 + m + vw = W.
    EXPECT_EQ(q.value[2].right, 400);
    EXPECT_EQ(q.value[3].top, q.value[1].top);
}

TEST(TimeQuadLayout, ADisplayLowerThanTwoLinesOverlapsItsRows)
{
    const int32_t labels[4] = {0, 0, 0, 0};
    // H 20 < 2 x 17: g = (20 - 34) / 3 = -4 (toward zero).
    LTimeQuadLayout q = LTimeQuadLayout::Compute(300, 20, 7, 17, 90, labels);
    EXPECT_EQ(q.rowGap, -4);
    EXPECT_EQ(q.value[0].top, -4);
    EXPECT_EQ(q.value[1].top, 17 - 8);
    EXPECT_LT(q.value[1].top, q.value[0].bottom) << "the rows overlap";
    // Empty labels: each value starts one margin (R(8.75) = 9) right of its column.
    EXPECT_EQ(q.label[0].Width(), 0);
    EXPECT_EQ(q.value[0].left, 9 + 9);
    EXPECT_EQ(q.value[2].left, (300 - 9 - 90) + 9);
}

TEST(TimeQuadLayout, WithoutAWindowMarginsAndLinesAreZero)
{
    const int32_t labels[4] = {5, 5, 5, 5};
    LTimeQuadLayout q = LTimeQuadLayout::Compute(100, 30, 0, 0, 50, labels);
    EXPECT_EQ(q.margin, 0);
    EXPECT_EQ(q.lineHeight, 0);
    EXPECT_EQ(q.rowGap, 10);
}

class TimeDisplayPaint : public testing::Test
{
protected:
    void SetUp() override { testfonts::PinDejaVu(); }
    static void Dark(KRSndTimeDisplayBase& d)
    {
        d.topColour.rgb = LRGBColor::FromBytes(20, 20, 20);
        d.bottomColour.rgb = LRGBColor::FromBytes(20, 20, 20);
        d.frameBrush = LGuiSolidBrush(LGuiColorAlpha{LRGBColor::FromBytes(0, 0, 255), 255});
    }
    // Columns holding light text pixels.
    static std::pair<int, int> InkColumns(const offscreen::Picture& p, int W, int H)
    {
        int first = -1, last = -1;
        for (int x = 1; x < W - 1; ++x)
            for (int y = 1; y < H - 1; ++y)
                if (p.At(x, y)[0] > 120) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }
};

TEST_F(TimeDisplayPaint, TheValueIsCentredInGreyOnTheFramedGradient)
{
    KRSndTimeDisplay d;
    Dark(d);
    d.text = "0:01.250";
    offscreen::Picture p;
    offscreen::Paint(d, 300, 60, p);
    EXPECT_EQ(p.At(0, 30), (std::array<uint8_t, 3>{0, 0, 255})) << "the frame";
    EXPECT_EQ(p.At(5, 5), (std::array<uint8_t, 3>{20, 20, 20})) << "the background";
    auto [first, last] = InkColumns(p, 300, 60);
    ASSERT_GT(first, 0);
    EXPECT_NEAR((first + last) / 2.0, 150, 4) << "centred";
    EXPECT_GT(p.Count({205, 205, 205}, 0, 0, 300, 60), 0) << "grey 205";
}

TEST(TimeDisplayLeft, AValueWiderThanTheControlStartsLeftOfIt)
{
    // (W - w) shifted right by one: rounds toward minus infinity.
    EXPECT_EQ(KRSndTimeDisplay::TextLeft(40, 100), -30);
    EXPECT_EQ(KRSndTimeDisplay::TextLeft(41, 100), -30);
    EXPECT_EQ(KRSndTimeDisplay::TextLeft(100, 41), 29);
}

TEST_F(TimeDisplayPaint, TheQuadDisplayDrawsItsFourCells)
{
    KREditableSndTimeQuad d;
    Dark(d);
    d.text = "0:00.000";
    d.valueB = d.valueC = d.valueD = "0:00.000";
    d.labelA = "Start";
    offscreen::Picture p;
    offscreen::Paint(d, 400, 80, p);
    // No window: m = 0 and lh = 0, yet the labels and values are drawn in
    // zero-height boxes, which draw nothing; the own background is off.
    EXPECT_EQ(p.At(5, 5), (std::array<uint8_t, 3>{20, 20, 20}));
    d.ownBackground = true;
    d.ownTop.rgb = LRGBColor::FromBytes(90, 0, 0);
    d.ownBottom.rgb = LRGBColor::FromBytes(90, 0, 0);
    d.ownFrameBrush = LGuiSolidBrush(LGuiColorAlpha{LRGBColor::FromBytes(0, 255, 0), 255});
    offscreen::Paint(d, 400, 80, p);
    EXPECT_EQ(p.At(5, 5), (std::array<uint8_t, 3>{90, 0, 0}));
    EXPECT_EQ(p.At(0, 40), (std::array<uint8_t, 3>{0, 255, 0}));
}

} // namespace
