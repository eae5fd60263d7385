/*
 * Checks font lookup and metrics, line breaking, and pixel operations that work on whole buffers.
 * The font test needs DejaVu Sans installed. The layout test keeps one TextLayout and changes its
 * text, container and break mode between queries, so a result from before a change must not be
 * reused.
 */
#include "platform/graphics/font.h"

#include "platform/graphics/pixel_ops.h"
#include "platform/graphics/text_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(GraphicsFont, FamiliesAndMetrics)
{
    EXPECT_FALSE(platform::Font::FromFamily("No Such Family 42", false, false, 0, 12));
    // Found in lower case although the family list spells it "DejaVu Sans".
    auto dv = platform::Font::FromFamily("dejavu sans", true, false, 0, 20);
    ASSERT_TRUE(dv);
    EXPECT_TRUE(dv->Bold());
    auto m = dv->GetMetrics();
    EXPECT_GT(m.ascent, 10);
    EXPECT_GT(m.descent, 2);
    EXPECT_GE(m.lineHeight, m.ascent + m.descent - 0.01);
    EXPECT_LT(m.underlinePosition, 0);
    auto bigger = dv->WithSize(40);
    EXPECT_NEAR(bigger->GetMetrics().ascent, 2 * m.ascent, 0.1);
    auto families = platform::FontFamilies();
    EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
}

TEST(GraphicsTextLayout, BreakingModes)
{
    platform::TextLayout t;
    platform::TextStyle style;
    style.font = platform::Font::System(12);
    t.SetStyle(style);
    t.SetText("alpha beta gamma delta");
    double line = style.font->GetMetrics().lineHeight;
    t.SetContainer(60, platform::TextLayout::kUnbounded);
    t.SetParagraphBreak(platform::LineBreak::WordWrap);
    EXPECT_GE(t.LineCount(), 3);
    t.SetParagraphBreak(platform::LineBreak::Clip);
    EXPECT_EQ(t.LineCount(), 1);
    // Clip keeps the line whole, so it measures wider than the container; TruncateTail must fit
    // inside.
    EXPECT_GT(t.Measure().width, 60);
    t.SetParagraphBreak(platform::LineBreak::TruncateTail);
    EXPECT_EQ(t.LineCount(), 1);
    EXPECT_LE(t.Measure().width, 60);
    // Two paragraphs stay two lines when each is cut.
    t.SetText("first paragraph here\nsecond paragraph here");
    EXPECT_EQ(t.LineCount(), 2);
    // Only lines that fit the height are laid out.
    t.SetParagraphBreak(platform::LineBreak::WordWrap);
    // The extra 0.5 keeps rounding from dropping the second line.
    t.SetContainer(60, line * 2 + 0.5);
    EXPECT_EQ(t.LineCount(), 2);
    EXPECT_NEAR(t.Measure().height, 2 * line, 0.01);
}

TEST(GraphicsPixelOps, PremultiplyRoundTripAndPermute)
{
    uint8_t px[8] = {200, 100, 50, 255, 200, 100, 50, 0};
    platform::PixelView v{px, 2, 1, 8};
    ASSERT_EQ(platform::PremultiplyPixels(v, v), platform::kPixelOk);
    EXPECT_EQ(px[0], 200);
    EXPECT_EQ(px[4], 0);
    // The second pixel has alpha 0, so the operation must cope without dividing by it.
    ASSERT_EQ(platform::UnpremultiplyPixels(v, v), platform::kPixelOk);
    EXPECT_EQ(px[1], 100);
    // Reverses the four bytes, so alpha (255) comes first and red (200) last.
    const uint8_t map[4] = {3, 2, 1, 0};
    ASSERT_EQ(platform::PermutePixels(v, v, map), platform::kPixelOk);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[3], 200);
    platform::PixelView bad{nullptr, 2, 1, 8};
    EXPECT_NE(platform::PremultiplyPixels(bad, v), platform::kPixelOk);
    // Two pixels need 8 bytes a row, not 4.
    platform::PixelView shortRows{px, 2, 1, 4};
    EXPECT_NE(platform::UnpremultiplyPixels(shortRows, shortRows), platform::kPixelOk);
    uint8_t rgb[3] = {1, 2, 3}, out[4];
    // The given 255 goes in front of the colour bytes, making 255, 1, 2, 3.
    ASSERT_EQ(platform::ExpandRGB888({rgb, 1, 1, 3}, {out, 1, 1, 4}, 255, 0), platform::kPixelOk);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[3], 3);
}

} // namespace
