// Under X (xvfb-run): the time axis paints in its window and takes a real
// click and wheel turn; the time entry pop-up opens at the axis's corner and
// is typed into through GTK as a person would.

#include "editor/filewindow/time_axis_control.h"
#include "editor/filewindow/time_entry_popup.h"
#include "editor/filewindow/view_range.h"
#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/geometry.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t kAxisId = 9;

class AxisGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        platform::gtk::UseDisplayScreens();
        range.max = 441000;
        range.end = range.notifiedEnd = 441000;
        range.sampleRate = 44100;
        range.displayMode = kDisplayModeTime;
        range.cursor = range.notifiedCursor = 220500;
        range.AddListener(&axis);
        win.Open({100, 100, 520, 160});
        win.nsWindow->SetTitle("Time axis");
        AddPaintControlHost(&win, kAxisId);
        axis.Attach(&win, kAxisId);
        ASSERT_TRUE(axis.view);
        win.PlaceSubview(axis.view.get(), 10, 20, 481, 36);
        axis.SetSelection(88200, 176400);
        platform::gtk::Sync();
        area = platform::gtk::ControlWidget(axis.view.get());
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(area); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the axis was never drawn";
        ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));
    }
    void TearDown() override
    {
        axis.Detach();
        if (win.IsAlive())
            win.DestroyWindow();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        ToolkitUi::TearDown();
    }
    bool Pixel(const std::string& shot, int x, int y, uint8_t rgba[4])
    {
        auto image = platform::Image::FromFile(shot);
        if (!image || image->Representations().empty())
            return false;
        const auto& raster = image->Representations()[0].raster;
        if (x < 0 || y < 0 || x >= raster->Width() || y >= raster->Height())
            return false;
        raster->ReadPixel(x, y, rgba);
        return true;
    }

    RecordingWindow win;
    ViewRange range;
    LTimeAxisControl axis{&range};
    xtest::Input input;
    GtkWidget* area = nullptr;
    int ox = 0, oy = 0;
};

TEST_F(AxisGui, PaintsTheMarkerAndTakesAClickAndAWheelTurn)
{
    std::string shot = testfonts::SnapshotPath("time_axis_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
    // The cursor at 5 s of 10 s on 481 pixels: column 240, in the marker's orange.
    uint8_t rgba[4] = {};
    ASSERT_TRUE(Pixel(shot, ox + 240, oy + 30, rgba));
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 130);
    EXPECT_EQ(rgba[2], 0);
    // Inside the selection bar (2 s to 4 s: columns 96 to 192), not the background.
    uint8_t bar[4] = {}, outside[4] = {};
    ASSERT_TRUE(Pixel(shot, ox + 150, oy + 10, bar));
    ASSERT_TRUE(Pixel(shot, ox + 300, oy + 10, outside));
    EXPECT_NE(std::vector<int>(bar, bar + 3), std::vector<int>(outside, outside + 3));

    // A click on empty space right of the selection moves the cursor there.
    input.Click(ox + 360, oy + 30);
    ASSERT_TRUE(xtest::Await([&] { return range.cursor != 220500; }));
    EXPECT_EQ(range.cursor, 330750) << "column 360 of 480 steps: 3/4 of 441000";

    // One wheel notch up zooms in by half around the cursor.
    input.Button(4, true);
    input.Button(4, false);
    ASSERT_TRUE(xtest::Await([&] { return range.end - range.start != 441000; }));
    int64_t a = 330750;
    EXPECT_EQ(range.start, a - int64_t(std::ceil(a * 0.5)));
    EXPECT_EQ(range.end, a + int64_t(std::ceil((441000 - a) * 0.5)));
    ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the zoomed axis was never drawn";
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("time_axis_zoomed_gui.png").c_str()));
}

TEST_F(AxisGui, TimeEntryPopupTypedThroughGtk)
{
    TimeEntryPopup popup;
    int ownerX = 0, ownerY = 0, popupX = -1, popupY = -1;
    win.GetViewScreenPosition(axis.view.get(), &ownerX, &ownerY);
    std::vector<std::string> seen;
    int32_t firstFocus = 0;
    bool hoursDisabled = true;
    auto text = [&](int32_t id) {
        char buffer[260];
        LTextField::GetText(&popup, id, buffer, sizeof buffer);
        return std::string(buffer);
    };
    auto clearAndType = [&](const char* digits) {
        input.Tap(0xff57); // End
        for (int i = 0; i < 4; ++i)
            input.Tap(0xff08); // BackSpace
        input.Type(digits);
    };
    std::vector<std::function<void()>> steps = {
        [&] {
            popup.GetScreenPosition(&popupX, &popupY);
            firstFocus = popup.FocusedField();
            platform::View* hours = LControl::Find(popup.view.get(), kTimeEntryHours);
            hoursDisabled = !hours->IsEnabled();
            // The pointer into the pop-up, as a person reaching for it: the X
            // server without a window manager gives keys to the window under it.
            int fx = 0, fy = 0;
            if (GtkWidget* field = platform::gtk::ControlWidget(hours); field && xtest::WidgetOrigin(field, &fx, &fy))
                input.Click(fx + 5, fy + 5);
        },
        [&] { clearAndType("9"); },
        [&] {
            seen.push_back(text(kTimeEntryHours));
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("time_entry_popup_gui.png").c_str());
            input.Tap(0xff0d); // Return
        },
        [&] { clearAndType("50"); },
        [&] {
            seen.push_back(text(kTimeEntryMinutes));
            input.Tap(0xff0d);
        },
        [&] {
            clearAndType("12");
        },
        [&] {
            seen.push_back(text(kTimeEntrySeconds));
            input.Tap(0xff0d);
        },
        [&] { clearAndType("999"); },
        [&] {
            seen.push_back(text(kTimeEntryMilliseconds));
            input.Tap(0xff0d);
        },
        [&] {
            if (popup.IsAlive())
                popup.EndDialog(0); // it should have closed on Return; do not hang
        },
    };
    size_t next = 0;
    platform::RunLoop::Id timer{};
    std::function<void()> tick = [&] {
        if (next < steps.size()) {
            steps[next++]();
            timer = platform::RunLoop::AddTimer(300, tick);
        }
    };
    timer = platform::RunLoop::AddTimer(500, tick);
    // At most 2:45:30.500; starts at 5 minutes.
    ASSERT_TRUE(RunTimeEntryPopup(&popup, axis.view.get(), 0, 300000, 9930500));
    platform::RunLoop::Cancel(timer);

    EXPECT_EQ(popupX, ownerX) << "the pop-up opens at the axis's top-left corner";
    EXPECT_EQ(popupY, ownerY);
    EXPECT_EQ(firstFocus, kTimeEntryHours);
    EXPECT_FALSE(hoursDisabled);
    // Hours above the maximum become the maximum's; with the hours at the
    // maximum, minutes are limited to the maximum's; seconds and milliseconds
    // then stay as typed.
    EXPECT_EQ(seen, (std::vector<std::string>{"2", "45", "12", "999"}));
    EXPECT_LT(next, steps.size()) << "Return on the milliseconds closed the pop-up";
    EXPECT_EQ(popup.valueMs, 2 * 3600000 + 45 * 60000 + 12 * 1000 + 999);
    EXPECT_EQ(popup.changed, 1u);
}

} // namespace
