// Under X (xvfb-run): "Select Specified Time" as a real GTK window over a
// 45-second sound: an end time typed into the seconds field through the X
// test extension, then Return on the window takes it. Photographs go to the
// build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/field_text.h"

#include "editor/commands/dialogs/select_time_dialog.h"
#include "editor/filewindow/edit_document.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/gtk_dialog_gui_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <X11/keysym.h>

#include <string>

namespace {

class SelectSpecifiedTimeGui : public GtkDialogGui
{
};

TEST_F(SelectSpecifiedTimeGui, AnEndTimeIsTypedAndReturnSelects)
{
    KREditState state;
    state.sound.SetFormat(44100, 1);
    state.sound.InsertSilence(0, 45 * 44100);
    state.selectionStart = 2 * 44100;
    state.selectionEnd = 5 * 44100;
    state.cursor = 3 * 44100;
    const std::string shot = testfonts::SnapshotPath("select_specified_time_gui.png");
    const std::string editShot = testfonts::SnapshotPath("select_region_to_cut_gui.png");
    double endSeconds = -1;

    rawdialogs::Respond<SelectSpecifiedTimeDlg>([&](SelectSpecifiedTimeDlg& d) {
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror != nullptr;
        }));
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        // The end's seconds: 12 typed over the 5 shown.
        GtkWidget* field = platform::gtk::ControlWidget(LControl::Find(d.view.get(), kSelTimeEndHoursId + 4 + 1));
        ASSERT_TRUE(ClickControl(
            d, kSelTimeEndHoursId + 4 + 1, [&] { return xtest::FocusWithin(field); },
            "clicking into the end's seconds", 0.3));
        input.Tap(XK_a, true);
        input.Type("12");
        platform::View* seconds = LControl::Find(d.view.get(), kSelTimeEndHoursId + 4 + 1);
        EXPECT_TRUE(xtest::Await([&] { return xtest::FieldText(seconds) == "12"; }))
            << "the field holds " << xtest::FieldText(seconds);
        endSeconds = LInputUpDown::GetValueDouble(d.view.get(), kSelTimeEndHoursId + 4);
        platform::gtk::Sync();
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        input.Tap(XK_Return, false);
    });
    EXPECT_TRUE(RunSelectRegionDialog(nullptr, &state, 44100, true, true, nullptr, true));
    EXPECT_EQ(endSeconds, 12);
    EXPECT_EQ(state.selectionStart, 2 * 44100);
    EXPECT_EQ(state.selectionEnd, 12 * 44100);
    EXPECT_EQ(state.cursor, 3 * 44100);

    // The edit form: no cursor row, the action on the OK button; Escape cancels.
    rawdialogs::Respond<SelectSpecifiedTimeDlg>([&](SelectSpecifiedTimeDlg& d) {
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror != nullptr && gtk_widget_get_mapped(mirror);
        }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(editShot.c_str()));
        input.Tap(XK_Escape, false);
    });
    EXPECT_FALSE(RunSelectRegionDialog(nullptr, &state, 44100, true, false, "Cut", false));
    EXPECT_EQ(state.selectionEnd, 12 * 44100);
}

} // namespace
