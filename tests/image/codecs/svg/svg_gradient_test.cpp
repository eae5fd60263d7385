/*
 * Small SVG texts are loaded into a document, and the paint that ends up on each shape is compared
 * with values worked out by hand. The first tests read a paint's kind, geometry, stops and matrix
 * through Loaded; they cover defaults, limits, href chains and shapes nested in a gradient. A
 * further test builds a paint directly and checks how SvgPaintToShading turns it into stops for
 * drawing. The last renders a document and samples pixels, so it covers the path from text to
 * image.
 */
#include "image/codecs/svg/svg_document.h"

#include "image/processing/image_buffer.h"
#include "platform/graphics/colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Stop i sits at offset i/100 with red i, so a test can tell from a stop's colour which one was
// kept. Stops(2) gives offsets 0 and 0.01 with reds 0 and 1.
std::string Stops(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "<stop offset=\"" + std::to_string(i / 100.0) + "\" stop-color=\"rgb(" + std::to_string(i) +
               ",0,0)\"/>";
    return out;
}

struct Loaded
{
    // Held by value because Fill returns a reference into one of its nodes; the Loaded object must
    // outlive any paint taken from it.
    SvgDocument document;
    int status = -1;
    explicit Loaded(const std::string& body)
    {
        std::string text = "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"200\" height=\"200\">" +
                           body + "</svg>";
        // The result is stored rather than asserted, since a fatal gtest assertion cannot be used
        // in a constructor. Each test asserts status before it looks at the nodes.
        status = document.LoadFromText(text.c_str());
    }
    // at() throws on an index past the end, so a missing node fails the test instead of reading
    // stray memory.
    const SvgPaint& Fill(size_t i) const { return document.nodes.at(i)->fill; }
};

// The four slots mean x1, y1, x2, y2 for a linear gradient, and cx, cy and two radii for a radial
// one. The tolerance absorbs the rounded expectations: half of sqrt(6250) is 39.528, written as
// 39.53.
void ExpectGeometry(const SvgPaint& paint, float a, float b, float c, float d)
{
    EXPECT_NEAR(paint.geometry[0], a, 0.01f);
    EXPECT_NEAR(paint.geometry[1], b, 0.01f);
    EXPECT_NEAR(paint.geometry[2], c, 0.01f);
    EXPECT_NEAR(paint.geometry[3], d, 0.01f);
}

TEST(SvgGradient, DefaultGeometryInObjectBoundingBoxUnits)
{
    Loaded loaded("<defs><radialGradient id=\"r\">" + Stops(2) +
                  "</radialGradient>"
                  "<radialGradient id=\"turned\" gradientTransform=\"rotate(10)\">" +
                  Stops(2) +
                  "</radialGradient>"
                  "<linearGradient id=\"l\">" +
                  Stops(2) +
                  "</linearGradient></defs>"
                  "<rect width=\"100\" height=\"50\" fill=\"url(#r)\"/>"
                  "<rect width=\"100\" height=\"50\" fill=\"url(#turned)\"/>"
                  "<circle cx=\"100\" cy=\"100\" r=\"10\" fill=\"url(#r)\"/>"
                  "<rect x=\"10\" y=\"20\" width=\"100\" height=\"50\" fill=\"url(#l)\"/>");
    ASSERT_EQ(loaded.status, 0);
    // Only the four shapes become nodes; the three gradients in defs make none.
    ASSERT_EQ(loaded.document.nodes.size(), 4u);
    EXPECT_EQ(loaded.Fill(0).kind, 3u);
    // 50% of 100, of 50, and of sqrt((100^2 + 50^2) / 2).
    ExpectGeometry(loaded.Fill(0), 50, 25, 39.53f, 39.53f);
    ExpectGeometry(loaded.Fill(1), 0, 0, 0, 0);       // a gradientTransform keeps cx, cy and r at 0
    ExpectGeometry(loaded.Fill(2), 100, 100, 10, 10); // the circle's own cx, cy, r
    EXPECT_EQ(loaded.Fill(3).kind, 2u);
    // The default line runs along the top of the box from its left edge to its right: x from 10 to
    // 10 + 100, y staying at 20.
    ExpectGeometry(loaded.Fill(3), 10, 20, 110, 20);
}

TEST(SvgGradient, StopCountsAndOpacity)
{
    Loaded loaded(
        "<linearGradient id=\"many\">" + Stops(25) +
        "</linearGradient>"
        "<linearGradient id=\"one\">" +
        Stops(1) +
        "</linearGradient>"
        "<linearGradient id=\"half\"><stop offset=\"0\" stop-color=\"#ff8000\" stop-opacity=\"0.5\"/>"
        "<stop offset=\"100%\" stop-color=\"nonsense\" style=\"stop-opacity:2\"/></linearGradient>"
        "<rect width=\"1\" height=\"1\" fill=\"url(#many)\"/><rect width=\"1\" height=\"1\" "
        "fill=\"url(#one)\"/>"
        "<rect width=\"1\" height=\"1\" fill=\"url(#half)\"/>");
    ASSERT_EQ(loaded.status, 0);
    ASSERT_EQ(loaded.document.nodes.size(), 3u);
    const SvgPaint& many = loaded.Fill(0);
    // Of the 25 stops given 20 are kept, and the loop below shows that they are the first 20.
    ASSERT_EQ(many.stopCount, 20u);
    for (int i = 0; i < 20; ++i) {
        // A colour channel carries its 8-bit value in the high byte: red 19 is stored as 4864, and
        // 255 as 0xFF00. Alpha stays in the range 0 to 255.
        EXPECT_EQ(many.stopColours[i].r, i * 256) << i;
        EXPECT_NEAR(many.stopOffsets[i], i / 100.0f, 1e-6f);
    }
    EXPECT_EQ(loaded.Fill(1).kind, 2u);
    // A single stop leaves the count at 0, yet the paint remains a linear gradient.
    EXPECT_EQ(loaded.Fill(1).stopCount, 0u);
    const SvgPaint& half = loaded.Fill(2);
    ASSERT_EQ(half.stopCount, 2u);
    EXPECT_EQ(half.stopColours[0], (SvgColor{0xFF00, 0x8000, 0, 128})); // 127.5 rounded half up
    // The opacity of 2, given through the style attribute, is limited to full alpha, 255.
    EXPECT_EQ(half.stopColours[1], (SvgColor{0, 0, 0, 255}));           // black when it does not parse
    EXPECT_EQ(half.stopOffsets[1], 1.0f);
}

TEST(SvgGradient, HrefChainsAndSeparateFillAndStrokeStops)
{
    Loaded loaded(
        "<linearGradient id=\"base\" x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" gradientUnits=\"userSpaceOnUse\" "
        "gradientTransform=\"scale(3)\"><stop offset=\"0.5\" stop-color=\"#0000ff\"/></linearGradient>"
        "<linearGradient id=\"top\" xlink:href=\"#base\" gradientTransform=\"translate(7 0)\">"
        "<stop offset=\"0.1\" stop-color=\"#ff0000\"/></linearGradient>"
        "<linearGradient id=\"green\"><stop stop-color=\"#00ff00\"/><stop offset=\"1\" "
        "stop-color=\"#00ff00\"/>"
        "</linearGradient>"
        "<rect width=\"10\" height=\"10\" fill=\"url(#top)\" stroke=\"url(#green)\"/>"
        "<linearGradient id=\"a\" xlink:href=\"#b\">" +
        Stops(2) +
        "</linearGradient>"
        "<linearGradient id=\"b\" xlink:href=\"#a\"/>"
        "<rect width=\"1\" height=\"1\" fill=\"url(#b)\"/>");
    ASSERT_EQ(loaded.status, 0);
    ASSERT_EQ(loaded.document.nodes.size(), 2u);
    const SvgNode& node = *loaded.document.nodes[0];
    ASSERT_EQ(node.fill.stopCount, 2u);
    EXPECT_EQ(node.fill.stopColours[0].r, 0xFF00); // its own stop, then the referenced one
    EXPECT_EQ(node.fill.stopColours[1].b, 0xFF00);
    // The coordinates come from base, since top has none of its own.
    ExpectGeometry(node.fill, 1, 2, 3, 4);
    // Slot 12 is the x translation and slot 0 the x scale. Had base's scale(3) been applied as
    // well, slot 0 would be 3.
    EXPECT_EQ(node.fill.gradientMatrix[12], 7.0f); // its own transform is kept
    EXPECT_EQ(node.fill.gradientMatrix[0], 1.0f);
    ASSERT_EQ(node.stroke.kind, 2u);
    // Fill and stroke gather their stops separately: two green ones here, with none of the fill's
    // red or blue.
    ASSERT_EQ(node.stroke.stopCount, 2u);
    EXPECT_EQ(node.stroke.stopColours[0].g, 0xFF00);
    EXPECT_EQ(node.stroke.stopColours[1].g, 0xFF00);
    // The loop a -> b -> a ends; b reads a's stops once.
    EXPECT_EQ(loaded.Fill(1).kind, 2u);
    EXPECT_EQ(loaded.Fill(1).stopCount, 2u);
}

TEST(SvgGradient, ShapesInsideAGradientDoNotReadItAgain)
{
    // The group and rect inside inherit the ellipse's fill, the gradient being
    // read: reading it again for them would never end.
    Loaded loaded("<radialGradient id=\"r\"><g><rect width=\"1\" height=\"1\"/></g>"
                  "<stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"1\" stop-color=\"#0000ff\"/>"
                  "</radialGradient><ellipse cx=\"10\" cy=\"10\" rx=\"3\" ry=\"2\" fill=\"url(#r)\"/>");
    ASSERT_EQ(loaded.status, 0);
    // Only the ellipse is a node; the rect inside the gradient is not drawn.
    ASSERT_EQ(loaded.document.nodes.size(), 1u);
    EXPECT_EQ(loaded.Fill(0).kind, 3u);
    // Both stops follow the nested group in the text, so reading has to carry on past it.
    ASSERT_EQ(loaded.Fill(0).stopCount, 2u);
    EXPECT_EQ(loaded.Fill(0).stopColours[0].r, 0xFF00);
    EXPECT_EQ(loaded.Fill(0).stopColours[1].b, 0xFF00);
}

TEST(SvgGradient, ShadingExtendsAndReversesTheStops)
{
    SvgPaint paint;
    paint.kind = 3;
    paint.geometry[0] = 5, paint.geometry[1] = 6, paint.geometry[2] = paint.geometry[3] = 10;
    paint.stopCount = 2;
    // Offsets 0.2 and 0.7 leave a gap at both ends, which the shading has to fill.
    paint.stopOffsets[0] = 0.2f, paint.stopColours[0] = {0xFF00, 0, 0, 255};
    paint.stopOffsets[1] = 0.7f, paint.stopColours[1] = {0, 0, 0xFF00, 255};
    platform::Shading radial;
    ASSERT_TRUE(SvgPaintToShading(paint, 0, &radial));
    ASSERT_EQ(radial.stops.size(), 4u);
    // The radial shading runs from the rim to the centre, so each t is 1 minus the offset: 0.7
    // becomes 0.3 and 0.2 becomes 0.8. The added ends are 0 and 1.
    const double expectedT[] = {0.0, 0.3, 0.8, 1.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(radial.stops[i].t, expectedT[i], 1e-6) << i;
    EXPECT_EQ(radial.stops[0].colour.b, 1.0); // the rim: the last stop's colour
    EXPECT_EQ(radial.stops[3].colour.r, 1.0); // the centre: the first's
    EXPECT_EQ(radial.r0, 10.0);
    EXPECT_EQ(radial.r1, 0.0);

    paint.kind = 2;
    paint.stopCount = 19;
    platform::Shading fallback;
    ASSERT_TRUE(SvgPaintToShading(paint, 0, &fallback));
    ASSERT_EQ(fallback.stops.size(), 2u); // more than 18: the brush's defaults
    paint.stopCount = 18;
    platform::Shading full;
    ASSERT_TRUE(SvgPaintToShading(paint, 2, &full));
    // The 18 stops and one more at each end make 20.
    EXPECT_EQ(full.stops.size(), 20u);
    EXPECT_FALSE(full.extendStart); // repeat: no pad

    // Kind 1 is no gradient, so there is no shading to make.
    paint.kind = 1;
    EXPECT_FALSE(SvgPaintToShading(paint, 0, &full));
}

TEST(SvgGradient, GradientFillsReachThePixels)
{
    SvgDocument document;
    ASSERT_EQ(document.LoadFromText(
                  "<svg width=\"100\" height=\"40\"><linearGradient id=\"g\">"
                  "<stop stop-color=\"#ff0000\"/><stop offset=\"1\" stop-color=\"#0000ff\"/></linearGradient>"
                  "<radialGradient id=\"r\"><stop stop-color=\"#00ff00\"/>"
                  "<stop offset=\"1\" stop-color=\"#000000\"/></radialGradient>"
                  "<rect width=\"60\" height=\"40\" fill=\"url(#g)\"/>"
                  "<rect x=\"60\" width=\"40\" height=\"40\" fill=\"url(#r)\"/></svg>"),
              0);
    LImageBuffer image;
    document.Render(nullptr, &image, SvgRenderSize{100, 40, 96});
    ASSERT_TRUE(image.IsValid());
    // Rows are found through the stride, and a pixel is four bytes in the order blue, green, red,
    // alpha: index 2 below is red, 0 blue and 1 green.
    auto at = [&](int x, int y) { return image.GetPixels() + size_t(y) * image.strides[0] + size_t(x) * 4; };
    EXPECT_GT(at(1, 20)[2], 240); // red at the start
    EXPECT_LT(at(1, 20)[0], 15);
    EXPECT_GT(at(57, 20)[0], 230); // blue at the end
    EXPECT_LT(at(57, 20)[2], 25);
    EXPECT_NEAR(at(29, 20)[2], at(29, 20)[0], 20); // halfway: as much of each
    EXPECT_GT(at(79, 19)[1], 230);                 // the radial's centre takes the first stop
    // The square's centre is (80, 20) and its default radius 20, half of sqrt((40^2 + 40^2) / 2).
    // This pixel is about 26 away, so it takes the last stop's black.
    EXPECT_LT(at(61, 1)[1], 40);                   // its corner lies beyond the last stop
}

} // namespace
