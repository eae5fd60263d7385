// The toolkit's scroll view (corner square, dark background, enabling, the
// wheel, scroll reports) and a paint control scrolling inside one, at
// scales 1 and 2.

#include "platform/graphics/canvas.h"
#include "platform/graphics/colour.h"
#include "platform/ui/text_view.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/paint/host/scrolling_paint_control.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/scroll_view.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

namespace hl = platform::headless;

// A view that records the wheel events reaching it.
struct WheelSink : platform::View
{
    using platform::View::View;
    // Lies around the scroll view in the fixture, so a count above zero means the scroll view
    // passed the event on.
    int wheels = 0;
    void ScrollWheel(const platform::Event&) override { ++wheels; }
};

// Counts the scroll reports.
struct CountingState : LScrollView
{
    int scrolls = 0;
    void OnScroll() override { ++scrolls; }
};

// Each test runs once for each scale. The views nest as window, sink, scroll view; the sink fills
// the window so that it is the next to receive what the scroll view does not use.
class CustomScrollView : public ToolkitUi, public testing::WithParamInterface<double>
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        // Set before the window opens, so that the window is created at the scale under test.
        hl::SetScreens({1920, 1080}, scale());
        win = std::make_unique<RecordingWindow>();
        win->Open({100, 100, 500, 400});
        win->isOpen = true;
        sink = platform::MakeRef<WheelSink>(platform::Rect{0, 0, 500, 400});
        win->view->AddSubview(sink.get());
        scroller = platform::MakeRef<LCustomCocoaScrollView>(platform::Rect{10, 10, 200, 100}, 40);
        sink->AddSubview(scroller.get());
    }
    void TearDown() override
    {
        // Released from the inside out: the views go before their window, and the window before
        // the base class takes down the toolkit.
        scroller = {};
        sink = {};
        win.reset();
        ToolkitUi::TearDown();
    }
    double scale() const { return GetParam(); }
    // A plain document of the size in points.
    platform::View* Document(double w, double h)
    {
        // The local reference ends with this function, so the returned pointer lives only as long
        // as the scroll view holds the document. Do not use it after another SetSubView.
        auto doc = platform::MakeRef<platform::View>(platform::Rect{0, 0, w, h});
        scroller->SetSubView(doc.get());
        return doc.get();
    }
    std::unique_ptr<RecordingWindow> win;
    platform::Ref<WheelSink> sink;
    platform::Ref<LCustomCocoaScrollView> scroller;
};

TEST_P(CustomScrollView, CornerShowsExactlyWhenBothScrollersDo)
{
    EXPECT_FALSE(scroller->HasSubView());
    platform::View* doc = Document(150, 80);
    EXPECT_TRUE(scroller->HasSubView());
    struct Case
    {
        double w, h;
        bool corner;
    } cases[] = {
        {150, 80, false},  // no scroller
        {150, 300, false}, // the vertical one only
        {400, 80, false},  // the horizontal one only
        {400, 300, true},
    };
    for (const Case& c : cases) {
        // The view is 200 x 100 and a scroller takes 15. At 150 x 300 the vertical one leaves 185,
        // enough for 150; at 400 x 80 the horizontal one leaves 85, enough for 80. So in neither
        // case does the first scroller force the second.
        doc->SetFrameSize({c.w, c.h});
        // The document's size was changed behind the scroll view, so the scrollers are worked out
        // again before looking at the corner.
        scroller->Tile();
        EXPECT_EQ(!scroller->CornerView()->IsHidden(), c.corner) << c.w << " x " << c.h;
    }
    // The bottom-right square of one scroller width.
    EXPECT_EQ(scroller->CornerView()->Frame(), (platform::Rect{185, 85, 15, 15}));
    scroller->SetFrame({10, 10, 300, 150});
    // No Tile call in between: resizing the scroll view has to move the corner by itself, to 300 -
    // 15 = 285 and 150 - 15 = 135.
    EXPECT_EQ(scroller->CornerView()->Frame(), (platform::Rect{285, 135, 15, 15}));
    EXPECT_EQ(scroller->CornerView()->Superview(), scroller.get());
}

TEST_P(CustomScrollView, DarkBackgroundAndCornerFill)
{
    // Views turn dark only in a window with the dark background.
    dynamic_cast<LCocoaWindowContentView*>(win->view.get())->SetHasDarkBackground(true);
    uint8_t rgb[3];
    scroller->GetBackground(rgb);
    EXPECT_EQ((std::array<int, 3>{rgb[0], rgb[1], rgb[2]}), (std::array<int, 3>{255, 255, 255}));
    LScrollerCornerView* corner = scroller->CornerView();
    platform::Colour light = platform::GetSystemColour(platform::SystemColour::WindowBackground);
    corner->FillColour(rgb);
    EXPECT_EQ(rgb[0], int(std::lround(light.r * 255)));

    scroller->EnableDarkTheme(true);
    scroller->GetBackground(rgb);
    EXPECT_EQ((std::array<int, 3>{rgb[0], rgb[1], rgb[2]}), (std::array<int, 3>{55, 56, 64}));
    // The theme was switched on the scroll view only, so this shows that it passes the change to
    // its corner.
    EXPECT_TRUE(IsDarkThemeEnabled(corner));
    // The corner paints its whole square grey 48.
    const int px = 15;
    // Starts as transparent black, so a pixel the corner does not paint would read as 0 and fail.
    std::vector<uint8_t> mem(size_t(px) * px * 4, 0);
    auto canvas = platform::Canvas::ForPixels(mem.data(), px, px, size_t(px) * 4,
                                              platform::PixelLayout::PremultipliedBGRA());
    corner->SetFrame({0, 0, 15, 15});
    corner->DrawRect(corner->Bounds(), canvas.get());
    for (auto [x, y] : {std::pair{0, 0}, std::pair{14, 14}, std::pair{7, 3}}) {
        uint8_t p[4];
        canvas->ReadPixel(x, y, p);
        EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{48, 48, 48, 255}));
    }
    scroller->EnableDarkTheme(false);
    EXPECT_FALSE(IsDarkThemeEnabled(corner));
}

TEST_P(CustomScrollView, EnabledFollowsTheDocument)
{
    // Nothing to ask: enabled.
    Document(100, 50);
    // A plain view has no enabled state to change, so this request has no visible effect.
    scroller->SetEnabled(false);
    EXPECT_TRUE(scroller->IsEnabled());
    auto text = platform::MakeRef<platform::TextView>(platform::Rect{0, 0, 100, 50});
    scroller->SetSubView(text.get());
    // The text view keeps the state and the scroll view reports it, so both are checked after each
    // change.
    scroller->SetEnabled(false);
    EXPECT_FALSE(text->IsEnabled());
    EXPECT_FALSE(scroller->IsEnabled());
    scroller->SetEnabled(true);
    EXPECT_TRUE(text->IsEnabled());
    EXPECT_TRUE(scroller->IsEnabled());
}

TEST_P(CustomScrollView, AnIgnoredWheelGoesToTheEnclosingView)
{
    // 400 high in a view of 100, so there is room to scroll and a wheel event can have an effect.
    Document(150, 400);
    scroller->Tile();
    ASSERT_TRUE(scroller->ScrollerVisible(platform::ScrollView::Axis::Vertical));
    platform::Window* native = win->view->GetWindow();
    // The event is sent in window coordinates; converting from the scroll view's own keeps it over
    // that view wherever it is placed.
    platform::Point over = scroller->ConvertPointToWindow({50, 50});
    hl::Scroll(native, over, 0, -3, false);
    EXPECT_EQ(sink->wheels, 0);
    EXPECT_GT(scroller->ScrollPosition().y, 0);
    // Back to the top, so that the final check for 0 shows the ignored wheel moved nothing.
    scroller->ScrollPoint({0, 0});
    scroller->SetIgnoreScrollWheel(true);
    EXPECT_TRUE(scroller->IsIgnoringScrollWheel());
    hl::Scroll(native, over, 0, -3, false);
    // Exactly one: the first event was used up by the scroll view and only the second got through.
    EXPECT_EQ(sink->wheels, 1);
    EXPECT_EQ(scroller->ScrollPosition().y, 0);
}

TEST_P(CustomScrollView, ScrollingReportsOnlyWhileAScrollerShows)
{
    CountingState state;
    // The state is filled in by hand here, since no paint control attaches it.
    state.owner = win.get();
    state.scrollView = scroller;
    platform::View* doc = Document(150, 400);
    state.documentView = platform::Ref<platform::View>(doc);
    scroller->SetScrollState(&state);
    scroller->ScrollPoint({0, 30});
    EXPECT_EQ(state.scrolls, 1);
    // No scroller shows while the document fits; the clip stays put too.
    doc->SetFrameSize({150, 80});
    scroller->Tile();
    int before = state.scrolls;
    scroller->ScrollPoint({0, 10});
    EXPECT_EQ(state.scrolls, before);
    // The state is a local and dies before the fixture's scroll view, which must not be left
    // pointing at it.
    scroller->SetScrollState(nullptr);
}

// Content of a fixed pixel size; painting fills its first pixel row red and
// records the visible size and the scroll offsets it saw.
struct Rows : LScrollingPaintControl
{
    int32_t contentW = 0, contentH = 0;
    // Stay at -1 until a paint pass has run, so a paint that never happened cannot look like a
    // size.
    int32_t seenW = -1, seenH = -1;
    int measures = 0;
    // The two pointers change direction: measuring writes the content's size to them, painting
    // reads the visible size from them.
    void MeasureOrPaint(LPaintContext& c, int32_t* w, int32_t* h, bool measure) override
    {
        if (measure) {
            ++measures;
            *w = contentW;
            *h = contentH;
            return;
        }
        seenW = *w;
        seenH = *h;
        if (c.canvas)
            c.FillRect(LGuiSolidBrush(LGuiColorAlpha{{0xFFFF, 0, 0}, 255}), 0, 0, 4, 1);
    }
};

TEST_P(CustomScrollView, AScrollingPaintControlSizesItsDocumentAndScrolls)
{
    const double s = scale();
    // Made with its own id, 41, while Attach is given 40, the scroll view's id; the host is found
    // as that view's document.
    auto host = platform::MakeRef<LCocoaPaintControlImpl>(platform::Rect{0, 0, 200, 100}, 41, win.get());
    // A document that is no paint control is refused.
    Rows refused;
    Document(10, 10);
    refused.Attach(win.get(), 40);
    EXPECT_EQ(refused.scrollView.get(), nullptr);
    // The refusal comes before any measuring, so the control is never asked for its size.
    EXPECT_EQ(refused.measures, 0);

    scroller->SetSubView(host.get());
    // Moved out of the sink and directly into the window's view; the fixture's reference keeps it
    // alive in between.
    scroller->RemoveFromSuperview();
    win->view->AddSubview(scroller.get());
    Rows rows;
    rows.contentW = 100; // pixels: narrower than the view
    rows.contentH = 1000;
    rows.Attach(win.get(), 40);
    ASSERT_EQ(rows.scrollView.get(), scroller.get());
    EXPECT_EQ(scroller->ScrollState(), &rows);
    EXPECT_EQ(rows.measures, 1);
    // Placed at 300 x 200 pixels: the width stays the view's, the height the content's.
    rows.SetRect(0, 0, 300, 200);
    EXPECT_EQ(rows.width, 300);
    EXPECT_EQ(rows.height, 200);
    // Frames are in points and the control works in pixels: at scale 2 the host is 150 x 500
    // points for 300 x 1000 pixels.
    EXPECT_DOUBLE_EQ(host->Frame().width, 300 / s);
    EXPECT_DOUBLE_EQ(host->Frame().height, 1000 / s);
    EXPECT_TRUE(rows.HasVisibleVerticalScroller());
    EXPECT_FALSE(rows.HasVisibleHorizontalScroller());

    // Small content keeps the view's size: nothing scrolls.
    rows.contentH = 50;
    rows.SetRect(0, 0, 300, 200);
    // Content 50 pixels high is less than the view's 200, so the larger of the two is used.
    EXPECT_DOUBLE_EQ(host->Frame().height, 200 / s);
    EXPECT_FALSE(rows.HasVisibleVerticalScroller());

    rows.contentH = 1000;
    rows.SetRect(0, 0, 300, 200);
    scroller->ScrollPoint({0, 25.5});
    // Half a point is chosen to show the rounding: 25.5 is cut to 25 at scale 1 and becomes
    // exactly 51 at scale 2.
    EXPECT_EQ(rows.GetScrollY(), int(25.5 * s));
    EXPECT_EQ(rows.offsetY, int(25.5 * s));
    EXPECT_EQ(rows.GetOffsetY(), rows.GetScrollY());
    EXPECT_EQ(rows.GetScrollX(), 0);

    // The paint pass: the visible size leaves out the vertical scroller and
    // the content's first row lands at the scrolled-to row of the document.
    const int w = int(300), h = int(1000);
    // Large enough for the whole document, not just the visible part, so a row painted in the
    // wrong place would still be caught.
    std::vector<uint8_t> mem(size_t(w) * h * 4, 0);
    auto canvas = platform::Canvas::ForPixels(mem.data(), w, h, size_t(w) * 4,
                                              platform::PixelLayout::PremultipliedBGRA());
    // Flips the y axis and then scales points to pixels, so a document row can be read back under
    // its own pixel number.
    canvas->Translate(0, h);
    canvas->Scale(1, -1);
    canvas->Scale(s, s);
    host->DrawRect({0, 25.5, 300 / s, 200 / s}, canvas.get());
    // The scroller is 15 points wide: 285 pixels remain at scale 1 and 270 at scale 2.
    EXPECT_EQ(rows.seenW, 300 - int(15 * s));
    EXPECT_EQ(rows.seenH, 200);
    uint8_t p[4];
    canvas->ReadPixel(0, rows.GetScrollY(), p);
    // ReadPixel gives red first, although the memory behind the canvas is laid out as BGRA.
    EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{255, 0, 0, 255}))
        << "red at the scroll offset";
    // Row 0 would be painted if the offset were left out; the two neighbours would show a row that
    // is off by one or too thick. At scale 1 these are rows 0, 24 and 26.
    for (int y : {0, rows.GetScrollY() - 1, rows.GetScrollY() + 1}) {
        canvas->ReadPixel(0, y, p);
        EXPECT_EQ(p[3], 0) << "nothing at row " << y;
    }
    // The control is a local and the scroll view belongs to the fixture, so the ties between them
    // are undone before the control goes.
    rows.Detach();
    rows.Unbind();
    scroller->SetScrollState(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Scales, CustomScrollView, testing::Values(1.0, 2.0));

} // namespace
