// The developer tool that paints a file's main waveform view into a PNG: a
// sox-made 5 s stereo 440 Hz sine of peak 0.9, read back from the file.

#include "core/settings/settings_store.h"
#include "platform/graphics/image.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string ToolPath()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "render_waveform";
    self[n] = 0;
    std::string dir = self;
    return dir.substr(0, dir.rfind('/')) + "/render_waveform";
}

struct Pixel
{
    int r, g, b;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const Pixel& p)
{
    return os << "(" << p.r << "," << p.g << "," << p.b << ")";
}

} // namespace

TEST(RenderWaveformTool, PaintsTheMainViewOfASineIntoAPng)
{
    ASSERT_EQ(access(ToolPath().c_str(), X_OK), 0) << "render_waveform is not built beside the tests";
    const std::string folder = std::filesystem::temp_directory_path() / ("render-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string wav = folder + "/sine.wav", png = folder + "/view.png";
    ASSERT_EQ(std::system(("sox -V1 -n -r 44100 -c 2 -b 16 '" + wav + "' synth 5 sine 440 vol 0.9").c_str()), 0)
        << "sox is missing";
    // The tool runs in this test's settings: both variants decided off.
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "FPJrQwau");
    ASSERT_EQ(std::system(("'" + ToolPath() + "' '" + wav + "' '" + png + "'").c_str()), 0);
    auto image = platform::Image::FromFile(png);
    ASSERT_NE(image, nullptr);
    const platform::Raster* raster = image->Representations().front().raster.get();
    ASSERT_EQ(raster->Width(), 801);
    ASSERT_EQ(raster->Height(), 201);
    auto at = [&](int x, int y) {
        uint8_t rgba[4];
        raster->ReadPixel(x, y, rgba);
        return Pixel{rgba[0], rgba[1], rgba[2]};
    };
    EXPECT_EQ(at(400, 2), (Pixel{20, 20, 20}));
    EXPECT_EQ(at(400, 100), (Pixel{34, 234, 208}));
    // The wave reaches 0.9 of the half height (nearest(201 x 0.9 / 2) = 90
    // rows over the centre row 100) and no further.
    EXPECT_EQ(at(400, 14), (Pixel{34, 234, 208}));
    EXPECT_EQ(at(400, 7), (Pixel{20, 20, 20}));
    // A bad file gets a message and a failing status, no picture.
    EXPECT_NE(std::system(("'" + ToolPath() + "' '" + folder + "/missing.wav' '" + folder + "/x.png' 2>/dev/null").c_str()),
              0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/x.png"));
    std::filesystem::remove_all(folder);
}
