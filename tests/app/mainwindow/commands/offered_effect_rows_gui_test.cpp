// Under X: Speech Settings, a row the menus offer, maps its real dialog.
// (The effect rows the menus offer are tried in the real program by
// offered_effect_rows_on_screen_gui_test.cpp.)

#include <gtest/gtest.h>

#include "app/mainwindow/main_dialog.h"
#include "batch/speech_settings_dialog.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"

#include <gtk/gtk.h>

#include <string>

namespace {

class OfferedEffectRowsGui : public LaunchedMainWindowGui
{
public:
    OfferedEffectRowsGui() : LaunchedMainWindowGui("klangor-offered-effect-rows-gui") {}
};

} // namespace

TEST_F(OfferedEffectRowsGui, SpeechSettingsMapsItsDialog)
{
    std::string title;
    auto poll = platform::RunLoop::AddRepeatingTimer(50, [&] {
        auto* d = rawdialogs::FindOpenDialog<SpeechRecognitionSettingsDialog>();
        if (!d || !d->IsShown())
            return true;
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(d->nsWindow.get());
        if (!mirror || !gtk_widget_get_mapped(mirror))
            return true;
        title = d->nsWindow->Title();
        d->EndDialog(kCmdCancel);
        return false;
    });
    window_->OnCommand(7023, 0);
    if (title.empty())
        platform::RunLoop::Cancel(poll);
    EXPECT_EQ(title, "Speech Recognition Settings");
}
