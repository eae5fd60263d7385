// The magnifier painted off-screen and read pixel by pixel: the idle box,
// the gradient and frame, the centre lines (one dashed 3 on, 2 off), groups
// in and out of the selection in their pens, at most 20 groups, and the
// variant colour of the outside pen.

#include "core/settings/settings_store.h"
#include "tests/toolkit/paint/meters/offscreen_paint.h"
#include "toolkit/paint/meters/magnifier_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using Rgb = std::array<uint8_t, 3>;

const Rgb kTop = {55, 56, 64};
const Rgb kBottom = {39, 39, 46};
const Rgb kFrame = {33, 34, 36};
const Rgb kPenA = {34, 177, 159};
const Rgb kPenAVariant = {106, 189, 255};
const Rgb kPenB = {218, 231, 254};
const Rgb kPenC = {126, 116, 124};

constexpr int W = 200, H = 60;

// The vertical gradient's colour at the middle of pixel row y.
Rgb GradientAt(int y)
{
    const double t = (y + 0.5) / H;
    Rgb c;
    for (int i = 0; i < 3; ++i)
        c[size_t(i)] = uint8_t(kTop[size_t(i)] + (kBottom[size_t(i)] - kTop[size_t(i)]) * t + 0.5);
    return c;
}

::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(got[size_t(i)]) - int(want[size_t(i)])) > tolerance)
            return ::testing::AssertionFailure()
                   << "got " << int(got[0]) << "," << int(got[1]) << "," << int(got[2]) << " want "
                   << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
    return ::testing::AssertionSuccess();
}

// Group i: one vertical stroke at x = 3 + 6i from y 5 to 20 (clear of both
// centre lines).
int GroupX(int i)
{
    return 3 + 6 * i;
}

void FillGroups(KRMagnifierTool& m, int groups, uint64_t first, uint64_t end)
{
    std::vector<LPoint> points;
    std::vector<int32_t> counts;
    for (int i = 0; i < groups; ++i) {
        points.push_back({GroupX(i), 5});
        points.push_back({GroupX(i), 20});
        counts.push_back(2);
    }
    m.SetGroups(points, counts, first, end);
}

class MagnifierPaint : public testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/magnifier_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        // The variant decided off, so the outside pen has its first colour.
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "FPJr");
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0); }
    std::string folder_;
};

TEST_F(MagnifierPaint, IdleIsTheBottomColourInsideTheFrame)
{
    KRMagnifierTool m;
    ASSERT_TRUE(m.idle) << "a new magnifier has nothing to show";
    offscreen::Picture p;
    offscreen::Paint(m, W, H, p);
    EXPECT_EQ(p.At(0, H / 2), kFrame);
    EXPECT_EQ(p.At(W - 1, H / 2), kFrame);
    EXPECT_EQ(p.At(W / 2, 0), kFrame);
    EXPECT_EQ(p.At(W / 2, H - 1), kFrame);
    EXPECT_EQ(p.Count(kBottom, 1, 1, W - 1, H - 1), (W - 2) * (H - 2)) << "no lines, no gradient";
}

TEST_F(MagnifierPaint, GradientFrameAndCentreLines)
{
    KRMagnifierTool m;
    FillGroups(m, 0, 0, 0);
    offscreen::Picture p;
    offscreen::Paint(m, W, H, p);
    EXPECT_TRUE(Near(p.At(150, 2), GradientAt(2), 1));
    EXPECT_TRUE(Near(p.At(150, 45), GradientAt(45), 1));
    EXPECT_TRUE(Near(p.At(150, H - 3), GradientAt(H - 3), 1));
    EXPECT_EQ(p.At(0, 10), kFrame);
    EXPECT_EQ(p.At(W - 1, 10), kFrame);
    EXPECT_EQ(p.At(40, H / 2), kPenA) << "horizontal centre line";
    EXPECT_EQ(p.At(W / 2, 10), kPenC) << "vertical centre line";
    EXPECT_EQ(p.At(W / 2, H / 2), kPenC) << "the vertical line is drawn last";
}

TEST_F(MagnifierPaint, ADashedOutsidePenDrawsThreeOnTwoOff)
{
    KRMagnifierTool m;
    m.penA.dashed = true;
    FillGroups(m, 0, 0, 0);
    offscreen::Picture p;
    offscreen::Paint(m, W, H, p);
    // The line runs along the pixel centres from x 0.5: on [0.5, 3.5), off
    // [3.5, 5.5), so pixels 5k+1 and 5k+2 are wholly on and 5k+4 wholly off.
    for (int k = 0; k < 15; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(p.At(5 * k + 1, H / 2), kPenA);
        EXPECT_EQ(p.At(5 * k + 2, H / 2), kPenA);
        EXPECT_TRUE(Near(p.At(5 * k + 4, H / 2), GradientAt(H / 2), 1));
    }
}

TEST_F(MagnifierPaint, GroupsTakeThePenOfTheirSideOfTheSelection)
{
    struct Case
    {
        const char* what;
        int groups;
        uint64_t first, end;
        int drawn;                    // groups painted
        int selectedFrom, selectedTo; // pen B for [from, to)
    } cases[] = {
        {"selection inside", 10, 3, 7, 10, 3, 7},
        {"equal indices: no selection", 10, 4, 4, 10, 0, 0},
        {"more than 20 groups: the first 20", 24, 0, 0, 20, 0, 0},
        {"selection clamped to the group count", 24, 18, 99, 20, 18, 20},
        {"selection beyond the groups", 8, 12, 15, 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRMagnifierTool m;
        FillGroups(m, c.groups, c.first, c.end);
        offscreen::Picture p;
        offscreen::Paint(m, W, H, p);
        for (int i = 0; i < c.groups; ++i) {
            SCOPED_TRACE(i);
            const Rgb got = p.At(GroupX(i), 12);
            if (i >= c.drawn)
                EXPECT_TRUE(Near(got, GradientAt(12), 1)) << "not drawn";
            else if (i >= c.selectedFrom && i < c.selectedTo)
                EXPECT_EQ(got, kPenB);
            else
                EXPECT_EQ(got, kPenA);
        }
    }
}

TEST_F(MagnifierPaint, TheVariantGivesTheOutsidePenItsSecondColour)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "FPJf");
    KRMagnifierTool m;
    FillGroups(m, 3, 1, 2);
    offscreen::Picture p;
    offscreen::Paint(m, W, H, p);
    EXPECT_EQ(p.At(40, H / 2), kPenAVariant);
    EXPECT_EQ(p.At(GroupX(0), 12), kPenAVariant);
    EXPECT_EQ(p.At(GroupX(1), 12), kPenB);
}

} // namespace
