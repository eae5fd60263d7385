/*
 * Drives the message bar directly, without real input: Show fills in the message, buttons and
 * style, Paint places the bar and draws it into a memory image, and the mouse methods are then
 * called with points taken from the resulting rectangles. Results are read from pixels, from the
 * bar's own fields and from the commands its owner records. Rectangles are only meaningful after a
 * paint, so the tests that click or measure paint first. A fixed character cell of 8 by 16 pixels
 * makes the expected geometry exact.
 */
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/menus/info_bar.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/transfer/image_conversion.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Bgra = std::array<int, 4>;

// Records commands without passing them to the base class, so a click has no effect here beyond
// the log.
struct BarOwner : LLayoutWindow
{
    std::vector<int> commands;
    void OnCommand(int command, int) override { commands.push_back(command); }
    ~BarOwner() override
    {
        if (IsAlive())
            DestroyWindow();
    }
};

class MessageBarTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, 800, 400, platform::kStyleTitled, false, nullptr));
        // Heights, gaps and button widths derive from these two values, so every number expected
        // below depends on them.
        w.charWidthPixels = 8;
        w.charHeightPixels = 16;
        bar.Create(&w);
        ASSERT_NE(bar.BarView(), nullptr);
    }
    void TearDown() override
    {
        // The bar goes before the window that holds it.
        bar.Destroy();
        if (w.IsAlive())
            w.DestroyWindow();
        ToolkitUi::TearDown();
    }
    // Places the shown bar across the window and paints it once.
    void Paint(LImageBuffer* into = nullptr)
    {
        int bottom = 400;
        bar.Position(0, &bottom, 800);
        // An ASSERT in this helper returns from the helper only; the calling test carries on after
        // the failure is recorded. The bar must be shown before this is called.
        ASSERT_EQ(bar.width, 800);
        ASSERT_EQ(bar.height, s);
        LImageBuffer local;
        // Tests that only need the rectangles pass no buffer, and the picture is thrown away.
        LImageBuffer& b = into ? *into : local;
        LImageFormat f;
        f.pixelFormat = kPixelFormatBGRA32;
        f.width = 800;
        f.height = uint32_t(s);
        ASSERT_TRUE(b.Create(f));
        LImageBufferDirectPaintContext paint(&b);
        bar.PaintContent(paint);
    }
    static Bgra At(const LImageBuffer& b, int x, int y)
    {
        // Rows are stepped by the stride in bytes, which may exceed width times 4. The bytes come
        // out as blue, green, red, alpha.
        const uint8_t* p = b.Pixels() + y * b.format.rowStride + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    static int Centre(const LRectangle& r, bool horizontal)
    {
        return horizontal ? (r.left + r.right) / 2 : (r.top + r.bottom) / 2;
    }

    // Declared before the bar, so it is destroyed after it.
    BarOwner w;
    LInfoBar<BarOwner> bar;
    const int s = int(16 * 2.375 + 0.5); // 38
};

TEST_F(MessageBarTest, StylesColourTheStrip)
{
    struct Case
    {
        int style;
        Bgra fill;
        int crossAlpha;
    } cases[] = {
        {1, {69, 162, 73, 255}, 185},
        {2, {69, 69, 230, 255}, 185},
        {0, {200, 118, 76, 255}, 255},
        {7, {200, 118, 76, 255}, 255},
    };
    // Styles 1 and 2 have their own fill, while 7 ends up with the same blue as 0. The fills are
    // in blue, green, red order, so {69, 69, 230} is red.
    for (const Case& c : cases) {
        bar.Show("Saved", nullptr, -1, nullptr, -1, nullptr, -1, -1, c.style);
        EXPECT_EQ(bar.crossColour.alpha, c.crossAlpha);
        LImageBuffer b;
        Paint(&b);
        EXPECT_EQ(At(b, 3, s / 2), c.fill) << c.style;
        EXPECT_EQ(At(b, 3, s - 1), c.fill) << c.style;
        // The top edge in the pen's blue, whatever the style.
        EXPECT_EQ(At(b, 3, 0), (Bgra{0xC8, 0x76, 0x4C, 255})) << c.style;
        // The cross is drawn opaque white.
        const LRectangle& x = bar.closeButton.rect;
        // The top left corner of the rectangle is itself a pixel of the cross. It comes out fully
        // white even where crossColour has alpha 185.
        EXPECT_EQ(At(b, x.left, x.top), (Bgra{255, 255, 255, 255})) << c.style;
    }
}

TEST_F(MessageBarTest, ShowFillsTextsCommandsAndTipAndEnablesOnce)
{
    // The second button has a command but no text, and the third has both, so a gap between
    // buttons is covered too.
    bar.Show("Update available", "Install", 5001, nullptr, 5002, "Later", 5003, -1, 0);
    EXPECT_TRUE(bar.IsShown());
    EXPECT_FALSE(bar.BarView()->IsHidden());
    EXPECT_TRUE(bar.BarView()->IsEnabled());
    EXPECT_EQ(bar.BarView()->ToolTip(), "Update available");
    EXPECT_EQ(bar.buttons[0].text, "Install");
    EXPECT_EQ(bar.buttons[1].text, "") << "a null text keeps the button absent";
    EXPECT_EQ(bar.buttons[1].command, 5002);
    // The cross was given -1 and holds 0, the id with which it hides the bar and sends nothing.
    EXPECT_EQ(bar.closeButton.command, 0);

    // A second message while shown does not enable the control again.
    bar.BarView()->SetEnabled(false);
    bar.Show(std::string(300, 'm').c_str(), "OK", 9, nullptr, -1, nullptr, -1, 44, 2);
    EXPECT_FALSE(bar.BarView()->IsEnabled());
    // Of the 300 characters given, the first 259 are kept.
    EXPECT_EQ(bar.message, std::string(259, 'm'));
    EXPECT_EQ(bar.buttons[2].text, "");
    EXPECT_EQ(bar.closeButton.command, 44);
    EXPECT_EQ(bar.style, 2);

    bar.Hide();
    EXPECT_FALSE(bar.IsShown());
    EXPECT_TRUE(bar.BarView()->IsHidden());
    // Hiding also disables the control, so the next Show starts from the disabled state again.
    EXPECT_FALSE(bar.BarView()->IsEnabled());
    int bottom = 400;
    // Position takes the lower limit by pointer; a hidden bar takes no room and leaves it at 400.
    bar.Position(0, &bottom, 800);
    EXPECT_EQ(bottom, 400);
}

TEST_F(MessageBarTest, ButtonsAreAtLeastFifteenCharactersWideAndSitRightOfTheMessage)
{
    LInfoBarButton two{"OK", 1, true, {}};
    // The short label needs less than the minimum of 15 character widths, so it gets 120; the
    // 60-letter one below outgrows it.
    EXPECT_EQ(bar.MeasureButton(two), int(15 * 8 + 0.5));
    LInfoBarButton longer{std::string(60, 'W'), 1, true, {}};
    EXPECT_GT(bar.MeasureButton(longer), 15 * 8);

    bar.Show("Hello", "OK", 1, "Retry", 2, nullptr, -1, 0, 0);
    Paint();
    const LRectangle& b1 = bar.buttons[0].rect;
    const LRectangle& b2 = bar.buttons[1].rect;
    EXPECT_EQ(b1.right - b1.left, 120);
    EXPECT_EQ(b2.left - b1.right, 10) << "px(1.25 cw) between the buttons";
    EXPECT_LT(b2.right, bar.closeButton.rect.left);
    // Centred in the band: mid = (s - 1) / 2 = 18, height min(px(1.23 ch), px(1.9 ch)) = 20.
    EXPECT_EQ(b1.top, 18 + 1 - 10);
    EXPECT_EQ(b1.bottom, 18 + 1 + 10);
    EXPECT_EQ(bar.buttons[2].rect.right, 0) << "absent buttons are never placed";
}

TEST_F(MessageBarTest, ClickRunsTheCommandOnlyWhenPressAndReleaseLandOnOnePart)
{
    bar.Show("Hello", "OK", 11, "Retry", 12, nullptr, -1, 0, 0);
    Paint();
    LRectangle b1 = bar.buttons[0].rect, b2 = bar.buttons[1].rect, x = bar.closeButton.rect;

    // Pressed on button 2 and released outside: nothing.
    bar.OnLButtonDown(Centre(b2, true), Centre(b2, false));
    // The bar remembers the command id of the pressed part, not its index; -1 means nothing is
    // pressed.
    EXPECT_EQ(bar.pressedId, 12);
    bar.OnLButtonUp(Centre(b1, true), Centre(b1, false));
    EXPECT_TRUE(bar.IsShown());
    EXPECT_TRUE(w.commands.empty());
    EXPECT_EQ(bar.pressedId, -1);

    // Pressed and released on button 1: hidden, one command.
    bar.OnLButtonDown(Centre(b1, true), Centre(b1, false));
    // Three pixels off the press point is still inside the button: both points must hit the same
    // part, not the same pixel.
    bar.OnLButtonUp(Centre(b1, true) + 3, Centre(b1, false));
    EXPECT_FALSE(bar.IsShown());
    EXPECT_EQ(w.commands, std::vector<int>{11});

    // The cross with id 0 only hides.
    bar.Show("Hello", "OK", 11, nullptr, -1, nullptr, -1, 0, 0);
    Paint();
    x = bar.closeButton.rect;
    bar.OnLButtonDown(x.left, x.top);
    bar.OnLButtonUp(x.left, x.top);
    EXPECT_FALSE(bar.IsShown());
    // The log still holds the 11 from the earlier click, so the cross added nothing.
    EXPECT_EQ(w.commands, std::vector<int>{11});
}

TEST_F(MessageBarTest, PressedCrossMovesOnePixelWhileUnderThePointer)
{
    bar.Show("Hello", nullptr, -1, nullptr, -1, nullptr, -1, 0, 0);
    Paint();
    // cx = W - px(2 cw) = 784, cy = (s - 1) / 2 + 1 = 19; s / 3 = 12, s / 6 = 6.
    const LRectangle rest{784 - 12, 19 - 6, 784, 19 + 6};
    EXPECT_EQ(bar.closeButton.rect.left, rest.left);
    EXPECT_EQ(bar.closeButton.rect.top, rest.top);
    EXPECT_EQ(bar.closeButton.rect.right, rest.right);
    EXPECT_EQ(bar.closeButton.rect.bottom, rest.bottom);

    // Two pixels inside the corner, so the point is still within the rectangle after it has moved
    // by one.
    bar.OnLButtonDown(rest.left + 2, rest.top + 2);
    Paint();
    EXPECT_EQ(bar.closeButton.rect.left, rest.left + 1);
    EXPECT_EQ(bar.closeButton.rect.top, rest.top + 1);
    // Leaving the cross puts it back at rest but does not end the press, so returning moves it
    // again.
    bar.OnMouseMove(100, 5); // dragged off
    Paint();
    EXPECT_EQ(bar.closeButton.rect.left, rest.left);
    bar.OnMouseMove(rest.left + 2, rest.top + 2); // and back
    Paint();
    EXPECT_EQ(bar.closeButton.rect.left, rest.left + 1);
    // 0 is the id of the cross here and counts as pressed, unlike -1.
    EXPECT_EQ(bar.pressedId, 0);
}

TEST_F(MessageBarTest, MessageIsCentredLeftOfTheButtonsAndWrapsWhenWider)
{
    // No buttons: the ink's middle sits at the middle of the room left of the cross.
    bar.Show("Centred message", nullptr, -1, nullptr, -1, nullptr, -1, 0, 0);
    LImageBuffer b;
    Paint(&b);
    const Bgra fill{200, 118, 76, 255};
    const int crossLeft = bar.closeButton.rect.left;
    int first = -1, last = -1;
    // Finds the leftmost and rightmost columns with a pixel unlike the fill. The scan stops two
    // columns before the cross so that the cross is not taken for text.
    for (int x = 0; x < crossLeft - 2; ++x)
        for (int y = 1; y < s; ++y)
            if (At(b, x, y) != fill) {
                if (first < 0)
                    first = x;
                last = x;
            }
    ASSERT_GE(first, 0);
    // The cross starts at 772, so the ink should centre on 386; three pixels are allowed because
    // glyphs do not fill their advance widths evenly.
    EXPECT_NEAR((first + last) / 2.0, crossLeft / 2.0, 3);

    // Wider than the room: more than one line, inside the bar less one pixel.
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += "wrapping ";
    // The text is 360 characters long, of which the bar keeps 259, still far wider than the room.
    bar.Show(words.c_str(), "OK", 1, nullptr, -1, nullptr, -1, 0, 0);
    Paint(&b);
    int rowsWithInk = 0;
    for (int y = 1; y < s; ++y) {
        // Each row counts once, however many ink pixels it has. One line of text is about 16 rows
        // high, so more than that needs a second line.
        bool ink = false;
        for (int x = 0; x < 200 && !ink; ++x)
            ink = At(b, x, y) != fill;
        rowsWithInk += ink;
    }
    EXPECT_GT(rowsWithInk, 16) << "two lines of text";
}

} // namespace
