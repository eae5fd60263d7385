// Under X (xvfb-run): a drop-down list near the bottom edge of the screen.
// A person's click (XTest) on the box opens its list as a real borderless
// window above the box (there is no room below it); the popup is
// photographed into the build folder; a click on an item selects it, closes
// the popup and reaches the owner window's OnCommand as the box's command.
// Clicks on a spin edit's up arrow beside it stop at its maximum.

#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/widgets/drop_down_list.h"
#include "toolkit/paint/widgets/spin_edit.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace {

using namespace viewmsg;

constexpr int32_t kBoxId = 30;
constexpr int32_t kSpinId = 60;

struct Owner : RecordingWindow
{
    // Without a title bar: with no window manager on the X server nothing
    // draws one, and the content would sit higher than the toolkit thinks.
    void OpenBorderless(platform::Rect content)
    {
        auto native = platform::MakeRef<LCocoaWindowImpl>(content, platform::kStyleBorderless);
        native->SetContentView(platform::MakeRef<LCocoaWindowContentView>(platform::Rect{}, this).get());
        BindTopLevel(native.get(), platform::MakeRef<LWindowManagerBase>().get(), false);
        isOpen = true;
        native->MakeKeyAndOrderFront();
    }
    void OnCommand(int command, int extra) override
    {
        commands.push_back(command);
        RecordingWindow::OnCommand(command, extra);
    }
    std::vector<int> commands;
};

class DropDownGui : public GtkDisplayGui
{
};

TEST_F(DropDownGui, NearTheBottomEdgeTheListOpensAboveTheBoxAndAClickedItemReachesTheOwner)
{
    Owner owner;
    // 10 points above the screen's bottom; the box at the foot of the window.
    owner.OpenBorderless({10, 10, 380, 300});
    AddPaintControlHost(&owner, 5);
    LViewWindow tree;
    tree.AttachToHost(&owner, 5);
    owner.PlaceSubview(tree.adapter.view.get(), 0, 0, 380, 300);
    viewtest::SetColourOf(&tree, 55, 56, 64);
    auto* box = tree.AddChild<LViewDropDownList>(kBoxId, LViewBox{20, 250, 220, 276});
    for (const char* t : {"Linear", "Logarithmic", "", "Exponential", "Sinusoidal"}) {
        LTypedValue add(kDropDownAppendText, uint64_t(reinterpret_cast<uintptr_t>(t)), 0);
        box->HandleEvent(add);
    }
    // A spin edit beside it, one step below its maximum.
    auto* spin = tree.AddChild<LViewIntSpinEdit>(kSpinId, LViewBox{240, 250, 340, 276});
    LTypedValue setMax(kSpinSetMaximum, 6, 0), setValue(kSpinSetValue, 5, 0);
    spin->HandleEvent(setMax);
    spin->HandleEvent(setValue);
    platform::gtk::Sync();
    int tx = 0, ty = 0;
    ASSERT_TRUE(xtest::Await(
        [&] { return xtest::WidgetOrigin(platform::gtk::ControlWidget(tree.adapter.view.get()), &tx, &ty); },
        3000));
    LRectangle work{};
    GetScreenWorkArea(owner.view.get(), &work);
    ASSERT_GT(ty + 276 + 100, work.bottom) << "the box sits too high on this screen for the test";

    input.Click(tx + 60, ty + 260);
    platform::Window* popup = nullptr;
    int px = 0, py = 0;
    ASSERT_TRUE(xtest::Await(
        [&] { return (popup = ChildPopup(owner.nsWindow.get())) && Origin(popup, &px, &py); }, 3000))
        << "the list came up";
    EXPECT_TRUE(box->IsPopupOpen());
    EXPECT_FALSE(box->lastPlacement.below);
    int height = int(box->lastPlacement.height);
    EXPECT_EQ(px, tx + 20);
    EXPECT_EQ(py + height, ty + 250) << "the popup ends where the box begins";
    EXPECT_EQ(LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture(), &box->popup.adapter.mouseHandler);

    // Drawn (the rows measure themselves then), hovered, photographed.
    auto* rows = static_cast<LViewDropDownItems*>(tree.table->Lookup(box->itemsViewHandle));
    ASSERT_TRUE(xtest::Await([&] { return rows->itemHeight > 1; }, 3000));
    int item = int(rows->itemHeight);
    // Linear, Logarithmic, the separator (0.4 units), Exponential.
    int exponentialY = py + 2 * item + int(rows->separatorHeight) + item / 2;
    input.MoveTo(px + 40, exponentialY);
    platform::gtk::Sync();
    EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(popup))) << "the hovered list was never drawn";
    EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("drop_down_list_gui.png").c_str()));

    input.Click(px + 40, exponentialY);
    EXPECT_TRUE(xtest::Await([&] { return !owner.commands.empty(); }, 3000));
    EXPECT_EQ(owner.commands, (std::vector<int>{kBoxId}));
    EXPECT_EQ(box->selected, 3);
    EXPECT_FALSE(box->IsPopupOpen());
    xtest::Await([&] { return ChildPopup(owner.nsWindow.get()) == nullptr; });
    EXPECT_EQ(ChildPopup(owner.nsWindow.get()), nullptr);
    EXPECT_EQ(LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture(), nullptr);

    // The spin edit's up arrow (the upper half of its right 1.4 x 13 pixels),
    // clicked twice: the value stops at the maximum, both clicks report.
    owner.commands.clear();
    for (int i = 0; i < 2; ++i) {
        input.Click(tx + 340 - 6, ty + 250 + 6);
        xtest::Await([&] { return owner.commands.size() > size_t(i); });
        xtest::RunFor(600); // fixed wait: past the double-click time, so the next click is no double click
    }
    EXPECT_EQ(spin->value, 6);
    EXPECT_EQ(owner.commands, (std::vector<int>{kSpinId, kSpinId}));
    platform::gtk::Sync();
    EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(owner.nsWindow.get())));
    EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("drop_down_list_gui_chosen.png").c_str()));
    tree.DetachFromHost();
    owner.DestroyWindow();
}

} // namespace
