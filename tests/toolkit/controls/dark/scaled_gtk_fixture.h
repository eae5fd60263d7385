#pragma once

// GUI test fixtures on the X display with real X input, skipped without a
// display: the plain one at the display's own scale, and a GTK window at the
// backing scale of the test's parameter (GDK_SCALE 1 or 2), also skipped
// when the display was opened at another scale.

#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

// Stops the GTK backend if it runs, after the display took every request.
inline void StopGtkDisplay()
{
    if (plat::gtk::IsRunning()) {
        plat::gtk::Sync();
        plat::gtk::Stop();
    }
}

// The toolkit on the display's screens, with pinned fonts; `scale` is the
// first screen's backing scale. A fixture that adds to SetUp returns when
// IsSkipped() or HasFatalFailure() after calling this one.
class GtkDisplayGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        if (!plat::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        plat::gtk::UseDisplayScreens();
        ASSERT_FALSE(plat::Screen::All().empty());
        scale = plat::Screen::All()[0].BackingScale();
    }
    void TearDown() override
    {
        StopGtkDisplay();
        ToolkitUi::TearDown();
    }
    xtest::Input input;
    double scale = 1;
};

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
        StopGtkDisplay();
        unsetenv("GDK_SCALE");
        ToolkitUi::TearDown();
    }
    std::unique_ptr<RecordingWindow> win;
    xtest::Input input;
};
