// Under X (xvfb-run): a bubble tip pointed at a button as a real window.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "platform/ui/gtk/gtk_backend.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/controls.h"

#include <algorithm>
#include <utility>

namespace {

// Shows a bubble tip for the upper of two buttons, once with a short text and once with one that
// must wrap, and checks it in three stages: the tip's own measurements, its place relative to the
// button, and the pixels on screen. The fixture starts GTK, opens the window and waits until it is
// drawn, because positions and pixels mean nothing before that. Rectangles are in root
// coordinates, so tip and button can be compared although they belong to different windows.
enum : int32_t
{
    kUpper = 10,
    kLower = 11,
};

class BubbleTipGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        platform::headless::SetScreens({1280, 1024}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        win.charWidthPixels = 8;
        win.charHeightPixels = 17;
        win.Open({200, 300, 420, 200});
        // The upper button spans 40 to 64 and the lower one starts at 68, which leaves no free
        // room for a bubble between them.
        LButton::CreatePushButtonAt(&win, kUpper, "Open Settings", 260, 40, 140, 24);
        LButton::CreatePushButtonAt(&win, kLower, "Open Settings", 260, 68, 140, 24);
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(win.nsWindow.get());
        ASSERT_NE(mirror, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the window was never drawn";
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, hence the two guards. The window is destroyed
        // while GTK is still running.
        if (win.IsAlive())
            win.DestroyWindow();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        ToolkitUi::TearDown();
    }
    RecordingWindow win;
};

// The comparisons are strict, so rectangles that only touch do not overlap: one from 40 with
// height 24 ends at 64, and one starting at 64 is clear of it.
struct RootRect
{
    int x = 0, y = 0, width = 0, height = 0;
    bool Overlaps(const RootRect& o) const
    {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};

// A null widget, or one whose origin cannot be had, gives zero width and height; callers check the
// width before trusting the position.
RootRect WidgetRect(GtkWidget* w)
{
    RootRect r;
    if (w && xtest::WidgetOrigin(w, &r.x, &r.y)) {
        r.width = gtk_widget_get_allocated_width(w);
        r.height = gtk_widget_get_allocated_height(w);
    }
    return r;
}

// The first and last columns (relative to the rectangle) holding a dark
// pixel, the tip's black text on its light grey; -1 when none.
std::pair<int, int> DarkColumns(const RootRect& r)
{
    std::pair<int, int> span{-1, -1};
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.x, r.y, r.width, r.height);
    if (!pb)
        return span;
    // Rows may be padded, so pixels are addressed through the stride rather than width times
    // channels. The pointer belongs to the pixbuf, which is released only after the scan.
    const guchar* px = gdk_pixbuf_get_pixels(pb);
    const int stride = gdk_pixbuf_get_rowstride(pb), channels = gdk_pixbuf_get_n_channels(pb);
    for (int row = 0; row < gdk_pixbuf_get_height(pb); ++row)
        for (int col = 0; col < gdk_pixbuf_get_width(pb); ++col) {
            const guchar* p = px + row * stride + col * channels;
            if (p[0] < 110 && p[1] < 110 && p[2] < 110) {
                // Rows are scanned one after another, so a later row can widen the span on either
                // side: dark columns 12 to 40, then 9 to 30, give 9 to 40.
                if (span.first < 0 || col < span.first)
                    span.first = col;
                span.second = std::max(span.second, col);
            }
        }
    g_object_unref(pb);
    return span;
}

TEST_F(BubbleTipGui, TheBubbleHoldsItsWholeTextBesideTheControlItPointsAt)
{
    struct Case
    {
        const char* text;
        bool wraps;
    };
    const Case cases[] = {
        {"Please initialize Crossfade settings", false},
        {"Please specify a valid selection range, selection end time cannot be later than the end of the "
         "audio file.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LWindow::ShowControlBubbleTip(&win, &win.bubbleTip, kUpper, c.text);
        LCocoaTooltipImpl* tip = GetTipWindow(&win.bubbleTip);
        ASSERT_NE(tip, nullptr);
        ASSERT_TRUE(tip->isShown());
        platform::gtk::Sync();

        // The text as the tip measures it: one line of 11-point text unless
        // wider than 290 points, the widest line a bubble allows.
        LCocoaTooltipView* view = tip->tooltipView.get();
        const platform::Size text = view->sizeText();
        EXPECT_LE(text.width, 290);
        // One check for both cases: a height of 14 passes for the short text and fails for the one
        // that must wrap.
        EXPECT_EQ(text.height > 20, c.wraps) << "lines: " << text.height;
        const platform::Rect label = view->textView->Frame();
        EXPECT_GE(label.width, text.width);
        EXPECT_GE(label.height, text.height);
        EXPECT_GE(tip->Frame().width, text.width + 2 * view->fTextMargin);

        GtkWidget* tipWidget = platform::gtk::WindowWidget(tip);
        ASSERT_NE(tipWidget, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(tipWidget); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(tipWidget)) << "the tip was never drawn";
        RootRect shown;
        gdk_window_get_origin(gtk_widget_get_window(tipWidget), &shown.x, &shown.y);
        shown.width = gtk_widget_get_allocated_width(tipWidget);
        shown.height = gtk_widget_get_allocated_height(tipWidget);
        const RootRect target = WidgetRect(platform::gtk::ControlWidget(LControl::Find(win.view.get(), kUpper)));
        ASSERT_GT(target.width, 0);
        EXPECT_FALSE(shown.Overlaps(target))
            << "tip at " << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height
            << ", button at " << target.x << "," << target.y;
        // Right below the button, centred on it.
        EXPECT_NEAR(shown.y, target.y + target.height, 2);
        // Centres are compared because the widths differ: a button at 460, 140 wide, has its
        // centre at 530, so a tip 240 wide belongs at 410.
        EXPECT_NEAR(shown.x + shown.width / 2, target.x + target.width / 2, 2);

        // Drawn whole: the ink reaches from the left margin to about the
        // measured width, nothing cut at the bubble's edge.
        const RootRect text0 = WidgetRect(platform::gtk::ControlWidget(view->textView.get()));
        // Inside the 1-pixel frame.
        const auto ink = DarkColumns({shown.x + 2, shown.y + 2, shown.width - 4, shown.height - 4});
        ASSERT_GE(ink.first, 0) << "no text drawn";
        // Both end columns count, hence the 1: columns 8 to 207 are 200 pixels of ink.
        EXPECT_NEAR(ink.second - ink.first + 1, text.width, 4);
        EXPECT_GE(ink.first + 2, text0.x - shown.x - 1);
        EXPECT_LT(ink.second + 2, shown.width - int(view->fTextMargin) + 1);
        platform::gtk::SaveScreenshot(
            testfonts::SnapshotPath(c.wraps ? "bubble_tip_wrapped_gui.png" : "bubble_tip_gui.png").c_str());
        // Both cases share win.bubbleTip, so the first tip is hidden before the next is shown.
        LWindow::HideBubbleTip(&win, &win.bubbleTip);
    }
}

} // namespace
