/*
 * Checks conversions between pixel rectangles, whose y runs down from the top, and platform
 * rectangles in points, whose y runs up from the bottom. Tests set up screens of chosen size and
 * scale, place a window or rectangle, and compare the result with numbers worked out by hand. The
 * remaining tests cover looking up views by tag and the rectangle of the mouse pointer.
 */
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

namespace {

namespace hl = platform::headless;
using ToolkitGeometry = ToolkitUi;

TEST_F(ToolkitGeometry, SizeCountsTheToolbarOnAScaleTwoScreen)
{
    hl::SetScreens({1920, 1080}, 2.0);
    RecordingWindow w;
    // The frame height of 238 leaves 200 for the view once the 38-point toolbar is set.
    w.Open({100, 100, 300, 238});
    w.nsWindow->SetToolbar(platform::MakeRef<platform::Toolbar>(38).get());
    ASSERT_EQ(w.view->Frame().height, 200);
    int width, height;
    // 300 x 2 = 600 and (200 + 38) x 2 = 476, so the height includes the toolbar although the view
    // lies below it.
    w.GetSize(&width, &height);
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 476);

    auto sub = platform::MakeRef<platform::View>();
    w.view->AddSubview(sub.get());
    // 76 pixels is the toolbar's 38 points at scale 2, so y becomes 0; the other values are
    // halved.
    w.PlaceSubview(sub.get(), 20, 76, 100, 40);
    EXPECT_EQ(sub->Frame(), (platform::Rect{10, 0, 50, 20})) << "the tool bar's height is the content top";
    EXPECT_TRUE(sub->NeedsDisplay());
}

TEST_F(ToolkitGeometry, PixelRectanglesLandOnTheScreenHoldingThem)
{
    hl::SetScreens({1920, 1080}, 1.0, hl::Second::Right, {1280, 800}, 2.0);
    const auto& screens = platform::Screen::All();
    const platform::Screen* on = nullptr;
    // On the primary, y is 1080 - 200 = 880 for the first case. On the second screen, offsets from
    // its left edge are halved: 1920 + 200 pixels becomes 1920 + 100 = 2020, and y is 1080 - 600 /
    // 2 = 780.
    struct Case
    {
        LRectangle px;
        int screen;
        platform::Rect points;
    } cases[] = {
        {{100, 100, 300, 200}, 0, {100, 880, 200, 100}},
        // Mostly on the scale-2 screen right of the primary.
        {{1900, 0, 2300, 200}, 1, {1920 - 10, 980, 200, 100}},
        {{1920 + 200, 400, 1920 + 600, 600}, 1, {2020, 780, 200, 100}},
        // Nowhere: the primary takes it.
        {{100, 5000, 200, 5100}, 0, {100, 1080 - 5100, 100, 100}},
    };
    for (const Case& c : cases) {
        platform::Rect r = ConvertPixelsToScreenRect(c.px, &on);
        ASSERT_NE(on, nullptr);
        EXPECT_EQ(on, &screens[c.screen]) << c.px.left;
        if (c.screen == 0 || c.px.left > 1920) {
            EXPECT_EQ(r, c.points) << c.px.left;
        }
        // Round trip back to pixels on that screen.
        if (on->Frame().Contains(r)) {
            // A rectangle that is not wholly inside the chosen screen skips the round trip, such
            // as the last case with y 1080 - 5100 = -4020.
            LRectangle back = ConvertScreenRectToScreenPixels(r, *on);
            EXPECT_EQ(back.left, c.px.left);
            EXPECT_EQ(back.top, c.px.top);
        }
    }
    hl::SetScreens({1920, 1080}, 1.0);
    platform::Screen::SetScreens({});
    // on still points at a screen from the loop, so the null check below shows that the call
    // resets it when there are no screens.
    EXPECT_EQ(ConvertPixelsToScreenRect({1, 1, 5, 5}, &on), platform::Rect{});
    EXPECT_EQ(on, nullptr);
    hl::SetScreens({1920, 1080}, 1.0);
}

TEST_F(ToolkitGeometry, KeepOnScreenShrinksAndAlignsToTheScreen)
{
    RecordingWindow w;
    w.Open();
    // The width is cut from 2500 to 1920 and both negative offsets become 0, which gives y 1080 -
    // 400 = 680.
    w.SetRect(-50, -50, 2500, 400, true);
    EXPECT_EQ(w.nsWindow->Frame(), (platform::Rect{0, 680, 1920, 400}));
    EXPECT_EQ(w.placement, 3);
    // With false the right edge may pass the screen, 1800 + 300 = 2100. With true the same
    // rectangle moves left to 1920 - 300 = 1620.
    w.SetRect(1800, 100, 300, 200, false);
    EXPECT_EQ(w.nsWindow->Frame(), (platform::Rect{1800, 780, 300, 200}));
    w.SetRect(1800, 100, 300, 200, true);
    EXPECT_EQ(w.nsWindow->Frame(), (platform::Rect{1620, 780, 300, 200}));
}

TEST_F(ToolkitGeometry, WorkAreaIsTheVisibleFrameInPixelsFromTheTop)
{
    hl::SetScreens({1920, 1080}, 2.0, hl::Second::Below, {1280, 800}, 1.0);
    RecordingWindow w;
    w.Open({100, 100, 300, 200});
    LRectangle r;
    GetScreenWorkArea(w.view.get(), &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 50) << "below the 25 pt menu bar";
    EXPECT_EQ(r.right, 3840);
    EXPECT_EQ(r.bottom, 2160);
    // Moves the window onto the lower screen. Its pixels start below the primary's 1080 x 2 = 2160
    // rows and add 800 at its own scale of 1.
    w.nsWindow->SetFrameOrigin({100, -500});
    GetScreenWorkArea(w.view.get(), &r);
    EXPECT_EQ(r.top, 2160);
    EXPECT_EQ(r.bottom, 2160 + 800);
    hl::SetScreens({1920, 1080}, 1.0);
}

TEST_F(ToolkitGeometry, FindLooksOneLevelIntoContainersAndAtSiblings)
{
    struct UpDown : LCocoaViewBase
    {
        using LCocoaViewBase::LCocoaViewBase;
        // Marks group as a container, so a search from the window's view can return field, its
        // direct child.
        bool HoldsTaggedParts() const override { return true; }
    };
    RecordingWindow w;
    w.Open();
    auto group = platform::MakeRef<UpDown>(platform::Rect{}, &w);
    auto field = platform::MakeRef<platform::View>();
    auto deep = platform::MakeRef<platform::View>();
    auto box = platform::MakeRef<platform::View>();
    auto sibling = platform::MakeRef<platform::View>();
    group->SetTag(10);
    field->SetTag(11);
    deep->SetTag(12);
    sibling->SetTag(13);
    w.view->AddSubview(group.get());
    group->AddSubview(field.get());
    field->AddSubview(deep.get());
    w.view->AddSubview(box.get());
    w.view->AddSubview(sibling.get());
    EXPECT_EQ(LControl::Find(w.view.get(), 11), field.get());
    EXPECT_EQ(LControl::Find(w.view.get(), 12), nullptr);
    // box has no children; the match comes from the views beside it.
    EXPECT_EQ(LControl::Find(box.get(), 13), sibling.get());
    EXPECT_EQ(LControl::Find(nullptr, 13), nullptr);
    // Hiding field reaches deep as well, which counts as hidden and is marked for display.
    LControl::ShowView(field.get(), false);
    EXPECT_TRUE(deep->IsHiddenOrHasHiddenAncestor());
    EXPECT_TRUE(deep->NeedsDisplay());
}

TEST_F(ToolkitGeometry, PointerRectangleNeedsAWindowForAView)
{
    RecordingWindow w;
    w.Open({100, 100, 400, 300});
    hl::Move(w.nsWindow.get(), hl::ViewPoint(w.view.get(), {20, 30}));
    LRectangle r{1, 2, 3, 4};
    auto loose = platform::MakeRef<platform::View>();
    // loose is in no window, so r keeps the values it was given above.
    GetMouseCursorRect(&r, loose.get());
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 4);
    GetMouseCursorRect(&r, w.view.get());
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right, 31);
    EXPECT_EQ(r.bottom, 47);
    // Without a view the result is in screen pixels: x is 100 + 20, and 30 below the window's top
    // edge at 400 is 370 from the bottom.
    GetMouseCursorRect(&r, nullptr);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 1080 - 370 - 1) << "the pointer's pixel row in screen pixels";
}

} // namespace
