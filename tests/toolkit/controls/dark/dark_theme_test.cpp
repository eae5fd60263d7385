// The dark appearance's per-view flag, its walk over a view tree, the
// device-pixel drawing entry, the drawing primitives and text, checked on
// pixels, and the shared images.

#include "platform/graphics/canvas.h"
#include "platform/graphics/raster.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/window/paint/gui_image.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Canvas;
using platform::PixelLayout;

// A view that records what the dark theme hooks receive. The calls list keeps the values passed to
// EnableDarkThemeForView in order, and drawn keeps the rectangles handed to the drawing hook.
struct Probe : platform::View, LDarkThemeHooks
{
    explicit Probe(std::string name = "", std::vector<std::string>* log = nullptr)
        : name(std::move(name)), log(log)
    {
    }
    void EnableDarkThemeForView(bool on) override
    {
        calls.push_back(on);
        if (log)
            log->push_back(name);
    }
    void DrawRectDarkTheme(const LRectangle& rect, Canvas& ctx) override
    {
        drawn.push_back(rect);
        // One device pixel at the rectangle's corner.
        DarkThemeFillRect(ctx, {rect.left, rect.top, rect.left + 1, rect.top + 1},
                          {LRGBColor::FromBytes(255, 0, 0)}, 0);
    }
    std::string name;
    // Not owned. Several probes can share one log, which shows the order of calls across views;
    // null turns logging off.
    std::vector<std::string>* log;
    std::vector<bool> calls;
    std::vector<LRectangle> drawn;
};

class DarkFlag : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        win = std::make_unique<RecordingWindow>();
        win->Open({100, 100, 300, 200});
    }
    void TearDown() override
    {
        win.reset();
        ToolkitUi::TearDown();
    }
    void SetContentDark(bool dark)
    {
        // The content view must be an LCocoaWindowContentView, since the cast result is used
        // directly.
        dynamic_cast<LCocoaWindowContentView*>(win->view.get())->SetHasDarkBackground(dark);
    }
    // The parent keeps the new probe alive, so a caller that doesn't need it may drop the returned
    // reference.
    platform::Ref<Probe> Add(platform::View* parent, std::string name = "", std::vector<std::string>* log = nullptr)
    {
        auto p = platform::MakeRef<Probe>(std::move(name), log);
        parent->AddSubview(p.get());
        return p;
    }
    std::unique_ptr<RecordingWindow> win;
};

TEST_F(DarkFlag, OnIsStoredOnlyUnderADarkContentViewAndTheHookHearsTheStoredValue)
{
    struct Case
    {
        const char* name;
        bool contentDark;
        bool inWindow;
        std::vector<bool> requests;
        // The values the hook must hear, not the ones requested: in the light window a request of
        // true reaches it as false.
        std::vector<bool> hook;
        bool flag;
    } cases[] = {
        {"light window: on stores off", false, true, {true}, {false}, false},
        {"dark window: on twice calls once", true, true, {true, true}, {true}, true},
        {"dark window: on then off", true, true, {true, false}, {true, false}, false},
        {"off while off does nothing", true, true, {false}, {}, false},
        {"outside any hierarchy: on", false, false, {true}, {true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetContentDark(c.contentDark);
        // A probe without a parent has no content view to consult, so the request to turn on is
        // stored as it stands even though the case has contentDark false.
        auto p = c.inWindow ? Add(win->view.get()) : platform::MakeRef<Probe>();
        for (bool on : c.requests)
            EnableDarkTheme(p.get(), on);
        EXPECT_EQ(p->calls, c.hook);
        EXPECT_EQ(IsDarkThemeEnabled(p.get()), c.flag);
        // The cases share one window, so each probe leaves it before the next case runs.
        p->RemoveFromSuperview();
    }
}

TEST_F(DarkFlag, SubviewsAreWalkedDepthFirstParentsBeforeChildren)
{
    SetContentDark(true);
    std::vector<std::string> log;
    auto a = Add(win->view.get(), "a", &log);
    auto a1 = Add(a.get(), "a1", &log);
    Add(a1.get(), "a1x", &log);
    Add(a.get(), "a2", &log);
    Add(win->view.get(), "b", &log);
    // The content view is the root of the walk and is no probe, so the log starts with its first
    // subview.
    ApplyDarkThemeToSubviews(win->view.get(), true);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a1", "a1x", "a2", "b"}));
    log.clear();
    // Views whose flag already has the requested value get no hook call, so a second walk logs
    // nothing.
    ApplyDarkThemeToSubviews(win->view.get(), true); // all on already
    EXPECT_TRUE(log.empty());
}

TEST_F(DarkFlag, ControlsOfADarkWindowByIdOnly)
{
    SetContentDark(true);
    auto p = Add(win->view.get());
    p->SetTag(42);
    // The window's own darkTheme is separate from the dark background of its content view. With it
    // off, the lookup by id changes nothing, even though the content view would allow the flag.
    win->darkTheme = false;
    EnableDarkThemeForControl(win.get(), 42);
    EXPECT_FALSE(IsDarkThemeEnabled(p.get()));
    win->darkTheme = true;
    EnableDarkThemeForControl(win.get(), 41); // no such control
    EnableDarkThemeForControl(win.get(), 42);
    EXPECT_TRUE(IsDarkThemeEnabled(p.get()));
    // A null window must be accepted; the test only needs the call to return.
    EnableDarkThemeForControl(nullptr, 42);
}

// Device pixels: the hook gets the bounds times the scale, drawn unscaled.
TEST_F(DarkFlag, DrawingRectangleIsInWholeDevicePixels)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // The old window goes before the screens change, so that the new one opens on a screen
        // with the scale under test.
        win.reset();
        platform::headless::SetScreens({1920, 1080}, scale);
        win = std::make_unique<RecordingWindow>();
        win->Open({100, 100, 300, 200});
        auto p = Add(win->view.get());
        p->SetFrame({0, 0, 100, 20});
        // At scale 2 the 100 x 20 point view needs a 200 x 40 pixel bitmap.
        int w = int(100 * scale), h = int(20 * scale);
        std::vector<uint8_t> mem(size_t(w) * h * 4, 0);
        auto ctx = Canvas::ForPixels(mem.data(), w, h, size_t(w) * 4, PixelLayout::PremultipliedBGRA());
        // A flipped view context in points.
        ctx->Translate(0, h);
        // Point y lands at h - scale * y. At scale 2, y = 0 maps to 40, the top edge, and y = 20
        // maps to 0, the bottom edge.
        ctx->Scale(scale, -scale);
        DrawRectDarkTheme(p.get(), p->Bounds(), *ctx);
        ASSERT_EQ(p->drawn.size(), 1u);
        const LRectangle& r = p->drawn[0];
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, w);
        EXPECT_EQ(r.bottom, h);
        ctx->Flush();
        uint8_t px[4];
        ctx->ReadPixel(0, 0, px);
        EXPECT_EQ(px[0], 255); // the corner pixel, red
        ctx->ReadPixel(1, 0, px);
        // If the context's scale of 2 still applied inside the hook, its one-unit square would
        // cover 2 x 2 pixels and this one would be red too.
        EXPECT_EQ(px[0], 0); // only one device pixel wide
        ctx->ReadPixel(0, 1, px);
        EXPECT_EQ(px[0], 0);
    }
    // Fractional point rectangles truncate.
    LRectangle r = DarkThemeDeviceRect({0.5, 1.25, 10.4, 3.0}, 2.0);
    // The edges before truncation are 0.5 x 2 = 1, 1.25 x 2 = 2.5, (0.5 + 10.4) x 2 = 21.8 and
    // (1.25 + 3) x 2 = 8.5.
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{1, 2, 21, 8}));
}

// A 12 x 10 canvas drawn in a flipped (top-left) space.
class Pixels : public testing::Test
{
protected:
    void SetUp() override { Reset(0); }
    // Builds a new canvas over the refilled memory, so graphics state such as the line width
    // starts over as well.
    void Reset(uint8_t grey)
    {
        // Opaque grey under everything drawn.
        mem.assign(size_t(kW) * kH * 4, grey);
        // The fourth byte of each pixel is alpha. With it at 255, premultiplied and straight
        // colours are the same, so the tests can compare plain values.
        for (size_t i = 3; i < mem.size(); i += 4)
            mem[i] = 255;
        ctx = Canvas::ForPixels(mem.data(), kW, kH, size_t(kW) * 4, PixelLayout::PremultipliedBGRA());
        ctx->Translate(0, kH);
        ctx->Scale(1, -1);
    }
    // Straight RGB at (x, y), y from the top.
    std::vector<int> At(int x, int y)
    {
        // Pending drawing has to reach the memory before a pixel is read.
        ctx->Flush();
        uint8_t px[4];
        ctx->ReadPixel(x, y, px);
        return {px[0], px[1], px[2]};
    }
    static constexpr int kW = 12, kH = 10;
    // Declared before the canvas that draws into it, so that it is destroyed after it.
    std::vector<uint8_t> mem;
    std::unique_ptr<Canvas> ctx;
};

TEST_F(Pixels, FillIsPlainWithinTheEpsilonAndRoundedOutsideIt)
{
    const LGuiColorAlpha red{LRGBColor::FromBytes(200, 0, 0)};
    struct Case
    {
        float radius;
        // Whether the corner pixel has the full colour. A tiny radius of either sign counts as
        // none.
        bool cornerFilled;
    } cases[] = {{0, true}, {1.1920929e-7f, true}, {-1.0e-7f, true}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        Reset(0);
        DarkThemeFillRect(*ctx, {2, 1, 10, 9}, red, c.radius);
        EXPECT_EQ(At(6, 5), (std::vector<int>{200, 0, 0}));
        // Pixel (2, 1) is the top-left one of the rectangle. With radius 3 its centre lies about
        // 3.5 from the arc's centre at (5, 4), outside the curve, so it can't reach 200.
        EXPECT_EQ(At(2, 1)[0] == 200, c.cornerFilled);
        EXPECT_EQ(At(1, 5), (std::vector<int>{0, 0, 0}));  // left of the rectangle
        EXPECT_EQ(At(10, 5), (std::vector<int>{0, 0, 0})); // right edge is exclusive
    }
}

TEST_F(Pixels, VeilIsGrey75AtAlpha150)
{
    struct Case
    {
        uint8_t under;
        // Over black this is 75 x 150/255 = 44.1. Over white the remaining 105/255 of 255 adds
        // 105, which gives 149.1.
        int expected; // 75 x 150/255 + under x (1 - 150/255)
    } cases[] = {{0, 44}, {255, 149}};
    for (const Case& c : cases) {
        Reset(c.under);
        DarkThemeFillVeil(*ctx, {0, 0, kW, kH});
        for (int v : At(5, 5))
            EXPECT_NEAR(v, c.expected, 1) << int(c.under);
    }
}

TEST_F(Pixels, GradientRunsTopToBottomInsideItsRectangleOnly)
{
    // 92 grey to 64 grey over rows 0..9 of columns 2..9; pixel centres at
    // t = (row + 0.5) / 10.
    DarkThemeFillGradientRect(*ctx, {2, 0, 10, 10}, dark::Grey(92), dark::Grey(64));
    // The expected values are 90.6, 79.4 and 65.4 for these rows; the tolerance leaves room for
    // rounding.
    for (int row : {0, 4, 9})
        EXPECT_NEAR(At(5, row)[0], 92 + (64 - 92) * (row + 0.5) / 10, 1.01) << row;
    EXPECT_EQ(At(1, 5), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(At(10, 5), (std::vector<int>{0, 0, 0}));
}

TEST_F(Pixels, StrokesLeaveTheInsideAlone)
{
    ctx->SetLineWidth(2);
    DarkThemeStrokeRect(*ctx, {2, 2, 10, 8}, dark::Grey(100), 0);
    // A line of width 2 centred on x = 2 covers columns 1 and 2.
    EXPECT_EQ(At(2, 5)[0], 100); // on the left edge: the inner half of the line
    EXPECT_EQ(At(6, 5)[0], 0);
    Reset(0);
    // Reset made a new canvas, so the width set above is gone.
    ctx->SetLineWidth(2);
    DarkThemeDrawLine(*ctx, 0, 5, kW, 5, dark::Grey(32));
    // Centred on y = 5 with width 2, the line fills rows 4 and 5 completely, so both show the
    // exact colour.
    EXPECT_EQ(At(6, 4)[0], 32);
    EXPECT_EQ(At(6, 5)[0], 32);
    EXPECT_EQ(At(6, 2)[0], 0);
}

TEST(DarkPalette, ColoursAndSizes)
{
    LGuiColor bg, panel;
    GetDarkBackgroundColour(&bg);
    GetDarkPanelColour(&panel);
    EXPECT_EQ((std::vector<int>{bg.rgb.Red8(), bg.rgb.Green8(), bg.rgb.Blue8()}),
              (std::vector<int>{55, 56, 64}));
    EXPECT_EQ((std::vector<int>{panel.rgb.Red8(), panel.rgb.Green8(), panel.rgb.Blue8()}),
              (std::vector<int>{39, 39, 46}));
    // (int)(k x cw + 0.5)
    struct Case
    {
        double k;
        float cw;
        // Halves round up: 0.5 x 7 = 3.5 gives 4 and 0.25 x 10 = 2.5 gives 3, while 0.3 x 8 = 2.4
        // gives 2.
        int size;
    } cases[] = {{1.75, 8, 14}, {1.75, 16, 28}, {0.3, 8, 2}, {0.5, 7, 4}, {0.25, 10, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(DarkThemeSize(c.k, c.cw), c.size) << c.k << " x " << c.cw;
}

} // namespace

namespace {

// White text on black, one canvas per drawing; y from the top.
struct TextCanvas
{
    static constexpr int kW = 90, kH = 60;
    TextCanvas() : mem(size_t(kW) * kH * 4, 0)
    {
        for (size_t i = 3; i < mem.size(); i += 4)
            mem[i] = 255;
        ctx = Canvas::ForPixels(mem.data(), kW, kH, size_t(kW) * 4, PixelLayout::PremultipliedBGRA());
        ctx->Translate(0, kH);
        ctx->Scale(1, -1);
    }
    int Grey(int x, int y)
    {
        // Anything outside the canvas counts as black, so callers can ask for the neighbour at x -
        // 1, y - 1 without checking the border.
        if (x < 0 || y < 0 || x >= kW || y >= kH)
            return 0;
        ctx->Flush();
        uint8_t px[4];
        ctx->ReadPixel(x, y, px);
        return px[0];
    }
    // The leftmost column with any ink; -1 for none.
    int InkLeft()
    {
        // Columns form the outer loop, so the first ink found is the leftmost.
        for (int x = 0; x < kW; ++x)
            for (int y = 0; y < kH; ++y)
                if (Grey(x, y) > 0)
                    return x;
        return -1;
    }
    std::vector<uint8_t> mem;
    std::unique_ptr<Canvas> ctx;
};

LFontSpec BigFont()
{
    LFontSpec f;
    // Large enough for strokes with fully covered pixels, which the shadow test relies on.
    f.size = 36;
    return f;
}

} // namespace

TEST(DarkText, ShadowSitsOnePixelRightAndDownUnderTheText)
{
    const LGuiColor white{LRGBColor::FromBytes(255, 255, 255)};
    const LRectangle rect{5, 5, 85, 55};
    const int format[4] = {0, 0, 0, 0};
    const LFontSpec font = BigFont();
    // Both canvases get the same text in the same rectangle, so the plain one serves as a mask of
    // where the text lies.
    TextCanvas plain, shadowed;
    DarkThemeDrawText(*plain.ctx, rect, "HIH", white, format, &font);
    DarkThemeDrawShadowedText(*shadowed.ctx, rect, "HIH", white, format, &font);
    int shadowPixels = 0, textPixels = 0;
    for (int y = 0; y < TextCanvas::kH; ++y)
        for (int x = 0; x < TextCanvas::kW; ++x) {
            // Only pixels that text and shadow each cover fully or not at all are compared. Partly
            // covered edge pixels blend the two and fit none of the branches.
            if (plain.Grey(x, y) == 255) {
                ++textPixels;
                EXPECT_EQ(shadowed.Grey(x, y), 255) << x << "," << y;
            } else if (plain.Grey(x, y) == 0 && plain.Grey(x - 1, y - 1) == 255) {
                // Uncovered by the text, covered by its copy one pixel up-left.
                ++shadowPixels;
                EXPECT_EQ(shadowed.Grey(x, y), 48) << x << "," << y;
            } else if (plain.Grey(x, y) == 0 && plain.Grey(x - 1, y - 1) == 0) {
                EXPECT_EQ(shadowed.Grey(x, y), 0) << x << "," << y;
            }
        }
    // Without these minimums, two empty canvases would pass the loop above.
    EXPECT_GT(textPixels, 50);
    EXPECT_GT(shadowPixels, 10);
}

TEST(DarkText, AlignedTextTakesAlignmentsBelowThreeOnly)
{
    const LGuiColor white{LRGBColor::FromBytes(255, 255, 255)};
    const LRectangle rect{0, 0, 90, 60};
    const LFontSpec font = BigFont();
    int left[5];
    for (int a = 0; a < 5; ++a) {
        TextCanvas c;
        DarkThemeDrawTextAligned(*c.ctx, rect, "I", white, 0, a, &font);
        left[a] = c.InkLeft();
        // InkLeft gives -1 for an empty canvas, which would otherwise pass the check for left
        // alignment below.
        ASSERT_GE(left[a], 0) << a;
    }
    EXPECT_LT(left[0], 10);
    EXPECT_GT(left[1], 35); // centred
    EXPECT_LT(left[1], 55);
    EXPECT_GT(left[2], 75); // right
    // Alignments 3 and 4 fall back to the left, the same as 0.
    EXPECT_EQ(left[3], left[0]);
    EXPECT_EQ(left[4], left[0]);
    // Truncation ends a line that does not fit with an ellipsis: ink stays
    // inside the rectangle.
    TextCanvas t;
    DarkThemeDrawTextAligned(*t.ctx, {0, 0, 40, 60}, "WWWWWWWW", white, 2, 0, &font);
    // The rectangle ends before column 40; starting at 41 leaves one column of slack.
    for (int y = 0; y < TextCanvas::kH; ++y)
        for (int x = 41; x < TextCanvas::kW; ++x)
            ASSERT_EQ(t.Grey(x, y), 0) << x << "," << y;
}

namespace {

// A 3 x 2 image written as <folder>/png/<id>.png.
void WriteImage(const std::string& folder, int id)
{
    std::vector<uint8_t> mem(3 * 2 * 4, 255);
    auto c = Canvas::ForPixels(mem.data(), 3, 2, 12, PixelLayout::PremultipliedBGRA());
    auto raster = c->MakeRaster();
    // A fatal assertion leaves only this helper, so the calling test carries on after a failure
    // here.
    ASSERT_TRUE(raster);
    ASSERT_TRUE(platform::WritePng(*raster, folder + "/png/" + std::to_string(id) + ".png"));
}

} // namespace

TEST(DarkImages, LoadOnceFromTheResourcesAndStayNullWhenMissing)
{
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char tmpl[] = "/tmp/dark_images_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string folder = tmpl;
    ASSERT_EQ(mkdir((folder + "/png").c_str(), 0755), 0);
    WriteImage(folder, 647);
    LGuiImage::SetResourceFolder(folder);
    // Earlier tests in this process may have filled the cache from the
    // program's own resources.
    ForgetDarkThemeImagesForTesting();
    const LGuiImage* check = DarkThemeImage(647);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->GetSize().width, 3);
    // This lookup has to come before the file for 648 is written: it makes the cache remember the
    // failure that is checked again below.
    EXPECT_EQ(DarkThemeImage(648), nullptr);
    // Loaded once: gone from the folder, still there; a failed one stays null.
    std::remove((folder + "/png/647.png").c_str());
    WriteImage(folder, 648);
    // Comparing pointers shows that the same shared image comes back, not a fresh load.
    EXPECT_EQ(DarkThemeImage(647), check);
    EXPECT_EQ(DarkThemeImage(648), nullptr);
    for (int id : {643, 654, 0, -1})
        EXPECT_EQ(DarkThemeImage(id), nullptr) << id;
    LGuiImage::SetResourceFolder("");
    // Later tests load the program's own images again.
    ForgetDarkThemeImagesForTesting();
    ASSERT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

TEST(DarkImages, TheProgramShipsEachImageItDraws)
{
    // The resources beside the program (made at build time); tried without
    // the cache.
    for (int id : {644, 645, 647, 648, 649, 650, 651, 652, 653}) {
        LGuiImage image;
        // A non-fatal check, so one run reports every id that fails to load.
        EXPECT_TRUE(image.LoadResource(std::to_string(id).c_str())) << id;
        EXPECT_GT(image.GetSize().width, 0) << id;
    }
}
