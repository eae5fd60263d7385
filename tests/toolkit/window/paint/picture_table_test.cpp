#include "toolkit/window/paint/picture_ids.h"

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "toolkit/paint/widgets/image_text_button.h"
#include "toolkit/window/paint/gui_image.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Coverage
{
    int opaque = 0; // alpha at least 128
    int clear = 0;  // alpha below 128
    bool twoColours = false;
};

Coverage Measure(const platform::Raster& raster)
{
    Coverage c;
    uint8_t first[4] = {};
    for (int y = 0; y < raster.Height(); ++y)
        for (int x = 0; x < raster.Width(); ++x) {
            uint8_t p[4];
            raster.ReadPixel(x, y, p);
            c.opaque += p[3] >= 128;
            c.clear += p[3] < 128;
            if (x == 0 && y == 0)
                std::copy(p, p + 4, first);
            else if (p[3] >= 128 && (p[0] != first[0] || p[1] != first[1] || p[2] != first[2]))
                c.twoColours = true;
        }
    return c;
}

} // namespace

// Every number the program loads a picture by is in the resources the build
// makes beside the program (theme icons copied, our own drawn), and each
// picture shows a mark: not empty, not invisible, not a blank tile.
TEST(PictureTable, EveryListedPictureLoadsThroughTheLoaderAndShowsAMark)
{
    LGuiImage::SetResourceFolder("");
    ASSERT_GT(std::size(kPictureTable), 100u);
    for (const PictureTableEntry& e : kPictureTable) {
        SCOPED_TRACE(std::to_string(e.id) + " " + e.source);
        const std::string name = std::to_string(e.id);
        LGuiImage image;
        if (!image.LoadResource(name.c_str())) {
            ADD_FAILURE() << "no picture in " << LGuiImage::ResourceFolder();
            continue;
        }
        EXPECT_GT(image.GetSize().width, 0);
        EXPECT_GT(image.GetSize().height, 0);
        if (image.Image()->Representations().empty()) {
            ADD_FAILURE() << "no bitmap";
            continue;
        }
        const Coverage c = Measure(*image.Image()->Representations()[0].raster);
        EXPECT_GT(c.opaque, 0) << "nothing visible";
        EXPECT_TRUE(c.clear > 0 || c.twoColours) << "a blank tile";
        // The quick actions' icon was once a plain square the colour of its box.
        if (e.id == pictures::kSuggestionIcon) {
            EXPECT_TRUE(c.twoColours) << "a plain block";
        }
        // The sized load the views and buttons use.
        LGuiImage sized;
        EXPECT_TRUE(sized.LoadResourceById(e.id, 16, 16));
    }
}

// A number the table lacks is named on standard error, once however often it
// is asked for, by both loaders; listed numbers and "no picture" (0) say nothing.
TEST(PictureTable, ANumberTheTableLacksIsNamedOnceOnStandardError)
{
    LGuiImage::SetResourceFolder("");
    constexpr int kUnlisted = 99991, kOtherUnlisted = 99992;
    static_assert(!IsListedPicture(kUnlisted) && !IsListedPicture(kOtherUnlisted));
    testing::internal::CaptureStderr();
    LViewPicture view;
    EXPECT_FALSE(view.LoadResource(kUnlisted));
    EXPECT_FALSE(view.LoadResource(kUnlisted));
    LGuiImage image;
    EXPECT_FALSE(image.LoadResourceById(kUnlisted, 16, 16));
    EXPECT_FALSE(image.LoadResourceById(kOtherUnlisted, 16, 16));
    EXPECT_TRUE(view.LoadResource(pictures::kCursorHead));
    EXPECT_TRUE(image.LoadResourceById(pictures::kCursorHead, 16, 16));
    view.LoadResource(0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "klangor: picture 99991 is not in the picture table\n"
                    "klangor: picture 99992 is not in the picture table\n");
}
