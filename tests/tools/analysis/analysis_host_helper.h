/*
 * Gives pane tests a real top-level host window and a fixture that opens a pane in it, closes it
 * and settles the run loop around both. The host appends each message it gets to a vector, which
 * Received searches. A derived fixture supplies the pane through MakePane and must have whatever
 * MakePane needs ready before it calls this SetUp, because SetUp already opens the pane.
 */
#pragma once

// An analysis pane in a host window that records the messages the pane sends
// it, with the pane's controls at hand.

#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/document_host.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using AnalysisMessage = std::array<int64_t, 3>;

struct AnalysisHost : LLayoutWindow, LDocumentHost, LResizable, LWindowEventHandler
{
    std::vector<AnalysisMessage> messages;
    AnalysisHost() : LDocumentHost(this) {}
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override { messages.push_back({id, p1, p2}); }
    void Make()
    {
        ASSERT_TRUE(CreateTopLevelWindow(this, 1400, 900,
                                         platform::kStyleTitled | platform::kStyleResizable | platform::kStyleClosable, false,
                                         nullptr));
        isOpen = true;
        LResizable::window = this;
        RegisterWindowEventHandler(this, this);
        documentArea = {100, 0, 1200, 840};
        nsWindow->MakeKeyAndOrderFront();
    }
    ~AnalysisHost() override
    {
        UnregisterWindowEventHandler(this);
        if (IsAlive())
            LWindow::DestroyWindow();
    }
    // A negative p1 matches any first parameter, so Received(405) asks only whether the message
    // came at all.
    bool Received(int32_t id, int64_t p1 = -1) const
    {
        for (const AnalysisMessage& m : messages)
            if (m[0] == id && (p1 < 0 || m[1] == p1))
                return true;
        return false;
    }
};

// Pane: an analysis pane class; MakePane builds the one under test.
template <class Pane>
class AnalysisPaneTest : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        host.Make();
        Open();
    }
    void TearDown() override
    {
        // The pane goes first because Close uses the host to remove it; the host window is
        // destroyed after that.
        Close();
        if (host.IsAlive())
            host.LWindow::DestroyWindow();
        Drain();
        ToolkitUiWithSettings::TearDown();
    }
    virtual std::unique_ptr<Pane> MakePane() = 0;
    void Open()
    {
        dialog = MakePane();
        ASSERT_TRUE(dialog->CreateFrame(host.view.get(), 400, 400, dialog->WindowTitle()));
        Drain();
        // Messages sent while the pane was being created are dropped, so a test sees only what its
        // own actions cause.
        host.messages.clear();
    }
    void Close()
    {
        if (dialog && dialog->frame)
            host.CloseMDIChild(dialog->view.get());
        dialog.reset();
        Drain();
    }
    static void Drain()
    {
        // At most 50 steps, so work that keeps posting itself again cannot hang a test.
        for (int i = 0; i < 50 && platform::RunLoop::PendingPosts() > 0; ++i)
            platform::RunLoop::Step(false);
    }
    platform::View* Control(int32_t id) const { return LControl::Find(dialog->view.get(), id); }
    bool Enabled(int32_t id) const { return Control(id) && Control(id)->IsEnabled(); }
    std::array<int, 4> Rect(int32_t id) const
    {
        std::array<int, 4> r{};
        GetControlRect(dialog.get(), id, &r[0], &r[1], &r[2], &r[3]);
        return r;
    }

    // Declared before dialog, so it is destroyed after it.
    AnalysisHost host;
    std::unique_ptr<Pane> dialog;
};
