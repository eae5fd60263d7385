#pragma once

// A dialog shown through the GTK back end with real X input: pinned fonts, a
// 1024 x 768 screen, a settings store of its own, and clicks on a control by
// its id.

#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"

class GtkDialogGui : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        testfonts::PinDejaVu();
        plat::headless::SetScreens({1024, 768}, 1.0);
        if (!plat::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    void TearDown() override
    {
        if (plat::gtk::IsRunning()) {
            plat::gtk::Sync();
            plat::gtk::Stop();
        }
        ToolkitUiWithSettings::TearDown();
    }
    // Clicks the control across its width (0.5: the middle) and lets the loop run.
    bool ClickControl(LWindow& window, int32_t id, double across = 0.5)
    {
        GtkWidget* w = plat::gtk::ControlWidget(LControl::Find(window.view.get(), id));
        int x = 0, y = 0;
        if (!w || !xtest::WidgetOrigin(w, &x, &y))
            return false;
        input.Click(x + int(gtk_widget_get_allocated_width(w) * across),
                    y + gtk_widget_get_allocated_height(w) / 2);
        xtest::RunFor(150);
        return true;
    }

    xtest::Input input;
};
