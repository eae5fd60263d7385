// Under X (xvfb-run): the capture reads the real root window, so a window of
// a known colour shows up at its place in the picture.

#include "toolkit/window/transfer/screen_capture.h"

#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/window.h"
#include "image/processing/image_buffer.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenCaptureX11, ReadsTheRootWindowsPixels)
{
    platform::headless::SetScreens({1024, 768}, 1.0);
    if (!platform::gtk::Start())
        GTEST_SKIP() << "no X display";
    // Screen space has y up: this window's top-left is at X (100, 768 - 250).
    auto window = platform::MakeRef<platform::Window>(platform::Rect{100, 100, 200, 150}, platform::kStyleBorderless);
    window->SetBackgroundColour(1.0, 0.0, 0.0);
    window->OrderFront();
    platform::gtk::Sync();

    LImageBuffer shot;
    ASSERT_TRUE(CaptureMainScreen(&shot));
    EXPECT_EQ(1024, shot.format.width);
    EXPECT_EQ(768, shot.format.height);
    auto pixel = [&](int x, int y) {
        return shot.Pixels() + uint64_t(y) * shot.format.rowStride + uint64_t(x) * 4;
    };
    const uint8_t* inside = pixel(200, 768 - 250 + 75);
    EXPECT_EQ(0, inside[0]);
    EXPECT_EQ(0, inside[1]);
    EXPECT_EQ(255, inside[2]);
    EXPECT_EQ(255, inside[3]);
    const uint8_t* outside = pixel(20, 20);
    EXPECT_FALSE(outside[2] == 255 && outside[1] == 0 && outside[0] == 0);

    window->Close();
    platform::gtk::Stop();
}

} // namespace
