// Drawings rendered by our SVG reader beside rsvg-convert (Debian's
// librsvg2-bin): over white, every channel of every pixel away from an edge
// within 2 of the reference's.

#include "image/codecs/svg/svg_document.h"

#include "core/settings/base64.h"
#include "image/codecs/image_encoder.h"
#include "image/processing/image_buffer.h"
#include "tests/run_tool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgb
{
    // Rows are packed without padding, so a pixel's place follows from the width alone. At does
    // not check its range: x and y must lie inside the picture.
    std::vector<uint8_t> bytes; // r, g, b rows
    int width = 0, height = 0;
    const uint8_t* At(int x, int y) const { return &bytes[(size_t(y) * width + x) * 3]; }
};

class SvgReference : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both tools are needed for a comparison. Without them the test fails where CI is set, so
        // that a build machine cannot skip it unnoticed, and is skipped elsewhere.
        if (!RunTool({"sh", "-c", "command -v rsvg-convert >/dev/null && command -v pngtopnm >/dev/null"})) {
            if (std::getenv("CI"))
                FAIL() << "rsvg-convert (librsvg2-bin) or pngtopnm (netpbm) is missing";
            GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or pngtopnm (netpbm) is missing";
        }
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/svg-reference-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when no folder was made.
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }

    // rsvg-convert's drawing over white at the document's own size.
    bool Reference(const std::string& svg, Rgb* out)
    {
        const std::string in = folder_ + "/in.svg", png = folder_ + "/out.png", ppm = folder_ + "/out.ppm";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // rsvg-convert opens it.
        std::ofstream(in) << svg;
        // The shell is there for the redirection. The paths go in as $0 and $1, so it does not
        // parse them as part of the command.
        if (!RunTool({"rsvg-convert", "-b", "white", "-o", png, in}) ||
            !RunTool({"sh", "-c", "pngtopnm \"$0\" > \"$1\"", png, ppm}))
            return false;
        std::ifstream f(ppm, std::ios::binary);
        std::string magic;
        int maxValue = 0;
        f >> magic >> out->width >> out->height >> maxValue;
        // Exactly one whitespace byte separates the header from the pixels. Skipping more would
        // swallow pixel bytes that happen to look like whitespace.
        f.get();
        if (magic != "P6" || maxValue != 255)
            return false;
        out->bytes.resize(size_t(out->width) * out->height * 3);
        f.read(reinterpret_cast<char*>(out->bytes.data()), std::streamsize(out->bytes.size()));
        // A file shorter than its header promises sets the stream's fail state, which makes this
        // false.
        return bool(f);
    }

    // Ours at the same size, laid over white.
    static bool Ours(const std::string& svg, int width, int height, Rgb* out)
    {
        SvgDocument document;
        if (document.LoadFromText(svg.c_str()) != 0)
            return false;
        LImageBuffer image;
        document.Render(nullptr, &image, SvgRenderSize{width, height, 96});
        // The comparison later uses the same coordinates in both pictures, so any other size
        // counts as a failure.
        if (!image.IsValid() || image.format.width != width || image.format.height != height)
            return false;
        out->width = width, out->height = height;
        out->bytes.resize(size_t(width) * height * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = image.GetPixels() + size_t(y) * image.strides[0] + size_t(x) * 4;
                const int a = p[3];
                uint8_t* q = &out->bytes[(size_t(y) * width + x) * 3];
                // Index 2 - c turns blue, green, red into red, green, blue. Adding 127 rounds to
                // the nearest value: black at alpha 128 gives 32512 / 255 = 127, and alpha 0 gives
                // white.
                for (int c = 0; c < 3; ++c) // BGRA, unpremultiplied
                    q[c] = uint8_t((p[2 - c] * a + 255 * (255 - a) + 127) / 255);
            }
        return true;
    }

    // A pixel is on an edge when the reference's 3 x 3 neighbourhood is not one colour.
    static bool OnEdge(const Rgb& r, int x, int y)
    {
        // Only the reference decides what an edge is, so a misplaced shape of ours cannot excuse
        // itself. A sharp border between columns 9 and 10 leaves out just those two; if ours lies
        // two pixels to the right, column 11 still shows it.
        const uint8_t* centre = r.At(x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int nx = x + dx, ny = y + dy;
                // Neighbours outside the picture are passed over, so pixels on its border can be
                // compared too.
                if (nx < 0 || ny < 0 || nx >= r.width || ny >= r.height)
                    continue;
                const uint8_t* n = r.At(nx, ny);
                for (int c = 0; c < 3; ++c)
                    if (std::abs(int(n[c]) - int(centre[c])) > 2)
                        return true;
            }
        return false;
    }

    // Counts the pixels off the edges whose channels part by more than 2.
    void ExpectMatches(const std::string& svg)
    {
        Rgb reference, ours;
        // The reference comes first because its size is the one ours is rendered at.
        ASSERT_TRUE(Reference(svg, &reference)) << svg;
        ASSERT_TRUE(Ours(svg, reference.width, reference.height, &ours)) << svg;
        int compared = 0, differing = 0;
        std::string first;
        for (int y = 0; y < reference.height; ++y)
            for (int x = 0; x < reference.width; ++x) {
                if (OnEdge(reference, x, y))
                    continue;
                ++compared;
                const uint8_t *a = reference.At(x, y), *b = ours.At(x, y);
                bool same = true;
                for (int c = 0; c < 3; ++c)
                    same = same && std::abs(int(a[c]) - int(b[c])) <= 2;
                // The increment runs for each differing pixel, but the text is built only for the
                // first, which keeps a failure message short.
                if (!same && differing++ == 0) {
                    std::ostringstream s;
                    s << "(" << x << "," << y << ") reference " << int(a[0]) << "," << int(a[1]) << ","
                      << int(a[2]) << " ours " << int(b[0]) << "," << int(b[1]) << "," << int(b[2]);
                    first = s.str();
                }
            }
        // Without this, a drawing made up mostly of edges would pass with hardly a pixel compared.
        EXPECT_GT(compared, reference.width * reference.height / 2);
        EXPECT_EQ(differing, 0) << "first: " << first << "\n" << svg;
    }

    // Empty until SetUp has made the folder. Reference writes the same three file names in it on
    // each call, so a later drawing replaces the earlier one.
    std::string folder_;
};

// A base64 PNG whose first half (left, or top when tall) is red and second half blue.
std::string HalvesPng(int width, int height)
{
    LImageBuffer source;
    LImageFormat format = LImageFormat::Make(kPixelFormatBGRA32, width, height);
    format.ComputeStride();
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(source.Create(format));
    const bool tall = height > width;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = source.GetPixels() + size_t(y) * source.strides[0] + size_t(x) * 4;
            // At a width of 32, columns 0 to 15 are red and 16 to 31 blue. A square picture is
            // split left and right.
            const bool second = tall ? y >= height / 2 : x >= width / 2;
            p[0] = second ? 255 : 0, p[1] = 0, p[2] = second ? 0 : 255, p[3] = 255;
        }
    LByteBlock png;
    EXPECT_EQ(EncodeImageAsPng(source, &png), 0);
    LStringLongTemplate<char> base64;
    Base64Encode(png.data, size_t(png.count), &base64, 0);
    return base64.Text();
}

// The tag is left open: each drawing adds its size and the closing bracket.
constexpr const char* kOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" ";

// Shapes inside a clip path in defs are named by a use, and the clip path
// still clips what refers to it.
TEST_F(SvgReference, ShapesInsideAClipPathInDefsCanBeUsed)
{
    // The first use shows the square in place, and the second moves the circle's centre from
    // (60,20) to (10,28). The blue rect is cut to the circle at its original place, so moving the
    // use must not move the clip.
    ExpectMatches(std::string(kOpen) +
                  "width=\"80\" height=\"40\"><defs><clipPath id=\"c\">"
                  "<rect id=\"r\" x=\"10\" y=\"10\" width=\"20\" height=\"20\"/>"
                  "<circle id=\"k\" cx=\"60\" cy=\"20\" r=\"12\"/></clipPath></defs>"
                  "<use xlink:href=\"#r\" fill=\"#ff0000\"/>"
                  "<use xlink:href=\"#k\" fill=\"#00ff00\" transform=\"translate(-50 8)\"/>"
                  "<rect x=\"40\" y=\"0\" width=\"40\" height=\"40\" fill=\"#0000ff\" clip-path=\"url(#c)\"/></svg>");
}

// A wide and a tall picture in a square box at every align word, whole
// inside it (meet) and covering it (slice).
TEST_F(SvgReference, PicturesArePlacedByEveryAlignWord)
{
    const std::string wide = HalvesPng(32, 16), tall = HalvesPng(16, 32);
    // "none" and 3 x 3 x 2 combinations make 19 words, each tried with both pictures.
    std::vector<std::string> words = {"none"};
    for (const char* x : {"xMin", "xMid", "xMax"})
        for (const char* y : {"YMin", "YMid", "YMax"})
            for (const char* how : {" meet", " slice"})
                words.push_back(std::string(x) + y + how);
    for (const std::string& word : words)
        for (const std::string* picture : {&wide, &tall}) {
            SCOPED_TRACE(word + (picture == &wide ? " wide" : " tall"));
            // The box leaves a margin of 10 pixels on each side, where a slice that is not cut off
            // would show: the wide picture covers the box at 80 x 40, but fits inside it at 40 x
            // 20.
            ExpectMatches(std::string(kOpen) + "width=\"60\" height=\"60\">"
                          "<image x=\"10\" y=\"10\" width=\"40\" height=\"40\" preserveAspectRatio=\"" +
                          word + "\" xlink:href=\"data:image/png;base64," + *picture + "\"/></svg>");
        }
}

} // namespace
