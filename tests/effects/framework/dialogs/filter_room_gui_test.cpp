// Under X (xvfb-run): the Reverb dialog as a GTK window on its "Simple" and
// "Room Design" pages (one page shown at a time), the Echo dialog, and the
// graphic compressor's curve panel with a point dragged by the real pointer
// (X test extension), photographed into the build folder.

#include "effects/framework/dialogs/compressor_curve_panel.h"
#include "effects/framework/dialogs/echo_dialog.h"
#include "effects/framework/dialogs/reverb_dialog.h"

#include "platform/ui/gtk/gtk_backend.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/framework_gui_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/input_handled.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/tab_view.h"
#include "toolkit/window/layout/layout_page_stack.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// One second of a 440 Hz mono tone at half of full scale. Each call makes a new source, so the two
// given to a dialog do not share a read position.
LSoundSource Sine()
{
    std::vector<float> s(44100);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(0.5 * std::sin(2 * M_PI * 440.0 * double(i) / 44100.0));
    return LSoundSource(new TestBufferSource(44100, 1, s, 1.0f));
}

// Holds the dialogs and the curve panel along with the values and effects they point to. Each test
// opens just one of them, waits for it with AwaitMapped and then looks at its views or photographs
// it; TearDown copes with the ones that were not opened.
class FilterRoomGui : public FrameworkGui
{
protected:
    void SetUp() override
    {
        FrameworkGui::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp, so it has to be
        // checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(config.Enter("filterroomgui"));
    }
    void TearDown() override
    {
        reverb.reset();
        echoDialog.reset();
        // Only the curve test creates the panel. It must be destroyed before the base's TearDown,
        // because its parent window, owner, belongs to the base.
        if (panel.IsAlive())
            panel.DestroyWindow();
        FrameworkGui::TearDown();
        config.Leave();
    }
    // Waits in two stages, since a mapped window may not have been painted yet and a screenshot
    // would then miss its contents. The assertions return only from this helper, so callers check
    // HasFatalFailure afterwards.
    void AwaitMapped(LWindow* w)
    {
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(w->nsWindow.get());
        ASSERT_NE(mirror, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the window was never drawn";
    }
    // A view counts as shown only if it is attached to a parent and neither it nor any ancestor is
    // hidden. A control on a hidden page therefore fails even when it is not hidden itself, and a
    // null view gives false.
    static bool Visible(platform::View* v) { return v && v->Superview() && !v->IsHiddenOrHasHiddenAncestor(); }

    fwtest::ConfigSandbox config;
    ReverbValues values;
    std::unique_ptr<ReverbDialog> reverb;
    EchoProcess echo;
    std::unique_ptr<EchoDialog> echoDialog;
    GraphicCompressorProcess effect;
    CompressorCurvePanel panel;
};

TEST_F(FilterRoomGui, TheReverbDialogShowsOnePageAtATime)
{
    // The dialog gets the addresses of five separate fields, so values must outlive it; TearDown
    // resets the dialog while the fixture still stands.
    reverb = std::make_unique<ReverbDialog>(Sine(), Sine(), nullptr, &values.decay, &values.predelay,
                                            &values.diffusion, &values.wet, &values.dry);
    reverb->darkTheme = false;
    const int w = int(kReverbDialogWidthUnits * reverb->charWidthPixels + 0.5f);
    const int h = int(kReverbDialogHeightUnits * reverb->charHeightPixels + 0.5f);
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(reverb.get(), w, h, platform::kStyleTitled, false, nullptr));
    reverb->PrepareAndShow(kPositionOnScreen, true);
    AwaitMapped(reverb.get());
    ASSERT_FALSE(HasFatalFailure());
    ReverbSettingsPanel& p = reverb->panel;
    platform::View* pv = p.view.get();

    // Two controls from each page are checked, an edit window and one found by id, so a page that
    // is only partly switched is noticed.
    EXPECT_TRUE(Visible(p.decay.OuterView()));
    EXPECT_TRUE(Visible(LControl::Find(pv, kReverbWetId)));
    EXPECT_FALSE(Visible(p.roomLength.OuterView()));
    EXPECT_FALSE(Visible(LControl::Find(pv, kReverbFloorId)));
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("reverb_dialog_gui_simple.png").c_str()));

    // Tabs count from zero, so 1 is the "Room Design" page. The same four controls must now give
    // the opposite answers.
    LTabView::SelectTab(pv, kReverbTabViewId, 1);
    ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(reverb->nsWindow.get())))
        << "the Room tab was never drawn";
    EXPECT_EQ(p.selectedTab, 1u);
    EXPECT_FALSE(Visible(p.decay.OuterView()));
    EXPECT_FALSE(Visible(LControl::Find(pv, kReverbWetId)));
    EXPECT_TRUE(Visible(p.roomLength.OuterView()));
    EXPECT_TRUE(Visible(p.meanAbsorption.OuterView()));
    EXPECT_TRUE(Visible(LControl::Find(pv, kReverbCeilingId)));
    // The last group stays above the preview row: the dialog grew for it.
    const platform::Rect ceiling = LControl::Find(pv, kReverbCeilingId)->Frame();
    const platform::Rect outer = p.OuterView()->Frame();
    const platform::Rect separator = LControl::Find(reverb->view.get(), kEffectTopSeparatorId)->Frame();
    EXPECT_LE(outer.y + ceiling.y + ceiling.height, separator.y);
    // The panel itself may overlap the separator by one pixel, but the controls of its last group
    // may not.
    EXPECT_LE(outer.y + outer.height, separator.y + 1);
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("reverb_dialog_gui_room.png").c_str()));
}

TEST_F(FilterRoomGui, TheEchoDialog)
{
    // Set before the dialog is built, which receives the address of echo.
    echo.time = 400;
    echo.gain = 40;
    echoDialog = std::make_unique<EchoDialog>(Sine(), Sine(), nullptr, &echo);
    echoDialog->darkTheme = false;
    const int w = int(kEchoDialogWidthUnits * echoDialog->charWidthPixels + 0.5f);
    const int h = int(kEchoDialogHeightUnits * echoDialog->charHeightPixels + 0.5f);
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(echoDialog.get(), w, h, platform::kStyleTitled, false, nullptr));
    echoDialog->PrepareAndShow(kPositionOnScreen, true);
    AwaitMapped(echoDialog.get());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Visible(echoDialog->timeWindow.OuterView()));
    EXPECT_TRUE(Visible(echoDialog->gainWindow.OuterView()));
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("echo_dialog_gui.png").c_str()));
}

TEST_F(FilterRoomGui, ACurvePointDraggedWithTheRealPointerReachesTheEffect)
{
    owner.darkTheme = false;
    // The owner window and the panel's rectangle have the same size, so the panel fills the
    // window. PrepareAndShow is not used here, so the test sets the open flags, title and event
    // handler itself.
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 560, 360, platform::kStyleTitled, false, nullptr));
    owner.isOpen = true;
    owner.nsWindow->SetTitle("Graphic compressor");
    RegisterWindowEventHandler(&owner, &owner);
    // The effect is attached before the panel is created, and the graph then starts with the
    // line's two end points.
    panel.SetEffect(&effect);
    panel.AttachToParent(&owner);
    panel.Create();
    panel.isOpen = true;
    panel.SetRect(0, 0, 560, 360);
    panel.RelayoutToViewSize();
    owner.nsWindow->MakeKeyAndOrderFront();
    AwaitMapped(&owner);
    ASSERT_FALSE(HasFatalFailure());
    KRCompressorGraph& g = panel.graph;
    ASSERT_GT(g.width, 100);
    ASSERT_EQ(g.pixelPoints.Size(), 2u);

    GtkWidget* area = platform::gtk::ControlWidget(g.view.get());
    ASSERT_NE(area, nullptr);
    int ox = 0, oy = 0;
    // The fake pointer works in screen coordinates and the graph in its own, so this origin is
    // added to every position below.
    ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));
    // A new point in the middle of the line, dragged up.
    const KRPixelPoint mid = CompressorLevelToPixel(-30.0f, -30.0f, g.width, g.height, g.plotMargin);
    // The pointer is there, hovering, before the press.
    input.MoveTo(ox + mid.x, oy + mid.y);
    ASSERT_TRUE(xtest::AwaitInputHandled());
    input.Button(1, true);
    // The press arrives through the X server and the event loop, so the test polls for its effect
    // instead of reading it at once.
    ASSERT_TRUE(xtest::Await([&] { return g.dragging; }));
    ASSERT_EQ(g.pixelPoints.Size(), 3u) << "the press added a point";
    // The press selects the point it adds; its index is kept to follow that same point through the
    // drag.
    const uint64_t moved = g.selected;
    // Five steps of 6 pixels lift the point by 30, and y shrinks upwards. Waiting after each step
    // makes sure that every move is followed, not just the last.
    for (int step = 1; step <= 5; ++step) {
        input.MoveTo(ox + mid.x, oy + mid.y - 6 * step);
        ASSERT_TRUE(xtest::Await([&] { return g.pixelPoints[moved].y == mid.y - 6 * step; }))
            << "the point did not follow the pointer at step " << step;
    }
    input.Button(1, false);
    ASSERT_TRUE(xtest::Await([&] { return !g.dragging; }));
    ASSERT_EQ(effect.Points().size(), 3u);
    float in = 0, out = 0;
    // Converts the final pixel back to levels with the graph's own size and margin, which gives
    // the values the effect should hold after the release.
    ASSERT_TRUE(CompressorPixelToLevel(mid.x, mid.y - 30, g.width, g.height, g.plotMargin, &in, &out));
    // Index 1 is the new point, between the two ends. Its frequency field carries the input level
    // and its gain field the output level.
    EXPECT_NEAR(effect.Points()[1].frequency, in, 1e-4);
    EXPECT_NEAR(effect.Points()[1].gain, out, 1e-4);
    EXPECT_GT(effect.Points()[1].gain, -30.0f);
    // The whole drag must lead to one change message, not one for each of the five moves.
    ASSERT_TRUE(xtest::Await([&] { return owner.Count(kEffectObjectChangedMessage) == 1; }));
    // Moves the pointer 40 pixels to the right of and 40 below the dropped point, so that it does
    // not cover the point in the picture.
    input.MoveTo(ox + mid.x + 40, oy + mid.y + 10);
    ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(owner.nsWindow.get())))
        << "the panel was never drawn after the drag";
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("compressor_curve_panel_gui.png").c_str()));
}

} // namespace
