/*
 * Tests the status bar through its parts, its painter and the controls placed inside it. SetParts
 * turns right edges into part widths, and those widths then decide where text is drawn, which part
 * a pointer position hits and how much room an embedded progress bar, slider or icon gets.
 * Painting goes into memory images whose pixels are examined, while mouse methods are called
 * directly and their commands are recorded by the window. Each test calls Open first, since the
 * bar needs a live window with known character sizes.
 */
#include "platform/graphics/colour.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/menus/status_bar.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/transfer/image_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using Bgra = std::array<int, 4>;

// A 16 x 16 opaque icon.
LGuiIcon SquareIcon()
{
    LImageBuffer pixels;
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = f.height = 16;
    EXPECT_TRUE(pixels.Create(f));
    // Fills all 16 rows, including any padding at their ends, so that each pixel is white with
    // full alpha.
    std::fill(pixels.PrepareAndGetPixels(), pixels.PrepareAndGetPixels() + 16 * pixels.format.rowStride, 0xFF);
    LGuiIcon icon;
    icon.image.SetFromImageBuffer(pixels, true);
    icon.width = 16;
    return icon;
}

// Logs the commands sent by clicks on the bar and does not pass them on to the base class.
struct CommandWindow : LLayoutWindow
{
    std::vector<int> commands;
    void OnCommand(int command, int) override { commands.push_back(command); }
    ~CommandWindow() override
    {
        if (IsAlive())
            DestroyWindow();
    }
};

class StatusBarPainterTest : public ToolkitUi
{
protected:
    // Called by each test instead of from SetUp, so a test can choose the window size or open a
    // second window after destroying the first.
    void Open(int width = 600, int height = 400)
    {
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, width, height, platform::kStyleTitled | platform::kStyleResizable,
                                                  false, nullptr));
        // Fixed character sizes make the margins exact: 1.25 * 8 gives the 10 pixels used in the
        // layout tests.
        w.charWidthPixels = 8;
        w.charHeightPixels = 17;
        bar.Create(w.view.get());
        ASSERT_NE(bar.BarView(), nullptr);
    }
    void TearDown() override
    {
        bar.Destroy();
        if (w.IsAlive())
            w.DestroyWindow();
        ToolkitUi::TearDown();
    }

    // Paints the bar into a fresh buffer with the repaint area starting at x.
    void PaintInto(LImageBuffer& buffer, int fromX)
    {
        LImageFormat f;
        f.pixelFormat = kPixelFormatBGRA32;
        f.width = bar.Painter().width;
        f.height = bar.Painter().height;
        ASSERT_TRUE(buffer.Create(f));
        LImageBufferDirectPaintContext paint(&buffer);
        // Limits the repaint to the columns from fromX on. With fromX 300 and a bar 600 wide the
        // area is 300 wide, and the columns to its left keep the alpha of 0 they had before.
        paint.area = {double(fromX), 0, double(f.width - fromX), double(f.height)};
        bar.Painter().Paint(paint);
    }
    static Bgra At(const LImageBuffer& b, int x, int y)
    {
        const uint8_t* p = b.Pixels() + y * b.format.rowStride + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // The leftmost column in [x0, x1) holding a pixel other than the fill.
    static int FirstInk(const LImageBuffer& b, int x0, int x1, Bgra fill)
    {
        // Columns are the outer loop, so the first hit is the leftmost. Row 0 is skipped because
        // the top line there differs from the fill, and -1 means no ink.
        for (int x = x0; x < x1; ++x)
            for (int y = 1; y < int(b.format.height); ++y)
                if (At(b, x, y) != fill)
                    return x;
        return -1;
    }

    CommandWindow w;
    LStatusBar bar;
};

TEST_F(StatusBarPainterTest, PartWidthsComeFromRightEdgesAndLookupRunsByThem)
{
    Open();
    struct Case
    {
        std::vector<int> edges, widths;
    } cases[] = {
        {{100, 250, -1}, {100, 150, 350}},
        {{100, 80}, {100, 0}},
        {{-1, 300}, {600, 0}},
    };
    // In a 600-pixel window -1 gives the last part 600 - 250 = 350. An edge left of the one before
    // it, 80 after 100, gives width 0 and not -20. A leading -1 takes the whole width and leaves
    // nothing for the part after it.
    for (const Case& c : cases) {
        bar.SetParts(int(c.edges.size()), c.edges.data());
        ASSERT_EQ(bar.PartCount(), int(c.widths.size()));
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ(bar.PartWidth(int(i)), c.widths[i]) << i;
    }

    const int edges[] = {100, 250, -1};
    bar.SetParts(3, edges);
    struct Hit
    {
        int x, part;
    } hits[] = {{0, 0}, {99, 0}, {100, 1}, {249, 1}, {250, 2}, {599, 2}, {600, -1}, {5000, -1}};
    // A right edge belongs to the next part: 99 is in part 0 and 100 in part 1. From 600 on there
    // is no part, and the answer is -1.
    for (const Hit& h : hits)
        EXPECT_EQ(bar.PartAt(h.x), h.part) << h.x;

    // The edges are kept: a wider window gives the last part the new room.
    LWindow::SetClientSize(&w, 800, 400, false);
    int cw = 800, ch = 400;
    LStatusBar::PositionInWindow(w.view.get(), &cw, &ch);
    // The last edge is still -1, so the part becomes 800 - 250 = 550 wide without another
    // SetParts.
    EXPECT_EQ(bar.PartWidth(2), 550);
}

TEST_F(StatusBarPainterTest, PartTextRaisesTheCountAndStaysInsideEightParts)
{
    Open();
    const int edges[] = {100, -1};
    bar.SetParts(2, edges);
    // Writing to a part beyond the current two raises the count to index + 1, here 6.
    bar.SetPartText("five", 5);
    EXPECT_EQ(bar.PartCount(), 6);
    EXPECT_STREQ(bar.GetText(5), "five");
    // Valid indexes are 0 to 7; both 8 and -1 are ignored and leave the count alone.
    bar.SetPartText("eight", 8);
    bar.SetPartText("minus", -1);
    EXPECT_EQ(bar.PartCount(), 6);
    bar.SetPartText(std::string(300, 'x').c_str(), 7);
    EXPECT_EQ(bar.PartCount(), 8);
    // Long text is cut to its first 259 characters.
    EXPECT_EQ(std::string(bar.GetText(7)), std::string(259, 'x'));
    // A null text clears the part; GetText still returns a string.
    bar.SetPartText(nullptr, 1);
    EXPECT_STREQ(bar.GetText(1), "");
}

TEST_F(StatusBarPainterTest, ClicksSendThePartCommandAndTheIconCommand)
{
    Open();
    const int edges[] = {100, 250, -1};
    bar.SetParts(3, edges);
    bar.Part(0)->command = 41;
    // Part 1: no command, no icon.
    LGuiIcon icon = SquareIcon();
    // The icon sends command 77 and starts at x = 400, inside the third part.
    bar.SetPartIcon(2, icon, 77, 400, bar.BarView());
    bar.Part(2)->command = 43;

    struct Case
    {
        int x;
        std::vector<int> commands;
    } cases[] = {
        {10, {41}},       {150, {}},    {399, {43}}, {400, {43, 77}}, {410, {43, 77}},
        {415, {43, 77}}, {416, {43}}, {600, {}},
    };
    // The icon covers 400 to 415. A click there sends the part's command first and then the
    // icon's, while 399 and 416 reach the part alone. At 150 the part has no command, and 600 is
    // past the last part.
    for (const Case& c : cases) {
        w.commands.clear();
        bar.Painter().OnLButtonUp(c.x, 10);
        EXPECT_EQ(w.commands, c.commands) << c.x;
    }
}

TEST_F(StatusBarPainterTest, PartTipsFollowThePointerAndGoPastTheLastPart)
{
    Open();
    // The last edge is a real position and not -1, so the bar has empty room from 250 on.
    const int edges[] = {100, 250};
    bar.SetParts(2, edges);
    bar.SetPartToolTip(0, "Sample rate");
    LStatusBarPainter& p = bar.Painter();
    p.OnMouseMove(10, 5);
    EXPECT_EQ(bar.BarView()->ToolTip(), "Sample rate");
    EXPECT_TRUE(bar.toolTipShown);
    p.OnMouseMove(120, 5); // a part without a tip keeps the last one
    EXPECT_EQ(bar.BarView()->ToolTip(), "Sample rate");
    p.OnMouseMove(250, 5); // the parts end at 250
    EXPECT_EQ(bar.BarView()->ToolTip(), "");
    EXPECT_FALSE(bar.toolTipShown);
    // The tip is brought back first, so that the check after leaving shows the leave itself
    // cleared it.
    p.OnMouseMove(10, 5);
    p.OnMouseLeave();
    EXPECT_EQ(bar.BarView()->ToolTip(), "");
    EXPECT_FALSE(bar.toolTipShown);
}

TEST_F(StatusBarPainterTest, ColoursOfBackgroundAndTopLine)
{
    Open();
    // With no parts there is no text, so column 300 shows the bare background.
    bar.SetParts(0, nullptr);
    struct Case
    {
        bool dark;
        int fill;
        Bgra line;
    } cases[] = {
        {true, 0x30, {46, 39, 39, 255}},
        {false, 0xC8, {170, 170, 170, 255}}, // inactive: the light grey
    };
    // The light theme's line colour expected above holds for an inactive window, so this is a
    // precondition of the second case.
    ASSERT_FALSE(w.IsActive());
    for (const Case& c : cases) {
        w.darkTheme = c.dark;
        LImageBuffer b;
        PaintInto(b, 0);
        EXPECT_EQ(At(b, 300, 15), (Bgra{c.fill, c.fill, c.fill, 255})) << c.dark;
        EXPECT_EQ(At(b, 300, 0), c.line) << c.dark;
        // A repaint below the top leaves the line out.
        LImageFormat f = b.format;
        LImageBuffer lower;
        ASSERT_TRUE(lower.Create(f));
        {
            // The area starts at row 5. Row 0 must then keep alpha 0, which shows that the line
            // was not drawn outside the repaint.
            LImageBufferDirectPaintContext paint(&lower);
            paint.area = {0, 5, double(f.width), double(f.height - 5)};
            bar.Painter().Paint(paint);
        }
        EXPECT_EQ(At(lower, 300, 0)[3], 0) << c.dark;
        EXPECT_EQ(At(lower, 300, 15), (Bgra{c.fill, c.fill, c.fill, 255}));
    }
}

TEST_F(StatusBarPainterTest, PartialRepaintDrawsTheThirdPartWhereAFullOneDoes)
{
    Open();
    const int edges[] = {100, 250, -1};
    bar.SetParts(3, edges);
    bar.SetPartText("Ready", 0);
    bar.SetPartText("Selection", 1);
    bar.SetPartText("44100 Hz - 16 bit - Stereo - 00:03:25.120", 2);
    for (bool dark : {true, false}) {
        w.darkTheme = dark;
        LImageBuffer full, partial;
        PaintInto(full, 0);
        // 300 lies inside the third part, which starts at 250, so its text begins left of the
        // repaint and must still land in the same place.
        PaintInto(partial, 300);
        const Bgra fill{dark ? 0x30 : 0xC8, dark ? 0x30 : 0xC8, dark ? 0x30 : 0xC8, 255};
        int differing = 0;
        for (int y = 1; y < int(full.format.height); ++y)
            for (int x = 300; x < 600; ++x)
                differing += At(full, x, y) != At(partial, x, y);
        EXPECT_EQ(differing, 0) << dark;
        // Without ink in this range the comparison above would hold for two empty strips and prove
        // nothing.
        EXPECT_GT(FirstInk(full, 300, 600, fill), 0) << "the third part's text reaches past 300";
        // Left of the repaint nothing is drawn.
        EXPECT_EQ(At(partial, 200, 15)[3], 0);
    }
}

TEST_F(StatusBarPainterTest, DarkTextIsCutShortWithAnEllipsisInLightGrey)
{
    // A part too narrow for its text: the dark bar ends the text with an
    // ellipsis inside the part's text width (part width less 1.25 average
    // character widths, here 90 - 10), in grey 0xCD on 0x30.
    Open();
    const int edges[] = {90, -1};
    bar.SetParts(2, edges);
    bar.SetPartText("WWWWWWWWWWWWWWWWWWWWWWWW", 0);
    w.darkTheme = true;
    LImageBuffer b;
    PaintInto(b, 0);
    const Bgra fill{0x30, 0x30, 0x30, 255};
    // The start values lie outside any real row, column or grey, so the first ink pixel replaces
    // them.
    int brightest = 0, inkRight = -1, inkTop = 1 << 20, inkBottom = -1;
    for (int y = 1; y < int(b.format.height); ++y)
        for (int x = 0; x < 120; ++x) {
            const Bgra p = At(b, x, y);
            if (p == fill)
                continue;
            // The text is grey, so one channel is enough to measure its brightness.
            brightest = std::max(brightest, p[1]);
            inkRight = std::max(inkRight, x);
            inkTop = std::min(inkTop, y);
            inkBottom = std::max(inkBottom, y);
        }
    ASSERT_GT(inkRight, 10) << "the text is drawn";
    EXPECT_LT(inkRight, 90) << "nothing past the text width";
    EXPECT_LE(brightest, 0xCD);
    // Smoothed edges are darker than 0xCD, but the strokes themselves should come close to it.
    EXPECT_GE(brightest, 0xA0);
    // The last few columns of ink are the ellipsis' dots, low in the line,
    // not a W cut off at the edge.
    int tailTop = 1 << 20;
    for (int y = 1; y < int(b.format.height); ++y)
        for (int x = inkRight - 2; x <= inkRight; ++x)
            if (At(b, x, y) != fill)
                tailTop = std::min(tailTop, y);
    // The topmost ink in the last three columns must lie below the middle of the text. With ink
    // from row 8 to 20, for example, it has to start below row 14; a cut W would reach up to the
    // top.
    EXPECT_GT(tailTop, inkTop + (inkBottom - inkTop) / 2) << inkTop << ".." << inkBottom;
}

TEST_F(StatusBarPainterTest, IndicatorMovesEveryPartTwelvePixelsRight)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        platform::headless::SetScreens({1920, 1080}, scale);
        Open(600 * int(scale), 400 * int(scale));
        bar.SetParts(0, nullptr);
        bar.SetPartText("Ready", 0);
        // Relies on the window starting in the dark theme. With a light fill, column 0 would
        // already count as ink and the check on x0 would fail.
        const Bgra fill{0x30, 0x30, 0x30, 255};
        LImageBuffer before, after;
        PaintInto(before, 0);
        // Nothing but the presence of a control with this id moves the text; the bar is not told
        // about it.
        LTextStatic::CreateAt(&w, kStatusBarIndicatorId, "", LTextStaticStyle{}, 0, 0, 12, 12);
        PaintInto(after, 0);
        int x0 = FirstInk(before, 0, 200, fill), x1 = FirstInk(after, 0, 200, fill);
        ASSERT_GT(x0, 0);
        // The shift is 12 points, so it is 12 pixels at scale 1 and 24 at scale 2.
        EXPECT_EQ(x1 - x0, int(12 * scale));
        // Both are destroyed at the end of each round, so that Open can create them again at the
        // next scale.
        bar.Destroy();
        w.DestroyWindow();
    }
}

TEST_F(StatusBarPainterTest, EmbeddedControlsSitInTheirParts)
{
    Open();
    const int edges[] = {100, 300, -1};
    bar.SetParts(3, edges);
    const int m = int(8 * 1.25 + 0.5); // 10
    // The controls are children of the window's view, so their frames are compared from the top of
    // the bar in window coordinates.
    const double stripY = bar.BarView()->Frame().y;

    // Indicator after the first part.
    LTextStatic::CreateAt(&w, kStatusBarIndicatorId, "", LTextStaticStyle{}, 0, 0, 12, 12);
    bar.SetIndicatorAfter(1);
    platform::View* indicator = LControl::Find(w.view.get(), kStatusBarIndicatorId);
    // The first part ends at 100, and the margin of 10 puts the indicator at 110.
    EXPECT_EQ(indicator->Frame(), (platform::Rect{110, stripY + 12, 12, 12}));

    // The progress bar in part 1 (200 wide): the room is 200 - 2m - 7.
    struct Case
    {
        int maxWidth;
        double x, width;
    } cases[] = {
        {-1, 100 + m, 173},
        {120, 100 + 53 + m, 120}, // pushed right by the width it does not take
        {173, 100 + m, 173},
        {400, 100 + m, 173},      // wider than the room: the room
    };
    // The room is 200 - 20 - 7 = 173. A limit of 120 leaves 53 unused, so the bar starts at 163
    // and its right end stays at 283, as with the full width from 110. A limit of -1 means no
    // limit.
    for (const Case& c : cases) {
        bar.SetProgressPart(1, c.maxWidth);
        platform::View* progress = LControl::Find(w.view.get(), kStatusBarProgressId);
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->Frame(), (platform::Rect{c.x, stripY + 12, c.width, 6})) << c.maxWidth;
    }

    // Progress 1.0 fills the bar and hides it.
    platform::View* progress = LControl::Find(w.view.get(), kStatusBarProgressId);
    auto* indicatorView = dynamic_cast<platform::ProgressIndicator*>(progress);
    ASSERT_NE(indicatorView, nullptr);
    bar.SetProgress(0.5);
    EXPECT_FALSE(progress->IsHidden());
    // Progress is given from 0 to 1, while the control counts from 0 to 100.
    EXPECT_DOUBLE_EQ(indicatorView->value, 50);
    bar.SetProgress(1.0);
    EXPECT_TRUE(progress->IsHidden());
    EXPECT_DOUBLE_EQ(indicatorView->value, 100);
}

TEST_F(StatusBarPainterTest, VolumeSliderHidesWhenItsPartIsTooNarrow)
{
    Open();
    LVolumeSlider::Create(&w, 4242);
    LVolumeSlider::Initialize(&w, 4242);
    platform::View* slider = LControl::Find(w.view.get(), 4242);
    ASSERT_NE(slider, nullptr);
    // Room = part width - 7 - 2m (m = 10); the slider needs 46 points.
    const int narrow[] = {100, 172, -1}; // 72 - 27 = 45
    bar.SetParts(3, narrow);
    bar.SetVolumeSlider(slider, 1);
    EXPECT_TRUE(slider->IsHidden());
    const int wide[] = {100, 173, -1}; // 46
    // SetParts alone has to lay the slider out again; no other call is made before the check.
    bar.SetParts(3, wide);
    EXPECT_FALSE(slider->IsHidden());
    EXPECT_DOUBLE_EQ(slider->Frame().x, 110);
    EXPECT_DOUBLE_EQ(slider->Frame().width, 46);
    bar.Show(false);
    EXPECT_TRUE(slider->IsHidden()) << "hidden with the bar";
    // Showing the bar brings the slider back because its part is still wide enough.
    bar.Show(true);
    EXPECT_FALSE(slider->IsHidden());

    // An icon in the slider's part takes 16 + m of the room and sits after it.
    LGuiIcon icon = SquareIcon();
    const int roomy[] = {100, 300, -1};
    bar.SetParts(3, roomy);
    // The x of 0 passed here is replaced by the layout, which places the icon after the slider.
    bar.SetPartIcon(1, icon, 5, 0, slider);
    bar.LayoutEmbeddedControls();
    const int room = 200 - 7 - 20 - 26; // 147
    // The slider ends at 110 + 147 = 257, and a margin of 10 puts the icon at 267. Its 16 pixels
    // then end at 283, the same right end the progress bar has in a part of this size.
    EXPECT_EQ(bar.Part(1)->iconX, 100 + 20 + room);
    EXPECT_DOUBLE_EQ(slider->Frame().width, room);
}

} // namespace
