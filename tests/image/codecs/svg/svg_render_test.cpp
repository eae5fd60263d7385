#include "image/codecs/svg/svg_document.h"

#include "core/settings/base64.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "image/codecs/image_encoder.h"
#include "image/codecs/image_file_type.h"
#include "image/codecs/image_streams.h"
#include "image/processing/image_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Pixel
{
    int b, g, r, a;
};

Pixel At(LImageBuffer& image, int x, int y)
{
    const uint8_t* p = image.GetPixels() + size_t(y) * image.strides[0] + size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void ExpectPixel(LImageBuffer& image, int x, int y, int r, int g, int b, int a)
{
    Pixel p = At(image, x, y);
    EXPECT_NEAR(p.r, r, 2) << x << "," << y;
    EXPECT_NEAR(p.g, g, 2) << x << "," << y;
    EXPECT_NEAR(p.b, b, 2) << x << "," << y;
    EXPECT_NEAR(p.a, a, 2) << x << "," << y;
}

// Loads the text and renders it at its own size at 96 dpi (0.975 pixels per unit, see below).
void Render(const std::string& body, LImageBuffer* image, const char* root = "width=\"40\" height=\"40\"",
            LTaskContext* task = nullptr)
{
    SvgDocument document;
    std::string text = std::string("<svg ") + root + ">" + body + "</svg>";
    ASSERT_EQ(document.LoadFromText(text.c_str()), 0);
    document.Render(task, image, SvgRenderSize{0, 0, 96});
    ASSERT_TRUE(image->IsValid());
}

TEST(SvgRender, FitAndViewportFollowTheViewBox)
{
    struct Case
    {
        const char* viewBox;
        SvgRenderSize request;
        int width, height; // expected, plus or minus 1
    };
    const Case cases[] = {
        {"0 0 100 100", {150, 109, 96}, 109, 109},
        {"0 0 50 50", {150, 109, 96}, 109, 109},
        {"0 0 100 100", {350, 350, 96}, 350, 350},
        {"0 0 200 100", {150, 109, 96}, 109, 54},          // the fit follows the document's 100 x 100
        {"0 0 100 100", {20000, 20000, 96}, 12247, 12247}, // the 150,000,000-pixel cap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewBox);
        SvgDocument document;
        std::string text = std::string("<svg width=\"100\" height=\"100\" viewBox=\"") + c.viewBox + "\"/>";
        ASSERT_EQ(document.LoadFromText(text.c_str()), 0);
        int w = 0, h = 0;
        ASSERT_TRUE(document.FittedSize(c.request, &w, &h));
        EXPECT_NEAR(w, c.width, 1);
        EXPECT_NEAR(h, c.height, 1);
    }
    // No request: the document's size at the resolution, truncated from the float product.
    SvgDocument document;
    ASSERT_EQ(document.LoadFromText("<svg width=\"100\" height=\"100\"/>"), 0);
    int w = 0, h = 0;
    ASSERT_TRUE(document.FittedSize({0, 0, 192}, &w, &h));
    EXPECT_EQ(w, 199);
    EXPECT_EQ(h, 199);
    // Nothing to draw: no size.
    SvgDocument empty;
    EXPECT_FALSE(empty.FittedSize({10, 10, 96}, &w, &h));
}

TEST(SvgRender, ScaledDrawingFillsItsShareOfTheImage)
{
    // A quarter-size square in a 50-unit viewBox drawn at about 2.18 times: it ends near 54.5 pixels.
    SvgDocument document;
    ASSERT_EQ(document.LoadFromText("<svg width=\"100\" height=\"100\" viewBox=\"0 0 50 50\">"
                                    "<rect width=\"25\" height=\"25\" fill=\"#ff0000\"/></svg>"),
              0);
    LImageBuffer image;
    document.Render(nullptr, &image, SvgRenderSize{150, 109, 96});
    ASSERT_TRUE(image.IsValid());
    EXPECT_NEAR(image.format.width, 109, 1);
    ExpectPixel(image, 52, 52, 255, 0, 0, 255);
    ExpectPixel(image, 57, 57, 255, 255, 255, 0); // transparent white outside
    ExpectPixel(image, 57, 10, 255, 255, 255, 0);
}

TEST(SvgRender, FillBeforeStrokeAndRoundedCorners)
{
    LImageBuffer image;
    Render("<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" fill=\"#ff0000\" stroke=\"#0000ff\" "
           "stroke-width=\"4\"/>",
           &image);
    // 40 x (0.26458332 / 25.4 x 96) is 39.99999 in floats: the image is 39 wide, the drawing x 0.975.
    EXPECT_EQ(image.format.width, 39);
    ExpectPixel(image, 20, 20, 255, 0, 0, 255);  // inside
    ExpectPixel(image, 10, 20, 0, 0, 255, 255);  // on the edge: the stroke lies over the fill
    ExpectPixel(image, 8, 20, 0, 0, 255, 255);   // the stroke's outer half
    ExpectPixel(image, 6, 20, 255, 255, 255, 0); // beyond it

    // rx 5 and ry 2: every corner gets the radius 5.
    LImageBuffer rounded;
    Render("<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\" rx=\"5\" ry=\"2\" fill=\"#00ff00\"/>", &rounded);
    EXPECT_LT(At(rounded, 0, 1).a, 40);  // outside a circle of 5 around (5, 5); inside the 5 x 2 ellipse
    EXPECT_GT(At(rounded, 5, 0).a, 200); // the top edge after the corner
    EXPECT_GT(At(rounded, 0, 5).a, 200);
}

TEST(SvgRender, DashesRepeatTheOddList)
{
    // 5, 3, 2 becomes 5, 3, 2, 5, 3, 2: on 0-5, off 5-8, on 8-10, off 10-15, on 15-18, off 18-20.
    LImageBuffer image;
    Render("<line x1=\"0\" y1=\"10\" x2=\"40\" y2=\"10\" stroke=\"#000000\" stroke-width=\"4\" "
           "stroke-dasharray=\"5 3 2\"/>",
           &image);
    struct Sample
    {
        int x;
        bool on;
    };
    const Sample samples[] = {{2, true},  {6, false},  {8, true}, {12, false},
                              {16, true}, {18, false}, {22, true}};
    for (const Sample& s : samples)
        EXPECT_EQ(At(image, s.x, 10).a > 128, s.on) << s.x;
}

TEST(SvgRender, PathsWithArcsAndCurves)
{
    LImageBuffer image;
    // A half disc under the chord (0,20)-(40,20) around (20, 20), radius 20, swept clockwise on screen.
    Render("<path d=\"M0 20 A 20 20 0 0 0 40 20 Z\" fill=\"#000000\"/>", &image);
    EXPECT_GT(At(image, 20, 35).a, 200);
    EXPECT_LT(At(image, 20, 5).a, 40);
    EXPECT_LT(At(image, 2, 38).a, 40); // outside the circle

    // A zero radius draws a straight line, closing a triangle.
    LImageBuffer triangle;
    Render("<path d=\"M0 0 L 40 0 A 0 0 0 0 1 0 40 Z\" fill=\"#000000\"/>", &triangle);
    EXPECT_GT(At(triangle, 5, 5).a, 200);
    EXPECT_LT(At(triangle, 35, 35).a, 40);
}

TEST(SvgRender, ClipPathsFlattenAndClip)
{
    const std::string clip =
        "<defs><clipPath id=\"c\"><circle cx=\"10\" cy=\"10\" r=\"8\"/></clipPath></defs>";
    SvgDocument document;
    std::string text =
        "<svg width=\"40\" height=\"40\">" + clip +
        "<g transform=\"translate(10 10)\"><rect clip-path=\"url(#c)\" transform=\"scale(2)\" "
        "width=\"15\" height=\"15\" fill=\"#ff0000\" stroke=\"#0000ff\" stroke-width=\"3\"/></g>"
        "<rect x=\"30\" width=\"10\" height=\"10\" fill=\"#00ff00\"/></svg>";
    ASSERT_EQ(document.LoadFromText(text.c_str()), 0);
    ASSERT_EQ(document.nodes.size(), 2u);
    const SvgNode& clipped = *document.nodes[0];
    // Geometry mapped through translate(10 10) scale(2); the matrix is then the identity.
    EXPECT_EQ(clipped.geometry[0], 10.0f);
    EXPECT_EQ(clipped.geometry[2], 30.0f);
    EXPECT_EQ(clipped.matrix, SvgIdentity());
    EXPECT_EQ(clipped.strokeWidth, 6.0f); // 3 x (|2| + |2|) / 2
    ASSERT_FALSE(clipped.clip.IsEmpty());
    // The clip circle was flattened too: centre (30, 30), radius 16.
    const platform::Path::Element& first = clipped.clip.Elements()[0];
    EXPECT_EQ(first.op, platform::Path::Op::Move);
    EXPECT_EQ(first.v[0], 30.0);
    EXPECT_EQ(first.v[1], 14.0);
    EXPECT_TRUE(document.nodes[1]->clip.IsEmpty()); // the clip ends with its element

    LImageBuffer image;
    document.Render(nullptr, &image, SvgRenderSize{40, 40, 96});
    ASSERT_TRUE(image.IsValid());
    // Scaled by the fit (0.975): inside the circle red, the rect's corner outside it clear.
    ExpectPixel(image, 29, 29, 255, 0, 0, 255);
    EXPECT_LT(At(image, 11, 11).a, 10);
    ExpectPixel(image, 34, 5, 0, 255, 0, 255);
}

TEST(SvgRender, EmbeddedPictureKeepsItsRowsUpright)
{
    // A 2 x 2 PNG of our own writer: top row red, bottom row blue.
    LImageBuffer source;
    LImageFormat format = LImageFormat::Make(kPixelFormatBGRA32, 2, 2);
    format.ComputeStride();
    ASSERT_TRUE(source.Create(format));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            uint8_t* p = source.GetPixels() + size_t(y) * source.strides[0] + size_t(x) * 4;
            p[0] = y ? 255 : 0, p[1] = 0, p[2] = y ? 0 : 255, p[3] = 255;
        }
    LByteBlock png;
    ASSERT_EQ(EncodeImageAsPng(source, &png), 0);
    LStringLongTemplate<char> base64;
    Base64Encode(png.data, size_t(png.count), &base64, 0);
    EXPECT_EQ(ImageKindToFileType(4), kImageTypePng);

    for (const char* subtype : {"png", "x-unknown"}) {
        SCOPED_TRACE(subtype);
        SvgDocument document;
        std::string text =
            std::string("<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"40\">"
                        "<image x=\"0\" y=\"0\" width=\"40\" height=\"40\" xlink:href=\"data:image/") +
            subtype + ";base64," + base64.Text() +
            "\"/>"
            "<image width=\"5\" height=\"5\" xlink:href=\"data:image/png;base64,AAAA\"/>"
            "<image width=\"5\" height=\"5\" xlink:href=\"/etc/passwd\"/></svg>";
        ASSERT_EQ(document.LoadFromText(text.c_str()), 0);
        ASSERT_EQ(document.nodes.size(), 1u); // bytes that do not decode, and file paths, make no node
        LImageBuffer image;
        document.Render(nullptr, &image, SvgRenderSize{40, 40, 96});
        ASSERT_TRUE(image.IsValid());
        EXPECT_GT(At(image, 20, 3).r, 200);
        EXPECT_LT(At(image, 20, 3).b, 50);
        EXPECT_GT(At(image, 20, 35).b, 200);
        EXPECT_LT(At(image, 20, 35).r, 50);
    }
}

// A base64 PNG of our own writer: the left half red, the right half blue.
std::string TwoColourPng(int width, int height)
{
    LImageBuffer source;
    LImageFormat format = LImageFormat::Make(kPixelFormatBGRA32, width, height);
    format.ComputeStride();
    EXPECT_TRUE(source.Create(format));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = source.GetPixels() + size_t(y) * source.strides[0] + size_t(x) * 4;
            bool right = x >= width / 2;
            p[0] = right ? 255 : 0, p[1] = 0, p[2] = right ? 0 : 255, p[3] = 255;
        }
    LByteBlock png;
    EXPECT_EQ(EncodeImageAsPng(source, &png), 0);
    LStringLongTemplate<char> base64;
    Base64Encode(png.data, size_t(png.count), &base64, 0);
    return base64.Text();
}

// The picture keeps its shape under an align word: whole inside the box
// (meet), placed by the word, or covering the box with the overhang cut off
// (slice). Without one it is stretched to the box.
TEST(SvgRender, PictureAspectFollowsPreserveAspectRatio)
{
    const std::string png = TwoColourPng(64, 32);
    enum Colour
    {
        kRed,
        kBlue
    };
    struct Case
    {
        const char* value; // null: no attribute
        int boxHeight;     // of the image element, 32 wide
        float x, y, w, h;  // the node's place
        int pictureWidth;
        Colour left, right; // the picture's first and last columns
    };
    const Case cases[] = {
        {nullptr, 32, 0, 0, 32, 32, 64, kRed, kBlue},
        {"xMidYMid", 32, 0, 8, 32, 16, 64, kRed, kBlue},
        {"xMinYMin meet", 32, 0, 0, 32, 16, 64, kRed, kBlue},
        {"xMaxYMax", 32, 0, 16, 32, 16, 64, kRed, kBlue},
        {"xMidYMid", 64, 0, 24, 32, 16, 64, kRed, kBlue},
        {"xMinYMin slice", 32, 0, 0, 32, 32, 32, kRed, kRed},
        {"xMaxYMax slice", 32, 0, 0, 32, 32, 32, kBlue, kBlue},
        {"xMidYMid slice", 32, 0, 0, 32, 32, 32, kRed, kBlue},
        {"defer xMaxYMax slice", 32, 0, 0, 32, 32, 32, kBlue, kBlue},
        {"xMaxYMax,slice", 32, 0, 0, 32, 32, 32, kBlue, kBlue},
        {"none", 32, 0, 0, 32, 32, 64, kRed, kBlue},
        {"sideways", 32, 0, 0, 32, 32, 64, kRed, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        std::string attribute = c.value ? std::string(" preserveAspectRatio=\"") + c.value + "\"" : "";
        std::string text = "<svg width=\"40\" height=\"80\"><image width=\"32\" height=\"" +
                           std::to_string(c.boxHeight) + "\"" + attribute +
                           " xlink:href=\"data:image/png;base64," + png + "\"/></svg>";
        SvgDocument document;
        ASSERT_EQ(document.LoadFromText(text.c_str()), 0);
        ASSERT_EQ(document.nodes.size(), 1u);
        const SvgNode& node = *document.nodes[0];
        EXPECT_EQ(node.geometry[0], c.x);
        EXPECT_EQ(node.geometry[1], c.y);
        EXPECT_EQ(node.geometry[2], c.w);
        EXPECT_EQ(node.geometry[3], c.h);
        ASSERT_TRUE(node.picture);
        LImageBuffer& picture = *node.picture;
        EXPECT_EQ(picture.format.width, c.pictureWidth);
        EXPECT_EQ(picture.format.height, 32);
        for (int x : {0, picture.format.width - 1}) {
            Colour expected = x ? c.right : c.left;
            EXPECT_EQ(At(picture, x, 0).r, expected == kRed ? 255 : 0) << x;
            EXPECT_EQ(At(picture, x, 0).b, expected == kBlue ? 255 : 0) << x;
        }
    }
}

class CancelAfterFirstNode : public LNullTaskContext
{
public:
    bool IsCancelled() override { return ++asked >= 1; }
    int asked = 0;
};

TEST(SvgRender, CancelKeepsWhatWasDrawn)
{
    CancelAfterFirstNode task;
    LImageBuffer image;
    Render("<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/><rect x=\"20\" width=\"10\" height=\"10\" "
           "fill=\"#ff0000\"/>",
           &image, "width=\"40\" height=\"40\"", &task);
    ExpectPixel(image, 5, 5, 255, 0, 0, 255);
    ExpectPixel(image, 25, 5, 255, 255, 255, 0);
}

TEST(SvgRender, ShippedLogoRendersFromTheResourcesFolder)
{
    // The build copies resources/svg beside the test binaries.
    ASSERT_TRUE(std::filesystem::exists(GetResourcesFolder() + "/svg/639.svg"));
    for (auto [w, h, expected] : {std::tuple{150, 109, 109}, std::tuple{350, 350, 350}}) {
        LImageBuffer image;
        ASSERT_TRUE(RenderSvgResource(SvgDocument::kLogoResource, w, h, &image));
        EXPECT_NEAR(image.format.width, expected, 1);
        EXPECT_NEAR(image.format.height, expected, 1);
        // The rounded background's corner stays clear; its middle is drawn.
        EXPECT_LT(At(image, 0, 0).a, 10);
        EXPECT_EQ(At(image, expected / 2, expected / 10).a, 255);
    }
}

TEST(SvgRender, MissingOrLockedResourceLeavesTheDocument)
{
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("svg-res-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "svg");
    SetResourcesPathOverride(folder.string());
    LImageBuffer missing;
    EXPECT_FALSE(RenderSvgResource(SvgDocument::kLogoResource, 10, 10, &missing));
    EXPECT_FALSE(missing.IsValid());

    std::string path = (folder / "svg/639.svg").string();
    std::ofstream(path) << "<svg width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\"/></svg>";
    SvgDocument document;
    document.Load();
    EXPECT_EQ(document.width, 10.0f);
    EXPECT_EQ(document.nodes.size(), 1u);
    {
        // Another process's exclusive lock outlasts the 3,000 ms of retries.
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX), 0);
        pid_t child = fork();
        if (child == 0) {
            SvgDocument locked;
            locked.Load();
            _exit(locked.nodes.empty() && locked.width == 0.0f ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        close(fd);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    SetResourcesPathOverride("");
    std::filesystem::remove_all(folder);
}

} // namespace
