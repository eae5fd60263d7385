// Under X (xvfb-run): the generated parameter page of an effect in a real GTK
// window, photographed. A real click on a parameter's check box sets it and
// tells the window above; a second click clears it again (two changes,
// ending at 0). Typing the value the effect already has sends nothing.

#include "effects/plugins/chain/generic_param_editor.h"

#include "audio/stream/sound_process.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/effects/framework/framework_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Info = LSoundProcessParamInfo;

// Stands above the page and records each command it gets, so the tests can count the change
// notices.
struct CommandOwner : LLayoutWindow
{
    void OnCommand(int command, int) override { commands.push_back(command); }
    ~CommandOwner() override
    {
        // The check keeps a window that was already destroyed from being destroyed again.
        if (IsAlive())
            LWindow::DestroyWindow();
    }
    int Count(int command) const { return int(std::count(commands.begin(), commands.end(), command)); }
    std::vector<int> commands;
};

// A delay, a mix in two places, a level in dB and a switch.
struct FourParams : LSoundProcess
{
    void CreateStream(LSoundSource& out, const LSoundSource& input) override { out = input; }
    int32_t GetParamCount() const override { return 4; }
    void SetParam(int32_t index, const void* value) override
    {
        // The pointer carries no type, so each branch copies the width of its parameter's kind: 4,
        // 8, 1 and 4 bytes. These must agree with the fields and with what GetParamInfo describes;
        // other indexes are ignored.
        if (index == 0)
            std::memcpy(&delay, value, 4);
        else if (index == 1)
            std::memcpy(&mix, value, 8);
        else if (index == 2)
            std::memcpy(&level, value, 1);
        else if (index == 3)
            std::memcpy(&on, value, 4);
    }
    void GetParamInfo(int32_t index, Info& info) const override
    {
        // Named variables because SetByte takes the limits by address.
        const int8_t lo = -40, hi = 12;
        switch (index) {
        case 0:
            info.Set(Info::kInteger, 0, 10, "Delay", "ms");
            info.current.Put(delay);
            break;
        case 1:
            info.SetReal(Info::kReal, 0.0, 1.0, "Mix", "");
            info.current.Put(mix);
            break;
        case 2:
            info.SetByte(Info::kDecibel, &lo, &hi, "Level", "dB");
            info.current.Put(level);
            break;
        case 3:
            info.Set(Info::kBool, 0, 1, "Bypass Low End", "");
            info.current.Put(on);
            break;
        }
    }
    int32_t delay = 5;
    double mix = 0.5;
    int8_t level = -6;
    int32_t on = 0;
};

class GenericEditorGui : public FrameworkGui
{
protected:
    void TearDown() override
    {
        // The page goes before the window it is attached to. It is deleted even when its window is
        // not alive, as after a check that failed before Create.
        if (editor) {
            if (editor->IsAlive())
                editor->DestroyWindow();
            delete editor;
            editor = nullptr;
        }
        if (top.IsAlive())
            top.LWindow::DestroyWindow();
        FrameworkGui::TearDown();
    }
    CommandOwner top;
    GenericParamEditor* editor = nullptr;
};

TEST_F(GenericEditorGui, RealClicksOnTheCheckBoxAndAPhoto)
{
    FourParams effect;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&top, 520, 200, platform::kStyleTitled, false, nullptr));
    top.isOpen = true;
    top.nsWindow->SetTitle("Parameters");
    editor = new GenericParamEditor(&effect);
    editor->AttachToParent(&top);
    editor->Create();
    editor->isOpen = true;
    // Fills the 520 by 200 given to the top window.
    editor->SetRect(0, 0, 520, 200);
    editor->RelayoutToViewSize();
    top.PrepareAndShow(kPositionOnScreen, true);
    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::WindowWidget(top.nsWindow.get());
    ASSERT_NE(mirror, nullptr);
    // The window must be mapped and drawn first, or the photo could be blank and a click could
    // miss.
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
    ASSERT_TRUE(xtest::AwaitRedrawn(mirror));
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("generic_param_editor_gui.png").c_str()));

    // Parameter i has its label at 5000 + 2 * i and its control one above, so the switch at index
    // 3 is 5007.
    GtkWidget* box = platform::gtk::ControlWidget(LControl::Find(editor->view.get(), 5007));
    ASSERT_NE(box, nullptr);
    // The click counts as done once its command has reached the top window, so effect.on is read
    // only after that.
    ASSERT_TRUE(xtest::ClickWidget(
        input, box, 0.5, [&] { return top.Count(kGenericParamChanged) == 1; }, "ticking the box"));
    EXPECT_EQ(effect.on, 1);
    // The count has to reach 2, since the first click's command is still in the list.
    ASSERT_TRUE(xtest::ClickWidget(
        input, box, 0.5, [&] { return top.Count(kGenericParamChanged) == 2; }, "unticking the box"));
    EXPECT_EQ(effect.on, 0);

    // The delay typed as it already is: nothing sent.
    auto& delay = editor->integers.at(0);
    // Setting the number is not enough to act as a user's edit; the panel's notice has to follow.
    // 5 is the delay the effect starts with.
    LInputUpDown::SetValue(delay.panel->view.get(), kSliderPanelInput, 5);
    SendCommandToOwner(delay.panel->view.get(), delay.id);
    xtest::RunFor(200); // fixed wait: nothing may be sent within it
    // Still the two commands from the clicks.
    EXPECT_EQ(top.Count(kGenericParamChanged), 2);
}

} // namespace
