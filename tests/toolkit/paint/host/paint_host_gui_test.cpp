// Under X (xvfb-run) at GDK_SCALE=2: a paint control shows in its window's GTK
// mirror on a drawing area of its own, painted through the paint pass at the
// display's device pixels, and a person's click (XTest) reaches it in pixels.

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t kHostId = 5;

// Red over its whole pixel size, a blue 20 x 20 pixel square at the top left;
// records the pointer in pixels.
struct ProbeControl : LPaintControl
{
    std::vector<std::string> log;
    int paintedWidth = 0, paintedHeight = 0;
    void Paint(LPaintContext& c) override
    {
        c.GetPixelSize(&paintedWidth, &paintedHeight);
        c.FillRect(LGuiSolidBrush({LRGBColor::FromBytes(255, 0, 0), 255}), 0, 0, float(paintedWidth),
                   float(paintedHeight));
        c.FillRect(LGuiSolidBrush({LRGBColor::FromBytes(0, 0, 255), 255}), 0, 0, 20, 20);
    }
    void OnLButtonDown(int x, int y) override
    {
        log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    }
    void OnLButtonUp(int x, int y) override
    {
        log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    }
    void OnMouseWheel(int x, int y, int delta) override
    {
        log.push_back("wheel " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(delta));
    }
};

class PaintHostGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        // Before GDK opens the display: every window at twice the pixels.
        setenv("GDK_SCALE", "2", 1);
        ToolkitUi::SetUp();
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        platform::gtk::UseDisplayScreens();
        ASSERT_FALSE(platform::Screen::All().empty());
        if (platform::Screen::All()[0].BackingScale() != 2.0)
            GTEST_SKIP() << "the display was opened before GDK_SCALE was set";
    }
    void TearDown() override
    {
        control.Detach();
        if (win.IsAlive())
            win.DestroyWindow();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        unsetenv("GDK_SCALE");
        ToolkitUi::TearDown();
    }
    RecordingWindow win;
    ProbeControl control;
    xtest::Input input;
};

bool ScreenPixel(const platform::Image& image, int x, int y, uint8_t rgba[4])
{
    if (image.Representations().empty())
        return false;
    const auto& raster = image.Representations()[0].raster;
    if (x < 0 || y < 0 || x >= raster->Width() || y >= raster->Height())
        return false;
    raster->ReadPixel(x, y, rgba);
    return true;
}

TEST_F(PaintHostGui, PaintsAtDoubleSizeAndClicksArriveInPixels)
{
    win.Open({100, 100, 300, 200});
    win.nsWindow->SetTitle("Paint host");
    AddPaintControlHost(&win, kHostId);
    control.Attach(&win, kHostId);
    ASSERT_TRUE(control.view);
    win.PlaceSubview(control.view.get(), 40, 40, 200, 120); // pixels: 100 x 60 points
    EXPECT_EQ(control.width, 200);
    EXPECT_EQ(control.height, 120);
    platform::gtk::Sync();
    GtkWidget* area = platform::gtk::ControlWidget(control.view.get());
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(GTK_IS_DRAWING_AREA(area));
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(area) && control.paintedWidth > 0; }));
    ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the control was never drawn";
    EXPECT_EQ(gtk_widget_get_scale_factor(area), 2);
    EXPECT_EQ(control.paintedWidth, 200);
    EXPECT_EQ(control.paintedHeight, 120);

    int ox = 0, oy = 0; // application units (points)
    ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));
    std::string shot = testfonts::SnapshotPath("paint_host_scale2_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
    auto image = platform::Image::FromFile(shot);
    ASSERT_TRUE(image);
    GdkWindow* root = gdk_get_default_root_window();
    int rootPoints = gdk_window_get_width(root);
    ASSERT_GT(rootPoints, 0);
    double f = double(image->Representations()[0].raster->Width()) / rootPoints;
    ASSERT_EQ(f, 2.0) << "the screenshot holds device pixels";
    int dx = ox * 2, dy = oy * 2;
    struct Probe
    {
        int x, y;
        std::array<uint8_t, 3> rgb;
        const char* what;
    } probes[] = {
        {1, 1, {0, 0, 255}, "blue square, top left"},
        {18, 18, {0, 0, 255}, "blue square, 20 device pixels"},
        {22, 10, {255, 0, 0}, "red right of the square"},
        {10, 22, {255, 0, 0}, "red below the square"},
        {198, 118, {255, 0, 0}, "red at the bottom right of 200 x 120"},
    };
    for (const Probe& p : probes) {
        uint8_t rgba[4] = {};
        ASSERT_TRUE(ScreenPixel(*image, dx + p.x, dy + p.y, rgba)) << p.what;
        EXPECT_EQ(rgba[0], p.rgb[0]) << p.what;
        EXPECT_EQ(rgba[1], p.rgb[1]) << p.what;
        EXPECT_EQ(rgba[2], p.rgb[2]) << p.what;
    }
    // Just past the control's 200 x 120 pixels: the window, not red.
    uint8_t outside[4] = {};
    ASSERT_TRUE(ScreenPixel(*image, dx + 203, dy + 60, outside));
    EXPECT_FALSE(outside[0] == 255 && outside[1] == 0 && outside[2] == 0);

    // A click at (10, 10) points of the control: (20, 20) pixels. XTest speaks device pixels.
    input.Click(dx + 20, dy + 20);
    ASSERT_TRUE(xtest::Await([&] { return control.log.size() >= 2; }));
    EXPECT_EQ(control.log[0], "down 20,20");
    EXPECT_EQ(control.log[1], "up 20,20");

    // The wheel turned up over the control: one wheel operation upwards at the pointer.
    control.log.clear();
    input.Button(4, true);
    input.Button(4, false);
    ASSERT_TRUE(xtest::Await([&] { return !control.log.empty(); }));
    ASSERT_FALSE(control.log.empty());
    EXPECT_EQ(control.log[0].rfind("wheel 20,20 ", 0), 0u) << control.log[0];
    EXPECT_GT(std::stoi(control.log[0].substr(12)), 0) << control.log[0];
}

} // namespace
