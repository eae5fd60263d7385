// Under X (xvfb-run): "Export the TFFT to a graph" as a real window. A real
// click on "Include grid lines" turns it off and Return saves; the options
// land in the settings. "Key Detector" is photographed and Escape ends it.
// Photographs go to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "core/settings/settings_store.h"
#include "editor/commands/dialogs/graph_export.h"
#include "editor/commands/dialogs/key_detection_dialog.h"
#include "platform/graphics/font.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <X11/keysym.h>

#include <cmath>
#include <string>

namespace {

using GraphExportGui = dialoggui::SettingsDialogGui;

std::string Read(const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "ExportTFFTGraph", name, "<none>", value);
    return value;
}

// Waits for the dialog's window on screen and gives it the keyboard.
bool Focus(LWindow& d)
{
    GtkWidget* mirror = nullptr;
    const bool shown = xtest::Await([&] {
        platform::gtk::Sync();
        mirror = platform::gtk::WindowWidget(d.nsWindow.get());
        return mirror && gtk_widget_get_mapped(mirror);
    });
    if (!shown)
        return false;
    gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
    EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
    return true;
}

TEST_F(GraphExportGui, AClickTurnsTheGridOffAndReturnSaves)
{
    int gridAfterClick = -1;
    rawdialogs::Respond<ExportTfftGraphDlg>([&](ExportTfftGraphDlg& d) {
        ASSERT_TRUE(Focus(d));
        EXPECT_TRUE(dialoggui::ClickControl(
            input, LControl::Find(d.view.get(), kTfftGridLinesId), 10,
            [&] { return LButton::GetState(d.view.get(), kTfftGridLinesId) == 0; },
            "unticking the grid lines"));
        gridAfterClick = LButton::GetState(d.view.get(), kTfftGridLinesId);
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(d.nsWindow.get())));
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("tfft_export_options_gui.png").c_str()));
        input.Tap(XK_Return, false);
    });
    bool watermark = false, grid = true;
    EXPECT_TRUE(RunExportTfftGraphDialog(nullptr, &watermark, &grid));
    EXPECT_EQ(gridAfterClick, 0);
    EXPECT_TRUE(watermark);
    EXPECT_FALSE(grid);
    EXPECT_EQ(Read("IncludeWatermark"), "1");
    EXPECT_EQ(Read("IncludeGridlines"), "0");
}

// The font size (pixels) GTK lays the label out in through Pango; 0 when
// the widget is missing.
double LabelFontPixels(platform::View* label)
{
    GtkWidget* widget = label ? platform::gtk::ControlWidget(label) : nullptr;
    if (!widget)
        return 0;
    PangoFontDescription* font = nullptr;
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    gtk_style_context_get(style, gtk_style_context_get_state(style), "font", &font, nullptr);
    if (!font)
        return 0;
    double size = double(pango_font_description_get_size(font)) / PANGO_SCALE;
    if (!pango_font_description_get_size_is_absolute(font))
        size *= 96.0 / 72.0; // points at the screen's 96 dpi
    pango_font_description_free(font);
    return size;
}

// The detected key is drawn in the system font at the backing scale; the
// question beside it keeps the theme's label font.
TEST_F(GraphExportGui, KeyDetectorShowsTheKeyInTheSystemFontAndEndsWithEscape)
{
    double keyPixels = 0, questionPixels = 0, scale = 0;
    rawdialogs::Respond<KeyDetectorDlg>([&](KeyDetectorDlg& d) {
        ASSERT_TRUE(Focus(d));
        platform::View* key = LControl::Find(d.view.get(), kDetectedKeyId);
        scale = GetBackingScaleFactor(key);
        const double wanted = platform::SystemFontSize() * scale;
        EXPECT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            return std::abs(LabelFontPixels(key) - wanted) < 0.01;
        }));
        keyPixels = LabelFontPixels(key);
        questionPixels = LabelFontPixels(LControl::Find(d.view.get(), 104));
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::ControlWidget(key))) << "the key drawn in its font";
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("key_detector_gui.png").c_str()));
        input.Tap(XK_Escape, false);
    });
    EXPECT_FALSE(RunKeyDetectorDialog(nullptr, "D Minor"));
    EXPECT_NEAR(keyPixels, platform::SystemFontSize() * scale, 0.01);
    EXPECT_GT(questionPixels, 0);
}

} // namespace
