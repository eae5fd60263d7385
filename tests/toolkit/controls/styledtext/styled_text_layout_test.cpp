// Styled-text layout: rows and runs from characters measured one by one with
// pango, word wrap, alignment, the relayout threshold and caret hits.

#include "toolkit/controls/styledtext/styled_text_layout.h"

#include "tests/pinned_fonts.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A new fixture, and so a new layout, is made for each test. Expected figures come from measuring
// contexts opened here, not from the layout under test.
class StyledTextLayoutTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { testfonts::PinDejaVu(); }

    // The text in DejaVu Sans at the size (half points).
    void Make(const char* text, int size = 24)
    {
        layout.text.Clear();
        layout.text.SpliceText(0, 0, text, strlen(text));
        layout.text.SetFont(0, "DejaVu Sans");
        layout.text.SetColour(0, LRGBColor{});
        // Each kind gets a change at position 0, so no character is without a style. Font and
        // colour 0 are the table entries set just above; size 24 means 12 points. Alignment and
        // scale are left alone, so a test that calls this twice keeps them.
        for (uint32_t kind = kStyleFont; kind <= kStyleUnderline; ++kind)
            layout.text.AddChange(0, kind, kind == kStyleSize ? uint32_t(size) : 0);
        // Layout keeps its rows while the width stays nearly the same, so new text at an old width
        // needs this mark.
        layout.dirty = true;
    }
    // Width and height of each character measured alone, by a context of our own.
    static std::pair<float, float> Char(const char* c, float points = 12)
    {
        LFontSpec spec;
        snprintf(spec.face, sizeof spec.face, "DejaVu Sans");
        spec.size = points;
        spec.sizeUnit = kFontSizePoints2;
        LMeasuringPaintContext context(spec);
        float w = 0, h = 0;
        // The length is one byte, so this takes ASCII only.
        context.MeasureTextN(&w, &h, c, 1);
        return {w, h};
    }
    // Adds up single characters, as the layout does. Measuring the whole string could give another
    // sum, through kerning.
    static float Width(const char* text)
    {
        float sum = 0;
        for (const char* p = text; *p; ++p) {
            char one[2] = {*p, 0};
            sum += Char(one).first;
        }
        return sum;
    }
    // Ends are exclusive: {0, 4} holds characters 0 to 3.
    std::vector<std::pair<uint32_t, uint32_t>> Runs() const
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const LStyledTextRun& r : layout.runs)
            out.emplace_back(r.start, r.end);
        return out;
    }
    // A row's height is its ascent, while its bottom is built from full character heights, so each
    // is compared with its own measure.
    static float Ascent(float points)
    {
        LFontSpec spec;
        snprintf(spec.face, sizeof spec.face, "DejaVu Sans");
        spec.size = points;
        spec.sizeUnit = kFontSizePoints2;
        LMeasuringPaintContext context(spec);
        return float(context.font.font->GetMetrics().ascent);
    }

    LStyledTextLayout layout;
};

using RunList = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(StyledTextLayoutTest, EachWordWithItsTrailingSpacesIsARun)
{
    Make("one two  three");
    layout.Layout(1000, 30);
    // The space at 3 ends the first run, and the spaces at 7 and 8 both stay in the second, so the
    // runs leave no gap from 0 to 14.
    EXPECT_EQ(Runs(), (RunList{{0, 4}, {4, 9}, {9, 14}}))
        << "two spaces make one word start, after the second";
    ASSERT_EQ(layout.rows.Count(), 1u);
    EXPECT_FLOAT_EQ(layout.rows[0].width, Width("one two  three"));
    EXPECT_FLOAT_EQ(layout.runs[1].x, Width("one "));
    EXPECT_FLOAT_EQ(layout.rows[0].height, Ascent(12));
}

TEST_F(StyledTextLayoutTest, ARowBreaksAtTheLastWordStart)
{
    Make("aaa bbb");
    // Room for "aaa b" and half of the next b: the character at 5 overflows, and the break goes
    // back to the word start at 4.
    float w = Width("aaa b") + Char("b").first * 0.5f;
    layout.Layout(w, 100);
    ASSERT_EQ(layout.rows.Count(), 2u);
    EXPECT_EQ(Runs(), (RunList{{0, 4}, {4, 7}}));
    // The trailing space stays on the row it ends and counts in its width.
    EXPECT_FLOAT_EQ(layout.rows[0].width, Width("aaa "));
    EXPECT_EQ(layout.runs[1].x, 0.0f);
    EXPECT_EQ(layout.runs[1].row, 1u);
    EXPECT_FLOAT_EQ(layout.runs[1].y, layout.rows[0].bottom);
    EXPECT_FLOAT_EQ(layout.rows[1].width, Width("bbb"));

    // Two spaces: the word starts after the second one.
    Make("aa  bb");
    layout.Layout(Width("aa  b") + 0.5f, 100);
    EXPECT_EQ(Runs(), (RunList{{0, 4}, {4, 6}}));
    EXPECT_EQ(layout.runs[1].row, 1u);
}

TEST_F(StyledTextLayoutTest, AWordWiderThanTheRowBreaksBetweenCharacters)
{
    Make("abcdef");
    // The c does not fit and there is no word start to go back to, so the row ends right before
    // it, at 2.
    layout.Layout(Width("ab") + Char("c").first * 0.5f, 100);
    EXPECT_EQ(Runs(), (RunList{{0, 2}, {2, 4}, {4, 6}}));
    EXPECT_EQ(layout.rows.Count(), 3u);

    // Narrower than any character: each row still takes its first one.
    layout.Layout(1, 100);
    EXPECT_EQ(Runs(), (RunList{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}));
    // Each row holds one run here, so one index serves both lists.
    for (uint64_t i = 1; i < layout.rows.Count(); ++i)
        EXPECT_FLOAT_EQ(layout.runs[i].y, layout.rows[i - 1].bottom);
}

TEST_F(StyledTextLayoutTest, ALineFeedEndsItsRowAndCountsHalfItsHeight)
{
    Make("a\n");
    layout.Layout(1000, 100);
    ASSERT_EQ(layout.rows.Count(), 2u) << "the empty last line has a row";
    // The line feed at 1 belongs to no run. The empty run {2, 2} holds the position at the end of
    // the text.
    EXPECT_EQ(Runs(), (RunList{{0, 1}, {2, 2}}));
    float expected = std::max(Char("a").second, Char("\n").second * 0.5f);
    EXPECT_FLOAT_EQ(layout.rows[0].bottom, expected);
    EXPECT_FLOAT_EQ(layout.rows[1].bottom, 2 * expected);
    EXPECT_FLOAT_EQ(layout.runs[1].y, layout.rows[0].bottom);

    Make("a\nb");
    layout.Layout(1000, 100);
    EXPECT_EQ(Runs(), (RunList{{0, 1}, {2, 3}}));
    EXPECT_EQ(layout.rows.Count(), 2u);
}

TEST_F(StyledTextLayoutTest, AlignmentOffsets)
{
    Make("ab");
    layout.horizontal = 1;
    layout.vertical = 1;
    layout.Layout(100, 30);
    float w = Width("ab");
    EXPECT_FLOAT_EQ(layout.rows[0].xOffset, (100 - w) / 2);
    // The middle of the text goes to the middle of the box: half of 30 less half the text's
    // height.
    EXPECT_FLOAT_EQ(layout.verticalOffset, 15 - layout.rows[0].bottom / 2);
    layout.horizontal = 2;
    layout.vertical = 2;
    // The width is still 100, so without the mark the rows would keep their centred offsets.
    layout.dirty = true;
    layout.Layout(100, 30);
    EXPECT_FLOAT_EQ(layout.rows[0].xOffset, 100 - w);
    EXPECT_FLOAT_EQ(layout.verticalOffset, 30 - layout.rows[0].bottom);

    // The figures of a row 40 wide and 20 high.
    layout.horizontal = 1;
    layout.vertical = 1;
    // GetVerticalOffset works from the rows as they stand, so writing the bottom is enough: 30 / 2
    // - 20 / 2 = 5.
    layout.rows[0].bottom = 20;
    EXPECT_FLOAT_EQ(layout.GetVerticalOffset(30), 5);

    // Empty text: one row at the alignment's edge, as high as the font.
    Make("");
    layout.horizontal = 1;
    layout.Layout(100, 30);
    ASSERT_EQ(layout.rows.Count(), 1u);
    EXPECT_EQ(layout.rows[0].xOffset, 50);
    EXPECT_FLOAT_EQ(layout.rows[0].height, Ascent(12));
    // A caret x of -1 is no valid result here, so a call that writes nothing fails the check
    // below.
    float x = -1, y = -1;
    layout.GetCaretPoint(0, &x, &y);
    EXPECT_EQ(x, 50);
}

TEST_F(StyledTextLayoutTest, RelayoutOnlyWhenDirtyOrTheWidthMovedAnEighthOfTheScale)
{
    Make("aaa bbb");
    float full = Width("aaa bbb");
    layout.Layout(full, 30);
    ASSERT_EQ(layout.rows.Count(), 1u);
    layout.Layout(full - 0.1f, 30);
    EXPECT_EQ(layout.rows.Count(), 1u) << "a move below 0.125 keeps the old layout";
    // The move is counted from the width last laid out, not the one last asked for: 0.125 from
    // full, though only 0.025 from the call before. Exactly 0.125 is enough to lay out again.
    layout.Layout(full - 0.125f, 30);
    EXPECT_EQ(layout.rows.Count(), 2u);

    layout.scale = 2;
    layout.dirty = true;
    layout.Layout(2 * full, 30);
    ASSERT_EQ(layout.rows.Count(), 1u);
    // At scale 2 the threshold is 0.25, so a move of 0.2 is ignored although the text no longer
    // fits.
    layout.Layout(2 * full - 0.2f, 30);
    EXPECT_EQ(layout.rows.Count(), 1u) << "the threshold grows with the scale";
    layout.dirty = true;
    layout.Layout(2 * full - 0.2f, 30);
    EXPECT_EQ(layout.rows.Count(), 2u);
}

TEST_F(StyledTextLayoutTest, SeventyPercentIntoACharacterPutsTheCaretAfterIt)
{
    Make("ab");
    layout.Layout(1000, 30);
    float wa = Char("a").first, wb = Char("b").first;
    const LStyledTextRun* run = &layout.runs[0];
    // The limit itself already counts as after. It is taken within the character under x, so for
    // the b the width of the a comes off first.
    EXPECT_EQ(layout.CharIndexAtX(run, 0.70f * wa), 1u);
    EXPECT_EQ(layout.CharIndexAtX(run, 0.69f * wa), 0u);
    EXPECT_EQ(layout.CharIndexAtX(run, wa + 0.70f * wb), 2u);
    EXPECT_EQ(layout.CharIndexAtX(run, wa + 0.69f * wb), 1u);
    EXPECT_EQ(layout.CharIndexAtX(run, -5), 0u);
    // No run gives no position, rather than 0, which is a real one.
    EXPECT_EQ(layout.CharIndexAtX(nullptr, 3), kStyledTextNone);
    float x = 0, y = 0;
    layout.GetCaretPoint(1, &x, &y);
    EXPECT_FLOAT_EQ(x, wa);
    // The caret's y is the bottom of its row, not the top.
    EXPECT_FLOAT_EQ(y, layout.rows[0].bottom);
}

TEST_F(StyledTextLayoutTest, RowsNeverOverlapWhenTheSizeChangesAtABreak)
{
    Make("aaa");
    layout.text.AddChange(2, kStyleSize, 72); // 36 points from the third letter
    // The 36-point letter cannot fit in the 1 left over, so it opens the second row.
    layout.Layout(Width("aa") + 1, 100);
    ASSERT_EQ(layout.rows.Count(), 2u);
    EXPECT_FLOAT_EQ(layout.rows[0].height, Ascent(12)) << "the new size does not enlarge the ending row";
    EXPECT_FLOAT_EQ(layout.rows[0].bottom, Char("a").second);
    EXPECT_FLOAT_EQ(layout.rows[1].height, Ascent(36));
    EXPECT_GE(layout.runs[1].y, layout.rows[0].bottom);
    EXPECT_FLOAT_EQ(layout.rows[1].bottom, layout.rows[0].bottom + Char("a", 36).second);
    EXPECT_EQ(Runs(), (RunList{{0, 2}, {2, 3}}));
}

TEST_F(StyledTextLayoutTest, RunsAndVerticalMoves)
{
    Make("aaa bbb");
    layout.Layout(Width("aaa b"), 100);
    ASSERT_EQ(layout.rows.Count(), 2u);
    // At a run boundary the run that starts there holds the position.
    EXPECT_EQ(layout.FindRun(4)->start, 4u);
    // No run starts at the end of the text, so the last run holds that position. One further there
    // is none.
    EXPECT_EQ(layout.FindRun(7)->start, 4u);
    EXPECT_EQ(layout.FindRun(8), nullptr);
    float x = 0, y = 0;
    layout.GetCaretPoint(5, &x, &y);
    // True moves up, false down. The caret's x is carried to the other row and put through the 70
    // percent rule: one b reaches past 70 percent of one a, so the caret lands after the first a.
    EXPECT_EQ(layout.VerticalMove(5, true, x), 1u);
    EXPECT_EQ(layout.VerticalMove(1, false, Width("a")), 5u);
    // An x of 0 would fit position 0, so the 1 shows that the caret stays where it was.
    EXPECT_EQ(layout.VerticalMove(1, true, 0), 1u) << "nothing above the first row";
    EXPECT_EQ(layout.VerticalMove(6, false, 0), 6u);
}

} // namespace
