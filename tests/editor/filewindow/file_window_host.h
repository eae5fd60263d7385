#pragma once

// A top-level toolkit window to host file windows in tests, and a recorder
// of the host events they send.

#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/embedded_window.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace filewindowtest {

// A top-level window of the toolkit (it has a window manager, which
// embedded panes need).
struct HostWindow : LLayoutWindow
{
    std::vector<int> commands;
    void OnCommand(int command, int extra) override
    {
        commands.push_back(command);
        LWindow::OnCommand(command, extra);
    }
    void Make(int w, int h)
    {
        ASSERT_TRUE(
            CreateTopLevelWindow(this, w, h, platform::kStyleTitled | platform::kStyleResizable, false, nullptr));
        isOpen = true;
        nsWindow->MakeKeyAndOrderFront();
    }
    ~HostWindow() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

using Event = std::array<int64_t, 3>;

struct HostEvents : LWindowEventHandler
{
    std::vector<Event> events;
    std::function<void(int32_t, int64_t, int64_t)> act;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override
    {
        events.push_back({id, p1, p2});
        if (act)
            act(id, p1, p2);
    }
    std::vector<int64_t> Codes() const
    {
        std::vector<int64_t> codes;
        for (const Event& e : events)
            codes.push_back(e[0]);
        return codes;
    }
};

} // namespace filewindowtest
