#pragma once

// A shown main window over a sandboxed settings folder and a real sound
// cache; files made by sox are opened through the main window's own open.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

class OpenedFilesFixture : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        RegisterWindowEventHandler(&window_, &window_); // what the creation step binds
    }
    void TearDown() override
    {
        // The list windows go before the main window, as the teardown closes them.
        for (std::unique_ptr<LWindow>* list : {&window_.eventsFacet.bookmarkListWindow, &window_.eventsFacet.regionListWindow})
            if (*list && (*list)->view)
                window_.CloseMDIChild((*list)->view.get());
        UnregisterWindowEventHandler(&window_);
        window_.DestroyWindow();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        platform::SetFilePanelPresenter(nullptr);
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // Makes folder_/name with sox (16 bits; format and effects as sox takes
    // them) and opens it; the active window afterwards.
    KRFileWindow* Open(const char* name, const std::string& format = "-r 44100 -c 1",
                       const std::string& effects = "synth 5 sine 440")
    {
        const std::string path = folder_ + "/" + name;
        const std::string make = "sox -n -b 16 " + format + " '" + path + "' " + effects + " 2>/dev/null";
        EXPECT_EQ(system(make.c_str()), 0) << make;
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        return window_.Documents().GetActiveFileWindow();
    }
    static std::string Setting(const char* section, const char* name)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, name, "", text);
        return text;
    }

    MainDialog window_;
    std::vector<std::string> alerts_;
};
