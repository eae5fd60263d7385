// Transcript blocks: words cut from a text, the flowing layout with its
// markers, hit tests, bounds, the action bar's place, content comparison,
// marker glyphs and the painted colours.

#include "app/mainwindow/transcript/transcript_blocks.h"

#include "tests/toolkit/window/paint/bitmap_paint_helper.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Without a measuring context every word is 2 x padding wide: 50 pixels.
LSndTranscriptDlgMetrics Metrics()
{
    // With these values row n spans y = 20n to 20n + 20, and half the gap of 10 puts a marker's
    // centre 5 away from its word. The marker width of 8 then reaches 4 to either side of that
    // centre.
    LSndTranscriptDlgMetrics m;
    m.leftMargin = 10;
    m.lineHeight = 20;
    m.padding = 25;
    m.gap = 10;
    m.markerWidth = 8;
    return m;
}

// Walks the lines in order, so the words come out in reading order whether or not Layout has split
// them over rows. An empty line adds nothing.
std::vector<std::string> Texts(const LSndTranscriptDlgWordBlock& b)
{
    std::vector<std::string> out;
    for (const auto& line : b.Lines())
        for (const auto& w : line.words)
            out.push_back(w.text);
    return out;
}

TEST(TranscriptBlocks, TextIsCutAtSpacesAndControlBytes)
{
    // The blocks are given the address of m, so it is declared before them and outlives them.
    const LSndTranscriptDlgMetrics m = Metrics();
    // In the second case the newline, byte 1 and the space stand together yet give no empty word
    // between b and c: a run of separators cuts once. The space also ends the hex escape, as a c
    // right behind \x01 would be read as another hex digit.
    const struct
    {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"hello world", {"hello", "world"}},
        {"a\tb\n\x01 c", {"a", "b", "c"}},
        {"  leading", {"leading"}},
        {"trailing  ", {"trailing", ""}}, // a trailing run gives one empty word
        {"", {}},
        {"caf\xC3\xA9 ok", {"caf\xC3\xA9", "ok"}}, // bytes above 127 belong to the word
    };
    for (const auto& c : cases) {
        // No Layout is called here: the constructor already cuts the text and makes the words
        // readable through Lines().
        LSndTranscriptDlgWordBlock b(0, 100, c.text, &m, nullptr);
        EXPECT_EQ(Texts(b), c.words) << c.text;
        EXPECT_GE(b.GetLineCount(), 1u) << "an empty text still counts one line: " << c.text;
    }
    // A word keeps at most 259 bytes.
    LSndTranscriptDlgWordBlock longWord(0, 1, std::string(400, 'x').c_str(), &m, nullptr);
    // 400 bytes without a separator give one word, so the 141 bytes beyond the limit are dropped
    // and not carried into a second word.
    ASSERT_EQ(Texts(longWord).size(), 1u);
    EXPECT_EQ(Texts(longWord)[0].size(), 259u);
}

TEST(TranscriptBlocks, WordWidthIsTheMeasuredWidthRoundedUpPlusPadding)
{
    LSndTranscriptDlgMetrics m = Metrics();
    // With padding on both sides a word is its rounded width plus 2 x 3 = 6.
    m.padding = 3;
    LMeasuringPaintContext measure(LFontSpec{{}, 1.0f, kFontSizeSystemMultiple, 1.0f, 0});
    LSndTranscriptDlgWordBlock b(0, 100, "Wide words", &m, &measure);
    ASSERT_EQ(Texts(b).size(), 2u);
    // The box is far larger than the words, so it does not limit the measured width.
    const float box[4] = {0, 0, 1e9f, 1e9f};
    int i = 0;
    for (const char* word : {"Wide", "words"}) {
        float w = 0, h = 0;
        measure.MeasureText(&w, &h, word, box, LDrawTextFormat{0, 1, 0, 0});
        // With a width of 0 the next check would compare 6 with 6 and prove nothing about
        // measuring.
        ASSERT_GT(w, 0) << "the font measures nothing";
        EXPECT_EQ(b.Lines()[0].words[i++].width, int32_t(std::ceil(w)) + 6) << word;
    }
    LSndTranscriptDlgWordBlock trailing(0, 100, "x ", &m, &measure);
    EXPECT_EQ(trailing.Lines()[0].words.back().width, 6) << "the empty word is only its padding";

    // A width cache answers known texts and learns new ones.
    LSndTranscriptDlgWidthCache cache;
    // The planted 10.2 rounds up to 11, so a width of 17 means the cached value was used in place
    // of a measurement.
    cache.widths["Wide"] = 10.2f;
    LSndTranscriptDlgWordBlock cached(0, 100, "Wide words", &m, &measure, &cache);
    EXPECT_EQ(cached.Lines()[0].words[0].width, 11 + 6);
    // This word is not in the cache, so it is measured and must come out as wide as in the block
    // built without a cache.
    EXPECT_EQ(cached.Lines()[0].words[1].width, b.Lines()[0].words[1].width);
    ASSERT_EQ(cache.widths.count("words"), 1u);
}

TEST(TranscriptBlocks, WordsFlowOverRowsWithMarkersInTheHalfGaps)
{
    const LSndTranscriptDlgMetrics m = Metrics();
    // Layout takes the x to start at, the row and the right edge of the page. It returns the x
    // where the next block starts, which is 60 here because the third word ends there.
    LSndTranscriptDlgWordBlock b(1000, 2000, "one two three", &m, nullptr);
    // 10..60, 60..110, then 110 + 50 > 120: a new row at the margin.
    EXPECT_EQ(b.Layout(10, 3, 120), 60);
    // Asserted rather than expected, since Lines()[1] is indexed below.
    ASSERT_EQ(b.GetLineCount(), 2u);
    EXPECT_FALSE(b.StartsOnNewRow());
    EXPECT_EQ(b.Lines()[0].words[0].x, 10);
    EXPECT_EQ(b.Lines()[0].words[1].x, 60);
    EXPECT_EQ(b.Lines()[1].words[0].x, 10);
    // Start marker centred at 10 - 5, end marker at 60 + 5, one line high on their rows.
    EXPECT_FLOAT_EQ(b.startMarker.x1, 1);
    // 5 + 4 = 9, and on the other side 5 - 4 = 1. The end marker's left edge is 65 - 4 = 61.
    EXPECT_FLOAT_EQ(b.startMarker.x2, 9);
    EXPECT_FLOAT_EQ(b.startMarker.y1, 60);
    EXPECT_FLOAT_EQ(b.startMarker.y2, 80);
    EXPECT_FLOAT_EQ(b.endMarker.x1, 61);
    // The start marker sits on row 3, the end marker on row 4 with the last word, so their y
    // differs by one line height.
    EXPECT_FLOAT_EQ(b.endMarker.y1, 80);
    EXPECT_EQ(b.startMarker.time, 1000);
    EXPECT_EQ(b.endMarker.time, 2000);
    const LViewBox bounds = b.GetBounds();
    // The box joins both rows: the right edge 110 comes from the first one, although the second
    // ends at 60. The extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(bounds, (LViewBox{10, 60, 110, 100}));
    // A second layout starts from the gathered words again.
    EXPECT_EQ(b.Layout(10, 0, 1000), 160);
    // Three words of 50 from x = 10 end at 160, within 1000, so the row break made by the first
    // layout is gone.
    EXPECT_EQ(b.GetLineCount(), 1u);
}

TEST(TranscriptBlocks, AWordThatDoesNotFitLeavesAnEmptyFirstLine)
{
    const LSndTranscriptDlgMetrics m = Metrics();
    LSndTranscriptDlgWordBlock b(0, 10, "late", &m, nullptr);
    // 100 + 50 passes 120, so the word moves to the margin of row 1 and ends at 10 + 50 = 60.
    EXPECT_EQ(b.Layout(100, 0, 120), 60);
    EXPECT_TRUE(b.StartsOnNewRow());
    EXPECT_EQ(b.GetLineCount(), 2u) << "the empty first line counts";
    // The empty first line takes no part in the bounds, so y begins at 20 and not at 0.
    EXPECT_EQ(b.GetBounds(), (LViewBox{10, 20, 60, 40}));
    EXPECT_FLOAT_EQ(b.startMarker.y1, 20) << "the markers sit on the row with words";

    // Wider than the page: alone at the margin of its own row, the next word below.
    LSndTranscriptDlgMetrics wide = Metrics();
    wide.padding = 100; // 200 pixels a word
    LSndTranscriptDlgWordBlock big(0, 10, "huge next", &wide, nullptr);
    // A word already at the margin stays there although 10 + 200 passes 120, since another row
    // would give it no more room. The result may therefore lie beyond the right edge.
    EXPECT_EQ(big.Layout(10, 0, 120), 210);
    ASSERT_EQ(big.GetLineCount(), 2u);
    // Unlike the case above, there is no empty first line, because the word began at the margin.
    EXPECT_EQ(big.Lines()[0].words.size(), 1u);
    EXPECT_EQ(big.Lines()[0].words[0].x, 10);
    EXPECT_EQ(big.Lines()[1].words[0].x, 10);
}

TEST(TranscriptBlocks, SilenceTakesTheNextRowFromMarginToMargin)
{
    const LSndTranscriptDlgMetrics m = Metrics();
    LSndTranscriptDlgSilenceBlock s(500, 1500, &m);
    // The block is offered row 2 from x = 70 but leaves the rest of it free and takes row 3, hence
    // the line count of 2 and y from 60 to 80. Returning the right edge leaves no room for a word
    // behind it.
    EXPECT_EQ(s.Layout(70, 2, 120), 120) << "the next block begins on a new row";
    EXPECT_EQ(s.GetLineCount(), 2u);
    EXPECT_TRUE(s.StartsOnNewRow());
    EXPECT_TRUE(s.IsSilence());
    EXPECT_EQ(s.GetBounds(), (LViewBox{10, 60, 120, 80}));
    // These markers are centred on the margins themselves, without the half gap that words have.
    EXPECT_FLOAT_EQ(s.startMarker.CentreX(), 10);
    EXPECT_FLOAT_EQ(s.endMarker.CentreX(), 120);
    EXPECT_FLOAT_EQ(s.startMarker.y1, 60);
    EXPECT_FLOAT_EQ(s.endMarker.y1, 60);
}

TEST(TranscriptBlocks, HitTestsIncludeTheEdges)
{
    const LSndTranscriptDlgMetrics m = Metrics();
    LSndTranscriptDlgWordBlock b(0, 10, "one two three", &m, nullptr);
    b.Layout(10, 0, 120); // row 0: 10..110, row 1: 10..60
    LSndTranscriptDlgSilenceBlock s(10, 20, &m);
    s.Layout(60, 1, 120); // row 2: 10..120
    // The point (61, 30) lies within the bounds of b but right of its second row, so the test goes
    // by row and not by GetBounds. The y of 40 is the lower edge of b and the upper edge of s, and
    // it hits on both.
    const struct
    {
        const LSndTranscriptDlgBlock* block;
        int x, y;
        bool hit;
    } cases[] = {
        {&b, 10, 0, true},   {&b, 110, 20, true}, {&b, 111, 10, false}, {&b, 9, 10, false},
        {&b, 60, 40, true},  {&b, 61, 30, false}, {&s, 10, 40, true},   {&s, 120, 60, true},
        {&s, 121, 50, false}, {&s, 50, 39, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.block->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(TranscriptBlocks, ActionBarSitsAboveTheBlockOrBelowWithoutRoom)
{
    const LSndTranscriptDlgMetrics m = Metrics();
    LSndTranscriptDlgWordBlock b(0, 10, "one", &m, nullptr);
    const LViewBox bar{0, 0, 68, 32};
    float x = 0, y = 0;
    b.Layout(10, 3, 500); // 10..60, rows 60..80
    b.GetActionBarPosition(bar, &x, &y);
    // The bar is centred on the block: the middle of 10..60 is 35, less half the bar's width of
    // 68.
    EXPECT_FLOAT_EQ(x, 35 - 34);
    EXPECT_FLOAT_EQ(y, 60 - 32);
    b.Layout(10, 1, 500); // 20..40: 20 - 32 < 0
    b.GetActionBarPosition(bar, &x, &y);
    // Above the block the bar would start at -12, so it goes to the block's lower edge instead.
    EXPECT_FLOAT_EQ(y, 40);
}

TEST(TranscriptBlocks, SameContentNeedsTheSameKindTimesAndTexts)
{
    const LSndTranscriptDlgMetrics m = Metrics();
    LSndTranscriptDlgWordBlock a(0, 10, "hello world", &m, nullptr);
    // Two spaces cut like one, so the words are equal although the texts differ: the comparison is
    // made on the words.
    LSndTranscriptDlgWordBlock same(0, 10, "hello  world", &m, nullptr);
    LSndTranscriptDlgWordBlock otherText(0, 10, "hello there", &m, nullptr);
    LSndTranscriptDlgWordBlock fewer(0, 10, "hello", &m, nullptr);
    LSndTranscriptDlgWordBlock otherEnd(0, 11, "hello world", &m, nullptr);
    LSndTranscriptDlgSilenceBlock silence(0, 10, &m);
    LSndTranscriptDlgSilenceBlock silence2(0, 10, &m);
    LSndTranscriptDlgSilenceBlock silenceLater(1, 10, &m);
    EXPECT_TRUE(a.HasSameContent(same));
    EXPECT_FALSE(a.HasSameContent(otherText));
    EXPECT_FALSE(a.HasSameContent(fewer));
    EXPECT_FALSE(a.HasSameContent(otherEnd));
    // The times are equal, so the kind alone decides, and it is checked from both sides.
    EXPECT_FALSE(a.HasSameContent(silence));
    EXPECT_FALSE(silence.HasSameContent(a));
    EXPECT_TRUE(silence.HasSameContent(silence2));
    EXPECT_FALSE(silence.HasSameContent(silenceLater));
}

TEST(TranscriptBlocks, SerialsCountEveryBlockInTheProcessAndMarkersStartEmpty)
{
    const LSndTranscriptDlgMetrics m = Metrics();
    // The counter runs on through the whole process and earlier tests have moved it, so the
    // serials are compared with its value at this point and not with fixed numbers.
    const uint32_t before = LSndTranscriptDlgBlock::SerialsIssued();
    LSndTranscriptDlgWordBlock a(0, 10, "", &m, nullptr);
    LSndTranscriptDlgSilenceBlock b(0, 10, &m);
    EXPECT_EQ(a.serial, before);
    EXPECT_EQ(b.serial, before + 1);
    EXPECT_EQ(LSndTranscriptDlgBlock::SerialsIssued(), before + 2);
    // Without words the layout leaves the markers where they were: all zero.
    a.Layout(40, 2, 100);
    EXPECT_EQ(a.startMarker.Box(), (LViewBox{0, 0, 0, 0}));
    EXPECT_EQ(a.endMarker.Box(), (LViewBox{0, 0, 0, 0}));
    EXPECT_EQ(a.GetBounds(), (LViewBox{0, 0, 0, 0}));
    // A fresh marker starts with stateA set and stateB clear.
    EXPECT_TRUE(a.startMarker.stateA);
    EXPECT_FALSE(a.startMarker.stateB);
}

TEST(TranscriptBlocks, MarkerGlyphsFollowHotHoverAndState)
{
    // Being hot is enough for a bar. Hover needs one of the states: stateA gives the bar, stateB
    // the plus, neither gives no glyph, and stateA without hover gives none either.
    const struct
    {
        bool hot, hover, a, b;
        const char* glyph;
    } cases[] = {
        {true, false, false, true, "|"}, {false, true, true, false, "|"}, {false, true, false, true, "+"},
        {false, true, false, false, nullptr}, {false, false, true, false, nullptr},
    };
    for (const auto& c : cases) {
        LSndTranscriptDlgEdgeMarker mk;
        mk.hot = c.hot;
        mk.hover = c.hover;
        mk.stateA = c.a;
        mk.stateB = c.b;
        const char* g = mk.Glyph();
        if (!c.glyph)
            EXPECT_EQ(g, nullptr);
        else
            EXPECT_STREQ(g, c.glyph);
    }
}

TEST(TranscriptBlocks, PaintFillsSelectedAndHoveredLinesAndDragsInGrey)
{
    const LSndTranscriptDlgMetrics m = Metrics();
    LSndTranscriptDlgWordBlock b(0, 10, "one two three", &m, nullptr);
    b.Layout(10, 0, 120);
    const LDrawTextFormat f{0, 1, 0, 3};
    const struct
    {
        bool selected, hovered;
        // When both flags are set the selected colour wins over the hovered one.
        std::array<int, 3> rgb;
    } cases[] = {
        {true, false, {0x41, 0x43, 0x4C}}, {false, true, {0x4D, 0x50, 0x5A}}, {true, true, {0x41, 0x43, 0x4C}}};
    for (const auto& c : cases) {
        // A new bitmap for each case, so that no colour is left over from the one before.
        BitmapPaint bitmap(200, 100);
        b.selected = c.selected;
        b.hovered = c.hovered;
        b.Paint(bitmap.ctx, f);
        // This point is inside the block's bounds but past the end of its second row. Its alpha of
        // 0 shows that the fill follows the rows and not the bounding box.
        const auto px = bitmap.At(100, 30); // row 1 ends at 60: outside
        // The second word starts at x = 60 and its text only after the padding of 25, so x = 61
        // shows pure background.
        const auto in = bitmap.At(61, 1); // inside row 0, left of the text
        EXPECT_EQ((std::array<int, 3>{in[0], in[1], in[2]}), c.rgb);
        EXPECT_EQ(px[3], 0);
    }
    BitmapPaint plain(200, 100);
    b.selected = b.hovered = false;
    b.Paint(plain.ctx, f);
    EXPECT_EQ(plain.AlphaAt(61, 1), 0) << "no background when neither";
    // Dragged text is drawn moved and the colour goes back to white.
    BitmapPaint dragged(200, 100);
    LSndTranscriptDlgWordBlock word(0, 10, "MMMM", &m, nullptr);
    word.Layout(10, 0, 120);
    // A dark colour is set first, so that white afterwards must come from PaintDragged.
    dragged.ctx.textColour = {LRGBColor{0x1000, 0x1000, 0x1000}, 255};
    word.PaintDragged(dragged.ctx, f, 0, 50);
    EXPECT_EQ(dragged.ctx.textColour.rgb.red, 0xFF00);
    // Only opaque pixels of the exact grey are counted, which leaves out the softened edges of the
    // letters. The word lies on row 0, so a shift of 50 brings its row to y = 50..70.
    int grey = 0, elsewhere = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const auto p = dragged.At(x, y);
            if (p[3] == 255 && p[0] == 0xA0 && p[1] == 0xA0 && p[2] == 0xA0)
                y >= 50 ? ++grey : ++elsewhere;
        }
    EXPECT_GT(grey, 0) << "the text in (160, 160, 160), moved down by 50";
    EXPECT_EQ(elsewhere, 0);
}

} // namespace
