// Under X (xvfb-run): "Assemble Region(s)" as a real window. The first
// region is chosen (it starts chosen), "Add >>" is clicked twice, then
// "Cancel": nothing is assembled. A photograph goes to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "tools/regions/region_assembly_dialog.h"

#include <string>
#include <vector>

namespace {

// Drives the dialog on a real display with synthetic mouse clicks. The callback given to Respond
// is set up before RunAssembleRegionsDialog and runs while that call is busy, so it does the
// waiting, the clicking and the closing. What it learns leaves through a captured vector, which is
// compared once the dialog has returned.
class AssemblyGui : public dialoggui::SettingsDialogGui
{
};

TEST_F(AssemblyGui, AddClickedTwiceShowsTheRegionTwice)
{
    RegionList regions;
    const char* names[] = {"Intro", "Verse", "Chorus"};
    for (uint32_t i = 0; i < 3; ++i) {
        RegionNode r;
        r.id = 1 + i;
        r.name = names[i];
        r.fileName = "song.wav";
        r.startMilliseconds = 30000 * i;
        r.endMilliseconds = 30000 * i + 25000;
        regions.push_back(r);
    }
    std::vector<uint32_t> order;
    rawdialogs::Respond<RegionAssemblyDialog>([&](RegionAssemblyDialog& d) {
        GtkWidget* mirror = nullptr;
        // The widget is looked up again on each try, since it stays null until the window has been
        // put on the display.
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror && gtk_widget_get_mapped(mirror);
        }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        // Each click waits for its own row count, so the second is not sent before the first has
        // added its row.
        for (size_t i = 1; i <= 2; ++i)
            ASSERT_TRUE(dialoggui::ClickControl(
                input, LControl::Find(d.view.get(), kAssemblyAddId), 40,
                [&] { return d.Order().size() == i; }, "Add making " + std::to_string(i) + " rows"));
        order = d.Order();
        platform::gtk::Sync();
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("region_assembly_gui.png").c_str()));
        ASSERT_TRUE(dialoggui::ClickControl(
            input, LControl::Find(d.view.get(), kCmdCancel), 40, [&] { return d.closing; }, "Cancel"));
    });
    // False is the answer to Cancel. No host is given, as this path fetches no region audio.
    EXPECT_FALSE(RunAssembleRegionsDialog(nullptr, &regions, nullptr));
    // Id 1 twice: the first region stays selected after Add, so a second click adds it again.
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 1}));
}

} // namespace
