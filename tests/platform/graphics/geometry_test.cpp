// One set of geometry types: a view's frame (platform/ui) is a rectangle the
// canvas (platform/graphics) fills as it is, and both layers share the
// rectangle operations.

#include "platform/graphics/canvas.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/view.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Geometry, AViewsFrameIsTheCanvasRectangle)
{
    std::vector<uint8_t> pixels(20 * 20 * 4);
    auto canvas = platform::Canvas::ForPixels(pixels.data(), 20, 20, 20 * 4,
                                              platform::PixelLayout::PremultipliedBGRA());
    canvas->Translate(0, 20); // top-down, as views are
    canvas->Scale(1, -1);
    auto view = platform::MakeRef<platform::View>(platform::Rect{2, 3, 5, 4});
    canvas->SetFillColour({1, 0, 0, 1});
    canvas->FillRect(view->Frame());
    struct Case
    {
        int x, y;
        bool filled;
    } cases[] = {{2, 3, true}, {6, 6, true}, {7, 3, false}, {2, 7, false}, {1, 3, false}, {4, 2, false}};
    for (const Case& c : cases) {
        uint8_t rgba[4];
        canvas->ReadPixel(c.x, c.y, rgba);
        EXPECT_EQ(rgba[3] == 255, c.filled) << c.x << "," << c.y;
    }
}

TEST(Geometry, IntersectionsOfRectangles)
{
    struct Case
    {
        platform::Rect a, b, expected;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {}}, // touching edges share nothing
        {{0, 0, 10, 10}, {20, 20, 1, 1}, {}},
        {{-5, -5, 10, 10}, {0, 0, 10, 10}, {0, 0, 5, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Intersection(c.b), c.expected);
        EXPECT_EQ(c.b.Intersection(c.a), c.expected);
    }
}

} // namespace
