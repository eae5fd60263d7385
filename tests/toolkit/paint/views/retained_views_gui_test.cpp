// Under X (xvfb-run): a tree of retained views hosted in a paint control of a
// real window. A person's press on a scroll bar arrow (XTest) repeats, the
// pointer over the thumb lights it, a click in the content reaches the child
// under it; the screenshot shows the bars in their dark palette.

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "tests/toolkit/paint/views/hosted_root_helper.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/views/scroll_bar.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;
using viewtest::LogView;
using viewtest::SetBoundsOf;
using viewtest::SetColourOf;

constexpr int32_t kHostId = 6;

using viewtest::HostedRoot;
using viewtest::TreeControl;

// Paints the window's dark backdrop under the tree.
struct BackdropControl : TreeControl
{
    void PaintContent(LPaintContext& c) override
    {
        c.FillRect(LGuiSolidBrush(LGuiColorAlpha{LRGBColor::FromBytes(0x37, 0x38, 0x40), 255}), 0, 0,
                   float(width), float(height));
        TreeControl::PaintContent(c);
    }
};

// Pointer capture goes through the hosting control.
class CapturingRoot : public HostedRoot
{
public:
    using HostedRoot::HostedRoot;
    bool SetCapture(LHandle h) override
    {
        if (capturing)
            return false;
        captureChild = h;
        capturing = true;
        control->SetCapture();
        return true;
    }
    bool ReleaseCapture() override
    {
        if (!capturing)
            return false;
        capturing = false;
        captureChild = 0;
        LCocoaMouseCaptureImpl::SharedMouseCapture().ReleaseCapture();
        return true;
    }
};

class RetainedViewsGui : public GtkDisplayGui
{
protected:
    void TearDown() override
    {
        control.Detach();
        if (win.IsAlive())
            win.DestroyWindow();
        GtkDisplayGui::TearDown();
    }
    RecordingWindow win;
    BackdropControl control;
};

bool ScreenPixel(const platform::Image& image, int x, int y, std::array<int, 3>* rgb)
{
    if (image.Representations().empty())
        return false;
    const auto& raster = image.Representations()[0].raster;
    if (x < 0 || y < 0 || x >= raster->Width() || y >= raster->Height())
        return false;
    uint8_t p[4];
    raster->ReadPixel(x, y, p);
    *rgb = {p[0], p[1], p[2]};
    return true;
}

TEST_F(RetainedViewsGui, ArrowsRepeatThumbLightsAndClicksReachTheChild)
{
    win.Open({100, 100, 320, 240});
    win.nsWindow->SetTitle("Retained views");
    AddPaintControlHost(&win, kHostId);
    control.Attach(&win, kHostId);
    ASSERT_TRUE(control.view);
    // Pixels of the control: 240 x 160.
    win.PlaceSubview(control.view.get(), 20, 20, 240, 160);
    ASSERT_EQ(control.width, 240);

    // Arrows and bars 3 units = 18 pixels thick.
    CapturingRoot root(&control);
    SetBoundsOf(&root, 0, 0, 240, 160);
    control.root = &root;
    std::vector<std::string> log;
    auto* red = root.AddChild<LogView>(30, &log, "red");
    SetBoundsOf(red, 10, 10, 109, 69);
    SetColourOf(red, 200, 40, 40);
    auto* green = root.AddChild<LogView>(31, &log, "green");
    SetBoundsOf(green, 120, 30, 199, 119);
    SetColourOf(green, 40, 160, 60);
    auto* vbar = root.AddChild<LViewVerticalScrollBar>(41);
    SetBoundsOf(vbar, 222, 0, 240, 142);
    auto* hbar = root.AddChild<LViewHorizontalScrollBar>(42);
    SetBoundsOf(hbar, 0, 142, 222, 160);
    auto* corner = root.AddChild<LViewFilledRect>(43);
    SetBoundsOf(corner, 222, 142, 240, 160);
    SetColourOf(corner, 65, 67, 76);
    float tall = 710, wide = 444;
    LTypedValue ve = LTypedValue::Record(kScrollBarSetExtent, &tall, 4);
    vbar->HandleEvent(ve);
    LTypedValue he = LTypedValue::Record(kScrollBarSetExtent, &wide, 4);
    hbar->HandleEvent(he);
    LTypedValue half(kScrollBarSetPosition, uint64_t(int64_t(-284)), 0);
    vbar->HandleEvent(half); // 0.5 of 710 - 142
    ASSERT_EQ(vbar->arrowLength, 18);

    platform::gtk::Sync();
    GtkWidget* area = platform::gtk::ControlWidget(control.view.get());
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(area) && red->paints > 0; }));
    ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the control was never drawn";
    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));
    // Device pixels of a control pixel (XTest and the screenshot speak device pixels).
    auto dev = [&](double px, int origin) { return int(origin * scale + px); };

    // A click in the content reaches the green child at its local position.
    input.Click(dev(130, ox), dev(40, oy));
    ASSERT_TRUE(
        xtest::Await([&] { return std::find(log.begin(), log.end(), "green in 4402 10,10") != log.end(); }));
    EXPECT_NE(std::find(log.begin(), log.end(), "green in 4401 10,10"), log.end());

    // The pointer over the vertical thumb lights it.
    float thumbMid = (vbar->thumb.top + vbar->thumb.bottom) / 2;
    input.MoveTo(dev(231, ox), dev(thumbMid, oy));
    ASSERT_TRUE(xtest::Await([&] { return vbar->hoverPart == LViewScrollBar::kPartThumb; }));
    ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the lit thumb was never drawn";

    std::string shot = testfonts::SnapshotPath("retained_views_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
    auto image = platform::Image::FromFile(shot);
    ASSERT_TRUE(image);
    struct Probe
    {
        double x, y;
        std::array<int, 3> rgb;
        const char* what;
    } probes[] = {
        {50, 40, {200, 40, 40}, "red child"},
        {160, 100, {40, 160, 60}, "green child"},
        {231, thumbMid, {0x87, 0x89, 0x8E}, "vertical thumb, hovered"},
        {224, 2, {0x37, 0x38, 0x40}, "up arrow button, enabled, not hovered"},
        {231, 9, {0xC0, 0xC2, 0xC8}, "up arrow glyph, enabled"},
        {9, 151, {0x87, 0x89, 0x8E}, "left arrow glyph, disabled"},
        {40, 151, {0x5E, 0x60, 0x6C}, "horizontal thumb, idle"},
        {231, 151, {65, 67, 76}, "corner"},
    };
    for (const Probe& p : probes) {
        std::array<int, 3> rgb{};
        ASSERT_TRUE(ScreenPixel(*image, dev(p.x, ox), dev(p.y, oy), &rgb)) << p.what;
        EXPECT_EQ(rgb, p.rgb) << p.what;
    }

    // Holding the down arrow: one command at once, then repeats from half a second.
    root.commands.clear();
    input.MoveTo(dev(231, ox), dev(135, oy));
    ASSERT_TRUE(xtest::Await([&] { return vbar->hoverPart == LViewScrollBar::kPartForward; }))
        << "the pointer never came over the down arrow";
    input.Button(1, true);
    xtest::RunFor(1000); // fixed wait: the arrow is held a second, as a hand holds it
    input.Button(1, false);
    ASSERT_TRUE(xtest::Await([&] { return vbar->action == 0; }));
    size_t held = root.commands.size();
    // Timers run late under load, never early: only the ceiling is exact.
    EXPECT_GE(held, 3u);
    EXPECT_LE(held, 16u);
    for (auto& c : root.commands)
        EXPECT_EQ(c.first, 41);
    xtest::RunFor(200); // fixed wait: no repeat may come after the release
    EXPECT_EQ(root.commands.size(), held) << "the release stops the repeats";
    control.root = nullptr;
}

} // namespace
