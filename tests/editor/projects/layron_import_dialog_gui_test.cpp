// Under X (xvfb-run): "Layron Project Import" as a real GTK window: the
// "Each clip" choice and "Render MIDI clips" clicked through the X test
// extension, then Return takes them. The photograph goes to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "editor/projects/layron_import_dialog.h"
#include "core/settings/settings_store.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/gtk_dialog_gui_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/controls.h"

#include <X11/keysym.h>

#include <string>

namespace {

class LayronImportDialogGui : public GtkDialogGui
{
};

std::string Setting(const char* name)
{
    char text[kSettingTextSize] = {};
    ReadSettingString(kSettingsCurrentUser, "Settings", name, "", text);
    return text;
}

TEST_F(LayronImportDialogGui, AChoiceClickedAndReturnStoresIt)
{
    const std::string shot = testfonts::SnapshotPath("layron_import_dialog_gui.png");
    int clip = -1, midi = -1;
    rawdialogs::Respond<LayronImportTypeDialog>([&](LayronImportTypeDialog& d) {
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror != nullptr && gtk_widget_get_mapped(mirror);
        }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        ASSERT_TRUE(ClickControl(
            d, kLayronEachClipId, [&] { return LButton::GetState(d.view.get(), kLayronEachClipId) == 1; },
            "choosing Each clip", 0.05));
        ASSERT_TRUE(ClickControl(
            d, kLayronRenderMidiId, [&] { return LButton::GetState(d.view.get(), kLayronRenderMidiId) != 0; },
            "ticking Render MIDI", 0.05));
        clip = LButton::GetState(d.view.get(), kLayronEachClipId);
        midi = LButton::GetState(d.view.get(), kLayronRenderMidiId);
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        input.Tap(XK_Return, false);
    });
    EXPECT_TRUE(RunLayronImportTypeDialog(nullptr));
    EXPECT_EQ(clip, 1);
    EXPECT_EQ(midi, 1);
    EXPECT_EQ(Setting("LayronImportType"), "1");
    EXPECT_EQ(Setting("LayronImportMidi"), "1");
}

} // namespace
