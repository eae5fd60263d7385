// Under X (xvfb-run): a graphic slider bank and the equaliser point graph in
// one window, driven with real pointer events from the X test extension. A
// press at the top of a band's track sets +20 dB and the owner hears 102; a
// wheel notch moves a band two steps up; a click in the plot adds a point
// that becomes a frequency and gain on release. Photographed into the build
// folder.

#include "effects/framework/equaliser/eq_curve_graph.h"
#include "effects/framework/equaliser/slider_bank.h"

#include "core/settings/settings_store.h"
#include "effects/processors/eq_curve.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/effects/framework/framework_gui_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/input_handled.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kGraphId = 4300;
constexpr int kBankW = 400, kBankH = 260, kGraphW = 400, kGraphH = 220;

class EQControlsGui : public FrameworkGui
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config_.Enter("eqgui"));
        FrameworkGui::SetUp();
    }
    void TearDown() override
    {
        if (graph)
            graph->Detach();
        graph.reset();
        bank.reset();
        FrameworkGui::TearDown();
        config_.Leave();
    }

    std::unique_ptr<EQSliderPanel> bank;
    std::unique_ptr<EQCurveGraph> graph;
    LEQCurve curve;
    fwtest::ConfigSandbox config_;
};

TEST_F(EQControlsGui, ABankAndTheGraphAnswerRealPointerEvents)
{
    WriteSettingInt("GraphicEQ", "NumSliders", 10);
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 440, 520, platform::kStyleTitled, false, nullptr));
    owner.isOpen = true;
    owner.nsWindow->SetTitle("Equaliser controls");
    RegisterWindowEventHandler(&owner, &owner);

    bank = std::make_unique<EQSliderPanel>("GraphicEQNumSliders", 9140, false);
    bank->CreateAtPlaceholder(&owner, 77);
    bank->SetRect(20, 10, kBankW, kBankH);
    ASSERT_EQ(bank->count, 10);

    curve.LogFrequencyScale = 1;
    curve.PointCount = 2;
    curve.Points[0] = {10, 0};
    curve.Points[1] = {20000, 0};
    AddPaintControlHost(&owner, kGraphId);
    graph = std::make_unique<EQCurveGraph>(&curve);
    graph->Attach(&owner, kGraphId);
    owner.PlaceSubview(graph->view.get(), 20, 290, kGraphW, kGraphH);
    graph->UpdateSizeFromView();
    graph->OnSize();
    graph->margin = graph->plotMargin;
    for (int i = 0; i < 2; ++i) {
        int32_t x = 0, y = 0;
        CurveToScreen(curve.Points[i].frequency, curve.Points[i].gain, true, kGraphW, kGraphH,
                      graph->plotMargin, &x, &y);
        curve.ScreenPoints[i] = {uint16_t(x), uint16_t(y)};
    }

    owner.nsWindow->MakeKeyAndOrderFront();
    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::WindowWidget(owner.nsWindow.get());
    ASSERT_NE(mirror, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
    ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the window was never drawn";
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("eq_controls_gui_before.png").c_str()));

    // Band 2: a press above the top of its track gives +20 dB.
    EQBandSlider* s = bank->sliders[2].get();
    ASSERT_GT(s->trackLength, 0) << "painted";
    GtkWidget* band = platform::gtk::ControlWidget(s->view.get());
    ASSERT_NE(band, nullptr);
    int bx = 0, by = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(band, &bx, &by));
    owner.messages.clear();
    // The pointer is there, hovering, before each press and notch.
    input.MoveTo(bx + s->width / 2, by + 3);
    ASSERT_TRUE(xtest::AwaitInputHandled());
    input.Button(1, true);
    ASSERT_TRUE(xtest::Await([&] { return s->value == 0; }));
    input.Button(1, false);
    EXPECT_TRUE(xtest::Await([&] { return !s->dragging; })) << "the release did not end the drag";
    EXPECT_EQ(s->Gain(), 20);
    EXPECT_FALSE(s->dragging);
    EXPECT_GE(owner.Count(kBankChangedMessage), 1);

    // Band 5: one wheel notch up moves it two steps toward the top.
    EQBandSlider* w = bank->sliders[5].get();
    GtkWidget* band5 = platform::gtk::ControlWidget(w->view.get());
    ASSERT_TRUE(xtest::WidgetOrigin(band5, &bx, &by));
    input.MoveTo(bx + w->width / 2, by + w->height / 2);
    ASSERT_TRUE(xtest::AwaitInputHandled());
    input.Button(4, true);
    input.Button(4, false);
    ASSERT_TRUE(xtest::Await([&] { return w->value != 25; }));
    EXPECT_EQ(w->value, 23);

    // The graph: a click inside the plot adds a point, converted on release.
    GtkWidget* area = platform::gtk::ControlWidget(graph->view.get());
    ASSERT_NE(area, nullptr);
    int gx = 0, gy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(area, &gx, &gy));
    const int px = graph->XOf(1000), py = graph->YOf(10);
    owner.messages.clear();
    input.MoveTo(gx + px, gy + py);
    ASSERT_TRUE(xtest::AwaitInputHandled());
    input.Button(1, true);
    ASSERT_TRUE(xtest::Await([&] { return curve.PointCount == 3; }));
    input.Button(1, false);
    ASSERT_TRUE(xtest::Await([&] { return owner.Count(kCurveReleaseMessage) > 0; }));
    EXPECT_NEAR(curve.Points[1].frequency, 1000.0f, 40.0f);
    EXPECT_NEAR(curve.Points[1].gain, 10.0f, 1.0f);

    bank->Redraw();
    graph->Redraw();
    ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the changed bands were never drawn";
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("eq_controls_gui_after.png").c_str()));
}

} // namespace
