/*
 * Checks how text is measured and drawn, using a bare measuring context for sizes and a small
 * bitmap canvas for ink. Measuring tests compare one result with another, often against the line
 * height that a zero-character measurement gives, so they depend little on a font's exact sizes.
 * Drawing tests render into the bitmap, read back the bounding box of the visible pixels and hold
 * it against the box the text was given. One test measures on a second thread, and the last writes
 * a picture to disk.
 */
#include "toolkit/window/paint/text_manager.h"

#include "pinned_fonts.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "tests/toolkit/window/paint/bitmap_paint_helper.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

// A bitmap with a 12-point font selected.
struct TextCanvas : BitmapPaint
{
    // The base comes first because it supplies the context that the font is then selected into; a
    // test can measure or draw as soon as the canvas exists.
    TextCanvas(int w, int h) : BitmapPaint(w, h)
    {
        LFontSpec spec;
        spec.size = 12;
        ctx.SelectFont(spec);
    }
    // Bounding box of pixels with alpha above 64: left, top, right (exclusive), bottom (exclusive).
    std::array<int, 4> Ink() const
    {
        // Starts inside out, so the first inked pixel replaces all four values. With no ink the
        // right edge stays -1, which is why tests take a right edge of at least 0 as proof that
        // something was drawn.
        std::array<int, 4> b{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t p[4];
                canvas->ReadPixel(x, y, p);
                if (p[3] > 64) {
                    // A single pixel at (3, 5) gives 3, 5, 4, 6, so right minus left is the width
                    // of the ink.
                    b[0] = std::min(b[0], x), b[1] = std::min(b[1], y);
                    b[2] = std::max(b[2], x + 1), b[3] = std::max(b[3], y + 1);
                }
            }
        return b;
    }
    // Needed between two drawings on one canvas, as Ink would otherwise return the box around
    // both.
    void Clear() { canvas->ClearRect({0, 0, double(width), double(height)}); }
};

LGuiSolidBrush Black()
{
    return LGuiSolidBrush({LRGBColor::FromBytes(0, 0, 0), 255});
}

TEST(PaintTextMeasure, EmptyTextsMeasureZeroAndNEqualsZeroGivesOneLineHeight)
{
    LFontSpec spec;
    spec.size = 12;
    LMeasuringPaintContext m(spec);
    // Starting at -1 shows that the zeros expected below were written by the call.
    float w = -1, h = -1;
    const float box[4] = {0, 0, 100, 100};
    m.MeasureText(&w, &h, "", box, m.defaultFormat);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    m.MeasureText(&w, &h, nullptr, box, m.defaultFormat);
    EXPECT_EQ(h, 0);

    float aw, ah;
    m.MeasureTextN(&aw, &ah, "A", 1);
    EXPECT_GT(aw, 5);
    float zw, zh;
    // Zero characters have no width but keep the height of a line. Later tests use this call to
    // learn that height.
    m.MeasureTextN(&zw, &zh, "whatever", 0);
    EXPECT_EQ(zw, 0);
    EXPECT_FLOAT_EQ(zh, ah);
    EXPECT_NEAR(zh, m.font.font->GetMetrics().lineHeight, 0.01);
}

TEST(PaintTextMeasure, CountsUtf8CharactersNotBytes)
{
    LFontSpec spec;
    spec.size = 12;
    LMeasuringPaintContext m(spec);
    float w1, h1, w2, h2;
    // The two characters take four bytes, so counting bytes would stop after the first one. The
    // next call asks for 10 characters of a text that has 2: a count past the end measures what is
    // there.
    m.MeasureTextN(&w1, &h1, "\xC3\xA9\xC3\xA9xyz", 2); // "éé"
    m.MeasureTextN(&w2, &h2, "\xC3\xA9\xC3\xA9", 10);
    EXPECT_GT(w1, 0);
    EXPECT_FLOAT_EQ(w1, w2);
    const char16_t wide[] = u"\u00e9\u00e9xyz";
    EXPECT_FLOAT_EQ(m.MeasureTextWidthW(wide, 2), w1);
    EXPECT_EQ(m.MeasureTextWidthW(wide, 0), 0);
}

TEST(PaintTextMeasure, BadBytesShowAsReplacementCharactersNotACut)
{
    LFontSpec spec;
    spec.size = 12;
    LMeasuringPaintContext m(spec);
    // A box of no size sets no bound, so the widths compared below are those of the whole texts.
    const float box[4] = {0, 0, 0, 0};
    auto width = [&](const char* text) {
        float w, h;
        m.MeasureText(&w, &h, text, box, {0, 0, 0, 0, 0, true, 0});
        return w;
    };
    // A file name with a Latin-1 byte in it measures as the name with U+FFFD there.
    EXPECT_FLOAT_EQ(width("take\xe9 two.wav"), width("take\xef\xbf\xbd two.wav"));
    // The text after the bad byte has to count too: 20 units beyond "take" rules out a measurement
    // that ended at that byte.
    EXPECT_GT(width("take\xe9 two.wav"), width("take") + 20);
    // Two bad bytes become two replacement characters, not one for the pair.
    EXPECT_FLOAT_EQ(width("\xff\xfe"), width("\xef\xbf\xbd\xef\xbf\xbd"));
}

TEST(PaintTextMeasure, ZeroWidthBoxIsUnboundedAndWrapGrowsHeight)
{
    LFontSpec spec;
    spec.size = 12;
    LMeasuringPaintContext m(spec);
    const char* text = "several words that need more than fifty units";
    // Wrapping is on, so the single line expected for the boxes without width comes from the
    // missing bound and not from the format.
    LDrawTextFormat wrap{0, 0, 1, 2, 0, true, 0};
    float w0, h0, wn, hn;
    const float zeroWidth[4] = {0, 0, 0, 100};
    const float none[4] = {0, 0, 0, 0};
    m.MeasureText(&w0, &h0, text, zeroWidth, wrap);
    m.MeasureText(&wn, &hn, text, none, wrap);
    EXPECT_FLOAT_EQ(w0, wn);
    EXPECT_FLOAT_EQ(h0, hn);
    float lw, lh;
    m.MeasureTextN(&lw, &lh, "A", 0);
    EXPECT_NEAR(h0, lh, 0.01); // one line

    int tall = m.TextHeightForWidth(text, 50);
    // At 50 units the text needs at least four lines. At 10000 it fits on one, and the result is
    // the line height rounded up to a whole number.
    EXPECT_GE(tall, int(4 * lh));
    EXPECT_EQ(m.TextHeightForWidth(text, 10000), int(std::ceil(lh)));
    // A trailing line feed adds a line.
    float fw, fh;
    const float big[4] = {0, 0, 500, 500};
    m.MeasureText(&fw, &fh, "line\n", big, wrap);
    EXPECT_NEAR(fh, 2 * lh, 0.01);
}

TEST(PaintTextMeasure, TruncatedLastLineStopsAtContainerHeight)
{
    LFontSpec spec;
    spec.size = 12;
    LMeasuringPaintContext m(spec);
    float lw, lh;
    m.MeasureTextN(&lw, &lh, "A", 0);
    const char* text = "one two three four five six seven eight nine ten eleven twelve";
    // Two lines fit with one unit to spare. The text needs more lines than that at 60 units wide,
    // so the measured height has to stop at the second.
    const float box[4] = {0, 0, 60, float(2 * lh + 1)};
    float w, h;
    m.MeasureText(&w, &h, text, box, {0, 0, 1, 3, 0, true, 0});
    EXPECT_NEAR(h, 2 * lh, 0.01);
    EXPECT_LE(w, 60);
}

TEST(PaintTextDraw, WrappingAndClippingTheLastLineDiffer)
{
    // Room for one line 80 units wide: wrapping breaks after "aa"; clipping
    // (mode 0) runs the line on and cuts it at the box edge.
    TextCanvas t(120, 40);
    float lw, lh;
    t.ctx.MeasureTextN(&lw, &lh, "A", 0);
    const float box[4] = {0, 0, 80, lh + 1};
    const char* text = "aa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
    struct Case
    {
        int mode;
        bool reachesEdge;
    } cases[] = {{2, false}, {1, false}, {0, true}};
    for (const Case& c : cases) {
        const int format[4] = {0, 0, 1, c.mode};
        t.Clear();
        t.ctx.DrawTextInRect(text, box, format, Black());
        auto ink = t.Ink();
        // Comes before the upper bounds because an empty drawing leaves -1, which would pass them.
        ASSERT_GE(ink[2], 0) << c.mode;
        EXPECT_LE(ink[3], int(lh) + 1) << "one line only, mode " << c.mode;
        EXPECT_LE(ink[2], 80) << c.mode;
        // A clipped run may end in a gap between letters, so its ink can stop up to 4 units short
        // of 80, while its measured width is exactly that of the box. A wrapped line holds just
        // "aa" and stays under 40 both ways.
        if (c.reachesEdge)
            EXPECT_GE(ink[2], 76) << c.mode;
        else
            EXPECT_LT(ink[2], 40) << c.mode;
        float w, h;
        t.ctx.MeasureText(&w, &h, text, box, {0, 0, 1, c.mode, 0, true, 0});
        EXPECT_NEAR(h, lh, 0.01) << c.mode;
        if (c.reachesEdge)
            EXPECT_FLOAT_EQ(w, 80) << c.mode;
        else
            EXPECT_LT(w, 40) << c.mode;
    }
}

TEST(PaintTextDraw, HorizontalAlignmentPlacesInk)
{
    TextCanvas t(120, 24);
    int left, right, centre;
    const int fmt[3][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}};
    const float box[4] = {10, 2, 110, 22};
    // Follows the order of the formats, left, centre, right, so widths[1] belongs to the centred
    // text and widths[2] to the right-aligned one.
    int* out[3] = {&left, &centre, &right};
    int widths[3];
    for (int i = 0; i < 3; ++i) {
        t.Clear();
        t.ctx.DrawTextInRect("HH", box, fmt[i], Black());
        auto ink = t.Ink();
        ASSERT_GE(ink[2], 0);
        *out[i] = ink[0];
        widths[i] = ink[2] - ink[0];
    }
    // The box runs from 10 to 110 with its middle at 60. The tolerance of 2 leaves room for the
    // blank margin beside a letter and for whole-pixel ink edges.
    EXPECT_NEAR(left, 11, 2);
    EXPECT_NEAR(right + widths[2], 110, 2);
    EXPECT_NEAR(centre + widths[1] / 2.0, 60, 2);
}

TEST(PaintTextDraw, VerticalCentringOffsetsByHalfTheSpareHeight)
{
    TextCanvas t(60, 60);
    float w, h;
    const float box[4] = {0, 10, 60, 40};
    t.ctx.MeasureText(&w, &h, "X", box, {0, 0, 0, 0, 0, true, 0});
    const int top[4] = {0, 0, 0, 0}, centre[4] = {0, 1, 0, 0}, bottom[4] = {0, 2, 0, 0};
    t.ctx.DrawTextInRect("X", box, top, Black());
    int topInk = t.Ink()[1];
    t.Clear();
    t.ctx.DrawTextInRect("X", box, centre, Black());
    int centreInk = t.Ink()[1];
    t.Clear();
    t.ctx.DrawTextInRect("X", box, bottom, Black());
    int bottomInk = t.Ink()[1];
    // Comparing with the top-aligned ink cancels the gap between the line's top and the letter.
    // The box is 30 high: a line of 14 would move down by 8 when centred and by 16 at the bottom.
    EXPECT_NEAR(centreInk - topInk, (30 - h) / 2, 1.0);
    EXPECT_NEAR(bottomInk - topInk, 30 - h, 1.0);
}

TEST(PaintTextDraw, EllipsisKeepsTextInsideTheBox)
{
    TextCanvas t(200, 24);
    const char* text = "abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz";
    const float box[4] = {0, 0, 80, 20};
    const int ellipsis[4] = {0, 0, 0, 3}, clip[4] = {0, 0, 0, 1};
    t.ctx.DrawTextInRect(text, box, ellipsis, Black());
    auto withEllipsis = t.Ink();
    EXPECT_LE(withEllipsis[2], 80);
    // Copied before Clear wipes the first drawing.
    std::vector<uint8_t> ellipsed = t.pixels;
    t.Clear();
    t.ctx.DrawTextInRect(text, box, clip, Black());
    auto clipped = t.Ink();
    EXPECT_LE(clipped[2], 80);
    t.canvas->Flush();
    EXPECT_NE(t.pixels, ellipsed); // the tail differs: "..." versus cut letters
    float w, h;
    t.ctx.MeasureText(&w, &h, text, box, {0, 0, 0, 3, 0, true, 0});
    EXPECT_LE(w, 80);
    // A width above 50 shows that the text was shortened near the edge, not reduced to the dots
    // alone.
    EXPECT_GT(w, 50);
}

TEST(PaintTextDraw, OutlinedTextSettingsPersistOnlyWithWidth)
{
    TextCanvas t(100, 30);
    const float box[4] = {0, 0, 100, 30};
    const int fmt[4] = {0, 0, 0, 0};
    LGuiSolidBrush red({LRGBColor::FromBytes(255, 0, 0), 255});
    // The first brush is for the outline and the second for the letters. With a width of 0 the
    // outline stays off and the stored width is 1.5, not 0.
    t.ctx.DrawOutlinedText("Hi", box, fmt, red, Black(), 0);
    EXPECT_FALSE(t.ctx.outlineText);
    EXPECT_FLOAT_EQ(t.ctx.outlineWidth, 1.5f);
    EXPECT_EQ(t.ctx.textColour.rgb.Red8(), 0);
    t.ctx.DrawOutlinedText("Hi", box, fmt, red, Black(), 2);
    EXPECT_TRUE(t.ctx.outlineText);
    EXPECT_FLOAT_EQ(t.ctx.outlineWidth, 2);
    EXPECT_EQ(t.ctx.outlineColour.rgb.Red8(), 255);
}

TEST(PaintTextDraw, EmptyTextAndEmptyBoxDrawNothing)
{
    TextCanvas t(50, 20);
    // The last four numbers are the box, here without width. Measuring treats such a box as
    // unbounded, but drawing treats it as empty.
    t.ctx.DrawText("text", 0, 0, 0, 0, true, 0, 0, 0, 20);
    t.ctx.DrawText("", 0, 0, 0, 0, true, 0, 0, 50, 20);
    const float box[4] = {0, 0, 50, 0};
    const int fmt[4] = {0, 0, 0, 0};
    t.ctx.DrawTextW(u"text", box, fmt);
    // One check covers the three draws above, since ink from any of them would move the right edge
    // off -1.
    EXPECT_EQ(t.Ink()[2], -1);
    // The same call with a real box does leave ink, so the blank result above is due to the box.
    const float ok[4] = {0, 0, 50, 20};
    t.ctx.DrawTextW(u"text", ok, fmt);
    EXPECT_GT(t.Ink()[2], 10);
}

TEST(PaintTextThreads, OtherThreadsLeaveTheSharedObjectAlone)
{
    LFontSpec spec;
    spec.size = 12;
    LMeasuringPaintContext main(spec);
    float mw, mh;
    main.MeasureTextN(&mw, &mh, "main thread", 11);
    auto& shared = LCocoaTextManagerImpl::SharedTextManager();
    EXPECT_EQ(shared.Text(), "main thread");
    float tw = 0, th = 0;
    std::thread worker([&] {
        LMeasuringPaintContext own(spec);
        // The worker measures the same words with a context of its own, so both threads must get
        // equal sizes.
        own.MeasureTextN(&tw, &th, "main thread", 11);
    });
    worker.join();
    EXPECT_FLOAT_EQ(tw, mw);
    EXPECT_FLOAT_EQ(th, mh);
    EXPECT_EQ(shared.Text(), "main thread");
    // The text alone could not tell the threads apart, as both measured the same string. The
    // pointer shows that the shared object still belongs to this thread's context.
    EXPECT_EQ(shared.PaintData(), &main);
}

TEST(PaintTextDraw, Snapshot)
{
    TextCanvas t(240, 110);
    // The background goes down first, as it would cover text drawn earlier.
    t.ctx.FillRectRGBA(0xff00, 0xff00, 0xff00, 255, 0, 0, 240, 110);
    LGuiSolidBrush blue({LRGBColor::FromBytes(20, 40, 160), 255});
    const int left[4] = {0, 0, 0, 0}, centre[4] = {1, 1, 0, 0}, right[4] = {2, 0, 0, 0},
              ell[4] = {0, 0, 0, 3}, wrap[4] = {0, 0, 1, 2};
    const float b1[4] = {5, 2, 235, 20}, b2[4] = {5, 22, 235, 42}, b3[4] = {5, 44, 100, 60},
                b4[4] = {120, 44, 235, 108};
    t.ctx.DrawTextInRect("left", b1, left, Black());
    t.ctx.DrawTextInRect("right", b1, right, blue);
    // Draws the edge of the box b2, so that the centring can be judged by eye in the picture.
    t.ctx.StrokeRect(5, 22, 235, 42, blue, nullptr);
    t.ctx.DrawTextInRect("centred in the box", b2, centre, Black());
    t.ctx.DrawTextInRect("an ellipsis cuts this long line", b3, ell, Black());
    t.ctx.DrawTextInRect("word wrapping runs this text over several lines", b4, wrap, Black());
    LGuiSolidBrush red({LRGBColor::FromBytes(220, 0, 0), 255});
    LFontSpec big;
    big.size = 22;
    big.style = kFontStyleBold;
    t.ctx.SelectFont(big);
    const float b5[4] = {5, 70, 115, 105};
    t.ctx.DrawOutlinedText("Outline", b5, left, red, LGuiSolidBrush({LRGBColor::FromBytes(255, 230, 0), 255}),
                           8);
    // No pixels are compared here: the test passes once the raster exists and the file is written.
    auto raster = t.canvas->MakeRaster();
    ASSERT_TRUE(raster);
    EXPECT_TRUE(platform::WritePng(*raster, testfonts::SnapshotPath("paint_text.png")));
}

} // namespace
