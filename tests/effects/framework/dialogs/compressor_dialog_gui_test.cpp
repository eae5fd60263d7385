// Under X (xvfb-run): the Dynamic Range Compressor dialog as a GTK window on
// both tabs and the Advanced Compressor Settings dialog over it,
// photographed into the build folder; and a point of the compressor curve
// dragged with the real pointer (X test extension) on a 200 x 160 graph,
// read back in whole dB from "DRCPoints".

#include "effects/framework/dialogs/compressor_dialog.h"

#include "core/settings/settings_store.h"
#include "effects/framework/dialogs/drc_advanced_dialog.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/framework_gui_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/input_handled.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/tab_view.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kGraphId = 4400;
// A size of the test's own, used both to place the graph and to work out the decibels expected
// from pixel positions.
constexpr int kGw = 200, kGh = 160;

LSoundSource Sine()
{
    std::vector<float> s(44100);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(0.5 * std::sin(2 * M_PI * 1000.0 * double(i) / 44100.0));
    return LSoundSource(new TestBufferSource(44100, 1, s, 1.0f));
}

// The graph and the dialog work on the fixture's curve by address, so the curve is declared before
// them and outlives both.
class CompressorGui : public FrameworkGui
{
protected:
    void SetUp() override
    {
        FrameworkGui::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(config.Enter("compressorgui"));
    }
    void TearDown() override
    {
        // The hook is shared by all advanced dialogs and may still hold a lambda that refers to a
        // finished test's local variables.
        DRCAdvancedDialog::ReadyHookForTesting() = nullptr;
        if (graph)
            graph->Detach();
        graph.reset();
        dialog.reset();
        FrameworkGui::TearDown();
        // Left last, so that whatever the windows store while they are destroyed still goes to the
        // sandbox.
        config.Leave();
    }
    // Waits first until the window is mapped and then until it has been drawn, as a mapped window
    // may still be blank. The assertions return from this helper only, so callers check
    // HasFatalFailure afterwards.
    void AwaitMapped(LWindow* w)
    {
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(w->nsWindow.get());
        ASSERT_NE(mirror, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the window was never drawn";
    }
    bool Redrawn(LWindow* w) { return xtest::AwaitRedrawn(platform::gtk::WindowWidget(w->nsWindow.get())); }
    std::string Stored(const std::string& name)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "DRCPoints", name.c_str(), "", text);
        return text;
    }

    fwtest::ConfigSandbox config;
    DRCCurve curve;
    std::unique_ptr<CompressorDialog> dialog;
    std::unique_ptr<KRDRCCurveGraph> graph;
};

TEST_F(CompressorGui, TheDialogOnBothTabsAndTheAdvancedDialogOverIt)
{
    ReadDRCCurvePoints(curve, "DRCPoints");
    dialog = std::make_unique<CompressorDialog>(Sine(), Sine(), nullptr, &curve);
    dialog->darkTheme = false;
    // Adding 0.5 before the cut rounds to the nearest pixel: 612.6 becomes 613, and 612.4 becomes
    // 612.
    const int w = int(kCompressorDialogWidthUnits * dialog->charWidthPixels + 0.5f);
    const int h = int(kCompressorDialogHeightUnits * dialog->charHeightPixels + 0.5f);
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(dialog.get(), w, h, platform::kStyleTitled, false, nullptr));
    dialog->PrepareAndShow(kPositionOnScreen, true);
    AwaitMapped(dialog.get());
    ASSERT_FALSE(HasFatalFailure());
    platform::View* panel = dialog->panel.view.get();

    // "Fast Compressor" on the Graphic tab.
    LPullDownList::SetSelectedIndex(panel, kDRCPresetListId, 1);
    dialog->panel.OnCommand(kDRCPresetCommand, 0);
    // The picture is taken only after a redraw; otherwise it could still show the curve from
    // before the preset.
    ASSERT_TRUE(Redrawn(dialog.get())) << "the preset's curve was never drawn";
    ASSERT_TRUE(
        platform::gtk::SaveScreenshot(testfonts::SnapshotPath("compressor_dialog_gui_graphic.png").c_str()));
    // The preset was stored as soon as it was chosen, without the dialog being closed.
    EXPECT_EQ(Stored("NumPoints"), "7");
    EXPECT_EQ(Stored("Point4DBOut"), "-13");

    LTabView::SelectTab(panel, kDRCTabViewId, 0);
    ASSERT_TRUE(Redrawn(dialog.get())) << "the Simple tab was never drawn";
    ASSERT_TRUE(
        platform::gtk::SaveScreenshot(testfonts::SnapshotPath("compressor_dialog_gui_simple.png").c_str()));
    EXPECT_EQ(dialog->panel.displayMode, 0u);
    // A list resized while its tab was hidden shows at its new size.
    for (int32_t id : {kDRCGateRatioId, kDRCCompressorRatioId, kDRCLimiterSeparatorId}) {
        platform::View* control = LControl::Find(panel, id);
        GtkWidget* widget = platform::gtk::ControlWidget(control);
        ASSERT_NE(widget, nullptr) << id;
        // Compares the width GTK really gave the widget with the control's own frame, rounded to
        // whole pixels.
        EXPECT_EQ(gtk_widget_get_allocated_width(widget), int(control->Frame().width + 0.5)) << id;
    }

    bool shot = false;
    // Set before the button's command, because the advanced dialog opens and ends within that
    // command: shot is read straight after it returns. The hook takes the picture and then
    // confirms with OK, which closes the dialog and stores its values.
    DRCAdvancedDialog::ReadyHookForTesting() = [&](DRCAdvancedDialog& d) {
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(d.nsWindow.get());
        ASSERT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the advanced dialog was never drawn";
        shot = platform::gtk::SaveScreenshot(testfonts::SnapshotPath("drc_advanced_dialog_gui.png").c_str());
        d.OnCommand(kCmdOK, 0);
    };
    dialog->panel.OnCommand(kDRCAdvancedButtonId, 0);
    EXPECT_TRUE(shot);
    // The default of -1 shows up if nothing was stored, so a 1 can only have been written.
    EXPECT_EQ(ReadSettingInt("DRCSettings", "Attack", -1), 1) << "Fast Compressor's attack, confirmed";
}

TEST_F(CompressorGui, APointDraggedWithTheRealPointerIsStoredInWholeDecibels)
{
    BuildDRCSimpleCurve(curve, -20, 0, 0, -40, 0);
    owner.darkTheme = false;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 240, 200, platform::kStyleTitled, false, nullptr));
    owner.isOpen = true;
    owner.nsWindow->SetTitle("Compressor curve");
    RegisterWindowEventHandler(&owner, &owner);
    AddPaintControlHost(&owner, kGraphId);
    graph = std::make_unique<KRDRCCurveGraph>(&curve);
    graph->Attach(&owner, kGraphId);
    ASSERT_TRUE(graph->view);
    // Placed first and measured afterwards: the graph takes its width and height from the view.
    owner.PlaceSubview(graph->view.get(), 20, 20, kGw, kGh);
    graph->UpdateSizeFromView();
    graph->OnSize();
    ASSERT_EQ(graph->width, kGw);
    ASSERT_EQ(graph->height, kGh);
    const int m = graph->plotMargin;
    graph->margin = m;
    // Fills ScreenPoints for this size and margin; the pointer positions below are taken from
    // them.
    ASSERT_TRUE(DRCCurveToPixels(curve, kGw, kGh, m));
    owner.nsWindow->MakeKeyAndOrderFront();
    AwaitMapped(&owner);
    ASSERT_FALSE(HasFatalFailure());

    GtkWidget* area = platform::gtk::ControlWidget(graph->view.get());
    ASSERT_NE(area, nullptr);
    int ox = 0, oy = 0;
    // The pointer moves in screen coordinates, so the widget's origin is added to each position
    // inside the graph.
    ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));

    // The -20 dB point (index 3) up by 30 pixels and left by 12.
    const int x0 = curve.ScreenPoints[3].x, y0 = curve.ScreenPoints[3].y;
    const int x1 = x0 - 12, y1 = y0 - 30;
    // The pointer is there, hovering, before the press.
    input.MoveTo(ox + x0, oy + y0);
    ASSERT_TRUE(xtest::AwaitInputHandled());
    input.Button(1, true);
    // The press must have been handled before the first move, or that move would be mere hovering.
    ASSERT_TRUE(xtest::Await([&] { return graph->dragging; }));
    EXPECT_EQ(graph->selected, 3u);
    // Six steps of 2 pixels left and 5 up add up to the 12 and 30 wanted; y grows downwards, so up
    // is subtracted. Each step waits for the point to arrive before the pointer moves on.
    for (int step = 1; step <= 6; ++step) {
        input.MoveTo(ox + x0 - 2 * step, oy + y0 - 5 * step);
        ASSERT_TRUE(xtest::Await([&] {
            return curve.ScreenPoints[3].x == x0 - 2 * step && curve.ScreenPoints[3].y == y0 - 5 * step;
        })) << "the point did not follow the pointer at step " << step;
    }
    input.Button(1, false);
    ASSERT_TRUE(xtest::Await([&] { return owner.Count(kCurveReleaseMessage) > 0; }));
    EXPECT_TRUE(xtest::Await([&] { return !graph->dragging; })) << "the release did not end the drag";
    EXPECT_EQ(curve.ScreenPoints[3].x, x1);
    EXPECT_EQ(curve.ScreenPoints[3].y, y1);

    ASSERT_EQ(Stored("NumPoints"), "7");
    for (uint64_t i = 0; i < 7; ++i) {
        const int x = curve.ScreenPoints[i].x, y = curve.ScreenPoints[i].y;
        // The plot's left edge, x = m, gives -60 and its right edge gives 0; the line below does
        // the same from the bottom up. The cut is towards zero, so -24.5 is stored as -24. All
        // seven points are checked, not just the dragged one.
        const int in = int(std::trunc(double(x - m) / (kGw - 2 * m) * 60 - 60));
        const int out = int(std::trunc(double(kGh - m - y) / (kGh - 2 * m) * 60 - 60));
        EXPECT_EQ(Stored("Point" + std::to_string(i) + "DBIn"), std::to_string(in)) << i;
        EXPECT_EQ(Stored("Point" + std::to_string(i) + "DBOut"), std::to_string(out)) << i;
    }
    // Read into a fresh curve, so the result comes from the settings alone and not from the curve
    // in memory.
    DRCCurve back;
    ReadDRCCurvePoints(back, "DRCPoints");
    ASSERT_EQ(back.PointCount, 7u) << "a valid curve";
    // With a margin of 20, for example, 30 pixels up are 30 / 120 * 60 = 15 dB and 12 pixels left
    // are 12 / 160 * 60 = 4.5 dB, both well beyond what the cut to whole decibels can hide.
    EXPECT_GT(back.Points[3].gain, -20.0f) << "moved up";
    EXPECT_LT(back.Points[3].frequency, -20.0f) << "moved left";

    ASSERT_TRUE(Redrawn(&owner)) << "the dragged curve was never drawn";
    ASSERT_TRUE(
        platform::gtk::SaveScreenshot(testfonts::SnapshotPath("drc_curve_graph_gui_dragged.png").c_str()));
}

} // namespace
