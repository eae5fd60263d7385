#pragma once

// A GTK window at the backing scale of the test's parameter (GDK_SCALE 1 or
// 2), with real X input; skipped without a display or when the display was
// opened at another scale.

#include "platform/ui/gtk/gtk_backend.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

class ScaledGtkWindowGui : public ToolkitUi, public testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        setenv("GDK_SCALE", std::to_string(GetParam()).c_str(), 1);
        ToolkitUi::SetUp();
        if (!plat::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        plat::gtk::UseDisplayScreens();
        ASSERT_FALSE(plat::Screen::All().empty());
        if (plat::Screen::All()[0].BackingScale() != GetParam())
            GTEST_SKIP() << "the display was opened before GDK_SCALE was set";
        win = std::make_unique<RecordingWindow>();
    }
    void TearDown() override
    {
        if (win && win->IsAlive())
            win->DestroyWindow();
        win.reset();
        if (plat::gtk::IsRunning()) {
            plat::gtk::Sync();
            plat::gtk::Stop();
        }
        unsetenv("GDK_SCALE");
        ToolkitUi::TearDown();
    }
    std::unique_ptr<RecordingWindow> win;
    xtest::Input input;
};
