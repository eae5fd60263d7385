/*
 * Checks the pixel rectangle reported for a screen index against tables of expected results. Each
 * test installs a screen layout and hands its table to Check, which queries the indices one by
 * one. Index 0 spans the screens together, 1 is the main screen, and an index past the last screen
 * or below zero gives an empty rectangle. The layout outlives a test, so the fixture puts a single
 * screen back.
 */
#include "toolkit/paint/host/screen_rectangle.h"

#include "platform/ui/headless/inject.h"
#include "platform/ui/screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Expect
{
    int index;
    LRectangle r;
};

void Check(const std::vector<Expect>& table)
{
    for (const Expect& e : table) {
        // Starts from non-zero sides, so a call that leaves the rectangle untouched fails where
        // the table expects zeros.
        LRectangle r{1, 2, 3, 4};
        GetScreenRectangle(e.index, &r);
        EXPECT_EQ(r.left, e.r.left) << e.index;
        EXPECT_EQ(r.top, e.r.top) << e.index;
        EXPECT_EQ(r.right, e.r.right) << e.index;
        EXPECT_EQ(r.bottom, e.r.bottom) << e.index;
    }
}

class ScreenRectangle : public testing::Test
{
protected:
    void TearDown() override { platform::headless::SetScreens({1920, 1080}, 1.0); }
};

TEST_F(ScreenRectangle, OneScreenAtDoubleScale)
{
    platform::headless::SetScreens({1440, 900}, 2.0);
    Check({{0, {0, 0, 2880, 1800}}, {1, {0, 0, 2880, 1800}}, {2, {}}, {-1, {}}});
}

TEST_F(ScreenRectangle, SecondScreenRightOrBelowWidensIndexZero)
{
    // Right, top edges level: its pixels start after the main screen's 2880.
    platform::headless::SetScreens({1440, 900}, 2.0, platform::headless::Second::Right, {1920, 1080}, 1.0);
    Check({{0, {0, 0, 4800, 1800}}, {1, {0, 0, 2880, 1800}}, {2, {2880, 0, 4800, 1080}}, {3, {}}});

    platform::headless::SetScreens({1440, 900}, 1.0, platform::headless::Second::Below, {1280, 1024}, 1.0);
    Check({{0, {0, 0, 1440, 1924}}, {2, {0, 900, 1280, 1924}}, {3, {}}});
}

TEST_F(ScreenRectangle, MirroredScreenAddsNothing)
{
    platform::Screen::SetScreens({platform::Screen({0, 0, 1440, 900}, {0, 0, 1440, 875}, 2.0, 1),
                              platform::Screen({0, 0, 1440, 900}, {0, 0, 1440, 900}, 2.0, 2),
                              platform::Screen({1440, 0, 800, 600}, {1440, 0, 800, 600}, 1.0, 3)});
    // Screen 3 is 600 points high with its bottom level with the main screen's, so counted from
    // the top it starts at 900 - 600 = 300.
    Check({{0, {0, 0, 3680, 1800}}, {2, {0, 0, 2880, 1800}}, {3, {2880, 300, 3680, 900}}, {4, {}}});
    platform::Screen::SetScreens({platform::Screen({0, 0, 1440, 900}, {0, 0, 1440, 875}, 2.0, 1),
                              platform::Screen({0, 0, 1440, 900}, {0, 0, 1440, 900}, 2.0, 2)});
    Check({{0, {0, 0, 2880, 1800}}});
}

} // namespace
