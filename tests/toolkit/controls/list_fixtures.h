#pragma once

// Fixtures of the list and tree tests: a light window on the headless screen,
// or a window on GTK driven by real X input.

#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"

// Posted reloads and commands run before the base checks for leaked windows.
template <class Base>
class LightWindowTest : public Base
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        Base::SetUp();
        win.darkTheme = false;
        win.Open({100, 100, 600, 500});
    }
    void TearDown() override
    {
        if (win.IsAlive())
            win.DestroyWindow();
        Settle();
        Base::TearDown();
    }
    static void Settle()
    {
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }

    RecordingWindow win;
};

// Each test opens its own window; GTK stops after it so the next test starts clean.
class GtkListTest : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUiWithSettings::SetUp();
        platform::headless::SetScreens({1280, 1024}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    void TearDown() override
    {
        if (win.IsAlive())
            win.DestroyWindow();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        ToolkitUiWithSettings::TearDown();
    }

    RecordingWindow win;
    xtest::Input input;
};
