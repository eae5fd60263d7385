/*
 * Decodes one-pixel rasters in less common layouts, lists layouts that must be refused, and runs
 * the colour filters on a single pixel. The filter results are compared with values worked out
 * through the library's own sRGB conversions, so those tests check the arithmetic between the
 * conversions and not the curve itself.
 */
#include "platform/graphics/colour_filters.h"
#include "platform/graphics/raster.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using platform::PixelLayout;
using Rgba = std::array<int, 4>;

struct ReadCase
{
    const char* name;
    PixelLayout layout;
    std::vector<uint8_t> pixel;
    Rgba expected;
};

TEST(RasterLayouts, ReadPixelDecodesEveryDrawableLayout)
{
    // 16-bit components scale down by 257: 0xFF00 gives 254, and 0x7FFF gives 127. Premultiplied
    // grey 64 at alpha 128 reads as 128. Full cyan takes away all red, full yellow all blue.
    const ReadCase cases[] = {
        {"grey+alpha last", {PixelLayout::Model::Grey, 8, 16, 3}, {90, 60}, {90, 90, 90, 60}},
        {"grey+alpha premultiplied first",
         {PixelLayout::Model::Grey, 8, 16, 2},
         {128, 64},
         {128, 128, 128, 128}},
        {"grey 16 big", {PixelLayout::Model::Grey, 16, 16, 0}, {0xFF, 0x00}, {254, 254, 254, 255}},
        {"rgba 16 little",
         {PixelLayout::Model::RGB, 16, 64, 0x1003},
         {0, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0x7F},
         {254, 255, 0, 127}},
        {"cmyk", {PixelLayout::Model::CMYK, 8, 32, 0}, {255, 0, 0, 0}, {0, 255, 255, 255}},
        {"cmyk 16",
         {PixelLayout::Model::CMYK, 16, 64, 0},
         {0, 0, 0, 0, 0xFF, 0xFF, 0, 0},
         {255, 255, 0, 255}},
    };
    for (const ReadCase& c : cases) {
        auto r = platform::Raster::Copy(1, 1, c.layout, c.pixel.size(), c.pixel.data());
        ASSERT_TRUE(r) << c.name;
        uint8_t px[4];
        r->ReadPixel(0, 0, px);
        EXPECT_EQ((Rgba{px[0], px[1], px[2], px[3]}), c.expected) << c.name;
    }
}

TEST(RasterLayouts, InconsistentLayoutsAreRefused)
{
    // In the last row 24 bits do not divide into 16-bit components.
    const PixelLayout refused[] = {
        {PixelLayout::Model::RGB, 8, 16, 0},  // too few bits for three components
        {PixelLayout::Model::RGB, 8, 40, 3},  // too many
        {PixelLayout::Model::CMYK, 8, 40, 3}, // CMYK with alpha
        {PixelLayout::Model::Grey, 8, 8, 7},  // alpha only
        {PixelLayout::Model::RGB, 10, 30, 0}, // 10-bit components
        {PixelLayout::Model::Grey, 16, 24, 0},
    };
    for (const PixelLayout& l : refused)
        EXPECT_FALSE(platform::Raster::IsSupported(l))
            << int(l.model) << " " << l.bitsPerComponent << " " << l.bitsPerPixel;
}

TEST(ColourFilters, MatrixAndControlsWorkInLinearLightAndClamp)
{
    std::vector<uint8_t> px = {255, 128, 0, 255};
    auto r = platform::Raster::Copy(1, 1, PixelLayout::StraightRGBA(), 4, px.data());
    ASSERT_TRUE(r);
    platform::ColourMatrix doubled;
    // Red doubles past 1 and clamps to 255, while blue comes from the bias alone. Green 128 is
    // 0.216 in linear light; doubled to 0.432 it encodes to 176, where doubling the byte itself
    // would clamp.
    doubled.r[0] = 2, doubled.g[1] = 2, doubled.bias[2] = 0.5f;
    auto m = platform::ApplyColourMatrix(*r, doubled);
    ASSERT_TRUE(m);
    uint8_t out[4];
    m->ReadPixel(0, 0, out);
    int g = int(std::lround(platform::LinearToSrgb(2 * platform::SrgbToLinear(128 / 255.0)) * 255));
    int b = int(std::lround(platform::LinearToSrgb(0.5) * 255));
    EXPECT_EQ((Rgba{out[0], out[1], out[2], out[3]}), (Rgba{255, g, b, 255}));

    // No saturation and no contrast: every colour becomes mid-grey in linear light.
    auto c = platform::ApplyColourControls(*r, 0.0, 0.0, 0.0);
    c->ReadPixel(0, 0, out);
    // Linear 0.5 encodes to 188, not 128.
    int mid = int(std::lround(platform::LinearToSrgb(0.5) * 255));
    EXPECT_EQ((Rgba{out[0], out[1], out[2], out[3]}), (Rgba{mid, mid, mid, 255}));
}

} // namespace
