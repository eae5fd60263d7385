/*
 * Writes small one-colour PNG files into a temporary resource folder, lets the image states load
 * them by number and checks the variants made from them. The expected colours are computed here in
 * linear light, so a fault in the filters cannot hide in the test. The resource folder is a
 * setting shared by all images, so each test points it at its own folder and resets it afterwards.
 */
#include "toolkit/window/transfer/image_states.h"

#include "platform/graphics/colour_filters.h"
#include "platform/graphics/image.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Rgba = std::array<int, 4>;

std::shared_ptr<platform::Raster> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
    return platform::Raster::Copy(w, h, platform::PixelLayout::StraightRGBA(), size_t(w) * 4, px.data());
}

// One pixel is enough because the pictures are of a single colour. The index rep must exist.
Rgba PixelOf(const LGuiImage& image, int rep = 0)
{
    uint8_t p[4];
    image.Image()->Representations()[size_t(rep)].raster->ReadPixel(0, 0, p);
    return {p[0], p[1], p[2], p[3]};
}

// The colour rules worked in linear light, written out independently of the filters.
int Encode(double linear)
{
    linear = std::clamp(linear, 0.0, 1.0);
    double v = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return int(std::lround(v * 255));
}
double Decode(int byte)
{
    double v = byte / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

class ImageStates : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test runs at the same time out of each other's files.
        folder = fs::temp_directory_path() / ("klangor-states-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "png");
        LGuiImage::SetResourceFolder(folder.string());
    }
    void TearDown() override
    {
        LGuiImage::SetResourceFolder("");
        fs::remove_all(folder);
    }
    void Put(const char* name, const platform::Raster& r)
    {
        ASSERT_TRUE(platform::SaveRaster(r, (folder / "png" / (std::string(name) + ".png")).string(), "png"));
    }
    fs::path folder;
};

TEST_F(ImageStates, DisabledIsGreyAtHalfOpacityAndPressedIsDarkerAndPaler)
{
    Put("7", *Solid(4, 4, 200, 40, 90));
    LGuiImageStates states;
    states.Load(7);
    ASSERT_FALSE(states.image.IsEmpty());
    // The highlighted state shares the normal picture's object instead of having a copy.
    EXPECT_EQ(states.highlightedImage.Image(), states.image.Image());

    double r = Decode(200), g = Decode(40), b = Decode(90);
    int grey = Encode(0.3 * r + 0.59 * g + 0.11 * b);
    EXPECT_EQ(PixelOf(states.disabledImage), (Rgba{grey, grey, grey, 128}));

    double luma = 0.2125 * r + 0.7154 * g + 0.0721 * b;
    Rgba pressed = PixelOf(states.pressedImage);
    double in[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        // Keeps a quarter of the saturation, darkens by 0.35, then pulls the result towards 0.5
        // with a quarter of the contrast. Linear red 0.58 becomes about 0.35 and green 0.02 about
        // 0.32, so the channels end up close together.
        double v = (luma + (in[i] - luma) * 0.25 - 0.35 - 0.5) * 0.25 + 0.5;
        EXPECT_NEAR(pressed[i], Encode(v), 1) << i;
    }
    EXPECT_EQ(pressed[3], 255);
    // Darker and paler: less spread between channels than the picture had.
    EXPECT_LT(std::abs(pressed[0] - pressed[1]), 200 - 40);
}

TEST_F(ImageStates, LoadingTwiceKeepsTheFirstPicture)
{
    Put("8", *Solid(2, 2, 255, 0, 0));
    LGuiImageStates states;
    states.Load(8);
    // The file now holds blue, so a second real load would show.
    Put("8", *Solid(2, 2, 0, 0, 255));
    states.Load(8);
    EXPECT_EQ(PixelOf(states.image), (Rgba{255, 0, 0, 255}));
}

TEST_F(ImageStates, MissingResourceLeavesAllEmptyAndReleaseClearsAll)
{
    LGuiImageStates states;
    states.Load(99);
    EXPECT_TRUE(states.image.IsEmpty());
    EXPECT_TRUE(states.disabledImage.IsEmpty());

    // The failed load of 99 must not stop the same object from loading another picture.
    Put("9", *Solid(2, 2, 1, 2, 3));
    states.Load(9);
    ASSERT_FALSE(states.pressedImage.IsEmpty());
    states.Release();
    EXPECT_TRUE(states.image.IsEmpty());
    EXPECT_TRUE(states.disabledImage.IsEmpty());
    EXPECT_TRUE(states.highlightedImage.IsEmpty());
    EXPECT_TRUE(states.pressedImage.IsEmpty());
}

TEST_F(ImageStates, EveryRepresentationGetsItsVariant)
{
    LGuiImageStates states;
    // Two pictures of the same nominal size, the second with twice the pixels. Set directly,
    // without Load, so BuildVariants is called by hand.
    states.image.SetImage(platform::Image::FromRasters(
        {{Solid(2, 2, 255, 255, 255), {2, 2}}, {Solid(4, 4, 0, 0, 0, 200), {2, 2}}}));
    states.BuildVariants();
    ASSERT_EQ(states.disabledImage.Image()->Representations().size(), 2u);
    ASSERT_EQ(states.pressedImage.Image()->Representations().size(), 2u);
    EXPECT_EQ(states.disabledImage.Image()->Representations()[1].raster->Width(), 4);
    EXPECT_EQ(PixelOf(states.disabledImage, 0), (Rgba{255, 255, 255, 128}));
    // Alpha is halved and not set to 128: 200 gives 100.
    EXPECT_EQ(PixelOf(states.disabledImage, 1), (Rgba{0, 0, 0, 100}));
}

} // namespace
