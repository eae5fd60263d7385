// Under X (xvfb-run): "Metronome" as a real GTK window with real clicks: the
// check box turns the beats, volume and sound rows on, "Choose from list"
// turns the list on, and OK stores what was clicked. Photographs go to the
// build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "core/settings/settings_store.h"
#include "playback/metronome/metronome_settings_dialog.h"
#include "platform/ui/alert.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/playback/devices/null_speakers_helper.h"
#include "tests/toolkit/window/gtk_dialog_gui_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

class MetronomeDialogGui : public GtkDialogGui
{
protected:
    static bool Enabled(LWindow& d, int32_t id)
    {
        // Number inputs are asked through their own isEnabled, so that cast is tried before the
        // general view check. An id without a control counts as disabled.
        platform::View* v = LControl::Find(d.view.get(), id);
        if (auto* input = dynamic_cast<LCocoaInputUpDownImpl*>(v))
            return input->isEnabled();
        return v && v->IsEnabled();
    }
};

TEST_F(MetronomeDialogGui, ClicksTurnTheRowsOnAndOkStoresThem)
{
    NullSpeakers speakers;
    const std::string sounds = folder_ + "/sounds";
    // system returns 0 when the command succeeded; the single quotes keep a path with spaces
    // together.
    ASSERT_EQ(system(("mkdir -p '" + sounds + "'").c_str()), 0);
    // Choosing "from list" loads the list's current sound at once: every
    // listed sound is there, as in the program's resources.
    for (const char* name : kMetronomeListSounds)
        ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + sounds + "/" + name +
                          ".wav' synth 0.05 sine 2000 2>/dev/null")
                             .c_str()),
                  0)
            << name;
    // A message box would wait for a click nobody makes: record and answer it.
    std::vector<std::string> alerts;
    // The presenter refers to the local alerts vector, so it is taken off again after the dialog
    // has ended, while the vector still exists.
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        alerts.push_back(alert.messageText + " / " + alert.informativeText);
        alert.Respond(platform::kAlertFirstButton);
    });
    const std::string offShot = testfonts::SnapshotPath("metronome_settings_off_gui.png");
    const std::string onShot = testfonts::SnapshotPath("metronome_settings_on_gui.png");
    // Each flag starts at the opposite of what is expected below, so a script that stops early
    // fails the test instead of passing by default.
    bool offTempo = true, onTempo = false, listBefore = true, listAfter = false;
    std::string title;
    MetronomeSettingsDialog dialog(sounds);
    // The script is registered before the dialog runs, because RunMetronomeSettingsDialog returns
    // only once the dialog has ended. An ASSERT in here leaves the script, not the test; the
    // checks after the run still take place.
    rawdialogs::Respond<MetronomeSettingsDialog>([&](MetronomeSettingsDialog& d) {
        GtkWidget* mirror = nullptr;
        // The GTK widget may not exist yet when the script starts, so the lookup is repeated after
        // each Sync until it gives one.
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror != nullptr;
        }));
        // Focusing needs the widget's GDK window, which exists only once the widget is realized; a
        // mapped widget is.
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        // Only an EXPECT: a missing focus is recorded, and the script still goes on to the clicks.
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(offShot.c_str()));
        title = d.nsWindow->Title();
        offTempo = Enabled(d, kMetronomeTempoId);

        // The tempo row turning on is both the result under test and the sign that the click has
        // been handled.
        ASSERT_TRUE(ClickControl(
            d, kMetronomeEnableId, [&] { return Enabled(d, kMetronomeTempoId); }, "ticking the metronome",
            0.05));
        onTempo = Enabled(d, kMetronomeTempoId);
        listBefore = Enabled(d, kMetronomeSoundListId);
        ASSERT_TRUE(ClickControl(
            d, kMetronomeListSoundId, [&] { return Enabled(d, kMetronomeSoundListId); },
            "choosing a listed sound", 0.05));
        listAfter = Enabled(d, kMetronomeSoundListId);
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(onShot.c_str()));
        // The entry is picked by code, not by a click. Index 1 is the claves sound whose path is
        // checked after the run.
        LPullDownList::SetSelectedIndex(d.view.get(), kMetronomeSoundListId, 1);
        ASSERT_TRUE(ClickControl(
            d, kCmdOK, [&] { return d.closing; }, "OK"));
    });
    EXPECT_TRUE(RunMetronomeSettingsDialog(nullptr, dialog));
    platform::SetAlertPresenter(nullptr);
    // The message is built only when the check fails, so front() is not called on an empty vector.
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_EQ(title, "Metronome");
    EXPECT_FALSE(offTempo) << "off: the rows wait for the check box";
    EXPECT_TRUE(onTempo);
    EXPECT_FALSE(listBefore) << "the default sound needs no list";
    EXPECT_TRUE(listAfter);
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "MetronomeEnabled", "", text);
    EXPECT_STREQ(text, "1");
    // This holds which sound button is chosen, 1 for the list. It is not the index within the
    // list, which happens to be 1 here too.
    ReadSettingString(kSettingsCurrentUser, "Settings", "iMetronomeSound", "", text);
    EXPECT_STREQ(text, "1");
    ReadSettingString(kSettingsCurrentUser, "Settings", "MetronomeCustomBeatFilePath", "", text);
    EXPECT_EQ(std::string(text), sounds + "/claves.wav");
    // The size only shows that a picture was written; what it looks like is not compared.
    EXPECT_GT(std::filesystem::file_size(offShot), 1000u);
    EXPECT_GT(std::filesystem::file_size(onShot), 1000u);
}

} // namespace
