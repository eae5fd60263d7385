// Under X at 1920 x 1080: the started main window's transport buttons are
// views of the player panel, side by side in the order the window added
// them, each with its picture and a tip, and the panel ends before the time
// quad. A person's clicks (XTest) reach the window's commands: Go to End and
// Go to Start move the cursor, Loop turns looping on and off, and the part
// of the record button right of its separator opens the record modes. The
// transport bar is photographed into the build folder.

#include "app/mainwindow/main_dialog.h"
#include "editor/filewindow/file_window.h"
#include "editor/furniture/player/player_button_views.h"
#include "editor/furniture/player/player_panel.h"
#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/input_handled.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/controls.h"

#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <array>
#include <string>
#include <vector>

namespace {

class TransportButtonsGui : public LaunchedMainWindowGui
{
protected:
    TransportButtonsGui() : LaunchedMainWindowGui("klangor-transport-gui") {}

    // Clicks the button view at `across` of its width, half its height down.
    bool ClickButton(xtest::Input& input, int32_t id, double across = 0.5)
    {
        KRPlayerPanel* panel = window_->refreshFacet.playerPanel.get();
        LView* b = panel ? panel->ButtonView(id) : nullptr;
        GtkWidget* host = panel ? platform::gtk::ControlWidget(panel->HostView()) : nullptr;
        int ox = 0, oy = 0;
        if (!b || !xtest::WidgetOrigin(host, &ox, &oy))
            return false;
        input.Click(ox + int(b->bounds.x1 + b->bounds.Width() * across),
                    oy + int((b->bounds.y1 + b->bounds.y2) / 2));
        // The click and what it posted have been handled.
        return xtest::AwaitInputHandled() && xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; });
    }
    // The main window's posts have run and it has been drawn as it now is
    // (a file opened or closed through it).
    bool Settled()
    {
        return xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }) &&
               xtest::AwaitRedrawn(platform::gtk::WindowWidget(window_->nsWindow.get()));
    }
    // The transport panel drawn as it now is (before its face is read).
    bool PanelDrawn()
    {
        KRPlayerPanel* panel = window_->refreshFacet.playerPanel.get();
        return panel && xtest::AwaitRedrawn(platform::gtk::ControlWidget(panel->HostView()));
    }
};

TEST_F(TransportButtonsGui, TheButtonsStandInOrderWithPicturesAndTakeClicks)
{
    GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
    if (!monitor)
        monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
    ASSERT_NE(monitor, nullptr);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    ASSERT_EQ(area.width, 1920) << "run under a 1920 x 1080 screen";
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    const std::string path = root_ + "/tone.wav";
    ASSERT_EQ(system(("sox -n -r 8000 -c 1 -b 16 '" + path + "' synth 2 sine 440 vol 0.3").c_str()), 0)
        << "sox is missing";
    ASSERT_TRUE(window_->filesFacet.OpenFile(path.c_str()));
    KRFileWindow* file = window_->Documents().GetActiveFileWindow();
    ASSERT_TRUE(file && file->Document());
    ASSERT_TRUE(Settled()) << "the opened file was never drawn";

    KRPlayerPanel* panel = window_->refreshFacet.playerPanel.get();
    ASSERT_NE(panel, nullptr);
    platform::View* root = window_->view.get();
    platform::View* host = LControl::Find(root, kPlayerPanelControlId);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host, panel->HostView());
    EXPECT_FALSE(host->IsHidden());
    EXPECT_EQ(panel->bounds.Width(), float(int(host->Frame().width + 0.5)));

    // The adding order on screen, left to right, none over another by more
    // than the one shared pixel, all inside the panel.
    const std::vector<int32_t> order = {111, 113, 112, 118, 114, 117, 119, 115, 116};
    EXPECT_EQ(std::vector<int32_t>(panel->created.begin(), panel->created.end()), order);
    float lastRight = 0;
    for (int32_t id : order) {
        LView* b = panel->ButtonView(id);
        ASSERT_NE(b, nullptr) << id;
        EXPECT_TRUE(b->visible) << id;
        EXPECT_GE(b->bounds.x1 + 1, lastRight) << id;
        EXPECT_GT(b->bounds.Width(), 20) << id;
        EXPECT_LE(b->bounds.x2, panel->bounds.x2) << id;
        EXPECT_EQ(b->bounds.y2, panel->bounds.y2) << id;
        lastRight = b->bounds.x2;
        // Each shows its picture and has a tip.
        uint8_t hasTip = 0;
        LTypedValue q(viewmsg::kHasToolTip, uint64_t(reinterpret_cast<uintptr_t>(&hasTip)), 1);
        b->HandleEvent(q);
        EXPECT_TRUE(hasTip) << id;
        if (auto* plain = dynamic_cast<KRPlayerButtonView*>(b))
            EXPECT_TRUE(plain->normal.Usable()) << id << " shows no picture";
        else if (auto* held = dynamic_cast<KRPlayerHoldButtonBase*>(b))
            EXPECT_TRUE(held->normal.Usable()) << id << " shows no picture";
        else
            ADD_FAILURE() << id << " is not a transport button view";
    }
    // The record button is the wide one.
    EXPECT_GT(panel->ButtonView(118)->bounds.Width(), panel->ButtonView(113)->bounds.Width());
    // The quad's "Start:" label begins right of the panel.
    if (platform::View* quad = LControl::Find(root, 11003); quad && !quad->IsHidden())
        EXPECT_GT(quad->Frame().x, host->Frame().MaxX()) << "the strip runs under the time quad";

    EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("transport_buttons_gui.png").c_str()));

    // Go to End, then Go to Start.
    KREditDocument& d = *file->Document();
    d.cursor = 0;
    ASSERT_TRUE(ClickButton(input, 117));
    EXPECT_TRUE(xtest::Await([&] { return d.cursor == d.sound.GetLength(); }, 3000)) << d.cursor;
    ASSERT_TRUE(ClickButton(input, 114));
    EXPECT_TRUE(xtest::Await([&] { return d.cursor == 0; }, 3000)) << d.cursor;

    // Loop on, then off.
    const bool loop = window_->frameFacet.loopPlay;
    ASSERT_TRUE(ClickButton(input, 119));
    EXPECT_TRUE(xtest::Await([&] { return window_->frameFacet.loopPlay != loop; }, 3000));
    ASSERT_TRUE(ClickButton(input, 119));
    EXPECT_TRUE(xtest::Await([&] { return window_->frameFacet.loopPlay == loop; }, 3000));

    // Right of the record button's separator: the record modes, not a take.
    window_->dispatchFacet.lastPopupMenu.clear();
    bool menuShown = false;
    auto menuPoll = platform::RunLoop::AddRepeatingTimer(50, [&] {
        if (!platform::gtk::IsPopupShowing())
            return true;
        menuShown = true;
        input.Tap(XK_Escape);
        return false;
    });
    ASSERT_TRUE(ClickButton(input, 118, 0.92));
    const bool closed = xtest::Await([&] { return menuShown && !platform::gtk::IsPopupShowing(); }, 5000);
    if (!menuShown)
        platform::RunLoop::Cancel(menuPoll);
    EXPECT_TRUE(closed) << "the record modes never showed";
    ASSERT_FALSE(window_->dispatchFacet.lastPopupMenu.empty());
    EXPECT_EQ(window_->dispatchFacet.lastPopupMenu.front().first, 3050);
    EXPECT_EQ(window_->RecorderState(), 0) << "the drop-down part started a take";
}

// The buttons show the transport's state: Stop stays pressed while a file
// with audio stands still, Loop while looping is on, Play only while playing.
TEST_F(TransportButtonsGui, StopAndLoopShowTheirStatePressed)
{
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    const std::string path = root_ + "/tone.wav";
    ASSERT_EQ(system(("sox -n -r 8000 -c 1 -b 16 '" + path + "' synth 2 sine 440 vol 0.3").c_str()), 0)
        << "sox is missing";
    ASSERT_TRUE(window_->filesFacet.OpenFile(path.c_str()));
    ASSERT_TRUE(Settled()) << "the opened file was never drawn";
    KRPlayerPanel* panel = window_->refreshFacet.playerPanel.get();
    ASSERT_NE(panel, nullptr);
    auto pressed = [&](int32_t id) {
        uint8_t on = 2;
        LTypedValue q(viewmsg::kGetToggled, uint64_t(reinterpret_cast<uintptr_t>(&on)), 1);
        if (LView* b = panel->ButtonView(id))
            b->HandleEvent(q);
        return int(on);
    };
    // The stop button's face, photographed: its active fill must show.
    auto stopFace = [&] {
        LView* b = panel->ButtonView(113);
        GtkWidget* host = platform::gtk::ControlWidget(panel->HostView());
        int ox = 0, oy = 0;
        if (!b || !xtest::WidgetOrigin(host, &ox, &oy))
            return std::array<int, 3>{-1, -1, -1};
        platform::gtk::Sync();
        const std::string shot = testfonts::SnapshotPath("transport_stop_pressed_gui.png");
        if (!platform::gtk::SaveScreenshot(shot.c_str()))
            return std::array<int, 3>{-1, -1, -1};
        auto image = platform::Image::FromFile(shot);
        uint8_t px[4] = {};
        if (image && !image->Representations().empty())
            image->Representations()[0].raster->ReadPixel(ox + int(b->bounds.x1) + 4, oy + int(b->bounds.y1) + 6, px);
        return std::array<int, 3>{px[0], px[1], px[2]};
    };

    ASSERT_TRUE(ClickButton(input, 113));
    EXPECT_TRUE(xtest::Await([&] { return pressed(113) == 1; }, 3000)) << "stopped with audio: Stop pressed";
    EXPECT_EQ(pressed(111), 0);
    EXPECT_EQ(pressed(119), window_->frameFacet.loopPlay ? 1 : 0);
    ASSERT_TRUE(PanelDrawn()) << "the pressed Stop was never drawn";
    const auto stopDown = stopFace();

    const bool loop = window_->frameFacet.loopPlay;
    ASSERT_TRUE(ClickButton(input, 119));
    EXPECT_TRUE(xtest::Await([&] { return pressed(119) == (loop ? 0 : 1); }, 3000));
    ASSERT_TRUE(ClickButton(input, 119));
    EXPECT_TRUE(xtest::Await([&] { return pressed(119) == (loop ? 1 : 0); }, 3000));

    // Without audio nothing is stopped: Stop comes up.
    window_->OnCommand(1034, 0); // Close All
    ASSERT_TRUE(Settled()) << "Close All never finished";
    window_->UpdatePauseScrubButton();
    EXPECT_EQ(pressed(113), 0);
    ASSERT_TRUE(PanelDrawn()) << "the raised Stop was never drawn";
    const auto stopUp = stopFace();
    EXPECT_NE(stopDown, stopUp) << "the pressed look is drawn";
}

} // namespace
