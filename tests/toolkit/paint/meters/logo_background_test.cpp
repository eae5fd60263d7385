// The logo panels painted off-screen: the panel colour, a logo too large for
// the control left out, the centred column of the QR card with its corner
// image left out when it would touch a text, recolouring by luminance, and
// the icon-pair set-up.

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/paint/meters/offscreen_paint.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/meters/logo_background.h"
#include "toolkit/window/paint/gui_image.h"

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>
#include <array>

namespace {

using offscreen::Picture;
const std::array<uint8_t, 3> kPanel{48, 49, 55};
const std::array<uint8_t, 3> kRed{255, 0, 0};

TEST(LogoBackground, PanelColourIsFortyEightFortyNineFiftyFive)
{
    LGuiColor c;
    GetLogoBackgroundColour(&c);
    EXPECT_EQ(c.rgb.Red8(), 48);
    EXPECT_EQ(c.rgb.Green8(), 49);
    EXPECT_EQ(c.rgb.Blue8(), 55);
}

TEST(LogoBackground, ALogoLargerThanTheControlIsNotDrawn)
{
    // Origin W/2 - w/2, H/2 - h/2 in integer halves; drawn when both are >= 0.
    struct Case
    {
        int logoW, logoH, redPixels;
    } cases[] = {{40, 40, 1600}, {100, 100, 10000}, {101, 20, 100 * 20},
                 {102, 20, 0},   {20, 102, 0},      {120, 120, 0}};
    for (const Case& c : cases) {
        LOrvoLogoBackgroundControl control;
        offscreen::Solid(control.background.logo, c.logoW, c.logoH, 255, 0, 0);
        Picture p;
        offscreen::Paint(control, 100, 100, p);
        EXPECT_EQ(p.Count(kRed, 0, 0, 100, 100), c.redPixels) << c.logoW << " x " << c.logoH;
        EXPECT_EQ(p.At(50, 50), c.redPixels ? kRed : kPanel) << c.logoW << " x " << c.logoH;
        if (c.logoW < 100 && c.logoH < 100) {
            EXPECT_EQ(p.At(0, 0), kPanel);
        }
    }
}

// A card with a 200 x 200 picture, a 40 x 40 corner image, a 300 x 40
// caption and a note 500 wide in lines of 20.
void Card(LExtendedBackground& b)
{
    offscreen::Solid(b.picture, 200, 200, 0, 0, 255);
    offscreen::Solid(b.cornerImage, 40, 40, 255, 0, 0);
    b.captionWidth = 300, b.captionHeight = 40;
    b.noteWidth = 500, b.noteLineHeight = 20;
    b.extended = true;
}

TEST(LogoBackground, TheCentredColumnOfTheCard)
{
    LExtendedBackground b;
    Card(b);
    b.Layout(800, 600);
    // top = (600 - (40 + 200 + 20)) / 2 = 170.
    EXPECT_EQ(b.pictureRect.left, 300);
    EXPECT_EQ(b.pictureRect.top, 170);
    EXPECT_EQ(b.captionRect.top, 170 + 200 + 40 / 3);
    EXPECT_EQ(b.captionRect.left, 250);
    EXPECT_EQ(b.captionRect.Width(), 300);
    EXPECT_EQ(b.noteRect.top, b.captionRect.bottom + 6);
    EXPECT_EQ(b.noteRect.Width(), 300);
    EXPECT_EQ(b.noteRect.Height(), 70);
    EXPECT_EQ(b.cornerRect.right, 800 - 8);
    EXPECT_EQ(b.cornerRect.bottom, 600 - 8);
}

TEST(LogoBackground, TheCornerImageIsLeftOutWhenItWouldTouchAText)
{
    struct Case
    {
        int W, H;
        bool shown;
    } cases[] = {{800, 600, true}, {560, 300, true}, {320, 300, false}, {330, 290, false}};
    for (const Case& c : cases) {
        LOrvoLogoQRBackgroundControl control;
        Card(control.background);
        Picture p;
        offscreen::Paint(control, c.W, c.H, p);
        EXPECT_EQ(control.background.CornerImageShown(), c.shown) << c.W << " x " << c.H;
        EXPECT_EQ(p.Count(kRed, 0, 0, c.W, c.H) > 0, c.shown) << c.W << " x " << c.H;
        EXPECT_EQ(p.At(0, 0), kPanel);
    }
}

TEST(LogoBackground, CompactLayoutPutsThePictureBottomLeftAndTheTextsBesideIt)
{
    LExtendedBackground b;
    Card(b);
    b.compact = true;
    b.Layout(800, 600);
    EXPECT_EQ(b.pictureRect.left, 40);
    EXPECT_EQ(b.pictureRect.top, 600 - 40 - 200);
    // Caption bottom = picture bottom - 100 - 8; the column starts at 248.
    EXPECT_EQ(b.captionRect.bottom, 560 - 100 - 8);
    EXPECT_EQ(b.captionRect.left, 248);
    EXPECT_EQ(b.noteRect.top, b.captionRect.bottom + 4);
    EXPECT_EQ(b.noteRect.Height(), 70);
    // Not extended: the rectangles stay where they were.
    b.extended = false;
    LRectangle before = b.pictureRect;
    b.Layout(100, 100);
    EXPECT_EQ(b.pictureRect.left, before.left);
    EXPECT_EQ(b.pictureRect.top, before.top);
}

// A one-row B, G, R, A picture of the given straight colours.
void Row(LImageBuffer& buffer, const std::vector<std::array<uint8_t, 4>>& rgba)
{
    offscreen::Solid(buffer, int(rgba.size()), 1, 0, 0, 0, 0);
    uint8_t* p = buffer.PrepareAndGetPixels();
    for (size_t i = 0; i < rgba.size(); ++i)
        p[i * 4] = rgba[i][2], p[i * 4 + 1] = rgba[i][1], p[i * 4 + 2] = rgba[i][0], p[i * 4 + 3] = rgba[i][3];
}

// ((dark x (255 - t) + light x t) x 257 + 257) >> 16 per channel.
std::array<int, 3> Mix(int t)
{
    const int d[3] = {16, 16, 18}, l[3] = {77, 80, 90};
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[size_t(i)] = t == 0 ? d[i] : int(((uint32_t(d[i]) * uint32_t(255 - t) + uint32_t(l[i]) * uint32_t(t)) * 257 + 257) >> 16);
    return out;
}

TEST(LogoBackground, TintingSpreadsTheOpaquePixelsLuminanceFromTheDarkToTheLightColour)
{
    const LRGBColor dark = LRGBColor::FromBytes(16, 16, 18), light = LRGBColor::FromBytes(77, 80, 90);
    struct Case
    {
        const char* what;
        std::vector<std::array<uint8_t, 4>> in;
        std::vector<int> t; // the ramp position each pixel should take
    } cases[] = {
        // Luminance 20 .. 200 over the opaque pixels: 110 is halfway (127.5 -> 127),
        // 65 a quarter (63.75 -> 63); transparent ones outside clamp to the ends.
        {"a grey ramp",
         {{20, 20, 20, 255}, {200, 200, 200, 9}, {110, 110, 110, 255}, {65, 65, 65, 255}, {250, 250, 250, 0}, {0, 0, 0, 0}},
         {0, 255, 127, 63, 255, 0}},
        // Weights 76, 155, 25: red 75, green 154, blue 24; red at 51/130 of the range -> 100.
        {"pure colours", {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}}, {100, 255, 0}},
        // One luminance: 0 / 0 gives the dark colour; a brighter transparent pixel the light one.
        {"one luminance", {{90, 90, 90, 200}, {90, 90, 90, 1}, {91, 91, 91, 0}, {89, 89, 89, 0}}, {0, 0, 255, 0}},
        // Nothing opaque: lo stays 2147483647 and hi 0, so the single-precision
        // quotient is 1 for black and 1 - 2^-23 for white; alpha stays 0.
        {"fully transparent", {{0, 0, 0, 0}, {255, 255, 255, 0}}, {255, 254}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LImageBuffer buffer;
        Row(buffer, c.in);
        ASSERT_TRUE(TintImageByLuminance(buffer, dark, light));
        const uint8_t* p = buffer.Pixels();
        for (size_t i = 0; i < c.in.size(); ++i) {
            const std::array<int, 3> want = Mix(c.t[i]);
            EXPECT_EQ(p[i * 4 + 2], want[0]) << i;
            EXPECT_EQ(p[i * 4 + 1], want[1]) << i;
            EXPECT_EQ(p[i * 4], want[2]) << i;
            EXPECT_EQ(p[i * 4 + 3], c.in[i][3]) << "alpha is kept at " << i;
        }
    }
    // The ends of the ramp are the two colours themselves.
    EXPECT_EQ(Mix(255), (std::array<int, 3>{77, 80, 90}));
    EXPECT_EQ(Mix(127), (std::array<int, 3>{46, 47, 53}));

    LImageBuffer empty;
    EXPECT_FALSE(TintImageByLuminance(empty, dark, light));
}

class IconPairTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
    }
    void TearDown() override
    {
        LGuiImage::SetResourceFolder("");
        ToolkitUi::TearDown();
    }
};

TEST_F(IconPairTest, SetupLoadsBothIconsAtTheCharacterHeightAndBindsView10639)
{
    // Two icons by decimal id in a resource folder of the test's own.
    std::string folder = testing::TempDir() + "icon-pair-" + std::to_string(getpid());
    std::string png = folder + "/png";
    ASSERT_EQ(std::system(("mkdir -p '" + png + "'").c_str()), 0);
    for (const char* id : {"655", "654"}) {
        LImageBuffer b;
        offscreen::Solid(b, 16, 16, 200, 10, 10);
        LGuiImage image;
        image.SetFromImageBuffer(b, false);
        ASSERT_TRUE(platform::WritePng(*image.Image()->Representations()[0].raster, png + "/" + id + ".png"));
    }
    LGuiImage::SetResourceFolder(folder);
    RecordingWindow window;
    window.Open();
    AddPaintControlHost(&window, LIconPairControl::kControlId);
    {
        LIconPairControl control;
        LIconPairControl::Setup(&control, &window, 655, 654);
        EXPECT_FALSE(control.iconA.image.IsEmpty());
        EXPECT_FALSE(control.iconB.image.IsEmpty());
        EXPECT_EQ(control.sizeA, int(window.charHeightPixels + 0.5));
        EXPECT_EQ(control.sizeB, control.sizeA);
        EXPECT_EQ(control.controlId, 10639);
        EXPECT_EQ(control.mode, 5);
        EXPECT_EQ(control.owner, &window);
        ASSERT_NE(control.view.get(), nullptr);
        EXPECT_EQ(control.view->Tag(), 10639);
    }
    window.DestroyWindow();
    std::system(("rm -rf '" + folder + "'").c_str());
}

} // namespace
