#pragma once

// Scripted answers for the headless backend: message boxes through the
// alert presenter, task dialogs through the keys a person would press (or
// the close box) once the dialog is the modal window. Each shown dialog is
// recorded.

#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/event_keys.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/window.h"
#include "toolkit/paint/dialogs/task_dialog.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/window/base/window.h"

#include <deque>
#include <string>
#include <vector>

struct ShownAlert
{
    std::string message, informative;
    std::vector<std::string> buttons;
};

struct ShownTaskDialog
{
    std::string title, heading, content;
    std::vector<int> ids;
    std::vector<std::string> captions, descriptions;
};

// What to do with the next task dialog: Down `downs` times and Return,
// Escape, or its close box.
struct TaskDialogAnswer
{
    enum Kind
    {
        kChoose,
        kEscape,
        kCloseBox,
    } kind = kChoose;
    int downs = 0;
};

class ScriptedDialogs
{
public:
    ScriptedDialogs()
    {
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back({alert.messageText, alert.informativeText, alert.buttons});
            int button = 0;
            if (!alertAnswers.empty()) {
                button = alertAnswers.front();
                alertAnswers.pop_front();
            }
            alert.Respond(button > 0 ? platform::kAlertFirstButton + button - 1 : platform::kAlertDismissed);
        });
        Poll();
    }
    ~ScriptedDialogs()
    {
        platform::RunLoop::Cancel(timer_);
        platform::SetAlertPresenter(nullptr);
    }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // 1-based buttons; 0 dismisses.
    std::deque<int> alertAnswers;
    std::deque<TaskDialogAnswer> taskAnswers;
    std::vector<ShownAlert> alerts;
    std::vector<ShownTaskDialog> taskDialogs;
    // Titles of the windows seen while a dialog or a progress window was up.
    std::vector<std::string> windowTitles;

private:
    static void Key(uint16_t code)
    {
        platform::headless::KeyDown(code);
        platform::headless::KeyUp(code);
    }
    void Poll()
    {
        timer_ = platform::RunLoop::AddTimer(10, [this] {
            Look();
            Poll();
        });
    }
    void Look()
    {
        for (platform::Window* w : platform::Application::Shared().Windows())
            if (LWindow* bound = w->ContentView() ? GetBoundWindow(w->ContentView()) : nullptr)
                if (windowTitles.empty() || windowTitles.back() != bound->title)
                    windowTitles.push_back(bound->title);
        platform::Window* modal = platform::Application::Shared().ModalWindow();
        LWindow* bound = modal && modal->ContentView() ? GetBoundWindow(modal->ContentView()) : nullptr;
        auto* host = dynamic_cast<LViewDialogHostWindow*>(bound);
        auto* dialog = host ? dynamic_cast<TaskDialog*>(host->dialog) : nullptr;
        // A dialog that has an end code is being answered already.
        if (!dialog || dialog->endCode != LViewDialog::kNoEndCode)
            return;
        ShownTaskDialog shown{dialog->windowTitle ? dialog->windowTitle : "",
                              dialog->heading ? dialog->heading : "",
                              dialog->content ? dialog->content : "",
                              {},
                              {},
                              {}};
        for (int i = 0; i < dialog->buttonCount; ++i) {
            shown.ids.push_back(dialog->buttons[i].id);
            shown.captions.push_back(dialog->buttons[i].caption ? dialog->buttons[i].caption : "");
            shown.descriptions.push_back(dialog->buttons[i].description ? dialog->buttons[i].description
                                                                        : "");
        }
        taskDialogs.push_back(shown);
        TaskDialogAnswer answer;
        answer.kind = TaskDialogAnswer::kEscape;
        if (!taskAnswers.empty()) {
            answer = taskAnswers.front();
            taskAnswers.pop_front();
        }
        switch (answer.kind) {
        case TaskDialogAnswer::kChoose:
            for (int i = 0; i < answer.downs; ++i)
                Key(platform::kKeyDown);
            Key(platform::kKeyReturn);
            break;
        case TaskDialogAnswer::kEscape:
            Key(platform::kKeyEscape);
            break;
        case TaskDialogAnswer::kCloseBox:
            modal->PerformClose();
            break;
        }
    }

    platform::RunLoop::Id timer_{};
};
