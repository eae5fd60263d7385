/*
 * Checks the command link control in layers: the routine that strips accelerator marks, the
 * forwarder that decides which mouse moves reach a control, the button under headless mouse input,
 * and its painted pixels. In the window tests a press goes to the window object and on to the
 * button, which posts a command; the recording window logs that command once the run loop has been
 * stepped. The paint tests reuse the same window and button, but set the button's fields directly
 * and paint it into a memory buffer, so no mouse events are involved.
 */
#include "toolkit/controls/command_link.h"

#include "platform/graphics/colour.h"
#include "platform/runloop/run_loop.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/transfer/image_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

namespace hl = platform::headless;
using Bgra = std::array<int, 4>;

TEST(CommandLinkCaption, AcceleratorMarksAreDropped)
{
    struct Case
    {
        // A doubled mark becomes one "&" and a single mark vanishes: in "a&&&b" the first two give
        // "&" and the third is dropped before "b". The two long rows show that the limit applies
        // to the output, not the input: 300 letters are cut to 259 plus the terminator, while 400
        // marks still give their full 200.
        std::string in, out;
    } cases[] = {
        {"&Save && close", "Save & close"},
        {"a&&&b", "a&b"},
        {"&&&&", "&&"},
        {"end&", "end"},
        {std::string(300, 'x'), std::string(259, 'x')},
        {std::string(400, '&'), std::string(200, '&')},
    };
    for (const Case& c : cases) {
        char out[260];
        CopyWithoutAccelerators(out, c.in.c_str());
        EXPECT_EQ(std::string(out), c.out) << c.in.substr(0, 20);
    }
}

// Records what a forwarder passes on.
struct LoggingControl : LPaintControl
{
    std::vector<std::string> log;
    void Paint(LPaintContext&) override {}
    void OnMouseMove(int x, int y) override
    {
        log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    }
    void OnMouseWheel(int, int, int d) override { log.push_back("wheel " + std::to_string(d)); }
    void OnRButtonDown(int, int) override { log.push_back("rdown"); }
};

TEST(PaintControlMouseForwarder, MovesOutsideOnlyWithTheCapture)
{
    LoggingControl control;
    control.width = 40;
    control.height = 20;
    struct Case
    {
        // The inside is half-open: (39, 19) is the last point of the 40 x 20 control, while x = 40
        // or y = 20 is already outside. With the capture the same (40, 5) gets through, and so do
        // negative coordinates.
        int x, y;
        bool captured, passed;
    } cases[] = {
        {0, 0, false, true},   {39, 19, false, true}, {40, 5, false, false}, {5, 20, false, false},
        {-1, 5, false, false}, {40, 5, true, true},   {-7, -3, true, true},
    };
    auto view = platform::MakeRef<LCocoaViewBase>(platform::Rect{0, 0, 40, 20}, nullptr);
    for (const Case& c : cases) {
        control.log.clear();
        if (c.captured)
            LCocoaMouseCaptureImpl::SharedMouseCapture().SetCapture(&control.mouseHandler, view.get());
        EXPECT_EQ(control.mouseHandler.OnMouseMove(c.x, c.y), c.passed) << c.x << "," << c.y;
        EXPECT_EQ(control.log.size(), c.passed ? 1u : 0u);
        // The capture is one shared object, so it would carry over into the next row. It was also
        // given a pointer to a handler inside this test's local control and must let go before
        // that control is destroyed.
        LCocoaMouseCaptureImpl::SharedMouseCapture().ReleaseCapture();
    }
    control.log.clear();
    // The capture has been released by now, so the wheel and the right button get through at a
    // point inside without it.
    EXPECT_TRUE(control.mouseHandler.OnMouseWheel(1, 2, -8));
    EXPECT_TRUE(control.mouseHandler.OnRButtonDown(1, 2));
    EXPECT_EQ(control.log, (std::vector<std::string>{"wheel -8", "rdown"}));
}

class CommandLinkButtonTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        w.Open({100, 100, 400, 300});
        button = LCommandLinkButton::Create(&w, 4001, "&Open && play", "Opens the file");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->view);
        w.PlaceSubview(button->view.get(), 20, 20, 200, 60);
        // Drops whatever opening the window and placing the button logged, so that a test sees
        // just its own entries.
        w.log.clear();
    }
    void TearDown() override
    {
        w.DestroyWindow();
        ToolkitUi::TearDown();
    }
    void Drain()
    {
        // The count is read again after each step, so a post made while another is being handled
        // is delivered too.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }
    int Commands()
    {
        // Commands are posted, not sent directly, so the log is complete only after draining. The
        // count runs from the start of the test: a second call includes what the first one saw.
        Drain();
        return int(std::count(w.log.begin(), w.log.end(), "command 4001"));
    }
    // Takes view coordinates and gives the point that the headless mouse calls expect. The point
    // may lie outside the 200 x 60 view, which is how the tests leave the button.
    platform::Point In(double x, double y) { return hl::ViewPoint(button->view.get(), {x, y}); }

    RecordingWindow w;
    // Not owned here: the control is deleted with its view, and this pointer must not be used
    // after that.
    LCommandLinkButton* button = nullptr;
};

TEST_F(CommandLinkButtonTest, CreationBindsTheViewAndCleansTheTexts)
{
    EXPECT_STREQ(button->caption, "Open & play");
    EXPECT_STREQ(button->note, "Opens the file");
    EXPECT_EQ(button->window, &w);
    EXPECT_EQ(button->width, 200);
    EXPECT_EQ(button->height, 60);
    EXPECT_EQ(button->view->Tag(), 4001);
}

TEST_F(CommandLinkButtonTest, PressAndReleaseInsidePostsOneCommand)
{
    hl::Press(w.nsWindow.get(), In(10, 10));
    EXPECT_TRUE(button->pressed);
    // The release is two points away from the press, so a small movement inside the button must
    // not cancel the click.
    hl::Release(w.nsWindow.get(), In(12, 12));
    EXPECT_FALSE(button->pressed);
    EXPECT_EQ(Commands(), 1);
}

TEST_F(CommandLinkButtonTest, LeavingOrReleasingOutsidePostsNothing)
{
    // The mouse-left operation clears the press before the release.
    button->OnMouseEnter();
    button->OnLButtonDown(5, 5);
    button->OnMouseLeave();
    EXPECT_FALSE(button->pressed);
    EXPECT_FALSE(button->hover);
    // This release is inside the button, so it is the cleared press, not the position, that keeps
    // the command from being posted.
    button->OnLButtonUp(5, 5);
    EXPECT_EQ(Commands(), 0);

    // A real drag out: the leave is held back until after the release.
    hl::Move(w.nsWindow.get(), In(10, 10));
    hl::Press(w.nsWindow.get(), In(10, 10));
    hl::Drag(w.nsWindow.get(), In(250, 10));
    hl::Release(w.nsWindow.get(), In(250, 10));
    EXPECT_EQ(Commands(), 0);
    EXPECT_FALSE(button->pressed);
}

TEST_F(CommandLinkButtonTest, HoverFollowsThePointer)
{
    hl::Move(w.nsWindow.get(), In(10, 10));
    EXPECT_TRUE(button->hover);
    EXPECT_TRUE(button->view->NeedsDisplay());
    hl::Move(w.nsWindow.get(), In(-30, 10));
    EXPECT_FALSE(button->hover);
}

TEST_F(CommandLinkButtonTest, DestroyingTheViewDeletesTheControl)
{
    // The view is the only owner: removing it must not leave the control bound.
    platform::Ref<platform::View> keep = button->view;
    // The view is the link back to the control: both accessors must give the very object that
    // Create returned.
    auto* host = dynamic_cast<LCocoaCommandLinkButton*>(keep.get());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->CmdLinkBtn(), button);
    EXPECT_EQ(host->GetPaintControl(), button);
    keep->RemoveFromSuperview();
    keep = platform::Ref<platform::View>(); // the control goes with the last reference
}

// Painting -------------------------------------------------------------------------

class CommandLinkPaint : public CommandLinkButtonTest
{
protected:
    // Paints the control at 300 x 80 pixels (ux 8, uy 17) into a transparent buffer.
    void PaintInto(LImageBuffer& buffer)
    {
        w.charWidthPixels = 8;
        w.charHeightPixels = 17;
        // Replaces the 200 x 60 that came from placing the view. Paint is called directly below,
        // so the view itself is not resized.
        button->width = 300;
        button->height = 80;
        LImageFormat f;
        f.pixelFormat = kPixelFormatBGRA32;
        f.width = 300;
        f.height = 80;
        ASSERT_TRUE(buffer.Create(f));
        LImageBufferDirectPaintContext paint(&buffer);
        button->Paint(paint);
    }
    static Bgra At(const LImageBuffer& b, int x, int y)
    {
        // Rows are rowStride bytes apart and a pixel takes four bytes, in the order blue, green,
        // red, alpha.
        const uint8_t* p = b.Pixels() + y * b.format.rowStride + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    static int Grey(const LImageBuffer& b, int x, int y)
    {
        Bgra p = At(b, x, y);
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[1], p[2]);
        // A pixel that is not opaque comes back as zero or negative, for example -128 at about
        // half alpha, so it cannot pass for one of the expected greys.
        return p[3] == 255 ? p[0] : -p[3];
    }
    // Darkest channel in a rectangle (text shows as dark pixels on the light panel).
    static int Darkest(const LImageBuffer& b, int x0, int y0, int x1, int y1)
    {
        int d = 255;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Bgra p = At(b, x, y);
                // Untouched pixels are zero in all four bytes and would otherwise count as black.
                // A rectangle with nothing painted in it therefore gives 255.
                if (p[3] > 0)
                    d = std::min(d, p[0]);
            }
        return d;
    }
};

TEST_F(CommandLinkPaint, HighlightAndFrameFollowHoverAndPress)
{
    // r = R = 2 for ux 8: the panel's fill spans (2, 2, 296, 76).
    struct Case
    {
        bool dark, hover, pressed;
        int fillTop, fillBottom; // grey at rows 3 and 72 of column 290, -alpha when not opaque
        int frame;               // grey of the top edge's middle
    } cases[] = {
        {false, false, false, 0, 0, 170},  {false, true, false, 225, 225, -1},
        {false, true, true, 200, 200, -1}, {true, true, false, 100, 75, -1},
        {true, true, true, 64, 92, -1},
    };
    platform::Colour fc = platform::GetSystemColour(platform::SystemColour::WindowFrame);
    auto byte = [](double v) { return int(std::lround(v * 255)); };
    const Bgra hoverFrame{byte(fc.b), byte(fc.g), byte(fc.r), 255};
    for (const Case& c : cases) {
        w.darkTheme = c.dark;
        button->hover = c.hover;
        button->pressed = c.pressed;
        LImageBuffer b;
        PaintInto(b);
        SCOPED_TRACE(std::to_string(c.dark) + std::to_string(c.hover) + std::to_string(c.pressed));
        // A zero stands for no fill at all, so the alpha is tested instead of a grey.
        if (c.fillTop == 0) {
            EXPECT_EQ(At(b, 290, 40)[3], 0);
        } else {
            // Two rows near the ends of the fill tell a gradient from a flat colour: the dark
            // hover runs from 100 to 75, the dark press the other way from 64 to 92, and the light
            // fills stay level.
            EXPECT_NEAR(Grey(b, 290, 3), c.fillTop, 2);
            EXPECT_NEAR(Grey(b, 290, 72), c.fillBottom, 2);
        }
        // With h = 80 and r = 2 the dark band stops at row 76, so row 77 is clear. The light fill
        // reaches row 78, which is why this holds for the dark rows alone.
        if (c.dark) {
            EXPECT_EQ(At(b, 290, 77)[3], 0) << "the band ends at h - 2r";
        }
        const Bgra frame = c.frame < 0 ? hoverFrame : Bgra{c.frame, c.frame, c.frame, 255};
        EXPECT_EQ(At(b, 150, 0), frame);
        // The bullet: left 12, top 12 + (ch - 10) / 2; its centre is grey 64 (light) or 200 (dark).
        int centreY = -1;
        // Column 17 is the middle of the ten pixel wide bullet. Its row depends on the caption's
        // height, so it is searched for: two pixels of the centre colour four rows apart.
        for (int y = 12; y < 40 && centreY < 0; ++y)
            if (At(b, 17, y)[3] == 255 && At(b, 17, y)[0] == (c.dark ? 200 : 64) &&
                At(b, 17, y + 4)[0] == (c.dark ? 200 : 64))
                centreY = y + 2;
        EXPECT_GT(centreY, 0) << "bullet not found";
    }
}

TEST_F(CommandLinkPaint, CaptionSeparatorAndNoteLandInTheirColumns)
{
    w.darkTheme = false;
    button->hover = true;
    LImageBuffer b;
    PaintInto(b);
    // The caption and note start at x = 12 + 10 + 10 = 32; nothing dark left of it but the bullet.
    EXPECT_LT(Darkest(b, 32, 12, 200, 30), 100);
    // The bullet ends at 12 + 10 = 22, so this strip up to the caption shows just the light hover
    // fill of about 225.
    EXPECT_GT(Darkest(b, 24, 5, 31, 75), 180);
    // The separator: one row of the caption's width under the caption, dark across.
    int separator = -1;
    // Letters leave gaps, whereas the separator is dark in each of the 26 columns tested; the
    // first such row is taken.
    for (int y = 20; y < 45 && separator < 0; ++y) {
        bool line = true;
        for (int x = 34; x < 60 && line; ++x)
            line = At(b, x, y)[0] < 150;
        if (line)
            separator = y;
    }
    // Must stop the test: with -1 the next check would start at row 9, find the caption and pass
    // without a note.
    ASSERT_GT(separator, 0);
    // The note lies below it.
    EXPECT_LT(Darkest(b, 32, separator + 10, 200, 79), 150);

    // Dark: the caption in white over the darker band.
    w.darkTheme = true;
    LImageBuffer d;
    PaintInto(d);
    // The hover fill is at most about 100 here and the bullet lies left of column 32, so a value
    // above 230 has to come from the caption.
    int brightest = 0;
    for (int y = 12; y < 30; ++y)
        for (int x = 32; x < 200; ++x)
            brightest = std::max(brightest, At(d, x, y)[0]);
    EXPECT_GT(brightest, 230);
}

TEST_F(CommandLinkPaint, TheNoteWrapsAtSixtyTwoUnits)
{
    std::string longNote;
    for (int i = 0; i < 30; ++i)
        longNote += "word ";
    CopyWithoutAccelerators(button->note, longNote.c_str());
    w.darkTheme = false;
    w.charWidthPixels = 4; // 62 units = 248 pixels, less than the control's width
    w.charHeightPixels = 17;
    button->width = 300;
    button->height = 80;
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    // Wider and taller than the 300 x 80 control, so text that runs past its box still lands on
    // pixels that can be examined.
    f.width = 600;
    f.height = 200;
    LImageBuffer b;
    ASSERT_TRUE(b.Create(f));
    {
        LImageBufferDirectPaintContext paint(&b);
        button->Paint(paint);
    }
    // caption x = (5 + 1) + 5 + 5 = 16; the note's box ends at 16 + 248.
    auto darkAt = [&](int x0, int x1, int y0, int y1) {
        // Hover is not set here, so the background stays transparent and needs the alpha test. The
        // idle frame is grey 170, above the limit of 128, and is not taken for text.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (At(b, x, y)[3] > 0 && At(b, x, y)[0] < 128)
                    return true;
        return false;
    };
    EXPECT_FALSE(darkAt(16 + 248, 600, 40, 200));
    EXPECT_TRUE(darkAt(16, 16 + 248, 60, 200)) << "the note wraps onto further lines";
}

} // namespace
