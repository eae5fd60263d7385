// The time axis painted into an image without a display: tick steps by the
// visible length, minor ticks and labels, and the cursor marker's shape.

#include "editor/filewindow/time_axis_control.h"

#include "tests/pinned_fonts.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

const Rgb kBackground{33, 34, 36};
const Rgb kUpperTick{148, 148, 148};
const Rgb kMarker{255, 130, 0};

class AxisPaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        range.sampleRate = 44100;
        range.displayMode = kDisplayModeTime;
        axis.hostDux = 8;
        axis.hostDuy = 17;
    }
    // Paints the axis of w x h over [start, end) and keeps the picture.
    void Paint(int w, int h, int64_t start, int64_t end, int64_t cursor)
    {
        range.min = 0;
        range.max = std::max<int64_t>(end, 1000000);
        range.start = start;
        range.end = end;
        range.cursor = cursor;
        axis.width = w;
        axis.height = h;
        LImageFormat f;
        f.pixelFormat = kPixelFormatBGRA32;
        f.width = w;
        f.height = h;
        picture.Release();
        ASSERT_TRUE(picture.Create(f));
        LImageBufferPaintContext surface(&picture);
        surface.paint.area = {0, 0, double(w), double(h)};
        axis.PaintContent(surface.paint);
        surface.Flush();
    }
    Rgb At(int x, int y)
    {
        const uint8_t* p = picture.PrepareAndGetPixels() + y * picture.format.rowStride + x * 4;
        return {p[2], p[1], p[0]};
    }
    ViewRange range;
    LTimeAxisControl axis{&range};
    LImageBuffer picture;
};

} // namespace

TEST(AxisTicks, StepsFollowTheVisibleMilliseconds)
{
    struct Case
    {
        int64_t ms;
        int64_t major, minor;
    } cases[] = {
        {4, 1, 1},          {5, 5, 1},          {10, 10, 5},          {19, 10, 5},
        {20, 441, 441},     {99, 441, 441},     {100, 2205, 441},     {499, 2205, 441},
        {500, 8820, 2205},  {2000, 44100, 8820}, {10000, 220500, 44100}, {60000, 661500, 220500},
        {120000, 1323000, 220500}, {300000, 2646000, 441000}, {1200000, 26460000, 5292000},
    };
    for (const Case& c : cases) {
        // The shortest length that shows those whole milliseconds.
        const int64_t length = int64_t(std::ceil(double(c.ms) * 44.1));
        int64_t major = 0, minor = 0;
        LTimeAxisControl::TickSteps(1000, 1000 + length, 44100.0, &major, &minor);
        EXPECT_EQ(major, c.major) << c.ms;
        EXPECT_EQ(minor, c.minor) << c.ms;
    }
}

TEST_F(AxisPaint, AHundredMillisecondsTicksEveryTenAndLabelsEveryFifty)
{
    // 4410 samples over 1000 pixels: 10 ms is 100 pixels.
    Paint(1001, 40, 0, 4410, 0);
    const int y65 = 26;
    // Minor ticks rise round(0.35 x 17) = 6 rows, major ones round(0.65 x 17) = 11.
    for (int x : {100, 200, 300, 400, 600, 700, 800, 900}) {
        EXPECT_EQ(At(x, y65 - 3), kUpperTick) << x;
        EXPECT_EQ(At(x, y65 - 9), kBackground) << x;
    }
    EXPECT_EQ(At(500, y65 - 9), kUpperTick);
    EXPECT_EQ(At(50, y65 - 3), kBackground);
    // Labels only at the two majors, 50 ms and 100 ms.
    EXPECT_EQ(axis.labelsDrawn.size(), 2u);

    // Exactly 20 ms: both steps are 10 ms, every tick is labelled.
    Paint(1001, 40, 0, 882, 0);
    EXPECT_EQ(At(500, y65 - 9), kUpperTick);
    EXPECT_EQ(axis.labelsDrawn.size(), 2u);
}

TEST_F(AxisPaint, CrowdedLabelsThinOutFromTheLeftAndNeverStartLeftOfZero)
{
    // A major (1 s) tick at pixel 0: its label starts at 0, not left of it.
    Paint(201, 40, 44099, 44099 + 9 * 44100, 0);
    ASSERT_FALSE(axis.labelsDrawn.empty());
    EXPECT_EQ(axis.labelsDrawn.front(), 0);
    const size_t roomy = axis.labelsDrawn.size();
    EXPECT_GT(roomy, 1u);
    // A gap of round(1.25 x 40) = 50 pixels drops labels, keeping the first.
    axis.hostDux = 40;
    Paint(201, 40, 44099, 44099 + 9 * 44100, 0);
    EXPECT_LT(axis.labelsDrawn.size(), roomy);
    EXPECT_EQ(axis.labelsDrawn.front(), 0);
    for (size_t i = 1; i < axis.labelsDrawn.size(); ++i)
        EXPECT_GE(axis.labelsDrawn[i] - axis.labelsDrawn[i - 1], 50);
}

TEST_F(AxisPaint, TheCursorMarkerWidensFromRow22)
{
    // round(1.35 x 8) = 11 wide: five columns either side.
    Paint(401, 40, 0, 40000, 20000); // column 200
    EXPECT_EQ(At(200, 2), kMarker);
    EXPECT_EQ(At(201, 20), kBackground);
    EXPECT_EQ(At(201, 24), kMarker);
    EXPECT_EQ(At(205, 27), kMarker);
    EXPECT_NE(At(205, 25), kMarker);
    EXPECT_NE(At(206, 35), kMarker);
    EXPECT_EQ(axis.paintedCursorX, 200);
}
