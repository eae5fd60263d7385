// Capturing the first screen into an image buffer, with a stand-in for the
// screen's pixels (the headless backend has no screen to read).

#include "toolkit/window/transfer/screen_capture.h"

#include "platform/graphics/raster.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/screen.h"
#include "platform/ui/screen_capture.h"
#include "image/processing/image_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks CaptureMainScreen against a grabber that computes its pixels from their coordinates, so
// each expected byte can be worked out by hand. FakeScreen installs the grabber and notes each
// request as a Grab. A test then compares that request with the size, format and bytes of the
// LImageBuffer it gets back. The screen list and the grabber are global, so the fixture resets the
// first and FakeScreen's destructor clears the second.
struct Grab
{
    int x, y, width, height;
};

// A screen whose pixel (x, y) is B = x, G = y, R = 7 (low bytes), alpha 255,
// optionally answered at a fraction of the asked size.
class FakeScreen
{
public:
    explicit FakeScreen(int divisor = 1)
    {
        // The lambda keeps this, so the object must stay at its address for as long as the grabber
        // is installed. The grab is noted at the asked size, before the divisor shrinks the
        // answer.
        platform::SetScreenGrabber([this, divisor](int x, int y, int width, int height) {
            grabs.push_back({x, y, width, height});
            int w = width / divisor, h = height / divisor;
            std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col) {
                    uint8_t* p = &pixels[(size_t(row) * size_t(w) + size_t(col)) * 4];
                    p[0] = uint8_t(col), p[1] = uint8_t(row), p[2] = 7, p[3] = 255;
                }
            return platform::Raster::Copy(w, h, platform::PixelLayout::StraightBGRA(), size_t(w) * 4,
                                          pixels.data());
        });
    }
    // Without this the global grabber would still point at the destroyed grabs vector.
    ~FakeScreen() { platform::SetScreenGrabber(nullptr); }
    std::vector<Grab> grabs;
};

const uint8_t* PixelAt(const LImageBuffer& buffer, int x, int y)
{
    // Rows are found by rowStride, not width * 4, and the products are widened to 64 bits before
    // they are multiplied.
    return buffer.Pixels() + uint64_t(y) * buffer.format.rowStride + uint64_t(x) * 4;
}

class ScreenCapture : public testing::Test
{
protected:
    void SetUp() override { platform::headless::SetScreens({1440, 900}, 1.0); }
    void TearDown() override { platform::headless::SetScreens({1920, 1080}, 1.0); }
};

TEST_F(ScreenCapture, FillsAFormatZeroBufferOfTheScreensPixelSize)
{
    struct Case
    {
        double scale;
        int width, height;
    };
    for (const Case& c : {Case{1.0, 1440, 900}, Case{2.0, 2880, 1800}}) {
        SCOPED_TRACE(c.scale);
        // At scale 2 the 1440 x 900 screen must be asked for as 2880 x 1800 pixels. The 800 x 600
        // second screen must not affect either number.
        platform::headless::SetScreens({1440, 900}, c.scale, platform::headless::Second::Right, {800, 600});
        FakeScreen screen;
        LImageBuffer out;
        // The buffer starts as a usable 10 x 10 BGR24 image, so the capture has to replace both
        // its format and its size.
        LImageFormat old;
        old.pixelFormat = kPixelFormatBGR24;
        old.width = old.height = 10;
        ASSERT_TRUE(out.Create(old));
        ASSERT_TRUE(CaptureMainScreen(&out));
        ASSERT_EQ(1u, screen.grabs.size());
        EXPECT_EQ(0, screen.grabs[0].x);
        EXPECT_EQ(c.width, screen.grabs[0].width);
        EXPECT_EQ(c.height, screen.grabs[0].height);
        EXPECT_EQ(kPixelFormatBGRA32, out.format.pixelFormat);
        EXPECT_EQ(c.width, out.format.width);
        EXPECT_EQ(c.height, out.format.height);
        EXPECT_EQ(uint64_t(c.width) * 4, out.format.rowStride);
        // x and y differ so that swapped axes would show: the low bytes are 300 - 256 = 44 and 299
        // - 256 = 43.
        const uint8_t* p = PixelAt(out, 300, 299);
        EXPECT_EQ((std::vector<uint8_t>{uint8_t(300), uint8_t(299), 7, 255}), std::vector<uint8_t>(p, p + 4));
    }
}

TEST_F(ScreenCapture, ASmallerGrabIsStretchedToTheScreenSize)
{
    // Asked for 1440 x 900, this screen answers with 720 x 450.
    FakeScreen screen(2);
    LImageBuffer out;
    ASSERT_TRUE(CaptureMainScreen(&out));
    EXPECT_EQ(1440, out.format.width);
    EXPECT_EQ(900, out.format.height);
    // Columns 20 and 21 both come from grabbed column 10, and row 899 comes from row 449, whose
    // low byte is 193.
    EXPECT_EQ(10, PixelAt(out, 20, 0)[0]);
    EXPECT_EQ(10, PixelAt(out, 21, 0)[0]);
    EXPECT_EQ(uint8_t(449), PixelAt(out, 0, 899)[1]);
}

TEST_F(ScreenCapture, WithoutAReadableScreenTheBufferIsLeftEmpty)
{
    LImageFormat old;
    old.pixelFormat = kPixelFormatBGRA32;
    old.width = old.height = 4;
    LImageBuffer out;
    ASSERT_TRUE(out.Create(old));
    EXPECT_FALSE(CaptureMainScreen(&out)); // no grabber: not available
    EXPECT_FALSE(out.IsUsable());

    platform::SetScreenGrabber([](int, int, int, int) { return std::shared_ptr<platform::Raster>(); });
    // The first failure emptied the buffer, so it is filled again to show that a null grab empties
    // it too.
    ASSERT_TRUE(out.Create(old));
    EXPECT_FALSE(CaptureMainScreen(&out)); // the grab failed
    EXPECT_FALSE(out.IsUsable());
    platform::SetScreenGrabber(nullptr);
}

TEST_F(ScreenCapture, NoScreenReturnsAtOnce)
{
    FakeScreen screen;
    // The grabber stays installed, so an empty grabs list proves the capture gave up before asking
    // for pixels.
    platform::Screen::SetScreens({});
    LImageBuffer out;
    EXPECT_FALSE(CaptureMainScreen(&out));
    EXPECT_TRUE(screen.grabs.empty());
}

} // namespace
