// Under X (xvfb-run): the task dialog with three command links (a caption
// with "&&", a long description) comes up in its own window and is
// photographed into the build folder; a person's Down, Down, Return (XTest)
// chooses the third link, Escape cancels, Tab and Return choose the second,
// and an empty table shows the heading, the content and Cancel only.

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/dialogs/task_dialog.h"
#include "toolkit/window/base/command_routing.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;

const TaskDialogButton kChoices[] = {
    {5000, "&Free some space", "Delete the temporary files of documents that are closed."},
    {5001, "Save && quit", "Keep everything that is open and leave the program."},
    {5002, "Go on recording",
     "Work on until the disk is full. Recording may then stop without warning at any moment, and "
     "whatever was not saved before that moment is lost for good."},
    {0, nullptr, nullptr},
};

class TaskDialogGui : public GtkDisplayGui
{
protected:
    // Runs the dialog; once it is mapped and painted, `act` gets the screen
    // pixel of a point of the dialog's paint control.
    int32_t Run(TaskDialog& dialog,
                const std::function<void(const std::function<std::array<int, 2>(float, float)>&)>& act)
    {
        bool acted = false;
        std::function<void()> poll;
        platform::RunLoop::Id timer{};
        poll = [&] {
            GtkWidget* area =
                dialog.adapter.view ? platform::gtk::ControlWidget(dialog.adapter.view.get()) : nullptr;
            int ox = 0, oy = 0;
            if (!acted && area && gtk_widget_get_mapped(area) && xtest::WidgetOrigin(area, &ox, &oy)) {
                acted = true;
                // Without a window manager the keyboard follows the pointer, which an
                // earlier test may have left anywhere: rest it on the dialog's face.
                input.MoveTo(int(ox * scale + 2), int(oy * scale + 2));
                GtkWidget* top = gtk_widget_get_toplevel(area);
                EXPECT_TRUE(xtest::AwaitPolling([&] {
                    return input.WindowUnderPoint(int(ox * scale + 2), int(oy * scale + 2),
                                                  GDK_WINDOW_XID(gtk_widget_get_window(top)));
                })) << "the dialog never came under the pointer";
                EXPECT_TRUE(xtest::AwaitRedrawn(area)) << "the dialog was never drawn";
                auto at = [&, ox, oy](float x, float y) {
                    return std::array<int, 2>{int(ox * scale + x), int(oy * scale + y)};
                };
                act(at);
                return;
            }
            timer = platform::RunLoop::AddTimer(50, poll);
        };
        timer = platform::RunLoop::AddTimer(50, poll);
        // A guard: nothing may keep the modal loop up for ever.
        auto guard = platform::RunLoop::AddTimer(20000, [&] {
            if (dialog.host)
                dialog.host->EndDialog(int32_t(FourCharCode("late")));
        });
        int32_t result = dialog.Run();
        platform::RunLoop::Cancel(guard);
        platform::RunLoop::Cancel(timer);
        EXPECT_TRUE(acted) << "the dialog came up";
        return result;
    }
};

struct Probe
{
    std::array<int, 2> at;
    std::array<int, 3> rgb;
    const char* what;
};

void CheckProbes(const std::string& shot, const std::vector<Probe>& probes)
{
    auto image = platform::Image::FromFile(shot);
    ASSERT_TRUE(image);
    ASSERT_FALSE(image->Representations().empty());
    const auto& raster = image->Representations()[0].raster;
    for (const Probe& p : probes) {
        uint8_t px[4];
        raster->ReadPixel(p.at[0], p.at[1], px);
        EXPECT_EQ((std::array<int, 3>{px[0], px[1], px[2]}), p.rgb) << p.what;
    }
}

TEST_F(TaskDialogGui, DownDownReturnChoosesTheThirdLinkAndEscapeCancels)
{
    TaskDialog first(nullptr, "Low disk space", "The disk is almost full",
                     "Only a few minutes of recording still fit on the disk that holds the temporary files.",
                     kChoices, 0);
    std::string shot = testfonts::SnapshotPath("task_dialog_gui.png");
    bool shotTaken = false;
    std::vector<Probe> probes;
    int32_t chosen = Run(first, [&](const auto& at) {
        shotTaken = platform::gtk::SaveScreenshot(shot.c_str());
        LView* selected = first.layoutOwner.FindChild(200);
        LView* plain = first.layoutOwner.FindChild(201);
        probes = {
            {at(selected->bounds.x1, selected->bounds.y1 + 5), {85, 115, 175}, "the selected link's frame"},
            {at(selected->bounds.x1 + 3, selected->bounds.y1 + 3), {65, 67, 76}, "a link's face"},
            {at(plain->bounds.x1, plain->bounds.y1 + 5), {65, 67, 76}, "no frame on an unselected link"},
            {at(3, 3), {0x22, 0x22, 0x28}, "the dialog's dark face"},
        };
        input.Tap(0xff54 /* Down */);
        xtest::Await([&] { return first.result == 5001u; }, 3000);
        input.Tap(0xff54 /* Down */);
        xtest::Await([&] { return first.result == 5002u; }, 3000);
        input.Tap(0xff0d /* Return */);
    });
    EXPECT_EQ(chosen, 5002);
    ASSERT_TRUE(shotTaken);
    CheckProbes(shot, probes);

    TaskDialog second(nullptr, "Low disk space", "The disk is almost full", "Choose.", kChoices, 0);
    int32_t cancelled = Run(second, [&](const auto&) { input.Tap(0xff1b /* Escape */); });
    EXPECT_EQ(cancelled, -1);
    EXPECT_EQ(second.endCode, uint32_t(kCmdCancel)) << "the host's own end is recorded";

    // Tab reaches the dialog, not the window's own key-view loop.
    TaskDialog third(nullptr, "Low disk space", "The disk is almost full", "Choose.", kChoices, 0);
    int32_t tabbed = Run(third, [&](const auto&) {
        input.Tap(0xff09 /* Tab */);
        xtest::Await([&] { return third.result == 5001u; }, 3000);
        input.Tap(0xff0d /* Return */);
    });
    EXPECT_EQ(tabbed, 5001);
}

TEST_F(TaskDialogGui, AnEmptyTableShowsHeadingContentAndCancelOnly)
{
    const TaskDialogButton none[] = {{0, "never", "shown"}};
    TaskDialog d(nullptr, "Update", "No update found", "This is the newest version.", none, 0);
    std::string shot = testfonts::SnapshotPath("task_dialog_empty_gui.png");
    bool shotTaken = false;
    std::vector<int32_t> ids;
    int32_t r = Run(d, [&](const auto& at) {
        shotTaken = platform::gtk::SaveScreenshot(shot.c_str());
        for (LView* v : d.Children())
            ids.push_back(v->id);
        LView* cancel = d.layoutOwner.FindChild(111);
        ASSERT_NE(cancel, nullptr);
        auto p = at((cancel->bounds.x1 + cancel->bounds.x2) / 2, (cancel->bounds.y1 + cancel->bounds.y2) / 2);
        input.Click(p[0], p[1]);
    });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(ids, (std::vector<int32_t>{100, 101, 110, 111}));
    EXPECT_TRUE(shotTaken);
}

} // namespace
