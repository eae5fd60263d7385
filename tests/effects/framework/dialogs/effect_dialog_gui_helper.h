#pragma once

// Effect dialogs as GTK windows under X: the sandboxed settings and pinned
// fonts, a dialog shown at a size in character units and photographed into
// the build folder, real clicks on its controls, and a one-second 330 Hz
// sine for the dialogs' preview sources.

#include "platform/ui/gtk/gtk_backend.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/controls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fwtest {

inline LSoundSource Sine330()
{
    std::vector<float> s(44100);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(0.5 * std::sin(2 * M_PI * 330.0 * double(i) / 44100.0));
    return LSoundSource(new TestBufferSource(44100, 1, s, 1.0f));
}

class EffectDialogGui : public ToolkitUi
{
protected:
    // sandbox names the test's temporary settings folder.
    explicit EffectDialogGui(const char* sandbox) : sandbox_(sandbox) {}

    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        ASSERT_TRUE(config.Enter(sandbox_));
        platform::headless::SetScreens({1024, 768}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    void TearDown() override
    {
        dialog.reset();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        config.Leave();
        ToolkitUi::TearDown();
    }
    // dark: the program's own look (a dialog's default), else the light one.
    void Show(std::unique_ptr<LLayoutWindow> d, float widthUnits, float heightUnits, const char* shot,
              bool dark = false)
    {
        dialog = std::move(d);
        LWindow* w = dialog.get();
        w->darkTheme = dark;
        const int width = int(widthUnits * w->charWidthPixels + 0.5f);
        const int height = int(heightUnits * w->charHeightPixels + 0.5f);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(w, width, height, platform::kStyleTitled, false, nullptr));
        w->PrepareAndShow(kPositionOnScreen, true);
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(w->nsWindow.get());
        ASSERT_NE(mirror, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the dialog drawn after mapping";
        ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath(shot).c_str()));
    }
    // Clicks the control dx pixels in from its left edge once the X server
    // has it under the pointer, then waits for what the click does (`until`);
    // a failure names `step`.
    bool ClickControl(int32_t id, const std::function<bool()>& until, const std::string& step, int dx = 8)
    {
        return ClickControl(dialog.get(), id, until, step, dx);
    }
    // A control of any window on screen (a modal dialog, a panel of one).
    bool ClickControl(LWindow* window, int32_t id, const std::function<bool()>& until,
                      const std::string& step, int dx = 8)
    {
        GtkWidget* widget =
            window ? platform::gtk::ControlWidget(LControl::Find(window->view.get(), id)) : nullptr;
        if (!widget) {
            ADD_FAILURE() << step << ": control " << id << " has no widget";
            return false;
        }
        const int width = gtk_widget_get_allocated_width(widget);
        return xtest::ClickWidget(input, widget, width > 0 ? std::min(0.5, double(dx) / width) : 0.5, until,
                                  step);
    }
    // Opens a pull-down with a click, moves its pop-up's selection `downs`
    // rows (up when negative) with the keyboard and picks with Return; each
    // key goes once the one before has done its part, and the pick is done
    // when the pop-up has gone and the list's selection has moved.
    bool PickWithKeys(LWindow* w, int32_t id, int downs, int dx = 40)
    {
        const std::string step = "picking in list " + std::to_string(id);
        const int before = LPullDownList::GetSelectedIndex(w->view.get(), id);
        if (!ClickControl(
                w, id, [] { return xtest::PoppedMenu() != nullptr; }, step + ": opening it", dx))
            return false;
        if (!xtest::PickInPoppedMenu(input, downs, step))
            return false;
        if (!xtest::Await([&] {
                return !xtest::PoppedMenu() && LPullDownList::GetSelectedIndex(w->view.get(), id) != before;
            })) {
            ADD_FAILURE() << step << ": Return did not pick the row";
            return false;
        }
        return true;
    }
    // Closes the dialog and waits until its window has left the display (the
    // next dialog's screenshot shows only that one).
    bool Close()
    {
        GtkWidget* mirror = dialog ? platform::gtk::WindowWidget(dialog->nsWindow.get()) : nullptr;
        if (mirror)
            g_object_add_weak_pointer(G_OBJECT(mirror), reinterpret_cast<gpointer*>(&mirror));
        dialog.reset();
        const bool gone = xtest::Await([&] {
            platform::gtk::Sync();
            return !mirror || !gtk_widget_get_mapped(mirror);
        });
        if (mirror)
            g_object_remove_weak_pointer(G_OBJECT(mirror), reinterpret_cast<gpointer*>(&mirror));
        if (gone)
            gdk_display_sync(gdk_display_get_default());
        return gone;
    }
    // Waits until the dialog's window has been drawn as it now is (before a
    // screenshot).
    bool Redrawn(LWindow* window = nullptr)
    {
        LWindow* w = window ? window : dialog.get();
        return w && xtest::AwaitRedrawn(platform::gtk::WindowWidget(w->nsWindow.get()));
    }
    bool Enabled(int32_t id)
    {
        platform::View* v = LControl::Find(dialog->view.get(), id);
        return v && v->IsEnabled();
    }

    ConfigSandbox config;
    xtest::Input input;
    std::unique_ptr<LLayoutWindow> dialog;

private:
    const char* sandbox_;
};

} // namespace fwtest
