// Under X (xvfb-run): "Crossfade Loop" as a real GTK window over a sox-made
// sound in a real cache: a real click on "Crossfade Settings" opens the
// crossfade editor, a real click on Cancel closes the loop dialog without a
// loop. The photograph is kept for a person (tests/pinned_fonts.h).

#include <gtest/gtest.h> // before the X headers, whose macros clash with it
#include <gtest/gtest-spi.h>

#include "editor/commands/fades/crossfade_loop.h"

#include "core/settings/settings_store.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/commands/fades/crossfade_dialog_helper.h"
#include "tests/editor/commands/sox_sound_fixture.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/playback/devices/null_speakers_helper.h"
#include "tests/toolkit/window/gtk_dialog_gui_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"

#include <filesystem>
#include <memory>
#include <string>

namespace {

class CrossfadeLoopGui : public GtkDialogGui
{
};

TEST_F(CrossfadeLoopGui, TheSettingsButtonOpensTheCrossfadeEditorAndCancelMakesNoLoop)
{
    NullSpeakers speakers;
    SetCacheFolder((folder_ + "/soundcache").c_str());
    LCutListAudio source;
    soxsound::Make(folder_, "-r 8000 -c 1", "synth 3 sine 440 vol 0.5", &source, "loop");
    auto player = std::make_unique<LSoundPlayer>();
    const std::string shot = testfonts::SnapshotPath("crossfade_loop_gui.png");
    std::string title;
    int shownCount = 0, editors = 0;
    CrossfadeLoopDialog dialog(&source, "loop.wav", player.get());
    rawdialogs::Respond<CrossfadeLoopDialog>(
        [&](CrossfadeLoopDialog& d) {
            GtkWidget* mirror = nullptr;
            ASSERT_TRUE(xtest::Await([&] {
                platform::gtk::Sync();
                mirror = platform::gtk::WindowWidget(d.nsWindow.get());
                return mirror != nullptr;
            }));
            ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
            gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
            ASSERT_TRUE(xtest::AwaitPolling([&] { return gtk_window_is_active(GTK_WINDOW(mirror)); }))
                << "the loop dialog never had the focus";
            platform::gtk::Sync();
            EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
            title = d.nsWindow->Title();
            shownCount = LInputUpDown::GetValue(d.view.get(), kCrossfadeLoopCountId);
            crossfadetest::Respond(
                [&](CrossfadeDialog& editor) {
                    ++editors;
                    editor.EndDialog(kCmdCancel);
                },
                "cancelling the crossfade editor");
            ASSERT_TRUE(ClickControl(
                d, kCrossfadeLoopSettingsId, [&] { return editors == 1; },
                "Crossfade Settings opens the crossfade editor"));
            ASSERT_TRUE(ClickControl(
                d, kCmdCancel, [&] { return d.closing; }, "Cancel closes the loop dialog"));
        },
        "the Crossfade Loop dialog's script");
    EXPECT_FALSE(RunCrossfadeLoopDialog(nullptr, dialog));
    EXPECT_EQ(title, "Crossfade Loop");
    EXPECT_EQ(shownCount, 2);
    EXPECT_EQ(editors, 1);
    EXPECT_FALSE(dialog.confirmed);
    EXPECT_EQ(dialog.result.GetLength(), 0);
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    player.reset();
    source.Clear();
    SetCacheFolder("");
}

// A script that ends with the dialog still open fails, naming its step, and
// the responder closes the dialog: its modal loop ends instead of waiting
// for a click that will never come.
TEST_F(CrossfadeLoopGui, AScriptThatLeavesTheDialogOpenFailsNamingItsStepAndTheLoopEnds)
{
    NullSpeakers speakers;
    SetCacheFolder((folder_ + "/soundcache").c_str());
    LCutListAudio source;
    soxsound::Make(folder_, "-r 8000 -c 1", "synth 1 sine 440 vol 0.5", &source, "loop");
    auto player = std::make_unique<LSoundPlayer>();
    CrossfadeLoopDialog dialog(&source, "loop.wav", player.get());
    bool ran = false, ended = false;
    EXPECT_NONFATAL_FAILURE(
        {
            rawdialogs::Respond<CrossfadeLoopDialog>([&](CrossfadeLoopDialog&) { ran = true; },
                                                     "the script that clicks nothing");
            ended = !RunCrossfadeLoopDialog(nullptr, dialog);
        },
        "the script that clicks nothing ended with the dialog still open");
    EXPECT_TRUE(ran);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(dialog.confirmed);
    player.reset();
    source.Clear();
    SetCacheFolder("");
}

} // namespace
