/*
 * Loads small SVG documents and checks how their text is split into runs, placed, given a font and
 * drawn. Layout tests pass a body through Load and read the runs of the resulting nodes, while
 * drawing tests render to an image and judge the alpha of its pixels. Expected positions are
 * mostly built from Advance, which measures with the library's own font code, so few glyph widths
 * are written down as numbers. The fixture sets up the fonts before the first test of a suite, and
 * the later fixture inherits that step.
 */
#include "image/codecs/svg/svg_document.h"

#include "image/processing/image_buffer.h"
#include "platform/graphics/font.h"
#include "tests/pinned_fonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The font setup is static and runs once per suite, before its first test. Measured widths and ink
// counts below depend on the face in use, so a test that lays out text should use this fixture or
// derive from it.
class SvgText : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testfonts::PinDejaVu(); }

    // Wraps the body in an svg element and returns the result of LoadFromText, where the tests
    // expect 0. The root string goes in as raw attributes, so it has to bring its own quotes.
    static int Load(SvgDocument* document, const std::string& body,
                    const char* root = "width=\"200\" height=\"60\"")
    {
        std::string text = std::string("<svg ") + root + ">" + body + "</svg>";
        return document->LoadFromText(text.c_str());
    }
};

TEST_F(SvgText, LongTextSplitsIntoRunsLaidEndToEnd)
{
    SvgDocument document;
    ASSERT_EQ(Load(&document, "<text x=\"5\" y=\"20\">" + std::string(600, 'x') + "</text>"), 0);
    ASSERT_EQ(document.nodes.size(), 1u);
    const SvgNode& node = *document.nodes[0];
    ASSERT_EQ(node.kind, kSvgText);
    ASSERT_EQ(node.runs.size(), 3u);
    // A run holds at most 259 bytes here, so 600 bytes split as 259 + 259 + 82.
    EXPECT_EQ(node.runs[0].text.size(), 259u);
    EXPECT_EQ(node.runs[1].text.size(), 259u);
    EXPECT_EQ(node.runs[2].text.size(), 82u);
    EXPECT_EQ(node.runs[0].x, 5.0f);
    // The first two runs hold the same 259 letters, so both steps between run starts must be
    // equal. A run that restarted at the text's x would give a step of 0.
    float step = node.runs[1].x - node.runs[0].x;
    EXPECT_GT(step, 259.0f); // an x is wider than a pixel at 16 px
    EXPECT_NEAR(node.runs[2].x - node.runs[1].x, step, 0.01f);
    EXPECT_EQ(node.runs[2].y, 20.0f);
}

TEST_F(SvgText, AnchorsShiftByTheAdvance)
{
    SvgDocument document;
    ASSERT_EQ(
        Load(&document,
             "<text x=\"100\" y=\"20\">Wave</text><text x=\"100\" y=\"30\" text-anchor=\"middle\">Wave</text>"
             "<text x=\"100\" y=\"40\" text-anchor=\"end\">Wave</text>"),
        0);
    ASSERT_EQ(document.nodes.size(), 3u);
    // The first text has no anchor and starts at x, so the distance from its left bound to its
    // right bound is the advance the other two must shift by: half of it for middle, all of it for
    // end.
    float advance = document.nodes[0]->bounds[2] - document.nodes[0]->bounds[0];
    EXPECT_GT(advance, 10.0f);
    EXPECT_NEAR(document.nodes[1]->runs[0].x, 100.0f - advance / 2.0f, 0.01f);
    EXPECT_NEAR(document.nodes[2]->runs[0].x, 100.0f - advance, 0.01f);
    EXPECT_NEAR(document.nodes[2]->bounds[2], 100.0f, 0.01f);
}

TEST_F(SvgText, SpansAndCharacterDataContinueThePosition)
{
    SvgDocument document;
    ASSERT_EQ(Load(&document,
                   "<text x=\"10\" y=\"20\" font-weight=\"900\">ab<tspan font-weight=\"bolder\">cd</tspan>"
                   "ef<tspan font-weight=\"550\">gh</tspan></text>"),
              0);
    ASSERT_EQ(document.nodes.size(), 4u);
    // The nodes come in document order as ab, cd, ef, gh: character data after a tspan gets a node
    // of its own. Each starts at the right bound of the one before, though none of them states an
    // x.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_FLOAT_EQ(document.nodes[i]->runs[0].x, document.nodes[i - 1]->bounds[2]) << i;
    EXPECT_EQ(document.nodes[1]->runs[0].text, "cd");
    EXPECT_EQ(document.nodes[2]->runs[0].text, "ef");
    EXPECT_EQ(document.nodes[1]->font.weight, 900); // bolder at 900 stays
    EXPECT_EQ(document.nodes[3]->font.weight, 900); // 550 is no weight
}

TEST_F(SvgText, TextAndSpansBesideTheRootElement)
{
    // Character data and a tspan outside every element: no record to lay them out in.
    SvgDocument document;
    EXPECT_EQ(document.LoadFromText("text<tspan>x</tspan>more<svg width=\"4\" height=\"4\"/>tail"), 0);
    EXPECT_EQ(document.nodes.size(), 1u); // the tspan itself, at (0, 0)
    // The size is still taken from the root element although text and a tspan come before it.
    EXPECT_EQ(document.width, 4.0f);
}

TEST_F(SvgText, BoldFromTheThreshold)
{
    SvgFontSpec spec;
    // Without a second argument bold begins just above 500. The second argument replaces that
    // limit, so 699 against 700 stays regular even though it is well above 501.
    spec.weight = 500;
    EXPECT_FALSE(SvgFont(spec)->Bold());
    spec.weight = 501;
    EXPECT_TRUE(SvgFont(spec)->Bold());
    spec.weight = 699;
    EXPECT_FALSE(SvgFont(spec, 700)->Bold());
    EXPECT_GT(GetFontAscent(spec), 8.0f); // a 16-pixel face
    EXPECT_LT(GetFontAscent(spec), 16.0f);
}

TEST_F(SvgText, NormalizingWhiteSpace)
{
    // Tabs and control characters turn into spaces, repeated spaces shrink to one and the ends are
    // trimmed. A line break is dropped without leaving a space, which is why a and b join in the
    // second case.
    const std::pair<const char*, const char*> cases[] = {
        {"  a\tb  c \n", "a b c"},
        {"a\nb", "ab"},
        {"\t\t", ""},
        {"x\x01y", "x y"},
    };
    for (auto& [in, out] : cases)
        EXPECT_EQ(NormalizeSvgText(in), out) << in;
}

TEST_F(SvgText, UnfilledTextDrawsBlackOnItsBaseline)
{
    SvgDocument document;
    ASSERT_EQ(Load(&document, "<text x=\"10\" y=\"30\" font-size=\"20\" fill=\"none\">HH</text>",
                   "width=\"60\" height=\"40\""),
              0);
    LImageBuffer image;
    // The render size equals the root's 60 by 40, so image rows can be compared with the baseline
    // at y 30.
    document.Render(nullptr, &image, SvgRenderSize{60, 40, 96});
    ASSERT_TRUE(image.IsValid());
    // The drawing is scaled by the fit (about 0.975-1.0); H has no descender.
    int inkAbove = 0, inkBelow = 0, darkInk = 0;
    for (int y = 0; y < image.format.height; ++y)
        for (int x = 0; x < image.format.width; ++x) {
            // Rows are strides[0] bytes apart, which need not be the width times 4. A pixel takes
            // four bytes, with alpha in the last.
            const uint8_t* p = image.GetPixels() + size_t(y) * image.strides[0] + size_t(x) * 4;
            // Pixels that are at most half covered are left out, so the soft edges of a glyph
            // count neither as ink nor as a wrong colour. Row 30 itself counts as above the
            // baseline.
            if (p[3] > 128) {
                (y <= 30 ? inkAbove : inkBelow)++;
                // All three colour bytes must be dark, so the check does not depend on their
                // order.
                if (p[0] < 40 && p[1] < 40 && p[2] < 40)
                    darkInk++;
            }
        }
    EXPECT_GT(inkAbove, 50);
    EXPECT_EQ(inkBelow, 0);
    EXPECT_GT(darkInk, 50); // black, not none
}

} // namespace

namespace {

// Gives the width of a text in a default font spec with only the size changed. It therefore
// predicts positions only for text that sets no other family or weight; the height is required by
// the call and dropped.
float Advance(const char* text, float size = 16.0f)
{
    SvgFontSpec spec;
    spec.size = size;
    float w = 0.0f, h = 0.0f;
    MeasureSvgText(spec, text, &w, &h);
    return w;
}

// A suite of its own name that inherits Load and the font setup.
class SvgTextPositions : public SvgText
{
};

// Each run takes the next value of each list; what is left passes to the
// text that follows, and an element's own values replace the inherited ones.
TEST_F(SvgTextPositions, ListsServeRunsInOrder)
{
    const float ab = Advance("ab"), cd = Advance("cd");
    struct Case
    {
        const char* body;
        // Index in document order: 0 is the text before the tspan, 1 the tspan, 2 the text after
        // it.
        size_t node;
        float x, y, rotate;
    };
    // With x values 10 50 90, ab takes 10, cd takes 50 and ef takes 90. A tspan with its own x of
    // 200 still uses up the 50, so ef gets 90 and not 50; rotate behaves the same way with 45 in
    // place of 20. A dx or dy adds to the running position: dy values 0 4 put cd at 24, and ef
    // stays at 24 because the list is used up and the shift remains.
    const Case cases[] = {
        {"<text x=\"10 50\" y=\"20\">ab</text>", 0, 10, 20, 0},
        {"<text x=\"10 50\" y=\"20\">ab<tspan>cd</tspan></text>", 1, 50, 20, 0},
        {"<text x=\"10 50 90\" y=\"20\">ab<tspan>cd</tspan>ef</text>", 2, 90, 20, 0},
        {"<text x=\"10 50 90\" y=\"20\">ab<tspan x=\"200\">cd</tspan>ef</text>", 1, 200, 20, 0},
        {"<text x=\"10 50 90\" y=\"20\">ab<tspan x=\"200\">cd</tspan>ef</text>", 2, 90, 20, 0},
        {"<text x=\"10\" y=\"20\" dx=\"5\" dy=\"3\">ab</text>", 0, 15, 23, 0},
        {"<text x=\"10\" y=\"20\" dx=\"0 7\" dy=\"0 4\">ab<tspan>cd</tspan></text>", 1, 10 + ab + 7, 24, 0},
        {"<text x=\"10\" y=\"20\" dy=\"0 4\">ab<tspan>cd</tspan>ef</text>", 2, 10 + ab + cd, 24, 0},
        {"<text x=\"10\" y=\"20\" rotate=\"10 20\">ab</text>", 0, 10, 20, 10},
        {"<text x=\"10\" y=\"20\" rotate=\"10 20\">ab<tspan>cd</tspan></text>", 1, 10 + ab, 20, 20},
        {"<text x=\"10\" y=\"20\" rotate=\"10 20 30\">ab<tspan rotate=\"45\">cd</tspan>ef</text>", 1, 10 + ab, 20,
         45},
        {"<text x=\"10\" y=\"20\" rotate=\"10 20 30\">ab<tspan rotate=\"45\">cd</tspan>ef</text>", 2,
         10 + ab + cd, 20, 30},
        {"<text x=\"1in\" y=\"20\">ab</text>", 0, 96, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        SvgDocument document;
        ASSERT_EQ(Load(&document, c.body), 0);
        // Stops the case before a missing node is indexed.
        ASSERT_GT(document.nodes.size(), c.node);
        const SvgNode& node = *document.nodes[c.node];
        ASSERT_EQ(node.runs.size(), 1u);
        EXPECT_NEAR(node.runs[0].x, c.x, 0.01f);
        EXPECT_NEAR(node.runs[0].y, c.y, 0.01f);
        EXPECT_EQ(node.runs[0].rotate, c.rotate);
    }
}

TEST_F(SvgTextPositions, ValuesServeRunsNotCharacters)
{
    // 600 bytes make three runs: the three x values place them; a fourth waits.
    SvgDocument document;
    ASSERT_EQ(Load(&document, "<text x=\"0 1000 2000 3000\" y=\"20\">" + std::string(600, 'x') + "</text>"), 0);
    ASSERT_EQ(document.nodes.size(), 1u);
    const SvgNode& node = *document.nodes[0];
    ASSERT_EQ(node.runs.size(), 3u);
    // These values are absolute, so no measured width enters and exact comparison works.
    EXPECT_EQ(node.runs[0].x, 0.0f);
    EXPECT_EQ(node.runs[1].x, 1000.0f);
    EXPECT_EQ(node.runs[2].x, 2000.0f);
}

TEST_F(SvgTextPositions, AnchorsMoveBackAlongTheWholeAdvance)
{
    // The advance of a run moved by dy is slanted: the anchor takes both parts.
    const float wave = Advance("Wave");
    struct Case
    {
        const char* anchor;
        float x, y;
    };
    // With y 20 and dy 10 the run starts at (100, 30), and its advance is the width of Wave across
    // and 10 down. The middle anchor takes back half of both, giving y 25; the end anchor takes
    // back all, giving y 20.
    const Case cases[] = {{"start", 100, 30}, {"middle", 100 - wave / 2, 25}, {"end", 100 - wave, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        SvgDocument document;
        ASSERT_EQ(Load(&document, std::string("<text x=\"100\" y=\"20\" dy=\"10\" text-anchor=\"") + c.anchor +
                                      "\">Wave</text>"),
                  0);
        ASSERT_EQ(document.nodes.size(), 1u);
        ASSERT_EQ(document.nodes[0]->runs.size(), 1u);
        EXPECT_NEAR(document.nodes[0]->runs[0].x, c.x, 0.01f);
        EXPECT_NEAR(document.nodes[0]->runs[0].y, c.y, 0.01f);
    }
}

} // namespace

namespace {

// Brackets keep run borders visible, so two runs Hello and world differ from a single joined one.
// A document without nodes gives an empty string.
std::string Texts(const SvgDocument& document)
{
    std::string out;
    for (const auto& node : document.nodes)
        for (const SvgTextRun& run : node->runs)
            out += "[" + run.text + "]";
    return out;
}

TEST_F(SvgText, ReferencedTextIsLaidOutWhereItIsReferenced)
{
    // The text inside defs yields no node by itself, so every Hello found in a case comes from a
    // reference to it.
    const std::string defs = "<defs><text id=\"t\">Hello</text></defs>";
    struct Case
    {
        const char* body;
        const char* texts;
    };
    // Only xlink:href is followed; a plain href, an unknown id or a tref outside a text element
    // leaves nothing. The space before world is trimmed from its run.
    const Case cases[] = {
        {"<text x=\"10\" y=\"20\"><tref xlink:href=\"#t\"/></text>", "[Hello]"},
        {"<text x=\"10\" y=\"20\"><tref xlink:href=\"#t\"/> world</text>", "[Hello][world]"},
        {"<text x=\"10\" y=\"20\"><tref xlink:href=\"#missing\"/></text>", ""},
        {"<text x=\"10\" y=\"20\"><tref href=\"#t\"/></text>", ""},
        {"<defs><tref xlink:href=\"#t\"/></defs>", ""},
        {"<use xlink:href=\"#t\" x=\"10\" y=\"20\"/>", "[Hello]"}, // a use lends its x and y
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        SvgDocument document;
        ASSERT_EQ(Load(&document, defs + c.body), 0);
        EXPECT_EQ(Texts(document), c.texts);
        // The cases that expect no text end here, since the checks below index the first node.
        if (document.nodes.empty())
            continue;
        EXPECT_EQ(document.nodes[0]->runs[0].x, 10.0f);
        EXPECT_EQ(document.nodes[0]->runs[0].y, 20.0f);
        // No gap is added for the trimmed space, so world begins exactly one Hello after x 10.
        if (document.nodes.size() > 1) // the text after it continues where it ended
            EXPECT_NEAR(document.nodes[1]->runs[0].x, 10.0f + Advance("Hello"), 0.01f);
    }
}

} // namespace

namespace {

struct Placed
{
    // The position and rotation are not compared when visible is false, so such an entry can leave
    // them at 0.
    float x, y, rotate;
    bool visible;
};

// Characters follow the referenced path by their advance, each turned to the
// path's direction at its middle; dy moves across the path.
TEST_F(SvgText, TextOnAPathFollowsIt)
{
    const float a = Advance("a");
    const char* across = "M10 50 L210 50";
    const char* down = "M50 10 L50 210";
    struct Case
    {
        // Pasted between the quotes of the d attribute. The transform case closes that quote
        // itself and leaves its last one open for the surrounding text to close.
        const char* path;
        const char* attributes; // of the textPath element
        // Only the first two of the three characters are checked, so the expected places need no
        // width but that of a.
        Placed first, second;
    };
    // On a path, dx moves along it and dy at right angles to it. On the downward path the text's
    // own down direction points left on screen, so a dy of 5 lowers x from 50 to 45 and leaves y
    // alone.
    const Case cases[] = {
        {across, "", {10, 50, 0, true}, {10 + a, 50, 0, true}},
        {down, "", {50, 10, 90, true}, {50, 10 + a, 90, true}},
        {across, " dx=\"20\"", {30, 50, 0, true}, {30 + a, 50, 0, true}},
        {across, " dy=\"5\"", {10, 55, 0, true}, {10 + a, 55, 0, true}},
        {down, " dy=\"5\"", {45, 10, 90, true}, {45, 10 + a, 90, true}},
        // The path's own transform moves the outline the text follows.
        {"M10 50 L210 50\" transform=\"translate(0 20)", "", {10, 70, 0, true}, {10 + a, 70, 0, true}},
        // Only the first character's middle lies on a path 10 long.
        {"M10 50 L20 50", "", {10, 50, 0, true}, {0, 0, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + c.attributes);
        SvgDocument document;
        // The text element has no x or y, so the start point comes from the path alone.
        ASSERT_EQ(Load(&document, std::string("<defs><path id=\"p\" d=\"") + c.path +
                                      "\"/></defs><text><textPath xlink:href=\"#p\"" + c.attributes +
                                      ">abc</textPath></text>",
                       "width=\"300\" height=\"300\""),
                  0);
        ASSERT_EQ(document.nodes.size(), 1u);
        const std::vector<SvgTextRun>& runs = document.nodes[0]->runs;
        ASSERT_EQ(runs.size(), 3u); // one run for each character
        EXPECT_EQ(runs[0].text + runs[1].text + runs[2].text, "abc");
        const Placed* expected[] = {&c.first, &c.second};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(runs[i].visible, expected[i]->visible);
            if (!expected[i]->visible)
                continue;
            EXPECT_NEAR(runs[i].x, expected[i]->x, 0.01f);
            EXPECT_NEAR(runs[i].y, expected[i]->y, 0.01f);
            EXPECT_NEAR(runs[i].rotate, expected[i]->rotate, 0.01f);
        }
    }
}

TEST_F(SvgText, TextOnACurveTurnsWithIt)
{
    // A quarter of the circle of radius 100 about (100, 100), from its left
    // point clockwise (on screen) to its top: a character's middle at arc
    // length s lies at the angle 180 degrees + s / 100 radians.
    SvgDocument document;
    ASSERT_EQ(Load(&document,
                   "<defs><path id=\"p\" d=\"M0 100 A100 100 0 0 1 100 0\"/></defs>"
                   "<text><textPath xlink:href=\"#p\">WWWW</textPath></text>",
                   "width=\"200\" height=\"200\""),
              0);
    ASSERT_EQ(document.nodes.size(), 1u);
    const std::vector<SvgTextRun>& runs = document.nodes[0]->runs;
    ASSERT_EQ(runs.size(), 4u);
    const double w = Advance("W");
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        // The first character's middle lies half an advance along the arc, the second's one and a
        // half, and so on.
        double middle = (double(i) + 0.5) * w;
        double phi = M_PI + middle / 100.0;
        double tangent = phi + M_PI / 2.0; // clockwise on screen
        // A run's position is where its baseline starts, so the point on the circle is moved back
        // by half an advance against the direction of travel.
        double x = 100.0 + 100.0 * std::cos(phi) - w / 2.0 * std::cos(tangent);
        double y = 100.0 + 100.0 * std::sin(phi) - w / 2.0 * std::sin(tangent);
        EXPECT_NEAR(runs[i].x, x, 0.5);
        EXPECT_NEAR(runs[i].y, y, 0.5);
        // Brings the angle into the range the runs use. At the left point the tangent is 270
        // degrees, which becomes -90: the text climbs there and levels out towards 0 at the top.
        EXPECT_NEAR(runs[i].rotate, tangent * 180.0 / M_PI - 360.0, 1.5);
        EXPECT_TRUE(runs[i].visible);
    }
}

TEST_F(SvgText, SpansOnAPathContinueTheAdvance)
{
    SvgDocument document;
    ASSERT_EQ(Load(&document,
                   "<defs><path id=\"p\" d=\"M10 50 L210 50\"/><rect id=\"r\" width=\"50\" height=\"5\"/></defs>"
                   "<text font-weight=\"600\"><textPath xlink:href=\"#p\">ab<tspan>cd</tspan></textPath></text>"
                   "<text><textPath xlink:href=\"#r\">ef</textPath></text>",
                   "width=\"300\" height=\"300\""),
              0);
    ASSERT_EQ(document.nodes.size(), 3u);
    ASSERT_EQ(document.nodes[1]->runs.size(), 2u);
    // Characters on a path are laid out one by one, so the widths of a and b are added separately;
    // measuring ab as one string could differ through kerning.
    EXPECT_NEAR(document.nodes[1]->runs[0].x, 10.0f + Advance("a") + Advance("b"), 0.01f);
    EXPECT_EQ(document.nodes[1]->runs[0].y, 50.0f);
    // Text on a path turns bold from 700 only.
    EXPECT_FALSE(SvgFont(document.nodes[0]->font)->Bold());
    // A reference to anything but a path gives nothing to follow.
    ASSERT_EQ(document.nodes[2]->runs.size(), 2u);
    // The two characters still get their runs; they are only marked as not visible.
    EXPECT_FALSE(document.nodes[2]->runs[0].visible);
    EXPECT_FALSE(document.nodes[2]->runs[1].visible);
}

} // namespace

namespace {

// The root size, the viewBox and the render size agree, so callers can read pixel coordinates as
// user units. The document ends with this function and the image is the only result.
void RenderBody(const std::string& body, int width, int height, LImageBuffer* image)
{
    std::string text = "<svg width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                       "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\">" +
                       body + "</svg>";
    SvgDocument document;
    EXPECT_EQ(document.LoadFromText(text.c_str()), 0);
    document.Render(nullptr, image, SvgRenderSize{width, height, 96});
    EXPECT_TRUE(image->IsValid());
}

// Fourth byte of the pixel. The coordinates are not checked, so callers must keep them inside the
// image.
uint8_t Alpha(const LImageBuffer& image, int x, int y)
{
    return image.Pixels()[size_t(y) * image.strides[0] + size_t(x) * 4 + 3];
}

struct InkComparison
{
    int inkA = 0, inkB = 0, clashes = 0; // clashes: solid in one, clear in the other
};

// Walks the size of the first image and reads the second at the same places, so the second must be
// at least as large.
InkComparison CompareInk(const LImageBuffer& a, const LImageBuffer& b)
{
    InkComparison out;
    for (int y = 0; y < a.format.height; ++y)
        for (int x = 0; x < a.format.width; ++x) {
            int pa = Alpha(a, x, y), pb = Alpha(b, x, y);
            out.inkA += pa > 128;
            out.inkB += pb > 128;
            // Alpha from 64 to 192 counts as neither solid nor clear, so small differences in edge
            // smoothing do not clash: 200 against 100 passes, 200 against 10 is a clash.
            out.clashes += (pa > 192 && pb < 64) || (pb > 192 && pa < 64);
        }
    return out;
}

// A shape clipped by text shows the glyphs: the same ink that text drawn in
// the same font leaves, so pango's own drawing is the reference. In a clip,
// text turns bold from weight 700.
TEST_F(SvgText, TextInAClipPathClipsToItsGlyphs)
{
    struct Case
    {
        int clipWeight, textWeight;
        bool same;
    };
    // A clip weight of 600 must still match regular text, and 700 must match bold. The last pair
    // sets bold against regular and must differ, which shows that the comparison can tell the two
    // apart.
    const Case cases[] = {{400, 400, true}, {600, 400, true}, {700, 700, true}, {700, 400, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clipWeight) + " " + std::to_string(c.textWeight));
        std::string font = " font-size=\"40\" font-family=\"DejaVu Sans\" font-weight=\"";
        LImageBuffer clipped, drawn;
        // The clipped rect and the drawn text stand under the same translation, so matching glyphs
        // fall on the same pixels.
        RenderBody(
            "<defs><clipPath id=\"c\"><text x=\"5\" y=\"45\"" + font + std::to_string(c.clipWeight) +
                "\">HxH</text></clipPath></defs>"
                "<g transform=\"translate(10 0)\"><rect width=\"150\" height=\"60\" clip-path=\"url(#c)\"/></g>",
            160, 60, &clipped);
        RenderBody("<g transform=\"translate(10 0)\"><text x=\"5\" y=\"45\"" + font +
                                            std::to_string(c.textWeight) + "\">HxH</text></g>",
                   160, 60, &drawn);
        InkComparison ink = CompareInk(clipped, drawn);
        EXPECT_GT(ink.inkB, 500);
        // The rect alone covers 150 * 60 = 9000 pixels, so a clip that had no effect would exceed
        // this limit of 4800.
        EXPECT_LT(ink.inkA, 160 * 60 / 2); // not the whole rect
        if (c.same)
            EXPECT_LT(ink.clashes, ink.inkB / 50);
        else
            EXPECT_GT(ink.clashes, ink.inkB / 10);
    }
}

TEST_F(SvgText, ClippedTextKeepsTheClipWhereItWasDrawn)
{
    // The clip rect spans 50..90 of the drawing after the group's translation;
    // the text under the same translation runs on well past it.
    LImageBuffer image;
    RenderBody("<defs><clipPath id=\"c\"><rect width=\"40\" height=\"60\"/></clipPath></defs>"
               "<g transform=\"translate(50 0)\" clip-path=\"url(#c)\">"
               "<text x=\"5\" y=\"40\" font-size=\"30\">HHHHHH</text></g>",
               200, 60, &image);
    int inside = 0, outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (Alpha(image, x, y) > 128)
                (x >= 50 && x < 90 ? inside : outside)++;
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(SvgText, TextOnAPathDrawsAlongIt)
{
    // Down a vertical line the characters stand in a column, not a row.
    LImageBuffer image;
    RenderBody("<defs><path id=\"p\" d=\"M30 5 L30 195\"/></defs>"
               "<text font-size=\"20\"><textPath xlink:href=\"#p\">HHHHHH</textPath></text>",
               60, 200, &image);
    // The limits start outside the image, so the first inked pixel replaces all four. Without ink
    // maxX stays at -1, and the assertion after the loop stops the test.
    int minX = 60, maxX = -1, minY = 200, maxY = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 60; ++x)
            if (Alpha(image, x, y) > 128) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0);
    // Turned 90 degrees clockwise about the baseline: the glyphs' tops point
    // right, so they stand right of the line.
    EXPECT_GE(minX, 29);
    // The line is at x 30 and the font size is 20, so a glyph's height reaches no further right
    // than 50. The lower limit of 29 leaves one pixel for a soft edge.
    EXPECT_LE(maxX, 30 + 20);
    EXPECT_GE(minY, 4);
    // Six letters in a column are much taller than one is wide; set in a row they would fail this.
    EXPECT_GT(maxY - minY, 4 * (maxX - minX));
}

} // namespace
