// The main window's layout figures at scale 1 and 2: status bar edges, the
// bottom band and its controls, the command bar's width and docking, the
// assistant strip, the document tab strip and the start-screen-only case.
// Expected figures are worked out by hand from the layout rules.

#include "app/mainwindow/frame/main_window_layout.h"
#include "app/mainwindow/frame/transport_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Feeds hand-built inputs to ComputeMainWindowLayout and FitTransportButtons and compares the
// plain numbers they return, without opening a window. Each case starts from the one-file input
// built here and changes the fields it is about; the results come back through one
// MainLayoutResult. Complete layouts are pinned first, then the button fitting, which adjusts a
// layout already computed. The docking thresholds follow, and last the side strip, the tab strip
// and the start screen.
MainLayoutInput Base(double s, double c, int width, int top, int height)
{
    MainLayoutInput in;
    in.scale = s;
    in.charWidth = c;
    in.width = width;
    in.top = top;
    in.height = height;
    // One file, one tabbed window and one container keep the tab strip off; a case that wants the
    // strip has to raise these counts.
    in.openFiles = 1;
    in.tabbedWindows = 1;
    in.containers = 1;
    in.transportButtons = 9;
    return in;
}

// The expected slot of one band control; x and width count only when shown is true, so the zeros
// beside false in the tables are fillers.
struct PlaceCase
{
    bool shown;
    int x, width;
};

void ExpectPlace(const MainLayoutPlace& p, PlaceCase want, const char* name)
{
    // Adds the control's name to the caller's trace, so a failure tells both the case and the
    // control.
    SCOPED_TRACE(name);
    EXPECT_EQ(p.shown, want.shown);
    if (want.shown) {
        EXPECT_EQ(p.x, want.x);
        EXPECT_EQ(p.width, want.width);
    }
}

TEST(MainWindowLayout, FiguresAtScaleOneAndTwo)
{
    struct Case
    {
        const char* name;
        MainLayoutInput in;
        // The first four edges depend on the character width alone: 315 is 45 * 7 and becomes 630
        // at 14. The fifth is measured from the right, 1200 - 1007 = 193 and 1600 - 1407 = 193, so
        // in a narrow window it can lie left of the fourth, as 406 does against 819.
        int edges[5];
        // The band is 52 s high at the bottom: 40 + 800 - 52 = 788, and 80 + 1600 - 104 = 1576.
        int bandTop;
        bool docked;
        // The bar is 220 s wide, or 320 s for a wide topic, hence 640 at scale 2. Docked at the
        // right it starts at 2400 - 640 = 1760 and the area keeps x 0.
        int barWidth, sideX, areaX, areaWidth, areaHeight;
        bool tabStrip;
        // Places run left to right with gaps of 4 s: 4 + 428 + 4 = 436, then 436 + 336 + 4 = 776,
        // then 776 + 186 + 4 = 966. The meter takes what is left up to the last gap, 1200 - 966 -
        // 4 = 230.
        PlaceCase panel, quad, cursor, magnifier, spectrum, meter;
        // A bar docked at the left pushes the file part to 220, but one at the right leaves it the
        // full 2400, although the area shrinks to 1760.
        int fileLeft, fileWidth, fileBottom;
    };
    MainLayoutInput a = Base(1, 7, 1200, 40, 800);
    // The selection times get their text width plus 36 s: 300 + 36 = 336 here, 600 + 72 = 672 at
    // scale 2.
    a.quadTextWidth = 300;
    MainLayoutInput b = Base(2, 14, 2400, 80, 1600);
    b.commandBarLeft = false;
    b.commandBarWideTopic = true;
    // Five files with the variant on would keep the bar undocked in a narrower window; here 2400
    // exceeds both 150 * 14 = 2100 and 1000 * 2, so it docks.
    b.openFiles = 5;
    b.variantVZDj = true;
    b.tabbedWindows = 3;
    b.containers = 2;
    b.quadTextWidth = 600;
    // The selection times would end at 436 + 336 = 772, past 599, so they are hidden and the
    // cursor time moves into their x of 436.
    MainLayoutInput narrow = Base(1, 7, 599, 40, 800);
    narrow.quadTextWidth = 300;
    MainLayoutInput wide = Base(1, 7, 1600, 40, 800);
    wide.quadTextWidth = 300;
    const Case cases[] = {
        {"s=1 W=1200 c=7",
         a,
         {315, 511, 637, 819, 1007},
         788,
         true,
         220,
         0,
         220,
         980,
         748,
         false,
         {true, 4, 428},
         {true, 436, 336},
         {true, 776, 186},
         {false, 0, 0},
         {false, 0, 0},
         {true, 966, 230},
         220,
         980,
         758},
        {"s=2 W=2400 c=14, right, wide topic",
         b,
         {630, 1022, 1274, 1638, 2015},
         1576,
         true,
         640,
         1760,
         0,
         1760,
         1432,
         true,
         {true, 8, 856},
         {true, 872, 672},
         {true, 1552, 372},
         {false, 0, 0},
         {false, 0, 0},
         {true, 1932, 460},
         0,
         2400,
         1518},
        {"599 pixels never dock",
         narrow,
         {315, 511, 637, 819, 406},
         788,
         false,
         220,
         0,
         0,
         599,
         748,
         false,
         {true, 4, 428},
         {false, 0, 0},
         {true, 436, 186},
         {false, 0, 0},
         {false, 0, 0},
         {false, 0, 0},
         0,
         599,
         758},
        // 1600 leaves room for the magnifier and the spectrum.
        {"s=1 W=1600",
         wide,
         {315, 511, 637, 819, 1407},
         788,
         true,
         220,
         0,
         220,
         1380,
         748,
         false,
         {true, 4, 428},
         {true, 436, 336},
         {true, 776, 186},
         {true, 966, 186},
         {true, 1156, 186},
         {true, 1346, 250},
         220,
         1380,
         758},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainLayoutResult r;
        ComputeMainWindowLayout(c.in, &r);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(r.edges[i], c.edges[i]) << "edge " << i + 1;
        // Five edges are in use; the slot after them must read -1.
        EXPECT_EQ(r.edges[5], -1);
        EXPECT_TRUE(r.statusShown);
        EXPECT_EQ(r.bandTop, c.bandTop);
        EXPECT_EQ(r.commandBarDocked, c.docked);
        EXPECT_EQ(r.commandBarWidth, c.barWidth);
        // Without docking the side position is left unchecked, so the 0 in the narrow row is a
        // filler.
        if (c.docked) {
            EXPECT_EQ(r.sideX, c.sideX);
        }
        EXPECT_EQ(r.areaX, c.areaX);
        EXPECT_EQ(r.areaY, c.in.top);
        EXPECT_EQ(r.areaWidth, c.areaWidth);
        // The band comes off the height, 800 - 52 = 748, and a tab strip takes 32 s more: 1600 -
        // 104 - 64 = 1432.
        EXPECT_EQ(r.areaHeight, c.areaHeight);
        EXPECT_EQ(r.tabStrip, c.tabStrip);
        ExpectPlace(r.panel, c.panel, "transport buttons");
        ExpectPlace(r.quad, c.quad, "selection times");
        ExpectPlace(r.cursor, c.cursor, "cursor time");
        ExpectPlace(r.magnifier, c.magnifier, "magnifier");
        ExpectPlace(r.spectrum, c.spectrum, "spectrum");
        ExpectPlace(r.meter, c.meter, "level meter");
        EXPECT_EQ(r.fileLeft, c.fileLeft);
        EXPECT_EQ(r.fileWidth, c.fileWidth);
        EXPECT_EQ(r.fileBottom, c.fileBottom);
    }
}

// A transport button wider than the square of the band's button height (44
// here) widens the panel by what it needs beyond the square; the band's later
// places move right by as much and the meter gives it up.
TEST(MainWindowLayout, WiderTransportButtonsWidenThePanel)
{
    MainLayoutInput in = Base(1, 7, 1200, 40, 800);
    in.quadTextWidth = 300;
    MainLayoutResult square;
    ComputeMainWindowLayout(in, &square);
    // The expected extras below are worked out from 44, so another height must stop the test here.
    ASSERT_EQ(square.buttonHeight, 44);
    ASSERT_EQ(square.panel.width, 9 * 44 + 8 * 4);
    struct Case
    {
        // One width per button, in order. An entry of 0 asks for nothing beyond the square, and an
        // empty list leaves the layout as computed.
        std::vector<int32_t> widths;
        // Sum of what each button needs above 44: 100 gives 56 and 60 gives 16, so the panel grows
        // by 72.
        int extra;
    } cases[] = {
        {{}, 0},
        {{0, 100, 0, 60, 0, 0, 0, 0, 0}, 56 + 16},
        {{44, 43, 10, 0, 0, 0, 0, 0, 0}, 0}, // no wider than the square
        {{90, 90, 90, 90, 90, 90, 90, 90, 90}, 9 * 46},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh copy, because the fitting changes the layout in place and
        // extras would otherwise add up.
        MainLayoutResult r = square;
        FitTransportButtons(c.widths, &r);
        EXPECT_EQ(r.panel.x, square.panel.x);
        EXPECT_EQ(r.panel.width, square.panel.width + c.extra);
        EXPECT_EQ(r.quad.x, square.quad.x + c.extra);
        EXPECT_EQ(r.cursor.x, square.cursor.x + c.extra);
        EXPECT_EQ(r.meter.x, square.meter.x + c.extra);
        // The meter shrinks from 230 to 158 for an extra of 72, but the last case asks for 414,
        // more than it has, so its width stops at 0 and its x moves past the old right edge.
        EXPECT_EQ(r.meter.width, std::max(0, square.meter.width - c.extra));
        EXPECT_EQ(r.meter.x + r.meter.width, std::max(square.meter.x + square.meter.width, r.meter.x))
            << "the meter keeps its right edge while it has room";
    }
}

TEST(MainWindowLayout, CommandBarDocksByWidthFilesAndVariant)
{
    struct Case
    {
        double s;
        int width;
        bool show;
        int files;
        bool variant;
        // Wanted needs the show flag and enough width, 600 but not 599 at scale 1. Docked is
        // stricter, so a bar can be wanted and still not docked, as at 1000.
        bool wanted, docked;
    };
    const Case cases[] = {
        // Above 1000 s, and either wider than 150 c (1050 at c = 7), fewer than
        // four files, or the variant off.
        {1, 1040, true, 4, true, true, false},  {1, 1040, true, 3, true, true, true},
        {1, 1040, true, 4, false, true, true},  {1, 1051, true, 9, true, true, true},
        {1, 1050, true, 9, true, true, false},  {1, 1000, true, 1, false, true, false},
        {1, 1001, true, 1, false, true, true},  {1, 599, true, 1, false, false, false},
        {1, 600, true, 1, false, true, false},  {1, 1200, false, 1, false, false, false},
        {2, 2000, true, 1, false, true, false}, {2, 2001, true, 1, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "s=" << c.s << " W=" << c.width << " files=" << c.files << " variant=" << c.variant);
        // The character width stays 7 at both scales, which keeps the 150 c limit at 1050 while
        // the other limit doubles to 2000.
        MainLayoutInput in = Base(c.s, 7, c.width, 0, 700);
        in.showCommandBar = c.show;
        in.openFiles = c.files;
        in.variantVZDj = c.variant;
        MainLayoutResult r;
        ComputeMainWindowLayout(in, &r);
        EXPECT_EQ(r.commandBarWanted, c.wanted);
        EXPECT_EQ(r.commandBarDocked, c.docked);
        EXPECT_EQ(r.sideWidth, c.docked ? int(220 * c.s) : 0);
        // Docked but without a bar view: no empty strip.
        in.commandBarAlive = false;
        // The same result object is used again, so this also needs the computation to overwrite
        // the old side width.
        ComputeMainWindowLayout(in, &r);
        EXPECT_EQ(r.commandBarDocked, c.docked);
        EXPECT_EQ(r.sideWidth, 0);
        EXPECT_EQ(r.areaWidth, c.width);
        EXPECT_EQ(r.fileLeft, 0);
    }
}

TEST(MainWindowLayout, AssistantStripTabStripAndStartScreen)
{
    for (double s : {1.0, 2.0}) {
        SCOPED_TRACE(s);
        // The assistant bar takes 400 s at the side the command bar would use.
        MainLayoutInput in = Base(s, 7 * s, int(1400 * s), 0, int(800 * s));
        in.assistantBarShown = true;
        MainLayoutResult r;
        ComputeMainWindowLayout(in, &r);
        // At this width the command bar would dock with 220 s, yet the strip is 400 s.
        EXPECT_EQ(r.sideWidth, int(400 * s));
        EXPECT_EQ(r.sideX, 0);
        EXPECT_EQ(r.areaX, int(400 * s));
        EXPECT_EQ(r.areaWidth, int(1000 * s));
        // Unlike a command bar docked at the left, the assistant strip does not push the file part
        // aside.
        EXPECT_EQ(r.fileLeft, 0);
        in.commandBarLeft = false;
        ComputeMainWindowLayout(in, &r);
        EXPECT_EQ(r.sideX, int(1000 * s));
        EXPECT_EQ(r.areaX, 0);

        // The tab strip: more than one entry, unless the one file window is empty.
        struct Tabs
        {
            // The empty flag matters only for two windows in one container: that pair loses its
            // strip, while 2 and 2 or 3 and 1 keep it.
            int k, t;
            bool singleEmpty, strip;
        };
        for (const Tabs& t : {Tabs{0, 0, false, false}, Tabs{1, 1, false, false}, Tabs{2, 1, true, false},
                              Tabs{2, 1, false, true}, Tabs{2, 2, true, true}, Tabs{3, 1, true, true}}) {
            SCOPED_TRACE(testing::Message() << "k=" << t.k << " t=" << t.t << " empty=" << t.singleEmpty);
            MainLayoutInput tabs = Base(s, 7, 1200, 0, 900);
            tabs.tabbedWindows = t.k;
            tabs.containers = t.t;
            tabs.singleEmptyWindow = t.singleEmpty;
            ComputeMainWindowLayout(tabs, &r);
            EXPECT_EQ(r.tabStrip, t.strip);
            // With the strip 900 - 52 - 32 = 816 remains at scale 1, and 900 - 104 - 64 = 732 at
            // scale 2.
            EXPECT_EQ(r.areaHeight, 900 - int(52 * s) - (t.strip ? int(32 * s) : 0));
        }

        // Only the start screen: no status parts, no band controls, the band's
        // height stays with the area, no command bar.
        MainLayoutInput start = Base(s, 7, 1400, 10, 900);
        start.startScreenOnly = true;
        ComputeMainWindowLayout(start, &r);
        EXPECT_FALSE(r.statusShown);
        EXPECT_EQ(r.areaHeight, 900);
        // The band's top is still computed, 858 at scale 1 and 806 at scale 2, so it lies inside
        // the area.
        EXPECT_EQ(r.bandTop, 10 + 900 - int(52 * s));
        EXPECT_FALSE(r.commandBarWanted);
        EXPECT_FALSE(r.commandBarDocked);
        for (const MainLayoutPlace* p : {&r.panel, &r.quad, &r.cursor, &r.magnifier, &r.spectrum, &r.meter})
            EXPECT_FALSE(p->shown);
    }
}

} // namespace
