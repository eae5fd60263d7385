#pragma once

// GUI test fixtures on the X display with real X input, skipped without a
// display: the plain one at the display's own scale, and a GTK window at the
// backing scale of the test's parameter (GDK_SCALE 1 or 2), also skipped
// when the display was opened at another scale.

#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>

// Stops the GTK backend if it runs, after the display took every request.
inline void StopGtkDisplay()
{
    if (platform::gtk::IsRunning()) {
        platform::gtk::Sync();
        platform::gtk::Stop();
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
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        platform::gtk::UseDisplayScreens();
        ASSERT_FALSE(platform::Screen::All().empty());
        scale = platform::Screen::All()[0].BackingScale();
    }
    void TearDown() override
    {
        StopGtkDisplay();
        ToolkitUi::TearDown();
    }
    // The shown borderless child window of the window (a popup).
    static platform::Window* ChildPopup(platform::Window* parent)
    {
        for (platform::Window* w : parent->Children())
            if (w->IsVisible() && (w->Style() & ~uint32_t(platform::kStyleTextured)) == platform::kStyleBorderless)
                return w;
        return nullptr;
    }
    // The window's top-left corner on the X screen, once it is mapped.
    static bool Origin(platform::Window* w, int* x, int* y)
    {
        GtkWidget* widget = w ? platform::gtk::WindowWidget(w) : nullptr;
        GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
        if (!gdk || !gtk_widget_get_mapped(widget))
            return false;
        gdk_window_get_origin(gdk, x, y);
        return true;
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
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        platform::gtk::UseDisplayScreens();
        ASSERT_FALSE(platform::Screen::All().empty());
        if (platform::Screen::All()[0].BackingScale() != GetParam())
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
