// Which runs show the QR card in the empty document area: none before the
// third run, never more than one in any five runs in a row, and some do.

#include "app/mainwindow/guide/main_dialog_logo_facet.h"
#include "core/settings/settings_store.h"
#include "image/codecs/pixel_accessor.h"
#include "platform/graphics/raster.h"
#include "toolkit/window/paint/gui_image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

TEST(MainDialogLogo, TheQRCardShowsOnAtMostOneRunInFiveFromTheThird)
{
    bool shows[21] = {};
    int total = 0;
    for (int run = 1; run <= 20; ++run) {
        shows[run] = MainDialogLogoFacet::ShowsQRBackgroundOnRun(run);
        total += shows[run];
    }
    EXPECT_FALSE(shows[1]);
    EXPECT_FALSE(shows[2]);
    for (int start = 1; start + 4 <= 20; ++start) {
        int inWindow = 0;
        for (int run = start; run < start + 5; ++run)
            inWindow += shows[run];
        EXPECT_LE(inWindow, 1) << "runs " << start << " to " << start + 4;
    }
    EXPECT_GE(total, 3) << "the card does show on some runs";
    EXPECT_FALSE(MainDialogLogoFacet::ShowsQRBackgroundOnRun(0));
    EXPECT_FALSE(MainDialogLogoFacet::ShowsQRBackgroundOnRun(-7));
}

} // namespace

// The logo image from a resources folder of the test's own: the vector logo
// at 350 x 350 untinted with "FSwb" on, else the bitmap tinted from
// (16, 16, 18) at its darkest to (77, 80, 90) at its brightest.
namespace {

class MakeLogoImage : public testing::Test
{
protected:
    void SetUp() override
    {
        folder_ = testing::TempDir() + "logo-image-" + std::to_string(getpid());
        ASSERT_EQ(std::system(("rm -rf '" + folder_ + "' && mkdir -p '" + folder_ + "/svg' '" + folder_ + "/png'").c_str()), 0);
        LGuiImage::SetResourceFolder(folder_);
    }
    void TearDown() override
    {
        LGuiImage::SetResourceFolder("");
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    void WriteSvg(int side)
    {
        std::ofstream(folder_ + "/svg/639.svg")
            << "<svg xmlns='http://www.w3.org/2000/svg' width='" << side << "' height='" << side << "' viewBox='0 0 "
            << side << " " << side << "'><rect width='" << side << "' height='" << side
            << "' fill='#c81e1e'/></svg>";
    }
    // A 4 x 1 picture: black, white, and two greys.
    void WritePng()
    {
        const uint8_t rgba[16] = {0, 0, 0, 255, 255, 255, 255, 255, 51, 51, 51, 255, 204, 204, 204, 255};
        auto raster = platform::Raster::Copy(4, 1, platform::PixelLayout::StraightRGBA(), 16, rgba);
        ASSERT_TRUE(raster);
        ASSERT_TRUE(platform::WritePng(*raster, folder_ + "/png/636.png"));
    }
    // Straight R, G, B, A of one pixel, whatever the picture's format.
    static std::array<int, 4> At(LImageBuffer& image, int x, int y)
    {
        LPixelAccessor pixels;
        pixels.AttachReader(&image, 0);
        for (int i = 0; i < y * image.format.width + x && !pixels.AtEnd(); ++i)
            pixels.Advance();
        const uint32_t c = pixels.Load();
        return {int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255), int(c >> 24)};
    }

    std::string folder_;
};

TEST_F(MakeLogoImage, TheVariantDrawsTheVectorLogoAt350WhateverItsOwnSize)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "FSwb");
    WritePng();
    for (int side : {40, 1000}) {
        WriteSvg(side);
        LImageBuffer image;
        MakeLogoBackgroundImage(&image);
        ASSERT_TRUE(image.IsUsable()) << side;
        // The renderer fits in float products and floors, so a large picture
        // scaled down may come out one pixel short of the asked size.
        EXPECT_NEAR(image.format.width, 350, 1) << side;
        EXPECT_NEAR(image.format.height, 350, 1) << side;
        // Drawn as it is, not tinted.
        const std::array<int, 4> c = At(image, 175, 175);
        EXPECT_NEAR(c[0], 200, 1);
        EXPECT_NEAR(c[1], 30, 1);
        EXPECT_NEAR(c[2], 30, 1);
        EXPECT_EQ(c[3], 255);
    }
}

TEST_F(MakeLogoImage, WithoutTheVariantTheBitmapIsTintedAndAMissingOneLeavesTheImageEmpty)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "FSwn");
    WriteSvg(40);
    LImageBuffer image;
    MakeLogoBackgroundImage(&image);
    EXPECT_FALSE(image.IsUsable()) << "no bitmap logo: nothing drawn, no vector fallback";
    EXPECT_EQ(image.format.width, 0);

    WritePng();
    MakeLogoBackgroundImage(&image);
    ASSERT_TRUE(image.IsUsable());
    ASSERT_EQ(image.format.width, 4);
    // Luminance 0, 255, 51, 204: t = 0, 255, 51, 204 on the ramp
    // ((dark (255 - t) + light t) x 257 + 257) >> 16.
    const std::array<int, 4> want[4] = {{16, 16, 18, 255}, {77, 80, 90, 255}, {28, 28, 32, 255}, {64, 67, 75, 255}};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(At(image, x, 0), want[x]) << x;
}

} // namespace
