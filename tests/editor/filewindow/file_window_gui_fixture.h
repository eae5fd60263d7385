#pragma once

// Under X (xvfb-run): a documents sandbox with the GTK backend on the display,
// a top-level host window and one file window in it, torn down in the order
// the views need.

#include "editor/filewindow/file_window.h"

#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/editor/filewindow/file_window_host.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"

#include <memory>
#include <string>

class FileWindowGuiFixture : public DocumentFixture
{
protected:
    // Whether SetUp decides both variants off, so the views draw their first colours.
    bool decideVariants_ = true;

    void SetUp() override
    {
        testfonts::PinDejaVu();
        DocumentFixture::SetUp();
        if (decideVariants_)
            WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "FPJrQwau");
        // Attaching views adjusts the process's shared theme; later tests paint with the first one.
        savedTheme_ = SharedWaveformTheme();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        platform::gtk::UseDisplayScreens();
    }
    void TearDown() override
    {
        if (window) {
            window->DestroyWindow();
            window.reset();
        }
        if (host.IsAlive())
            host.DestroyWindow();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        SharedWaveformTheme() = savedTheme_;
        DocumentFixture::TearDown();
    }

    // Shows a host window of w x h with a file window over `take` filling it.
    void ShowFileWindow(const std::string& path, LCutListAudio* take, const char* title, int w, int h)
    {
        host.Make(w, h);
        host.nsWindow->SetTitle(title);
        window = std::make_unique<KRFileWindow>(host.view.get(), path.c_str(), take);
        window->AttachToParent(&host);
        window->SetRect(0, 0, w, h);
        window->Create();
        window->isOpen = true;
        window->SetRect(0, 0, w, h);
    }
    // Waits until X and the run loop have caught up with what was shown: the
    // host window mapped and drawn as it now is.
    void Settle()
    {
        GtkWidget* mirror = nullptr;
        EXPECT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(host.nsWindow.get());
            return mirror && gtk_widget_get_mapped(mirror);
        })) << "the host window never mapped";
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror)) << "the file window was never drawn";
    }

    WaveformTheme savedTheme_;
    filewindowtest::HostWindow host;
    std::unique_ptr<KRFileWindow> window;
};
