#pragma once

// The fixture of the equaliser editor panel's tests: a top-level window with
// its manager, as the dialog's (embedded windows bind to it), a listener on
// its messages, the stored curve and the panel, with settings in a sandbox.

#include "effects/framework/equaliser/eq_editor_panel.h"
#include "platform/runloop/run_loop.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class EQPanelTest : public ToolkitUi
{
protected:
    struct Listener : LWindowEventHandler
    {
        void OnMessage(int32_t id, int64_t, int64_t) override { messages.push_back(id); }
        std::vector<int32_t> messages;
    };

    void SetUp() override
    {
        ToolkitUi::SetUp();
        ASSERT_TRUE(config_.Enter("eqpanel"));
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&win, 700, 500, platform::kStyleTitled, false, nullptr));
        win.isOpen = true;
        RegisterWindowEventHandler(&win, &listener);
    }
    void TearDown() override
    {
        panel.reset();
        UnregisterWindowEventHandler(&win);
        win.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        config_.Leave();
        ToolkitUi::TearDown();
    }

    RecordingWindow win;
    Listener listener;
    LEQCurve stored;
    std::unique_ptr<EQEditorPanel> panel;
    fwtest::ConfigSandbox config_;
};
