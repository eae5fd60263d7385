// Under X: the waveform's context menu of a stereo file shows, and "Mute
// Right Channel" chosen from its "Mute Channel" sub-menu with real key
// presses mutes the right channel. A screenshot goes to the build folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <X11/keysym.h>

#include <memory>
#include <string>

namespace {

class MainDialogContextMenuGui : public LaunchedMainWindowGui
{
protected:
    MainDialogContextMenuGui() : LaunchedMainWindowGui("klangor-context-menu-gui") {}
    // The main window's posts have run and it has been drawn as it now is
    // (a file opened or closed through it).
    bool Settled()
    {
        return xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }) &&
               xtest::AwaitRedrawn(platform::gtk::WindowWidget(window_->nsWindow.get()));
    }
};

// Taps a key in the pop-up menu holding the grab and waits until its
// selection has moved (or, with `opens`, a submenu holds the grab).
bool MenuKey(xtest::Input& input, unsigned long keysym, bool opens = false)
{
    GtkWidget* menu = xtest::PoppedMenu();
    if (!menu)
        return false;
    GtkWidget* was = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu));
    input.Tap(keysym);
    return xtest::Await([&] {
        GtkWidget* now = xtest::PoppedMenu();
        if (opens)
            return now && now != menu;
        GtkWidget* selected = now ? gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(now)) : nullptr;
        return selected && selected != was;
    });
}

TEST_F(MainDialogContextMenuGui, MuteRightChannelFromTheMenuMutesTheRightSide)
{
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    const std::string path = root_ + "/stereo.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 2 -b 16 '" + path + "' synth 3 sine 440 vol 0.5").c_str()), 0)
        << "sox is missing";
    ASSERT_TRUE(window_->filesFacet.OpenFile(path.c_str()));
    KRFileWindow* w = window_->Documents().GetActiveFileWindow();
    ASSERT_TRUE(w && w->Document());
    ASSERT_EQ(w->Document()->sound.GetChannels(), 2);
    ASSERT_TRUE(Settled()) << "the opened file was never drawn";
    EXPECT_FALSE(w->IsChannelMuted(1));

    bool shown = false, screenshot = false;
    auto poll = platform::RunLoop::AddRepeatingTimer(50, [&] {
        if (!platform::gtk::IsPopupShowing())
            return true;
        shown = true;
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::PopupMenuWidget())) << "the menu was never drawn";
        screenshot =
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("context_menu_stereo_gui.png").c_str());
        // From the bottom: "Close File", "Set Bookmark...", "Frequency
        // Analysis", then "Mute Channel"; into it past the disabled
        // "Unmute All" to the second channel.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(MenuKey(input, XK_Up)) << "Up " << i << " did not move the selection";
        EXPECT_TRUE(MenuKey(input, XK_Right, true)) << "Right did not open Mute Channel";
        EXPECT_TRUE(MenuKey(input, XK_Down)) << "Down did not move the submenu's selection";
        input.Tap(XK_Return);
        return false;
    });
    window_->playFacet.ShowEditContextMenu();
    const bool muted = xtest::Await([&] { return w->IsChannelMuted(1); }, 8000);
    if (!shown)
        platform::RunLoop::Cancel(poll);
    ASSERT_TRUE(shown) << "the menu never showed";
    EXPECT_TRUE(screenshot);
    EXPECT_TRUE(muted) << "the right channel was not muted";
    EXPECT_FALSE(w->IsChannelMuted(0));
}

TEST_F(MainDialogContextMenuGui, PopularEffectsDropDownShowsTheEffects)
{
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    const std::string path = root_ + "/mono.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 2 sine 440 vol 0.5").c_str()), 0)
        << "sox is missing";
    ASSERT_TRUE(window_->filesFacet.OpenFile(path.c_str()));
    ASSERT_TRUE(Settled()) << "the opened file was never drawn";

    bool shown = false, screenshot = false;
    auto poll = platform::RunLoop::AddRepeatingTimer(50, [&] {
        if (!platform::gtk::IsPopupShowing())
            return true;
        shown = true;
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::PopupMenuWidget())) << "the menu was never drawn";
        screenshot =
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("popular_effects_menu_gui.png").c_str());
        input.Tap(XK_Escape);
        return false;
    });
    window_->OnCommand(4054, 0);
    xtest::Await([&] { return shown && !platform::gtk::IsPopupShowing(); }, 8000);
    if (!shown)
        platform::RunLoop::Cancel(poll);
    ASSERT_TRUE(shown) << "the menu never showed";
    EXPECT_TRUE(screenshot);
    ASSERT_GE(window_->effectMenuFacet.lastEffectMenu.size(), 24u);
    EXPECT_EQ(window_->effectMenuFacet.lastEffectMenu.front().id, 4009);
    EXPECT_TRUE(window_->effectMenuFacet.lastEffectMenu.front().enabled);
}

} // namespace
