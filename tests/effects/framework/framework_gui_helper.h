#pragma once

// The effects framework's GUI fixture: pinned fonts, one headless 1024 x 768
// screen at scale 1, GTK and real X input, and an owner window that records
// its messages; skipped without an X display.

#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

class FrameworkGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        platform::headless::SetScreens({1024, 768}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    // Closes the owner, stops GTK once the display took every request and
    // runs what is still posted; a fixture releases its controls first.
    void TearDown() override
    {
        if (owner.IsAlive()) {
            UnregisterWindowEventHandler(&owner);
            owner.DestroyWindow();
        }
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        ToolkitUi::TearDown();
    }

    fwtest::Owner owner;
    xtest::Input input;
};
