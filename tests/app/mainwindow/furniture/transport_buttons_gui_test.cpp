// Under X at 1920 x 1080: the started main window's transport buttons show
// whole labels. A button either shows its picture, with its name as the tip,
// or its label, and then it is as wide as the label in the font the button
// paints with. The transport bar is photographed into the build folder.

#include "app/mainwindow/main_dialog.h"
#include "editor/furniture/player/player_panel.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/dark/dark_records.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtk/gtk.h>

#include <string>

namespace {

class TransportButtonsGui : public LaunchedMainWindowGui
{
protected:
    TransportButtonsGui() : LaunchedMainWindowGui("klangor-transport-gui") {}

    // The label's width as the button's painting measures it: its own font,
    // on one line.
    static double LabelWidth(const plat::View* button, const char* text)
    {
        LPaintContext context;
        context.font = MakeGuiFont(DarkControlFont(button));
        const float box[4] = {0, 0, 0, 0};
        float width = 0, height = 0;
        context.MeasureText(&width, &height, text, box, LDrawTextFormat{1, 1, 0, 0});
        return width;
    }
};

TEST_F(TransportButtonsGui, EveryButtonShowsItsWholeLabelOrItsPictureWithATip)
{
    GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
    if (!monitor)
        monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
    ASSERT_NE(monitor, nullptr);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    ASSERT_EQ(area.width, 1920) << "run under a 1920 x 1080 screen";
    ASSERT_NE(window_->playerPanel, nullptr);
    plat::View* root = window_->view.get();
    ASSERT_EQ(window_->playerPanel->created.size(), 9u);
    plat::View* panel = LControl::Find(root, kPlayerPanelControlId);
    ASSERT_NE(panel, nullptr);
    xtest::RunFor(300);
    plat::gtk::Sync();

    double lastRight = panel->Frame().x;
    for (int id : window_->playerPanel->created) {
        auto* button = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(root, id));
        ASSERT_NE(button, nullptr) << id;
        char label[260];
        button->getText(label);
        const plat::Rect frame = button->Frame();
        GtkWidget* widget = plat::gtk::ControlWidget(button);
        ASSERT_NE(widget, nullptr) << id;
        EXPECT_EQ(gtk_widget_get_allocated_width(widget), int(frame.width + 0.5)) << id << " on screen";
        if (label[0]) {
            // The toolkit paints it, so its label's font is the one measured.
            EXPECT_TRUE(button->DrawsOverWidget()) << id;
            // The label and its one-pixel shadow fit inside the button.
            EXPECT_GE(frame.width, LabelWidth(button, label) + 1) << id << " \"" << label << "\"";
        } else {
            LGuiImage picture;
            EXPECT_TRUE(picture.LoadResourceById(button->imageId, 16, 16)) << id << " shows neither";
        }
        EXPECT_FALSE(button->ToolTip().empty()) << id;
        // Side by side, none over another, all inside the panel.
        EXPECT_GE(frame.x, lastRight) << id;
        lastRight = frame.MaxX();
        EXPECT_LE(frame.MaxX(), panel->Frame().MaxX() + 0.5) << id;
    }
    EXPECT_TRUE(plat::gtk::SaveScreenshot(testfonts::SnapshotPath("transport_buttons_gui.png").c_str()));
}

} // namespace
