/*
 * Parses small SVG strings and checks the node list, document size and status that the load leaves
 * behind. Svg wraps a body in a root element, Loaded runs it through LoadFromText, and the tests
 * then read nodes by index in the order the parser appended them. An element that starts or stops
 * making a node therefore shifts the later indexes. That is why the node count is asserted before
 * nodes are read: a wrong count ends the test there.
 */
#include "image/codecs/svg/svg_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Both arguments are pasted in verbatim. The xlink prefix is bound here so that bodies can use
// xlink:href. Without a second argument the root is 100 by 100; passing "" leaves the root with no
// declared size, which the size tests rely on.
std::string Svg(const std::string& body, const std::string& rootAttributes = "width=\"100\" height=\"100\"")
{
    return "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\" " + rootAttributes + ">" + body + "</svg>";
}

// Parses in the constructor and keeps the document and its status together. Node goes through
// at(), so a bad index throws instead of reading past the end.
struct Loaded
{
    SvgDocument document;
    int status = -1;
    explicit Loaded(const std::string& text) { status = document.LoadFromText(text.c_str()); }
    const SvgNode& Node(size_t i) const { return *document.nodes.at(i); }
};

TEST(SvgDocument, StyleSourcesApplyInTheirOrder)
{
    struct Case
    {
        const char* name;
        std::string text;
        SvgColor fill;
    };
    // The two .c rules conflict on purpose: the first one, red, is expected to win, unlike the CSS
    // cascade, where the later of two equal rules would. The rect rule shows that a bare type
    // selector has no effect, as an unclassed rect stays opaque black.
    const std::string sheet = "<style>.c { fill: red } .c { fill: blue } rect { fill: lime }</style>";
    // Colour channels hold the 8-bit value in the high byte, so #102030 becomes 0x1000, 0x2000,
    // 0x3000, while alpha stays in 0 to 255. An opacity of 0.5 gives 127.5, cut to 127.
    // Declaration order matters within a style: setting fill puts alpha back to 255, so only a
    // later fill-opacity survives.
    const Case cases[] = {
        {"earlier sheet rule wins",
         Svg(sheet + "<rect class=\"c\" width=\"1\" height=\"1\"/>"),
         {0xFF00, 0, 0, 255}},
        {"fill attribute beats the class",
         Svg(sheet + "<rect class=\"c\" fill=\"#00ff00\" width=\"1\" height=\"1\"/>"),
         {0, 0xFF00, 0, 255}},
        {"style beats both",
         Svg(sheet + "<rect class=\"c\" fill=\"#00ff00\" style=\"fill:#0000ff\" width=\"1\" height=\"1\"/>"),
         {0, 0, 0xFF00, 255}},
        {"type selectors are not applied", Svg(sheet + "<rect width=\"1\" height=\"1\"/>"), {0, 0, 0, 255}},
        {"fill after fill-opacity is opaque again",
         Svg("<rect style=\"fill-opacity:0.5; fill:#102030\" width=\"1\" height=\"1\"/>"),
         {0x1000, 0x2000, 0x3000, 255}},
        {"fill-opacity after fill keeps it",
         Svg("<rect style=\"fill:#102030;fill-opacity:0.5\" width=\"1\" height=\"1\"/>"),
         {0x1000, 0x2000, 0x3000, 127}},
        {"typed class rule",
         Svg("<style>rect.k { fill: #010203 }</style><rect class=\"k\" width=\"1\" height=\"1\"/>"),
         {0x0100, 0x0200, 0x0300, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded(c.text);
        ASSERT_EQ(loaded.status, 0);
        ASSERT_EQ(loaded.document.nodes.size(), 1u);
        EXPECT_EQ(loaded.Node(0).fill.kind, 1u);
        EXPECT_EQ(loaded.Node(0).fill.colour, c.fill);
    }
}

TEST(SvgDocument, OpacityDashesAndStrokeSettings)
{
    Loaded loaded(
        Svg("<rect opacity=\"0.5\" stroke=\"red\" stroke-dasharray=\"5, 3, 2\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"bevel\" stroke-miterlimit=\"0.5\" width=\"4\" height=\"4\"/>"
            "<rect stroke-dasharray=\"0 0\" width=\"4\" height=\"4\"/>"
            "<rect fill=\"none\" width=\"4\" height=\"4\"/>"));
    ASSERT_EQ(loaded.document.nodes.size(), 3u);
    const SvgNode& n = loaded.Node(0);
    // The element's opacity of 0.5 shows in the fill alpha, while the stroke, whose colour is
    // given after opacity in the tag, stays at 255.
    EXPECT_EQ(n.fill.colour.alpha, 127);
    EXPECT_EQ(n.stroke.colour.alpha, 255);
    EXPECT_EQ(n.stroke.kind, 1u);
    EXPECT_EQ(n.dashKind, 5u);
    // An odd dash list is repeated once to make it even, so that dashes and gaps pair up: three
    // entries become six.
    EXPECT_EQ(n.dashArray, (std::vector<float>{5, 3, 2, 5, 3, 2}));
    EXPECT_EQ(n.lineCap, 2u);
    EXPECT_EQ(n.lineJoin, 1u);
    // The given limit of 0.5 is raised to 1, the smallest value allowed.
    EXPECT_EQ(n.miterLimit, 1.0f);
    EXPECT_EQ(loaded.Node(1).dashKind, 0u); // a zero sum draws solid
    EXPECT_EQ(loaded.Node(1).stroke.kind, 0u);
    EXPECT_EQ(loaded.Node(2).fill.kind, 0u);
}

TEST(SvgDocument, GeometryIsInheritedAndPercentagesResolve)
{
    // The rect has no width of its own, so it takes the root's 24.
    Loaded inherited(Svg("<rect height=\"5\"/>", "width=\"24\" height=\"30\""));
    ASSERT_EQ(inherited.document.nodes.size(), 1u);
    EXPECT_EQ(inherited.Node(0).geometry[2], 24.0f);

    // With no width or height on the root, percentages resolve against the viewBox: 50% of 200 is
    // 100 across, and 25% of 100 is 25 down.
    Loaded percent(Svg("<rect width=\"50%\" height=\"25%\"/><rect width=\"1\" height=\"1\" stroke=\"red\" "
                       "stroke-width=\"10%\"/>",
                       "viewBox=\"0 0 200 100\""));
    ASSERT_EQ(percent.document.nodes.size(), 2u);
    EXPECT_FLOAT_EQ(percent.Node(0).geometry[2], 100.0f);
    EXPECT_FLOAT_EQ(percent.Node(0).geometry[3], 25.0f);

    // A stroke width belongs to neither axis, so its percentage is taken of a diagonal: for 300 by
    // 400 that is about 353.55, and 10% gives about 35.36.
    Loaded diagonal(Svg("<line x2=\"1\" stroke=\"red\" stroke-width=\"10%\"/>", "viewBox=\"0 0 300 400\""));
    ASSERT_EQ(diagonal.document.nodes.size(), 1u);
    // d = sqrt((w^2 + h^2) / 2) = sqrt(125000)
    EXPECT_NEAR(diagonal.Node(0).strokeWidth, 0.1 * std::sqrt(125000.0), 1e-3);
}

TEST(SvgDocument, DocumentSizeSources)
{
    struct Case
    {
        const char* name;
        std::string text;
        float width, height;
    };
    // A declared size wins even over larger content, and a viewBox serves when there is none.
    // Otherwise the size is the rounded right and bottom edge of the content, stroke included, not
    // its extent: 10 + 20.4 + 0.5 = 30.9 gives 31, and 10 + 10.6 + 0.5 = 21.1 gives 21. In the
    // last case 3e38 scaled by 10 exceeds the float range, and the size falls back to 0 by 0.
    const Case cases[] = {
        {"declared", Svg("<rect width=\"500\" height=\"500\"/>", "width=\"64\" height=\"48\""), 64, 48},
        {"viewBox alone", Svg("<rect width=\"1\" height=\"1\"/>", "viewBox=\"0 0 24 24\""), 24, 24},
        {"rounded bounding box",
         Svg("<rect x=\"10\" y=\"10\" width=\"20.4\" height=\"10.6\" stroke=\"black\" stroke-width=\"1\"/>",
             ""),
         31, 21},
        {"path extent", Svg("<path d=\"M 2 3 L 40.2 10.6\" stroke-width=\"0\"/>", ""), 40, 11},
        {"overflowing extent",
         Svg("<rect width=\"1\" height=\"1\" stroke-width=\"3e38\" transform=\"scale(10)\"/>", ""), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded(c.text);
        ASSERT_EQ(loaded.status, 0);
        EXPECT_EQ(loaded.document.width, c.width);
        EXPECT_EQ(loaded.document.height, c.height);
        // Scale and pixel format come out the same whichever source gave the size, even when the
        // size is zero.
        EXPECT_EQ(loaded.document.scale[0], 0.26458332f);
        EXPECT_EQ(loaded.document.scale[1], 0.26458332f);
        EXPECT_EQ(loaded.document.pixelFormat, 32u);
    }
}

TEST(SvgDocument, UseExpandsInItsOwnRecord)
{
    // Content of defs draws nothing where it stands, so the 99 wide rect is node 0. Attributes on
    // a use act as inherited values: the three rects take its green fill and translation, and the
    // third also takes its height. The rect r keeps its own red fill and width 7, and gets only
    // what it lacks from the second use.
    Loaded loaded(
        Svg("<defs><g id=\"three\"><rect width=\"1\" height=\"1\"/><rect width=\"2\" height=\"2\"/>"
            "<rect width=\"3\"/></g>"
            "<rect id=\"r\" width=\"7\" fill=\"#ff0000\"/></defs>"
            "<rect id=\"r\" width=\"99\" height=\"99\"/>"
            "<use xlink:href=\"#three\" height=\"30\" fill=\"#00ff00\" transform=\"translate(5 6)\"/>"
            "<use xlink:href=\"#r\" x=\"4\" y=\"8\" height=\"9\"/>"));
    ASSERT_EQ(loaded.status, 0);
    // The repeated id drew once where it stood; the use reached the first one.
    ASSERT_EQ(loaded.document.nodes.size(), 5u);
    EXPECT_EQ(loaded.Node(0).geometry[2], 99.0f);
    for (size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(loaded.Node(i).fill.colour, (SvgColor{0, 0xFF00, 0, 255}));
        EXPECT_EQ(loaded.Node(i).matrix[12], 5.0f);
        EXPECT_EQ(loaded.Node(i).matrix[13], 6.0f);
    }
    EXPECT_EQ(loaded.Node(3).geometry[3], 30.0f); // height from the use
    const SvgNode& r = loaded.Node(4);
    EXPECT_EQ(r.geometry[0], 4.0f); // x and y are the rect's own, not a translation
    EXPECT_EQ(r.geometry[1], 8.0f);
    EXPECT_EQ(r.geometry[2], 7.0f);
    EXPECT_EQ(r.geometry[3], 9.0f);
    EXPECT_EQ(r.matrix[12], 0.0f);
    EXPECT_EQ(r.fill.colour, (SvgColor{0xFF00, 0, 0, 255}));
}

TEST(SvgDocument, UnresolvedReferenceKeepsNodesButNotTheSize)
{
    // The second reference fails although its target exists, because a plain href without the
    // xlink prefix is not followed.
    for (const char* use : {"<use xlink:href=\"#missing\"/>", "<use href=\"#a\"/>"}) {
        SCOPED_TRACE(use);
        SvgDocument document;
        // Values are set before the load, so that a size left untouched can be told from one that
        // was written.
        document.width = 7;
        document.height = 8;
        std::string text =
            Svg("<rect id=\"a\" width=\"1\" height=\"1\"/>" + std::string(use), "width=\"64\" height=\"48\"");
        EXPECT_EQ(document.LoadFromText(text.c_str()), 2);
        // The rect ahead of the failing use stays in the list; the failure does not roll back
        // nodes already made.
        EXPECT_EQ(document.nodes.size(), 1u);
        EXPECT_EQ(document.width, 7.0f);
        EXPECT_EQ(document.height, 8.0f);
        EXPECT_EQ(document.pixelFormat, 0u);
        EXPECT_EQ(document.scale[0], 1.0f);
    }
}

TEST(SvgDocument, UseOfItsOwnAncestorEndsTheRecursion)
{
    Loaded self(Svg("<g id=\"loop\"><rect width=\"1\" height=\"1\"/><use xlink:href=\"#loop\"/></g>"));
    EXPECT_EQ(self.status, 0);
    // The group where it stands, then its one expansion; the inner use of the same group stops.
    EXPECT_EQ(self.document.nodes.size(), 2u);

    // Here the loop runs through two groups: a opens b, whose use of a stops because a is still
    // being expanded. The check must cover the whole chain of open references, not just the
    // nearest one. Expansion then goes on to the rect in a, the single node.
    Loaded pair(Svg("<defs><g id=\"a\"><use xlink:href=\"#b\"/><rect width=\"1\" height=\"1\"/></g>"
                    "<g id=\"b\"><use xlink:href=\"#a\"/></g></defs><use xlink:href=\"#a\"/>"));
    EXPECT_EQ(pair.status, 0);
    EXPECT_EQ(pair.document.nodes.size(), 1u);
}

TEST(SvgDocument, PolygonBoundsAndObjectBox)
{
    // The object box (-10, -30, 9, 28) places a bounding-box gradient's end at its right edge.
    Loaded loaded(Svg("<linearGradient id=\"g\"><stop/><stop offset=\"1\"/></linearGradient>"
                      "<polygon points=\"-10,-20 -5,-30 -1,-2\" fill=\"url(#g)\"/>"));
    ASSERT_EQ(loaded.document.nodes.size(), 1u);
    const SvgNode& n = loaded.Node(0);
    // Bounds are left, top, right, bottom. All the points are negative, so a maximum that started
    // from zero would wrongly give 0 instead of -1 and -2.
    EXPECT_EQ(n.bounds[0], -10.0f);
    EXPECT_EQ(n.bounds[1], -30.0f);
    EXPECT_EQ(n.bounds[2], -1.0f);
    EXPECT_EQ(n.bounds[3], -2.0f);
    // With no coordinates given, the gradient runs along the top edge of the box, from x = -10 to
    // -10 + 9 = -1, with y staying at -30.
    EXPECT_EQ(n.fill.geometry[0], -10.0f);
    EXPECT_EQ(n.fill.geometry[1], -30.0f);
    EXPECT_EQ(n.fill.geometry[2], -1.0f);
    EXPECT_EQ(n.fill.geometry[3], -30.0f);
}

TEST(SvgDocument, ShapesAndPathsMakeTheirNodes)
{
    // Nine elements could draw, but the polyline with five coordinates and the path without data
    // make no node, which leaves seven.
    Loaded loaded(Svg("<circle cx=\"5\" cy=\"6\" r=\"2\"/><ellipse cx=\"1\" cy=\"2\" rx=\"3\" ry=\"4\"/>"
                      "<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\"/><polygon points=\"0,0 10,0 5,8\"/>"
                      "<polyline points=\"1 1 2 2\"/><polyline points=\"1 1 2 2 3\"/>"
                      "<path d=\"M1 2 L 3 4\"/><path/>"
                      "<g transform=\"scale(2)\"><rect width=\"1in\" height=\"2\" rx=\"1\"/></g>"));
    ASSERT_EQ(loaded.status, 0);
    ASSERT_EQ(loaded.document.nodes.size(), 7u);
    const SvgNodeKind kinds[] = {kSvgCircle,   kSvgEllipse, kSvgLine, kSvgPolygon,
                                 kSvgPolyline, kSvgPath,    kSvgRect};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(loaded.Node(i).kind, kinds[i]) << i;
    // The circle's box is its centre less and plus the radius: 5 - 2 = 3 on the left, 6 + 2 = 8 at
    // the bottom.
    EXPECT_EQ(loaded.Node(0).bounds[0], 3.0f);
    EXPECT_EQ(loaded.Node(0).bounds[3], 8.0f);
    EXPECT_EQ(loaded.Node(3).points, (std::vector<float>{0, 0, 10, 0, 5, 8}));
    EXPECT_EQ(loaded.Node(4).points, (std::vector<float>{1, 1, 2, 2})); // the odd count made no node
    EXPECT_EQ(loaded.Node(2).fill.kind, 0u);                            // lines and polylines are not filled
    EXPECT_EQ(loaded.Node(4).fill.kind, 0u);
    EXPECT_EQ(loaded.Node(3).fill.kind, 1u);
    EXPECT_EQ(loaded.Node(5).commands.size(), 2u);
    // One inch is 96 units. The group's scale of 2 is kept in the matrix and is not multiplied
    // into the geometry, so this is 96 and not 192.
    EXPECT_EQ(loaded.Node(6).geometry[2], 96.0f);
    EXPECT_EQ(loaded.Node(6).geometry[4], 1.0f);
    EXPECT_EQ(loaded.Node(6).matrix[0], 2.0f);
}

} // namespace
