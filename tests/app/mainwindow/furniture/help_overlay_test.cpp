// The help overlay's softening kernel and filter, checked against the
// kernel's own figures and a direct convolution, and its geometry.

#include "app/mainwindow/furniture/help_overlay.h"

#include "platform/runloop/run_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A direct sum over both boxes, each box averaging only the pixels of its
// window inside the line (weight (2r + 1) q / count), rounded to 8 bits.
int DirectFilter(const std::vector<int>& line, int x)
{
    // Signed, because the window bounds below go through x - radius, which is negative near the
    // left edge.
    const int n = int(line.size());
    int64_t acc = 0;
    // Times their box widths of 5 and 7, these per-pixel figures give 64065 and 1463, together
    // 65528 of 65536. The missing 8 vanish in the rounding: a flat line of 255 sums to 255 x
    // 65528, and adding 32768 before the shift still gives 255.
    const int radius[2] = {2, 3}, perPixel[2] = {12813, 209};
    for (int b = 0; b < 2; ++b) {
        const int lo = std::max(x - radius[b], 0), hi = std::min(x + radius[b], n - 1);
        int64_t sum = 0;
        for (int j = lo; j <= hi; ++j)
            sum += line[size_t(j)];
        // The division comes first and truncates, so the order of operations matters for an exact
        // match. At x = 0 the boxes hold 3 and 4 pixels, giving 64065 / 3 = 21355 and 1463 / 4 =
        // 365; a 255 there comes out as 255 x 21720 / 65536, rounded to 85.
        acc += sum * ((2 * radius[b] + 1) * perPixel[b] / (hi - lo + 1));
    }
    return int((acc + 32768) >> 16);
}

// Spreads one line of values over four-byte pixels with different content per channel, so that
// mixed-up channels show: 255 becomes 255, 0, 127, 255. Values must lie in 0 to 255, or the casts
// wrap.
std::vector<uint8_t> Pixels(const std::vector<int>& channel)
{
    std::vector<uint8_t> out;
    for (int v : channel)
        out.insert(out.end(), {uint8_t(v), uint8_t(255 - v), uint8_t(v / 2), 255});
    return out;
}

} // namespace

TEST(HelpOverlaySoftening, KernelHasTwoBoxesWithTheGivenWeights)
{
    const SofteningKernel k = ComputeSofteningKernel();
    EXPECT_EQ(k.n, 2);
    EXPECT_EQ(k.radius, (std::vector<int32_t>{2, 3}));
    // The two weights add up to 65535, one short of 1.0 in 16-bit fixed point. The per-pixel
    // figures below are these divided by the box widths and truncated: 64069 / 5 = 12813 and 1466
    // / 7 = 209.
    EXPECT_EQ(k.weight, (std::vector<int32_t>{64069, 1466}));
    EXPECT_EQ(k.perPixel, (std::vector<int32_t>{12813, 209}));
}

TEST(HelpOverlaySoftening, StateCarriesTheKernelAndTheBlendFollowsTheAmount)
{
    // The amount is passed through with its sign; the sign drops out later, in the blend factor.
    const LBoxFilterState s = ComputeSofteningKernel().State(-3);
    ASSERT_EQ(s.n, 2);
    EXPECT_EQ(s.r[0], 2);
    EXPECT_EQ(s.r[1], 3);
    EXPECT_EQ(s.W[0], 64069);
    EXPECT_EQ(s.W[1], 1466);
    EXPECT_EQ(s.q[0], 12813u);
    EXPECT_EQ(s.q[1], 209u);
    EXPECT_EQ(s.amount, -3);
    // trunc(|amount| x 256 / 6 + 0.5)
    const struct
    {
        double amount;
        // Worked through: 1 x 256 / 6 + 0.5 = 43.17 gives 43, and 0.5 gives 21.83, cut to 21. An
        // amount of 6 reaches 256, the full filtered value, and 3 is the half-and-half mix that
        // the picture test below relies on.
        int32_t f;
    } blends[] = {{-3, 128}, {3, 128}, {-1, 43}, {0.5, 21}, {-6, 256}, {0, 0}};
    for (const auto& b : blends)
        EXPECT_EQ(SofteningBlendFactor(b.amount), b.f) << b.amount;
}

TEST(HelpOverlaySoftening, FilterMatchesADirectSumOverTheInsidePixels)
{
    const NestedBoxKernel k = ComputeSofteningKernel().Boxes();
    // The short lines matter most: with 3 pixels or 1, the boxes overhang both ends at once, and
    // the share per pixel must follow the count left inside.
    const std::vector<std::vector<int>> lines = {
        {0, 0, 0, 0, 255, 0, 0, 0, 0},       // an impulse
        {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // at the left edge
        {10, 20, 30, 40, 50, 60, 70, 80},    // a ramp
        {200, 200, 200},                     // shorter than a box
        {77},
    };
    for (const std::vector<int>& line : lines) {
        const std::vector<uint8_t> in = Pixels(line);
        std::vector<uint8_t> out(in.size());
        // The length is in pixels, not bytes. Input and output are separate buffers, since a
        // pixel's window reaches back to inputs already passed.
        FilterLineWithNestedBoxes(k, in.data(), out.data(), line.size());
        std::vector<int> g, a;
        // Rebuilds the second and fourth channels as Pixels() laid them out, so each can be
        // filtered directly as a line of its own.
        for (int v : line) {
            g.push_back(255 - v);
            a.push_back(255);
        }
        for (int x = 0; x < int(line.size()); ++x) {
            EXPECT_EQ(out[size_t(x) * 4], DirectFilter(line, x)) << "x " << x;
            EXPECT_EQ(out[size_t(x) * 4 + 1], DirectFilter(g, x)) << "x " << x;
            EXPECT_EQ(out[size_t(x) * 4 + 3], DirectFilter(a, x)) << "alpha stays opaque";
        }
    }
}

TEST(HelpOverlaySoftening, RowsThenColumnsMixHalfAndHalfInFormatZeroOnly)
{
    // A single white pixel on black, 9 x 9.
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = 9;
    f.height = 9;
    LImageBuffer picture;
    ASSERT_TRUE(picture.Create(f));
    uint8_t* p = picture.PrepareAndGetPixels();
    // The stride comes from the created picture, not from f, as rows may be wider than 9 x 4
    // bytes.
    std::fill(p, p + picture.format.rowStride * 9, 0);
    for (int i = 0; i < 81; ++i)
        p[size_t(i / 9) * picture.format.rowStride + size_t(i % 9) * 4 + 3] = 255;
    // Three colour bytes at row 4, column 4; the alpha byte after them is already 255.
    std::fill_n(p + 4 * picture.format.rowStride + 4 * 4, 3, 255);
    ASSERT_TRUE(SoftenImageBuffer(picture));
    // The oracle: each pass is in + (filtered - in) * 128 / 256 per line.
    std::vector<std::vector<int>> g(9, std::vector<int>(9, 0));
    g[4][4] = 255;
    // The mix divides a possibly negative number, and C++ truncates towards zero, where a right
    // shift would round down. The peak shows it: the rows take 255 to 255 - 102 = 153, then the
    // columns filter 153 to 30 and add -123 x 128 / 256 = -61, leaving 92.
    auto pass = [](std::vector<int> line) {
        std::vector<int> out(line.size());
        for (int x = 0; x < int(line.size()); ++x)
            out[size_t(x)] = line[size_t(x)] + (DirectFilter(line, x) - line[size_t(x)]) * 128 / 256;
        return out;
    };
    for (auto& row : g)
        row = pass(row);
    // Columns read the rows' finished output. Rounding happens after each pass, so the order is
    // part of the expected result.
    for (int x = 0; x < 9; ++x) {
        std::vector<int> column;
        for (int y = 0; y < 9; ++y)
            column.push_back(g[size_t(y)][size_t(x)]);
        column = pass(column);
        for (int y = 0; y < 9; ++y)
            g[size_t(y)][size_t(x)] = column[size_t(y)];
    }
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(p[size_t(y) * picture.format.rowStride + size_t(x) * 4], g[size_t(y)][size_t(x)])
                << x << "," << y;
    EXPECT_LT(p[4 * picture.format.rowStride + 16], 255) << "the peak softened";

    LImageFormat other = f;
    other.pixelFormat = kPixelFormatBGR24;
    LImageBuffer rgb;
    ASSERT_TRUE(rgb.Create(other));
    EXPECT_FALSE(SoftenImageBuffer(rgb));
}

TEST(HelpOverlayGeometry, FitButtonBubblesAndScale)
{
    // The shapes are compared, not the sizes: the window's width-to-height ratio may differ from
    // the picture's by a factor of 1.3 either way. A picture side of zero never fits.
    const struct
    {
        int pw, ph, ww, wh;
        bool fits;
    } fits[] = {{1600, 1000, 1600, 1000, true},  {1600, 1000, 2000, 1000, true},  // b/a = 1.25
                {1600, 1000, 4000, 1000, false},                                  // 4:1 against 16:10
                {1600, 1000, 1250, 1000, true},  {1600, 1000, 1200, 1000, false}, // a / 1.3 = 1.23
                {0, 1000, 1600, 1000, false},    {1600, 0, 1600, 1000, false}};
    for (const auto& c : fits)
        EXPECT_EQ(HelpOverlayFits(c.pw, c.ph, c.ww, c.wh), c.fits) << c.ww << "x" << c.wh;

    // The button is centred and sized in character cells. At 1000 x 600 it is 464 x 96, or 58
    // cells by 6; the narrower windows get 240 x 36. With 479 the left edge is (479 - 240) / 2 =
    // 119.5, cut to 119.
    const struct
    {
        int w, h;
        double cw, ch;
        LRectangle button;
    } buttons[] = {{1000, 600, 8, 16, {268, 252, 732, 348}},
                   {400, 300, 8, 16, {80, 132, 320, 168}},
                   {479, 600, 8, 16, {119, 282, 359, 318}}};
    for (const auto& c : buttons) {
        const LRectangle r = GetStartedButtonRect(c.w, c.h, c.cw, c.ch);
        EXPECT_EQ(r.left, c.button.left) << c.w;
        EXPECT_EQ(r.top, c.button.top) << c.w;
        EXPECT_EQ(r.right, c.button.right) << c.w;
        EXPECT_EQ(r.bottom, c.button.bottom) << c.w;
    }

    int x = 0, y = 0;
    HelpBubblePoint(7, 100, 50, 1001, 601, &x, &y);
    EXPECT_EQ(x, 100 + 590) << "1001 x 0.59 = 590.59, truncated";
    EXPECT_EQ(y, 50 + 390) << "601 x 0.65 = 390.65, truncated";
    HelpBubblePoint(0, 0, 0, 1000, 600, &x, &y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 558);

    // r(58.4 x 16) = 934, r(170.6 x 8) = 1365.
    EXPECT_EQ(HelpBubbleScale(1366, 935, 8, 16), 1.3);
    // Both sides must exceed their limit; a window exactly at one of them keeps scale 1.0.
    EXPECT_EQ(HelpBubbleScale(1365, 935, 8, 16), 1.0);
    EXPECT_EQ(HelpBubbleScale(1366, 934, 8, 16), 1.0);
    EXPECT_STREQ(kHelpOverlayHints[9].text, "Click here for quick start wizards");
}

namespace {

// A picture with detail in every channel, so a wrong or partial pass shows.
void FillPattern(LImageBuffer& picture, int w, int h)
{
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = w;
    f.height = h;
    // A failed ASSERT leaves just this helper, not the calling test.
    ASSERT_TRUE(picture.Create(f));
    uint8_t* p = picture.PrepareAndGetPixels();
    // The fixed seed makes two pictures of the same size identical, which lets one be softened in
    // place and compared with the other.
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x) {
            seed = seed * 1103515245u + 12345u;
            p[size_t(y) * picture.format.rowStride + size_t(x)] = uint8_t(seed >> 16);
        }
}

std::vector<uint8_t> Bytes(const LImageBuffer& picture)
{
    // Copies the bytes out, so the result stays usable after the picture is changed or gone.
    const uint8_t* p = picture.Pixels();
    return std::vector<uint8_t>(p, p + picture.format.rowStride * size_t(picture.format.height));
}

// A task that reports cancellation after a set number of questions, so a test can stop the work at
// an exact row without any timing. Its waits return at once.
struct StopAfter : LTaskContext
{
    bool IsCancelled() override { return ++asked > allowed; }
    int Sleep(uint32_t) override { return kWaitReady; }
    int Wait(const LSignalObject&, uint32_t) override { return kWaitReady; }
    int WaitAny(LPollSet*, uint32_t) override { return kWaitReady; }
    int asked = 0, allowed = 0;
};

} // namespace

TEST(HelpOverlaySoftening, WorkerHandsBackOnTheMainThreadThePictureSoftenedInPlace)
{
    LImageBuffer expected, given;
    FillPattern(expected, 300, 190);
    FillPattern(given, 300, 190);
    ASSERT_TRUE(SoftenImageBuffer(expected));

    HelpOverlaySoftener softener;
    bool done = false, onMain = false;
    std::vector<uint8_t> got;
    int w = 0, h = 0;
    softener.Begin(given, [&](LImageBuffer& softened) {
        done = true;
        onMain = platform::RunLoop::IsMainThread();
        w = softened.format.width;
        h = softened.format.height;
        // The bytes are copied inside the callback, because the picture is just lent by reference
        // here.
        got = Bytes(softened);
    });
    EXPECT_FALSE(done) << "handed back through the main loop, not inside Begin";
    EXPECT_FALSE(given.IsUsable()) << "the picture was taken over";
    RunLoopWaitUntil([&] { return done; }, 10000);
    ASSERT_TRUE(done);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 190);
    EXPECT_TRUE(got == Bytes(expected)) << "the worker's picture differs from the one softened in place";
}

TEST(HelpOverlaySoftening, DestroyedSoftenerHandsNothingBackAndAStoppingTaskEndsEarly)
{
    // Declared outside the block, so a late callback would still have a live flag to set.
    bool done = false;
    {
        LImageBuffer picture;
        FillPattern(picture, 640, 400);
        HelpOverlaySoftener softener;
        softener.Begin(picture, [&](LImageBuffer&) { done = true; });
    }
    // When all is well this runs its full 300 ms, giving a wrongly delivered result the chance to
    // arrive.
    RunLoopWaitUntil([&] { return done; }, 300);
    EXPECT_FALSE(done);

    // Asked every 64 lines: rows 0 and 64 pass, row 128 stops.
    LImageBuffer picture;
    FillPattern(picture, 40, 200);
    const std::vector<uint8_t> before = Bytes(picture);
    StopAfter task;
    task.allowed = 2;
    EXPECT_FALSE(SoftenImageBuffer(picture, &task));
    EXPECT_EQ(task.asked, 3);
    const std::vector<uint8_t> after = Bytes(picture);
    const size_t stride = picture.format.rowStride;
    // Stopping does not roll back: the call returns false and leaves the picture partly softened.
    EXPECT_FALSE(std::equal(after.begin(), after.begin() + stride * 128, before.begin()))
        << "rows 0-127 done";
    EXPECT_TRUE(std::equal(after.begin() + stride * 128, after.end(), before.begin() + stride * 128))
        << "rows from 128 untouched";
}
