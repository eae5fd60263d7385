#pragma once

// A top-level test window: a content view of the toolkit's class bound to
// a recording window object, on a fresh headless screen.

#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/cocoa_window.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

struct RecordingWindow : LLayoutWindow
{
    std::vector<std::string> log;
    bool okAnswer = true;
    bool canClose = true;
    bool autoDestroy = true; // the helper's own clean-up
    std::function<void(int)> onCommand;

    void OnCommand(int command, int extra) override
    {
        log.push_back("command " + std::to_string(command));
        if (onCommand)
            onCommand(command);
        LWindow::OnCommand(command, extra);
    }
    void UpdateControls() override { log.push_back("update"); }
    void OnDestroy() override { log.push_back("destroy"); }
    void OnReady() override { log.push_back("ready"); }
    bool OnOK() override
    {
        log.push_back("ok?");
        return okAnswer;
    }
    bool CanClose() override { return canClose; }

    // Creates the native window and shows it.
    void Open(platform::Rect content = {100, 100, 400, 300}, bool show = true)
    {
        auto native = platform::MakeRef<LCocoaWindowImpl>(content, platform::kStyleTitled | platform::kStyleClosable);
        native->SetContentView(platform::MakeRef<LCocoaWindowContentView>(platform::Rect{}, this).get());
        BindTopLevel(native.get(), platform::MakeRef<LWindowManagerBase>().get(), false);
        isOpen = true;
        if (show)
            native->MakeKeyAndOrderFront();
    }
    ~RecordingWindow() override
    {
        if (autoDestroy && IsAlive())
            DestroyWindow();
    }
};

class ToolkitUi : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::headless::ResetClickCount();
        platform::headless::Move(nullptr, {-1000, -1000}); // the pointer off every window
        platform::KeyboardLayout::Select("us");
    }
    void TearDown() override
    {
        // Posted work may hold the last reference to a window for one turn.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        EXPECT_TRUE(platform::Application::Shared().Windows().empty()) << "a test leaked a window";
    }
};

// A toolkit fixture whose settings store lives in a temporary folder.
class ToolkitUiWithSettings : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        char tmpl[] = "/tmp/toolkit_settings_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    }
    void TearDown() override
    {
        ToolkitUi::TearDown();
        ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0);
    }
    std::string folder_;
};
