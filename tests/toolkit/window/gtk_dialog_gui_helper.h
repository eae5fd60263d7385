#pragma once

// A dialog shown through the GTK back end with real X input: pinned fonts, a
// 1024 x 768 screen, a settings store of its own, and clicks on a control by
// its id.

#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"

#include <functional>
#include <string>

class GtkDialogGui : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1024, 768}, 1.0);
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
        ToolkitUiWithSettings::TearDown();
    }
    // Clicks the control across its width (0.5: the middle) once the X
    // server has it under the pointer, then waits for the state `until`
    // names; a failure names `step`.
    bool ClickControl(LWindow& window, int32_t id, const std::function<bool()>& until,
                      const std::string& step, double across = 0.5)
    {
        return xtest::ClickWidget(input, platform::gtk::ControlWidget(LControl::Find(window.view.get(), id)),
                                  across, until, step);
    }

    xtest::Input input;
};
