// The response plot's frame read back from a cairo surface: nothing without
// a host or a scale, the margin from the width of "0dB", grid lines in
// (125, 160, 170) at the axis rule's places, black axes, labels kept inside
// the right edge; and the standard scale's four tables.

#include "effects/framework/equaliser/eq_response_plot.h"
#include "effects/framework/equaliser/frequency_graph_scale.h"
#include "effects/processors/eq_curve.h"
#include "platform/graphics/canvas.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kId = 9117;
using Rgb = std::array<int, 3>;
using fwtest::Surface;

// A host that paints white, then the plot.
struct Host : LPaintControl
{
    void Paint(LPaintContext&) override {}
};

class ResponsePlot : public ToolkitUi
{
protected:
    void Make(int w, int h)
    {
        win.Open({100, 100, 900, 500});
        AddPaintControlHost(&win, kId);
        host = std::make_unique<Host>();
        host->Attach(&win, kId);
        win.PlaceSubview(host->view.get(), 10, 10, w, h);
        host->UpdateSizeFromView();
        host->OnSize();
    }
    void TearDown() override
    {
        if (host)
            host->Detach();
        host.reset();
        if (win.IsAlive())
            win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    void Paint(int w, int h)
    {
        surface = std::make_unique<Surface>(w, h);
        LPaintContext c;
        c.canvas = surface->canvas.get();
        c.baseTransform = surface->canvas->GetCTM();
        c.area = {0, 0, double(w), double(h)};
        plot.Paint(c);
    }
    bool Near(Rgb p, Rgb q, int tolerance)
    {
        for (int i = 0; i < 3; ++i)
            if (std::abs(p[i] - q[i]) > tolerance)
                return false;
        return true;
    }
    // A column around x (the line may fall on x - 1 or x) holds the colour.
    bool LineAt(int x, int y, Rgb colour)
    {
        return Near(Straight(x, y), colour, 12) || Near(Straight(x - 1, y), colour, 12);
    }
    // The colour without the surface's premultiplied alpha.
    Rgb Straight(int x, int y)
    {
        Rgb p = surface->At(x, y);
        const int alpha = surface->pixels[(size_t(y) * surface->w + x) * 4 + 3];
        if (alpha == 0)
            return {-1000, -1000, -1000};
        for (int& v : p)
            v = v * 255 / alpha;
        return p;
    }
    // Pixels drawn dark and opaque (the surface starts transparent).
    int Dark(int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb p = surface->At(x, y);
                const int alpha = surface->pixels[(size_t(y) * surface->w + x) * 4 + 3];
                n += alpha > 128 && p[0] < 100 && p[1] < 100 && p[2] < 100;
            }
        return n;
    }
    int Drawn(int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                surface->At(x, y);
                n += surface->pixels[(size_t(y) * surface->w + x) * 4 + 3] > 0;
            }
        return n;
    }

    RecordingWindow win;
    std::unique_ptr<Host> host;
    EQResponsePlot plot;
    FrequencyGraphScale scale;
    std::unique_ptr<Surface> surface;
};

TEST_F(ResponsePlot, NothingWithoutHostOrScale)
{
    Make(400, 240);
    plot.SetScale(&scale);
    Paint(400, 240);
    EXPECT_EQ(Drawn(0, 0, 400, 240), 0);
    EXPECT_EQ(plot.margin, 20);
    plot.SetScale(nullptr);
    plot.SetHost(host.get());
    Paint(400, 240);
    EXPECT_EQ(Drawn(0, 0, 400, 240), 0);
    EXPECT_EQ(plot.margin, 20);
}

TEST_F(ResponsePlot, GridAxesAndLabels)
{
    constexpr int W = 400, H = 240;
    Make(W, H);
    plot.SetHost(host.get());
    plot.SetScale(&scale);
    Paint(W, H);
    const int m = plot.margin;
    EXPECT_GT(m, 8);
    EXPECT_LT(m, 60);
    auto xOf = [&](double f) {
        int32_t x = 0;
        CurveToScreen(f, 0, false, W, H, uint16_t(m), &x, nullptr);
        return x;
    };
    auto yOf = [&](double d) { return m + int(std::trunc((H - 2 * m) - (d + 60) / 80 * (H - 2 * m))); };
    const Rgb grid{125, 160, 170}, tick{211, 226, 255};
    // Major frequency lines from the axis to the top.
    for (double f : {500.0, 5000.0, 10000.0})
        for (int y : {2, H / 2})
            EXPECT_TRUE(LineAt(xOf(f), y, grid)) << f << " at " << y;
    // A major level line across the plot, a minor frequency tick at the axis.
    EXPECT_TRUE(Near(Straight(xOf(300) + 3, yOf(-20)), grid, 12) ||
                Near(Straight(xOf(300) + 3, yOf(-20) - 1), grid, 12));
    EXPECT_TRUE(LineAt(xOf(200), H - m - 4, tick));
    EXPECT_FALSE(LineAt(xOf(200), H - m - 14, tick)) << "ticks are 8 pixels";
    // The black axes.
    EXPECT_GT(Dark(m - 1, H / 3, m + 1, H / 3 + 1), 0);
    EXPECT_GT(Dark(W / 2, H - m - 1, W / 2 + 1, H - m + 1), 0);
    // White labels: "+20" in the left margin on its line, "20000Hz" pushed in
    // so that it ends at the right edge.
    auto white = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb p = Straight(x, y);
                n += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        return n;
    };
    EXPECT_GT(white(0, yOf(20) - 6, m, yOf(20) + 6), 0);
    EXPECT_GT(white(W - 6, H - m + 2, W, H), 0);
    EXPECT_GT(white(xOf(1000) - 10, H - m + 2, xOf(1000) + 10, H), 0);
}

TEST(FrequencyGraphScaleTables, FourTables)
{
    FrequencyGraphScale scale;
    const float majors[] = {50, 100, 500, 1000, 5000, 10000, 20000};
    ASSERT_EQ(scale.FrequencyLabelCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(scale.FrequencyLabel(i), majors[i]);
    ASSERT_EQ(scale.FrequencyGridCount(), 38);
    float previous = 0;
    for (int i = 0; i < 38; ++i) {
        EXPECT_GT(scale.FrequencyGrid(i), previous) << i;
        previous = scale.FrequencyGrid(i);
    }
    EXPECT_EQ(scale.FrequencyGrid(9), 100.0f);
    EXPECT_EQ(scale.FrequencyGrid(10), 200.0f);
    EXPECT_EQ(scale.FrequencyGrid(18), 1000.0f);
    EXPECT_EQ(scale.FrequencyGrid(19), 2000.0f);
    EXPECT_EQ(scale.FrequencyGrid(28), 11000.0f);
    EXPECT_EQ(scale.FrequencyGrid(37), 20000.0f);
    ASSERT_EQ(scale.LevelLabelCount(), 4);
    const int32_t levels[] = {20, 0, -20, -40};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(scale.LevelLabel(i), levels[i]);
    ASSERT_EQ(scale.LevelGridCount(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(scale.LevelGrid(i), float(20 - 5 * i));
}

} // namespace
