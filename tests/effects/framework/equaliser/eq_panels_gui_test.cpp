// Under X (xvfb-run): the band and Visual EQ panels in a host window that
// counts command 10, driven with real pointer events from the X test
// extension and photographed into the build folder. Dragging a band's knob
// to the top puts +20 dB into the effect and a sine at the band's centre
// comes out 20 dB louder; a drag on the Visual graph adds a point at -20 dB
// that a sine at its frequency meets, a right-click takes it away again.
// Each gesture reaches the host as one command 10.

#include "effects/framework/equaliser/band_eq_panel.h"
#include "effects/framework/equaliser/visual_eq_panel.h"

#include "effects/processors/eq_curve.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/effects/framework/dialogs/effect_dialog_gui_helper.h"
#include "tests/effects/framework/equaliser/eq_panels_helper.h"
#include "tests/input_handled.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"

#include <cmath>
#include <memory>

namespace {

// The host: the panel fills it; command 10 is counted.
struct PanelHost : LLayoutWindow, LWindowEventHandler
{
    explicit PanelHost(LEmbeddedWindow* panel) : panel(panel) {}
    ~PanelHost() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
    void Create() override
    {
        RegisterWindowEventHandler(this, this);
        int w = 0, h = 0;
        if (view) {
            w = int(view->Frame().width);
            h = int(view->Frame().height);
        }
        eqpanels::Embed(*panel, *this, w, h);
    }
    void OnLayout(int, int, int width, int height) override
    {
        if (panel->view) {
            panel->SetRect(0, 0, width, height);
            panel->RelayoutToViewSize();
        }
    }
    void OnDestroy() override
    {
        if (panel->IsAlive())
            panel->DestroyWindow();
        UnregisterWindowEventHandler(this);
    }
    void OnMessage(int32_t id, int64_t, int64_t) override { notices += id == kEQPanelChangedCommand; }

    LEmbeddedWindow* panel;
    int notices = 0;
};

class EQPanelsGui : public fwtest::EffectDialogGui
{
protected:
    EQPanelsGui() : EffectDialogGui("eqpanelsgui") {}

    PanelHost* Host() { return static_cast<PanelHost*>(dialog.get()); }
    // The screen position of a pixel of a paint control.
    void ScreenOf(LPaintControl& c, int x, int y, int* sx, int* sy)
    {
        GtkWidget* widget = platform::gtk::ControlWidget(c.view.get());
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(xtest::WidgetOrigin(widget, sx, sy));
        *sx += x;
        *sy += y;
    }
    void Drag(int x0, int y0, int x1, int y1, unsigned button = 1)
    {
        // Each motion is handled before the next goes: the drag is seen step by step.
        input.MoveTo(x0, y0);
        ASSERT_TRUE(xtest::AwaitInputHandled());
        input.Button(button, true);
        ASSERT_TRUE(xtest::AwaitInputHandled());
        for (int i = 1; i <= 6; ++i) {
            input.MoveTo(x0 + (x1 - x0) * i / 6, y0 + (y1 - y0) * i / 6);
            ASSERT_TRUE(xtest::AwaitInputHandled()) << "step " << i;
        }
        input.Button(button, false);
    }
    void Shot(const char* name)
    {
        dialog->Redraw();
        platform::gtk::Sync();
        ASSERT_TRUE(Redrawn());
        ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath(name).c_str()));
    }

    std::unique_ptr<BandEQPanel> band;
    std::unique_ptr<VisualEQPanel> visual;
};

double Db(double gain)
{
    return 20 * std::log10(gain);
}

TEST_F(EQPanelsGui, DraggingABandKnobLiftsItsBandInTheEffect)
{
    GraphicEQProcess p;
    p.ApplyPreset(3);
    band = std::make_unique<BandEQPanel>(&p, 200);
    Show(std::make_unique<PanelHost>(band.get()), 112, 19, "band_eq_panel_gui.png");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(band->sliders.size(), 20u);
    EXPECT_EQ(LPullDownList::GetSelectedIndex(band->view.get(), kEQPanelPresetListId), 3);

    EQBandSlider& s = *band->sliders[9];
    ASSERT_GT(s.trackLength, 0) << "painted";
    ASSERT_EQ(s.Gain(), 0);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ScreenOf(s, s.width / 2, s.TrackTop() + s.trackLength / 2, &x0, &y0);
    ScreenOf(s, s.width / 2, 2, &x1, &y1);
    Drag(x0, y0, x1, y1);
    ASSERT_TRUE(xtest::Await([&] { return Host()->notices > 0; }));
    xtest::RunFor(400); // fixed wait: no second notice may follow the drag's one
    EXPECT_EQ(Host()->notices, 1) << "one notice for the whole drag";
    EXPECT_EQ(p.GetBand(9)->gain, 20);
    EXPECT_EQ(LPullDownList::GetSelectedIndex(band->view.get(), kEQPanelPresetListId), 0);
    EXPECT_EQ(p.preset, 0u);
    // The bands are Gaussians summed in dB: at its centre only band 9 counts.
    EXPECT_NEAR(Db(eqpanels::SineGain(p, p.GetBand(9)->frequency)), 20.0, 0.5);
    EXPECT_NEAR(Db(eqpanels::SineGain(p, p.GetBand(2)->frequency)), 0.0, 0.2);
    Shot("band_eq_panel_gui_dragged.png");

    // A real click on "Reset": flat again, one more notice.
    GtkWidget* reset = platform::gtk::ControlWidget(LControl::Find(band->view.get(), kEQPanelResetId));
    ASSERT_NE(reset, nullptr);
    int bx = 0, by = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(reset, &bx, &by));
    input.Click(bx + 12, by + gtk_widget_get_allocated_height(reset) / 2);
    ASSERT_TRUE(xtest::Await([&] { return p.GetBand(9)->gain == 0; }));
    ASSERT_TRUE(xtest::Await([&] { return Host()->notices == 2; }));
    EXPECT_NEAR(Db(eqpanels::SineGain(p, p.GetBand(9)->frequency)), 0.0, 0.2);
}

TEST_F(EQPanelsGui, DrawingAVisualPointShapesTheEffect)
{
    VisualEQProcess p;
    visual = std::make_unique<VisualEQPanel>(&p);
    Show(std::make_unique<PanelHost>(visual.get()), 100, 27, "visual_eq_panel_gui.png");
    ASSERT_FALSE(HasFatalFailure());
    VisualEQGraph& g = visual->graph;
    ASSERT_GT(g.width, 200);
    const uint16_t w = uint16_t(g.width), h = uint16_t(g.height), m = uint16_t(g.painter.margin);
    int32_t px0 = 0, py0 = 0, px1 = 0, py1 = 0;
    CurveToScreen(2000, 0, false, w, h, m, &px0, &py0);
    CurveToScreen(1000, -20, false, w, h, m, &px1, &py1);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ScreenOf(g, px0, py0 - 30, &x0, &y0);
    ScreenOf(g, px1, py1, &x1, &y1);
    Drag(x0, y0, x1, y1);
    ASSERT_TRUE(xtest::Await([&] { return Host()->notices > 0; }));
    xtest::RunFor(400); // fixed wait: no second notice may follow the drawn point's one
    EXPECT_EQ(Host()->notices, 1);
    ASSERT_EQ(p.Points().size(), 3u);
    const LEQPoint point = p.Points()[1];
    EXPECT_NEAR(point.frequency, 1000.0f, 15.0f);
    EXPECT_EQ(point.gain, -20.0f);
    EXPECT_EQ(p.preset, 0u);

    // The point-mode response: -20 dB at the point, and linear in percent
    // from 10 % at 10 Hz below the point up to 100 % at 20000 Hz.
    EXPECT_NEAR(Db(eqpanels::SineGain(p, point.frequency)), -20.0, 0.8);
    const double f0 = point.frequency - 10.0;
    const double percent = 10.0 + 90.0 * (10000.0 - f0) / (20000.0 - f0);
    EXPECT_NEAR(Db(eqpanels::SineGain(p, 10000.0)), Db(percent / 100.0), 0.3);

    // The pointer over the graph shows where it is.
    ScreenOf(g, px1 + 40, py1, &x1, &y1);
    input.MoveTo(x1, y1);
    ASSERT_TRUE(xtest::Await([&] { return g.caption[0] != 0; }));
    EXPECT_NE(std::string(g.caption).find("Hz, "), std::string::npos) << g.caption;
    Shot("visual_eq_panel_gui_point.png");

    // A right-click on the point removes it: the sine passes unchanged.
    int rx = 0, ry = 0;
    ScreenOf(g, g.pixelPoints[1].x, g.pixelPoints[1].y, &rx, &ry);
    input.Click(rx, ry, 3);
    ASSERT_TRUE(xtest::Await([&] { return p.Points().size() == 2; }));
    ASSERT_TRUE(xtest::Await([&] { return Host()->notices == 2; }));
    EXPECT_NEAR(Db(eqpanels::SineGain(p, 1000)), 0.0, 0.1);
}

} // namespace
