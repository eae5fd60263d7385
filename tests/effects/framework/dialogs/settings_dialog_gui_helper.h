#pragma once

// What the settings dialogs' GUI tests share: a real X click on a control's
// GTK widget, and a fixture with pinned fonts, one 1024 x 768 screen, GTK,
// real X input and settings and caches folders of its own for each test.

#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

namespace dialoggui {

// Presses and releases button 1 at the middle of the control's widget, at most
// maxOffset pixels in from its left edge (where a check box has its box), once
// the X server has the widget under that point; then waits for the state
// `until` names (what the click does). A failure names `step`.
inline bool ClickControl(xtest::Input& input, platform::View* control, int maxOffset,
                         const std::function<bool()>& until, const std::string& step)
{
    // A control just shown gets its widget when the mirror catches up.
    GtkWidget* widget = nullptr;
    if (!control || !xtest::Await([&] {
            platform::gtk::Sync();
            return (widget = platform::gtk::ControlWidget(control)) != nullptr;
        })) {
        ADD_FAILURE() << step << ": the control has no widget";
        return false;
    }
    const int width = gtk_widget_get_allocated_width(widget);
    return xtest::ClickWidget(input, widget, width > 0 ? std::min(0.5, double(maxOffset) / width) : 0.5,
                              until, step);
}

// XDG_CONFIG_HOME and XDG_CACHE_HOME point into a new folder until TearDown
// puts the old values back and removes it; skipped without an X display.
class SettingsDialogGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        platform::headless::SetScreens({1024, 768}, 1.0);
        char pattern[] = "/tmp/klangor-dialoggui-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        for (Variable& v : variables_) {
            const char* old = getenv(v.name);
            v.had = old != nullptr;
            v.old = old ? old : "";
            setenv(v.name, (folder_ + v.subfolder).c_str(), 1);
        }
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    void TearDown() override
    {
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        for (const Variable& v : variables_) {
            if (v.had)
                setenv(v.name, v.old.c_str(), 1);
            else
                unsetenv(v.name);
        }
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
        ToolkitUi::TearDown();
    }

    xtest::Input input;
    std::string folder_;

private:
    struct Variable
    {
        const char* name;
        const char* subfolder;
        bool had = false;
        std::string old;
    };
    Variable variables_[2] = {{"XDG_CONFIG_HOME", "/config", false, {}},
                              {"XDG_CACHE_HOME", "/cache", false, {}}};
};

} // namespace dialoggui
