#pragma once

// File windows over sounds for editing-command tests: one headless 1920 x
// 1080 screen, a top-level host window, message boxes answered with their
// first button (noted as "title|text"), and each window opened the way the
// open command leaves it (first undo state "Load File", unmodified).

#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/filewindow/file_window_host.h"

#include <memory>
#include <string>
#include <vector>

struct FileWindowDesk
{
    void SetUp()
    {
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown()
    {
        for (auto& w : windows)
            w->DestroyWindow();
        windows.clear();
        if (host.IsAlive())
            host.DestroyWindow();
        platform::SetAlertPresenter(nullptr);
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }
    // A placed window over the sound, kept until TearDown.
    KRFileWindow* Open(const std::string& path, const LCutListAudio& sound)
    {
        auto w = std::make_unique<KRFileWindow>(host.view.get(), path.c_str(), &sound);
        w->AttachToParent(&host);
        w->SetRect(0, 0, 800, 600);
        w->Create();
        w->isOpen = true;
        w->Document()->PushUndoState("Load File", true, nullptr);
        w->Document()->modified = 0;
        windows.push_back(std::move(w));
        return windows.back().get();
    }

    filewindowtest::HostWindow host;
    std::vector<std::unique_ptr<KRFileWindow>> windows;
    std::vector<std::string> alerts;
};
