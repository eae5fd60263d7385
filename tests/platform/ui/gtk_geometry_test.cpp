// Screen space of the model against X root space when the primary monitor
// does not start at the display's origin (a monitor left of or above it).

#include "platform/ui/gtk/gtk_backend.h"

#include <gtest/gtest.h>

namespace {

TEST(GtkGeometry, ScreenRectanglesMapToTheRootAfterThePrimarysOrigin)
{
    struct Case
    {
        platform::Rect primary; // in root space
        platform::Rect screen;  // y up from the primary's bottom-left corner
        platform::Rect root;    // y down from the display's top-left corner
    };
    const Case cases[] = {
        // Primary right of a second monitor.
        {{1920, 0, 1920, 1080}, {100, 200, 300, 400}, {2020, 480, 300, 400}},
        {{1920, 0, 1920, 1080}, {-1800, 0, 200, 100}, {120, 980, 200, 100}},
        // Primary below a second monitor.
        {{0, 1080, 1920, 1080}, {100, 200, 300, 400}, {100, 1560, 300, 400}},
        {{0, 1080, 1920, 1080}, {0, 1080, 1920, 1080}, {0, 0, 1920, 1080}},
        // Primary at the origin.
        {{0, 0, 1280, 1024}, {40, 50, 200, 100}, {40, 874, 200, 100}},
    };
    for (const Case& c : cases) {
        platform::gtk::SetPrimaryRootRect(c.primary);
        EXPECT_EQ(platform::gtk::ScreenRectToRoot(c.screen), c.root) << c.primary.x << "," << c.primary.y;
        EXPECT_EQ(platform::gtk::RootRectToScreen(c.root), c.screen) << c.primary.x << "," << c.primary.y;
    }
    platform::gtk::SetPrimaryRootRect({});
}

} // namespace
