#include "image/codecs/svg/svg_document.h"

#include "image/processing/image_buffer.h"
#include "platform/graphics/font.h"
#include "tests/pinned_fonts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SvgText : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testfonts::PinDejaVu(); }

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
    EXPECT_EQ(node.runs[0].text.size(), 259u);
    EXPECT_EQ(node.runs[1].text.size(), 259u);
    EXPECT_EQ(node.runs[2].text.size(), 82u);
    EXPECT_EQ(node.runs[0].x, 5.0f);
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
    EXPECT_EQ(document.width, 4.0f);
}

TEST_F(SvgText, BoldFromTheThreshold)
{
    SvgFontSpec spec;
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
    document.Render(nullptr, &image, SvgRenderSize{60, 40, 96});
    ASSERT_TRUE(image.IsValid());
    // The drawing is scaled by the fit (about 0.975-1.0); H has no descender.
    int inkAbove = 0, inkBelow = 0, darkInk = 0;
    for (int y = 0; y < image.format.height; ++y)
        for (int x = 0; x < image.format.width; ++x) {
            const uint8_t* p = image.GetPixels() + size_t(y) * image.strides[0] + size_t(x) * 4;
            if (p[3] > 128) {
                (y <= 30 ? inkAbove : inkBelow)++;
                if (p[0] < 40 && p[1] < 40 && p[2] < 40)
                    darkInk++;
            }
        }
    EXPECT_GT(inkAbove, 50);
    EXPECT_EQ(inkBelow, 0);
    EXPECT_GT(darkInk, 50); // black, not none
}

} // namespace
