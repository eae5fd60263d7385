// Under X (xvfb-run) at GDK_SCALE 1 and 2: a dark dialog with every control
// kind the creation functions make shows each at its rectangle, is
// photographed into the build folder, and takes real pointer clicks.

#include "platform/ui/gtk/gtk_backend.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/hyper_link.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

class DarkControlsGui : public ScaledGtkWindowGui
{
};

// The controls are created first, then the window is awaited and photographed, then positions,
// dark flags and clicks are checked. The clicks come last because they change states and move the
// focus.
TEST_P(DarkControlsGui, EveryKindShowsAtItsRectangleAndTakesClicks)
{
    const int s = GetParam();
    // The window size and the MoveControl calls take pixels, hence the factor s, while the
    // creation functions ending in At take points. Mixing the two would still pass at scale 1 and
    // fail at scale 2.
    ASSERT_TRUE(
        LWindow::CreateTopLevelWindow(win.get(), 560 * s, 420 * s, platform::kStyleTitled, false, nullptr));
    win->isOpen = true;
    win->nsWindow->SetTitle("Dark controls");
    win->nsWindow->MakeKeyAndOrderFront();
    LWindow* w = win.get();
    LGroup::CreateAt(w, 1, "Output", 10, 10, 260, 120);
    LButton::CreateRadioButton(w, 2, "Mono", 20, 34, 100, 20);
    LButton::CreateRadioButton(w, 3, "Stereo", 130, 34, 100, 20);
    LButton::CreateCheckBox(w, 4, "Normalize", 20, 64, 140, 20);
    LButton::CreateMixedCheckBox(w, 5, 170, 64);
    LTextStatic::CreateAt(w, 6, "Gain", {0, 0}, 20, 96, 60, 20);
    LTextInput::CreateAt(w, 7, 0, 290, 10, 150);
    LTextField::SetText(w, 7, "Take 1");
    LPullDownList::CreateAt(w, 8, 290, 44, 150);
    LPullDownList::AddItem(w->view.get(), 8, "WAV");
    LPullDownList::SetSelectedIndex(w->view.get(), 8, 0);
    LComboBox::CreateAt(w, 9, 290, 78, 150);
    LComboBox::AddItem(w->view.get(), 9, "44100");
    LSeparator::CreateAt(w, 10, 10, 140, 520);
    LProgressBar::CreateAt(w, 11, 10, 150, 250);
    LProgressBar::SetValue(w, 11, 0.4);
    LHyperLink::CreateAt(w, 12, "Help page", "http://127.0.0.1/", 0, 290, 150, 120, 20);
    LTrackBar::CreateAt(w, 13, LTrackBarFlags{}, 10, 180, 250);
    // The control is made under id 14, but the table below looks up id 15 at this origin: that is
    // its field.
    LInputUpDown::CreateAt(w, 14, 0, 290, 180, 100, 0);
    LButton::CreateCoolButton(w, 20, "Cool");
    LWindow::MoveControl(w, 20, 10 * GetParam(), 220 * GetParam(), 100 * GetParam(), 24 * GetParam());
    LScrollBar::CreateHorizontal(w, 16);
    LWindow::MoveControl(w, 16, 130 * GetParam(), 220 * GetParam(), 200 * GetParam(), 15 * GetParam());
    LTrackBar::CreateVertical(w, 17, {});
    LWindow::MoveControl(w, 17, 500 * GetParam(), 180 * GetParam(), 20 * GetParam(), 150 * GetParam());
    LButton::CreatePushButtonAt(w, kCmdOK, "OK", 420, 370, 100, 24);
    // The order matters: the widgets must exist, then be mapped, then be drawn, or the screenshot
    // and the measured origins would be taken too early.
    platform::gtk::Sync();
    GtkWidget* reference = platform::gtk::ControlWidget(LControl::Find(w->view.get(), 7));
    ASSERT_NE(reference, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(reference); }));
    ASSERT_TRUE(xtest::AwaitRedrawn(gtk_widget_get_toplevel(reference))) << "the window was never drawn";
    std::string shot =
        testfonts::SnapshotPath("dark_controls_scale" + std::to_string(GetParam()) + "_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));

    // Origins in points, relative to the text input at (290, 10).
    int rx = 0, ry = 0;
    // Measuring from one control cancels out the window's position on the screen and its
    // decorations.
    ASSERT_TRUE(xtest::WidgetOrigin(reference, &rx, &ry));
    struct Expected
    {
        int32_t id;
        // A width of -1 means that no exact width is expected.
        int x, y, width;
    } expected[] = {
        {2, 20, 34, 100},   {3, 130, 34, 100},  {4, 20, 64, 140},    {5, 170, 64, 19},   {6, 20, 96, 60},
        {8, 290, 44, 150},  {9, 290, 78, 150},  {10, 10, 140, 520},  {11, 10, 150, 250}, {12, 290, 150, 120},
        {13, 10, 180, 250}, {15, 290, 180, -1}, {16, 130, 220, 200},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        GtkWidget* widget = platform::gtk::ControlWidget(LControl::Find(w->view.get(), e.id));
        ASSERT_NE(widget, nullptr);
        int x = 0, y = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(widget, &x, &y));
        // For control 2, at (20, 34), the offsets from the text input must be 20 - 290 = -270 and
        // 34 - 10 = 24.
        EXPECT_EQ(x - rx, e.x - 290);
        EXPECT_EQ(y - ry, e.y - 10);
        // GTK's check indicator and combo entry have larger minimum widths;
        // the up-down's field leaves room for its stepper.
        if (e.id == 5 || e.id == 9 || e.width < 0)
            EXPECT_GE(gtk_widget_get_allocated_width(widget), e.width);
        else
            EXPECT_EQ(gtk_widget_get_allocated_width(widget), e.width);
    }
    for (int32_t id : {2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16, 20})
        EXPECT_TRUE(IsDarkThemeEnabled(LControl::Find(w->view.get(), id))) << id;
    // The progress bar, the link and the vertical track bar stay without the dark theme, although
    // the horizontal track bar 13 has it.
    for (int32_t id : {11, 12, 17})
        EXPECT_FALSE(IsDarkThemeEnabled(LControl::Find(w->view.get(), id))) << id;

    // Real clicks: the second radio button, then the check box.
    auto clickCentre = [&](int32_t id) {
        GtkWidget* widget = platform::gtk::ControlWidget(LControl::Find(w->view.get(), id));
        // The click lands 10 points in from the left edge and halfway down, not at the horizontal
        // middle. A failed assertion in here only leaves the lambda; the test goes on to the wait
        // after the call.
        int x = 0, y = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(widget, &x, &y));
        // Root pixels are points times the scale.
        input.Click((x + 10) * GetParam(), (y + gtk_widget_get_allocated_height(widget) / 2) * GetParam());
    };
    // Drops what was logged during creation and setup, so that only the commands caused by the
    // clicks are compared.
    win->log.clear();
    clickCentre(3);
    // Waiting for the new state before the next click keeps the order of the commands fixed.
    ASSERT_TRUE(xtest::Await([&] { return LButton::GetState(w->view.get(), 3) == 1; }));
    clickCentre(4);
    ASSERT_TRUE(xtest::Await([&] { return LButton::GetState(w->view.get(), 4) == 1; }));
    // Neither click was on the first radio button, so it must still be off.
    EXPECT_EQ(LButton::GetState(w->view.get(), 2), 0);
    std::vector<std::string> commands;
    // Only lines that begin with the word command are kept; other log entries don't affect the
    // comparison.
    for (const auto& line : win->log)
        if (line.rfind("command ", 0) == 0)
            commands.push_back(line);
    // The focused input (7) ends its edit before the first click's command.
    EXPECT_EQ(commands, (std::vector<std::string>{"command 7", "command 3", "command 4"}));
}

INSTANTIATE_TEST_SUITE_P(Scales, DarkControlsGui, testing::Values(1, 2));

} // namespace
